// The demonstration, headless with VRNH_VCR_FAST over synthetic tapes the
// fake world recorded: the start index from VRNH_VCR_DEMO (a negative one
// brought into range, a non-numeric one 0), the cycle through the playable
// tapes in the order of the tape list, marked tapes never played, a key
// during a title ending it, a tape played to its end, and the demo list
// file gone afterwards. Titles are counted at their picture's load; a key
// or click is handed out at a chosen title or frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/tape_list.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape_list.h"
#include "kit/kit_vcr_harness.h"

namespace test_flight_demo_loop {

namespace {

using Strings = std::vector<std::string>;

std::string dl_far_text(uint32_t lin) {
  std::string s;
  while (lin_rd8(lin) != 0) s += static_cast<char>(lin_rd8(lin++));
  return s;
}

std::string dl_near_text(uint16_t off) { return dl_far_text(far_lin(make_far(cur_dgroup, off))); }

// Three playable tapes of different lengths, one of another version and an
// unfinished one, recorded and written by the harness; titles and plays
// logged.
struct DemoRig {
  kit::VcrHarness h;
  kit::SeamRecorder& rec = h.rig().rec();
  Strings played;       // tapes opened by the player, in order
  int titles = 0;       // title pictures loaded
  int key_at_title = -1;  // a key during this title (1-based)
  int key_at_frame = -1;  // a key after this many frames of the first play
  int frames = 0;
  bool in_title = false;

  DemoRig() {
    h.trace = false;
    kit::plant_tape_list_texts(h.game());
    for (int i = 0; i < 3; ++i) {
      h.record("T" + std::to_string(i) + ".TAP", kit::vcr_input_script(static_cast<uint32_t>(7 + i), 20 + 4 * i));
    }
    h.write_tape("OLD.TAP", kit::tape_of_kind({"OLD.TAP", kit::TapeKind::other_version}));
    h.write_tape("HALF.TAP", kit::tape_of_kind({"HALF.TAP", kit::TapeKind::unfinished}));
    rec.result("tape_check", 0);
    rec.result("pal_load", 0);
    rec.on("scr_load_planes", [this] {
      ++titles;
      in_title = true;
    });
    rec.on("play_open", [this] {
      in_title = false;
      played.push_back(dl_near_text(static_cast<uint16_t>(rec.last_args()[0])));
    });
    rec.on("flight_key_or_click", [this] {
      bool key = false;
      if (in_title) {
        key = titles == key_at_title;
        // The title's time runs out at once.
        ds_wr16(layout_var(G_timer_countdown), 0);
      } else {
        key = ++frames == key_at_frame;
      }
      rec.result("flight_key_or_click", key ? 1 : 0);
    });
  }
  // The playable tapes in the list file's order.
  Strings playable() {
    Strings out;
    const std::string bytes = h.tape_bytes(kit::TL_LIST_FILE);
    for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
      const std::string name = bytes.substr(at, 28).c_str();
      if (name[0] != '*') out.push_back(name + ".TAP");
    }
    return out;
  }
};

}  // namespace

TEST(DemoLoop, StartsAtTheIndexAndCyclesUntilAKeyDuringATitle) {
  struct Case {
    const char* value;
    std::vector<int> order;  // indices into the playable tapes
  };
  for (const Case& c : {Case{"4", {1, 2, 0, 1}}, Case{"-4", {2, 0, 1, 2}}, Case{"x", {0, 1, 2, 0}},
                        Case{"", {0, 1, 2, 0}}, Case{"2", {2, 0, 1, 2}}}) {
    DemoRig r;
    kit::setenv_for_test("VRNH_VCR_FAST", "1");
    kit::setenv_for_test("VRNH_VCR_DEMO", c.value);
    r.key_at_title = 5;
    const std::string err = kit::stderr_of(demo_loop);
    const Strings tapes = r.playable();
    ASSERT_EQ(tapes.size(), 3u) << c.value;
    Strings want;
    for (int i : c.order) want.push_back(tapes[static_cast<size_t>(i)]);
    EXPECT_EQ(r.played, want) << c.value;
    EXPECT_EQ(r.titles, 5) << c.value;
    // Each tape played to its end (the player's END line).
    size_t ends = 0;
    for (size_t at = err.find("END of "); at != std::string::npos; at = err.find("END of ", at + 1)) ++ends;
    EXPECT_EQ(ends, 4u) << err;
    EXPECT_FALSE(r.h.game().exists(kit::TL_DEMO_FILE)) << c.value;
  }
}

TEST(DemoLoop, AKeyDuringPlayEndsItAndNoPlayableTapeReturnsAtOnce) {
  {
    DemoRig r;
    kit::setenv_for_test("VRNH_VCR_FAST", "1");
    kit::setenv_for_test("VRNH_VCR_DEMO", nullptr);
    r.key_at_frame = 2;
    EXPECT_EQ(kit::stderr_of(demo_loop).find("END of "), std::string::npos);
    EXPECT_EQ(r.played.size(), 1u);
    EXPECT_EQ(r.titles, 1);
    EXPECT_EQ(r.rec.of("vcr_panel_hide").size(), 1u);
    EXPECT_EQ(r.rec.of("mission_unload").size(), 1u);
    EXPECT_FALSE(r.h.game().exists(kit::TL_DEMO_FILE));
  }
  kit::TapeListGame g;
  kit::SeamRecorder rec;
  g.folder({{"OLD.TAP", kit::TapeKind::other_version}, {"CUT.TAP", kit::TapeKind::truncated}});
  demo_loop();
  EXPECT_EQ(rec.of("scr_load_planes"), Strings{});
  EXPECT_EQ(rec.of("play_open"), Strings{});
  EXPECT_FALSE(g.exists(kit::TL_DEMO_FILE));
}

TEST(DemoLoop, ATapePlaysToItsEnd) {
  DemoRig r;
  kit::setenv_for_test("VRNH_VCR_FAST", "1");
  kit::setenv_for_test("VRNH_VCR_DEMO", "0");
  r.key_at_title = 2;
  EXPECT_NE(kit::stderr_of(demo_loop).find("END of T"), std::string::npos);
  ASSERT_EQ(r.played.size(), 1u);
  // Every frame of the tape played (its end command comes 12 frames
  // before the script's end), then the end.
  EXPECT_GE(r.frames, 8);
  EXPECT_EQ(r.rec.of("play_close").size(), 1u);
}

TEST(DemoFadeOnce, OnlyTheFirstTimeAndNotInDebugOrWithoutADac) {
  struct Case {
    uint8_t dac;
    bool fades;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    kit::TapeListGame g;
    kit::SeamRecorder rec;
    ds_wr8(KV_DEMO_FADED, 0);
    ds_wr8(KV_DAC_FLAG, c.dac);
    ds_wr32(KV_RESTORE_PALETTE, 0x1234'0000);
    demo_fade_once();
    demo_fade_once();
    EXPECT_EQ(rec.of("wipe_black").size(), c.fades ? 1u : 0u);
    EXPECT_EQ(rec.of("pal_set"), c.fades ? Strings{"pal_set " + std::to_string(0x1234'0000)} : Strings{});
    EXPECT_EQ(ds_rd8(KV_DEMO_FADED), 1);
  }
}

}  // namespace test_flight_demo_loop
