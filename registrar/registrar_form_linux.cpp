#include "registrar/registrar_form_linux.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "registrar/form_texts.h"

namespace {

constexpr int kLabelFontSize = 13;

}  // namespace

TMemo::TMemo(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
  box(FL_FLAT_BOX);
  color(FL_BACKGROUND_COLOR);
  textfont(kFormFont);
  textsize(kFormFontSize);
  scrollbar_width(0);
  visible_focus(0);
  buffer(&buffer_);
}

void TMemo::SetText(const std::string& text) { buffer_.text(text.c_str()); }

int TMemo::handle(int event) {
  // No tab stop: focus never arrives by keyboard.
  if (event == FL_FOCUS && Fl::event() == FL_KEYBOARD) return 0;
  return Fl_Text_Display::handle(event);
}

void CentreOnScreen(Fl_Window* window) {
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  window->position(x + (w - window->w()) / 2, y + (h - window->h()) / 2);
}

void SetUpFormFont() {
  // Where Tahoma is missing a font of Helvetica's metrics is as near as it
  // gets; the toolkit's own sans (DejaVu Sans) is a sixth wider and would
  // not fit the instructions in their place.
  Fl::set_font(kFormFont, " Tahoma,Nimbus Sans,Liberation Sans,Arial,sans");
}

TForm3::TForm3() : Fl_Double_Window(388, 229, kCaption) {
  color(FL_BACKGROUND_COLOR);
  labelfont(kFormFont);
  labelsize(kFormFontSize);

  Label1 = new Fl_Box(FL_NO_BOX, 8 - kLabelInset, 8, 141, 16, nullptr);
  Label1->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  Label1->labelfont(kFormFont);
  Label1->labelsize(kLabelFontSize);
  SetLabel1(kNotRegistered, FL_BLACK);

  // Only a frame around Label1 and Memo2, which stay the form's children.
  GroupBox1 = new Fl_Box(FL_ENGRAVED_FRAME, 6, 5, 376, 53, nullptr);

  // Static text: wrapped, never edited, and not to be selected.
  Memo1 = new Fl_Box(FL_NO_BOX, 10 - kLabelInset, 67, 351 + 2 * kLabelInset, 81,
                     kInstructions);
  Memo1->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
  Memo1->labelfont(kFormFont);
  Memo1->labelsize(kFormFontSize);

  Button1 = new Fl_Button(128, 176, 129, 41, kCaption);
  Button1->labelfont(kFormFont);
  Button1->labelsize(kFormFontSize);
  Button1->callback([](Fl_Widget*, void* form) {
    static_cast<TForm3*>(form)->Button1Click();
  }, this);

  Memo2 = new TMemo(8, 29, 362, 17);
  end();

  // A dialog: fixed size, and Escape does not close it.
  size_range(w(), h(), w(), h());
  callback([](Fl_Widget* window, void*) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    window->hide();
  });
  CentreOnScreen(this);
  FormCreate();
}

void TForm3::FormCreate() { ShowRegistrationState(); }

std::string TForm3::FindRegisteredFolder() { return ::FindRegisteredFolder(); }

void TForm3::ShowRegistrationState() {
  std::string folder = FindRegisteredFolder();
  if (!folder.empty())
    SetLabel1(kRegisteredIn, FL_RED);
  else
    SetLabel1(kNotRegistered, FL_BLACK);
  Memo2->SetText(folder);
  Trace("label", std::string(Label1->label()) +
                     (Label1->labelcolor() == FL_RED ? " (red)" : " (black)"));
  Trace("memo2", folder);
}

void TForm3::SetLabel1(const char* caption, Fl_Color color) {
  Label1->copy_label(caption);
  Label1->labelcolor(color);
  // Sized to its caption, as a label that sizes itself.
  int lw = 0, lh = 0;
  fl_font(Label1->labelfont(), Label1->labelsize());
  fl_measure(caption, lw, lh, 0);
  Label1->size(lw + 2 * kLabelInset, Label1->h());
  redraw();
}

void TForm3::SetBusy(bool busy) {
  cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  Fl::flush();
}

void TForm3::Button1Click() {
  Button1->deactivate();
  Fl::flush();
  bool registered = false;
  std::string message = RegisterComponent(
      OwnFolder(), [this](bool busy) { SetBusy(busy); }, &registered);
  if (registered) ShowRegistrationState();
  ShowMessage(message);
  Button1->activate();
}
