// Sprites of shapes and bitmap shapes (billboards) drawn through the real
// rotated-sprite routine into the 320 x 200 page, in both programs: small
// cases pixel by pixel from the drawing rules, whole scenes by the page's
// checksum (the values come from this implementation; the pictures were
// looked at once: VRNH_DUMP_PNG=<folder> writes them there).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_bmd.h"
#include "kit/kit_r3d.h"
#include "kit/kit_shape_page.h"
#include "world/bm_shape.h"
#include "world/sprite_draw.h"
#include "world/ts_draw.h"

namespace test_world_sprite_page {

namespace {

constexpr uint32_t ST_SIZE = 0xA39;        // the apparent size in the state block
constexpr uint16_t LM_ITEM_MODE = 0x3B0C;  // the mission shell's own item drawing
constexpr int CX = 160, CY = 100;          // the window's centre

std::string prog_name(int prog) { return prog == PROG_LM ? "shell" : "flight"; }

// A sprite draw entry: number, the pivot pair (y, x), scale in 1/256
// (0: the apparent size), the centre's vertex entry.
kit::DrawDef sprite(int16_t number, uint8_t py, uint8_t px, uint8_t scale, uint8_t centre) {
  return kit::DrawDef{2, {}, {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), py, px, scale, centre}};
}

// Shape 0: one part whose draw entry is the sprite; shape 1: three
// sprites round the object, of different frames, pivots and scales.
std::vector<kit::ShapeDef> sprite_shapes(const kit::DrawDef& d) {
  kit::ShapeDef one = kit::simple_shape(300);
  one.lods[0].parts[0].verts = {{0, 0, 0}};
  one.lods[0].parts[0].draws = {d};
  kit::ShapeDef three = kit::simple_shape(300);
  kit::PartDef& p = three.lods[0].parts[0];
  p.verts = {{-150, 0, 0}, {150, 0, 60}, {0, 0, -90}};
  p.draws = {sprite(0, 0, 0, 0, 0)};
  kit::PartDef b, c;
  b.verts = c.verts = p.verts;
  b.draws = {sprite(1, 4, 8, 128, 1)};
  c.draws = {sprite(2, 15, 6, 200, 2)};
  three.lods[0].parts = {p, b, c};
  return {one, three};
}

// The frames of the sprite slot: w x h with pixel (x, y) = 16 + x + y.
const std::vector<std::array<int, 2>> FRAMES = {{8, 6}, {16, 16}, {12, 30}};

struct SpriteScene {
  kit::R3dScene sc;
  kit::ShapePage page;
  uint16_t set = 0;
  SpriteScene(int prog, const kit::DrawDef& d)
      : sc{{.id = prog, .shapes = sprite_shapes(d)}}, page(sc) {
    set = kit::plant_frames(FRAMES);
    kit::set_sprite_slot(0, set, static_cast<int16_t>(FRAMES.size()));
  }
};

// Counts the page's non-zero pixels.
int drawn(const kit::ShapePage& page) {
  int n = 0;
  for (const uint8_t p : page.pixels()) n += p != 0;
  return n;
}

// A sprite at its frame's own size (apparent size = half its larger side),
// angle 0, pivot (0, 0), centred on the object straight ahead: the frame's
// pixels from the window's centre right and down, nothing else.
TEST(SpritePage, FrameAtItsOwnSizeFromThePivot) {
  for (const int prog : {PROG_KV, PROG_LM}) {
    SpriteScene s(prog, sprite(0, 0, 0, 0, VTX_ORIGIN));
    const far_ptr payload = s.sc.place_part(s.sc.instance(0, {0, 640, 0}), 0, 0, 0);
    lin_wr16(s.sc.st() + ST_SIZE, 4);  // frame 8 x 6: half the larger side
    sprite_draw(payload);
    s.page.dump_png("sprite_one_to_one_" + prog_name(prog));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= CX && x < CX + 8 && y >= CY && y < CY + 6;
        ASSERT_EQ(s.page.at(x, y), inside ? 16 + (x - CX) + (y - CY) : 0) << prog_name(prog) << " (" << x << ", " << y << ")";
      }
  }
}

// The pivot moves the frame up and left by the pivot's pixels; a scale
// of 128 halves the size (apparent size 8 -> 4: the frame at its own
// size again).
TEST(SpritePage, PivotAndScale) {
  for (const int prog : {PROG_KV, PROG_LM}) {
    SpriteScene s(prog, sprite(0, 2, 3, 128, VTX_ORIGIN));
    const far_ptr payload = s.sc.place_part(s.sc.instance(0, {0, 640, 0}), 0, 0, 0);
    lin_wr16(s.sc.st() + ST_SIZE, 8);
    sprite_draw(payload);
    s.page.dump_png("sprite_pivot_" + prog_name(prog));
    EXPECT_EQ(drawn(s.page), 8 * 6) << prog_name(prog);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(s.page.at(CX - 3 + x, CY - 2 + y), 16 + x + y) << prog_name(prog);
  }
}

// Whole scenes: sprites of a shape through ts_draw, billboards of a bitmap
// shape through bm_draw (the flight program's EMS-mapped form, the
// mission shell's own item form), with tilt.
struct PageCase {
  const char* name;
  int prog;
  int16_t shape;  // 1: the three sprites, 2: the billboard
  std::array<int32_t, 3> pos;
  uint16_t heading;
  bool tilt;
  uint32_t checksum;
};

kit::BmdDef billboard(bool tilt) {
  kit::BmdDef d = kit::bmd_simple({kit::BmdItem{0, -20, 10, 0, 0, 0}, kit::BmdItem{1, 15, -10, 0, 0, 0x1000},
                                   kit::BmdItem{2, 0, 30, 1536, 512, -0x2000}},
                                  3);
  d.radius = 300;
  d.pivots = {{4, 3}, {8, 8}, {0, 15}};
  if (tilt) d.tilt = std::array<uint16_t, 2>{1, 50};
  return d;
}

TEST(SpritePage, ScenesIntoThePage) {
  const PageCase cases[] = {
      {"sprites_flight", PROG_KV, 1, {0, 1000, 0}, 0, false, 0xA4BD2783},
      {"sprites_shell", PROG_LM, 1, {0, 1000, 0}, 0, false, 0xA4BD2783},
      {"billboard_flight", PROG_KV, 2, {0, 1500, 0}, 0x0800, false, 0x598E3FAF},
      {"billboard_shell", PROG_LM, 2, {0, 1500, 0}, 0x0800, false, 0xD14FE02B},
      {"billboard_tilt_flight", PROG_KV, 2, {0, 1500, -400}, 0, true, 0xA37E3BAF},
      {"billboard_tilt_shell", PROG_LM, 2, {0, 1500, -400}, 0, true, 0xF03DC42B},
  };
  for (const PageCase& c : cases) {
    SpriteScene s(c.prog, sprite(0, 0, 0, 0, VTX_ORIGIN));
    int16_t shape = c.shape;
    if (c.shape == 2) {
      const kit::BmdDef d = billboard(c.tilt);
      kit::install_bmd_record(0, kit::bmd_record(d, kit::bmd_data(d), 6, 0));
      shape = 0;
      bm_reset_size_cap();
      bm_set_mult(1);
      if (c.prog == PROG_LM) ds_wr16(LM_ITEM_MODE, 1);
    }
    ts_draw(s.sc.instance(shape, c.pos, {0, 0, c.heading}));
    EXPECT_GT(drawn(s.page), 0) << c.name;
    s.page.dump_png(c.name);
    EXPECT_EQ(s.page.checksum(), c.checksum) << c.name << std::hex << ": " << s.page.checksum();
  }
}

}  // namespace

}  // namespace test_world_sprite_page
