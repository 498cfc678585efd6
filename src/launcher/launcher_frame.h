// The launcher's window: a book of four pages (main page, key bindings,
// graphics, aircraft size) with their controls, the menus, the preferences
// dialog and the About box.
#pragma once

#include <functional>
#include <vector>

#include <wx/frame.h>

#include "launcher/settings_model.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGenericStaticBitmap;
class wxSimplebook;
class wxSizer;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// Menu command ids.
inline constexpr int kIdKeyBindings = 6000;
inline constexpr int kIdAbout = 6001;
inline constexpr int kIdGraphics = 6002;
inline constexpr int kIdAircraftSize = 6003;

enum LauncherPage { kMainPage = 0, kKeysPage = 1, kGraphicsPage = 2, kAircraftPage = 3 };

class LauncherFrame : public wxFrame {
 public:
  LauncherFrame();
  ~LauncherFrame() override;

  void ShowPage(int page);
  void ShowMainPage();
  void FitToPage();

  void SetGroundDotControls(const GroundDotSettings& d);
  GroundDotSettings GetGroundDotSettings() const;
  void EnableGroundDotRows();
  void SetAircraftControls(const AircraftSizes& s);
  AircraftSizes GetAircraftSizes() const;

  void CheckGameFolder();
  void SaveMainSettings();
  void Play();
  void ChangeKey(int index);
  void UpdateKeyButtons();

  void ShowPreferences();
  void SetAlwaysOnTop(bool on);
  void ShowAbout();

 private:
  friend struct LauncherFrameProbe;  // the tests' view of the controls

  wxWindow* CreateMainPage(wxWindow* parent);
  wxWindow* CreateKeysPage(wxWindow* parent);
  wxWindow* CreateGraphicsPage(wxWindow* parent);
  wxWindow* CreateAircraftPage(wxWindow* parent);
  void CreateMenus();
  void FillMainPage();
  void FillWindowSizes();
  void ChooseGameFolder();
  void ChooseProgram();
  // Every message box of the frame; tests may answer in its place.
  int AskUser(const wxString& text, const wxString& caption, long style);

  wxSimplebook* book = nullptr;
  wxTextCtrl* folderText = nullptr;
  wxTextCtrl* programText = nullptr;
  wxGenericStaticBitmap* statusIcon = nullptr;
  wxStaticText* statusText = nullptr;
  wxSpinCtrl* ticksSpin = nullptr;
  wxChoice* aspectChoice = nullptr;
  wxChoice* sizeChoice = nullptr;
  wxCheckBox* fullscreenBox = nullptr;
  wxCheckBox* soundBox = nullptr;
  wxButton* playButton = nullptr;
  wxSizer* filesGrid = nullptr;  // the path rows: the status line's width before the first layout
  std::vector<wxButton*> keyButtons;
  std::vector<int> keys;
  std::vector<int> pendingKeys;
  wxCheckBox* smoothDotsBox = nullptr;
  std::vector<wxSlider*> dotSliders;
  std::vector<wxSpinCtrl*> dotSpins;
  GroundDotSettings dots;
  wxSlider* aircraftSlider = nullptr;
  wxSpinCtrl* aircraftSpin = nullptr;
  wxSlider* hitBoxSlider = nullptr;
  wxSpinCtrl* hitBoxSpin = nullptr;
  AircraftSizes sizes;
  bool alwaysOnTop = false;
  bool loading = true;
  bool closeHeld = false;  // a close was held back because the settings weren't saved
  std::function<int(const wxString&, const wxString&, long)> messageHook;
};
