// Cowsfev1's look-ups of AFIP's parameters, apart from the vouchers' own
// operations (wsfev1_object.cpp): AFIP's quote of a currency.
#include <exception>

#include "qorbix/wsfe_params.h"
#include "qorbix/wsfev1_object.h"

namespace qorbix {

// Runs one look-up through its possible ends in order: a failed exchange returns its own HRESULT,
// a SOAP fault is refused with code 0, a payload that `read` rejects is unexpected, and an error
// inside the answer is refused with that error's code. An answer that passes all four sets `*ok`
// to true.
template <class Answer>
HRESULT Wsfev1Object::LookUp(const char* operation, const std::string& body,
                             bool (*read)(const SoapAnswer&, Answer*), Answer* got,
                             VARIANT_BOOL* ok) {
  *ok = VARIANT_FALSE;
  ClearResults();
  SoapAnswer answer;
  HRESULT hr = Exchange(operation, body, true, &answer);
  if (Failed(hr)) return hr;
  if (answer.fault) return Refused(answer.fault_string, 0, ok);
  if (!read(answer, got)) return Unexpected(operation);
  NoteError(got->error);
  if (got->error.code != 0) return Refused(Explain(got->error), got->error.code, ok);
  *ok = VARIANT_TRUE;
  return Ok();
}

HRESULT Wsfev1Object::CurrencyQuote(const std::string& currency, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    QuoteAnswer got;
    HRESULT hr = LookUp("FEParamGetCotizacion",
                        QuoteBody({ticket_.token, ticket_.sign, cuit_}, currency),
                        ReadQuoteAnswer, &got, ok);
    // Tested on `*ok`, not `hr`, since a refusal also reports through `ok`. Rate and date are
    // taken from the same accepted answer.
    if (*ok) {
      quoted_rate_ = got.rate;
      quoted_date_ = got.date;
    }
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Hands back what CurrencyQuote stored and sends nothing itself.
HRESULT Wsfev1Object::QuotedRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  *rate = quoted_rate_;
  return Ok();
}

HRESULT Wsfev1Object::QuotedDate(std::string* date) {
  if (date == nullptr) return E_POINTER;
  *date = quoted_date_;
  return Ok();
}

}  // namespace qorbix
