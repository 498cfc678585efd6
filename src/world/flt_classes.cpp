// The class table and the visibility classes of the detail file.
#include "world/flt_classes.h"

#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_bytes.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "world/area_file.h"
#include "world/fixed_math.h"
#include "world/lerp.h"
#include "world/macros.h"

namespace {

uint16_t fc_at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }
int16_t fc_rd(uint16_t p) { return static_cast<int16_t>(ds_rd16(p)); }
int16_t count() { return fc_rd(KV_VIS_CLASS_COUNT); }
// There is no range check here: callers must pass a class from 0 to the count less 1. Records are
// packed at 85 bytes, so class 2 starts 170 bytes into the table.
uint16_t entry(int16_t cls) { return fc_at(ds_rd16(KV_CLASS_TABLE), uint32_t(uint16_t(cls)) * VIS_SIZE); }

int16_t clamp255(int32_t v) { return static_cast<int16_t>(v < 0 ? 0 : v > DETAIL_MAX ? DETAIL_MAX : v); }

}  // namespace

void ob_init(int16_t n) {
  // A count of 0 allocates nothing and leaves both table offsets as they were. Sizes are passed in
  // 16 bits, which limits n to 771 records of 85 bytes.
  if (n != 0) {
    const uint16_t table = mem_new(static_cast<uint16_t>(n * VIS_SIZE), 0, CLASS_MODULE, CLASS_LINE_TABLE_NEW);
    if (table == 0) assert_fail0(CLASS_MODULE, CLASS_LINE_TABLE);
    ds_wr16(KV_CLASS_TABLE, table);
    const uint16_t dist = mem_new(static_cast<uint16_t>(n * VIS_DIST_BYTES), 0, CLASS_MODULE, CLASS_LINE_DIST_NEW);
    if (dist == 0) assert_fail0(CLASS_MODULE, CLASS_LINE_DIST);
    ds_wr16(KV_CLASS_DIST, dist);
  }
  ds_wr16(KV_VIS_CLASS_COUNT, static_cast<uint16_t>(n));
}

void area_init() {
  ob_init(AREA_CLASSES);
  macros_alloc(AREA_MACROS, AREA_MACRO_ITEMS);
}

void ob_done() {
  // Offset 0 marks a table that is not allocated. Clearing the offsets and the count afterwards
  // lets a repeated call do nothing, and makes flt_valid answer 0 for every class.
  if (ds_rd16(KV_CLASS_TABLE) != 0) mem_delete(ds_rd16(KV_CLASS_TABLE), 0, CLASS_MODULE, CLASS_LINE_TABLE_DELETE);
  if (ds_rd16(KV_CLASS_DIST) != 0) mem_delete(ds_rd16(KV_CLASS_DIST), 0, CLASS_MODULE, CLASS_LINE_DIST_DELETE);
  ds_wr16(KV_CLASS_TABLE, 0);
  ds_wr16(KV_CLASS_DIST, 0);
  ds_wr16(KV_VIS_CLASS_COUNT, 0);
}

void flt_record(uint16_t r) {
  // The class index is used unchecked, so the record must have passed flt_records_fault first.
  const uint16_t e = entry(fc_rd(fc_at(r, FLT_CLASS)));
  ds_wr8(fc_at(e, VIS_VALID), 1);
  ds_wr16(fc_at(e, VIS_THRESHOLD), ds_rd16(fc_at(r, FLT_THRESHOLD)));
  const uint8_t mode = ds_rd8(fc_at(r, FLT_MODE));
  ds_wr8(fc_at(e, VIS_MODE), mode);
  auto table = [&](uint16_t lerp, uint16_t y0, int16_t y255) {
    lerp_setup(fc_at(e, lerp), 0, fc_rd(fc_at(r, y0)), DETAIL_MAX, y255);
  };
  // Only the tables of the record's mode are built. flt_set_detail has to branch on the same mode
  // byte, or it would evaluate tables that were not set up.
  if (mode != 0) {
    table(VIS_LERP_KEY, FLT_KEY0, fc_rd(fc_at(r, FLT_KEY255)));
  } else {
    table(VIS_LERP_DIST, FLT_DIST0, fc_rd(fc_at(r, FLT_DIST255)));
    table(VIS_LERP_HIGH, FLT_HIGH0, fc_rd(fc_at(r, FLT_HIGH255)));
    table(VIS_LERP_THIRD, FLT_THIRD0, fc_rd(fc_at(r, FLT_THIRD255)));
  }
  // The file supplies only the density at 0; the upper end is fixed at DENSITY_FULL.
  table(VIS_LERP_DENSITY, FLT_DENSITY0, DENSITY_FULL);
}

std::string flt_records_fault(const std::vector<uint8_t>& b, int16_t classes) {
  for (size_t k = 0; k < b.size() / FLT_REC_SIZE; ++k) {
    // The index is stored low byte first. The signed cast turns FFFFh into -1, which is why both
    // bounds are tested.
    const auto cls = static_cast<int16_t>(b[k * FLT_REC_SIZE] | b[k * FLT_REC_SIZE + 1] << 8);
    if (cls < 0 || cls >= classes)
      return "detail record " + std::to_string(k) + ": class index " + std::to_string(cls) +
             " is not below the class count " + std::to_string(classes);
  }
  return "";
}

void flt_load(uint16_t path) {
  const uint16_t h = my_fopen(path, KV_DETAIL_MODE);
  if (h == 0) return;
  lerp_setup(KV_LERP_UNUSED, 0, 0, 128, 256);
  // The division drops an incomplete record at the end: a file of 50 bytes counts as 2 records.
  const int16_t records = ldiv_sat(my_filelength(h), FLT_REC_SIZE);
  const std::vector<uint8_t> b =
      file_read_bytes(h, records > 0 ? uint32_t(records) * FLT_REC_SIZE : 0);
  my_fclose(h);
  // The whole file is checked before the first record is applied, so a bad index cannot leave the
  // table half updated.
  const std::string fault = flt_records_fault(b, count());
  if (!fault.empty()) host_fatal("%s: %s", dos_path_copy(path).c_str(), fault.c_str());
  // The count is taken again from the bytes actually read, since the read may return fewer than
  // requested.
  const size_t n = b.size() / FLT_REC_SIZE;
  const uint16_t saved = dg_sp;
  // flt_record reads through near offsets, so each record is copied into one buffer on the
  // emulated stack, reused by every pass and released by restoring dg_sp.
  const uint16_t r = stk_alloc(FLT_REC_SIZE);
  for (size_t k = 0; k < n; ++k) {
    for (uint16_t i = 0; i < FLT_REC_SIZE; ++i) ds_wr8(fc_at(r, i), b[k * FLT_REC_SIZE + i]);
    flt_record(r);
  }
  dg_sp = saved;
}

void flt_set_detail(int16_t detail) {
  // Density follows its own steeper scale: b stays 0 up to detail 128, is 144 at 200 and 254 at
  // 255.
  const int16_t a = clamp255(detail), b = clamp255(2 * int32_t{detail} - 256);
  for (int16_t c = 0; c < count(); ++c) {
    const uint16_t e = entry(c);
    if (ds_rd8(fc_at(e, VIS_VALID)) == 0) continue;
    // A class is hidden only while its threshold exceeds the level: with threshold 100 it is
    // hidden at 99 and shown at 100.
    ds_wr8(fc_at(e, VIS_HIDDEN), fc_rd(fc_at(e, VIS_THRESHOLD)) > a ? 1 : 0);
    if (ds_rd8(fc_at(e, VIS_MODE)) != 0) {
      ds_wr16(fc_at(e, VIS_KEY), static_cast<uint16_t>(lerp_eval(fc_at(e, VIS_LERP_KEY), a)));
    } else {
      ds_wr16(fc_at(e, VIS_DIST), static_cast<uint16_t>(lerp_eval(fc_at(e, VIS_LERP_DIST), a)));
      ds_wr16(fc_at(e, VIS_HIGH), static_cast<uint16_t>(lerp_eval(fc_at(e, VIS_LERP_HIGH), a)));
      ds_wr16(fc_at(e, VIS_THIRD), static_cast<uint16_t>(lerp_eval(fc_at(e, VIS_LERP_THIRD), a)));
    }
    ds_wr16(fc_at(e, VIS_DENSITY), static_cast<uint16_t>(lerp_eval(fc_at(e, VIS_LERP_DENSITY), b)));
  }
}

// The range test must come first because entry would form an offset outside the table.
uint8_t flt_valid(int16_t cls) { return cls < 0 || cls >= count() ? 0 : ds_rd8(fc_at(entry(cls), VIS_VALID)); }
