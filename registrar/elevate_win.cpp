// Starting the program again with administrator rights: the shell's
// "runas" verb, which shows Windows' elevation prompt.
#include <windows.h>
#include <shellapi.h>

#include "registrar/registration.h"
#include "platform/wide_win.h"
#include "registrar/layer.h"

namespace registrar {

Elevation RunElevated(const std::string& file, const std::string& parameters) {
  std::wstring wide_file = Widen(file);
  std::wstring wide_parameters = Widen(parameters);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.hwnd = nullptr;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"runas";
  info.lpFile = wide_file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : wide_parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return Elevation::kDone;
  return GetLastError() == ERROR_CANCELLED ? Elevation::kRefused : Elevation::kUnavailable;
}

}  // namespace registrar
