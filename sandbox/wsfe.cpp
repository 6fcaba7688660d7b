#include "wsfe.h"

#include <openssl/rand.h>

#include <vector>

#include "clock.h"
#include "fields.h"
#include "soap.h"
#include "voucher.h"
#include "xml.h"

namespace sbx {

struct Wsfe::Caller {
  std::string cuit;
  int error_code = 0;  // 600 or 601 when refused
  std::string error_message;

  // The answer to a refused caller: `head` (what AFIP echoes of the request
  // before its Errors) and the refusal.
  Reply refusal(const char* op, const std::string& head, std::string* outcome) const;
};

// An FECAESolicitar request, read: its header, and each detail both parsed
// and as sent (what FECompConsultar gives back).
struct CaeRequest {
  long long cant = 0, pto = 0, tipo = 0;
  std::vector<pugi::xml_node> dets;
  std::vector<VoucherRequest> vouchers;
};

// What one voucher of a request got: its date, and either its CAE or the
// reasons it has none.
struct Verdict {
  std::string date;
  std::vector<Observation> obs;
  std::string cae, cae_vto;  // empty when refused
};

namespace {

const char kNotFound[] =
    "No existen datos en nuestros registros para los parametros ingresados.";
const char kOperations[][24] = {"FEDummy", "FECompUltimoAutorizado",
                                "FECAESolicitar", "FECompConsultar"};
const int kCaeValidDays = 10;

// Sandbox codes for request-level refusals the published list does not number.
enum RequestCode { kCantReg = 10001, kPtoVta = 10002, kCbteTipo = 10003 };

std::string errors(int code, const std::string& message) {
  return "<Errors><Err>" + element("Code", std::to_string(code)) +
         element("Msg", message) + "</Err></Errors>";
}

Reply result(const char* op, const std::string& inner) {
  const std::string o = op;
  return soap_ok("<" + o + "Response xmlns=\"" + kFev1Ns + "\"><" + o + "Result>" +
                 inner + "</" + o + "Result></" + o + "Response>");
}

Reply unreadable(const std::string& why, std::string* outcome) {
  *outcome = "fault: unreadable request";
  return asmx_fault("soap:Client", why);
}

Reply storage_failure(Store* store, std::string* outcome) {
  store->rollback();
  *outcome = "fault: state storage failed";
  return asmx_fault("soap:Server",
                    "Server was unable to process request. ---> Error interno "
                    "de base de datos.");
}

bool same_cuit(const std::string& a, const std::string& b) {
  auto strip = [](const std::string& s) {
    const size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  return !a.empty() && strip(a) == strip(b);
}

std::string random_cae() {
  unsigned char r[14];
  RAND_bytes(r, sizeof r);
  std::string cae;
  cae += static_cast<char>('1' + r[0] % 9);
  for (size_t i = 1; i < sizeof r; ++i) cae += static_cast<char>('0' + r[i] % 10);
  return cae;
}

// A point of sale and voucher type, checked, or the error that refuses them.
std::string check_pto_tipo(long long pto_vta, long long cbte_tipo) {
  if (pto_vta < 1 || pto_vta > 99998)
    return errors(kPtoVta, "El campo PtoVta debe estar entre 1 y 99998.");
  if (!voucher_class(cbte_tipo))
    return errors(kCbteTipo, "El campo CbteTipo " + std::to_string(cbte_tipo) +
                                 " no es un tipo de comprobante valido.");
  return "";
}

// The request-level refusal of an FECAESolicitar, or "" when its header holds.
std::string check_header(const CaeRequest& req) {
  std::string refused = check_pto_tipo(req.pto, req.tipo);
  if (refused.empty() &&
      (req.dets.empty() || req.cant != static_cast<long long>(req.dets.size())))
    refused = errors(kCantReg,
                     "El campo CantReg debe ser igual a la cantidad de "
                     "FECAEDetRequest informados.");
  return refused;
}

// False when a field does not parse; `error` then says which.
bool read_cae_request(pugi::xml_node op, CaeRequest* req, std::string* error) {
  const pugi::xml_node fe = child(op, kFev1Ns, "FeCAEReq");
  FieldReader cab(child(fe, kFev1Ns, "FeCabReq"));
  req->cant = cab.integer("CantReg");
  req->pto = cab.integer("PtoVta");
  req->tipo = cab.integer("CbteTipo");
  if (!cab.ok()) {
    *error = cab.error();
    return false;
  }
  req->dets = children(child(fe, kFev1Ns, "FeDetReq"), kFev1Ns, "FECAEDetRequest");
  req->vouchers.resize(req->dets.size());
  for (size_t i = 0; i < req->dets.size(); ++i)
    if (!read_voucher(req->dets[i], &req->vouchers[i], error)) return false;
  return true;
}

// The i-th voucher of `req`, granted as `v`, as it goes on record.
VoucherRecord record(const std::string& cuit, const CaeRequest& req, size_t i,
                     const Verdict& v, const std::string& fch_proceso) {
  VoucherRecord rec;
  rec.cuit = cuit;
  rec.pto_vta = static_cast<int>(req.pto);
  rec.cbte_tipo = static_cast<int>(req.tipo);
  rec.desde = req.vouchers[i].desde;
  rec.hasta = req.vouchers[i].hasta;
  rec.cbte_fch = v.date;
  rec.cae = v.cae;
  rec.cae_vto = v.cae_vto;
  rec.fch_proceso = fch_proceso;
  rec.detail_xml = voucher_as_sent(req.dets[i], v.date);
  return rec;
}

std::string cab_resp(const std::string& cuit, const CaeRequest& req,
                     const std::string& fch_proceso, const char* resultado) {
  return "<FeCabResp>" + element("Cuit", cuit) +
         element("PtoVta", std::to_string(req.pto)) +
         element("CbteTipo", std::to_string(req.tipo)) +
         element("FchProceso", fch_proceso) +
         element("CantReg", std::to_string(req.cant)) + element("Resultado", resultado) +
         element("Reproceso", "N") + "</FeCabResp>";
}

std::string observations(const std::vector<Observation>& obs) {
  if (obs.empty()) return "";
  std::string out = "<Observaciones>";
  for (const Observation& o : obs)
    out += "<Obs>" + element("Code", std::to_string(o.code)) +
           element("Msg", o.message) + "</Obs>";
  return out + "</Observaciones>";
}

std::string detail_response(const VoucherRequest& v, const Verdict& verdict) {
  return "<FECAEDetResponse>" + element("Concepto", std::to_string(v.concepto)) +
         element("DocTipo", std::to_string(v.doc_tipo)) +
         element("DocNro", std::to_string(v.doc_nro)) +
         element("CbteDesde", std::to_string(v.desde)) +
         element("CbteHasta", std::to_string(v.hasta)) +
         element("CbteFch", verdict.date) +
         element("Resultado", verdict.obs.empty() ? "A" : "R") +
         observations(verdict.obs) + element("CAE", verdict.cae) +
         element("CAEFchVto", verdict.cae_vto) + "</FECAEDetResponse>";
}

// FECAESolicitar's answer once every voucher has its verdict.
Reply cae_answer(const std::string& cuit, const CaeRequest& req,
                 const std::string& fch_proceso,
                 const std::vector<Verdict>& verdicts, std::string* outcome) {
  std::string details;
  size_t granted = 0;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i].obs.empty()) ++granted;
    details += detail_response(req.vouchers[i], verdicts[i]);
  }
  const char* resultado =
      granted == verdicts.size() ? "A" : granted == 0 ? "R" : "P";
  *outcome = "CUIT " + cuit + " " + std::to_string(req.pto) + "/" +
             std::to_string(req.tipo) + " from " +
             std::to_string(req.vouchers[0].desde) + ": " + resultado;
  return result("FECAESolicitar", cab_resp(cuit, req, fch_proceso, resultado) +
                                      "<FeDetResp>" + details + "</FeDetResp>");
}

}  // namespace

Reply Wsfe::Caller::refusal(const char* op, const std::string& head,
                            std::string* outcome) const {
  *outcome = "Err " + std::to_string(error_code);
  return result(op, head + errors(error_code, error_message));
}

Reply Wsfe::call(const SoapCall& call, std::string* outcome) {
  const std::string* action_header = call.http->header("soapaction");
  if (!action_header) {
    *outcome = "fault: no SOAPAction";
    return asmx_fault("soap:Client",
                      "Unable to handle request without a valid action "
                      "parameter. Please supply a valid soap action.");
  }
  std::string action = *action_header;
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
    action = action.substr(1, action.size() - 2);
  if (!call.operation)
    return unreadable("Server was unable to read request. ---> " + call.error, outcome);

  const std::string op = local_name(call.operation);
  bool known = namespace_uri(call.operation) == kFev1Ns;
  bool listed = false;
  for (const char* name : kOperations) listed |= op == name;
  if (!known || !listed || action != std::string(kFev1Ns) + op) {
    *outcome = "fault: unknown operation";
    return asmx_fault("soap:Client",
                      "Server did not recognize the value of HTTP Header "
                      "SOAPAction: " + action + ".");
  }
  if (op == "FEDummy") {
    *outcome = "ok";
    return dummy();
  }
  // Every other operation starts by knowing who calls; a refused caller is
  // still answered by the operation, in its own shape.
  Caller caller;
  Reply early;
  if (!authenticate(call.operation, &caller, &early, outcome)) return early;
  if (op == "FECompUltimoAutorizado")
    return last_authorised(call.operation, caller, outcome);
  if (op == "FECAESolicitar") return authorise(call.operation, caller, outcome);
  return consult(call.operation, caller, outcome);
}

bool Wsfe::authenticate(pugi::xml_node op, Caller* caller, Reply* early,
                        std::string* outcome) {
  FieldReader auth(child(op, kFev1Ns, "Auth"));
  const std::string token = auth.text("Token");
  const std::string sign = auth.text("Sign");
  const long long cuit = auth.integer("Cuit");
  if (!auth.ok()) {
    *early = unreadable(auth.error(), outcome);
    return false;
  }
  Ticket t;
  bool found = false;
  if (!token.empty() && !store_->find_ticket(token, &t, &found)) {
    *early = storage_failure(store_, outcome);
    return false;
  }
  if (!found || t.sign != sign || t.service != "wsfe" || t.expires <= now_unix()) {
    caller->error_code = 600;
    caller->error_message =
        "ValidacionDeToken: No validaron las credenciales: el token o la "
        "firma no son validos o el TA esta vencido.";
    return true;
  }
  if (!same_cuit(std::to_string(cuit), t.cuit)) {
    caller->error_code = 601;
    caller->error_message = "CUIT representada no incluida en Token";
    return true;
  }
  caller->cuit = t.cuit;
  return true;
}

Reply Wsfe::dummy() {
  return result("FEDummy",
                "<AppServer>OK</AppServer><DbServer>OK</DbServer>"
                "<AuthServer>OK</AuthServer>");
}

Reply Wsfe::last_authorised(pugi::xml_node op, const Caller& caller,
                            std::string* outcome) {
  FieldReader f(op);
  const long long pto = f.integer("PtoVta"), tipo = f.integer("CbteTipo");
  if (!f.ok()) return unreadable(f.error(), outcome);
  const std::string head = element("PtoVta", std::to_string(pto)) +
                           element("CbteTipo", std::to_string(tipo));
  if (caller.error_code)
    return caller.refusal("FECompUltimoAutorizado", head + "<CbteNro>0</CbteNro>",
                          outcome);
  const std::string refused = check_pto_tipo(pto, tipo);
  if (!refused.empty()) {
    *outcome = "Err: bad PtoVta or CbteTipo";
    return result("FECompUltimoAutorizado", head + "<CbteNro>0</CbteNro>" + refused);
  }
  LastVoucher last;
  if (!store_->last_voucher(caller.cuit, static_cast<int>(pto), static_cast<int>(tipo), &last))
    return storage_failure(store_, outcome);
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(pto) + "/" +
             std::to_string(tipo) + " last " + std::to_string(last.number);
  return result("FECompUltimoAutorizado",
                head + element("CbteNro", std::to_string(last.number)));
}

Reply Wsfe::authorise(pugi::xml_node op, const Caller& caller,
                      std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECAESolicitar", "", outcome);
  CaeRequest req;
  std::string error;
  if (!read_cae_request(op, &req, &error)) return unreadable(error, outcome);
  const long long now = now_unix();
  const std::string fch_proceso = ar_stamp(now);
  const std::string refused = check_header(req);
  if (!refused.empty()) {
    *outcome = "Err: request refused";
    return result("FECAESolicitar",
                  cab_resp(caller.cuit, req, fch_proceso, "R") + refused);
  }
  std::vector<Verdict> verdicts;
  if (!grant(caller.cuit, req, now, fch_proceso, &verdicts))
    return storage_failure(store_, outcome);
  return cae_answer(caller.cuit, req, fch_proceso, verdicts, outcome);
}

// One transaction per request: every voucher it grants is on record before
// any answer leaves, and none is if the store fails.
bool Wsfe::grant(const std::string& cuit, const CaeRequest& req, long long now,
                 const std::string& fch_proceso, std::vector<Verdict>* verdicts) {
  if (!store_->begin()) return false;
  RuleContext ctx;
  ctx.cbte_tipo = static_cast<int>(req.tipo);
  ctx.today = ar_day(now);
  ctx.lenient_receptor = lenient_receptor_;
  if (!store_->last_voucher(cuit, static_cast<int>(req.pto), ctx.cbte_tipo, &ctx.last))
    return false;
  const std::string cae_vto = yyyymmdd(ctx.today + kCaeValidDays);
  for (size_t i = 0; i < req.dets.size(); ++i) {
    Verdict v;
    v.obs = check_voucher(req.vouchers[i], ctx, &v.date);
    if (v.obs.empty()) {
      v.cae_vto = cae_vto;
      if (!fresh_cae(&v.cae)) return false;
      if (!store_->add_voucher(record(cuit, req, i, v, fch_proceso))) return false;
      // The next voucher of the request follows this one.
      ctx.last.number = req.vouchers[i].hasta;
      ctx.last.date = v.date;
    }
    verdicts->push_back(v);
  }
  return store_->commit();
}

bool Wsfe::fresh_cae(std::string* cae) {
  bool taken = true;
  while (taken) {
    *cae = random_cae();
    if (!store_->cae_taken(*cae, &taken)) return false;
  }
  return true;
}

Reply Wsfe::consult(pugi::xml_node op, const Caller& caller,
                    std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECompConsultar", "", outcome);
  FieldReader f(child(op, kFev1Ns, "FeCompConsReq"));
  const long long tipo = f.integer("CbteTipo"), nro = f.integer("CbteNro"),
                  pto = f.integer("PtoVta");
  if (!f.ok()) return unreadable(f.error(), outcome);
  VoucherRecord v;
  bool found = false;
  if (!store_->find_voucher(caller.cuit, static_cast<int>(pto), static_cast<int>(tipo),
                            nro, &v, &found))
    return storage_failure(store_, outcome);
  if (!found) {
    *outcome = "Err 602";
    return result("FECompConsultar", errors(602, kNotFound));
  }
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(pto) + "/" +
             std::to_string(tipo) + " #" + std::to_string(nro) + " found";
  return result("FECompConsultar",
                "<ResultGet>" + v.detail_xml + element("Resultado", "A") +
                    element("CodAutorizacion", v.cae) + element("EmisionTipo", "CAE") +
                    element("FchVto", v.cae_vto) +
                    element("FchProceso", v.fch_proceso) +
                    element("PtoVta", std::to_string(v.pto_vta)) +
                    element("CbteTipo", std::to_string(v.cbte_tipo)) + "</ResultGet>");
}

}  // namespace sbx
