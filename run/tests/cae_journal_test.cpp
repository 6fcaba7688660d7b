// The CAE journal on real files: the exact line a CAE leaves, the lines a
// run reads back (only of its environment, issuer and sale), and a last
// line cut short by a crash at any byte, which is passed over while every
// whole line before and after it still reads.
#include "run/cae_journal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vandrel::run;

namespace {

namespace fs = std::filesystem;

const char kLine[] =
    "20250102103000;H;20111111112;1;3;41;CAE;75123456789012;20250112;20250102;80;"
    "20222222223;182.50;100.00;50.00;10.00;5:100.00:21.00;7:1.50;PES;1.000000;1;;;5;;"
    "27:a%3Bb;127FF95C\r\n";

SaleRecord Sale() {
  SaleRecord s;
  s.date = "20250102";
  s.doc_type = 80;
  s.doc_number = 20222222223;
  s.total = 182.5;
  s.net = 100;
  s.exempt = 50;
  s.non_taxed = 10.004;                   // sent as 10.00
  s.vat = {{5, 60, 12.6}, {5, 40, 8.4}};  // one rate in two rows
  s.taxes = {{7, 1.5}};
  s.receptor_condition = 5;
  s.optionals = {{"27", "a;b"}};
  return s;
}

JournalEntry Entry(int nro = 41, const std::string& cae = "75123456789012") {
  JournalEntry e;
  e.time = "20250102103000";
  e.issuer_cuit = 20111111112;
  e.voucher = VoucherKey{1, 3, nro};
  e.code = cae;
  e.due = "20250112";
  e.sale = Sale();
  return e;
}

class JournalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (fs::temp_directory_path() /
               ("cae-journal-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    folder_ += "/";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Bytes() const {
    std::ifstream in(folder_ + kJournalName, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void SetBytes(const std::string& bytes) const {
    std::ofstream(folder_ + kJournalName, std::ios::binary | std::ios::trunc) << bytes;
  }
  // What a new run finds for voucher `nro` of the standard sale.
  std::string Found(int nro, char environment = 'H', double issuer = 20111111112,
                    const SaleRecord& sale = Sale()) const {
    CaeJournal journal(folder_);
    std::optional<JournalEntry> e = journal.Find(environment, issuer, VoucherKey{1, 3, nro}, sale);
    return e ? e->code : "";
  }

  std::string folder_;
};

TEST_F(JournalFile, ACaeLeavesOneLineInTheDocumentedLayout) {
  CaeJournal journal(folder_);
  journal.Append(Entry());
  EXPECT_EQ(Bytes(), kLine);

  JournalEntry read;
  ASSERT_TRUE(ParseJournalLine(std::string(kLine, sizeof kLine - 3), &read));
  EXPECT_EQ(JournalLineText(read), kLine);
  EXPECT_EQ(read.sale.optionals.at(0).value, "a;b");
  EXPECT_EQ(read.voucher.nro, 41);
  EXPECT_EQ(read.due, "20250112");
}

// A note's period adds two fields to its line only: every other line
// keeps the form older runs read, and the period is part of the match.
TEST_F(JournalFile, ANotesPeriodIsKeptAndMatched) {
  JournalEntry note = Entry(44, "55555555555555");
  note.voucher.tipo = 3;
  note.sale.period_from = "20241101";
  note.sale.period_to = "20241130";
  CaeJournal journal(folder_);
  journal.Append({Entry(), note});
  const std::string text = Bytes();
  EXPECT_EQ(text.substr(0, sizeof kLine - 1), kLine) << "a line without a period is unchanged";
  EXPECT_NE(text.find(";27:a%3Bb;20241101;20241130;"), std::string::npos) << text;

  CaeJournal next(folder_);
  std::optional<JournalEntry> found = next.Find('H', 20111111112, note.voucher, note.sale);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->code, "55555555555555");
  SaleRecord other_period = note.sale;
  other_period.period_to = "20241129";
  EXPECT_FALSE(next.Find('H', 20111111112, note.voucher, other_period).has_value());
  SaleRecord no_period = note.sale;
  no_period.period_from = no_period.period_to = "";
  EXPECT_FALSE(next.Find('H', 20111111112, note.voucher, no_period).has_value());
}

TEST_F(JournalFile, ARunFindsOnlyItsEnvironmentIssuerAndSale) {
  JournalEntry production = Entry(42, "22222222222222");
  production.environment = 'P';
  JournalEntry other_issuer = Entry(43, "33333333333333");
  other_issuer.issuer_cuit = 20333333334;
  CaeJournal journal(folder_);
  for (const JournalEntry& e :
       {Entry(41, "11111111111111"), production, other_issuer, Entry(41, "44444444444444")})
    journal.Append(e);

  EXPECT_EQ(Found(41), "44444444444444") << "the last line of the voucher";
  EXPECT_EQ(Found(42), "");
  EXPECT_EQ(Found(42, 'P'), "22222222222222");
  EXPECT_EQ(Found(43), "");
  EXPECT_EQ(Found(43, 'H', 20333333334), "33333333333333");
  EXPECT_EQ(Found(44), "");

  struct Change {
    const char* what;
    void (*apply)(SaleRecord* s);
  } changes[] = {
      {"date", [](SaleRecord* s) { s->date = "20250103"; }},
      {"buyer", [](SaleRecord* s) { s->doc_number = 27222222226; }},
      {"total", [](SaleRecord* s) { s->total = 182.51; }},
      {"exempt and non-taxed swapped", [](SaleRecord* s) { std::swap(s->exempt, s->non_taxed); }},
      {"another rate",
       [](SaleRecord* s) {
         s->vat = {{4, 100, 21}};
       }},
      {"another tax",
       [](SaleRecord* s) {
         s->taxes = {{8, 1.5}};
       }},
      {"currency", [](SaleRecord* s) { s->currency = "DOL"; }},
      {"quote", [](SaleRecord* s) { s->rate = 1.5; }},
      {"concept", [](SaleRecord* s) { s->concept = 2; }},
      {"service period", [](SaleRecord* s) { s->service_from = "20250101"; }},
      {"buyer's VAT condition", [](SaleRecord* s) { s->receptor_condition = 0; }},
      {"CanMisMonExt", [](SaleRecord* s) { s->same_currency_payment = "S"; }},
      {"optionals", [](SaleRecord* s) { s->optionals.clear(); }},
  };
  for (const Change& c : changes) {
    SaleRecord sale = Sale();
    c.apply(&sale);
    EXPECT_EQ(Found(41, 'H', 20111111112, sale), "") << c.what;
  }
}

// A crash may leave the last line cut at any byte (or, on some file
// systems, zeros in its place). It is never read, and the next append
// starts a line of its own.
TEST_F(JournalFile, ALineCutShortIsPassedOverAndTheNextAppendStandsApart) {
  CaeJournal first(folder_);
  first.Append(Entry(41, "11111111111111"));
  const std::string whole = Bytes();
  const std::string second = JournalLineText(Entry(42, "22222222222222"));
  for (size_t cut = 0; cut < second.size(); ++cut) {
    for (bool zeros : {false, true}) {
      std::string torn = second.substr(0, cut);
      if (zeros) torn += std::string(second.size() - cut, '\0');
      SetBytes(whole + torn);
      bool complete = cut >= second.size() - 2 && !zeros;  // only its line end is missing
      EXPECT_EQ(Found(41), "11111111111111") << cut;
      EXPECT_EQ(Found(42), complete ? "22222222222222" : "") << cut << " " << zeros;

      CaeJournal next(folder_);
      next.Append(Entry(43, "33333333333333"));
      EXPECT_EQ(Found(43), "33333333333333") << cut << " " << zeros;
      EXPECT_EQ(Found(41), "11111111111111") << cut;
    }
  }
}

TEST(SaleRecordText, ReadsBackWhatItWrites) {
  SaleRecord s = Sale();
  s.service_from = "20250101";
  s.service_to = "20250131";
  s.concept = 3;
  s.same_currency_payment = "N";
  s.currency = "DOL";
  s.rate = 1045.25;
  s.optionals = {{"2101", "0,5:%"}, {"10", ""}};
  SaleRecord read;
  ASSERT_TRUE(ParseSaleRecord(SaleRecordFields(s), &read));
  EXPECT_TRUE(SameSaleRecord(read, s));
  EXPECT_EQ(read.optionals.at(1).value, "0,5:%") << "sorted by id";

  // What a look-up of AFIP's record tells is not a whole sale: it never
  // agrees with the rows'.
  SaleRecord record = SaleOfRecord(s);
  EXPECT_FALSE(SameSaleRecord(record, s));
  ASSERT_TRUE(ParseSaleRecord(SaleRecordFields(record), &read));
  EXPECT_TRUE(std::isnan(read.net));
}

}  // namespace
