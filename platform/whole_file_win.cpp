// Files written whole on Windows: the new bytes go to a file beside the
// old one, reach the disk, and MoveFileEx puts them in its place in one
// step, so that the calling application reads the old file or the new one.
// A private file gets its owner-only access list when it is created.
#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <memory>

#include "platform/exception.h"
#include "platform/whole_file.h"
#include "platform/wide_win.h"

namespace platform {

namespace {

std::string LastError() { return SystemErrorText(GetLastError()); }

// The running user as the process token names it.
std::unique_ptr<BYTE[]> CurrentUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  std::unique_ptr<BYTE[]> user(new BYTE[size > 0 ? size : 1]);
  const bool ok = GetTokenInformation(token, ::TokenUser, user.get(), size, &size) != FALSE;
  CloseHandle(token);
  return ok ? std::move(user) : nullptr;
}

// Security attributes whose access list grants the user alone full
// control and inherits nothing from the folder.
class OwnerOnlyAttributes {
 public:
  OwnerOnlyAttributes() : user_(CurrentUser()) {
    if (!user_) return;
    EXPLICIT_ACCESS_W access = {};
    access.grfAccessPermissions = FILE_ALL_ACCESS;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName =
        static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid);
    if (SetEntriesInAclW(1, &access, nullptr, &acl_) != ERROR_SUCCESS) return;
    ok_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl_, FALSE) &&
          SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
  }
  ~OwnerOnlyAttributes() { LocalFree(acl_); }
  OwnerOnlyAttributes(const OwnerOnlyAttributes&) = delete;
  OwnerOnlyAttributes& operator=(const OwnerOnlyAttributes&) = delete;

  SECURITY_ATTRIBUTES* get() { return ok_ ? &attributes_ : nullptr; }

 private:
  std::unique_ptr<BYTE[]> user_;
  PACL acl_ = nullptr;
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
  bool ok_ = false;
};

bool WriteAll(HANDLE h, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  const std::wstring target = WidePath(path);
  const std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw EInOutError("Cannot create file \"" + path + "\". " + LastError());
  if (!WriteAll(h, bytes) || !FlushFileBuffers(h)) {
    std::string why = LastError();
    CloseHandle(h);
    DeleteFileW(temp.c_str());
    throw EInOutError("Cannot write file \"" + path + "\". " + why);
  }
  CloseHandle(h);
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::string why = LastError();
    DeleteFileW(temp.c_str());
    throw EInOutError("Cannot create file \"" + path + "\". " + why);
  }
}

// The bytes reach the disk under a temporary name with the access list
// already on it; MoveFileEx without REPLACE_EXISTING then gives them the
// real name, or fails on an existing file. The list moves with the file.
bool CreatePrivateFile(const std::string& path, const std::string& bytes) {
  OwnerOnlyAttributes owner_only;
  if (owner_only.get() == nullptr)
    throw EInOutError("Cannot create file \"" + path + "\". " + LastError());
  const std::wstring target = WidePath(path);
  const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64()) + L".tmp";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, owner_only.get(), CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw EInOutError("Cannot create file \"" + path + "\". " + LastError());
  bool ok = WriteAll(h, bytes) && FlushFileBuffers(h);
  DWORD error = GetLastError();
  ok = CloseHandle(h) && ok;
  bool exists = false;
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    ok = false;
  }
  if (!ok) DeleteFileW(temp.c_str());
  if (!ok && !exists)
    throw EInOutError("Cannot write file \"" + path + "\". " + SystemErrorText(error));
  return ok;
}

void MakeFolder(const std::string& path) {
  const std::wstring folder = WidePath(path);
  if (CreateDirectoryW(folder.c_str(), nullptr)) return;
  DWORD error = GetLastError();
  // Only a folder already there will do: a file of that name is a failure.
  if (error == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    error = ERROR_DIRECTORY;
  }
  throw EInOutError("Cannot create folder \"" + path + "\". " + SystemErrorText(error));
}

// The wide functions: a narrow name is in the ANSI code page, which cannot
// hold every folder a shop's program may sit in.
std::vector<std::string> FileNames(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(WidePath(path + "/*").c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(Narrow(found.cFileName));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

void RemoveFile(const std::string& path) { DeleteFileW(WidePath(path).c_str()); }

bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A file in a folder that is not there is no file either, as ENOENT
    // has it on Linux.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    throw EInOutError("Cannot open file \"" + path + "\". " + SystemErrorText(error));
  }
  bytes->assign(limit + 1, '\0');  // one more tells a larger file
  size_t done = 0;
  while (done < bytes->size()) {
    DWORD n = 0;
    if (!ReadFile(h, &(*bytes)[done], static_cast<DWORD>(bytes->size() - done), &n, nullptr)) {
      std::string why = LastError();
      CloseHandle(h);
      throw EInOutError("Cannot read file \"" + path + "\". " + why);
    }
    if (n == 0) break;
    done += n;
  }
  CloseHandle(h);
  bytes->resize(done);
  if (done > limit) throw EInOutError("File \"" + path + "\" is too large");
  return true;
}

}  // namespace platform
