// A DLL for the registration tests: loaded under the component's name it
// shows up in the module list, and registering it notes the folder
// Regsvr32.exe ran in beside it, in "registered.txt"; unregistering
// removes that note.
#include <windows.h>

#include <string>

namespace {

HMODULE self = nullptr;

std::wstring NotePath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring note(path, n);
  return note.substr(0, note.rfind(L'\\') + 1) + L"registered.txt";
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT DllRegisterServer() {
  wchar_t cwd[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
  HANDLE file = CreateFileW(NotePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  DWORD written = 0;
  WriteFile(file, cwd, n * sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT DllUnregisterServer() {
  return DeleteFileW(NotePath().c_str()) ? S_OK : E_FAIL;
}
