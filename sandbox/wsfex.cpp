/*
 * Answers WSFEX export invoice requests. A call is matched to its operation, authenticated and, if
 * the caller is refused, answered on the spot, so the handlers behind route can rely on the
 * caller's CUIT. Authorization is keyed by a request Id that the client chooses: the whole answer
 * is stored under it in the same transaction as the voucher, and a repeated Id gets that answer
 * back. Ids must grow for each caller, and voucher numbers must follow one another within each
 * point of sale and type.
 */
#include "sandbox/wsfex.h"

#include "sandbox/clock.h"
#include "sandbox/codes.h"
#include "sandbox/fex_cmp.h"
#include "sandbox/fex_params.h"
#include "sandbox/fields.h"
#include "sandbox/soap.h"
#include "sandbox/wsfe_answer.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

const int kCaeValidDays = 10;
// Serves both for an Id that is not positive and for one not above the last used.
const int kBadId = 1640;
// One code covers a number out of sequence, a date that does not parse, a date before the last
// voucher's and a date outside the window.
const int kNumbering = 10016;
const char kNumberingMsg[] =
    "El numero o fecha del comprobante no se corresponde con el proximo a autorizar. "
    "Consultar metodo FEXGetLast_CMP.";

// Success and refusal share this shape: code 0 always reads "OK" and ignores `message`.
std::string fex_err(int code, const std::string& message) {
  return "<FEXErr>" + element("ErrCode", std::to_string(code)) +
         element("ErrMsg", code ? message : "OK") + "</FEXErr>" +
         "<FEXEvents><EventCode>0</EventCode><EventMsg>Ok</EventMsg></FEXEvents>";
}

Reply fex_result(const std::string& op, const std::string& inner) {
  return soap_ok("<" + op + "Response xmlns=\"" + kFexNs + "\"><" + op + "Result>" + inner +
                 fex_err(0, "") + "</" + op + "Result></" + op + "Response>");
}

// Differs from fex_result in carrying no content, only the error block, and in writing the log
// word itself.
Reply fex_refused(const std::string& op, int code, const std::string& message,
                  std::string* outcome) {
  *outcome = "FEXErr " + std::to_string(code);
  return soap_ok("<" + op + "Response xmlns=\"" + kFexNs + "\"><" + op + "Result>" +
                 fex_err(code, message) + "</" + op + "Result></" + op + "Response>");
}

bool same_cuit(const std::string& a, const std::string& b) {
  auto strip = [](const std::string& s) {
    const size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  return !a.empty() && strip(a) == strip(b);
}

// How far from today a voucher's date may be: as WSFEv1, closer for goods.
long long date_window(const FexCmp& c) { return c.tipo_expo == 1 ? 5 : 10; }

std::string result_auth(const FexCmp& c, const std::string& cuit, const std::string& fecha,
                        const std::string& cae, const std::string& cae_vto) {
  // An empty `cae` is what marks a refusal: it turns Resultado into "R". The caller must therefore
  // leave it empty until the voucher has really been granted.
  return "<FEXResultAuth>" + element("Id", std::to_string(c.id)) + element("Cuit", cuit) +
         element("Cbte_tipo", std::to_string(c.tipo)) +
         element("Punto_vta", std::to_string(c.pto)) + element("Cbte_nro", std::to_string(c.nro)) +
         element("Cae", cae) + element("Fch_venc_Cae", cae_vto) + element("Fch_cbte", fecha) +
         element("Resultado", cae.empty() ? "R" : "A") + element("Reproceso", "N") +
         element("Motivos_Obs", "") + "</FEXResultAuth>";
}

}  // namespace

Reply Wsfex::call(const SoapCall& call, std::string* outcome) {
  const std::string* action_header = call.http->header("soapaction");
  // A missing header is treated as an empty action, which cannot match below and so ends in the
  // unrecognized action fault.
  std::string action = action_header ? *action_header : "";
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
    action = action.substr(1, action.size() - 2);
  if (!call.operation)
    return unreadable("Server was unable to read request. ---> " + call.error, outcome);
  const std::string op = local_name(call.operation);
  // Names of other services are kept out by their prefix: "FECAESolicitar" begins with "FEC" and
  // fails, even though is_known_operation accepts it for WSFEv1.
  const bool known = namespace_uri(call.operation) == kFexNs && op.compare(0, 3, "FEX") == 0 &&
                     is_known_operation(op);
  if (!known || action != std::string(kFexNs) + op) {
    *outcome = "fault: unknown operation";
    return asmx_fault(
        "soap:Client",
        "Server did not recognize the value of HTTP Header SOAPAction: " + action + ".");
  }
  if (op == "FEXDummy") {
    *outcome = "ok";
    // Written by hand because fex_result would append a FEXErr block, which this answer does not
    // carry.
    return soap_ok(std::string("<FEXDummyResponse xmlns=\"") + kFexNs +
                   "\"><FEXDummyResult><AppServer>OK</AppServer><DbServer>OK</DbServer>"
                   "<AuthServer>OK</AuthServer></FEXDummyResult></FEXDummyResponse>");
  }
  Caller caller;
  Reply early;
  if (!authenticate(child(call.operation, kFexNs, "Auth"), &caller, &early, outcome)) return early;
  // Refusals look alike for every operation here, so they are answered in this one place and no
  // handler has to test error_code.
  if (caller.error_code) return fex_refused(op, caller.error_code, caller.error_message, outcome);
  return route(op, call.operation, caller, outcome);
}

bool Wsfex::authenticate(pugi::xml_node auth_node, Caller* caller, Reply* early,
                         std::string* outcome) {
  FieldReader auth(auth_node, kFexNs);
  const std::string token = auth.text("Token");
  const std::string sign = auth.text("Sign");
  const long long cuit = auth.integer("Cuit");
  if (!auth.ok()) {
    *early = unreadable(auth.error(), outcome);
    return false;
  }
  Ticket t;
  bool found = false;
  // An empty token is never looked up; it stays not found and becomes a 600. False is returned
  // only when the request cannot go on, while 600 and 601 travel in `caller` with a true result.
  if (!token.empty() && !store_->find_ticket(token, &t, &found)) {
    *early = storage_failure(store_, outcome);
    return false;
  }
  // A WSFEv1 ticket is no good here: each service has its own.
  if (!found || t.sign != sign || t.service != "wsfex" || t.expires <= now_unix()) {
    caller->error_code = 600;
    caller->error_message =
        "ValidacionDeToken: No validaron las credenciales: el token o la firma no son validos "
        "o el TA esta vencido.";
  } else if (!same_cuit(std::to_string(cuit), t.cuit)) {
    caller->error_code = 601;
    caller->error_message = "CUIT representada no incluida en Token";
  } else {
    caller->cuit = t.cuit;
  }
  return true;
}

Reply Wsfex::route(const std::string& op, pugi::xml_node node, const Caller& caller,
                   std::string* outcome) {
  if (op == "FEXAuthorize") return authorize(node, caller, outcome);
  if (op == "FEXGetLast_CMP") return last_cmp(node, caller, outcome);
  if (op == "FEXGetLast_ID") return last_id(caller, outcome);
  if (op == "FEXGetCMP") return get_cmp(node, caller, outcome);
  if (op == "FEXGetPARAM_PtoVenta") return points_of_sale(caller, outcome);
  // Whatever is not named above must be a parameter table. The pointer is used without a test, so
  // each FEX operation that is_known_operation accepts needs either a line above or an entry in
  // fex_table.
  const FexTable* table = fex_table(op);
  *outcome = "listed";
  return fex_result(op, "<FEXResultGet>" + fex_table_xml(*table) + "</FEXResultGet>");
}

// One transaction: the voucher and the answer kept for its Id are on record
// before the answer leaves, so a lost answer is found again by its Id.
Reply Wsfex::authorize(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  const pugi::xml_node cmp = child(op, kFexNs, "Cmp");
  FexCmp c;
  std::string error;
  if (!read_fex_cmp(cmp, &c, &error)) return unreadable(error, outcome);
  // Refused before the transaction begins, so there is nothing to roll back.
  if (c.id <= 0) return fex_refused("FEXAuthorize", kBadId, "Id debe ser mayor que 0.", outcome);
  std::string answer;
  bool found = false;
  long long last = 0;
  // The last Id is needed only when this one has no stored answer, so a repeated Id skips that
  // query.
  if (!store_->begin() || !store_->fex_find_request(caller.cuit, c.id, &answer, &found) ||
      (!found && !store_->fex_last_id(caller.cuit, &last)))
    return storage_failure(store_, outcome);
  // The stored answer goes back word for word, without reading the voucher again, so a retry
  // cannot obtain a second CAE. Refusals are stored as well: correcting a refused voucher takes a
  // new Id.
  if (found) {
    store_->rollback();
    *outcome = "Id " + std::to_string(c.id) + " again: the stored answer";
    return soap_ok(answer);
  }
  // Gaps are allowed but cannot be filled later. With a last Id of 9, Id 12 is judged; once it is
  // stored, 10 and 11 are refused here.
  if (c.id <= last) {
    store_->rollback();
    return fex_refused("FEXAuthorize", kBadId,
                       "Id " + std::to_string(c.id) + " debe ser mayor que el ultimo utilizado (" +
                           std::to_string(last) + "). Consultar metodo FEXGetLast_ID.",
                       outcome);
  }
  // A false from judge means the store failed; a refused voucher returns true with its refusal in
  // `answer`. The answer is added before the commit, so voucher and answer are kept together or
  // not at all.
  if (!judge(c, cmp, caller, &answer, outcome) ||
      !store_->fex_add_request(caller.cuit, c.id, answer) || !store_->commit())
    return storage_failure(store_, outcome);
  return soap_ok(answer);
}

bool Wsfex::judge(const FexCmp& c, pugi::xml_node cmp, const Caller& caller, std::string* answer,
                  std::string* outcome) {
  // One clock reading serves the default date, the window, the expiry and the process stamp. The
  // checks then run in order, each only if no earlier one refused, so the client sees the first
  // reason alone.
  const long long now = now_unix(), today = ar_day(now);
  const std::string fecha = c.fecha.empty() ? yyyymmdd(today) : c.fecha;
  FexRefusal r = check_fex_cmp(c);
  if (!r.code) {
    const std::string why = point_refusal(c.pto, today);
    if (!why.empty()) r = {10005, why};
  }
  LastVoucher last;
  if (!store_->fex_last(caller.cuit, static_cast<int>(c.pto), static_cast<int>(c.tipo), &last))
    return false;
  long long day = 0;
  // The order matters: parse_yyyymmdd fills `day` before the window tests read it. Dates compare
  // correctly as strings because yyyymmdd sorts by time, and repeating the last date is allowed.
  // After number 41 only 42 passes; with tipo_expo 1 and today as day 100, days 95 to 105 pass.
  if (!r.code && (c.nro != last.number + 1 || !parse_yyyymmdd(fecha, &day) || fecha < last.date ||
                  day < today - date_window(c) || day > today + date_window(c)))
    r = {kNumbering, kNumberingMsg};
  const std::string op = "FEXAuthorize";
  std::string cae, cae_vto;
  if (!r.code) {
    cae_vto = yyyymmdd(today + kCaeValidDays);
    // The empty string holds the place of the CAE, which fresh_code fills in before the record is
    // added.
    FexRecord rec{
        caller.cuit, static_cast<int>(c.pto), static_cast<int>(c.tipo),   c.nro, fecha, "",
        cae_vto,     ar_stamp(now),           fex_cmp_as_sent(cmp, fecha)};
    if (!fresh_code(store_, &rec.cae) || !store_->fex_add_voucher(rec)) return false;
    // Copied out only after the record is stored, since a CAE that is not empty makes the answer
    // read as granted.
    cae = rec.cae;
  }
  *outcome = "Id " + std::to_string(c.id) + " " + std::to_string(c.pto) + "/" +
             std::to_string(c.tipo) + " #" + std::to_string(c.nro) +
             (r.code ? " refused " + std::to_string(r.code) : " CAE " + cae);
  // A granted voucher still has code 0 here, so this gives the "OK" block.
  const std::string err = fex_err(r.code, r.message);
  *answer = "<" + op + "Response xmlns=\"" + kFexNs + "\"><" + op + "Result>" +
            result_auth(c, caller.cuit, fecha, cae, cae_vto) + err + "</" + op + "Result></" + op +
            "Response>";
  return true;
}

Reply Wsfex::last_cmp(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  // This operation takes the point of sale and type from inside Auth, next to the credentials, not
  // from a block of their own.
  FieldReader auth(child(op, kFexNs, "Auth"), kFexNs);
  const long long pto = auth.integer("Pto_venta"), tipo = auth.integer("Cbte_Tipo");
  if (!auth.ok()) return unreadable(auth.error(), outcome);
  // Types 19, 20 and 21 go on to the store; anything else is refused first, which also keeps the
  // cast to int in range.
  if (tipo < 19 || tipo > 21)
    return fex_refused(
        "FEXGetLast_CMP", 1500,
        "Cbte_Tipo " + std::to_string(tipo) + " no es un comprobante de exportacion.", outcome);
  LastVoucher last;
  if (!store_->fex_last(caller.cuit, static_cast<int>(pto), static_cast<int>(tipo), &last))
    return storage_failure(store_, outcome);
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(pto) + "/" + std::to_string(tipo) +
             " last " + std::to_string(last.number);
  return fex_result("FEXGetLast_CMP",
                    "<FEXResult_LastCMP>" + element("Cbte_nro", std::to_string(last.number)) +
                        element("Cbte_fecha", last.date) + "</FEXResult_LastCMP>");
}

Reply Wsfex::last_id(const Caller& caller, std::string* outcome) {
  long long id = 0;
  if (!store_->fex_last_id(caller.cuit, &id)) return storage_failure(store_, outcome);
  *outcome = "CUIT " + caller.cuit + " last Id " + std::to_string(id);
  return fex_result("FEXGetLast_ID",
                    "<FEXResultGet>" + element("Id", std::to_string(id)) + "</FEXResultGet>");
}

Reply Wsfex::get_cmp(pugi::xml_node op, const Caller& caller, std::string* outcome) {
  FieldReader f(child(op, kFexNs, "Cmp"), kFexNs);
  const long long tipo = f.integer("Cbte_tipo"), pto = f.integer("Punto_vta"),
                  nro = f.integer("Cbte_nro");
  if (!f.ok()) return unreadable(f.error(), outcome);
  FexRecord v;
  bool found = false;
  // Looks under the caller's own CUIT, so a number that exists only for another issuer gives the
  // 602 below.
  if (!store_->fex_find_voucher(caller.cuit, static_cast<int>(pto), static_cast<int>(tipo), nro, &v,
                                &found))
    return storage_failure(store_, outcome);
  if (!found) return fex_refused("FEXGetCMP", 602, kNotFound, outcome);
  *outcome = "CUIT " + caller.cuit + " " + std::to_string(pto) + "/" + std::to_string(tipo) + " #" +
             std::to_string(nro) + " found";
  // cmp_xml is the voucher as judge stored it, already XML, so it is inserted directly. Only
  // granted vouchers are stored, which is why Resultado is constant.
  return fex_result("FEXGetCMP", "<FEXResultGet>" + v.cmp_xml + element("Cae", v.cae) +
                                     element("Fch_venc_Cae", v.cae_vto) +
                                     element("Resultado", "A") + "</FEXResultGet>");
}

std::string Wsfex::point_refusal(long long number, long long today) const {
  // An empty return means the point may be used. `any` records whether the options mark at least
  // one point for export, and it is set before the numbers are compared so that points with other
  // numbers count too.
  bool any = false;
  const std::string n = std::to_string(number);
  for (const PointOfSale& p : opts_.points) {
    if (!p.fex) continue;
    any = true;
    // The first export entry with this number decides; later entries with the same number are not
    // reached.
    if (p.number != number) continue;
    if (p.blocked) return "El punto de venta " + n + " se encuentra bloqueado.";
    // Read only when the date parses, so a point without a closing date stays open. The closing
    // day itself already counts as closed.
    long long baja;
    if (parse_yyyymmdd(p.fch_baja, &baja) && baja <= today)
      return "El punto de venta " + n + " fue dado de baja el " + p.fch_baja + ".";
    return "";
  }
  // With no export points configured, every number is accepted. Once there is one, a number not on
  // the list is refused.
  if (!any) return "";
  return "El punto de venta " + n +
         " no se encuentra habilitado para comprobantes de exportacion. Consultar metodo "
         "FEXGetPARAM_PtoVenta.";
}

Reply Wsfex::points_of_sale(const Caller& caller, std::string* outcome) {
  // Blocked and closed points are listed too, with their state, although point_refusal would turn
  // them down.
  std::string rows;
  for (const PointOfSale& p : opts_.points)
    if (p.fex)
      rows += "<ClsFEXResponse_PtoVenta>" + element("Pve_Nro", std::to_string(p.number)) +
              element("Pve_Bloqueado", p.blocked ? "S" : "N") +
              element("Pve_FchBaja", p.fch_baja.empty() ? "NULL" : p.fch_baja) +
              "</ClsFEXResponse_PtoVenta>";
  // No export points configured gives a 602 here, even though point_refusal accepts any number in
  // that case.
  if (rows.empty()) return fex_refused("FEXGetPARAM_PtoVenta", 602, kNotFound, outcome);
  *outcome = "CUIT " + caller.cuit + " points listed";
  return fex_result("FEXGetPARAM_PtoVenta", "<FEXResultGet>" + rows + "</FEXResultGet>");
}

}  // namespace sbx
