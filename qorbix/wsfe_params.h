// WSFEv1's parameter look-ups this component sends, and their answers:
// AFIP's quote of a currency (FEParamGetCotizacion). Pure functions over
// text, as wsfe_messages.h.
#ifndef QORBIX_WSFE_PARAMS_H_
#define QORBIX_WSFE_PARAMS_H_

#include <string>

#include "qorbix/wsfe_messages.h"

namespace qorbix {

std::string QuoteBody(const WsfeAuth& auth, const std::string& currency);

struct QuoteAnswer {
  bool has_rate = false;
  double rate = 0;   // MonCotiz
  std::string date;  // FchCotiz, as AFIP wrote it
  WsfeError error;
};
// False when the payload is not an FEParamGetCotizacion answer, or its
// rate is not a positive number.
bool ReadQuoteAnswer(const SoapAnswer& soap, QuoteAnswer* out);

}  // namespace qorbix

#endif  // QORBIX_WSFE_PARAMS_H_
