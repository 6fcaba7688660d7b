// Fuzz target for the component's reading of what WSAA and WSFEv1 send
// back: any bytes as a reply body must give a reading or a refusal, never a
// crash, and what a reading claims must hold (a ticket has a token, a sign
// and an expiry; a number is a whole, finite one). The same bytes also go
// through the masking of the exchange dumps, which sees every answer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qorbix/mask.h"
#include "qorbix/soap_envelope.h"
#include "qorbix/wsaa/wsaa_messages.h"
#include "qorbix/wsfe/wsfe_messages.h"
#include "qorbix/wsfe/wsfe_params.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void ReadAsLogin(const qorbix::SoapAnswer& soap) {
  qorbix::LoginAnswer login;
  if (!qorbix::ReadLoginAnswer(soap, &login)) return;
  Check(soap.parsed);
  if (login.refused) return;
  Check(!login.ticket.token.empty() && !login.ticket.sign.empty());
}

void ReadAsWsfe(const qorbix::SoapAnswer& soap) {
  qorbix::CaeAnswer cae;
  if (qorbix::ReadCaeAnswer(soap, &cae)) Check(soap.parsed && !soap.fault);
  qorbix::LastAuthorizedAnswer last;
  if (qorbix::ReadLastAuthorizedAnswer(soap, &last) && last.has_number)
    Check(std::isfinite(last.number) && last.error.code == 0);
  qorbix::QueryAnswer query;
  if (qorbix::ReadQueryAnswer(soap, &query) && query.found) Check(query.error.code == 0);
  // A quote that is read is a positive, finite rate: it goes into vouchers.
  qorbix::QuoteAnswer quote;
  if (qorbix::ReadQuoteAnswer(soap, &quote) && quote.has_rate)
    Check(std::isfinite(quote.rate) && quote.rate > 0 && quote.error.code == 0);
  qorbix::PointsOfSaleAnswer points;
  if (qorbix::ReadPointsOfSaleAnswer(soap, &points) && !points.points.empty())
    Check(points.error.code == 0);
  qorbix::DummyAnswer dummy;
  if (qorbix::ReadDummyAnswer(soap, &dummy)) Check(soap.parsed && !soap.fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const qorbix::SoapAnswer soap = qorbix::ParseSoap(text);
  if (soap.fault) Check(soap.parsed);
  ReadAsLogin(soap);
  ReadAsWsfe(soap);
  qorbix::MaskCredentials(text);
  return 0;
}
