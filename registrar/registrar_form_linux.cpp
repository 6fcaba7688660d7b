#include "registrar/registrar_form_linux.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "registrar/form_texts.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

constexpr int kLabelFontSize = 13;

}  // namespace

FolderView::FolderView(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
  box(FL_FLAT_BOX);
  color(FL_BACKGROUND_COLOR);
  textfont(kFormFont);
  textsize(kFormFontSize);
  scrollbar_width(0);
  visible_focus(0);
  buffer(&buffer_);
}

void FolderView::SetText(const std::string& text) { buffer_.text(text.c_str()); }

int FolderView::handle(int event) {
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

RegistrarForm::RegistrarForm() : Fl_Double_Window(388, 229, kCaption) {
  color(FL_BACKGROUND_COLOR);
  labelfont(kFormFont);
  labelsize(kFormFontSize);

  status_ = new Fl_Box(FL_NO_BOX, 8 - kLabelInset, 8, 141, 16, nullptr);
  status_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  status_->labelfont(kFormFont);
  status_->labelsize(kLabelFontSize);
  SetStatus(kNotRegistered, FL_BLACK);

  // Only a frame around status_ and folder_view_, which stay the form's children.
  GroupBox1 = new Fl_Box(FL_ENGRAVED_FRAME, 6, 5, 376, 53, nullptr);

  // Static text: wrapped, never edited, and not to be selected.
  instructions_ =
      new Fl_Box(FL_NO_BOX, 10 - kLabelInset, 67, 351 + 2 * kLabelInset, 81, kInstructions);
  instructions_->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
  instructions_->labelfont(kFormFont);
  instructions_->labelsize(kFormFontSize);

  register_button_ = new Fl_Button(128, 176, 129, 41, kCaption);
  register_button_->labelfont(kFormFont);
  register_button_->labelsize(kFormFontSize);
  register_button_->callback(
      [](Fl_Widget*, void* form) { static_cast<RegistrarForm*>(form)->OnRegisterClick(); }, this);

  folder_view_ = new FolderView(8, 29, 362, 17);
  end();

  // A dialog: fixed size, and Escape does not close it.
  size_range(w(), h(), w(), h());
  callback([](Fl_Widget* window, void*) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    window->hide();
  });
  CentreOnScreen(this);
  OnCreate();
}

void RegistrarForm::OnCreate() { ShowRegistrationState(); }

std::string RegistrarForm::FindRegisteredFolder() { return registrar::FindRegisteredFolder(); }

void RegistrarForm::ShowRegistrationState() {
  std::string folder = FindRegisteredFolder();
  if (!folder.empty()) SetStatus(kRegisteredIn, FL_RED);
  else SetStatus(kNotRegistered, FL_BLACK);
  folder_view_->SetText(folder);
  Trace("label",
        std::string(status_->label()) + (status_->labelcolor() == FL_RED ? " (red)" : " (black)"));
  Trace("memo2", folder);
}

void RegistrarForm::SetStatus(const char* caption, Fl_Color color) {
  status_->copy_label(caption);
  status_->labelcolor(color);
  // Sized to its caption, as a label that sizes itself.
  int lw = 0, lh = 0;
  fl_font(status_->labelfont(), status_->labelsize());
  fl_measure(caption, lw, lh, 0);
  status_->size(lw + 2 * kLabelInset, status_->h());
  redraw();
}

void RegistrarForm::SetBusy(bool busy) {
  cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  Fl::flush();
}

void RegistrarForm::OnRegisterClick() {
  register_button_->deactivate();
  Fl::flush();
  bool registered = false;
  std::string message = RegisterComponent(
      OwnFolder(), [this](bool busy) { SetBusy(busy); }, &registered);
  if (registered) ShowRegistrationState();
  ShowMessage(message);
  register_button_->activate();
}

}  // namespace registrar
