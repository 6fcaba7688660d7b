// What regsvr32 asks of a server: its classes written to, or removed from,
// HKEY_LOCAL_MACHINE\Software\Classes. That is where regsvr32 run as an
// administrator puts them on Windows, and the only place wine 8 reads them
// from (it does not merge HKCU's classes into HKCR).
#include <string>

#include "platform/com_server.h"

namespace {

const wchar_t kClassesRoot[] = L"Software\\Classes\\";

// The full path of the DLL this code is linked into: the kit is a static
// library, so the module holding this function is the server itself.
std::wstring ServerPath() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ServerPath), &self))
    return L"";
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// Sets the default (name empty) or named REG_SZ value of the key at `path`,
// creating the key.
LONG SetText(const std::wstring& path, const wchar_t* name,
             const std::wstring& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, name, 0, REG_SZ,
                      reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc;
}

// The default value of the key at `path`; empty when there is none.
std::wstring GetText(const std::wstring& path) {
  wchar_t value[2048];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), nullptr, RRF_RT_REG_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return L"";
  return value;
}

LONG WriteClassKeys(const ServedClass& served, const std::wstring& server) {
  std::wstring clsid = GuidText(*served.class_id);
  std::wstring class_key = std::wstring(kClassesRoot) + L"CLSID\\" + clsid;
  std::wstring prog_key = std::wstring(kClassesRoot) + served.prog_id;
  LONG rc = SetText(class_key, nullptr, served.name);
  if (rc == ERROR_SUCCESS)
    rc = SetText(class_key + L"\\InprocServer32", nullptr, server);
  if (rc == ERROR_SUCCESS)
    rc = SetText(class_key + L"\\InprocServer32", L"ThreadingModel",
                 L"Apartment");
  if (rc == ERROR_SUCCESS)
    rc = SetText(class_key + L"\\ProgID", nullptr, served.prog_id);
  if (rc == ERROR_SUCCESS) rc = SetText(prog_key, nullptr, served.name);
  if (rc == ERROR_SUCCESS) rc = SetText(prog_key + L"\\CLSID", nullptr, clsid);
  return rc;
}

LONG DeleteTree(const std::wstring& path) {
  LONG rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
  if (rc == ERROR_SUCCESS) rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

LONG RemoveClassKeys(const ServedClass& served, const std::wstring& server) {
  std::wstring clsid = GuidText(*served.class_id);
  std::wstring class_key = std::wstring(kClassesRoot) + L"CLSID\\" + clsid;
  std::wstring prog_key = std::wstring(kClassesRoot) + served.prog_id;
  std::wstring registered = GetText(class_key + L"\\InprocServer32");
  if (registered.empty() ||
      CompareStringOrdinal(registered.c_str(), -1, server.c_str(), -1,
                           TRUE) != CSTR_EQUAL)
    return ERROR_SUCCESS;
  LONG rc = DeleteTree(class_key);
  if (rc == ERROR_SUCCESS && GetText(prog_key + L"\\CLSID") == clsid)
    rc = DeleteTree(prog_key);
  return rc;
}

}  // namespace

STDAPI DllRegisterServer() {
  std::wstring server = ServerPath();
  if (server.empty()) return HRESULT_FROM_WIN32(GetLastError());
  const ServedClasses& classes = ServerClasses();
  for (size_t i = 0; i < classes.count; ++i) {
    LONG rc = WriteClassKeys(classes.items[i], server);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

STDAPI DllUnregisterServer() {
  std::wstring server = ServerPath();
  if (server.empty()) return HRESULT_FROM_WIN32(GetLastError());
  const ServedClasses& classes = ServerClasses();
  for (size_t i = 0; i < classes.count; ++i) {
    LONG rc = RemoveClassKeys(classes.items[i], server);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}
