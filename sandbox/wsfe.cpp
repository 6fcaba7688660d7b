/*
 * Answers WSFEv1 requests. A call passes from checking the SOAPAction and operation name to
 * authentication, then to routing, and ends in a handler that builds the answer. Authentication
 * turns the Auth block into a Caller, which holds either the ticket's CUIT or a refusal code; a
 * handler must look at that code before using the CUIT. Vouchers are granted inside a store
 * transaction, and a failure there leads to a rollback and a server fault.
 */
#include "sandbox/wsfe.h"

#include <vector>

#include "sandbox/batch.h"
#include "sandbox/clock.h"
#include "sandbox/codes.h"
#include "sandbox/fields.h"
#include "sandbox/params.h"
#include "sandbox/soap.h"
#include "sandbox/voucher.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

// Counted in calendar days from the day of the request: a CAE granted on 20240101 carries
// 20240111.
const int kCaeValidDays = 10;

// Leading zeros do not count, so "0020" equals "20". An empty `a` matches nothing.
bool same_cuit(const std::string& a, const std::string& b) {
  auto strip = [](const std::string& s) {
    const size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  return !a.empty() && strip(a) == strip(b);
}

// The i-th voucher of `req`, granted as `v`, as it goes on record.
VoucherRecord record(const std::string& cuit, const BatchRequest& req, size_t i, const Verdict& v,
                     const std::string& fch_proceso) {
  // `vouchers` and `dets` run in parallel, so index i must mean the same voucher in both. The
  // verdict's date, code and expiry are copied here, so they have to be set before this is called.
  VoucherRecord rec;
  rec.cuit = cuit;
  rec.pto_vta = static_cast<int>(req.pto);
  rec.cbte_tipo = static_cast<int>(req.tipo);
  rec.desde = req.vouchers[i].desde;
  rec.hasta = req.vouchers[i].hasta;
  rec.cbte_fch = v.date;
  rec.cae = v.code;
  rec.cae_vto = v.code_vto;
  rec.fch_proceso = fch_proceso;
  rec.detail_xml = voucher_as_sent(req.dets[i], v.date);
  return rec;
}

}  // namespace

Reply Wsfe::call(const SoapCall& call, std::string* outcome) {
  const std::string* action_header = call.http->header("soapaction");
  if (!action_header) {
    *outcome = "fault: no SOAPAction";
    return asmx_fault("soap:Client",
                      "Unable to handle request without a valid action "
                      "parameter. Please supply a valid soap action.");
  }
  std::string action = *action_header;
  // SOAPAction may come with or without quotes. One surrounding pair is dropped; the length test
  // keeps a lone quote from counting as both the opening and the closing one.
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
    action = action.substr(1, action.size() - 2);
  if (!call.operation)
    return unreadable("Server was unable to read request. ---> " + call.error, outcome);

  const std::string op = local_name(call.operation);
  // The header must equal the namespace and the operation name joined with nothing between them,
  // so header and body have to name the same operation. LoginCms is turned away by name, whatever
  // is_known_operation says of it.
  const bool known =
      namespace_uri(call.operation) == kFev1Ns && is_known_operation(op) && op != "LoginCms";
  if (!known || action != std::string(kFev1Ns) + op) {
    *outcome = "fault: unknown operation";
    return asmx_fault("soap:Client",
                      "Server did not recognize the value of HTTP Header "
                      "SOAPAction: " +
                          action + ".");
  }
  // Answered ahead of authentication, so the health check needs no Auth block.
  if (op == "FEDummy") {
    *outcome = "ok";
    return result("FEDummy",
                  "<AppServer>OK</AppServer><DbServer>OK</DbServer>"
                  "<AuthServer>OK</AuthServer>");
  }
  // Every other operation starts by knowing who calls; a refused caller is
  // still answered by the operation, in its own shape.
  Caller caller;
  // Filled only when authenticate returns false; otherwise the answer comes from route.
  Reply early;
  if (!authenticate(call.operation, &caller, &early, outcome)) return early;
  return route(op, call, caller, outcome);
}

Reply Wsfe::route(const std::string& op, const SoapCall& call, const Caller& caller,
                  std::string* outcome) {
  // The last return takes every name not matched above it, so a new operation needs its own line
  // before that one.
  const pugi::xml_node n = call.operation;
  if (op == "FECompUltimoAutorizado") return last_authorised(n, caller, outcome);
  if (op == "FECAESolicitar") return authorise(call, caller, outcome);
  if (op == "FECompConsultar") return consult(n, caller, outcome);
  if (op == "FECompTotXRequest") return most_per_request(opts_, caller, outcome);
  if (op == "FEParamGetCotizacion") return quote(n, opts_, caller, outcome);
  if (op == "FEParamGetPtosVenta") return points_of_sale(points_, caller, outcome);
  if (op == "FECAEASolicitar") return caea_.ask(n, caller, outcome);
  if (op == "FECAEAConsultar") return caea_.read_back(n, caller, outcome);
  if (op == "FECAEARegInformativo") return caea_.inform(call, caller, outcome);
  if (op == "FECAEASinMovimientoInformar") return caea_.no_activity(n, caller, outcome);
  return caea_.no_activity_read_back(n, caller, outcome);
}

bool Wsfe::authenticate(pugi::xml_node op, Caller* caller, Reply* early, std::string* outcome) {
  FieldReader auth(child(op, kFev1Ns, "Auth"));
  const std::string token = auth.text("Token");
  const std::string sign = auth.text("Sign");
  const long long cuit = auth.integer("Cuit");
  // The three fields are read first and the reader is asked once, so this single test covers them
  // all.
  if (!auth.ok()) {
    *early = unreadable(auth.error(), outcome);
    return false;
  }
  Ticket t;
  bool found = false;
  // An empty token skips the lookup, leaves `found` false and so ends in the 600 refusal below.
  // Only a failing store gives the server fault.
  if (!token.empty() && !store_->find_ticket(token, &t, &found)) {
    *early = storage_failure(store_, outcome);
    return false;
  }
  // `t` means something only when `found` is true, hence the order. A ticket is already dead in
  // the second it expires.
  if (!found || t.sign != sign || t.service != "wsfe" || t.expires <= now_unix()) {
    // A refusal still returns true: the request goes on to its operation, which words the refusal
    // in its own shape.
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
  // The ticket's spelling of the CUIT is kept, not the request's, so the store is always queried
  // with the same form even if the request's differed in leading zeros.
  caller->cuit = t.cuit;
  return true;
}

Reply Wsfe::last_authorised(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  FieldReader f(op);
  const long long pto = f.integer("PtoVta"), tipo = f.integer("CbteTipo");
  if (!f.ok()) return unreadable(f.error(), outcome);
  // Built before any refusal because each answer from here on, granted or refused, repeats these
  // two fields.
  const std::string head =
      element("PtoVta", std::to_string(pto)) + element("CbteTipo", std::to_string(tipo));
  if (caller.error_code)
    return caller.refusal("FECompUltimoAutorizado", head + "<CbteNro>0</CbteNro>", outcome);
  // Has to pass before the casts to int below; an empty string means both values are acceptable.
  const std::string refused = check_pto_tipo(pto, tipo);
  if (!refused.empty()) {
    *outcome = "Err: bad PtoVta or CbteTipo";
    return result("FECompUltimoAutorizado", head + "<CbteNro>0</CbteNro>" + refused);
  }
  LastVoucher last;
  if (!store_->last_voucher(caller.cuit, static_cast<int>(pto), static_cast<int>(tipo), &last))
    return storage_failure(store_, outcome);
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(pto) + "/" + std::to_string(tipo) +
             " last " + std::to_string(last.number);
  return result("FECompUltimoAutorizado", head + element("CbteNro", std::to_string(last.number)));
}

// One transaction per request: every voucher it grants is on record before
// any answer leaves, and none is if the store fails.
Reply Wsfe::authorise(const SoapCall& call, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECAESolicitar", "", outcome);
  BatchRequest req;
  std::string error;
  if (!read_batch(call.operation, false, &req, &error)) return unreadable(error, outcome);
  // The clock is read once. The process stamp, the point of sale check, today's date and the CAE
  // expiry all derive from this value, so a request that runs across midnight does not mix two
  // days.
  const long long now = now_unix();
  const std::string fch_proceso = ar_stamp(now);
  // The point of sale is looked at only if the header passed, so the answer holds one refusal, not
  // both. Either one rejects the whole batch with "R" before a transaction is opened.
  std::string refused = check_batch_header(req, opts_.reg_x_req);
  if (refused.empty()) {
    const std::string why = points_.refusal(req.pto, false, ar_day(now));
    if (!why.empty()) refused = errors(kPointNotEnabled, why);
  }
  if (!refused.empty()) {
    *outcome = "Err: request refused";
    return result("FECAESolicitar", cab_resp(caller.cuit, req, fch_proceso, "R") + refused);
  }
  RuleContext ctx;
  ctx.cbte_tipo = static_cast<int>(req.tipo);
  ctx.today = ar_day(now);
  ctx.lenient_receptor = opts_.lenient_receptor;
  const std::string cae_vto = yyyymmdd(ctx.today + kCaeValidDays);
  std::vector<Verdict> verdicts;
  // Puts one voucher on record. The expiry and the code must be in the verdict before record()
  // copies them, and the && leaves the voucher unstored when no fresh code could be had. False
  // means the store failed, not that the voucher was refused.
  auto keep = [&](size_t i, Verdict* v) {
    v->code_vto = cae_vto;
    return fresh_code(store_, &v->code) &&
           store_->add_voucher(record(caller.cuit, req, i, *v, fch_proceso));
  };
  // The last voucher is read inside the transaction and into ctx before judging starts, since the
  // rules compare against it. The chain stops at the first false, and storage_failure then rolls
  // back. The empty lambda adds no observations of its own.
  if (!store_->begin() ||
      !store_->last_voucher(caller.cuit, static_cast<int>(req.pto), ctx.cbte_tipo, &ctx.last) ||
      !judge_in_order(
          req, ctx, call.detail_limit, [](size_t, std::vector<Observation>*) {}, keep, &verdicts) ||
      !store_->commit())
    return storage_failure(store_, outcome);
  // Reached only after the commit, so every CAE in the answer is already on record.
  return result("FECAESolicitar", batch_answer(caller.cuit, req, fch_proceso, verdicts, outcome));
}

Reply Wsfe::consult(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECompConsultar", "", outcome);
  FieldReader f(child(op, kFev1Ns, "FeCompConsReq"));
  const long long tipo = f.integer("CbteTipo"), nro = f.integer("CbteNro"),
                  pto = f.integer("PtoVta");
  if (!f.ok()) return unreadable(f.error(), outcome);
  VoucherRecord v;
  bool found = false;
  // The caller's CUIT is part of the key, so another issuer's voucher with the same numbers is
  // reported as not found.
  if (!store_->find_voucher(caller.cuit, static_cast<int>(pto), static_cast<int>(tipo), nro, &v,
                            &found))
    return storage_failure(store_, outcome);
  if (!found) {
    *outcome = "Err 602";
    return result("FECompConsultar", errors(602, kNotFound));
  }
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(pto) + "/" + std::to_string(tipo) + " #" +
             std::to_string(nro) + " found";
  // The stored detail is already XML and goes in as it is. Resultado can be a fixed "A" because
  // refused vouchers are not put on record.
  return result("FECompConsultar",
                "<ResultGet>" + v.detail_xml + element("Resultado", "A") +
                    element("CodAutorizacion", v.cae) + element("EmisionTipo", v.emision_tipo) +
                    element("FchVto", v.cae_vto) + element("FchProceso", v.fch_proceso) +
                    element("PtoVta", std::to_string(v.pto_vta)) +
                    element("CbteTipo", std::to_string(v.cbte_tipo)) + "</ResultGet>");
}

}  // namespace sbx
