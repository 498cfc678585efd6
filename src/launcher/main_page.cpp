// The main page: game files, options, Play; the folder check and the start.
#include <algorithm>
#include <filesystem>
#include <string>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/generic/statbmpg.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "launcher/game_folder.h"
#include "launcher/key_table.h"
#include "launcher/launch_request.h"
#include "launcher/launcher_frame.h"
#include "launcher/launcher_widgets.h"
#include "launcher/settings_store.h"
#include "launcher/utf8_text.h"

namespace {

// The two controls of a row that the caller still needs: the text to fill and read, the button to
// bind. The parent window owns both, so copying this struct is harmless.
struct PathRow {
  wxTextCtrl* text;
  wxButton* browse;
};

// Adds exactly two cells, the label and a nested sizer with text and button, so the grid must have
// two columns. The text has proportion 1 and takes the spare width while the button keeps its
// size. No event is bound here; CreateMainPage does that with the returned controls.
PathRow AddPathRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, const wxString& tooltip) {
  const int gap = parent->FromDIP(8);
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* text = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(parent->FromDIP(300), -1));
  text->SetToolTip(tooltip);
  row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  auto* browse = new wxButton(parent, wxID_ANY, "B&rowse...");
  row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(row, 1, wxEXPAND);
  return {text, browse};
}

}  // namespace

// Creates the controls and keeps in members those that the other methods use later. FillMainPage,
// CheckGameFolder, SaveMainSettings and Play work through these members, so they can run only
// after this. The stored values are not read here.
wxWindow* LauncherFrame::CreateMainPage(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  const int margin = FromDIP(12), gap = FromDIP(8), small = FromDIP(4);

  // Game files
  auto* files = new wxStaticBoxSizer(wxVERTICAL, page, "Game files");
  wxWindow* filesBox = files->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, gap, gap);
  grid->AddGrowableCol(1);
  PathRow folderRow = AddPathRow(
      filesBox, grid, "&Folder:",
      "The folder with the original game's files (INTRO.EXE, LM.EXE, KV.EXE and the .KSV files).");
  PathRow programRow = AddPathRow(filesBox, grid, "&Program:", "vrnh-enhanced, the game.");
  folderText = folderRow.text;
  programText = programRow.text;
  files->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
  // Kept because CheckGameFolder measures the grid's minimum width while the box has no size of
  // its own yet.
  filesGrid = grid;

  auto* status = new wxBoxSizer(wxHORIZONTAL);
  statusIcon = new wxGenericStaticBitmap(filesBox, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MENU));
  status->Add(statusIcon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, small);
  // The line keeps its height when the icon comes and goes.
  status->SetMinSize(-1, statusIcon->GetBestSize().y);
  statusText = new wxStaticText(filesBox, wxID_ANY, "");
  status->Add(statusText, 1, wxALIGN_CENTER_VERTICAL);
  files->Add(status, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
  files->Add(HintText(filesBox,
                      "The game saves its pilot roster, preferences and films in this folder,\n"
                      "so it must be writable (not under /usr or /opt)."),
             0, wxALL, gap);

  // Options
  auto* options = new wxStaticBoxSizer(wxVERTICAL, page, "Options");
  wxWindow* optionsBox = options->GetStaticBox();
  auto* optGrid = new wxFlexGridSizer(2, gap, gap);
  optGrid->Add(new wxStaticText(optionsBox, wxID_ANY, "Game &speed:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* speed = new wxBoxSizer(wxHORIZONTAL);
  // 16 only stands until FillMainPage sets the stored value.
  ticksSpin = MakeSpinCtrl(optionsBox, 64, kFrameTicksMin, kFrameTicksMax, 16);
  speed->Add(ticksSpin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  speed->Add(HintText(optionsBox, "ticks a frame: 16 = real time, lower = faster world"), 0, wxALIGN_CENTER_VERTICAL);
  optGrid->Add(speed, 0, wxALIGN_CENTER_VERTICAL);
  optGrid->Add(new wxStaticText(optionsBox, wxID_ANY, "&Aspect:"), 0, wxALIGN_CENTER_VERTICAL);
  aspectChoice = new wxChoice(optionsBox, wxID_ANY);
  // The order counts: index 0 is 4:3 and index 1 is 1:1. FillMainPage, FillWindowSizes,
  // SaveMainSettings and Play test these indices, not the texts.
  aspectChoice->Append("4:3 (as on a VGA monitor)");
  aspectChoice->Append("1:1 (square pixels)");
  optGrid->Add(aspectChoice, 0, wxALIGN_CENTER_VERTICAL);
  optGrid->Add(new wxStaticText(optionsBox, wxID_ANY, "&Window size:"), 0, wxALIGN_CENTER_VERTICAL);
  // Left empty here: the entries depend on the aspect, so FillWindowSizes makes them.
  sizeChoice = new wxChoice(optionsBox, wxID_ANY);
  optGrid->Add(sizeChoice, 0, wxALIGN_CENTER_VERTICAL);
  options->Add(optGrid, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  fullscreenBox = new wxCheckBox(optionsBox, wxID_ANY, "Start in f&ull screen (Alt+Enter switches)");
  options->Add(fullscreenBox, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  soundBox = new wxCheckBox(optionsBox, wxID_ANY, "S&ound (AdLib music and effects)");
  options->Add(soundBox, 0, wxALL, gap);

  // Buttons
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer(1);
  playButton = new wxButton(page, wxID_ANY, "&Play");
  buttons->Add(playButton, 0, wxRIGHT, gap);
  auto* close = new wxButton(page, wxID_CLOSE, "Close");
  buttons->Add(close);
  playButton->SetDefault();

  ticksSpin->SetToolTip(
      "Timer ticks (236.7 a second) per simulator frame. The simulator moves the world by a step that grows with "
      "the ticks per frame, up to a limit, so fewer ticks per frame make the world run faster than real time. 16 "
      "is about real time with the in-game TIME SCALE at normal; 8 is what the original gives on a fast PC (the "
      "world about 1.45 times too fast, the TIME SCALE slider without effect).");
  sizeChoice->SetToolTip("The window's size when the game starts. Alt+Enter switches to full screen.");
  soundBox->SetToolTip(
      "Off runs the game silently. Whatever sound device the game's install chose is played as AdLib in this "
      "version.");
  aspectChoice->SetToolTip(
      "4:3 stretches the game's 320x200 picture to a 4:3 area, as the monitors of the game's time showed it; "
      "1:1 shows it with square pixels.");

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(files, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
  sizer->Add(options, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, margin);
  page->SetSizer(sizer);

  // Runs for typed text and also for a path picked with Browse, as SetValue sends wxEVT_TEXT too.
  // While loading is set, the check is held back.
  auto recheck = [this](wxCommandEvent&) {
    if (!loading) CheckGameFolder();
  };
  folderText->Bind(wxEVT_TEXT, recheck);
  programText->Bind(wxEVT_TEXT, recheck);
  folderRow.browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseGameFolder(); });
  programRow.browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseProgram(); });
  aspectChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillWindowSizes(); });
  playButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Play(); });
  // Goes through the frame's close event, the same way as closing the window from its title bar.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  return page;
}

// Shows the stored settings in the controls. A path stored as empty appears as the default path
// itself, and SaveMainSettings turns it back to empty. ChangeValue sends no text event, so filling
// the paths starts no folder check; the status line stays as it was until CheckGameFolder is
// called.
void LauncherFrame::FillMainPage() {
  const MainSettings s = LoadMainSettings(StoredSettings());
  folderText->ChangeValue(FromUtf8(s.gameFolder.empty() ? DefaultGameFolder() : s.gameFolder));
  programText->ChangeValue(FromUtf8(s.program.empty() ? DefaultProgram() : s.program));
  ticksSpin->SetValue(s.frameTicks);
  aspectChoice->SetSelection(s.aspect43 ? 0 : 1);
  // Has to stand between its neighbours: it reads the aspect set above, and the selection below
  // needs the entries it creates.
  FillWindowSizes();
  // LoadMainSettings has clamped scale to 1..6, so the index is within 0..5.
  sizeChoice->SetSelection(s.scale - 1);
  fullscreenBox->SetValue(s.fullscreen);
  soundBox->SetValue(s.sound);
}

// Rebuilds the size list for the chosen aspect. Entry n - 1 stands for scale n, which lets the
// same index survive a change of aspect: scale 3 goes from 960 × 720 to 960 × 600. Clear drops the
// selection, so it is read before and put back after.
void LauncherFrame::FillWindowSizes() {
  const int selected = sizeChoice->GetSelection();
  // Height of one scale step at a width of 320: 200 with square pixels, 240 for 4:3 (320 * 3 / 4).
  // No selection counts as 4:3.
  const int unit = aspectChoice->GetSelection() == 1 ? 200 : 240;
  sizeChoice->Clear();
  for (int n = 1; n <= kScaleMax; ++n) sizeChoice->Append(wxString::Format(L"%d \u00D7 %d", 320 * n, unit * n));
  // Index 2 is scale 3, the same default as in MainSettings.
  sizeChoice->SetSelection(selected != wxNOT_FOUND ? selected : 2);
}

void LauncherFrame::ChooseGameFolder() {
  wxDirDialog dialog(this, "Choose the folder with the game's files", folderText->GetValue(),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // SetValue, not ChangeValue: its text event is what starts the folder check. Cancel leaves the
  // text alone.
  if (dialog.ShowModal() == wxID_OK) folderText->SetValue(dialog.GetPath());
}

void LauncherFrame::ChooseProgram() {
  // Split so that the dialog opens in the current folder with the current name filled in:
  // "/games/bin/vrnh-enhanced" gives "/games/bin" and "vrnh-enhanced".
  const std::filesystem::path current(ToUtf8(programText->GetValue()));
  wxFileDialog dialog(this, "Choose vrnh-enhanced", FromUtf8(current.parent_path().string()),
                      FromUtf8(current.filename().string()),
                      "Programs (vrnh-enhanced)|vrnh-enhanced|All files (*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_OK) programText->SetValue(dialog.GetPath());
}

// Brings the status line and the Play button in step with the path texts as they stand in the
// controls, saved or not. It runs when a text changes and at the end of each SaveMainSettings.
void LauncherFrame::CheckGameFolder() {
  const FolderStatus st = CheckFolder(ToUtf8(folderText->GetValue()), ToUtf8(programText->GetValue()));
  std::string text = st.text;
  // A write that the settings file missed is told until a later one saves.
  const bool unsaved = SettingsUnsaved();
  if (unsaved)
    text += "\nThe settings couldn't be saved in " + SettingsFile() + ": changes are lost when the launcher closes.";
  statusIcon->Show(st.iconShown || unsaved);
  // SetLabelText shows an ampersand in a path as it is, where SetLabel would take it for a
  // mnemonic. The whole text is set again each time because Wrap puts line breaks into the label.
  statusText->SetLabelText(FromUtf8(text));
  // Before the first layout the box has no width yet: the path rows' width
  // stands in for it, so a long first message does not widen the window.
  const int boxWidth = std::max(statusText->GetParent()->GetClientSize().x, filesGrid->CalcMin().x);
  // The icon's width is taken off even while it is hidden, so the wrapping does not depend on it.
  // A box 500 wide with a 16 wide icon leaves 444 at 100 % scaling.
  const int width = boxWidth - statusIcon->GetSize().x - FromDIP(40);
  if (width > 0) statusText->Wrap(width);
  playButton->Enable(st.playEnabled);
  // The new line count changes the page's height, so the layout is redone before the sizes are
  // compared below.
  playButton->GetParent()->Layout();
  // A message of more lines than the window has room for: the window grows.
  if (book->GetSelection() == kMainPage &&
      book->GetCurrentPage()->GetBestSize().y > book->GetClientSize().y)
    FitToPage();
}

// Writes the controls' values in the form that LoadMainSettings reads back. Play calls this before
// it starts the game.
void LauncherFrame::SaveMainSettings() {
  // The texts are stored absolute; "" stands for the default. A text that
  // the settings file can't hold (a line break) is not written.
  const std::string folder = ResolvePathText(ToUtf8(folderText->GetValue()));
  // A path equal to the default is stored as empty, so the setting goes on following the default
  // instead of fixing today's path.
  if (!HasControlChar(folder))
    WriteString("Game", "GameFolder", SamePath(folder, DefaultGameFolder()) ? "" : folder);
  const std::string program = ResolvePathText(ToUtf8(programText->GetValue()));
  if (!HasControlChar(program)) WriteString("Game", "Program", SamePath(program, DefaultProgram()) ? "" : program);
  WriteInt("Game", "FrameTicks", ticksSpin->GetValue());
  // The stored flag is the reverse of the index: 4:3 is index 0 and stored as 1.
  WriteInt("Game", "Aspect43", aspectChoice->GetSelection() == 1 ? 0 : 1);
  // Index 0..5 becomes scale 1..6, the reverse of FillMainPage.
  WriteInt("Game", "Scale", sizeChoice->GetSelection() + 1);
  WriteInt("Game", "Fullscreen", fullscreenBox->GetValue() ? 1 : 0);
  WriteInt("Game", "Sound", soundBox->GetValue() ? 1 : 0);
  SaveWindowPosition("Game", this);
  // Comes after the writes, so that a failed one shows in the status line at once.
  CheckGameFolder();
}

// Saves, then builds the request from the controls rather than from the stored settings: a save
// that fails does not change what the game is started with. The conversions of aspect and scale
// must match those in SaveMainSettings.
void LauncherFrame::Play() {
  SaveMainSettings();
  LaunchRequest request;
  request.program = ResolvePathText(ToUtf8(programText->GetValue()));
  request.gameFolder = ResolvePathText(ToUtf8(folderText->GetValue()));
  request.frameTicks = ticksSpin->GetValue();
  request.aspect43 = aspectChoice->GetSelection() != 1;
  request.scale = sizeChoice->GetSelection() + 1;
  request.fullscreen = fullscreenBox->GetValue();
  request.sound = soundBox->GetValue();
  // Before :: only namespaces and types are looked up, so keys:: finds the namespace although the
  // member has the same name.
  request.keysText = keys::KeysArgument(keys);
  // dots and sizes hold what was last applied on their pages; slider positions without Apply do
  // not count.
  request.dots = dots;
  request.sizes = sizes;
  std::string error;
  // LaunchGame gives its reason in error when it returns false. After a successful start Play does
  // nothing more and leaves the window open.
  if (!request.LaunchGame(error)) AskUser(FromUtf8(error), kAppName, wxOK | wxICON_ERROR);
}
