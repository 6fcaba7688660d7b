// Cowsfev1 and Iwsfev1 under real COM: the class and interface identifiers,
// the ProgID, and the interface as the COM boundary carries it (BSTR texts,
// LONG integers, VARIANT_BOOL flags, HRESULT statuses), in the order of
// component/api/wsfev1_native.h. Included through component/api/iwsfev1.h.
#ifndef VANDREL_COMPONENT_API_IWSFEV1_COM_H_
#define VANDREL_COMPONENT_API_IWSFEV1_COM_H_

#include "platform/unknown.h"

// {4CA09F61-1359-4CBE-8C7A-592D06B6C331}
inline constexpr CLSID CLSID_Cowsfev1 = {
    0x4ca09f61, 0x1359, 0x4cbe, {0x8c, 0x7a, 0x59, 0x2d, 0x06, 0xb6, 0xc3, 0x31}};
// {899BA8F0-2B2E-4475-BC06-03C3D61FD962}
inline constexpr IID IID_Iwsfev1 = {
    0x899ba8f0, 0x2b2e, 0x4475, {0xbc, 0x06, 0x03, 0xc3, 0xd6, 0x1f, 0xd9, 0x62}};
inline constexpr const wchar_t* kProgIdCowsfev1 = L"Qorbix.Cowsfev1";

class Iwsfev1 : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE AddInvoice(
      LONG concept, LONG doc_type, double doc_number, double first_number,
      double last_number, BSTR date, double total, double non_taxed,
      double net, double exempt, LONG service_from, LONG service_to,
      LONG payment_due, BSTR currency, double currency_rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE Login(BSTR certificate_file,
                                          BSTR key_file, BSTR auth_url,
                                          VARIANT_BOOL* ok) = 0;
  virtual HRESULT STDMETHODCALLTYPE Authorize(LONG point_of_sale,
                                              LONG voucher_type,
                                              VARIANT_BOOL* ok) = 0;
  virtual HRESULT STDMETHODCALLTYPE ErrorCode(LONG* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE ErrorDescription(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetInvoice() = 0;
  virtual HRESULT STDMETHODCALLTYPE ServiceUrl(BSTR url) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cuit(double issuer_cuit) = 0;
  virtual HRESULT STDMETHODCALLTYPE ObservationText(LONG item,
                                                    BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddTax(LONG tax_id, BSTR description,
                                           double base, double rate,
                                           double amount) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddVat(LONG vat_id, double base,
                                           double amount) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddAssociatedVoucher(LONG voucher_type,
                                                         LONG point_of_sale,
                                                         double number) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestXml(BSTR* xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResponseXml(BSTR* xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE LastAuthorized(LONG point_of_sale,
                                                   LONG voucher_type,
                                                   VARIANT_BOOL* ok) = 0;
  virtual HRESULT STDMETHODCALLTYPE LastAuthorizedNumber(double* number) = 0;
  virtual HRESULT STDMETHODCALLTYPE ItemCae(LONG item, BSTR* cae) = 0;
  virtual HRESULT STDMETHODCALLTYPE ItemCaeDue(LONG item, BSTR* due) = 0;
  virtual HRESULT STDMETHODCALLTYPE ItemResult(LONG item, BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryVoucher(LONG voucher_type,
                                                 LONG point_of_sale,
                                                 double number,
                                                 VARIANT_BOOL* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueriedCae(BSTR* cae) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueriedCaeDue(BSTR* due) = 0;
  virtual HRESULT STDMETHODCALLTYPE ObservationCode(LONG item,
                                                    BSTR* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueriedField(BSTR name, BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceptorCondition(LONG condition) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoginWarning(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddAssociatedVoucherDetail(
      LONG voucher_type, LONG point_of_sale, double number, double cuit,
      BSTR date) = 0;
};

#endif  // VANDREL_COMPONENT_API_IWSFEV1_COM_H_
