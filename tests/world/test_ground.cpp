// Ground queries: loading and relocating the GID table, the checks of a bad
// chunk, and the query over candidate objects (regions, edges, slopes,
// layers, headings, size shifts, ids without ground).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_chunk.h"
#include "kit/kit_area_files.h"
#include "kit/kit_shape_table_file.h"
#include "world/ground.h"

namespace test_world_ground {

namespace {

using kit::GidEdge;
using kit::GidRegion;
using kit::GidShape;

// The layer goes into the shape's subclass and the shift is its size shift: with shift 2, ground
// coordinates and heights count in steps of 4 world units.
kit::ShapeDef shape(uint8_t layer, uint8_t shift) {
  kit::ShapeDef s = kit::simple_shape(10, shift, 0);
  s.subclass = layer;
  return s;
}

// |x| <= 50 and |y| <= 50.
GidRegion square(int16_t height) {
  // An edge is a direction (a, b) and a point (px, py); a point (x, y) is on the inner side when a
  // * (x - px) + b * (y - py) <= 0. So {-1, 0, -50, 0} gives -(x + 50) <= 0, that is x >= -50,
  // with the line itself included.
  return {.edges = {{1, 0, 50, 0}, {-1, 0, -50, 0}, {0, 1, 0, 50}, {0, -1, 0, -50}}, .height = height};
}

// 0: a region of no edges, the square (height 7), a strip 60 <= x <= 90
// (height 9); 1: the whole box, height 55 (a layer-1 shape); 2: sloped,
// one edge that holds everywhere, slope 2 x (10 - x) at scale 64 over
// base 100; 3: sloped with both slope coefficients 0; 4: no regions.
std::vector<GidShape> grid() {
  // The edge {{}} is all zeros, so its test is 0 <= 0 and holds for every point. The position of
  // an entry is the shape id that the queries use, so new entries belong at the end.
  return {{.half_x = 100, .half_y = 100, .regions = {GidRegion{}, square(7), {.edges = {{1, 0, 90, 0}, {-1, 0, 60, 0}}, .height = 9}}},
          {.half_x = 20, .half_y = 20, .flags = 1, .regions = {{.height = 55}}},
          {.half_x = 100, .half_y = 100, .flags = 2, .regions = {{.edges = {{}}, .scale = 64, .height = 100, .slope = {2, 0, 10, 0}}}},
          {.half_x = 100, .half_y = 100, .flags = 2, .regions = {{.edges = {{}}, .scale = 64, .height = -3, .slope = {}}}},
          {.half_x = 100, .half_y = 100}};
}

// Six shapes are set up but grid() describes the ground of only five, which leaves id 5 as a valid
// shape beyond the table.
struct Ground {
  kit::AreaGame g{{shape(0, 0), shape(1, 0), shape(0, 2), shape(0, 0), shape(0, 0), shape(0, 0)}};
  // Filled with ABh so that the zeros expected after a miss must have been written by the query
  // itself.
  uint16_t result = g.f().plant(std::vector<uint8_t>(GQ_SIZE, 0xAB));
  void load(const kit::Bytes& body) {
    g.write("ISLA.GID", kit::gid_file(body));
    gid_load(g.f().str("ISLA.GID"));
  }
  // A 24-byte object: class word, shape id, position, angles at +16.
  far_ptr object(uint16_t cw, uint16_t id, int32_t x, int32_t y, int32_t z, uint16_t heading = 0) {
    // The object lives in the data group, so it is written with near offsets and handed out as a
    // far pointer.
    const uint16_t o = g.f().plant(std::vector<uint8_t>(24, 0));
    ds_wr16(o, cw);
    ds_wr16(o + 2, id);
    ds_wr32(o + 4, static_cast<uint32_t>(x));
    ds_wr32(o + 8, static_cast<uint32_t>(y));
    ds_wr32(o + 12, static_cast<uint32_t>(z));
    ds_wr16(o + 20, heading);
    // Where the heading lies depends on the class word: the form with three angles keeps it at
    // +20, the 0200h form at +16. Writing both lets one helper serve either form.
    ds_wr16(o + 16, heading);
    return make_far(cur_dgroup, o);
  }
  int16_t query(const std::vector<far_ptr>& objects, int32_t x, int32_t y) {
    // Only x and y are set; the point's z stays 0.
    const uint16_t p = g.f().plant(std::vector<uint8_t>(12, 0));
    ds_wr32(p, static_cast<uint32_t>(x));
    ds_wr32(p + 4, static_cast<uint32_t>(y));
    // The extra byte keeps the buffer from being empty when there are no candidates.
    const uint16_t list = g.f().plant(std::vector<uint8_t>(4 * objects.size() + 1, 0));
    for (size_t i = 0; i < objects.size(); ++i) ds_wr32(static_cast<uint16_t>(list + 4 * i), objects[i]);
    return ground_query(result, make_far(cur_dgroup, p), make_far(cur_dgroup, list), static_cast<int16_t>(objects.size()));
  }
  // The region index the result names within its descriptor's regions.
  int region_index(far_ptr desc) const {
    // The result holds a far pointer to the region, so the index is its distance from the
    // descriptor's first region divided by the record size. Sloped descriptors have records of
    // another size, hence the flag test first.
    const far_ptr r = ds_rd32(result + GQ_REGION);
    if (r == 0) return -1;
    const uint16_t stride = (far_rd8(desc + GDESC_FLAGS) & GDESC_SLOPED) ? GREG_SLOPED_SIZE : GREG_FLAT_SIZE;
    return (far_off(r) - far_rd16(desc + GDESC_FIRST)) / stride;
  }
  // Valid only after a load: the entries are far pointers once relocated, but offsets relative to
  // the block in the file.
  far_ptr descriptor(uint16_t id) const { return lin_rd32(far_lin(ds_rd32(KV_GID_BLOCK)) + 4u * id); }
};

TEST(Ground, LoadRelocatesTheTable) {
  Ground t;
  const kit::Bytes body = kit::gid_body(grid());
  t.load(body);
  const far_ptr b = ds_rd32(KV_GID_BLOCK);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(ds_rd16(KV_GID_COUNT), 5);
  for (uint32_t k = 0; k < 5; ++k) {
    // Puts the entry together from the file's bytes, low byte first, to compare it with the
    // relocated pointer.
    const uint32_t entry = body[4 * k] | body[4 * k + 1] << 8 | body[4 * k + 2] << 16 | uint32_t{body[4 * k + 3]} << 24;
    EXPECT_EQ(lin_rd32(far_lin(b) + 4 * k), b + entry) << k;
  }
  // Entry 5 is the zero that ends the table; it must stay 0 and not become the block's own
  // address.
  EXPECT_EQ(lin_rd32(far_lin(b) + 20), 0u);
  EXPECT_EQ(far_rd16(t.descriptor(1) + GDESC_HALF_X), 20);
  gid_free();
  EXPECT_EQ(ds_rd32(KV_GID_BLOCK), 0u);
}

TEST(Ground, MissingChunkOrFileLoadsNothing) {
  Ground t;
  // A readable file whose only chunk has a different tag, as opposed to NONE.GID, which is never
  // written.
  t.g.write("EMPTY.GID", kit::chunk_file({kit::chunk_leaf("XYZ:", std::string("abcd"))}));
  gid_load(t.g.f().str("EMPTY.GID"));
  EXPECT_EQ(ds_rd32(KV_GID_BLOCK), 0u);
  gid_load(t.g.f().str("NONE.GID"));
  EXPECT_EQ(ds_rd32(KV_GID_BLOCK), 0u);
  // No block: every query answers 0.
  EXPECT_EQ(t.query({t.object(0, 0, 0, 0, 0)}, 0, 0), 0);
  EXPECT_EQ(gid_slope_height(t.object(0, 0, 0, 0, 0), 0, 0), 0);
}

TEST(Ground, QueryFindsTheRegionAndHeight) {
  struct Case {
    const char* name;
    uint16_t cw, id;
    int32_t ox, oy, oz;
    uint16_t heading;
    int32_t px, py;
    int found;
    int region;
    int32_t height;
  };
  // The point is taken relative to the object, turned by its heading and scaled down by the shift.
  // For "slope over shift 2", x = -88 becomes -22, the slope adds 2 * (10 + 22) / 64 = 1 to the
  // base 100, and 101 * 4 + 1000 = 1404. In the flat cases the region's height is added to the
  // object's z: 7 + 20 = 27.
  const Case cases[] = {
      {"inside the square", 0, 0, 1000, 1000, 20, 0, 1010, 990, 1, 1, 27},
      {"on its edge line", 0, 0, 1000, 1000, 20, 0, 1050, 1050, 1, 1, 27},
      {"just outside it", 0, 0, 1000, 1000, 20, 0, 1051, 1000, 0, -1, 0},
      {"in the strip", 0, 0, 1000, 1000, 20, 0, 1070, 1000, 1, 2, 29},
      {"beyond the box", 0, 0, 1000, 1000, 20, 0, 1000, 1101, 0, -1, 0},
      {"turned a quarter: (0, 70) is the strip", 0x0200, 0, 0, 0, 0, 0x4000, 0, 70, 1, 2, 9},
      {"unturned, (0, 70) lies in no region", 0x0000, 0, 0, 0, 0, 0x4000, 0, 70, 0, -1, 0},
      {"heading at +12 holds the z here", 0x0600, 0, 0, 0, 0x4000, 0, 0, 70, 1, 2, 9 + 0x4000},
      {"a layer-1 shape has height 0", 0, 1, 0, 0, 500, 0, 19, -20, 1, 0, 0},
      {"slope over shift 2", 0, 2, 0, 0, 1000, 0, -88, 0, 1, 0, 101 * 4 + 1000},
      {"slope at its point gives the base", 0, 2, 0, 0, 0, 0, 40, 0, 1, 0, 400},
      {"no slope coefficients: the base", 0, 3, 0, 0, 0, 0, 33, 44, 1, 0, -3},
      {"id taken AND 1FFFh", 0, 0x2003, 0, 0, 0, 0, 33, 44, 1, 0, -3},
      {"a shape without regions", 0, 4, 0, 0, 0, 0, 0, 0, 0, -1, 0},
      {"an id beyond the table", 0, 5, 0, 0, 0, 0, 0, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    Ground t;
    t.load(kit::gid_body(grid()));
    const far_ptr o = t.object(c.cw, c.id, c.ox, c.oy, c.oz, c.heading);
    EXPECT_EQ(t.query({o}, c.px, c.py), c.found) << c.name;
    EXPECT_EQ(ds_rd32(t.result + GQ_OBJECT), c.found ? o : 0u) << c.name;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(t.result + GQ_HEIGHT)), c.height) << c.name;
    // For id 5 the descriptor lookup would read the table's zero end entry, so the region is
    // looked up only where ground was found.
    if (c.found) {
      EXPECT_EQ(t.region_index(t.descriptor(c.id & 0x1FFF)), c.region) << c.name;
    }
  }
}

// The table's end entry made to point at a descriptor with ground: an id
// at or above the count still has none.
TEST(Ground, AnIdAtTheTablesCountHasNoGround) {
  Ground t;
  t.load(kit::gid_body(grid()));
  const uint16_t count = ds_rd16(KV_GID_COUNT);
  lin_wr32(far_lin(ds_rd32(KV_GID_BLOCK)) + 4u * count, t.descriptor(0));
  EXPECT_EQ(t.query({t.object(0, count, 1000, 1000, 20)}, 1010, 990), 0);
  // The control: the same point and the same descriptor, reached through id 0, do find ground, so
  // the 0 above comes from the count check.
  EXPECT_EQ(t.query({t.object(0, 0, 1000, 1000, 20)}, 1010, 990), 1);
}

TEST(Ground, FirstCandidateWithTheGroundWins) {
  Ground t;
  t.load(kit::gid_body(grid()));
  // Each candidate tests one step: id 4 has no regions, the second lies 5000 away, and both id 3
  // and the last one have ground at (10, 10), so only the order decides between them.
  const far_ptr none = t.object(0, 4, 0, 0, 0), miss = t.object(0, 0, 5000, 0, 0), hit = t.object(0, 3, 0, 0, 0),
                later = t.object(0, 0, 0, 0, 0);
  EXPECT_EQ(t.query({none, miss, hit, later}, 10, 10), 1);
  EXPECT_EQ(ds_rd32(t.result + GQ_OBJECT), hit);
  EXPECT_EQ(ds_rd8(KV_GQ_SHIFT), 0);
}

TEST(Ground, PointInRegionAndObjectAngles) {
  Ground t;
  t.load(kit::gid_body(grid()));
  const far_ptr d = t.descriptor(0);
  // gid_region gives a near offset, which needs the descriptor's segment to become a pointer.
  const far_ptr empty = make_far(far_seg(d), gid_region(d, 0)), sq = make_far(far_seg(d), gid_region(d, 1));
  // Two flat regions take 12 bytes, 6 each.
  EXPECT_EQ(gid_region(d, 2), far_rd16(d + GDESC_FIRST) + 12);
  // No edges means no point here, yet the query finds shape 1's edgeless region (flags 1), so it
  // does not rest on this answer alone.
  EXPECT_EQ(point_in_region(empty, 0, 0), 0);
  EXPECT_EQ(point_in_region(sq, -50, 50), 1);
  EXPECT_EQ(point_in_region(sq, -51, 0), 0);
  // Orientation forms: 0800h and 0C00h give all three angles, 0A00h none.
  struct Case {
    uint16_t cw;
    uint16_t pitch, roll, heading;
  };
  const Case cases[] = {{0x0800, 1, 2, 3}, {0x0C00, 1, 2, 3}, {0x0A00, 0xEE, 0xEE, 0xEE}, {0x0E00, 0xEE, 0xEE, 0xEE},
                        {0x0200, 0xEE, 0xEE, 1}, {0x0400, 0xEE, 0xEE, 0xEE}};
  for (const Case& c : cases) {
    const uint16_t o = t.g.f().plant(std::vector<uint8_t>(24, 0));
    ds_wr16(o, c.cw);
    // Three different values show which word each angle was read from: form 0200h answers heading
    // 1, so it reads +16.
    ds_wr16(o + 16, 1);
    ds_wr16(o + 18, 2);
    ds_wr16(o + 20, 3);
    const uint16_t out = t.g.f().plant(std::vector<uint8_t>(6, 0xEE));
    // The byte fill leaves words of EEEEh; these writes make them 00EEh, the value the cases
    // expect in an output that obj_angles leaves alone.
    ds_wr16(out, 0xEE);
    ds_wr16(out + 2, 0xEE);
    ds_wr16(out + 4, 0xEE);
    obj_angles(make_far(cur_dgroup, o), out);
    EXPECT_EQ(ds_rd16(out), c.pitch) << std::hex << c.cw;
    EXPECT_EQ(ds_rd16(out + 2), c.roll) << std::hex << c.cw;
    EXPECT_EQ(ds_rd16(out + 4), c.heading) << std::hex << c.cw;
  }
}

TEST(Ground, BadChunksAreRefused) {
  // Each case damages its own new copy of the grid before it is turned into bytes, so no damage
  // carries over to another case.
  auto damaged = [](std::function<void(std::vector<GidShape>&)> f) {
    std::vector<GidShape> s = grid();
    f(s);
    return kit::gid_body(s);
  };
  struct Case {
    const char* name;
    kit::Bytes body;
    const char* want;
  };
  kit::Bytes no_end = kit::gid_body(grid());
  // 20 bytes are exactly the five entries of 4 bytes.
  no_end.resize(20);  // the 0 entry cut off: the first entries now point outside
  // Entry 0 names a descriptor that overlaps itself: relocation would
  // rewrite it after the check.
  kit::Bytes over_table(24, 0);
  // Entry 0 is 2 and entry 1 is 0, so the table has one entry and records may start at 4; a
  // descriptor at 2 would share bytes with entry 0.
  over_table[0] = 2;
  kit::Bytes far_entry = kit::gid_body(grid());
  // Byte 2 of an entry is the low byte of its segment half, so the offset half stays as it was and
  // the message still names 0000h.
  far_entry[4 * 2 + 2] = 0xF0;  // entry 2 at paragraph F0h
  // An announced count of FFh is read as a signed byte, -1. The strip's two edges of 6 bytes make
  // the 12 bytes in the second message.
  const Case cases[] = {
      {"negative edge count", damaged([](auto& s) { s[0].regions[1].announced = 0xFF; }),
       "ISLA.GID: GID entry 0: region 1 has -1 edges"},
      {"edge list outside", damaged([](auto& s) { s[0].regions[2].edges_at = 0xFFF0; }),
       "ISLA.GID: GID entry 0: the edge list at FFF0h (12 bytes) lies outside the"},
      {"more edges than written", damaged([](auto& s) { s[4].regions = {{.edges = {{}}, .announced = 100}}; }),
       "GID entry 4: the edge list at"},
      {"descriptor outside", far_entry, "GID entry 2: the descriptor at 0000h (8 bytes) lies outside the"},
      {"table without end", no_end, "ISLA.GID: the GID table has no end inside the 20-byte chunk"},
      {"descriptor over the rewritten table", over_table, "GID entry 0: the descriptor at 0002h (8 bytes) lies outside the 24-byte chunk's records (from 4)"},
      {"empty chunk", kit::Bytes{}, "ISLA.GID: the GID table has no end inside the 0-byte chunk"},
  };
  for (const Case& c : cases) {
    Ground t;
    // The oversized request serves as a probe of free memory; the same answer after the refused
    // load shows that its block was given back.
    const uint32_t free_before = mem_far_new(0xFFFFFFFF, 0);
    // The run catches the fatal stop and keeps its text, so the checks below can still look at the
    // state left behind.
    const kit::Stop s = t.g.f().run([&] { t.load(c.body); });
    EXPECT_NE(s.fatal.find(c.want), std::string::npos) << c.name << ": " << s.fatal;
    EXPECT_EQ(ds_rd32(KV_GID_BLOCK), 0u) << c.name;
    EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), free_before) << c.name;
  }
}

}  // namespace

}  // namespace test_world_ground
