// WSFEv1's parameter look-ups this component sends, and their answers:
// AFIP's quote of a currency (FEParamGetCotizacion), the issuer's points of
// sale (FEParamGetPtosVenta) and the service's own state (FEDummy). Pure
// functions over text, as wsfe_messages.h.
#ifndef QORBIX_WSFE_WSFE_PARAMS_H_
#define QORBIX_WSFE_WSFE_PARAMS_H_

#include <map>
#include <string>
#include <vector>

#include "qorbix/wsfe/wsfe_messages.h"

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

std::string PointsOfSaleBody(const WsfeAuth& auth);

struct PointsOfSaleAnswer {
  // Every simple element of each ResultGet/PtoVenta, by name (Nro,
  // EmisionTipo, Bloqueado, FchBaja).
  std::vector<std::map<std::string, std::string>> points;
  WsfeError error;
};
bool ReadPointsOfSaleAnswer(const SoapAnswer& soap, PointsOfSaleAnswer* out);

// FEDummy takes no Auth.
std::string DummyBody();

struct DummyAnswer {
  // The servers that did not say "OK", as "AppServer=..."; empty when all
  // three did.
  std::string down;
};
bool ReadDummyAnswer(const SoapAnswer& soap, DummyAnswer* out);

}  // namespace qorbix

#endif  // QORBIX_WSFE_WSFE_PARAMS_H_
