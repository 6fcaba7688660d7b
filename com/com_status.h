// Texts for the COM statuses the program meets, as Windows words them: the
// caller's side uses them where the system has none to give.
#ifndef VANDREL_COM_COM_STATUS_H_
#define VANDREL_COM_COM_STATUS_H_

#include <string>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

// The text of a well-known status; "" for any other.
std::string KnownStatusText(HRESULT status);

// "Error 0x8004XXXX": a status without a text.
std::string StatusCodeText(HRESULT status);

}  // namespace com

#endif  // VANDREL_COM_COM_STATUS_H_
