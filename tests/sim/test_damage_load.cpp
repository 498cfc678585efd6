// Damage models, damage states and damage on every zone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_types.h"
#include "sim/damage_load.h"
#include "sim/object_rec.h"

namespace test_sim_damage_load {

namespace {

// Checks how damage models are read from files into an arena, how an object gets a damage state
// built from a model, and how damage to every zone reaches the level, the zone words and engine
// power. The fixture allocates three model slots; load fills one from a file and create ties a new
// state to a planted object, so a slot has to be loaded before create uses it. Results are read
// back as raw words at fixed offsets in the data segment.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

struct Damage : ::testing::Test {
  kit::TypesGame g;
  Damage() { damage_tables_alloc(3); }
  // Slot pointers are words, so slot 2's model offset is read at +4 of the table. Each call
  // overwrites the same T.DMG.
  uint16_t load(int16_t slot, const std::string& file, bool ship = false) {
    g.write("T.DMG", file);
    dmg_load(slot, g.f().str("T.DMG"), ship ? 1 : 0);
    return ds_rd16(at(ds_rd16(KV_DAMAGE_MODELS), 2u * static_cast<uint16_t>(slot)));
  }
  uint16_t object(uint8_t kind) {
    std::vector<uint8_t> b(263, 0);
    b[24] = kind;
    return g.f().plant(b);
  }
  // Hands over the addresses of the object's words at 40 and 42, which receive the model and state
  // offsets. A rec of 0 means no script record.
  uint16_t create(int16_t slot, uint16_t obj, uint16_t rec = 0) {
    return dmg_state_create(slot, at(obj, 40), at(obj, 42), obj, rec);
  }
};

TEST_F(Damage, ModelsAsInTheFile) {
  // Allocating 0 bytes returns the arena's top without moving it, so it serves as a mark.
  const uint16_t mark = arena_alloc(0);
  const uint16_t plane = load(0, kit::plane_damage_file(0x0203, 900, 500, 7, 8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(plane, mark);
  // 16 header bytes plus 3 zones of 10 bytes each.
  EXPECT_EQ(arena_alloc(0), mark + 16 + 30);
  EXPECT_EQ(ds_rd16(plane), 0x0203);
  EXPECT_EQ(ds_rd16(at(plane, 4)), 500);
  EXPECT_EQ(ds_rd16(at(plane, 12)), 8);
  EXPECT_EQ(ds_rd16(at(plane, 16 + 20 + 4)), 9);
  // Flags 0x8241 still give one part: the arena grows by 4 header bytes and a single 8-byte part,
  // so the higher bits must stay out of the count.
  const uint16_t ship = load(2, kit::ship_damage_file(0x8241, 300, {{5, 6, 7}}), true);
  EXPECT_EQ(arena_alloc(0), ship + 4 + 8);
  EXPECT_EQ(ds_rd16(at(ship, 2)), 300);
  EXPECT_EQ(ds_rd16(at(ship, 8)), 7);
}

TEST_F(Damage, BadModelsAreRefusedBeforeAnythingIsTaken) {
  // In a plane's flags the low byte counts zones and the high byte engines: 0x0302 asks for three
  // engines on two zones.
  struct Case {
    std::string file;
    bool ship;
    const char* want;
  } cases[] = {
      {kit::plane_damage_file(0x0000, 1, 1, 0, 0, {}), false, "a plane model without zones"},
      {kit::plane_damage_file(0x0302, 1, 1, 0, 0, {{}, {}}), false, "more engines than zones"},
      {kit::plane_damage_file(0x0102, 1, 1, 0, 0, {{}}), false, "shorter than its zones"},
      {kit::ship_damage_file(0x0301, 1, {{}}), true, "a ship size class above 2"},
      {kit::ship_damage_file(0x0202, 1, {{}}).substr(0, 19), true, "shorter than its zones"},
      {std::string(1, '\x01'), true, "no flags word"},
  };
  for (const Case& c : cases) {
    const uint16_t mark = arena_alloc(0);
    const kit::Stop s = g.f().run([&] { load(1, c.file, c.ship); });
    EXPECT_EQ(s.fatal, std::string("dmg_load: T.DMG: ") + c.want);
    // A refused file must leave the arena's top where it was, so the checks have to come before
    // the allocation.
    EXPECT_EQ(arena_alloc(0), mark) << c.want;
  }
  // A ship model of no parts and size class 2 is good.
  load(1, kit::ship_damage_file(0x0200, 1, {}), true);
  const kit::Stop s = g.f().run([&] { dmg_load(0, g.f().str("NONE.DMG"), 0); });
  EXPECT_EQ(s.fatal, "dmg_load: assertion at line 675 for NONE.DMG (the module name is not ported)");
}

TEST_F(Damage, StatesOfPlanesAndShips) {
  load(0, kit::plane_damage_file(0x0103, 1, 1, 0, 0, {{}, {}, {}}));
  load(1, kit::ship_damage_file(0x0002, 1, {{}, {}}), true);
  const uint16_t plane = object(KIND_PLANE), ship = object(KIND_SHIP);
  const uint16_t mark = arena_alloc(0);
  const uint16_t ps = create(0, plane);
  EXPECT_EQ(ds_rd16(at(plane, 40)), ds_rd16(ds_rd16(KV_DAMAGE_MODELS)));
  EXPECT_EQ(ds_rd16(at(plane, 42)), ps);
  EXPECT_EQ(ps, mark);
  EXPECT_EQ(ds_rd16(at(ps, 2)), plane);
  const uint16_t words = ds_rd16(at(ps, 4)), bytes = ds_rd16(at(ps, 6));
  // The plane's record takes 20 bytes and its 3 zone words 6 more, which puts the zone bytes at
  // 26.
  EXPECT_EQ(words, mark + 20);
  EXPECT_EQ(bytes, mark + 26);
  for (uint16_t z = 0; z < 3; ++z) {
    EXPECT_EQ(ds_rd16(at(words, 2u * z)), 0);
    EXPECT_EQ(ds_rd8(at(bytes, z)), 255);
  }
  EXPECT_EQ(ds_rd32(at(ps, 12)), 0u);  // no script record: the tanks stay empty
  const uint16_t ss = create(1, ship);
  // A ship's record is only 8 bytes, followed by 2 zone words and 2 zone bytes.
  EXPECT_EQ(ds_rd16(at(ss, 4)), ss + 8);
  EXPECT_EQ(arena_alloc(0), ss + 8 + 4 + 2);
}

// The tanks by K (script byte +4) and the tank flag (+3).
TEST_F(Damage, TanksByFuelAndTheTankFlag) {
  load(0, kit::plane_damage_file(0x0101, 1, 1, 0, 0, {{}}));
  // With flag 0 tank 1 gets k << 20 (100 gives 0x6400000). With flag 1 a unit is worth 1 << 21 and
  // tank 1 takes the first 64: k = 100 leaves 36 << 21 = 0x4800000 for tank 2.
  struct Case {
    uint8_t flag, k;
    uint32_t tank1, tank2;
  } cases[] = {
      {0, 100, 0x6400000, 0}, {0, 255, 0xFF00000, 0}, {1, 64, 0x8000000, 0},
      {1, 65, 0x8000000, 0x200000}, {1, 100, 0x8000000, 0x4800000}, {1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const uint16_t plane = object(KIND_PLANE);
    const uint16_t rec = g.f().plant(kit::aircraft_record({.tank = c.flag, .fuel = c.k}));
    const uint16_t st = create(0, plane, rec);
    EXPECT_EQ(ds_rd32(at(st, 12)), c.tank1) << int{c.flag} << " " << int{c.k};
    EXPECT_EQ(ds_rd32(at(st, 16)), c.tank2) << int{c.flag} << " " << int{c.k};
    EXPECT_EQ(ds_rd16(at(st, 8)), 0);
  }
}

TEST_F(Damage, AllZonesAndEnginePower) {
  load(0, kit::plane_damage_file(0x0202, 1, 1, 0, 0, {{}, {}}));  // a twin
  load(1, kit::ship_damage_file(0x0003, 1, {{}, {}, {}}), true);
  // A computer's twin loses power from engine 1 only, the player's from both. Power stops at 0:
  // 200 - 300 gives 0, not -100.
  struct Case {
    bool player;
    int16_t p1, p2, v;
    int16_t want1, want2;
  } cases[] = {
      {false, 1024, 1024, 300, 724, 1024},
      {true, 1024, 1024, 300, 724, 724},
      {true, 200, 100, 300, 0, 0},
  };
  for (const Case& c : cases) {
    const uint16_t plane = object(KIND_PLANE);
    create(0, plane);
    ds_wr16(KV_PLAYER_PLANE, c.player ? plane : 0);
    ds_wr16(at(plane, 164), static_cast<uint16_t>(c.p1));
    ds_wr16(at(plane, 166), static_cast<uint16_t>(c.p2));
    plane_damage_all(plane, c.v);
    const uint16_t st = ds_rd16(at(plane, 42));
    EXPECT_EQ(ds_rd16(st), c.v);
    for (uint16_t z = 0; z < 2; ++z) EXPECT_EQ(ds_rd16(at(ds_rd16(at(st, 4)), 2u * z)), c.v);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(plane, 164))), c.want1);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(plane, 166))), c.want2);
  }
  const uint16_t ship = object(KIND_SHIP);
  create(1, ship);
  obj_damage_all(ship, 1024);
  const uint16_t st = ds_rd16(at(ship, 42));
  EXPECT_EQ(ds_rd16(st), 1024);
  for (uint16_t z = 0; z < 3; ++z) EXPECT_EQ(ds_rd16(at(ds_rd16(at(st, 4)), 2u * z)), 1024);
}

}  // namespace

}  // namespace test_sim_damage_load
