// Runs vandrel as the calling application does: from a folder holding a
// copy of the portable folder and the three tables, with the scripted test
// component registered. Gives back everything a run tells: the console, the
// component's call log, the result file and fact_e.
#ifndef VANDREL_TESTS_AFIP_RUNS_HARNESS_H_
#define VANDREL_TESTS_AFIP_RUNS_HARNESS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

// The issuer's CUIT every test runs with.
constexpr const char* kIssuer = "20111111112";

// The amounts of AFIP's record of a voucher of one row of 100 at 21 %.
constexpr const char* kStandardAmounts =
    "Record ImpNeto 100.00\nRecord ImpOpEx 0.00\nRecord ImpTotConc 0.00\n"
    "Record Concepto 1\nRecord Iva/AlicIva[1]/Id 5\n"
    "Record Iva/AlicIva[1]/BaseImp 100.00\nRecord Iva/AlicIva[1]/Importe 21.00\n";

// Builds the tables' JSON. Every fact_e row gets the same buyer and date
// unless `extra` (more JSON members, e.g. "\"total\": 181.004") says
// otherwise.
class Tables {
 public:
  Tables& E(int tipo, int pos, int nro, double parcial, double iva, const std::string& extra = "");
  Tables& Tr(int tipo, int pos, int nro, int id, double base, double alic, const std::string& desc);
  Tables& Ca(int tipo, int pos, int nro, int ca_tipo, int ca_pos, int ca_nro,
             const std::string& extra = "");
  // A shop's optional columns after `table`'s own, e.g.
  // Columns("fact_e", "concepto N(1,0); moneda C(3)").
  Tables& Columns(const std::string& table, const std::string& schema);
  // Columns fact_e has after its usual ones, e.g. "qr C(40)".
  Tables& ExtraColumns(const std::string& spec) { return Columns("fact_e", spec); }
  std::string Json() const;

 private:
  std::vector<std::string> e_, tr_, ca_, columns_;
};

struct Outcome {
  std::vector<std::string> console;  // after the echoed command line
  std::vector<std::string> calls;    // the component's call log
  std::string result_file;           // "r.txt" in cwd; "" when not written
  // fact_e rows as "nro|cae|vto|error", in file order (columns after
  // these are left out).
  std::vector<std::string> vouchers;
};

class VandrelRun : public ::testing::Test {
 protected:
  void SetUp() override;

  void MakeTables(const Tables& tables);
  // The component's answers, in the test component's script format.
  void Script(const std::string& text);
  // Runs "vandrel <args>" from `cwd` (default: the program's folder).
  Outcome Vandrel(const std::vector<std::string>& args, const std::string& cwd = "");

  testing_support::TempDir dir_;
};

// The calls every run starts with: issuer, testing endpoints, login, and
// the login's warning once logged in.
std::vector<std::string> LoginCalls(const std::string& mode = "test");
// The same up to the login itself.
std::vector<std::string> LoginAttemptCalls(const std::string& mode = "test");

// The AddInvoice call of voucher `nro` of the standard buyer and date;
// `amounts` is "total, non-taxed, net, exempt" as the log prints them.
std::string Invoice(int nro, const std::string& amounts);

// The calls after the first `call` in `calls` (all of them when absent).
std::vector<std::string> After(const std::vector<std::string>& calls, const std::string& call);

// The error a failure on voucher 1-`pos`-`nro` leaves in the rows of every
// other selected voucher without a CAE, as fact_e's error column holds it.
std::string EndedAt(int pos, int nro, const std::string& message);

// The console lines joined by LF: a message with a CR LF compares whole.
std::string Joined(const std::vector<std::string>& lines);

// AFIP's record of a voucher as the script sets it ("Record" lines): the
// date, total, document type and number, currency and rate given, and
// `rest` (more "Record" lines), by default the amounts of the standard
// row (100 at 21 %, products).
std::string AfipRecord(const std::string& date, const std::string& total,
                       const std::string& doc_type, const std::string& doc_number,
                       const std::string& currency, const std::string& rate,
                       const std::string& rest = kStandardAmounts);
// The QueriedField calls of reading AFIP's record of a voucher with `vat`
// VAT items and `taxes` other taxes, as every look-up reads it.
std::vector<std::string> RecordCalls(int vat = 1, int taxes = 0);

// Concatenates call lists.
std::vector<std::string> Calls(std::initializer_list<std::vector<std::string>> parts);

#endif  // VANDREL_TESTS_AFIP_RUNS_HARNESS_H_
