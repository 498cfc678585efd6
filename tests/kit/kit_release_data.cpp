// The shell's data of the synthetic release (see kit_release_data.h).
#include "kit/kit_release_data.h"

#include "campaign/generator_tables.h"
#include "campaign/shell_data.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"

namespace kit {

// Builds the shell's data as ready file bytes and hands it over in two ways: write puts the user's
// files and the service table into a folder, while plant puts names, strings and generator tables
// into the running shell. The constructor pairs each user's file by position with user_names, and
// write and user_files keep that order. The two free functions do the string and service parts for
// callers that bring their own user's files.
ReleaseShellData::ReleaseShellData()
    : roster(roster_file(sample_roster({{1, 2}}))),
      careers(best_list_file(1, {pilot_bytes(sample_pilot(5))})),
      missions(best_list_file(2, {best_mission_bytes(sample_best_mission(0)),
                                  best_mission_bytes(sample_best_mission(1))})),
      user_names{LMK_ROSTER_FILE, LMK_CAREERS_FILE, LMK_MISSIONS_FILE} {}

void ReleaseShellData::write(const TempDir& dir) const {
  put_file(dir, user_names[0], roster);
  put_file(dir, user_names[1], careers);
  put_file(dir, user_names[2], missions);
  write_release_services(dir, services);
}

void ReleaseShellData::plant(LmGame& g) const {
  plant_release_strings(g, rank_prefix);
  lm_plant_data_file(g, LM_GT_BASE, LM_GT_EXT, "GEN", "DAT", lm_gen_tables_file(gen));
}

std::vector<std::string> ReleaseShellData::user_files() const {
  return {std::string(roster.begin(), roster.end()), std::string(careers.begin(), careers.end()),
          std::string(missions.begin(), missions.end())};
}

void plant_release_strings(LmGame& g, const std::string& rank_prefix) {
  plant_lm_data_file_names(g.dir());
  plant_lm_string_modes(g);
  std::vector<std::string> ranks;
  for (int k = 0; k < 42; ++k) ranks.push_back(rank_prefix + std::to_string(k));
  lm_plant_data_file(g, LM_STRING_FILE_BASE, LM_STRING_FILE_EXT, "STR", "DAT",
                     lm_string_table({{"a"}, {"b"}, {"kept0", "kept1", "kept2", "more"}, ranks}));
  // Length 4 takes in the literal's closing zero. Name and extension must match the file
  // write_release_services makes.
  g.put(LM_SERVICE_TABLE_BASE, std::string("SVC", 4));
  g.put(LM_SERVICE_TABLE_EXT, std::string("DAT", 4));
}

void write_release_services(const TempDir& dir, const std::vector<uint16_t>& ids) {
  LmModuleFile table;
  table.count = static_cast<uint16_t>(ids.size());
  Bytes words;
  // Each id becomes one 16-bit word: the default {4, 9, 0} gives count 3.
  for (const uint16_t id : ids) push16(words, id);
  table.records.assign(words.begin(), words.end());
  write_lm_module(dir, "SVC", "DAT", 0, table.bytes());
}

}  // namespace kit
