// World macros: loading (skipped members, appending, the capacity, the
// refusals of bad files), expansion (heading, offsets, the buffer), the
// distance of a group, and the double-ended record arena.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "kit/kit_maths.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_synth.h"
#include "kit/kit_world_files.h"
#include "world/fixed_math.h"
#include "world/macros.h"

namespace test_world_macros {

namespace {

using kit::MacroGroup;
using kit::MacroMember;

far_ptr expanded(int k) {
  return make_far(MACRO_EXPAND_LIN >> 4, static_cast<uint16_t>((MACRO_EXPAND_LIN & 0xF) + k * MACRO_ITEM_SIZE));
}
int32_t s32at(far_ptr p, uint16_t o) { return static_cast<int32_t>(far_rd32(p + o)); }

// A group object of 32 bytes in the data segment: id word, x, y, heading,
// a special group's centre at +28 (the caller's buffer must be 40 bytes).
far_ptr group_object(kit::SynthFlight& f, uint16_t id, int32_t x, int32_t y, uint16_t heading) {
  const uint16_t g = f.plant(std::vector<uint8_t>(40, 0));
  ds_wr16(g + GROUP_ID, id);
  ds_wr32(g + GROUP_X, static_cast<uint32_t>(x));
  ds_wr32(g + GROUP_Y, static_cast<uint32_t>(y));
  ds_wr16(g + GROUP_HEADING, heading);
  return make_far(cur_dgroup, g);
}

struct Macros {
  kit::SynthFlight f;
  far_ptr largest = 0;
  Macros() {
    kit::put_far_str(make_far(cur_dgroup, KV_READ_MODE), "rb");  // the image's read mode
    largest = mem_far_new(0xFFFFFFFF, 0);
    macros_alloc(31, 500);
  }
  void load(const std::string& bytes, const std::string& name = "AREA.MAC") {
    f.dir().write(name, bytes);
    macros_load(f.str(name));
  }
};

TEST(Macros, LoadSkipsEmptyShapesAppendsAndFreesToTheStart) {
  Macros m;
  MacroMember a{.word0 = 7, .shape = 12, .offset = {100, 200, 5}, .heading = 0x1234};
  MacroMember skipped{.shape = -1};
  MacroMember b{.shape = 13, .offset = {-50, 0, 0}};
  m.load(kit::macro_file({{"FLEET", {1, 2, 3}, {a, skipped, b}}, {"NONE", {}, {skipped, skipped}}}));
  m.load(kit::macro_file({{"FIELD", {9, 9, 9}, {b}}}));
  EXPECT_EQ(ds_rd16(KV_MACRO_COUNT), 3);
  const far_ptr e0 = macro_entry(0), e1 = macro_entry(1), e2 = macro_entry(0x2002);
  EXPECT_EQ(far_rd16(e0 + MACRO_COUNT), 2);
  EXPECT_EQ(s32at(e0, MACRO_ORIGIN + 8), 3);
  const far_ptr mem0 = far_rd32(e0 + MACRO_MEMBERS);
  EXPECT_EQ(far_rd16(mem0 + MITEM_SHAPE), 12);
  EXPECT_EQ(far_rd16(mem0 + MACRO_ITEM_SIZE + MITEM_SHAPE), 13);
  EXPECT_EQ(far_rd16(e1 + MACRO_COUNT), 0);  // every member skipped
  EXPECT_EQ(far_rd16(e2 + MACRO_COUNT), 1);  // index taken AND 1FFFh
  EXPECT_EQ(macro_expand(group_object(m.f, 0x8001, 0, 0, 0)), 0);

  macros_clear();
  EXPECT_EQ(ds_rd16(KV_MACRO_COUNT), 0);
  EXPECT_EQ(far_rd16(e0 + MACRO_COUNT), 0);
  macros_free();
  EXPECT_EQ(ds_rd32(KV_MACRO_TABLE), 0u);
  EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), m.largest);
}

TEST(Macros, ExpansionTurnsByTheGroupHeadingAndMovesToItsPosition) {
  Macros m;
  MacroMember a{.word0 = 7, .shape = 12, .offset = {100, 200, 5}, .word16 = 3, .heading = 0x1234};
  MacroMember b{.shape = 13, .offset = {-50, 10, 0}, .heading = 0x0100};
  m.load(kit::macro_file({{"G", {}, {a, b}}}));
  struct Case {
    uint16_t heading;
    std::array<int32_t, 2> a, b;
    uint16_t ha, hb;
  };
  // Heading 0 keeps the members' headings; 4000h turns (x, y) to (-y, x).
  const Case cases[] = {{0, {100, 200}, {-50, 10}, 0x1234, 0x0100}, {0x4000, {-200, 100}, {-10, -50}, 0x4000, 0x4000}};
  for (const Case& c : cases) {
    ASSERT_EQ(macro_expand(group_object(m.f, 0x8000, 1000, -2000, c.heading)), 2);
    EXPECT_EQ(s32at(expanded(0), MITEM_X), 1000 + c.a[0]) << c.heading;
    EXPECT_EQ(s32at(expanded(0), MITEM_Y), -2000 + c.a[1]) << c.heading;
    EXPECT_EQ(s32at(expanded(0), MITEM_Z), 5);
    EXPECT_EQ(far_rd16(expanded(0) + 0), 7);
    EXPECT_EQ(far_rd16(expanded(0) + 16), 3);
    EXPECT_EQ(far_rd16(expanded(0) + MITEM_HEADING), c.ha);
    EXPECT_EQ(s32at(expanded(1), MITEM_X), 1000 + c.b[0]) << c.heading;
    EXPECT_EQ(s32at(expanded(1), MITEM_Y), -2000 + c.b[1]) << c.heading;
    EXPECT_EQ(far_rd16(expanded(1) + MITEM_HEADING), c.hb);
  }
  // An index at or above the loaded count expands nothing.
  EXPECT_EQ(macro_expand(group_object(m.f, 0x8005, 0, 0, 0)), 0);
}

TEST(Macros, DistanceOfMacroSpecialAndOrdinaryObjects) {
  Macros m;
  m.load(kit::macro_file({{"G", {3000, -400, 100}, {}}}));
  kit::put_lvec(KV_MACRO_REF, {1000, 0, 0});
  const uint32_t to_origin = ldist3v(2000, 400, 100);
  EXPECT_EQ(macro_distance(group_object(m.f, 0x8000, 0, 0, 0)), to_origin);
  const far_ptr special = group_object(m.f, 0xC123, 0, 0, 0);
  far_wr32(special + GROUP_CENTRE, static_cast<uint32_t>(-5000));
  EXPECT_EQ(macro_distance(special), ldist3v(6000, 0, 0));
  EXPECT_EQ(macro_distance(group_object(m.f, 0x7FFF, 0, 0, 0)), 0u);
  // A macro index at or above the loaded count, inside the table's capacity
  // or past it, names no macro: 0, as macro_expand expands nothing.
  for (const uint16_t id : {uint16_t{0x8001}, uint16_t{0x801F}, uint16_t{0xBFFF}})
    EXPECT_EQ(macro_distance(group_object(m.f, id, 0, 0, 0)), 0u) << id;
}

TEST(Macros, CapacityStopsReadingAndBadFilesAreRefusedBeforeAnyStore) {
  {
    Macros m;
    std::vector<MacroGroup> many(40, MacroGroup{"X", {}, {MacroMember{.shape = 1}}});
    m.load(kit::macro_file(many));
    EXPECT_EQ(ds_rd16(KV_MACRO_COUNT), 31);
    m.load(kit::macro_file(many));  // a full table reads nothing more
    EXPECT_EQ(ds_rd16(KV_MACRO_COUNT), 31);
  }
  struct Case {
    std::string bytes, fatal;
  };
  MacroGroup over{"BIG", {}, std::vector<MacroMember>(33, MacroMember{.shape = 1})};
  MacroGroup cut{"CUT", {}, {MacroMember{.shape = 1}}};
  cut.announced = 2;
  const Case cases[] = {
      {kit::macro_file({over}), "group 0: member count 33 is above 32"},
      {kit::macro_file({cut}), "group 0: its 2 members run past the end of the file"},
      {kit::macro_file({{"A", {}, {}}}, 2), "group 1 of 2: its header runs past the end of the file"},
      {"\x01\x01", "shorter than its 3-byte header"},
  };
  for (const Case& c : cases) {
    Macros m;
    m.f.dir().write("BAD.MAC", c.bytes);
    const kit::Stop s = m.f.run([&] { macros_load(m.f.str("BAD.MAC")); });
    EXPECT_NE(s.fatal.find(c.fatal), std::string::npos) << s.fatal;
    EXPECT_EQ(ds_rd16(KV_MACRO_COUNT), 0);
  }
  Macros m;
  const kit::Stop s = m.f.run([&] { macros_load(m.f.str("MISSING.MAC")); });
  EXPECT_NE(s.fatal.find("line 424 for MISSING.MAC"), std::string::npos) << s.fatal;
}

TEST(Macros, ArenaEndsMeetInTheMiddle) {
  Macros m;
  kv_arena_reset_34f1();
  const far_ptr base = ds_rd32(KV_RECORD_ARENA);
  int n30 = 0;
  while (arena_alloc30() != 0) ++n30;
  EXPECT_EQ(n30, 366);
  kv_arena_reset_34f1();
  int n40 = 0;
  far_ptr first = arena_alloc40(), last = first;
  for (far_ptr p = first; p != 0; p = arena_alloc40()) last = p, ++n40;
  EXPECT_EQ(n40, 275);
  EXPECT_EQ(first, base + 500 * 22 + 1 - 40);  // ends on byte m x 22
  EXPECT_EQ(last, base + 1);
  // Each end gives back its latest record, zeroed when taken again.
  far_wr8(last, 0x55);
  arena_free40();
  EXPECT_EQ(arena_alloc40(), last);
  EXPECT_EQ(far_rd8(last), 0);
  kv_arena_reset_34f1();
  const far_ptr a = arena_alloc30();
  const far_ptr b = arena_alloc40();
  EXPECT_EQ(a, base);
  arena_free30();
  EXPECT_EQ(arena_alloc30(), a);
  EXPECT_NE(b, 0u);
}

}  // namespace

}  // namespace test_world_macros
