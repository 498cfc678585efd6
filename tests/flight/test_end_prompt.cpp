// The end of the flight: the first end request wins and a mission start
// clears it; the danger test's order of checks; the player-in-trouble test;
// the end prompt's five situations and its answers; the debriefing summary
// per kind and cause, bounded, and its lines through the line table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/alerts.h"
#include "flight/dialog_item.h"
#include "flight/flight_loop.h"
#include "flight/vcr_trace.h"
#include "kit/kit.h"
#include "kit/kit_layout.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_synth.h"
#include "kit/kit_view_input.h"
#include "sim/flight_calls.h"

namespace test_flight_end_prompt {

namespace {

// The sizes must reach past the highest field offset the tests write, as the records are planted
// in the data segment at exactly this length.
constexpr uint16_t PLANE_BYTES = 200, FMD_BYTES = 160;

// A synthetic flight program with a player plane and its flight-model
// record, everything else zero.
class EndTest : public ::testing::Test {
 protected:
  // Also called again by the table test for each of its cases, so it has to set every cell those
  // cases change and not rely on a fresh fixture.
  void SetUp() override {
    fmd_ = f_.plant(std::vector<uint8_t>(FMD_BYTES));
    plane_ = new_plane();
    ds_wr16(KV_END_PLAYER, plane_);
    ds_wr8(KV_END_STATE, 0);
    ds_wr8(KV_END_REALISM_CRASH, 0);
    ds_wr8(KV_END_REALISM_FUEL, 0);
    for (uint16_t i = 0; i < END_DAMAGE_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_END_DAMAGE + i), 0);
  }
  // Makes a plane that passes the checks: its altitude of 10000 is above the 4000 limit and both
  // powers of 1024 are above 50. All planes share the one flight-model record, so a change of its
  // engine count applies to each of them.
  uint16_t new_plane() {
    const uint16_t p = f_.plant(std::vector<uint8_t>(PLANE_BYTES));
    ds_wr16(static_cast<uint16_t>(p + END_PLANE_FMD), fmd_);
    ds_wr32(static_cast<uint16_t>(p + END_PLANE_ALT), 10000);
    ds_wr16(static_cast<uint16_t>(p + END_PLANE_POWER_1), 1024);
    ds_wr16(static_cast<uint16_t>(p + END_PLANE_POWER_2), 1024);
    return p;
  }
  void w8(uint16_t obj, uint16_t off, uint8_t v) { ds_wr8(static_cast<uint16_t>(obj + off), v); }
  void w16(uint16_t obj, uint16_t off, int v) { ds_wr16(static_cast<uint16_t>(obj + off), static_cast<uint16_t>(v)); }

  kit::SynthFlight f_;
  uint16_t fmd_ = 0, plane_ = 0;
};

TEST_F(EndTest, EndRequestKeepsTheFirstReasonUntilReset) {
  end_init();
  end_request(END_COMMAND);
  // The second request must be dropped, otherwise a crash after the player's own command would
  // change the reason already given.
  end_request(END_CRASH);
  EXPECT_EQ(ds_rd8(KV_END_STATE), END_COMMAND);
  end_reset();
  EXPECT_EQ(ds_rd8(KV_END_STATE), 0);
  // The simulation's requests reach it.
  flight_calls_reset();
  // The same rule through the simulation's call table: the later carrier request does not replace
  // the first one.
  flight_calls().end_request(END_HOME);
  flight_calls().end_request(END_CARRIER);
  EXPECT_EQ(ds_rd8(KV_END_STATE), END_HOME);
}

TEST_F(EndTest, PlaneInTrouble) {
  struct Case {
    const char* what;
    uint8_t realism;
    uint16_t field;  // plane byte set to value (0: none)
    uint8_t value;
    int damage;  // damage byte index set to 1, -1 none
    int engines;
    int power1, power2;  // of the plane given
    int player_power;    // the player's +164
    int16_t expect;
  };
  // Power below 50 is trouble. With one engine 49 fails and 50 passes. With two, (0 + 99) >> 1 =
  // 49 fails and (0 + 100) >> 1 = 50 passes. The sum is signed: -3 must give a value below 50,
  // where an unsigned shift would give 32766. The first row has a flag and damage set, yet answers
  // 0 because realism is off.
  const Case cases[] = {
      {"realism off", 0, END_PLANE_FM_FLAGS, 0x10, 0, 1, 0, 0, 0, 0},
      {"flight-model flag", 1, END_PLANE_FM_FLAGS, 0x10, -1, 1, 1024, 1024, 1024, 1},
      {"other flag bits", 1, END_PLANE_FM_FLAGS, 0xEF, -1, 1, 1024, 1024, 1024, 0},
      {"damage byte 0", 1, 0, 0, 0, 1, 1024, 1024, 1024, 1},
      {"damage byte 4", 1, 0, 0, 4, 1, 1024, 1024, 1024, 1},
      {"flag 26 bit 6", 1, END_OBJ_FLAGS26, 0x40, -1, 1, 1024, 1024, 1024, 1},
      // One engine: the player's power decides, not the given plane's.
      {"one engine, player low", 1, 0, 0, -1, 1, 1024, 1024, 49, 1},
      {"one engine, player at 50", 1, 0, 0, -1, 1, 0, 0, 50, 0},
      // Two engines: the mean of the given plane's, shifted.
      {"two engines, mean 49", 1, 0, 0, -1, 2, 0, 99, 1024, 1},
      {"two engines, mean 50", 1, 0, 0, -1, 2, 0, 100, 0, 0},
      {"two engines, negative", 1, 0, 0, -1, 2, -3, 0, 1024, 1},
  };
  for (const Case& c : cases) {
    // Clears the damage bytes and plants new records, so nothing set by one case reaches the next.
    SetUp();
    // The plane under test is not the player's, which lets the cases tell whose power was read.
    const uint16_t other = new_plane();
    ds_wr8(KV_END_REALISM_CRASH, c.realism);
    if (c.field != 0) w8(other, c.field, c.value);
    if (c.damage >= 0) ds_wr8(static_cast<uint16_t>(KV_END_DAMAGE + c.damage), 1);
    w16(fmd_, END_FMD_ENGINES, c.engines);
    w16(other, END_PLANE_POWER_1, c.power1);
    w16(other, END_PLANE_POWER_2, c.power2);
    w16(plane_, END_PLANE_POWER_1, c.player_power);
    EXPECT_EQ(plane_in_trouble(other), c.expect) << c.what;
  }
}

// Several rows meet more than one condition at once, so the answer shows which check comes first:
// trouble, contact, low and diving, then fuel.
TEST_F(EndTest, EndDangerChecksInOrder) {
  struct Case {
    const char* what;
    uint8_t state, crash, fuel;
    int trouble;  // plane_in_trouble's answer
    uint8_t contact;
    int32_t alt;
    int pitch;
    int home;  // can_reach_home's answer
    int16_t expect;
    bool asks_trouble, asks_home;
  };
  const int16_t T = KV_END_DANGER_TROUBLE, C = KV_END_DANGER_CONTACT, L = KV_END_DANGER_LOW,
                F = KV_END_DANGER_FUEL;
  // Low means altitude below 4000 and pitch below -1820, and both are needed: 3999 with -1821
  // counts, while -1820 or 4000 alone undoes it. The low row also has fuel realism on and no way
  // home, but its answer is given before can_reach_home is asked.
  const Case cases[] = {
      {"stopped on a carrier", END_CARRIER, 1, 1, 1, 1, 0, -5000, 0, 0, false, false},
      {"in trouble", 0, 1, 1, 1, 1, 0, -5000, 0, T, true, false},
      {"no crash realism", 0, 0, 0, 1, 0, 10000, 0, 1, 0, false, false},
      {"in contact", 0, 1, 0, 0, 1, 0, -5000, 0, C, true, false},
      {"low and diving", END_HOME, 0, 1, 0, 0, 3999, -1821, 0, L, false, false},
      {"low, level", 0, 0, 0, 0, 0, 3999, -1820, 0, 0, false, false},
      {"diving, high", 0, 0, 0, 0, 0, 4000, -1821, 0, 0, false, false},
      {"cannot reach home", 0, 0, 1, 0, 0, 10000, 0, 0, F, false, true},
      {"can reach home", 0, 0, 1, 0, 0, 10000, 0, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    // The two helpers are replaced by fixed answers, so the table tests the order of checks alone.
    // A recorder per case keeps the calls apart.
    kit::SeamRecorder rec;
    rec.result("plane_in_trouble", c.trouble);
    rec.result("can_reach_home", c.home);
    ds_wr8(KV_END_STATE, c.state);
    ds_wr8(KV_END_REALISM_CRASH, c.crash);
    ds_wr8(KV_END_REALISM_FUEL, c.fuel);
    w8(plane_, END_OBJ_FLAGS31, c.contact);
    ds_wr32(static_cast<uint16_t>(plane_ + END_PLANE_ALT), static_cast<uint32_t>(c.alt));
    w16(plane_, END_PLANE_PITCH, c.pitch);
    EXPECT_EQ(end_danger(plane_), c.expect) << c.what;
    // find gives -1 when there was no such call. This shows that a check was skipped and not
    // merely outvoted, and that the right plane was passed.
    EXPECT_EQ(rec.find("plane_in_trouble " + std::to_string(plane_)) >= 0, c.asks_trouble) << c.what;
    EXPECT_EQ(rec.find("can_reach_home " + std::to_string(plane_)) >= 0, c.asks_home) << c.what;
  }
}

TEST_F(EndTest, ObjectTests) {
  kit::SeamRecorder rec;
  rec.result("plane_is_down", 1);
  const uint16_t ship = new_plane();
  w8(ship, END_OBJ_KIND, 1);
  EXPECT_EQ(object_lost(ship), 0);
  // For an object of kind 1 the flag bit alone decides, and plane_is_down is not asked. The plane
  // of kind 0 further down is judged by that call.
  w8(ship, END_OBJ_FLAGS27, 0x02);
  EXPECT_EQ(object_lost(ship), 1);
  EXPECT_EQ(rec.find("plane_is_down"), -1);
  EXPECT_EQ(object_lost(plane_), 1);
  EXPECT_EQ(rec.of("plane_is_down"), std::vector<std::string>{"plane_is_down " + std::to_string(plane_)});
  EXPECT_EQ(in_contact(plane_), 0);
  w8(plane_, END_OBJ_FLAGS31, 0xFF);
  // The answer is exactly 1 although the whole flag byte is set.
  EXPECT_EQ(in_contact(plane_), 1);
  EXPECT_EQ(low_and_diving(plane_), 0);
  // An altitude below zero must still count as low, so the comparison has to be signed.
  ds_wr32(static_cast<uint16_t>(plane_ + END_PLANE_ALT), static_cast<uint32_t>(-10));
  w16(plane_, END_PLANE_PITCH, -4000);
  EXPECT_EQ(low_and_diving(plane_), 1);
}


// ---- The end prompt and the debriefing, with a string pool ----------------------

constexpr far_ptr EP_ITEMS = make_far(0x3ABF, 0x0016);

// Reads up to the NUL but no more than 300 characters, so a missing terminator fails a comparison
// instead of reading on without end.
std::string far_text(far_ptr p) {
  std::string s;
  for (uint32_t i = 0; i < 300; ++i) {
    const auto c = static_cast<char>(far_rd8(far_add(p, i)));
    if (c == 0) break;
    s += c;
  }
  return s;
}
std::string near_text(uint16_t off) { return far_text(make_far(cur_dgroup, off)); }
// Dialog items are records of 22 bytes. The offsets used below are 0 and 2 for the place, 4 for
// the width, 14 for the label and 16 for the code.
int16_t ep_item(int i, uint16_t off) {
  return static_cast<int16_t>(far_rd16(far_add(EP_ITEMS, static_cast<uint32_t>(22 * i + off))));
}

// What an alert showed: its lines, button labels and codes.
struct Shown {
  std::vector<std::string> lines, buttons;
  std::vector<int> codes;
  bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print the lines, labels and codes in a readable form.
std::ostream& operator<<(std::ostream& o, const Shown& s) {
  for (const auto& l : s.lines) o << l << "|";
  o << " / ";
  for (const auto& l : s.buttons) o << l << "|";
  o << " / ";
  for (int c : s.codes) o << c << " ";
  return o;
}

// The message game with a pool (group 0: "T0".."T199"; group 8 the
// summary's texts and formats; group 9 "N0".."N99"), the alert's stubs, the
// end prompt's lists, and a recorder whose input poll advances a fake
// clock by 100 ms, records what the alert shows at the first poll and
// hands out Esc at a chosen poll.
class EndPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> g0, g9;
    for (int i = 0; i < 200; ++i) g0.push_back("T" + std::to_string(i));
    for (int i = 0; i < 100; ++i) g9.push_back("N" + std::to_string(i));
    const std::vector<std::string> g8 = {"S0", "SHOT BY %s.", "%s FELL.", "S3", "S4", "S5", "S6", "S7", "S8", "S9",
                                         "S10", "S11", "S12", "S13", "%s SANK", "%s 15", "%s 16", "S17", "S18"};
    // The position in the braces is the group number: g0 first, seven empty groups, then g8 and
    // g9. The text ids in the lists below therefore show up as "T" and the id.
    g_.load_pool({g0, {}, {}, {}, {}, {}, {}, {}, g8, g9});
    kit::plant_view_input_data();
    kit::plant_far_jump(0x3E6D, 0x009D, codeptr_far(0x47A8'09D0));  // the frame: the kit's framed panel
    kit::plant_far_jump(0x3F6A, 0x002A, codeptr_far(0x5A01'005D));
    kit::plant_far_jump(0x3F6A, 0x0025, codeptr_far(0x5A01'0037));
    // The text lists end with -1. The last three entries are button codes and have no end mark.
    const std::pair<uint16_t, std::vector<int>> lists[] = {
        {0x0A42, {101, 102, -1}}, {0x0A48, {103, 104, -1}}, {0x0A4E, {105, 106, -1}}, {0x0A54, {107, 108, 109, -1}},
        {0x0A5C, {110, 111, -1}}, {0x0A62, {112, 113, -1}}, {0x0A68, {114, -1}},        {0x0A6C, {115, -1}},
        {0x0A70, {16, 3}},        {0x0A74, {10, 12}},       {0x0A78, {12}}};
    for (const auto& [at, ws] : lists)
      for (size_t k = 0; k < ws.size(); ++k) ds_wr16(static_cast<uint16_t>(at + 2 * k), static_cast<uint16_t>(ws[k]));
    for (uint16_t at : {KV_END_STATE, KV_END_MISSION_KIND, KV_END_PLAYER_DONE}) ds_wr8(at, 0);
    ds_wr16(KV_END_PLAYER, 0x4321);
    rec_.pass("dlg_force_redraw");
    rec_.result("end_danger", 0);
    rec_.on("input_poll", [this] {
      // 100 ms in nanoseconds. Time moves only here, so the number of polls tells how much of the
      // pointer script has been played.
      kit::FakeClock::advance(100'000'000);
      if (++polls_ == 1) first_poll();
      kit::RawIn r;
      if (polls_ == esc_at_) r.scan = 1;
      // The poll's argument is the address the caller wants filled, so the made-up input is
      // written there.
      kit::write_raw(static_cast<uint16_t>(kit::seam_last_arg(rec_, "input_poll", 0)), r);
    });
    kit::FakeClock::set(0);
    vcr_switches_reset();
  }
  void TearDown() override { vcr_switches_reset(); }
  // Runs at the first poll because the alert is then complete but has not yet been given any
  // input. The pointer script also needs the items' final places, which are not known sooner.
  void first_poll() {
    shown_ = {};
    const uint16_t texts = ds_rd16(KV_ALERT_TEXTS);
    for (int i = 0; i < static_cast<int16_t>(ds_rd16(KV_ALERT_LINES)); ++i)
      shown_.lines.push_back(far_text(ds_rd32(static_cast<uint16_t>(texts + 4 * i))));
    const int n = static_cast<int16_t>(ds_rd16(KV_DLG_ITEM_N));
    // The buttons start at item 2, so the numbers in clicks_ are item numbers: 2 is the first
    // button and 3 the second.
    for (int i = 2; i < n; ++i) {
      shown_.buttons.push_back(far_text(ds_rd32(static_cast<uint16_t>(ep_item(i, 14)))));
      shown_.codes.push_back(ep_item(i, 16));
    }
    // The pointer script: a press of 0.2 s on each item to click, 1 s apart.
    std::string script;
    for (size_t k = 0; k < clicks_.size(); ++k) {
      const int i = clicks_[k];
      // Item places are relative to item 0, the frame, so both are added. The press goes to the
      // middle of the button's width, 6 pixels below its top.
      const int x = ep_item(0, 0) + ep_item(i, 0) + ep_item(i, 4) / 2, y = ep_item(0, 2) + ep_item(i, 2) + 6;
      // The entries are time, place and length of the press: the first at 0.5 s, the second at 1.5
      // s.
      script += std::to_string(0.5 + static_cast<double>(k)) + ":" + std::to_string(x) + "," + std::to_string(y) +
                ",0.2;";
    }
    if (!script.empty()) kit::setenv_for_test("VRNH_MOUSE", script.c_str());
  }
  // Prepares another prompt inside the same test. The poll count has to return to 0, or first_poll
  // would not run again and shown_ would keep the previous alert.
  void restart() {
    rec_.clear();
    polls_ = 0;
    kit::FakeClock::set(0);
    vcr_switches_reset();
  }

  kit::MsgGame g_;
  kit::FakeClock clock_;
  kit::SeamRecorder rec_;
  int polls_ = 0, esc_at_ = -1;
  std::vector<int> clicks_;
  Shown shown_;
};

TEST_F(EndPromptTest, TheFiveSituationsInOrderAndEsc) {
  struct Case {
    const char* what;
    uint8_t state, kind, done;
    int danger;  // end_danger's answer
    Shown want;
    bool asks_danger;
  };
  // The danger answer is itself the address of the text list to show: 0x0A54 gives T107 to T109
  // and 0x0A4E gives T105 and T106. The first three rows are settled by the end state or the
  // mission kind, so end_danger is not asked there, even where it would report danger.
  const Case cases[] = {
      {"stopped on a carrier", END_CARRIER, 5, 1, 0x0A54, {{"T115"}, {"T186"}, {12}}, false},
      {"stopped near home", END_HOME, 0, 0, 0, {{"T115"}, {"T186"}, {12}}, false},
      {"routes mission", END_COMMAND, 5, 1, 0x0A54, {{"T114"}, {"T185", "T186"}, {10, 12}}, false},
      {"in danger", 0, 0, 1, 0x0A54, {{"T107", "T108", "T109"}, {"T185", "T187"}, {10, 12}}, true},
      {"low and diving", 0, 0, 0, 0x0A4E, {{"T105", "T106"}, {"T185", "T187"}, {10, 12}}, true},
      {"the player is done", 0, 0, 1, 0, {{"T112", "T113"}, {"T185", "T186"}, {16, 3}}, true},
      {"otherwise", END_CRASH, 0, 0, 0, {{"T110", "T111"}, {"T185", "T187"}, {10, 12}}, true},
  };
  for (const Case& c : cases) {
    restart();
    ds_wr8(KV_END_STATE, c.state);
    ds_wr8(KV_END_MISSION_KIND, c.kind);
    ds_wr8(KV_END_PLAYER_DONE, c.done);
    rec_.result("end_danger", c.danger);
    // The first poll records the alert, the second one closes it.
    esc_at_ = 2;
    const uint16_t sp = dg_sp;
    EXPECT_EQ(end_prompt(), 6) << c.what;  // Esc
    // The prompt builds its lists on the emulated stack, so the stack pointer must be back where
    // it was.
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(shown_, c.want) << c.what;
    // 17185 is 0x4321, the player set in SetUp.
    EXPECT_EQ(rec_.of("end_danger"), c.asks_danger ? std::vector<std::string>{"end_danger 17185"}
                                                    : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(rec_.of("redraw_all").size(), 1u) << c.what;
    EXPECT_GT(rec_.find("redraw_all"), rec_.find("input_poll")) << c.what;
  }
}

TEST_F(EndPromptTest, AnswersOfTheButtonsOthersIgnored) {
  // Button 2 carries 3 (ignored); button 1 the command mapped.
  for (const auto& [code, answer] : {std::pair{10, 5}, std::pair{12, 7}, std::pair{16, 8}}) {
    restart();
    // With state, kind and danger all zero the prompt takes its last situation, whose two button
    // codes are these words. Overwriting the first one sends each code through the same button.
    ds_wr16(0x0A74, static_cast<uint16_t>(code));
    ds_wr16(0x0A76, 3);
    clicks_ = {3, 2};
    EXPECT_EQ(end_prompt(), answer) << code;
    // The second press comes at 1.5 s, which is 15 polls of 100 ms. Had the first press been
    // accepted, the prompt would have ended about 10 polls sooner.
    EXPECT_GT(polls_, 15) << code;  // the first click was ignored
  }
}

TEST_F(EndPromptTest, ImageListsStopAtTheirRoom) {
  // Twelve ids without the closing -1: nine texts and the closing 0 fill
  // a 40-byte list; nothing past it is written.
  std::vector<uint8_t> ids;
  for (int i = 0; i < 12; ++i) ids.insert(ids.end(), {static_cast<uint8_t>(20 + i), 0});
  const uint16_t list = g_.f().plant(ids);
  const uint16_t out = g_.f().plant(std::vector<uint8_t>(44, 0xEE));
  // 40 bytes hold ten far pointers, so nine texts and the closing 0 fit. The buffer has 4 bytes
  // more, filled with 0xEE, to show a write beyond the room.
  str_list(out, list, list_room(40));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(far_text(ds_rd32(static_cast<uint16_t>(out + 4 * i))), "T" + std::to_string(20 + i));
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 36)), 0u);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 40)), 0xEEEEEEEEu);
  // Ids above 20 in an id list are string-pool group 9's.
  const uint16_t far_ids = g_.f().plant({21, 0, 93, 0, 0, 0});
  id_list(out, make_far(cur_dgroup, far_ids), 20);
  EXPECT_EQ(far_text(ds_rd32(out)), "N21");
  EXPECT_EQ(far_text(ds_rd32(static_cast<uint16_t>(out + 4))), "N93");
}

TEST_F(EndPromptTest, SummaryPerKindAndCause) {
  // The record is a code word followed by two far pointers to names, at offsets 2 and 6.
  const uint16_t rec = g_.f().plant(std::vector<uint8_t>(10, 0));
  const far_ptr ace = g_.far_str("ACE"), red = g_.far_str("RED");
  struct Case {
    uint16_t code;
    far_ptr name, name2;
    std::string want;
  };
  // The lowest hex digit of the code is the kind and the next one the cause: 0x53 is kind 3, cause
  // 5. An unknown cause of kind 3 leaves only the opening text with its space, other pairs that
  // match nothing give an empty summary, and a null name prints as nothing.
  const Case cases[] = {
      {0x23, 0, 0, "S7 S8"},
      {0x33, 0, 0, "S7 S9"},
      {0x43, 0, 0, "S7 S13"},
      {0x53, 0, 0, "S7 S10 S11"},
      {0x63, 0, 0, "S7 S10 S12"},
      {0x73, 0, 0, "S7 "},
      {0x01, ace, red, "S0"},
      {0x11, ace, red, "S0\nSHOT BY RED."},
      {0x11, ace, 0, "S0\nSHOT BY ."},
      {0x22, ace, red, "ACE FELL.\nS3"},
      {0x42, ace, red, "ACE FELL.\nS4"},
      {0x52, ace, red, "ACE FELL.\nS5"},
      {0x62, ace, red, "ACE FELL.\nS6"},
      {0x32, ace, red, "ACE FELL.\n%s FELL."},  // the format again, as text
      {0x44, ace, red, "ACE SANK"},
      {0x54, ace, red, "ACE 15"},
      {0x64, ace, red, "ACE 16"},
      {0x74, ace, red, "S17"},
      {0x84, ace, red, "S18"},
      {0x14, ace, red, ""},
      {0x05, ace, red, ""},
      {0x00, ace, red, ""},
  };
  const uint16_t out = g_.f().plant(std::vector<uint8_t>(260, 0xEE));
  for (const Case& c : cases) {
    ds_wr16(rec, c.code);
    ds_wr32(static_cast<uint16_t>(rec + 2), c.name);
    ds_wr32(static_cast<uint16_t>(rec + 6), c.name2);
    const uint16_t sp = dg_sp;
    summary_text(out, rec);
    EXPECT_EQ(dg_sp, sp);
    const std::string& want = c.want;
    EXPECT_EQ(near_text(out), want) << std::hex << c.code;
    // near_text stops at the first NUL, so the second is read separately. The buffer was filled
    // with 0xEE beforehand, so on the first pass a zero here must have been written.
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(out + want.size() + 1)), 0) << std::hex << c.code;  // two NULs
  }
  // A name longer than the buffers: the sentence and the summary are cut
  // to their 256 bytes, the closing NULs included.
  const far_ptr long_name = g_.far_str(std::string(300, 'Z'));
  ds_wr16(rec, 0x22);
  ds_wr32(static_cast<uint16_t>(rec + 2), long_name);
  summary_text(out, rec);
  const std::string got = near_text(out);
  // 254 characters and two NULs make up the 256 bytes. Byte 255 is the last one written, and byte
  // 256 keeps its filler.
  EXPECT_EQ(got.size(), 254u);
  EXPECT_EQ(got.substr(0, 10), std::string(10, 'Z'));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(out + 255)), 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(out + 256)), 0xEE);
}

TEST_F(EndPromptTest, ResultsTextKeepsTwentyLinesAndTheAlertItsRoom) {
  // A summary of 25 lines (kind 1: S0 alone).
  std::string many;
  for (int i = 0; i < 25; ++i) many += std::string(i == 0 ? "" : "\n") + "L" + std::to_string(i);
  g_.load_pool({{"T0"}, {}, {}, {}, {}, {}, {}, {}, {many}});
  // Stands in for the fate lookup and writes kind 1 without a cause into the record it is given,
  // which makes the summary the single text S0, here the 25 lines.
  rec_.on("fate_record", [this] {
    const auto rec = static_cast<uint16_t>(kit::seam_last_arg(rec_, "fate_record", 0));
    ds_wr16(rec, 0x01);
  });
  const uint16_t ids = g_.f().plant(std::vector<uint8_t>(48, 0xEE));
  const uint16_t text = g_.f().plant(std::vector<uint8_t>(256, 0xEE));
  results_text(ids, text);
  for (int i = 0; i < 20; ++i) {
    // Line ids count from 1, while the table at 0x50CE counts from 0: id 1 is the far pointer to
    // "L0".
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ids + 2 * i)), i + 1);
    EXPECT_EQ(far_text(ds_rd32(static_cast<uint16_t>(0x50CE + 4 * i))), "L" + std::to_string(i));
  }
  // After the twentieth id come 93, the id of the closing line, and a 0 that ends the list. The
  // next word must keep its filler although five more lines were waiting.
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ids + 40)), 93);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ids + 42)), 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ids + 44)), 0xEEEE);
  // The alert's 84-byte list holds the 20 lines; the closing line is dropped.
  const uint16_t list = g_.f().plant(std::vector<uint8_t>(88, 0xEE));
  id_list(list, make_far(cur_dgroup, ids), list_room(84));
  // 84 bytes hold 21 pointers: the last line at 19 * 4 = 76 and the closing 0 at 80. The 4 bytes
  // after that are the guard.
  EXPECT_EQ(far_text(ds_rd32(static_cast<uint16_t>(list + 76))), "L19");
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(list + 80)), 0u);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(list + 84)), 0xEEEEEEEEu);
}

}  // namespace

}  // namespace test_flight_end_prompt
