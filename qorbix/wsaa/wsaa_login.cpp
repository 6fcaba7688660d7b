#include "qorbix/wsaa/wsaa_login.h"

#include <ctime>
#include <memory>

#include "qorbix/credentials/credentials.h"
#include "qorbix/file_lookup.h"
#include "qorbix/wsaa/login_diagnosis.h"
#include "qorbix/soap_envelope.h"

namespace qorbix {
namespace {

void CallLoginCms(HttpsClient& http, const Credentials& credentials, const std::string& service,
                  const std::string& url, LoginOutcome* out) {
  std::string cms = credentials.Sign(BuildTra(RandomUint32(), std::time(nullptr), service));
  if (cms.empty()) {
    out->error = "No se pudo firmar el pedido de acceso con el certificado";
    return;
  }
  out->exchanged = true;
  out->request_xml = SoapEnvelope(LoginCmsBody(cms));
  HttpReply reply = http.PostSoap(url, "", out->request_xml, false);
  out->response_xml = reply.body;
  if (!reply.delivered) {
    out->error = "Sin respuesta del servicio de autenticacion " + url + ": " + reply.error;
    return;
  }
  LoginAnswer answer;
  if (!ReadLoginAnswer(ParseSoap(reply.body), &answer)) {
    out->error = "Respuesta ilegible del servicio de autenticacion " + url + " (HTTP " +
                 std::to_string(reply.status) + ")";
    return;
  }
  if (answer.refused) {
    out->error =
        ExplainLoginRefusal(answer.fault_code, answer.fault, out->certificate, std::time(nullptr));
    out->already_authenticated =
        answer.fault_code.find("coe.alreadyAuthenticated") != std::string::npos;
    return;
  }
  out->ticket = answer.ticket;
  out->ok = true;
}

}  // namespace

LoginOutcome WsaaLogin(HttpsClient& http, const TicketCache& cache,
                       const std::string& certificate_file, const std::string& key_file,
                       const std::string& service, const std::string& url) {
  LoginOutcome out;
  if (url.empty()) {
    out.error = "Falta la direccion del servicio de autenticacion";
    return out;
  }
  std::unique_ptr<Credentials> credentials =
      Credentials::Load(ResolveFile(certificate_file), ResolveFile(key_file), &out.error);
  if (!credentials) return out;
  const std::time_t now = std::time(nullptr);
  out.certificate = credentials->Info();
  out.warning = CertificateExpiryWarning(out.certificate, now);

  out.cache_file = cache.FileFor(credentials->Fingerprint(), service, url);
  if (cache.Load(out.cache_file, now, &out.ticket)) {
    out.ok = true;
    return out;
  }
  // Checked only before asking for a new ticket: one AFIP granted earlier
  // stays good until it expires, whatever became of the certificate.
  out.error = CertificateValidityProblem(out.certificate, now);
  if (!out.error.empty()) return out;
  CallLoginCms(http, *credentials, service, url, &out);
  // A ticket that cannot be kept still serves this run; the next run will
  // meet WSAA's refusal and say so.
  if (out.ok) cache.Store(out.cache_file, out.ticket);
  // In its last minutes a kept ticket is not offered, to spare a run a
  // ticket that expires halfway; but WSAA grants no other until it does,
  // so it is still the best there is.
  if (out.already_authenticated && cache.Load(out.cache_file, std::time(nullptr), &out.ticket, 0)) {
    out.ok = true;
    out.error.clear();
  }
  return out;
}

}  // namespace qorbix
