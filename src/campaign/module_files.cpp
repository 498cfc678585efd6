// Module file sets of the mission shell (a base file and one file per
// installed data module, named base + module digit + extension) and the
// installed-module bytes: the active module, the latest, the iteration and
// the highest installed module.
#include <cstdint>

#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

// Only module 0 gets a second try, under module number -1 and in mode_b; for any other module a
// failed open returns 0.
uint16_t module_file_open(uint16_t base, uint16_t ext, int16_t module, uint16_t mode_a, uint16_t mode_b) {
  const uint16_t h = my_fopen(make_name(base, module, ext), mode_a);
  if (h != 0 || module != 0) return h;
  return my_fopen(make_name(base, -1, ext), mode_b);
}

int16_t file_close_nz(uint16_t file) {
  if (file == 0) return 0;
  return my_fclose(file);
}

// Slots are zeroed first, so a module that is not installed reads as 0, which files_total and
// file_close_nz skip. Restarts the shared module iteration, so a caller must not be in the middle
// of one. Slot 8 can be written: set needs nine words.
uint8_t open_module_files(uint16_t set, uint16_t base, uint16_t ext) {
  for (uint16_t m = 0; m < RT_MODULES; ++m) ds_wr16(static_cast<uint16_t>(set + 2 * m), 0);
  module_iter_reset();
  ds_wr16(set, module_file_open(base, ext, 0, RT_MODE_SET_0, RT_MODE_SET_BASE));
  for (;;) {
    const uint8_t k = module_iter_next();
    // The iterator's end value 9 exceeds any highest module (at most 8), so it ends the loop.
    if (k > module_highest()) return module_latest();
    ds_wr16(static_cast<uint16_t>(set + 2 * k), my_fopen(make_name(base, k, ext), RT_MODE_SET_K));
  }
}

// Unlike files_total, this passes empty slots too: cb must accept handle 0.
void files_foreach(uint16_t set, far_ptr cb) {
  for (uint16_t m = 0; m < RT_MODULES; ++m) codeptr_call(cb, ds_rd16(static_cast<uint16_t>(set + 2 * m)), m);
}

int32_t files_total(uint16_t set, far_ptr cb) {
  uint32_t total = 0;
  for (uint16_t m = 0; m < RT_MODULES; ++m) {
    const uint16_t h = ds_rd16(static_cast<uint16_t>(set + 2 * m));
    if (h == 0) continue;
    total += cb != 0 ? codeptr_call(cb, h, m) : static_cast<uint32_t>(my_filelength(h));
  }
  return static_cast<int32_t>(total);
}

// The slots keep their closed handles, so the set must be opened again before further use.
void files_close(uint16_t set) {
  for (uint16_t m = 0; m < RT_MODULES; ++m) file_close_nz(ds_rd16(static_cast<uint16_t>(set + 2 * m)));
}

void module_set_active(uint8_t module) { ds_wr8(LM_ACTIVE_MODULE, module); }
uint8_t module_active() { return ds_rd8(LM_ACTIVE_MODULE); }
uint8_t module_latest() { return ds_rd8(LM_LATEST_MODULE); }
void module_iter_reset() { ds_wr8(LM_MODULE_ITER_POS, 0); }

// Bit b stands for module b + 1, and the stored position is the next bit to test. A mask of 0x05
// gives 1, 3, then 9; the position stays put at the end, so later calls give 9 again.
uint8_t module_iter_next() {
  const uint8_t p = ds_rd8(LM_MODULE_ITER_POS);
  if (p > 7) return 9;
  const uint8_t mask = ds_rd8(LM_INSTALLED_MODULES);
  for (uint8_t b = p; b < 8; ++b) {
    if (mask & (1u << b)) {
      ds_wr8(LM_MODULE_ITER_POS, static_cast<uint8_t>(b + 1));
      return static_cast<uint8_t>(b + 1);
    }
  }
  return 9;
}

// Computed once: the mask is fixed while the shell runs.
uint8_t module_highest() {
  // 255 marks the value as not yet computed; results run from 0 (empty mask) to 8.
  if (ds_rd8(LM_HIGHEST_MODULE) == 255) {
    const uint8_t mask = ds_rd8(LM_INSTALLED_MODULES);
    uint8_t hi = 0;
    for (uint8_t b = 0; b < 8; ++b)
      if (mask & (1u << b)) hi = static_cast<uint8_t>(b + 1);
    ds_wr8(LM_HIGHEST_MODULE, hi);
  }
  return ds_rd8(LM_HIGHEST_MODULE);
}
