// Freeing and counting bitmap sets.
#include "dos/res_bitmap.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"

void bmp_free(uint16_t set) {
  if (set == 0) return;
  const uint16_t first = ds_rd16(set);
  if (first != 0) {
    const uint16_t seg = ds_rd16(first);  // the first frame's pixel segment
    if (seg != 0) dos_free(make_far(seg, 0));
  }
  bmp_free_table(set);
}

void bmp_free_table(uint16_t set) {
  if (set == 0) return;
  rtl_free(ds_rd16(set));
  rtl_free(set);
}

int16_t bmp_count(uint16_t set) {
  if (set == 0) return 0;
  int16_t n = 0;
  while (n < 0x7FFF && ds_rd16(static_cast<uint16_t>(set + 2 * n)) != 0) ++n;
  return n;
}

int16_t intro_bmp_count(uint16_t set) { return bmp_count(set); }
int16_t lm_bmp_count(uint16_t set) { return bmp_count(set); }
int16_t kv_bmp_count(uint16_t set) { return bmp_count(set); }

namespace {

[[maybe_unused]] const bool res_bitmap_codeptrs = [] {
  codeptr_register_shared(F_bmp_free, codeptr_thunk<bmp_free>);
  codeptr_register_shared(F_bmp_free_table, codeptr_thunk<bmp_free_table>);
  return true;
}();

}  // namespace
