// The shape drawer at the graphics capture: LOD choice by apparent size,
// the slot's size scaling, the second pass, hidden parts and groups, the
// depth order of sorted parts, the part list's limit, the number formats
// at their thresholds, discs, sprites and the sprite numbering, shadows,
// and every report path; in both programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enhanced.h"
#include "kit/kit_bmd.h"
#include "kit/kit_r3d.h"
#include "world/bm_shape.h"
#include "world/part_walk.h"
#include "world/r3d_camera.h"
#include "world/shadow.h"
#include "world/sprite_draw.h"
#include "world/ts_draw.h"

namespace test_world_ts_draw {

namespace {

// Offsets written out here rather than taken from the product's headers.
constexpr uint32_t ST_MODE = 0x9B0, ST_SIZE = 0xA39, ST_SHAPE = 0xA27;
struct Vars {
  uint16_t slots, light, shadow_mode;
};
constexpr Vars KV = {0x647C, 0x6492, 0x2403};
constexpr Vars LM = {0x76D2, 0x76E8, 0x3B53};

kit::DrawDef disc(int16_t radius, uint8_t colour, uint8_t centre = 255) {
  return kit::DrawDef{1, {}, {static_cast<uint8_t>(radius), static_cast<uint8_t>(radius >> 8), centre, colour, colour, 0}};
}
kit::PartDef disc_part(int16_t radius, uint8_t colour) {
  kit::PartDef p;
  p.draws = {disc(radius, colour)};
  return p;
}
kit::DrawDef sprite(int16_t number, uint8_t a, uint8_t b, uint8_t scale, uint8_t centre = 255) {
  return kit::DrawDef{2, {}, {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), a, b, scale, centre}};
}

// Shape 0: radius 100, three LODs (thresholds 10, 40, 256) of one disc
// each, colours 1, 2, 3.
kit::ShapeDef lod_shape() {
  kit::ShapeDef s;
  s.radius = 100;
  s.lods = {kit::LodDef{10, {disc_part(2000, 1)}}, kit::LodDef{40, {disc_part(2000, 2)}},
            kit::LodDef{256, {disc_part(2000, 3)}}};
  return s;
}

struct TsDraw : ::testing::TestWithParam<int> {
  kit::R3dScene sc;
  kit::GfxCapture cap;
  explicit TsDraw(std::vector<kit::ShapeDef> shapes = {lod_shape()}, std::array<int32_t, 3> eye = {0, 0, 0})
      : sc{{.id = GetParam(), .shapes = std::move(shapes), .eye_pos = eye}} {
    // The LOD choice reads the enhanced view's settings: start from the defaults.
    enh_reset();
  }
  ~TsDraw() override { enh_render_hooks_reset(); }
  bool kv() const { return GetParam() == PROG_KV; }
  const Vars& vars() const { return kv() ? KV : LM; }
  // The colours of the circles drawn, in order.
  std::vector<int> circles() const {
    std::vector<int> r;
    for (const auto& c : cap.calls())
      if (c.kind == kit::GfxKind::circle) r.push_back(c.fill_col);
    return r;
  }
  std::vector<int> draw_at(int32_t y, int16_t shape = 0, uint16_t state = 0) {
    cap.clear();
    ts_draw(sc.instance(shape, {0, y, 0}, {0, 0, 0}, state));
    return circles();
  }
  uint16_t bytes(std::vector<uint8_t> b) { return sc.game().flight().plant(b); }
  uint16_t slot_field(int field) const { return static_cast<uint16_t>(ds_rd16(vars().slots) + field); }
};
#define PROGRAMS(Suite)                                                  \
  INSTANTIATE_TEST_SUITE_P(Programs, Suite, ::testing::Values(PROG_KV, PROG_LM), \
                           [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; })

// Shape 1: the same with radius 200.
kit::ShapeDef lod_shape200() {
  kit::ShapeDef s = lod_shape();
  s.radius = 200;
  return s;
}
struct TsLod : TsDraw {
  TsLod() : TsDraw({lod_shape(), lod_shape200()}) {}
};
PROGRAMS(TsLod);

// The LOD follows the apparent size: entry 0 up to 10, 1 up to 40, 2
// above. In the flight program the size is 12800 / (depth - 100): 10 at
// 1380, 11 at 1263, 40 at 420, 41 at 412 and 0 at 20000 (the shell's
// 32-bit projection may round one lower).
TEST_P(TsLod, ThresholdsSecondPassAndFinest) {
  const int32_t depths[] = {1380, 1263, 420, 412};
  const int sizes[] = {10, 11, 40, 41};
  for (int k = 0; k < 4; ++k) {
    const std::vector<int> got = draw_at(depths[k]);
    const int size = lin_rd16(sc.st() + ST_SIZE);
    if (kv()) {
      EXPECT_EQ(size, sizes[k]);
    }
    EXPECT_EQ(got, std::vector<int>{size <= 10 ? 1 : size <= 40 ? 2 : 3}) << depths[k];
  }
  EXPECT_EQ(draw_at(20000), std::vector<int>{});
  enh_pass = 1;
  EXPECT_EQ(draw_at(20000), std::vector<int>{1});
  enh_pass = 0;
  enh_render_hooks_set_lod_finest(true);
  EXPECT_EQ(draw_at(1380), std::vector<int>{3});
}

// The table slot's scale and cap: 128 and 50 turn 120 into 50 and 80 into
// 40; scale -1 gives the fixed 200. Radius 200: size 25600 / (depth - 200)
// in the flight program.
TEST_P(TsLod, SlotScaling) {
  for (const int32_t depth : {413, 520}) {
    draw_at(depth, 1);
    const int raw = lin_rd16(sc.st() + ST_SIZE);
    if (kv()) {
      EXPECT_EQ(raw, depth == 413 ? 120 : 80);
    }
    ds_wr16(slot_field(6), 128);
    ds_wr16(slot_field(8), 50);
    draw_at(depth, 1);
    EXPECT_EQ(lin_rd16(sc.st() + ST_SIZE), std::min(raw * 128 >> 8, 50)) << depth;
    ds_wr16(slot_field(6), 256);
  }
  ds_wr16(slot_field(6), 0xFFFF);
  ds_wr16(slot_field(8), 200);
  draw_at(5000);
  EXPECT_EQ(lin_rd16(sc.st() + ST_SIZE), 200);
}

// Shapes whose LOD count reads below 1 (0, -1) draw nothing although
// their LOD table is there, in either pass and with the finest LOD asked
// for.
TEST_P(TsLod, NoLodEntriesDrawNothing) {
  ASSERT_FALSE(draw_at(1000).empty());
  for (const int count : {0, 0xFFFF}) {
    far_wr16(sc.shape(0) + 8, static_cast<uint16_t>(count));  // the header's LOD count
    cap.clear();
    for (const int pass : {0, 1}) {
      enh_pass = static_cast<uint8_t>(pass);
      enh_render_hooks_set_lod_finest(pass == 1);
      ts_draw(sc.instance(0, {0, 1000, 0}));
    }
    enh_render_hooks_reset();
    EXPECT_TRUE(cap.calls().empty()) << count;
  }
}

// ---- Parts ----------------------------------------------------------------------------

// Shape 0: group A (state slot 0, colour 1) with child B (colour 2), and C
// (colour 3). Shapes 1 and 2: three sorted parts A, B, C (colours 1, 2, 3)
// with keys 1, 1, 5 and 5, 1, 1. Shape 3: 1030 parts of one disc each.
kit::PartDef keyed(int16_t key, uint8_t colour) {
  kit::PartDef p = disc_part(2000, colour);
  p.sort_normal = 1;
  p.sort_ref = 0;
  p.verts = {{key, 0, 0}, {1, 0, 0}};
  return p;
}
std::vector<kit::ShapeDef> part_shapes() {
  kit::ShapeDef group = lod_shape();
  group.variant_counts = {1};
  kit::PartDef a = disc_part(2000, 1);
  a.state_slot = 0;
  a.children = {disc_part(2000, 2)};
  group.lods = {kit::LodDef{256, {a, disc_part(2000, 3)}}};
  kit::ShapeDef s115 = lod_shape(), s511 = lod_shape();
  s115.flags = s511.flags = 0x40;
  s115.lods = {kit::LodDef{256, {keyed(1, 1), keyed(1, 2), keyed(5, 3)}}};
  s511.lods = {kit::LodDef{256, {keyed(5, 1), keyed(1, 2), keyed(1, 3)}}};
  kit::ShapeDef many = lod_shape();
  many.lods = {kit::LodDef{256, std::vector<kit::PartDef>(1030, disc_part(2000, 9))}};
  return {group, s115, s511, many};
}
struct TsParts : TsDraw {
  TsParts() : TsDraw(part_shapes()) {}
};
PROGRAMS(TsParts);

TEST_P(TsParts, StateHidesAPartWithItsChildren) {
  const uint16_t state = bytes({0});
  EXPECT_EQ(draw_at(1000, 0, state), (std::vector<int>{2, 1, 3}));  // the group's children, then itself
  ds_wr8(state, 7);  // any other value selects a variant (7 mod 1)
  EXPECT_EQ(draw_at(1000, 0, state), (std::vector<int>{2, 1, 3}));
  ds_wr8(state, 255);
  EXPECT_EQ(draw_at(1000, 0, state), (std::vector<int>{3}));
  EXPECT_EQ(draw_at(1000, 0, 0), (std::vector<int>{2, 1, 3}));  // no state bytes
}

TEST_P(TsParts, SortedPartsLargestKeyFirst) {
  EXPECT_EQ(draw_at(1000, 1), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(draw_at(1000, 2), (std::vector<int>{1, 2, 3}));
}

TEST_P(TsParts, ThePartListHoldsAtMost1024Entries) { EXPECT_EQ(draw_at(1000, 3).size(), 1024u); }

TEST_P(TsParts, PartListAndSortDirectly) {
  uint16_t list[PART_LIST_MAX];
  EXPECT_EQ(part_list(0x300, 3, 0x100, list), 4);
  EXPECT_EQ((std::vector<uint16_t>(list, list + 4)), (std::vector<uint16_t>{0x100, 0x10E, 0x11C, 0x300}));
  EXPECT_EQ(part_list(0, 2000, 0x100, list), PART_LIST_MAX);
  EXPECT_EQ(part_sort(0, 0, list), 0);
}

// ---- Number formats ---------------------------------------------------------------------

// Radius r (depth taken from the radius), no parts; mode after drawing at
// depth y.
kit::ShapeDef sized(int16_t r, uint8_t shift = 0) {
  kit::ShapeDef s;
  s.flags = 0x20;
  s.radius = r;
  s.shift = shift;
  s.lods = {kit::LodDef{256, {}}};
  return s;
}
struct TsModes : TsDraw {
  TsModes() : TsDraw({sized(100), sized(16300), sized(16301), sized(5000, 1), sized(10000, 1), sized(100, 1)}) {}
  int mode_at(int16_t shape, int32_t y) {
    lin_wr8(sc.st() + ST_MODE, 0xEE);
    ts_draw(sc.instance(shape, {0, y, 0}));
    return lin_rd8(sc.st() + ST_MODE);
  }
};
PROGRAMS(TsModes);

TEST_P(TsModes, ModesAtTheirThresholds) {
  EXPECT_EQ(mode_at(0, 1000), 0);
  EXPECT_EQ(mode_at(1, 15700), 0);       // 16300 + 15700 = 32000
  EXPECT_EQ(mode_at(1, 15701), 2);       // past t2, around the near plane, radius t1
  EXPECT_EQ(mode_at(2, 100000), 3);      // past 16300, beyond the near plane: shifted vertices
  EXPECT_EQ(mode_at(3, 3000), 1);        // size shift 1 (10000), around the near plane, below t1
  EXPECT_EQ(mode_at(4, 3000), 2);        // 20000, at least t1
  EXPECT_EQ(mode_at(5, 1000), 0);        // size shift 1, beyond the near plane, unshifted
  // The flight program lowers t1 and t2 by the near shift (2 here).
  set_near(5);
  EXPECT_EQ(mode_at(3, 3000), kv() ? 2 : 1);
  reset_near();
}

// ---- Discs and sprites -------------------------------------------------------------------

// One disc of radius 100 (10 pixels at depth 1280) or 80 (8 pixels).
struct TsDiscs : TsDraw {
  TsDiscs() : TsDraw({[] {
    kit::ShapeDef s = lod_shape();
    s.lods = {kit::LodDef{256, {disc_part(100, 5)}}};
    return s;
  }(), [] {
    kit::ShapeDef s = lod_shape();
    s.lods = {kit::LodDef{256, {disc_part(80, 5)}}};
    return s;
  }()}) {}
};
PROGRAMS(TsDiscs);

TEST_P(TsDiscs, CullingAsymmetry) {
  const uint16_t x1 = layout_var(G_drv_clip_x1), x2 = layout_var(G_drv_clip_x2);
  ASSERT_EQ(draw_at(1280), std::vector<int>{5});
  EXPECT_EQ(cap.calls()[0].args, (std::vector<int32_t>{10, 160, 100}));
  EXPECT_EQ(cap.calls()[0].clip_on, 1);
  EXPECT_EQ(cap.calls()[0].fill_on, 1);
  // The centre one pixel right of the rectangle: dropped.
  ds_wr16(x2, 159);
  EXPECT_EQ(draw_at(1280), std::vector<int>{});
  ds_wr16(x2, 319);
  // The centre left of it: drawn while X + R + R/4 reaches past x1.
  ds_wr16(x1, 171);
  EXPECT_EQ(draw_at(1280), std::vector<int>{5});  // 160 + 10 + 2 = 172
  ds_wr16(x1, 170);
  EXPECT_EQ(draw_at(1280, 1), std::vector<int>{});  // 160 + 8 + 2 = 170
}

TEST_P(TsDiscs, ColourTranslated) {
  lin_wr16(sc.st() + 0x21EE, sc.table256([](int c) { return static_cast<uint8_t>(c + 50); }));
  EXPECT_EQ(draw_at(1280), std::vector<int>{55});
  EXPECT_EQ(cap.calls()[0].draw_col, 55);
}

// Variants: sprites 1 (16 x 16) and 3 (12 x 12), numbered through all
// slots, and one numbered 9 that names no frame.
struct TsSprites : TsDraw {
  uint16_t set = 0;
  TsSprites() : TsDraw({[] {
    kit::ShapeDef s = lod_shape();
    kit::PartDef p;
    p.draws = {sprite(1, 7, 8, 0), sprite(3, 1, 2, 128), sprite(9, 0, 0, 0)};
    p.nvariants = 3;
    p.state_slot = 0;
    s.variant_counts = {3};
    s.lods = {kit::LodDef{256, {p}}};
    return s;
  }()}) {
    set = kit::plant_frames({{20, 10}, {16, 16}, {8, 30}, {12, 12}});
    kit::set_sprite_slot(0, set, 4);
  }
  uint16_t frame(int k) const { return ds_rd16(static_cast<uint16_t>(set + 2 * k)); }
  std::vector<kit::GfxCall> sprites(uint8_t variant) {
    cap.clear();
    ts_draw(sc.instance(0, {0, 1380, 0}, {0, 0, 0}, bytes({variant})));
    return cap.calls();
  }
};
PROGRAMS(TsSprites);

// The sprite's side: frame side x f >> 10 with f = (size << 10) / (the
// larger side / 2). Flight program, size 10: m = 8, f = 1280, 16 -> 20;
// scale 128 halves the size: m = 6, f = 853, 12 -> 9.
int side(int frame_side, int size) { return frame_side * static_cast<int16_t>((size << 10) / (frame_side / 2)) >> 10; }
TEST_P(TsSprites, SizeFromTheApparentSizeAndTheFrame) {
  auto got = sprites(0);
  ASSERT_EQ(got.size(), 1u);
  const int size = lin_rd16(sc.st() + ST_SIZE);
  if (kv()) {
    EXPECT_EQ(size, 10);
  }
  EXPECT_EQ(got[0].kind, kit::GfxKind::sprite_rotated_ind);
  EXPECT_EQ(got[0].args, (std::vector<int32_t>{frame(1), 160, 100, 0, side(16, size), side(16, size), 8, 7}));
  EXPECT_EQ(got[0].clip_on, 1);
  if (kv()) {
    EXPECT_EQ(side(16, size), 20);
  }
  got = sprites(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, (std::vector<int32_t>{frame(3), 160, 100, 0, side(12, size * 128 >> 8), side(12, size * 128 >> 8), 2, 1}));
  if (kv()) {
    EXPECT_EQ(side(12, size * 128 >> 8), 9);
  }
  EXPECT_TRUE(sprites(2).empty());
}

// Sprite numbering: the table's own slot, or all slots one after another
// when the slot says -1; numbers with bit 15 set name nothing.
TEST_P(TsSprites, NumberingBySlot) {
  const uint16_t second = kit::plant_frames({{5, 5}, {6, 6}});
  const uint16_t slots = bytes(std::vector<uint8_t>(8, 0));
  const uint16_t ptr = kv() ? 0x6498 : 0x76CE;
  ds_wr16(ptr, slots);
  ds_wr16(static_cast<uint16_t>(ptr + 2), 2);
  kit::set_sprite_slot(0, set, 4);
  kit::set_sprite_slot(1, second, 2);
  lin_wr16(sc.st() + 0xA25, 0);
  EXPECT_EQ(bitmap_global(5), ds_rd16(static_cast<uint16_t>(second + 2)));
  EXPECT_EQ(bitmap_global(6), 0);
  EXPECT_EQ(bitmap_global(-1), 0);
  ds_wr16(slot_field(10), 1);
  EXPECT_EQ(sprite_of(1), ds_rd16(static_cast<uint16_t>(second + 2)));
  EXPECT_EQ(sprite_of(2), 0);
  ds_wr16(slot_field(10), 0xFFFF);
  EXPECT_EQ(sprite_of(4), ds_rd16(second));
  EXPECT_EQ(sprite_of(static_cast<int16_t>(0x8001)), 0);
}

// ---- Shadows ------------------------------------------------------------------------------

struct TsShadow : TsDraw {
  TsShadow() : TsDraw({kit::cube_shape(100)}, {0, 0, 500}) {}
  void light(int16_t x, int16_t y, int16_t z) {
    for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(vars().light + 2 * k), static_cast<uint16_t>(k == 0 ? x : k == 1 ? y : z));
  }
};
PROGRAMS(TsShadow);

TEST_P(TsShadow, GroundPointAlongTheLight) {
  const uint16_t inst = sc.instance(0, {1000, 3000, 800});
  const uint16_t out = bytes(std::vector<uint8_t>(12, 0xAA));
  light(256, -128, 512);  // t = -(800 << 12) / 512 = -6400
  ASSERT_EQ(shadow_pos(static_cast<uint16_t>(inst + 2), out), 1);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), 1000 - 400);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 3000 + 200);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 8)), 0u);
  for (const int16_t z : {int16_t{0}, int16_t{-5}}) {
    light(0, 0, z);
    ds_wr32(out, 0x12345678);
    EXPECT_EQ(shadow_pos(static_cast<uint16_t>(inst + 2), out), 0);
    EXPECT_EQ(ds_rd32(out), 0x12345678u);
  }
}

TEST_P(TsShadow, FlattenedInTheShadowColourAndPositionRestored) {
  const uint16_t inst = sc.instance(0, {0, 3000, 800});
  set_shadow_colour(77);
  light(0, 0, 0);
  shadow_draw(inst, 0);
  EXPECT_TRUE(cap.calls().empty());
  light(0, 0, 512);
  shadow_draw(inst, 0);
  const auto polys = cap.polygons();
  ASSERT_FALSE(polys.empty());
  for (const auto& p : polys) {
    EXPECT_EQ(p.draw_col, 77);
    EXPECT_EQ(p.fill_col, 77);
    for (const int16_t y : p.ys) EXPECT_GT(y, 100);  // on the ground, below the eye's horizon
  }
  EXPECT_EQ(ds_rd16(vars().shadow_mode), 0);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(inst + 10))), 800);
}

// ---- Reports ------------------------------------------------------------------------------

struct TsReports : TsSprites {};
PROGRAMS(TsReports);

// Each report ends the program: every row runs in a scene of its own.
struct ReportRows : ::testing::TestWithParam<int> {};
PROGRAMS(ReportRows);

TEST_P(ReportRows, EveryReportPath) {
  const bool kv = GetParam() == PROG_KV;
  struct Row {
    const char* what;
    uint16_t kv_name, kv_line, lm_name, lm_line;
    std::function<void(kit::R3dScene&)> call;
  };
  const kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0}});
  const std::vector<Row> rows = {
      {"ts_draw of an id no table holds", 0x2550, 359, 0x39CE, 359,
       [](kit::R3dScene& sc) { ts_draw(sc.instance(9, {0, 1000, 0})); }},
      {"bm_draw of a polygon shape", 0x23EC, 406, 0x3B3C, 452,
       [](kit::R3dScene& sc) { bm_draw(sc.instance(0, {0, 1000, 0})); }},
      {"a frame naming no sprite", 0x23D6, 93, 0x3B26, 148,
       [&](kit::R3dScene&) {
         const uint32_t rec = kit::install_bmd_record(0, kit::bmd_record(d, kit::bmd_data(d), 0, 4));
         if (!kv) ds_wr16(0x3B0C, 1);
         ds_wr16(kv ? 0x648C : 0x76E2, 4);  // the sprite base, as bm_draw sets it from the record
         bm_reset_size_cap();
         bm_draw_frame(rec + 26, 0);
       }},
      {"part_sort without a vertex table", 0x2538, 169, 0x39B6, 169,
       [](kit::R3dScene& sc) {
         // A shape at 0000:0500 whose sorted part at 0000:0510 has no table.
         lin_wr8(0x500, 0x40);
         for (uint32_t k = 0; k < 14; ++k) lin_wr8(0x510 + k, k == 1 ? 1 : 0);
         lin_wr32(sc.st() + ST_SHAPE, 0x0500);
         lin_wr16(sc.st() + 0xA2B, 0);
         uint16_t list[2] = {0x510, 0x510};
         part_sort(0, 2, list);
       }},
  };
  for (const Row& r : rows) {
    kit::R3dScene sc{{.id = GetParam(), .shapes = {lod_shape()}}};
    kit::set_sprite_slot(0, kit::plant_frames({{20, 10}, {16, 16}}), 2);
    kit::ShapeGame& g = sc.game();
    const kit::Stop s = g.run([&] { r.call(sc); });
    EXPECT_EQ(s.fatal, "") << r.what;
    const std::string want = kv ? g.report(r.kv_name, r.kv_line, 0) : g.report(r.lm_name, r.lm_line, 0);
    EXPECT_NE(s.console.find(want), std::string::npos) << r.what << ": " << s.console;
  }
}

// The four-corner bitmap: drawn in the shell with the clip on for the call
// only; the flight program's report names its far module string.
TEST_P(TsReports, FourCornerBitmap) {
  const uint16_t xs = bytes({10, 0, 40, 0, 40, 0, 10, 0}), ys = bytes({10, 0, 10, 0, 30, 0, 30, 0});
  if (kv()) {
    const char name[] = "B4MOD";
    for (uint32_t k = 0; k < sizeof name; ++k) lin_wr8(0x3BE10 + k, static_cast<uint8_t>(name[k]));
    const kit::Stop s = sc.game().run([&] { bitmap4_draw(1, xs, ys); });
    EXPECT_NE(s.console.find(std::string("B4MOD:65 ") + kit::SYNTH_ASSERT_DEFAULT), std::string::npos) << s.console;
    return;
  }
  bitmap4_draw(1, xs, ys);
  ASSERT_EQ(cap.calls().size(), 1u);
  EXPECT_EQ(cap.calls()[0].kind, kit::GfxKind::bitmap_quad);
  EXPECT_EQ(cap.calls()[0].args[0], frame(1));
  EXPECT_EQ(cap.calls()[0].clip_on, 1);
  EXPECT_EQ(ds_rd8(layout_var(G_drv_clip_on)), 0);
}

}  // namespace

}  // namespace test_world_ts_draw
