// The shell's data of the synthetic release that the whole-game legs
// share: the user's files (a roster, best careers, best missions) written
// into the game folder before the chain starts, and the campaign
// database's names, strings, generator tables and service table planted
// into the shell the runner started (their names live in its image).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"

namespace kit {

struct ReleaseShellData {
  LmGenTables gen = lm_gen_tables_pattern();
  Bytes roster;    // one pilot by default
  Bytes careers;   // one best career by default
  Bytes missions;  // two best missions by default
  std::vector<uint16_t> services = {4, 9, 0};  // the service table's ids
  std::string rank_prefix = "rank";            // the 42 rank names are prefix + k
  // Where the user's files lie: their kind folders by default; a release
  // with volumes keeps them in the game folder itself.
  std::array<std::string, 3> user_names;

  ReleaseShellData();
  // The user's files and the service table, before the chain starts.
  void write(const TempDir& dir) const;
  // The names the data load reads, the string and generator files and the
  // service table's name, into the running shell.
  void plant(LmGame& g) const;
  // The roster, best careers and best missions as written.
  std::vector<std::string> user_files() const;
};

// The pieces of it the legs with their own user's files use: the data
// load's file names, the string file (42 ranks named prefix + k) and the
// service table's name, into the running shell; the service table's file.
void plant_release_strings(LmGame& g, const std::string& rank_prefix);
void write_release_services(const TempDir& dir, const std::vector<uint16_t>& ids);

}  // namespace kit
