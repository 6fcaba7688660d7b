// Outcome reporting: everything vandrel tells its caller about a run goes
// through the one OutcomeReporter the entry owns: the console line, the
// result file, the voucher's rows in fact_e, AFIP's QR code of every
// voucher that gets a CAE and, in debug mode, the last exchange with AFIP.
// It knows the connection and the component once the entry has made them,
// the vouchers whose CAE this run recorded, and the voucher at hand, which
// the runs keep current so that a failure without a voucher key is
// reported against the right voucher.
#ifndef VANDREL_RUN_CONTEXT_REPORTER_H_
#define VANDREL_RUN_CONTEXT_REPORTER_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "component/api/iwsfev1.h"
#include "dbase/db.h"
#include "run_context/afip_qr.h"
#include "run_context/settings.h"
#include "run_context/voucher_key.h"

class OutcomeReporter {
 public:
  // `settings` is read when reporting: its result file may be named only
  // after the reporter exists.
  explicit OutcomeReporter(const RunSettings& settings) : settings_(settings) {}

  void AttachConnection(DbConnection* connection) { connection_ = connection; }
  void AttachComponent(Iwsfev1* component) { component_ = component; }
  DbConnection& Connection() { return *connection_; }
  Iwsfev1* Component() { return component_; }

  void SetVoucherAtHand(const VoucherKey& voucher) { at_hand_ = voucher; }
  // The range's first voucher until a run takes one.
  VoucherKey VoucherAtHand() const {
    return at_hand_ ? *at_hand_ : settings_.FirstOfRange();
  }

  // Console, result file and table, each on its own: a channel that fails
  // is told on the console and the others still run. A CAE in the rows
  // stays; the error goes beside it.
  void ReportError(int32_t tipo, int32_t pos, int32_t nro, const std::string& message);
  // Table, console, QR code, result file. A CAE already in the rows is
  // never replaced by another: that is an EAfipError for the voucher.
  // `sale` is the sale as AFIP authorised it, for the QR code.
  void ReportCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae,
                 const std::string& due, const AuthorizedSale& sale);
  void WriteErrorResultFile(const std::string& code, const std::string& description);
  // `qr_url` empty: no qr= line.
  void WriteCaeResultFile(const std::string& cae, const std::string& due,
                          const std::string& qr_url);
  // The component's last request and response, when the debug setting is 1.
  void DumpExchangeWhenDebugging();

 private:
  bool TablesOpen() const;
  int32_t ComponentErrorCode();
  void RecordErrorInTable(int32_t tipo, int32_t pos, int32_t nro,
                          const std::string& message);
  void RefuseOtherCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae);
  std::string RecordQr(const AfipQr& qr);
  void RecordQrImageName(const VoucherKey& voucher, const std::string& image_name);

  const RunSettings& settings_;
  DbConnection* connection_ = nullptr;
  Iwsfev1* component_ = nullptr;
  std::set<VoucherKey> recorded_;
  std::optional<VoucherKey> at_hand_;
};

#endif  // VANDREL_RUN_CONTEXT_REPORTER_H_
