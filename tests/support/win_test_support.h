// What the Windows tests of the COM boundary share: their own folder and the
// system's regsvr32.
#ifndef VANDREL_TESTS_SUPPORT_WIN_TEST_SUPPORT_H_
#define VANDREL_TESTS_SUPPORT_WIN_TEST_SUPPORT_H_

#include <string>

#include "com/unknown.h"

// The running test program's folder, with a trailing separator.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n);
  return full.substr(0, full.find_last_of(L"\\/") + 1);
}

// Runs the system folder's regsvr32 with `arguments`; its exit code.
inline DWORD Regsvr32(const std::wstring& arguments) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(system) + L"\\regsvr32.exe\" " + arguments;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &process))
    return static_cast<DWORD>(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

#endif  // VANDREL_TESTS_SUPPORT_WIN_TEST_SUPPORT_H_
