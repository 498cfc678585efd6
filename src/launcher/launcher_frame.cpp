// The frame: construction, page switching, menus, preferences, About box.
#include "launcher/launcher_frame.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "launcher/key_table.h"
#include "launcher/launcher_widgets.h"
#include "launcher/settings_store.h"

// Runs the launcher's window: it loads the stored settings, builds four pages in one book and
// switches between them. The members keys, dots and sizes hold the settings in force, while
// pendingKeys and the controls hold edits. ShowPage refills a page from the settings in force
// before showing it, so edits abandoned earlier are gone; ShowMainPage leads back. Both fit the
// frame to the new page and switch the page commands in the menu off or on.
LauncherFrame::LauncherFrame()
    : wxFrame(nullptr, wxID_ANY, kAppName, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxCLIP_CHILDREN) {
  SetIcons(MakeIconBundle());

  const StoredSettings stored;
  alwaysOnTop = LoadAlwaysOnTop(stored);
  if (alwaysOnTop) SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
  keys = keys::LoadKeys();
  pendingKeys = keys;
  dots = LoadGroundDots(stored);
  sizes = LoadAircraftSizes(stored);

  book = new wxSimplebook(this, wxID_ANY);
  // The pages must be added in the order of LauncherPage, whose values serve as page indexes.
  book->AddPage(CreateMainPage(book), "Game");
  book->AddPage(CreateKeysPage(book), "Key bindings");
  book->AddPage(CreateGraphicsPage(book), "Graphics");
  book->AddPage(CreateAircraftPage(book), "Aircraft size");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(book, 1, wxEXPAND);
  SetSizer(sizer);

  CreateMenus();
  // From here to the aircraft controls, values go into controls that the Create functions made, so
  // the pages must exist first.
  FillMainPage();
  UpdateKeyButtons();
  SetGroundDotControls(dots);
  SetAircraftControls(sizes);

  // Cleared only once the controls have their first values.
  loading = false;
  CheckGameFolder();

  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    // The game's files may have changed while another window was active, so each return to the
    // launcher checks them again.
    if (e.GetActive()) CheckGameFolder();
    e.Skip();
  });
  // Changes that can't be saved are not dropped in silence: the first close
  // whose save fails leaves the window open, the reason on the main page's
  // status line; closing again closes.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    SaveMainSettings();
    // closeHeld stays set after the first held close, so the next one passes even if saving fails
    // again. A close that can't be vetoed is never held.
    if (SettingsUnsaved() && !closeHeld && e.CanVeto()) {
      closeHeld = true;
      if (book->GetSelection() != kMainPage) ShowMainPage();
      e.Veto();
      return;
    }
    // This handler doesn't skip the event, so it must destroy the frame itself. Destroy lets
    // wxWidgets delete it when pending events are done.
    Destroy();
  });
  // Enter on a settings page presses its Apply button, as a dialog's default
  // button takes Enter; a focused button takes Enter itself. (Being the
  // frame's default item does not make a button take Enter on every
  // platform.)
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (book->GetSelection() != kMainPage && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
        e.GetModifiers() == wxMOD_NONE && !dynamic_cast<wxButton*>(FindFocus())) {
      // The search starts at the current page because the settings pages share the id wxID_APPLY.
      if (auto* apply = dynamic_cast<wxButton*>(book->GetCurrentPage()->FindWindow(wxID_APPLY))) {
        wxCommandEvent press(wxEVT_BUTTON, apply->GetId());
        press.SetEventObject(apply);
        apply->GetEventHandler()->ProcessEvent(press);
        // Returning without Skip uses up the key press, so the focused control doesn't act on it
        // too.
        return;
      }
    }
    e.Skip();
  });

  // The size comes first: centring depends on it.
  FitToPage();
  if (!RestoreWindowPosition("Game", this)) Centre(wxBOTH);
}

LauncherFrame::~LauncherFrame() = default;

void LauncherFrame::ShowPage(int page) {
  // Leaving here keeps the edits in progress, which the refill below would overwrite.
  if (book->GetSelection() == page) return;
  switch (page) {
    case kKeysPage:
      pendingKeys = keys;
      UpdateKeyButtons();
      break;
    case kGraphicsPage:
      SetGroundDotControls(dots);
      break;
    case kAircraftPage:
      SetAircraftControls(sizes);
      break;
    // The main page and unknown numbers end here; ShowMainPage is the way back to the main page.
    default:
      return;
  }
  // ChangeSelection, unlike SetSelection, sends no page-changing events.
  book->ChangeSelection(static_cast<size_t>(page));
  FitToPage();
  wxMenuBar* bar = GetMenuBar();
  for (int id : {kIdKeyBindings, kIdGraphics, kIdAircraftSize}) bar->Enable(id, false);
  wxWindow* current = book->GetPage(static_cast<size_t>(page));
  SetDefaultItem(current->FindWindow(wxID_APPLY));
  switch (page) {
    case kKeysPage:
      keyButtons.front()->SetFocus();
      break;
    case kGraphicsPage:
      smoothDotsBox->SetFocus();
      break;
    // Only the aircraft page can get here, as the first switch has returned for other numbers.
    default:
      aircraftSlider->SetFocus();
      break;
  }
}

void LauncherFrame::ShowMainPage() {
  book->ChangeSelection(kMainPage);
  CheckGameFolder();  // the status line tells of settings that weren't saved
  FitToPage();
  wxMenuBar* bar = GetMenuBar();
  for (int id : {kIdKeyBindings, kIdGraphics, kIdAircraftSize}) bar->Enable(id, true);
  SetDefaultItem(playButton);
  playButton->SetFocus();
}

void LauncherFrame::FitToPage() {
  wxWindow* page = book->GetCurrentPage();
  // Takes the best size of the current page alone, so a small page doesn't get the room of the
  // largest.
  SetClientSize(page->GetBestSize());
  Layout();
  // A page wider or taller than the last one must not grow off the display.
  const int display = wxDisplay::GetFromWindow(this);
  if (display == wxNOT_FOUND) return;
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  wxRect r = GetRect();
  // GetRight is the last column inside the rectangle, hence the + 1. On an area from 0 to 1919, a
  // frame 600 wide at x 1500 ends at 2099 and moves to 1920 - 600 = 1320. One 2000 wide would get
  // -80, and max puts it at 0 to keep its left edge in view.
  if (r.GetRight() > area.GetRight()) r.x = std::max(area.x, area.GetRight() + 1 - r.width);
  if (r.GetBottom() > area.GetBottom()) r.y = std::max(area.y, area.GetBottom() + 1 - r.height);
  if (r.GetPosition() != GetPosition()) Move(r.GetPosition());
}

void LauncherFrame::SetGroundDotControls(const GroundDotSettings& d) {
  smoothDotsBox->SetValue(d.smooth);
  for (size_t i = 0; i < kGroundDotRowCount; ++i) {
    // Each row names its field by a pointer to member, so row i of the table, dotSliders[i] and
    // dotSpins[i] must stay in step.
    const int v = d.*GroundDotRows[i].field;
    dotSliders[i]->SetValue(v);
    dotSpins[i]->SetValue(v);
  }
  EnableGroundDotRows();
}

GroundDotSettings LauncherFrame::GetGroundDotSettings() const {
  GroundDotSettings d;
  d.smooth = smoothDotsBox->GetValue();
  // Only the sliders are read: a number in a spin control counts once its slider has it too.
  for (size_t i = 0; i < kGroundDotRowCount; ++i) d.*GroundDotRows[i].field = dotSliders[i]->GetValue();
  return d;
}

void LauncherFrame::EnableGroundDotRows() {
  // Greyed rows keep their values, and GetGroundDotSettings still reads them with smooth off.
  const bool on = smoothDotsBox->GetValue();
  for (size_t i = 0; i < kGroundDotRowCount; ++i) {
    dotSliders[i]->Enable(on);
    dotSpins[i]->Enable(on);
  }
}

void LauncherFrame::SetAircraftControls(const AircraftSizes& s) {
  aircraftSlider->SetValue(s.aircraftSize);
  aircraftSpin->SetValue(s.aircraftSize);
  hitBoxSlider->SetValue(s.hitBoxSize);
  hitBoxSpin->SetValue(s.hitBoxSize);
}

AircraftSizes LauncherFrame::GetAircraftSizes() const { return {aircraftSlider->GetValue(), hitBoxSlider->GetValue()}; }

void LauncherFrame::CreateMenus() {
  auto* file = new wxMenu;
  file->Append(wxID_PREFERENCES, L"&Preferences\u2026");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit\tAlt+F4");
  auto* game = new wxMenu;
  game->Append(kIdKeyBindings, L"&Key bindings\u2026");
  game->Append(kIdGraphics, L"&Graphics\u2026");
  game->Append(kIdAircraftSize, L"&Aircraft size\u2026");
  // The About command sits in a menu of its own: a command directly on the
  // menu bar is not something every platform's menu bar offers.
  auto* help = new wxMenu;
  help->Append(kIdAbout, "A&bout");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(game, "&Game settings");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  // Close goes through the close handler, so leaving by the menu saves the settings as the
  // window's close button does.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowPreferences(); }, wxID_PREFERENCES);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowPage(kKeysPage); }, kIdKeyBindings);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowPage(kGraphicsPage); }, kIdGraphics);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowPage(kAircraftPage); }, kIdAircraftSize);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowAbout(); }, kIdAbout);
}

void LauncherFrame::ShowPreferences() {
  wxDialog dialog(this, wxID_ANY, "Preferences");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* onTop = new wxCheckBox(&dialog, wxID_ANY, "Always on &top");
  onTop->SetValue(alwaysOnTop);
  onTop->SetToolTip("Keep the launcher above other windows.");
  sizer->Add(onTop, 0, wxALL, FromDIP(12));
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             FromDIP(12));
  dialog.SetSizer(sizer);
  dialog.Fit();
  dialog.SetMinSize(wxSize(FromDIP(300), -1));
  dialog.Fit();
  dialog.CentreOnParent(wxBOTH);
  onTop->SetFocus();
  // Cancel, or OK with the box unchanged, writes nothing.
  if (dialog.ShowModal() == wxID_OK && onTop->GetValue() != alwaysOnTop) SetAlwaysOnTop(onTop->GetValue());
}

void LauncherFrame::SetAlwaysOnTop(bool on) {
  alwaysOnTop = on;
  long style = GetWindowStyleFlag();
  // Only the stay-on-top bit changes; the frame's other style bits are kept.
  SetWindowStyleFlag(on ? style | wxSTAY_ON_TOP : style & ~static_cast<long>(wxSTAY_ON_TOP));
  WriteInt("Preferences", "AlwaysOnTop", on ? 1 : 0);
  // Refreshes the status line, which also tells of a setting that couldn't be saved.
  CheckGameFolder();
}

void LauncherFrame::ShowAbout() {
  wxDialog dialog(this, wxID_ANY, wxString("About ") + kAppName);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(&dialog, wxID_ANY, DrawIconBitmap(FromDIP(32))), 0, wxRIGHT, FromDIP(12));
  auto* texts = new wxBoxSizer(wxVERTICAL);
  auto* instruction = new wxStaticText(&dialog, wxID_ANY, wxString(kAppName) + " " + kAppVersion);
  instruction->SetFont(dialog.GetFont().Bold().Scaled(1.2f));
  texts->Add(instruction, 0, wxBOTTOM, FromDIP(8));
  texts->Add(
      new wxStaticText(&dialog, wxID_ANY, "Starts vrnh-enhanced, the enhanced SDL3 port of Varnholt (Kestrom)."));
  top->Add(texts, 1);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 0, wxEXPAND | wxALL, FromDIP(12));
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
  dialog.SetSizerAndFit(sizer);
  dialog.CentreOnParent(wxBOTH);
  dialog.ShowModal();
}

int LauncherFrame::AskUser(const wxString& text, const wxString& caption, long style) {
  // A hook must answer with wxMessageBox's codes, since ChangeKey compares the result with wxYES.
  if (messageHook) return messageHook(text, caption, style);
  return wxMessageBox(text, caption, style, this);
}
