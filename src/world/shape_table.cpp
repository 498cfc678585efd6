// Shape-table slots, the chunk loader and the relocation of tables.
#include "world/shape_table.h"

#include <algorithm>
#include <string>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/ems_pool.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "world/r3d_assert.h"
#include "world/set_light.h"
#include "world/shape_internal.h"
#include "world/shape_table_test.h"

namespace {

// Loads tagged chunks into DOS memory or a pool entry and turns a shape table's stored offsets
// into far pointers. ts_init has to build the slot array first. A table load then runs ts_open,
// ts_read and ts_close, fills the slot, checks the bytes and relocates them in place. The state
// lives in the running program's data segment, reached through ts_vars_now, and its file-state
// word lets one chunk be open at a time.
constexpr ts_vars KV_VARS = {.slots = KV_TS_SLOTS,
                             .slot_count = KV_TS_SLOT_COUNT,
                             .dir_count = KV_TS_DIR_COUNT,
                             .dir = KV_TS_DIR,
                             .table_index = KV_TS_TABLE_INDEX,
                             .sprite_slots = KV_SPRITE_SLOTS,
                             .sprite_count = KV_SPRITE_SLOT_COUNT,
                             .file_state = KV_TS_FILE_STATE,
                             .light_flag = KV_TS_LIGHT_FLAG,
                             .table_tag = KV_TS_TABLE_TAG,
                             .ems_table_tag = KV_TS_EMS_TABLE_TAG};
// ts_load_table_h takes its tag from ems_table_tag, so with the 0 here it has no tag to look for
// in the mission shell.
constexpr ts_vars LM_VARS = {.slots = LM_TS_SLOTS,
                             .slot_count = LM_TS_SLOT_COUNT,
                             .dir_count = LM_TS_DIR_COUNT,
                             .dir = LM_TS_DIR,
                             .table_index = 0,
                             .sprite_slots = LM_SPRITE_SLOTS,
                             .sprite_count = LM_SPRITE_SLOT_COUNT,
                             .file_state = LM_TS_FILE_STATE,
                             .light_flag = LM_TS_LIGHT_FLAG,
                             .table_tag = LM_TS_TABLE_TAG,
                             .ems_table_tag = 0};

// The default light of the first ts_init.
constexpr uint16_t DEFAULT_LIGHT_PITCH = 8192;
constexpr uint16_t DEFAULT_LIGHT_HEADING = 40960;

// The read buffer sizes tried in turn before the stack's 256 bytes.
constexpr uint16_t READ_SIZES[] = {16384, 8192, 4096, 2048, 1792, 1536, 1280, 1024, 768, 512, 256};

// Mappings left until the refused one; 0 is off.
int fail_map_at = 0;

// Every program other than the mission shell counts as the flight program.
bool sht_is_kv() { return prog_current_id() != PROG_LM; }

// The cast makes a stored FFFFh compare equal to TS_FILE_NONE.
int16_t file_state() { return static_cast<int16_t>(ds_rd16(ts_vars_now().file_state)); }
void set_file_state(int16_t s) { ds_wr16(ts_vars_now().file_state, static_cast<uint16_t>(s)); }

// pool_map_save, with the test seam's refusal.
far_ptr map_new_entry(uint16_t id) {
  // With 2 set, the first mapping counts down to 1 and goes through, the second reaches 0 and is
  // refused, and later ones go through again.
  if (fail_map_at > 0 && --fail_map_at == 0) return 0;
  return pool_map_save(id);
}

// Called after ts_close, when a caller's chunk is still open and is named by its handle; otherwise
// the argument is the near offset of a file name, cut at 80 characters in case no 0 byte ends it.
std::string file_name(uint16_t file_or_handle) {
  if (chunk_is_open(file_or_handle)) return "chunk handle " + std::to_string(file_or_handle);
  std::string s;
  for (uint16_t i = 0; i < 80; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(file_or_handle + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

// A chunk read into DOS memory: its block and size, or a 0 block.
struct sht_loaded {
  // With pool_id also 0, nothing was loaded.
  far_ptr block = 0;
  uint32_t size = 0;
  uint16_t pool_id = 0;  // the pool entry instead of the block (KV)
};

// The open chunk read whole into a new DOS block (which must start a
// segment: align_fail otherwise); the chunk is closed either way.
sht_loaded read_to_dos(uint16_t h, uint32_t size, const r3d_fail_row& align_fail) {
  sht_loaded r;
  const far_ptr p = dos_alloc(size, 0, 0);
  if (p == 0) {
    // Without this close the file state would stay set and the next ts_open would fail with
    // R3D_FAIL_OPEN.
    ts_close(h);
    return r;
  }
  if (far_off(p) != 0) r3d_fail(align_fail);
  ts_read(p, size, h);
  ts_close(h);
  r.block = p;
  r.size = size;
  return r;
}

// An empty result can mean no file, no such tag or no memory; the caller can't tell which.
sht_loaded load_dos(uint16_t file_or_handle, uint16_t tag) {
  const uint16_t h = ts_open(file_or_handle, tag);
  if (h == 0) return {};
  return read_to_dos(h, static_cast<uint32_t>(chunk_size(h)), R3D_FAIL_CHUNK_ALIGN);
}

sht_loaded load_h(uint16_t file_or_handle, uint16_t tag, int16_t pool) {
  sht_loaded r;
  const uint16_t h = ts_open(file_or_handle, tag);
  if (h == 0) return r;
  const auto size = static_cast<uint32_t>(chunk_size(h));
  // 65520 bytes may go to the pool, 65530 pass this check but go to DOS memory, and 65537 fail
  // here.
  if (size > TS_EMS_CHUNK_MAX) r3d_fail(R3D_FAIL_CHUNK_H_SIZE);
  // The pool takes a 16-bit size rounded up to 16: above FFF0h that would
  // be an entry shorter than the chunk, so such a chunk stays in DOS memory.
  const bool fits = size <= 0x10000 - POOL_ENTRY_ALIGN;
  const uint16_t id =
      fits && ds_rd8(layout_var(G_ems_present)) != 0 ? kv_pool_alloc_1d32(pool, static_cast<uint16_t>(size)) : 0;
  if (id != 0) {
    const far_ptr p = map_new_entry(id);
    if (p != 0) {
      if (far_off(p) != 0) r3d_fail(R3D_FAIL_CHUNK_H_ALIGN);
      ts_read(p, size, h);
      pool_unmap(id);
      ts_close(h);
      r.pool_id = id;
      r.size = size;
      return r;
    }
    // The DOS program returned the unread entry's handle here, as if it
    // held the chunk: the entry is given back and DOS memory taken instead.
    pool_unmap(id);
    kv_pool_free_1d32(id);
  }
  // Nothing has been read from the chunk yet, so the DOS read still starts at its first byte.
  return read_to_dos(h, size, R3D_FAIL_CHUNK_H_ALIGN);
}

// The count is cleared because table_relocate adds to it. Scale, cap and sprite slot keep their
// values, so they outlast a freed or reloaded table.
void set_slot(int16_t i, uint16_t off, uint16_t seg) {
  const uint16_t s = ts_slot(i);
  ds_wr16(static_cast<uint16_t>(s + TSLOT_OFF), off);
  ds_wr16(static_cast<uint16_t>(s + TSLOT_SEG), seg);
  ds_wr16(static_cast<uint16_t>(s + TSLOT_COUNT), 0);
}

// Refuses a table that does not hold together, leaving nothing of it.
void check_or_refuse(int16_t i, uint16_t file_or_handle, const sht_loaded& r, far_ptr at) {
  // Must run before table_relocate, as the check expects offsets and not far pointers. For a pool
  // entry, at is where it is mapped now.
  const std::string fault = shape_table_fault(far_lin(at), r.size);
  if (fault.empty()) return;
  if (r.pool_id != 0) {
    pool_unmap(r.pool_id);
    kv_pool_free_1d32(r.pool_id);
  } else {
    dos_free(r.block);
  }
  set_slot(i, 0, 0);
  host_fatal("shape table %s: %s", file_name(file_or_handle).c_str(), fault.c_str());
}

// A failed load leaves slot i empty. A table already there is not freed, only its slot words are
// overwritten, so call ts_free_table first.
far_ptr load_table_dos(int16_t i, uint16_t file_or_handle) {
  const sht_loaded r = load_dos(file_or_handle, ts_vars_now().table_tag);
  set_slot(i, far_off(r.block), far_seg(r.block));
  if (r.block == 0) return 0;
  check_or_refuse(i, file_or_handle, r, r.block);
  table_relocate(i, r.block);
  return r.block;
}

}  // namespace

void ts_test_fail_map(int k) { fail_map_at = k; }

// Chosen anew at each call; a reference that is kept does not follow a change of program.
const ts_vars& ts_vars_now() { return sht_is_kv() ? KV_VARS : LM_VARS; }

// Blocks from either allocator go back through lib_free.
uint16_t ts_near_alloc(uint16_t n) { return sht_is_kv() ? safe_malloc(n) : lib_realloc(n); }

// i is not checked against the slot count. With the array at 5000, slot 2 is at 5024.
uint16_t ts_slot(int16_t i) {
  return static_cast<uint16_t>(ds_rd16(ts_vars_now().slots) + TSLOT_SIZE * i);
}

// Counts below 1 are raised to 1, so neither array is empty. Arrays from an earlier call are not
// freed here; ts_done does that.
void ts_init(int16_t n, int16_t m) {
  const ts_vars& v = ts_vars_now();
  n = std::max<int16_t>(n, 1);
  m = std::max<int16_t>(m, 1);
  const uint16_t slots = ts_near_alloc(static_cast<uint16_t>(TSLOT_SIZE * n));
  if (slots == 0) r3d_fail(R3D_FAIL_INIT);
  const uint16_t sprites = ts_near_alloc(static_cast<uint16_t>(4 * m));
  if (sprites == 0) r3d_fail(R3D_FAIL_INIT);
  // Has to be stored before the loop below, since ts_slot reads it.
  ds_wr16(v.slots, slots);
  ds_wr16(v.slot_count, static_cast<uint16_t>(n));
  ds_wr16(v.sprite_slots, sprites);
  ds_wr16(v.sprite_count, static_cast<uint16_t>(m));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t s = ts_slot(i);
    ds_wr16(static_cast<uint16_t>(s + TSLOT_OFF), 0);
    ds_wr16(static_cast<uint16_t>(s + TSLOT_SEG), 0);
    ds_wr16(static_cast<uint16_t>(s + TSLOT_COUNT), 0);
    ds_wr16(static_cast<uint16_t>(s + TSLOT_SCALE), static_cast<uint16_t>(TSLOT_SCALE_DEFAULT));
    ds_wr16(static_cast<uint16_t>(s + TSLOT_CAP), static_cast<uint16_t>(TSLOT_CAP_DEFAULT));
    ds_wr16(static_cast<uint16_t>(s + TSLOT_SPRITES), 0xFFFF);
  }
  for (uint16_t k = 0; k < static_cast<uint16_t>(4 * m); ++k) ds_wr8(static_cast<uint16_t>(sprites + k), 0);
  // Only the first call sets the light; a later one keeps whatever light is set by then.
  if (ds_rd8(v.light_flag) != 0) {
    set_light(DEFAULT_LIGHT_PITCH, DEFAULT_LIGHT_HEADING);
    ds_wr8(v.light_flag, 0);
  }
}

// Frees the two arrays but not the tables, so ts_free_table must have run for each loaded slot
// before this.
void ts_done() {
  const ts_vars& v = ts_vars_now();
  ds_wr16(v.slot_count, 0);
  ds_wr16(v.sprite_count, 0);
  lib_free(ds_rd16(v.slots));
  lib_free(ds_rd16(v.sprite_slots));
}

// A nonzero result must be matched by ts_close before the next ts_open.
uint16_t ts_open(uint16_t file_or_handle, uint16_t tag) {
  if (file_state() != TS_FILE_NONE) r3d_fail(R3D_FAIL_OPEN);
  uint16_t h = file_or_handle;
  if (chunk_is_open(file_or_handle)) {
    set_file_state(TS_FILE_CALLER);
  } else {
    h = chunk_open(file_or_handle);
    // The state is still TS_FILE_NONE here, so there is nothing to undo.
    if (h == 0) return 0;
    set_file_state(TS_FILE_OPENED);
  }
  if (chunk_find(h, tag, CHUNK_NEXT) < 0) {
    ts_close(h);
    return 0;
  }
  return h;
}

// The state word decides, not the handle: a chunk the caller had open stays open.
void ts_close(uint16_t h) {
  const int16_t s = file_state();
  if (s == TS_FILE_NONE) r3d_fail(R3D_FAIL_CLOSE);
  if (s == TS_FILE_OPENED) chunk_close(h);
  set_file_state(TS_FILE_NONE);
}

// my_fread fills a near buffer, and each piece is then copied to the far destination. 40000 bytes
// through a 16384-byte buffer go as 16384, 16384 and 7232; a short read just makes more rounds.
void ts_read(far_ptr dst, uint32_t length, uint16_t h) {
  const uint16_t saved = dg_sp;
  uint16_t buf = 0, size = 0;
  for (const uint16_t n : READ_SIZES) {
    buf = ts_near_alloc(n);
    if (buf != 0) {
      size = n;
      break;
    }
  }
  const bool on_heap = buf != 0;
  if (!on_heap) {
    buf = stk_alloc(TS_READ_STK_BYTES);
    size = TS_READ_STK_BYTES;
  }
  // The destination as a linear address, so that a block over 64 KiB
  // fills through its paragraphs.
  uint32_t lin = far_lin(dst);
  while (length != 0) {
    const auto n = static_cast<uint16_t>(std::min<uint32_t>(length, size));
    const uint16_t got = my_fread(buf, 1, n, h);
    // The end of the file came before length bytes; buffer and stack are given back before the
    // failure is raised.
    if (got == 0) {
      if (on_heap) lib_free(buf);
      dg_sp = saved;
      r3d_fail(R3D_FAIL_READ_EOF);
    }
    // Each piece gets a fresh segment: 12345h becomes 1234h:0005h. The offset starts at 15 or
    // less, so a piece can't run past the end of its segment.
    rtl_movedata(cur_dgroup, buf, static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 15), got);
    lin += got;
    length -= std::min<uint32_t>(length, got);
  }
  if (on_heap) lib_free(buf);
  dg_sp = saved;
}

// The block is the caller's to free, and its size is not passed on.
far_ptr ts_load_chunk(uint16_t file_or_handle, uint16_t tag) { return load_dos(file_or_handle, tag).block; }

// The high word tells the results apart: pool id 5 returns 5, a block at 3000h:0 returns
// 30000000h, and 0 is failure.
int32_t ts_load_chunk_h(uint16_t file_or_handle, uint16_t tag, int16_t pool) {
  const sht_loaded r = load_h(file_or_handle, tag, pool);
  if (r.pool_id != 0) return static_cast<int16_t>(r.pool_id);
  return static_cast<int32_t>(r.block);
}

far_ptr ts_load_table_far(int16_t i, uint16_t file_or_handle) { return load_table_dos(i, file_or_handle); }

far_ptr ts_load_table(int16_t i, uint16_t file_or_handle) { return load_table_dos(i, file_or_handle); }

// Returns 1 for either kind of memory; the slot tells which. On 0 the slot is left as it was,
// unlike in load_table_dos.
int16_t ts_load_table_h(int16_t i, uint16_t file_or_handle, int16_t pool) {
  const sht_loaded r = load_h(file_or_handle, ts_vars_now().ems_table_tag, pool);
  if (r.pool_id == 0 && r.block == 0) return 0;
  if (r.pool_id == 0) {
    set_slot(i, far_off(r.block), far_seg(r.block));
    check_or_refuse(i, file_or_handle, r, r.block);
    table_relocate(i, r.block);
    return 1;
  }
  set_slot(i, r.pool_id, 0);
  // load_h unmapped the entry after reading, so it is mapped again to be checked and relocated.
  // The pointers written then hold this mapping's segment and are right only while the entry is
  // mapped there.
  const far_ptr p = map_new_entry(r.pool_id);
  if (p == 0) r3d_fail(R3D_FAIL_TABLE_H_MAP);
  check_or_refuse(i, file_or_handle, r, p);
  table_relocate(i, p);
  pool_unmap(r.pool_id);
  return 1;
}

// An empty slot has both words 0 and frees nothing, so a second call does no harm.
void ts_free_table(int16_t i) {
  const uint16_t s = ts_slot(i);
  const uint16_t off = ds_rd16(static_cast<uint16_t>(s + TSLOT_OFF));
  const uint16_t seg = ds_rd16(static_cast<uint16_t>(s + TSLOT_SEG));
  if (seg != 0)
    dos_free(make_far(seg, off));
  else if (sht_is_kv() && off != 0)
    kv_pool_free_1d32(off);
  set_slot(i, 0, 0);
}

// Run once per load, on a slot whose count is 0: a second run would add the segment again and go
// on counting. At 3000h:0 the entry 00000120h becomes 3000h:0120h.
void table_relocate(int16_t s, far_ptr table) {
  const uint16_t count_at = static_cast<uint16_t>(ts_slot(s) + TSLOT_COUNT);
  const uint16_t seg = far_seg(table), off = far_off(table);
  for (uint16_t at = off;; at = static_cast<uint16_t>(at + 4)) {
    const uint32_t e = fp_rd32(seg, at);
    // A 0 entry ends the list, and is not counted.
    if (e == 0) break;
    const uint32_t lo = (e & 0xFFFF) + off;
    const uint32_t hi = (e >> 16) + seg + (lo >> 16);
    fp_wr32(seg, at, (hi << 16) | (lo & 0xFFFF));
    ds_wr16(count_at, static_cast<uint16_t>(ds_rd16(count_at) + 1));
  }
}
