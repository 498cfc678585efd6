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
#include "kit/kit_bytes.h"
#include "kit/kit_lm_texts.h"

namespace {

constexpr uint16_t DGROUP = 0x5000;
constexpr uint16_t BASE_AT = 0x0100, EXT_AT = 0x0110;  // "TXT", "DAT"
constexpr uint16_t HANDLE_0 = 0x0800;                  // handle of open file k: HANDLE_0 + 2 k
constexpr uint16_t FAR_SEG = 0x2000;                   // the far blocks, one at a time

[[noreturn]] void not_here() {
  fuzz_check(false, "a routine the text load does not call");
  std::abort();
}

// The game folder: name -> bytes; the open files: handle -> (name, position).
std::map<std::string, std::vector<uint8_t>> files;
struct open_file {
  std::string name;
  size_t pos = 0;
};
std::map<uint16_t, open_file> opened;

struct refused {
  far_ptr module;
  uint16_t line;
  std::string note;
};

std::string ds_str(uint16_t off) {
  std::string s;
  for (uint16_t a = off; ds_rd8(a) != 0 && s.size() < 200; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}

const open_file& want(uint16_t h) {
  const auto it = opened.find(h);
  if (it == opened.end()) {
    fuzz_check(false, "a handle of an open file");
    std::abort();
  }
  return it->second;
}

// The far heap: one block at a time at FAR_SEG:0, its size kept.
uint32_t block_bytes = 0;
bool block_out = false;

struct code_entry {
  uint32_t file_addr;
  codeptr_fn fn;
};
std::vector<code_entry> code_table;

}  // namespace

// ---- What the shell's other parts would supply ---------------------------------
void assert_fail(far_ptr module, uint16_t line, uint16_t text) { throw refused{module, line, ds_str(text)}; }
void assert_fail0(far_ptr module, uint16_t line) { throw refused{module, line, ""}; }

uint16_t make_name(uint16_t base, int16_t n, uint16_t ext) {
  std::string s = ds_str(base) + (n >= 0 ? std::to_string(n) : std::string()) + "." + ds_str(ext);
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(LM_NAME_BUF + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  return LM_NAME_BUF;
}

uint16_t my_fopen(uint16_t name, uint16_t) {
  const std::string n = ds_str(name);
  if (!files.count(n)) return 0;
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
  want(h);
  open_file& f = opened[h];
  const std::vector<uint8_t>& b = files[f.name];
  if (size == 0) return 0;
  const size_t left = f.pos < b.size() ? b.size() - f.pos : 0;
  const auto n = static_cast<uint16_t>(std::min<size_t>(count, left / size));
  const size_t bytes = size_t{n} * size;
  for (size_t i = 0; i < bytes; ++i) ds_wr8(static_cast<uint16_t>(buf + i), b[f.pos + i]);
  f.pos += bytes;
  return n;
}
int32_t my_filelength(uint16_t h) { return static_cast<int32_t>(files[want(h).name].size()); }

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

void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn) {
  if (prog_id == PROG_LM) code_table.push_back({file_addr, fn});
}
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}
codeptr_fn codeptr_lookup(far_ptr p) {
  const uint32_t file = make_far(static_cast<uint16_t>(far_seg(p) - SEG_LOAD), far_off(p));
  for (const auto& e : code_table)
    if (e.file_addr == file) return e.fn;
  fuzz_check(false, "a registered code pointer");
  return nullptr;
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
  files.clear();
  opened.clear();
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
