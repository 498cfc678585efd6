// Fuzz target: a merged text table loaded from a base text file and its
// module files. The input:
//   byte 0     installed-module mask
//   byte 1     id block
//   bytes 2-3  bit k set: module k's file exists (k = 0-8); bit 9: module 0
//              is named by the base name alone
//   then for each existing file in module order: a u16 length and that
//   many bytes (cut at the input's end)
//
// The load either refuses the set with the text report (line 32) naming
// one of the set's files, or gives a block whose every string lies whole
// inside the block; nothing of the data segment changes outside the load
// state, the name buffer, the transfer buffer, the module bytes and the
// stack's temporaries; every file is closed.
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/text_table.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "ds_guard.h"
#include "shell_files.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_texts.h"

namespace {

using namespace shellfiles;

constexpr uint16_t DGROUP = 0x5000;
constexpr uint16_t BASE_AT = 0x0100, EXT_AT = 0x0110;  // "TXT", "DAT"
constexpr uint16_t FAR_SEG = 0x2000;                   // the far blocks, one at a time

[[noreturn]] void not_here() {
  fuzz_check(false, "a routine the text load does not call");
  std::abort();
}

struct refused {
  far_ptr module;
  uint16_t line;
  std::string note;
};

// The far heap: one block at a time at FAR_SEG:0, its size kept.
uint32_t block_bytes = 0;
bool block_out = false;

}  // namespace

// ---- What the shell's other parts would supply ---------------------------------
void assert_fail(far_ptr module, uint16_t line, uint16_t text) { throw refused{module, line, ds_str(text)}; }
void assert_fail0(far_ptr module, uint16_t line) { throw refused{module, line, ""}; }

far_ptr xfarmalloc(uint32_t size) {
  fuzz_check(!block_out, "one block at a time");
  fuzz_check(size > 0 && size <= 0x10000, "a block of at most 64 KiB");
  block_out = true;
  block_bytes = size;
  std::memset(mem_range(seg_lin(FAR_SEG, 0), size), 0xCC, size);
  return make_far(FAR_SEG, 0);
}
void xfarfree(far_ptr p) {
  fuzz_check(block_out && p == make_far(FAR_SEG, 0), "the block given back");
  block_out = false;
}

void list_dated_marker() {}
far_ptr table_rec(uint16_t, int16_t) { not_here(); }
far_ptr table_text(uint16_t, int16_t, uint16_t) { not_here(); }
uint32_t emd_open(uint16_t) { not_here(); }
far_ptr emd_close_rest_far() { not_here(); }

// ---- The target -------------------------------------------------------------------
namespace {

void enter() {
  cur_dgroup = DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(DGROUP, 0), 0x10000), 0, 0x10000);
  for (const auto& [at, s] : {std::pair{BASE_AT, "TXT"}, std::pair{EXT_AT, "DAT"}})
    for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
  ds_wr8(LM_HIGHEST_MODULE, 255);
  reset();
  block_out = false;
}

std::string file_name(int module, bool alone) {
  return "TXT" + (module == 0 && alone ? std::string() : std::to_string(module)) + ".DAT";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter();
  FuzzReader in{data, size};
  ds_wr8(LM_INSTALLED_MODULES, in.byte());
  const uint16_t id_block = in.byte();
  const uint16_t present = in.word();
  std::set<std::string> names;
  for (int k = 0; k < 9; ++k) {
    if (!(present >> k & 1)) continue;
    const uint16_t n = in.word();
    std::vector<uint8_t> b;
    for (uint16_t i = 0; i < n && in.n > 0; ++i) b.push_back(in.byte());
    const std::string name = file_name(k, (present >> 9 & 1) != 0);
    files[name] = b;
    names.insert(name);
  }

  const DsGuard guard;
  far_ptr t = 0;
  try {
    t = text_load(BASE_AT, EXT_AT, id_block);
  } catch (const refused& r) {
    fuzz_check(r.module == LM_MOD_STREAM && r.line == TEXT_LINE_BAD_FILE, "the text file report");
    // The module named may be missing (module 0 with an id block): any
    // name of the set's form will do.
    fuzz_check(r.note.size() > 4 && r.note.rfind("TXT", 0) == 0, "the report names a file of the set");
    opened.clear();
    return 0;
  }
  fuzz_check(opened.empty(), "every file closed");
  fuzz_check(dg_sp == 0, "the stack given back");
  guard.check({{LM_TL_CHARS_AT, 0x5AF8 - LM_TL_CHARS_AT},
               {LM_NAME_BUF, 0x22},
               {LM_IO_BUFFER, LM_IO_BUFFER_BYTES},
               {LM_MODULE_ITER_POS, 1},
               {LM_HIGHEST_MODULE, 1},
               ds_stack_room()},
              "writes only the load's own places");
  fuzz_check(far_seg(t) == FAR_SEG && far_off(t) == 0, "the block is the result");
  const uint16_t count = static_cast<uint16_t>(text_count(t));
  fuzz_check(2 + 2 * uint32_t{count} <= block_bytes, "the offsets lie in the block");
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr s = text_get(t, static_cast<int16_t>(i));
    uint32_t a = far_lin(s) - seg_lin(FAR_SEG, 0);
    fuzz_check(a >= 2 + 2 * uint32_t{count}, "a string starts among the characters");
    while (a < block_bytes && lin_rd8(seg_lin(FAR_SEG, 0) + a) != 0) ++a;
    fuzz_check(a < block_bytes, "a string ends inside the block");
  }
  text_free(t);
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  const auto seed = [&](const char* name, uint8_t mask, uint8_t id_block, std::vector<std::pair<int, std::string>> fs,
                        bool alone) {
    std::string sel{static_cast<char>(mask), static_cast<char>(id_block)};
    uint16_t present = alone ? 0x200 : 0;
    std::string body;
    for (const auto& [k, b] : fs) {
      present = static_cast<uint16_t>(present | 1u << k);
      kit::push16(body, static_cast<uint32_t>(b.size()));
      body += b;
    }
    kit::push16(sel, present);
    fuzz_write_seed(dir, name, sel, body);
  };
  seed("block", 0x02, 15, {{0, kit::lm_text_file({"a", "bb", "ccc"})}, {2, kit::lm_text_file({"x", "y"})}}, false);
  seed("plain", 0x07, 0, {{0, kit::lm_text_file({"zero"})}, {1, kit::lm_text_file({"one", ""})}, {3, kit::lm_text_file({"3"})}},
       true);
  seed("damaged", 0x01, 0, {{0, kit::lm_text_file({"a"})}, {1, kit::lm_text_file_raw(2, {0, 7}, "ab")}}, false);
}
