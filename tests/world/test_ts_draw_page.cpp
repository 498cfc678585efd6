// Whole shapes drawn by ts_draw through the real graphics driver into the
// 320 x 200 page: the page's checksum guards against regressions (the
// values come from this implementation; the pictures were looked at once:
// VRNH_DUMP_PNG=<folder> writes them there).
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "kit/kit_r3d.h"
#include "kit/kit_shape_page.h"
#include "world/shadow.h"
#include "world/ts_draw.h"

namespace test_world_ts_draw_page {

namespace {

// Shapes: 0 a cube (outline 20, fill 30), 1 the ring of 200 faces, 2 two
// discs on a bar.
std::vector<kit::ShapeDef> page_shapes() {
  kit::CubeFaces faces;
  faces.colours = {20, 30, 3, 4};
  kit::ShapeDef discs = kit::simple_shape(300);
  kit::PartDef& p = discs.lods[0].parts[0];
  p.verts = {{-150, 0, 0}, {150, 0, 0}, {-150, 0, 20}, {150, 0, 20}};
  p.draws = {kit::DrawDef{0, {kit::PolyDef{0x80, {40, 41, 3, 4}, 0, {0, 1, 3, 2}}}, {}}};
  kit::PartDef left, right;
  left.verts = right.verts = p.verts;
  left.draws = {kit::DrawDef{1, {}, {60, 0, 0, 50, 50, 0}}};
  right.draws = {kit::DrawDef{1, {}, {90, 0, 1, 60, 60, 0}}};
  discs.lods[0].parts = {p, left, right};
  return {kit::cube_shape(100, 0, faces), kit::ring_shape(200, 200), discs};
}

struct Case {
  const char* name;
  int prog;
  int16_t shape;
  std::array<int32_t, 3> pos;
  std::array<uint16_t, 3> angles;
  bool shadow;
  uint32_t checksum;
};

TEST(TsDrawPage, ShapesIntoThePage) {
  const Case cases[] = {
      {"cube_flight", PROG_KV, 0, {0, 600, 0}, {0x0800, 0x0300, 0x1234}, false, 0xC6074747},
      {"ring_near_flight", PROG_KV, 1, {0, 700, 0}, {0x1000, 0, 0x0400}, false, 0x62A19E91},
      {"ring_far_flight", PROG_KV, 1, {0, 8000, 500}, {0x1000, 0, 0x0400}, false, 0xD46EB0C1},
      {"discs_flight", PROG_KV, 2, {0, 1500, 0}, {0, 0, 0x0300}, false, 0x1ACB6F4B},
      {"cube_shadow_flight", PROG_KV, 0, {0, 1500, 300}, {0x0800, 0x0300, 0x1234}, true, 0xEAC5465F},
      {"cube_shell", PROG_LM, 0, {0, 600, 0}, {0x0800, 0x0300, 0x1234}, false, 0xC6074747},
      {"discs_shell", PROG_LM, 2, {0, 1500, 0}, {0, 0, 0x0300}, false, 0x1ACB6F4B},
  };
  for (const Case& c : cases) {
    kit::R3dScene sc{{.id = c.prog, .shapes = page_shapes(), .eye_pos = {0, 0, c.shadow ? 400 : 0}}};
    kit::ShapePage page(sc);
    const uint16_t inst = sc.instance(c.shape, c.pos, c.angles);
    if (c.shadow) {
      const uint16_t light = c.prog == PROG_LM ? 0x76E8 : 0x6492;
      ds_wr16(light, 200);
      ds_wr16(static_cast<uint16_t>(light + 2), 100);
      ds_wr16(static_cast<uint16_t>(light + 4), 400);
      set_shadow_colour(9);
      shadow_draw(inst, 0);
    }
    ts_draw(inst);
    int drawn = 0;
    for (const uint8_t p : page.pixels()) drawn += p != 0;
    EXPECT_GT(drawn, 0) << c.name;
    page.dump_png(c.name);
    EXPECT_EQ(page.checksum(), c.checksum) << c.name << std::hex << ": " << page.checksum();
  }
}

}  // namespace

}  // namespace test_world_ts_draw_page
