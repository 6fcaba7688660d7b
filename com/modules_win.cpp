// The modules loaded in this process, from the system's Toolhelp snapshot
// of it: the program, its DLLs and the COM servers loaded for its objects.
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/com_text.h"
#include "com/layer.h"

namespace com {

namespace {

const char kNoModuleList[] = "No se pudo leer la lista de módulos del proceso";

// The snapshot can fail with ERROR_BAD_LENGTH while another thread loads
// or unloads a module; the system's advice is to try again.
HANDLE TakeSnapshot() {
  HANDLE snapshot = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 5 && snapshot == INVALID_HANDLE_VALUE; ++attempt) {
    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE && GetLastError() != ERROR_BAD_LENGTH) break;
  }
  return snapshot;
}

}  // namespace

std::vector<std::string> LoadedModulePaths() {
  HANDLE snapshot = TakeSnapshot();
  if (snapshot == INVALID_HANDLE_VALUE) throw Exception(kNoModuleList);
  std::vector<std::string> paths;
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  bool more = Module32FirstW(snapshot, &entry);
  if (!more) {
    CloseHandle(snapshot);
    throw Exception(kNoModuleList);
  }
  for (; more; more = Module32NextW(snapshot, &entry))
    paths.push_back(WideToUtf8(entry.szExePath, wcslen(entry.szExePath)));
  CloseHandle(snapshot);
  return paths;
}

}  // namespace com
