// The WSFEv1 requests this component sends and the answers it reads.
// Pure functions over text, so every shape is testable without a server.
#ifndef QORBIX_WSFE_WSFE_MESSAGES_H_
#define QORBIX_WSFE_WSFE_MESSAGES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qorbix/soap_envelope.h"
#include "qorbix/xml_writer.h"

namespace qorbix {

constexpr const char* kWsfeNamespace = "http://ar.gov.afip.dif.FEV1/";

struct WsfeAuth {
  std::string token;
  std::string sign;
  std::string cuit;  // 11 digits
};

struct VatItem {
  int32_t id;
  double base;
  double amount;
};

struct TaxItem {
  int32_t id;
  std::string description;
  double base;
  double rate;
  double amount;
};

struct AssociatedVoucher {
  int32_t type;
  int32_t point_of_sale;
  double number;
  double cuit;       // the associated voucher's issuer; 0 = not sent
  std::string date;  // yyyymmdd, "" = not sent
};

// An optional field (Opcional) of the voucher: AFIP's id and its value.
struct OptionalItem {
  std::string id;
  std::string value;
};

// The voucher waiting for Authorize, as AddInvoice/AddVat/AddTax/
// AddAssociatedVoucher left it.
struct PendingVoucher {
  int32_t concept = 0;
  int32_t doc_type = 0;
  double doc_number = 0;
  double first_number = 0;
  double last_number = 0;
  std::string date;  // yyyymmdd, "" = not sent
  double total = 0;
  double non_taxed = 0;
  double net = 0;
  double exempt = 0;
  int32_t service_from = 0;  // yyyymmdd, 0 = not sent
  int32_t service_to = 0;
  int32_t payment_due = 0;
  std::string currency;
  double currency_rate = 0;
  std::string same_currency;       // CanMisMonExt "S"/"N", "" = not sent
  int32_t receptor_condition = 0;  // 0 = not given
  std::vector<VatItem> vat;
  std::vector<TaxItem> taxes;
  std::vector<AssociatedVoucher> associated;
  std::vector<OptionalItem> optionals;
  int32_t period_from = 0;  // PeriodoAsoc, yyyymmdd; 0 = not sent
  int32_t period_to = 0;
};

// Request-level errors (Errors/Err); code 0 and empty text when none.
struct WsfeError {
  int32_t code = 0;
  std::string message;
};
WsfeError FirstError(const XmlElement* result);

// What every request and answer shares, for the writers and readers of
// each operation: the operation element with the service's namespace, the
// Auth block, and the answer's result element (null when the payload is a
// fault or another operation's answer).
void OpenOperation(XmlWriter& w, const char* operation);
void WriteAuth(XmlWriter& w, const WsfeAuth& auth);
const XmlElement* ResultOf(const SoapAnswer& soap, const char* response, const char* result);

// Eight digits, as AFIP writes a date.
bool IsYyyymmdd(const std::string& text);

// The buyer's VAT condition sent when neither the voucher nor the setting
// names one; 0 when it cannot be told from the type (credit invoices that
// are not "A").
int32_t DerivedReceptorCondition(int32_t voucher_type, int32_t doc_type);

// Bodies (the operation element) of the three requests. A batch's
// vouchers go as its details, in order.
std::string CaeRequestBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type,
                           const PendingVoucher& v);
std::string CaeRequestBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type,
                           const std::vector<PendingVoucher>& batch);
std::string LastAuthorizedBody(const WsfeAuth& auth, int32_t point_of_sale, int32_t voucher_type);
std::string QueryBody(const WsfeAuth& auth, int32_t voucher_type, int32_t point_of_sale,
                      double number);

// One detail of the answer (FECAEDetResponse).
struct CaeItem {
  std::string result;  // A / R
  std::string cae;
  std::string cae_due;
  std::string obs_code;  // first observation of the item
  std::string obs_text;
};

// The first detail's values are the answer's own, as most requests carry
// one voucher; `items` holds every detail in the order answered.
struct CaeAnswer : CaeItem {
  bool has_item = false;  // FECAEDetResponse present
  std::vector<CaeItem> items;
  WsfeError error;
};
// False when the payload is not a FECAESolicitar answer at all.
bool ReadCaeAnswer(const SoapAnswer& soap, CaeAnswer* out);

struct LastAuthorizedAnswer {
  bool has_number = false;
  double number = 0;
  WsfeError error;
};
bool ReadLastAuthorizedAnswer(const SoapAnswer& soap, LastAuthorizedAnswer* out);

struct QueryAnswer {
  bool found = false;
  std::string cae;
  std::string cae_due;
  // Every value of ResultGet by name (CbteFch, ImpTotal, ...); those of a
  // group's items by path, the item counted from 1 among its namesakes
  // (Iva/AlicIva[1]/Id, Tributos/Tributo[2]/Importe, Opcionales/Opcional[1]/Valor).
  std::map<std::string, std::string> fields;
  WsfeError error;
};
bool ReadQueryAnswer(const SoapAnswer& soap, QueryAnswer* out);

// FECompTotXRequest: the most details one FECAESolicitar may carry.
std::string VoucherLimitBody(const WsfeAuth& auth);
struct VoucherLimitAnswer {
  int32_t count = 0;
  WsfeError error;
};
// False when the payload is not its answer, or RegXReq is no positive
// number.
bool ReadVoucherLimitAnswer(const SoapAnswer& soap, VoucherLimitAnswer* out);

}  // namespace qorbix

#endif  // QORBIX_WSFE_WSFE_MESSAGES_H_
