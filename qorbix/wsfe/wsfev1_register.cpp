// Cowsfev1's look-ups of the buyer: AFIP's taxpayer register and the FCE
// obligation. Each service has its ticket of its own, which the caller
// gets from Cowsaa and hands in; the answers' values stay readable by
// path (LookupField) until the next request.
#include <string>

#include "qorbix/wsfe/amount.h"
#include "qorbix/wsfe/register_messages.h"
#include "qorbix/wsfe/wsfe_messages.h"
#include "qorbix/wsfe/wsfev1_object.h"

namespace qorbix {

// The token and sign are the caller's for this service, while the CUIT sent with them is the
// object's own cuit_; the cuit parameter is the person asked about.
HRESULT Wsfev1Object::PersonLookup(const std::string& url, const std::string& token,
                                   const std::string& sign, double cuit, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    // Emptied before sending, so that after a failure or a refusal LookupField cannot return
    // values of the previous answer.
    lookup_fields_.clear();
    const char* op = "getPersona_v2";
    SoapAnswer answer;
    HRESULT hr = SendTo(url, op, "", PersonRequestBody({token, sign, cuit_}, FormatWhole(cuit)),
                        true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    if (!ReadPersonAnswer(answer, &lookup_fields_))
      return FailCall(std::string("Respuesta inesperada de ") + url + " a " + op);
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT Wsfev1Object::FceObligation(const std::string& url, const std::string& token,
                                    const std::string& sign, double cuit, const std::string& date,
                                    VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    lookup_fields_.clear();
    // Checked before anything is sent. The earlier answer is already gone by now, so a bad date
    // also leaves nothing for LookupField.
    if (!IsYyyymmdd(date))
      return Fail("FceObligation: \"" + date + "\" no es una fecha", E_INVALIDARG);
    const char* op = "consultarMontoObligadoRecepcion";
    SoapAnswer answer;
    HRESULT hr =
        SendTo(url, op, "", FceObligationBody({token, sign, cuit_}, FormatWhole(cuit), date), true,
               &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    // A refusal can also come inside a well-formed answer, so two ways lead to Refused: the SOAP
    // fault above and the text ReadFceAnswer puts here.
    std::string refusal;
    if (!ReadFceAnswer(answer, &lookup_fields_, &refusal))
      return FailCall(std::string("Respuesta inesperada de ") + url + " a " + op);
    if (!refusal.empty()) {
      // ReadFceAnswer was handed the map along with the refusal, so it is emptied again: a refused
      // query leaves no values.
      lookup_fields_.clear();
      return Refused(refusal, 0, ok);
    }
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT Wsfev1Object::LookupField(const std::string& name, std::string* value) {
  if (value == nullptr) return E_POINTER;
  // find, unlike operator[], adds no entry for an unknown name. An absent name and an empty value
  // both come back as an empty text.
  auto found = lookup_fields_.find(name);
  *value = found != lookup_fields_.end() ? found->second : std::string();
  return Ok();
}

}  // namespace qorbix
