// Fuzz target: macro files of arbitrary bytes through macros_load, then
// every loaded group through macro_expand. The input starts with 2 bytes
// of settings, the rest is the file:
//   byte 0   the table's capacity (modulo 40)
//   byte 1   groups already loaded before the file (modulo 40, at most the
//            capacity), each with one member
//
// The target's own reading of the format says whether the file is refused
// (the loader then stops the game, which the target does not run): a
// 3-byte header with the group count in bytes 1-2; per group read (at most
// the room left in the table) an 8-byte name, a member count of at most 32,
// a 12-byte origin, and the 22-byte members, all inside the file. A file it
// takes appends exactly those groups: each entry holds the count of the
// members whose shape is not FFFFh, the origin as stored, and a block of
// those members in file order; the entries before and after are untouched,
// the table block's slack keeps its canary, and nothing else of the data
// segment changes but the loaded count. Expanding a group (heading 0) writes
// its members moved by the group's x and y into the expansion buffer and
// nothing around it. Clearing and freeing give every DOS block back.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a file of
// every form the kit builds into DIR as a starting corpus and ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "lib_file_stubs.h"
#include "memfile.h"
#include "program.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "kit/kit_world_files.h"
#include "world/macros.h"
#include "kit/kit_bytes.h"

int prog_current_id() { return PROG_KV; }
void codeptr_register_shared(int, codeptr_fn) {}
const char* host_game_dir() { return "."; }
int32_t shape_radius_world(int16_t) { return 0; }
// The file layer always opens, and no block request fails.

namespace {

constexpr size_t SETTINGS = 2;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t ARENA_MEMBERS = 8;
constexpr uint16_t CHECK_END = 0xF000;  // the software stack's temporaries lie above
constexpr uint8_t CANARY = 0xC5;
constexpr uint32_t EXPAND_END = MACRO_EXPAND_LIN + MACRO_EXPAND_MAX * MACRO_ITEM_SIZE;
constexpr uint32_t GUARD = 64;  // bytes checked on each side of the expansion buffer

struct Group {
  size_t at;  // its header in the file
  uint16_t n;
};

// The groups the load reads, or false when the file is refused.
bool accepted(const uint8_t* f, size_t n, int room, std::vector<Group>* out) {
  if (n < 3) return false;
  const uint16_t groups = kit::get16(f + 1);
  size_t at = 3;
  for (int g = 0; g < groups && g < room; ++g) {
    if (at + 22 > n) return false;
    const uint16_t members = kit::get16(f + at + 8);
    if (members > MACRO_EXPAND_MAX) return false;
    if (at + 22 + size_t{members} * MACRO_ITEM_SIZE > n) return false;
    out->push_back({at, members});
    at += 22 + size_t{members} * MACRO_ITEM_SIZE;
  }
  return true;
}

far_ptr entry(int i) { return ds_rd32(KV_MACRO_TABLE) + static_cast<uint32_t>(i) * MACRO_REC_SIZE; }

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  kit::MacroMember m;
  m.shape = 7;
  m.offset = {100, -200, 5};
  m.heading = 0x1000;
  kit::MacroMember skipped = m;
  skipped.shape = -1;
  kit::MacroGroup a{"GROUPA", {1, 2, 3}, {m, skipped, m}};
  kit::MacroGroup full{"FULL", {-5, 6, 7}, std::vector<kit::MacroMember>(MACRO_EXPAND_MAX, m)};
  kit::MacroGroup empty{"EMPTY", {}, {}};
  fuzz_write_seed(dir, "three", std::string("\x1F\x00", 2), kit::macro_file({a, full, empty}));
  fuzz_write_seed(dir, "cut_by_room", std::string("\x03\x02", 2), kit::macro_file({a, full, empty}));
  fuzz_write_seed(dir, "none", std::string("\x05\x00", 2), kit::macro_file({}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  const int capacity = data[0] % 40;
  const int before = std::min<int>(data[1] % 40, capacity);
  const uint8_t* file = data + SETTINGS;
  const size_t n = size - SETTINGS;
  std::vector<Group> groups;
  if (!accepted(file, n, capacity - before, &groups)) return 0;

  fuzz_enter_program([](layout_table&) {});
  // The expansion buffer lies where the program's image is: kept out of
  // the blocks the load takes.
  const far_ptr image = dos_alloc(EXPAND_END + GUARD - seg_lin(FUZZ_PROG_END, 0), 0, 0);
  fuzz_check(image != 0 && far_lin(image) <= MACRO_EXPAND_LIN - GUARD, "the image block");
  const uint32_t dos_free = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  ds_wr16(KV_MEM_LOG_SWITCH, 0);
  memfile::load(file, n, false);
  std::memcpy(mem_range(seg_lin(FUZZ_DGROUP, NAME_AT), 10), "MACRO.DAT", 10);
  std::memcpy(mem_range(seg_lin(FUZZ_DGROUP, KV_READ_MODE), 3), "rb", 3);

  macros_alloc(static_cast<int16_t>(capacity), ARENA_MEMBERS);
  const far_ptr table = ds_rd32(KV_MACRO_TABLE);
  const uint32_t table_bytes = uint32_t(capacity) * MACRO_REC_SIZE;
  const uint32_t table_room = (table_bytes + 15) / 16 * 16;
  for (uint32_t i = table_bytes; i < table_room; ++i) lin_wr8(far_lin(table) + i, CANARY);
  // Groups already there: one member each, a marker in its shape.
  for (int i = 0; i < before; ++i) {
    const far_ptr m = mem_far_new(MACRO_ITEM_SIZE, 0);
    far_wr16(m + MITEM_SHAPE, static_cast<uint16_t>(0x100 + i));
    far_wr16(entry(i), 1);
    far_wr32(entry(i) + MACRO_MEMBERS, m);
  }
  ds_wr16(KV_MACRO_COUNT, static_cast<uint16_t>(before));
  const uint8_t* ds_now = mem_range(seg_lin(cur_dgroup, 0), CHECK_END);
  const uint8_t* table_now = mem_range(far_lin(table), table_room);
  const std::vector<uint8_t> ds(ds_now, ds_now + CHECK_END), table_before(table_now, table_now + table_room);

  macros_load(NAME_AT);

  const int loaded = before + static_cast<int>(groups.size());
  fuzz_check(ds_rd16(KV_MACRO_COUNT) == loaded, "the loaded count grows by the groups read");
  fuzz_each_change(ds_now, ds.data(), CHECK_END, [](uint32_t i) {
    fuzz_check(i >= KV_MACRO_COUNT && i < KV_MACRO_COUNT + 2u, "nothing else of the data segment is written");
  });
  fuzz_each_change(table_now, table_before.data(), table_room, [&](uint32_t i) {
    fuzz_check(i >= uint32_t(before) * MACRO_REC_SIZE && i < uint32_t(loaded) * MACRO_REC_SIZE,
               "the other entries and the slack are untouched");
  });
  for (size_t g = 0; g < groups.size(); ++g) {
    const far_ptr e = entry(before + static_cast<int>(g));
    const uint8_t* h = file + groups[g].at;
    for (uint16_t i = 0; i < 12; ++i) fuzz_check(far_rd8(e + MACRO_ORIGIN + i) == h[10 + i], "the origin as stored");
    const far_ptr members = far_rd32(e + MACRO_MEMBERS);
    uint16_t kept = 0;
    for (uint16_t k = 0; k < groups[g].n; ++k) {
      const uint8_t* item = h + 22 + size_t{k} * MACRO_ITEM_SIZE;
      if (kit::get16(item + MITEM_SHAPE) == 0xFFFF) continue;
      for (uint16_t i = 0; i < MACRO_ITEM_SIZE; ++i)
        fuzz_check(lin_rd8(far_lin(members) + uint32_t{kept} * MACRO_ITEM_SIZE + i) == item[i],
                   "the kept members in file order");
      ++kept;
    }
    fuzz_check(far_rd16(e) == kept, "the count of the kept members");
  }

  // Expansion at a group position with heading 0.
  const uint16_t group_obj = 0x0500;
  for (int i = 0; i < loaded; ++i) {
    for (uint32_t b = MACRO_EXPAND_LIN - GUARD; b < EXPAND_END + GUARD; ++b) lin_wr8(b, CANARY);
    std::memset(mem_range(seg_lin(FUZZ_DGROUP, group_obj), 32), 0, 32);
    ds_wr16(group_obj + GROUP_ID, static_cast<uint16_t>(GROUP_MACRO | i));
    ds_wr32(group_obj + GROUP_X, 0x12345678);
    ds_wr32(group_obj + GROUP_Y, 0xFEDCBA98);
    const int16_t count = macro_expand(make_far(FUZZ_DGROUP, group_obj));
    fuzz_check(count == static_cast<int16_t>(far_rd16(entry(i))), "expansion gives the member count");
    const far_ptr members = far_rd32(entry(i) + MACRO_MEMBERS);
    for (uint32_t b = MACRO_EXPAND_LIN - GUARD; b < EXPAND_END + GUARD; ++b) {
      const uint32_t rel = b - MACRO_EXPAND_LIN;
      if (b < MACRO_EXPAND_LIN || rel >= uint32_t(count) * MACRO_ITEM_SIZE) {
        fuzz_check(lin_rd8(b) == CANARY, "expansion writes its members only");
        continue;
      }
      const uint32_t k = rel / MACRO_ITEM_SIZE, field = rel % MACRO_ITEM_SIZE;
      const uint32_t src = far_lin(members) + k * MACRO_ITEM_SIZE;
      uint32_t want = lin_rd8(src + field);
      if (field >= MITEM_X && field < MITEM_Z) {
        const uint32_t base = field < MITEM_Y ? MITEM_X : MITEM_Y;
        const uint32_t moved = lin_rd32(src + base) + (base == MITEM_X ? 0x12345678u : 0xFEDCBA98u);
        want = (moved >> (8 * (field - base))) & 0xFF;
      }
      fuzz_check(lin_rd8(b) == want, "a member moved by the group's x and y");
    }
  }

  macros_clear();
  macros_free();
  fuzz_check(dos_alloc(DOS_ALLOC_QUERY, 0, 0) == dos_free, "every DOS block comes back");
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}
