// The vehicle viewer on the shell rig: the type choice over valid types in
// both directions with its wrap, a selection that stays where it started
// when no type is valid (and no types at all), the reload by force with
// the upper-cased name; the camera's limits and zoom step in the ship and
// aircraft modes; the ship viewer run whole (next, the diamonds' zoom up
// to the largest distance and the turn, each ended at once by a release
// or by leaving the diamond, exit); one aircraft type opened over the
// field scene with previous and next inactive, the valid types, and the
// stop of a missing view table; the chooser's answers; a frame with the
// enhanced view on as a viewer snapshot, with the shadow cast only in the
// aircraft mode, composed into a host frame that shows the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit_enh.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_maths.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_start.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/threed.h"
#include "shell/view.h"
#include "world/shape_table.h"

namespace test_shell_view {

namespace {

using kit::ViewerFiles;
using kit::ViewerScene;

// Ships of nations 2, 1, 2, 2, 1: side 2 sees types 0, 2 and 3.
const std::vector<kit::LmShipText> VIEW_SHIPS = {
    {"gull", 2, "G."}, {"heron", 1, "H."}, {"tern", 2, "T."}, {"skua", 2, "S."}, {"crane", 1, "C."},
};

struct View : ::testing::Test {
  kit::ShellRig rig;
  ViewerScene scene{rig};
  uint16_t name_buf = 0;

  // Ship mode over the kit's ships for a side, the models named "M<i>"
  // (the model of type 0 a box of the radius).
  void ships(uint8_t side, int16_t radius = 50) {
    kit::plant_lm_string_modes(rig.lm());
    rig.lm().put(LM_SHIPTXT_BASE, std::string("SHIPTX", 7));
    rig.lm().put(LM_SHIPTXT_EXT, std::string("DAT", 4));
    kit::write_lm_module(rig.dir(), "SHIPTX", "DAT", 0, kit::lm_ship_texts(VIEW_SHIPS).bytes());
    shiptxt_open();
    std::vector<std::string> names;
    for (size_t i = 0; i < VIEW_SHIPS.size(); ++i) names.push_back("M" + std::to_string(i));
    scene.model_names(names);
    for (const std::string& n : names) scene.put_table(ViewerFiles::model(n), {kit::simple_shape(radius)});
    name_buf = rig.str(std::string(VW_NAME_BYTES - 1, ' '));
    ds_wr16(LM_VW_NAME_BUF, name_buf);
    ds_wr8(LM_VW_AIRCRAFT, 0);
    ds_wr8(LM_VW_SIDE, side);
    ts_init(2, 1);
    view3d_init(side, 0);
  }
  // The ship viewer's files for side 2 (models of the radius), closed
  // again: view_ship opens them itself.
  void ship_viewer(int16_t radius) {
    ships(2, radius);
    view3d_done();
    ts_done();
    shiptxt_close();
    ds_wr16(LM_VW_NAME_BUF, 0);
    // The ships' model-name list (list 0 only).
    kit::plant_shell_start_names(rig.lm());
    ds_wr16(layout_var(G_vol_active), 0);
    rig.lm().put(LM_VW_SHIP_NAMES, std::string("SN") + '\0');
    ds_wr8(LM_VW_MODULES, 0);
    const kit::Bytes list = kit::namelist_file({"M0", "M1", "M2", "M3", "M4"});
    rig.dir().write("LST/SN0.LST", std::string(list.begin(), list.end()));
  }
  // Aircraft types 0-2 with their texts, names and models, the field
  // scene and the viewer's table; with view_table the view table too.
  void aircraft_files(bool view_table) {
    // Aircraft types 0-2: 0 and 2 of service 1, 1 of service 2; the view
    // table shows 0 and 1 and not 2.
    kit::plant_lm_aircraft_file_names();
    kit::plant_lm_aircraft_facts();
    kit::plant_lm_string_modes(rig.lm());
    std::vector<kit::AircraftEntry> as = kit::lma_plain_aircraft(3, 0, kit::lma_service_bit(1));
    as[1].services = kit::lma_service_bit(2);
    kit::write_lm_module(rig.dir(), kit::LMA_AIR, kit::LMC_EXT, 0, kit::aircraft_module_file(as));
    rig.lm().put(LM_PLTXT_BASE, std::string("PLTX", 5));
    rig.lm().put(LM_PLTXT_EXT, std::string("DAT", 4));
    kit::write_lm_module(rig.dir(), "PLTX", "DAT", 0, kit::lm_aircraft_texts({"T0.", "T1.", "T2."}).bytes());
    ds_wr16(LM_PLTXT_HANDLE, 0);
    rig.lm().put(LM_VW_TABLE_BASE, std::string("VWT") + '\0');
    rig.lm().put(LM_VW_TABLE_EXT, std::string("DAT") + '\0');
    if (view_table) {
      kit::LmModuleFile f;
      f.count = 3;
      f.records = std::string("\0\0\0\0\1\0" "\0\0\0\0\1\0" "\0\0\0\0\0\0", 18);
      kit::write_lm_module(rig.dir(), "VWT", "DAT", 0, f.bytes());
    }
    kit::plant_shell_start_names(rig.lm());
    ds_wr16(layout_var(G_vol_active), 0);
    rig.lm().put(LM_VW_AIR_NAMES, std::string("AN") + '\0');
    ds_wr8(LM_VW_MODULES, 0);
    const kit::Bytes list = kit::namelist_file({"A0", "A1", "A2"});
    rig.dir().write("LST/AN0.LST", std::string(list.begin(), list.end()));
    for (const char* m : {"A0", "A1", "A2"}) scene.put_table(ViewerFiles::model(m), {kit::simple_shape(40)});
    scene.put_table(ViewerFiles::FIELD_SHAPES, {kit::simple_shape(5), ViewerScene::shape_with_priority(3)});
    scene.put_file(ViewerFiles::FIELD_OBJECTS, kit::scene_file(ViewerScene::airfield()));
    kit::ViewScreenKit screen{rig};
    name_buf = rig.str(std::string(VW_NAME_BYTES - 1, ' '));
    ds_wr16(LM_VW_NAME_BUF, name_buf);
    ds_wr8(LM_VW_SERVICE, 1);
    ds_wr8(LM_VW_SIDE, 0);
  }
  static void at(int cur, int last) {
    ds_wr8(LM_VW_CUR, static_cast<uint8_t>(cur));
    ds_wr8(LM_VW_LAST, static_cast<uint8_t>(last));
  }
  static int cur() { return static_cast<int8_t>(ds_rd8(LM_VW_CUR)); }
  static int last() { return static_cast<int8_t>(ds_rd8(LM_VW_LAST)); }
  std::string name() const { return kit::far_cstr(make_far(cur_dgroup, name_buf)); }
};

TEST_F(View, TypesStepToValidOnesAndWrapBothWays) {
  ships(2);
  const struct {
    int cur, last, want;
    const char* name;
  } cases[] = {
      {0, -1, 0, "GULL"},   // opening: the first valid type
      {1, 0, 2, "TERN"},    // next skips an invalid type
      {4, 3, 0, "GULL"},    // next from the last valid type wraps to the first
      {-1, 0, 3, "SKUA"},   // previous from type 0 wraps to the last valid type
      {1, 2, 0, "GULL"},    // previous skips an invalid type
  };
  for (const auto& c : cases) {
    at(c.cur, c.last);
    vw_select(0);
    EXPECT_EQ(cur(), c.want) << c.cur << " from " << c.last;
    EXPECT_EQ(last(), c.want);
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(ds_rd8(LM_V3_MODEL_LOADED), 1);
  }
  // Unchanged: nothing reloads unless forced.
  rig.lm().put(name_buf, std::string("x") + '\0');
  vw_select(0);
  EXPECT_EQ(name(), "x");
  vw_select(1);
  EXPECT_EQ(name(), "GULL");
  EXPECT_EQ(kit::far_cstr(ds_rd32(LM_VW_TEXT)), "G.");
}

TEST_F(View, WithNoValidTypeTheSelectionStaysWhereItStarted) {
  ships(7);  // no ship of side 7
  // Opening (none shown yet): the walk ends after one round at its start;
  // stepping from a shown type comes round to it again.
  const struct {
    int cur, last, want;
  } cases[] = {{0, -1, 0}, {2, -1, 2}, {3, 2, 2}, {1, 2, 2}, {-1, 0, 0}};
  for (const auto& c : cases) {
    at(c.cur, c.last);
    vw_select(0);
    EXPECT_EQ(cur(), c.want) << c.cur << " from " << c.last;
  }
  // No types at all: nothing is selected (and nothing divides by 0).
  ds_wr16(LM_VW_COUNT, 0);
  at(1, -1);
  vw_select(1);
  EXPECT_EQ(cur(), 1);
  EXPECT_EQ(last(), -1);
}

TEST_F(View, TheCameraLimitsAndZoomStepFollowTheModelsSize) {
  // The window is 320 wide: d = (radius x 128 / 320) shifted as 1/16 +
  // 1/4 + 1/2. Ship mode: smallest d, largest 3d.
  const struct {
    int16_t radius, d;
  } sizes[] = {{50, 16}, {1000, 325}};
  for (const auto& s : sizes) {
    ships(2, s.radius);
    lm_set_cur_rect({0, 0, 320, 100});
    at(0, -1);
    vw_select(0);
    vw_camera(1, 1);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_MIN)), s.d) << s.radius;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_MAX)), 3 * s.d);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_CAM_D)), s.d);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_ZOOM)), (s.d * 50) >> 10);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_CAM_H)), (s.d >> 3) + static_cast<int16_t>(ds_rd16(LM_VW_BASE_H)));
    view3d_unload_model();
    view3d_done();
    ts_done();
    shiptxt_close();
  }
}

TEST_F(View, AircraftModesKeepTheCameraWithinTheirLimitsAndTakeTheHeading) {
  // The view table: type 0 heading 1234h, height 7, shown.
  rig.lm().put(LM_VW_TABLE_BASE, std::string("VWT") + '\0');
  rig.lm().put(LM_VW_TABLE_EXT, std::string("DAT") + '\0');
  kit::LmModuleFile f;
  f.count = 1;
  f.records = std::string("\x34\x12\x07\x00\x01\x00", 6);
  kit::write_lm_module(rig.dir(), "VWT", "DAT", 0, f.bytes());
  const uint16_t table = table_load(LM_VW_TABLE_BASE, LM_VW_TABLE_EXT, VWR_BYTES, 15, 9, 1, 0, 0, 0);
  ASSERT_NE(table, 0);
  ds_wr16(LM_VW_TABLE, table);
  // d from the radius (window 320 wide); smallest of the mode 350, largest
  // at most 850, the smallest never above the largest.
  const struct {
    int16_t radius, lo, hi;
  } cases[] = {{50, 48, 48}, {1000, 350, 850}, {3000, 850, 850}};
  for (const auto& c : cases) {
    scene.model_names({"A0"});
    scene.put_table(ViewerFiles::model("A0"), {kit::simple_shape(c.radius)});
    ts_init(2, 1);
    view3d_init(0, 1);
    ds_wr8(LM_VW_AIRCRAFT, 1);
    ds_wr16(LM_VW_MIN_AIR, 350);
    ASSERT_EQ(view3d_load_model(0, 7), 1);
    lm_set_cur_rect({0, 0, 320, 100});
    at(0, 0);
    vw_camera(1, 0);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_MIN)), c.lo) << c.radius;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_MAX)), c.hi) << c.radius;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_CAM_D)), c.lo);
    EXPECT_EQ(ds_rd16(LM_VW_HEADING), 0x1234);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_V3_MODEL) + 14)), 0x1234);
    view3d_unload_model();
    view3d_done();
    ts_done();
  }
  table_free(table);
}

TEST_F(View, TheDiamondsZoomWithinTheLimitsAndStopAtOnceOnReleaseOrLeaving) {
  kit::MainMenuKit menu{rig};
  kit::ViewScreenKit screen{rig};
  ship_viewer(1000);
  const kit::ShellRect out = kit::ViewScreenKit::rect(VW_E_ZOOM_OUT);
  const kit::ShellRect turn = kit::ViewScreenKit::rect(VW_E_TURN_LEFT);
  const int ox = out.x + out.w / 2, oy = out.y + out.h / 2, tx = turn.x + turn.w / 2, ty = turn.y + turn.h / 2;
  std::vector<kit::ShellSample> s = {kit::mouse_at(ox, oy), kit::idle()};
  for (int i = 0; i < 200; ++i) s.push_back(kit::mouse_at(ox, oy, 1));
  const size_t released = kit::ViewScreenKit::OPENING_PUMPS + s.size();
  s.push_back(kit::mouse_at(ox, oy, 0));
  for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
  s.push_back(kit::mouse_at(tx, ty));
  s.push_back(kit::idle());
  for (int i = 0; i < 5; ++i) s.push_back(kit::mouse_at(tx, ty, 1));
  const size_t left = kit::ViewScreenKit::OPENING_PUMPS + s.size();
  s.push_back(kit::mouse_at(150, 60, 1));  // off the diamond, still held
  for (int i = 0; i < 4; ++i) s.push_back(kit::mouse_at(150, 60, 1));
  s.push_back(kit::mouse_at(150, 60, 0));
  for (const kit::ShellSample& k : kit::ViewScreenKit::click(VW_E_EXIT)) s.push_back(k);
  rig.script(kit::ViewScreenKit::after_opening(s));
  std::vector<int16_t> d, b;
  rig.before_sample = [&](size_t) {
    d.push_back(static_cast<int16_t>(ds_rd16(LM_VW_CAM_D)));
    b.push_back(static_cast<int16_t>(ds_rd16(LM_VW_CAM_B)));
  };
  const kit::LmStop stop = kit::lm_stop([] { view_ship(2); });
  ASSERT_FALSE(stop.stopped()) << stop.module << ":" << stop.line << " " << stop.fatal;
  ASSERT_GT(d.size(), left + 3);
  // The limits and the step came from the model's size and the window
  // (3d at most 3 x the smallest). Zooming out went up by the step and
  // stopped at the largest.
  const int16_t lo = static_cast<int16_t>(ds_rd16(LM_VW_MIN)), hi = static_cast<int16_t>(ds_rd16(LM_VW_MAX));
  const int16_t step = static_cast<int16_t>(ds_rd16(LM_VW_ZOOM));
  ASSERT_GT(step, 0);
  EXPECT_EQ(hi, 3 * lo);
  EXPECT_EQ(*std::max_element(d.begin(), d.end()), hi);
  EXPECT_EQ(d[released], hi);
  for (size_t i = kit::ViewScreenKit::OPENING_PUMPS + 1; i < released; ++i)
    EXPECT_TRUE(d[i] == d[i - 1] || d[i] == d[i - 1] + step || d[i] == hi) << i;
  // Released: no step more; turning moved the bearing by whole steps and
  // leaving the diamond ended it at once.
  for (size_t i = released + 1; i < d.size(); ++i) EXPECT_EQ(d[i], hi) << i;
  EXPECT_NE(b[left], b[released]);
  EXPECT_EQ((b[left] - b[released]) % 0x800, 0);
  for (size_t i = left + 1; i < b.size(); ++i) EXPECT_EQ(b[i], b[left + 1]) << i;
}

TEST_F(View, TheShipViewerOpensStepsAndLeavesOnExit) {
  kit::MainMenuKit menu{rig};
  kit::ViewScreenKit screen{rig};
  ship_viewer(50);
  std::vector<kit::ShellSample> s = kit::ViewScreenKit::click(VW_E_NEXT);
  for (const kit::ShellSample& k : kit::ViewScreenKit::after_opening(kit::ViewScreenKit::click(VW_E_EXIT))) s.push_back(k);
  rig.script(kit::ViewScreenKit::after_opening(s));
  int16_t shown_after_next = -1;
  rig.on_call = nullptr;
  const kit::LmStop stop = kit::lm_stop([&] {
    rig.before_sample = [&](size_t i) {
      if (i == kit::ViewScreenKit::OPENING_PUMPS + kit::ViewScreenKit::click(VW_E_NEXT).size() + 2)
        shown_after_next = static_cast<int8_t>(ds_rd8(LM_VW_LAST));
    };
    view_ship(2);
  });
  EXPECT_FALSE(stop.stopped()) << stop.module << ":" << stop.line << " " << stop.fatal;
  // The pilot's side is the ships'; ship mode over all three of side 2,
  // the next button stepped from the first to the second.
  EXPECT_EQ(ds_rd8(LM_VW_PILOT_SIDE), 2);
  EXPECT_EQ(ds_rd8(LM_VW_SERVICE), 3);
  EXPECT_EQ(shown_after_next, 2);
  EXPECT_EQ(ds_rd8(LM_VW_GROUND), VW_GROUND_SEA);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_VW_MIN)), static_cast<int16_t>(ds_rd16(LM_VW_CAM_D)));
}

TEST_F(View, OneAircraftTypeMakesPreviousAndNextInactive) {
  aircraft_files(true);
  air_open();

  vw_open(0, 1);
  const auto entry = [](int i, uint16_t k) { return far_add(LM_VW_HS, static_cast<uint32_t>(HS_BYTES * i + k)); };
  EXPECT_EQ(far_rd8(entry(VW_E_PREV, HS_MASK)), 0);
  EXPECT_EQ(far_rd8(entry(VW_E_NEXT, HS_FLAGS)), 0);
  EXPECT_EQ(far_rd16(entry(VW_E_EXIT, HS_X)), 123);
  EXPECT_EQ(far_rd8(entry(VW_E_ZOOM_OUT, HS_LINKS + 3)), VW_E_EXIT);
  EXPECT_EQ(far_rd8(entry(VW_E_EXIT, HS_LINKS)), VW_E_ZOOM_OUT);
  EXPECT_EQ(cur(), 0);
  EXPECT_EQ(name(), "A0");
  // The field: ground of land, the two objects, the prioritized one first.
  EXPECT_EQ(ds_rd8(LM_VW_GROUND), VW_GROUND_LAND);
  EXPECT_EQ(ds_rd16(LM_V3_COUNT), 2);
  EXPECT_EQ(ds_rd16(LM_V3_PRIORITIZED), 1);
  // Valid: of the service and shown in the view table.
  EXPECT_EQ(vw_valid(0), 1);
  EXPECT_EQ(vw_valid(1), 0);
  EXPECT_EQ(vw_valid(2), 0);
  vw_close(0);
  air_close();
}

TEST_F(View, AMissingViewTableStopsAtLine725) {
  aircraft_files(false);
  air_open();
  const kit::LmStop stop = kit::lm_stop([] { vw_open(0, 1); });
  EXPECT_TRUE(stop.asserted);
  EXPECT_EQ(stop.module + ":" + std::to_string(stop.line), std::string(kit::ViewScreenKit::MODULE) + ":725");
}

struct Vwhich : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::VwhichKit vwhich{rig};
};

TEST_F(Vwhich, TheChooserAnswersAircraftShipsOrCancel) {
  const struct {
    int entry;
    int16_t want;
  } cases[] = {{kit::VwhichKit::E_AIRCRAFT, 0}, {kit::VwhichKit::E_SHIPS, 1}, {kit::VwhichKit::E_CANCEL, -1}};
  for (const auto& c : cases) {
    rig.script(kit::VwhichKit::after_opening(kit::VwhichKit::click(c.entry)));
    EXPECT_EQ(vwhich_run(), c.want) << c.entry;
  }
  // Esc cancels too.
  rig.script(kit::VwhichKit::after_opening({kit::key_tap(kit::SC_ESC)}));
  EXPECT_EQ(vwhich_run(), -1);
}

}  // namespace

}  // namespace test_shell_view

namespace test_shell_view {

namespace {

// A viewer frame with the enhanced view on, in both modes: the frame is a
// viewer snapshot, made ready, whose page copy was taken before the model
// and whose clip (the 3D view above the panel) is tagged 1 and nothing
// else. The aircraft mode's model casts a shadow on its field (a polygon
// filled in the field's shadow colour), the ship mode's none (no polygon
// in the colour its scene kind sets).
struct ViewFrame : View {
  kit::MainMenuKit menu{rig};
  void SetUp() override {
    kit::enh_start_in_place(true);
    kit::plant_maths_tables(PROG_LM);  // the camera's bearings and the renderer's turns
  }
  void TearDown() override { enh_reset(); }

  struct Frame {
    int viewer = -1, ready = -1;
    bool copied = false;
    uint32_t tagged = 0, polys = 0, shadow_polys = 0;
    int16_t clip_y2 = 0;
    uint32_t model_pixels = 0;  // composed host pixels in the model's fill colours
  };
  // A model whose square spans most of its radius, so that it is seen
  // from the camera's distance, in colours of its own.
  void big_model(const std::string& name) const {
    kit::ShapeDef m = kit::simple_shape(400);
    m.lods[0].parts[0].verts = {{-150, -150, 0}, {150, -150, 0}, {150, 150, 0}, {-150, 150, 0}, {0, 0, 64}};
    m.lods[0].parts[0].draws[0].polys[0].colours = {0x70, 0x71, 0x72, 0x73};
    scene.put_table(ViewerFiles::model(name), {m});
  }
  static Frame render(uint8_t shadow_colour) {
    vw_camera(1, 1);
    vw_render(0);
    Frame f;
    const enh_snapshot* s = enh_snap_last_main;
    if (s == nullptr) return f;
    f.viewer = s->viewer;
    f.ready = s->ready;
    f.copied = s->page_copy != nullptr;
    f.clip_y2 = s->clip[3];
    for (uint32_t i = 0; i < ENH_VTAG_BYTES; ++i) f.tagged += enh_vtag[i] == 1;
    f.polys = s->polys.count;
    for (uint32_t i = 0; i < s->polys.count; ++i) f.shadow_polys += s->polys.data[i].fill_col == shadow_colour;
    f.model_pixels = composed_model_pixels(*s, shadow_colour);
    return f;
  }
  // The snapshot composed over a black game picture with the view's rows
  // tagged 1, through a palette of distinct colours: how many host pixels
  // show one of the model's (not the shadow's) fill colours.
  static uint32_t composed_model_pixels(const enh_snapshot& s, uint8_t shadow_colour) {
    std::vector<uint32_t> pal(256);
    for (uint32_t i = 0; i < 256; ++i) pal[i] = 0x010101u * i ^ 0x400000u;
    std::vector<uint32_t> fill;  // the host colours of the model's fills
    for (uint32_t i = 0; i < s.polys.count; ++i)
      if (s.polys.data[i].fill_col != shadow_colour) fill.push_back(pal[s.polys.data[i].fill_col]);
    const std::vector<uint32_t> pic(64000, 0);
    std::vector<uint8_t> tags(64000, 0);
    std::fill(tags.begin(), tags.begin() + 320 * (s.clip[3] + 1), uint8_t{1});
    int w = 0, h = 0, side = 0, w43 = 0;
    enh_frame_size(&w, &h, &side, &w43);
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (enh_compose(pic.data(), tags.data(), pal.data(), s.page, 1, out.data()) != 1) return 0;
    return static_cast<uint32_t>(std::count_if(out.begin(), out.end(), [&fill](uint32_t c) {
      return std::find(fill.begin(), fill.end(), c) != fill.end();
    }));
  }
};

TEST_F(ViewFrame, AViewerFrameIsASnapshotTaggedInItsClipAndOnlyAircraftCastShadows) {
  aircraft_files(true);
  big_model("A0");
  air_open();
  vw_open(0, 1);
  const Frame air = render(V3_SHADOW_COLOUR_FIELD);
  vw_close(0);
  air_close();
  std::fill(enh_vtag, enh_vtag + ENH_VTAG_BYTES, uint8_t{0});
  {
    kit::ViewScreenKit screen{rig};
    ship_viewer(50);
    big_model("M0");
    vw_open(0, 0);
  }
  const Frame ship = render(V3_SHADOW_COLOUR_DECK);
  vw_close(0);

  const int16_t panel = kit::ViewScreenKit::PANEL_Y;
  for (const Frame* f : {&air, &ship}) {
    EXPECT_EQ(f->viewer, 1);
    EXPECT_EQ(f->ready, 1);
    EXPECT_TRUE(f->copied);
    EXPECT_EQ(f->clip_y2, panel - 1);
    EXPECT_EQ(f->tagged, 320u * panel);
    EXPECT_GT(f->polys, f->shadow_polys) << "the model is drawn";
    EXPECT_GT(f->model_pixels, 1000u) << "the composed frame shows the model";
  }
  EXPECT_GE(air.shadow_polys, 1u);
  EXPECT_EQ(ship.shadow_polys, 0u);
}

}  // namespace

}  // namespace test_shell_view
