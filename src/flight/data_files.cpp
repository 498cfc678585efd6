// The flight program's small data-file loaders and its add-on modules.
#include "flight/data_files.h"

#include "core/layout.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "dos/res_set.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"

namespace {

// Reads files through the emulated run-time library and keeps its results in the data segment.
// This flag makes both folder changes do nothing, so callers can pair res_chdir with res_chdir_up
// in either layout. kv_modules_detect must run before modules_mask or res_patch_module can give a
// useful answer.
bool data_flat() { return ds_rd16(KV_DATA_FLAT) != 0; }

}  // namespace

int16_t res_chdir(uint16_t folder) {
  if (data_flat()) return 1;
  return rtl_chdir(folder) == 0 ? 1 : 0;
}

void res_chdir_up() {
  if (!data_flat()) rtl_chdir(KV_PARENT_FOLDER);
}

uint32_t kv_fread_far_55a4(far_ptr dest, uint32_t count, uint16_t h) {
  // The address is made linear once, so a long read runs past a 64 KB segment boundary without
  // wrapping.
  const uint32_t lin = far_lin(dest);
  uint32_t n = 0;
  while (n < count && lin + n < MEM_SIZE) {
    const int16_t c = my_fgetc(h);
    if (c < 0) break;
    lin_wr8(lin + n, static_cast<uint8_t>(c));
    ++n;
  }
  return n;
}

uint32_t res_exists(uint16_t path) {
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) return 0;
  const int32_t n = my_filelength(h);
  my_fclose(h);
  return static_cast<uint32_t>(n);
}

void ovl_init_nop() {
  file_load(KV_SHADE_TABLE, SHADE_TABLE_BYTES, 1, res_name(KV_SHADE_NAME, KV_SHADE_KIND));
}

void kv_modules_detect() {
  uint8_t mask = 0;
  for (int k = 0; k < MODULES; ++k) {
    // The digit is written into the name pattern itself: k = 2 tests the file with '3' and sets
    // bit 2, value 4.
    ds_wr8(KV_MODULE_DIGIT, static_cast<uint8_t>('1' + k));
    const uint16_t fp = rtl_fopen(KV_MODULE_PATTERN, KV_MODULE_OPEN_MODE);
    if (fp == 0) continue;
    rtl_fclose(fp);
    mask = static_cast<uint8_t>(mask | 1u << k);
  }
  ds_wr8(KV_MODULES_MASK, mask);
}

uint8_t modules_mask() { return ds_rd8(KV_MODULES_MASK); }

void res_patch_module(uint16_t name, int16_t module) {
  if (module < 1 || module > MODULES) return;
  if ((modules_mask() >> (module - 1) & 1) == 0) return;
  // The suffix is appended in place, so the caller's buffer needs room for it.
  rtl__fstrcat(make_far(cur_dgroup, name), make_far(cur_dgroup, KV_MODULE_SUFFIX));
}

uint16_t disk_free_drive(uint16_t drive) {
  if (drive != 0) return drive;
  const uint8_t c = ds_rd8(layout_var(G_data_prefix));
  if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(c - 'A' + 1);
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 1);
  // rtl_getdisk counts drives from 0, while the free-space query counts from 1.
  return static_cast<uint16_t>(rtl_getdisk() + 1);
}

int32_t dfree_bytes(uint16_t rec) {
  const uint16_t sclus = ds_rd16(static_cast<uint16_t>(rec + DFREE_SCLUS));
  if (sclus == 0xFFFF) return -1;
  const uint32_t avail = ds_rd16(static_cast<uint16_t>(rec + DFREE_AVAIL));
  const uint32_t bsec = ds_rd16(static_cast<uint16_t>(rec + DFREE_BSEC));
  // The product is formed in 32 bits: 1000 clusters of 4 sectors of 512 bytes give 2,048,000.
  return static_cast<int32_t>(avail * bsec * sclus);
}

int32_t disk_free(uint16_t drive) {
  StackMark mark;
  const uint16_t rec = stk_alloc(DFREE_SIZE);
  rtl_getdfree(disk_free_drive(drive), rec);
  return dfree_bytes(rec);
}
