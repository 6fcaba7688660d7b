// Running Windows' Regsvr32.exe on the component beside the program.
#include <windows.h>
#include <shellapi.h>

#include "registrar/registration.h"
#include "platform/wide_win.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

// Regsvr32.exe from the system folder by its full path: a bare name would
// be searched in the program's folder first, where anyone who can write
// there could put a program of that name and have it run with
// administrator rights.
std::wstring SystemRegsvr() {
  wchar_t folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  return std::wstring(folder, n) + L"\\" + Widen(kRegsvrFile);
}

}  // namespace

bool RunRegsvr(const std::string& own_folder, const std::function<void(bool)>& busy, Scope scope) {
  std::wstring program = SystemRegsvr();
  if (program.empty()) return false;
  // A Windows file name holds no double quote, so the quoted path stays
  // one argument whatever the folder is called.
  std::wstring parameters = L"\"" + Widen(own_folder + kComponentFile) + L"\" /s";
  if (scope == Scope::kUser) parameters += L" /n /i:user";
  std::wstring folder = Widen(own_folder);

  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return false;
  busy(true);
  if (info.hProcess != nullptr) {
    WaitForSingleObject(info.hProcess, kRegistrationWaitMs);
    CloseHandle(info.hProcess);
  } else {
    Sleep(kRegistrationWaitMs);  // started, but the shell gave no handle
  }
  busy(false);
  return true;
}

}  // namespace registrar
