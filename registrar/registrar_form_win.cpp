#include "registrar/registrar_form_win.h"

#include <vector>

#include "registrar/form_texts.h"
#include "platform/wide_win.h"
#include "registrar/layer.h"

namespace registrar {

namespace {

// Positions and sizes are pixels of a 96 dpi screen. The manifest does not
// declare the program aware of other resolutions, so Windows scales the
// whole dialog there, fonts included.
constexpr int kClientWidth = 388, kClientHeight = 229;
constexpr int kFormFontHeight = -11, kLabelFontHeight = -13;
constexpr int kButton1Id = 101;
constexpr COLORREF kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// A dialog template without controls: they are made in pixels when the
// dialog starts, which the template's dialog units cannot give exactly.
std::vector<WORD> EmptyFormTemplate() {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  header->dwExtendedStyle = WS_EX_APPWINDOW;  // the main form is on the taskbar
  words.push_back(0);                         // no menu
  words.push_back(0);                         // the standard dialog class
  for (wchar_t c : Widen(kCaption)) words.push_back(c);
  words.push_back(0);
  return words;
}

HFONT Tahoma(int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

HWND Control(HWND form, const wchar_t* window_class, const std::string& text, DWORD style, int x,
             int y, int w, int h, HFONT font, int id = 0) {
  HWND control = CreateWindowExW(
      0, window_class, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, form,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// The control's text as the memo shows it: lines end in CR LF.
std::string MemoText(const std::string& text) {
  std::string memo;
  for (char c : text) {
    if (c == '\n') memo += '\r';
    memo += c;
  }
  return memo;
}

}  // namespace

RegistrarForm::RegistrarForm(Scope scope)
    : scope_(scope), form_font_(Tahoma(kFormFontHeight)), label_font_(Tahoma(kLabelFontHeight)) {}

RegistrarForm::~RegistrarForm() {
  DeleteObject(form_font_);
  DeleteObject(label_font_);
}

void RegistrarForm::ShowModal() {
  std::vector<WORD> form = EmptyFormTemplate();
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(form.data()),
                          nullptr, &RegistrarForm::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK RegistrarForm::DialogProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    reinterpret_cast<RegistrarForm*>(lparam)->form_ = window;
  }
  auto* form = reinterpret_cast<RegistrarForm*>(GetWindowLongPtrW(window, DWLP_USER));
  return form != nullptr ? form->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR RegistrarForm::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SendMessageW(form_, WM_SETFONT, reinterpret_cast<WPARAM>(form_font_), FALSE);
      CreateControls();
      PlaceOnScreen();
      OnCreate();
      SetFocus(register_button_);
      return FALSE;  // the focus is set
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) != status_) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wparam), label_color_);
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      // Enter and Escape arrive as IDOK and IDCANCEL: neither closes the
      // form, which has no default or cancel button.
      if (LOWORD(wparam) == kButton1Id && HIWORD(wparam) == BN_CLICKED) OnRegisterClick();
      return TRUE;
    case WM_CLOSE: EndDialog(form_, 0); return TRUE;
  }
  return FALSE;
}

void RegistrarForm::CreateControls() {
  status_ =
      Control(form_, L"STATIC", kNotRegistered, SS_LEFT | SS_NOPREFIX, 8, 8, 141, 16, label_font_);
  // Only a frame around status_ and folder_view_, which stay the form's children;
  // it lies beneath them and leaves out what they cover.
  GroupBox1 =
      Control(form_, L"BUTTON", "", BS_GROUPBOX | WS_CLIPSIBLINGS, 6, 5, 376, 53, form_font_);
  // Read-only multi-line edits without border or tab stop: the text wraps
  // and can be selected, and keyboard navigation passes over it.
  instructions_ = Control(form_, L"EDIT", MemoText(InstructionsText(scope_)),
                          ES_MULTILINE | ES_READONLY, 10, 67, 351, 105, form_font_);
  register_button_ = Control(form_, L"BUTTON", kCaption, BS_PUSHBUTTON | WS_TABSTOP, 128, 176, 129,
                             41, form_font_, kButton1Id);
  folder_view_ =
      Control(form_, L"EDIT", "", ES_MULTILINE | ES_READONLY, 8, 29, 362, 17, form_font_);
  // Tab order is the order of the windows: instructions_, register_button_, folder_view_ and last
  // GroupBox1, at the bottom where it frames the others.
  SetWindowPos(GroupBox1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetStatus(kNotRegistered, kBlack);
}

void RegistrarForm::PlaceOnScreen() {
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, GetWindowLongW(form_, GWL_STYLE), FALSE,
                     GetWindowLongW(form_, GWL_EXSTYLE));
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(form_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegistrarForm::OnCreate() { ShowRegistrationState(); }

std::string RegistrarForm::FindRegisteredFolder() { return registrar::FindRegisteredFolder(); }

void RegistrarForm::ShowRegistrationState() {
  std::string folder = FindRegisteredFolder();
  if (!folder.empty()) SetStatus(kRegisteredIn, kRed);
  else SetStatus(kNotRegistered, kBlack);
  SetWindowTextW(folder_view_, Widen(folder).c_str());
  Trace("label", std::string(folder.empty() ? kNotRegistered : kRegisteredIn) +
                     (label_color_ == kRed ? " (red)" : " (black)"));
  Trace("memo2", folder);
}

void RegistrarForm::SetStatus(const char* caption, COLORREF color) {
  std::wstring text = Widen(caption);
  label_color_ = color;
  SetWindowTextW(status_, text.c_str());
  // Sized to its caption, as a label that sizes itself.
  HDC dc = GetDC(status_);
  HGDIOBJ old = SelectObject(dc, label_font_);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(status_, dc);
  SetWindowPos(status_, nullptr, 0, 0, size.cx, 16, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(status_, nullptr, TRUE);
}

void RegistrarForm::OnRegisterClick() {
  EnableWindow(register_button_, FALSE);
  UpdateWindow(form_);
  bool registered = false;
  std::string message = RegisterComponent(
      OwnFolder(), [](bool busy) { SetCursor(LoadCursor(nullptr, busy ? IDC_WAIT : IDC_ARROW)); },
      &registered, scope_);
  if (registered) ShowRegistrationState();
  ShowMessage(message);
  // The second choice: every user of the PC, through Windows' prompt; the
  // elevated copy shows the dialog again.
  if (registered && scope_ == Scope::kUser &&
      MessageBoxW(GetActiveWindow(), Widen(kOfferMachine).c_str(), Widen(kMessageTitle).c_str(),
                  MB_YESNO) == IDYES)
    RunElevated(OwnExecutable(), "withuac");
  EnableWindow(register_button_, TRUE);
  // The disabled button lost the focus; the keyboard gets it back.
  SendMessageW(form_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(register_button_), TRUE);
}

void ShowMessage(const std::string& text) {
  Trace("message", text);
  MessageBoxW(GetActiveWindow(), Widen(text).c_str(), Widen(kMessageTitle).c_str(), MB_OK);
}

}  // namespace registrar
