/*
 * Decides from a command line whether regsvr32 runs without /s, words the Spanish notice about a
 * registration that stays, and shows it in a message box.
 */
#include "com/regsvr_notice.h"

#include <shellapi.h>

#include "com/com_registration.h"
#include "com/layer.h"

namespace com {

namespace {

// Ignores case, so REGSVR32.EXE and /S match too.
bool Is(const wchar_t* text, const wchar_t* word) {
  return CompareStringOrdinal(text, -1, word, -1, TRUE) == CSTR_EQUAL;
}

// The result points into `path` and lives no longer than it.
const wchar_t* FileName(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c != L'\0'; ++c)
    if (*c == L'\\' || *c == L'/') name = c + 1;
  return name;
}

}  // namespace

bool RegsvrShowsMessages(const wchar_t* command_line) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(command_line, &count);
  if (args == nullptr) return false;
  const wchar_t* program = FileName(args[0]);
  bool shows = Is(program, L"regsvr32.exe") || Is(program, L"regsvr32");
  for (int i = 1; shows && i < count; ++i)
    if (Is(args[i], L"/s") || Is(args[i], L"-s")) shows = false;
  // One block holds the array and its strings, and `program` points into it, so it is freed after
  // the last comparison.
  LocalFree(args);
  return shows;
}

std::wstring KeptRegistrationText(const std::wstring& prog_id, const std::wstring& server,
                                  const std::wstring& registered, HKEY root) {
  // The command must undo the same registration: the user's needs "/n /i:user", while the
  // machine's is plain "regsvr32 /u".
  bool user = root == HKEY_CURRENT_USER;
  return L"No se quitó el registro: " + prog_id + L" sigue registrado " +
         (user ? L"para este usuario" : L"para todos los usuarios de esta PC") +
         L" en la carpeta " + FolderOf(registered) + L".\n\nEste archivo (" + server +
         L") es otra copia. Para quitar el registro, ejecute:\n" + L"regsvr32 /u " +
         (user ? L"/n /i:user " : L"") + L"\"" + registered + L"\"";
}

void TellRegsvrUser(const std::wstring& server, const std::wstring& text) {
  if (!RegsvrShowsMessages(GetCommandLineW())) return;
  MessageBoxW(nullptr, text.c_str(), FileName(server.c_str()),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

}  // namespace com
