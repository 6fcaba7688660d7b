// The component (libqorbix.so): it may use component/ and platform/.
//
// Cowsfex: export vouchers (types 19 to 21) through AFIP's WSFEXv1, one
// voucher per request, with the ticket Cowsaa got for the service "wsfex".
#ifndef QORBIX_WSFE_WSFEX_OBJECT_H_
#define QORBIX_WSFE_WSFEX_OBJECT_H_

#include <map>
#include <string>
#include <vector>

#include "component/api/iwsfex.h"
#include "com/com_object.h"
#include "qorbix/config.h"
#include "qorbix/transport/https_client.h"
#include "qorbix/wsfe/wsfex_messages.h"

#include "qorbix/layer.h"

namespace qorbix {

class WsfexObject : public ComObject<WsfexNative> {
 public:
  // The configuration is read here, once per object.
  WsfexObject() : ComObject<WsfexNative>(IID_Iwsfex), config_(ReadConfig()), http_(config_) {}

  // The operations of component/api/wsfex_operations.def.
#define OPERATION(name, params, args) HRESULT name params override;
#include "component/api/wsfex_operations.def"

 private:
  // Sends one operation: S_OK when a SOAP answer came back (a fault
  // included); a failing status, its text kept, when nothing usable did.
  // `needs_ticket` false only for FEXDummy.
  HRESULT Send(const std::string& operation, const std::string& body, bool repeatable,
               bool needs_ticket, SoapAnswer* answer);
  // A repeatable look-up sent and read with `read` (wsfex_lookups.cpp).
  template <class Answer>
  HRESULT LookUp(const std::string& operation, const std::string& body,
                 bool (*read)(const SoapAnswer&, Answer*), Answer* got, VARIANT_BOOL* ok);
  HRESULT Refused(const std::string& text, int32_t code, VARIANT_BOOL* flag);
  HRESULT Unexpected(const std::string& operation);
  HRESULT FailCall(const std::string& text);
  HRESULT Give(const std::string& value, std::string* out);
  // The answer must be about the request sent: its Id and number.
  bool AboutThisVoucher(const FexAuthAnswer& got) const;
  WsfeAuth Auth() const { return {token_, sign_, cuit_}; }
  void ClearResults();

  const Config config_;
  HttpsClient http_;
  std::string service_url_;
  std::string cuit_;
  std::string token_, sign_;

  bool has_invoice_ = false;
  FexVoucher pending_;

  int32_t error_code_ = 0;
  std::string error_text_;
  FexAuthAnswer auth_;
  double last_number_ = 0;
  double last_id_ = 0;
  std::map<std::string, std::string> queried_;
  std::vector<std::map<std::string, std::string>> rows_;
  std::string request_xml_;
  std::string response_xml_;
};

}  // namespace qorbix

#endif  // QORBIX_WSFE_WSFEX_OBJECT_H_
