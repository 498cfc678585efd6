// Fuzz target: the game-data tables read through list callbacks. The first
// input byte picks the kind (its value modulo the number of kinds:
// ordnance, aces, squadrons, ships); the rest goes to the kind's function
// (fuzz/game_tables.h), which makes it the module file of its table with
// fuzz_game_tables_file, loads the table and walks every accessor.
//
// This file supplies what the shell's other parts would: an in-memory game
// folder, the near and far heaps (every block kept, so a read or a pointer
// can be checked against them), the code-pointer table, and the shell's
// stops (an assertion report throws; host_fatal throws while the kind
// runs). A load either stops with a report of the tables, the stream, the
// lists or the heaps, or a fatal report naming the file, or loads; every
// file is closed afterwards.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/data_files.h"
#include "campaign/far_list.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/value_io.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/rtl_time.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "game_tables.h"
#include "shell_files.h"
#include "shell_tables.h"

using namespace shellfiles;
using namespace shelltables;

// ---- What the kinds use ------------------------------------------------------------
void fuzz_game_tables_file(const uint8_t* data, size_t n) {
  pending.assign(data, data + n);
  has_pending = true;
}

void fuzz_game_tables_named_file(const std::string& name, const std::string& bytes) {
  files[name].assign(bytes.begin(), bytes.end());
}

bool fuzz_game_tables_in_block(far_ptr p, uint32_t n) { return in_block(far_lin(p), n == 0 ? 1 : n); }

// ---- What the shell's other parts would supply ---------------------------------
// The tables draw from the generator but never seed it from the clock.
int32_t rtl_time(uint16_t) {
  fuzz_check(false, "the clock is not read");
  return 0;
}

// The aircraft-type table comes along for the loadout choice's class
// lookup; its too-many-ids report names the file, its pick-list names are
// not walked here.
std::string dos_path_copy(uint16_t near_path) {
  std::string s;
  for (uint16_t a = near_path; ds_rd8(a) != 0 && s.size() < 200; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}
far_ptr strpool_copy(far_ptr) {
  fuzz_check(false, "the aircraft pick lists are not walked");
  return 0;
}

// ---- The target -------------------------------------------------------------------
namespace {

void enter() {
  cur_dgroup = DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(DGROUP, 0), 0x10000), 0, 0x10000);
  const uint32_t slots[6] = {FA_LOAD_ONE_NEAR, FA_LOAD_ONE_FAR, FA_LOAD_FAIL,
                             FA_LOAD_ALL_NEAR, FA_LOAD_ALL_FAR, FA_LOAD_FAIL};
  for (int i = 0; i < 6; ++i) ds_wr32(static_cast<uint16_t>(LM_TABLE_LOADERS + 4 * i), codeptr_far(slots[i]));
  for (uint16_t at = LM_TABLE_MODES; at + 3 <= LM_TABLE_MODES_END; at = static_cast<uint16_t>(at + 3))
    ds_wr16(at, 'r' | 'b' << 8);
  ds_wr16(LM_EMD_MODE, 'r' | 'b' << 8);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  reset();
  reset_heaps();
}

bool a_report(const refused& r) {
  return r.module == LM_MOD_EXTENS || r.module == LM_MOD_STREAM || r.module == LM_MOD_LISTS ||
         r.module == LM_MOD_XMEM || r.module == LM_MOD_DATAFILE;
}

using kind_fn = void (*)(const uint8_t*, size_t);
constexpr kind_fn KINDS[] = {fuzz_game_tables_ordnance, fuzz_game_tables_aces, fuzz_game_tables_squadrons,
                             fuzz_game_tables_ships};
constexpr size_t KIND_COUNT = sizeof KINDS / sizeof KINDS[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  enter();
  fuzz_fatal_throws = true;
  try {
    KINDS[data[0] % KIND_COUNT](data + 1, size - 1);
  } catch (const refused& r) {
    fuzz_check(a_report(r), "a report of the tables, the stream, the lists, the heaps or the data files");
  } catch (const fuzz_fatal& f) {
    // A report names the file (the kinds' extension is DAT), or is an
    // assertion whose module text is not ported, or says what is not in
    // force on a day.
    fuzz_check(f.message.find(".DAT") != std::string::npos || f.message.find("not ported") != std::string::npos ||
                   f.message.find("in force") != std::string::npos,
               "a fatal report names a file or a routine");
  }
  fuzz_fatal_throws = false;
  opened.clear();
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  // Each kind writes its seeds without the selector byte; they are
  // rewritten here with it.
  const std::string tmp = dir + "/.kind";
  const auto kinds = {std::pair{0, &fuzz_game_tables_ordnance_seeds}, std::pair{1, &fuzz_game_tables_aces_seeds},
                      std::pair{2, &fuzz_game_tables_squadrons_seeds}, std::pair{3, &fuzz_game_tables_ships_seeds}};
  for (const auto& [k, seeds] : kinds) {
    std::filesystem::create_directories(tmp);
    seeds(tmp);
    for (const auto& e : std::filesystem::directory_iterator(tmp)) {
      std::FILE* f = std::fopen(e.path().c_str(), "rb");
      std::string bytes;
      for (int c; f && (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
      if (f) std::fclose(f);
      fuzz_write_seed(dir, e.path().filename().string(), std::string(1, static_cast<char>(k)), bytes);
    }
    std::filesystem::remove_all(tmp);
  }
}
