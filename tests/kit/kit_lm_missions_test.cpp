// Kit for the missions self-test: the game folder of the test's own
// preparation, the ready-made files and the folder comparison.
#include "kit/kit_lm_missions_test.h"

#include <fstream>
#include <iterator>

#include "campaign/dogfights.h"
#include "campaign/escorts.h"
#include "campaign/generator_tables.h"
#include "campaign/shell_data.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_kamikaze.h"
#include "kit/kit_lm_patrols.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_lm_targets.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_mains.h"
#include "kit/kit_maths.h"

namespace kit {

namespace {

constexpr char LMMT_STRINGS[] = "KSTR";
constexpr char LMMT_SERVICE_TABLE[] = "KSVC";
// Length of the control record, then the offsets in it of the installed modules byte and the
// latest module byte, both taken from the mini campaign.
constexpr size_t LMMT_CONTROL_BYTES = 37, LMMT_CONTROL_MODULES = 4, LMMT_CONTROL_LATEST = 5;
constexpr int LMMT_RANK_NAMES = 42;
// Header byte that tells the three ready-made files apart.
constexpr size_t LMMT_HEADER_MARK = 89;

// Four quick-mission records of every type 1-9 for both services in both
// modules: the set-up draws the record among four places.
std::string lmmt_quick_file() {
  // Four blocks are written though just the two services' blocks are filled. Each of these gets 9
  // x 4 = 36 records, so whichever of a type's four places is drawn, the record has that type.
  std::vector<std::vector<QuickRec>> blocks(4);
  for (int16_t t = 1; t <= 9; ++t) {
    for (int i = 0; i < 4; ++i) {
      blocks[static_cast<size_t>(LMC_SERVICE_A)].push_back({t, LMQM_SQ_A_FIGHTERS, lmqm_day()});
      blocks[static_cast<size_t>(LMC_SERVICE_B)].push_back({t, LMQM_SQ_B_FIGHTERS, lmqm_day()});
    }
  }
  return quick_mission_file(blocks);
}

// The duel's altitude bands: band b at 1000 x (b + 1).
void lmmt_plant_bands() {
  // Only the first dword differs from band to band, from 1000 in band 0 to 5000 in band 4. The
  // dword at +4 is the same in all five.
  for (uint16_t b = 0; b < 5; ++b) {
    ds_wr32(static_cast<uint16_t>(LM_DUEL_BANDS + DUEL_BAND_BYTES * b), 1000u * (b + 1u));
    ds_wr32(static_cast<uint16_t>(LM_DUEL_BANDS + DUEL_BAND_BYTES * b + 4), 0x7777);
  }
}

// Flight-plan templates of every script set (groups 11-21, one per
// header type 0-10): sixteen lines each, over the writer kit's.
void lmmt_plant_plan_templates(const LmGame& g) {
  auto groups = sw_templates();
  // The last group written is 11 + 10 = 21, so the table needs at least 22 groups. Groups below 11
  // keep the writer kit's texts.
  if (groups.size() < 22) groups.resize(22);
  for (size_t type = 0; type <= 10; ++type) {
    std::vector<std::string> lines;
    for (int i = 0; i < 16; ++i) lines.push_back("Step " + std::to_string(i) + " %d");
    groups[11 + type] = lines;
  }
  // This plants the same name and extension places as the script writer's kit, so it must run
  // after plant_script_writer or its templates would be replaced.
  lm_plant_data_file(g, SW_PLAN_BASE_AT, SW_PLAN_EXT_AT, "FPLAN", "DAT", lm_string_table(groups));
}

// Binary mode keeps line ends and control bytes as stored, which the byte-wise comparison needs. A
// file that cannot be opened reads as an empty string.
std::string lmmt_read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The raid weights come last, so no other call here can override them. They change role entries
// the mini campaign already has and add none.
void add_missions_test(MiniCampaign& mc) {
  add_quick_missions(mc);
  add_bases(mc);
  add_targets(mc);
  add_kamikaze(mc, lmk_kamikaze_types());
  add_patrol_raids(mc);
}

// The ace files are written before lmqm_prepare opens the generator's tables. The quick-mission
// files and plan templates follow the kits that prepare the same places, because the later write
// is the one that stands.
void missions_test_prepare(LmGame& g, const MiniCampaign& mc) {
  // Two duel aces of service A in module 0 alone, so that every id below
  // the ace count has a record, both posted at the posting table's entry
  // (station 0, aircraft 0) on their duel day: an ace posted nowhere leaves
  // the duel without an area.
  const auto a = static_cast<uint8_t>(LMC_SERVICE_A);
  // The postings below are dated {0, 1, 42}, earlier in the same year than this duel date, so they
  // are already in force on the duel day.
  const LmcDate duel = {6, 1, 42};
  std::vector<AceEntry> aces(2);
  aces[0] = {"ACE ONE", "ONE", -1, 10, a, LMQM_FIGHTER2, duel, {{{0, 1, 42}, 1, 0}}, "Bio", "Duel"};
  aces[1] = {"ACE TWO", "TWO", -1, 12, a, LMQM_FIGHTER, duel, {{{0, 1, 42}, 1, 0}}, "Bio", "Duel"};
  g.dir().write(lmc_loose_path(lmc_file_name(LMA_ACE, 0)), ace_module_file(aces));
  g.dir().write(lmc_loose_path(lmc_file_name(LMA_ACETXT, 0)), acetxt_module_file(aces));
  std::error_code ec;
  // Module 2's ace files go, which leaves module 0 as the one source of aces. The error code keeps
  // a failed removal from throwing.
  for (const char* base : {LMA_ACE, LMA_ACETXT})
    std::filesystem::remove(g.dir().path() / lmc_loose_path(lmc_file_name(base, 2)), ec);
  g.dir().write(lmc_loose_path(lma_ace_file_name()), ace_file(LMA_SPARE_COUNT, {{0, LMQM_FIGHTER}}));

  plant_lm_data_file_names(g.dir());
  lmqm_prepare(g);
  plant_script_writer(g);
  plant_lm_ready();
  plant_maths_tables(PROG_LM);
  lmmt_plant_bands();
  // Both modules get the same full file, so a mission type finds its records whichever module is
  // drawn.
  for (const int k : {0, 2}) lmqm_write_quick_file(g, k, lmmt_quick_file());
  lmmt_plant_plan_templates(g);
  // Classes 0 to 3 get 11000, 12000, 13000 and 14000, so an altitude read back shows which class
  // it came from.
  for (uint16_t c = 0; c < 4; ++c)
    ds_wr32(static_cast<uint16_t>(LM_CLASS_ALTITUDES + 4 * c), static_cast<uint32_t>(LMK_CLASS_ALT + 1000 * c));
  for (uint16_t i = 0; i < 2; ++i)
    ds_wr16(static_cast<uint16_t>(LM_ESCT_ENEMY_WEIGHTS + 2 * i), LMK_ESCORT_ENEMY_WEIGHTS[i]);

  // The rank names must form group 3 of the string file, so three short groups precede them. Their
  // texts run from rank0 to rank41, each naming its own index.
  std::vector<std::string> ranks;
  for (int k = 0; k < LMMT_RANK_NAMES; ++k) ranks.push_back("rank" + std::to_string(k));
  lm_plant_data_file(g, LM_STRING_FILE_BASE, LM_STRING_FILE_EXT, LMMT_STRINGS, LMC_EXT,
                     lm_string_table({{"a"}, {"b"}, {"kept0", "kept1", "kept2"}, ranks}));

  // The NUL is added by hand because a std::string built from a literal does not count the
  // terminator in its length.
  g.put(LM_SERVICE_TABLE_BASE, std::string(LMMT_SERVICE_TABLE) + '\0');
  g.put(LM_SERVICE_TABLE_EXT, std::string(LMC_EXT) + '\0');
  // Each record is a single service word and there are no texts, so the file is 4 + 2 + 4 = 10
  // bytes. The count must agree with the number of services pushed.
  LmModuleFile services;
  services.count = LMMT_SERVICES;
  for (const int8_t s : {LMC_SERVICE_A, LMC_SERVICE_B}) push16(services.records, static_cast<uint16_t>(s));
  write_lm_module(g.dir(), LMMT_SERVICE_TABLE, LMC_EXT, 0, services.bytes());

  // Everything but the two module bytes stays zero.
  std::string control(LMMT_CONTROL_BYTES, '\0');
  control[LMMT_CONTROL_MODULES] = static_cast<char>(mc.installed);
  control[LMMT_CONTROL_LATEST] = static_cast<char>(mc.latest);
  g.dir().write(MAINS_CTRL_FILE, control);

  put_file(g.dir(), LMK_ROSTER_FILE, roster_file(sample_roster({{1, 2}})));
  put_file(g.dir(), LMK_CAREERS_FILE, best_list_file(1, {pilot_bytes(sample_pilot(5))}));
  put_file(g.dir(), LMK_MISSIONS_FILE, best_list_file(1, {best_mission_bytes(sample_best_mission(0))}));
}

// All three start from the same sample and differ in the marked byte alone, so a file loaded or
// copied under the wrong name still shows up in a comparison.
std::vector<std::pair<std::string, Bytes>> lmmt_ready_files() {
  std::vector<std::pair<std::string, Bytes>> files;
  const std::pair<const char*, uint8_t> names[] = {{"MISS0.DAT", 1}, {"MISS7.DAT", 2}, {"TRN2.DAT", 3}};
  for (const auto& [name, mark] : names) {
    ReadyMission m = ready_sample();
    m.header[LMMT_HEADER_MARK] = mark;
    files.emplace_back(name, ready_bytes(m));
  }
  return files;
}

void put_lmmt_ready_files(const LmGame& g) {
  for (const auto& [name, bytes] : lmmt_ready_files()) put_file(g.dir(), name, bytes);
}

// Subfolders are neither listed nor entered. A folder that cannot be opened gives an empty map,
// the same as an empty folder.
std::map<std::string, std::string> folder_files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) files[e.path().filename().string()] = lmmt_read(e.path());
  return files;
}

// The first pass finds names missing from b and differing bytes, the second names that only b has.
// The maps are sorted, so the result is the first in name order within a pass, and a name only in
// b is reported only when all of a's files match.
std::string folder_difference(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto fa = folder_files(a), fb = folder_files(b);
  for (const auto& [name, bytes] : fa) {
    const auto it = fb.find(name);
    if (it == fb.end()) return name + " only in " + a.string();
    if (it->second != bytes) return name + " differs";
  }
  for (const auto& [name, bytes] : fb)
    if (fa.count(name) == 0) return name + " only in " + b.string();
  return "";
}

}  // namespace kit
