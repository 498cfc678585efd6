// Planes, ships and flights: field offsets pinned through raw bytes, the
// records made from kit script records, the pools, the small tests and
// hooks; class_alloc's scratch block.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_heap.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "sim/brain_class.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "world/elem_pool.h"
#include "world/shape_table.h"

namespace test_sim_objects {

namespace {

uint16_t at(uint16_t o, uint16_t f) { return static_cast<uint16_t>(o + f); }

// Offsets as the record layout gives them, written through the named
// constant and read as raw bytes at the literal offset.
TEST(ObjectRecords, FieldOffsetsAndSizes) {
  struct Case {
    uint16_t constant, literal;
  };
  const Case fields[] = {
      {OBJ_SHAPE, 2},        {OBJ_ALT, 12},           {OBJ_HEADING, 20},      {OBJ_BLOCK, 22},
      {OBJ_KIND, 24},        {OBJ_TYPE, 25},          {OBJ_ORIENT, 32},       {OBJ_VIEW, 34},
      {OBJ_HITBOX, 36},      {OBJ_SIDE, 38},          {OBJ_DMG_STATE, 42},    {OBJ_THREAT, 50},
      {OBJ_FLIGHT, 52},      {OBJ_PREV_POS, 54},      {OBJ_BITS_NOW, 70},     {OBJ_BRAIN + BRAIN_SCRATCH, 84},
      {OBJ_GUN_STATE, 96},   {PLANE_FM + FM_POWER2, 166}, {PLANE_FM + FM_BODY_VEL + 2, 148},
      {PLANE_THROTTLE, 178}, {PLANE_MASS, 182},       {PLANE_PILOT, 187},     {PLANE_SEQ, 201},
      {PLANE_TARGET, 215},   {PLANE_ROCKET_MASK, 237}, {PLANE_TORPEDO, 241},  {PLANE_STORES, 243},
      {SHIP_FORM_Y, 108},    {SHIP_COUNTDOWN2, 122},  {FLT_LEAD, 46},         {FLT_FLAGS59, 59},
      {FLT_CRUISE_ALT, 78},  {FLT_SCRIPT_GROUP, 82},
  };
  kit::SynthFlight f;
  const uint16_t rec = f.plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  for (const Case& c : fields) {
    ds_wr8(at(rec, c.constant), 0x5A);
    EXPECT_EQ(ds_rd8(at(rec, c.literal)), 0x5A) << c.literal;
    ds_wr8(at(rec, c.literal), 0);
  }
  EXPECT_EQ(PLANE_SIZE, 263);
  EXPECT_EQ(SHIP_SIZE, 136);
  EXPECT_EQ(FLT_SIZE, 86);
  EXPECT_EQ(FM_SIZE, 72);
  EXPECT_EQ(VIEW_SIZE, 12);
}

// Shape ids up to 300h, each of radius 0: the orbit distance stays at its
// minimum.
constexpr int WORLD_SHAPES = 0x300;

// Type data of no guns, zones or boxes for every slot; the player's
// gun-selection texts as a file.
struct World {
  kit::TypesGame g;
  kit::SynthFlight& f = g.f();
  World() {
    kit::install_tables({kit::shape_table(std::vector<kit::ShapeDef>(WORLD_SHAPES, kit::simple_shape(0)))});
    EXPECT_NE(plane_pool_create(4), 0);
    EXPECT_NE(ship_pool_create(3), 0);
    f.set_aircraft_slots(5);
    kit::plant_empty_type_data(f, 8);
    f.prog().put_str(0x3FF0, "P");
    g.write("P.GTX", std::string("a\0b\0c\0", 6));
  }
  uint16_t plane(const kit::AircraftRec& r) { return plane_create(f.plant(kit::aircraft_record(r))); }
  uint16_t ship(const kit::ShipRec& r) { return ship_create(f.plant(kit::ship_record(r))); }
};

TEST(PlaneCreate, BytesFromTheScriptRecord) {
  World w;
  w.f.set_aircraft_type(7, 0x123, 2);
  w.f.set_aircraft_guns_jam(2, 1);
  ds_wr16(KV_PLANES_MADE, 5);
  kit::AircraftRec r;
  r.type = 7;
  r.country = 3;
  r.pilot = ',';
  r.tank = 1;
  r.pitch = 0x12;
  r.heading = 0xC0;
  r.rockets_fitted = 1;
  r.rockets = 4;
  r.torpedo_flag = 0;
  r.torpedoes = 2;
  r.stores = {1, 2, 3, 4, 5, 6};
  const uint16_t p = w.plane(r);
  ASSERT_NE(p, 0);
  EXPECT_EQ(ds_rd16(p), 0x8803);
  EXPECT_EQ(ds_rd8(at(p, 24)), 0);
  EXPECT_EQ(ds_rd8(at(p, 25)), 7);
  EXPECT_EQ(ds_rd16(at(p, 2)), 0x123);
  EXPECT_EQ(ds_rd8(at(p, 38)), kit::side_of(3));
  EXPECT_EQ(ds_rd16(at(p, 16)), 0x1200);
  EXPECT_EQ(ds_rd16(at(p, 18)), 0);
  EXPECT_EQ(ds_rd16(at(p, 20)), 0xC000);
  EXPECT_EQ(ds_rd8(at(p, 187)), ',');
  EXPECT_EQ(ds_rd16(KV_PLAYER_PLANE), p);
  EXPECT_EQ(ds_rd8(at(p, 26)), 0x04);  // drop tank
  EXPECT_EQ(ds_rd8(at(p, 27)), 0x08);  // the player's guns can jam
  EXPECT_EQ(ds_rd8(at(p, 201)), 5);
  EXPECT_EQ(ds_rd16(KV_PLANES_MADE), 6);
  EXPECT_EQ(ds_rd8(at(p, 235)), 4);
  EXPECT_EQ(ds_rd8(at(p, 236)), 4);
  EXPECT_EQ(ds_rd16(at(p, 237)), 0x000F);
  EXPECT_EQ(ds_rd8(at(p, 241)), 2);
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(at(p, 243 + i)), i + 1);
  // The type data of slot 2: the box list, damage model and gun list, a
  // damage state naming the plane, a gun state of no entries.
  const auto slot_entry = [](uint16_t table_var) { return ds_rd16(at(ds_rd16(table_var), 4)); };
  EXPECT_EQ(ds_rd16(at(p, 36)), slot_entry(0x1160));
  EXPECT_EQ(ds_rd16(at(p, 40)), slot_entry(0x0172));
  EXPECT_EQ(ds_rd16(at(p, 94)), slot_entry(0x030C));
  EXPECT_EQ(ds_rd16(at(ds_rd16(at(p, 42)), 2)), p);
  // The orientation block points at the angles, matrices stale; the view
  // block holds the minimum orbit distance.
  const uint16_t orient = ds_rd16(at(p, 32));
  EXPECT_EQ(ds_rd16(at(orient, 40)), at(p, 16));
  EXPECT_EQ(ds_rd8(at(orient, 38)), 0);
  const uint16_t view = ds_rd16(at(p, 34));
  EXPECT_EQ(ds_rd16(view), 0);
  EXPECT_EQ(ds_rd16(at(view, 4)), 400);
}

TEST(PlaneCreate, NoAnglesNoRocketStationsDefaults) {
  World w;
  w.f.set_aircraft_type(1, 9, 0);
  kit::AircraftRec r;
  r.type = 1;
  r.pilot = 3;
  r.pitch = 0x40;
  r.heading = 0x40;
  r.angles = -1;
  r.rockets = 6;  // ignored: no rocket stations
  const uint16_t sp = dg_sp;
  const uint16_t p = w.plane(r);
  EXPECT_EQ(dg_sp, sp);
  for (const int fld : {16, 18, 20}) EXPECT_EQ(ds_rd16(at(p, static_cast<uint16_t>(fld))), 0) << fld;
  EXPECT_EQ(ds_rd8(at(p, 236)), 255);
  EXPECT_EQ(ds_rd8(at(p, 235)), 0);
  EXPECT_EQ(ds_rd16(at(p, 237)), 0);
  EXPECT_EQ(ds_rd8(at(p, 241)), 255);
  EXPECT_EQ(ds_rd8(at(p, 27)), 0);  // not the player's plane
  EXPECT_EQ(ds_rd16(KV_PLAYER_PLANE), 0);
  EXPECT_EQ(obj_alive(p), 1);
  ds_wr8(at(p, 27), 1);
  EXPECT_EQ(obj_alive(p), 0);
}

TEST(ShipCreate, BytesFromTheScriptRecordAndTheLead) {
  World w;
  w.f.set_ship_type(12, 0x222, 1);
  kit::ShipRec r;
  r.type = 12;
  r.country = 5;
  r.damage = 3;
  r.flag6 = 9;
  r.form_x = -70000;
  r.form_y = 123456;
  const uint16_t s = w.ship(r);
  EXPECT_EQ(ds_rd16(s), 0x8804);
  EXPECT_EQ(ds_rd8(at(s, 24)), 1);
  EXPECT_EQ(ds_rd8(at(s, 25)), 12);
  EXPECT_EQ(ds_rd8(at(s, 38)), kit::side_of(5));
  EXPECT_EQ(ds_rd16(at(s, 2)), 0x222);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(at(s, 104))), -70000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(at(s, 108))), 123456);
  EXPECT_EQ(ds_rd8(at(s, 30)), 0x02);
  const uint16_t view = ds_rd16(at(s, 34));
  EXPECT_EQ(ds_rd16(view), 4096);
  EXPECT_EQ(ds_rd16(at(view, 2)), 16384);
  EXPECT_EQ(ds_rd16(at(view, 4)), 400);
  EXPECT_EQ(obj_alive(s), 1);
  EXPECT_EQ(ship_is_real(s), 1);
  // The lead from the image's template: type 0, no shape, not alive.
  const uint16_t lead = ship_create(KV_SHIP_LEAD_TEMPLATE);
  EXPECT_EQ(ds_rd8(at(lead, 25)), 0);
  EXPECT_EQ(ds_rd16(at(lead, 2)), 0);
  EXPECT_EQ(ds_rd8(at(lead, 30)), 0);
  EXPECT_EQ(obj_alive(lead), 0);
  EXPECT_EQ(ship_is_real(lead), 0);
}

// Two records never share a block; each block lies in the arena; bytes
// outside the pools and the arena's blocks stay as they were.
TEST(ObjectCreate, BlocksAreDistinctAndNothingElseChanges) {
  World w;
  w.f.set_aircraft_type(1, 1, 0);
  const uint16_t rec_a = w.f.plant(kit::aircraft_record({.type = 1, .pilot = 2}));
  const uint16_t rec_s = w.f.plant(kit::ship_record({.type = 0}));
  const uint16_t mark = arena_alloc(0);
  const kit::DsCanary canary;
  const uint16_t a = plane_create(rec_a), b = plane_create(rec_a), s = ship_create(rec_s);
  const uint16_t arena_end = arena_alloc(0);
  std::set<uint16_t> blocks;
  for (uint16_t o : {a, b, s})
    for (const int fld : {22, 32, 34, 84}) {
      const uint16_t blk = ds_rd16(at(o, static_cast<uint16_t>(fld)));
      EXPECT_TRUE(blocks.insert(blk).second) << o << " +" << fld;
      EXPECT_GE(blk, mark);
      EXPECT_LT(blk, arena_end);
    }
  // 3 x (42 + object block + 12 + 24 scratch + damage state): 8 and 20 for
  // planes, 12 and 8 for ships (no zones, no guns).
  EXPECT_EQ(arena_end - mark, 2 * (42 + 8 + 12 + 24 + 20) + (42 + 12 + 12 + 24 + 8));
  const auto in = [&](uint16_t o, uint16_t n) { return std::pair<uint16_t, uint16_t>{o, n}; };
  // Allowed: the pools' storage (elements and links), the arena's blocks
  // and fill point, the sequence counter, the temporaries on the data-segment stack (below dg_sp).
  const auto stack = static_cast<uint16_t>(dg_sp - 0x100);
  const std::vector<uint16_t> changed =
      canary.changed({in(ds_rd16(static_cast<uint16_t>(ds_rd16(KV_PLANE_POOL) + 8)), 4 * 268),
                      in(ds_rd16(static_cast<uint16_t>(ds_rd16(KV_SHIP_POOL) + 8)), 3 * 140), in(mark, static_cast<uint16_t>(arena_end - mark)),
                      in(ds_rd16(KV_PLANE_POOL), 14), in(ds_rd16(KV_SHIP_POOL), 14), in(KV_PLANES_MADE, 2), in(KV_ARENA_BOTTOM, 2),
                      in(stack, 0x100)});
  EXPECT_TRUE(changed.empty()) << std::hex << (changed.empty() ? 0 : changed.front());
}

TEST(ObjectPools, DestroyReturnsEverythingAndClearsTheHandles) {
  World w;
  w.f.set_aircraft_type(1, 1, 0);
  const uint16_t rec = w.f.plant(kit::aircraft_record({.type = 1, .pilot = 2}));
  const uint16_t a = plane_create(rec), b = plane_create(rec);
  plane_free(a);
  EXPECT_EQ(plane_create(rec), a);
  (void)b;
  for (int i = 0; i < 2; ++i) EXPECT_NE(plane_create(rec), 0);
  EXPECT_EQ(plane_create(rec), 0);  // 4 records: exhausted
  EXPECT_EQ(pool_misc(ds_rd16(KV_PLANE_POOL)), 4);
  plane_pool_destroy();
  ship_pool_destroy();
  EXPECT_EQ(ds_rd16(KV_PLANE_POOL), 0);
  EXPECT_EQ(ds_rd16(KV_SHIP_POOL), 0);
  plane_pool_destroy();  // nothing left: nothing to do
  ts_done();  // the shape tables' slot arrays
  EXPECT_EQ(kit::heap_check(), "");
  // Only the arena's block stays on the heap.
  size_t used = 0;
  for (const kit::HeapBlock& blk : kit::heap_blocks()) used += blk.used ? 1 : 0;
  EXPECT_EQ(used, 1u);
}

// A pool the near heap refuses stops the flight program: the handle stays
// as it was and the heap keeps no header, where a handle of 0 would have
// put the records on the data segment's first bytes.
TEST(ObjectPools, APoolTheNearHeapRefusesStopsTheFlight) {
  const struct {
    uint16_t (*create)(uint16_t);
    uint16_t handle;
    const char* fatal;
  } cases[] = {{plane_pool_create, KV_PLANE_POOL, "plane_pool_create: no room on the near heap for 200 records"},
               {ship_pool_create, KV_SHIP_POOL, "ship_pool_create: no room on the near heap for 200 records"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fatal);
    kit::SynthFlight f;
    const std::vector<kit::HeapBlock> before = kit::heap_blocks();
    EXPECT_EQ(f.run([&] { c.create(200); }).fatal, c.fatal);
    EXPECT_EQ(ds_rd16(c.handle), 0);
    EXPECT_EQ(kit::heap_blocks(), before);
  }
}

TEST(ObjectTests, SmallTestsAndHooks) {
  World w;
  const uint16_t o = w.f.plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  ds_wr8(at(o, 24), 2);
  EXPECT_EQ(obj_alive(o), 0);  // neither plane nor ship
  ds_wr8(at(o, 192), 0xFE);
  EXPECT_EQ(plane_c0(o), -2);
  ds_wr16(o, 0xFFFF);
  obj_set_class(o, 4);
  EXPECT_EQ(ds_rd16(o), 0xFFE4);
  const uint16_t flight = w.f.plant(std::vector<uint8_t>(FLT_SIZE, 0));
  ds_wr16(at(o, 52), flight);
  ds_wr8(at(flight, 59), 0xFF);
  EXPECT_EQ(flight_is_carrier_group(o), 2);
  ds_wr8(at(flight, 59), 0xFD);
  EXPECT_EQ(flight_is_carrier_group(o), 0);
  ds_wr16(KV_OBJECT_COUNT, 5);
  EXPECT_EQ(kv_list_next(4), 0);
  EXPECT_EQ(kv_list_next(2), 3);
  EXPECT_EQ(kv_list_next(-3), -2);  // signed remainder
  const uint16_t ang = w.f.plant({0, 0, 0, 0, 0, 0}), bytes = w.f.plant({0x80, 0x01});
  angles_from_bytes(ang, bytes);
  EXPECT_EQ(ds_rd16(ang), 0x8000);
  EXPECT_EQ(ds_rd16(at(ang, 4)), 0x0100);
  objects_module_init();
  EXPECT_EQ(ds_rd16(KV_OBJ_3B01), 0xFFFF);
  ds_wr16(KV_PLANES_MADE, 3);
  ds_wr16(KV_MOVER_COUNT, 2);
  movers_reset();
  EXPECT_EQ(ds_rd16(KV_PLANES_MADE), 0);
  EXPECT_EQ(ds_rd16(KV_MOVER_COUNT), 0);
  const uint16_t mark = arena_alloc(0);
  movers_alloc(40);
  EXPECT_EQ(ds_rd16(KV_MOVERS), mark);
  EXPECT_EQ(arena_alloc(0), mark + 80);
  // plane_setup keeps the record's type when bit 15 is set.
  ds_wr8(at(o, 25), 9);
  w.f.set_aircraft_type(9, 0x99, 0);
  plane_setup(o, -1, 0x8001, 2, 0);
  EXPECT_EQ(ds_rd8(at(o, 25)), 9);
  EXPECT_EQ(ds_rd16(at(o, 2)), 0x99);
}

TEST(ClassAlloc, ScratchOfTheLargestRegisteredSize) {
  kit::SynthFlight f(kit::FlightSpec{.scratch_bytes = 30});
  const uint16_t o = f.plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  const uint16_t mark = arena_alloc(0);
  EXPECT_EQ(class_alloc(o), mark);
  EXPECT_EQ(ds_rd16(at(o, 84)), mark);
  EXPECT_EQ(arena_alloc(0), mark + 30);
}

}  // namespace

}  // namespace test_sim_objects
