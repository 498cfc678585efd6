// The flight program's top level: the session's preparation, the recorded
// flight loop of action 1 with its results box, actions above 4, the
// hand-off record read and written back, the mission script image, the
// recorder's mission-start hooks and director mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_memory.h"
#include "flight/director.h"
#include "flight/kv_seam.h"
#include "flight/tape_files.h"
#include "flight/tape_format.h"
#include "flight/tape_list.h"
#include "flight/tape_writer.h"
#include "flight/vcr_script.h"
#include "flight/tape_format.h"
#include "flight/vcr_session.h"
#include "flight/vcr_world.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dos.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_tape_list.h"
#include "kit/kit_vcr_session.h"
#include "sim/flight_calls.h"

namespace test_flight_vcr_session {

namespace {

constexpr uint16_t FLYING_AT = 0x4010, WRITE_BACK_AT = 0x4E01, LAUNCH_AT = 0x4E2E, OUT_AT = 0x4E21;
constexpr uint16_t REC_LAUNCH_AT = 0x506E, ADDON1_AT = 0x51EC, EVENTS_AT = 0x0891, DIRECTOR_REQUEST_AT = 0x092C;
constexpr uint16_t MODE_AT = 0x4E20, REDRAW_PAGES_AT = 0x4090;

std::string ds_bytes(uint16_t off, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
  return s;
}

std::string far_arg(uint32_t file_addr) { return std::to_string(codeptr_far(file_addr)); }

// The routines whose order the session decides.
const std::vector<std::string> TOP = {
    "load_huff_tables", "drv_set_record", "box_load",     "list_boxes_load", "alloc_decode_buffer",
    "panel_init_lamp",  "alloc_bit_buffers", "kv_mission_load", "disk_free",  "alert_modal",
    "tape_tmp_name",    "rec_begin",      "mission_start", "demo_fade_once", "flight_loop",
    "kv_draw_frame",    "wipe_in",        "results_text", "vcr_offer_save", "rec_abort",
    "results_write",    "mission_end",    "mission_unload", "write_front"};

const std::vector<std::string> PREPARATION = {"load_huff_tables",    "drv_set_record",  "box_load", "list_boxes_load",
                                              "alloc_decode_buffer", "panel_init_lamp", "alloc_bit_buffers"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> LOAD = {"kv_mission_load"};
const std::vector<std::string> END = {"write_front"};
const std::vector<std::string> FLIGHT = {"disk_free", "tape_tmp_name", "rec_begin", "mission_start", "demo_fade_once",
                                         "flight_loop", "kv_draw_frame", "wipe_in", "results_text"};

// One session's world: the game with the action table, hand-off file and
// mission script planted, the seam recorder, the life-cycle log, and the
// values the results boxes, flights and save offers answer in turn.
struct World {
  kit::VcrGame g;
  kit::SeamRecorder rec;
  kit::LifeCycleLog life{rec};
  std::vector<int64_t> answers, flights, offers;

  World() {
    g.actions({0, 1, 2, 3, 4, 5, 9});
    g.simin(kit::simin_record(0x40, 0x03));
    g.write(kit::VCR_SCRIPT_FILE, "SCRIPT BYTES");
    rec.result("disk_free", 30000);
    feed("alert_modal", answers);
    feed("flight_loop", flights);
    feed("vcr_offer_save", offers);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  void feed(const std::string& name, std::vector<int64_t>& values) {
    rec.on(name, [this, name, &values] {
      if (!values.empty()) {
        rec.result(name, values.front());
        values.erase(values.begin());
      }
    });
  }
  // The last argument of each alert in order (the button lists).
  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const std::string& line : rec.of("alert_modal")) out.push_back(line.substr(line.rfind(' ') + 1));
    return out;
  }
};

struct Session : ::testing::Test {
  World w;
  kit::VcrGame& g = w.g;
  kit::SeamRecorder& rec = w.rec;
  kit::LifeCycleLog& life = w.life;
};

TEST_F(Session, Action1SavesThenLeavesInOrder) {
  w.answers = {1, 0};  // save, then cancel once saved: leave
  ds_wr16(REDRAW_PAGES_AT, 3);
  EXPECT_EQ(vcr_session(1), 1);
  const std::vector<std::string> after = {"alert_modal",    "vcr_offer_save", "alert_modal", "results_write",
                                         "mission_end", "mission_unload", "write_front"};
  EXPECT_EQ(life.names(TOP), PREPARATION + LOAD + FLIGHT + after);
  EXPECT_EQ(rec.of("box_load").size(), 1u);
  EXPECT_TRUE(rec.of("box_load")[0].starts_with("box_load " + far_arg(0x3AE6'0015) + " "));
  EXPECT_TRUE(rec.of("box_load")[0].ends_with(" 37"));
  EXPECT_EQ(rec.of("alloc_decode_buffer"), std::vector<std::string>{"alloc_decode_buffer 16"});
  EXPECT_EQ(rec.of("disk_free"), std::vector<std::string>{"disk_free 0"});
  EXPECT_EQ(rec.of("kv_draw_frame"), std::vector<std::string>{"kv_draw_frame 3 0"});
  EXPECT_EQ(rec.of("wipe_in"), std::vector<std::string>{"wipe_in 2"});
  EXPECT_EQ(w.boxes(), (std::vector<std::string>{far_arg(0x3B65'0000), far_arg(0x3B65'0002)}));
  // The script's length reached the mission load; the launch record went
  // into the recording's header; the session's temporaries are given back.
  const std::vector<std::string> log = life.log();
  EXPECT_TRUE(std::find_if(log.begin(), log.end(), [](const std::string& l) {
                return l.starts_with("kv_mission_load ") && l.ends_with(" 12");
              }) != log.end());
  EXPECT_EQ(ds_bytes(REC_LAUNCH_AT, 13), kit::simin_record(0x40, 0x03));
  EXPECT_EQ(ds_rd16(FLYING_AT), 1);
  EXPECT_EQ(ds_rd8(MODE_AT), 1);
}

// A recorded flight's tape copies its mission from the codec's script
// image: the mission script is loaded there, so a saved tape plays its
// own mission; leaving frees it.
TEST_F(Session, Action1RecordsFromTheScriptImage) {
  w.answers = {1, 0};
  uint32_t image = 0;
  uint16_t length = 0;
  rec.on("rec_begin", [&] {
    image = ds_rd32(KV_SCRIPT_IMAGE);
    length = ds_rd16(KV_SCRIPT_LENGTH);
  });
  EXPECT_EQ(vcr_session(1), 1);
  EXPECT_NE(image, 0u);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(ds_rd32(KV_SCRIPT_IMAGE), 0u);
  EXPECT_EQ(ds_rd16(KV_SCRIPT_LENGTH), 0);
}

TEST(VcrSession, Action1ResultsBoxAnswers) {
  struct Case {
    const char* what;
    std::vector<int64_t> answers, flights, offers;
    long flown, aborted, offered;
    std::vector<uint32_t> lists;  // each box's button list
    int16_t result;
  };
  const uint32_t U = 0x3B65'0000, S = 0x3B65'0002;
  const Case cases[] = {
      {"cancel unsaved flies again", {0, 3}, {1, 1}, {}, 2, 1, 0, {U, U}, 1},
      {"fly again, then leave", {2, 3}, {1, 1}, {}, 2, 1, 0, {U, U}, 1},
      {"save declined shows the box again", {1, 3}, {1}, {0}, 1, 0, 1, {U, U}, 1},
      {"saved: button 1 flies again", {1, 1, 2}, {1, 1}, {1}, 2, 1, 1, {U, S, S}, 1},
      {"a flight giving 0 makes the result 0", {2, 3}, {0, 1}, {}, 2, 1, 0, {U, U}, 0},
      {"answer beyond the buttons shows the box again", {4, 3}, {1}, {}, 1, 0, 0, {U, U}, 1},
  };
  for (const Case& c : cases) {
    World w;
    w.answers = c.answers, w.flights = c.flights, w.offers = c.offers;
    kit::answer_boxes(w.rec, w.answers);  // a box past them ends the run
    int16_t result = -1;
    const kit::Stop stop = w.g.f().run([&] { result = vcr_session(1); });
    EXPECT_EQ(stop.fatal, "") << c.what;
    if (!stop.fatal.empty()) continue;
    EXPECT_EQ(result, c.result) << c.what;
    const std::vector<std::string> names = w.life.names(TOP);
    const auto count = [&](const char* name) { return std::count(names.begin(), names.end(), name); };
    EXPECT_EQ(count("mission_start"), c.flown) << c.what;
    EXPECT_EQ(count("mission_end"), c.flown) << c.what;
    EXPECT_EQ(count("results_text"), c.flown) << c.what;  // the text is built once per flight
    EXPECT_EQ(count("kv_mission_load"), 1) << c.what;
    EXPECT_EQ(count("rec_abort"), c.aborted) << c.what;
    EXPECT_EQ(count("vcr_offer_save"), c.offered) << c.what;
    std::vector<std::string> lists;
    for (uint32_t a : c.lists) lists.push_back(far_arg(a));
    EXPECT_EQ(w.boxes(), lists) << c.what;
    EXPECT_EQ(names.back(), "write_front") << c.what;
  }
}

TEST_F(Session, FlyingAgainAbortsEndsClearsEventsAndTakesTheDirectorRequest) {
  w.answers = {2, 3};
  ds_wr8(EVENTS_AT, 7);
  ds_wr8(EVENTS_AT + 1, 9);
  ds_wr8(DIRECTOR_REQUEST_AT, 1);
  director_mode(0);
  rec.on("rec_abort", [&] {
    EXPECT_EQ(ds_rd8(EVENTS_AT), 0);
    EXPECT_EQ(ds_rd8(EVENTS_AT + 1), 0);
    EXPECT_EQ(ds_rd8(DIRECTOR_REQUEST_AT), 0);
    EXPECT_EQ(director_mode(2), 1);
  });
  rec.on("flight_loop", [&] { EXPECT_EQ(ds_rd16(FLYING_AT), 1); });
  vcr_session(1);
  const std::vector<std::string> again = {"alert_modal", "rec_abort", "mission_end"};
  const std::vector<std::string> leave = {"alert_modal", "results_write", "mission_end", "mission_unload",
                                          "write_front"};
  EXPECT_EQ(life.names(TOP), PREPARATION + LOAD + FLIGHT + again + FLIGHT + leave);
}

TEST(VcrSession, LowDiskWarnsBeforeEachRecordedFlight) {
  for (int32_t free_bytes : {29999, 30000}) {
    World w;
    w.rec.result("disk_free", free_bytes);
    w.answers = {free_bytes == 29999 ? 0 : 3, 3};  // the warning's answer changes nothing
    vcr_session(1);
    const std::vector<std::string> alerts = w.rec.of("alert_modal");
    ASSERT_EQ(alerts.size(), free_bytes == 29999 ? 2u : 1u);
    if (free_bytes == 29999) {
      EXPECT_EQ(alerts[0], "alert_modal " + far_arg(0x3B66'0000) + " " + far_arg(0x3B57'0000));
    }
    EXPECT_EQ(w.life.names({"mission_start"}).size(), 1u);
  }
}

TEST(VcrSession, ActionAboveFourEndsAfterThePreparation) {
  for (int16_t mode : {int16_t{5}, int16_t{6}}) {
    World w;
    ds_wr8(WRITE_BACK_AT, 1);
    EXPECT_EQ(vcr_session(mode), 1);
    EXPECT_EQ(w.life.names(TOP), PREPARATION + END);
    EXPECT_EQ(ds_rd16(FLYING_AT), 0);
    // The write-back flag starts cleared: the hand-off file stays as it was.
    EXPECT_EQ(w.g.f().dir().read(kit::VCR_SIMIN_FILE), kit::simin_record(0x40, 0x03));
  }
}

TEST_F(Session, HandOffReadOnlyForModesZeroAndOne) {
  g.actions({5, 5, 5, 5});
  for (int16_t mode : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}}) {
    for (uint16_t i = 0; i < 13; ++i) ds_wr8(static_cast<uint16_t>(LAUNCH_AT + i), 0xEE);
    ds_wr16(ADDON1_AT, 0x55);
    vcr_session(mode);
    const bool read = mode < 2;
    EXPECT_EQ(ds_bytes(LAUNCH_AT, 13), read ? kit::simin_record(0x40, 0x03) : std::string(13, '\xEE')) << mode;
    EXPECT_EQ(ds_rd16(ADDON1_AT), read ? 1 : 0x55) << mode;
  }
}

TEST_F(Session, TheDemoLoopRunsAfterThePreparation) {
  EXPECT_EQ(vcr_session(4), 1);
  EXPECT_EQ(rec.of("demo_loop"), std::vector<std::string>{"demo_loop"});
  EXPECT_LT(rec.find("list_boxes_load"), rec.find("demo_loop"));
}

// ---- The player paths: actions 0, 2 and 3 ----------------------------------------

constexpr uint16_t TAPE_NAME_AT = 0x4E04, PICK_AT = 0x4E40, RETURN_AT = 0x4E58, PLAY_LAUNCH_AT = 0x50B0;
constexpr uint16_t RECORDING_AT = 0x0886, REC_FRAMES_AT = 0x0887, PLAY_FRAMES_AT = 0x4E3B, RERECORD_AT = 0x092F;

const std::vector<std::string> PLAYER = {
    "tape_pick",  "tape_check",  "panel_set_title", "tape_read_script", "kv_mission_load", "play_open",
    "mission_start", "vcr_panel_show", "rec_begin", "vcr_prime", "demo_fade_once", "vcr_ui",
    "play_close", "vcr_panel_hide", "redraw_all", "flight_loop", "results_text", "vcr_refresh_screen",
    "alert_modal", "vcr_offer_save", "tape_ask_name", "vcr_put", "rec_finish", "results_write",
    "mission_end", "mission_unload", "write_front"};

std::string ds_str(uint16_t off) {
  std::string s;
  for (uint8_t c; (c = ds_rd8(off)) != 0; ++off) s += static_cast<char>(c);
  return s;
}

// A tape in the player that the pilot flies on from (action 3 first):
// its name, launch record and frames played; every load re-records.
struct FlyOn {
  World w;
  kit::VcrGame& g = w.g;
  kit::SeamRecorder& rec = w.rec;
  kit::LifeCycleLog& life = w.life;
  std::vector<int64_t> uis;
  FlyOn() {
    kit::seam_tapes_in_folder(rec);
    g.f().prog().put_str(TAPE_NAME_AT, "PLAYED.TAP");
    for (uint16_t i = 0; i < 13; ++i) ds_wr8(static_cast<uint16_t>(PLAY_LAUNCH_AT + i), static_cast<uint8_t>(0x60 + i));
    ds_wr32(PLAY_FRAMES_AT, 40);
    ds_wr8(RERECORD_AT, 1);
    ds_wr8(RECORDING_AT, 0);
    rec.pass("vcr_offer_save");
    rec.result("tape_ask_name", 0);  // the pilot declines to save
    w.feed("vcr_ui", uis);
  }
  std::string played_launch(uint8_t byte1) const {
    std::string r;
    for (int i = 0; i < 13; ++i) r += static_cast<char>(i == 1 ? byte1 : 0x60 + i);
    return r;
  }
};

TEST(VcrFlyOn, DecliningReopensThePlayedTapeWithTheFlightFinishedOnTheTemporary) {
  FlyOn t;
  t.w.answers = {1, 2};  // the results box, then back to the player
  t.w.flights = {1};
  t.uis = {0};           // the pilot leaves the player
  t.rec.on("flight_loop", [&] {
    EXPECT_EQ(ds_rd16(FLYING_AT), 1);
    EXPECT_EQ(ds_rd8(RECORDING_AT), 1);
    EXPECT_EQ(ds_rd32(REC_FRAMES_AT), 40u);  // the count goes on behind the played frames
    EXPECT_EQ(ds_str(RETURN_AT), "PLAYED.TAP");
    EXPECT_EQ(ds_bytes(OUT_AT, 13), t.played_launch(0x61));
    ds_wr32(REC_FRAMES_AT, 90);
  });
  t.rec.on("demo_fade_once", [&] { EXPECT_EQ(ds_rd16(FLYING_AT), 0); });  // back in the player
  EXPECT_EQ(vcr_session(3), 0);
  const std::vector<std::string> expected = {
      "play_close", "vcr_panel_hide", "redraw_all", "flight_loop", "results_text", "vcr_refresh_screen",
      "alert_modal", "vcr_offer_save", "tape_ask_name", "vcr_put", "rec_finish", "vcr_refresh_screen",
      "alert_modal", "panel_set_title", "mission_end", "play_open", "mission_start", "vcr_panel_show",
      "rec_begin", "vcr_prime", "demo_fade_once", "vcr_ui", "mission_end", "mission_unload", "write_front"};
  EXPECT_EQ(t.life.names(PLAYER), expected);
  EXPECT_EQ(t.rec.of("vcr_put"), std::vector<std::string>{"vcr_put 4 0"});
  EXPECT_EQ(t.rec.of("play_open"), std::vector<std::string>{"play_open " + std::to_string(RETURN_AT)});
  EXPECT_EQ(ds_str(TAPE_NAME_AT), "PLAYED.TAP");
  EXPECT_EQ(ds_bytes(REC_LAUNCH_AT, 13), t.played_launch(0x61));
  EXPECT_EQ(t.rec.of("alert_modal")[1], "alert_modal " + far_arg(0x3B63'0000) + " " + far_arg(0x3B64'0000));
  EXPECT_EQ(ds_rd8(WRITE_BACK_AT), 0);
}

TEST(VcrSession, LeavingAfterFlyingOnWritesTheHandOffBackWithLaunchMode0) {
  for (int64_t flown : {0, 1, 7}) {
    FlyOn t;
    t.w.answers = {1, 1};  // the results box, then leave
    t.w.flights = {flown};
    EXPECT_EQ(vcr_session(3), flown != 0 ? 1 : 0) << flown;
    EXPECT_EQ(t.w.g.f().dir().read(kit::VCR_SIMIN_FILE), t.played_launch(0)) << flown;
    const std::vector<std::string> tail = {"results_write", "mission_end", "mission_unload", "write_front"};
    std::vector<std::string> names = t.life.names(TOP);
    names.erase(names.begin(), names.end() - 4);
    EXPECT_EQ(names, tail);
    EXPECT_TRUE(t.rec.of("vcr_ui").empty());
  }
}

TEST(VcrFlyOn, TheResultsBoxDropsTheLastIdAndShowsOneButton) {
  FlyOn t;
  t.w.answers = {1, 1};
  uint16_t ids = 0;
  t.rec.on("results_text", [&] {
    const std::string& line = t.rec.log().back();
    ids = static_cast<uint16_t>(std::stoul(line.substr(line.find(' ') + 1)));
    const uint16_t planted[] = {11, 12, 93, 0};
    for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(ids + 2 * i), planted[i]);
  });
  bool checked = false;
  t.rec.on("vcr_refresh_screen", [&] {
    if (checked) return;
    checked = true;
    EXPECT_EQ(ds_rd16(ids), 11);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ids + 2)), 12);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ids + 4)), 0);
  });
  vcr_session(3);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(t.rec.of("alert_modal")[0].ends_with(" " + far_arg(0x3B57'0000)));
  EXPECT_EQ(t.rec.of("vcr_refresh_screen"), (std::vector<std::string>{"vcr_refresh_screen 1", "vcr_refresh_screen 1"}));
}

TEST(VcrFlyOn, FlyingOnAgainFromThePlayerRepeats) {
  FlyOn t;
  t.w.answers = {1, 2, 1, 1};  // back to the player once, then leave
  t.w.flights = {0, 1};
  t.uis = {1};
  EXPECT_EQ(vcr_session(3), 1);
  EXPECT_EQ(t.rec.of("flight_loop").size(), 2u);
  EXPECT_EQ(t.rec.of("rec_finish").size(), 2u);
}

TEST(VcrFlyOn, ASavedFlightReopensTheSavedTape) {
  FlyOn t;
  t.w.answers = {1, 2};
  t.uis = {0};
  ds_wr32(PLAY_FRAMES_AT, 10);
  t.g.write(kit::VCR_TMP_TAPE, "RECORDED");
  const uint16_t name = t.g.f().str("SAVED.TAP");
  t.rec.result("tape_ask_name", name);
  vcr_session(3);
  EXPECT_EQ(t.rec.of("rec_finish").size(), 1u);  // finished once, by the save
  EXPECT_EQ(t.rec.of("play_open"), std::vector<std::string>{"play_open " + std::to_string(name)});
  EXPECT_EQ(t.g.f().dir().read("SAVED.TAP"), "RECORDED");
  EXPECT_EQ(ds_str(TAPE_NAME_AT), "SAVED.TAP");
}

TEST(VcrFlyOn, AFailedSaveDoesNotFinishTheTemporaryTapeTwice) {
  FlyOn t;
  t.w.answers = {1, 2};
  t.uis = {0};
  t.g.write(kit::VCR_TMP_TAPE, "RECORDED");
  t.g.make_folder("SAVED.TAP");  // nothing can take a folder's place
  t.rec.result("tape_ask_name", t.g.f().str("SAVED.TAP"));
  EXPECT_NE(kit::stderr_of([] { vcr_session(3); }).find("could not be saved as SAVED.TAP"), std::string::npos);
  EXPECT_EQ(t.rec.of("vcr_put"), std::vector<std::string>{"vcr_put 4 0"});
  EXPECT_EQ(t.rec.of("rec_finish").size(), 1u);
  EXPECT_EQ(t.rec.of("play_open"), std::vector<std::string>{"play_open " + std::to_string(RETURN_AT)});
  // Kept under a name of its own, off the temporary tape that the reopened
  // player's re-recording starts over.
  EXPECT_EQ(t.g.f().dir().read("SAVED1.TAP"), "RECORDED");
  EXPECT_FALSE(std::filesystem::exists(t.g.f().dir().path() / kit::VCR_TMP_TAPE));
}

// ---- Saves that fail, over the real codec ------------------------------------------

constexpr uint16_t WRITE_TAPE_AT = 0x5016;
const std::string KEPT_ALERT = "The recording could not be saved as SAVED.TAP; it is kept as SAVED1.TAP.";
const std::string REFUSED_ALERT = "The recording could not be saved as SAVED.TAP; nothing was changed.";

// The tapes of the game folder but the temporary tape, sorted.
std::vector<std::string> tapes_but_the_temporary(kit::TapeListGame& g) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(g.f().dir().path())) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && e.path().extension() == ".TAP" && name != kit::TAPE_TMP_NAME) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The recording of a flight (record_frames(4)) as the file: finished, its
// four controls records and the end.
void expect_recording(kit::TapeListGame& g, const std::string& file) {
  ASSERT_TRUE(g.exists(file)) << file;
  const kit::TapeRead kept = kit::read_tape(g.file(file));
  EXPECT_EQ(kept.tape.header.flags & 1, 1);
  std::vector<int> lengths;
  for (const kit::TapeRecord& t : kept.tape.records) lengths.push_back(t.type == 0 ? t.controls.frame_len : -t.type);
  EXPECT_EQ(lengths, (std::vector<int>{1, 2, 3, 4, -4}));
}

// A session over the real codec whose saves under the name asked (SAVED.TAP
// unless given) cannot be completed: the replace fails (the data does not
// reach the disk), or the
// folder's entries are fixed from the first flight on, so that the
// recording cannot leave the temporary tape either. Each flight records
// 4 frames; the alerts' texts, the boxes' button lists and whether the
// recording's stream was open at each box are noted.
struct FailingSaves {
  kit::TapeListGame g;
  kit::SeamRecorder rec;
  kit::RefuseWrites refusal;
  std::optional<kit::FailFlushes> failing;
  std::vector<std::string> alerts, lists;
  std::vector<int64_t> answers;
  std::vector<bool> open_at_box;
  int flights = 0;

  explicit FailingSaves(bool entries_fixed, const std::string& asked = "SAVED.TAP") {
    kit::start_recorded_session(rec, g);
    kit::collect_alert_lines(rec, alerts);
    rec.result("tape_ask_name", g.name(asked));
    if (!entries_fixed) failing.emplace();
    rec.on("flight_loop", [this, entries_fixed] {
      kit::record_frames(4);
      if (entries_fixed) refusal.entries(g.f().dir().path());  // the temporary tape is there by now
      ++flights;
    });
    // A box more than the test foresaw ends the run (no flight after flight).
    kit::answer_boxes(rec, answers, [this] {
      lists.push_back(std::to_string(rec.last_args().at(1)));
      open_at_box.push_back(ds_rd16(WRITE_TAPE_AT) != 0);
    });
  }
  void expect_kept(const std::string& file) { expect_recording(g, file); }
};

// After a save from the results box that could not be completed, the
// program never stops, the flight's result reaches the mission shell and
// the alert stays true through a further flight. A replace that fails
// kept the recording, finished, under a name of its own: the box goes on
// without Save (as after a save), and flying again keeps that tape. A
// recording that could not leave the temporary tape was not touched: the
// box offers Save again and a second Save is refused alike. A numbered
// tape already there is passed over, unchanged, and so is the numbered
// name that is the name asked itself (a base of 8 characters ending in the
// number: ABCDEFG1 with 1 is ABCDEFG1).
TEST(VcrSaveFailures, TheResultsBoxAfterASaveThatFailed) {
  const std::string results = far_arg(0x3B65'0000), saved = far_arg(0x3B65'0002);
  const auto kept_as = [](const std::string& asked, const std::string& kept) {
    return "The recording could not be saved as " + asked + "; it is kept as " + kept + ".";
  };
  struct Case {
    const char* what;
    bool entries_fixed;
    std::string asked, there;  // the name saved under; a numbered tape in the folder before ("" none)
    std::vector<int64_t> answers;
    std::vector<std::string> lists;
    std::vector<bool> open_at_box;
    std::vector<std::string> alerts;
    std::string kept;  // the recording's file, "" none
  };
  const Case cases[] = {
      // Save; then without Save: fly again, leave.
      {"replace fails", false, "SAVED.TAP", "", {1, 1, 2}, {results, saved, saved}, {true, false, true},
       {KEPT_ALERT}, "SAVED1.TAP"},
      // Save, Save again, fly again; then leave.
      {"cannot leave the temporary tape", true, "SAVED.TAP", "", {1, 1, 2, 3}, {results, results, results, results},
       {true, true, true, true}, {REFUSED_ALERT, REFUSED_ALERT}, ""},
      {"replace fails, SAVED1.TAP there", false, "SAVED.TAP", "SAVED1.TAP", {1, 1, 2}, {results, saved, saved},
       {true, false, true}, {kept_as("SAVED.TAP", "SAVED2.TAP")}, "SAVED2.TAP"},
      {"replace fails, the first number gives the name asked", false, "ABCDEFG1.TAP", "", {1, 1, 2},
       {results, saved, saved}, {true, false, true}, {kept_as("ABCDEFG1.TAP", "ABCDEFG2.TAP")}, "ABCDEFG2.TAP"},
      {"replace fails, ABCDEFG1.TAP there, the second number gives the name asked", false, "ABCDEFG2.TAP",
       "ABCDEFG1.TAP", {1, 1, 2}, {results, saved, saved}, {true, false, true},
       {kept_as("ABCDEFG2.TAP", "ABCDEFG3.TAP")}, "ABCDEFG3.TAP"},
  };
  for (const Case& c : cases) {
    FailingSaves t(c.entries_fixed, c.asked);
    t.answers = c.answers;
    const std::string earlier = c.there.empty() ? "" : kit::tape_of_kind({c.there});
    if (!c.there.empty()) t.g.write(c.there, earlier);
    const kit::Stop stop = t.g.f().run([] { vcr_session(1); });
    EXPECT_EQ(stop.fatal, "") << c.what;
    EXPECT_FALSE(stop.exit_code.has_value()) << c.what;
    EXPECT_EQ(t.lists, c.lists) << c.what;
    EXPECT_EQ(t.open_at_box, c.open_at_box) << c.what;
    EXPECT_EQ(t.alerts, c.alerts) << c.what;
    EXPECT_EQ(t.rec.of("vcr_offer_save").size(), c.alerts.size()) << c.what;
    EXPECT_EQ(t.flights, 2) << c.what;
    EXPECT_EQ(kit::seam_order_gap(t.rec.log(), {"flight_loop", "flight_loop", "alert_modal", "results_write"}), "")
        << c.what;
    EXPECT_EQ(t.rec.of("results_write").size(), 1u) << c.what;
    EXPECT_FALSE(t.g.exists(c.asked)) << c.what;
    if (!c.kept.empty()) t.expect_kept(c.kept);
    std::vector<std::string> tapes;
    for (const std::string& file : {c.there, c.kept})
      if (!file.empty()) tapes.push_back(file);
    std::sort(tapes.begin(), tapes.end());
    EXPECT_EQ(tapes_but_the_temporary(t.g), tapes) << c.what;
    if (!c.there.empty()) {
      EXPECT_EQ(t.g.file(c.there), earlier) << c.what;
    }
  }
}

// Saving from the results box under the temporary tape's own name, which
// the next flight records over, is refused in the name dialog; the dialog
// stays and the recording is saved under the next name, where flying again
// leaves it whole.
TEST(VcrSession, TheResultsBoxSaveRefusesTheTemporaryTapesName) {
  kit::TapeListGame g;
  kit::SeamRecorder rec;
  kit::start_recorded_session(rec, g);
  rec.pass("tape_ask_name");
  kit::ListPolls dialog;
  dialog.polls = {{"-", LIST_OK}, {"SAVED", LIST_OK}};  // OK on the row the list opens on, then a name
  kit::script_list_polls(rec, g, dialog);
  std::vector<int64_t> answers = {1, 1, 2};  // save; saved: fly again; leave
  std::vector<std::string> lists;
  kit::answer_boxes(rec, answers, [&] { lists.push_back(std::to_string(rec.last_args().at(1))); });
  int flights = 0;
  rec.on("flight_loop", [&] {
    kit::record_frames(4);
    ++flights;
  });
  const kit::Stop stop = g.f().run([] { vcr_session(1); });
  EXPECT_EQ(stop.fatal, "");
  EXPECT_EQ(flights, 2);
  EXPECT_EQ(dialog.next, 2u);
  // The list opens on the temporary tape's row, its only one; OK on it is
  // refused in the field.
  EXPECT_EQ(dialog.seen, (std::vector<std::string>{"TMP", "RLD"}));
  // The results boxes alone: no question to overwrite the temporary tape.
  EXPECT_EQ(lists, (std::vector<std::string>{far_arg(0x3B65'0000), far_arg(0x3B65'0002), far_arg(0x3B65'0002)}));
  expect_recording(g, "SAVED.TAP");
}

// Flying on from a tape, then back to the player after a save that could
// not be completed: the played tape is reopened with its re-recording
// started anew on the temporary tape, without a stop, and the recording
// the alert says it kept stays whole.
TEST(VcrSaveFailures, BackToThePlayerAfterASaveThatFailed) {
  for (const bool entries_fixed : {false, true}) {
    FailingSaves t(entries_fixed);
    t.answers = {1, 2};  // the results box, then back to the player
    t.g.f().prog().put_str(TAPE_NAME_AT, "PLAYED.TAP");
    ds_wr8(RERECORD_AT, 1);
    t.rec.result("vcr_ui", 0);  // the pilot leaves the player
    const kit::Stop stop = t.g.f().run([] {
      ASSERT_EQ(rec_begin(tape_tmp_name()), 1);  // the played tape's re-recording
      EXPECT_EQ(vcr_session(3), 0);
    });
    EXPECT_EQ(stop.fatal, "") << entries_fixed;
    EXPECT_EQ(t.alerts, std::vector<std::string>{entries_fixed ? REFUSED_ALERT : KEPT_ALERT}) << entries_fixed;
    EXPECT_EQ(t.rec.of("play_open"), std::vector<std::string>{"play_open " + std::to_string(RETURN_AT)});
    EXPECT_EQ(t.rec.of("rec_begin").size(), 1u) << entries_fixed;  // the reopened tape's re-recording
    EXPECT_NE(ds_rd16(WRITE_TAPE_AT), 0) << entries_fixed;
    if (!entries_fixed) t.expect_kept("SAVED1.TAP");
    EXPECT_EQ(t.g.exists("SAVED1.TAP"), !entries_fixed);
  }
}

// A flight of fewer than 3 frames is not offered for saving: its recording
// is dropped, its stream abandoned before the temporary tape is deleted.
// After a recorded flight the box comes back with no stream left writing
// into the deleted tape; after a flight flown on from a tape there is
// nothing left to finish, and the player goes back to the played tape, its
// re-recording started anew on the temporary tape, without a stop.
TEST(VcrSession, ARecordingUnderThreeFramesIsDroppedWithItsStream) {
  struct Case {
    const char* what;
    int16_t mode;
    std::vector<int64_t> answers;  // Save, then leave; or the results box, then back to the player
    std::vector<std::string> lists;
    bool recording_after;  // a re-recording on the temporary tape when the session ends
  };
  const Case cases[] = {
      {"a recorded flight", 1, {1, 3}, {far_arg(0x3B65'0000), far_arg(0x3B65'0000)}, false},
      {"a flight flown on from a tape", 3, {1, 2}, {far_arg(0x3B57'0000), far_arg(0x3B64'0000)}, true},
  };
  for (const Case& c : cases) {
    kit::TapeListGame g;
    kit::SeamRecorder rec;
    kit::start_recorded_session(rec, g);
    g.f().prog().put_str(TAPE_NAME_AT, "PLAYED.TAP");
    ds_wr8(RERECORD_AT, 1);
    ds_wr32(PLAY_FRAMES_AT, 0);
    rec.result("vcr_ui", 0);  // the pilot leaves the player
    rec.on("flight_loop", [] { kit::record_frames(2); });
    std::vector<int64_t> answers = c.answers;
    std::vector<std::string> lists;
    std::vector<bool> open_at_box;
    kit::answer_boxes(rec, answers, [&] {
      lists.push_back(std::to_string(rec.last_args().at(1)));
      open_at_box.push_back(ds_rd16(WRITE_TAPE_AT) != 0);
    });
    const kit::Stop stop = g.f().run([&] {
      if (c.mode == 3) {
        ASSERT_EQ(rec_begin(tape_tmp_name()), 1);  // the played tape's re-recording
      }
      vcr_session(c.mode);
    });
    EXPECT_EQ(stop.fatal, "") << c.what;
    EXPECT_EQ(stop.console, "") << c.what;  // no assertion report
    EXPECT_FALSE(stop.exit_code.has_value()) << c.what;
    EXPECT_EQ(lists, c.lists) << c.what;
    EXPECT_EQ(open_at_box, (std::vector<bool>{true, false})) << c.what;
    EXPECT_EQ(rec.of("tape_ask_name"), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(rec.of("rec_finish"), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(ds_rd16(WRITE_TAPE_AT) != 0, c.recording_after) << c.what;
    EXPECT_EQ(g.exists(kit::TAPE_TMP_NAME), c.recording_after) << c.what;
    if (c.mode == 3) {
      EXPECT_EQ(rec.of("play_open"), std::vector<std::string>{"play_open " + std::to_string(RETURN_AT)}) << c.what;
      EXPECT_EQ(rec.of("rec_begin").size(), 1u) << c.what;  // the reopened tape's re-recording
    }
  }
}

TEST(VcrSession, FinishingTheFlownOnFlightStopsWithLine340) {
  for (const char* failing : {"vcr_put", "rec_finish"}) {
    FlyOn t;
    t.w.answers = {1, 2};
    t.rec.result(failing, 0);
    const kit::Stop s = t.g.f().run([&] { vcr_session(3); });
    EXPECT_EQ(s.console, std::string("VSS:340 ") + kit::SYNTH_ASSERT_DEFAULT + "\n") << failing;
  }
}

TEST(VcrFlyOn, ThePlayerLeftOrFlownOnFrom) {
  for (int64_t ui : {0, 1}) {
    FlyOn t;
    t.uis = {ui};
    t.w.answers = {1, 1};
    EXPECT_EQ(vcr_session(2), ui != 0 ? 1 : 0) << ui;
    const std::vector<std::string> left = {"demo_fade_once", "vcr_ui", "mission_end", "mission_unload", "write_front"};
    std::vector<std::string> names = t.life.names(PLAYER);
    if (ui == 0) {
      EXPECT_EQ(names, left);
    } else {
      EXPECT_EQ(t.rec.of("flight_loop").size(), 1u);
    }
    EXPECT_EQ(t.rec.of("vcr_ui"), std::vector<std::string>{"vcr_ui 4"});
  }
}

TEST(VcrSession, Action0PicksLoadsAndPlays) {
  FlyOn t;
  t.uis = {0};
  const uint16_t name = t.g.f().str("PICKED.TAP");
  t.rec.result("tape_pick", name);
  t.rec.result("tape_check", 0);
  EXPECT_EQ(vcr_session(0), 0);
  const std::vector<std::string> expected = {
      "tape_pick", "tape_check", "panel_set_title", "tape_read_script", "kv_mission_load", "play_open",
      "mission_start", "vcr_panel_show", "rec_begin", "vcr_prime", "demo_fade_once", "vcr_ui",
      "mission_end", "mission_unload", "write_front"};
  EXPECT_EQ(t.life.names(PLAYER), expected);
  EXPECT_EQ(t.rec.of("tape_pick"), std::vector<std::string>{"tape_pick 150 151"});
  EXPECT_EQ(t.rec.of("play_open"), std::vector<std::string>{"play_open " + std::to_string(PICK_AT)});
  EXPECT_EQ(ds_str(PICK_AT), "PICKED.TAP");
  EXPECT_EQ(ds_str(TAPE_NAME_AT), "PICKED.TAP");
}

TEST(VcrSession, Action0CancelledOrRefusedEndsWith0) {
  struct Case {
    const char* what;
    bool picked;
    int64_t problem;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"cancelled", false, 0, {"tape_pick", "write_front"}},
      {"refused", true, 2, {"tape_pick", "tape_check", "write_front"}},
  };
  for (const Case& c : cases) {
    FlyOn t;
    t.rec.result("tape_pick", c.picked ? t.g.f().str("BAD.TAP") : 0);
    t.rec.result("tape_check", c.problem);
    const std::string told = kit::stderr_of([&] { EXPECT_EQ(vcr_session(0), 0) << c.what; });
    EXPECT_EQ(t.life.names(PLAYER), c.names) << c.what;
    EXPECT_EQ(told.find("BAD.TAP") != std::string::npos, c.picked) << c.what;
  }
}

// The temporary tape holding a finished recording (left by a flight flown
// on from a tape and not saved), picked at start. While the load would
// re-record onto it (every load does, or a pending director request makes
// this one), playing it would empty it under the player: the dialog
// refuses it, tells why and stays, and the next pick loads and plays whole.
// Without re-recording it loads as any tape, plays whole and stays as it
// was.
TEST(VcrSession, Action0RefusesTheTemporaryTapeALoadWouldRecordOver) {
  const std::string told = "The tape TMP.TAP cannot be played now: it is the temporary tape, which the player "
                           "records over as it plays.";
  struct Case {
    const char* what;
    uint8_t rerecord, request;
    bool refused;
  } const cases[] = {
      {"every load re-records", 1, 0, true},
      {"a director request pending", 0, 1, true},
      {"no re-recording", 0, 0, false},
  };
  for (const Case& c : cases) {
    kit::TapeListGame g;
    kit::SeamRecorder rec;
    kit::start_player_session(rec, g);
    std::vector<std::string> alerts;
    kit::collect_alert_lines(rec, alerts);
    const std::string tmp = kit::tape_of_kind({"TMP.TAP", kit::TapeKind::playable, 2000});
    g.write("TMP.TAP", tmp);
    g.write("OTHER.TAP", kit::tape_of_kind({"OTHER.TAP", kit::TapeKind::playable, 1500}));
    ds_wr8(RERECORD_AT, c.rerecord);
    ds_wr8(DIRECTOR_REQUEST_AT, c.request);
    kit::ListPolls dialog;
    dialog.polls = {{"TMP", LIST_OK}, {"OTHER", LIST_OK}};
    kit::script_list_polls(rec, g, dialog);
    uint32_t played = 0;
    rec.result("vcr_ui", 0);  // the pilot leaves the player at the tape's end
    rec.on("vcr_ui", [&] { played = kit::play_to_end(); });
    const kit::Stop stop = g.f().run([] { EXPECT_EQ(vcr_session(0), 0); });
    EXPECT_EQ(stop.fatal, "") << c.what;
    EXPECT_EQ(ds_str(TAPE_NAME_AT), c.refused ? "OTHER.TAP" : "TMP.TAP") << c.what;
    EXPECT_EQ(played, c.refused ? 1500u : 2000u) << c.what;  // the whole tape
    EXPECT_EQ(dialog.next, c.refused ? 2u : 1u) << c.what;
    const std::vector<std::string> listed = g.list_entries();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "TMP.TAP"), listed.end()) << c.what;  // an unmarked row
    if (c.refused) {
      // The field takes the text put there for a tape that is not loaded.
      EXPECT_EQ(dialog.seen, (std::vector<std::string>{dialog.seen.at(0), "MNRLD"})) << c.what;
      EXPECT_EQ(alerts, std::vector<std::string>{told}) << c.what;
      EXPECT_EQ(stop.console, told + "\n") << c.what;  // the trace and standard error too
    } else {
      EXPECT_EQ(alerts, std::vector<std::string>{}) << c.what;
      EXPECT_EQ(stop.console, "") << c.what;
      EXPECT_EQ(g.file("TMP.TAP"), tmp) << c.what;
    }
  }
}

// Each stop ends the program: one game per stop.
TEST(VcrSession, AssertionReports) {
  {
    World w;
    w.rec.result("alloc_bit_buffers", 0);
    const kit::Stop s = w.g.f().run([&] { vcr_session(6); });
    EXPECT_EQ(s.console, std::string("VSS:111 ") + kit::SYNTH_ASSERT_DEFAULT + "\n");
    EXPECT_EQ(s.exit_code, 0);
  }
  World w;
  w.rec.result("rec_begin", 0);
  const kit::Stop s = w.g.f().run([&] { vcr_session(1); });
  EXPECT_EQ(s.console, std::string("VSS:182 ") + kit::SYNTH_ASSERT_DEFAULT + "\n");
  EXPECT_EQ(w.life.names({"mission_start"}).size(), 0u);
}

TEST_F(Session, TheFlightProgramReachesTheSession) {
  kv_vcr_session(6);
  EXPECT_EQ(rec.of("write_front").size(), 1u);
}

// ---- The hand-off record ----------------------------------------------------------

TEST_F(Session, ReadSetsTheAddOnFlagFromByte7Bit0) {
  for (int b7 : {0x00, 0x01, 0xFE, 0xFF}) {
    g.simin(kit::simin_record(9, static_cast<uint8_t>(b7)));
    EXPECT_EQ(vcr_read_simin(), b7 & 1) << b7;
    EXPECT_EQ(ds_rd16(ADDON1_AT), b7 & 1);
    EXPECT_EQ(addon1_flag(), b7 & 1);
    flight_calls_reset();
    EXPECT_EQ(flight_calls().addon1_flag(), b7 & 1);
    EXPECT_EQ(ds_bytes(LAUNCH_AT, 13), kit::simin_record(9, static_cast<uint8_t>(b7)));
  }
}

TEST_F(Session, ReadOfAShortOrMissingRecordStops) {
  kit::catch_fatal_and_exit();
  g.simin(kit::simin_record(9, 0).substr(0, 12));
  EXPECT_NE(g.f().run([] { vcr_read_simin(); }).fatal.find("line 43"), std::string::npos);
  g.remove(kit::VCR_SIMIN_FILE);
  EXPECT_NE(g.f().run([] { vcr_read_simin(); }).fatal.find("line 41"), std::string::npos);
}

TEST_F(Session, WriteBackOnlyWhenAsked) {
  for (uint16_t i = 0; i < 13; ++i) ds_wr8(static_cast<uint16_t>(OUT_AT + i), static_cast<uint8_t>(0xA0 + i));
  g.simin("old");
  ds_wr8(WRITE_BACK_AT, 0);
  vcr_write_simin();
  EXPECT_EQ(g.f().dir().read(kit::VCR_SIMIN_FILE), "old");
  ds_wr8(WRITE_BACK_AT, 1);
  vcr_write_simin();
  EXPECT_EQ(g.f().dir().read(kit::VCR_SIMIN_FILE), ds_bytes(OUT_AT, 13));
}

TEST(VcrSession, WriteBackFailuresStopWithLine87) {
  {
    // No file can be made where a folder of that name is.
    World w;
    ds_wr8(WRITE_BACK_AT, 1);
    w.g.remove(kit::VCR_SIMIN_FILE);
    w.g.make_folder(kit::VCR_SIMIN_FILE);
    const kit::Stop s = w.g.f().run([] { vcr_write_simin(); });
    EXPECT_EQ(s.console, std::string("VSI:87 ") + kit::SYNTH_ASSERT_DEFAULT + "\n");
  }
  // A file that opens but takes no bytes: the image's mode opens it for
  // reading only, so the write comes up short.
  World w;
  ds_wr8(WRITE_BACK_AT, 1);
  w.g.simin("old");
  w.g.f().prog().put_str(0x0939, "rb");
  const kit::Stop s = w.g.f().run([] { vcr_write_simin(); });
  EXPECT_EQ(s.console, "VSI:87 HO.REC: the hand-off record was not written\n");
  EXPECT_EQ(s.exit_code, 0);
}

// ---- The mission script image ------------------------------------------------------

TEST_F(Session, ScriptLoadsWholeAndFrees) {
  const uint16_t ptr_at = g.f().plant({0, 0, 0, 0}), len_at = g.f().plant({0, 0});
  const uint16_t name = g.f().str("BIG.DAT");
  std::string big(65535, 'x');
  big[0] = 'A';
  big[65534] = 'Z';
  g.write("BIG.DAT", big);
  const uint32_t free_before = mem_far_new(0xFFFFFFFF, 0);
  load_script_file(name, ptr_at, len_at);
  const far_ptr image = ds_rd32(ptr_at);
  ASSERT_NE(image, 0u);
  EXPECT_EQ(ds_rd16(len_at), 65535);
  EXPECT_EQ(lin_rd8(far_lin(image)), 'A');
  EXPECT_EQ(lin_rd8(far_lin(image) + 65534), 'Z');
  free_script(ptr_at, len_at);
  EXPECT_EQ(ds_rd32(ptr_at), 0u);
  EXPECT_EQ(ds_rd16(len_at), 0);
  EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), free_before);
  free_script2(ptr_at, len_at);  // nothing loaded: nothing freed
  EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), free_before);
}

TEST(VcrSession, ScriptRefusals) {
  struct Case {
    const char* contents;  // nullptr: no file
    size_t size;
    std::string console;
  } const cases[] = {
      {nullptr, 0, std::string("VSC:171 ") + kit::SYNTH_ASSERT_DEFAULT + "\n"},
      {"", 0, "VSC:171 MS.DAT: the mission script is empty\n"},
      {"y", 65536, "VSC:171 MS.DAT: the mission script is longer than 65535 bytes\n"},
  };
  for (const Case& c : cases) {
    World w;
    const uint16_t ptr_at = w.g.f().plant({0, 0, 0, 0}), len_at = w.g.f().plant({0, 0});
    const uint16_t name = w.g.f().str(kit::VCR_SCRIPT_FILE);
    if (c.contents)
      w.g.write(kit::VCR_SCRIPT_FILE, std::string(c.size, c.size ? c.contents[0] : '\0'));
    else
      w.g.remove(kit::VCR_SCRIPT_FILE);
    const uint32_t free_before = mem_far_new(0xFFFFFFFF, 0);
    const kit::Stop s = w.g.f().run([&] { load_script_file(name, ptr_at, len_at); });
    EXPECT_EQ(s.console, c.console);
    EXPECT_EQ(ds_rd32(ptr_at), 0u);
    EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), free_before);
  }
}

// ---- Mission-start hooks and director mode ----------------------------------------

TEST(VcrWorld, ResetAndInitHook) {
  kit::VcrGame g;
  kit::SeamRecorder rec;
  for (int at : {0x0886, 0x4E1C, 0x4E1D, 0x4E1A, 0x4E1B, 0x4E02, 0x088B, 0x088C, 0x4E56, 0x4E57, 0x4E6F, 0x4E70})
    ds_wr8(static_cast<uint16_t>(at), 0x77);
  ds_wr32(0x0887, 12345);
  vcr_world_reset();
  EXPECT_EQ(ds_rd8(0x0886), 1);
  EXPECT_EQ(ds_rd16(0x4E1C), 0);
  EXPECT_EQ(ds_rd16(0x4E1A), 0);
  EXPECT_EQ(ds_rd32(0x0887), 0u);
  EXPECT_EQ(ds_rd8(0x4E02), 0);
  EXPECT_EQ(ds_rd16(0x088B), 1);
  drv_wr16(DRV_SCR_H, 200);
  ds_wr16(REDRAW_PAGES_AT, 2);
  vcr_world_init_hook();
  EXPECT_EQ(rec.log(), (std::vector<std::string>{"set_panel_top 199", "controls_reset", "clock_reset"}));
  EXPECT_EQ(ds_rd16(0x4E56), 0);
  EXPECT_EQ(ds_rd16(0x4E1C), 30000);
  EXPECT_EQ(ds_rd8(0x4E6F), 0);
  EXPECT_EQ(ds_rd8(0x4E70), 0x77);  // only the low byte
}

TEST(Director, OnOffOrUnchanged) {
  kit::VcrGame g;
  struct Case {
    int16_t arg, result;
  } const cases[] = {{1, 1}, {2, 1}, {-1, 1}, {0, 0}, {7, 0}, {1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(director_mode(c.arg), c.result) << c.arg;
    for (int at : {0x088B, 0x092D, 0x092E, 0x092F}) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at)), c.result) << c.arg << " " << at;
  }
}

}  // namespace

}  // namespace test_flight_vcr_session
