// Per-type data: slots, aircraft and ship records with their flight
// models, the type files of one shared slot numbering, pilot profiles and
// their conversion, the formation file, and the return of every block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/kv_memory.h"
#include "kit/kit_heap.h"
#include "kit/kit_types.h"
#include "sim/bxl.h"
#include "sim/damage_load.h"
#include "sim/formations.h"
#include "sim/guns_load.h"
#include "sim/pilots.h"
#include "sim/type_data.h"

namespace test_sim_type_data {

namespace {

// The offset is 32 bits wide so that products such as 2u * slot need no cast; the sum is cut back
// to 16 bits and so stays a near address.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

// Band starts 0, 5000, 20000, 30000 ... and the velocity factor 70.
void plant_bands() {
  // Nine 32-bit limits, four bytes apart from 0x1442. They go in before any load, because the
  // cruise speed is worked out while an aircraft type is loaded.
  const int32_t limits[9] = {0, 5000, 20000, 30000, 40000, 50000, 60000, 70000, 80000};
  for (uint16_t b = 0; b < 9; ++b) ds_wr32(static_cast<uint16_t>(0x1442 + 4 * b), static_cast<uint32_t>(limits[b]));
  ds_wr16(0x3F22, 70);
}

// Counts the heap blocks in use. Tests compare the count before and after a step, so a block left
// behind shows up as a higher number.
size_t used_blocks() {
  size_t n = 0;
  for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
  return n;
}

// The same drag in all nine bands keeps the expected cruise figure independent of which band a
// speed falls into.
const std::array<int16_t, 9> FLAT_DRAG = {100, 100, 100, 100, 100, 100, 100, 100, 100};

// Googletest builds a new fixture for each test, so the bands and bullets planted by the
// constructor are in place before a test body runs.
struct Types : ::testing::Test {
  kit::TypesGame g;
  Types() {
    plant_bands();
    kit::plant_bullets(g.f(), 4);
  }
  // An aircraft type with a one-gun list, a one-zone model and a box list
  // whose bytes mark it.
  void aircraft(const std::string& name, uint8_t mark, const std::string& dat) {
    // The mark goes into the gun's rounds, the damage file and the box list alike. A test can then
    // tell from any of the three loaded tables whose file ended up in a slot.
    g.aircraft_files(name, dat, kit::fmd_file(300, FLAT_DRAG), kit::gun_list_file(0x0800, {{.rounds = mark}}),
                     kit::plane_damage_file(0x0101, mark, 0, 0, 0, {{mark, 0, 0}}),
                     kit::box_list_file(mark, {1, 2, 3, 4}, {{mark}}));
  }
  // Here the mark is the first deck spot's x, the gun's kind byte, and a value in the damage and
  // box files.
  void ship(const std::string& name, uint8_t mark) {
    g.ship_files(name, kit::ship_dat({{mark, 2, 3}, {4, 5, 6}}), kit::ship_gun_list_file(0, {{.kind = mark, .type = 5}}),
                 kit::ship_damage_file(0x0201, mark, {{mark, 0, 0}}), kit::box_list_file(mark, {0, 0, 0, 0}, {}));
  }
  // The mission scan's part: slots, the three slot tables.
  void scan(uint16_t ac_used, uint16_t ship_used) {
    // This has to come first: it writes the two slot counts that the next line adds up to size the
    // three shared tables. Tests call scan before loading types, since the loaders look up slots
    // by type.
    model_slots_assign(ac_used, ship_used);
    const auto slots = static_cast<uint16_t>(ds_rd16(KV_AIRCRAFT_SLOTS) + ds_rd16(KV_SHIP_SLOTS));
    gunlists_alloc(slots);
    damage_tables_alloc(slots);
    bxl_table(slots);
  }
  // Indexed by slot and not by type number; each table entry is a two-byte near pointer to the
  // record.
  uint16_t aircraft_rec(uint8_t slot) { return ds_rd16(at(ds_rd16(KV_AIRCRAFT_RECS), 2u * slot)); }
};

TEST_F(Types, SlotsNumberTheUsedTypesInOrder) {
  // Filling the map with 7 first means that a 255 found later was written by the assignment and
  // was not there before.
  for (uint16_t t = 0; t < 159; ++t) ds_wr8(at(KV_AIRCRAFT_SLOT, t), 7);
  // Types 0 and 158 are the two ends of the aircraft range, so a loop that starts late or stops
  // early would miss one of them.
  model_slots_assign(g.used({0, 5, 158}, 159), g.used({114}, 115));
  EXPECT_EQ(ds_rd16(KV_AIRCRAFT_SLOTS), 3);
  EXPECT_EQ(ds_rd16(KV_SHIP_SLOTS), 1);
  for (uint16_t t = 0; t < 159; ++t) {
    const int want = t == 0 ? 0 : t == 5 ? 1 : t == 158 ? 2 : 255;
    EXPECT_EQ(ds_rd8(at(KV_AIRCRAFT_SLOT, t)), want) << t;
  }
  // Ship slots count from 0 again, apart from the aircraft slots. The shared tables add the
  // aircraft count to get their index.
  EXPECT_EQ(ds_rd8(at(KV_SHIP_SLOT, 114)), 0);
  EXPECT_EQ(ds_rd8(at(KV_SHIP_SLOT, 0)), 255);
}

TEST_F(Types, AircraftRecordSetAtLoad) {
  g.name_aircraft({{3, "ZERO"}, {9, "CATS"}});
  // Each entry is offset, width in bytes and value. The 10 at offset 90 is the highest load shift
  // the loader accepts; the bad-file test below shows 11 being refused.
  aircraft("ZERO", 1, kit::aircraft_dat({{4, 4, 0x500}, {117, 1, 5}, {90, 1, 10}, {57, 1, 1}}));
  aircraft("CATS", 2, kit::aircraft_dat({{4, 4, 0x80000000u}, {117, 1, 4}}));
  scan(g.used({3, 9}, 159), g.used({}, 115));
  ds_wr16(layout_var(G_snd_drv_no), 0);
  aircraft_load_all(g.used({3, 9}, 159));
  const uint16_t a = aircraft_rec(0), b = aircraft_rec(1);
  EXPECT_EQ(ds_rd8(at(a, 8)), 12);  // 0x500: 11 bits, plus 1
  // The top bit alone makes 32 bits, plus 1 is 33. The value has to be treated as unsigned for
  // this to hold.
  EXPECT_EQ(ds_rd8(at(b, 8)), 33);
  EXPECT_EQ(ds_rd8(at(a, 117)), 2);  // class 5 without a sound driver
  EXPECT_EQ(ds_rd8(at(b, 117)), 4);
  EXPECT_EQ(ds_rd8(at(a, 57)), 1);
  // cruise = 300 x 1024 / 100 = 3072; (70 x (3072 x 700 >> 10)) >> 10 = 143.
  EXPECT_EQ(ds_rd16(at(a, 115)), 143);
  // The word at offset 36 is a near pointer to the flight model. Drag values lie 6 bytes apart
  // from offset 44, so 44 + 6 x 8 = 92 is the ninth and last.
  const uint16_t fmd = ds_rd16(at(a, 36));
  EXPECT_EQ(ds_rd16(at(fmd, 40)), 300);
  EXPECT_EQ(ds_rd16(at(fmd, 44 + 6 * 8)), 100);
  // Each type gets its own flight model block, even though both files hold the same contents.
  EXPECT_NE(fmd, ds_rd16(at(b, 36)));
}

TEST_F(Types, SoundClassStaysWithADriver) {
  g.name_aircraft({{0, "ZERO"}});
  aircraft("ZERO", 1, kit::aircraft_dat({{117, 1, 5}}));
  scan(g.used({0}, 159), g.used({}, 115));
  // Any driver number but 0 would serve to show the contrast with the test above, where driver 0
  // turned class 5 into 2.
  ds_wr16(layout_var(G_snd_drv_no), 3);
  aircraft_load_all(g.used({0}, 159));
  EXPECT_EQ(ds_rd8(at(aircraft_rec(0), 117)), 5);
}

TEST_F(Types, NoShipTypeGivesAnEmptyTable) {
  scan(g.used({}, 159), g.used({}, 115));
  // A request for zero bytes returns the arena's current top without moving it, so it serves as a
  // probe. The empty ship table must sit at that address and take no space.
  const uint16_t mark = arena_alloc(0);
  ship_load_all(g.used({}, 115));
  EXPECT_EQ(ds_rd16(KV_SHIP_RECS), mark);
  EXPECT_EQ(arena_alloc(0), mark);
  for (uint16_t t = 0; t < 115; ++t) EXPECT_EQ(ds_rd8(at(KV_SHIP_SLOT, t)), 255) << t;
}

// Aircraft slots first, then ship slot + aircraft slots, in all three tables.
TEST_F(Types, GunsDamageAndBoxesShareTheSlots) {
  g.name_aircraft({{3, "ZERO"}, {7, "CATS"}});
  g.name_ships({{5, "CV"}});
  aircraft("ZERO", 11, kit::aircraft_dat());
  aircraft("CATS", 22, kit::aircraft_dat());
  ship("CV", 33);
  scan(g.used({3, 7}, 159), g.used({5}, 115));
  aircraft_load_all(g.used({3, 7}, 159));
  ship_load_all(g.used({5}, 115));
  const uint16_t guns = ds_rd16(KV_GUNLISTS), models = ds_rd16(KV_DAMAGE_MODELS), boxes = ds_rd16(KV_BXL_SLOTS);
  const uint8_t marks[3] = {11, 22, 33};
  // Slots 0 and 1 are the two aircraft types; slot 2 is ship slot 0 plus the two aircraft slots.
  for (uint16_t s = 0; s < 3; ++s) {
    const uint16_t list = ds_rd16(at(guns, 2u * s));
    EXPECT_EQ(s == 2 ? ds_rd8(at(list, 4)) : ds_rd16(at(list, 8)), marks[s]) << s;  // kind byte or rounds
    EXPECT_EQ(ds_rd16(at(ds_rd16(at(models, 2u * s)), 2)), marks[s]) << s;
    EXPECT_EQ(ds_rd8(at(ds_rd16(at(boxes, 2u * s)), 1)), marks[s]) << s;
  }
  // The ship record table is not shared, so the ship is found at entry 0 here, without the
  // aircraft count added.
  const uint16_t ship_rec = ds_rd16(ds_rd16(KV_SHIP_RECS));
  EXPECT_EQ(ds_rd16(ship_rec), 33);  // the first deck spot's x
  // Two deck spots of three words each take 12 bytes; offset 10 is the last word, the second
  // spot's 6.
  EXPECT_EQ(ds_rd16(at(ship_rec, 10)), 6);
}

TEST_F(Types, BadOrMissingTypeFilesStopWithNothingAllocated) {
  g.name_aircraft({{0, "ZERO"}});
  scan(g.used({0}, 159), g.used({}, 115));
  // Each row breaks one thing: a shift out of range, a short DAT, a short FMD, and an empty string
  // that stands for no FMD at all.
  struct Case {
    std::string dat, fmd;
    const char* want;
  } cases[] = {
      {kit::aircraft_dat({{90, 1, 11}}), kit::fmd_file(1, FLAT_DRAG), "ZERO.DAT: a load shift above 10"},
      {kit::aircraft_dat().substr(0, 130), kit::fmd_file(1, FLAT_DRAG), "line 43 for ZERO.DAT"},
      {kit::aircraft_dat(), kit::fmd_file(1, FLAT_DRAG).substr(0, 213), "line 43 for ZERO.FMD"},
      {kit::aircraft_dat(), "", "line 41 for ZERO.FMD"},
  };
  for (const Case& c : cases) {
    aircraft("ZERO", 1, c.dat);
    // aircraft() has just written a good FMD, so the row's version must replace or remove it
    // afterwards.
    if (c.fmd.empty()) g.remove("ZERO.FMD");
    else g.write("ZERO.FMD", c.fmd);
    // The count is taken after the files are written, so a difference can come only from the load
    // itself.
    const size_t blocks = used_blocks();
    const uint16_t mark = arena_alloc(0);
    // run() catches the fatal stop and hands back its text, which lets the loop go on to the next
    // case.
    const kit::Stop s = g.f().run([&] { aircraft_load_all(g.used({0}, 159)); });
    EXPECT_NE(s.fatal.find(c.want), std::string::npos) << s.fatal;
    EXPECT_EQ(used_blocks(), blocks) << c.want;
    // Gives back whatever the stopped load took from the arena, so that the next case starts from
    // the same top.
    arena_release(mark);
  }
}

TEST_F(Types, FileLoadFarReadsTheWholeFile) {
  // The file is 70003 bytes, more than one 64 KB segment holds. Reading the byte at 70002 through
  // a linear address shows that the load carried on past the segment limit.
  g.write("BLOB.BIN", std::string("\x01\x02\x03", 3) + std::string(70000, 'z'));
  const uint32_t free0 = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const far_ptr p = file_load_far(g.f().str("BLOB.BIN"));
  EXPECT_EQ(lin_rd8(far_lin(p)), 1);
  EXPECT_EQ(lin_rd8(far_lin(p) + 2), 3);
  EXPECT_EQ(lin_rd8(far_lin(p) + 70002), 'z');
  mem_far_delete(p);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free0);
  const kit::Stop s = g.f().run([&] { file_load_far(g.f().str("NONE.BIN")); });
  EXPECT_NE(s.fatal.find("NONE.BIN is missing"), std::string::npos) << s.fatal;
}

// ---- Pilots --------------------------------------------------------------------------

// Every raw word set to one value; the working value at one offset, from
// the table's rules worked by hand (arithmetic shifts round down).
TEST(PilotConvert, WorkingValuesFromRawWords) {
  // Rows give the raw value, the offset looked at and the result there. For offset 10 the rule is
  // (raw x -800 >> 10) + 600, not below 0: raw -1 gives 0 + 600 = 600, and raw -32768 gives 25600
  // + 600 = 26200.
  kit::SynthFlight f;
  struct Case {
    int16_t raw;
    uint16_t off;
    int16_t want;
  } cases[] = {
      {1000, 0, 1086},   {1000, 2, 1011},   {1000, 4, 1076},   {1000, 6, -26},    {1000, 8, 978},
      {1000, 10, 0},     {1000, 12, 13859}, {1000, 14, 1781},  {1000, 16, 255},   {1000, 18, 61},
      {1000, 20, -214},  {1000, 22, 10917}, {1000, 24, -135},  {1000, 26, -135},  {1000, 28, 1012},
      {1000, 30, 24},    {1000, 32, 890},   {1000, 72, 946},   {1, 6, 149},       {-1, 10, 600},
      {-32768, 0, -18304}, {-32768, 10, 26200}, {-32768, 12, 12608}, {-32768, 22, 26572}, {-32768, 28, -15872},
      {-32768, 16, -173}, {0, 18, -300},    {0, 10, 600},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b(112, 0);
    // These nine words are the raw input. Other offsets in the table, such as 4, 14 and 72, start
    // at zero here, so their results are derived by the conversion.
    for (const size_t o : {0u, 2u, 6u, 8u, 10u, 12u, 16u, 18u, 24u}) {
      b[o] = static_cast<uint8_t>(c.raw);
      b[o + 1] = static_cast<uint8_t>(static_cast<uint16_t>(c.raw) >> 8);
    }
    // Bytes 65 and 80 act as sentinels: the conversion must leave both as they were.
    b[65] = 0x41;
    b[80] = 0x42;
    const uint16_t p = f.plant(b);
    pilot_convert(p);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(p, c.off))), c.want) << c.raw << " +" << c.off;
    EXPECT_EQ(ds_rd8(at(p, 65)), 0x41);
    EXPECT_EQ(ds_rd8(at(p, 80)), 0x42);
  }
}

TEST_F(Types, PilotsOfTheUsedSlotsIncludingThePlayers) {
  g.write("PILOT0.TXT", kit::text_list({"ACE", "BOB"}));
  // This makes 74 names for 194 pilot slots. The used slots, 1 and 44, both lie within the list,
  // and their names P1 and P44 lead to the PLT files below.
  std::vector<std::string> names(194 - 8 * 15);
  for (size_t i = 0; i < names.size(); ++i) names[i] = "P" + std::to_string(i);
  g.write("PILOT0.TXT", kit::text_list(names));
  g.write("P1.PLT", kit::pilot_plt({{10, 1000}, {70, 5}}));
  g.write("P44.PLT", kit::pilot_plt({{0, 1000}, {80, 9}}));
  std::vector<uint8_t> flags(194, 0);
  flags[1] = flags[44] = 1;
  const uint16_t fl = g.f().plant(flags);
  pilots_load(fl, 0);
  // The block opens with 194 near pointers, 388 bytes in all. The records of the used slots follow
  // in slot order, 112 bytes apart.
  const uint16_t block = ds_rd16(KV_PILOT_BLOCK);
  const uint16_t p1 = ds_rd16(at(block, 2)), p44 = ds_rd16(at(block, 88));
  EXPECT_EQ(p1, at(block, 388));
  EXPECT_EQ(p44, at(block, 388 + 112));
  for (uint16_t i = 0; i < 194; ++i)
    if (i != 1 && i != 44) {
      EXPECT_EQ(ds_rd16(at(block, 2u * i)), 0) << i;
    }
  EXPECT_EQ(ds_rd16(at(p1, 10)), 0);  // (1000 x -800 >> 10) + 600 < 0: clamped
  // Offset 70 is not among the converted fields, so the value in the file comes through unchanged.
  EXPECT_EQ(ds_rd16(at(p1, 70)), 5);
  EXPECT_EQ(ds_rd16(at(p44, 0)), 1086);
  EXPECT_EQ(ds_rd16(at(p44, 80)), 9);
  pilots_free();
}

// ---- Formations -----------------------------------------------------------------------

TEST_F(Types, FormationFilePlanesThenShips) {
  g.write("FORMS.DAT", kit::formation_file(3, 100, 5));
  forms_load();
  const far_ptr planes = ds_rd32(KV_FORM_PLANES), ships = ds_rd32(KV_FORM_SHIPS);
  // Planes take 408 bytes and ships 448, so 407 and 447 are the last byte of each. The pattern
  // makes every place checkable: byte 407 is (2849 + 3) & 255 = 36.
  for (uint32_t i : {0u, 1u, 407u}) EXPECT_EQ(lin_rd8(far_lin(planes) + i), (i * 7 + 3) & 255) << i;
  for (uint32_t i : {0u, 447u}) EXPECT_EQ(lin_rd8(far_lin(ships) + i), (i * 7 + 100) & 255) << i;
  // 855 bytes is one less than the two tables need together, 408 + 448 = 856.
  g.write("FORMS.DAT", kit::formation_file(0, 0).substr(0, 855));
  // Measured while the first load still holds its memory, so an equal figure after the stop means
  // the failed load kept none.
  const uint32_t free0 = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  kit::Stop s = g.f().run([] { forms_load(); });
  EXPECT_NE(s.fatal.find("FORMS.DAT: shorter"), std::string::npos) << s.fatal;
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free0);
  g.remove("FORMS.DAT");
  s = g.f().run([] { forms_load(); });
  EXPECT_NE(s.fatal.find("FORMS.DAT is missing (the module name and line are not ported)"), std::string::npos) << s.fatal;
}

// ---- Everything back ------------------------------------------------------------------

TEST_F(Types, LoadingThenFreeingEveryTypeReturnsEveryBlock) {
  g.name_aircraft({{3, "ZERO"}, {7, "CATS"}});
  g.name_ships({{5, "CV"}, {6, "DD"}});
  aircraft("ZERO", 11, kit::aircraft_dat());
  aircraft("CATS", 22, kit::aircraft_dat());
  ship("CV", 33);
  ship("DD", 44);
  g.write("PILOT0.TXT", kit::text_list({"ACE"}));
  g.write("ACE.PLT", kit::pilot_plt({}));
  // The length 6 is passed on purpose: without it the string would end at the first NUL and hold
  // just one of the three texts.
  g.write("ZERO.GTX", std::string("A\0B\0C\0", 6));
  ds_wr16(KV_PLAYER_PLANE, 0);
  // Three baselines for three kinds of memory: heap blocks, DOS memory and the arena top. All are
  // taken before the first scan.
  const size_t blocks = used_blocks();
  const uint32_t dos_free = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const uint16_t mark = arena_alloc(0);
  // The second round shows that loading works again after a full free, with no stale pointer or
  // count in the way.
  for (int round = 0; round < 2; ++round) {
    scan(g.used({3, 7}, 159), g.used({5, 6}, 115));
    aircraft_load_all(g.used({3, 7}, 159));
    ship_load_all(g.used({5, 6}, 115));
    std::vector<uint8_t> flags(194, 0);
    flags[0] = 1;
    pilots_load(g.f().plant(flags), 0);
    // The player's plane with its gun-selection texts.
    const uint16_t plane = g.f().plant(std::vector<uint8_t>(263, 0));
    ds_wr16(KV_PLAYER_PLANE, plane);
    g.f().prog().put_str(KV_PLAYER_TYPE_NAME, "ZERO");
    // Slot 0 is ZERO, the lower of the two used aircraft types. The plane passed is the one just
    // stored as the player's, and a non-zero text pointer afterwards shows that the texts were
    // loaded.
    gunlist_attach(0, at(plane, 94), at(plane, 96), plane);
    EXPECT_NE(ds_rd32(KV_GUN_TEXT_A), 0u);
    pilots_free();
    ship_free_all();
    aircraft_free_all();
    gunlist_loadout_free();
    // Drops everything taken from the arena since the mark, after the free calls have run.
    arena_release(mark);
    EXPECT_EQ(used_blocks(), blocks);
    EXPECT_EQ(kit::heap_check(), "");
    EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_free);
    EXPECT_EQ(arena_alloc(0), mark);
  }
}

}  // namespace

}  // namespace test_sim_type_data
