// registrar.exe [withuac]: the registration dialog. Started without a
// parameter on Windows Vista or later, it only starts a copy of itself with
// administrator rights (registering for every user needs them) and ends;
// with any parameter, or on an older Windows, it shows the dialog.
#include <objbase.h>
#include <versionhelpers.h>

#include "registrar/registrar_form_win.h"

int main(int argc, char**) {
  if (argc < 2 && IsWindowsVistaOrGreater()) {
    // Whatever the shell answers, this copy ends: a refused prompt is the
    // user's choice, and the elevated copy shows the dialog.
    RunElevated(OwnExecutable(), "withuac");
    return 0;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    RegistrarForm form;
    form.ShowModal();
  }
  CoUninitialize();
  return 0;
}
