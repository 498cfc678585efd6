// The modal dialog in which the user presses the new key for one action.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxStaticText;
class wxKeyEvent;

namespace keys {

// What one key press in the dialog does.
struct Capture {
  enum Kind { Cancel, Ignore, Refuse, Accept };
  Kind kind = Ignore;
  int code = 0;         // Accept: the key code
  std::string message;  // Refuse: the text for the message line
};
// keyCode: the toolkit's key code; modifiers: wxMOD_* bits held;
// rawKeyCode: the key's physical code as the toolkit's raw flags give it.
Capture CaptureKey(int keyCode, int modifiers, unsigned rawKeyCode);

class KeyDialog : public wxDialog {
 public:
  KeyDialog(wxWindow* parent, const wxString& label);
  int Result() const { return result_; }
  wxString Message() const;
  // Every key press of the dialog (the char hook) comes here.
  void OnKey(wxKeyEvent& event);

 private:
  void ShowMessage(const wxString& text);
  int result_ = -1;
  wxStaticText* message_ = nullptr;
};

// A key code (nonzero) for an accepted key, 0 for "No key", -1 cancelled.
int AskKey(wxWindow* parent, const wxString& label);

}  // namespace keys
