// The COM object a server hands out for Cowsfev1 under real COM: it owns
// the component's native object (component/api/wsfev1_native.h), converts BSTR
// and LONG to the native types and back, and turns the native object's
// failure text into COM error info for the caller's OleCheck.
#ifndef VANDREL_COMPONENT_SERVER_WSFEV1_SERVER_H_
#define VANDREL_COMPONENT_SERVER_WSFEV1_SERVER_H_

#include <memory>
#include <string>
#include <utility>

#include "component/api/iwsfev1.h"
#include "component/server/native_server.h"

class Wsfev1Server : public NativeServer<Iwsfev1, Wsfev1Native> {
 public:
  explicit Wsfev1Server(std::unique_ptr<Wsfev1Native> native)
      : NativeServer(IID_Iwsfev1, std::move(native)) {}

  HRESULT STDMETHODCALLTYPE AddInvoice(
      LONG concept, LONG doc_type, double doc_number, double first_number,
      double last_number, BSTR date, double total, double non_taxed,
      double net, double exempt, LONG service_from, LONG service_to,
      LONG payment_due, BSTR currency, double currency_rate) override {
    return Call([&] {
      return native_->AddInvoice(concept, doc_type, doc_number, first_number,
                                 last_number, BstrToUtf8(date), total,
                                 non_taxed, net, exempt, service_from,
                                 service_to, payment_due,
                                 BstrToUtf8(currency), currency_rate);
    });
  }
  HRESULT STDMETHODCALLTYPE Login(BSTR certificate_file, BSTR key_file,
                                  BSTR auth_url, VARIANT_BOOL* ok) override {
    return Call([&] {
      return native_->Login(BstrToUtf8(certificate_file), BstrToUtf8(key_file),
                            BstrToUtf8(auth_url), ok);
    });
  }
  HRESULT STDMETHODCALLTYPE Authorize(LONG point_of_sale, LONG voucher_type,
                                      VARIANT_BOOL* ok) override {
    return Call([&] { return native_->Authorize(point_of_sale, voucher_type, ok); });
  }
  HRESULT STDMETHODCALLTYPE ErrorCode(LONG* code) override {
    if (code == nullptr) return E_POINTER;
    return Call([&] {
      int32_t value = 0;
      HRESULT status = native_->ErrorCode(&value);
      *code = value;
      return status;
    });
  }
  HRESULT STDMETHODCALLTYPE ErrorDescription(BSTR* text) override {
    return Text(text, [&](std::string* v) { return native_->ErrorDescription(v); });
  }
  HRESULT STDMETHODCALLTYPE ResetInvoice() override {
    return Call([&] { return native_->ResetInvoice(); });
  }
  HRESULT STDMETHODCALLTYPE ServiceUrl(BSTR url) override {
    return Call([&] { return native_->ServiceUrl(BstrToUtf8(url)); });
  }
  HRESULT STDMETHODCALLTYPE Cuit(double issuer_cuit) override {
    return Call([&] { return native_->Cuit(issuer_cuit); });
  }
  HRESULT STDMETHODCALLTYPE ObservationText(LONG item, BSTR* text) override {
    return Text(text, [&](std::string* v) { return native_->ObservationText(item, v); });
  }
  HRESULT STDMETHODCALLTYPE AddTax(LONG tax_id, BSTR description, double base,
                                   double rate, double amount) override {
    return Call([&] {
      return native_->AddTax(tax_id, BstrToUtf8(description), base, rate, amount);
    });
  }
  HRESULT STDMETHODCALLTYPE AddVat(LONG vat_id, double base,
                                   double amount) override {
    return Call([&] { return native_->AddVat(vat_id, base, amount); });
  }
  HRESULT STDMETHODCALLTYPE AddAssociatedVoucher(LONG voucher_type,
                                                 LONG point_of_sale,
                                                 double number) override {
    return Call([&] {
      return native_->AddAssociatedVoucher(voucher_type, point_of_sale, number);
    });
  }
  HRESULT STDMETHODCALLTYPE RequestXml(BSTR* xml) override {
    return Text(xml, [&](std::string* v) { return native_->RequestXml(v); });
  }
  HRESULT STDMETHODCALLTYPE ResponseXml(BSTR* xml) override {
    return Text(xml, [&](std::string* v) { return native_->ResponseXml(v); });
  }
  HRESULT STDMETHODCALLTYPE LastAuthorized(LONG point_of_sale,
                                           LONG voucher_type,
                                           VARIANT_BOOL* ok) override {
    return Call([&] {
      return native_->LastAuthorized(point_of_sale, voucher_type, ok);
    });
  }
  HRESULT STDMETHODCALLTYPE LastAuthorizedNumber(double* number) override {
    return Call([&] { return native_->LastAuthorizedNumber(number); });
  }
  HRESULT STDMETHODCALLTYPE ItemCae(LONG item, BSTR* cae) override {
    return Text(cae, [&](std::string* v) { return native_->ItemCae(item, v); });
  }
  HRESULT STDMETHODCALLTYPE ItemCaeDue(LONG item, BSTR* due) override {
    return Text(due, [&](std::string* v) { return native_->ItemCaeDue(item, v); });
  }
  HRESULT STDMETHODCALLTYPE ItemResult(LONG item, BSTR* result) override {
    return Text(result, [&](std::string* v) { return native_->ItemResult(item, v); });
  }
  HRESULT STDMETHODCALLTYPE QueryVoucher(LONG voucher_type, LONG point_of_sale,
                                         double number,
                                         VARIANT_BOOL* found) override {
    return Call([&] {
      return native_->QueryVoucher(voucher_type, point_of_sale, number, found);
    });
  }
  HRESULT STDMETHODCALLTYPE QueriedCae(BSTR* cae) override {
    return Text(cae, [&](std::string* v) { return native_->QueriedCae(v); });
  }
  HRESULT STDMETHODCALLTYPE QueriedCaeDue(BSTR* due) override {
    return Text(due, [&](std::string* v) { return native_->QueriedCaeDue(v); });
  }
  HRESULT STDMETHODCALLTYPE ObservationCode(LONG item, BSTR* code) override {
    return Text(code, [&](std::string* v) { return native_->ObservationCode(item, v); });
  }
  HRESULT STDMETHODCALLTYPE QueriedField(BSTR name, BSTR* value) override {
    return Text(value, [&](std::string* v) {
      return native_->QueriedField(BstrToUtf8(name), v);
    });
  }
  HRESULT STDMETHODCALLTYPE ReceptorCondition(LONG condition) override {
    return Call([&] { return native_->ReceptorCondition(condition); });
  }
  HRESULT STDMETHODCALLTYPE LoginWarning(BSTR* text) override {
    return Text(text, [&](std::string* v) { return native_->LoginWarning(v); });
  }
  HRESULT STDMETHODCALLTYPE AddAssociatedVoucherDetail(
      LONG voucher_type, LONG point_of_sale, double number, double cuit,
      BSTR date) override {
    return Call([&] {
      return native_->AddAssociatedVoucherDetail(voucher_type, point_of_sale,
                                                 number, cuit, BstrToUtf8(date));
    });
  }
};

#endif  // VANDREL_COMPONENT_SERVER_WSFEV1_SERVER_H_
