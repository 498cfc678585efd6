// Fuzz target: arbitrary files as effect tables through the sound-effects
// manager's table reader and the driver set-ups. The first input byte
// selects the set-ups run after the reader (bit 0 AdLib, bit 1 Tandy,
// bit 2 MT-32); the rest is the file.
//
// The reader takes length / 10 entries: the ranges and the rows are the
// file's bytes in two blocks of the near heap; it fails only through the
// program's assertion for memory (lines 964, 968). The set-ups write the
// spacing and mode words and, with the AdLib, bytes 5-7 of the rows the
// table has among the first 38, and nothing else in the data segment.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"
#include "kit/kit_sx_table.h"
#include "memfile.h"
#include "program.h"
#include "sound/sx_manager.h"

uint16_t safe_malloc(uint16_t n) { return n == 0xFFFF ? 0 : rtl_malloc(n); }
void lib_free(uint16_t p) { rtl_free(p); }

namespace {
struct assertion {
  uint16_t line;
};
}  // namespace

void assert_fail(far_ptr, uint16_t line, uint16_t) { throw assertion{line}; }

int32_t my_filelength(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::size());
}

namespace {

constexpr uint16_t DGROUP = FUZZ_DGROUP;
constexpr uint16_t HEAP_AT = 0x8000;
constexpr uint16_t NAME_AT = 0x0400;

std::vector<uint8_t> ds_copy() {
  const uint8_t* p = mem_range(seg_lin(DGROUP, 0), 0x10000);
  return {p, p + 0x10000};
}

bool in(uint32_t off, uint32_t from, uint32_t n) { return off >= from && off < from + n; }

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  kit::SxTable t = kit::sx_table_38();
  t.rows[3].continuous = 1;
  t.ranges[4] = 100;
  fuzz_write_seed(dir, "table38", std::string(1, '\x01'), fuzz_view(kit::sx_table_file(t)));
  t.rows.resize(5);
  t.tail = {1, 2, 3};
  fuzz_write_seed(dir, "short", std::string(1, '\x07'), fuzz_view(kit::sx_table_file(t)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz_enter_program([](layout_table&) {});
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  ds_wr8(NAME_AT, 'T');
  const uint8_t sel = data[0];
  memfile::load(data + 1, size - 1, false);
  const auto n = static_cast<uint16_t>(memfile::size() / SX_TABLE_BYTES_PER_TYPE);

  try {
    sx_table_read(NAME_AT);
  } catch (const assertion& a) {
    fuzz_check(a.line == SX_LINE_RANGES || a.line == SX_LINE_ROWS, "only memory fails");
    fuzz_check(uint32_t{n} * SXROW_SIZE > 0x8000, "the blocks of a small table are had");
    memfile::is_open = false;
    return 0;
  }
  fuzz_check(!memfile::is_open, "the table is closed");
  fuzz_check(sx_table_rows() == n, "length / 10 entries");
  const uint16_t ranges = ds_rd16(KV_SX_RANGES), rows = ds_rd16(KV_SX_ROWS);
  fuzz_check(ranges >= HEAP_AT && rows >= HEAP_AT, "the blocks are near heap blocks");
  fuzz_check(ranges + 2u * n <= rows || rows + 8u * n <= ranges, "the blocks do not overlap");
  const uint8_t* file = memfile::bytes.data();
  for (uint32_t i = 0; i < 2u * n; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(ranges + i)) == file[i], "the ranges are the file's");
  for (uint32_t i = 0; i < 8u * n; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(rows + i)) == file[2u * n + i], "the rows are the file's");

  const std::vector<uint8_t> before = ds_copy();
  if (sel & 1) sx_setup_adl();
  if (sel & 2) sx_setup_tan();
  if (sel & 4) sx_setup_m32();
  const std::vector<uint8_t> after = ds_copy();
  const uint32_t set_rows = n < SX_TYPES ? n : SX_TYPES;
  fuzz_each_change(after.data(), before.data(), 0x10000, [&](uint32_t off) {
    const bool words = in(off, KV_SX_GAP_STOP, 6);
    const bool cost = (sel & 1) && in(off, rows, SXROW_SIZE * set_rows) && (off - rows) % SXROW_SIZE >= SXROW_COST1;
    fuzz_check(words || cost, "the set-ups write only their words and the rows' costs");
  });
  if (sel & 1)
    for (uint32_t t = 0; t < set_rows; ++t) {
      const auto r = static_cast<uint16_t>(rows + SXROW_SIZE * t);
      fuzz_check(ds_rd8(static_cast<uint16_t>(r + SXROW_COST1)) == 1 && ds_rd8(static_cast<uint16_t>(r + SXROW_COST2)) == 2 &&
                     ds_rd8(static_cast<uint16_t>(r + SXROW_HOLD)) == 4,
                 "AdLib costs 1, 2, hold 4");
    }
  return 0;
}
