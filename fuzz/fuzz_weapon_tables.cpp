// Fuzz target: the bomb, rocket and torpedo table loaders on files of
// arbitrary bytes. The input starts with 1 byte of settings, the rest is
// the file:
//   byte 0   the loader (modulo 3): rocket table, torpedo table, bomb table
//
// Each loader's checker says whether the file is refused (the loader then
// stops the game, which the target does not run). A file the checker takes
// loads into exactly one arena block holding the records of the file (the
// bomb table's with its count word before them), the table pointer names
// the records, the class number is
// stored, and nothing else in the data segment changes. A taken torpedo
// table has the two types of both sides.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a file of
// every form the kit builds into DIR as a starting corpus and ends.
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "ds_guard.h"
#include "program.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/near_heap.h"
#include "dos/res_name.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_weapon_tables.h"
#include "memfile.h"
#include "lib_file_stubs.h"
#include "sim/bombs.h"
#include "sim/ordnance.h"
#include "sim/rockets.h"
#include "sim/torpedoes.h"
#include "sim/type_data_file.h"

int32_t my_filelength(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::size());
}

// A missing file never happens here: the file layer always opens.
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }
// The loaders register their classes: the pool's table is not part of
// what is fuzzed here, so the registration only answers a row.
constexpr uint16_t FUZZ_CLASS = 6;
uint16_t weapon_class_register(far_ptr, far_ptr) { return FUZZ_CLASS; }

namespace {

constexpr uint16_t HEAP_AT = 0x6000;
constexpr uint16_t ARENA_BYTES = 0x4000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr size_t SETTINGS = 1;

void enter() {
  fuzz_enter_program([](layout_table&) {});
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  arena_init(ARENA_BYTES);
  fuzz_check(ds_rd16(KV_ARENA_BASE) != 0, "the arena");
  ds_wr8(NAME_AT, 'F');
  ds_wr16(KV_EXT_SEPARATOR, '.');
}

enum class Loader { rockets, torpedoes, bombs };

// What each loader takes and writes.
struct TableFacts {
  const char* (*fault)(const std::vector<uint8_t>&, uint32_t);
  void (*load)(uint16_t);
  uint32_t rec, min_records;
  uint32_t head;  // bytes of the block before the records: the bomb table keeps its count word
  uint16_t table_at, class_at;
};
const TableFacts FACTS[3] = {
    {rockets_fault, rockets_load, ROCKET_REC_SIZE, 1, 0, KV_ROCKET_TABLE, KV_ROCKET_CLASS},
    {torps_fault, torps_load, TORP_REC_SIZE, 2, 0, KV_TORP_TABLE, KV_TORP_CLASS},
    {bombs_fault, bombs_load, BOMB_REC_SIZE, 0, 2, KV_BOMB_TABLE, KV_BOMB_CLASS_NUM},
};

// One loader: its checker, the load, and what it may have written.
void table(const std::vector<uint8_t>& file, Loader which) {
  const TableFacts& t = FACTS[static_cast<int>(which)];
  if (t.fault(file, type_arena_room()) != nullptr) return;
  const uint32_t n = type_le16(file, 0);
  const uint32_t rec = t.rec, head = t.head;
  const uint16_t table_at = t.table_at, class_at = t.class_at;
  fuzz_check(n >= t.min_records, "a taken table has its records");
  fuzz_check(file.size() >= 2 + n * rec, "a taken table holds its count");
  const uint16_t mark = arena_alloc(0);
  const DsGuard g;
  t.load(NAME_AT);
  const uint32_t bytes = head + n * rec;
  fuzz_check(ds_rd16(table_at) == static_cast<uint16_t>(mark + head), "the table at the arena's next block");
  fuzz_check(arena_alloc(0) == static_cast<uint16_t>(mark + ((bytes + 1) & ~1u)), "one block");
  fuzz_check(ds_rd16(class_at) == FUZZ_CLASS, "the class stored");
  for (uint32_t i = 0; i < bytes; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(mark + i)) == file[2 - head + i], "the block holds the records");
  g.check({{mark, bytes + 1}, {table_at, 2}, {class_at, 2}, {KV_ARENA_BOTTOM, 2}, {KV_RES_PATH_BUF, 30},
           {KV_FILENAME_BUF, 30}, ds_stack_room()},
          "only the table and its class are written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  enter();
  const std::vector<uint8_t> file(data + SETTINGS, data + size);
  memfile::load(file.data(), file.size(), false);
  table(file, static_cast<Loader>(data[0] % 3));
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  const auto seed = [&](const char* name, uint8_t loader, const std::string& bytes) {
    const char sel[1] = {static_cast<char>(loader)};
    fuzz_write_seed(dir, name, std::string_view(sel, 1), bytes);
  };
  seed("rockets", 0, kit::rocket_table_file({{.shape = 2, .evict = 3, .damage = 90, .top_speed = 300, .motor = 900}}));
  seed("rockets_short", 0, kit::rocket_table_file({{}, {}}).substr(0, 15));
  seed("torpedoes", 1, kit::torp_table_file({{.shape = 1, .run_time = 20}, {.shape = 0x0100, .arm_dist = 800}}));
  seed("torpedoes_one", 1, kit::torp_table_file({{}}));
  seed("bombs", 2, kit::bomb_table_file({{.shape = 3, .weight = 500, .damage = 400, .blast = 90, .radius = 600}}));
  seed("bombs_none", 2, kit::bomb_table_file({}));
}
