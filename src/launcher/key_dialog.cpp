/*
 * Asks the user for one key press and turns it into a key code that the game accepts. Key presses
 * reach OnKey through the char hook; it passes them to CaptureKey, which decides without touching
 * the window, and then acts on the verdict. Cancel and Accept end the dialog, Refuse shows a
 * message and waits on, and Ignore just waits. The result starts at -1 and changes only for an
 * accepted key or the "No key" button, so AskKey can read it however the dialog ended.
 */
#include "launcher/key_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "launcher/key_table.h"
#include "launcher/launcher_widgets.h"

namespace keys {

namespace {

constexpr const char* kUnusable = "The game can't use that key.";

bool IsModifierBase(int code) {
  // The mask drops the E0 bit, so right Ctrl (0x11D) matches 0x1D just as left Ctrl does.
  const int s = code & 0x7F;
  if (s == 0x1D || s == 0x2A || s == 0x36 || s == 0x38) return true;
  return (code & KEY_E0) && (s == 0x5B || s == 0x5C || s == 0x5D);  // Windows and menu keys
}

}  // namespace

Capture CaptureKey(int keyCode, int modifiers, unsigned rawKeyCode) {
  const bool ctrl = modifiers & wxMOD_CONTROL, shift = modifiers & wxMOD_SHIFT, alt = modifiers & wxMOD_ALT,
             meta = modifiers & wxMOD_META;
  // Only a bare Esc cancels. Ctrl+Esc goes on to the scan code and is refused with the
  // reserved-key message for Esc.
  if (keyCode == WXK_ESCAPE && !ctrl && !shift && !alt && !meta) return {Capture::Cancel, 0, ""};
  switch (keyCode) {
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CONTROL:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
      return {Capture::Ignore, 0, ""};
    case WXK_PAUSE:
    case WXK_PRINT:
    case WXK_SNAPSHOT:
      return {Capture::Refuse, 0, kUnusable};
    default:
      break;
  }
  int code = 0;
  if (keyCode == WXK_NUMLOCK) {
    // Num Lock gets its scan code directly and without modifier bits; ReservedKeyMessage then
    // refuses it as a lock key.
    code = 0x45;
  } else {
    code = ScanCodeFromRawKey(rawKeyCode);
    // A modifier that the toolkit reports under another key code (AltGr
    // as a level shift, say) is still only a modifier.
    if (IsModifierBase(code)) return {Capture::Ignore, 0, ""};
    // A raw code that the table doesn't know gives 0, which has no name, so it ends here together
    // with keys such as F13.
    if (!BaseKeyName(code)) return {Capture::Refuse, 0, kUnusable};
    if (shift) code |= KEY_SHIFT;
    if (ctrl) code |= KEY_CTRL;
    if (alt) code |= KEY_ALT;
  }
  std::string msg = ReservedKeyMessage(code);
  if (msg.empty()) return {Capture::Accept, code, ""};
  // The message names the whole combination: Ctrl+F7 is refused with text that begins "Ctrl+F7: ".
  return {Capture::Refuse, 0, KeyText(code) + ": " + msg};
}

KeyDialog::KeyDialog(wxWindow* parent, const wxString& label) : wxDialog(parent, wxID_ANY, "Press new key") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* prompt = new wxStaticText(this, wxID_ANY, "Press the new key for " + label + ".");
  prompt->SetFont(GetFont().Bold());
  sizer->Add(prompt, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  sizer->Add(HintText(this, "Shift, Ctrl or Alt can be held with it. Esc cancels."), 0, wxLEFT | wxRIGHT | wxTOP,
             FromDIP(6));
  message_ = new wxStaticText(this, wxID_ANY, "");
  message_->SetForegroundColour(*wxRED);
  sizer->Add(message_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(6));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* noKey = new wxButton(this, wxID_ANY, "&No key");
  noKey->SetToolTip("Leave this action without a key.");
  buttons->Add(noKey);
  buttons->AddStretchSpacer(1);
  buttons->Add(new wxButton(this, wxID_CANCEL));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
  SetSizer(sizer);

  // 0 is a real answer here, "no key", and differs from the -1 that stays after Cancel.
  noKey->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    result_ = 0;
    EndModal(wxID_OK);
  });
  Bind(wxEVT_CHAR_HOOK, &KeyDialog::OnKey, this);

  Fit();
  const wxSize size = GetSize();
  if (size.x < FromDIP(380)) SetSize(FromDIP(380), size.y);
  CentreOnParent();
}

wxString KeyDialog::Message() const { return message_->GetLabel(); }

void KeyDialog::ShowMessage(const wxString& text) {
  message_->SetLabel(text);
  Layout();
  // Fit could make the dialog narrower for a short message, so the old width is put back; the
  // width can only grow while the dialog is open.
  const int width = GetSize().x;
  Fit();
  if (GetSize().x < width) SetSize(width, GetSize().y);
}

void KeyDialog::OnKey(wxKeyEvent& event) {
  // Never passed on: Tab, Enter, Space and mnemonics are keys like any other.
  const Capture c = CaptureKey(event.GetKeyCode(), event.GetModifiers(), event.GetRawKeyFlags());
  switch (c.kind) {
    case Capture::Cancel:
      EndModal(wxID_CANCEL);
      break;
    case Capture::Ignore:
      break;
    case Capture::Refuse:
      ShowMessage(wxString::FromUTF8(c.message.c_str()));
      break;
    case Capture::Accept:
      result_ = c.code;
      EndModal(wxID_OK);
      break;
  }
}

int AskKey(wxWindow* parent, const wxString& label) {
  KeyDialog dialog(parent, label);
  dialog.ShowModal();
  return dialog.Result();
}

}  // namespace keys
