// The plain message of the dialog: the text, wrapped, over an OK button.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "registrar/form_texts.h"
#include "registrar/registrar_form_linux.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

// The toolkit reads "@name" in a label as a symbol and cuts the text there;
// a folder may well hold an "@".
std::string LiteralLabel(const std::string& text) {
  std::string label;
  for (char c : text) {
    if (c == '@') label += '@';
    label += c;
  }
  return label;
}

}  // namespace

void ShowMessage(const std::string& text) {
  Trace("message", text);
  const std::string label = LiteralLabel(text);
  const int margin = 12, button_w = 75, button_h = 25, max_text_w = 420;
  fl_font(kFormFont, kFormFontSize);
  int text_w = max_text_w, text_h = 0;
  fl_measure(label.c_str(), text_w, text_h);
  int w = std::max(text_w, button_w) + 2 * margin;
  int h = margin + text_h + margin + button_h + margin;

  Fl_Window box(w, h, kMessageTitle);
  Fl_Box message(margin - kLabelInset, margin, text_w + 2 * kLabelInset, text_h, nullptr);
  message.copy_label(label.c_str());
  message.labelfont(kFormFont);
  message.labelsize(kFormFontSize);
  message.align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
  Fl_Button ok((w - button_w) / 2, h - margin - button_h, button_w, button_h, "OK");
  ok.labelfont(kFormFont);
  ok.labelsize(kFormFontSize);
  ok.shortcut(FL_Enter);
  ok.callback([](Fl_Widget* button, void*) { button->window()->hide(); });
  box.end();
  box.set_modal();
  CentreOnScreen(&box);
  box.show();
  while (box.shown()) Fl::wait();
}

}  // namespace registrar
