// The station map: the station's screen position as a table (negative and
// large world positions, the wrapping products, division toward zero);
// the callout's placement left or right, above or below and clamped; the
// label file read and refused (a count or text size past the file's end, a
// label outside its text block, a text too wide to save under, a missing
// file); texts without a NUL; the
// label pass on both pages over saved backgrounds, in either view.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_vga.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_textbox.h"
#include "campaign/pilot_rec.h"
#include "campaign/stations.h"
#include "shell/alert.h"
#include "shell/once.h"
#include "core/codeptr.h"
#include "shell/lm_start.h"
#include "shell/bigmap.h"
#include "shell/draw.h"

namespace test_shell_bigmap {

namespace {

// ---- The station's screen position ------------------------------------------------------

TEST(BigMap, StationScreenPositionFromWorldPositionAndOrigin) {
  kit::LmGame g;
  struct Case {
    const char* what;
    int32_t wx, wy;
    int16_t part0_x;
    int16_t want_x, want_y;
  };
  // x = 100 + wrap(wx * 32) / 12672000 + 32 + part0_x;
  // y = 50 + 26 - wrap(wy * 26) / 12672000 + 20.
  const Case cases[] = {
      {"the origin", 0, 0, 17, 149, 96},
      {"one step east and north", 396000, 487385, 17, 150, 95},
      {"one step west and south", -396000, -487385, 17, 148, 97},
      {"less than a step west truncates toward zero", -395999, -487384, 17, 149, 96},
      {"the right view moves the parts", 396000, 0, 17 - 230, -80, 96},
      // 4000000h x 32 wraps to -2^31: -169 steps.
      {"a product that turns negative", 0x04000000, 0, 17, -20, 96},
      // 8000000h x 32 wraps to 0; 10000000h x 26 wraps to A0000000h: -127.
      {"products that wrap", 0x08000000, 0x10000000, 17, 149, 223},
      {"the largest positions", 0x7FFFFFFF, 0x7FFFFFFF, 17, 149, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(LM_BM_ORIGIN_X, 100);
    ds_wr16(LM_BM_ORIGIN_Y, 50);
    ds_wr32(LM_BM_WORLD_X, static_cast<uint32_t>(c.wx));
    ds_wr32(LM_BM_WORLD_Y, static_cast<uint32_t>(c.wy));
    ds_wr16(LM_BM_PART0_X, static_cast<uint16_t>(c.part0_x));
    StackMark mark;
    const uint16_t out = stk_alloc(4);
    bm_station_screen(out, static_cast<uint16_t>(out + 2));
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(out)), c.want_x);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(out + 2))), c.want_y);
  }
}

// ---- The callout --------------------------------------------------------------------------

TEST(BigMap, CalloutLeftOrRightAboveOrBelowAndClamped) {
  struct Case {
    const char* what;
    int16_t sx, sy;
    bm_callout want;
  };
  // A box of 100 x 24.
  const Case cases[] = {
      {"left half, top half: right of the station and below it", 60, 50, {50, 72, 57, BM_FRAME_ARROW_DOWN}},
      {"x 162 turns it to the left", 162, 50, {72, 72, 57, BM_FRAME_ARROW_DOWN}},
      {"y 105 turns it above", 60, 105, {50, 63, 86, BM_FRAME_ARROW_UP}},
      {"near the left edge it is clamped to x 17", 20, 150, {17, 108, 131, BM_FRAME_ARROW_UP}},
      {"near the right edge to 305 - w", 300, 30, {205, 52, 37, BM_FRAME_ARROW_DOWN}},
      {"at x 161 it stays right of the station", 161, 30, {151, 52, 37, BM_FRAME_ARROW_DOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bm_callout_place(c.sx, c.sy, 100, 24), c.want);
  }
}

// ---- The label file and the label pass ----------------------------------------------------

struct BigMapLabels : ::testing::Test {
  kit::ShellRig rig;
  kit::ShellLook look{rig.lm()};
  BigMapLabels() { kit::plant_lm_bigmap_facts(rig.lm()); }

  void write(const std::string& bytes) { rig.dir().write(kit::lmb_label_path(), bytes); }
  static uint16_t label(int i) { return static_cast<uint16_t>(ds_rd16(LM_BM_LABELS) + PLACE_LABEL_BYTES * i); }
  std::string text_of(int i) { return rig.prog().str_at(ds_rd16(static_cast<uint16_t>(label(i) + PL_TEXT))); }
};

// Two labels: ALPHA at (30, 40) with its box (20, 30)-(80, 50), BETA at
// (290, 100) with its box (280, 90)-(320, 110); the text block ends
// without a NUL.
const std::vector<kit::PlaceLabelSpec> BM_TWO = {{20, 30, 80, 50, 0, 30, 40}, {280, 90, 320, 110, 6, 290, 100}};
const std::string BM_TEXTS = std::string("ALPHA") + '\0' + "BETA";

TEST_F(BigMapLabels, TheFileIsReadWithItsTextsRelocatedAndABackgroundEach) {
  write(kit::map_label_file(BM_TWO, BM_TEXTS));
  const uint16_t sp = dg_sp;
  bm_labels_load();
  EXPECT_EQ(dg_sp, sp);
  ASSERT_EQ(ds_rd16(LM_BM_LABEL_COUNT), 2);
  EXPECT_EQ(text_of(0), "ALPHA");
  EXPECT_EQ(text_of(1), "BETA") << "a text without a NUL ends at the block's end";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(ds_rd32(static_cast<uint16_t>(label(i) + PL_SAVE)), 0u);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(ds_rd16(LM_BM_SHOWN) + i)), 0);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(label(i) + PL_X))), BM_TWO[static_cast<size_t>(i)].x);
  }
  bm_labels_free();
  EXPECT_EQ(ds_rd16(LM_BM_LABELS), 0);
  EXPECT_EQ(ds_rd16(LM_BM_TEXT), 0);
  EXPECT_EQ(ds_rd16(LM_BM_SHOWN), 0);
}

TEST_F(BigMapLabels, AFileWithoutLabelsOrTextsIsRead) {
  write(kit::map_label_file({}, ""));
  bm_labels_load();
  EXPECT_EQ(ds_rd16(LM_BM_LABEL_COUNT), 0);
  bm_labels_pass(100, 100);
  bm_labels_free();
}

TEST_F(BigMapLabels, ABrokenFileStopsAsAMissingOne) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
  };
  const std::vector<kit::PlaceLabelSpec> one = {BM_TWO[0]};
  kit::PlaceLabelSpec outside = BM_TWO[0];
  outside.text = 6;
  const Case cases[] = {
      {"no file", ""},
      {"a count past the end of the file", kit::map_label_file_raw(3, BM_TWO, 10, BM_TEXTS)},
      {"a count of 65535", kit::map_label_file_raw(0xFFFF, BM_TWO, 10, BM_TEXTS)},
      {"the file ends inside the count", std::string(1, '\1')},
      {"a text size past the end of the file", kit::map_label_file_raw(2, BM_TWO, 11, BM_TEXTS)},
      {"a text size of 65535", kit::map_label_file_raw(1, one, 0xFFFF, "A")},
      {"no text size", kit::map_label_file_raw(1, one, 0, "").substr(0, 2 + PLACE_LABEL_BYTES)},
      {"a label's text at the block's end", kit::map_label_file({outside}, "ALPHA")},
      {"a label's text far outside", kit::map_label_file({{1, 1, 2, 2, 0x8000, 1, 1}}, "A")},
      // Thousands of pixels wide: ten rows of it do not fit 16 bits.
      {"a text too wide to save under", kit::map_label_file(one, std::string(8000, 'W'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes.empty()) {
      std::filesystem::remove(rig.dir().path() / kit::lmb_label_path());
    } else {
      write(c.bytes);
    }
    EXPECT_EQ(kit::lm_stop_text([] { bm_labels_load(); }),
              "bigmap_show: assertion at line 186 (the module name is not ported)");
  }
}

// The pages painted with one picture; the label pass then runs with the
// pointer at each place in turn.
struct BigMapPass : BigMapLabels {
  kit::VgaModel vga;
  std::vector<uint8_t> back0, front0;

  void start(uint8_t view) {
    write(kit::map_label_file(BM_TWO, BM_TEXTS));
    bm_labels_load();
    ds_wr16(LM_BM_BITMAP, 0);  // no picture: part 1 is 0 wide
    ds_wr8(LM_BM_VIEW, view);
    kit::paint_page(vga, drv_rd16(DRV_PAGE_BACK), [](int x, int y) { return kit::row_marker(x, y, 0); });
    // Both pages show the same picture, as after a present: the one saved
    // background serves both.
    kit::paint_page(vga, drv_rd16(DRV_PAGE_FRONT), [](int x, int y) { return kit::row_marker(x, y, 0); });
    back0 = kit::page_pixels(drv_rd16(DRV_PAGE_BACK));
    front0 = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  }
  // The pixels that differ from the start, as "x,y=c" for the page.
  static std::vector<std::pair<int, int>> changed(const std::vector<uint8_t>& before, uint16_t seg) {
    const std::vector<uint8_t> now = kit::page_pixels(seg);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < 320 * 200; ++i)
      if (now[static_cast<size_t>(i)] != before[static_cast<size_t>(i)]) {
        out.emplace_back(i % 320, i / 320);
        EXPECT_EQ(now[static_cast<size_t>(i)], BM_LABEL_COLOUR) << i % 320 << "," << i / 320;
      }
    return out;
  }
  // Every changed pixel lies inside the text's 10-pixel band of width w.
  static void expect_within(const std::vector<std::pair<int, int>>& px, int x, int y, int w) {
    EXPECT_FALSE(px.empty());
    for (auto [cx, cy] : px) {
      EXPECT_TRUE(cx >= x && cx < x + w && cy >= y && cy < y + BM_LABEL_H) << cx << "," << cy;
    }
  }
  int width(const std::string& s) const { return kit::model_text_width(look.font(LM_FONT_SMALL), s); }
};

TEST_F(BigMapPass, ALabelShowsWhileThePointerIsInItsBoxAndItsBackgroundComesBack) {
  start(BM_VIEW_LEFT);
  const uint16_t back = drv_rd16(DRV_PAGE_BACK), front = drv_rd16(DRV_PAGE_FRONT);
  // The box (20, 30)-(80, 50) lies at (37, 50)-(97, 70) on the screen.
  bm_labels_pass(37 + 60, 50 + 20);
  EXPECT_EQ(ds_rd8(ds_rd16(LM_BM_SHOWN)), 1);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(ds_rd16(LM_BM_SHOWN) + 1)), 0);
  expect_within(changed(back0, back), 47, 60, width("ALPHA"));
  expect_within(changed(front0, front), 47, 60, width("ALPHA"));
  // Still inside: nothing more is drawn.
  bm_labels_pass(37, 50);
  EXPECT_EQ(ds_rd8(ds_rd16(LM_BM_SHOWN)), 1);
  // Just outside: both pages as before.
  bm_labels_pass(36, 50);
  EXPECT_EQ(ds_rd8(ds_rd16(LM_BM_SHOWN)), 0);
  EXPECT_TRUE(kit::page_pixels(back) == back0);
  EXPECT_TRUE(kit::page_pixels(front) == front0);
  bm_labels_free();
}

TEST_F(BigMapPass, InTheRightViewLabelsMoveLeftByPartOnesWidthAnd25) {
  start(BM_VIEW_RIGHT);
  const uint16_t back = drv_rd16(DRV_PAGE_BACK), front = drv_rd16(DRV_PAGE_FRONT);
  // BETA at 290 - 25 = 265 (+ 17); its box from 280 - 25 + 17 = 272.
  bm_labels_pass(271, 110);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(ds_rd16(LM_BM_SHOWN) + 1)), 0);
  bm_labels_pass(272, 110);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(ds_rd16(LM_BM_SHOWN) + 1)), 1);
  expect_within(changed(back0, back), 282, 120, width("BETA"));
  expect_within(changed(front0, front), 282, 120, width("BETA"));
  bm_labels_pass(200, 150);
  EXPECT_TRUE(kit::page_pixels(back) == back0);
  EXPECT_TRUE(kit::page_pixels(front) == front0);
  EXPECT_EQ(ds_rd8(LM_BM_SAVED_VIEW), BM_VIEW_RIGHT);
  bm_labels_free();
}

// ---- The map on the shell rig ------------------------------------------------------------

// A base at world x (y 0) from day 0.
kit::WpFile bm_base_at(int32_t x, int16_t id = kit::LMS_PLACE) {
  kit::WpFile f;
  f.points = 1;
  kit::WpObject o;
  o.id = static_cast<uint16_t>(id);
  o.positions = {{0, {{x, 0, 0}}}};
  o.kinds = {{0, 3}};
  o.sides = {{0, 0}};
  o.services = {{0, kit::LMC_SERVICE_B}};
  f.objects = {o};
  f.names = {{static_cast<uint16_t>(id), "Base"}};
  return f;
}

// The map's origin (100, 60): a station at world x 62172000 lies 157 steps
// east, at screen x 306 with the parts in their first places (y 106); the
// airfield at x 0 at 149.
struct BigMapScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::TextBoxKit tb{rig};
  kit::MiniCampaign mc;
  // A label at map (150, 80), its box (140, 75)-(200, 90): at screen
  // (167, 100) in the left view.
  const std::vector<kit::PlaceLabelSpec> labels = {{140, 75, 200, 90, 0, 150, 80}};

  void SetUp() override {
    kit::lmb_map(tb, {"STATION MAP", "AT ", "CARRIER", "AIRFIELD"}, kit::map_label_file(labels, std::string("HILL") + '\0'),
                 100, 60, bm_base_at(62172000), bm_base_at(0));
    kit::add_stations(mc);
    mc.install(rig.lm());
    station_open();
    ds_wr8(pilot(PR_SIDE), 1);
    ds_wr16(pilot(PR_NEXT_DAY), 500);
    rig.set_overrun(200);
  }
  static uint16_t pilot(uint16_t field) { return static_cast<uint16_t>(LM_PILOT_NAME + field); }
  static uint8_t front_at(int x, int y) { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT))[static_cast<size_t>(320 * y + x)]; }

  // What the player sees at a moment of the visit.
  struct Seen {
    uint8_t view = 0, dismissed = 0;
    int16_t part0_x = 0;
    std::vector<uint8_t> front;
  };
  std::vector<Seen> seen;  // at each mark
  std::vector<size_t> marks;
  std::vector<kit::ShellSample> samples;

  void idle(int n) {
    for (int i = 0; i < n; ++i) samples.push_back(kit::idle());
  }
  void mark() {
    idle(4);
    marks.push_back(samples.size());
    idle(1);
  }
  void add(const std::vector<kit::ShellSample>& more) { samples.insert(samples.end(), more.begin(), more.end()); }
  // Ends the visit with Esc, or with the done button.
  void run(bool done = false) {
    if (done) {
      add(kit::lmb_click(BM_ENTRY_DONE));
    } else {
      samples.push_back(kit::key_tap(kit::SC_ESC));
    }
    rig.script(samples);
    rig.before_sample = [this](size_t i) {
      for (size_t m : marks)
        if (m == i)
          seen.push_back({ds_rd8(LM_BM_VIEW), ds_rd8(LM_BM_DISMISSED), static_cast<int16_t>(ds_rd16(LM_BM_PART0_X)),
                          kit::page_pixels(drv_rd16(DRV_PAGE_FRONT))});
    };
    const uint16_t sp = dg_sp;
    bigmap_show();
    rig.before_sample = nullptr;
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(ds_rd16(LM_BM_BITMAP), 0);
    EXPECT_EQ(ds_rd16(LM_BM_LABELS), 0);
    ASSERT_EQ(seen.size(), marks.size());
  }
  static uint8_t px(const Seen& s, int x, int y) { return s.front[static_cast<size_t>(320 * y + x)]; }
};

TEST_F(BigMapScreen, ACarrierAtX306OpensOnTheRightPartAndScrollingHidesItsCallout) {
  ds_wr16(pilot(PR_STATION), 1);  // the carrier
  mark();                         // 0: opened
  add(kit::lmb_click(BM_ENTRY_LEFT));
  idle(30);
  mark();                         // 1: scrolled left
  add(kit::lmb_click(BM_ENTRY_RIGHT));
  idle(30);
  mark();                         // 2: back on the right
  run(true);
  EXPECT_EQ(rig.script_left(), 0u) << "done ends the visit";
  const int span = 180;  // part 1's width + 30, 182, rounded down to 10
  // Opened on the right part: the station at 306 - 180 = 126, y 106; its
  // callout right of it (x 116) and above it (y 106 - 18 - 24 = 64), the
  // arrow (frame 5) at y 87.
  EXPECT_EQ(seen[0].view, BM_VIEW_RIGHT);
  EXPECT_EQ(seen[0].part0_x, 17 - span);
  EXPECT_EQ(seen[0].dismissed, 0);
  EXPECT_EQ(px(seen[0], 20, 30), kit::LMB_PART0_COL);
  EXPECT_EQ(px(seen[0], 100, 30), kit::LMB_PART1_COL);
  EXPECT_EQ(px(seen[0], 118, 66), 0xB8) << "the callout's box";
  EXPECT_EQ(px(seen[0], 129, 90), kit::LMB_ARROW_COL) << "the arrow";
  // Scrolled left: the station at 306 lies outside the view.
  EXPECT_EQ(seen[1].view, BM_VIEW_LEFT);
  EXPECT_EQ(seen[1].part0_x, 17);
  EXPECT_EQ(seen[1].dismissed, 1);
  EXPECT_EQ(px(seen[1], 100, 30), kit::LMB_PART0_COL);
  EXPECT_EQ(px(seen[1], 250, 30), kit::LMB_PART1_COL);
  // Back on the right: the callout stays away.
  EXPECT_EQ(seen[2].view, BM_VIEW_RIGHT);
  EXPECT_EQ(seen[2].part0_x, 17 - span);
  EXPECT_EQ(seen[2].dismissed, 1);
  EXPECT_EQ(px(seen[2], 118, 66), kit::LMB_PART1_COL);
}

// The first picture of the carrier's map against the model and the golden
// picture: the title embossed, the parts in the right view, the callout's
// box, arrow and two engraved lines; the buttons' row (small buttons and
// the pointer centred on done) is left out of the model.
TEST_F(BigMapScreen, TheOpenedMapAgainstTheModelAndTheGoldenPicture) {
  ds_wr16(pilot(PR_STATION), 1);
  mark();
  run();
  const std::vector<uint8_t>& front = seen[0].front;
  kit::ShellModel m(std::vector<uint8_t>(320 * 200, 0));
  m.emboss(tb.look.font(LM_FONT_TITLE_PLATE), "STATION MAP", 100, 2, BM_TITLE_C1, BM_TITLE_C2, BM_TITLE_C3);
  m.fill(kit::LMB_PART0_COL, 17, 20, 37 - 17, kit::LMB_PART_H);
  m.fill(kit::LMB_PART1_COL, 37, 20, kit::LMB_PART1_W, kit::LMB_PART_H);
  m.popup_box({116, 64, kit::LMB_CALLOUT_W, kit::LMB_CALLOUT_H});
  m.fill(kit::LMB_ARROW_COL, 126, 87, kit::LMB_ARROW, kit::LMB_ARROW);
  const kit::FontSpec& f = tb.look.font(LM_FONT_SMALL);
  m.engrave(f, "AT CARRIER", 0xC7, 0xB3, 0xC0, 123, 67);
  std::string name = kit::lms_stations()[0][1].name;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  m.engrave(f, name, 0xC7, 0xB3, 0xC0, 123, 77);
  m.fill(kit::DONT_CARE, 0, 188, 320, 12);
  const std::string off_model = m.diff(front);
  EXPECT_EQ(off_model, "");
  // The golden picture is written again only from a page that agrees with
  // the model (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/station_map.png";
  const std::vector<uint32_t> frame = kit::TextBoxKit::as_frame(front);
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "station_map"), "");
}

TEST_F(BigMapScreen, AnAirfieldOpensOnTheLeftAndThePointerRevealsALabel) {
  ds_wr16(pilot(PR_STATION), 0);  // the land station, at x 149
  mark();                         // 0: opened
  add({kit::mouse_at(60, 150)});  // into the map: the callout goes
  mark();                         // 1
  add({kit::mouse_at(170, 100)});  // into the label's box (157..217 x 95..110)
  mark();                         // 2
  add({kit::mouse_at(60, 150)});
  mark();                         // 3
  run();
  EXPECT_EQ(seen[0].view, BM_VIEW_LEFT);
  EXPECT_EQ(seen[0].part0_x, 17);
  EXPECT_EQ(seen[0].dismissed, 0);
  // The station at (149, 106): the callout right of it at x 139, above.
  EXPECT_EQ(px(seen[0], 141, 66), 0xB8);
  EXPECT_EQ(seen[1].dismissed, 1);
  EXPECT_EQ(px(seen[1], 141, 66), kit::LMB_PART0_COL) << "the callout is gone";
  // The label at (167, 100) in colour A4h, then the map again.
  int lit = 0;
  for (int y = 100; y < 110; ++y)
    for (int x = 167; x < 200; ++x) lit += px(seen[2], x, y) == BM_LABEL_COLOUR;
  EXPECT_GT(lit, 0);
  for (int y = 100; y < 110; ++y)
    for (int x = 167; x < 200; ++x) EXPECT_EQ(px(seen[3], x, y), kit::LMB_PART0_COL) << x << "," << y;
}

TEST_F(BigMapScreen, AMissingPictureOrLabelFileStops) {
  ds_wr16(pilot(PR_STATION), 1);
  struct Case {
    const char* what;
    std::string file;
    std::string stop;
  };
  const Case cases[] = {
      {"the picture", kit::lmc_loose_path(std::string(kit::LMB_MAP) + "." + kit::LMC_EXT),
       "bigmap_show: assertion at line 730 (the module name is not ported)"},
      {"the label file", kit::lmb_label_path(), "bigmap_show: assertion at line 186 (the module name is not ported)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(rig.dir().path() / c.file);
    EXPECT_EQ(kit::lm_stop_text([] { bigmap_show(); }), c.stop);
  }
}

TEST_F(BigMapScreen, AnAreaWithoutARecordStops) {
  // A land station of area LMC_AREA + 1, which the area table does not hold.
  ds_wr16(pilot(PR_STATION), 2);
  const kit::Bytes f = kit::worldpos_file(bm_base_at(0, kit::lms_stations()[0][2].place));
  rig.dir().write(kit::lmb_wp_path(kit::LMB_WP_FIELD, kit::LMC_AREA + 1), std::string(f.begin(), f.end()));
  EXPECT_EQ(kit::lm_stop_text([] { bigmap_show(); }), "bigmap_show: assertion at line 698 (the module name is not ported)");
}

TEST(BigMap, TheMapsCallbacksAreRegisteredAndItsLinksSetUpOnce) {
  kit::LmGame g;
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_BM_FRAME)), &codeptr_thunk<bm_frame>);
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_BM_DRAW_STATION)), &codeptr_thunk<bm_draw_station>);
  EXPECT_EQ(shell_once_inits_get().bm_init, &bm_init);
}

}  // namespace

}  // namespace test_shell_bigmap
