// Fuzz target: target-list chunks of arbitrary bytes through target_load,
// in an area file that the kit's writer builds around them. The input
// starts with 4 bytes of settings, the rest is the target-list chunk:
//   byte 0   bit 0: the area file has no target-list chunk; bits 1-7: the
//            mission arena's size (64-byte units, +64)
//   byte 1   K, positions per target (modulo 8)
//   byte 2-3 arena bytes taken before the load (modulo the arena's size)
//
// The target's own reading of the format says whether the chunk is
// refused (the loader then stops the game, which the target does not run):
// a group count, then per group an id and five lists, each a count and its
// entries (list 0: key and K 12-byte positions; list 1: key and 4 bytes;
// lists 2-4: key and a word), all inside the chunk, and the mission arena's
// room (group 14 bytes, entry 8 bytes, list 0's positions 12 K) at most what
// is left. A chunk it takes becomes the groups in file order, each list's
// entries sorted by key (equal keys in file order) with their values; the
// arena takes exactly those bytes from its old bottom, the bytes past them
// keep their canary, nothing else of the data segment changes but the
// lists' variables (and the chunk layer's slots, left closed), and
// target_free gives the arena back.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a file of
// every form the kit builds into DIR as a starting corpus and ends.
#include <algorithm>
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
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "kit/kit_chunk.h"
#include "kit/kit_world_files.h"
#include "world/target_list.h"
#include "kit/kit_bytes.h"

int prog_current_id() { return PROG_KV; }
void codeptr_register_shared(int, codeptr_fn) {}
const char* host_game_dir() { return "."; }

namespace {

constexpr size_t SETTINGS = 4;
constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t HEAP_AT = 0x6000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t CHECK_END = 0xF000;  // the software stack's temporaries lie above
constexpr uint8_t CANARY = 0xA5;

struct Entry {
  uint16_t key;
  std::vector<uint8_t> value;
};
struct Group {
  uint16_t id;
  std::vector<Entry> lists[5];
};

// The groups of the chunk, or false when it is refused.
bool accepted(const uint8_t* b, size_t n, uint16_t k, uint32_t room, std::vector<Group>* out) {
  size_t at = 0;
  uint32_t need = 0;
  auto word = [&](uint16_t* v) {
    if (n - at < 2) return false;
    *v = kit::get16(b + at);
    at += 2;
    return true;
  };
  uint16_t groups = 0;
  if (!word(&groups)) return false;
  for (uint16_t g = 0; g < groups; ++g) {
    Group grp{};
    if (!word(&grp.id)) return false;
    need += 14;
    for (int list = 0; list < 5; ++list) {
      uint16_t count = 0;
      if (!word(&count)) return false;
      const size_t value_bytes = list == 0 ? size_t{k} * 12 : list == 1 ? 4 : 2;
      if (size_t{count} * (2 + value_bytes) > n - at) return false;
      for (uint16_t e = 0; e < count; ++e) {
        Entry en{kit::get16(b + at), std::vector<uint8_t>(b + at + 2, b + at + 2 + value_bytes)};
        at += 2 + value_bytes;
        grp.lists[list].push_back(en);
      }
      need += count * (8 + (list == 0 ? uint32_t{k} * 12 : 0));
    }
    out->push_back(grp);
  }
  return need <= room;
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  kit::TargetGroup a;
  a.id = 7;
  a.targets = {{3, {{1, 2, 3}, {4, 5, 6}}}, {1, {{-1, -2, -3}, {0, 0, 0}}}};
  a.list1 = {{9, 1, 2}};
  a.lists234[0] = {{2, 20}, {1, 10}};
  a.lists234[1] = {{5, 50}, {2, 20}, {5, 51}};
  a.lists234[2] = {{0, 1}};
  kit::TargetGroup b;
  b.id = 9;
  b.lists234[1] = {{1, 1}};
  auto seed = [&](const char* name, const std::string& settings, const std::string& body) {
    fuzz_write_seed(dir, name, settings, body);
  };
  seed("two", std::string("\x7E\x02\x00\x00", 4), kit::target_lists_body({a, b}));
  seed("k0", std::string("\x20\x00\x10\x00", 4), kit::target_lists_body({a, b}));
  seed("none", std::string("\x10\x03\x00\x00", 4), kit::target_lists_body({}));
  seed("absent", std::string("\x11\x03\x00\x00", 4), "");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  const bool absent = data[0] & 1;
  const auto arena_bytes = static_cast<uint16_t>(64 * ((data[0] >> 1) + 1));
  const auto k = static_cast<uint16_t>(data[1] % 8);
  const auto taken = static_cast<uint16_t>((kit::get16(data + 2) % arena_bytes) & ~1u);
  const uint8_t* body = data + SETTINGS;
  const size_t n = size - SETTINGS;
  std::vector<Group> groups;
  if (!absent && !accepted(body, n, k, static_cast<uint32_t>(arena_bytes - taken), &groups)) return 0;

  const std::string file =
      kit::target_area_file(k, std::string(reinterpret_cast<const char*>(body), n), "THD:", absent ? "" : "TGL:");
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
  });
  memfile::load(reinterpret_cast<const uint8_t*>(file.data()), file.size(), false);
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  ds_wr16(KV_MEM_LOG_SWITCH, 0);
  arena_init(arena_bytes);
  const uint16_t base = ds_rd16(KV_ARENA_BASE);
  fuzz_check(base != 0, "the arena");
  arena_alloc(taken);
  for (uint16_t i = taken; i < arena_bytes; ++i) ds_wr8(static_cast<uint16_t>(base + i), CANARY);
  std::memcpy(mem_range(seg_lin(FUZZ_DGROUP, NAME_AT), 9), "AREA.WLD", 9);
  std::memcpy(mem_range(seg_lin(FUZZ_DGROUP, KV_TGT_HEADER_TAG), 5), "THD:", 5);
  std::memcpy(mem_range(seg_lin(FUZZ_DGROUP, KV_TGT_LISTS_TAG), 5), "TGL:", 5);
  const uint8_t* ds = mem_range(seg_lin(FUZZ_DGROUP, 0), CHECK_END);
  const std::vector<uint8_t> before(ds, ds + CHECK_END);

  target_load(NAME_AT);

  const uint16_t used = static_cast<uint16_t>(ds_rd16(KV_ARENA_BOTTOM) - taken);
  uint32_t want_used = 0;
  for (const Group& g : groups) {
    want_used += 14;
    for (int l = 0; l < 5; ++l) want_used += static_cast<uint32_t>(g.lists[l].size()) * (8 + (l == 0 ? 12u * k : 0));
  }
  fuzz_check(used == want_used, "the arena takes the lists' bytes");
  fuzz_check(ds_rd16(KV_TGT_MARK) == base + taken, "the mark is the arena's old bottom");
  fuzz_check(ds_rd16(KV_TGT_POSITIONS) == k, "K from the header chunk");
  fuzz_check(ds_rd16(KV_TGT_GROUP_CUR) == 0 && ds_rd16(KV_TGT_ENTRY_CUR) == 0, "no current group or entry");
  const uint16_t arena_end = static_cast<uint16_t>(base + arena_bytes);
  fuzz_each_change(ds, before.data(), CHECK_END, [&](uint32_t i) {
    if (i >= base + taken && i < arena_end) return;
    if (i == KV_ARENA_BOTTOM || i == KV_ARENA_BOTTOM + 1u) return;
    if (i >= KV_TGT_POSITIONS && i < KV_TGT_MARK + 2u) return;
    if (i >= KV_TGT_LIST_SEL && i < KV_TGT_FIRST + 2u) return;
    if (i >= ARRAYS_AT && i < ARRAYS_AT + kit::CHUNK_VAR_PLACES_BYTES) return;  // the chunk layer's own
    fuzz_check(false, "nothing else of the data segment is written");
  });
  for (uint32_t i = base + taken + used; i < arena_end; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(i)) == CANARY, "the arena past the lists keeps its canary");

  // The groups in file order, each list sorted by key, equal keys in file order.
  uint16_t node = ds_rd16(KV_TGT_FIRST);
  for (const Group& g : groups) {
    fuzz_check(node != 0, "every group is linked");
    fuzz_check(ds_rd16(static_cast<uint16_t>(node + TGROUP_ID)) == g.id, "the group's id");
    for (int l = 0; l < 5; ++l) {
      std::vector<Entry> want = g.lists[l];
      std::stable_sort(want.begin(), want.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
      uint16_t e = ds_rd16(static_cast<uint16_t>(node + TGROUP_LISTS + 2 * l));
      for (const Entry& w : want) {
        fuzz_check(e != 0, "every entry is linked");
        fuzz_check(ds_rd16(static_cast<uint16_t>(e + TNODE_KEY)) == w.key, "entries sorted by key");
        uint16_t v = static_cast<uint16_t>(e + TNODE_VALUE);
        if (l == 0) v = ds_rd16(v);
        for (size_t i = 0; i < w.value.size(); ++i)
          fuzz_check(ds_rd8(static_cast<uint16_t>(v + i)) == w.value[i], "the entry's value");
        e = ds_rd16(static_cast<uint16_t>(e + TNODE_NEXT));
      }
      fuzz_check(e == 0, "no entry beyond the file's");
    }
    node = ds_rd16(static_cast<uint16_t>(node + TGROUP_NEXT));
  }
  fuzz_check(node == 0, "no group beyond the file's");
  fuzz_check(!memfile::is_open && fuzz_no_chunk_open(), "the file is closed");

  target_free();
  fuzz_check(ds_rd16(KV_ARENA_BOTTOM) == taken, "target_free gives the arena back");
  fuzz_check(ds_rd16(KV_TGT_FIRST) == 0, "no groups after target_free");
  return 0;
}
