// registrar [withuac]: the registration dialog. Started without a
// parameter by a user who is not root, it first tries to run itself again
// as root (registering for every user needs it); with any parameter, or
// where that is not possible, it shows the dialog.
#include "registrar/registrar_form_linux.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>

using namespace registrar;

namespace {

// Opens the X display, or says on the console why there is none.
Display* OpenDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "registrar: no se pudo abrir la pantalla gráfica%s%s%s\n",
                 name != nullptr ? " \"" : " (DISPLAY no está definida)",
                 name != nullptr ? name : "", name != nullptr ? "\"" : "");
  }
  return display;
}

}  // namespace

int main(int argc, char**) {
  Display* display = OpenDisplay();
  if (display == nullptr) return 1;
  if (argc < 2 && geteuid() != 0) {
    XCloseDisplay(display);
    // A refused prompt ends the program quietly, as the user chose.
    if (RunElevated(OwnExecutable(), "withuac") != Elevation::kUnavailable) return 0;
    display = OpenDisplay();
    if (display == nullptr) return 1;
  }
  fl_open_display(display);
  Fl::scheme("gtk+");
  Fl::background(240, 240, 240);
  SetUpFormFont();
  RegistrarForm form;
  form.xclass("registrar");
  form.show();
  return Fl::run();
}
