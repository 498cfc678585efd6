// The whole game on one synthetic release, reaching the flight program's
// tape player the way a player does: the intro skipped by a key, the real
// main menu, its button 5 (focused by Tab, pressed by Enter) hands the
// shell's kind 3 over with launch mode 2; the flight program's real
// set-up, top level and shut-down run on it, the real tape list offers a
// film recorded beforehand by the recorder kits, the real player loads it
// paused, plays it on the pilot's click on play (through the panel's own
// poll and hit test) to its end with the recording's trace lines and
// leaves on the click on eject; the flight ends with code 2 and the
// return gate; back in the shell its real return from a flight reads the
// hand-off record back, and Alt+Q and Y end the game with status 0. Two
// runs give the same replay, pumps and files. A film cut to nothing or in
// its header is marked in the list and explained, one cut in its mission
// is refused with its message, one cut in its records plays as far as it
// goes: the game goes on to status 0 each time and the file stays as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "flight/vcr_ui.h"
#include "kit/kit_enh.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_tape.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_tape.h"
#include "kit/kit_tape_list.h"
#include "kit/kit_vcr_trace.h"

namespace test_dos_whole_game_tape {

namespace {

constexpr unsigned WGT_MENU_PUMP = 50;  // the menu is open and idle by then

// One chain from the intro through the tape player and back to the quit:
// what a test compares.
struct WgtTapeRun {
  int status = -1;
  std::vector<kit::ReleaseStep> steps;
  std::vector<uint16_t> shell_gates;     // the gate word each shell start found
  std::vector<uint8_t> handoff;          // the hand-off record the shell wrote
  std::vector<uint8_t> handoff_read;     // the same as the shell's return read it
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::vector<std::string> return_sounds;  // the shell's sounds after the flight
  int launch_mode = -1;                  // the flight's launch mode at the tape list
  std::vector<std::string> picked;       // the names the tape list gave
  std::vector<int16_t> modes;            // the player's modes in order
  std::vector<kit::TraceLine> played;    // the replay's "P" lines
  std::optional<kit::TraceEnd> end;      // the player's END line
  std::string console;                   // standard error of the run
  std::vector<std::string> panel_events;  // its lines of the panel's events
  std::vector<std::string> session;      // the top level's tape steps in order
  std::vector<std::string> explained;    // the pool texts of explanations shown
  std::string film;                      // the tape file after the run
  std::string tape_list;                 // the tape list file
  std::vector<std::string> files;        // the game folder's files, sorted
  std::vector<std::string> file_bytes;   // their bytes (folders: empty)
};

// The top level's tape steps, as the seam saw them.
const std::vector<std::string> WGT_SESSION_STEPS = {
    "tape_pick",   "tape_check", "tape_read_script", "kv_mission_load", "play_open",    "mission_start",
    "vcr_panel_show", "vcr_prime", "vcr_ui",       "play_close",      "mission_end", "mission_unload",
    "write_front"};

WgtTapeRun wgt_tape_run(const std::string& film_bytes) {
  kit::ReleaseTapePlayer player(1);
  kit::ReleaseGame g(player.flight());
  player.attach(g);
  kit::plant_release_intro(g);
  g.dir().write(kit::RELEASE_FILM_FILE, film_bytes);
  kit::ReleaseMenuShell shell(g);
  shell.press_button_by_tabs(WGT_MENU_PUMP, 4);
  shell.quit_on_return(40);
  g.set_pump_limit(3000);
  WgtTapeRun r;
  {
    kit::StderrCapture console;
    try {
      r.status = g.run();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps";
    }
    r.console = console.text();
  }
  r.steps = g.steps();
  r.shell_gates = shell.start_gates();
  r.handoff = shell.handoff();
  r.handoff_read = shell.handoff_read();
  r.return_sounds = shell.sounds();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  r.launch_mode = player.launch_mode();
  r.picked = player.picked();
  r.modes = player.modes();
  r.played = player.played();
  r.end = kit::trace_end(r.console);
  for (size_t at = r.console.find("[vcr] event "); at != std::string::npos; at = r.console.find("[vcr] event ", at + 1))
    r.panel_events.push_back(r.console.substr(at, r.console.find('\n', at) - at));
  std::vector<std::string> texts;
  for (const std::string& line : player.rec().log()) {
    const std::string name = line.substr(0, line.find(' '));
    if (name == "str") texts.push_back(line);
    if (name == "alert_lines") r.explained.insert(r.explained.end(), texts.begin(), texts.end());
    if (name != "str") texts.clear();
    if (std::find(WGT_SESSION_STEPS.begin(), WGT_SESSION_STEPS.end(), name) != WGT_SESSION_STEPS.end())
      r.session.push_back(name);
  }
  r.film = g.dir().read(kit::RELEASE_FILM_FILE);
  r.tape_list = g.dir().read(kit::TL_LIST_FILE);
  for (const auto& e : std::filesystem::directory_iterator(g.dir().path())) r.files.push_back(e.path().filename().string());
  std::sort(r.files.begin(), r.files.end());
  for (const std::string& f : r.files)
    r.file_bytes.push_back(std::filesystem::is_regular_file(g.dir().path() / f) ? g.dir().read(f) : std::string());
  return r;
}

const std::vector<kit::ReleaseStep> WGT_CHAIN = {{PROG_INTRO, 2, GATE_FIRST_START},
                                                 {PROG_LM, 3, GATE_FIRST_START},
                                                 {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                 {PROG_LM, 0, 0}};

TEST(WholeGameTape, AFilmMadeBeforehandPlaysInThePlayerWithTheRecordingsTraceAndTheGameEndsWithStatusZero) {
  const kit::ReleaseFilm film = kit::release_film(1, 7, 60);
  ASSERT_FALSE(film.recorded.empty());
  const WgtTapeRun r = wgt_tape_run(film.bytes);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, WGT_CHAIN);
  EXPECT_EQ(r.shell_gates, (std::vector<uint16_t>{GATE_FIRST_START, GATE_FLIGHT_RETURN}));
  ASSERT_EQ(r.handoff.size(), 13u);
  EXPECT_EQ(r.handoff[1], 2);  // the launch mode of the menu's kind 3
  // The shell's return read the record back and, for this kind, only
  // started its music again.
  EXPECT_EQ(r.handoff_read, r.handoff);
  ASSERT_FALSE(r.return_sounds.empty());
  EXPECT_EQ(r.return_sounds.front(), "play 1002");
  // The flight program started in that mode, whose action opens the tape
  // list; the list offered the film; the player loaded it, waited paused,
  // played it on the pilot's play to its end and left on eject.
  EXPECT_EQ(r.launch_mode, 2);
  EXPECT_EQ(r.picked, std::vector<std::string>{kit::RELEASE_FILM_FILE});
  EXPECT_EQ(r.modes, (std::vector<int16_t>{VM_PAUSED, VM_PLAY, VM_END}));
  EXPECT_EQ(r.session, WGT_SESSION_STEPS);
  // The two clicks reached the panel's hit test as its play and eject.
  EXPECT_EQ(r.panel_events, (std::vector<std::string>{"[vcr] event 12 key 00 esc 0", "[vcr] event 16 key 00 esc 0"}));
  // Every frame replayed as it was recorded.
  EXPECT_EQ(r.played.size(), film.recorded.size());
  EXPECT_EQ(kit::trace_first_difference(film.recorded, r.played), -1);
  ASSERT_TRUE(r.end.has_value()) << r.console;
  EXPECT_EQ(r.end->tape, kit::RELEASE_FILM_FILE);
  EXPECT_EQ(r.end->frames, film.recorded.size());
  EXPECT_EQ(r.end->header_frames, film.recorded.size());
  // The film is as it was; nothing was recorded over it, no temporary tape
  // was left, and the list the pick showed held the film alone.
  EXPECT_EQ(r.film, film.bytes);
  EXPECT_EQ(std::count(r.files.begin(), r.files.end(), kit::TAPE_TMP_NAME), 0);
  EXPECT_EQ(r.tape_list.size(), 32u);
  EXPECT_EQ(r.tape_list.substr(0, 5), std::string("FILM", 5));
  // Watching a tape writes no flight preferences at the flight's exit.
  for (const std::string& f : r.files) {
    EXPECT_EQ(f.find("PREF"), std::string::npos) << f;
    EXPECT_NE(f, kit::SRK_PREFS);
  }
  // A second run of the whole chain: the same replay, pumps and files,
  // byte for byte.
  const WgtTapeRun again = wgt_tape_run(film.bytes);
  EXPECT_EQ(kit::trace_first_difference(r.played, again.played), -1);
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
  EXPECT_EQ(again.files, r.files);
  EXPECT_TRUE(again.file_bytes == r.file_bytes);
}

TEST(WholeGameTape, ACutFilmEndsWithItsMessageOrPlaysWhatIsLeftAndTheFileStaysAsItWas) {
  const kit::ReleaseFilm film = kit::release_film(1, 7, 60);
  // The film's parts: header and module block, the script's length word,
  // the script (a version word and one header section), then the records.
  const size_t script_at = kit::TAPE_SCRIPT_LEN_OFFSET + 2, records_at = script_at + 2 + 4 + 90;
  ASSERT_GT(film.bytes.size(), records_at + 8);
  struct Case {
    const char* what;
    size_t keep;           // bytes of the film kept
    bool listed_playable;  // the list leaves it unmarked
    const char* told;      // the message on standard error, "" none
    bool plays;            // the player plays what is left
  };
  const Case cases[] = {
      {"cut to nothing", 0, false, "", false},
      {"cut in the header", 40, false, "", false},
      {"cut in the mission", script_at + 50, true,
       "The tape FILM.TAP cannot be played: The tape's mission is cut short.", false},
      {"cut in the records", records_at + (film.bytes.size() - records_at) / 2, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cut = film.bytes.substr(0, c.keep);
    const WgtTapeRun r = wgt_tape_run(cut);
    // The game goes on: back in the shell, status 0, the tape untouched.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.steps, WGT_CHAIN);
    EXPECT_EQ(r.film, cut);
    ASSERT_EQ(r.tape_list.size(), 32u);
    EXPECT_EQ(r.tape_list[0] == '*', !c.listed_playable);
    if (*c.told != '\0') {
      EXPECT_NE(r.console.find(c.told), std::string::npos) << r.console;
    }
    if (c.plays) {
      // What was left replays as it was recorded, then the tape ends.
      EXPECT_EQ(r.modes, (std::vector<int16_t>{VM_PAUSED, VM_PLAY, VM_END}));
      ASSERT_FALSE(r.played.empty());
      EXPECT_LT(r.played.size(), film.recorded.size());
      EXPECT_EQ(kit::trace_first_difference(
                    std::vector<kit::TraceLine>(film.recorded.begin(),
                                                film.recorded.begin() + static_cast<long>(r.played.size())),
                    r.played),
                -1);
    } else {
      // The pick explained the marked tape (texts 190-192: not of this
      // format) and was left, or the load refused the tape: no player
      // either way.
      const std::vector<std::string> not_this_format = {"str 0 190", "str 0 191", "str 0 192"};
      EXPECT_EQ(r.explained, c.listed_playable ? std::vector<std::string>{} : not_this_format);
      EXPECT_TRUE(r.played.empty());
      EXPECT_TRUE(r.modes.empty());
      const std::vector<std::string> session =
          c.listed_playable ? std::vector<std::string>{"tape_pick", "tape_check", "write_front"}
                            : std::vector<std::string>{"tape_pick", "write_front"};
      EXPECT_EQ(r.session, session);
    }
  }
}

}  // namespace

}  // namespace test_dos_whole_game_tape
