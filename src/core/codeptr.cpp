// The code-pointer registry: the map between far code pointers of the DOS
// programs and the native functions that replace the routines there.
//
// Registrations run in static initialisers before main, in no fixed order
// between source files, so every table here is a plain zero-initialised
// array: it is ready before any dynamic initialiser runs, and nothing here
// has a constructor of its own. The layout tables it reads are constant
// data as well.
#include "core/codeptr.h"

#include <algorithm>
#include <cstdint>

#include "core/exe_loader.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"

namespace {

constexpr int MAIN_MAX = 2048;
constexpr int ABS_MAX = 128;

struct main_entry {
  uint32_t file_addr;
  uint8_t prog_id;
  codeptr_fn fn;
};
struct abs_entry {
  far_ptr value;
  codeptr_fn fn;
};

// Main table in registration order, and an open-addressing index over it
// (slot holds entry + 1, 0 = empty) so that a lookup does not walk 2048
// entries. Each (program, address) pair is in the table at most once, so
// the indexed hit is the table's first and only one.
main_entry main_tab[MAIN_MAX];
int main_count;
constexpr uint32_t HASH_SLOTS = 4096;  // power of two, at most half full
uint16_t main_hash[HASH_SLOTS];

abs_entry abs_tab[ABS_MAX];
int abs_count;
uint32_t abs_generation;

// Run-time segments of the flight program's overlay stubs: a far jump
// written there by overlay flattening leads to the routine's real address.
constexpr uint16_t STUB_SEG_FIRST = 0x3E59;
constexpr uint16_t STUB_SEG_LAST = 0x40A0;
constexpr uint8_t OP_JMP_FAR = 0xEA;

constexpr uint32_t hash_slot(int prog_id, uint32_t file_addr) {
  uint32_t h = file_addr * 0x9E3779B1u ^ static_cast<uint32_t>(prog_id) * 0x85EBCA77u;
  h ^= h >> 15;
  return h & (HASH_SLOTS - 1);
}

// The slot that holds the pair, or the empty slot where it would go.
uint32_t find_slot(int prog_id, uint32_t file_addr) {
  uint32_t s = hash_slot(prog_id, file_addr);
  for (;;) {
    const uint16_t e = main_hash[s];
    if (e == 0) return s;
    const main_entry& m = main_tab[e - 1];
    if (m.file_addr == file_addr && m.prog_id == prog_id) return s;
    s = (s + 1) & (HASH_SLOTS - 1);
  }
}

codeptr_fn main_find(int prog_id, uint32_t file_addr) {
  const uint16_t e = main_hash[find_slot(prog_id, file_addr)];
  return e ? main_tab[e - 1].fn : nullptr;
}

// The common part of every lookup: the absolute table, the flight
// program's stubs, then the main table for the running program.
// Returns false when the pointer is not registered.
bool resolve(far_ptr p, codeptr_fn* out) {
  for (int i = 0; i < abs_count; ++i)
    if (abs_tab[i].value == p) {
      *out = abs_tab[i].fn;
      return true;
    }
  const uint16_t s = far_seg(p);
  const uint16_t o = far_off(p);
  const int id = prog_current_id();
  uint16_t file_seg = static_cast<uint16_t>(s - SEG_LOAD);
  uint16_t file_off = o;
  if (id == PROG_KV && s >= STUB_SEG_FIRST && s <= STUB_SEG_LAST && code_rd8(s, o) == OP_JMP_FAR) {
    file_off = code_rd16(s, static_cast<uint16_t>(o + 1));
    file_seg = static_cast<uint16_t>(code_rd16(s, static_cast<uint16_t>(o + 3)) - SEG_LOAD);
  }
  const codeptr_fn fn = main_find(id, make_far(file_seg, file_off));
  *out = fn;
  return fn != nullptr;
}

const char* running_name() { return prog_layout ? prog_layout->name : "?"; }

}  // namespace

void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn) {
  if (prog_id < PROG_INTRO || prog_id > PROG_KV)
    host_fatal("codeptr_register: program id %d is not 1-3", prog_id);
  if (!fn) host_fatal("codeptr_register: no function for %d:%08X", prog_id, file_addr);
  const uint32_t s = find_slot(prog_id, file_addr);
  if (main_hash[s]) {
    main_tab[main_hash[s] - 1].fn = fn;
    return;
  }
  if (main_count == MAIN_MAX) host_fatal("codeptr table full");
  main_tab[main_count] = {file_addr, static_cast<uint8_t>(prog_id), fn};
  main_hash[s] = static_cast<uint16_t>(++main_count);
}

void codeptr_register_shared(int index, codeptr_fn fn) {
  if (index < 0 || index >= LAYOUT_FN_COUNT) host_fatal("codeptr_register_shared: no shared function %d", index);
  // The programs' own tables, not prog_layout: this runs before main for
  // all three programs. Absent and unknown entries register nothing.
  const layout_table* const tables[] = {&layout_intro, &layout_lm, &layout_kv};
  for (int id = PROG_INTRO; id <= PROG_KV; ++id) {
    const layout_table& t = *tables[id - PROG_INTRO];
    if (t.fn_known[index] && t.fn_far[index] != LAYOUT_FN_ABSENT) codeptr_register(id, t.fn_far[index], fn);
  }
}

void codeptr_register_abs(far_ptr value, codeptr_fn fn) {
  if (!fn) host_fatal("codeptr_register_abs: no function for %04X:%04X", far_seg(value), far_off(value));
  ++abs_generation;
  for (int i = 0; i < abs_count; ++i)
    if (abs_tab[i].value == value) {
      abs_tab[i].fn = fn;
      return;
    }
  if (abs_count == ABS_MAX) host_fatal("codeptr abs table full");
  abs_tab[abs_count++] = {value, fn};
}

void codeptr_clear_abs() {
  abs_count = 0;
  ++abs_generation;
}

uint32_t codeptr_abs_generation() { return abs_generation; }

int codeptr_count() { return main_count; }

namespace {
// The tables as codeptr_test_keep() found them.
struct kept_tables {
  main_entry main_tab[MAIN_MAX];
  int main_count;
  uint16_t main_hash[HASH_SLOTS];
  abs_entry abs_tab[ABS_MAX];
  int abs_count;
};
kept_tables kept;
}  // namespace

void codeptr_test_keep() {
  std::copy(main_tab, main_tab + MAIN_MAX, kept.main_tab);
  kept.main_count = main_count;
  std::copy(main_hash, main_hash + HASH_SLOTS, kept.main_hash);
  std::copy(abs_tab, abs_tab + ABS_MAX, kept.abs_tab);
  kept.abs_count = abs_count;
}

void codeptr_test_restore() {
  std::copy(kept.main_tab, kept.main_tab + MAIN_MAX, main_tab);
  main_count = kept.main_count;
  std::copy(kept.main_hash, kept.main_hash + HASH_SLOTS, main_hash);
  std::copy(kept.abs_tab, kept.abs_tab + ABS_MAX, abs_tab);
  abs_count = kept.abs_count;
}

far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}

far_ptr codeptr_far_shared(int index) {
  const layout_table* t = prog_layout;
  const char* name = index >= 0 && index < LAYOUT_FN_COUNT ? layout_f_names[index] : "?";
  if (!t) host_fatal("function %s requested with no program running", name);
  if (index < 0 || index >= LAYOUT_FN_COUNT || (t->fn_known[index] && t->fn_far[index] == LAYOUT_FN_ABSENT))
    host_fatal("function %s is not part of %s", name, t->name);
  if (!t->fn_known[index]) host_fatal("function %s of %s is not ported (its address is unknown)", name, t->name);
  return codeptr_far(t->fn_far[index]);
}

// Not inlined: the miss message measures the caller's return address from
// this function's own start.
__attribute__((noinline)) codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  codeptr_fn fn;
  if (resolve(p, &fn)) [[likely]]
    return fn;
  const auto ret = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  const auto self = reinterpret_cast<uintptr_t>(&codeptr_lookup);
  const long distance = static_cast<long>(static_cast<intptr_t>(ret - self));
  const uint16_t s = far_seg(p);
  host_fatal("%s: call through unregistered code pointer %04X:%04X (file %04X:%04X), caller codeptr_lookup%+ld",
             running_name(), s, far_off(p), static_cast<uint16_t>(s - SEG_LOAD), far_off(p), distance);
}

bool codeptr_known(far_ptr p) {
  codeptr_fn fn;
  return p == 0 || resolve(p, &fn);
}

codeptr_fn codeptr_lookup_near(uint16_t file_seg, uint16_t off) {
  const far_ptr p = make_far(static_cast<uint16_t>(file_seg + SEG_LOAD), off);
  codeptr_fn fn = nullptr;
  if (p == 0) return nullptr;
  resolve(p, &fn);
  return fn;
}
