// The launcher in a real window (run under a virtual X server): its pages,
// menus, dialogs, the key capture and Play. Screenshots of every page and
// dialog are saved for a look.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/uiaction.h>

#include "kit/kit_launcher.h"
#include "kit/kit_launcher_wx.h"
#include "launcher/game_folder.h"
#include "launcher/key_dialog.h"
#include "launcher/key_table.h"
#include "launcher/settings_store.h"

namespace fs = std::filesystem;

namespace {

// The conversion doesn't depend on the locale, so the result can be compared with file contents
// and paths, which are UTF-8 as well.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The status line as one line: it is wrapped to the window's width.
std::string StatusLine(wxStaticText* t) {
  // Where the text breaks depends on the font and the window's width. Turning breaks back into
  // blanks lets tests compare whole sentences.
  std::string s = Utf8(t->GetLabelText());
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

// Every static text of a window's tree, in tree order.
void CollectTexts(wxWindow* w, std::vector<std::string>* out) {
  // A window is visited before its children, and children in their creation order, so a test can
  // compare the list with the texts as they stand in the dialog.
  if (auto* t = dynamic_cast<wxStaticText*>(w)) out->push_back(Utf8(t->GetLabelText()));
  for (wxWindow* child : w->GetChildren()) CollectTexts(child, out);
}

// The search goes depth first and counts the window itself, so the first match in tree order wins.
// It returns null when nothing matches.
template <class T>
T* FindChild(wxWindow* w) {
  if (auto* t = dynamic_cast<T*>(w)) return t;
  for (wxWindow* child : w->GetChildren())
    if (T* t = FindChild<T>(child)) return t;
  return nullptr;
}

void PumpOnce() { kit::pump_events_once(); }

// The first button after a control among its siblings: a path box's Browse.
wxButton* ButtonAfter(wxWindow* box) {
  // The flag is set after the test for a button, so the search starts with the sibling behind the
  // box. With a label, the box and a button, the loop passes the first two and returns the third.
  bool past = false;
  for (wxWindow* w : box->GetParent()->GetChildren()) {
    if (past)
      if (auto* b = dynamic_cast<wxButton*>(w)) return b;
    past = past || w == box;
  }
  return nullptr;
}

// The area that the displays of the test's screen cover together.
wxRect AllDisplays() {
  // The rectangle starts empty, and Union ignores an empty rectangle, so the origin isn't drawn in
  // when no display covers it.
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  return all;
}

class RealWindowLauncher : public testing::Test {
 protected:
  void SetUp() override { ForgetSettingsStore(); }
  void TearDown() override {
    // Destroy on a top-level window may delete it later, from the event loop. Events are pumped
    // before the store is dropped so that a frame on its way out doesn't outlive the test. A test
    // that closes its frame must set the pointer to null, or it would be destroyed twice.
    if (frame) frame->Destroy();
    kit::pump_events(20);
    ForgetSettingsStore();
  }
  void PlantIni(const std::string& ini) { config.write("Varnholt Enhanced/settings.ini", ini); }
  // The game folder and the stand-in program, as stored by an earlier run.
  void PlantGoodSetup(const std::string& more = "") {
    // The extra text continues the [Game] group, so it may begin with further game keys before it
    // opens a group of its own.
    PlantIni("[Game]\nGameFolder=" + folder + "\nProgram=" + program + "\n" + more);
  }
  std::string Ini() const { return config.read("Varnholt Enhanced/settings.ini"); }
  void Open() {
    // The frame belongs to wxWidgets once created: it goes away through Close or Destroy, never
    // through delete.
    frame = new LauncherFrame;
    frame->Show();
    kit::pump_events(100);
  }
  LauncherFrameProbe Probe() const { return LauncherFrameProbe(frame); }
  wxMenuBar* Menu() const { return frame->GetMenuBar(); }
  wxWindow* Page(int i) const { return Probe().book()->GetPage(static_cast<size_t>(i)); }
  // The search is limited to one page because the settings pages reuse the standard Apply and
  // Cancel ids. It gives null if the page has no such button.
  wxButton* PageButton(int page, int id) const { return dynamic_cast<wxButton*>(Page(page)->FindWindow(id)); }
  // The window has the page's best size (the platform's menu bar may take a
  // pixel or two more than announced).
  void ExpectFitsPage(int page) const {
    // The width must match exactly, so a page neither leaves a gap nor gets cut when the window is
    // resized for it.
    const wxSize client = frame->GetClientSize(), best = Page(page)->GetBestSize();
    EXPECT_EQ(client.x, best.x) << page;
    EXPECT_NEAR(client.y, best.y, 4) << page;
  }
  void Shot(wxWindow* w, const std::string& name) {
    // The folder for the pictures is created on demand, as the first test to save one can't know
    // whether another has run.
    fs::create_directories(VRNH_LAUNCHER_SHOTS);
    EXPECT_TRUE(kit::save_screenshot(w, std::string(VRNH_LAUNCHER_SHOTS) + "/" + name + ".png")) << name;
  }

  // These two come first because the initialisers below use them: the settings path needs config,
  // and the planted folder and program need games.
  kit::TempDir config, games;
  kit::EnvOverride xdg{"XDG_CONFIG_HOME", config.str().c_str()};
  std::string folder = kit::plant_game_folder(games, "My Game", kit::kCdRom12, true);
  std::string program = kit::plant_stand_in_game(games, "stand in/vrnh-enhanced");
  LauncherFrame* frame = nullptr;
};

}  // namespace

TEST_F(RealWindowLauncher, FirstStartOpensOnTheMainPage) {
  Open();
  const LauncherFrameProbe p = Probe();
  EXPECT_EQ(frame->GetTitle(), "Varnholt Enhanced");
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(Utf8(p.folderText()->GetValue()), DefaultGameFolder());
  EXPECT_EQ(Utf8(p.programText()->GetValue()), DefaultProgram());
  // With nothing stored, the default folder is checked like a typed one, and its problem is shown
  // at once.
  EXPECT_EQ(StatusLine(p.statusText()), "This folder needs the game's files: INTRO.EXE is missing.");
  EXPECT_TRUE(p.statusIcon()->IsShown());
  EXPECT_FALSE(p.playButton()->IsEnabled());
  EXPECT_EQ(p.ticksSpin()->GetValue(), 16);
  EXPECT_EQ(p.aspectChoice()->GetSelection(), 0);
  // The row is the scale minus one, so the default scale 3 is row 2. At 4:3 each step adds 320 by
  // 240, which makes 960 by 720.
  EXPECT_EQ(p.sizeChoice()->GetSelection(), 2);
  EXPECT_EQ(p.sizeChoice()->GetString(2), L"960 \u00D7 720");
  EXPECT_FALSE(p.fullscreenBox()->GetValue());
  EXPECT_TRUE(p.soundBox()->GetValue());
  for (int id : {kIdKeyBindings, kIdGraphics, kIdAircraftSize, kIdAbout, int(wxID_PREFERENCES), int(wxID_EXIT)})
    EXPECT_TRUE(Menu()->IsEnabled(id)) << id;
  // Starting writes nothing.
  EXPECT_TRUE(fs::is_directory(config.path() / "Varnholt Enhanced"));
  EXPECT_FALSE(fs::exists(config.path() / "Varnholt Enhanced/settings.ini"));
}

TEST_F(RealWindowLauncher, GoodFolderAndProgramEnablePlay) {
  // The setup has to be planted before the window opens, because the boxes are filled from the
  // store at start.
  PlantGoodSetup();
  Open();
  const LauncherFrameProbe p = Probe();
  EXPECT_EQ(StatusLine(p.statusText()), "Found the game's files.");
  EXPECT_FALSE(p.statusIcon()->IsShown());
  EXPECT_TRUE(p.playButton()->IsEnabled());
  Shot(frame, "main-page");
  // Typing re-checks at each change.
  p.programText()->SetValue(program + "x");
  EXPECT_EQ(StatusLine(p.statusText()), "vrnh-enhancedx isn't there.");
  EXPECT_TRUE(p.statusIcon()->IsShown());
  EXPECT_FALSE(p.playButton()->IsEnabled());
  p.folderText()->SetValue(games.str());
  // Both boxes are wrong now, and the folder's problem is the one shown: the program is reported
  // only when the folder is in order.
  EXPECT_EQ(StatusLine(p.statusText()), "This folder needs the game's files: INTRO.EXE is missing.");
  // A long diagnosis is wrapped, and the window makes room for it.
  const int width = frame->GetSize().x;
  // The folder combines values of two different sets, so the check recognises each but finds that
  // they don't belong together, which gives a text too long for one line.
  const std::string mixed =
      kit::plant_game_folder(games, "mixed", {kit::kFloppy10.intro, kit::kCdRom12.lm, -1}, false, {"KV.EXE"});
  kit::plant_sized_file(games, "mixed/KV.EXE", 7);
  p.folderText()->SetValue(mixed);
  EXPECT_TRUE(StatusLine(p.statusText()).starts_with("The folder mixes files")) << StatusLine(p.statusText());
  // Here the raw label is read, not the joined line, because a line break in it is the proof of
  // wrapping.
  EXPECT_GT(p.statusText()->GetLabelText().Freq('\n'), 0);
  // The window may grow in height only; a width that followed the text would make it jump with
  // each message.
  EXPECT_EQ(frame->GetSize().x, width);
  EXPECT_LE(Page(kMainPage)->GetBestSize().y, frame->GetClientSize().y);
  kit::pump_events(50);
  Shot(frame, "main-page-problem");
}

TEST_F(RealWindowLauncher, EachSettingsPageGreysTheGameSettingsMenu) {
  PlantGoodSetup();
  Open();
  const LauncherFrameProbe p = Probe();
  const std::pair<int, int> pages[] = {{kIdKeyBindings, kKeysPage}, {kIdGraphics, kGraphicsPage},
                                       {kIdAircraftSize, kAircraftPage}};
  // The page constants index this array, so the empty first name holds the main page's place.
  const char* names[] = {"", "keys-page", "graphics-page", "aircraft-page"};
  for (auto [command, page] : pages) {
    kit::menu_command(frame, command);
    kit::pump_events(50);
    EXPECT_EQ(p.book()->GetSelection(), page);
    for (int id : {kIdKeyBindings, kIdGraphics, kIdAircraftSize}) EXPECT_FALSE(Menu()->IsEnabled(id)) << page;
    for (int id : {kIdAbout, int(wxID_PREFERENCES), int(wxID_EXIT)}) EXPECT_TRUE(Menu()->IsEnabled(id)) << page;
    // The default button follows the page, which is what makes Enter mean Apply here and Play on
    // the main page.
    EXPECT_EQ(frame->GetDefaultItem(), PageButton(page, wxID_APPLY));
    ExpectFitsPage(page);
    // A wider page does not grow off the display.
    EXPECT_TRUE(AllDisplays().Contains(frame->GetRect())) << page;
    Shot(frame, names[page]);
    // Leaving with Cancel must undo the whole switch: the menu entries, the default button and the
    // window's size.
    kit::click(PageButton(page, wxID_CANCEL));
    EXPECT_EQ(p.book()->GetSelection(), kMainPage);
    for (int id : {kIdKeyBindings, kIdGraphics, kIdAircraftSize}) EXPECT_TRUE(Menu()->IsEnabled(id)) << page;
    EXPECT_EQ(frame->GetDefaultItem(), p.playButton());
    ExpectFitsPage(kMainPage);
  }
  // Nothing was applied, so nothing was written.
  EXPECT_EQ(Ini(), "[Game]\nGameFolder=" + folder + "\nProgram=" + program + "\n");
}

TEST_F(RealWindowLauncher, GraphicsPageClampsCancelsAndApplies) {
  // Both values lie outside their limits, 1..64 and 10..400, so the controls must open at 64 and
  // 10.
  PlantIni("[Graphics]\nGroundDotsRange=100\nGroundDotsSize=5\n");
  Open();
  const LauncherFrameProbe p = Probe();
  frame->ShowPage(kGraphicsPage);
  // Rows in page order: range is row 0, size row 7.
  EXPECT_EQ(p.dotSliders()[0]->GetValue(), 64);
  EXPECT_EQ(p.dotSpins()[0]->GetValue(), 64);
  EXPECT_EQ(p.dotSliders()[7]->GetValue(), 10);
  // Slider steps follow the page steps: altitude 1000/100, full size 1024/102.
  EXPECT_EQ(p.dotSliders()[6]->GetPageSize(), 1000);
  EXPECT_EQ(p.dotSliders()[6]->GetLineSize(), 100);
  // A line step is a tenth of the page step in whole numbers, so 1024 / 10 gives 102.
  EXPECT_EQ(p.dotSliders()[8]->GetLineSize(), 102);
  EXPECT_EQ(p.dotSliders()[0]->GetLineSize(), 1);

  // An edit and Cancel: the page shows the stored values again.
  p.dotSliders()[1]->SetValue(5);
  kit::click(PageButton(kGraphicsPage, wxID_CANCEL));
  frame->ShowPage(kGraphicsPage);
  EXPECT_EQ(p.dotSliders()[1]->GetValue(), 60);

  // Off greys every row; Apply still writes the values, clamped.
  kit::toggle(p.smoothDotsBox(), false);
  for (size_t i = 0; i < p.dotSliders().size(); ++i) {
    EXPECT_FALSE(p.dotSliders()[i]->IsEnabled()) << i;
    EXPECT_FALSE(p.dotSpins()[i]->IsEnabled()) << i;
  }
  kit::click(PageButton(kGraphicsPage, wxID_APPLY));
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_FALSE(p.dots().smooth);
  EXPECT_EQ(p.dots().range, 64);
  // The two planted keys keep their places with clamped values, 100 having become 64 and 5 having
  // become 10. Keys that were absent follow behind them.
  EXPECT_NE(Ini().find("GroundDotsRange=64\nGroundDotsSize=10\nSmoothGroundDots=0\nGroundDotsFade=60\n"),
            std::string::npos)
      << Ini();

  // Default, then Apply: the defaults in page order.
  frame->ShowPage(kGraphicsPage);
  // Smoothing was stored as off, so the page opens with its rows grey.
  EXPECT_FALSE(p.dotSliders()[0]->IsEnabled());
  wxButton* defaults = kit::find_button(Page(kGraphicsPage), "&Default");
  ASSERT_TRUE(defaults);
  kit::click(defaults);
  // Default ticks the smoothing box again, and the rows must follow at once, before Apply stores
  // anything.
  EXPECT_TRUE(p.dotSliders()[0]->IsEnabled());
  kit::click(PageButton(kGraphicsPage, wxID_APPLY));
  EXPECT_EQ(p.dots(), GroundDotSettings());
  // Keys that were in the file keep their lines; the others follow in write order.
  EXPECT_EQ(Ini(),
            "[Graphics]\nGroundDotsRange=12\nGroundDotsSize=100\nSmoothGroundDots=1\nGroundDotsFade=60\n"
            "GroundDotsSpeckle=3\nGroundDotsFarBrightness=60\nGroundDotsFarDensity=2\nGroundDotsMaxCoverage=8\n"
            "GroundDotsAltitude=8000\nGroundDotsFullSizeFrom=4096\nGroundDotsNearSize=25\nGroundDotsEdgeSize=35\n"
            "GroundDotsScatter=40\n");
}

TEST_F(RealWindowLauncher, AircraftPageRowsStayInStep) {
  Open();
  const LauncherFrameProbe p = Probe();
  frame->ShowPage(kAircraftPage);
  EXPECT_EQ(p.aircraftSlider()->GetValue(), 100);
  p.aircraftSlider()->SetValue(40);
  // Setting a slider from code sends no event, so the test builds the one that a user's drag would
  // cause. The spin control follows through that handler.
  wxCommandEvent slid(wxEVT_SLIDER, p.aircraftSlider()->GetId());
  slid.SetInt(40);
  kit::send(p.aircraftSlider(), slid);
  EXPECT_EQ(p.aircraftSpin()->GetValue(), 40);

  // Default then Cancel: nothing stored.
  wxButton* defaults = kit::find_button(Page(kAircraftPage), "&Default");
  ASSERT_TRUE(defaults);
  // Default changes the controls only, so Cancel can still drop it.
  kit::click(defaults);
  EXPECT_EQ(p.hitBoxSlider()->GetValue(), 100);
  kit::click(PageButton(kAircraftPage, wxID_CANCEL));
  EXPECT_FALSE(fs::exists(config.path() / "Varnholt Enhanced/settings.ini"));

  frame->ShowPage(kAircraftPage);
  // The sliders are moved without sending an event, and Apply must still store what they hold.
  p.aircraftSlider()->SetValue(10);
  p.hitBoxSlider()->SetValue(400);
  kit::click(PageButton(kAircraftPage, wxID_APPLY));
  EXPECT_EQ(p.sizes(), (AircraftSizes{10, 400}));
  EXPECT_EQ(Ini(), "[Aircraft]\nAircraftSize=10\nHitBoxSize=400\n");
}

TEST_F(RealWindowLauncher, TypedNumbersAreStoredClamped) {
  Open();
  const LauncherFrameProbe p = Probe();
  // Typed key by key, every prefix on the way ("5", "50", "500" for the
  // hit box of 10..400); Enter in the spin control applies the page.
  frame->ShowPage(kAircraftPage);
  // Typing passes through values below the minimum. Were the "4" of "42" raised to 10 at once, the
  // next digit could make 102, which ends at 100 instead of 42. So correcting a value must wait
  // while the number is incomplete.
  for (auto [spin, text] : {std::pair{p.aircraftSpin(), "42"}, {p.hitBoxSpin(), "500"}}) {
    kit::focus(spin);
    kit::press_key('A', wxMOD_CONTROL);  // the whole old text
    kit::type_keys(text);
  }
  EXPECT_EQ(p.aircraftSlider()->GetValue(), 42);
  // The slider has no position for 500 and stands at its limit of 400 before the page is applied.
  EXPECT_EQ(p.hitBoxSlider()->GetValue(), 400);
  // Enter comes straight after the last digit, with the focus still in the spin control, so
  // applying must take the typed text into account.
  kit::press_key(WXK_RETURN);
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(p.sizes(), (AircraftSizes{42, 400}));
  EXPECT_EQ(Ini(), "[Aircraft]\nAircraftSize=42\nHitBoxSize=400\n");

  // Altitude (row 6, 0..30000): 40000 is its highest.
  frame->ShowPage(kGraphicsPage);
  kit::focus(p.dotSpins()[6]);
  kit::press_key('A', wxMOD_CONTROL);
  kit::type_keys("40000");
  kit::press_key(WXK_RETURN);
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  // The number is cut to 30000 before it is stored, so the settings in memory and the file agree.
  EXPECT_EQ(p.dots().altitude, 30000);
  EXPECT_NE(Ini().find("GroundDotsAltitude=30000\n"), std::string::npos) << Ini();
}

TEST_F(RealWindowLauncher, EnterAppliesASettingsPage) {
  PlantGoodSetup();  // Play can start the stand-in: Enter must not reach it
  Open();
  const LauncherFrameProbe p = Probe();
  // Each page as it opens, with the focus on its first control.
  frame->ShowPage(kGraphicsPage);
  // The change marks the page, so the stored 20 afterwards shows that Enter applied it and didn't
  // merely leave it.
  p.dotSliders()[0]->SetValue(20);
  kit::focus(p.smoothDotsBox());
  kit::press_key(WXK_RETURN);
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(p.dots().range, 20);
  EXPECT_TRUE(p.dots().smooth);  // the check box was not toggled
  frame->ShowPage(kAircraftPage);
  p.aircraftSlider()->SetValue(30);
  kit::focus(p.aircraftSlider());
  // The key pad's Enter has a key code of its own and has to be handled as well.
  kit::press_key(WXK_NUMPAD_ENTER);
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(p.sizes().aircraftSize, 30);
  // A focused button takes Enter itself.
  frame->ShowPage(kAircraftPage);
  p.aircraftSlider()->SetValue(50);
  // With Cancel focused, Enter must drop the 50, so the size stays at the 30 applied before.
  kit::focus(PageButton(kAircraftPage, wxID_CANCEL));
  kit::press_key(WXK_RETURN);
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(p.sizes().aircraftSize, 30);
  kit::pump_events(200);
  EXPECT_FALSE(fs::exists(program + ".cwd"));
}

TEST_F(RealWindowLauncher, EveryPageFitsASmallScreen) {
  // A 1366 x 768 screen less a task bar of 40 pixels, and a title bar of up
  // to 40 pixels over the window (there is none on the test's display).
  const wxSize room(1366, 768 - 40 - 40);
  Open();
  for (int page : {kKeysPage, kGraphicsPage, kAircraftPage, kMainPage}) {
    // The main page has its own call, because going back to it is a different step from opening a
    // settings page.
    if (page == kMainPage)
      frame->ShowMainPage();
    else
      frame->ShowPage(page);
    const wxSize size = frame->GetSize();
    EXPECT_LE(size.x, room.x) << page;
    EXPECT_LE(size.y, room.y) << page;
    // The page's buttons are inside the window.
    wxButton* last = PageButton(page, page == kMainPage ? wxID_CLOSE : wxID_CANCEL);
    EXPECT_TRUE(frame->GetScreenRect().Contains(last->GetScreenRect())) << page;
  }
}

TEST_F(RealWindowLauncher, KeyCaptureTurnsPressesIntoKeyCodes) {
  Open();
  // Shift alone shows nothing; Shift+F gives 1021h.
  kit::when_dialog_shows([](wxDialog* d) {
    auto* dialog = dynamic_cast<keys::KeyDialog*>(d);
    ASSERT_TRUE(dialog);
    // A modifier is also a key press of its own. The dialog has to wait for the key that follows,
    // or no combination could ever be entered.
    wxKeyEvent shift = kit::key_press(WXK_SHIFT, 50, wxMOD_SHIFT);
    kit::send(dialog, shift);
    EXPECT_EQ(Utf8(dialog->Message()), "");
    wxKeyEvent f = kit::key_press('F', 41, wxMOD_SHIFT);
    kit::send(dialog, f);
  });
  // AskKey blocks until its dialog closes, so whatever acts on the dialog has to be registered
  // before this call.
  EXPECT_EQ(keys::AskKey(frame, "Flaps up"), 0x1021);

  // Refused keys say why and the dialog waits; Esc alone cancels.
  std::vector<std::string> messages;
  // The list is captured by reference, which holds because the dialog is over before AskKey
  // returns.
  kit::when_dialog_shows([this, &messages](wxDialog* d) {
    auto* dialog = dynamic_cast<keys::KeyDialog*>(d);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(d->GetTitle(), "Press new key");
    for (wxKeyEvent press : {kit::key_press(WXK_ESCAPE, 9, wxMOD_CONTROL), kit::key_press(WXK_PRINT, 107),
                             kit::key_press(WXK_RETURN, 36), kit::key_press(WXK_TAB, 23)}) {
      kit::send(dialog, press);
      messages.push_back(Utf8(dialog->Message()));
      // A refused key must leave the dialog open, so the user can try another without starting
      // again.
      EXPECT_TRUE(dialog->IsModal());
    }
    kit::pump_events(50);
    Shot(dialog, "key-dialog");
    // Without a modifier Esc cancels, while Ctrl+Esc above was refused with a message. The
    // modifiers have to be looked at before the key is taken as a cancel.
    wxKeyEvent esc = kit::key_press(WXK_ESCAPE, 9);
    kit::send(dialog, esc);
  });
  EXPECT_EQ(keys::AskKey(frame, "Guns"), -1);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Ctrl+Esc: Esc keeps its job in the game (end the mission, cancel).",
                          "The game can't use that key.",
                          "Enter: Enter keeps its job in the game (look around, OK).",
                          "Tab: Tab keeps its job in the game.",
                      }));

  // No key gives 0; the Cancel button -1.
  kit::when_dialog_shows([](wxDialog* d) {
    auto* noKey = kit::find_button(d, "&No key");
    ASSERT_TRUE(noKey);
    kit::click(noKey);
  });
  // The results 0 and -1 must be kept apart: 0 takes the key away from the action, while -1 leaves
  // its binding as it was.
  EXPECT_EQ(keys::AskKey(frame, "Map"), 0);
  kit::when_dialog_shows([](wxDialog* d) { kit::click(dynamic_cast<wxButton*>(d->FindWindow(wxID_CANCEL))); });
  EXPECT_EQ(keys::AskKey(frame, "Map"), -1);
}

TEST_F(RealWindowLauncher, KeyPressesThroughTheXServer) {
  Open();
  // Real key events from the X server's test extension: the physical key
  // codes come from the server's keyboard map.
  kit::when_dialog_shows([](wxDialog* d) {
    // The simulated input goes to whatever window has the focus, so the dialog is raised and
    // focused, and events are pumped until that has taken effect.
    d->Raise();
    d->SetFocus();
    kit::pump_events(100);
    wxUIActionSimulator sim;
    sim.Char('f', wxMOD_SHIFT);
  }, 5000);
  EXPECT_EQ(keys::AskKey(frame, "Flaps up"), 0x1021);
}

TEST_F(RealWindowLauncher, KeyBindingsPageMovesAKey) {
  Open();
  const LauncherFrameProbe p = Probe();
  frame->ShowPage(kKeysPage);
  EXPECT_EQ(p.keyButtons()[0]->GetLabel(), "Up");
  EXPECT_EQ(p.keyButtons()[0]->GetToolTipText(), "Stick forward (nose down): Up. Click to change it.");
  // Bold marks a binding that differs from its default, so an untouched button must not have it.
  EXPECT_FALSE(p.keyButtons()[0]->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);

  std::vector<std::string> questions;
  // Message boxes are answered with Yes and their texts collected, as a real one would block the
  // test.
  p.answerMessages(wxYES, &questions);
  const int up = keys::FindAction("throttle_up"), guns = keys::FindAction("guns");
  kit::when_dialog_shows([](wxDialog* d) {
    // The physical code 65 less 8 is 57, which is 0x39, the value expected below. The F key
    // follows the same step: 41 less 8 is 33, or 0x21.
    wxKeyEvent space = kit::key_press(' ', 65);
    kit::send(d, space);
  });
  kit::click(p.keyButtons()[static_cast<size_t>(up)]);
  EXPECT_EQ(questions,
            std::vector<std::string>{
                "Space is already the key for Guns.\n\nUse it for Throttle up instead? Guns will have no key."});
  // A key serves one action at a time: Yes gives Space to the throttle and leaves the guns with 0,
  // shown as "(none)".
  EXPECT_EQ(p.pendingKeys()[static_cast<size_t>(up)], 0x39);
  EXPECT_EQ(p.pendingKeys()[static_cast<size_t>(guns)], 0);
  EXPECT_EQ(p.keyButtons()[static_cast<size_t>(guns)]->GetLabel(), "(none)");
  EXPECT_TRUE(p.keyButtons()[static_cast<size_t>(guns)]->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
  // The page edits a pending copy, which is what lets Cancel drop the changes.
  EXPECT_EQ(p.keys(), keys::DefaultKeys());  // not applied yet
  kit::pump_events(50);
  Shot(frame, "keys-page-changed");

  kit::click(PageButton(kKeysPage, wxID_APPLY));
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(p.keys()[static_cast<size_t>(up)], 0x39);
  const std::string ini = Ini();
  // The file holds key codes in decimal, so 0x39 is stored as 57. Bindings still at their
  // defaults, such as this one, are written too, whereas the command line names just the changed
  // ones.
  EXPECT_NE(ini.find("[Keys]\nstick_forward=328\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("throttle_up=57\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("guns=0\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("wireframes=24610\n"), std::string::npos) << ini;
}

TEST_F(RealWindowLauncher, PlayStartsTheGameWithItsCommandLine) {
  // The first key continues the [Game] group. The stored 8241 is 0x2031, the form in which it
  // appears on the command line further down.
  PlantGoodSetup("Sound=0\n[Keys]\nflaps_up=0\nbail_out=8241\n[Aircraft]\nHitBoxSize=400\n");
  // A variable of the test's own shows that the launcher's environment is passed on, and not a
  // fixed selection of it.
  kit::EnvOverride marker("VRNH_LAUNCHER_MARKER", "launcher's own");
  kit::EnvOverride audio("SDL_AUDIO_DRIVER", "pulse");
  Open();
  const LauncherFrameProbe p = Probe();
  ASSERT_TRUE(p.playButton()->IsEnabled());
  kit::click(p.playButton());
  kit::StandInRun run;
  // The wait has a limit and pumps events meanwhile. Without a result the checks below would
  // compare nothing, so the test stops here.
  ASSERT_TRUE(kit::read_stand_in_run(program, &run, 10000, PumpOnce));
  EXPECT_EQ(run.program, program);
  // These are the arguments after the program's name, so the list is one element shorter than the
  // request's vector. Sizes come before the keys, and the plane size is absent because it is 100.
  EXPECT_EQ(run.args, (std::vector<std::string>{
                          "--game-dir", folder, "--scale", "3", "--aspect", "4:3", "--frame-ticks", "16",
                          "--dots-range", "12", "--dots-alt", "8000", "--dots-size", "100", "--dots-full", "4096",
                          "--dots-near", "25", "--dots-scatter", "40", "--dots-far", "2", "--dots-fade", "60",
                          "--dots-speckle", "3", "--dots-far-bright", "60", "--dots-edge", "35", "--dots-cover",
                          "8", "--hitbox-size", "400", "--keys", "flaps_up=0x0,bail_out=0x2031"}));
  // The temporary folder may be reached through a link, while a process reports its real folder,
  // so the expected path is resolved first.
  EXPECT_EQ(run.cwd, fs::canonical(fs::path(program).parent_path()).string());
  // Sound off: the launcher's whole environment with the dummy audio driver.
  for (const auto& [name, value] : kit::process_environment()) {
    // The audio driver is meant to differ. The other four are variables that a shell sets for
    // itself, so they say nothing about what was passed on.
    if (name == "SDL_AUDIO_DRIVER" || name == "PWD" || name == "SHLVL" || name == "_" || name == "OLDPWD") continue;
    EXPECT_EQ(run.env[name], value) << name;
  }
  EXPECT_EQ(run.env["SDL_AUDIO_DRIVER"], "dummy");
  EXPECT_EQ(run.env["VRNH_LAUNCHER_MARKER"], "launcher's own");
  // Play saved the main page first.
  EXPECT_NE(Ini().find("Sound=0\nFrameTicks=16\nAspect43=1\nScale=3\nFullscreen=0\n"), std::string::npos) << Ini();

  // Sound on, 1:1, full screen, a relative program text: the environment is
  // inherited untouched and the program is started by its absolute path.
  fs::remove(program + ".cwd");
  // None of these three calls sends an event, so Play has to read the controls themselves when it
  // is pressed.
  p.soundBox()->SetValue(true);
  p.fullscreenBox()->SetValue(true);
  p.aspectChoice()->SetSelection(1);
  const fs::path old = fs::current_path();
  // A relative text is resolved against the current folder, so the folder must be changed before
  // the text is set and stay so through the click. It is put back right after, as it is shared by
  // the whole process.
  fs::current_path(games.path());
  p.programText()->SetValue("stand in/vrnh-enhanced/");
  kit::click(p.playButton());
  fs::current_path(old);
  ASSERT_TRUE(kit::read_stand_in_run(program, &run, 10000, PumpOnce));
  EXPECT_EQ(run.program, program);
  EXPECT_EQ(run.env["SDL_AUDIO_DRIVER"], "pulse");
  // The first four arguments are the folder and scale pairs; the five from index 4 show the new
  // aspect and the added --fullscreen.
  EXPECT_EQ(std::vector<std::string>(run.args.begin() + 4, run.args.begin() + 9),
            (std::vector<std::string>{"--aspect", "1:1", "--frame-ticks", "16", "--fullscreen"}));
  // The stored path is absolute and has lost the closing slash, so it still works when the
  // launcher is next started from elsewhere.
  EXPECT_NE(Ini().find("Program=" + program + "\n"), std::string::npos) << Ini();
}

TEST_F(RealWindowLauncher, PlayReportsAProgramThatCannotRun) {
  PlantGoodSetup();
  ::chmod(program.c_str(), 0644);
  Open();
  const LauncherFrameProbe p = Probe();
  std::vector<std::string> boxes;
  p.answerMessages(wxOK, &boxes);
  ASSERT_TRUE(p.playButton()->IsEnabled());  // the check only asks that the file is there
  kit::click(p.playButton());
  // The box shows the request's own description of the problem, with the system's reason on its
  // last line.
  EXPECT_EQ(boxes, std::vector<std::string>{"Couldn't start vrnh-enhanced.\n\nPermission denied"});
  kit::pump_events(200);
  EXPECT_FALSE(fs::exists(program + ".cwd"));
  // Saving comes before starting, so the settings are kept even though the program couldn't run.
  EXPECT_NE(Ini().find("FrameTicks=16\n"), std::string::npos);
}

TEST_F(RealWindowLauncher, PreferencesDialogSetsAlwaysOnTop) {
  Open();
  const LauncherFrameProbe p = Probe();
  // OK without a change writes nothing; Cancel after a tick changes nothing.
  kit::when_dialog_shows([](wxDialog* d) { d->EndModal(wxID_OK); });
  kit::menu_command(frame, wxID_PREFERENCES);
  kit::when_dialog_shows([](wxDialog* d) {
    // The tick is set and then cancelled: the dialog's result, not the state of its box, decides
    // whether anything changes.
    FindChild<wxCheckBox>(d)->SetValue(true);
    d->EndModal(wxID_CANCEL);
  });
  kit::menu_command(frame, wxID_PREFERENCES);
  EXPECT_FALSE(p.alwaysOnTop());
  EXPECT_FALSE(fs::exists(config.path() / "Varnholt Enhanced/settings.ini"));

  kit::when_dialog_shows([this](wxDialog* d) {
    EXPECT_EQ(d->GetTitle(), "Preferences");
    wxCheckBox* box = FindChild<wxCheckBox>(d);
    EXPECT_EQ(box->GetLabel(), "Always on &top");
    box->SetValue(true);
    Shot(d, "preferences");
    d->EndModal(wxID_OK);
  });
  kit::menu_command(frame, wxID_PREFERENCES);
  EXPECT_TRUE(p.alwaysOnTop());
  // The flag has to reach the open window as well, so the choice works without a restart.
  EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
  EXPECT_EQ(Ini(), "[Preferences]\nAlwaysOnTop=1\n");
}

TEST_F(RealWindowLauncher, AboutBoxFromASettingsPage) {
  Open();
  frame->ShowPage(kAircraftPage);
  std::vector<std::string> texts;
  bool closed = false;
  kit::when_dialog_shows([this, &texts, &closed](wxDialog* d) {
    EXPECT_EQ(d->GetTitle(), "About Varnholt Enhanced");
    CollectTexts(d, &texts);
    Shot(d, "about");
    wxKeyEvent esc = kit::key_press(WXK_ESCAPE, 9);
    kit::send(d, esc);
    // The event is handled before send returns, so the dialog has already left its modal state if
    // Esc closed it.
    closed = !d->IsModal();
  });
  kit::menu_command(frame, kIdAbout);
  EXPECT_TRUE(closed);
  // The comparison covers the whole list, so a text added to the box or moved within it shows up
  // here.
  EXPECT_EQ(texts, (std::vector<std::string>{"Varnholt Enhanced 0.3.0",
                                              "Starts vrnh-enhanced, the enhanced SDL3 port of Varnholt (Kestrom)."}));
  // Opening the box from a settings page must not leave that page, where edits might be pending.
  EXPECT_EQ(Probe().book()->GetSelection(), kAircraftPage);
}

TEST_F(RealWindowLauncher, ClosingSavesTheMainPage) {
  // The program alone is stored, so the file written on closing shows which keys keep their place
  // and which are added.
  PlantIni("[Game]\nProgram=" + program + "\n");
  Open();
  const LauncherFrameProbe p = Probe();
  p.ticksSpin()->SetValue(8);
  p.sizeChoice()->SetSelection(4);
  p.aspectChoice()->SetSelection(1);
  // Setting the selection sends no event, so the one that a user's choice would cause is sent by
  // hand. Its handler fills the size list again.
  wxCommandEvent chose(wxEVT_CHOICE, p.aspectChoice()->GetId());
  chose.SetInt(1);
  kit::send(p.aspectChoice(), chose);
  // The list follows the aspect and keeps the row.
  EXPECT_EQ(p.sizeChoice()->GetSelection(), 4);
  // Without the 4:3 stretch each step adds 320 by 200, so row 4 is 1600 by 1000. Keeping the row
  // therefore keeps the scale.
  const wxString want[] = {L"320 \u00D7 200", L"640 \u00D7 400", L"960 \u00D7 600", L"1280 \u00D7 800",
                           L"1600 \u00D7 1000", L"1920 \u00D7 1200"};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(p.sizeChoice()->GetString(i), want[i]);
  // The default folder in another spelling is stored as "".
  p.folderText()->ChangeValue(DefaultGameFolder() + "/.");
  // The position is read before closing, since the frame can't be asked afterwards.
  const wxPoint at = frame->GetPosition();
  frame->Close();
  // The closed frame deletes itself, so the pointer is cleared to keep TearDown from destroying it
  // again.
  frame = nullptr;
  kit::pump_events(50);
  // Row 4 is stored as scale 5 and the second aspect as 0. The empty folder means the default, so
  // a default that moves is followed at the next start.
  EXPECT_EQ(Ini(), "[Game]\nProgram=" + program +
                       "\nGameFolder=\nFrameTicks=8\nAspect43=0\nScale=5\nFullscreen=0\nSound=1\n[Windows]\nGame=" +
                       std::to_string(at.x) + "," + std::to_string(at.y) + "\n");
}

TEST_F(RealWindowLauncher, BrowseButtonsPutTheChosenPathsInTheBoxes) {
  Open();
  const LauncherFrameProbe p = Probe();
  wxButton* folderBrowse = ButtonAfter(p.folderText());
  wxButton* programBrowse = ButtonAfter(p.programText());
  ASSERT_TRUE(folderBrowse && programBrowse);
  EXPECT_EQ(folderBrowse->GetLabel(), "B&rowse...");
  EXPECT_EQ(programBrowse->GetLabel(), "B&rowse...");

  // Cancelled, each dialog leaves its box as it was.
  kit::DialogStart start;
  // The click runs under a hook that answers the modal dialog in the user's place and records how
  // it was opened, so no real dialog has to be handled.
  wxTEST_DIALOG(kit::click(folderBrowse), kit::PickFolder(folder, wxID_CANCEL, &start));
  EXPECT_EQ(start.title, "Choose the folder with the game's files");
  // The mask tests this one flag and leaves the dialog free to carry others.
  EXPECT_EQ(start.style & wxDD_DIR_MUST_EXIST, wxDD_DIR_MUST_EXIST);
  EXPECT_EQ(Utf8(p.folderText()->GetValue()), DefaultGameFolder());
  wxTEST_DIALOG(kit::click(programBrowse), kit::PickFile(program, wxID_CANCEL, &start));
  EXPECT_EQ(start.title, "Choose vrnh-enhanced");
  EXPECT_EQ(start.style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // The program dialog opens on the program in the box.
  EXPECT_EQ(start.directory, fs::path(DefaultProgram()).parent_path().string());
  EXPECT_EQ(start.file, "vrnh-enhanced");
  EXPECT_EQ(Utf8(p.programText()->GetValue()), DefaultProgram());

  // A folder chosen: its path is in the box and is checked at once.
  wxTEST_DIALOG(kit::click(folderBrowse), kit::PickFolder(folder));
  EXPECT_EQ(Utf8(p.folderText()->GetValue()), folder);
  // The folder is now in order, so the check goes on to the program, which is still the missing
  // default.
  EXPECT_EQ(StatusLine(p.statusText()), "vrnh-enhanced isn't there.");
  EXPECT_FALSE(p.playButton()->IsEnabled());

  // A program chosen: the program's path, not its folder's.
  wxTEST_DIALOG(kit::click(programBrowse), kit::PickFile(program));
  EXPECT_EQ(Utf8(p.programText()->GetValue()), program);
  EXPECT_EQ(StatusLine(p.statusText()), "Found the game's files.");
  EXPECT_TRUE(p.playButton()->IsEnabled());
  // The dialog is opened a second time just to see where it starts: it must follow the program
  // chosen a moment ago, not the default.
  wxTEST_DIALOG(kit::click(programBrowse), kit::PickFile(program, wxID_CANCEL, &start));
  EXPECT_EQ(start.directory, (games.path() / "stand in").string());
  EXPECT_EQ(start.file, "vrnh-enhanced");

  // Closing stores both.
  EXPECT_TRUE(frame->Close());
  frame = nullptr;
  kit::pump_events(50);
  // Both keys stand together at the top of the group, in the order in which the main page writes
  // them.
  EXPECT_NE(Ini().find("[Game]\nGameFolder=" + folder + "\nProgram=" + program + "\n"), std::string::npos) << Ini();
}

TEST_F(RealWindowLauncher, TextsWithLineBreaksAreNotStored) {
  PlantGoodSetup();
  Open();
  const LauncherFrameProbe p = Probe();
  // Stored as it is, this text would end its line early, and the rest would be read as the start
  // of a [Keys] group.
  p.folderText()->SetValue(folder + "\n[Keys]");
  EXPECT_EQ(StatusLine(p.statusText()),
            "The folder's name contains a control character (such as a line break); it can't be used.");
  EXPECT_FALSE(p.playButton()->IsEnabled());
  frame->SaveMainSettings();
  // The save skips the unusable text and leaves the earlier folder in the file, so a bad entry
  // doesn't cost the user a good one.
  EXPECT_NE(Ini().find("GameFolder=" + folder + "\n"), std::string::npos) << Ini();
  EXPECT_EQ(Ini().find("[Keys]"), std::string::npos) << Ini();
}

TEST_F(RealWindowLauncher, RunsWithAnUnwritableSettingsFolder) {
  const auto blocker = config.write("blocker", "x");
  // This override lies on top of the fixture's and ends with the test's body, so the fixture's
  // folder is in force again during TearDown.
  kit::EnvOverride blocked("XDG_CONFIG_HOME", blocker.c_str());
  Open();
  const LauncherFrameProbe p = Probe();
  p.folderText()->SetValue(folder);
  p.programText()->SetValue(program);
  ASSERT_TRUE(p.playButton()->IsEnabled());
  EXPECT_EQ(StatusLine(p.statusText()), "Found the game's files.");
  kit::click(p.playButton());
  kit::StandInRun run;
  // A failed save must not stop the game: the program runs with the settings that are held in
  // memory.
  EXPECT_TRUE(kit::read_stand_in_run(program, &run, 10000, PumpOnce));
  // Play saved first and could not: the status line says so.
  const std::string unsaved = "The settings couldn't be saved in " + blocker.string() +
                              "/Varnholt Enhanced/settings.ini: changes are lost when the launcher closes.";
  // The notice is added behind the result of the check and doesn't replace it. Play stays enabled,
  // as the folder and program are still good.
  EXPECT_EQ(StatusLine(p.statusText()), "Found the game's files. " + unsaved);
  EXPECT_TRUE(p.statusIcon()->IsShown());
  EXPECT_TRUE(p.playButton()->IsEnabled());
  Shot(frame, "main-page-unsaved");
  frame->ShowPage(kAircraftPage);
  kit::click(PageButton(kAircraftPage, wxID_APPLY));
  // A second failure leaves the line as it was; the notice isn't added twice.
  EXPECT_EQ(StatusLine(p.statusText()), "Found the game's files. " + unsaved);
  // The first close from a settings page stays open on the main page; the
  // second closes.
  frame->ShowPage(kGraphicsPage);
  // Close returns false when the frame refuses it. The refusal brings the user to the main page,
  // where the notice about lost changes can be seen.
  EXPECT_FALSE(frame->Close());
  EXPECT_EQ(p.book()->GetSelection(), kMainPage);
  EXPECT_EQ(StatusLine(p.statusText()), "Found the game's files. " + unsaved);
  EXPECT_TRUE(frame->Close());
  frame = nullptr;
  kit::pump_events(50);
}

TEST_F(RealWindowLauncher, SettingsFileIsReadAndWrittenAsUtf8) {
  // A byte that is not UTF-8 spoils only its own value (Scale: the default).
  const std::string umlaut = games.str() + "/Sp\xC3\xA4ter";
  PlantIni("[Game]\nGameFolder=" + umlaut + "\nProgram=" + program + "\nScale=4\xFF\n");
  Open();
  const LauncherFrameProbe p = Probe();
  // The folder was never created, yet its name is shown as stored: a path that fails the check is
  // still kept for the user to correct.
  EXPECT_EQ(Utf8(p.folderText()->GetValue()), umlaut);
  EXPECT_EQ(Utf8(p.programText()->GetValue()), program);
  // Row 2 is scale 3, the default. Had the digit before the bad byte been used, this would be row
  // 3.
  EXPECT_EQ(p.sizeChoice()->GetSelection(), 2);
  // A name in another script is written on close.
  const std::string cjk = games.str() + "/\xE6\xB8\xB8\xE6\x88\x8F";
  p.folderText()->SetValue(wxString::FromUTF8(cjk.c_str()));
  EXPECT_TRUE(frame->Close());
  frame = nullptr;
  kit::pump_events(50);
  // Closing replaces the spoiled value with the scale in use and keeps the order of the lines.
  EXPECT_NE(Ini().find("[Game]\nGameFolder=" + cjk + "\nProgram=" + program + "\nScale=3\n"), std::string::npos)
      << Ini();
}

TEST_F(RealWindowLauncher, StoredWindowPositionIsRestored) {
  PlantIni("[Windows]\nGame=100,120\n");
  Open();
  EXPECT_EQ(frame->GetPosition(), wxPoint(100, 120));
  frame->Destroy();
  // The pointer is cleared because a second frame is opened in the same test.
  frame = nullptr;
  // Off every display: centred on the one it is on instead.
  ForgetSettingsStore();
  const wxRect all = AllDisplays();
  // The point lies 100 pixels beyond the right and bottom edges of the displays taken together, so
  // no arrangement of them can contain it.
  PlantIni("[Windows]\nGame=" + std::to_string(all.GetRight() + 100) + "," + std::to_string(all.GetBottom() + 100) +
           "\n");
  Open();
  const int display = wxDisplay::GetFromWindow(frame);
  ASSERT_NE(display, wxNOT_FOUND);
  // The client area leaves out task bars, and the window is centred within that and not within the
  // full display.
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  const wxRect r = frame->GetRect();
  EXPECT_TRUE(area.Contains(r.GetPosition())) << r.x << "," << r.y;
  // The space left over is split evenly: on an area 1600 wide, a window of 400 would start at 600.
  // The tolerance allows for rounding in the halves.
  EXPECT_NEAR(r.x, area.x + (area.width - r.width) / 2, 2);
  EXPECT_NEAR(r.y, area.y + (area.height - r.height) / 2, 2);
}

TEST_F(RealWindowLauncher, StoredAlwaysOnTopAppliesAtStart) {
  PlantIni("[Preferences]\nAlwaysOnTop=1\n");
  Open();
  EXPECT_TRUE(Probe().alwaysOnTop());
  // The probe shows what was loaded, and the window's own flag shows that it was applied.
  EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
}
