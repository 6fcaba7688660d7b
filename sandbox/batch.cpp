/*
 * Reads one batch of voucher details, checks its header, judges the details one after another and
 * writes the answer. read_batch fills a BatchRequest whose dets, vouchers and, for the CAEA kind,
 * caea_codes share one index, and judge_in_order appends verdicts at that same index.
 * check_batch_header has to pass before the rest runs, because batch_answer reads the first
 * voucher. Storing is left to the caller's `keep` callback, so the transaction around the judging
 * is the caller's too.
 */
#include "sandbox/batch.h"

#include "sandbox/fields.h"
#include "sandbox/wsfe_answer.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

// Sandbox codes for request-level refusals the published list does not number.
enum RequestCode {
  kCantReg = 10001,
  kPtoVta = 10002,
  kCbteTipo = 10003,
  kTooMany = 10004,
};

// An empty `obs` is what marks a grant; Resultado follows from it and not from the code. In the
// CAEA branch the code comes from the request, so a refused detail still echoes the CAEA it was
// sent with.
std::string detail_response(const BatchRequest& req, size_t i, const Verdict& verdict) {
  const VoucherRequest& v = req.vouchers[i];
  const char* tag = req.caea ? "FECAEADetResponse" : "FECAEDetResponse";
  std::string out =
      std::string("<") + tag + ">" + element("Concepto", std::to_string(v.concepto)) +
      element("DocTipo", std::to_string(v.doc_tipo)) +
      element("DocNro", std::to_string(v.doc_nro)) + element("CbteDesde", std::to_string(v.desde)) +
      element("CbteHasta", std::to_string(v.hasta)) + element("CbteFch", verdict.date) +
      element("Resultado", verdict.obs.empty() ? "A" : "R") + observations(verdict.obs);
  if (req.caea) out += element("CAEA", req.caea_codes[i]);
  else out += element("CAE", verdict.code) + element("CAEFchVto", verdict.code_vto);
  return out + "</" + tag + ">";
}

}  // namespace

// Expects a fresh `req`: vouchers is resized but caea_codes is appended to, so codes left from an
// earlier batch would shift every index. On false, `req` may be partly filled.
bool read_batch(pugi::xml_node op, bool caea, BatchRequest* req, std::string* error) {
  req->caea = caea;
  const pugi::xml_node fe = child(op, kFev1Ns, caea ? "FeCAEARegInfReq" : "FeCAEReq");
  FieldReader cab(child(fe, kFev1Ns, "FeCabReq"));
  req->cant = cab.integer("CantReg");
  req->pto = cab.integer("PtoVta");
  req->tipo = cab.integer("CbteTipo");
  if (!cab.ok()) {
    *error = cab.error();
    return false;
  }
  // pugi nodes are handles into the parsed document, so that document must outlive `req`.
  req->dets = children(child(fe, kFev1Ns, "FeDetReq"), kFev1Ns,
                       caea ? "FECAEADetRequest" : "FECAEDetRequest");
  req->vouchers.resize(req->dets.size());
  for (size_t i = 0; i < req->dets.size(); ++i) {
    if (!read_voucher(req->dets[i], &req->vouchers[i], error)) return false;
    if (!caea) continue;
    FieldReader f(req->dets[i]);
    req->caea_codes.push_back(f.text("CAEA"));
  }
  return true;
}

std::string check_pto_tipo(long long pto_vta, long long cbte_tipo) {
  if (pto_vta < 1 || pto_vta > 99998)
    return errors(kPtoVta, "El campo PtoVta debe estar entre 1 y 99998.");
  if (!voucher_class(cbte_tipo))
    return errors(kCbteTipo, "El campo CbteTipo " + std::to_string(cbte_tipo) +
                                 " no es un tipo de comprobante valido.");
  return "";
}

std::string check_batch_header(const BatchRequest& req, long long reg_x_req) {
  std::string refused = check_pto_tipo(req.pto, req.tipo);
  if (!refused.empty()) return refused;
  const char* det = req.caea ? "FECAEADetRequest" : "FECAEDetRequest";
  // The size is cast to signed so that a negative CantReg compares as negative instead of
  // wrapping. An empty batch is refused even when CantReg is 0.
  if (req.dets.empty() || req.cant != static_cast<long long>(req.dets.size()))
    return errors(kCantReg, std::string("El campo CantReg debe ser igual a la "
                                        "cantidad de ") +
                                det + " informados.");
  // CantReg equals the real number of details by now, so this bounds the work as well as the
  // declared figure.
  if (req.cant > reg_x_req)
    return errors(kTooMany, "La cantidad de registros (CantReg " + std::to_string(req.cant) +
                                ") supera el maximo de " + std::to_string(reg_x_req) +
                                " por request. Consultar metodo FECompTotXRequest.");
  return "";
}

// `ctx` is taken by value: its `last` advances here without changing the caller's copy. With 10 as
// the last number, a granted detail 11 to 15 moves it to 15, hasta and not desde. After false,
// `verdicts` holds only the details before the failure, and the caller must not commit.
bool judge_in_order(const BatchRequest& req, RuleContext ctx, long long limit,
                    const std::function<void(size_t, std::vector<Observation>*)>& extra,
                    const std::function<bool(size_t, Verdict*)>& keep,
                    std::vector<Verdict>* verdicts) {
  for (size_t i = 0; i < req.dets.size(); ++i) {
    if (limit >= 0 && static_cast<long long>(i) >= limit) break;
    Verdict v;
    v.obs = check_voucher(req.vouchers[i], ctx, &v.date);
    extra(i, &v.obs);
    // Both the general rules and `extra` must be silent before `keep` runs, so a refused detail is
    // not recorded.
    if (v.obs.empty()) {
      if (!keep(i, &v)) return false;
      // The next detail follows this one; after a refused one it no longer
      // follows the last granted number, so it is refused for it (10016).
      ctx.last.number = req.vouchers[i].hasta;
      ctx.last.date = v.date;
    }
    verdicts->push_back(v);
  }
  return true;
}

std::string cab_resp(const std::string& cuit, const BatchRequest& req,
                     const std::string& fch_proceso, const char* resultado) {
  return "<FeCabResp>" + element("Cuit", cuit) + element("PtoVta", std::to_string(req.pto)) +
         element("CbteTipo", std::to_string(req.tipo)) + element("FchProceso", fch_proceso) +
         element("CantReg", std::to_string(req.cant)) + element("Resultado", resultado) +
         element("Reproceso", "N") + "</FeCabResp>";
}

// `verdicts` may be shorter than the batch when a limit stopped the judging; CantReg still shows
// the number sent, while the log line counts the verdicts.
std::string batch_answer(const std::string& cuit, const BatchRequest& req,
                         const std::string& fch_proceso, const std::vector<Verdict>& verdicts,
                         std::string* outcome) {
  std::string details;
  size_t granted = 0;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i].obs.empty()) ++granted;
    details += detail_response(req, i, verdicts[i]);
  }
  // Two grants out of three give "P"; three give "A" and none "R".
  const char* resultado = granted == verdicts.size() ? "A" : granted == 0 ? "R" : "P";
  *outcome = "CUIT " + cuit + " " + std::to_string(req.pto) + "/" + std::to_string(req.tipo) +
             " from " + std::to_string(req.vouchers[0].desde) + " x" +
             std::to_string(verdicts.size()) + ": " + resultado;
  return cab_resp(cuit, req, fch_proceso, resultado) + "<FeDetResp>" + details + "</FeDetResp>";
}

}  // namespace sbx
