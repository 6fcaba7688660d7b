// The registration tool on Windows, a program of its own: it may use
// component/ and platform/.
//
// The registration dialog: shows whether, and from which folder, the
// invoicing component is registered, and registers it from the program's
// own folder with one click. The work behind it lives in
// registrar/registration.h.
#ifndef VANDREL_REGISTRAR_REGISTRAR_FORM_WIN_H_
#define VANDREL_REGISTRAR_REGISTRAR_FORM_WIN_H_

#include <windows.h>

#include <string>

#include "registrar/registration.h"
#include "registrar/trace.h"
#include "registrar/layer.h"

namespace registrar {

class RegistrarForm {
 public:
  explicit RegistrarForm(Scope scope);
  ~RegistrarForm();
  RegistrarForm(const RegistrarForm&) = delete;
  RegistrarForm& operator=(const RegistrarForm&) = delete;

  // Shows the form and runs its messages until the user closes it.
  void ShowModal();

  // The controls, in the order the form has always declared them; they
  // are made in another.
  HWND instructions_ = nullptr;
  HWND register_button_ = nullptr;
  HWND status_ = nullptr;
  HWND folder_view_ = nullptr;
  HWND GroupBox1 = nullptr;

  void OnCreate();
  void OnRegisterClick();
  std::string FindRegisteredFolder();
  void ShowRegistrationState();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void PlaceOnScreen();
  void SetStatus(const char* caption, COLORREF color);

  Scope scope_;
  HWND form_ = nullptr;
  HFONT form_font_ = nullptr;
  HFONT label_font_ = nullptr;
  COLORREF label_color_ = 0;
};

// A plain modal message with an OK button, over the active window.
void ShowMessage(const std::string& text);

}  // namespace registrar

#endif  // VANDREL_REGISTRAR_REGISTRAR_FORM_WIN_H_
