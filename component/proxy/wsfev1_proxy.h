// The caller's view of Iwsfev1: each operation checks its status at once
// and raises the component's failure, and hands its result back as a value.
// Texts stay UTF-8 std::string on this side whatever the interface takes
// (ComText and ComTextResult convert where it takes COM strings).
#ifndef VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_
#define VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_

#include <string>

#include "component/api/iwsfev1.h"
#include "platform/com.h"

class Wsfev1Proxy {
 public:
  explicit Wsfev1Proxy(Iwsfev1* object) : o_(object) {}

  void AddInvoice(int32_t concept, int32_t doc_type, double doc_number,
                  double first_number, double last_number,
                  const std::string& date, double total, double non_taxed,
                  double net, double exempt, int32_t service_from,
                  int32_t service_to, int32_t payment_due,
                  const std::string& currency, double currency_rate) {
    Check(o_->AddInvoice(concept, doc_type, doc_number, first_number,
                         last_number, ComText(date), total, non_taxed, net,
                         exempt, service_from, service_to, payment_due,
                         ComText(currency), currency_rate));
  }
  bool Login(const std::string& cert, const std::string& key,
             const std::string& url) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    Check(o_->Login(ComText(cert), ComText(key), ComText(url), &ok));
    return ok != 0;
  }
  bool Authorize(int32_t point_of_sale, int32_t voucher_type) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    Check(o_->Authorize(point_of_sale, voucher_type, &ok));
    return ok != 0;
  }
  int32_t ErrorCode() {
    LONG code = 0;
    Check(o_->ErrorCode(&code));
    return code;
  }
  std::string ErrorDescription() { return Text(&Iwsfev1::ErrorDescription); }
  void ResetInvoice() { Check(o_->ResetInvoice()); }
  void ServiceUrl(const std::string& url) { Check(o_->ServiceUrl(ComText(url))); }
  void Cuit(double cuit) { Check(o_->Cuit(cuit)); }
  std::string ObservationText(int32_t item) {
    return ItemText(&Iwsfev1::ObservationText, item);
  }
  void AddTax(int32_t id, const std::string& desc, double base, double rate,
              double amount) {
    Check(o_->AddTax(id, ComText(desc), base, rate, amount));
  }
  void AddVat(int32_t id, double base, double amount) {
    Check(o_->AddVat(id, base, amount));
  }
  void AddAssociatedVoucher(int32_t type, int32_t pos, double number) {
    Check(o_->AddAssociatedVoucher(type, pos, number));
  }
  std::string RequestXml() { return Text(&Iwsfev1::RequestXml); }
  std::string ResponseXml() { return Text(&Iwsfev1::ResponseXml); }
  bool LastAuthorized(int32_t point_of_sale, int32_t voucher_type) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    Check(o_->LastAuthorized(point_of_sale, voucher_type, &ok));
    return ok != 0;
  }
  double LastAuthorizedNumber() {
    double number = 0;
    Check(o_->LastAuthorizedNumber(&number));
    return number;
  }
  std::string ItemCae(int32_t item) { return ItemText(&Iwsfev1::ItemCae, item); }
  std::string ItemCaeDue(int32_t item) {
    return ItemText(&Iwsfev1::ItemCaeDue, item);
  }
  std::string ItemResult(int32_t item) {
    return ItemText(&Iwsfev1::ItemResult, item);
  }
  bool QueryVoucher(int32_t voucher_type, int32_t point_of_sale,
                    double number) {
    VARIANT_BOOL found = VARIANT_FALSE;
    Check(o_->QueryVoucher(voucher_type, point_of_sale, number, &found));
    return found != 0;
  }
  std::string QueriedCae() { return Text(&Iwsfev1::QueriedCae); }
  std::string QueriedCaeDue() { return Text(&Iwsfev1::QueriedCaeDue); }
  std::string ObservationCode(int32_t item) {
    return ItemText(&Iwsfev1::ObservationCode, item);
  }
  std::string QueriedField(const std::string& name) {
    ComTextResult value;
    Check(o_->QueriedField(ComText(name), value.Out()));
    return value.Value();
  }
  void ReceptorCondition(int32_t condition) {
    Check(o_->ReceptorCondition(condition));
  }
  std::string LoginWarning() { return Text(&Iwsfev1::LoginWarning); }
  void AddAssociatedVoucherDetail(int32_t type, int32_t pos, double number,
                                  double cuit, const std::string& date) {
    Check(o_->AddAssociatedVoucherDetail(type, pos, number, cuit,
                                         ComText(date)));
  }

 private:
  void Check(HRESULT status) { OleCheck(status, o_); }
  // `op` is an operation of Iwsfev1 that hands back one text.
  template <class Operation>
  std::string Text(Operation op) {
    ComTextResult text;
    Check((o_->*op)(text.Out()));
    return text.Value();
  }
  template <class Operation>
  std::string ItemText(Operation op, int32_t item) {
    ComTextResult text;
    Check((o_->*op)(item, text.Out()));
    return text.Value();
  }

  Iwsfev1* o_;
};

#endif  // VANDREL_COMPONENT_PROXY_WSFEV1_PROXY_H_
