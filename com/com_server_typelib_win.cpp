#include "com/com_server_typelib.h"

#include <cwchar>
#include <vector>

#include "com/com_registration.h"
#include "com/layer.h"

namespace com {

const wchar_t kUniversalMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";

namespace {

const wchar_t kClassesRoot[] = L"Software\\Classes\\";

// The DLL's own bitness, which is what a caller that can load it looks up
// (a 64-bit process reads win64), whatever SYSKIND the library was built
// with.
const wchar_t* const kPlatform = sizeof(void*) == 8 ? L"win64" : L"win32";

// What the keys need of a type library.
struct LibraryFacts {
  std::wstring libid;
  std::wstring version;  // "1.0", hexadecimal as the registry spells it
  std::wstring description;
  std::vector<std::pair<std::wstring, std::wstring>> interfaces;  // IID, name
};

std::wstring BstrText(BSTR text) {
  std::wstring value = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"";
  SysFreeString(text);
  return value;
}

// The dual and automation interfaces the library describes.
void ReadInterfaces(ITypeLib* library, LibraryFacts* facts) {
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfo(i, &info))) continue;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr))) {
      // What the universal marshaler can carry from the description.
      bool automation = (attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) != 0;
      if ((attr->typekind == TKIND_DISPATCH || attr->typekind == TKIND_INTERFACE) && automation) {
        BSTR name = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        facts->interfaces.emplace_back(GuidText(attr->guid), BstrText(name));
      }
      info->ReleaseTypeAttr(attr);
    }
    info->Release();
  }
}

// False when the DLL carries no type library.
bool ReadLibrary(const std::wstring& server, LibraryFacts* facts) {
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLibEx(server.c_str(), REGKIND_NONE, &library))) return false;
  TLIBATTR* attr = nullptr;
  if (FAILED(library->GetLibAttr(&attr))) {
    library->Release();
    return false;
  }
  wchar_t version[16];
  std::swprintf(version, 16, L"%x.%x", attr->wMajorVerNum, attr->wMinorVerNum);
  facts->libid = GuidText(attr->guid);
  facts->version = version;
  library->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  library->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  std::wstring name_text = BstrText(name);
  facts->description = BstrText(doc);
  if (facts->description.empty()) facts->description = name_text;
  ReadInterfaces(library, facts);
  library->Release();
  return true;
}

std::wstring LibraryKey(const LibraryFacts& facts) {
  return std::wstring(kClassesRoot) + L"TypeLib\\" + facts.libid + L"\\" + facts.version;
}

std::wstring InterfaceKey(const std::wstring& iid) {
  return std::wstring(kClassesRoot) + L"Interface\\" + iid;
}

LONG WriteInterfaceKeys(HKEY root, const LibraryFacts& facts) {
  LONG rc = ERROR_SUCCESS;
  for (const auto& [iid, name] : facts.interfaces) {
    std::wstring key = InterfaceKey(iid);
    rc = SetRegistryText(root, key, nullptr, name);
    if (rc == ERROR_SUCCESS)
      rc = SetRegistryText(root, key + L"\\ProxyStubClsid32", nullptr, kUniversalMarshaler);
    if (rc == ERROR_SUCCESS)
      rc = SetRegistryText(root, key + L"\\ProxyStubClsid", nullptr, kUniversalMarshaler);
    if (rc == ERROR_SUCCESS) rc = SetRegistryText(root, key + L"\\TypeLib", nullptr, facts.libid);
    if (rc == ERROR_SUCCESS)
      rc = SetRegistryText(root, key + L"\\TypeLib", L"Version", facts.version);
    if (rc != ERROR_SUCCESS) break;
  }
  return rc;
}

}  // namespace

LONG WriteTypeLibKeys(HKEY root, const std::wstring& server) {
  LibraryFacts facts;
  if (!ReadLibrary(server, &facts)) return ERROR_SUCCESS;
  std::wstring key = LibraryKey(facts);
  LONG rc = SetRegistryText(root, key, nullptr, facts.description);
  if (rc == ERROR_SUCCESS) rc = SetRegistryText(root, key + L"\\0\\" + kPlatform, nullptr, server);
  if (rc == ERROR_SUCCESS) rc = SetRegistryText(root, key + L"\\FLAGS", nullptr, L"0");
  if (rc == ERROR_SUCCESS)
    rc = SetRegistryText(root, key + L"\\HELPDIR", nullptr, FolderOf(server));
  if (rc == ERROR_SUCCESS) rc = WriteInterfaceKeys(root, facts);
  return rc;
}

LONG RemoveTypeLibKeys(HKEY root, const std::wstring& server) {
  LibraryFacts facts;
  if (!ReadLibrary(server, &facts)) return ERROR_SUCCESS;
  std::wstring key = LibraryKey(facts);
  std::wstring registered = RegistryText(root, key + L"\\0\\" + kPlatform);
  if (registered.empty() || !SameFile(registered, server)) return ERROR_SUCCESS;
  // The version's key is shared by both bitnesses (win32 and win64 under
  // it): it goes with the last of them, the LIBID's key with its last
  // version.
  LONG rc = DeleteRegistryTree(root, key + L"\\0\\" + kPlatform);
  if (rc == ERROR_SUCCESS && RegDeleteKeyW(root, (key + L"\\0").c_str()) == ERROR_SUCCESS)
    rc = DeleteRegistryTree(root, key);
  std::wstring libid_key = std::wstring(kClassesRoot) + L"TypeLib\\" + facts.libid;
  if (rc == ERROR_SUCCESS) RegDeleteKeyW(root, libid_key.c_str());
  for (const auto& served : facts.interfaces) {
    if (rc != ERROR_SUCCESS) break;
    std::wstring iface_key = InterfaceKey(served.first);
    if (RegistryText(root, iface_key + L"\\TypeLib") == facts.libid)
      rc = DeleteRegistryTree(root, iface_key);
  }
  return rc;
}

}  // namespace com
