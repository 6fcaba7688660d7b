/*
 * Turns a status into English text, either a fixed phrase or its hexadecimal code; an empty phrase
 * lets the caller fall back on the code.
 */
#include "com/com_status.h"

#include <cstdio>
#include "com/layer.h"

namespace com {

std::string KnownStatusText(HRESULT status) {
  switch (status) {
    case E_FAIL: return "Unspecified error";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_INVALIDARG: return "The parameter is incorrect";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
  }
  return "";
}

std::string StatusCodeText(HRESULT status) {
  char text[32];
  // E_FAIL becomes "Error 0x80004005"; %X expects an unsigned value, hence the cast.
  std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace com
