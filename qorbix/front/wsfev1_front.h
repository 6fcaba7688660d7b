// Cowsfev1 as the registered library serves it: every operation goes to
// the engine's Cowsfev1 (qorbix/wsfev1_object.h).
#ifndef QORBIX_FRONT_WSFEV1_FRONT_H_
#define QORBIX_FRONT_WSFEV1_FRONT_H_

#include <string>

#include "component/api/iwsfev1.h"
#include "qorbix/front/front_object.h"

namespace qorbix {

class Wsfev1Front : public FrontObject<Iwsfev1> {
 public:
  Wsfev1Front() : FrontObject<Iwsfev1>(CLSID_Cowsfev1, IID_Iwsfev1) {}

  HRESULT AddInvoice(int32_t concept, int32_t doc_type, double doc_number,
                     double first_number, double last_number,
                     const std::string& date, double total, double non_taxed,
                     double net, double exempt, int32_t service_from,
                     int32_t service_to, int32_t payment_due,
                     const std::string& currency,
                     double currency_rate) override {
    return Forward(&Iwsfev1::AddInvoice, concept, doc_type, doc_number,
                   first_number, last_number, date, total, non_taxed, net,
                   exempt, service_from, service_to, payment_due, currency,
                   currency_rate);
  }
  HRESULT Login(const std::string& certificate_file,
                const std::string& key_file, const std::string& auth_url,
                VARIANT_BOOL* ok) override {
    return Forward(&Iwsfev1::Login, certificate_file, key_file, auth_url, ok);
  }
  HRESULT Authorize(int32_t point_of_sale, int32_t voucher_type,
                    VARIANT_BOOL* ok) override {
    return Forward(&Iwsfev1::Authorize, point_of_sale, voucher_type, ok);
  }
  HRESULT ErrorCode(int32_t* code) override {
    return Forward(&Iwsfev1::ErrorCode, code);
  }
  HRESULT ErrorDescription(std::string* text) override {
    return Forward(&Iwsfev1::ErrorDescription, text);
  }
  HRESULT ResetInvoice() override { return Forward(&Iwsfev1::ResetInvoice); }
  HRESULT ServiceUrl(const std::string& url) override {
    return Forward(&Iwsfev1::ServiceUrl, url);
  }
  HRESULT Cuit(double issuer_cuit) override {
    return Forward(&Iwsfev1::Cuit, issuer_cuit);
  }
  HRESULT ObservationText(int32_t item, std::string* text) override {
    return Forward(&Iwsfev1::ObservationText, item, text);
  }
  HRESULT AddTax(int32_t tax_id, const std::string& description, double base,
                 double rate, double amount) override {
    return Forward(&Iwsfev1::AddTax, tax_id, description, base, rate, amount);
  }
  HRESULT AddVat(int32_t vat_id, double base, double amount) override {
    return Forward(&Iwsfev1::AddVat, vat_id, base, amount);
  }
  HRESULT AddAssociatedVoucher(int32_t voucher_type, int32_t point_of_sale,
                               double number) override {
    return Forward(&Iwsfev1::AddAssociatedVoucher, voucher_type,
                   point_of_sale, number);
  }
  HRESULT RequestXml(std::string* xml) override {
    return Forward(&Iwsfev1::RequestXml, xml);
  }
  HRESULT ResponseXml(std::string* xml) override {
    return Forward(&Iwsfev1::ResponseXml, xml);
  }
  HRESULT LastAuthorized(int32_t point_of_sale, int32_t voucher_type,
                         VARIANT_BOOL* ok) override {
    return Forward(&Iwsfev1::LastAuthorized, point_of_sale, voucher_type, ok);
  }
  HRESULT LastAuthorizedNumber(double* number) override {
    return Forward(&Iwsfev1::LastAuthorizedNumber, number);
  }
  HRESULT ItemCae(int32_t item, std::string* cae) override {
    return Forward(&Iwsfev1::ItemCae, item, cae);
  }
  HRESULT ItemCaeDue(int32_t item, std::string* due) override {
    return Forward(&Iwsfev1::ItemCaeDue, item, due);
  }
  HRESULT ItemResult(int32_t item, std::string* result) override {
    return Forward(&Iwsfev1::ItemResult, item, result);
  }
  HRESULT QueryVoucher(int32_t voucher_type, int32_t point_of_sale,
                       double number, VARIANT_BOOL* found) override {
    return Forward(&Iwsfev1::QueryVoucher, voucher_type, point_of_sale,
                   number, found);
  }
  HRESULT QueriedCae(std::string* cae) override {
    return Forward(&Iwsfev1::QueriedCae, cae);
  }
  HRESULT QueriedCaeDue(std::string* due) override {
    return Forward(&Iwsfev1::QueriedCaeDue, due);
  }
  HRESULT ObservationCode(int32_t item, std::string* code) override {
    return Forward(&Iwsfev1::ObservationCode, item, code);
  }
  HRESULT QueriedField(const std::string& name, std::string* value) override {
    return Forward(&Iwsfev1::QueriedField, name, value);
  }
  HRESULT ReceptorCondition(int32_t condition) override {
    return Forward(&Iwsfev1::ReceptorCondition, condition);
  }
  HRESULT LoginWarning(std::string* text) override {
    return Forward(&Iwsfev1::LoginWarning, text);
  }
  HRESULT AddAssociatedVoucherDetail(int32_t voucher_type,
                                     int32_t point_of_sale, double number,
                                     double cuit,
                                     const std::string& date) override {
    return Forward(&Iwsfev1::AddAssociatedVoucherDetail, voucher_type,
                   point_of_sale, number, cuit, date);
  }
};

}  // namespace qorbix

#endif  // QORBIX_FRONT_WSFEV1_FRONT_H_
