// The flight program's string pool and the word wrap of its message texts.
// The pool is game data: every lookup is checked against the loaded entry's
// size, so a damaged pool gives empty or cut texts, never a read outside it.
#include "flight/str_pool.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/ems_pool.h"
#include "dos/res_bitmap.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "gfx/gfx_text.h"

namespace {

uint16_t strp_rd16(far_ptr base, uint32_t at) {
  return fp_rd16(far_seg(base), static_cast<uint16_t>(far_off(base) + at));
}

// Byte offset of text (group, index) inside a pool of n bytes, or -1 when
// the group table, the entry table or the text lies outside it.
int32_t strp_text_offset(far_ptr base, uint32_t n, int16_t group, int16_t index) {
  if (group < 0 || index < 0) return -1;
  const uint32_t group_at = 2u * static_cast<uint32_t>(group);
  if (group_at + 2 > n) return -1;
  const uint32_t entry_at = 2u * strp_rd16(base, group_at) + 2u * static_cast<uint32_t>(index);
  if (entry_at + 2 > n) return -1;
  const uint32_t text_at = strp_rd16(base, entry_at);
  if (text_at >= n) return -1;
  return static_cast<int32_t>(text_at);
}

}  // namespace

void str_pool_load() {
  const uint16_t path = res_name(KV_STR_POOL_NAME, KV_STR_POOL_KIND);
  const uint16_t h = my_fopen(path, KV_STR_POOL_MODE);
  if (h == 0) assert_fail0(codeptr_far(STR_POOL_MODULE), STR_POOL_LINE_OPEN);
  const StackMark mark;
  const uint16_t count = stk_alloc(2);
  if (my_fread(count, 2, 1, h) != 1) assert_fail0(codeptr_far(STR_POOL_MODULE), STR_POOL_LINE_SHORT);
  const uint16_t n = ds_rd16(count);
  const uint16_t id = kv_pool_alloc_1d32(STR_POOL_EMS_POOL, n);
  ds_wr16(KV_STR_POOL_HANDLE, id);
  // An entry refused, or one whose 16-bit rounded size wrapped below the
  // count, cannot take the file.
  const uint32_t room = pool_entry_size(id);
  const far_ptr base = room >= n ? pool_map_save(id) : 0;
  if (base == 0) host_fatal("the string pool of %u bytes does not fit in memory", n);
  const uint32_t got = kv_fread_far_4bb7(base, n, 1, h);
  // The entry's room past the file's bytes (its 16-byte rounding) is
  // cleared, so that a text running to the pool's end closes there.
  for (uint32_t i = n; i < room; ++i) fp_wr8(far_seg(base), static_cast<uint16_t>(far_off(base) + i), 0);
  pool_unmap(id);
  if (got != n) assert_fail0(codeptr_far(STR_POOL_MODULE), STR_POOL_LINE_SHORT);
  my_fclose(h);
}

far_ptr str(int16_t group, int16_t index) {
  const uint16_t id = ds_rd16(KV_STR_POOL_HANDLE);
  const uint32_t n = pool_entry_size(id);
  const far_ptr base = pool_map_save(id);
  if (base == 0) host_fatal("str: the string pool is not loaded");
  const int32_t at = strp_text_offset(base, n, group, index);
  if (at < 0) host_tracef("[str] text %d of group %d lies outside the string pool\n", index, group);
  const uint32_t from = at < 0 ? 0 : static_cast<uint32_t>(at);
  // The text's length inside the pool: an entry outside it is empty, one
  // without its 0 byte ends at the pool's end.
  uint32_t len = 0;
  if (at >= 0)
    while (from + len < n && len < KV_NEAR_RING_BYTES - 1u &&
           fp_rd8(far_seg(base), static_cast<uint16_t>(far_off(base) + from + len)) != 0)
      ++len;
  const uint16_t copy = far_to_near_str(make_far(far_seg(base), static_cast<uint16_t>(far_off(base) + from)));
  // The ring copy holds at least len + 1 bytes; it is closed at the length
  // found inside the pool.
  ds_wr8(static_cast<uint16_t>(copy + len), 0);
  pool_unmap(id);
  return make_far(cur_dgroup, copy);
}

far_ptr str0(int16_t index) { return str(0, index); }

int16_t word_wrap(uint16_t text, int16_t width) {
  // Width of the near text from `from` up to (not including) `to`.
  const auto measure = [](uint16_t from, uint16_t to) {
    const uint8_t kept = ds_rd8(to);
    ds_wr8(to, 0);
    const int16_t w = gfx_text_width(from);
    ds_wr8(to, kept);
    return w;
  };
  uint16_t line = text;  // start of the current line
  uint16_t cand = 0;     // the line's break candidate (a space), 0 none
  int16_t lines = ds_rd8(text) != 0 ? 1 : 0;
  uint16_t p = text;
  for (;; ++p) {
    const uint8_t c = ds_rd8(p);
    if (c == 0) break;
    if (c == '\n') {
      ds_wr8(p, 0);
      line = static_cast<uint16_t>(p + 1);
      cand = 0;
      ++lines;
      continue;
    }
    if (c != ' ') continue;
    if (measure(line, p) > width) {
      // Break at the previous space; a word alone wider than the width
      // (no candidate, or the new line still too wide) cannot be wrapped.
      if (cand == 0) assert_fail0(codeptr_far(WORD_WRAP_MODULE), WORD_WRAP_LINE);
      ds_wr8(cand, 0);
      line = static_cast<uint16_t>(cand + 1);
      ++lines;
      if (measure(line, p) >= width) assert_fail0(codeptr_far(WORD_WRAP_MODULE), WORD_WRAP_LINE);
    }
    cand = p;
  }
  if (cand != 0 && gfx_text_width(line) > width) {
    ds_wr8(cand, 0);
    ++lines;
  }
  return lines;
}
