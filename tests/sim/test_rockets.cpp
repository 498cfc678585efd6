// Rockets: the table and its loader, firing from the plane's stations,
// the flight with its hits, and the flame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_brains.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "kit/kit_weapon_tables.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/rockets.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/shape_table.h"

namespace test_sim_rockets {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t fi16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
int32_t fi32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }

// Added to shape numbers when a shape is chosen: the fixture's rocket, shape 6, becomes 400 + 11 +
// 6 = 417.
constexpr int16_t SHAPE_BASE = 400;
constexpr uint16_t CLASS = 3;
constexpr int32_t PX = 50000, PY = -20000, PZ = 3000;
constexpr std::array<int16_t, 3> MOUNT = {400, 30, -20};

// The module name of the assertion report, at the far address it names.
void plant_module(uint32_t file_seg, const std::string& s) {
  // A segment counts 16-byte paragraphs from the load segment, so the linear address is (file_seg
  // + SEG_LOAD) x 16. The loop below runs one past the length to write the closing zero.
  const uint32_t lin = (file_seg + SEG_LOAD) * 16u;
  for (size_t i = 0; i <= s.size(); ++i) lin_wr8(static_cast<uint32_t>(lin + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// ---- The table -------------------------------------------------------------------------

TEST(RocketTable, FirstRecordInTheArenaAndTheClassRegistered) {
  kit::TypesGame g;
  weapons_init(ORD_MISSION_N);
  // Two classes are taken as already registered, so the rockets must get index 2 and their update
  // and draw pointers must land in the third 4-byte slot of each class table.
  ds_wr16(KV_ORD_CLASS_COUNT, 2);
  g.write("RK.BUL", kit::rocket_table_file({{.shape = 3, .evict = 0x40, .damage = 90, .top_speed = 300, .motor = 2000},
                                            {.shape = 9}}));
  rockets_load(g.f().str("RK"));
  const uint16_t t = ds_rd16(KV_ROCKET_TABLE);
  EXPECT_EQ(ds_rd16(at(t, ROCKET_SHAPE)), 3);
  EXPECT_EQ(ds_rd16(at(t, ROCKET_EVICT)), 0x40);
  EXPECT_EQ(ds_rd16(at(t, ROCKET_DAMAGE)), 90);
  EXPECT_EQ(ds_rd16(at(t, ROCKET_TOP_SPEED)), 300);
  EXPECT_EQ(ds_rd16(at(t, ROCKET_MOTOR)), 2000);
  // Records are 10 bytes apart, so the second one's shape is read 10 bytes further on.
  EXPECT_EQ(ds_rd16(at(t, 10 + ROCKET_SHAPE)), 9);
  EXPECT_EQ(ds_rd16(KV_ROCKET_CLASS), 2);
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_UPDATE + 4 * 2), codeptr_far(ROCKET_UPDATE_FN));
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_DRAW + 4 * 2), codeptr_far(ROCKET_DRAW_FN));
  weapons_free();
}

TEST(RocketTable, MissingAndBadTablesStop) {
  kit::TypesGame g;
  weapons_init(ORD_MISSION_N);
  // The stop message for a file that cannot be opened begins with this name, so it has to be in
  // memory before the first load.
  plant_module(0x3C67, "ROCKET");
  const kit::Stop missing = g.f().run([&] { rockets_load(g.f().str("NONE")); });
  EXPECT_EQ(missing.console, "ROCKET:78 NONE.BUL\n");
  struct Case {
    std::string file, fault;
  };
  // Two records take 2 + 2 x 10 = 22 bytes, so a cut at 21 leaves the last one a byte short. The
  // last case does supply its 0xFFFF records, 655350 bytes, so it fails on size and not on a short
  // file.
  const std::vector<Case> cases = {
      {"", "no record count"},
      {kit::rocket_table_file({}), "no rocket record"},
      {kit::rocket_table_file({{}, {}}).substr(0, 21), "fewer records than its count"},
      {kit::rocket_table_file({{}}, 0xFFFF) + std::string(0xFFFF * 10, '\0'), "more records than the mission arena holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    g.write("BAD.BUL", c.file);
    // Allocating 0 bytes gives the arena's current top without moving it. The same value after the
    // stop shows that a refused table took no arena space, just as the class count shows that it
    // registered nothing.
    const uint16_t mark = arena_alloc(0);
    const uint16_t classes = ds_rd16(KV_ORD_CLASS_COUNT);
    const kit::Stop s = g.f().run([&] { rockets_load(g.f().str("BAD")); });
    EXPECT_EQ(s.fatal, "rockets_load: BAD.BUL: " + c.fault);
    EXPECT_EQ(arena_alloc(0), mark);
    EXPECT_EQ(ds_rd16(KV_ORD_CLASS_COUNT), classes);
  }
  weapons_free();
}

// ---- Firing ------------------------------------------------------------------------------

// Rocket: shape 6, eviction word 20h, damage 70, top speed 300, motor 1000.
struct RocketFixture : ::testing::Test {
  // The table is planted directly, without rockets_load, so the constructor has to set the class
  // number itself. The descriptor carries the launch values (plane, eviction bits, speed, mount),
  // and weapons_init is paired with weapons_free in the destructor.
  kit::SynthFlight f;
  kit::ShellRecorder shell;
  kit::HeavyWorld world;
  uint16_t plane = 0, desc = 0;
  RocketFixture() {
    kit::plant_rocket_table(f, {{.shape = 6, .evict = 0x20, .damage = 70, .top_speed = 300, .motor = 1000}});
    weapons_init(ORD_MISSION_N);
    ds_wr16(KV_ROCKET_CLASS, CLASS);
    ds_wr16(KV_FX_SHAPE_BASE, static_cast<uint16_t>(SHAPE_BASE));
    kit::plant_rng_seeds();
    // A fixed seed makes the random choice among loaded stations repeat from run to run.
    kv_rng_seed(KV_RNG_SIM);
    plane = kit::plant_armed_plane(f, {PX, PY, PZ});
    // No plane is the player's by default, so launches use up rockets whatever the ammunition
    // option; tests of the player's rules set this word themselves.
    ds_wr16(KV_PLAYER_PLANE, 0);
    desc = f.plant(std::vector<uint8_t>(RDESC_SIZE, 0));
    ds_wr16(at(desc, RDESC_PLANE), plane);
    ds_wr16(at(desc, RDESC_EVICT), 0x05);
    ds_wr16(at(desc, RDESC_SPEED), 100);
    for (uint16_t i = 0; i < 3; ++i) ds_wr16(at(desc, RDESC_MOUNT + 2u * i), static_cast<uint16_t>(MOUNT[i]));
  }
  ~RocketFixture() override { weapons_free(); }
  // The rockets left and the mask of loaded stations are set independently, which lets a test make
  // them disagree.
  void load(uint8_t left, uint8_t stations, uint16_t mask) {
    ds_wr8(at(plane, PLANE_ROCKETS), left);
    ds_wr8(at(plane, PLANE_ROCKET_STATIONS), stations);
    ds_wr16(at(plane, PLANE_ROCKET_MASK), mask);
  }
  // Passes the address of the rocket count, not its value, so the call can lower the count in the
  // plane record. It gives 1 for a launch and 0 for none.
  int16_t fire() {
    return rocket_fire(at(plane, PLANE_ROCKETS), at(plane, OBJ_POS), ds_rd16(at(plane, OBJ_ORIENT)), desc);
  }
  uint16_t pool() const { return ds_rd16(KV_ORD_POOL); }
  // Relies on a new item being put at the head of the pool's list: the first item is the latest
  // launch.
  far_ptr newest() const { return pool_next(pool(), 0); }
};

TEST_F(RocketFixture, OneLoadedStationIsUsedAndThenNothingIsLeft) {
  // Five stations, only station 3 loaded: level flight along +y, so the
  // mounts lie on the x axis; w = -800 in x, the odd count adds w / 2 and
  // station 3 adds 3 w / 5.
  load(1, 5, 1u << 3);
  ASSERT_EQ(fire(), 1);
  EXPECT_EQ(ds_rd8(at(plane, PLANE_ROCKETS)), 0);
  EXPECT_EQ(ds_rd16(at(plane, PLANE_ROCKET_MASK)), 0);
  const far_ptr r = newest();
  EXPECT_EQ(fi32(r + ORD_X), PX + 400 - 400 - 480);
  EXPECT_EQ(fi32(r + ORD_Y), PY + 30);
  EXPECT_EQ(fi32(r + ORD_ALT), PZ - 20);
  EXPECT_EQ(far_rd16(r + ORD_FLAGS), RKT_ITEM_FLAGS);
  EXPECT_EQ(fi16(r + ORD_SHAPE), SHAPE_BASE + 11 + 6);
  EXPECT_EQ(far_rd16(r + ORD_OWNER), plane);
  EXPECT_EQ(far_rd16(r + ORD_CLASS), CLASS);
  // The table's eviction word 0x20 and the descriptor's 0x05 are combined in the item.
  EXPECT_EQ(far_rd16(r + ORD_EVICT), 0x25);
  EXPECT_EQ(fi16(r + RKT_SPEED), 100);
  EXPECT_EQ(fi16(r + RKT_MOTOR), 1000);
  EXPECT_EQ(far_rd8(r + RKT_FLAME), 0);
  EXPECT_EQ(fi16(r + RKT_DIR), 0);
  // A direction component of 16384 stands for 1.0, so this rocket flies straight along +y.
  EXPECT_EQ(fi16(r + RKT_DIR + 2), 16384);
  EXPECT_EQ(fi16(r + RKT_DIR + 4), 0);
  EXPECT_TRUE(shell.of(kit::ShellCallKind::WcamNoteWeapon).empty());
  EXPECT_EQ(fire(), 0);
  EXPECT_EQ(pool_misc(pool()), 1);
}

TEST_F(RocketFixture, StationsSpreadFromTheRightMountAcrossByTheirCount) {
  // Station t at v + t w / n, and w / 2 further for an odd count above 1
  // (w = -800 in x).
  for (const auto& [n, t, x] : std::vector<std::array<int, 3>>{{2, 1, 0}, {4, 3, -200}, {4, 0, 400}, {1, 0, 400}, {3, 2, -533}}) {
    SCOPED_TRACE(n * 10 + t);
    // One mask bit leaves the random draw a single choice, so the position is known. For 3
    // stations and t = 2 it is 400 - 400 - 1600 / 3 = -533; a single station stays at the mount,
    // 400, without the half step.
    load(1, static_cast<uint8_t>(n), static_cast<uint16_t>(1u << t));
    ASSERT_EQ(fire(), 1);
    EXPECT_EQ(fi32(newest() + ORD_X), PX + x);
  }
}

TEST_F(RocketFixture, PlayersRocketsCountOnlyUnderLimitedAmmunition) {
  ds_wr16(KV_PLAYER_PLANE, plane);
  ds_wr16(KV_ROCKET_COUNTER, 77);
  ds_wr8(KV_REALISM_AMMO, 0);
  load(2, 4, 0x000F);
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(fire(), 1) << i;
    // Clears space between launches so that a full pool cannot be the cause of a refused one.
    ordnance_make_room(40);
  }
  EXPECT_EQ(ds_rd8(at(plane, PLANE_ROCKETS)), 2);
  EXPECT_EQ(ds_rd16(at(plane, PLANE_ROCKET_MASK)), 0x000F);
  EXPECT_EQ(ds_rd16(KV_ROCKET_COUNTER), 77);
  EXPECT_EQ(shell.of(kit::ShellCallKind::WcamNoteWeapon).size(), 12u);

  ds_wr8(KV_REALISM_AMMO, 1);
  ASSERT_EQ(fire(), 1);
  ASSERT_EQ(fire(), 1);
  EXPECT_EQ(fire(), 0);
  EXPECT_EQ(ds_rd8(at(plane, PLANE_ROCKETS)), 0);
  // The counter follows the rockets left and is not counted down from its own value, which would
  // have given 75.
  EXPECT_EQ(ds_rd16(KV_ROCKET_COUNTER), 0);
  // Two of the four stations are gone.
  EXPECT_EQ(__builtin_popcount(ds_rd16(at(plane, PLANE_ROCKET_MASK))), 2);
}

TEST_F(RocketFixture, AFullPoolLosesTheCountedRocket) {
  while (pool_alloc_zero(pool()) != 0) {
  }
  load(2, 2, 0x0003);
  // The count and the station are used up before the pool is asked for an item, and a refused item
  // does not give them back.
  EXPECT_EQ(fire(), 0);
  EXPECT_EQ(ds_rd8(at(plane, PLANE_ROCKETS)), 1);
  EXPECT_EQ(__builtin_popcount(ds_rd16(at(plane, PLANE_ROCKET_MASK))), 1);
}

// Rocket bytes out of step: no loaded station the draw can reach, or more
// stations than the mask has bits. The DOS loop never ended there.
TEST_F(RocketFixture, NoDrawableLoadedStationFiresNothing) {
  struct Case {
    uint8_t stations;
    uint16_t mask;
  };
  // The first three rows have bits set only outside the stations 0 to n - 1; the last two claim
  // more stations than the 16-bit mask can describe.
  for (const Case& c : std::vector<Case>{{1, 0x0002}, {0, 0x0002}, {3, 0x0008}, {17, 0xFFFF}, {255, 0xFFFF}}) {
    SCOPED_TRACE(c.stations);
    load(1, c.stations, c.mask);
    std::vector<uint8_t> rng(RNG_TRACED_BYTES);
    // A refused launch must not draw random numbers, or later draws in the same mission would
    // shift. The generator's bytes are kept here and compared at the end.
    for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) rng[i] = ds_rd8(at(KV_RNG_SIM, i));
    // The start value -1 tells a call that returned 0 from one that stopped before returning.
    int16_t r = -1;
    const kit::Stop s = f.run([&] { r = fire(); });
#ifdef NDEBUG
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s.fatal, "");
#else
    EXPECT_NE(s.fatal.find("no loaded station to draw"), std::string::npos) << s.fatal;
#endif
    EXPECT_EQ(ds_rd8(at(plane, PLANE_ROCKETS)), 1);
    EXPECT_EQ(ds_rd16(at(plane, PLANE_ROCKET_MASK)), c.mask);
    EXPECT_EQ(pool_misc(pool()), 0);
    for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) ASSERT_EQ(ds_rd8(at(KV_RNG_SIM, i)), rng[i]) << i;
  }
}

// ---- Flight --------------------------------------------------------------------------------

struct FlightFixture : RocketFixture {
  far_ptr r = 0;
  FlightFixture() {
    load(1, 1, 1);
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(fire(), 1);
    r = newest();
    // Drops the calls logged during launch, so the counts in the tests come from rocket_update
    // alone.
    world.clear();
  }
};

TEST_F(FlightFixture, SpeedClimbsByTheStepsGainToTheTopAndMovesAlongTheDirection) {
  // Launched at 100, top speed 300: 200, 300, then 300 stays.
  int32_t y = fi32(r + ORD_Y);
  for (int want : {200, 300, 300}) {
    // The speed is raised before the move, so the first step covers 200 and not the launch speed
    // of 100.
    rocket_update(r);
    EXPECT_EQ(fi16(r + RKT_SPEED), want);
    y += want;  // direction (0, 16384, 0) x dt_scale(speed) >> 14
    EXPECT_EQ(fi32(r + ORD_Y), y);
  }
  // A half step gains half.
  ds_wr16(KV_DT, 128);
  far_wr16(r + RKT_SPEED, 100);
  rocket_update(r);
  // With half the step time, 100 gains 50, and the distance is halved as well: 150 / 2 = 75.
  EXPECT_EQ(fi16(r + RKT_SPEED), 150);
  EXPECT_EQ(fi32(r + ORD_Y), y + 75);
}

TEST_F(FlightFixture, MotorTimeRunsOutThenTheRocketLeaves) {
  // 1000 at 256 a step: 744, 488, 232, 0; the fifth update retires it and
  // ends the weapon view.
  ds_wr32(KV_VIEW_CHANGE, 0);
  ds_wr32(KV_VIEW_CHANGE_NEXT, 0);
  // The fourth step takes 232 to 0 and not to -24. Reaching 0 does not retire the rocket; the next
  // update does, when it finds 0 at its start.
  for (int i = 0; i < 4; ++i) rocket_update(r);
  EXPECT_EQ(fi16(r + RKT_MOTOR), 0);
  EXPECT_TRUE(world.of("retire").empty());
  rocket_update(r);
  ASSERT_EQ(world.of("retire").size(), 1u);
  EXPECT_EQ(world.of("retire")[0].args[0], r);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE) & VIEW_CHANGE_LEAVE_WEAPON, VIEW_CHANGE_LEAVE_WEAPON);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE_NEXT) & VIEW_CHANGE_LEAVE_WEAPON, VIEW_CHANGE_LEAVE_WEAPON);
}

TEST_F(FlightFixture, HitsOnGroundObjectsShipsAndPlanes) {
  // A ground object: its damage with power 200, the motor out.
  world.ground_object = 0x12340056;
  rocket_update(r);
  ASSERT_EQ(world.of("ground_object_damage").size(), 1u);
  EXPECT_EQ(world.of("ground_object_damage")[0].args, (std::vector<int64_t>{0x12340056, 70, 200, r}));
  // A zero motor is how a hit ends the rocket: the next update retires it. The empty logs below
  // show that the later hit tests are not reached after a ground object.
  EXPECT_EQ(fi16(r + RKT_MOTOR), 0);
  EXPECT_TRUE(world.of("hits_object").empty());
  EXPECT_TRUE(world.of("splash_point").empty());

  // A ship: sparks at the hit point; a plane: nothing more.
  world.ground_object = 0;
  const uint16_t ship = kit::plant_armed_plane(f, {0, 0, 0});
  ds_wr8(at(ship, OBJ_KIND), KIND_SHIP);
  world.object = ship;
  world.hit_point = {7, 8, 9};
  // The ground hit left the motor at 0, so without this the next update would retire the rocket
  // before it could hit the ship.
  far_wr16(r + RKT_MOTOR, 1000);
  world.clear();
  rocket_update(r);
  ASSERT_EQ(world.of("hits_object").size(), 1u);
  EXPECT_EQ(world.of("hits_object")[0].args[2], -1);
  EXPECT_EQ(world.of("hits_object")[0].args[4], 70);
  ASSERT_EQ(world.of("hit_spark").size(), 1u);
  EXPECT_EQ(world.of("hit_spark")[0].args, (std::vector<int64_t>{ship, 7, 8, 9, SHAPE_BASE + 28}));
  world.object = plane;
  world.clear();
  rocket_update(r);
  EXPECT_EQ(world.of("hits_object").size(), 1u);
  EXPECT_TRUE(world.of("hit_spark").empty());
  EXPECT_TRUE(world.of("ground_height_at").empty());
  // The motor is not reset between the ship and the plane, so time left here shows that neither
  // hit cut it off.
  EXPECT_NE(fi16(r + RKT_MOTOR), 0);
}

TEST_F(FlightFixture, WaterAndGroundEndTheMotor) {
  // Below 0: a splash on the path and dust or splash where it is.
  far_wr32(r + ORD_ALT, static_cast<uint32_t>(-1));
  rocket_update(r);
  EXPECT_EQ(world.of("splash_point").size(), 1u);
  ASSERT_EQ(world.of("splash_or_dust").size(), 1u);
  EXPECT_EQ(world.of("splash_or_dust")[0].args[1], SHAPE_BASE + 19);
  EXPECT_EQ(world.of("splash_or_dust")[0].args[2], SHAPE_BASE + 18);
  EXPECT_EQ(fi16(r + RKT_MOTOR), 0);
  // A ground object's surface below the rocket's altitude ends it; one
  // above does not.
  for (const auto& [h, out] : std::vector<std::pair<int32_t, bool>>{{499, true}, {500, false}, {900, false}}) {
    SCOPED_TRACE(h);
    // Altitude and motor are set again for each height because an earlier pass may have ended the
    // rocket. Its flight is level, so it is still at 500 when compared, and an equal surface
    // height does not end it.
    far_wr32(r + ORD_ALT, 500);
    far_wr16(r + RKT_MOTOR, 1000);
    world.has_ground = true;
    world.ground_height = h;
    rocket_update(r);
    EXPECT_EQ(fi16(r + RKT_MOTOR) == 0, out);
  }
}

// ---- Drawing -------------------------------------------------------------------------------

std::vector<std::pair<int16_t, uint8_t>> g_drawn;
// Stands in for the scene's draw function through a plain function pointer, so it has no test
// object to write to and records in a global that the test clears first. The instance's state
// pointer must lead into the instance itself.
int16_t record_draw(uint16_t inst) {
  const uint16_t state = ds_rd16(at(inst, SINST_STATE));
  EXPECT_EQ(state, at(inst, RKT_DRAW_STATE));
  g_drawn.emplace_back(static_cast<int16_t>(ds_rd16(at(inst, SINST_SHAPE))), ds_rd8(state));
  return 0;
}

TEST_F(FlightFixture, FlameVariantAlternatesAtEachDrawing) {
  g_drawn.clear();
  scene_draw_fn.ts_draw = record_draw;
  // The flame byte starts at 0 and is flipped by each draw, giving 0, 1, 0, while the shape stays
  // 417.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rocket_draw(r), 0);
  EXPECT_EQ(g_drawn, (std::vector<std::pair<int16_t, uint8_t>>{{SHAPE_BASE + 17, 0}, {SHAPE_BASE + 17, 1}, {SHAPE_BASE + 17, 0}}));
}

TEST_F(RocketFixture, RocketsStepThroughTheOrdnanceClassTable) {
  rocket_calls_reset();
  world.clear();
  ds_wr16(KV_ORD_CLASS_COUNT, 0);
  // An item takes its class from this word at launch, so the class must be registered before
  // fire() or ordnance_update would look up the wrong slot.
  ds_wr16(KV_ROCKET_CLASS, weapon_class_register(codeptr_far(ROCKET_UPDATE_FN), codeptr_far(ROCKET_DRAW_FN)));
  load(1, 1, 1);
  ASSERT_EQ(fire(), 1);
  // Motor 1000: four steps run it out, the fifth retires it.
  for (int i = 0; i < 5; ++i) ordnance_update();
  EXPECT_EQ(pool_misc(pool()), 0);
}

}  // namespace

}  // namespace test_sim_rockets
