// The attack data file: the tables on the near heap, the area record, the
// table entry of a target; refused files and areas.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/kit_chunk.h"
#include "kit/kit_mission_files.h"
#include "sim/attack_data.h"
#include "sim/brain_class.h"
#include "sim/misc_types.h"

namespace test_sim_attack_data {

namespace {

using kit::AttackEntry;
using kit::AttackTable;

// Writes a small ATTACK.DAT and checks what the loaders make of it. The fixture plants the class
// descriptors first; a test then adjusts the areas or tables, calls write() and runs g_attack_init
// or g_attack_area_load, so a later change to the vectors needs another write(). Results are read
// back as bytes and words of the data segment, and loads meant to fail go through g.run, which
// hands back the stop for inspection.
struct AttackData : ::testing::Test {
  kit::MissionGame g;
  std::vector<std::array<uint8_t, 26>> areas = std::vector<std::array<uint8_t, 26>>(20);
  std::vector<AttackTable> tables = {
      {{{.cls = 1, .name = 4, .value = 100}, {.cls = 2, .name = 5, .value = 250}}},
      {{{.cls = 2, .name = 6, .value = 900}}},
  };

  AttackData() {
    // Seven descriptors of 20 bytes with their list.
    std::vector<uint8_t> list;
    for (int i = 0; i < 7; ++i) {
      const uint16_t d = g.f().plant(std::vector<uint8_t>(20, 0));
      // Low byte first, so that each pair reads back as one 16-bit near address.
      list.push_back(static_cast<uint8_t>(d));
      list.push_back(static_cast<uint8_t>(d >> 8));
    }
    for (size_t i = 0; i < list.size(); ++i) ds_wr8(static_cast<uint16_t>(KV_ATTACK_CLASSES + i), list[i]);
    // Starting from 0 gives the count its meaning: 7 after a good load, still 0 after a refused
    // one.
    ds_wr16(KV_CLASS_COUNT, 0);
    ds_wr16(KV_CLASS_SCRATCH, 0);
  }
  // The default -1 announces the real number of tables. Another value is announced instead: 3
  // promises one table more than the two present.
  void write(int announced = -1) { g.write("ATTACK.DAT", kit::attack_file(areas, tables, announced)); }
};

TEST_F(AttackData, InitReadsTheTablesAndRegistersTheStates) {
  write();
  g_attack_init();
  ASSERT_EQ(ds_rd16(KV_ATTACK_ROW_COUNT), 2);
  const uint16_t rows = ds_rd16(KV_ATTACK_ROWS);
  EXPECT_EQ(ds_rd16(rows), 2);
  // A row takes 4 bytes, an entry count and the near address of the entries, so table 1 starts at
  // rows + 4. An entry also takes 4 bytes, class, name and value word, so e0 + 4 is the second
  // one.
  const uint16_t e0 = ds_rd16(rows + 2);
  EXPECT_EQ(ds_rd8(e0 + 4), 2);
  EXPECT_EQ(ds_rd8(e0 + 5), 5);
  EXPECT_EQ(ds_rd16(e0 + 6), 250);
  EXPECT_EQ(ds_rd16(rows + 4), 1);
  EXPECT_EQ(ds_rd16(ds_rd16(rows + 6) + 2), 900);
  EXPECT_EQ(ds_rd16(KV_CLASS_COUNT), 7);
}

TEST_F(AttackData, RefusedTables) {
  struct Case {
    const char* name;
    std::function<void(AttackData&)> change;
    const char* refusal;
  };
  // 520 bytes are exactly 20 areas of 26, so that file ends where the table count should stand.
  // Refusals number the tables from 0.
  const Case cases[] = {
      {"no table count", [](AttackData& t) { t.g.write("ATTACK.DAT", std::string(520, '\0')); }, "no table count after the 20 area records"},
      {"N past the file", [](AttackData& t) { t.write(3); }, "table 2 of 3: no entry count"},
      {"N negative", [](AttackData& t) { t.write(0xFFFF); }, "table count -1 outside"},
      {"m past the file", [](AttackData& t) { t.tables[1].announced = 2; t.write(); }, "table 1: 2 entries past the end of the file"},
  };
  for (const Case& c : cases) {
    AttackData& t = *this;
    // A case may leave its change in the tables, so each starts from the valid pair.
    tables = {{{{.cls = 1, .name = 4, .value = 100}, {.cls = 2, .name = 5, .value = 250}}}, {{{.cls = 2, .name = 6, .value = 900}}}};
    c.change(t);
    const kit::Stop s = g.run([] { g_attack_init(); });
    EXPECT_NE(s.fatal.find(c.refusal), std::string::npos) << c.name << ": " << s.fatal;
    EXPECT_NE(s.fatal.find("ATTACK.DAT"), std::string::npos) << c.name;
    EXPECT_EQ(ds_rd16(KV_CLASS_COUNT), 0) << c.name;
  }
}

TEST_F(AttackData, AreaRecordAndItsLimits) {
  areas[0][0] = 11;
  areas[19][25] = 0x93;
  areas[19][0] = 7;
  write();
  // Areas are numbered from 1: 20 is areas[19], and byte 25 is the last of its record.
  g_attack_area_load(20);
  EXPECT_EQ(ds_rd8(KV_ATTACK_AREA), 7);
  EXPECT_EQ(ds_rd8(KV_ATTACK_AREA + 25), 0x93);
  g_attack_area_load(1);
  EXPECT_EQ(ds_rd8(KV_ATTACK_AREA), 11);
  for (const int16_t n : std::vector<int16_t>{0, 21, -1}) {
    const kit::Stop s = g.run([n] { g_attack_area_load(n); });
    EXPECT_NE(s.fatal.find("outside 1..20"), std::string::npos) << n;
  }
  std::filesystem::remove(g.f().dir().path() / "ATTACK.DAT");
  // A missing file ends with exit code 0 and a console message, unlike the fatal refusal of a bad
  // area number.
  const kit::Stop s = g.run([] { g_attack_area_load(3); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_NE(s.console.find(":1182 "), std::string::npos) << s.console;
}

TEST_F(AttackData, TargetEntry) {
  // Area bytes: type 1 -> table 0, type 2 -> table 1, type 3 no target,
  // type 4 -> table 5 (no such table).
  areas[2][1] = 0;
  areas[2][2] = 1;
  areas[2][3] = 0x80;
  areas[2][4] = 5;
  write();
  g_attack_init();
  g_attack_area_load(3);
  // Misc types 0..2 of classes 1, 2 and 3.
  g.write("AR3.SHP", kit::chunk_file({kit::chunk_leaf(kit::MISC_TAG, kit::misc_type_chunk({{1, 0}, {2, 0}, {3, 0}}))}));
  g.write("AR3.DAT", kit::misc_data_file("x", {}));
  misctbl_load(g.f().str("AR3"));
  const uint16_t rows = ds_rd16(KV_ATTACK_ROWS);
  const uint16_t t0 = ds_rd16(rows + 2), t1 = ds_rd16(rows + 6);
  struct Case {
    uint16_t obj_type;
    uint16_t misc;
    uint16_t want;
  };
  // Type 0x2001 finds the same entry as type 1. Type 2 with misc 0 gives 0 because table 1 lists
  // only class 2, and type 26 lies past the area's bytes 0..25.
  const Case cases[] = {
      {1, 0, t0}, {1, 1, static_cast<uint16_t>(t0 + 4)}, {0x2001, 1, static_cast<uint16_t>(t0 + 4)},
      {2, 1, t1}, {2, 0, 0}, {1, 2, 0}, {3, 0, 0}, {4, 0, 0}, {26, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> obj(20, 0), copy(22, 0);
    obj[2] = static_cast<uint8_t>(c.obj_type);
    obj[3] = static_cast<uint8_t>(c.obj_type >> 8);
    copy[2] = static_cast<uint8_t>(c.misc);
    const uint16_t o = g.f().plant(obj), cp = g.f().plant(copy);
    // The reference is a far pointer to the object, offset before segment, then a zero word; the
    // type is reached through it, the misc type through the copy.
    const uint16_t ref = g.f().plant({static_cast<uint8_t>(o), static_cast<uint8_t>(o >> 8), static_cast<uint8_t>(cur_dgroup),
                                      static_cast<uint8_t>(cur_dgroup >> 8), 0, 0});
    EXPECT_EQ(target_entry(make_far(cur_dgroup, cp), make_far(cur_dgroup, ref)), c.want) << c.obj_type << " " << c.misc;
  }
  misctbl_free();
}

}  // namespace

}  // namespace test_sim_attack_data
