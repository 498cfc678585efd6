// The shell's data load and save as the DOS layer reaches them: every file
// in its turn (each step broken in turn stops the walk there, the steps
// before it done and the ones after it not), the string steps' kept copies,
// and the service list with its bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/shell_data.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_mains.h"

namespace test_campaign_shell_data {

namespace {

using kit::Bytes;

constexpr uint16_t ROSTER_COUNT_AT = 0x4A18, CAREERS_COUNT_AT = 0x4341, MISSIONS_COUNT_AT = 0x433F;
constexpr uint16_t SERVICE_IDS_AT = 0x49CE, KEPT_GROUP2_AT = 0x5796, RANK_NAMES_AT = 0x57A2;
constexpr uint16_t STRINGS_LOADED_AT = 0x1DC1, TIME_WEIGHTS_AT = 0x671E;
constexpr uint16_t STRING_BASE_AT = 0x0C93, STRING_EXT_AT = 0x0C9C, GEN_BASE_AT = 0x22CE, GEN_EXT_AT = 0x22D5;
constexpr uint16_t SERVICE_BASE_AT = 0x0BEC, SERVICE_EXT_AT = 0x0BF4;

// A service table module of raw u16 records.
kit::LmModuleFile service_module(const std::vector<uint16_t>& ids) {
  kit::LmModuleFile f;
  f.count = static_cast<uint16_t>(ids.size());
  Bytes b;
  for (uint16_t id : ids) kit::push16(b, id);
  f.records.assign(b.begin(), b.end());
  return f;
}

// Every file of the load in the game folder.
struct Files {
  kit::LmGame g;
  kit::LmGenTables gen = kit::lm_gen_tables_pattern();
  uint16_t ctrl = g.mains().ctrl();
  Files() {
    kit::plant_lm_data_file_names(g.dir());
    kit::plant_lm_string_modes(g);
    std::vector<std::string> ranks;
    for (int k = 0; k < 42; ++k) ranks.push_back("rank" + std::to_string(k));
    kit::lm_plant_data_file(g, STRING_BASE_AT, STRING_EXT_AT, "STR", "DAT",
                            kit::lm_string_table({{"a"}, {"b"}, {"kept0", "kept1", "kept2", "more"}, ranks}));
    kit::lm_plant_data_file(g, GEN_BASE_AT, GEN_EXT_AT, "GEN", "DAT", kit::lm_gen_tables_file(gen));
    g.put(SERVICE_BASE_AT, std::string("SVC", 4));
    g.put(SERVICE_EXT_AT, std::string("DAT", 4));
    kit::write_lm_module(g.dir(), "SVC", "DAT", 0, service_module({4, 9, 0}).bytes());
    std::string control;
    for (int i = 0; i < 37; ++i) control += static_cast<char>(0x10 + 3 * i);
    g.dir().write(kit::MAINS_CTRL_FILE, control);
    kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, kit::roster_file(kit::sample_roster({{1, 2}})));
    kit::put_file(g.dir(), kit::LMK_CAREERS_FILE, kit::best_list_file(1, {kit::pilot_bytes(kit::sample_pilot(5))}));
    kit::put_file(g.dir(), kit::LMK_MISSIONS_FILE,
                  kit::best_list_file(2, {kit::best_mission_bytes(kit::sample_best_mission(0)),
                                          kit::best_mission_bytes(kit::sample_best_mission(1))}));
  }
  // Marks every place a step fills.
  void sentinels() const {
    ds_wr16(ROSTER_COUNT_AT, 9);
    ds_wr8(ctrl, 0xEE);
    ds_wr32(KEPT_GROUP2_AT, 0xDEADBEEF);
    ds_wr16(TIME_WEIGHTS_AT, 0xEEEE);
    ds_wr16(SERVICE_IDS_AT, 0xEEEE);
    ds_wr16(CAREERS_COUNT_AT, 7);
    ds_wr16(MISSIONS_COUNT_AT, 7);
  }
  // Which steps have run, in the load's order.
  std::vector<bool> done() const {
    return {ds_rd16(ROSTER_COUNT_AT) == 1,       ds_rd8(ctrl) == 0x10,
            ds_rd32(KEPT_GROUP2_AT) != 0xDEADBEEF, ds_rd16(TIME_WEIGHTS_AT) == gen.time[0],
            ds_rd16(SERVICE_IDS_AT) == 4,        ds_rd16(CAREERS_COUNT_AT) == 1,
            ds_rd16(MISSIONS_COUNT_AT) == 2};
  }
};

}  // namespace

TEST(ShellDataLoad, TheDosLayersCallLoadsEveryFile) {
  Files f;
  f.sentinels();
  shell_data_load();  // the DOS layer's dispatcher
  EXPECT_EQ(f.done(), std::vector<bool>(7, true));
  EXPECT_EQ(kit::roster_in_mem(), kit::sample_roster({{1, 2}}).pilots);
  EXPECT_EQ(kit::event_block_in_mem(2), (Bytes{1, 2}));
  // The string file is freed after its kept copies are made.
  EXPECT_EQ(ds_rd8(STRINGS_LOADED_AT), 0);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(kit::far_cstr(ds_rd32(static_cast<uint16_t>(KEPT_GROUP2_AT + 4 * k))), "kept" + std::to_string(k));
  EXPECT_EQ(kit::far_cstr(ds_rd32(static_cast<uint16_t>(RANK_NAMES_AT + 4 * 41))), "rank41");
  // Service list: the table's ids, the rest -1.
  std::vector<uint16_t> ids;
  for (int i = 0; i < 11; ++i) ids.push_back(ds_rd16(static_cast<uint16_t>(SERVICE_IDS_AT + 2 * i)));
  EXPECT_EQ(ids, (std::vector<uint16_t>{4, 9, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(kit::best_careers_in_mem(), std::vector<kit::LmPilot>{kit::sample_pilot(5)});
  EXPECT_EQ(kit::best_missions_in_mem().size(), 2u);
}

TEST(ShellDataLoad, EachStepBrokenStopsTheWalkThere) {
  struct Case {
    const char* what;
    void (*brk)(const Files&);
    size_t step;  // the broken step: those before it done, none after
  } cases[] = {
      {"roster", [](const Files& f) { kit::put_file(f.g.dir(), kit::LMK_ROSTER_FILE, {14, 0}); }, 0},
      {"control", [](const Files& f) { std::filesystem::remove(f.g.dir().path() / kit::MAINS_CTRL_FILE); }, 1},
      {"strings", [](const Files& f) { std::filesystem::remove(f.g.dir().path() / "DAT/STR.DAT"); }, 2},
      {"generator tables", [](const Files& f) { std::filesystem::remove(f.g.dir().path() / "DAT/GEN.DAT"); }, 3},
      {"services",
       [](const Files& f) {
         kit::write_lm_module(f.g.dir(), "SVC", "DAT", 0, service_module(std::vector<uint16_t>(12, 1)).bytes());
       },
       4},
  };
  for (const Case& c : cases) {
    Files f;
    c.brk(f);
    f.sentinels();
    EXPECT_TRUE(kit::lm_stop([] { lm_shell_data_load(); }).stopped()) << c.what;
    const std::vector<bool> done = f.done();
    for (size_t k = 0; k < done.size(); ++k) EXPECT_EQ(done[k], k < c.step) << c.what << " step " << k;
  }
}

TEST(ServiceLoad, MoreThanElevenServicesAreRefusedNamingTheFile) {
  Files f;
  kit::write_lm_module(f.g.dir(), "SVC", "DAT", 0, service_module(std::vector<uint16_t>(12, 1)).bytes());
  EXPECT_EQ(kit::lm_stop_text([] { service_load(); }), "The service table DAT\\SVC.DAT holds 12 services, more than 11");
  kit::write_lm_module(f.g.dir(), "SVC", "DAT", 0, service_module(std::vector<uint16_t>(11, 3)).bytes());
  service_load();
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(SERVICE_IDS_AT + 20)), 3);
}

TEST(ShellDataSave, EachFileInItsTurn) {
  // Files of the save in order; a folder in the way of step k stops the
  // save there.
  const char* files[] = {kit::LMK_ROSTER_FILE, kit::MAINS_CTRL_FILE, kit::LMK_CAREERS_FILE, kit::LMK_MISSIONS_FILE};
  const char* blocks[] = {"DAT/ROSTER.DA$", kit::MAINS_CTRL_FILE, "DAT/BESTC.DA$", "DAT/BESTM.DA$"};
  for (size_t broken = 0; broken <= 4; ++broken) {
    kit::LmGame g;
    kit::plant_lm_data_file_names(g.dir());
    kit::put_roster_in_mem(kit::sample_roster({{3}}));
    kit::put_best_careers_in_mem({kit::sample_pilot(1)});
    kit::put_best_missions_in_mem({kit::sample_best_mission(2)});
    if (broken < 4) std::filesystem::create_directories(g.dir().path() / blocks[broken]);
    const kit::LmStop s = kit::lm_stop([] { shell_data_save(); });
    EXPECT_EQ(s.stopped(), broken < 4) << broken;
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(kit::has_file(g.dir(), files[k]), k < broken) << "broken " << broken << " file " << files[k];
  }
}

}  // namespace test_campaign_shell_data
