// Gun lists, the bullet table, gun state and the player's gun-selection
// texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/kv_memory.h"
#include "kit/kit_types.h"
#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"

namespace test_sim_guns_load {

namespace {

// The sum is cut back to 16 bits, so an offset wraps within the data segment as a near pointer
// does.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

// The module name of the gun-list assertions, planted at the far address
// that the report names (file-relative 3A61h:0000h).
void plant_module(uint32_t file_seg, const std::string& s) {
  // The segment is relative to the program file, so the load segment is added before the
  // multiplication by 16 gives a linear address.
  const uint32_t lin = (file_seg + SEG_LOAD) * 16u;
  // The loop runs one step past the last character to write the terminating NUL.
  for (size_t i = 0; i <= s.size(); ++i) lin_wr8(static_cast<uint32_t>(lin + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Googletest builds this fixture anew for each test, so arena marks, slots and planted variables
// do not carry over from one test to the next.
struct Guns : ::testing::Test {
  kit::TypesGame g;
  Guns() {
    // Three bullet types make 0 to 2 the valid indices: the lists below load with bullet 2 and are
    // refused with bullet 3.
    kit::plant_bullets(g.f(), 3);
    gunlists_alloc(4);
  }
  // Each call overwrites T.GL and loads it into the slot; ship selects the 10-byte ship records
  // instead of the 20-byte plane records.
  uint16_t load(int16_t slot, const std::string& file, bool ship = false) {
    g.write("T.GL", file);
    return gunlist_load(slot, g.f().str("T.GL"), ship ? 1 : 0);
  }
  // Everything but kind and side starts at zero, including the words at 94 and 96 where
  // gunlist_attach stores the list and the state.
  uint16_t object(uint8_t kind, uint8_t side = 0) {
    std::vector<uint8_t> b(263, 0);
    b[24] = kind;
    b[38] = side;
    return g.f().plant(b);
  }
};

TEST_F(Guns, ListInTheArenaAndTheSlotTable) {
  // Asking for zero bytes returns the arena's current top without moving it, so the tests use it
  // to measure what a call took.
  const uint16_t mark = arena_alloc(0);
  const uint16_t list = load(2, kit::gun_list_file(0x2001, {{.bullet = 2, .rounds = 300}, {.bullet = 1, .rounds = 50}}));
  EXPECT_EQ(list, mark);
  // Two 20-byte records behind a 4-byte header of count and flags: 44 bytes.
  EXPECT_EQ(arena_alloc(0), mark + 2 * 20 + 4);
  // The slot table holds one near pointer per slot, so slot 2 is at byte 4.
  EXPECT_EQ(ds_rd16(at(ds_rd16(KV_GUNLISTS), 4)), list);
  EXPECT_EQ(ds_rd16(list), 2);
  EXPECT_EQ(ds_rd16(at(list, 2)), 0x2001);
  EXPECT_EQ(ds_rd16(at(list, 4)), 2);
  // The second record starts at 4 + 20 = 24 and its rounds lie 4 bytes in, at 28.
  EXPECT_EQ(ds_rd16(at(list, 28)), 50);
  // A short file leaves the rest zero: three records announced, one given.
  const uint16_t s = load(1, kit::ship_gun_list_file(0, {{.kind = 7, .type = 5, .pos = {1, 2, 3}}}, 3), true);
  // Space is taken for the announced count, 3 x 10 + 4 = 34 bytes, although the file holds one
  // record.
  EXPECT_EQ(arena_alloc(0), s + 3 * 10 + 4);
  EXPECT_EQ(ds_rd8(at(s, 4)), 7);
  EXPECT_EQ(ds_rd16(at(s, 6)), 5);
  EXPECT_EQ(ds_rd16(at(s, 12)), 3);
  // The second record starts at 14, so 16 is its type word, which the file did not supply.
  EXPECT_EQ(ds_rd16(at(s, 16)), 0);
}

// Each case must fail before the arena moves or the slot is filled. The last one announces 65535
// records, which would need 65535 x 20 + 4 = 1310704 bytes.
TEST_F(Guns, BadListsAreRefusedBeforeAnythingIsTaken) {
  struct Case {
    std::string file;
    bool ship;
    const char* want;
  } cases[] = {
      {kit::gun_list_file(0x2802, {{}, {}}), false, "fewer records than its groups and stations"},
      {kit::gun_list_file(0x0500, {}), false, "fewer records than its groups and stations"},
      {kit::gun_list_file(0x0000, {{.bullet = 3}}), false, "a bullet type beyond the bullet table"},
      {kit::ship_gun_list_file(0, {{.type = 5}, {.type = 6}}), true, "a gun type word above 5"},
      {std::string(1, '\x01'), false, "no record count"},
      {kit::gun_list_file(0, {}, 0xFFFF), false, "more records than the mission arena holds"},
  };
  for (const Case& c : cases) {
    const uint16_t mark = arena_alloc(0);
    // The kit's run returns the stop as a value, so the loop can look at the memory afterwards and
    // go on to the next case.
    const kit::Stop s = g.f().run([&] { load(0, c.file, c.ship); });
    EXPECT_EQ(s.fatal, std::string("gunlist_load: T.GL: ") + c.want);
    EXPECT_EQ(arena_alloc(0), mark) << c.want;
    EXPECT_EQ(ds_rd16(ds_rd16(KV_GUNLISTS)), 0);
  }
}

// Each report ends the program, so each case has a game of its own.
TEST_F(Guns, MissingGunListEndsWithTheModulesReport) {
  // The report takes its module name from memory, so the name has to be planted before the load
  // fails.
  plant_module(0x3A61, "GUNS");
  const kit::Stop s = g.f().run([&] { gunlist_load(0, g.f().str("NONE.GL"), 0); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, "GUNS:105 NONE.GL\n");
}

TEST_F(Guns, MissingBulletTableEndsWithTheModulesReport) {
  plant_module(0x3A3E, "BULLET");
  // The caller passes the bare name; bullets_load adds .BUL, as the report shows.
  const kit::Stop s = g.f().run([&] { bullets_load(g.f().str("NONE")); });
  EXPECT_EQ(s.console, "BULLET:45 NONE.BUL\n");
}

TEST_F(Guns, MissingGunTextsEndWithTheModulesReport) {
  plant_module(0x3A61, "GUNS");
  load(0, kit::gun_list_file(0x0800, {{}}));
  const uint16_t p = object(KIND_PLANE);
  // The texts are loaded only for the object this variable names, so it must be set before the
  // attach for the missing file to matter.
  ds_wr16(KV_PLAYER_PLANE, p);
  g.f().prog().put_str(KV_PLAYER_TYPE_NAME, "NONE");
  const kit::Stop s = g.f().run([&] { gunlist_attach(0, at(p, 94), at(p, 96), p); });
  EXPECT_EQ(s.console, "GUNS:175 NONE.GTX\n");
}

TEST_F(Guns, BulletTableBehindItsCount) {
  g.write("B.BUL", kit::bullet_table_file({{.evict = 1, .speed = 90}, {.damage = 7, .range = 70000}}));
  bullets_load(g.f().str("B"));
  const uint16_t t = ds_rd16(KV_BULLET_TABLE);
  // The table pointer points at the first row, and the count is the word just below it.
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(t - 2)), 2);
  EXPECT_EQ(bullet_count(), 2);
  EXPECT_EQ(ds_rd16(at(t, 2)), 1);
  EXPECT_EQ(ds_rd16(at(t, 8)), 90);
  EXPECT_EQ(ds_rd16(at(t, 16 + 4)), 7);
  // Rows are 16 bytes long. A range of 70000 does not fit in 16 bits, so this shows that both
  // words of the field arrive.
  EXPECT_EQ(ds_rd32(at(t, 16 + 12)), 70000u);
  // The bullet class takes the next row of the class table.
  EXPECT_EQ(ds_rd16(KV_BULLET_CLASS), 0);
  EXPECT_EQ(ds_rd16(KV_ORD_CLASS_COUNT), 1);
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_UPDATE), codeptr_far(BULLET_UPDATE_FN));
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_DRAW), codeptr_far(BULLET_DRAW_FN));
  // A count word and two 16-byte rows make 34 bytes; cutting at 33 leaves the last row one byte
  // short.
  g.write("C.BUL", kit::bullet_table_file({{}, {}}).substr(0, 33));
  const uint16_t mark = arena_alloc(0);
  const kit::Stop s = g.f().run([&] { bullets_load(g.f().str("C")); });
  EXPECT_EQ(s.fatal, "bullets_load: C.BUL: fewer records than its count");
  EXPECT_EQ(arena_alloc(0), mark);
}

// Selection bits, side words and rounds, group by group.
TEST_F(Guns, GunStateInitByGroups) {
  // The two top bits of the flags are set afresh: 0x4000 when group A (0x2000 or 0x0800) has a
  // gun, 0x8000 when only group B (0x0400 or 0x0100) has, and none otherwise. In the first case
  // 0xE102 becomes 0x6102; its low byte 2 adds two entries without a side, and shift 1 doubles the
  // rounds 10 to 20.
  struct Case {
    uint16_t flags;
    int16_t shift;
    uint16_t want_flags;
    std::vector<uint16_t> sides;  // per entry
    std::vector<uint16_t> rounds;
  } cases[] = {
      {0xC000 | 0x2000 | 0x0100 | 2, 1, 0x6102, {0x8000, 0xC000, 0, 0}, {20, 40, 60, 80}},
      {0x0400, 0, 0x8400, {0x8000}, {10}},
      {0x0800 | 0x0400, 0, 0x4C00, {0xC000, 0x8000}, {10, 20}},
      {0x8000 | 1, 1, 0x0001, {0}, {20}},
  };
  for (const Case& c : cases) {
    std::vector<kit::GunRec> recs;
    for (uint16_t i = 0; i < c.rounds.size(); ++i) recs.push_back({.rounds = static_cast<uint16_t>(10 * (i + 1))});
    const uint16_t list = load(0, kit::gun_list_file(c.flags, recs));
    const uint16_t state = g.f().plant(std::vector<uint8_t>(12 * recs.size(), 0));
    // gun_state_init takes the address of two adjacent words, list then state, the same layout as
    // the object's words at 94 and 96.
    const uint16_t pair = g.f().prog().plant_words({list, state});
    gun_state_init(pair, c.shift);
    EXPECT_EQ(ds_rd16(at(list, 2)), c.want_flags) << std::hex << c.flags;
    for (uint16_t i = 0; i < c.rounds.size(); ++i) {
      EXPECT_EQ(ds_rd16(at(state, 12u * i)), c.rounds[i]) << std::hex << c.flags << " " << i;
      EXPECT_EQ(ds_rd16(at(state, 12u * i + 10)), c.sides[i]) << std::hex << c.flags << " " << i;
    }
  }
}

TEST_F(Guns, AttachPlanesShipsAndThePlayersTexts) {
  const uint16_t list = load(0, kit::gun_list_file(0x2000 | 0x0100, {{.rounds = 100}, {.rounds = 30}}));
  // A computer pilot's plane: twice the rounds; the cockpit is not touched.
  ds_wr8(KV_GUN_LAMPS, 0x81);
  const uint16_t other = object(KIND_PLANE);
  const uint16_t state = gunlist_attach(0, at(other, 94), at(other, 96), other);
  EXPECT_EQ(ds_rd16(at(other, 94)), list);
  EXPECT_EQ(ds_rd16(at(other, 96)), state);
  EXPECT_EQ(ds_rd16(state), 200);
  EXPECT_EQ(ds_rd16(at(state, 12)), 60);
  EXPECT_EQ(ds_rd8(KV_GUN_LAMPS), 0x81);
  // The player's: the list's rounds, group A lit, both counters set.
  const uint16_t player = object(KIND_PLANE);
  ds_wr16(KV_PLAYER_PLANE, player);
  g.f().prog().put_str(KV_PLAYER_TYPE_NAME, "ZERO");
  // The length is passed because a plain C string would end at the first NUL: 5 + 7 + 4 = 16
  // bytes.
  g.write("ZERO.GTX", std::string("Guns\0Cannon\0All\0", 16));
  const uint16_t ps = gunlist_attach(0, at(player, 94), at(player, 96), player);
  EXPECT_EQ(ds_rd16(ps), 100);
  EXPECT_EQ(ds_rd16(KV_ROUNDS_A), 100);
  EXPECT_EQ(ds_rd16(KV_ROUNDS_B), 30);
  EXPECT_EQ(ds_rd8(KV_GUN_LAMPS), 0xA1);
  const auto text = [](uint16_t var) {
    std::string s;
    for (uint32_t l = far_lin(ds_rd32(var)); lin_rd8(l) != 0; ++l) s += static_cast<char>(lin_rd8(l));
    return s;
  };
  EXPECT_EQ(text(KV_GUN_TEXT_A), "Guns");
  EXPECT_EQ(text(KV_GUN_TEXT_B), "Cannon");
  EXPECT_EQ(text(KV_GUN_TEXT_BOTH), "All");
  EXPECT_EQ(far_off(ds_rd32(KV_GUN_TEXT_A)), 0);
  // The query only reports free DOS memory, so a larger answer after the release shows that the
  // texts' block was given back.
  const uint32_t free_with = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  gunlist_loadout_free();
  EXPECT_GT(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free_with);
  for (const uint16_t v : {KV_GUN_TEXT_A, KV_GUN_TEXT_B, KV_GUN_TEXT_BOTH}) EXPECT_EQ(ds_rd32(v), 0u);
  // Only group B: its rounds and lamp.
  load(1, kit::gun_list_file(0x0400, {{.rounds = 9}}));
  const uint16_t p2 = object(KIND_PLANE);
  ds_wr16(KV_PLAYER_PLANE, p2);
  // Starting with A's lamp lit shows that attaching a list with only group B puts it out as well
  // as lighting B's.
  ds_wr8(KV_GUN_LAMPS, 0x20);
  gunlist_attach(1, at(p2, 94), at(p2, 96), p2);
  EXPECT_EQ(ds_rd16(KV_ROUNDS_B), 9);
  EXPECT_EQ(ds_rd8(KV_GUN_LAMPS), 0x40);
  gunlist_loadout_free();
  // A ship: one 38-byte entry per record.
  load(3, kit::ship_gun_list_file(0, {{.kind = 4, .type = 2}, {.kind = 9, .type = 5}}), true);
  const uint16_t ship = object(KIND_SHIP, 0x33);
  // The mark is read after the list is loaded, so the difference below is the gun state alone.
  const uint16_t mark = arena_alloc(0);
  const uint16_t ss = gunlist_attach(3, at(ship, 94), at(ship, 96), ship);
  EXPECT_EQ(arena_alloc(0), mark + 2 * 38);
  // The second entry starts at 38. It holds a far pointer to its ship, the type at 4, the ship's
  // side at 36 and the gun's kind at 37.
  EXPECT_EQ(ds_rd32(at(ss, 38)), make_far(cur_dgroup, ship));
  EXPECT_EQ(ds_rd16(at(ss, 38 + 4)), 5);
  EXPECT_EQ(ds_rd8(at(ss, 38 + 36)), 0x33);
  EXPECT_EQ(ds_rd8(at(ss, 38 + 37)), 9);
  EXPECT_EQ(ds_rd16(at(ss, 6)), 0);
}

// Each NUL search starts at its text's second byte and stays inside the
// file; a file without all three ends is refused.
TEST(GunTexts, SplitBoundedByTheFile) {
  // For A, NUL, NUL, Y, NUL, Z, NUL the second text starts at 2. The search from 3 finds the NUL
  // at 4, so the third starts at 5.
  struct Case {
    std::string file;
    bool ok;
    uint32_t b, c;
  } cases[] = {
      {std::string("A\0B\0C\0", 6), true, 2, 4},
      {std::string("\0X\0Y\0Z\0", 8), true, 3, 5},   // an empty first text skips the next NUL
      {std::string("A\0\0Y\0Z\0", 8), true, 2, 5},   // so does an empty second text
      {std::string("A\0B\0\0", 5), true, 2, 4},      // the third text may be empty
      {std::string("A\0B\0C", 5), false, 0, 0},
      {std::string("A\0B", 3), false, 0, 0},
      {std::string("\0", 1), false, 0, 0},
      {std::string(), false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
    // No expected offset is 9, so an entry left unwritten would show up.
    uint32_t out[3] = {9, 9, 9};
    EXPECT_EQ(gun_texts_split(bytes, out), c.ok) << c.file.size();
    if (!c.ok) continue;
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], c.b);
    EXPECT_EQ(out[2], c.c);
  }
}

TEST_F(Guns, TextsWithoutAnEndAreRefusedWithNothingTaken) {
  load(0, kit::gun_list_file(0x0800, {{}}));
  const uint16_t p = object(KIND_PLANE);
  ds_wr16(KV_PLAYER_PLANE, p);
  g.f().prog().put_str(KV_PLAYER_TYPE_NAME, "ZERO");
  // The 11 bytes stop right after Cannon, so the second text has no NUL and no third text follows.
  g.write("ZERO.GTX", std::string("Guns\0Cannon", 11));
  const uint32_t free0 = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const kit::Stop s = g.f().run([&] { gunlist_attach(0, at(p, 94), at(p, 96), p); });
  EXPECT_EQ(s.fatal, "gunlist_attach: ZERO.GTX: a gun-selection text has no end");
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free0);
  EXPECT_EQ(ds_rd32(KV_GUN_TEXT_A), 0u);
}

}  // namespace

namespace {

// A gun state larger than what is left of the mission arena stops the game
// before anything is taken.
TEST_F(Guns, AStateTheArenaCannotHoldIsRefused) {
  // The list itself fits, at 400 x 20 + 4 = 8004 bytes; it is the state's further 400 x 12 = 4800
  // that finds no room.
  load(0, kit::gun_list_file(0, std::vector<kit::GunRec>(400)));
  const uint16_t p = object(KIND_PLANE);
  const uint16_t mark = arena_alloc(0);
  const kit::Stop s = g.f().run([&] { gunlist_attach(0, at(p, 94), at(p, 96), p); });
  EXPECT_EQ(s.fatal, "gunlist_attach: no room in the mission arena for 400 guns");
  EXPECT_EQ(arena_alloc(0), mark);
  // The object's state word stays zero, so a refused attach leaves no pointer to a state that was
  // never made.
  EXPECT_EQ(ds_rd16(at(p, 96)), 0);
}

}  // namespace

}  // namespace test_sim_guns_load
