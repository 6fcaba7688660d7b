#include "qorbix/credentials/private_files.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>

#include "qorbix/text_win.h"

namespace qorbix {
namespace {

// The running user's SID as text ("S-1-5-21-..."); "" when unknown.
std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<BYTE[]> buffer(new BYTE[size > 0 ? size : 1]);
  std::wstring text;
  wchar_t* sid = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// A security descriptor whose access list grants the user alone full
// control, inherited by what the folder holds, nothing from the parent.
class OwnerOnly {
 public:
  explicit OwnerOnly(bool folder) {
    const std::wstring sid = UserSid();
    if (sid.empty()) return;
    const std::wstring sddl =
        L"D:P(A;" + std::wstring(folder ? L"OICI" : L"") + L";FA;;;" + sid + L")";
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
  }
  ~OwnerOnly() { LocalFree(descriptor_); }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;

  bool ok() const { return descriptor_ != nullptr; }
  SECURITY_ATTRIBUTES* attributes() {
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
    return &attributes_;
  }
  PACL dacl() const {
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(descriptor_, &present, &acl, &defaulted);
    return acl;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the path's first folder below its root begins: after "C:\" or
// after "\\server\share\".
size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      ++at;
    }
    return at;
  }
  return path.size() >= 3 && path[1] == L':' ? 3 : 0;
}

bool IsOwnedByUser(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  wchar_t* text = nullptr;
  bool ours = ConvertSidToStringSidW(owner, &text) && UserSid() == text;
  LocalFree(text);
  LocalFree(descriptor);
  return ours;
}

std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  if (n == 0 || GetFullPathNameW(wide.c_str(), n, &full[0], nullptr) == 0) return wide;
  full.resize(wcslen(full.c_str()));
  return full;
}

}  // namespace

bool MakePrivateFolder(const std::string& folder) {
  OwnerOnly owner_only(true);
  if (!owner_only.ok()) return false;
  std::wstring path = FullPath(folder);
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  for (size_t at = RootLength(path); at <= path.size(); ++at) {
    if (at != path.size() && !IsSeparator(path[at])) continue;
    const std::wstring level = path.substr(0, at);
    if (!CreateDirectoryW(level.c_str(), owner_only.attributes()) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  if (IsOwnedByUser(path))
    SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, owner_only.dacl(), nullptr);
  return true;
}

bool ReplacePrivateFile(const std::string& file, const std::string& data) {
  OwnerOnly owner_only(false);
  if (!owner_only.ok()) return false;
  const std::wstring target = Wide(file);
  const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64()) + L".tmp";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, owner_only.attributes(), CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    DWORD n = 0;
    ok = WriteFile(h, data.data() + done, static_cast<DWORD>(data.size() - done), &n, nullptr) &&
         n > 0;
    done += n;
  }
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  if (ok)
    ok = MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

void RemoveFile(const std::string& file) { DeleteFileW(Wide(file).c_str()); }

}  // namespace qorbix
