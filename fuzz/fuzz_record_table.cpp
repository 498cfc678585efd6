// Fuzz target: a record table's module-file set through table_load with any
// loader and content flags, then every id. The input:
//   byte 0     installed-module mask
//   byte 1     loader flags, byte 2 content flags (any values)
//   byte 3     id block, byte 4 record size
//   byte 5     bit 0: a list table's elements are dated
//   bytes 6-7  bit k set: module k's file exists (k = 0-8); bit 9: module 0
//              is named by the base name alone
//   then for each existing file in module order: a u16 length and that
//   many bytes (cut at the input's end)
//
// The load gives a handle 1-20 or 0, or stops with a report: the shell's
// assertion of the tables or the stream, or a fatal report naming a file
// of the set. A loaded table answers table_count, and table_rec and
// table_text for -1 and every id up to past the count with 0 or a pointer
// into one of its blocks (swaps included); table_free gives every block
// back; every file is closed and the stack comes back.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "kit/kit_bytes.h"
#include "shell_files.h"
#include "shell_tables.h"

namespace {

using namespace shellfiles;
using namespace shelltables;

constexpr uint16_t BASE_AT = 0x0100, EXT_AT = 0x0110, LIST_AT = 0x0120;  // "TAB", "DAT", a list header

void enter() {
  cur_dgroup = DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(DGROUP, 0), 0x10000), 0, 0x10000);
  for (const auto& [at, s] : {std::pair{BASE_AT, "TAB"}, std::pair{EXT_AT, "DAT"}})
    for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
  const uint32_t slots[6] = {FA_LOAD_ONE_NEAR, FA_LOAD_ONE_FAR, FA_LOAD_FAIL, FA_LOAD_ALL_NEAR, FA_LOAD_ALL_FAR, FA_LOAD_FAIL};
  for (int i = 0; i < 6; ++i) ds_wr32(static_cast<uint16_t>(LM_TABLE_LOADERS + 4 * i), codeptr_far(slots[i]));
  for (uint16_t at = LM_TABLE_MODES; at + 3 <= LM_TABLE_MODES_END; at = static_cast<uint16_t>(at + 3))
    ds_wr16(at, 'r' | 'b' << 8);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  reset();
  reset_heaps();
}

std::string file_name(int module, bool alone) {
  return "TAB" + (module == 0 && alone ? std::string() : std::to_string(module)) + ".DAT";
}

bool a_report(const refused& r) {
  return r.module == LM_MOD_EXTENS || r.module == LM_MOD_STREAM || r.module == LM_MOD_LISTS ||
         r.module == LM_MOD_XMEM;  // out of near or far memory
}

// A pointer from the table: 0, or n bytes inside one of its blocks.
void check_ptr(far_ptr p, uint32_t n, const char* what) {
  if (p == 0) return;
  fuzz_check(in_block(far_lin(p), n == 0 ? 1 : n), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter();
  FuzzReader in{data, size};
  ds_wr8(LM_INSTALLED_MODULES, in.byte());
  const uint16_t loader = in.byte(), content = in.byte(), id_block = in.byte(), rec_size = in.byte();
  const bool dated = (in.byte() & 1) != 0;
  const uint16_t present = in.word();
  for (int k = 0; k < 9; ++k) {
    if (!(present >> k & 1)) continue;
    const uint16_t n = in.word();
    std::vector<uint8_t> b;
    for (uint16_t i = 0; i < n && in.n > 0; ++i) b.push_back(in.byte());
    files[file_name(k, (present >> 9 & 1) != 0)] = b;
  }
  const far_ptr list = make_far(DGROUP, LIST_AT);
  const far_ptr read_cb = dated ? list_dated_marker_far() : 0;
  fuzz_fatal_throws = true;
  uint16_t h = 0;
  try {
    h = table_load(BASE_AT, EXT_AT, rec_size, id_block, loader, content, list, read_cb, 0);
    fuzz_check(h <= 20, "a handle of 1-20 or 0");
    if (h != 0) {
      const bool raw = ds_rd8(static_cast<uint16_t>(rt_desc(h) + RT_RAW)) != 0;
      const int16_t count = table_count(h);
      const int32_t last = std::min<int32_t>(count, 600) + 2;
      for (int32_t id = -1; id <= last; ++id) {
        const far_ptr r = table_rec(h, static_cast<int16_t>(id));
        if (id == -1) fuzz_check(r == 0, "id -1 names no record");
        if (raw) check_ptr(r, rec_size, "a record inside its block");
        else check_ptr(r, rec_size, "an element inside its block");
        if (r != 0 && rec_size >= 2) check_ptr(table_text(h, static_cast<int16_t>(id), far_rd16(r)), 1, "a text inside its block");
      }
      table_free(h);
      // A list table's header is the caller's: its elements are gone.
      fuzz_check(blocks.empty(), "every block given back");
    }
  } catch (const refused& r) {
    fuzz_check(a_report(r), "a report of the tables, the stream or the lists");
  } catch (const fuzz_fatal& f) {
    fuzz_check(f.message.find("TAB") != std::string::npos, "a fatal report names a file of the set");
  }
  fuzz_fatal_throws = false;
  opened.clear();
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  const auto seed = [&](const char* name, uint8_t loader, uint8_t content, uint8_t block, bool dated,
                        std::vector<std::pair<int, std::string>> fs) {
    std::string sel{static_cast<char>(0x02), static_cast<char>(loader), static_cast<char>(content),
                    static_cast<char>(block), static_cast<char>(4), static_cast<char>(dated)};
    uint16_t present = 0;
    std::string body;
    for (const auto& [k, b] : fs) {
      present = static_cast<uint16_t>(present | 1u << k);
      kit::push16(body, static_cast<uint32_t>(b.size()));
      body += b;
    }
    kit::push16(sel, present);
    fuzz_write_seed(dir, name, sel, body);
  };
  // A module file: s32 text size, u16 count, 4-byte records {tag, text
  // offset}, then the texts.
  const auto module = [](int m, int count) {
    std::string recs, texts;
    for (int i = 0; i < count; ++i) {
      kit::push16(recs, static_cast<uint32_t>(100 * m + i));
      kit::push16(recs, static_cast<uint32_t>(texts.size()));
      texts += "m" + std::to_string(m) + "r" + std::to_string(i) + '\0';
    }
    std::string f;
    kit::push32(f, static_cast<uint32_t>(texts.size()));
    kit::push16(f, static_cast<uint32_t>(count));
    return f + recs + texts;
  };
  const std::string m0 = module(0, 3), m2 = module(2, 2);
  std::string damaged = m0;
  damaged[0] = '\x7F';  // a text size beyond the file
  seed("merged_far", TL_ALL | TL_FAR, TC_RAW | TC_TEXTS, 15, false, {{0, m0}, {2, m2}});
  seed("one_near", TL_ONE | TL_NEAR, TC_RAW | TC_TEXTS, 15, false, {{0, m0}, {2, m2}});
  seed("list_far", TL_ALL | TL_FAR, TC_LIST | TC_TEXTS, 0, false, {{0, m0}, {2, m2}});
  seed("list_one", TL_ONE | TL_FAR, TC_LIST, 0, false, {{0, m0}, {2, m2}});
  seed("damaged", TL_ALL | TL_NEAR, TC_RAW, 0, false, {{0, damaged}});
}
