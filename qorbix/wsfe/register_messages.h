// The requests to AFIP's taxpayer register (getPersona_v2) and to the FCE
// obligation service (consultarMontoObligadoRecepcion), and the reading of
// their answers. Pure functions over text, as the WSFEv1 messages.
#ifndef QORBIX_WSFE_REGISTER_MESSAGES_H_
#define QORBIX_WSFE_REGISTER_MESSAGES_H_

#include <map>
#include <string>

#include "qorbix/soap_envelope.h"

namespace qorbix {

constexpr const char* kRegisterNamespace = "http://a5.soap.ws.server.puc.sr/";
constexpr const char* kFceNamespace = "http://ar.gob.afip.wsfecred/FECredService/";

// The service's own ticket and the issuer the request is made for.
struct ServiceTicket {
  std::string token;
  std::string sign;
  std::string cuit;  // 11 digits
};

std::string PersonRequestBody(const ServiceTicket& ticket, const std::string& person_cuit);
// `date` yyyymmdd, sent as the service's date (yyyy-mm-dd).
std::string FceObligationBody(const ServiceTicket& ticket, const std::string& person_cuit,
                              const std::string& date);

// The values of an answer by path, as QueriedField names them: a simple
// element by its name after its group's ("datosGenerales/razonSocial");
// an element inside a group of a group by its place among its namesakes,
// counted from 1 ("datosRegimenGeneral/impuesto[2]/idImpuesto"); a
// repeated simple element by its place too ("errorConstancia/error[2]"),
// the first also without it.
using AnswerFields = std::map<std::string, std::string>;

// personaReturn's values; false when the payload is no getPersona_v2
// answer (a fault is read by the caller).
bool ReadPersonAnswer(const SoapAnswer& soap, AnswerFields* fields);

// obligado and montoDesde, wherever the answer puts them; `refusal` gets
// the service's errors ("code: text", joined by " | ") when it refused.
// False when the payload is no answer of consultarMontoObligadoRecepcion.
bool ReadFceAnswer(const SoapAnswer& soap, AnswerFields* fields, std::string* refusal);

}  // namespace qorbix

#endif  // QORBIX_WSFE_REGISTER_MESSAGES_H_
