// The component (libqorbix.so): it may use component/ and platform/.
//
// Cowsfev1: the electronic-invoice object vandrel drives, one voucher or a
// batch of them per request, over one kept-alive HTTPS connection.
#ifndef QORBIX_WSFE_WSFEV1_OBJECT_H_
#define QORBIX_WSFE_WSFEV1_OBJECT_H_

#include <map>
#include <string>
#include <vector>

#include "component/api/iwsfev1.h"
#include "com/com_object.h"
#include "qorbix/wsfe/caea_messages.h"
#include "qorbix/config.h"
#include "qorbix/credentials/credentials.h"
#include "qorbix/transport/https_client.h"
#include "qorbix/wsaa/ticket_cache.h"
#include "qorbix/wsaa/wsaa_messages.h"
#include "qorbix/wsfe/wsfe_messages.h"

#include "qorbix/layer.h"

namespace qorbix {

class Wsfev1Object : public ComObject<Wsfev1Native> {
 public:
  // The configuration is read here, once per object.
  Wsfev1Object()
      : ComObject<Wsfev1Native>(IID_Iwsfev1),
        config_(ReadConfig()),
        http_(config_),
        cache_(config_.ticket_folder) {}

  // The operations of component/api/wsfev1_operations.def.
#define OPERATION(name, params, args) HRESULT name params override;
#include "component/api/wsfev1_operations.def"

 private:
  // Sends one WSFEv1 operation. S_OK when a SOAP answer came back (a fault
  // included); a failing status, with its text kept, when nothing usable
  // did, so the caller's recovery can take over.
  HRESULT Exchange(const char* operation, const std::string& body, bool repeatable,
                   SoapAnswer* answer);
  // The same without a session, for the one operation that needs none.
  HRESULT Send(const char* operation, const std::string& body, bool repeatable, SoapAnswer* answer);
  // The same to another service's `url` with its SOAPAction `action`.
  HRESULT SendTo(const std::string& url, const char* operation, const std::string& action,
                 const std::string& body, bool repeatable, SoapAnswer* answer);
  // A repeatable look-up of a parameter, sent and read with `read`: *ok
  // true with `got` filled when AFIP answered without an error, false when
  // it refused (its error kept); a failing status when no usable answer
  // came. Defined in wsfev1_params.cpp, its only user.
  template <class Answer>
  HRESULT LookUp(const char* operation, const std::string& body,
                 bool (*read)(const SoapAnswer&, Answer*), Answer* got, VARIANT_BOOL* ok);
  HRESULT Refused(const std::string& text, int32_t code, VARIANT_BOOL* flag);
  HRESULT Unexpected(const char* operation);
  HRESULT FailCall(const std::string& text);
  // A value of the last Authorize's item `item`, counted from 0.
  HRESULT ItemText(int32_t item, std::string CaeItem::*field, std::string* out);
  void NoteError(const WsfeError& error);
  // AFIP's error text, or what to do about it where the code says more.
  std::string Explain(const WsfeError& error) const;
  // The last error stays readable until a login or an authorisation starts
  // anew, so a failed voucher's code survives the look-ups its diagnosis
  // makes. Results of earlier requests are cleared before every request.
  void ClearError();
  void ClearResults();

  const Config config_;
  HttpsClient http_;
  TicketCache cache_;
  std::string service_url_;
  std::string cuit_;
  bool logged_in_ = false;
  Ticket ticket_;
  std::string ticket_file_;
  CertificateInfo certificate_;
  std::string login_warning_;

  bool has_invoice_ = false;
  PendingVoucher pending_;
  // The vouchers NextInvoice closed into the request before pending_;
  // `continuing_` while the next AddInvoice adds to them.
  std::vector<PendingVoucher> closed_;
  bool continuing_ = false;
  size_t items_sent_ = 0;
  int32_t voucher_limit_ = 0;

  int32_t error_code_ = 0;
  std::string error_text_;
  CaeAnswer cae_;
  double last_number_ = 0;
  std::string queried_cae_;
  std::string queried_due_;
  std::map<std::string, std::string> queried_fields_;
  double quoted_rate_ = 0;
  std::string quoted_date_;
  std::vector<std::map<std::string, std::string>> points_of_sale_;
  std::string request_xml_;
  std::string response_xml_;

  // CAEA (wsfev1_caea.cpp): the code last read, the details to inform and
  // the last answer to them.
  HRESULT CaeaPeriod(const char* operation, int32_t period, int32_t order, VARIANT_BOOL* ok);
  std::map<std::string, std::string> caea_fields_;
  std::vector<std::string> caea_details_;
  std::vector<CaeaItem> caea_items_;

  // AFIP's register and the FCE service (wsfev1_register.cpp): the last
  // answer's values.
  std::map<std::string, std::string> lookup_fields_;
};

}  // namespace qorbix

#endif  // QORBIX_WSFE_WSFEV1_OBJECT_H_
