/*
 * Builds the XML pieces and early endings that the WSFEv1 handlers share, some of which WSFEX uses
 * too. Fragments are plain strings that result wraps in the operation's response; faults bypass
 * that wrapper.
 */
#include "sandbox/wsfe_answer.h"

#include "sandbox/fields.h"
#include "sandbox/soap.h"
#include "sandbox/xml.h"

namespace sbx {

const char kNotFound[] = "No existen datos en nuestros registros para los parametros ingresados.";

Reply Caller::refusal(const char* op, const std::string& head, std::string* outcome) const {
  *outcome = "Err " + std::to_string(error_code);
  return result(op, head + errors(error_code, error_message));
}

std::string errors(int code, const std::string& message) {
  return "<Errors><Err>" + element("Code", std::to_string(code)) + element("Msg", message) +
         "</Err></Errors>";
}

// With nothing to report the element is left out altogether, not sent empty.
std::string observations(const std::vector<Observation>& obs) {
  if (obs.empty()) return "";
  std::string out = "<Observaciones>";
  for (const Observation& o : obs)
    out += "<Obs>" + element("Code", std::to_string(o.code)) + element("Msg", o.message) + "</Obs>";
  return out + "</Observaciones>";
}

Reply result(const char* op, const std::string& inner) {
  const std::string o = op;
  return soap_ok("<" + o + "Response xmlns=\"" + kFev1Ns + "\"><" + o + "Result>" + inner + "</" +
                 o + "Result></" + o + "Response>");
}

Reply unreadable(const std::string& why, std::string* outcome) {
  *outcome = "fault: unreadable request";
  return asmx_fault("soap:Client", why);
}

Reply storage_failure(Store* store, std::string* outcome) {
  // Handlers that only read come here without having begun a transaction, so rollback must
  // tolerate having none open.
  store->rollback();
  *outcome = "fault: state storage failed";
  return asmx_fault("soap:Server",
                    "Server was unable to process request. ---> Error interno "
                    "de base de datos.");
}

}  // namespace sbx
