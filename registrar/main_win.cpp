// registrar.exe [withuac]: the registration dialog. Started without a
// parameter by a user who is not elevated (a shop's cashier), it registers
// for that user alone and then offers the machine's registration. Started
// so by an elevated program, it starts a copy of itself with "withuac" and
// ends, as it always did; with any parameter, or on an older Windows, it
// shows the dialog, which registers for the machine.
#include <objbase.h>
#include <versionhelpers.h>

#include "registrar/registrar_form_win.h"

using namespace registrar;

namespace {

// Whether this process runs with an administrator's full rights.
bool Elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                  elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

}  // namespace

int main(int argc, char**) {
  // Not elevated, the dialog registers for this user alone, with no
  // prompt, and then offers the machine's registration (a copy elevated
  // with "withuac").
  Scope scope =
      argc < 2 && IsWindowsVistaOrGreater() && !Elevated() ? Scope::kUser : Scope::kMachine;
  if (scope == Scope::kMachine && argc < 2 && IsWindowsVistaOrGreater()) {
    // Whatever the shell answers, this copy ends: a refused prompt is the
    // user's choice, and the elevated copy shows the dialog.
    RunElevated(OwnExecutable(), "withuac");
    return 0;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    RegistrarForm form(scope);
    form.ShowModal();
  }
  CoUninitialize();
  return 0;
}
