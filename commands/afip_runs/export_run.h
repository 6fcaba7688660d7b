// Export vouchers (types 19, 20 and 21) in the "aut" and "cmp" runs: they go
// to AFIP's WSFEXv1 through the component's Cowsfex, one voucher per
// request, with their own ticket (service "wsfex") and numbering, logged
// in at the first one that needs AFIP. Their CAE is recorded as every CAE
// is (journal first, then rows, console, result file and QR code).
//
// Each request carries an Id (FEXGetLast_ID + 1) kept on the disk with
// the voucher before the request leaves (run/export_ids.h). A voucher
// found with a kept Id and no CAE goes again as the same request with the
// same Id, and AFIP answers what it stored for it: never a second
// authorisation.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_EXPORT_RUN_H_
#define VANDREL_COMMANDS_AFIP_RUNS_EXPORT_RUN_H_

#include <cstdint>
#include <optional>
#include <string>

#include "com/com.h"
#include "commands/afip_runs/export_voucher.h"
#include "component/api/iwsaa.h"
#include "component/api/iwsfex.h"
#include "component/proxy/wsfex_proxy.h"
#include "run/export_ids.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

class ExportRun {
 public:
  ExportRun(const RunSettings& settings, DbConnection& tables, OutcomeReporter& reporter);

  // "aut": checks the voucher, then records its CAE, from the journal, a
  // look-up or AFIP's answer, or raises EAfipError for it.
  void Authorize(const VoucherKey& voucher, DbQuery& work);
  // "cmp": records the CAE AFIP holds for the rows' very sale; passes over
  // a voucher AFIP does not hold; another sale under the number raises.
  void Query(const VoucherKey& voucher, DbQuery& work);

 private:
  WsfexProxy& Service(const VoucherKey& voucher);
  ExportVoucher Read(const VoucherKey& voucher, DbQuery& work);
  void Send(const ExportVoucher& voucher, const SaleRecord& sale);
  double RequestId(const ExportVoucher& voucher, const SaleRecord& sale,
                   const std::string& fingerprint, bool* replay);
  double NewId(const ExportVoucher& voucher, const std::string& fingerprint);
  void SendWith(const ExportVoucher& voucher, double id);
  bool Answered(const VoucherKey& voucher);
  void Refused(const ExportVoucher& voucher, const SaleRecord& sale);
  void DiagnoseNumber(const ExportVoucher& voucher, const SaleRecord& sale);
  bool SettledAtAfip(const ExportVoucher& voucher, const SaleRecord& sale);
  void Confirm(const ExportVoucher& voucher, const SaleRecord& sale, const std::string& cae);
  void Dump();

  const RunSettings& settings_;
  DbConnection& tables_;
  OutcomeReporter& reporter_;
  RequestColumns columns_;
  ExportIds ids_;
  ComPtr<Iwsfex> component_;
  std::optional<WsfexProxy> fex_;
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_EXPORT_RUN_H_
