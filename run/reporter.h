// Outcome reporting: everything vandrel tells its caller about a run goes
// through the one OutcomeReporter the entry owns. It decides what is told
// where; one writer per channel does the writing: the CAE journal
// (CaeJournal), the console, the result file (ResultFile), the voucher's
// rows in fact_e (FactEWriter), AFIP's QR code of every voucher that gets
// a CAE (QrImage) and, in debug mode, the last exchange with AFIP
// (DumpExchange).
//
// It keeps the one-CAE rule (a CAE in the rows is never replaced by
// another, and a voucher whose CAE this run recorded keeps its rows) and
// the voucher at hand, which the runs keep current so that a failure
// without a voucher key is reported against the right voucher.
#ifndef VANDREL_RUN_REPORTER_H_
#define VANDREL_RUN_REPORTER_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "component/api/iwsfev1.h"
#include "dbase/db.h"
#include "run/cae_journal.h"
#include "run/drawn_qr.h"
#include "run/result_file.h"
#include "sale/sale_record.h"
#include "run/settings.h"
#include "sale/voucher_key.h"
#include "run/fact_e_writer.h"
#include "run/layer.h"

namespace vandrel::run {

class OutcomeReporter {
 public:
  // `settings` is read when reporting: its result file may be named only
  // after the reporter exists.
  explicit OutcomeReporter(const RunSettings& settings)
      : settings_(settings),
        journal_(settings.app_dir),
        result_file_(settings.output_file, settings.ansi_code_page),
        drawn_qr_(settings.app_dir) {}
  // Notes the QR images this run drew, for the next run to keep.
  ~OutcomeReporter() { drawn_qr_.Save(); }
  OutcomeReporter(const OutcomeReporter&) = delete;
  OutcomeReporter& operator=(const OutcomeReporter&) = delete;

  // The tables' rows and the component's error code and exchange are
  // written once the entry has made them; null again before it closes them.
  void AttachTables(DbConnection* tables) { rows_ = FactEWriter(tables); }
  void AttachComponent(Iwsfev1* component) { component_ = component; }

  void SetVoucherAtHand(const VoucherKey& voucher) { at_hand_ = voucher; }
  // The range's first voucher until a run takes one.
  VoucherKey VoucherAtHand() const { return at_hand_ ? *at_hand_ : settings_.FirstOfRange(); }

  // Console, result file and, when the command reports in rows, table, each on its own:
  // a channel that fails is told on the console and the others still run.
  // A CAE in the rows stays; the error goes beside it. Every selected
  // voucher without a CAE gets the error too. The result file's codigo is
  // `afip_code`: AFIP's code when AFIP refused, 0 for vandrel's own.
  void ReportError(int32_t tipo, int32_t pos, int32_t nro, const std::string& message,
                   int32_t afip_code = 0);
  // A failure without a voucher of its own: reported against the voucher
  // at hand (the range's first until a run takes one), codigo 0.
  void ReportFailure(const std::string& message);
  // A voucher's own failure, told while the run is to end with another
  // voucher's: its rows and the console take it, and the failure the run
  // ends with leaves its rows as they are.
  void ReportOwnError(const VoucherKey& voucher, const std::string& message);
  // The journal first, then table, console, QR code, result file. A CAE
  // already in the rows is never replaced by another: that is an
  // EAfipError for the voucher. Rows that cannot take the CAE (another
  // program's lock held past VANDREL_ESPERA, a table the engine cannot
  // write) are told on the console and in the result file, and raise
  // ECaeNotStored. `sale` is the sale as sent, or as AFIP's record holds
  // it, for the journal and the QR code.
  void ReportCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae,
                 const std::string& due, const SaleRecord& sale);
  // Several CAEs granted in one answer: the journal takes them all, in one
  // write on the disk, before any is recorded anywhere else; then each is
  // recorded as ReportCae records it, in order.
  struct Grant {
    VoucherKey voucher;
    std::string cae;
    std::string due;
    SaleRecord sale;
  };
  void ReportCaes(const std::vector<Grant>& grants);
  // A voucher issued on a contingency point of sale under a CAEA, valid
  // to `valid_to`: recorded as a CAE is (journal line of kind CAEA, rows,
  // QR code with tipoCodAut "A", result file), the console telling it is
  // still to be informed to AFIP.
  void ReportCaea(const VoucherKey& voucher, const std::string& caea, const std::string& valid_to,
                  const SaleRecord& sale);
  // For a voucher whose rows hold no CAE: when the journal holds one for
  // it, of this run's environment and issuer and of this very sale, it is
  // recorded as a grant is, without asking AFIP, the console saying so,
  // and this returns true.
  bool CompleteFromJournal(const VoucherKey& voucher, const SaleRecord& sale);
  // Whether CompleteFromJournal would find the voucher's line; tells
  // nothing.
  bool InJournal(const VoucherKey& voucher, const SaleRecord& sale);
  // The journal's last CAE line of the voucher (this environment and
  // issuer) when it holds another sale than `sale`: AFIP granted the number
  // and the rows changed after. Empty when there is none, when a line of
  // this very sale is there too, or when the journal cannot be read.
  std::optional<JournalEntry> OtherSaleInJournal(const VoucherKey& voucher, const SaleRecord& sale);
  // For a voucher whose rows hold `recorded_cae`: when the journal's line
  // of it (this environment, issuer and sale) holds that same CAE, the CAE
  // stands without asking AFIP. It is recorded as a look-up's would be,
  // from the journal's line (no new line), and this returns true.
  bool ConfirmFromJournal(const VoucherKey& voucher, const SaleRecord& sale,
                          const std::string& recorded_cae);
  // The component's last request and response, when the debug setting is 1.
  void DumpExchangeWhenDebugging();

 private:
  void Report(const VoucherKey& voucher, bool of_voucher, const std::string& message,
              int32_t afip_code);
  void RecordErrorInRows(const VoucherKey& voucher, bool of_voucher, const std::string& message);
  char Environment() const { return settings_.modo == 0 ? 'H' : 'P'; }
  std::optional<JournalEntry> FindInJournal(const VoucherKey& voucher, const SaleRecord& sale);
  bool JournalCae(const VoucherKey& voucher, const std::string& cae, const std::string& due,
                  const SaleRecord& sale, const char* kind = "CAE");
  // How a CAE reaches RecordCae: just granted, or from the journal, whose
  // rows and QR image a run before may have left as this one would.
  enum class Source { kGrant, kJournal };
  void RecordCae(const VoucherKey& voucher, const std::string& cae, const std::string& due,
                 const AuthorizedSale& sale, bool journaled, bool anticipated = false,
                 Source source = Source::kGrant);
  bool StoreCae(const AfipQr& qr, const std::string& due, bool journaled, Source source);
  bool RowsHold(const AfipQr& qr, const std::string& due);
  [[noreturn]] void TellCaeNotStored(const AfipQr& qr, const std::string& due, bool journaled,
                                     const std::string& reason);
  void RefuseOtherCae(const VoucherKey& voucher, const std::string& cae);
  std::string RecordQr(const AfipQr& qr, bool name_in_rows, Source source = Source::kGrant);

  const RunSettings& settings_;
  CaeJournal journal_;
  ResultFile result_file_;
  DrawnQrImages drawn_qr_;
  FactEWriter rows_{nullptr};
  Iwsfev1* component_ = nullptr;
  std::set<VoucherKey> recorded_;
  std::set<VoucherKey> told_;  // their own failure is in their rows
  std::optional<VoucherKey> at_hand_;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_REPORTER_H_
