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

namespace {

constexpr uint16_t DGROUP = 0x5000;
constexpr uint16_t NEAR_FROM = 0x8000, NEAR_TO = 0xF000;
constexpr uint32_t FAR_FROM = 0x60000, FAR_TO = 0x9F000;
constexpr uint16_t HANDLE_0 = 0x0800;  // handle of open file k: HANDLE_0 + 2 k

struct refused {
  far_ptr module;
  uint16_t line;
};

// ---- The game folder ---------------------------------------------------------------
struct open_file {
  std::string name;
  size_t pos = 0;
};
std::map<std::string, std::vector<uint8_t>> files;
std::map<uint16_t, open_file> opened;
// The kind's module file: the first open of a name that is not in the
// folder finds it.
std::vector<uint8_t> pending;
bool has_pending = false;

std::string ds_str(uint16_t off) {
  std::string s;
  for (uint16_t a = off; ds_rd8(a) != 0 && s.size() < 200; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}

open_file& want(uint16_t h) {
  const auto it = opened.find(h);
  if (it == opened.end()) {
    fuzz_check(false, "a handle of an open file");
    std::abort();
  }
  return it->second;
}

uint16_t items(open_file& f, uint32_t size, uint16_t count) {
  const std::vector<uint8_t>& b = files[f.name];
  if (size == 0) return 0;
  const size_t left = f.pos < b.size() ? b.size() - f.pos : 0;
  return static_cast<uint16_t>(std::min<size_t>(count, left / size));
}

// ---- The heaps -----------------------------------------------------------------------
std::map<uint32_t, uint32_t> blocks;  // linear start -> bytes
uint32_t near_next = NEAR_FROM, far_next = FAR_FROM;

uint32_t take(uint32_t& next, uint32_t to, uint32_t n, uint32_t base) {
  const uint32_t at = (next + 15) & ~15u;
  if (n == 0 || at + n > to) return 0;
  next = at + n;
  blocks[base + at] = n;
  std::memset(mem_range(base + at, n), 0xCC, n);
  return at;
}

void give(uint32_t at) { fuzz_check(blocks.erase(at) == 1, "a block given back was taken"); }

bool in_block(uint32_t p, uint32_t n) {
  auto it = blocks.upper_bound(p);
  if (it == blocks.begin()) return false;
  --it;
  return p >= it->first && p + n <= it->first + it->second;
}

struct code_entry {
  uint32_t file_addr;
  codeptr_fn fn;
};
std::vector<code_entry>& code_table() {
  static std::vector<code_entry> t;
  return t;
}

}  // namespace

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
void assert_fail(far_ptr module, uint16_t line, uint16_t) { throw refused{module, line}; }
void assert_fail0(far_ptr module, uint16_t line) { throw refused{module, line}; }
void host_tracef(const char*, ...) {}

uint16_t make_name(uint16_t base, int16_t n, uint16_t ext) {
  const std::string s = ds_str(base) + (n >= 0 ? std::to_string(n) : std::string()) + "." + ds_str(ext);
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(LM_NAME_BUF + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  return LM_NAME_BUF;
}

uint16_t my_fopen(uint16_t name, uint16_t) {
  const std::string n = ds_str(name);
  if (!files.count(n)) {
    if (!has_pending) return 0;
    files[n] = pending;
    has_pending = false;
  }
  for (uint16_t k = 0; k < 32; ++k) {
    const auto h = static_cast<uint16_t>(HANDLE_0 + 2 * k);
    if (!opened.count(h)) {
      opened[h] = {n, 0};
      return h;
    }
  }
  fuzz_check(false, "at most 32 files open");
  return 0;
}
int16_t my_fclose(uint16_t h) {
  want(h);
  opened.erase(h);
  return 0;
}
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  open_file& f = want(h);
  const uint16_t n = items(f, size, count);
  const size_t bytes = size_t{n} * size;
  const std::vector<uint8_t>& b = files[f.name];
  for (size_t i = 0; i < bytes; ++i) ds_wr8(static_cast<uint16_t>(buf + i), b[f.pos + i]);
  f.pos += bytes;
  return n;
}
uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h) {
  open_file& f = want(h);
  const uint16_t n = items(f, size, count);
  const size_t bytes = size_t{n} * size;
  fuzz_check(bytes == 0 || in_block(far_lin(buf), static_cast<uint32_t>(bytes)), "a read lands inside a block");
  const std::vector<uint8_t>& b = files[f.name];
  for (size_t i = 0; i < bytes; ++i) lin_wr8(far_lin(buf) + static_cast<uint32_t>(i), b[f.pos + i]);
  f.pos += bytes;
  return n;
}
int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  open_file& f = want(h);
  const int64_t base =
      whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(f.pos) : static_cast<int64_t>(files[f.name].size());
  if (base + offset < 0) return -1;
  f.pos = static_cast<size_t>(base + offset);
  return 0;
}
int32_t my_ftell(uint16_t h) { return static_cast<int32_t>(want(h).pos); }
int32_t my_filelength(uint16_t h) { return static_cast<int32_t>(files[want(h).name].size()); }
uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "a table is only read");
  std::abort();
}

uint16_t xmalloc(uint16_t n) {
  const uint32_t at = take(near_next, NEAR_TO, n, seg_lin(DGROUP, 0));
  if (at == 0) throw refused{LM_MOD_XMEM, 208};
  return static_cast<uint16_t>(at);
}
void xfree(uint16_t p) { give(seg_lin(DGROUP, p)); }
far_ptr xfarmalloc(uint32_t size) {
  const uint32_t at = take(far_next, FAR_TO, size, 0);
  if (at == 0) throw refused{LM_MOD_XMEM, 0};  // the far heap's own stop: no room
  return make_far(static_cast<uint16_t>(at >> 4), 0);
}
void xfarfree(far_ptr p) { give(far_lin(p)); }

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

uint16_t date_make(far_ptr split) {
  return static_cast<uint16_t>(far_rd8(split + DS_YEAR) * 372u + far_rd8(split) * 31u + far_rd8(split + DS_DAY));
}

void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn) {
  if (prog_id == PROG_LM) code_table().push_back({file_addr, fn});
}
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}
codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  const uint32_t file = make_far(static_cast<uint16_t>(far_seg(p) - SEG_LOAD), far_off(p));
  for (const auto& e : code_table())
    if (e.file_addr == file) return e.fn;
  fuzz_check(false, "a registered code pointer");
  return nullptr;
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
  files.clear();
  opened.clear();
  pending.clear();
  has_pending = false;
  blocks.clear();
  near_next = NEAR_FROM;
  far_next = FAR_FROM;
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
