#include "kit/kit_launcher_wx.h"

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

// After the toolkit: the X headers define short names (None, Status).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kit {

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

int run_launcher_window_tests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: the window tests need one\n");
    return 1;
  }
  wxInitAllImageHandlers();
  wxTheApp->CallOnInit();
  wxTheApp->SetExitOnFrameDelete(false);
  int rc = RUN_ALL_TESTS();
  // Windows left by a failed test are destroyed with the toolkit.
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}

int run_launcher_unit_tests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxInitializer toolkit;
  return RUN_ALL_TESTS();
}

void pump_events_once() {
  // Yield runs the toolkit's own iterations (events, timers, redraws) even
  // when no event loop is running, as in a test body.
  wxTheApp->Yield(true);
  wxTheApp->ProcessIdle();
}

void pump_events(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    pump_events_once();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

void send(wxWindow* window, wxEvent& event) {
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

void click(wxButton* button) {
  wxCommandEvent e(wxEVT_BUTTON, button->GetId());
  send(button, e);
}

void toggle(wxCheckBox* box, bool value) {
  box->SetValue(value);
  wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
  e.SetInt(value ? 1 : 0);
  send(box, e);
}

void menu_command(wxFrame* frame, int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  send(frame, e);
}

wxKeyEvent key_press(int key_code, unsigned raw_key_code, int modifiers) {
  wxKeyEvent e(wxEVT_CHAR_HOOK);
  e.m_keyCode = key_code;
  e.m_rawFlags = raw_key_code;
  e.SetControlDown(modifiers & wxMOD_CONTROL);
  e.SetShiftDown(modifiers & wxMOD_SHIFT);
  e.SetAltDown(modifiers & wxMOD_ALT);
  e.SetMetaDown(modifiers & wxMOD_META);
  return e;
}

void focus(wxWindow* window) {
  wxGetTopLevelParent(window)->Raise();
  pump_events(50);
  wxUIActionSimulator().MouseMove(window->GetScreenRect().GetPosition() + wxPoint(4, 4));
  window->SetFocus();
  pump_events(50);
}

void type_keys(const std::string& text) {
  wxUIActionSimulator().Text(text.c_str());
  pump_events(100);
}

void press_key(int key_code, int modifiers) {
  wxUIActionSimulator().Char(key_code, modifiers);
  pump_events(100);
}

namespace {

wxDialog* ShownModalDialog() {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d && d->IsModal()) return d;
  }
  return nullptr;
}

// Cancels a dialog that is still open when it fires.
class DialogDeadline : public wxTimer {
 public:
  explicit DialogDeadline(wxDialog* d) : dialog_(d) {}
  void Notify() override {
    if (ShownModalDialog() == dialog_) {
      ADD_FAILURE() << "the dialog was left open";
      dialog_->EndModal(wxID_CANCEL);
    }
    wxTheApp->ScheduleForDestruction(this);  // deleted once its notification is over
  }

 private:
  wxDialog* dialog_;
};

// Looks for the dialog at every tick of a timer; gives up after a few seconds.
class DialogWatcher : public wxTimer {
 public:
  DialogWatcher(std::function<void(wxDialog*)> fn, int wait_ms) : fn_(std::move(fn)), wait_ms_(wait_ms) {}
  void Notify() override {
    if (wxDialog* d = ShownModalDialog()) {
      Stop();
      // Run outside the timer's own notification: fn may pump events, and
      // this watcher is gone by then.
      wxTheApp->CallAfter([fn = std::move(fn_), wait_ms = wait_ms_, d] {
        fn(d);
        if (wait_ms > 0 && ShownModalDialog() == d) {
          (new DialogDeadline(d))->StartOnce(wait_ms);
        } else if (ShownModalDialog() == d) {
          ADD_FAILURE() << "the dialog was left open";
          d->EndModal(wxID_CANCEL);
        }
      });
      wxTheApp->ScheduleForDestruction(this);
      return;
    }
    if (++ticks_ > 300) {
      Stop();
      ADD_FAILURE() << "no dialog showed";
      wxTheApp->ScheduleForDestruction(this);
    }
  }

 private:
  std::function<void(wxDialog*)> fn_;
  int wait_ms_;
  int ticks_ = 0;
};

}  // namespace

void when_dialog_shows(std::function<void(wxDialog*)> fn, int wait_ms) {
  auto* watcher = new DialogWatcher(std::move(fn), wait_ms);
  watcher->Start(10);
}

int ModalHook::Enter(wxDialog* dialog) {
  const int answer = wxTestingModalHook::Enter(dialog);
  // Shown, it would wait for a user who is not there.
  return answer == wxID_NONE ? wxID_CANCEL : answer;
}

void ModalHook::ReportFailure(const wxString& msg) {
  ADD_FAILURE_AT(file_ ? file_ : __FILE__, line_) << msg.utf8_str().data();
}

namespace {

// Handles events until done() holds, for a few seconds at most.
bool pump_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pump_events_once();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

#if defined(__WXGTK__)
// The folder a GTK file chooser shows, through the toolkit's library that
// the process has loaded anyway (one call does not need its headers).
std::string chooser_folder(wxWindow* chooser) {
  using GetFolder = char* (*)(void*);
  using Free = void (*)(void*);
  static const auto get = reinterpret_cast<GetFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
  static const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
  if (!get || !release) return "";
  char* folder = get(chooser->GetHandle());
  std::string text = folder ? folder : "";
  release(folder);
  return text;
}
#endif

}  // namespace

template <>
int PickPath<wxFileDialog>::OnInvoked(wxFileDialog* dialog) const {
  if (start_)
    *start_ = {std::string(dialog->GetMessage().utf8_str()), std::string(dialog->GetDirectory().utf8_str()),
               std::string(dialog->GetFilename().utf8_str()), dialog->GetWindowStyle()};
  if (answer_ != wxID_OK) return answer_;
  const wxString path = wxString::FromUTF8(path_.c_str());
  dialog->SetPath(path);
  // A GTK chooser selects the file once it has read the folder.
  if (!pump_until([&] { return dialog->GetPath() == path; })) {
    ADD_FAILURE() << "the file dialog did not take " << path_;
    return wxID_CANCEL;
  }
  return answer_;
}

template <>
int PickPath<wxDirDialog>::OnInvoked(wxDirDialog* dialog) const {
  if (start_) *start_ = {std::string(dialog->GetMessage().utf8_str()), "", "", dialog->GetWindowStyle()};
  if (answer_ != wxID_OK) return answer_;
  dialog->SetPath(wxString::FromUTF8(path_.c_str()));
#if defined(__WXGTK__)
  // The GTK chooser goes to the folder once it has looked it up; its OK
  // button then hands the folder it shows to the dialog.
  if (!pump_until([&] { return chooser_folder(dialog) == path_; })) {
    ADD_FAILURE() << "the folder dialog did not go to " << path_;
    return wxID_CANCEL;
  }
  dialog->GTKOnAccept();
#endif
  return answer_;
}

wxButton* find_button(wxWindow* window, const wxString& label) {
  if (auto* b = dynamic_cast<wxButton*>(window); b && b->GetLabel() == label) return b;
  for (wxWindow* child : window->GetChildren())
    if (wxButton* b = find_button(child, label)) return b;
  return nullptr;
}

bool save_screenshot(wxWindow* window, const std::string& path) {
  window->Raise();
  window->Update();
  pump_events(200);
  // Read back from the X server what the window shows.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes screen;
  XGetWindowAttributes(display, root, &screen);
  const wxRect r = window->GetScreenRect().Intersect(wxRect(0, 0, screen.width, screen.height));
  bool ok = false;
  if (!r.IsEmpty()) {
    if (XImage* shot = XGetImage(display, root, r.x, r.y, static_cast<unsigned>(r.width),
                                 static_cast<unsigned>(r.height), AllPlanes, ZPixmap)) {
      wxImage image(r.width, r.height);
      for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
          const unsigned long px = XGetPixel(shot, x, y);
          auto channel = [px](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
              mask >>= 1;
              ++shift;
            }
            return static_cast<unsigned char>(((px >> shift) & mask) * 255 / (mask ? mask : 1));
          };
          image.SetRGB(x, y, channel(shot->red_mask), channel(shot->green_mask), channel(shot->blue_mask));
        }
      }
      XDestroyImage(shot);
      ok = image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    }
  }
  XCloseDisplay(display);
  return ok;
}

}  // namespace kit
