// The component-interface layer: it may use platform/ only; vandrel,
// registrar and the component libraries share it.
//
// The operations of Cowsfev1 as the component's own C++ code implements
// them: texts are UTF-8 std::string, every operation returns a status and
// passes its results through out-parameters, in the component's interface
// order. Where objects are handed out as they are (platform/unknown.h's
// stand-in), this is Iwsfev1 itself; under real COM, Iwsfev1 is the COM
// interface and component/server/wsfev1_server.h puts it in front of these.
#ifndef VANDREL_COMPONENT_API_WSFEV1_NATIVE_H_
#define VANDREL_COMPONENT_API_WSFEV1_NATIVE_H_

#include <cstdint>
#include <string>

#include "platform/unknown.h"

class Wsfev1Native : public NativeUnknown {
 public:
  // Starts the pending voucher. The three 32-bit values after the exempt
  // amount are the service-from, service-to and payment-due dates as
  // yyyymmdd integers, 0 meaning "not sent".
  virtual HRESULT AddInvoice(int32_t concept, int32_t doc_type,
                             double doc_number, double first_number,
                             double last_number, const std::string& date,
                             double total, double non_taxed, double net,
                             double exempt, int32_t service_from,
                             int32_t service_to, int32_t payment_due,
                             const std::string& currency,
                             double currency_rate) = 0;
  virtual HRESULT Login(const std::string& certificate_file,
                        const std::string& key_file,
                        const std::string& auth_url, VARIANT_BOOL* ok) = 0;
  // Sends the pending voucher; true when item 0 was answered.
  virtual HRESULT Authorize(int32_t point_of_sale, int32_t voucher_type,
                            VARIANT_BOOL* ok) = 0;
  virtual HRESULT ErrorCode(int32_t* code) = 0;
  virtual HRESULT ErrorDescription(std::string* text) = 0;
  virtual HRESULT ResetInvoice() = 0;
  virtual HRESULT ServiceUrl(const std::string& url) = 0;
  virtual HRESULT Cuit(double issuer_cuit) = 0;
  virtual HRESULT ObservationText(int32_t item, std::string* text) = 0;
  virtual HRESULT AddTax(int32_t tax_id, const std::string& description,
                         double base, double rate, double amount) = 0;
  virtual HRESULT AddVat(int32_t vat_id, double base, double amount) = 0;
  virtual HRESULT AddAssociatedVoucher(int32_t voucher_type,
                                       int32_t point_of_sale,
                                       double number) = 0;
  virtual HRESULT RequestXml(std::string* xml) = 0;
  virtual HRESULT ResponseXml(std::string* xml) = 0;
  virtual HRESULT LastAuthorized(int32_t point_of_sale, int32_t voucher_type,
                                 VARIANT_BOOL* ok) = 0;
  virtual HRESULT LastAuthorizedNumber(double* number) = 0;
  virtual HRESULT ItemCae(int32_t item, std::string* cae) = 0;
  virtual HRESULT ItemCaeDue(int32_t item, std::string* due) = 0;
  virtual HRESULT ItemResult(int32_t item, std::string* result) = 0;
  virtual HRESULT QueryVoucher(int32_t voucher_type, int32_t point_of_sale,
                               double number, VARIANT_BOOL* found) = 0;
  virtual HRESULT QueriedCae(std::string* cae) = 0;
  virtual HRESULT QueriedCaeDue(std::string* due) = 0;
  virtual HRESULT ObservationCode(int32_t item, std::string* code) = 0;
  // A value of the voucher the last successful QueryVoucher found, by its
  // WSFEv1 element name (CbteFch, ImpTotal, DocTipo, DocNro, MonId,
  // MonCotiz, ...), as AFIP wrote it; empty when AFIP sent none. A value of
  // a group's item goes by its path, the item counted from 1:
  // Iva/AlicIva[1]/Id, Tributos/Tributo[2]/Importe, Opcionales/Opcional[1]/Valor.
  virtual HRESULT QueriedField(const std::string& name, std::string* value) = 0;
  // The buyer's VAT condition of the pending voucher (AFIP's code, RG
  // 5616). 0 means "not given": QORBIX_CONDICION_IVA_RECEPTOR, then the
  // condition derived from the voucher type, apply.
  virtual HRESULT ReceptorCondition(int32_t condition) = 0;
  // What the last Login found worth telling the user although it succeeded
  // (a certificate about to expire); empty when nothing.
  virtual HRESULT LoginWarning(std::string* text) = 0;
  // AddAssociatedVoucher with the associated voucher's issuer CUIT and its
  // date (yyyymmdd), as AFIP asks of notes of credit invoices (FCE). A
  // CUIT of 0 and an empty date are not sent.
  virtual HRESULT AddAssociatedVoucherDetail(int32_t voucher_type,
                                             int32_t point_of_sale,
                                             double number, double cuit,
                                             const std::string& date) = 0;
};

#endif  // VANDREL_COMPONENT_API_WSFEV1_NATIVE_H_
