// The CAEA requests and answers: asking for the contingency code of a
// half-month period, informing the vouchers issued under it, and the
// points of sale that issued nothing. Pure functions over text, as
// wsfe_messages.h.
#ifndef QORBIX_WSFE_CAEA_MESSAGES_H_
#define QORBIX_WSFE_CAEA_MESSAGES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qorbix/wsfe/wsfe_messages.h"

namespace qorbix {

// FECAEASolicitar and FECAEAConsultar take the same parameters.
std::string CaeaPeriodBody(const char* operation, const WsfeAuth& auth, int32_t period,
                           int32_t order);

struct CaeaAnswer {
  // Every value of ResultGet by name (CAEA, FchVigDesde, FchTopeInf, ...).
  std::map<std::string, std::string> fields;
  WsfeError error;
};
// `operation` is FECAEASolicitar or FECAEAConsultar. False when the payload
// is not that operation's answer, or grants no CAEA without saying why.
bool ReadCaeaAnswer(const SoapAnswer& soap, const std::string& operation, CaeaAnswer* out);

// The voucher's FECAEADetRequest: the detail FECAESolicitar sends, then
// CAEA and, when not empty, CbteFchHsGen.
std::string CaeaDetailXml(int32_t voucher_type, const PendingVoucher& v, const std::string& caea,
                          const std::string& generated);

// True when `xml` is one FECAEADetRequest element, as CaeaDetailXml writes.
bool IsCaeaDetail(const std::string& xml);

std::string CaeaInformBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type,
                           const std::vector<std::string>& details);

struct CaeaItem {
  std::string result;  // A / R
  double number = 0;   // CbteDesde
  std::string observations;
};
struct CaeaInformAnswer {
  std::vector<CaeaItem> items;
  WsfeError error;
};
bool ReadCaeaInformAnswer(const SoapAnswer& soap, CaeaInformAnswer* out);

std::string NoActivityBody(const WsfeAuth& auth, int32_t point_of_sale, const std::string& caea);

struct NoActivityAnswer {
  std::string result;  // A / R
  WsfeError error;
};
bool ReadNoActivityAnswer(const SoapAnswer& soap, NoActivityAnswer* out);

}  // namespace qorbix

#endif  // QORBIX_WSFE_CAEA_MESSAGES_H_
