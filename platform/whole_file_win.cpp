// Files written whole on Windows: the new bytes go to a file beside the
// old one, reach the disk, and MoveFileEx puts them in its place in one
// step, so that the calling application reads the old file or the new one.
#include <windows.h>

#include <algorithm>

#include "platform/exception.h"
#include "platform/whole_file.h"
#include "platform/wide_win.h"

namespace {

std::string LastError() { return SystemErrorText(GetLastError()); }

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

void RemoveFile(const std::string& path) { DeleteFileW(WidePath(path).c_str()); }
