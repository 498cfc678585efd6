// The attack data file.
#include "sim/attack_data.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/brain_class.h"
#include "sim/fields.h"
#include "sim/misc_types.h"
#include "sim/type_data.h"

using namespace fields;

namespace {


// The line number goes into the assertion report and tells which of the two callers could not open
// the file.
uint16_t open_file(uint16_t line) {
  const uint16_t path = res_name(KV_ATTACK_NAME, KV_KIND_DATA);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) assert_fail0(codeptr_far(ATTACK_MODULE), line);
  return h;
}

// Reads through a 256-byte near buffer, because my_fread fills data-segment memory, and copies
// each piece to the host vector. The buffer is not given back here; the caller restores dg_sp.
std::vector<uint8_t> whole(uint16_t h) {
  const int32_t length = my_filelength(h);
  // A length of zero or less gives an empty vector, which tables_fault then reports as a missing
  // table count.
  std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
  const uint16_t scratch = stk_alloc(256);
  size_t done = 0;
  while (done < bytes.size()) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(256, bytes.size() - done));
    const uint16_t got = my_fread(scratch, 1, n, h);
    for (uint16_t i = 0; i < got; ++i) bytes[done + i] = ds_rd8(at(scratch, i));
    if (got < n) {
      // A short read trims the vector to the bytes that really arrived, so the later bounds checks
      // work on the true size.
      bytes.resize(done + got);
      break;
    }
    done += got;
  }
  return bytes;
}

// Low byte first: 34h, 12h gives 1234h. The caller must know that p + 1 lies inside the vector.
int16_t le16(const std::vector<uint8_t>& b, size_t p) { return static_cast<int16_t>(b[p] | b[p + 1] << 8); }

// Where the file's N and tables go wrong, or "".
std::string tables_fault(const std::vector<uint8_t>& b) {
  if (b.size() < ATTACK_TABLES_AT + 2u) return "no table count after the 20 area records";
  const int16_t n = le16(b, ATTACK_TABLES_AT);
  if (n < 0 || n > ATTACK_TABLES_MAX) return "table count " + std::to_string(n) + " outside 0.." + std::to_string(ATTACK_TABLES_MAX);
  size_t p = ATTACK_TABLES_AT + 2u;
  for (int16_t t = 0; t < n; ++t) {
    // p cannot pass the end, because each advance was checked before it was made; the unsigned
    // subtraction therefore does not wrap.
    if (b.size() - p < 2) return "table " + std::to_string(t) + " of " + std::to_string(n) + ": no entry count";
    const int16_t m = le16(b, p);
    p += 2;
    if (m < 0 || m > ATTACK_TABLES_MAX)
      return "table " + std::to_string(t) + ": entry count " + std::to_string(m) + " outside 0.." + std::to_string(ATTACK_TABLES_MAX);
    // Dividing the remaining bytes avoids a product: with 10 bytes left, at most 2 entries of 4
    // bytes fit.
    if ((b.size() - p) / ATTACK_ENTRY_SIZE < static_cast<size_t>(m))
      return "table " + std::to_string(t) + ": " + std::to_string(m) + " entries past the end of the file";
    p += size_t{ATTACK_ENTRY_SIZE} * static_cast<size_t>(m);
  }
  return "";
}

}  // namespace

void g_attack_init() {
  const uint16_t saved = dg_sp;
  const uint16_t h = open_file(ATTACK_LINE_OPEN);
  const uint16_t path = res_name(KV_ATTACK_NAME, KV_KIND_DATA);
  const std::vector<uint8_t> b = whole(h);
  my_fclose(h);
  dg_sp = saved;
  // The whole file is checked before anything is allocated or stored, and the loop below indexes
  // the vector without further checks on the strength of this.
  if (const std::string f = tables_fault(b); !f.empty())
    host_fatal("g_attack_init: %s: %s", dos_path_copy(path).c_str(), f.c_str());
  const int16_t n = le16(b, ATTACK_TABLES_AT);
  ds_wr16(KV_ATTACK_ROW_COUNT, static_cast<uint16_t>(n));
  const far_ptr module = codeptr_far(ATTACK_MODULE);
  const uint16_t rows = mem_new(static_cast<uint16_t>(n * ATTACK_ROW_SIZE), 0, module, ATTACK_LINE_ROWS);
  // A zero pointer is accepted for an empty table list, since no row will then be written.
  if (rows == 0 && n != 0) host_fatal("g_attack_init: no room on the near heap for %d target tables", n);
  ds_wr16(KV_ATTACK_ROWS, rows);
  size_t p = ATTACK_TABLES_AT + 2u;
  for (int16_t t = 0; t < n; ++t) {
    const int16_t m = le16(b, p);
    p += 2;
    // The limit of 3FFFh entries keeps this product within 16 bits: 16383 x 4 = 65532.
    const auto bytes = static_cast<uint16_t>(m * ATTACK_ENTRY_SIZE);
    const uint16_t entries = mem_new(bytes, 0, module, ATTACK_LINE_ENTRIES);
    if (entries == 0) host_fatal("g_attack_init: no room on the near heap for target table %d", t);
    for (uint16_t i = 0; i < bytes; ++i) ds_wr8(at(entries, i), b[p + i]);
    p += bytes;
    ds_wr16(at(rows, t * ATTACK_ROW_SIZE + ATTACK_ROW_COUNT), static_cast<uint16_t>(m));
    ds_wr16(at(rows, t * ATTACK_ROW_SIZE + ATTACK_ROW_ENTRIES), entries);
  }
  class_register_n(ATTACK_CLASS_COUNT, KV_ATTACK_CLASSES);
}

void g_attack_area_load(int16_t n) {
  if (n < 1 || n > static_cast<int16_t>(ATTACK_AREAS))
    host_fatal("g_attack_area_load: area %d outside 1..%u", n, ATTACK_AREAS);
  const uint16_t h = open_file(ATTACK_LINE_AREA);
  // Areas count from 1, so area 3 starts at byte 52. The record is read straight into the data
  // segment, where target_entry looks it up.
  my_fseek(h, static_cast<int32_t>((n - 1) * ATTACK_AREA_SIZE), 0);
  const uint16_t got = my_fread(KV_ATTACK_AREA, 1, ATTACK_AREA_SIZE, h);
  my_fclose(h);
  if (got < ATTACK_AREA_SIZE)
    host_fatal("g_attack_area_load: area record %d is cut off by the end of the file", n);
}

// The object's type selects a byte of the loaded area record, that byte selects a table row, and
// the row is searched for the class of the 22-byte copy. The first match wins. The result points
// into the near-heap tables, so it is not the caller's to free. Both g_attack_init and
// g_attack_area_load must have run first.
uint16_t target_entry(far_ptr target22, far_ptr target6) {
  const far_ptr obj = far_rd32(target6);
  // The mask drops the top three bits, so 2005h counts as type 5. The limit below matches the 26
  // bytes of the area record.
  const uint16_t type = fp_rd16(far_seg(obj), static_cast<uint16_t>(far_off(obj) + TARGET_OBJ_TYPE)) & TARGET_TYPE_MASK;
  if (type > TARGET_TYPE_MAX) return 0;
  const uint8_t row = ds_rd8(at(KV_ATTACK_AREA, type));
  if ((row & ATTACK_NO_TARGET) != 0) return 0;
  // A row past the tables names no table.
  if (row >= static_cast<int16_t>(ds_rd16(KV_ATTACK_ROW_COUNT))) return 0;
  const uint16_t r = at(ds_rd16(KV_ATTACK_ROWS), row * ATTACK_ROW_SIZE);
  const auto m = static_cast<int16_t>(ds_rd16(at(r, ATTACK_ROW_COUNT)));
  const uint16_t entries = ds_rd16(at(r, ATTACK_ROW_ENTRIES));
  const auto misc = static_cast<int16_t>(fp_rd16(far_seg(target22), static_cast<uint16_t>(far_off(target22) + TARGET_COPY_TYPE)));
  const uint16_t cls = objtype_class(misc);
  for (int16_t i = 0; i < m; ++i) {
    const uint16_t e = at(entries, i * ATTACK_ENTRY_SIZE);
    if (ds_rd8(at(e, ATTACK_ENTRY_CLASS)) == cls) return e;
  }
  return 0;
}
