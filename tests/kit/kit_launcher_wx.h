// Test kit for the launcher's windows (toolkit side): starting the toolkit,
// the tests' view of the frame's controls, pumping events, driving modal
// dialogs, synthetic key presses and screenshots.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/generic/statbmpg.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "launcher/launcher_frame.h"

class wxDialog;

// wxTEST_DIALOG(code, expectations...) runs code with the modal dialogs it
// opens answered by the expectations in turn, none of them shown. The
// kit's hook (below) fails the running test for an expected dialog that
// never opened and for a dialog no expectation answers, which it cancels.
namespace kit {
class ModalHook;
}
#define wxTEST_DIALOG_HOOK_CLASS kit::ModalHook
#include <wx/testing.h>

// The frame's controls and stored values, as the tests see them.
struct LauncherFrameProbe {
  explicit LauncherFrameProbe(LauncherFrame* f) : frame(f) {}
  LauncherFrame* frame;
  wxSimplebook* book() const { return frame->book; }
  wxTextCtrl* folderText() const { return frame->folderText; }
  wxTextCtrl* programText() const { return frame->programText; }
  wxGenericStaticBitmap* statusIcon() const { return frame->statusIcon; }
  wxStaticText* statusText() const { return frame->statusText; }
  wxSpinCtrl* ticksSpin() const { return frame->ticksSpin; }
  wxChoice* aspectChoice() const { return frame->aspectChoice; }
  wxChoice* sizeChoice() const { return frame->sizeChoice; }
  wxCheckBox* fullscreenBox() const { return frame->fullscreenBox; }
  wxCheckBox* soundBox() const { return frame->soundBox; }
  wxButton* playButton() const { return frame->playButton; }
  const std::vector<wxButton*>& keyButtons() const { return frame->keyButtons; }
  const std::vector<int>& keys() const { return frame->keys; }
  const std::vector<int>& pendingKeys() const { return frame->pendingKeys; }
  wxCheckBox* smoothDotsBox() const { return frame->smoothDotsBox; }
  const std::vector<wxSlider*>& dotSliders() const { return frame->dotSliders; }
  const std::vector<wxSpinCtrl*>& dotSpins() const { return frame->dotSpins; }
  wxSlider* aircraftSlider() const { return frame->aircraftSlider; }
  wxSpinCtrl* aircraftSpin() const { return frame->aircraftSpin; }
  wxSlider* hitBoxSlider() const { return frame->hitBoxSlider; }
  wxSpinCtrl* hitBoxSpin() const { return frame->hitBoxSpin; }
  const GroundDotSettings& dots() const { return frame->dots; }
  const AircraftSizes& sizes() const { return frame->sizes; }
  bool alwaysOnTop() const { return frame->alwaysOnTop; }
  // Answers the frame's message boxes in place of the user; every box's
  // text is kept.
  void answerMessages(int answer, std::vector<std::string>* texts) const {
    frame->messageHook = [answer, texts](const wxString& text, const wxString&, long) {
      texts->push_back(std::string(text.utf8_str()));
      return answer;
    };
  }
};

namespace kit {

// Runs the window tests: starts the toolkit on the display, runs the tests.
int run_launcher_window_tests(int argc, char** argv);
// Runs the launcher's unit tests with the toolkit's base library started.
int run_launcher_unit_tests(int argc, char** argv);

// Handles the pending and idle events for about ms milliseconds.
void pump_events(int ms = 50);
void pump_events_once();

// Clicks: sends a button's or a check box's command event, a menu command.
void click(wxButton* button);
void toggle(wxCheckBox* box, bool value);
void menu_command(wxFrame* frame, int id);
// Sends the given event to a window's handlers.
void send(wxWindow* window, wxEvent& event);

// A key press as the toolkit reports it: key code, modifiers (wxMOD_*)
// and the physical key code of the raw flags (X key code).
wxKeyEvent key_press(int key_code, unsigned raw_key_code, int modifiers = 0);

// Key presses through the display server's test extension, as a user's
// arrive: focus raises the window's top-level window, puts the pointer over
// the window and gives it the keyboard focus; type_keys presses the keys of
// each character of text in turn, press_key one key with modifiers
// (wxMOD_*). Each handles the events that follow.
void focus(wxWindow* window);
void type_keys(const std::string& text);
void press_key(int key_code, int modifiers = 0);

// Calls fn with the modal dialog shown next (from inside its modal loop).
// Fails the test if no dialog shows within a few seconds. fn is to end the
// dialog; one it leaves open fails the test and is cancelled, at once or,
// with wait_ms, when it is still open that much later (for input that
// arrives through the display server).
void when_dialog_shows(std::function<void(wxDialog*)> fn, int wait_ms = 0);

// The hook of wxTEST_DIALOG: failures are the running test's.
class ModalHook : public wxTestingModalHook {
 public:
  ModalHook(const char* file, int line, const char* func)
      : wxTestingModalHook(file, line, func), file_(file), line_(line) {}

 protected:
  int Enter(wxDialog* dialog) override;
  void ReportFailure(const wxString& msg) override;

 private:
  const char* file_;
  int line_;
};

// What a file or folder dialog was opened with.
struct DialogStart {
  std::string title;
  std::string directory, file;  // file dialogs only
  long style = 0;
};

// Answers the next file dialog (PickFile) or folder dialog (PickFolder)
// as a user who goes to path and presses the dialog's OK button (answer
// wxID_OK), or who cancels (wxID_CANCEL). What the dialog was opened with
// goes to *start when start is given.
template <class Dialog>
class PickPath : public wxExpectModalBase<Dialog, PickPath<Dialog>> {
 public:
  explicit PickPath(std::string path, int answer = wxID_OK, DialogStart* start = nullptr)
      : path_(std::move(path)), answer_(answer), start_(start) {}

 protected:
  int OnInvoked(Dialog* dialog) const override;

 private:
  std::string path_;
  int answer_;
  DialogStart* start_;
};
template <>
int PickPath<wxFileDialog>::OnInvoked(wxFileDialog* dialog) const;
template <>
int PickPath<wxDirDialog>::OnInvoked(wxDirDialog* dialog) const;
using PickFile = PickPath<wxFileDialog>;
using PickFolder = PickPath<wxDirDialog>;

// The first button (in tree order) under window with this label, mnemonic
// included ("&Default"); null when there is none.
wxButton* find_button(wxWindow* window, const wxString& label);

// Saves what a top-level window shows as a PNG; false on failure.
bool save_screenshot(wxWindow* window, const std::string& path);

}  // namespace kit
