// Fuzz target: the flight program's small files. The input starts with 1
// byte of settings, the rest is the file:
//   byte 0   bit 1 clear: the sim preferences file as the start-up reads it
//              bit 0: the file does not open
//            bit 1 set: a name-list chunk file read into a list
//              bit 0: the bytes are the whole chunk file, else the body of
//                     its one name-list chunk
//              bit 2: two free nodes wait on the free list
//              bits 3-7: the arena's room, 40 bytes a step
//
// Preferences: a file that opens and holds at least 70 bytes fills the 10-byte block
// and the 60 view-preset bytes with its first 70; anything else gives the
// block its 10 default bytes and leaves the presets as they were. Nothing
// else of the data segment is written outside the software stack's
// temporaries, the stack pointer comes back and the file is closed.
//
// Name list: only the arena, its fill word, the free-list head, the nodes,
// the chunk slots, the read string and the stack change; the list ends,
// every node after the first lies whole in the arena or is a free node,
// each name ends within its 21 bytes and byte +24 is 0; the arena is never
// filled past its top, and no chunk file stays open.
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "dos/rtl_file.h"
#include "dos/kv_memory.h"
#include "ds_guard.h"
#include "flight/name_list.h"
#include "flight/sim_runtime.h"
#include "kit/kit_bytes.h"
#include "kit/kit_chunk.h"
#include "kit/kit_data_files.h"
#include "memfile.h"
#include "program.h"
#include "read_fault_stubs.h"
#include "read_stop_stub.h"
#include "world/fread_words.h"

// The short file's note goes to the trace, which is off here.
void host_tracef(const char*, ...) {}
// The chunk files come from the file layer, never the game folder; the
// name list takes only the string routines of the run-time library's
// stdio module, whose stream and handle calls stop here.
namespace {
[[noreturn]] void not_here() {
  fuzz_check(false, "the code under test reads through the file layer only");
  std::abort();
}
}  // namespace
const char* host_game_dir() { not_here(); }
int dos_read(uint16_t, far_ptr, uint16_t, uint16_t*) { not_here(); }
int16_t rtl_open(uint16_t, uint16_t, uint16_t) { not_here(); }
int16_t rtl_close(uint16_t) { not_here(); }
uint16_t rtl_read(uint16_t, uint16_t, uint16_t) { not_here(); }
int32_t rtl_lseek(uint16_t, int32_t, uint16_t) { not_here(); }
int prog_current_id() { return PROG_KV; }
far_ptr codeptr_far_shared(int) { not_here(); }
void dos_close_all() { not_here(); }
const dos_handle* dos_handle_at(uint16_t) { not_here(); }
int dos_findfirst(uint16_t, uint16_t, uint16_t, uint16_t*) { not_here(); }
int dos_findnext(uint16_t, uint16_t*) { not_here(); }
int16_t rtl_IOerror(int16_t) { not_here(); }
uint16_t rtl__read(uint16_t, uint16_t, uint16_t) { not_here(); }
uint16_t rtl_write(uint16_t, uint16_t, uint16_t) { not_here(); }
uint16_t rtl__write(uint16_t, uint16_t, uint16_t) { not_here(); }
int32_t rtl_tell(uint16_t) { not_here(); }
int16_t rtl_eof(uint16_t) { not_here(); }
int16_t rtl_isatty(uint16_t) { not_here(); }

namespace {

constexpr size_t SETTINGS = 1;
constexpr uint8_t NAMELIST = 2, WHOLE_FILE = 1, FREE_NODES = 4;

constexpr uint16_t SLOTS_AT = 0x3000, BACKUP_AT = 0x3200;
static_assert(SLOTS_AT + CHUNK_SLOTS * CHUNK_SLOT_BYTES <= BACKUP_AT);
constexpr uint16_t NAME_AT = 0x5D00, TAG_AT = 0x5D10, FIRST_AT = 0x5E00, SPARE1_AT = 0x5E40, SPARE2_AT = 0x5E80;
constexpr uint16_t ARENA_AT = 0x6000;
constexpr const char* TAG = "NAM:";

uint8_t default_byte(uint16_t i) { return static_cast<uint8_t>(0xD0 + i); }
uint8_t preset_byte(uint16_t i) { return static_cast<uint8_t>(0x40 + i); }

void enter() {
  fuzz_enter_program([](layout_table& t) {
    layout_set_var(t, G_chunk_slots, SLOTS_AT);
    layout_set_var(t, G_chunk_backup, BACKUP_AT);
  });
  for (uint16_t i = 0; i < SIMPREFS_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_SIMPREFS_DEFAULTS + i), default_byte(i));
  for (uint16_t i = 0; i < VIEW_PRESETS_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_VIEW_PRESETS + i), preset_byte(i));
}

void put_text(uint16_t at, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

// A node of 25 bytes full of garbage, linked to next.
void garbage_node(uint16_t at, uint16_t next) {
  for (uint16_t i = 0; i < NL_SIZE; ++i) ds_wr8(static_cast<uint16_t>(at + i), 0xAA);
  ds_wr16(at, next);
}

void run_namelist(uint8_t settings, const std::vector<uint8_t>& bytes) {
  const auto room = static_cast<uint16_t>((settings >> 3) * 40);
  ds_wr16(KV_ARENA_BASE, ARENA_AT);
  ds_wr16(KV_ARENA_SIZE, room);
  ds_wr16(KV_ARENA_BOTTOM, 0);
  ds_wr16(KV_ARENA_TOP, room);
  ds_wr16(KV_NAMELIST_FREE, 0);
  if ((settings & FREE_NODES) != 0) {
    garbage_node(SPARE2_AT, 0);
    garbage_node(SPARE1_AT, SPARE2_AT);
    ds_wr16(KV_NAMELIST_FREE, SPARE1_AT);
  }
  ds_wr16(static_cast<uint16_t>(FIRST_AT + NL_ID), 1);
  put_text(static_cast<uint16_t>(FIRST_AT + NL_NAME), "FIRST");
  put_text(NAME_AT, "N");
  put_text(TAG_AT, TAG);

  const kit::Bytes file = (settings & WHOLE_FILE) != 0
                              ? kit::Bytes(bytes.begin(), bytes.end())
                              : kit::chunk_file({kit::chunk_leaf(TAG, kit::Bytes(bytes.begin(), bytes.end()))});
  memfile::load(file.data(), file.size(), false);
  const uint16_t sp = dg_sp;
  const DsGuard g;
  const uint16_t count = kv_namelist_load(NAME_AT, TAG_AT, FIRST_AT);
  if ((settings & WHOLE_FILE) == 0)
    fuzz_check(count == (bytes.size() < 2 ? 0 : (bytes[0] | bytes[1] << 8)), "the count announced is the result");
  const auto chunk_slots = std::pair<uint32_t, uint32_t>{SLOTS_AT, CHUNK_SLOTS * CHUNK_SLOT_BYTES};
  g.check({{ARENA_AT, room},
           {KV_ARENA_BOTTOM, 2},
           {KV_NAMELIST_FREE, 2},
           {FIRST_AT, NL_SIZE},
           {SPARE1_AT, NL_SIZE},
           {SPARE2_AT, NL_SIZE},
           chunk_slots,
           {BACKUP_AT, CHUNK_SLOT_BYTES},
           {KV_FREAD_STR_BUF, FREAD_STR_BYTES + 2},
           ds_stack_room()},
          "only the list's nodes and the loader's own places are written");
  fuzz_check(ds_rd16(KV_ARENA_BOTTOM) <= room, "the arena is not filled past its top");
  const uint32_t most = 1u + room / 26u + 2u;
  uint32_t nodes = 0;
  for (uint16_t n = FIRST_AT; n != 0; n = ds_rd16(n)) {
    fuzz_check(++nodes <= most, "the list ends");
    const bool spare = n == SPARE1_AT || n == SPARE2_AT;
    fuzz_check(n == FIRST_AT || spare || (n >= ARENA_AT && n + NL_SIZE <= ARENA_AT + room), "a node lies in the arena");
    bool ended = false;
    for (uint16_t i = 0; i < NL_NAME_COPY && !ended; ++i) ended = ds_rd8(static_cast<uint16_t>(n + NL_NAME + i)) == 0;
    fuzz_check(ended, "a name ends within its 21 bytes");
    fuzz_check(ds_rd8(static_cast<uint16_t>(n + NL_LAST)) == 0, "byte +24 of a node is 0");
  }
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  fuzz_check(fuzz_no_chunk_open() && !memfile::is_open, "no chunk file left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  enter();
  if ((data[0] & NAMELIST) != 0) {
    run_namelist(data[0], std::vector<uint8_t>(data + SETTINGS, data + size));
    return 0;
  }
  const bool refused = (data[0] & 1) != 0;
  const std::vector<uint8_t> file(data + SETTINGS, data + size);
  memfile::load(file.data(), file.size(), false, refused ? 1u : 0u);
  const uint16_t sp = dg_sp;
  const DsGuard g;
  const int16_t used = simprefs_read();
  const bool whole = !refused && file.size() >= SIMPREFS_FILE_BYTES;
  fuzz_check(used == (whole ? 1 : 0), "the file is used only when it holds 70 bytes");
  for (uint16_t i = 0; i < SIMPREFS_BYTES; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(KV_SIM_PREFS + i)) == (whole ? file[i] : default_byte(i)), "the block");
  for (uint16_t i = 0; i < VIEW_PRESETS_BYTES; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(KV_VIEW_PRESETS + i)) == (whole ? file[SIMPREFS_BYTES + i] : preset_byte(i)),
               "the presets");
  g.check({{KV_SIM_PREFS, SIMPREFS_BYTES}, {KV_VIEW_PRESETS, VIEW_PRESETS_BYTES}, ds_stack_room()},
          "only the block and the presets are written");
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  std::vector<uint8_t> prefs;
  for (const uint16_t w : {44, 60, 70, 3, 0x77}) kit::push16(prefs, w);
  for (uint16_t i = 0; i < VIEW_PRESETS_BYTES; ++i) prefs.push_back(static_cast<uint8_t>(i));
  const char opens[1] = {0}, refused[1] = {1};
  fuzz_write_seed(dir, "prefs", std::string_view(opens, 1), fuzz_view(prefs));
  prefs.pop_back();
  fuzz_write_seed(dir, "prefs_short", std::string_view(opens, 1), fuzz_view(prefs));
  fuzz_write_seed(dir, "prefs_missing", std::string_view(refused, 1), "");

  // Name lists: a body in a roomy arena, the same with free nodes, a
  // short one, a whole file with another chunk first, and more names than
  // a small arena holds.
  const std::string names = kit::namelist_body({{4, "Delta"}, {0, "Echo"}, {6, ""}, {9, "first"},
                                                {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}});
  const char body_roomy[1] = {static_cast<char>(NAMELIST | 31 << 3)};
  const char body_free[1] = {static_cast<char>(NAMELIST | FREE_NODES | 31 << 3)};
  const char body_small[1] = {static_cast<char>(NAMELIST | 1 << 3)};
  const char whole[1] = {static_cast<char>(NAMELIST | WHOLE_FILE | 31 << 3)};
  fuzz_write_seed(dir, "names", std::string_view(body_roomy, 1), names);
  fuzz_write_seed(dir, "names_free", std::string_view(body_free, 1), names);
  fuzz_write_seed(dir, "names_short", std::string_view(body_roomy, 1), kit::namelist_body({{2, "Bravo"}}, 7));
  fuzz_write_seed(dir, "names_small_arena", std::string_view(body_small, 1), names);
  const kit::Bytes file =
      kit::chunk_file({kit::chunk_leaf("OTH:", std::string("xx")), kit::chunk_leaf(TAG, names)});
  fuzz_write_seed(dir, "names_file", std::string_view(whole, 1), fuzz_view(file));
}
