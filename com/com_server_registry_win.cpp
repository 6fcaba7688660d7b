// What regsvr32 asks of a server: its classes written to, or removed from,
// one of the two places Windows keeps classes.
//   - DllRegisterServer / DllUnregisterServer: HKEY_LOCAL_MACHINE\Software\Classes,
//     for every user of the PC; it takes an administrator.
//   - DllInstall with "user" (regsvr32 /n /i:user): HKEY_CURRENT_USER\Software\Classes,
//     for the user who runs it, with no rights at all. Windows merges it
//     over HKLM's classes for that user's programs (not for a program run
//     "as administrator"); wine 8 does not merge it.
#include <olectl.h>

#include <string>

#include "com/com_server.h"
#include "com/com_registration.h"
#include "com/com_server_typelib.h"
#include "com/regsvr_notice.h"
#include "com/layer.h"

namespace com {

namespace {

const wchar_t kClassesRoot[] = L"Software\\Classes\\";

std::wstring ClassKey(const ServedClass& served) {
  return std::wstring(kClassesRoot) + L"CLSID\\" + GuidText(*served.class_id);
}

LONG WriteClassKeys(HKEY root, const ServedClass& served, const std::wstring& server) {
  std::wstring clsid = GuidText(*served.class_id);
  std::wstring class_key = ClassKey(served);
  std::wstring prog_key = std::wstring(kClassesRoot) + served.prog_id;
  LONG rc = SetRegistryText(root, class_key, nullptr, served.name);
  if (rc == ERROR_SUCCESS)
    rc = SetRegistryText(root, class_key + L"\\InprocServer32", nullptr, server);
  if (rc == ERROR_SUCCESS)
    rc = SetRegistryText(root, class_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  if (rc == ERROR_SUCCESS)
    rc = SetRegistryText(root, class_key + L"\\ProgID", nullptr, served.prog_id);
  if (rc == ERROR_SUCCESS) rc = SetRegistryText(root, prog_key, nullptr, served.name);
  if (rc == ERROR_SUCCESS) rc = SetRegistryText(root, prog_key + L"\\CLSID", nullptr, clsid);
  return rc;
}

// Removes the class's keys when they name `server`. Another copy's
// registration stays: *kept gets that copy's path and the caller is told
// nothing went.
LONG RemoveClassKeys(HKEY root, const ServedClass& served, const std::wstring& server,
                     std::wstring* kept) {
  std::wstring clsid = GuidText(*served.class_id);
  std::wstring class_key = ClassKey(served);
  std::wstring prog_key = std::wstring(kClassesRoot) + served.prog_id;
  std::wstring registered = RegisteredServer(root, *served.class_id);
  if (registered.empty()) return ERROR_SUCCESS;
  if (!SameFile(registered, server)) {
    *kept = registered;
    return ERROR_ALREADY_REGISTERED;
  }
  LONG rc = DeleteRegistryTree(root, class_key);
  // The ProgID is shared with the other bitness's registration, which may
  // still serve it.
  if (rc == ERROR_SUCCESS && RegistryText(root, prog_key + L"\\CLSID") == clsid &&
      RegisteredServerInOtherView(root, *served.class_id).empty())
    rc = DeleteRegistryTree(root, prog_key);
  return rc;
}

HRESULT Register(HKEY root) {
  std::wstring server = ServerPath();
  if (server.empty()) return HRESULT_FROM_WIN32(GetLastError());
  const ServedClasses& classes = ServerClasses();
  for (size_t i = 0; i < classes.count; ++i) {
    LONG rc = WriteClassKeys(root, classes.items[i], server);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  LONG rc = WriteTypeLibKeys(root, server);
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

// A class registered from another copy of the DLL is left as it is, and
// the call fails with SELFREG_E_CLASS, so that regsvr32 /u of a copy that
// is not the registered one never reports success, /s or not; without /s
// the user is also told, in words, which folder keeps it. vandrel.exe
// names that folder too when it runs.
HRESULT Unregister(HKEY root) {
  std::wstring server = ServerPath();
  if (server.empty()) return HRESULT_FROM_WIN32(GetLastError());
  const ServedClasses& classes = ServerClasses();
  const ServedClass* kept_class = nullptr;
  std::wstring kept;
  for (size_t i = 0; i < classes.count; ++i) {
    std::wstring other;
    LONG rc = RemoveClassKeys(root, classes.items[i], server, &other);
    if (rc == ERROR_ALREADY_REGISTERED) {
      if (kept_class == nullptr) {
        kept_class = &classes.items[i];
        kept = other;
      }
    } else if (rc != ERROR_SUCCESS) {
      return HRESULT_FROM_WIN32(rc);
    }
  }
  if (kept_class == nullptr) {
    LONG rc = RemoveTypeLibKeys(root, server);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
  }
  TellRegsvrUser(server, KeptRegistrationText(kept_class->prog_id, server, kept, root));
  return SELFREG_E_CLASS;
}

bool Is(const wchar_t* text, const wchar_t* word) {
  return CompareStringOrdinal(text, -1, word, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring ServerPath() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ServerPath), &self))
    return L"";
  return ModuleFileName(self);
}

STDAPI DllRegisterServer() { return Register(HKEY_LOCAL_MACHINE); }

STDAPI DllUnregisterServer() { return Unregister(HKEY_LOCAL_MACHINE); }

// regsvr32 /n /i:user registers for the user alone; /i (or /i:machine)
// for the machine, as DllRegisterServer. /u with either removes the same.
STDAPI DllInstall(BOOL install, LPCWSTR command_line) {
  HKEY root;
  if (command_line == nullptr || *command_line == L'\0' || Is(command_line, L"machine"))
    root = HKEY_LOCAL_MACHINE;
  else if (Is(command_line, L"user")) root = HKEY_CURRENT_USER;
  else return E_INVALIDARG;
  return install ? Register(root) : Unregister(root);
}

}  // namespace com
