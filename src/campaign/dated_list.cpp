// Lists of fixed-size far elements read from the counted stream, and the
// searches of dated lists by day and by key and day.
#include "campaign/dated_list.h"

#include "campaign/counted_stream.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "dos/error_exits.h"

namespace {

inline constexpr uint16_t LINE_AT = 70;
inline constexpr uint16_t LINE_ORDER = 105;
inline constexpr uint16_t LINE_FIRST_DATE = 129;
// The stream's report for a list that cannot be in it.
inline constexpr uint16_t LINE_STREAM_PAST_END = 32;
inline constexpr uint16_t DATE_BYTES = 3;

uint16_t hd_size(far_ptr list) { return far_rd16(list + DL_SIZE); }
uint16_t hd_count(far_ptr list) { return far_rd16(list + DL_COUNT); }
uint16_t hd_cursor(far_ptr list) { return far_rd16(list + DL_CURSOR); }
far_ptr hd_elems(far_ptr list) { return far_rd32(list + DL_ELEMS); }
void set_cursor(far_ptr list, uint16_t i) { far_wr16(list + DL_CURSOR, i); }

// Element i: the block's offset advanced in 16 bits, its segment kept.
far_ptr elem(far_ptr list, uint16_t i) {
  const far_ptr e = hd_elems(list);
  return make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + uint32_t{i} * hd_size(list)));
}

uint16_t day_of(far_ptr e) { return far_rd16(e); }

}  // namespace

void list_dated_marker() {}

far_ptr list_dated_marker_far() { return codeptr_far(FA_LIST_DATED_MARKER); }

void list_read(far_ptr list, uint16_t size, far_ptr read_cb) {
  for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) far_wr8(list + i, 0);
  far_wr16(list + DL_SIZE, size);
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  emd_read(word, 2, 1);
  const uint16_t count = ds_rd16(word);
  far_wr16(list + DL_COUNT, count);
  if (count == 0) return;
  const bool dated = read_cb == list_dated_marker_far();
  // A count that the stream cannot hold is refused before the block is
  // taken: raw and dated elements have a known stored size, and no list
  // block may reach past the 64 KiB that its far offsets address.
  const uint32_t block = uint32_t{count} * size;
  uint32_t stored = 0;
  if (read_cb == 0) stored = block;
  if (dated) stored = uint32_t{count} * (size < 2 ? DATE_BYTES : size + 1u);
  if (block > 0xFFFF || stored > ds_rd16(LM_EMD_REMAINING)) assert_fail0(LM_MOD_STREAM, LINE_STREAM_PAST_END);
  far_wr32(list + DL_ELEMS, xfarmalloc(block));
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr e = elem(list, i);
    if (read_cb == 0) {
      emd_read_far(e, size, 1);
    } else if (dated) {
      // The date becomes the element's first word; a size below 2 would
      // leave no room for it, and then it is read and not kept.
      if (size >= 2) {
        emd_read_date(e);
        emd_read_far(make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + 2)), static_cast<uint16_t>(size - 2), 1);
      } else {
        StackMark m;
        emd_read(stk_alloc(DATE_BYTES), DATE_BYTES, 1);
      }
    } else {
      codeptr_call(read_cb, e);
    }
  }
}

void list_free(far_ptr list, far_ptr free_cb) {
  const far_ptr elems = hd_elems(list);
  if (elems == 0) return;
  if (free_cb != 0)
    for (uint16_t i = 0; i < hd_count(list); ++i) codeptr_call(free_cb, elem(list, i));
  xfarfree(elems);
  for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) far_wr8(list + i, 0);
}

int16_t list_count(far_ptr list) { return static_cast<int16_t>(hd_count(list)); }

far_ptr list_first(far_ptr list) {
  set_cursor(list, 0);
  return hd_elems(list);
}

far_ptr lm_list_next(far_ptr list) {
  const uint16_t c = static_cast<uint16_t>(hd_cursor(list) + 1);
  set_cursor(list, c);
  if (hd_elems(list) == 0 || c >= hd_count(list)) return 0;
  return elem(list, c);
}

far_ptr list_last(far_ptr list) {
  const uint16_t c = static_cast<uint16_t>(hd_count(list) - 1);
  set_cursor(list, c);
  // An empty list has no last element: 0 rather than an address before
  // the (absent) block.
  if (hd_elems(list) == 0 || hd_count(list) == 0) return 0;
  return elem(list, c);
}

far_ptr list_at(far_ptr list, int16_t index) {
  set_cursor(list, static_cast<uint16_t>(index));
  if (hd_elems(list) == 0 || index < 0 || static_cast<uint16_t>(index) >= hd_count(list)) assert_fail0(LM_MOD_LISTS, LINE_AT);
  return elem(list, static_cast<uint16_t>(index));
}

far_ptr list_find_dated(far_ptr list, uint16_t day) {
  const uint16_t count = hd_count(list);
  if (hd_elems(list) == 0 || count == 0) return 0;
  if (day < day_of(elem(list, 0))) return 0;
  if (count >= 2 && count <= 0x8000) {
    // The order is checked only on the part of the list walked.
    for (uint16_t i = 0;; ++i) {
      const uint16_t h = day_of(elem(list, i));
      const uint16_t n = day_of(elem(list, static_cast<uint16_t>(i + 1)));
      if (n < h) assert_fail0(LM_MOD_LISTS, LINE_ORDER);
      if (h <= day && day < n) {
        set_cursor(list, i);
        return elem(list, i);
      }
      if (i + 2 == count) break;
    }
  }
  set_cursor(list, static_cast<uint16_t>(count - 1));
  return elem(list, static_cast<uint16_t>(count - 1));
}

uint16_t list_first_date(far_ptr list) {
  set_cursor(list, 0);
  if (hd_elems(list) == 0 || hd_count(list) == 0) assert_fail0(LM_MOD_LISTS, LINE_FIRST_DATE);
  return day_of(hd_elems(list));
}

namespace {

// The next element after the cursor whose key byte matches, or 0.
far_ptr next_keyed(far_ptr list, uint16_t key_off, uint8_t key) {
  for (far_ptr e = lm_list_next(list); e != 0; e = lm_list_next(list))
    if (far_rd8(make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + key_off))) == key) return e;
  return 0;
}

}  // namespace

far_ptr keyed_lookup(far_ptr list, uint16_t key_off, uint8_t key, uint16_t day, uint16_t end_day, int16_t& found) {
  found = 0;
  far_ptr cur = list_first(list);
  far_ptr nm = cur == 0 ? 0 : next_keyed(list, key_off, key);
  uint16_t r = nm != 0 ? day_of(nm) : end_day;
  const int16_t count = list_count(list);
  if (count <= 0 || cur == 0) return cur;
  for (int16_t steps = 0;;) {
    const uint8_t k = far_rd8(make_far(far_seg(cur), static_cast<uint16_t>(far_off(cur) + key_off)));
    if (k == key && day_of(cur) <= day && day <= r) {
      found = 1;
      return cur;
    }
    if (nm == 0) return cur;
    const far_ptr v = next_keyed(list, key_off, key);
    r = v != 0 ? day_of(v) : end_day;
    if (++steps >= count) return nm;
    cur = nm;
    nm = v;
  }
}
