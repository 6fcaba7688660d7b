// The WSFEXv1 requests this component sends (export vouchers, types 19 to
// 21) and the answers it reads. Pure functions over text, as
// wsfe_messages.h.
#ifndef QORBIX_WSFE_WSFEX_MESSAGES_H_
#define QORBIX_WSFE_WSFEX_MESSAGES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qorbix/soap_envelope.h"
#include "qorbix/wsfe/wsfe_messages.h"

namespace qorbix {

constexpr const char* kWsfexNamespace = "http://ar.gov.afip.dif.fexv1/";

struct FexItem {
  std::string code, description;
  double quantity = 0;
  int32_t unit = 0;
  double unit_price = 0, discount = 0, total = 0;
};

struct FexPermit {
  std::string id;
  int32_t destination = 0;
};

struct FexAssociated {
  int32_t type = 0, point_of_sale = 0;
  double number = 0, cuit = 0;
};

// The voucher waiting for Authorize (Cmp). Empty texts are not sent.
struct FexVoucher {
  double id = 0;
  int32_t type = 0, point_of_sale = 0;
  double number = 0;
  std::string date;
  int32_t export_type = 0;
  std::string permit_exists;
  int32_t destination = 0;
  std::string client;
  double country_cuit = 0;
  std::string address, tax_id, currency;
  double currency_rate = 0;
  std::string same_currency, commercial_remarks;
  double total = 0;
  std::string remarks, payment_form, incoterms, incoterms_text;
  int32_t language = 0;
  std::string payment_date;
  std::vector<FexItem> items;
  std::vector<FexPermit> permits;
  std::vector<FexAssociated> associated;
};

// Quantities and unit prices with up to six decimals, as WSFEXv1 takes
// them: "2", "0.333333".
std::string FormatMillionths(double value);

std::string FexAuthorizeBody(const WsfeAuth& auth, const FexVoucher& v);
std::string FexLastCmpBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type);
std::string FexLastIdBody(const WsfeAuth& auth);
std::string FexQueryBody(const WsfeAuth& auth, int32_t voucher_type, int32_t point_of_sale,
                         double number);
// `table` one of IsFexParamTable's.
std::string FexParamBody(const WsfeAuth& auth, const std::string& table);
std::string FexDummyBody();

// The parameter tables Parameters may read.
bool IsFexParamTable(const std::string& table);

// FEXErr: code 0 when none.
WsfeError ReadFexErr(const XmlElement* result);

struct FexAuthAnswer {
  std::string id, number, cae, cae_due, result, date, observations;
  WsfeError error;
};
// False when the payload is not an FEXAuthorize answer.
bool ReadFexAuthAnswer(const SoapAnswer& soap, FexAuthAnswer* out);

struct FexNumberAnswer {
  bool has_number = false;
  double number = 0;
  WsfeError error;
};
bool ReadFexLastCmpAnswer(const SoapAnswer& soap, FexNumberAnswer* out);
bool ReadFexLastIdAnswer(const SoapAnswer& soap, FexNumberAnswer* out);

struct FexQueryAnswer {
  bool found = false;
  // Every value of FEXResultGet by name, a group's items by path counted
  // from 1 (Items/Item[2]/Pro_total_item).
  std::map<std::string, std::string> fields;
  WsfeError error;
};
bool ReadFexQueryAnswer(const SoapAnswer& soap, FexQueryAnswer* out);

struct FexParamAnswer {
  std::vector<std::map<std::string, std::string>> rows;  // each row's values
  WsfeError error;
};
bool ReadFexParamAnswer(const SoapAnswer& soap, const std::string& table, FexParamAnswer* out);

// `down` names the servers that did not say "OK"; empty when all did.
bool ReadFexDummyAnswer(const SoapAnswer& soap, std::string* down);

}  // namespace qorbix

#endif  // QORBIX_WSFE_WSFEX_MESSAGES_H_
