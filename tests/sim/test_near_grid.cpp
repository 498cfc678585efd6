// The near lists, the plane grid, proximity and the world bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "kit/kit_fmd.h"
#include "kit/kit_near.h"
#include "kit/kit_synth.h"
#include "sim/game_rng.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"

namespace test_sim_near_grid {

namespace {

// Plants a synthetic flight program in the emulated data segment, calls the near list, grid,
// proximity and clamp functions, and reads their results back at fixed offsets. The grid comes
// first because the near list build consults its bits: planes are listed, near_grid_update marks
// cells, and near_objects_build then gathers objects and group items into lists. Proximity tests
// share an event queue, a seeded generator and a recorded sound hook. Most expectations sit in
// pairs one unit apart, so a changed comparison or rounding shows at the exact limit.
constexpr uint16_t SIM_TIME = 0x4086, GRID = 0x583A, GRID_DUE = 0x5828, GRID_CENTRE = 0x582C, GRID_FLAG = 0x18C0;
constexpr uint16_t NEAR_COUNT = 0x18BA, AA_COUNT = 0x18BC, PART_COUNT = 0x18BE, PLAIN_COUNT = 0x5838;
constexpr uint16_t PART_TABLE = 0x18B2, AA_TABLE = 0x18B6, NEAR_LIST = 0x18B0;
constexpr uint16_t MIDAIR_SWITCH = 0x42D0, GRACE = 0x1382, INJURED = 0x0FEB;
constexpr uint16_t EVENTS = 0x00E8, EVENTS_USED = 0x00EA, EVENTS_CAPACITY = 0x3C68;

// The tested words are signed in the game, so the raw word is reinterpreted; a count that fell
// below zero would show as negative instead of as 65535.
int16_t rd16(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void wr32(uint16_t at, int32_t v) { ds_wr32(at, static_cast<uint32_t>(v)); }
// The sum is cut to 16 bits, so an address wraps within its segment as a near pointer does.
uint16_t at(uint16_t base, int off) { return static_cast<uint16_t>(base + off); }

// A flight program with the near lists allocated.
struct NearFixture : ::testing::Test {
  kit::SynthFlight f;
  // The lists must exist before anything is built, and allocation also zeroes the counts and the
  // grid's due time, so each test starts with a rebuild due.
  void SetUp() override { near_lists_alloc(); }
};

// ---- Plane grid ---------------------------------------------------------------------

struct GridFixture : NearFixture {
  // The grid bytes that are nonzero.
  static std::vector<std::pair<int, uint8_t>> marked() {
    // Byte i holds eight cells: i / 8 is the cell along x, and i % 8 with the bit number gives the
    // cell along y. Cell (5, 3) is therefore bit 3 of byte 40, and its neighbour (6, 3) is bit 3
    // of byte 48.
    std::vector<std::pair<int, uint8_t>> r;
    for (int i = 0; i < 512; ++i)
      if (ds_rd8(at(GRID, i)) != 0) r.emplace_back(i, ds_rd8(at(GRID, i)));
    return r;
  }
};

TEST_F(GridFixture, EachPlaneMarksFourCellsInsideTheGridOnly) {
  // Cells of 1024 from the origin (-3000, 7000), half a cell 512.
  constexpr int32_t OX = -3000, OY = 7000;
  // The half cell is taken off before dividing, so a plane 100 past the middle of cell t marks t
  // and t + 1. For t = 5 the offset from the origin is 5732; less 512 that is 5220, and 5220 /
  // 1024 gives 5.
  auto x_of = [](int t) { return OX + 512 + 1024 * t + 100; };
  auto y_of = [](int m) { return OY + 512 + 1024 * m + 100; };
  struct Case {
    int t, m;
    int32_t alt;
    uint8_t flags26;
    bool held;
    std::vector<std::pair<int, uint8_t>> want;
  } cases[] = {
      {5, 3, 1000, 0, false, {{40, 0x18}, {48, 0x18}}},                 // mask of 3: bits 3 and 4
      {0, 0, 20000, 0, false, {{0, 0x03}, {8, 0x03}}},                  // at the ceiling: still marks
      {2, 7, 0, 0, false, {{16, 0x80}, {17, 0x01}, {24, 0x80}, {25, 0x01}}},  // mask 0: the word 0180h
      {62, 62, 0, 0, false, {{62 * 8 + 7, 0xC0}, {63 * 8 + 7, 0xC0}}},
      {63, 5, 0, 0, false, {}},   // outside the 63 x 63 cells
      {5, 63, 0, 0, false, {}},
      {-1, 5, 0, 0, false, {}},
      {5, -1, 0, 0, false, {}},
      {5, 3, 20001, 0, false, {}},  // too high
      {5, 3, 0, 1, false, {}},      // out of the fight
      {5, 3, 0, 0, true, {}},       // held at its base
  };
  // The second argument is the cell size as a shift: 10 gives cells of 1024.
  kit::NearWorld w(f, 10, OX, OY);
  for (const Case& c : cases) {
    w.clear_planes();
    // The first plane added is the player. It has to stay out of the grid here, or its own four
    // cells would appear in every expected list.
    w.add_plane(x_of(40), y_of(40), 30000);  // the player, too high to mark
    const uint16_t p = w.add_plane(x_of(c.t), y_of(c.m), c.alt);
    ds_wr8(at(p, OBJ_FLAGS26), c.flags26);
    // Each plane gets its own zeroed flight record, so the held flag is the only thing in it that
    // can differ between cases.
    const uint16_t flight = f.plant(std::vector<uint8_t>(86, 0));
    ds_wr8(at(flight, FLT_FLAGS59), c.held ? FLT59_HELD : 0);
    ds_wr16(at(p, OBJ_FLIGHT), flight);
    w.list_planes();
    // Due time and clock are both 0, which counts as due. Without this reset the second case would
    // find the due time left by the first and keep the old grid.
    wr32(GRID_DUE, 0);
    ds_wr32(SIM_TIME, 0);
    EXPECT_EQ(near_grid_update(), 1);
    EXPECT_EQ(marked(), c.want) << c.t << " " << c.m << " " << c.alt;
  }
}

TEST_F(GridFixture, RebuildsWhenDueOrWhenThePlayerMoved) {
  kit::NearWorld w(f, 10, 0, 0);
  const uint16_t me = w.add_plane(20000, 20000, 100);
  w.list_planes();
  ds_wr32(SIM_TIME, 1000);
  // A marker value: a rebuild clears this word, so a 7 that survives proves the grid was left
  // alone.
  ds_wr16(GRID_FLAG, 7);
  ASSERT_EQ(near_grid_update(), 1);  // due at 0
  // The next rebuild is set 6400 after the current time: 1000 + 6400 = 7400.
  EXPECT_EQ(ds_rd32(GRID_DUE), 7400u);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(GRID_CENTRE)), 20000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(GRID_CENTRE + 4)), 20000);
  EXPECT_EQ(ds_rd16(GRID_FLAG), 0);
  // Each limit is tried from both sides. One tick before the due time a move of 2999 either way
  // keeps the grid and 3000 rebuilds it; at 7400 it is rebuilt with no move at all.
  struct Case {
    uint32_t time;
    int32_t dx;
    int want;
  } cases[] = {{7399, 2999, 0}, {7399, -2999, 0}, {7399, 3000, 1}, {7400, 0, 1}};
  for (const Case& c : cases) {
    // A rebuild moves both the due time and the centre, so they are put back before every case to
    // keep the cases independent of their order.
    ds_wr32(GRID_DUE, 7400);
    wr32(GRID_CENTRE, 20000);
    wr32(at(me, OBJ_X), 20000 + c.dx);
    ds_wr32(SIM_TIME, c.time);
    ds_wr16(GRID_FLAG, 7);
    EXPECT_EQ(near_grid_update(), c.want) << c.time << " " << c.dx;
    EXPECT_EQ(ds_rd16(GRID_FLAG), c.want == 1 ? 0 : 7);
    // The new due time counts from the clock, not from the old due time: the early rebuild at 7399
    // gives 13799.
    EXPECT_EQ(ds_rd32(GRID_DUE), c.want == 1 ? c.time + 6400 : 7400u);
  }
}

// ---- Near list ------------------------------------------------------------------------

far_ptr part_at(int i) { return make_far(ds_rd16(at(PART_TABLE, 2)), static_cast<uint16_t>(ds_rd16(PART_TABLE) + 28 * i)); }
// The table's far pointer is stored offset first, segment second. Entries are 38 bytes here
// against 28 in the part table, and only the offset advances.
far_ptr aa_at(int i) { return make_far(ds_rd16(at(AA_TABLE, 2)), static_cast<uint16_t>(ds_rd16(AA_TABLE) + 38 * i)); }
// Only the offset moves and it wraps at 64K; the segment stays, so the result compares equal to
// pointers formed the same way.
far_ptr far_plus(far_ptr p, uint16_t n) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + n)); }
void mark_whole_grid() {
  // With every bit set the cell test passes for all of cells 0 to 63, which leaves the other rules
  // of the build to decide.
  for (int i = 0; i < 512; ++i) ds_wr8(at(GRID, i), 0xFF);
}

TEST_F(NearFixture, WithNoComputerPlaneAloftOnlyObjectsWithinReachOfThePlayerEnter) {
  // Cells of 32768: the player at cell 10.5 marks cells 10 and 11 on each axis.
  constexpr int32_t P = 32768 * 11;
  kit::NearWorld w(f, 15, 0, 0);
  w.add_plane(P, P, 500);
  // A second plane right beside the player but flagged out. It must not count as a computer plane
  // aloft, otherwise the rule for the player's reach would not be the one under test.
  const uint16_t dead = w.add_plane(P + 50, P, 500);
  ds_wr8(at(dead, OBJ_FLAGS27), OBJ27_OUT);
  w.list_planes();
  ds_wr32(SIM_TIME, 0);
  ASSERT_EQ(near_grid_update(), 1);
  // The limit is exclusive: an object at r - 1 enters and one at r does not. All the objects lie
  // less than 32768 from P, inside the marked cells, so distance alone decides.
  const int32_t r = kit::NEAR_PLAIN_RADIUS + 10500;
  w.set_objects({
      {.x = P + r - 1, .y = P},
      {.x = P + r, .y = P},
      {.x = P - (r - 1), .y = P},
      {.x = P, .y = P - r},
      {.x = P + 31499, .y = P, .items = {{.shape = kit::NEAR_SHAPE_ITEM}}},
      {.x = P - 31500, .y = P, .items = {{.shape = kit::NEAR_SHAPE_ITEM}}},
      {.x = P, .y = P + 31499, .items = {{.shape = kit::NEAR_SHAPE_ITEM, .dx = 16}}},  // the item 31505 from the player
  });
  near_objects_build();
  // Entries keep the order of the objects. A plain object is listed by its own address, while a
  // group is listed through the part records of the items that were kept, not by itself.
  const std::vector<far_ptr> want = {w.object(0), w.object(2), part_at(0)};
  EXPECT_EQ(kit::near_entries(), want);
  EXPECT_EQ(rd16(PLAIN_COUNT), 2);
  EXPECT_EQ(rd16(PART_COUNT), 1);
  EXPECT_EQ(rd16(AA_COUNT), 0);
  // The part: the item as expanded, damageable, its group and index.
  EXPECT_EQ(far_rd16(far_plus(part_at(0), 2)), 0x8000 | kit::NEAR_SHAPE_ITEM);
  // The part carries world coordinates: the group's position with the item's offset, here 0,
  // already added.
  EXPECT_EQ(static_cast<int32_t>(far_rd32(far_plus(part_at(0), 4))), P + 31499);
  EXPECT_EQ(far_rd32(far_plus(part_at(0), 22)), w.object(4));
  EXPECT_EQ(far_rd16(far_plus(part_at(0), 26)), 0);
}

TEST_F(NearFixture, AnObjectOutsideCells0To63IsNeverNear) {
  kit::NearWorld w(f, 10, -5000, 9000);
  w.add_plane(0, 0, 500);
  // With a computer plane aloft the player's reach no longer limits plain objects, so the grid
  // alone decides. Object 3 is far from both planes and is still listed.
  w.add_plane(50000000, 50000000, 500);  // a computer plane aloft, far away
  w.list_planes();
  mark_whole_grid();
  // The grid spans 64 * 1024 = 65536 on each axis, so x runs from -5000 up to but not including
  // 60536. The low edge belongs to cell 0 and the high edge lies outside.
  const int32_t lo_x = -5000, hi_x = -5000 + 64 * 1024, lo_y = 9000, hi_y = 9000 + 64 * 1024;
  w.set_objects({
      {.x = lo_x - 1, .y = lo_y},
      {.x = lo_x, .y = lo_y},
      {.x = hi_x, .y = lo_y + 5},
      {.x = hi_x - 1, .y = hi_y - 1},
      {.x = lo_x + 5, .y = lo_y - 1},
      {.x = lo_x + 5, .y = hi_y},
  });
  near_objects_build();
  EXPECT_EQ(kit::near_entries(), (std::vector<far_ptr>{w.object(1), w.object(3)}));
  // A cleared cell hides the object inside the grid too.
  ds_wr8(GRID, 0xFE);
  near_objects_build();
  EXPECT_EQ(kit::near_entries(), (std::vector<far_ptr>{w.object(3)}));
}

TEST_F(NearFixture, AGroupKeepsItsItemsByTheirRulesAndItsPlanes) {
  constexpr int32_t G = 600000;
  // Cells of 16384 are needed here: 64 of them reach 1048576, so the group at 600000 falls inside
  // the grid.
  kit::NearWorld w(f, 14, 0, 0);
  w.add_plane(5000, 5000, 500);               // the player, far from the group
  // At 10499 from the group this plane is just within item range; moving an item by 1 away from it
  // makes the distance 10500 and drops the item.
  w.add_plane(G + 10499, G, 500);             // a computer plane near the group
  w.list_planes();
  mark_whole_grid();
  using kit::NearItem;
  w.set_objects({
      {.x = G, .y = G,
       .items = {NearItem{.shape = kit::NEAR_SHAPE_ITEM},                 // 10499 from the plane: kept
                 NearItem{.shape = kit::NEAR_SHAPE_ITEM, .dx = -1},       // 10500: skipped
                 NearItem{.shape = kit::NEAR_SHAPE_AA, .dx = -40000},     // an AA gun: kept
                 NearItem{.shape = kit::NEAR_SHAPE_AA},                   // its state byte 255: skipped
                 NearItem{.shape = kit::NEAR_SHAPE_LAYER},                // ends the group
                 NearItem{.shape = kit::NEAR_SHAPE_AA}},
       .kind = 0x10,
       .states = {0, 0, 0, 255}},
      {.x = G, .y = G, .items = {NearItem{.shape = kit::NEAR_SHAPE_AA}, NearItem{.shape = kit::NEAR_SHAPE_CLASS0},
                                 NearItem{.shape = kit::NEAR_SHAPE_AA}}, .kind = 0x11},
  });
  near_objects_build();
  // Three parts remain: items 0 and 2 of the first group and item 0 of the second. The guns behind
  // the layer shape and behind the class 0 shape are absent, so both shapes stop the walk through
  // a group.
  EXPECT_EQ(kit::near_entries(), (std::vector<far_ptr>{part_at(0), part_at(1), part_at(2)}));
  // The index stored is the item's place in its group, not among the kept parts: item 1 was
  // skipped, yet the second part says 2.
  EXPECT_EQ(far_rd16(far_plus(part_at(1), 26)), 2);
  EXPECT_EQ(far_rd32(far_plus(part_at(2), 22)), w.object(1));
  EXPECT_EQ(far_rd16(far_plus(part_at(2), 26)), 0);
  // One AA site: the group of kind 11h lists none.
  ASSERT_EQ(rd16(AA_COUNT), 1);
  // A site points to the gun's part record rather than to the group, so it stays valid only while
  // the part table holds this build.
  EXPECT_EQ(far_rd32(aa_at(0)), part_at(1));
  EXPECT_EQ(far_rd16(far_plus(aa_at(0), 4)), 3);
  EXPECT_EQ(far_rd8(far_plus(aa_at(0), 36)), 1);
  EXPECT_EQ(far_rd8(far_plus(aa_at(0), 37)), 3);
  EXPECT_EQ(rd16(PLAIN_COUNT), 0);
}

TEST_F(NearFixture, TheListsEndAt200AndTheAASitesAt30) {
  kit::NearWorld w(f, 10, 0, 0);
  w.add_plane(0, 0, 500);
  w.add_plane(900000, 900000, 500);
  w.list_planes();
  mark_whole_grid();
  // All 250 objects share one spot in a marked cell, so nothing but the list's capacity can keep
  // any of them out.
  std::vector<kit::NearObject> plain(250, kit::NearObject{.x = 3000, .y = 3000});
  w.set_objects(plain);
  near_objects_build();
  EXPECT_EQ(rd16(NEAR_COUNT), 200);
  EXPECT_EQ(rd16(PLAIN_COUNT), 200);
  // The list fills in order and later objects are dropped, so the last entry is the 200th object,
  // not the last one planted.
  EXPECT_EQ(kit::near_entries().back(), w.object(199));
  // Eight groups of 32 guns offer 256 items, enough to overrun the part table and the site table
  // in one build.
  kit::NearObject gun_group{.x = 3000, .y = 3000, .items = std::vector<kit::NearItem>(32, {.shape = kit::NEAR_SHAPE_AA})};
  w.set_objects(std::vector<kit::NearObject>(8, gun_group));
  near_objects_build();
  EXPECT_EQ(rd16(NEAR_COUNT), 200);
  EXPECT_EQ(rd16(PART_COUNT), 200);
  // A full site table does not end the build: guns after the thirtieth still become parts, up to
  // 200.
  EXPECT_EQ(rd16(AA_COUNT), 30);
  // The 200 plain objects of the first build are gone, because each build starts its counts
  // afresh.
  EXPECT_EQ(rd16(PLAIN_COUNT), 0);
  EXPECT_EQ(far_rd32(aa_at(29)), part_at(29));
  // Part 199 falls in the seventh group: six full groups use parts 0 to 191, which leaves item 199
  // - 192 = 7 of group 6.
  EXPECT_EQ(far_rd32(far_plus(part_at(199), 22)), w.object(6));
  EXPECT_EQ(far_rd16(far_plus(part_at(199), 26)), 199 - 6 * 32);
}

TEST_F(NearFixture, TheBuildLeavesTheArenaAndTheStackAsItFoundThem) {
  kit::NearWorld w(f, 10, 0, 0);
  w.add_plane(0, 0, 500);
  w.add_plane(2000, 2000, 500);
  w.list_planes();
  mark_whole_grid();
  w.set_objects({{.x = 3000, .y = 3000}});
  // The word at 1FDEh is the arena's fill mark. Both values are taken just before the build, so
  // any space it borrowed and kept would show.
  const uint16_t sp = dg_sp, fill = ds_rd16(0x1FDE);
  near_objects_build();
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(ds_rd16(0x1FDE), fill);
}

TEST(NearLists, AllocClearsTheCountsAndFreeGivesTheDosMemoryBack) {
  kit::SynthFlight f;
  // Nonzero filler makes the zeros below meaningful: they can only come from the allocation. The
  // second range stops right before the grid itself.
  for (uint16_t a = 0x18BA; a < 0x18C2; ++a) ds_wr8(a, 0x5A);
  for (uint16_t a = 0x5828; a < 0x583A; ++a) ds_wr8(a, 0x5A);
  const uint32_t free_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const uint16_t fill = ds_rd16(0x1FDE);
  near_lists_alloc();
  // The near list lives in the arena: 800 bytes are room for 200 far pointers of 4 bytes, and the
  // list begins where the fill mark stood before.
  EXPECT_EQ(ds_rd16(0x1FDE), fill + 800);
  EXPECT_EQ(ds_rd16(NEAR_LIST), static_cast<uint16_t>(ds_rd16(0x1FDA) + fill));
  for (uint16_t a = 0x18BA; a < 0x18C2; ++a) EXPECT_EQ(ds_rd8(a), 0) << a;
  for (uint16_t a = 0x5828; a < 0x583A; ++a) EXPECT_EQ(ds_rd8(a), 0) << a;
  EXPECT_NE(ds_rd32(PART_TABLE), 0u);
  EXPECT_NE(ds_rd32(AA_TABLE), 0u);
  near_lists_free();
  // Only the DOS blocks behind the part and AA tables are checked here; the free amount must
  // return to the value measured before the allocation.
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free_before);
}

// ---- Proximity ---------------------------------------------------------------------------

struct Sound {
  int16_t type;
  // Both are data segment addresses, not coordinates; the position of a plane's sound is the
  // address of its x field, 4 bytes into the object.
  uint16_t position, velocity;
  int16_t own;
  bool operator==(const Sound&) const = default;
};

struct ProxFixture : ::testing::Test {
  kit::SynthFlight f;
  kit::FlyWorld fly = kit::plant_fly_world(f);  // AI class of type t is t
  uint16_t events = 0;
  // Shared by the whole class because record is static and has no fixture to store into. It
  // therefore outlives a test and is emptied in SetUp.
  static std::vector<Sound> sounds;
  static int16_t record(int16_t type, uint16_t pos, uint16_t vel, int16_t own) {
    sounds.push_back({type, pos, vel, own});
    return 0;
  }
  void SetUp() override {
    sounds.clear();
    prox_sound.play = record;
    // Room for 42 events of 8 bytes, matching the capacity word set below.
    events = f.plant(std::vector<uint8_t>(8 * 42, 0));
    ds_wr16(EVENTS, events);
    ds_wr16(EVENTS_USED, 0);
    ds_wr16(EVENTS_CAPACITY, 42);
    midair_grace_reset();
    // The seed table must be filled before kv_rng_seed, which starts the generator from it; fixed
    // words make every run draw the same numbers.
    for (uint32_t i = 0; i < 56; ++i) lin_wr16(LIN_RNG_SEEDS + 2 * i, static_cast<uint16_t>(7 * i + 1));
    kv_rng_seed(KV_RNG_SIM);
  }
  // The events queued: (object, damage), item 0 checked.
  static std::vector<std::pair<uint16_t, int16_t>> queued() {
    std::vector<std::pair<uint16_t, int16_t>> r;
    for (int i = 0; i < rd16(EVENTS_USED); ++i) {
      // An event is 8 bytes: the item as a double word, the object at 4 and the damage at 6.
      const uint16_t e = at(ds_rd16(EVENTS), 8 * i);
      EXPECT_EQ(ds_rd32(e), 0u);
      r.emplace_back(ds_rd16(at(e, 4)), rd16(at(e, 6)));
    }
    return r;
  }
};
std::vector<Sound> ProxFixture::sounds;

uint8_t flags_of(uint16_t p) {
  // The flags are kept in two bytes that must agree. Every reading goes through here, so a write
  // to only one of them fails the test at once.
  EXPECT_EQ(ds_rd8(at(p, 67)), ds_rd8(at(p, 71)));
  return ds_rd8(at(p, 67));
}

TEST_F(ProxFixture, MidAirCollisionsInConsecutiveStepsEachAddTwoEventsUnlessTheGraceTimerIsSet) {
  kit::NearWorld w(f, 10, 0, 0);
  const uint16_t me = w.add_plane(10000, 10000, 3000);
  const uint16_t e = w.add_plane(10200, 10000, 3000);   // ldist3 200
  const uint16_t far = w.add_plane(10201, 20000, 3000);
  w.list_planes();
  (void)far;
  ds_wr8(MIDAIR_SWITCH, 1);
  // The planes do not move between the steps, so the second step meets the same pair and queues it
  // again; nothing remembers an earlier collision.
  for (int step = 0; step < 2; ++step) proximity_update();
  const std::vector<std::pair<uint16_t, int16_t>> two = {{me, 8000}, {e, 8000}};
  std::vector<std::pair<uint16_t, int16_t>> want = two;
  want.insert(want.end(), two.begin(), two.end());
  EXPECT_EQ(queued(), want);
  // Four events but two sounds: a step plays one, for the player's plane, and the other plane's
  // event adds none.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0], (Sound{1, static_cast<uint16_t>(me + 4), 0, 1}));
  // The grace timer, the switch off and 201 apart: no collision.
  struct Case {
    int16_t grace;
    uint8_t sw;
    int32_t x;
  } cases[] = {{1, 1, 10200}, {0, 0, 10200}, {0, 1, 10201}};
  for (const Case& c : cases) {
    ds_wr16(EVENTS_USED, 0);
    ds_wr16(GRACE, static_cast<uint16_t>(c.grace));
    ds_wr8(MIDAIR_SWITCH, c.sw);
    wr32(at(e, OBJ_X), c.x);
    proximity_update();
    EXPECT_EQ(rd16(EVENTS_USED), 0) << c.grace << " " << int{c.sw} << " " << c.x;
  }
  EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(ProxFixture, AFullQueueDropsTheCollisionAndItsSound) {
  kit::NearWorld w(f, 10, 0, 0);
  const uint16_t me = w.add_plane(0, 0, 3000);
  const uint16_t e = w.add_plane(100, 0, 3000);
  w.list_planes();
  ds_wr8(MIDAIR_SWITCH, 1);
  // With 41 of 42 slots taken the player's event gets the last one and the other plane's is
  // dropped. The second update finds no slot, so the player's sound is not played either.
  ds_wr16(EVENTS_USED, 41);  // room for the player's event only
  proximity_update();
  EXPECT_EQ(rd16(EVENTS_USED), 42);
  EXPECT_EQ(ds_rd16(at(events, 8 * 41 + 4)), me);
  EXPECT_EQ(sounds.size(), 1u);
  proximity_update();
  EXPECT_EQ(sounds.size(), 1u);
  (void)e;
}

TEST_F(ProxFixture, ThePilotIsInjuredWhenBits8And9OfTheDrawAreClear) {
  kit::NearWorld w(f, 10, 0, 0);
  w.add_plane(0, 0, 3000);
  w.add_plane(100, 0, 3000);
  w.list_planes();
  ds_wr8(MIDAIR_SWITCH, 1);
  std::set<bool> seen;
  for (uint16_t seed = 1; seed <= 24; ++seed) {
    for (uint32_t i = 0; i < 56; ++i) lin_wr16(LIN_RNG_SEEDS + 2 * i, static_cast<uint16_t>(seed * 977 + i * 31));
    kv_rng_seed(KV_RNG_SIM);
    // The generator's state is saved, one number is drawn to learn what comes next, and the state
    // is put back. proximity_update then draws that same number, provided the injury roll is its
    // first draw.
    std::vector<uint8_t> state(RNG_SIZE);
    for (uint16_t i = 0; i < RNG_SIZE; ++i) state[i] = ds_rd8(at(KV_RNG_SIM, i));
    const uint16_t draw = kv_rng_next(KV_RNG_SIM);
    for (uint16_t i = 0; i < RNG_SIZE; ++i) ds_wr8(at(KV_RNG_SIM, i), state[i]);
    ds_wr8(INJURED, 0);
    ds_wr16(EVENTS_USED, 0);
    proximity_update();
    // Two bits must both be zero, a chance of one in four. A draw of 04FFh gives 0 and injures;
    // 0100h does not.
    const bool injured = (draw & 0x300) == 0;
    EXPECT_EQ(ds_rd8(INJURED), injured ? 1 : 0) << seed;
    seen.insert(injured);
  }
  EXPECT_EQ(seen.size(), 2u);  // both outcomes met
}

TEST_F(ProxFixture, FlagsTellSideAndHeightOfTheOtherPlane) {
  kit::NearWorld w(f, 10, 0, 0);
  const uint16_t a = w.add_plane(0, 0, 0);
  const uint16_t b = w.add_plane(0, 0, 0);
  // Heading 0 looks along +y; a heading h moves by (-sin h, cos h).
  struct Case {
    int32_t bx, by, za, zb;
    uint8_t want;
  } cases[] = {
      {-1000, 1000, 1000, 2000, 0x10 | 0x40},
      {1000, 1000, 1000, 2000, 0x20 | 0x40},
      {-1000, 1000, 400, 2000, 0x10},          // higher, but a is not above 500
      {-1000, 1000, 501, 502, 0x10 | 0x40},
      {1000, 1000, 1000, 1000, 0x20 | 0x80},   // not higher
      {-1000, 1000, 201, 100, 0x10 | 0x80},
      {-1000, 1000, 200, 100, 0x80},           // low: only "not higher"
      {-1000, 1000, 200, 201, 0x00},
  };
  for (const Case& c : cases) {
    // Both copies are cleared first, so what is read belongs to this case alone.
    ds_wr8(at(a, 67), 0);
    ds_wr8(at(a, 71), 0);
    wr32(at(a, OBJ_ALT), c.za);
    wr32(at(b, OBJ_X), c.bx);
    wr32(at(b, OBJ_Y), c.by);
    wr32(at(b, OBJ_ALT), c.zb);
    proximity_flags(a, b);
    EXPECT_EQ(flags_of(a), c.want) << c.bx << " " << c.za << " " << c.zb;
  }
  // Heading 4000h turns what lies along +y to the right.
  ds_wr16(at(a, OBJ_HEADING), 0x4000);
  ds_wr8(at(a, 67), 0);
  ds_wr8(at(a, 71), 0);
  wr32(at(a, OBJ_ALT), 1000);
  wr32(at(b, OBJ_X), 0);
  wr32(at(b, OBJ_Y), 1000);
  wr32(at(b, OBJ_ALT), 1000);
  proximity_flags(a, b);
  EXPECT_EQ(flags_of(a), 0x20 | 0x80);
}

TEST_F(ProxFixture, PlanesOfAIClass3GetNoFlagsAboutOtherClasses) {
  struct Case {
    uint8_t ta, tb;
    int32_t dist;
    bool a_flagged, b_flagged;
  } cases[] = {{3, 0, 599, false, true}, {0, 3, 599, true, false}, {3, 3, 599, true, true},
               {1, 2, 599, true, true},  {1, 2, 600, false, false}};
  kit::NearWorld w(f, 10, 0, 0);
  for (const Case& c : cases) {
    w.clear_planes();
    // The player stands far off so that only the pair of a and b can produce flags. Both fly at
    // the same height, so any flagged plane has at least the bit for not higher.
    w.add_plane(900000, 0, 1000);  // the player, far away
    const uint16_t a = w.add_plane(0, 0, 1000, c.ta);
    const uint16_t b = w.add_plane(c.dist, 0, 1000, c.tb);
    w.list_planes();
    proximity_update();
    EXPECT_EQ(flags_of(a) != 0, c.a_flagged) << int{c.ta} << " " << int{c.tb} << " " << c.dist;
    EXPECT_EQ(flags_of(b) != 0, c.b_flagged) << int{c.ta} << " " << int{c.tb} << " " << c.dist;
  }
}

TEST_F(ProxFixture, TheGraceTimerRisesOnlyAndCountsDownByTheFrameStep) {
  midair_grace_set(300);
  // A smaller value does not shorten a running timer, so the 300 stays.
  midair_grace_set(100);
  EXPECT_EQ(rd16(GRACE), 300);
  midair_grace_tick();  // the frame step is 256
  EXPECT_EQ(rd16(GRACE), 44);
  // 44 less 256 would be -212; the timer stops at 0 instead, since a negative value would not read
  // as expired.
  midair_grace_tick();
  EXPECT_EQ(rd16(GRACE), 0);
  midair_grace_tick();
  EXPECT_EQ(rd16(GRACE), 0);
  // Below the current 0, so it is ignored like any smaller value.
  midair_grace_set(-5);
  EXPECT_EQ(rd16(GRACE), 0);
  midair_grace_set(9);
  midair_grace_reset();
  EXPECT_EQ(rd16(GRACE), 0);
}

// ---- World bounds --------------------------------------------------------------------------

TEST(NearGrid, ClampWorldKeepsXAndYInsideUnlessVeryHigh) {
  kit::SynthFlight f;
  const uint16_t obj = f.plant(std::vector<uint8_t>(98, 0));
  // E bounds x and y on both sides and H is the height above which the clamp no longer applies.
  constexpr int32_t E = 12676800, H = 100000000;
  struct Case {
    int32_t x, y, alt, want_x, want_y;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {E, -E, 0, E, -E},
      {E + 1, -E - 1, 0, E, -E},
      {-E - 1, E + 1, 5000, -E, E},
      {INT32_MAX, INT32_MIN, -1, E, -E},
      {E + 1, 3, H, E, 3},           // at the limit: still clamped
      {E + 1, -E - 1, H + 1, E + 1, -E - 1},  // above it: left alone
      {INT32_MAX, 7, INT32_MAX, INT32_MAX, 7},
  };
  for (const Case& c : cases) {
    ds_wr32(static_cast<uint16_t>(obj + 4), static_cast<uint32_t>(c.x));
    ds_wr32(static_cast<uint16_t>(obj + 8), static_cast<uint32_t>(c.y));
    ds_wr32(static_cast<uint16_t>(obj + 12), static_cast<uint32_t>(c.alt));
    clamp_world(obj);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 4))), c.want_x) << c.x << " " << c.alt;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 8))), c.want_y) << c.y << " " << c.alt;
    // Height only chooses whether to clamp and is itself never changed, not even when it is
    // negative or at the largest value.
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 12))), c.alt);
  }
}

}  // namespace

}  // namespace test_sim_near_grid
