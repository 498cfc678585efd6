// The tape player's modes on a synthetic tape with the step faked: single
// frame, play to the end, seeking, escape and full screen, fast forward's
// drawn frames, the dropped events of a full queue, and the event queue's
// ring itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/vcr_play.h"
#include "flight/vcr_ui.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_vcr_panel.h"

namespace test_flight_vcr_ui {

namespace {

using kit::PanelEvent;
using kit::PanelRig;
using Strings = std::vector<std::string>;

constexpr int16_t PLAY = 1, FF = 2, PAUSED = 4, END = 5, SEEK = 7, FULL = 8, LEAVE = 9, FLY_ON = 10, SINGLE = 11;
constexpr int16_t I_REWIND = 16, I_PAUSE = 17, I_PLAY = 18, I_SINGLE = 19, I_FF = 20, I_SEEK = 21, I_EJECT = 22;
constexpr int16_t I_FLY_ON = 32;

// A rig with the tape primed (its first record read, nothing played).
struct Primed : PanelRig {
  explicit Primed(int frames, uint8_t capacity = 8, uint32_t header = 0) : PanelRig(frames, capacity, header) {
    vcr_prime();
    rec().clear();
  }
};

// The seek slider's knob at the frame (one position per frame).
void slider_at(int frame) { ds_wr16(static_cast<uint16_t>(kit::VP_SLIDER3_AT + 24), static_cast<uint16_t>(frame)); }

}  // namespace

TEST(VcrQueue, KeepsOrderAcrossTheWrapAndDropsWhenFull) {
  PanelRig r(1, 4);
  const uint16_t q = kit::VP_QUEUE_AT;
  const uint16_t ev = r.flight().plant(std::vector<uint8_t>(6, 0));
  auto push = [&](int16_t item) {
    ds_wr16(ev, static_cast<uint16_t>(item));
    return q_push(q, ev);
  };
  auto pop = [&]() -> int {
    ds_wr16(ev, 0xFFFF);
    return q_pop(q, ev) != 0 ? static_cast<int16_t>(ds_rd16(ev)) : -1;
  };
  // Capacity 4 holds 3; the indices count down and wrap.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(push(1), 1);
    EXPECT_EQ(push(2), 1);
    EXPECT_EQ(push(3), 1);
    EXPECT_EQ(q_full(q), 1);
    EXPECT_EQ(push(4), 0);
    EXPECT_EQ(pop(), 1);
    EXPECT_EQ(pop(), 2);
    EXPECT_EQ(push(5), 1);
    EXPECT_EQ(pop(), 3);
    EXPECT_EQ(pop(), 5);
    EXPECT_EQ(pop(), -1);
  }
  EXPECT_EQ(q_dec_wrap(q, 0), 3);
  EXPECT_EQ(q_slot(q, 2), q + 4 + 12);
  // A capacity of 0 or 1 drops every push; a damaged index never writes
  // outside the ring.
  for (const uint8_t cap : {uint8_t{0}, uint8_t{1}}) {
    ds_wr8(static_cast<uint16_t>(q + 1), cap);
    vcr_queue_reset();
    EXPECT_EQ(push(7), 0) << int{cap};
    EXPECT_EQ(pop(), -1);
  }
  ds_wr8(static_cast<uint16_t>(q + 1), 4);
  ds_wr8(static_cast<uint16_t>(q + 3), 200);
  EXPECT_EQ(push(8), 0);
}

TEST(VcrModes, SingleFrameAdvancesOneAndPauses) {
  Primed r(10);
  EXPECT_EQ(vcr_mode_play(0), PAUSED);
  EXPECT_EQ(r.played(), 1u);
  EXPECT_EQ(r.steps(), 1);
  EXPECT_EQ(r.draws(), 1);
  // Paused: item 19 selects it; the disabled items are the paused list's.
  r.script({{1, I_SINGLE}});
  EXPECT_EQ(vcr_mode_paused(), SINGLE);
  EXPECT_EQ(r.played(), 1u);
  EXPECT_NE(PanelRig::style(I_PAUSE) & 0x2000, 0);
  EXPECT_EQ(PanelRig::style(I_REWIND) & 0x2000, 0);
  EXPECT_EQ(PanelRig::flags(I_SEEK) & 0x40, 0);  // the seek slider is live
}

TEST(VcrModes, PlayRunsToTheEndAndPlayAtTheEndReturnsToIt) {
  Primed r(5);
  EXPECT_EQ(vcr_mode_play(1), END);
  EXPECT_EQ(r.played(), 5u);
  EXPECT_EQ(r.draws(), 4);  // the frame that met the end is not drawn
  EXPECT_NE(PanelRig::flags(I_SEEK) & 0x40, 0);
  // Paused at the end, play: straight back to the end mode.
  r.script({{5, I_PLAY}});
  EXPECT_EQ(vcr_mode_paused(), PLAY);
  EXPECT_EQ(vcr_mode_play(1), END);
  // Seek in the end mode goes to the seek mode, whose target lies no
  // further than the end: it pauses there, nothing played.
  r.rec().result("tape_save_changes", 2);
  const uint32_t at_end = r.played();
  for (const uint32_t at : {at_end, 0u}) {
    slider_at(static_cast<int>(at));
    r.script({{at_end, I_SEEK}, {at_end, I_EJECT}});
    EXPECT_EQ(vcr_mode_end(), SEEK) << at;
    EXPECT_EQ(vcr_mode_seek(), PAUSED) << at;
    EXPECT_EQ(r.played(), at_end);
  }
  // In the end mode, fly on with the pilot's plane ended shows the alert
  // and stays; eject leaves when the tape's changes are settled.
  r.rec().result("player_ended", 1);
  r.rec().result("tape_save_changes", 2);
  r.rec().clear();
  r.script({{0, I_FLY_ON}, {0, I_EJECT}});
  EXPECT_EQ(vcr_mode_end(), LEAVE);
  EXPECT_EQ(r.calls({"alert_modal", "tape_save_changes", "play_close"}).size(), 3u);
  EXPECT_EQ(r.rec().find("panel_end_label"), -1);  // the seam's stand-in is not used: the label is set here
  EXPECT_EQ(far_rd16(far_add(panel_item(I_FLY_ON), 14)), 99);
}

TEST(VcrModes, EventsOfThePlayMode) {
  struct Case {
    std::vector<PanelEvent> events;
    int16_t save_answer;
    int16_t want;
    Strings calls;
  };
  const Case cases[] = {
      {{{2, I_PAUSE}}, 2, PAUSED, {}},
      {{{2, I_FF}}, 2, FF, {}},
      {{{2, I_FLY_ON}}, 2, FLY_ON, {}},
      {{{2, I_EJECT}, {3, I_PAUSE}}, 0, PAUSED, {"tape_save_changes"}},  // the pilot kept the tape
      {{{2, I_EJECT}}, 3, LEAVE, {"tape_save_changes"}},                 // saved over: no close here
      {{{2, I_EJECT}}, 2, LEAVE, {"tape_save_changes", "play_close"}},
      {{{2, 23}, {3, I_PAUSE}}, 0, PAUSED, {"tape_menu"}},
      {{{2, 23}}, 1, PAUSED, {"tape_menu"}},
  };
  for (const Case& c : cases) {
    Primed r(20);
    r.rec().result("tape_save_changes", c.save_answer);
    r.rec().result("tape_menu", c.save_answer);
    r.script(c.events);
    EXPECT_EQ(vcr_mode_play(1), c.want);
    EXPECT_LE(r.played(), 4u);
    EXPECT_EQ(r.calls({"tape_save_changes", "play_close", "tape_menu"}), c.calls);
  }
}

TEST(VcrModes, RewindAsksFirstAndOnlyAfterAPlayedFrame) {
  struct Case {
    bool played;
    int16_t answer;
    Strings calls;
  };
  const Case cases[] = {
      {false, 2, {}},
      {true, 0, {"tape_save_changes"}},
      {true, 2, {"tape_save_changes", "vcr_rewind 0"}},
      {true, 3, {"tape_save_changes", "vcr_rewind 1"}},
  };
  for (const Case& c : cases) {
    Primed r(20);
    if (c.played) vcr_mode_play(0);
    r.rec().clear();
    r.rec().result("tape_save_changes", c.answer);
    r.rec().result("vcr_rewind", 4);
    r.script({{0, I_REWIND}, {0, I_PLAY}});
    EXPECT_EQ(vcr_mode_paused(), c.calls.size() == 2 ? PAUSED : PLAY);
    EXPECT_EQ(r.calls({"tape_save_changes", "vcr_rewind"}), c.calls);
  }
}

TEST(VcrModes, EscapeGoesFullScreenOnlyWithoutATrackingView) {
  for (bool tracking : {false, true}) {
    Primed r(20);
    ds_wr16(kit::VP_TRACK_AT, tracking ? 0x08D8 : 0);
    r.script({{2, 0, 0, 1}, {3, I_PAUSE}});
    EXPECT_EQ(vcr_mode_play(1), tracking ? PAUSED : FULL) << tracking;
    if (!tracking) {
      EXPECT_EQ(ds_rd8(kit::VP_FS_PLAY_AT), 1);
    }
    r.script({{0, 0, 0, 1}, {0, I_EJECT}});
    r.rec().result("tape_save_changes", 2);
    EXPECT_EQ(vcr_mode_paused(), tracking ? LEAVE : FULL) << tracking;
    if (!tracking) {
      EXPECT_EQ(ds_rd8(kit::VP_FS_PLAY_AT), 0);
    }
  }
}

TEST(VcrModes, FullScreenPlaysUntilEscapeThenShowsThePanel) {
  Primed r(30);
  vcr_fullscreen(1);
  int polls = 0;
  r.rec().on("input_poll", [&] {
    const auto raw = static_cast<uint16_t>(r.rec().last_args().at(0));
    ds_wr8(static_cast<uint16_t>(raw + 27), ++polls == 6 ? 1 : 0);
  });
  EXPECT_EQ(vcr_mode_fullscreen(), PLAY);
  EXPECT_EQ(r.played(), 6u);
  EXPECT_EQ(r.draws(), 5);  // the frame of the escape is not drawn
  EXPECT_EQ(ds_rd8(kit::VP_SHOWN_AT), 1);
  EXPECT_EQ(ds_rd8(kit::VP_POLL_ON_AT), 1);
  EXPECT_EQ(r.calls({"copy_screen"}).size(), 1u);
  // Still: nothing plays; escape leaves to paused.
  vcr_fullscreen(0);
  polls = 0;
  r.rec().clear();
  EXPECT_EQ(vcr_mode_fullscreen(), PAUSED);
  EXPECT_EQ(r.played(), 6u);
  EXPECT_EQ(r.calls({"copy_screen"}).size(), 0u);
}

TEST(VcrModes, FastForwardDrawsEveryThirteenthFrameAndTheStepsMatchPlay) {
  // The step's controls in every mode: the same records in the same order.
  auto run = [](int16_t (*mode)(), int& draws) {
    Primed r(40);
    std::vector<int16_t> sticks;
    r.rec().on("sim_step", [&] { sticks.push_back(static_cast<int16_t>(ds_rd16(0x4DE9 + 0))); });
    EXPECT_EQ(mode(), END);
    draws = r.draws();
    EXPECT_EQ(r.played(), 40u);
    return sticks;
  };
  int draws_play = 0, draws_ff = 0, draws_blank = 0;
  const auto play = run([] { return vcr_mode_play(1); }, draws_play);
  const auto ff = run(vcr_mode_ff, draws_ff);
  const auto blank = run(vcr_mode_ff_blank, draws_blank);
  EXPECT_EQ(draws_play, 39);
  EXPECT_EQ(draws_ff, 3);  // frames 1, 14 and 27 (frame 40 met the end)
  EXPECT_EQ(draws_blank, 0);
  EXPECT_EQ(ff, play);
  EXPECT_EQ(blank, play);
  ASSERT_EQ(play.size(), 40u);
  EXPECT_EQ(play[3], 3);
}

TEST(VcrModes, FastForwardEvents) {
  Primed r(40);
  r.script({{5, I_PAUSE}});
  EXPECT_EQ(vcr_mode_ff(), PAUSED);
  EXPECT_EQ(r.draws(), 2);  // frame 1, and the frame the pause came with
  r.rec().clear();
  r.script({{7, I_PLAY}});
  EXPECT_EQ(vcr_mode_ff_blank(), PLAY);
  EXPECT_EQ(r.draws(), 0);
  EXPECT_EQ(r.calls({"banner_w"}), Strings{"banner_w 2698"});
}

TEST(VcrModes, SeekingPlaysUndrawnToTheTargetAndBackwardDoesNothing) {
  Primed r(30);
  r.script({{0, I_SINGLE}});
  EXPECT_EQ(vcr_mode_paused(), SINGLE);
  vcr_mode_play(0);
  vcr_mode_play(0);
  ASSERT_EQ(r.played(), 2u);
  // At or before the current frame: nothing.
  for (int at : {0, 2}) {
    slider_at(at);
    r.rec().result("tape_save_changes", 2);
    r.script({{0, I_SEEK}, {0, I_EJECT}});
    EXPECT_EQ(vcr_mode_paused(), LEAVE) << at;
    EXPECT_EQ(r.played(), 2u);
  }
  // Beyond: frame 25, with the bar drawn as the distance shrinks.
  slider_at(25);
  r.script({{0, I_SEEK}});
  EXPECT_EQ(vcr_mode_paused(), SEEK);
  EXPECT_EQ(ds_rd32(kit::VP_SEEK_TARGET_AT), 25u);
  EXPECT_EQ(PanelRig::text(kit::VP_SEEK_TEXT_AT), "25");
  r.rec().clear();
  std::vector<int> lit;  // lit cells per drawn bar
  int cells = 0;
  r.rec().on("gfx_rect", [&] {
    const auto a = r.rec().last_args();
    EXPECT_EQ(a.at(1), 112);
    EXPECT_EQ(a.at(2), 4);
    if (drv_rd8(DRV_FILL_COL) == 207) ++cells;
    if ((a.at(0) - 170) / 7 == 19) {
      lit.push_back(cells);
      cells = 0;
    }
  });
  EXPECT_EQ(vcr_mode_seek(), PAUSED);
  EXPECT_EQ(r.played(), 25u);
  EXPECT_EQ(r.draws(), 0);
  EXPECT_EQ(r.calls({"banner_w"}), Strings{"banner_w 2703"});
  // d = 23, d / 40 = 0: c = (23 - steps) x 20 / 23 for steps 0..22, each
  // change drawn once.
  std::vector<int> want;
  for (int steps = 0; steps < 23; ++steps) {
    const int c = (23 - steps) * 20 / 23;
    if (want.empty() || want.back() != c) want.push_back(c);
  }
  EXPECT_EQ(lit, want);
  // A seek stopped by play, and one that meets the end of the tape.
  slider_at(28);
  r.script({{26, I_PLAY}});
  ASSERT_EQ(vcr_seek_setup(), 1);
  EXPECT_EQ(vcr_mode_seek(), PLAY);
  EXPECT_EQ(r.played(), 27u);  // the event came with frame 27
  ds_wr16(static_cast<uint16_t>(kit::VP_SLIDER3_AT + 22), 100);
  ds_wr16(static_cast<uint16_t>(kit::VP_SLIDER3_AT + 20), 100);
  slider_at(90);
  ASSERT_EQ(vcr_seek_setup(), 1);
  EXPECT_EQ(vcr_mode_seek(), END);
  EXPECT_EQ(r.played(), 30u);
}

TEST(VcrModes, AFullQueueDropsEvents) {
  // Capacity 3 holds two events: the third, queued at the same frame, is
  // lost, so the pause after two camera buttons never arrives.
  Primed r(30, 3);
  r.script({{2, 40}, {2, 41, 0, 0, true}, {2, I_PAUSE, 0, 0, true}, {4, I_PAUSE}});
  EXPECT_EQ(vcr_mode_play(1), PAUSED);
  EXPECT_EQ(r.played(), 5u);
}

TEST(VcrUi, RunsModesUntilTheLeaveOrFlyOn) {
  Primed r(12);
  r.texts({});
  r.rec().result("tape_save_changes", 2);
  r.script({{0, I_PLAY}, {3, I_PAUSE}, {3, I_FF}, {3, I_PLAY}, {12, I_EJECT}});
  EXPECT_EQ(vcr_ui(PAUSED), 0);
  EXPECT_EQ(r.played(), 12u);
  EXPECT_EQ(ds_rd8(0x4E20), 2);
  EXPECT_EQ(ds_rd16(kit::VP_MODE_AT), LEAVE);
  EXPECT_EQ(ds_rd8(kit::VP_POLL_ON_AT), 0);

  Primed f(12);
  f.texts({});
  f.script({{0, I_FLY_ON}});
  EXPECT_EQ(vcr_ui(PAUSED), 1);
  EXPECT_EQ(f.calls({"view_input_pending"}), Strings{"view_input_pending 2336"});
}

}  // namespace test_flight_vcr_ui
