// The player's views: a view record applied and re-recorded, the panel's
// camera buttons, the tracking views while the tape is edited, and what
// counts as an edit in the full-screen player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/vcr_views.h"
#include "kit/kit_vcr_play.h"

namespace test_flight_vcr_views {

namespace {

constexpr uint16_t TRACK_AT = 0x08D6, SCRATCH_AT = 0x0918, VIEW_REDRAW_AT = 0x0928, JUST_SET_AT = 0x0929;
constexpr uint16_t RESET_AT = 0x092A, VIEWS_EDITED_AT = 0x092B, RECORD_VIEWS_AT = 0x092D, EDITED_AT = 0x0930;
constexpr uint16_t CUR_VIEW_AT = 0x5EBB, TARGET_AT = 0x5E4B, FLAG_AT = 0x19F2, REDRAW_AT = 0x4DFF;

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// The view records the view code was given, in order (bytes at each call).
struct Views {
  kit::PlayRig p;
  std::vector<Bytes> updated;
  Views() {
    p.rec.on("view_update", [this] {
      const std::string line = p.rec.log().back();
      updated.push_back(kit::play_ds_bytes(static_cast<uint16_t>(std::stoi(line.substr(12))), 8));
    });
    // Recognisable records: the scratch record and the eight tracking
    // records (record k: command 50 + k, look mode k mod 4, axes k, -k).
    kit::play_ds_put(SCRATCH_AT, kit::play_view(0, 1, 6, 7));
    for (int16_t k = 0; k < 8; ++k)
      kit::play_ds_put(track(k), kit::play_view(static_cast<int16_t>(50 + k), static_cast<int16_t>(k % 4), k,
                                                static_cast<int16_t>(-k)));
  }
  static uint16_t track(int k) { return static_cast<uint16_t>(0x08D8 + 8 * k); }
};

TEST(VcrView, AppliesPendingInputRecordsAndRefreshesThePanel) {
  Views v;
  kit::PlayRig& p = v.p;
  const uint16_t rec = p.flight.plant(kit::play_view(12));
  p.rec.result("view_input_pending", 0);
  EXPECT_EQ(vcr_view(rec), 0);
  EXPECT_EQ(p.rec.log(), Strings{"view_input_pending " + std::to_string(rec)});

  struct Case {
    bool record, flag_changes, view_changes, target_changes;
    int64_t result;
    Strings after;  // the calls after view_update
  };
  const Case cases[] = {
      {false, false, false, false, 4, {}},
      {true, false, false, false, 1, {"vcr_put 1 " + std::to_string(rec)}},
      {false, true, false, false, 1, {"panel_view_labels"}},
      {false, false, true, false, 5, {"panel_view_name"}},
      {true, true, false, true, 1, {"vcr_put 1 " + std::to_string(rec), "panel_view_labels", "panel_view_name"}},
  };
  for (const Case& c : cases) {
    p.rec.clear();
    p.rec.result("view_input_pending", 1);
    p.rec.result("view_update", c.result);
    ds_wr8(RECORD_VIEWS_AT, c.record ? 1 : 0);
    p.rec.on("view_update", [&] {
      if (c.flag_changes) ds_wr16(FLAG_AT, static_cast<uint16_t>(ds_rd16(FLAG_AT) ^ 1));
      if (c.view_changes) ds_wr16(CUR_VIEW_AT, static_cast<uint16_t>(ds_rd16(CUR_VIEW_AT) + 1));
      if (c.target_changes) ds_wr16(TARGET_AT, static_cast<uint16_t>(ds_rd16(TARGET_AT) + 2));
    });
    EXPECT_EQ(vcr_view(rec), c.result);
    Strings want = {"view_input_pending " + std::to_string(rec), "view_update " + std::to_string(rec)};
    want.insert(want.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(p.rec.log(), want);
  }
}

// A camera button's outcome: a command through a copy of the scratch
// record, or a tracking record (the copy with its look mode, then itself).
enum Kind { COMMAND, TRACKING, NOTHING };
struct ButtonCase {
  int16_t item, flag, view, own;
  Kind kind;
  int value;  // the command, or the tracking record's index
};

TEST(VcrViewButton, TheCameraButtonTable) {
  const ButtonCase cases[] = {
      {24, 1, 0, 0, COMMAND, 28},   {25, 1, 24, 0, COMMAND, 30},  {26, 1, 0, 0, COMMAND, 31},
      {27, 1, 0, 0, COMMAND, 29},   {28, 1, 0, 0, COMMAND, 32},   {29, 1, 0, 0, COMMAND, 34},
      {30, 1, 0, 0, COMMAND, 35},   {31, 1, 0, 0, COMMAND, 33},   {33, 1, 0, 0, COMMAND, 37},
      {36, 1, 0, 0, COMMAND, 40},   {24, 0, 0, 0, TRACKING, 6},   {25, 0, 24, 0, TRACKING, 4},
      {25, 0, 3, 9, COMMAND, 9},    {25, 0, 3, 0, NOTHING, 0},    {26, 0, 24, 0, TRACKING, 5},
      {26, 0, 12, 11, COMMAND, 11}, {27, 0, 0, 0, TRACKING, 7},   {28, 0, 0, 0, TRACKING, 2},
      {29, 0, 0, 0, TRACKING, 0},   {30, 0, 0, 0, TRACKING, 1},   {31, 0, 0, 0, TRACKING, 3},
      {34, 0, 0, 0, COMMAND, 38},   {35, 0, 0, 0, COMMAND, 39},   {32, 0, 0, 14, COMMAND, 14},
      {38, 0, 0, 15, COMMAND, 15},  {45, 1, 0, 0, NOTHING, 0},    {46, 1, 0, 0, NOTHING, 0},
      {0, 0, 0, 5, COMMAND, 5},
  };
  for (const ButtonCase& c : cases) {
    Views v;
    ds_wr16(FLAG_AT, static_cast<uint16_t>(c.flag));
    ds_wr16(CUR_VIEW_AT, static_cast<uint16_t>(c.view));
    ds_wr16(TRACK_AT, Views::track(3));
    const uint16_t event = v.p.flight.plant({static_cast<uint8_t>(c.item), 0, static_cast<uint8_t>(c.own), 0, 0, 0});
    vcr_view_button(event);
    const std::string at = std::to_string(c.item) + "/" + std::to_string(c.flag) + "/" + std::to_string(c.view);
    Bytes scratch = kit::play_view(0, 1, 6, 7);
    EXPECT_EQ(kit::play_ds_bytes(SCRATCH_AT, 8), scratch) << at;  // only copies change
    if (c.kind == NOTHING) {
      EXPECT_TRUE(v.updated.empty()) << at;
      EXPECT_EQ(ds_rd8(EDITED_AT), 0) << at;
      EXPECT_EQ(ds_rd16(TRACK_AT), c.item >= 38 && c.item <= 45 ? 0 : Views::track(3)) << at;
      continue;
    }
    EXPECT_EQ(ds_rd8(VIEWS_EDITED_AT), 1) << at;
    EXPECT_EQ(ds_rd8(EDITED_AT), 1) << at;
    EXPECT_EQ(ds_rd8(VIEW_REDRAW_AT), 1) << at;  // view_update answered bit 0
    if (c.kind == COMMAND) {
      scratch[0] = static_cast<uint8_t>(c.value);
      EXPECT_EQ(v.updated, std::vector<Bytes>{scratch}) << at;
      const uint16_t track = (c.item >= 38 && c.item <= 45) ? 0 : Views::track(3);
      EXPECT_EQ(ds_rd16(TRACK_AT), track) << at;
    } else {
      const Bytes record = kit::play_ds_bytes(Views::track(c.value), 8);
      scratch[2] = record[2];
      scratch[3] = record[3];
      EXPECT_EQ(v.updated, (std::vector<Bytes>{scratch, record})) << at;
      EXPECT_EQ(ds_rd16(TRACK_AT), Views::track(c.value)) << at;
      EXPECT_EQ(ds_rd8(JUST_SET_AT), 1) << at;
    }
  }
}

TEST(VcrViewButton, NoRedrawAskedLeavesTheRedrawFlag) {
  Views v;
  v.p.rec.result("view_update", 4);
  ds_wr16(FLAG_AT, 0);
  vcr_view_button(v.p.flight.plant({24, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ds_rd8(VIEW_REDRAW_AT), 0);
  EXPECT_EQ(v.updated.size(), 2u);
}

TEST(VcrTrackViews, UpkeepWhileEdited) {
  struct Case {
    uint8_t edited, just_set, redraw;
    int16_t flag, view, reset;
    bool tracking;
    int result, out;
    size_t applied;  // records given to the view code
    bool scratch_cleared;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 3, 1, true, 0, 0, 0, false},   // not edited: nothing
      {1, 0, 0, 0, 3, 0, true, 1, 1, 1, false},   // the tracking view re-applied
      {1, 1, 0, 0, 3, 0, true, 1, 1, 0, false},   // just set: not again
      {1, 0, 0, 1, 3, 0, true, 1, 1, 0, false},   // view flag set: not applied
      {1, 0, 0, 0, 3, 1, false, 0, 1, 1, true},   // reset: the scratch record cleared and applied
      {1, 0, 0, 0, 0, 1, false, 0, 1, 0, false},  // already view 0
      {1, 0, 1, 0, 0, 0, false, 1, 1, 0, false},  // a pending redraw
  };
  for (const Case& c : cases) {
    Views v;
    ds_wr8(EDITED_AT, c.edited);
    ds_wr8(JUST_SET_AT, c.just_set);
    ds_wr8(VIEW_REDRAW_AT, c.redraw);
    ds_wr16(FLAG_AT, static_cast<uint16_t>(c.flag));
    ds_wr16(CUR_VIEW_AT, static_cast<uint16_t>(c.view));
    ds_wr16(TRACK_AT, c.tracking ? Views::track(2) : 0);
    const uint16_t out = v.p.flight.plant({0xAA, 0xAA});
    EXPECT_EQ(vcr_track_views(out, c.reset), c.result);
    EXPECT_EQ(ds_rd16(out), c.out);
    EXPECT_EQ(ds_rd8(RESET_AT), c.reset);
    EXPECT_EQ(v.updated.size(), c.applied);
    EXPECT_EQ(kit::play_ds_bytes(SCRATCH_AT, 8) == Bytes(8, 0), c.scratch_cleared);
    if (c.edited != 0) {
      EXPECT_EQ(ds_rd8(JUST_SET_AT), 0);
      EXPECT_EQ(ds_rd8(VIEW_REDRAW_AT), 0);
    }
  }
}

TEST(VcrTrackViews, DrawAndQuietForms) {
  for (bool draw : {true, false}) {
    Views v;
    ds_wr8(EDITED_AT, 1);
    ds_wr8(VIEW_REDRAW_AT, 1);
    ds_wr16(REDRAW_AT, 0);
    EXPECT_EQ(draw ? vcr_track_views_draw() : vcr_track_views_quiet(), 1);
    EXPECT_EQ(ds_rd8(RESET_AT), draw ? 0 : 1);
    EXPECT_EQ(v.p.rec.of("kv_draw_frame"), draw ? Strings{"kv_draw_frame 2 1"} : Strings{});
    EXPECT_EQ(ds_rd16(REDRAW_AT), 2);
  }
}

TEST(VcrViewIsEdit, FullScreenViewInputs) {
  struct Case {
    int16_t view, command, mode, x, y;
    int16_t edit;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},  {0, 7, 0, 0, 0, 1},  {9, 7, 1, 3, 3, 1},  // look off: the command decides
      {0, 0, 0, 5, 5, 0},                                           // axes without a look
      {3, 0, 2, 1, 0, 1},  {5, 0, 2, 0, -1, 1}, {5, 0, 2, 0, 0, 0},  // cockpit views: a look moved
      {2, 0, 3, 4, 4, 0},  {2, 9, 3, 0, 0, 0},                       // held in the cockpit: no edit
      {6, 0, 3, 4, 0, 0},  {6, 0, 3, 0, 2, 1},                       // outside, held: the second axis
      {24, 0, 2, 4, 0, 1}, {24, 0, 2, 0, 0, 0}, {-1, 0, 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    kit::PlayRig p;
    ds_wr16(CUR_VIEW_AT, static_cast<uint16_t>(c.view));
    const uint16_t rec = p.flight.plant(kit::play_view(c.command, c.mode, c.x, c.y));
    EXPECT_EQ(vcr_view_is_edit(rec), c.edit) << c.view << " " << c.command << " " << c.mode << " " << c.x << " " << c.y;
  }
}

}  // namespace

}  // namespace test_flight_vcr_views
