// Fuzz target: arbitrary files as counted-stream lists. Input: byte 0
// settings (bit 0: dated elements, else raw; bits 1-7: the element size
// minus 1, so 1-128), byte 1 the key offset (taken modulo the size), byte 2
// the key, bytes 3-4 the end day; the rest is the file.
//
// The list is read or refused by the stream's report (lines 32, 34) before
// any block is taken; a read list's block holds count x size bytes and
// nothing is written outside it in the far region. Then every 97th day and
// the edges: `list_find_dated` gives 0 or an element whose day is at most
// the day (or the order report, line 105); `keyed_lookup` gives an element
// of the list (or 0 only for an empty one), found 1 only for an element of
// the key whose day is at most the day. The block is given back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/shell_util.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "kit/kit_bytes.h"
#include "memfile.h"
#include "program.h"

namespace {
struct assertion {
  uint16_t line;
};

// The far blocks: one at a time, at a fixed place above the data segment.
constexpr uint16_t BLOCK_SEG = 0x3000;
constexpr uint32_t BLOCK_ROOM = 0x10000;
uint32_t block_bytes = 0;
bool block_out = false;
constexpr uint16_t LIST_AT = 0x0400, NAME_AT = 0x0440;
constexpr far_ptr MARKER = make_far(0x2ABC, 0x0249);
}  // namespace

void assert_fail(far_ptr, uint16_t line, uint16_t) { throw assertion{line}; }
void assert_fail0(far_ptr, uint16_t line) { throw assertion{line}; }

int32_t my_filelength(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::size());
}

uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "a list is only read");
  std::abort();
}

far_ptr xfarmalloc(uint32_t size) {
  fuzz_check(!block_out, "one block at a time");
  fuzz_check(size > 0 && size <= 0xFFFF, "a list block fits its far offsets");
  block_out = true;
  block_bytes = size;
  return make_far(BLOCK_SEG, 0);
}
void xfarfree(far_ptr p) {
  fuzz_check(block_out && p == make_far(BLOCK_SEG, 0), "the block given back is the one taken");
  block_out = false;
}
uint16_t xmalloc(uint16_t) {
  fuzz_check(false, "no near block for a list");
  std::abort();
}

// The dates only need to be some function of their bytes here.
uint16_t date_make(far_ptr split) {
  return static_cast<uint16_t>(far_rd8(split + DS_YEAR) * 372u + far_rd8(split) * 31u + far_rd8(split + DS_DAY));
}

far_ptr codeptr_far(uint32_t file_addr) {
  fuzz_check(file_addr == FA_LIST_DATED_MARKER, "only the dated marker is asked for");
  return MARKER;
}
codeptr_fn codeptr_lookup(far_ptr) {
  fuzz_check(false, "no element callback runs");
  std::abort();
}

namespace {

bool inside(far_ptr e, uint16_t size, uint16_t count) {
  if (far_seg(e) != BLOCK_SEG) return false;
  return far_off(e) % size == 0 && far_off(e) / size < count;
}

void sweep(far_ptr list, uint16_t size, uint16_t key_off, uint8_t key, uint16_t end_day) {
  const uint16_t count = far_rd16(list + DL_COUNT);
  std::vector<uint32_t> days;
  for (uint32_t d = 0; d <= 0xFFFF; d += 97) days.push_back(d);
  days.push_back(0xFFFF);
  for (uint32_t d32 : days) {
    const auto d = static_cast<uint16_t>(d32);
    try {
      const far_ptr e = list_find_dated(list, d);
      if (e != 0) {
        fuzz_check(inside(e, size, count), "list_find_dated gives an element of the list");
        fuzz_check(far_rd16(e) <= d, "the element found is in force");
      }
    } catch (const assertion& a) {
      fuzz_check(a.line == 105, "list_find_dated stops only for the order");
    }
    int16_t found = -1;
    const far_ptr k = keyed_lookup(list, key_off, key, d, end_day, found);
    fuzz_check(found == 0 || found == 1, "the found flag is set");
    if (count == 0) {
      fuzz_check(k == 0 && found == 0, "an empty list gives nothing");
      continue;
    }
    fuzz_check(inside(k, size, count), "keyed_lookup gives an element of the list");
    if (found == 1) {
      fuzz_check(far_rd8(make_far(far_seg(k), static_cast<uint16_t>(far_off(k) + key_off))) == key, "found: the key");
      fuzz_check(far_rd16(k) <= d, "found: in force from its day");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{data, size};
  const uint8_t settings = in.byte();
  const auto elem = static_cast<uint16_t>((settings >> 1) + 1);
  const bool dated = (settings & 1) != 0;
  const auto key_off = static_cast<uint16_t>(in.byte() % elem);
  const uint8_t key = in.byte();
  const uint16_t end_day = in.word();
  fuzz_enter_program([](layout_table&) {});
  std::memset(mem_range(seg_lin(BLOCK_SEG, 0), BLOCK_ROOM), 0xA5, BLOCK_ROOM);
  block_out = false;
  memfile::load(in.p, in.n, false);
  const far_ptr list = make_far(cur_dgroup, LIST_AT);
  emd_open(NAME_AT);
  try {
    list_read(list, elem, dated ? MARKER : 0);
  } catch (const assertion& a) {
    fuzz_check(a.line == 32 || a.line == 34, "list_read stops only for the stream");
    fuzz_check(!block_out, "a refused list takes no block");
    return 0;
  }
  const uint16_t count = far_rd16(list + DL_COUNT);
  fuzz_check(far_rd16(list + DL_SIZE) == elem, "the size is kept");
  fuzz_check(block_out == (count > 0), "a block exactly for a non-empty list");
  if (count > 0) fuzz_check(block_bytes == uint32_t{count} * elem, "the block holds the elements");
  const uint32_t used = count > 0 ? block_bytes : 0;
  const uint8_t* far_region = mem_range(seg_lin(BLOCK_SEG, 0), BLOCK_ROOM);
  for (uint32_t i = used; i < BLOCK_ROOM; ++i) fuzz_check(far_region[i] == 0xA5, "nothing is written past the block");
  sweep(list, elem, key_off, key, end_day);
  list_free(list, 0);
  fuzz_check(!block_out, "list_free gives the block back");
  memfile::is_open = false;
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  kit::Bytes raw;
  kit::push16(raw, 3);
  for (auto [day, k] : {std::pair{100, 2}, {120, 5}, {150, 2}}) {
    kit::push16(raw, static_cast<uint32_t>(day));
    raw.push_back(static_cast<uint8_t>(k));
  }
  fuzz_write_seed(dir, "keyed", std::string{static_cast<char>(2 << 1), 2, 2, 0x2C, 0x01}, fuzz_view(raw));
  kit::Bytes dated;
  kit::push16(dated, 2);
  for (uint8_t y : {39, 41}) dated.insert(dated.end(), {8, 1, y, 7, 7});
  fuzz_write_seed(dir, "dated", std::string{static_cast<char>(4 << 1 | 1), 2, 7, 0, 0}, fuzz_view(dated));
}
