// bmd_load_far and its companions: the BMD file into a pool entry.
#include "world/bmd_file.h"

#include <vector>

#include "dos/chunk.h"
#include "dos/ems_pool.h"
#include "dos/far_heap.h"
#include "dos/volume.h"
#include "world/bm_shape.h"
#include "world/shape_access.h"
#include "world/shape_table.h"

namespace {

// Reads n bytes of the chunk into a data-segment buffer: bytes read.
uint16_t read_small(uint16_t buf, uint16_t n, uint16_t h) { return my_fread(buf, 1, n, h); }

}  // namespace

// Installing through shape_set_ptr comes last, so a failure on the way leaves id pointing at its
// old record. Every return after the open restores dg_sp and closes h, and those after a
// successful pool allocation also unmap and free the entry.
far_ptr bmd_load_far(int16_t id, int16_t base, uint16_t file) {
  const uint16_t h = ts_open(file, KV_BMD_TAG_VERSION);
  if (h == 0) return 0;
  const uint16_t saved = dg_sp;
  const uint16_t buf = stk_alloc(BMD_NAME_BYTES);
  const far_ptr old = shape_ptr(id);
  if (read_small(buf, 2, h) < 2 || ds_rd8(buf) != BMD_VERSION || old == 0) {
    dg_sp = saved;
    ts_close(h);
    return 0;
  }
  // Read before pool_map_save, since old may be a page-frame address and mapping can put other
  // memory behind it.
  const uint8_t cls = far_rd8(old + SHAPE_CLASS);
  uint16_t tilt = 0, pct = 0;
  // A tilt chunk too short for its two words counts as absent.
  if (chunk_find(h, KV_BMD_TAG_TILT, CHUNK_NEXT) >= 0 && read_small(buf, 4, h) == 4) {
    tilt = ds_rd16(buf);
    pct = ds_rd16(static_cast<uint16_t>(buf + 2));
  }
  // A missing chunk gives -1, which the lower bound below rejects along with chunks under 28 bytes
  // (8 of name, 20 of fixed D).
  const int32_t size = chunk_find(h, KV_BMD_TAG_DATA, CHUNK_NEXT) >= 0 ? chunk_size(h) : -1;
  // The pool takes a 16-bit size rounded up to 16; D needs its fixed part.
  if (size < BMD_NAME_BYTES + BMD_PIVOTS || size + BMD_ENTRY_EXTRA > 0x10000 - POOL_ENTRY_ALIGN) {
    dg_sp = saved;
    ts_close(h);
    return 0;
  }
  // The name is not kept in the record: a chunk of 100 bytes needs 30 of header plus 92 of D,
  // which is 100 + 22 = 122.
  const auto bytes = static_cast<uint16_t>(size + BMD_ENTRY_EXTRA);
  const uint16_t entry = kv_pool_alloc_1d32(BMD_POOL, bytes);
  const far_ptr rec = entry != 0 ? pool_map_save(entry) : 0;
  if (rec == 0) {
    if (entry != 0) {
      pool_unmap(entry);
      kv_pool_free_1d32(entry);
    }
    dg_sp = saved;
    ts_close(h);
    return 0;
  }
  // Reads the name only to move the file position on to D.
  ts_read(make_far(cur_dgroup, buf), BMD_NAME_BYTES, h);
  huge_memset_fp(rec, 0, bytes);
  const auto dsize = static_cast<uint32_t>(size - BMD_NAME_BYTES);
  const far_ptr d = rec + BMR_D;
  ts_read(d, dsize, h);
  // bmd_data_ok needs host memory, so D is copied out of the mapped entry byte by byte.
  std::vector<uint8_t> copy(dsize);
  for (uint32_t k = 0; k < dsize; ++k) copy[k] = lin_rd8(far_lin(d) + k);
  if (!bmd_data_ok(copy.data(), dsize)) {
    pool_unmap(entry);
    kv_pool_free_1d32(entry);
    dg_sp = saved;
    ts_close(h);
    return 0;
  }
  far_wr8(rec + BMR_FLAGS, BMR_FLAGS_VALUE);
  far_wr8(rec + BMR_CLASS, cls);
  far_wr16(rec + BMR_NSLOTS, 1);
  // Counted from the start of the record, not of D: 30 + 2 = 32.
  far_wr16(rec + BMR_VARCOUNTS, BMR_D + BMD_VARCOUNT);
  far_wr16(rec + BMR_SPRITE_BASE, static_cast<uint16_t>(base));
  far_wr16(rec + BMR_RADIUS, far_rd16(d + BMD_RADIUS));
  far_wr16(rec + BMR_TILT, tilt);
  far_wr16(rec + BMR_TOP_PCT, pct);
  shape_set_ptr(id, rec);
  pool_unmap(entry);
  dg_sp = saved;
  ts_close(h);
  return d;
}

far_ptr bmd_load(int16_t id, int16_t base, uint16_t file) { return bmd_load_far(id, base, file); }

void bmd_free(int16_t id) { dos_free(shape_ptr(id)); }
