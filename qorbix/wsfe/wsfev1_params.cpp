// Cowsfev1's look-ups of AFIP's parameters and of its services' state,
// apart from the vouchers' own operations (wsfev1_object.cpp): AFIP's
// quote of a currency, the issuer's points of sale, whether WSFEv1 is up
// and how far a server's clock is from this computer's.
#include <chrono>
#include <ctime>
#include <exception>

#include "qorbix/iso_time.h"

#include "qorbix/wsfe/wsfe_params.h"
#include "qorbix/wsfe/wsfev1_object.h"

namespace qorbix {

// Common path of the look-ups that need a session. Callers must have checked `ok` for null, and
// Answer needs an `error` member. The flag is cleared before anything else, so callers can test it
// alone after a failure, a refusal or a success.
template <class Answer>
HRESULT Wsfev1Object::LookUp(const char* operation, const std::string& body,
                             bool (*read)(const SoapAnswer&, Answer*), Answer* got,
                             VARIANT_BOOL* ok) {
  *ok = VARIANT_FALSE;
  // Clears the results of other requests too, such as the CAE of the last Authorize, so those have
  // to be read before a look-up.
  ClearResults();
  SoapAnswer answer;
  HRESULT hr = Exchange(operation, body, true, &answer);
  if (Failed(hr)) return hr;
  if (answer.fault) return Refused(answer.fault_string, 0, ok);
  if (!read(answer, got)) return Unexpected(operation);
  // Has to come before the refusal, as it may drop the cached ticket; with code 0 it leaves an
  // earlier error readable.
  NoteError(got->error);
  if (got->error.code != 0) return Refused(Explain(got->error), got->error.code, ok);
  *ok = VARIANT_TRUE;
  return Ok();
}

HRESULT Wsfev1Object::CurrencyQuote(const std::string& currency, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    QuoteAnswer got;
    HRESULT hr =
        LookUp("FEParamGetCotizacion", QuoteBody({ticket_.token, ticket_.sign, cuit_}, currency),
               ReadQuoteAnswer, &got, ok);
    // The status is not enough here, since a refusal also returns Ok(). The values are stored
    // after LookUp because it clears these same fields on its way.
    if (*ok) {
      quoted_rate_ = got.rate;
      quoted_date_ = got.date;
    }
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Zero means that no quote is held: none was obtained, or a later request cleared it.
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

HRESULT Wsfev1Object::PointsOfSale(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    PointsOfSaleAnswer got;
    HRESULT hr =
        LookUp("FEParamGetPtosVenta", PointsOfSaleBody({ticket_.token, ticket_.sign, cuit_}),
               ReadPointsOfSaleAnswer, &got, ok);
    if (*ok) points_of_sale_ = got.points;
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Zero both when AFIP listed none and when no successful PointsOfSale is held; the flag of that
// call tells them apart.
HRESULT Wsfev1Object::PointOfSaleCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(points_of_sale_.size());
  return Ok();
}

HRESULT Wsfev1Object::PointOfSaleField(int32_t index, const std::string& name, std::string* value) {
  if (value == nullptr) return E_POINTER;
  // With two points held, indexes 0 and 1 are valid. The sign is tested first because a negative
  // index would become a huge size_t.
  if (index < 0 || static_cast<size_t>(index) >= points_of_sale_.size())
    return Fail("PointOfSaleField: no hay punto de venta " + std::to_string(index), E_INVALIDARG);
  const auto& fields = points_of_sale_[static_cast<size_t>(index)];
  auto found = fields.find(name);
  *value = found != fields.end() ? found->second : std::string();
  return Ok();
}

HRESULT Wsfev1Object::VoucherLimit(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    VoucherLimitAnswer got;
    HRESULT hr = LookUp("FECompTotXRequest", VoucherLimitBody({ticket_.token, ticket_.sign, cuit_}),
                        ReadVoucherLimitAnswer, &got, ok);
    // Only a successful look-up sets the limit; otherwise it stays at the 0 that ClearResults
    // left.
    if (*ok) voucher_limit_ = got.count;
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT Wsfev1Object::VoucherLimitNumber(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = voucher_limit_;
  return Ok();
}

// Goes through Send and not LookUp, so it works before Login. An unreachable service gives a
// failing status; one that answers but reports something down gives a false flag with the details
// in the error text.
HRESULT Wsfev1Object::ServiceStatus(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    ClearResults();
    const char* op = "FEDummy";
    SoapAnswer answer;
    HRESULT hr = Send(op, DummyBody(), true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    DummyAnswer got;
    if (!ReadDummyAnswer(answer, &got)) return Unexpected(op);
    if (!got.down.empty())
      return Refused("El servicio " + service_url_ + " responde, pero informa " + got.down, 0, ok);
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Gives the seconds to add to this computer's clock to reach the server's: positive when the
// server is ahead. It takes any address and leaves the stored results and XML texts alone.
HRESULT Wsfev1Object::ClockOffset(const std::string& url, double* seconds) {
  if (seconds == nullptr) return E_POINTER;
  try {
    using Clock = std::chrono::system_clock;
    // system_clock, not a steady clock, because the reading is compared with the server's calendar
    // time. The server's time is set against the midpoint of the exchange: sent at 100.0 and
    // answered at 100.4 gives 100.2, so a header time of 103 yields 103 + 0.5 - 100.2 = 3.3
    // seconds.
    const Clock::time_point sent = Clock::now();
    HttpReply reply = http_.Get(url);
    const Clock::time_point answered = Clock::now();
    if (!reply.delivered) return FailCall("Sin respuesta de " + url + ": " + reply.error);
    std::time_t server = 0;
    if (!ParseHttpDate(reply.date, &server))
      return FailCall("La respuesta de " + url + " no dice la hora del servidor");
    // The header has whole seconds: its time is, on average, half a
    // second behind the server's clock.
    const std::chrono::duration<double> middle = (sent + (answered - sent) / 2).time_since_epoch();
    *seconds = static_cast<double>(server) + 0.5 - middle.count();
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

}  // namespace qorbix
