#include <windows.h>
#include <shlobj.h>

#include <map>
#include <string>

#include "qorbix/text_win.h"

namespace qorbix {

// The user's local application data, as the shell knows it, else as the
// session names it; "" when neither can be told.
std::string UserTicketFolder(const std::map<std::string, std::string>& env) {
  std::string base;
  wchar_t* local = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local) == S_OK) base = Utf8(local);
  CoTaskMemFree(local);
  if (base.empty()) base = env.at("LOCALAPPDATA");
  return base.empty() ? "" : base + "\\qorbix";
}

}  // namespace qorbix
