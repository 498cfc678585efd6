// The world-position database on the mini campaign's area and on small
// files of its own: positions in force and their midpoints, kinds, sides
// and services with the any-value 99, names, the current list, the stops
// and the refusal of damaged files, and that closing frees every block.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "campaign/shell_far_heap.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"

namespace test_campaign_world_positions {

namespace {

using P3 = std::array<int32_t, 3>;
constexpr P3 NONE = {-1, -1, -1};

class LmWorldPos : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_world_positions(mc);
    mc.install(g);
  }
  void TearDown() override { wd_close(); }
  // Loads a file of the mini campaign's folder by its 8.3 name.
  void load(const std::string& name) { wd_load_database(g.str(kit::lmw_dos_name(name))); }
  void load_land() { load(kit::lmw_file_name(kit::LMW_LAND, kit::LMC_AREA)); }
  // Writes the file under a name of its own and loads it.
  void load_file(const kit::Bytes& bytes, const std::string& name = "KWPX5.KDT") {
    kit::write_lm_file(g, name, bytes);
    load(name);
  }
  P3 read_point(uint16_t out) const {
    return {static_cast<int32_t>(ds_rd32(out)), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))),
            static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 8)))};
  }
  P3 position(int16_t object, uint16_t day, int16_t by_id = 1) {
    const uint16_t out = g.str("123456789ab");
    wd_position(object, day, out, by_id);
    return read_point(out);
  }
  P3 mid(int16_t object, uint16_t day, int16_t by_id = 1) {
    const uint16_t out = g.str("123456789ab");
    wd_position_mid(object, day, out, by_id);
    return read_point(out);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

P3 p3(const kit::WpPoint& p) { return {p.x, p.y, p.alt}; }

std::string not_ported(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

// Far blocks the database may hold: pools in use and the largest free
// piece of the DOS arena.
struct HeapState {
  std::array<far_ptr, LM_POOL_COUNT> pools{};
  uint16_t largest = 0;
  bool operator==(const HeapState&) const = default;
};
HeapState heap_state() {
  HeapState s;
  for (int k = 0; k < LM_POOL_COUNT; ++k) s.pools[static_cast<size_t>(k)] = ds_rd32(static_cast<uint16_t>(LM_POOL_BLOCK + 4 * k));
  s.largest = dos_mem_largest();
  return s;
}

TEST_F(LmWorldPos, LoadsTheAreaInFileOrderWithItsNames) {
  load_land();
  const kit::WpFile f = kit::lmw_land();
  ASSERT_EQ(wd_count(), 3);
  for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(wd_record_id(i), f.objects[static_cast<size_t>(i)].id);
  EXPECT_EQ(wd_points_per_pos(), 2);
  // The loader leaves the last object and its service list current.
  EXPECT_EQ(wd_current_list(), WD_LIST_SERVICE);
  EXPECT_EQ(wd_list_length(), 0);
  EXPECT_EQ(wd_find_near(), 0);

  EXPECT_EQ(kit::far_cstr(wd_name_by_id(kit::LMS_PLACE)), "North Field");
  EXPECT_EQ(wd_id_by_name(g.str("nORTH fIELD")), kit::LMS_PLACE);
  // Given without an id: one more than the highest so far.
  EXPECT_EQ(wd_id_by_name(g.str("Target Hill")), 42);
  EXPECT_EQ(wd_id_by_name(g.str("South Field")), 0);
  EXPECT_EQ(wd_name_by_id(43), 0u);

  const uint16_t a = wd_name_array();
  EXPECT_EQ(ds_rd16(LM_WD_NAME_ARRAY), a);
  const char* names[] = {"North Field", "Any Field", "Target Hill"};
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(kit::far_cstr(ds_rd32(static_cast<uint16_t>(a + 4 * i))), names[i]);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(a + 12)), 0u);
}

TEST_F(LmWorldPos, PositionInForceIsTheFirstPointOrMinusOne) {
  load_land();
  const kit::WpFile f = kit::lmw_land();
  const auto& base = f.objects[0].positions[0].points;
  const auto& t = f.objects[2].positions;
  const struct {
    int16_t object, by_id;
    uint16_t day;
    P3 want;
  } cases[] = {
      {kit::LMS_PLACE, 1, 99, NONE},  // before the first entry
      {kit::LMS_PLACE, 1, 100, p3(base[0])},
      {kit::LMS_PLACE, 1, 0xFFFF, p3(base[0])},
      {2, 0, 199, p3(t[0].points[0])},  // by ordinal
      {42, 1, 200, p3(t[1].points[0])},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object << " day " << c.day);
    EXPECT_EQ(position(c.object, c.day, c.by_id), c.want);
  }
  // The lookup makes the object current: its service list of one entry.
  position(41, 100);
  EXPECT_EQ(wd_list_length(), 1);

  // An object without positions has none on any day.
  kit::WpObject bare;
  bare.id = 7;
  bare.kinds = {{0, 1}};
  load_file(kit::worldpos_file({1, {bare}, {}}));
  for (const uint16_t day : {uint16_t{0}, uint16_t{100}, uint16_t{0xFFFF}}) EXPECT_EQ(position(7, day), NONE);
}

TEST_F(LmWorldPos, MidpointOfTheEntryInForceAndTheNextOne) {
  load(kit::lmw_file_name(kit::LMW_CARRIER, kit::LMC_AREA));
  EXPECT_EQ(mid(kit::LMS_PLACE, 99), NONE);
  EXPECT_EQ(mid(kit::LMS_PLACE, 105), (P3{15000, 0, 0}));
  EXPECT_EQ(mid(kit::LMS_PLACE, 110), (P3{25000, 0, 0}));
  EXPECT_EQ(mid(0, 120, 0), (P3{30000, 0, 0}));  // the last entry: its own point
  EXPECT_EQ(position(kit::LMS_PLACE, 119), (P3{20000, 0, 0}));

  // (a + b) >> 1 of the 32-bit sum, shifted arithmetically.
  kit::WpObject o;
  o.id = 3;
  o.positions = {{10, {{-3, 5, 0x7FFFFFFF}}}, {20, {{0, 6, 0x7FFFFFFF}}}};
  load_file(kit::worldpos_file({1, {o}, {}}));
  EXPECT_EQ(mid(3, 10), (P3{-2, 5, -1}));
}

TEST_F(LmWorldPos, KindsSidesAndServicesWithTheAnyValue) {
  load_land();
  const int16_t base = kit::LMS_PLACE;
  EXPECT_EQ(wd_kind(base, 0, 0, 1), 1);
  EXPECT_EQ(wd_kind(41, 0, 1, 1), 0);    // 99 with the any-rule: 0
  EXPECT_EQ(wd_kind(41, 0, 0, 1), -1);   // without: no kind
  EXPECT_EQ(wd_kind(42, 99, 1, 1), -1);  // none in force yet
  EXPECT_EQ(wd_kind(2, 100, 0, 0), 7);

  const struct {
    int16_t object;
    uint16_t day;
    int16_t side, want;
  } sides[] = {{base, 0, 1, 1}, {base, 0, 0, 0}, {41, 0, 0, 1}, {41, 0, 1, 1}, {42, 99, 0, 0}, {42, 100, 0, 1}};
  for (const auto& c : sides) {
    SCOPED_TRACE(testing::Message() << c.object << " side " << c.side);
    EXPECT_EQ(wd_side_matches(c.object, c.day, c.side, 1), c.want);
  }

  // Service A: the base, then the any-service field; B only the field.
  EXPECT_EQ(wd_find_for_service(100, kit::LMC_SERVICE_A, 0), base);
  EXPECT_EQ(wd_find_for_service(100, kit::LMC_SERVICE_A, 1), 41);
  EXPECT_EQ(wd_find_for_service(100, kit::LMC_SERVICE_A, 2), -1);
  EXPECT_EQ(wd_find_for_service(100, kit::LMC_SERVICE_B, 0), 41);
  EXPECT_EQ(wd_find_for_service(100, kit::LMC_SERVICE_B, 1), -1);

  // Values above 19 go through the service table: byte 16 s + v.
  kit::WpObject o;
  o.id = 9;
  o.services = {{0, 25}, {50, 4}};
  load_file(kit::worldpos_file({1, {o}, {}}));
  for (int16_t s = 0; s < 4; ++s) ds_wr8(static_cast<uint16_t>(LM_WD_SERVICE_TABLE + 16 * s + 25), s == 2 ? 1 : 0);
  for (int16_t s = 0; s < 4; ++s) EXPECT_EQ(wd_find_for_service(49, s, 0), s == 2 ? 9 : -1) << s;
  EXPECT_EQ(wd_find_for_service(50, 4, 0), 9);
  EXPECT_EQ(wd_find_for_service(50, 2, 0), -1);
}

TEST_F(LmWorldPos, AMissingObjectStopsWithTheAskingRoutinesLine) {
  load_land();
  const uint16_t out = g.str("123456789ab");
  EXPECT_EQ(kit::lm_stop_text([&] { wd_position(99, 0, out, 1); }), not_ported("wd_position", 604));
  EXPECT_EQ(kit::lm_stop_text([&] { wd_position_mid(3, 0, out, 0); }), not_ported("wd_position_mid", 676));
  EXPECT_EQ(kit::lm_stop_text([&] { wd_side_matches(-1, 0, 0, 0); }), not_ported("wd_side_matches", 759));
  EXPECT_EQ(kit::lm_stop_text([&] { wd_kind(0, 0, 0, 1); }), not_ported("wd_kind", 836));
  EXPECT_EQ(kit::lm_stop_text([&] { wd_record_id(3); }), not_ported("wd_record_id", 914));
  wd_close();
  EXPECT_EQ(kit::lm_stop_text([] { wd_list_length(); }),
            "wd_list_length: no current object (the assertion's line and module name are not ported)");
}

TEST_F(LmWorldPos, FilesWithoutObjectsOrWithoutHeaderOrMissing) {
  load_file(kit::worldpos_file({3, {}, {}, true, false, false}));
  EXPECT_EQ(wd_count(), 0);
  EXPECT_EQ(wd_points_per_pos(), 3);
  EXPECT_EQ(wd_find_for_service(0, 0, 0), -1);

  kit::write_lm_file(g, "KWPH5.KDT", kit::worldpos_file({1, {}, {}, false, true, true}));
  EXPECT_EQ(kit::lm_fatal_error_text([&] { load("KWPH5.KDT"); }), std::string(kit::LMW_NO_HEADER) + "\n");
  EXPECT_EQ(kit::lm_stop_text([&] { load("KWPM5.KDT"); }),
            "wd_load_database: assertion at line 316 for KDT\\KWPM5.KDT (the module name is not ported)");
}

TEST_F(LmWorldPos, NamesAreCutMergedAndNumberedAfterTheAnchor) {
  kit::plant_lm_worldpos_facts(50);
  kit::WpObject o;
  o.id = 3;
  const std::string longer(34, 'L');
  load_file(kit::worldpos_file({1,
                                {o},
                                {{3, "Harbour"},
                                 {0, "Ridge"},      // 51: after the anchor's 50
                                 {0, "HARBOUR"},    // known, no id: kept
                                 {60, "ridge"},     // known: its id becomes 60
                                 {0, ""},           // empty: skipped
                                 {0, longer},       // 61
                                 {0, "Cape"}}}));  // 62
  EXPECT_EQ(wd_id_by_name(g.str("harbour")), 3);
  EXPECT_EQ(wd_id_by_name(g.str("Ridge")), 60);
  EXPECT_EQ(kit::far_cstr(wd_name_by_id(61)), longer.substr(0, WD_NAME_MAX));
  EXPECT_EQ(wd_id_by_name(g.str("Cape")), 62);
  EXPECT_EQ(wd_name_by_id(51), 0u);

  // No names above the anchor's -5: the first number is 1.
  wd_close();
  kit::plant_lm_worldpos_facts(-5);
  load_file(kit::worldpos_file({1, {o}, {{0, "Cape"}}}));
  EXPECT_EQ(wd_id_by_name(g.str("CAPE")), 1);
}

TEST_F(LmWorldPos, DateStringsOfTheCurrentListHoldWholeLongDates) {
  kit::WpObject o;
  o.id = 5;
  const uint16_t d1 = kit::lm_cal_day(8, 30, 44), d2 = kit::lm_cal_day(4, 1, 42);
  o.services = {{d1, 1}, {d2, 2}};  // stored out of order: inserted by day
  load_file(kit::worldpos_file({1, {o}, {}}));
  ASSERT_EQ(wd_list_length(), 2);
  wd_date_strings();
  const uint16_t b = wd_date_strings();  // the first block freed, a new one made
  EXPECT_EQ(ds_rd16(LM_WD_DATE_STRINGS), b);
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string want[] = {upper(kit::LM_CAL_MONTH_NAMES[4]) + " 1, 1942",
                              upper(kit::LM_CAL_MONTH_NAMES[8]) + " 30, 1944"};
  for (uint16_t i = 0; i < 2; ++i)
    EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, ds_rd16(static_cast<uint16_t>(b + 2 * i)))), want[i]);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(b + 4)), 0);
  // Texts follow the pointers back to back, none cut.
  EXPECT_EQ(ds_rd16(b), static_cast<uint16_t>(b + 6));
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(b + 2)), static_cast<uint16_t>(b + 6 + want[0].size() + 1));
}

TEST_F(LmWorldPos, ClosingFreesEveryBlockAndTheState) {
  const HeapState before = heap_state();
  load_land();
  wd_name_array();
  const HeapState loaded = heap_state();
  EXPECT_NE(loaded, before);
  wd_close();
  EXPECT_EQ(heap_state(), before);
  EXPECT_EQ(wd_count(), 0);
  EXPECT_EQ(wd_points_per_pos(), 0);
  EXPECT_EQ(ds_rd32(LM_WD_CUR_OBJECT), 0u);
  EXPECT_EQ(ds_rd32(LM_WD_CUR_ENTRY), 0u);
  EXPECT_EQ(far_rd32(LM_WD_NAME_ANCHOR), 0u);
  EXPECT_EQ(wd_id_by_name(g.str("North Field")), 0);
  // Loading again first closes: the same blocks once more.
  load_land();
  load_land();
  wd_close();
  EXPECT_EQ(heap_state(), before);
}

// Damaged files are refused naming the file, never read past a chunk; a
// refused load leaves blocks that the next load frees.
TEST_F(LmWorldPos, DamagedFilesAreRefusedNamingTheFile) {
  const HeapState before = heap_state();
  kit::WpObject one;
  one.id = 4;
  one.positions = {{0, {{1, 2, 3}}}};
  one.kinds = {{0, 1}, {5, 2}};
  kit::Bytes objs = kit::wp_object_body({one});
  kit::Bytes count_high = objs;
  kit::put16(count_high, 0, 3);  // three objects of 12 bytes at least, 34 stored
  kit::Bytes list_high = objs;
  kit::put16(list_high, 2 + 2 + 2 + 14 + 2, 4);  // the kind list claims 16 of the 12 bytes left
  kit::Bytes cut = objs;
  cut.pop_back();
  const kit::Bytes names_no_end = {1, 0, 9, 0, 'A', 'B'};
  const kit::Bytes names_high = {5, 0, 9, 0, 'A', 0};
  const struct {
    const char* what;
    kit::Bytes file;
    const char* fault;
  } cases[] = {
      {"objects", kit::worldpos_file_raw(kit::wp_header_body(1), count_high, {}),
       "the object chunk counts 3, more than the object chunk holds"},
      {"list", kit::worldpos_file_raw(kit::wp_header_body(1), list_high, {}),
       "list 2 of object 4 counts 4, more than the object chunk holds"},
      {"cut", kit::worldpos_file_raw(kit::wp_header_body(1), cut, {}), "the object chunk ends early"},
      {"no end", kit::worldpos_file_raw(kit::wp_header_body(1), objs, names_no_end),
       "name 0 has no end in the name chunk"},
      {"names", kit::worldpos_file_raw(kit::wp_header_body(1), objs, names_high),
       "the name chunk counts 5, more than the name chunk holds"},
      {"P", kit::worldpos_file_raw(kit::wp_header_body(WD_MAX_POINTS + 1), objs, {}),
       "positions of 5462 points do not fit a block (at most 5461)"},
      {"P 0", kit::worldpos_file_raw(kit::wp_header_body(0), objs, {}), "list 0 of object 4 holds positions of no points"},
      {"header", kit::worldpos_file_raw({7}, objs, {}), "the header chunk ends early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::write_lm_file(g, "KWPD5.KDT", c.file);
    EXPECT_EQ(kit::lm_stop_text([&] { load("KWPD5.KDT"); }), std::string("wd_load_database: KDT\\KWPD5.KDT: ") + c.fault);
  }
  // The chunk file was closed each time; the blocks left go with the next load.
  load_file(kit::worldpos_file({1, {one}, {}}));
  EXPECT_EQ(wd_kind(4, 5, 0, 1), 2);
  wd_close();
  EXPECT_EQ(heap_state(), before);
}

}  // namespace

}  // namespace test_campaign_world_positions
