// Cowsaa: the plain WSAA login, for callers that want the ticket itself.
#ifndef QORBIX_WSAA_WSAA_OBJECT_H_
#define QORBIX_WSAA_WSAA_OBJECT_H_

#include <string>

#include "component/api/iwsaa.h"
#include "com/com_object.h"
#include "qorbix/config.h"
#include "qorbix/transport/https_client.h"
#include "qorbix/wsaa/ticket_cache.h"
#include "qorbix/wsaa/wsaa_messages.h"

#include "qorbix/layer.h"

namespace qorbix {

class WsaaObject : public ComObject<WsaaNative> {
 public:
  // The configuration is read here, once per object.
  WsaaObject()
      : ComObject<WsaaNative>(IID_Iwsaa),
        config_(ReadConfig()),
        http_(config_),
        cache_(config_.ticket_folder) {}

  // The operations of component/api/wsaa_operations.def.
#define OPERATION(name, params, args) HRESULT name params override;
#include "component/api/wsaa_operations.def"

 private:
  HRESULT Give(const std::string& value, std::string* out);

  const Config config_;
  HttpsClient http_;
  TicketCache cache_;
  Ticket ticket_;
  std::string error_text_;
};

}  // namespace qorbix

#endif  // QORBIX_WSAA_WSAA_OBJECT_H_
