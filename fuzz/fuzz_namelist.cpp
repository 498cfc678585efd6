// Fuzz target: arbitrary name-list files and arguments through
// lm_namelist_load. Input: byte 0 the module mask, byte 1 the entries per
// module (0-3), byte 2 list 0's share (0-7); then for list 0 and each
// module of the mask, a length byte (FFh: the file is missing) and that
// many bytes of the file.
//
// The load either stops with one of the name lists' assertions or returns
// a table of total entries, each 0 or a pointer into the one names block
// at a NUL-terminated name that ends inside the block; entries outside the
// shares of the lists read stay 0. The stack pointer is back either way.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/shell_far_heap.h"
#include "common.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/near_heap.h"
#include "dos/rtl_file.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "shell/lm_start.h"

namespace {

// The simulated addresses are kept apart: the table starts at 2000h and rtl_calloc grants at most
// 4000h bytes, so it ends by 6000h, well under the stack that starts at F000h. The names block has
// a segment of its own.
constexpr uint16_t FZN_DGROUP = 0x1000;
constexpr uint16_t FZN_TABLE_AT = 0x2000, FZN_VOL_ACTIVE = 0x0300;
constexpr far_ptr FZN_BLOCK = make_far(0x3000, 0x0000);

// Thrown by both assertion stubs in place of a return, so a stop unwinds out of lm_namelist_load
// to the catch in the target.
struct fzn_refusal {};

std::vector<std::vector<uint8_t>> g_files;  // by list 0..8
std::vector<bool> g_present;
struct fzn_open {
  int list = -1;
  size_t pos = 0;
};
// One file is open at a time. my_filelength and my_fgetc index g_files by its list, so they need a
// successful my_fopen first; -1 means none is open.
fzn_open g_open;
// Set by far_alloc and not reset between inputs, so it holds for the current input only once
// g_block_taken is true.
uint32_t g_block_bytes = 0;
bool g_block_taken = false;

std::string fzn_text(uint16_t at) {
  std::string s;
  for (uint8_t c; (c = ds_rd8(static_cast<uint16_t>(at + s.size()))) != 0;) s += static_cast<char>(c);
  return s;
}

}  // namespace

void assert_fail(far_ptr, uint16_t, uint16_t) { throw fzn_refusal{}; }
void assert_fail0(far_ptr module, uint16_t line) {
  fuzz_check(module == LM_MOD_GLUE, "the name lists' module");
  fuzz_check(line == GLUE_LINE_EMPTY_NAME || line == GLUE_LINE_NO_LIST || line == GLUE_LINE_TOO_MANY ||
                 line == GLUE_LINE_NO_TABLE,
             "one of the name lists' assertions");
  throw fzn_refusal{};
}
// Every layout index gets the same cell, which the target zeroes before the load.
uint16_t layout_var(int) { return FZN_VOL_ACTIVE; }
int16_t rtl_chdir(uint16_t) { return 0; }
// The product is taken in 32 bits, so a large count cannot wrap into a small request. Zero or more
// than 4000h bytes gives 0, the failed allocation.
uint16_t rtl_calloc(uint16_t count, uint16_t size) {
  const uint32_t n = uint32_t{count} * size;
  if (n == 0 || n > 0x4000) return 0;
  for (uint32_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(FZN_TABLE_AT + i), 0);
  return FZN_TABLE_AT;
}
void rtl_free(uint16_t) {}
uint16_t rtl_strlen(uint16_t s) { return static_cast<uint16_t>(fzn_text(s).size()); }
// The source is read whole before the first write, so overlapping strings copy correctly; the loop
// runs one past the text to write the NUL.
uint16_t rtl_strcpy(uint16_t dst, uint16_t src) {
  const std::string s = fzn_text(src);
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(dst + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  return dst;
}
uint16_t rtl_strcat(uint16_t dst, uint16_t src) {
  rtl_strcpy(static_cast<uint16_t>(dst + rtl_strlen(dst)), src);
  return dst;
}
uint16_t res_add_ext(uint16_t name, uint16_t) { return name; }
// The third character picks the list: "NL3" opens list 3. A shorter name, a character outside 0 to
// 8 or an absent list gives 0, the failed open.
uint16_t my_fopen(uint16_t name, uint16_t) {
  const std::string s = fzn_text(name);  // "NL" + digit (+ "B" for list 1)
  const int list = s.size() >= 3 ? s[2] - '0' : -1;
  if (list < 0 || list > 8 || !g_present[static_cast<size_t>(list)]) return 0;
  g_open = {list, 0};
  return 5;
}
int16_t my_fclose(uint16_t) {
  g_open = {};
  return 0;
}
int32_t my_filelength(uint16_t) { return static_cast<int32_t>(g_files[static_cast<size_t>(g_open.list)].size()); }
// Bytes come back as 0 to 255, so a stored FFh stays distinct from the -1 at the end.
int16_t my_fgetc(uint16_t) {
  const std::vector<uint8_t>& f = g_files[static_cast<size_t>(g_open.list)];
  return g_open.pos < f.size() ? f[g_open.pos++] : -1;
}
// A refused length leaves g_block_taken false; only a granted block counts towards the limit of
// one.
far_ptr far_alloc(uint32_t length) {
  fuzz_check(!g_block_taken, "one names block");
  if (length == 0 || length > 0x8000) return 0;
  g_block_taken = true;
  g_block_bytes = length;
  return FZN_BLOCK;
}
void far_free(far_ptr) {}

void fuzz_write_seeds(const std::string& dir) {
  std::string good;
  good += static_cast<char>(0x05);
  good += static_cast<char>(2);
  good += static_cast<char>(3);
  // Mask 05h has bits 0 and 2 set, so these are the files of lists 0, 1 and 3. The explicit
  // lengths keep the embedded NULs.
  for (const std::string& f : {std::string("A\0B\0\n", 5), std::string("M1\0\n", 4), std::string("M3\0X", 4)}) {
    good += static_cast<char>(f.size());
    good += f;
  }
  fuzz_write_seed(dir, "lists", "", good);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool machine = [] {
    mem_init_machine();
    return true;
  }();
  (void)machine;
  cur_dgroup = FZN_DGROUP;
  dg_sp = 0xF000;
  std::memset(mem_range(seg_lin(FZN_DGROUP, 0), 0x10000), 0, 0x10000);
  // The catch below takes only fzn_refusal, so a fatal error thrown as another type is not
  // mistaken for an expected stop.
  fuzz_fatal_throws = true;
  const uint16_t modules = data[0];
  const int per = data[1] % 4, share0 = data[2] % 8;
  const int total = share0 + NAMELIST_MODULES * per;
  g_files.assign(9, {});
  g_present.assign(9, false);
  g_open = {};
  g_block_taken = false;
  size_t at = 3;
  for (int i = 0; i <= NAMELIST_MODULES && at < size; ++i) {
    // A module outside the mask uses up no input, not even a length byte.
    if (i > 0 && (modules & (1u << (i - 1))) == 0) continue;
    const uint8_t len = data[at++];
    if (len == 0xFF) continue;
    // A length beyond the remaining input is cut to what is left; the file still counts as
    // present, possibly empty.
    const size_t n = std::min<size_t>(len, size - at);
    g_files[static_cast<size_t>(i)].assign(data + at, data + at + n);
    g_present[static_cast<size_t>(i)] = true;
    at += n;
  }
  ds_wr16(FZN_VOL_ACTIVE, 0);
  // The cleared segment supplies the NUL after "NL".
  const uint16_t base = 0x0100;
  ds_wr8(base, 'N');
  ds_wr8(base + 1, 'L');
  ds_wr8(LM_LIST1_SUFFIX, 'B');
  const uint16_t sp = dg_sp;
  uint16_t table = 0;
  try {
    table = lm_namelist_load(base, modules, static_cast<int16_t>(total), static_cast<int16_t>(per));
  } catch (const fzn_refusal&) {
    fuzz_check(dg_sp == sp, "the stack pointer is back after a stop");
    return 0;
  }
  fuzz_check(dg_sp == sp, "the stack pointer is back");
  // A normal return needs a granted block, which also makes g_block_bytes valid for the checks
  // below.
  fuzz_check(g_block_taken, "the names block was taken");
  for (int e = 0; e < total; ++e) {
    const far_ptr p = ds_rd32(static_cast<uint16_t>(table + 4 * e));
    if (p == 0) continue;
    fuzz_check(far_seg(p) == far_seg(FZN_BLOCK) && far_off(p) < g_block_bytes, "a name starts in the block");
    // The scan stops at the block's end, so a name without a NUL leaves k equal to g_block_bytes
    // and fails the check.
    uint32_t k = far_off(p);
    while (k < g_block_bytes && far_rd8(make_far(far_seg(FZN_BLOCK), static_cast<uint16_t>(k))) != 0) ++k;
    fuzz_check(k < g_block_bytes, "a name ends inside the block");
  }
  return 0;
}
