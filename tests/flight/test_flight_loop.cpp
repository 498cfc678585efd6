// The live flight loop: the order of a frame, pacing and the frame length
// on the tape, every way out with its end record and header counters, the
// automatic end prompt, the keys and their data records, the pause.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "flight/flight_loop.h"
#include "flight/kv_seam.h"
#include "flight/time_base.h"
#include "kit/kit.h"
#include "kit/kit_flight_loop.h"
#include "kit/kit_time_base.h"

namespace test_flight_flight_loop {

namespace {

constexpr uint16_t END_STATE_AT = 0x4E74, PLAYER_DONE_AT = 0x5CC9, RADIO_MENU_AT = 0x1206;
constexpr uint16_t END_PROMPT_DONE_AT = 0x4E6E, END_COUNTDOWN_AT = 0x4E1C, TIMING_AT = 0x0530;
constexpr uint16_t REDRAW_COUNT_AT = 0x4E71, FRAME_TICKS_AT = 0x7116, REALISM_AT = 0x42C8;
// Two 32-bit fields of the recording's header, which begins at 0x504A: the frame count at 22 and
// the mission clock at 26.
constexpr uint16_t HEADER_FRAMES_AT = 0x504A + 22, HEADER_CLOCK_AT = 0x504A + 26, RECORDING_AT = 0x0886;
constexpr uint8_t ESC = 0x01, Q = 0x10, R = 0x13, P = 0x19, S = 0x1F, D = 0x20, J = 0x24, M = 0x32, F10 = 0x44;

// Frame length field of a recorded controls record.
int frame_len(const kit::TapeRec& r) { return r.bytes.at(18) | (r.bytes.at(19) << 8); }

// The tape ends with exactly one end record, and the header holds the
// steps taken and the mission clock.
void expect_closed(kit::LoopRig& rig) {
  const std::vector<kit::TapeRec>& recs = rig.tape().records();
  // This stops the helper before back() is called on an empty list. ASSERT returns from the helper
  // alone, so the calling test goes on.
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().type, 4);
  EXPECT_EQ(rig.tape().count(4), 1);
  // One controls record (type 0) per simulation step, which can hold just while recording is on.
  EXPECT_EQ(rig.tape().count(0), rig.steps());
  EXPECT_EQ(ds_rd32(HEADER_FRAMES_AT), static_cast<uint32_t>(rig.steps()));
  EXPECT_EQ(ds_rd32(HEADER_CLOCK_AT), kit::LOOP_CLOCK);
}

TEST(FlightLoop, OneFrameInOrder) {
  kit::LoopRig rig;
  rig.rec().result("view_input_pending", 1);
  rig.rec().result("view_update", 1);  // a new view: full redraw
  rig.on_poll = [](int frame, uint16_t) {
    if (frame == 3) ds_wr8(END_STATE_AT, 1);
  };
  EXPECT_EQ(rig.run(), 1);
  std::vector<std::string> names;
  // The first eleven calls are one whole frame plus the poll that opens the next, which shows that
  // nothing follows the two tape writes. Arguments are cut off at the first space.
  for (const std::string& line : rig.rec().log())
    if (names.size() < 11) names.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"input_poll", "controls_map", "view_input", "sim_step",
                                             "view_input_pending", "view_update", "vcr_sound_frame",
                                             "kv_draw_frame", "vcr_put", "vcr_put", "input_poll"}));
  // The view's redraw request reaches the drawing of the same frame, one
  // page fewer each frame after.
  EXPECT_EQ(rig.rec().of("kv_draw_frame"), (std::vector<std::string>{"kv_draw_frame 2 1", "kv_draw_frame 2 1"}));
  EXPECT_EQ(ds_rd16(REDRAW_COUNT_AT), 1);
  const std::string view_input = rig.rec().of("view_input").at(0);
  EXPECT_EQ(view_input.substr(view_input.rfind(' ')), " 1") << "mouse flag 1";
  EXPECT_EQ(rig.tape().count(1), 2);
}

TEST(FlightLoop, PacingAndFrameLength) {
  struct Case {
    // want is the frame length asked for, pump the ticks that pass in one pump of the host, and
    // timing the switch that turns the waiting off. len4 is the tape's length field in units of 4
    // ticks, so ticks is len4 * 4 in each row.
    int want, pump, timing;
    int len4, ticks, pumps_per_frame;
  };
  // The loop pumps until want is reached, then rounds down to a multiple of 4. For want 16 and
  // pump 7, two pumps give 14 and a third gives 21, which becomes 20 and is recorded as 5. The
  // countdown measures 511 at most, which becomes 508 and is recorded as 127, so longer wishes
  // also take 6 pumps of 100.
  const Case cases[] = {
      {16, 5, 0, 5, 20, 4},   // 20 ticks
      {16, 7, 0, 5, 20, 3},   // 21 rounded down to 20
      {16, 3, 0, 4, 16, 6},   // 18 rounded down to 16
      {16, 17, 0, 4, 16, 1},  // 17 -> 16
      {10, 4, 0, 3, 12, 3},   // another --frame-ticks
      {511, 100, 0, 127, 508, 6},  // the longest frame the countdown measures
      {512, 100, 0, 127, 508, 6},  // longer: the wait ends where the countdown stops
      {2147483647, 100, 0, 127, 508, 6},
      {16, 1, 1, 6, 24, 0},   // timing switch: no wait, 24 ticks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.want << "/" << c.pump);
    // The frame length is a setting of the whole host. It is taken before the change and put back
    // at the end of each pass, so it does not leak into other tests.
    const kit::OnLeave ticks_back = kit::keep_setting(host_frame_ticks, host_set_frame_ticks);
    kit::LoopRig rig;
    host_set_frame_ticks(c.want);
    ds_wr16(TIMING_AT, static_cast<uint16_t>(c.timing));
    rig.on_poll = [](int frame, uint16_t) {
      if (frame == 4) ds_wr8(END_STATE_AT, 1);
    };
    EXPECT_EQ(rig.run(c.pump, 100), 1);
    ASSERT_EQ(rig.steps(), 3);
    for (const kit::TapeRec& r : rig.tape().of_type(0)) EXPECT_EQ(frame_len(r), c.len4);
    EXPECT_EQ(ds_rd16(FRAME_TICKS_AT), c.ticks);
    EXPECT_EQ(rig.script()->pumps(), 3 * c.pumps_per_frame);
  }
}

TEST(FlightLoop, EveryExitClosesTheTapeOnce) {
  // A prompt comes before its frame's step, so leaving from it in frame 40 gives 39 steps. The
  // answer set for end_prompt decides what follows: 5 makes the loop return 1, 8 makes it return
  // 0, and 6 lets the flight go on.
  struct Case {
    const char* name;
    std::function<void(kit::LoopRig&)> setup;
    int16_t result;
    int steps;
    int prompts;
  };
  const std::vector<Case> cases = {
      {"crash before the keys",
       [](kit::LoopRig& rig) {
         // Esc is pressed at every poll and answer 6 keeps the flight going, so frames 1 and 2
         // each open a prompt. Frame 3 has both Esc and the end state; two prompts rather than
         // three show that the end state is looked at first.
         rig.on_poll = [](int frame, uint16_t raw) {
           kit::loop_key(raw, ESC);
           if (frame == 3) ds_wr8(END_STATE_AT, 1);
         };
         rig.rec().result("end_prompt", 6);
       },
       1, 2, 2},
      {"end command after 1280",
       [](kit::LoopRig& rig) {
         // At 256 per step, 1280 runs out after 5 steps. Q is pressed in each frame and must not
         // open a prompt during that time.
         ds_wr8(END_STATE_AT, 4);
         rig.on_poll = [](int, uint16_t raw) { kit::loop_key(raw, Q); };  // ignored meanwhile
       },
       1, 5, 0},
      {"landing after 40 frames",
       [](kit::LoopRig& rig) {
         ds_wr8(END_STATE_AT, 2);
         rig.rec().result("end_prompt", 5);
       },
       1, 39, 1},
      {"done after 150 frames, second end choice",
       [](kit::LoopRig& rig) {
         ds_wr8(PLAYER_DONE_AT, 1);
         rig.rec().result("end_prompt", 8);
       },
       0, 149, 1},
      {"Esc, end choice",
       [](kit::LoopRig& rig) {
         rig.on_poll = [](int frame, uint16_t raw) {
           if (frame == 3) kit::loop_key(raw, ESC);
         };
         rig.rec().result("end_prompt", 5);
       },
       1, 2, 1},
      {"player down",
       [](kit::LoopRig& rig) { rig.on_step = [](int) -> int16_t { return 2; }; },
       1, 17, 0},  // 4000 of dt 256 runs out after 16 frames, then one more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::LoopRig rig;
    c.setup(rig);
    EXPECT_EQ(rig.run(), c.result);
    EXPECT_EQ(rig.steps(), c.steps);
    EXPECT_EQ(static_cast<int>(rig.rec().of("end_prompt").size()), c.prompts);
    expect_closed(rig);
  }
}

// The player goes down in step 2 here. From there 17 steps run, as in the exit table, counting
// step 2 itself: 1 + 17 = 18.
TEST(FlightLoop, PlayerDownUsesTheFixedView) {
  kit::LoopRig rig;
  rig.rec().result("view_input_pending", 1);
  rig.on_step = [](int step) -> int16_t { return step >= 2 ? 2 : 0; };
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.steps(), 18);
  EXPECT_EQ(rig.rec().of("view_input").size(), 2u) << "until the step after the player went down";
  const std::vector<kit::TapeRec> views = rig.tape().of_type(1);
  ASSERT_EQ(views.size(), 18u);
  // Frame 2 had read its view before its step reported the player down, so its record (index 1) is
  // still an ordinary one. From index 2 on the fixed eight bytes are expected.
  for (size_t i = 2; i < views.size(); ++i)
    EXPECT_EQ(views[i].bytes, std::vector<uint8_t>(kit::LOOP_DOWN_VIEW, kit::LOOP_DOWN_VIEW + 8));
  // The end record comes after the last frame's controls and view.
  const std::vector<kit::TapeRec>& recs = rig.tape().records();
  ASSERT_GE(recs.size(), 3u);
  EXPECT_EQ(recs[recs.size() - 3].type, 0);
  EXPECT_EQ(recs[recs.size() - 2].type, 1);
  expect_closed(rig);
}

// expect_closed can't serve here, as it asks for tape records. The header is filled in even with
// recording off, and an end at the fourth poll leaves 3 steps in it.
TEST(FlightLoop, NotRecordingWritesNoTapeButTheHeader) {
  kit::LoopRig rig;
  ds_wr8(RECORDING_AT, 0);
  rig.on_poll = [](int frame, uint16_t) {
    if (frame == 4) ds_wr8(END_STATE_AT, 1);
  };
  EXPECT_EQ(rig.run(), 1);
  EXPECT_TRUE(rig.rec().of("vcr_put").empty());
  EXPECT_EQ(ds_rd32(HEADER_FRAMES_AT), 3u);
  EXPECT_EQ(ds_rd32(HEADER_CLOCK_AT), kit::LOOP_CLOCK);
}

TEST(FlightLoop, EscAndQOpenTheEndPromptOnlyWhenAllowed) {
  struct Case {
    uint8_t scan;
    bool ctrl, alt, radio;
    bool opens;
  };
  // Each key opens the prompt when pressed alone with the radio menu closed. The other rows add
  // one obstacle at a time: the open menu for both keys, Alt for Esc, Ctrl for Q.
  const Case cases[] = {
      {ESC, false, false, false, true},  {Q, false, false, false, true},  {ESC, false, false, true, false},
      {Q, false, false, true, false},    {ESC, false, true, false, false}, {Q, true, false, false, false},
  };
  for (const Case& c : cases) {
    kit::LoopRig rig;
    ds_wr8(RADIO_MENU_AT, c.radio ? 1 : 0);
    rig.on_poll = [&c](int frame, uint16_t raw) {
      if (frame == 1) kit::loop_key(raw, c.scan, c.ctrl, c.alt);
      if (frame == 2) ds_wr8(END_STATE_AT, 1);
    };
    EXPECT_EQ(rig.run(), 1);
    EXPECT_EQ(rig.rec().of("end_prompt").size(), c.opens ? 1u : 0u) << int{c.scan} << c.ctrl << c.alt << c.radio;
    if (c.opens) {
      EXPECT_EQ(rig.rec().find("sx_stop_all") + 1, rig.rec().find("end_prompt"));
    }
  }
}

TEST(FlightLoop, AutomaticPromptWaitsForQuietInputAndIsTriedOnce) {
  // Landed at home; fire held over the countdown's end (frames 40-42).
  for (const int danger : {0, 1}) {
    // danger is the answer of end_danger: with 1 the automatic prompt is dropped for good, not put
    // off.
    SCOPED_TRACE(danger);
    kit::LoopRig rig;
    ds_wr8(END_STATE_AT, 3);
    rig.rec().result("end_danger", danger);
    int prompt_frame = 0, danger_frame = 0;
    rig.rec().on("end_danger", [&] { danger_frame = rig.frames(); });
    rig.on_poll = [&](int frame, uint16_t raw) {
      // Bit 0x20 of byte 35 in the raw input block is the fire button; while held, it counts as
      // active input.
      if (frame >= 40 && frame <= 42) ds_wr8(static_cast<uint16_t>(raw + 35), 0x20);
      if (frame == 60) kit::loop_key(raw, ESC);  // Esc still opens it
      if (frame == 61) ds_wr8(END_STATE_AT, 1);
    };
    // A later prompt overwrites prompt_frame, so it ends up holding the Esc at 60 even when the
    // automatic prompt opened in 43.
    rig.rec().on("end_prompt", [&] { prompt_frame = rig.frames(); });
    EXPECT_EQ(rig.run(), 1);
    // 0 at frame 40 but input active until 42: tried at 43, with the
    // frame's step taken off.
    EXPECT_EQ(danger_frame, 43);
    // The countdown is held at 0 while input is active and loses one step of 256 in frame 43.
    // Still -256 at the end of the run, it shows that counting stops once the prompt has been
    // tried.
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(END_COUNTDOWN_AT)), -256);
    EXPECT_EQ(ds_rd8(END_PROMPT_DONE_AT), 1);
    EXPECT_EQ(rig.rec().of("end_danger"), std::vector<std::string>{"end_danger " + std::to_string(kit::LOOP_PLAYER_PLANE)});
    if (danger == 0) {
      EXPECT_EQ(rig.rec().of("end_prompt").size(), 2u);
    } else {
      EXPECT_EQ(rig.rec().of("end_prompt").size(), 1u);
    }
    EXPECT_EQ(prompt_frame, 60);
    if (danger == 0) {
      EXPECT_EQ(rig.rec().find("end_danger") + 2, rig.rec().find("end_prompt"));
    }
  }
}

// One key pressed in frame 1 with the dialogs' answers; the seam calls the
// key makes and the data records it puts before frame 1's controls.
TEST(FlightLoop, KeysAndTheirDataRecords) {
  struct Case {
    uint8_t scan;
    bool alt;
    std::vector<std::string> calls;  // in order, among the key routines
    int data_subtype;                // -1 none
  };
  const std::vector<std::string> KEY_CALLS = {"sx_stop_all", "map_mode_on",  "fltmap",    "map_mode_off",
                                              "prefs_dialog", "realism_dialog_in_flight", "palfx_frame",
                                              "flight_message"};
  const std::vector<Case> cases = {
      {F10, false, {"sx_stop_all", "prefs_dialog"}, 1},
      {F10, true, {}, -1},
      {R, true, {"sx_stop_all", "realism_dialog_in_flight", "palfx_frame"}, 0},
      {R, false, {}, -1},
      {S, true, {"flight_message " + std::to_string(kit::LOOP_MSG_SOUND_ON)}, -1},
      {D, true, {"flight_message " + std::to_string(kit::LOOP_MSG_MOUSE_OFF)}, -1},
      {J, true, {"flight_message " + std::to_string(kit::LOOP_MSG_JOY_ON)}, -1},
      {S, false, {}, -1},
      {M, true, {}, -1},
      {0x3B, false, {}, -1},  // a key no row knows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scan) + (c.alt ? " alt" : ""));
    kit::LoopRig rig;
    // Both dialogs answer 1, and the table expects a data record after each. sx_is_on and
    // joy_flight_get also answer 1, in line with the sound-on and joystick-on messages expected
    // there.
    rig.rec().result("prefs_dialog", 1);
    rig.rec().result("realism_dialog_in_flight", 1);
    rig.rec().result("sx_is_on", 1);
    rig.rec().result("joy_flight_get", 1);
    kit::set_slider_value(0, 37);
    // Sixteen different bytes, so that the first (0xA0) and last (0xAF) of the recorded 16 show
    // that the copy starts and ends at the right place.
    for (uint16_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(REALISM_AT + i), static_cast<uint8_t>(0xA0 + i));
    rig.on_poll = [&c](int frame, uint16_t raw) {
      if (frame == 1) kit::loop_key(raw, c.scan, false, c.alt);
      if (frame == 2) ds_wr8(END_STATE_AT, 1);
    };
    EXPECT_EQ(rig.run(), 1);
    std::vector<std::string> calls;
    for (const std::string& line : rig.rec().log()) {
      const std::string name = line.substr(0, line.find(' '));
      if (name == "kv_draw_frame") break;  // the frame's own drawing
      for (const std::string& k : KEY_CALLS)
        if (name == k) calls.push_back(name == "flight_message" ? line : name);
    }
    EXPECT_EQ(calls, c.calls);
    const std::vector<kit::TapeRec>& recs = rig.tape().records();
    if (c.data_subtype < 0) {
      EXPECT_EQ(rig.tape().count(2), 0);
      continue;
    }
    ASSERT_EQ(rig.tape().count(2), 1);
    EXPECT_EQ(recs[0].type, 2) << "before the frame's controls";
    EXPECT_EQ(recs[0].subtype, c.data_subtype);
    if (c.data_subtype == 1) {
      EXPECT_EQ(recs[0].bytes, (std::vector<uint8_t>{37, 0}));
    }
    if (c.data_subtype == 0) {
      ASSERT_EQ(recs[0].bytes.size(), 16u);
      EXPECT_EQ(recs[0].bytes[0], 0xA0);
      EXPECT_EQ(recs[0].bytes[15], 0xAF);
    }
  }
}

TEST(FlightLoop, MapRecordsTheTargetOnlyWhenItChanged) {
  const std::vector<uint8_t> A = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<uint8_t> B = A;
  B[11] = 99;  // only the last byte differs
  struct Case {
    const char* name;
    // before and after say whether a target exists when the map opens and when it closes. Subtype
    // 2 records a target with its 12 bytes; 3 records that it was cleared and carries none.
    bool before, after;
    bool changed;
    bool recording;
    int subtype;  // -1 none
  };
  const Case cases[] = {
      {"none to none", false, false, false, true, -1},
      {"same target", true, true, false, true, -1},
      {"moved target", true, true, true, true, 2},
      {"new target", false, true, false, true, 2},
      {"cleared", true, false, false, true, 3},
      {"new target, not recording", false, true, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::LoopRig rig;
    ds_wr8(RECORDING_AT, c.recording ? 1 : 0);
    for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(kit::LOOP_TARGET_AT + i), A[i]);
    rig.rec().result("map_target", c.before ? kit::LOOP_TARGET_AT : 0);
    // The change happens while the map is open and at the same address, so comparing pointers
    // would miss a moved target. The loop has to keep the old 12 bytes from before fltmap and
    // compare them to the last.
    rig.rec().on("fltmap", [&] {
      rig.rec().result("map_target", c.after ? kit::LOOP_TARGET_AT : 0);
      if (c.changed) ds_wr8(static_cast<uint16_t>(kit::LOOP_TARGET_AT + 11), B[11]);
    });
    rig.on_poll = [](int frame, uint16_t raw) {
      if (frame == 1) kit::loop_key(raw, M);
      if (frame == 2) ds_wr8(END_STATE_AT, 1);
    };
    EXPECT_EQ(rig.run(), 1);
    const int stop = rig.rec().find("sx_stop_all");
    EXPECT_EQ(rig.rec().find("map_mode_on"), stop + 1);
    EXPECT_EQ(rig.rec().find("fltmap"), stop + 2);
    EXPECT_EQ(rig.rec().find("map_mode_off"), stop + 3);
    if (c.subtype < 0) {
      EXPECT_EQ(rig.tape().count(2), 0);
      continue;
    }
    ASSERT_EQ(rig.tape().count(2), 1);
    const kit::TapeRec& r = rig.tape().records()[0];
    EXPECT_EQ(r.subtype, c.subtype);
    EXPECT_EQ(r.bytes, c.subtype == 3 ? std::vector<uint8_t>{} : (c.changed ? B : A));
  }
}

TEST(FlightLoop, PauseAddsNoTime) {
  kit::LoopRig rig;
  // Starting from 0 makes sure that the redraw seen below was asked for by the pause.
  ds_wr16(REDRAW_COUNT_AT, 0);
  int asks = 0;
  // The hook sets the answer for the call that triggered it: the first two asks get 0 and the
  // third gets 1, which ends the pause after three pumps.
  rig.rec().on("flight_key_or_click", [&] { rig.rec().result("flight_key_or_click", ++asks >= 3 ? 1 : 0); });
  rig.on_poll = [](int frame, uint16_t raw) {
    if (frame == 1) kit::loop_key(raw, P, false, true);  // with Alt as without
    if (frame == 2) ds_wr8(END_STATE_AT, 1);
  };
  // Three pumps of 100 ticks while paused, then the frame's own.
  EXPECT_EQ(rig.run_script(kit::frames_of_ticks({100, 100, 100, 8, 8, 8})), 1);
  // Three pumps pass in the pause and two of 8 make up the 16-tick frame; the last 8 is left over.
  // The 300 paused ticks show neither in the recorded length of 4 (16 / 4) nor in the tick count.
  EXPECT_EQ(rig.script()->pumps(), 5);
  ASSERT_EQ(rig.tape().count(0), 1);
  EXPECT_EQ(frame_len(rig.tape().of_type(0)[0]), 4);
  EXPECT_EQ(ds_rd16(FRAME_TICKS_AT), 16);
  // The pause's own steps, before the frame's.
  std::vector<std::string> pause;
  for (const std::string& line : rig.rec().log()) {
    // controls_map is the frame's first call after its poll and keys, so what comes before it,
    // polls aside, belongs to the pause.
    if (line.rfind("controls_map", 0) == 0) break;
    if (line.rfind("input_poll", 0) != 0) pause.push_back(line);
  }
  ASSERT_EQ(pause.size(), 9u);
  EXPECT_EQ(pause[0], "sx_stop_all");
  EXPECT_EQ(pause[1], "str 1 6");
  EXPECT_EQ(pause[2], "msg_show 1 2 0");  // the recorder's far pointer answer is 1
  EXPECT_EQ(pause[3], "kv_draw_frame 2 1");
  EXPECT_EQ(pause[4], "flight_wait_key_release");
  EXPECT_EQ(pause[5], "flight_key_or_click");
  EXPECT_EQ(pause[7], "flight_key_or_click");
  EXPECT_EQ(pause[8], "msg_clear_top");
  // The redraw it asked for reaches the frame's drawing.
  EXPECT_EQ(rig.rec().of("kv_draw_frame")[1], "kv_draw_frame 2 1");
}

}  // namespace

}  // namespace test_flight_flight_loop
