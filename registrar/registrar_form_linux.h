// The registration tool, a program of its own: it may use component/ and
// platform/.
//
// The registration dialog: shows whether, and from which folder, the
// invoicing component is registered, and registers it from the program's
// own folder with one click. The work behind it lives in registration.h.
#ifndef VANDREL_REGISTRAR_REGISTRAR_FORM_LINUX_H_
#define VANDREL_REGISTRAR_REGISTRAR_FORM_LINUX_H_

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <string>

#include "registrar/registration.h"
#include "registrar/trace.h"
#include "registrar/layer.h"

namespace registrar {

// The dialog's font: Tahoma at 11 pixels, or the nearest there is. Set up
// once before any window.
constexpr Fl_Font kFormFont = FL_FREE_FONT;
constexpr int kFormFontSize = 11;
void SetUpFormFont();

// The toolkit draws a left-aligned label this far inside its box; boxes are
// widened by it so that texts stand where the form puts them.
constexpr int kLabelInset = 3;

// A read-only line of text without border, in the dialog's colour, that
// keyboard navigation passes over; its text can be selected.
class FolderView : public Fl_Text_Display {
 public:
  FolderView(int x, int y, int w, int h);
  void SetText(const std::string& text);
  int handle(int event) override;

 private:
  Fl_Text_Buffer buffer_;
};

class RegistrarForm : public Fl_Double_Window {
 public:
  RegistrarForm();

  // Positions are those of a 96 dpi screen; the fields are in the order the
  // form has always declared them, the controls are made in another.
  Fl_Box* instructions_;
  Fl_Button* register_button_;
  Fl_Box* status_;
  FolderView* folder_view_;
  Fl_Box* GroupBox1;

  void OnCreate();
  void OnRegisterClick();
  std::string FindRegisteredFolder();
  void ShowRegistrationState();

 private:
  void SetBusy(bool busy);
  void SetStatus(const char* caption, Fl_Color color);
};

void CentreOnScreen(Fl_Window* window);

// A plain modal message with an OK button, centred on the screen.
void ShowMessage(const std::string& text);

}  // namespace registrar

#endif  // VANDREL_REGISTRAR_REGISTRAR_FORM_LINUX_H_
