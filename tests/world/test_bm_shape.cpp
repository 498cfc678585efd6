// Bitmap shapes: the size cap and multiplier, the BMD loader with its
// checks of the shape data, the nearest-key pick, the frame choice by
// view angles and state, the sprite items of both programs and the view
// angles at the poles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/ems_pool.h"
#include "dos/far_heap.h"
#include "enhanced/enh_render_hooks.h"
#include "kit/kit.h"
#include "kit/kit_bmd.h"
#include "kit/kit_ems.h"
#include "kit/kit_r3d.h"
#include "world/bm_shape.h"
#include "world/bmd_file.h"
#include "world/r3d_place.h"
#include "world/shape_access.h"
#include "world/ts_draw.h"

namespace test_world_bm_shape {

namespace {

using kit::Bytes;

// Offsets written out here rather than taken from the product's headers.
struct BmPlaces {
  uint16_t size_cap, mult, elev, azim, roll, file_state;
};
constexpr BmPlaces KV = {0x23BC, 0x23BE, 0x6482, 0x6486, 0x6484, 0x2408};
constexpr BmPlaces LM = {0x3B0A, 0x3B0E, 0x76D8, 0x76DC, 0x76DA, 0x3B58};
constexpr uint16_t LM_ITEM_MODE = 0x3B0C;

const BmPlaces& places() { return prog_current_id() == PROG_LM ? LM : KV; }
int16_t ds_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// A running program with two polygon shapes (classes 5 and 6), sprite
// frames 20 x 10, 16 x 16, 8 x 30 and 12 x 12 in slot 0, and the BMD tags.
struct BmScene {
  kit::R3dScene sc;
  uint16_t set = 0;
  explicit BmScene(int id)
      : sc{{.id = id, .shapes = {kit::simple_shape(10, 0, 5), kit::simple_shape(20, 0, 6)}}} {
    kit::plant_bmd_tags();
    set = kit::plant_frames({{20, 10}, {16, 16}, {8, 30}, {12, 12}});
    kit::set_sprite_slot(0, set, 4);
  }
  uint16_t frame(int k) const { return ds_rd16(static_cast<uint16_t>(set + 2 * k)); }
};

TEST(BmSizeCap, SetResetAndMultiplierInBothPrograms) {
  for (const int id : {PROG_KV, PROG_LM}) {
    BmScene s(id);
    const BmPlaces& p = places();
    bm_set_size_cap(300);
    EXPECT_EQ(ds_i16(p.size_cap), 300);
    bm_set_size_cap(-2);
    EXPECT_EQ(ds_i16(p.size_cap), -2);
    bm_reset_size_cap();
    EXPECT_EQ(ds_i16(p.size_cap), 512);
    bm_set_mult(3);
    EXPECT_EQ(ds_i16(p.mult), 3);
    nop_2ec2();
    EXPECT_EQ(ds_i16(p.mult), 1);
  }
}

// ---- The loader ---------------------------------------------------------------

// The flight program with EMS, two polygon shapes (classes 5 and 6) in
// DOS memory, the BMD tags.
struct BmdLoad : ::testing::Test {
  kit::ShapeGame g{{.id = PROG_KV}};
  BmdLoad() {
    kit::install_tables({kit::shape_table({kit::simple_shape(10, 0, 5), kit::simple_shape(20, 0, 6)})});
    kit::plant_bmd_tags();
  }
  // Three variants of one item each, frames 0, 1, 2.
  kit::BmdDef def() {
    kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0, 1, 2, 0, 0, 0}}, 3);
    d.radius = 77;
    d.varcount = 3;
    d.elevations[0].azimuths[0].variants = {{kit::BmdItem{0}}, {kit::BmdItem{1}}, {kit::BmdItem{2}}};
    return d;
  }
  far_ptr load(const Bytes& file, int16_t id = 1) {
    g.put_file("X.BMD", file);
    return bmd_load_far(id, 12, g.str("X.BMD"));
  }
};

TEST_F(BmdLoad, InstallsTheRecordInPoolOne) {
  kit::BmdDef d = def();
  d.tilt = std::array<uint16_t, 2>{1, 50};
  const Bytes data = kit::bmd_data(d);
  const uint32_t free_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const far_ptr at = load(kit::bmd_file(d, data));
  ASSERT_NE(at, 0u);
  EXPECT_EQ(ds_i16(KV.file_state), -1);
  // The entry is pool 1's first: mapped, its record is the shape's pointer.
  const far_ptr rec = pool_map(pool_entry_id(1, 1));
  EXPECT_EQ(at, rec + 30);
  EXPECT_EQ(shape_ptr(1), rec);
  const Bytes want = kit::bmd_record(d, data, 6, 12);
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(far_rd8(rec + static_cast<uint32_t>(k)), want[k]) << k;
  EXPECT_EQ(kit::pool_view(1).bits, 1u);
  EXPECT_EQ(bm_is_bitmap(1), 0x10);
  EXPECT_EQ(bm_is_bitmap(0), 0);
  EXPECT_EQ(bm_is_bitmap(2), 0);  // no table holds it
  // bmd_free hands DOS a page-frame address: nothing is freed.
  bmd_free(1);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free_before);
  const far_ptr second = bmd_load(0, 12, g.str("X.BMD"));
  EXPECT_EQ(second, pool_map(pool_entry_id(1, 2)) + 30);
}

TEST_F(BmdLoad, WithoutTheTiltChunkTheSwitchIsZero) {
  const kit::BmdDef d = def();
  ASSERT_NE(load(kit::bmd_file(d)), 0u);
  const far_ptr rec = pool_map(pool_entry_id(1, 1));
  EXPECT_EQ(far_rd16(rec + 26), 0);
  EXPECT_EQ(far_rd16(rec + 28), 0);
}

// Every refusal returns 0 with the shape's entry, pool 1 and the file
// state as they were.
TEST_F(BmdLoad, RefusalsInstallNothing) {
  using Patch = std::function<void(Bytes&, const kit::BmdPlaces&)>;
  auto w16 = [](Bytes& b, uint32_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  struct Case {
    const char* what;
    Patch patch;
  };
  const std::vector<Case> data_cases = {
      {"D shorter than its fixed part", [](Bytes& b, const kit::BmdPlaces&) { b.resize(19); }},
      {"pivot table past the end", [&](Bytes& b, const kit::BmdPlaces&) { w16(b, 18, 0x4000); }},
      {"elevation count past the end", [&](Bytes& b, const kit::BmdPlaces& p) { w16(b, p.elevation_list, 500); }},
      {"azimuth list outside D",
       [&](Bytes& b, const kit::BmdPlaces& p) { w16(b, p.elevation_list + 4, static_cast<uint16_t>(b.size() - 1)); }},
      {"azimuth count past the end", [&](Bytes& b, const kit::BmdPlaces& p) { w16(b, p.azimuth_lists[0], 900); }},
      {"variant list outside D",
       [&](Bytes& b, const kit::BmdPlaces& p) { w16(b, p.azimuth_lists[0] + 4, static_cast<uint16_t>(b.size())); }},
      {"variant count past the end", [&](Bytes& b, const kit::BmdPlaces& p) { w16(b, p.variant_lists[0], 4); }},
      {"item count past the end", [&](Bytes& b, const kit::BmdPlaces& p) { w16(b, p.variant_lists[0] + 2, 0x100); }},
      {"frame index c", [](Bytes& b, const kit::BmdPlaces& p) { b[p.items[2]] = 3; }},
      {"frame index -1", [](Bytes& b, const kit::BmdPlaces& p) { b[p.items[1]] = 0xFF; }},
  };
  const far_ptr before = shape_ptr(1);
  const kit::PoolView pool = kit::pool_view(1);
  auto check = [&](const char* what, far_ptr got) {
    EXPECT_EQ(got, 0u) << what;
    if (got != 0) shape_set_ptr(1, before);
    EXPECT_EQ(shape_ptr(1), before) << what;
    EXPECT_EQ(kit::pool_view(1), pool) << what;
    EXPECT_EQ(ds_i16(KV.file_state), -1) << what;
  };
  for (const Case& c : data_cases) {
    kit::BmdPlaces pl;
    Bytes data = kit::bmd_data(def(), &pl);
    c.patch(data, pl);
    check(c.what, load(kit::bmd_file(def(), data)));
  }
  kit::BmdDef three = def();
  three.version = '3';
  check("first byte 3", load(kit::bmd_file(three)));
  check("no data chunk", load(kit::chunk_file({kit::chunk_leaf(kit::BMD_TAG_VERSION, Bytes{'4', 0})})));
  check("an id no table holds", load(kit::bmd_file(def()), 2));
  check("no file", bmd_load_far(1, 12, g.str("NONE.BMD")));
  // The unchanged file loads.
  EXPECT_NE(load(kit::bmd_file(def())), 0u);
}

// ---- The nearest-key pick ---------------------------------------------------------

TEST(BmPick, NearestKeyWithWrapAround) {
  BmScene s(PROG_KV);
  struct Case {
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    uint16_t angle, want;
    int16_t found;
  };
  const std::vector<Case> cases = {
      {{{0, 10}, {0x4000, 11}, {0xC000, 12}}, 0x7000, 11, 1},  // distance 3000h
      {{{0, 10}, {0x4000, 11}, {0xC000, 12}}, 0xF000, 10, 1},  // 1000h through the wrap
      {{{0x100, 20}, {0x300, 21}}, 0x200, 20, 1},              // equals: the first
      {{{0x0000, 30}, {0xFFFF, 31}}, 0x8000, 30, 1},           // 8000h counts as 7FFFh
      {{{0x8001, 40}, {0x0000, 41}}, 0x0000, 41, 1},
      {{}, 0x1234, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes b;
    b.push_back(static_cast<uint8_t>(c.entries.size()));
    b.push_back(0);
    for (const auto& [k, v] : c.entries)
      for (const uint16_t w : {k, v}) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
      }
    const uint16_t at = s.sc.game().str(std::string(b.begin(), b.end()) + "xx");
    for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), b[i]);
    far_ptr list = make_far(cur_dgroup, at);
    int16_t found = 7;
    EXPECT_EQ(bm_pick(list, c.angle, found), c.want) << c.angle;
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(list, make_far(cur_dgroup, static_cast<uint16_t>(at + 2)));
  }
}

// ---- Frames and items ------------------------------------------------------------

// A bitmap shape installed straight into DOS memory as shape 1, the placed
// object's 16-bit eye position, apparent size and view angles planted.
struct Frames : ::testing::TestWithParam<int> {
  BmScene s{GetParam()};
  kit::GfxCapture cap;
  uint32_t rec = 0;
  bool kv() const { return GetParam() == PROG_KV; }

  void install(const kit::BmdDef& d, int16_t base = 0) {
    rec = kit::install_bmd_record(1, kit::bmd_record(d, kit::bmd_data(d), 6, base));
  }
  // Eye-axis position (x, depth, z), apparent size, elevation, bearing, roll.
  void plant(std::array<int16_t, 3> eye16, int16_t size, uint16_t elev = 0, uint16_t azim = 0, uint16_t roll = 0) {
    for (int k = 0; k < 3; ++k) lin_wr16(s.sc.st() + 0xA0D + 2u * static_cast<uint32_t>(k), static_cast<uint16_t>(eye16[static_cast<size_t>(k)]));
    lin_wr16(s.sc.st() + 0xA39, static_cast<uint16_t>(size));
    ds_wr16(places().elev, elev);
    ds_wr16(places().azim, azim);
    ds_wr16(places().roll, roll);
    bm_reset_size_cap();
    bm_set_mult(1);
    if (!kv()) ds_wr16(LM_ITEM_MODE, 1);
  }
  void draw(uint16_t state = 0) { bm_draw_frame(rec + 26, state); }
  // The sprite calls of either program's form.
  std::vector<kit::GfxCall> sprites() const {
    std::vector<kit::GfxCall> r;
    for (const auto& c : cap.calls())
      if (c.kind == (kv() ? kit::GfxKind::bmp_draw_ems_rotated : kit::GfxKind::sprite_rotated_ind)) r.push_back(c);
    return r;
  }
};
INSTANTIATE_TEST_SUITE_P(Programs, Frames, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; });

// Elevations 0 and 3000h, bearings 0 and 8000h under the second: the
// nearest of each picks; state 7 of 3 variants draws variant 1.
TEST_P(Frames, ChoiceByElevationBearingAndState) {
  kit::BmdDef d;
  d.pivots = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  d.elevations = {kit::BmdElevation{0, {kit::BmdAzimuth{0, {{kit::BmdItem{3}}}}}},
                  kit::BmdElevation{0x3000, {kit::BmdAzimuth{0, {{kit::BmdItem{3}}}},
                                             kit::BmdAzimuth{static_cast<int16_t>(0x8000),
                                                             {{kit::BmdItem{0}}, {kit::BmdItem{1}}, {kit::BmdItem{2}}}}}}};
  install(d);
  plant({0, 640, 0}, 127, 0x2000, 0x9000);
  draw(7);
  auto got = sprites();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args[0], s.frame(1));
  cap.clear();
  plant({0, 640, 0}, 127, 0x1000, 0x9000);
  draw(7);
  got = sprites();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args[0], s.frame(3));
}

// Empty lists and a variant list of count 0 draw nothing.
TEST_P(Frames, EmptyListsDrawNothing) {
  kit::BmdDef d;
  d.elevations = {};
  install(d);
  plant({0, 640, 0}, 127);
  draw();
  d.elevations = {kit::BmdElevation{0, {}}};
  install(d);
  draw();
  d.elevations = {kit::BmdElevation{0, {kit::BmdAzimuth{0, {}}}}};
  install(d);
  draw();
  EXPECT_TRUE(cap.calls().empty());
}

// One item placed, sized and rolled: the position from the 16-bit eye
// point, the offsets rotated by the roll, the angle added.
TEST_P(Frames, ItemPositionSizeAndRoll) {
  kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0, 4, 2, 0, 0, 0x100}});
  d.pivots = {{6, -4}};
  install(d);
  // X = 160 + (10 << 7) / 640 = 162, Y = 100 - (-640 << 7) / 640... z -5:
  // (-5 << 7) / 640 = -1 (truncated) so Y = 101.
  plant({10, 640, -5}, 127);
  draw();
  auto got = sprites();
  ASSERT_EQ(got.size(), 1u);
  // Size factor 256 (flight: 127 x 256 / 127) or 1024 (shell: in 1/1024):
  // the frame's own 20 x 10; offsets unscaled.
  EXPECT_EQ(got[0].args, (std::vector<int32_t>{s.frame(0), 166, 103, 0x100, 20, 10, 6, -4}));
  cap.clear();
  // Roll 4000h: (dx, dy) = (4, 2) turns to (-2, 4).
  plant({10, 640, -5}, 127, 0, 0, 0x4000);
  draw();
  got = sprites();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, (std::vector<int32_t>{s.frame(0), 160, 105, 0x4100, 20, 10, 6, -4}));
}

// Width and height factors, the size cap, the multiplier (sizes times it,
// pivots divided by it, 0 for a multiplier of 0).
TEST_P(Frames, FactorsCapAndMultiplier) {
  kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0, 0, 0, 2048, 512, 0}});
  d.pivots = {{9, -7}};
  install(d);
  plant({0, 640, 0}, 127);
  draw();
  ASSERT_EQ(sprites().size(), 1u);
  EXPECT_EQ(sprites()[0].args[4], 40);  // 20 x 2
  EXPECT_EQ(sprites()[0].args[5], 5);   // 10 / 2
  cap.clear();
  bm_set_size_cap(kv() ? 384 : 96);  // flight: factor 512 capped at 384; shell: size 127 capped at 96
  draw();
  ASSERT_EQ(sprites().size(), 1u);
  EXPECT_EQ(sprites()[0].args[4], kv() ? 30 : (20 * ((96 * 1024 / 127) * 2048 >> 10)) >> 10);
  cap.clear();
  bm_reset_size_cap();
  bm_set_mult(2);
  draw();
  ASSERT_EQ(sprites().size(), 1u);
  EXPECT_EQ(sprites()[0].args[4], 80);
  EXPECT_EQ(sprites()[0].args[6], 4);   // 9 / 2
  EXPECT_EQ(sprites()[0].args[7], -3);  // -7 / 2, truncated
  cap.clear();
  bm_set_mult(0);
  draw();
  ASSERT_EQ(sprites().size(), 1u);
  EXPECT_EQ(sprites()[0].args[4], 0);
  EXPECT_EQ(sprites()[0].args[6], 0);
  EXPECT_EQ(sprites()[0].args[7], 0);
}

// Sizes past the cap draw at the cap, however far past: an apparent size
// of 20000 (flight: 20000 x 256 / 127 = 40314, beyond 16 bits) and one of
// 16000 with a fourfold factor (32251 x 4). The flight program draws the
// 20 x 10 frame at 512 / 256; the shell takes min(size, cap) = 512 first:
// K = 512 x 1024 / 127 = 4128, so 80 x 40 (a fourfold factor 16512: 322).
TEST_P(Frames, SizesPastTheCapDrawAtTheCap) {
  struct Case {
    int16_t size;
    uint16_t wf;
    int32_t w_kv, h_kv, w_lm, h_lm;
  };
  for (const Case& c : {Case{20000, 0, 40, 20, 80, 40}, Case{16000, 4096, 40, 20, 322, 40}}) {
    install(kit::bmd_simple({kit::BmdItem{0, 0, 0, c.wf, 0, 0}}));
    cap.clear();
    plant({0, 640, 0}, c.size);
    draw();
    const auto got = sprites();
    ASSERT_EQ(got.size(), 1u) << c.size;
    EXPECT_EQ(got[0].args[4], kv() ? c.w_kv : c.w_lm) << c.size;
    EXPECT_EQ(got[0].args[5], kv() ? c.h_kv : c.h_lm) << c.size;
  }
}

// Tilt with 100 % keeps the height at every elevation; with 50 % it halves
// seen from straight above (and dy with it).
TEST_P(Frames, TiltAndTopViewPercentage) {
  kit::BmdDef d = kit::bmd_simple({kit::BmdItem{2, 0, 8, 0, 0, 0}}, 3);
  d.tilt = std::array<uint16_t, 2>{1, 100};
  install(d);
  for (const uint16_t elev : {uint16_t{0x0000}, uint16_t{0x2000}, uint16_t{0x4000}, uint16_t{0xC000}}) {
    cap.clear();
    plant({0, 640, 0}, 127, elev);
    draw();
    ASSERT_EQ(sprites().size(), 1u);
    EXPECT_EQ(sprites()[0].args[5], 30) << elev;
    EXPECT_EQ(sprites()[0].args[2], 108) << elev;
  }
  d.tilt = std::array<uint16_t, 2>{1, 50};
  install(d);
  cap.clear();
  plant({0, 640, 0}, 127, 0x4000);
  draw();
  ASSERT_EQ(sprites().size(), 1u);
  EXPECT_EQ(sprites()[0].args[5], 15);
  EXPECT_EQ(sprites()[0].args[2], 104);
  cap.clear();
  plant({0, 640, 0}, 127, 0);
  draw();
  EXPECT_EQ(sprites()[0].args[5], 30);
}

// The shell draws nothing nearer than the view's default near distance.
TEST(FramesShell, NothingNearerThanTheDefaultNearDistance) {
  BmScene s(PROG_LM);
  kit::GfxCapture cap;
  const kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0}});
  const uint32_t rec = kit::install_bmd_record(1, kit::bmd_record(d, kit::bmd_data(d), 6, 0));
  lin_wr16(s.sc.st() + 0xA0F, 127);
  lin_wr16(s.sc.st() + 0xA39, 100);
  ds_wr16(LM_ITEM_MODE, 1);
  bm_set_mult(1);
  bm_reset_size_cap();
  bm_draw_frame(rec + 26, 0);
  EXPECT_TRUE(cap.calls().empty());
  lin_wr16(s.sc.st() + 0xA0F, 128);
  bm_draw_frame(rec + 26, 0);
  EXPECT_EQ(cap.calls().size(), 1u);
}

// ---- View angles ------------------------------------------------------------------

// The view angles of shape 1 placed at pos with angles (pitch, roll,
// heading), the eye at the origin looking along +y.
void view_angles_at(BmScene& s, std::array<int32_t, 3> pos, std::array<uint16_t, 3> angles = {0, 0, 0}) {
  const uint16_t inst = s.sc.instance(1, pos, angles);
  lin_wr32(s.sc.st() + 0xA27, shape_ptr(1));
  lin_wr16(s.sc.st() + 0x9AA, 0);
  lin_wr32(s.sc.st() + 0xA2D, 20);
  obj_set_position(inst);
  obj_set_orientation();
  bm_view_angles();
}

TEST(BmViewAngles, ElevationAndBearingOfTheEye) {
  BmScene s(PROG_KV);
  struct Case {
    std::array<int32_t, 3> pos;
    uint16_t elev, azim;
  };
  // The eye at the origin looking along +y; the object unturned.
  const std::vector<Case> cases = {
      {{0, 1000, 0}, 0x0000, 0x8000},     // the eye behind the object, level
      {{1000, 0, 0}, 0x0000, 0x4000},     // the eye to the object's left
      {{0, 1000, -1000}, 0x2000, 0x8000}, // 45 degrees above
      {{0, 1, -1000}, 0x4000, 0x0000},    // within 30h of straight above
      {{0, 1, 1000}, 0xC000, 0x0000},     // straight below
  };
  for (const Case& c : cases) {
    view_angles_at(s, c.pos);
    EXPECT_EQ(ds_rd16(KV.elev), c.elev) << c.pos[0] << "," << c.pos[1] << "," << c.pos[2];
    EXPECT_EQ(ds_rd16(KV.azim), c.azim) << c.pos[0] << "," << c.pos[1] << "," << c.pos[2];
  }
}

// Straight above or below the object (the eye unturned, looking along +y)
// the sprites roll with the object's heading h: from above M's row 1 is
// (-sin h, 0, cos h) and the roll 4000h - atan2(-sin h, cos h) = -h; from
// below it is (-sin h, 0, -cos h) and the roll 8000h + h.
TEST(BmViewAngles, RollAtThePolesFollowsTheHeading) {
  BmScene s(PROG_KV);
  struct Case {
    int32_t z;  // the object below (-) or above (+) the eye
    uint16_t heading, roll;
  };
  const Case cases[] = {{-1000, 0, 0},      {-1000, 0x2000, 0xE000}, {-1000, 0x4000, 0xC000},
                        {1000, 0, 0x8000},  {1000, 0x2000, 0xA000},  {1000, 0x4000, 0xC000}};
  for (const Case& c : cases) {
    view_angles_at(s, {0, 1, c.z}, {0, 0, c.heading});
    EXPECT_EQ(ds_rd16(KV.azim), 0) << c.z << "," << c.heading;
    EXPECT_EQ(ds_rd16(KV.roll), c.roll) << c.z << "," << c.heading;
  }
}

}  // namespace

namespace {

// ---- The whole path through ts_draw ----------------------------------------------

// A bitmap shape of radius 500 as shape 1: ts_draw hands it to bm_draw,
// which places it, views it and draws its item; the enhanced view's
// second pass skips it; an object nearer than the near plane is not drawn
// in the flight program.
TEST_P(Frames, TsDrawHandsBitmapShapesToBmDraw) {
  kit::BmdDef d = kit::bmd_simple({kit::BmdItem{1, 0, 0, 0, 0, 0x40}});
  d.radius = 500;
  install(d, 0);
  bm_reset_size_cap();
  bm_set_mult(1);
  if (!kv()) ds_wr16(LM_ITEM_MODE, 1);
  const uint16_t inst = s.sc.instance(1, {0, 640, 0});
  ts_draw(inst);
  auto got = sprites();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args[0], s.frame(1));
  EXPECT_EQ(got[0].args[1], 160);
  EXPECT_EQ(got[0].args[2], 100);
  // The eye looks along +y at the object's back, level: elevation 0,
  // bearing 8000h.
  EXPECT_EQ(ds_rd16(places().elev), 0);
  EXPECT_EQ(ds_rd16(places().azim), 0x8000);
  cap.clear();
  {
    const kit::Keep<uint8_t> second_pass(enh_pass, 1);
    ts_draw(inst);
  }
  EXPECT_TRUE(cap.calls().empty());
  if (kv()) {
    ts_draw(s.sc.instance(1, {0, 100, 0}));
    EXPECT_TRUE(cap.calls().empty());
  }
}

}  // namespace

}  // namespace test_world_bm_shape
