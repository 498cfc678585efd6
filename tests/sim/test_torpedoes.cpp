// Torpedoes: the table and its loader, the weight a side carries, the drop
// and its check, the fall, the run in the water with its arming distance
// and hits, and the wake.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "enhanced/enhanced.h"
#include "kit/kit_enh.h"
#include "kit/kit_hits.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_pilots.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "kit/kit_weapon_tables.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/torpedoes.h"
#include "world/area_file.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/shape_table.h"

namespace test_sim_torpedoes {

namespace {

// Adds an offset to a base and cuts the sum to 16 bits, so the result is again a near offset that
// the ds_ accessors can take.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
// Signed reads of a far record. Velocities, angles and positions go below zero in these tests, and
// an unsigned read would turn a velocity of -50 into 65486.
int16_t fi16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
int32_t fi32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }

// The base is stored in KV_FX_SHAPE_BASE and differs from zero, so a shape number built without it
// fails the comparisons.
constexpr int16_t SHAPE_BASE = 500;
constexpr uint16_t CLASS = 2;
// One coordinate is negative, so a position copied without its sign shows up at once.
constexpr int32_t PX = -7000, PY = 12000;

// Writes a name into memory at the paragraph file_seg + SEG_LOAD. The stop message for a missing
// table takes its module name from there.
void plant_module(uint32_t file_seg, const std::string& s) {
  const uint32_t lin = (file_seg + SEG_LOAD) * 16u;
  // The loop goes one past the last character to write the closing zero.
  for (size_t i = 0; i <= s.size(); ++i) lin_wr8(static_cast<uint32_t>(lin + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

TEST(Torpedoes, SideZeroCarriesRowOneAndSideOneRowZero) {
  kit::SynthFlight f;
  kit::plant_torp_table(f, {{.shape = 11, .evict = 12, .weight = 1700, .damage = 14, .drop_speed = 15},
                            {.shape = 21, .evict = 22, .weight = -2100, .damage = 24, .drop_speed = 25}});
  // The side picks the opposite row: side 0 reads row 1 and gets -2100, side 1 reads row 0 and
  // gets 1700. The negative weight also shows that the value comes back signed.
  EXPECT_EQ(torp_speed_limit(0), -2100);
  EXPECT_EQ(torp_speed_limit(1), 1700);
}

// ---- The table -------------------------------------------------------------------------

TEST(TorpTable, RecordsInTheArenaAndTheClassRegistered) {
  kit::TypesGame g;
  weapons_init(ORD_MISSION_N);
  // With one class counted already, the torpedoes register as class 1. Their update and draw
  // pointers therefore land 4 bytes into the two tables of far pointers.
  ds_wr16(KV_ORD_CLASS_COUNT, 1);
  g.write("TP.BUL", kit::torp_table_file({{.shape = 1, .weight = 900, .run_time = 30},
                                          {.shape = 2, .evict = 7, .arm_dist = 1500, .run_time = 40}}));
  torps_load(g.f().str("TP"));
  const uint16_t t = ds_rd16(KV_TORP_TABLE);
  EXPECT_EQ(ds_rd16(at(t, TORP_SHAPE)), 1);
  EXPECT_EQ(ds_rd16(at(t, TORP_RUN_TIME)), 30);
  // Records are 18 bytes long, so row 1 starts at offset 18.
  EXPECT_EQ(ds_rd16(at(t, 18 + TORP_EVICT)), 7);
  EXPECT_EQ(ds_rd16(at(t, 18 + TORP_ARM_DIST)), 1500);
  EXPECT_EQ(ds_rd16(at(t, 18 + TORP_RUN_TIME)), 40);
  EXPECT_EQ(torp_speed_limit(1), 900);
  EXPECT_EQ(ds_rd16(KV_TORP_CLASS), 1);
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_UPDATE + 4), codeptr_far(TORP_UPDATE_FN));
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_DRAW + 4), codeptr_far(TORP_DRAW_FN));
  weapons_free();
}

TEST(TorpTable, MissingAndBadTablesStop) {
  kit::TypesGame g;
  weapons_init(ORD_MISSION_N);
  // The name must be in memory before the load fails, because the expected console line begins
  // with it.
  plant_module(0x3C6D, "TORPEDO");
  const kit::Stop missing = g.f().run([&] { torps_load(g.f().str("NONE")); });
  EXPECT_EQ(missing.console, "TORPEDO:89 NONE.BUL\n");
  struct Case {
    std::string file, fault;
  };
  // Each file fails one check. One byte is too short for the count word. Two records need 2 + 2 *
  // 18 = 38 bytes, so 37 leaves the second one a byte short. The last file really holds the bytes
  // for its 4000 records, so only the arena limit can stop it; 4000 * 18 is 72000, which would
  // wrap to 6464 in 16 bits.
  const std::vector<Case> cases = {
      {"\x02", "no record count"},
      {kit::torp_table_file({{}}), "fewer than two torpedo types"},
      {kit::torp_table_file({{}, {}}).substr(0, 37), "fewer records than its count"},
      {kit::torp_table_file({{}, {}}, 4000) + std::string(4000 * 18, '\0'), "more records than the mission arena holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    g.write("BAD.BUL", c.file);
    // An allocation of 0 bytes gives the arena's current top without moving it. The same answer
    // after the stop means that the failed load kept no arena memory, and the class count of 0
    // means that it registered nothing.
    const uint16_t mark = arena_alloc(0);
    const kit::Stop s = g.f().run([&] { torps_load(g.f().str("BAD")); });
    EXPECT_EQ(s.fatal, "torps_load: BAD.BUL: " + c.fault);
    EXPECT_EQ(arena_alloc(0), mark);
    EXPECT_EQ(ds_rd16(KV_ORD_CLASS_COUNT), 0);
  }
  weapons_free();
}

// ---- The drop -----------------------------------------------------------------------------

// Type 1 (side 0): shape word 0100h (a wake in the water), eviction word
// 30h, damage 500, drop speed 20 (forward speed up to 251), drop altitude
// 400, running speed 40, arming distance 100, running time 1 (budget 256).
// Type 0: shape word 0003h (a plain shape in the water).
struct TorpFixture : ::testing::Test {
  kit::SynthFlight f;
  kit::ShellRecorder shell;
  kit::HeavyWorld world;
  uint16_t plane = 0, desc = 0;
  TorpFixture() {
    // Row order matters: the first record is type 0 and the second is type 1, the one that side 0
    // carries.
    kit::plant_torp_table(f, {{.shape = 3, .evict = 1, .damage = 0, .drop_speed = 20, .drop_alt = 400, .run_speed = 40,
                               .arm_dist = 100, .run_time = 1},
                              {.shape = 0x0100, .evict = 0x30, .damage = 500, .drop_speed = 20, .drop_alt = 400,
                               .run_speed = 40, .arm_dist = 100, .run_time = 1}});
    weapons_init(ORD_MISSION_N);
    ds_wr16(KV_TORP_CLASS, CLASS);
    ds_wr16(KV_FX_SHAPE_BASE, static_cast<uint16_t>(SHAPE_BASE));
    ds_wr16(KV_PLAYER_PLANE, 0);
    ds_wr8(KV_TORP_DUD, 0);
    ds_wr8(KV_TORP_BAD_DROP, 0);
    plane = kit::plant_armed_plane(f, {PX, PY, 300});
    desc = f.plant(std::vector<uint8_t>(TDESC_SIZE, 0));
    ds_wr16(at(desc, TDESC_PLANE), plane);
    ds_wr16(at(desc, TDESC_TYPE), 1);
    ds_wr16(at(desc, TDESC_SPEED), 210);
    // These defaults make a good drop: forward speed 240 is under 251, a sink of 50 is just
    // allowed, and the altitude of 300 is low enough. Tests that want a bad drop change one of
    // them.
    set_plane(240, {60, -30, -50});
  }
  // The body runs before the members are destroyed, so the weapons are freed while the synthetic
  // flight still exists.
  ~TorpFixture() override { weapons_free(); }
  // Sets the flight model values that the drop reads. The forward speed is the second word of the
  // body velocity and only feeds the drop check; vel is the world velocity, which the torpedo
  // inherits.
  void set_plane(int16_t forward, std::array<int16_t, 3> vel) {
    ds_wr16(at(plane, PLANE_FM + FM_BODY_VEL + 2), static_cast<uint16_t>(forward));
    for (uint16_t i = 0; i < 3; ++i) ds_wr16(at(plane, PLANE_FM + FM_WORLD_DISP + 2u * i), static_cast<uint16_t>(vel[i]));
  }
  // Drops from the plane's current position and angles and returns the item that the pool lists
  // first. Tests that drop more than once count on this being the newest torpedo.
  far_ptr drop() {
    EXPECT_EQ(torp_drop(at(plane, OBJ_POS), TRP_DROP_OFFSET, at(plane, OBJ_ANGLES), desc), 1);
    return pool_next(ds_rd16(KV_ORD_POOL), 0);
  }
  // The bit has two meanings. In the air it marks a bad drop, which makes the torpedo vanish when
  // it enters; in the water it marks an armed torpedo. The run tests therefore use bad(t) to ask
  // whether it is armed.
  bool bad(far_ptr t) const { return (far_rd16(t + ORD_CLASS) & TRP_CLASS_BAD) != 0; }
};

TEST_F(TorpFixture, DropPlacesTheTorpedoFromThePlaneAndTheTable) {
  ds_wr16(KV_PLAYER_PLANE, plane);
  const far_ptr t = drop();
  EXPECT_EQ(far_rd16(t + ORD_FLAGS), TRP_ITEM_FLAGS);
  // The shape is the base plus the table's shape word plus 5: 500 + 256 + 5 = 761.
  EXPECT_EQ(fi16(t + ORD_SHAPE), SHAPE_BASE + 0x0100 + 5);
  // This byte is the low byte of the shape word: 0 for 0100h, which selects the wake in the water,
  // and 3 for 0003h, which selects the plain shape.
  EXPECT_EQ(far_rd8(t + TRP_PLAIN), 0);
  EXPECT_EQ(far_rd8(t + TRP_WAKE), 0);
  EXPECT_EQ(fi32(t + ORD_X), PX);
  EXPECT_EQ(fi32(t + ORD_Y), PY);
  // The drop offset puts the torpedo 25 below the plane, 300 - 25 = 275.
  EXPECT_EQ(fi32(t + ORD_ALT), 275);
  EXPECT_EQ(fi16(t + TRP_VEL), 60);
  EXPECT_EQ(fi16(t + TRP_VEL + 2), -30);
  EXPECT_EQ(fi16(t + TRP_VEL + 4), -50);
  // The run direction is a vector of length 256, fixed from the heading at the drop. Heading 0
  // gives (0, 256), straight along +y.
  EXPECT_EQ(fi16(t + TRP_DIR_X), 0);
  EXPECT_EQ(fi16(t + TRP_DIR_Y), 256);
  EXPECT_EQ(fi16(t + TRP_GRAVITY), 13);
  EXPECT_EQ(fi16(t + TRP_SPEED), 210);
  EXPECT_EQ(far_rd16(t + ORD_OWNER), plane);
  // The class word carries the class number in its low bits with flags above it. Flag 10h appears
  // for type 1 and is missing for type 0 further down.
  EXPECT_EQ(far_rd16(t + ORD_CLASS), 0x10 | CLASS | 0x2000);
  EXPECT_EQ(far_rd16(t + ORD_EVICT), 0x3F);
  EXPECT_EQ(fi16(t + TRP_BUDGET), 256);
  EXPECT_EQ(shell.of(kit::ShellCallKind::WcamNoteWeapon).size(), 1u);

  // Type 0 keeps its plain-shape byte; a heading of a quarter turn points
  // the run along -x; the altitude is at least 2.
  ds_wr16(at(desc, TDESC_TYPE), 0);
  ds_wr16(at(plane, OBJ_HEADING), 0x4000);
  // 10 - 25 would be -15, so the drop raises the altitude to 2. That is still above the running
  // altitude of 1, and the torpedo has to fall before it enters the water.
  ds_wr32(at(plane, OBJ_ALT), 10);
  const far_ptr u = drop();
  EXPECT_EQ(fi16(u + ORD_SHAPE), SHAPE_BASE + 3 + 5);
  EXPECT_EQ(far_rd8(u + TRP_PLAIN), 3);
  EXPECT_EQ(far_rd16(u + ORD_CLASS) & ~TRP_CLASS_BAD, CLASS | 0x2000);
  EXPECT_EQ(fi16(u + TRP_DIR_X), -256);
  EXPECT_EQ(fi16(u + TRP_DIR_Y), 0);
  EXPECT_EQ(fi32(u + ORD_ALT), 2);
}

TEST_F(TorpFixture, DropCheckByAltitudeForwardSpeedAndSinkRate) {
  struct Case {
    const char* what;
    int32_t alt;
    int16_t forward, vz;
    bool bad;
  };
  // The altitude limit applies to the torpedo and not to the plane: 425 - 25 is exactly 400 and
  // passes, 426 fails. The vertical speed is judged by its size, so 51 fails upwards as well as
  // downwards and 50 passes both ways.
  const Case cases[] = {
      {"at every limit", 425, 251, -50, false},
      {"too high", 426, 240, -10, true},
      {"too fast", 300, 252, -10, true},
      {"sinking too fast", 300, 240, -51, true},
      {"climbing too fast: negated", 300, 240, 51, true},
      {"climbing slowly", 300, 240, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr32(at(plane, OBJ_ALT), static_cast<uint32_t>(c.alt));
    set_plane(c.forward, {0, 0, c.vz});
    EXPECT_EQ(bad(drop()), c.bad);
  }
}

// ---- The fall ------------------------------------------------------------------------------

TEST_F(TorpFixture, FirstUpdateIsSkippedThenItFallsUnderGrowingGravity) {
  set_plane(240, {100, -100, 0});
  // High enough that none of the steps below reaches the surface.
  ds_wr32(at(plane, OBJ_ALT), 20000);
  const far_ptr t = drop();
  // The first update only clears the skip flag; position and gravity stay as the drop set them.
  torp_update(t);
  EXPECT_EQ(far_rd16(t + ORD_CLASS) & ORD_CLASS_SKIP_FIRST, 0);
  EXPECT_EQ(fi32(t + ORD_ALT), 19975);
  // vx 100 and vy -100 lose a sixteenth (arithmetic: 6 and -7); vz falls
  // by g before the move; g runs 13, 26, 39, 52, 65 and stays.
  const int16_t gs[] = {13, 26, 39, 52, 65, 65};
  int32_t x = PX, y = PY, z = 19975;
  int16_t vx = 100, vy = -100, vz = 0;
  // The expected motion is computed beside the real one, in the same order: damp the horizontal
  // speeds, add gravity, then move by the new velocity. The first step gives vx 94, vy -93 and vz
  // -13, so the altitude becomes 19962; the second has vz -39.
  for (int16_t g : gs) {
    SCOPED_TRACE(g);
    // Read before the update, because the field holds the gravity that the coming step will use.
    EXPECT_EQ(fi16(t + TRP_GRAVITY), g);
    torp_update(t);
    // The nose drops with gravity: 13 gives -1774 and the largest value, 65, gives -8874. The
    // division rounds towards zero.
    EXPECT_EQ(fi16(t + ORD_PITCH), -g * 8192 / 60);
    vx = static_cast<int16_t>(vx - (vx >> 4));
    vy = static_cast<int16_t>(vy - (vy >> 4));
    vz = static_cast<int16_t>(vz - g);
    x += vx;
    y += vy;
    z += vz;
    EXPECT_EQ(fi16(t + TRP_VEL), vx);
    EXPECT_EQ(fi16(t + TRP_VEL + 2), vy);
    EXPECT_EQ(fi16(t + TRP_VEL + 4), vz);
    EXPECT_EQ(fi32(t + ORD_X), x);
    EXPECT_EQ(fi32(t + ORD_Y), y);
    EXPECT_EQ(fi32(t + ORD_ALT), z);
  }
  // Small horizontal speeds stay.
  far_wr16(t + TRP_VEL, 2);
  // This value shows that damping is skipped and not merely rounded away: -2 >> 4 is -1, so a
  // plain shift would have changed -2 to -1.
  far_wr16(t + TRP_VEL + 2, static_cast<uint16_t>(-2));
  torp_update(t);
  EXPECT_EQ(fi16(t + TRP_VEL), 2);
  EXPECT_EQ(fi16(t + TRP_VEL + 2), -2);
  EXPECT_TRUE(world.of("retire").empty());
}

TEST_F(TorpFixture, WaterEntryWakeOrPlainShapeAndLevelled) {
  for (const int type : {1, 0}) {
    SCOPED_TRACE(type);
    ds_wr16(at(desc, TDESC_TYPE), static_cast<uint16_t>(type));
    ds_wr16(at(plane, OBJ_PITCH), 0x0300);
    ds_wr16(at(plane, OBJ_ROLL), 0x0200);
    // The torpedo starts at 40 - 25 = 15 with a vertical speed of -50. One step makes that -63 and
    // takes it below the surface, where the altitude is set to 1.
    ds_wr32(at(plane, OBJ_ALT), 40);
    const far_ptr t = drop();
    // Without the skip flag the single update below falls at once. Clearing the bad bit as well
    // keeps the entry from ending the torpedo.
    far_wr16(t + ORD_CLASS, static_cast<uint16_t>(far_rd16(t + ORD_CLASS) & ~(ORD_CLASS_SKIP_FIRST | TRP_CLASS_BAD)));
    world.clear();
    torp_update(t);
    EXPECT_EQ(fi32(t + ORD_ALT), 1);
    EXPECT_EQ(far_rd8(t + TRP_WAKE), type == 1 ? 1 : 0);
    EXPECT_EQ((far_rd16(t + ORD_FLAGS) & ORD_FLAG_PLAIN) != 0, type == 0);
    ASSERT_EQ(world.of("splash_or_dust").size(), 1u);
    EXPECT_EQ(world.of("splash_or_dust")[0].args[1], 0);
    EXPECT_EQ(world.of("splash_or_dust")[0].args[2], SHAPE_BASE + 17);
    // The torpedo took pitch and roll from the plane, so zero here means that the entry levelled
    // it.
    EXPECT_EQ(fi16(t + ORD_PITCH), 0);
    EXPECT_EQ(fi16(t + ORD_ROLL), 0);
    EXPECT_TRUE(world.of("retire").empty());
    EXPECT_EQ(ds_rd8(KV_TORP_BAD_DROP), 0);
  }
}

TEST_F(TorpFixture, ABadDropOrLandVanishesOnEntryAndIsReported) {
  for (const bool land : {false, true}) {
    SCOPED_TRACE(land);
    ds_wr8(KV_TORP_BAD_DROP, 0);
    world.clear();
    // Makes the splash call answer that the surface is land. In that pass the drop itself is good,
    // so the land alone must end the torpedo.
    world.splash_land = land ? 1 : 0;
    ds_wr32(at(plane, OBJ_ALT), land ? 40 : 1000);  // 1000: dropped too high
    const far_ptr t = drop();
    EXPECT_EQ(bad(t), !land);
    while (world.of("retire").empty() && fi32(t + ORD_ALT) > 1) torp_update(t);
    ASSERT_EQ(world.of("retire").size(), 1u);
    EXPECT_EQ(world.of("retire")[0].args[0], t);
    EXPECT_EQ(world.of("splash_or_dust").size(), 1u);
    // Reported although KV_PLAYER_PLANE is 0 here. The dud flag, by contrast, is raised only for
    // the player's plane.
    EXPECT_EQ(ds_rd8(KV_TORP_BAD_DROP), 1);
  }
}

TEST_F(TorpFixture, AHullAboveTheFallingTorpedoStopsItHarmlessly) {
  ds_wr32(at(plane, OBJ_ALT), 1000);
  const far_ptr t = drop();
  torp_update(t);
  // z velocity -50 less g: this step falls 63, the next 89. A deck at
  // the new altitude is not above the torpedo; one at the old is.
  world.ship = 0x1234;
  // The torpedo is at 975 and this step takes it to 912, level with the deck, so it goes on.
  world.deck_alt = fi32(t + ORD_ALT) - 63;
  torp_update(t);
  EXPECT_TRUE(world.of("retire").empty());
  // The deck is now at 912 and the step ends at 912 - 89 = 823, below it. The torpedo is removed
  // without a splash, a hit test or a bad drop report.
  world.deck_alt = fi32(t + ORD_ALT);
  torp_update(t);
  ASSERT_EQ(world.of("retire").size(), 1u);
  EXPECT_TRUE(world.of("splash_or_dust").empty());
  EXPECT_TRUE(world.of("hits_object").empty());
  EXPECT_EQ(ds_rd8(KV_TORP_BAD_DROP), 0);
}

// ---- The run -------------------------------------------------------------------------------

struct RunFixture : TorpFixture {
  far_ptr t = 0;
  int32_t x0 = 0, y0 = 0;
  RunFixture() {
    // 20 - 25 is raised to 2, so the first falling step reaches the water.
    ds_wr32(at(plane, OBJ_ALT), 20);
    t = drop();
    // This update only uses up the skip flag; the second one makes the fall.
    torp_update(t);
    torp_update(t);  // into the water
    // Taken after the entry, because that step still moved the torpedo by its falling speed. The
    // calls recorded so far are cleared too, so the tests count only those of the run.
    x0 = fi32(t + ORD_X);
    y0 = fi32(t + ORD_Y);
    world.clear();
  }
};

TEST_F(RunFixture, RunsAlongItsHeadingArmsPastTheDistanceAndRunsOut) {
  ds_wr32(KV_VIEW_CHANGE, 0);
  ds_wr32(KV_VIEW_CHANGE_NEXT, 0);
  ASSERT_EQ(fi32(t + ORD_ALT), 1);
  ASSERT_FALSE(bad(t));
  // 40 a step along +y; armed once the distance run exceeds 100 (the
  // third step); the budget of 256 lasts four steps of 64.
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    torp_update(t);
    EXPECT_EQ(fi32(t + ORD_Y), y0 + 40 * step);
    EXPECT_EQ(fi32(t + ORD_X), x0);
    EXPECT_EQ(fi32(t + TRP_RUN), 40 * step);
    // The distance run is 40, 80, then 120. Only the last exceeds 100.
    EXPECT_EQ(bad(t), step >= 3);
    EXPECT_EQ(fi16(t + TRP_BUDGET), 256 - 64 * step);
    ASSERT_EQ(world.of("hits_object").size(), static_cast<size_t>(step));
    EXPECT_EQ(world.of("hits_object").back().args[2], HIT_SHIPS);
    // An unarmed torpedo is still tested against ships, but with damage 0. The third step already
    // passes 500, so arming comes before the hit test within a step.
    EXPECT_EQ(world.of("hits_object").back().args[4], step >= 3 ? 500 : 0);
  }
  EXPECT_TRUE(world.of("retire").empty());
  // The fourth step used the last 64 of the budget and still ran. This one finds 0 and retires the
  // torpedo.
  torp_update(t);
  ASSERT_EQ(world.of("retire").size(), 1u);
  // The end of the run sets the leave-weapon bit in both words, the current one and the next.
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE) & VIEW_CHANGE_LEAVE_WEAPON, VIEW_CHANGE_LEAVE_WEAPON);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE_NEXT) & VIEW_CHANGE_LEAVE_WEAPON, VIEW_CHANGE_LEAVE_WEAPON);
}

// The budget, running time x 256, loses dt_scale(64) a step and never
// goes below 0; the step that finds it at 0 ends the run. Running times
// of 128 and more (budgets of 8000h and more) run their whole time, and a
// frame step of 1.5 frames (96 a step) ends on a clamped 0.
TEST_F(TorpFixture, TheRunLastsItsWholeBudgetWhateverTheFrameStep) {
  struct Case {
    int16_t dt;
    uint16_t run_time;
    int steps;  // steps that use budget before the one that ends the run
  };
  // The steps are the budget divided by the loss, rounded up. Running time 1 gives 256 / 96, so 3
  // steps; 128 gives 32768 / 96, so 342; 200 gives 51200 / 96, so 534. At 64 a step 255 gives
  // 65280 / 64 = 1020.
  const Case cases[] = {
      {256, 1, 4}, {256, 128, 512}, {256, 255, 1020}, {384, 1, 3}, {384, 128, 342}, {384, 200, 534},
  };
  const uint16_t row = at(ds_rd16(KV_TORP_TABLE), TORP_REC_SIZE);
  // KV_DT is changed for each case, and its old value is put back at the end.
  const uint16_t dt_kept = ds_rd16(KV_DT);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt << ", running time " << c.run_time);
    // The drop and the entry use the normal step in every case; only the run itself uses the
    // case's own step.
    ds_wr16(KV_DT, 256);
    ds_wr16(at(row, TORP_RUN_TIME), c.run_time);
    ds_wr32(at(plane, OBJ_ALT), 20);
    world.clear();
    const far_ptr t = drop();
    // Compared unsigned: a running time of 128 gives 8000h, which a signed read would take as
    // negative and so as already used up.
    EXPECT_EQ(far_rd16(t + TRP_BUDGET), static_cast<uint16_t>(c.run_time * 256u));
    torp_update(t);
    torp_update(t);  // into the water
    ASSERT_EQ(fi32(t + ORD_ALT), 1);
    ds_wr16(KV_DT, static_cast<uint16_t>(c.dt));
    int steps = 0;
    // The bound lets a run that is too long stop one step past the expected count, so the test
    // fails instead of looping on.
    while (world.of("retire").empty() && steps <= c.steps) {
      torp_update(t);
      // The step that retires the torpedo is not counted.
      if (world.of("retire").empty()) ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(far_rd16(t + TRP_BUDGET), 0);
    EXPECT_EQ(world.of("retire").size(), 1u);
  }
  ds_wr16(KV_DT, dt_kept);
}

// Armed only once the distance run exceeds the arming distance: a run of
// exactly that distance is still a dud.
TEST_F(RunFixture, ExactlyAtTheArmingDistanceItIsNotYetArmed) {
  // 40 a step against a distance of 80: the second step ends exactly on it.
  ds_wr16(at(ds_rd16(KV_TORP_TABLE), TORP_REC_SIZE + TORP_ARM_DIST), 80);
  // The new distance was written after the drop and still applies, so the run reads it from the
  // table and not from the torpedo.
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    torp_update(t);
    EXPECT_EQ(fi32(t + TRP_RUN), 40 * step);
    EXPECT_EQ(bad(t), step == 3);
    EXPECT_EQ(world.of("hits_object").back().args[4], step == 3 ? 500 : 0);
  }
}

TEST_F(RunFixture, AnUnarmedHitIsADudReportedForThePlayer) {
  for (const bool player : {true, false}) {
    SCOPED_TRACE(player);
    ds_wr16(KV_PLAYER_PLANE, player ? plane : 0);
    ds_wr8(KV_TORP_DUD, 0);
    // Both passes use the same torpedo, so its arming bit and distance run are reset. The next
    // step brings the run to 40, still short of 100.
    far_wr16(t + ORD_CLASS, static_cast<uint16_t>(far_rd16(t + ORD_CLASS) & ~TRP_CLASS_BAD));
    far_wr32(t + TRP_RUN, 0);
    world.clear();
    world.object = 0x2222;
    torp_update(t);
    EXPECT_EQ(world.of("hits_object").at(0).args[4], 0);
    EXPECT_EQ(world.of("retire").size(), 1u);
    EXPECT_TRUE(world.of("explosion_spawn").empty());
    EXPECT_EQ(ds_rd8(KV_TORP_DUD), player ? 1 : 0);
  }
}

TEST_F(RunFixture, AnArmedHitExplodesAndLeavesTheTorpedoToItsDamageEvent) {
  // The bit alone decides. The distance run is still 0, and the step below brings it only to 40,
  // yet the torpedo explodes.
  far_wr16(t + ORD_CLASS, static_cast<uint16_t>(far_rd16(t + ORD_CLASS) | TRP_CLASS_BAD));
  world.object = 0x2222;
  world.hit_point = {11, 22, 33};
  torp_update(t);
  ASSERT_EQ(world.of("explosion_spawn").size(), 1u);
  EXPECT_EQ(world.of("explosion_spawn")[0].args, (std::vector<int64_t>{11, 22, 33, 2000, SHAPE_BASE + 16}));
  // An exploding torpedo is not retired here; its damage event takes care of that. A dud has no
  // such event and is retired at once.
  EXPECT_TRUE(world.of("retire").empty());
  // An armed type without damage is a dud all the same.
  ds_wr16(KV_PLAYER_PLANE, plane);
  ds_wr16(at(ds_rd16(KV_TORP_TABLE), 18 + TORP_DAMAGE), 0);
  world.clear();
  torp_update(t);
  EXPECT_TRUE(world.of("explosion_spawn").empty());
  EXPECT_EQ(world.of("retire").size(), 1u);
  EXPECT_EQ(ds_rd8(KV_TORP_DUD), 1);
}

TEST_F(RunFixture, LandAheadEndsTheRun) {
  world.land_under = 1;
  // A ship is in the way as well, but no hit test is made: the land check comes first and ends the
  // run.
  world.object = 0x2222;
  torp_update(t);
  EXPECT_EQ(world.of("retire").size(), 1u);
  EXPECT_TRUE(world.of("hits_object").empty());
  // Running onto land is not reported as a bad drop, unlike falling onto it.
  EXPECT_EQ(ds_rd8(KV_TORP_BAD_DROP), 0);
}

// ---- Drawing -------------------------------------------------------------------------------

std::vector<uint8_t> g_states;
// Takes the place of the drawing call and notes the state byte it is given. The state pointer must
// lead into the same instance record, at TRP_DRAW_STATE.
int16_t record_draw(uint16_t inst) {
  const uint16_t state = ds_rd16(at(inst, SINST_STATE));
  EXPECT_EQ(state, at(inst, TRP_DRAW_STATE));
  g_states.push_back(ds_rd8(state));
  return 0;
}

TEST_F(TorpFixture, WakeVariantStaysOffInTheAirAndAlternatesInTheWater) {
  // The list is a global, so it is emptied before use.
  g_states.clear();
  scene_draw_fn.ts_draw = record_draw;
  const far_ptr t = drop();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(torp_draw(t), 0);
  far_wr8(t + TRP_WAKE, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(torp_draw(t), 0);
  // Two draws in the air give 0; in the water the state goes 1, 2, 1, changing with each draw.
  EXPECT_EQ(g_states, (std::vector<uint8_t>{0, 0, 1, 2, 1}));
}


// ---- A torpedo run at a ship ---------------------------------------------------------------

// The player's torpedo dropped 4000 south of an enemy ship, through the
// real fall, hit tests, splash and explosion, stepped by the ordnance
// pool: the run ends in a damage event naming the ship, and a second run
// leaves the same memory.
struct RunResult {
  std::vector<uint8_t> memory;
  uint16_t ship_hit = 0;
  int steps = 0;
};

RunResult torpedo_run() {
  // Started here and reset at the end, so both runs begin from the same setup. The inner block
  // destroys the flight and its helpers before the reset.
  kit::enh_start();
  RunResult out;
  {
    kit::SynthFlight f;
    kit::ShellRecorder shell;
    // Replaces the play call with one that does nothing and returns 0.
    impact_calls.play = [](int16_t, uint16_t, uint16_t, int16_t) { return int16_t{0}; };
    kit::plant_torp_table(f, {{.shape = 3}, {.shape = 0x0100, .evict = 4, .damage = 900, .drop_speed = 30, .drop_alt = 400,
                                             .run_speed = 100, .arm_dist = 1000, .run_time = 100}});
    ds_wr16(KV_FX_SHAPE_BASE, static_cast<uint16_t>(SHAPE_BASE));
    // The hull reaches 300 to each side of the ship's position, so with the ship at y 4000 its
    // near side is at 3700. That leaves more than the arming distance of 1000 to run.
    const uint16_t hull = kit::plant_box_list(f, {0, 2000, {{{-300, -300, -100}, {300, 300, 50}}}});
    const kit::HitWorld w(f, {}, {{{0, 4000, 0}, {}, 1, hull}});
    ds_wr32(KV_OBJ_LIST, make_far(cur_dgroup, f.plant(std::vector<uint8_t>(4, 0))));
    ds_wr16(KV_FIRST_CLASS1, 0);
    ds_wr16(KV_FIRST_LAYER0, 0);
    fx_pool_create();
    const uint16_t viewer = f.plant(std::vector<uint8_t>(12, 0));
    fx_update_ref(viewer);
    kit::OrdnanceMission m{f, {{}, {}}};  // rows 0 and 1: the bombs' and the flak bursts'
    ds_wr16(KV_BOMB_CLASS, 0);
    ds_wr8(KV_FLAK_CLASS, 1);
    // The two rows above are already taken, so the number comes from the registration. It must be
    // stored before the drop, which writes it into the torpedo's class word.
    ds_wr16(KV_TORP_CLASS, weapon_class_register(codeptr_far(TORP_UPDATE_FN), codeptr_far(TORP_DRAW_FN)));
    const uint16_t plane = kit::plant_armed_plane(f, {0, 0, 300});
    ds_wr16(KV_PLAYER_PLANE, plane);
    ds_wr16(at(plane, PLANE_FM + FM_BODY_VEL + 2), 200);
    ds_wr16(at(plane, PLANE_FM + FM_WORLD_DISP + 2), 200);
    ds_wr16(at(plane, PLANE_FM + FM_WORLD_DISP + 4), static_cast<uint16_t>(-20));
    const uint16_t desc = f.plant(std::vector<uint8_t>(TDESC_SIZE, 0));
    ds_wr16(at(desc, TDESC_PLANE), plane);
    ds_wr16(at(desc, TDESC_TYPE), 1);
    EXPECT_EQ(torp_drop(at(plane, OBJ_POS), TRP_DROP_OFFSET, at(plane, OBJ_ANGLES), desc), 1);
    // The limit of 200 steps guards against a torpedo that never ends. Its budget of 100 * 256
    // would last 400 steps at 64 each, so it is the hit that has to end the run in time.
    while (!m.live().empty() && out.steps < 200) {
      ordnance_update();
      ++out.steps;
      const uint16_t events = ds_rd16(KV_DMG_EVENTS);
      // Looked at after each step, so the ship's name is kept even if the event list is emptied
      // later.
      if (ds_rd16(KV_DMG_USED) > 0) out.ship_hit = ds_rd16(at(events, DMG_OBJECT));
    }
    EXPECT_EQ(out.ship_hit, w.ship(0));
    EXPECT_EQ(ds_rd8(KV_TORP_DUD), 0);
    EXPECT_EQ(ds_rd8(KV_TORP_BAD_DROP), 0);
    // Conventional memory: everything below the VGA window.
    const uint8_t* mem = mem_range(0, 0xA0000);
    // Copied before the effects pool and the flight are freed, so the comparison covers their live
    // state.
    out.memory.assign(mem, mem + 0xA0000);
    fx_pool_free();
    impact_calls_reset();
  }
  enh_reset();
  return out;
}

TEST(TorpedoRun, AtAShipTheSameMemoryInTwoRuns) {
  const RunResult a = torpedo_run();
  const RunResult b = torpedo_run();
  // Fewer than 200 steps means that the torpedo ended by itself and not at the loop's limit.
  EXPECT_LT(a.steps, 200);
  EXPECT_EQ(a.steps, b.steps);
  // Compared as a plain truth value, so a difference does not print two copies of 655360 bytes.
  EXPECT_TRUE(a.memory == b.memory);
}

}  // namespace

}  // namespace test_sim_torpedoes
