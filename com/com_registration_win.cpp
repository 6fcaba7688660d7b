/*
 * Reads, writes and deletes registry text for COM classes, and works out module paths to compare
 * with it. Class lookups build their key with GuidText and end in RegistryText, where a failed
 * read and an absent value both come back as an empty string. Writes and deletions return the
 * ERROR_ code instead.
 */
#include "com/com_registration.h"
#include "com/layer.h"

namespace com {

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

std::wstring RegistryText(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t value[2048];
  DWORD size = sizeof value;
  // RegGetValueW ensures the terminator that the return below relies on, and refuses other value
  // types.
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return L"";
  return value;
}

LONG SetRegistryText(HKEY root, const std::wstring& path, const wchar_t* name,
                     const std::wstring& value) {
  HKEY key = nullptr;
  LONG rc =
      RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The size is in bytes and includes the terminator: "1.0" takes (3 + 1) * 2 = 8.
  rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc;
}

LONG DeleteRegistryTree(HKEY root, const std::wstring& path) {
  LONG rc = RegDeleteTreeW(root, path.c_str());
  if (rc == ERROR_SUCCESS) rc = RegDeleteKeyW(root, path.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

std::wstring RegisteredServer(HKEY root, REFCLSID class_id) {
  return RegistryText(root,
                      L"Software\\Classes\\CLSID\\" + GuidText(class_id) + L"\\InprocServer32");
}

std::wstring RegisteredServerInOtherView(HKEY root, REFCLSID class_id) {
  BOOL wow64 = FALSE;
  if (sizeof(void*) == 4 && (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)) return L"";
  REGSAM other = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  std::wstring path = L"Software\\Classes\\CLSID\\" + GuidText(class_id) + L"\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | other, &key) != ERROR_SUCCESS)
    return L"";
  // The handle already carries the other view, so the empty path reads that key's own default
  // value.
  std::wstring value = RegistryText(key, L"");
  RegCloseKey(key);
  return value;
}

std::wstring ModuleFileName(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    // A result that fills the buffer was cut short: a 300-character path returns 260 at first,
    // then fits after doubling to 520.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Only the file's own name is taken from the disk: the folders stay as
  // given, so a mapped drive is not turned into its network path.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  return FolderOf(path) + L"\\" + found.cFileName;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  // An empty first path, as from a missing registration, matches nothing, not even another empty
  // one.
  return !a.empty() && CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

}  // namespace com
