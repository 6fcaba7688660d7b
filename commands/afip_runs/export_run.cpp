#include "commands/afip_runs/export_run.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "afip/facts.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/export_checks.h"
#include "commands/afip_runs/export_request.h"
#include "commands/afip_runs/in_flight.h"
#include "commands/afip_runs/rejection.h"
#include "component/proxy/wsaa_proxy.h"
#include "run/afip_error.h"
#include "run/ansi_file.h"
#include "run/endpoints.h"
#include "sale/sale_match.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

const char kExportService[] = "wsfex";

const char kNoAnswer[] =
    "El servidor no ha respondido a la solicitud de exportacion. Ejecute aut de nuevo: se "
    "reenvia la misma solicitud con el mismo Id y la AFIP responde lo que resolvio, sin "
    "autorizar el comprobante dos veces.";

[[noreturn]] void Fail(const VoucherKey& v, const std::string& message, int32_t code = 0) {
  throw EAfipError(v.tipo, v.pos, v.nro, message, code);
}

ComPtr<Iwsaa> MakeWsaa(const RunSettings& s) {
  std::string other_folder;
  try {
    return CreateComInstancePreferring<Iwsaa>(s.app_dir, CLSID_Cowsaa, IID_Iwsaa, s.class_registry,
                                              &other_folder);
  } catch (...) {
    throw Exception(
        "No se pudo crear la instancia de Cowsaa de QORBIX. Por favor, registre el componente "
        "otra vez.");
  }
}

ComPtr<Iwsfex> MakeWsfex(const RunSettings& s) {
  std::string other_folder;
  try {
    return CreateComInstancePreferring<Iwsfex>(s.app_dir, CLSID_Cowsfex, IID_Iwsfex,
                                               s.class_registry, &other_folder);
  } catch (...) {
    throw Exception(
        "No se pudo crear la instancia de Cowsfex de QORBIX, que autoriza los comprobantes de "
        "exportacion. Por favor, registre el componente otra vez.");
  }
}

// AFIP's refusal, its remarks after it.
std::string RefusalText(WsfexProxy& fex) {
  std::string text = fex.ErrorDescription();
  std::string remarks = fex.Observations();
  if (!remarks.empty()) text += (text.empty() ? "" : " ") + remarks;
  return text;
}

}  // namespace

ExportRun::ExportRun(const RunSettings& settings, DbConnection& tables, OutcomeReporter& reporter)
    : settings_(settings),
      tables_(tables),
      reporter_(reporter),
      columns_(tables),
      ids_(settings.app_dir, settings.modo == 0 ? 'H' : 'P', settings.cuit) {}

WsfexProxy& ExportRun::Service(const VoucherKey& v) {
  if (fex_) return *fex_;
  ComPtr<Iwsaa> made = MakeWsaa(settings_);
  WsaaProxy wsaa(made.Get());
  if (!wsaa.Login("certificado.crt", "clave.key", kExportService,
                  WsaaEndpoint(settings_.hosts, settings_.modo)))
    Fail(v, "Error de login: " + wsaa.ErrorDescription());
  std::string token = wsaa.Token();
  std::string sign = wsaa.Sign();
  component_ = MakeWsfex(settings_);
  WsfexProxy& fex = fex_.emplace(component_.Get());
  fex.Cuit(settings_.cuit);
  fex.ServiceUrl(WsfexEndpoint(settings_.hosts, settings_.modo));
  fex.Ticket(token, sign);
  return fex;
}

ExportVoucher ExportRun::Read(const VoucherKey& v, DbQuery& work) {
  ExportVoucher voucher = ReadExportVoucher(tables_, columns_, work, v, settings_.cuit);
  CheckExportVoucher(voucher);
  return voucher;
}

void ExportRun::Dump() {
  if (settings_.debug != 1 || !fex_) return;
  WriteXmlDump("request.xml", fex_->RequestXml(), settings_.ansi_code_page);
  WriteXmlDump("response.xml", fex_->ResponseXml(), settings_.ansi_code_page);
}

void ExportRun::Authorize(const VoucherKey& v, DbQuery& work) {
  reporter_.SetVoucherAtHand(v);
  ExportVoucher voucher = Read(v, work);
  SaleRecord sale = ExportSale(voucher);
  std::string recorded = RecordedCae(work, v);
  if (!recorded.empty()) {
    // A voucher run again is confirmed, never sent into a refusal.
    if (!reporter_.ConfirmFromJournal(v, sale, recorded)) Confirm(voucher, sale, recorded);
    return;
  }
  if (reporter_.CompleteFromJournal(v, sale)) return;
  std::optional<JournalEntry> other = reporter_.OtherSaleInJournal(v, sale);
  if (other)
    Fail(v, TakenNumberMessage(v.nro, other->code, other->sale.total, other->time, kJournalName,
                               SaleDifferences(sale, other->sale)));
  Send(voucher, sale);
}

void ExportRun::Confirm(const ExportVoucher& voucher, const SaleRecord& sale,
                        const std::string& cae) {
  const VoucherKey& v = voucher.key;
  WsfexProxy& fex = Service(v);
  const std::string held = "El comprobante tiene el CAE " + cae + " en FACT_E";
  bool found = fex.Query(v.tipo, v.pos, static_cast<double>(v.nro));
  Dump();
  if (!found && fex.ErrorCode() != afip::kNoneFound) Fail(v, RefusalText(fex), fex.ErrorCode());
  if (!found)
    Fail(v, held + ", pero la AFIP no lo registra. Verifiquelo antes de seguir facturando.");
  std::string differences = ExportRecordDifferences(fex, voucher);
  if (!differences.empty())
    Fail(v, held + ", pero la AFIP registra otra venta (" + differences +
                "). Verifiquelo antes de seguir facturando.");
  reporter_.ReportCae(v.tipo, v.pos, v.nro, fex.QueriedField("Cae"),
                      fex.QueriedField("Fch_venc_Cae"), sale);
}

// True when AFIP holds the number: its CAE recorded when AFIP's record is
// this sale; another sale under the number is an EAfipError naming it.
bool ExportRun::SettledAtAfip(const ExportVoucher& voucher, const SaleRecord& sale) {
  const VoucherKey& v = voucher.key;
  WsfexProxy& fex = Service(v);
  if (!fex.Query(v.tipo, v.pos, static_cast<double>(v.nro))) {
    if (fex.ErrorCode() == afip::kNoneFound) return false;
    Fail(v, RefusalText(fex), fex.ErrorCode());
  }
  std::string cae = fex.QueriedField("Cae");
  std::string differences = ExportRecordDifferences(fex, voucher);
  if (!differences.empty())
    Fail(v,
         TakenNumberMessage(v.nro, cae, std::strtod(fex.QueriedField("Imp_total").c_str(), nullptr),
                            fex.QueriedField("Fecha_cbte"), "", differences),
         afip::kNumberOrDate);
  reporter_.ReportCae(v.tipo, v.pos, v.nro, cae, fex.QueriedField("Fch_venc_Cae"), sale);
  return true;
}

// A new Id goes past AFIP's last and past every Id kept here, so that no
// voucher's kept Id is ever another's; it is on the disk before the
// request leaves.
double ExportRun::NewId(const ExportVoucher& voucher, const std::string& fingerprint) {
  const VoucherKey& v = voucher.key;
  WsfexProxy& fex = Service(v);
  if (!fex.LastId()) Fail(v, RefusalText(fex), fex.ErrorCode());
  double id = std::max(fex.LastIdValue(), ids_.Highest()) + 1;
  ids_.Keep(v, KeptExportId{id, false, fingerprint});
  return id;
}

// The Id kept for this very request, not yet refused, goes again
// (`*replay`): AFIP answers what it stored for it. Otherwise an Id kept
// for another request (the rows changed after it, or AFIP refused it) may
// still hold the number at AFIP, which is asked first (0: settled by
// AFIP's record); else a new Id.
double ExportRun::RequestId(const ExportVoucher& voucher, const SaleRecord& sale,
                            const std::string& fingerprint, bool* replay) {
  std::optional<KeptExportId> kept = ids_.Find(voucher.key);
  *replay = kept && !kept->spent && kept->fingerprint == fingerprint;
  if (*replay) return kept->id;
  if (kept && SettledAtAfip(voucher, sale)) return 0;
  return NewId(voucher, fingerprint);
}

void ExportRun::SendWith(const ExportVoucher& voucher, double id) {
  WsfexProxy& fex = Service(voucher.key);
  AddExportRequest(fex, id, voucher);
  if (!Answered(voucher.key)) Fail(voucher.key, kNoAnswer);
  Dump();
}

void ExportRun::Send(const ExportVoucher& voucher, const SaleRecord& sale) {
  const VoucherKey& v = voucher.key;
  const std::string fingerprint = RequestFingerprint(ExportRequestText(voucher));
  bool replay = false;
  double id = RequestId(voucher, sale, fingerprint, &replay);
  if (id == 0) return;
  SendWith(voucher, id);
  WsfexProxy& fex = *fex_;
  // A kept Id that never reached AFIP (the run ended before sending it)
  // and that AFIP no longer takes as new was never stored: it is spent,
  // and the request goes under a new one.
  if (replay && fex.CaeResult() != "A" && fex.ErrorCode() == afip::kExportIdNotNew) {
    ids_.Keep(v, KeptExportId{id, true, fingerprint});
    id = NewId(voucher, fingerprint);
    SendWith(voucher, id);
  }
  if (fex.CaeResult() != "A") {
    ids_.Keep(v, KeptExportId{id, true, fingerprint});
    return Refused(voucher, sale);
  }
  reporter_.ReportCae(v.tipo, v.pos, v.nro, fex.Cae(), fex.CaeDue(), sale);
}

// A lost answer is asked for once more at once, with the same request
// and Id; when that fails too, the kept Id settles it on the next run.
bool ExportRun::Answered(const VoucherKey& v) {
  reporter_.SetVoucherAtHand(v);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      fex_->Authorize();
      return true;
    } catch (const Exception&) {
    }
  }
  return false;
}

void ExportRun::Refused(const ExportVoucher& voucher, const SaleRecord& sale) {
  WsfexProxy& fex = *fex_;
  const int32_t code = fex.ErrorCode();
  if (code == afip::kNumberOrDate) return DiagnoseNumber(voucher, sale);
  Fail(voucher.key, RefusalText(fex), code);
}

// As for WSFEv1: AFIP's last number tells whether the number or the date
// is at fault; a number AFIP holds for this sale is settled by its record.
void ExportRun::DiagnoseNumber(const ExportVoucher& voucher, const SaleRecord& sale) {
  const VoucherKey& v = voucher.key;
  WsfexProxy& fex = *fex_;
  if (!fex.LastNumber(v.pos, v.tipo)) Fail(v, RefusalText(fex), fex.ErrorCode());
  double last = fex.LastNumberValue();
  if (v.nro == last + 1) Fail(v, kDateMessage, afip::kNumberOrDate);
  if (v.nro <= last && SettledAtAfip(voucher, sale)) return;
  Fail(v, NumberMessage(last), afip::kNumberOrDate);
}

void ExportRun::Query(const VoucherKey& v, DbQuery& work) {
  reporter_.SetVoucherAtHand(v);
  ExportVoucher voucher = ReadExportVoucher(tables_, columns_, work, v, settings_.cuit);
  WsfexProxy& fex = Service(v);
  bool found = fex.Query(v.tipo, v.pos, static_cast<double>(v.nro));
  Dump();
  if (!found) {
    if (fex.ErrorCode() == afip::kNoneFound) return;
    Fail(v, RefusalText(fex), fex.ErrorCode());
  }
  std::string cae = fex.QueriedField("Cae");
  std::string differences = ExportRecordDifferences(fex, voucher);
  if (!differences.empty())
    Fail(v, "La AFIP registra otra venta con este numero (" + differences + "): su CAE " + cae +
                " no se anota en FACT_E. Restaure las filas como se autorizaron, o de otro "
                "numero a esta venta.");
  SaleRecord sale = ExportSale(voucher);
  reporter_.ReportCae(v.tipo, v.pos, v.nro, cae, fex.QueriedField("Fch_venc_Cae"), sale);
}

}  // namespace vandrel::afip_runs
