// The mission shell's small services (module 4E8B:0000 and the queue module
// 4E88:0000): checked allocation, far fills and copies, number texts, case
// changes, the full-screen clip, the ten-pass wipe and the near queue.
#include "campaign/shell_util.h"

#include "campaign/shell_far_heap.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "dos/error_exits.h"
#include "dos/lib_calls.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_string.h"
#include "gfx/gfx_driver.h"

namespace {

// Wraps near and far memory, edits zero-terminated texts in place, wipes the screen in passes and
// keeps a circular queue. Near addresses are 16-bit offsets read and written through the data
// segment. The queue takes its header and nodes from the checked allocator, and its append, step
// and end test all share one cursor, so a reader rewinds before walking it.
constexpr uint16_t LINE_INDEX = 66;
constexpr uint16_t LINE_Q_ITEM_ZERO = 102;
constexpr uint16_t LINE_Q_NONE = 156;
constexpr uint16_t LINE_Q_COUNT = 158;

constexpr int WIPE_PASSES = 10;
constexpr uint16_t WIPE_PASS_TICKS = 5;

// Offsets wrap at 16 bits, so a far fill or copy stays within its segment and does not carry into
// the next.
uint16_t su_at(uint16_t p, uint16_t k) { return static_cast<uint16_t>(p + k); }

}  // namespace

// ---- Memory ------------------------------------------------------------------

uint16_t xmalloc(uint16_t n) {
  if (n == 0) assert_fail0(LM_MOD_XMEM, LINE_XMALLOC_ZERO);
  const uint16_t p = lib_realloc(n);
  // A refused request is asserted here, which is why q_new and q_append use the result unchecked.
  if (p == 0) assert_fail0(LM_MOD_XMEM, LINE_XMALLOC_REFUSED);
  return p;
}

void xfree(uint16_t p) { lib_free(p); }

far_ptr xfarmalloc(uint32_t size) { return far_alloc(size); }

void xfarfree(far_ptr p) { far_free(p); }

uint16_t memzero(uint16_t p, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(su_at(p, i), 0);
  return p;
}

void fmemset(far_ptr p, uint8_t value, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) fp_wr8(far_seg(p), su_at(far_off(p), i), value);
}

// Copies upwards byte by byte, so if dst overlaps src from above, bytes already overwritten are
// read again.
void fmemcpy(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i)
    fp_wr8(far_seg(dst), su_at(far_off(dst), i), fp_rd8(far_seg(src), su_at(far_off(src), i)));
}

// ---- Texts -------------------------------------------------------------------

uint16_t str_int(uint16_t buf, int16_t value) {
  rtl_itoa(value, buf, 10);
  return buf;
}

uint16_t str_cat_int(uint16_t buf, int16_t value) {
  // Writing starts on the old terminator, so buf needs room for the digits and a new one.
  rtl_itoa(value, su_at(buf, rtl_strlen(buf)), 10);
  return buf;
}

// Appends only the suffix; the number must already be in buf.
uint16_t str_ordinal(uint16_t buf, int16_t n) {
  const int digit = n % 10;
  uint16_t suffix = LM_SUFFIX_TH;
  // Numbers ending in 10 to 19 keep the default suffix: for 112, 112 - 2 = 110 leaves 10, while 22
  // leaves 20 and takes the suffix for 2.
  if ((n - digit) % 100 != 10) {
    if (digit == 1) suffix = LM_SUFFIX_1;
    else if (digit == 2) suffix = LM_SUFFIX_2;
    else if (digit == 3) suffix = LM_SUFFIX_3;
  }
  rtl_strcat(buf, suffix);
  return buf;
}

uint16_t str_upper(uint16_t s) {
  for (uint16_t p = s; ds_rd8(p) != 0; ++p) ds_wr8(p, static_cast<uint8_t>(rtl_toupper(ds_rd8(p))));
  return s;
}

uint16_t str_lower(uint16_t s) {
  for (uint16_t p = s; ds_rd8(p) != 0; ++p) ds_wr8(p, static_cast<uint8_t>(rtl_tolower(ds_rd8(p))));
  return s;
}

uint16_t str_capitalize(uint16_t s) {
  bool word_start = true;
  for (uint16_t p = s; ds_rd8(p) != 0; ++p) {
    const uint8_t c = ds_rd8(p);
    ds_wr8(p, static_cast<uint8_t>(word_start ? rtl_toupper(c) : rtl_tolower(c)));
    // Tests the character as read, so the one after a space or hyphen is raised: "new-YORK"
    // becomes "New-York".
    word_start = c == ' ' || c == '-';
  }
  return s;
}

int16_t assert_index(int8_t index, int8_t count) {
  if (index < 0 || index >= count) assert_fail0(LM_MOD_XMEM, LINE_INDEX);
  return 1;
}

// ---- Screen ------------------------------------------------------------------

uint16_t timer_countdown() { return ds_rd16(layout_var(G_timer_countdown)); }

void lm_clip_full() {
  ds_wr8(LM_CLIP_ON, 1);
  ds_wr16(LM_CLIP_X0, 0);
  // The bounds are inclusive: 0 to 319 and 0 to 199 cover 320 by 200 pixels.
  ds_wr16(LM_CLIP_X1, 319);
  ds_wr16(LM_CLIP_Y0, 0);
  ds_wr16(LM_CLIP_Y1, 199);
  ds_wr8(LM_CLIP_AFTER, 1);
}

// Pass p copies rows r + p, r + p + 10, ... from the read page to the
// write page, then waits out 5 ticks, even when it copied nothing.
void wipe_rect(int16_t x, int16_t row, int16_t w, int16_t h) {
  const uint16_t countdown = layout_var(G_timer_countdown);
  const int last = int{row} + h - 1;
  for (int p = 0; p < WIPE_PASSES; ++p) {
    // Set before the copying, so ticks that pass during it count towards the five.
    ds_wr16(countdown, WIPE_PASS_TICKS);
    if (w != 0)
      for (int y = row + p; y <= last; y += WIPE_PASSES) gfx_copy_rect(x, static_cast<int16_t>(y), w, 1);
    while (ds_rd16(countdown) != 0) host_pump();
  }
}

// ---- Queue -------------------------------------------------------------------

namespace {

uint16_t qn_next(uint16_t node) { return ds_rd16(su_at(node, QN_NEXT)); }

}  // namespace

uint16_t q_new() {
  const uint16_t q = xmalloc(Q_HEADER_BYTES);
  const uint16_t sentinel = xmalloc(QN_BYTES);
  ds_wr16(su_at(sentinel, QN_ITEM), 0);
  // Linked to itself, the sentinel makes an empty queue already at its end.
  ds_wr16(su_at(sentinel, QN_NEXT), sentinel);
  ds_wr16(su_at(q, Q_HEAD), sentinel);
  ds_wr16(su_at(q, Q_CURSOR), sentinel);
  ds_wr16(su_at(q, Q_COUNT), 0);
  return q;
}

uint16_t q_append(uint16_t q, uint16_t item) {
  // Zero is reserved for the sentinel, whose item q_next returns on passing the last node.
  if (item == 0) assert_fail0(LM_MOD_QUEUE, LINE_Q_ITEM_ZERO);
  const uint16_t head = ds_rd16(su_at(q, Q_HEAD));
  // Walks from the cursor to the last node; repeated appends find it at once, because each leaves
  // the cursor on its new node.
  uint16_t last = ds_rd16(su_at(q, Q_CURSOR));
  while (qn_next(last) != head) last = qn_next(last);
  const uint16_t node = xmalloc(QN_BYTES);
  ds_wr16(su_at(node, QN_ITEM), item);
  ds_wr16(su_at(node, QN_NEXT), head);
  ds_wr16(su_at(last, QN_NEXT), node);
  ds_wr16(su_at(q, Q_CURSOR), node);
  ds_wr16(su_at(q, Q_COUNT), static_cast<uint16_t>(ds_rd16(su_at(q, Q_COUNT)) + 1));
  return item;
}

void q_rewind(uint16_t q) { ds_wr16(su_at(q, Q_CURSOR), ds_rd16(su_at(q, Q_HEAD))); }

// Steps before reading, so the first call after a rewind gives the first item. A call at the end
// gives 0 and the next one starts over.
uint16_t q_next(uint16_t q) {
  const uint16_t node = qn_next(ds_rd16(su_at(q, Q_CURSOR)));
  ds_wr16(su_at(q, Q_CURSOR), node);
  return ds_rd16(su_at(node, QN_ITEM));
}

int16_t q_at_end(uint16_t q) { return qn_next(ds_rd16(su_at(q, Q_CURSOR))) == ds_rd16(su_at(q, Q_HEAD)) ? 1 : 0; }

// Frees the nodes, the sentinel and the header, but not what the items point to.
void q_delete(uint16_t q) {
  if (q == 0) assert_fail0(LM_MOD_QUEUE, LINE_Q_NONE);
  const uint16_t head = ds_rd16(su_at(q, Q_HEAD));
  for (uint16_t node = qn_next(head); node != head;) {
    // The link is read before the node that holds it is freed.
    const uint16_t next = qn_next(node);
    xfree(node);
    ds_wr16(su_at(q, Q_COUNT), static_cast<uint16_t>(ds_rd16(su_at(q, Q_COUNT)) - 1));
    node = next;
  }
  // Checks that the count agreed with the number of nodes actually linked.
  if (ds_rd16(su_at(q, Q_COUNT)) != 0) assert_fail0(LM_MOD_QUEUE, LINE_Q_COUNT);
  xfree(head);
  xfree(q);
}
