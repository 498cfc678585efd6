// Update lists and the TTM engine's queueing of changed rectangles.
#include "gfx/ttm_update.h"

#include <algorithm>
#include <vector>

#include "core/layout.h"
#include "dos/near_heap.h"
#include "gfx/gfx_driver.h"

namespace {

// Queues rectangles to copy between pages, or saved blocks to put back, and later draws them
// through the graphics driver. `upd_add` clips a copy, turns it into 8-pixel columns, takes a node
// from the free list and merges it with its list; `upd_flush` draws the due lists and then lowers
// the delays of what is still queued. A list's key is read from its first node, so the nodes of
// one list must agree in source, target and delay. Nodes move between the list heads and the free
// list, and their memory goes back to the heap only in `upd_free_all`.
int16_t tu_w16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

uint16_t head_at(int i) { return static_cast<uint16_t>(layout_var(G_upd_heads) + 2 * i); }

int16_t nd(uint16_t node, uint16_t field) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(node + field))); }
void nd_set(uint16_t node, uint16_t field, int32_t v) {
  ds_wr16(static_cast<uint16_t>(node + field), static_cast<uint16_t>(v));
}
uint16_t next_of(uint16_t node) { return ds_rd16(static_cast<uint16_t>(node + UPD_NEXT)); }
void set_next(uint16_t node, uint16_t next) { ds_wr16(static_cast<uint16_t>(node + UPD_NEXT), next); }

uint16_t free_var() { return layout_var(G_upd_free); }

// Links n consecutive nodes from block onto the free list, the first marked.
void add_block(uint16_t block, int32_t n) {
  // The mark records which address came from `rtl_calloc`. `upd_free_all` relies on it, so no
  // reuse of a node may clear `UPD_FLAGS`.
  nd_set(block, UPD_FLAGS, UPD_FIRST_OF_BLOCK);
  // Pushing from the last node to the first leaves the block in address order, its first node at
  // the head of the free list.
  for (int32_t i = n - 1; i >= 0; --i) {
    const auto node = static_cast<uint16_t>(block + i * UPD_NODE_BYTES);
    set_next(node, ds_rd16(free_var()));
    ds_wr16(free_var(), node);
  }
  // Counts the nodes made, queued or free alike; taking and releasing a node leave it unchanged.
  const uint16_t count = layout_var(G_upd_nnodes);
  ds_wr16(count, static_cast<uint16_t>(ds_rd16(count) + n));
}

void release(uint16_t node) {
  set_next(node, ds_rd16(free_var()));
  ds_wr16(free_var(), node);
}

// Returns a whole list to the free list and empties its head.
void release_list(uint16_t head) {
  uint16_t node = ds_rd16(head);
  while (node != 0) {
    // Read before `release`, which overwrites the link with the free list's.
    const uint16_t next = next_of(node);
    release(node);
    node = next;
  }
  ds_wr16(head, 0);
}

// The head holding a list of exactly that key (0 when none).
uint16_t list_of(int16_t source, int16_t target, int16_t delay) {
  // `upd_find` also answers with an empty head when no list has the key. That suits queueing, but
  // here it must count as not found.
  const uint16_t head = upd_find(source, target, delay);
  return head != 0 && ds_rd16(head) != 0 ? head : 0;
}

// Grows the pool by one block when the free list is empty and returns 0 only if that allocation
// fails. Apart from the link, the node keeps the fields of its last use, so the caller must fill
// them in.
uint16_t take_node() {
  if (ds_rd16(free_var()) == 0) {
    const uint16_t block = rtl_calloc(UPD_GROW_NODES, UPD_NODE_BYTES);
    if (block == 0) return 0;
    add_block(block, UPD_GROW_NODES);
  }
  const uint16_t node = ds_rd16(free_var());
  ds_wr16(free_var(), next_of(node));
  set_next(node, 0);
  return node;
}

// The area of the union of a node's rectangle and (x, y, w, h).
struct rect16 {
  int16_t x, y, w, h;
};
rect16 union_of(uint16_t node, const rect16& r) {
  const int16_t x1 = std::min(nd(node, UPD_X), r.x), y1 = std::min(nd(node, UPD_Y), r.y);
  // Right and bottom edges are exclusive here: columns 2 to 4 (x 2, w 3) and 4 to 7 (x 4, w 4)
  // give x1 = 2, x2 = max(5, 8) = 8 and a width of 6.
  const int16_t x2 = std::max(tu_w16(nd(node, UPD_X) + nd(node, UPD_W)), tu_w16(r.x + r.w));
  const int16_t y2 = std::max(tu_w16(nd(node, UPD_Y) + nd(node, UPD_H)), tu_w16(r.y + r.h));
  return {x1, y1, tu_w16(x2 - x1), tu_w16(y2 - y1)};
}

// Merges the new copy node into the list at head: every node whose union
// with it wastes at most 20 cells is taken in, going round the list again
// after a merge until it comes back, unmerged, to the node that followed
// the last merge.
void merge(uint16_t head, uint16_t node) {
  bool merged = false, fresh = false;
  uint16_t mark = 0, prev = 0, cur = ds_rd16(head);
  for (;;) {
    // Right after a merge `cur` equals `mark` without having been compared with the grown
    // rectangle; `fresh` lets the walk pass this test once.
    if (merged && !fresh && cur == mark) break;
    fresh = false;
    if (cur == 0) {
      // With no merge one pass is enough. After one, the larger rectangle may now reach nodes
      // passed earlier, so the walk starts again at the head.
      if (!merged) break;
      prev = 0;
      cur = ds_rd16(head);
      continue;
    }
    const rect16 mine{nd(node, UPD_X), nd(node, UPD_Y), nd(node, UPD_W), nd(node, UPD_H)};
    const rect16 u = union_of(cur, mine);
    const int16_t area = tu_w16(u.w * u.h);
    const uint16_t next = next_of(cur);
    // Two 4 x 10 areas, at columns 0 and 5, have a union of 9 x 10 = 90, within 40 + 40 + 20 =
    // 100, and merge. At columns 0 and 7 the union is 110 and they stay apart.
    if (area <= tu_w16(nd(node, UPD_AREA) + nd(cur, UPD_AREA) + UPD_MERGE_WASTE)) {
      if (prev == 0)
        ds_wr16(head, next);
      else
        set_next(prev, next);
      release(cur);
      nd_set(node, UPD_X, u.x);
      nd_set(node, UPD_Y, u.y);
      nd_set(node, UPD_W, u.w);
      nd_set(node, UPD_H, u.h);
      nd_set(node, UPD_AREA, area);
      merged = true;
      fresh = true;
      mark = next;
      cur = next;
      continue;
    }
    prev = cur;
    cur = next;
  }
}

uint16_t tu_page(uint16_t field) { return drv_rd16(field); }

}  // namespace

int16_t upd_alloc_nodes(int16_t n) {
  // Rounds up to whole groups of five: 6 gives 10 / 5 * 5 = 10, while 0 gives 4 / 5 * 5 = 0 and
  // allocates nothing.
  const int32_t count = (int32_t{n} + 4) / 5 * 5;
  if (count <= 0) return 0;
  const uint16_t block = rtl_calloc(static_cast<uint16_t>(count), UPD_NODE_BYTES);
  if (block == 0) return 0;
  add_block(block, count);
  return 1;
}

uint16_t upd_find(int16_t source, int16_t target, int16_t delay) {
  for (int i = 0; i < UPD_LISTS; ++i) {
    const uint16_t first = ds_rd16(head_at(i));
    if (first != 0 && nd(first, UPD_SRC) == source && nd(first, UPD_DST) == target && nd(first, UPD_DELAY) == delay)
      return head_at(i);
  }
  // An empty head may be taken only after all heads were searched: emptied lists leave gaps, and a
  // list with this key can lie behind one.
  for (int i = 0; i < UPD_LISTS; ++i)
    if (ds_rd16(head_at(i)) == 0) return head_at(i);
  return 0;
}

void upd_add(int16_t x, int16_t y, int16_t w, int16_t h, int16_t type, int16_t source, int16_t target,
             int16_t delay, far_ptr block) {
  // A put has no source page, so puts are keyed by target and delay alone, and a caller that
  // flushes them must pass -1 as the source.
  if (type == UPD_PUT) source = -1;
  const uint16_t head = upd_find(source, target, delay);
  if (head == 0) return;
  if (type == UPD_COPY) {
    int16_t x1 = 0, x2 = tu_w16(drv_rdi16(DRV_SCR_W) - 1), y1 = 0, y2 = tu_w16(drv_rdi16(DRV_SCR_H) - 1);
    if (drv_rd8(DRV_CLIP_ON) != 0) {
      x1 = drv_rdi16(DRV_CLIP_X1);
      x2 = drv_rdi16(DRV_CLIP_X2);
      y1 = drv_rdi16(DRV_CLIP_Y1);
      y2 = drv_rdi16(DRV_CLIP_Y2);
    }
    // Rejects what lies clear of the window. A rectangle that only touches the left or top edge
    // passes, is cut to size 0 below and is dropped there.
    if (tu_w16(x + w) < x1 || x > x2 || tu_w16(y + h) < y1 || y > y2) return;
    // The edges are inclusive: the cut keeps the pixels up to x2 and y2.
    if (x < x1) {
      w = tu_w16(w - (x1 - x));
      x = x1;
    }
    if (tu_w16(x + w - 1) > x2) w = tu_w16(x2 - x + 1);
    if (y < y1) {
      h = tu_w16(h - (y1 - y));
      y = y1;
    }
    if (tu_w16(y + h - 1) > y2) h = tu_w16(y2 - y + 1);
    if (w <= 0 || h <= 0) return;
    // Widens to whole columns: x = 13, w = 6 gives r = 5, x = 1 and w = (5 + 6 + 7) / 8 = 2, that
    // is pixels 8 to 23, which cover 13 to 18.
    const auto r = static_cast<int16_t>(x % UPD_COLUMN_PIXELS);
    x = static_cast<int16_t>(x / UPD_COLUMN_PIXELS);
    w = tu_w16((r + w + 7) / UPD_COLUMN_PIXELS);
  }
  // Puts skip the clipping and stay in pixels, so this is the only size test they get.
  if (w <= 0 || h <= 0) return;
  const uint16_t node = take_node();
  if (node == 0) return;
  nd_set(node, UPD_X, x);
  nd_set(node, UPD_Y, y);
  nd_set(node, UPD_W, w);
  nd_set(node, UPD_H, h);
  nd_set(node, UPD_TYPE, type);
  nd_set(node, UPD_SRC, source);
  nd_set(node, UPD_DST, target);
  nd_set(node, UPD_DELAY, delay);
  ds_wr32(static_cast<uint16_t>(node + UPD_BLOCK), block);
  nd_set(node, UPD_AREA, tu_w16(w * h));
  // Merging comes before linking, so the node is never compared with itself. Puts are left alone,
  // since each has its own saved block.
  if (type == UPD_COPY) merge(head, node);
  // New nodes go in front, so a flush draws the latest first and puts are restored in the reverse
  // of their queueing order.
  set_next(node, ds_rd16(head));
  ds_wr16(head, node);
}

void upd_flush_list(int16_t source, int16_t target, int16_t delay) {
  const uint16_t head = list_of(source, target, delay);
  if (head == 0) return;
  const uint16_t first = ds_rd16(head);
  drv_wr16(DRV_PAGE_READ, static_cast<uint16_t>(nd(first, UPD_SRC)));
  drv_wr16(DRV_PAGE_WRITE, static_cast<uint16_t>(nd(first, UPD_DST)));
  for (uint16_t n = first; n != 0; n = next_of(n)) {
    const int16_t type = nd(n, UPD_TYPE);
    if (type == UPD_COPY)
      gfx_copy_rect(tu_w16(nd(n, UPD_X) * UPD_COLUMN_PIXELS), nd(n, UPD_Y), tu_w16(nd(n, UPD_W) * UPD_COLUMN_PIXELS),
                    nd(n, UPD_H));
    else if (type == UPD_PUT)
      gfx_put_rect(ds_rd32(static_cast<uint16_t>(n + UPD_BLOCK)), nd(n, UPD_X), nd(n, UPD_Y), nd(n, UPD_W),
                   nd(n, UPD_H));
  }
  release_list(head);
}

void upd_flush(int16_t one) {
  // `upd_flush_list` leaves the driver at the pages of the list it drew, so both are put back at
  // the end.
  const uint16_t read = tu_page(DRV_PAGE_READ), write = tu_page(DRV_PAGE_WRITE);
  const uint16_t pairs = layout_var(G_upd_flush_pairs);
  auto flush_pair = [](uint16_t pair) {
    // Two reads each: the entry gives the address of a page word and that word the segment, so the
    // pages are those current at the flush.
    const uint16_t src = ds_rd16(pair), dst = ds_rd16(static_cast<uint16_t>(pair + 2));
    upd_flush_list(static_cast<int16_t>(ds_rd16(src)), static_cast<int16_t>(ds_rd16(dst)), 0);
  };
  if (one != 0) {
    // The second pair, when the table has one.
    const auto second = static_cast<uint16_t>(pairs + UPD_PAIR_BYTES);
    // A zero target pointer ends the table, so the first entry is tested before the second is read
    // as one.
    if (ds_rd16(static_cast<uint16_t>(pairs + 2)) != 0 && ds_rd16(static_cast<uint16_t>(second + 2)) != 0)
      flush_pair(second);
  } else {
    for (uint16_t p = pairs; ds_rd16(static_cast<uint16_t>(p + 2)) != 0; p = static_cast<uint16_t>(p + UPD_PAIR_BYTES))
      flush_pair(p);
    // Ageing follows the drawing, so a rectangle queued with delay 1 is passed over now and has
    // delay 0 at the next full flush. All nodes of a list go down together, which keeps its key
    // uniform.
    for (int i = 0; i < UPD_LISTS; ++i)
      for (uint16_t n = ds_rd16(head_at(i)); n != 0; n = next_of(n)) nd_set(n, UPD_DELAY, nd(n, UPD_DELAY) - 1);
  }
  drv_wr16(DRV_PAGE_READ, read);
  drv_wr16(DRV_PAGE_WRITE, write);
}

void upd_discard(int16_t source, int16_t target, int16_t delay) {
  if (const uint16_t head = list_of(source, target, delay)) release_list(head);
}

void upd_free_lists() {
  for (int i = 0; i < UPD_LISTS; ++i) release_list(head_at(i));
}

void upd_free_all() {
  // The search below walks only the free list, so queued nodes must be returned to it first or
  // their blocks would be missed.
  upd_free_lists();
  // The blocks are found by their marked first nodes, all gathered before
  // any is freed.
  std::vector<uint16_t> blocks;
  for (uint16_t n = ds_rd16(free_var()); n != 0; n = next_of(n))
    if (nd(n, UPD_FLAGS) & UPD_FIRST_OF_BLOCK) blocks.push_back(n);
  for (uint16_t b : blocks) rtl_free(b);
  ds_wr16(free_var(), 0);
}

int16_t upd_query(int16_t x, int16_t y, int16_t w, int16_t h, int16_t target, int16_t delay) {
  const int16_t c1 = static_cast<int16_t>(x / UPD_COLUMN_PIXELS);
  // Same rounding as in `upd_add`, with an exclusive end: x = 13, w = 6 gives c1 = 1 and c2 = 3.
  // Rectangles that merely touch do not overlap.
  const int16_t c2 = tu_w16((w + x % UPD_COLUMN_PIXELS + 7) / UPD_COLUMN_PIXELS + c1);
  for (int i = 0; i < UPD_LISTS; ++i) {
    const uint16_t first = ds_rd16(head_at(i));
    if (first == 0 || nd(first, UPD_DST) != target || nd(first, UPD_DELAY) != delay) continue;
    for (uint16_t n = first; n != 0; n = next_of(n)) {
      // Puts hold pixels, not columns, and cannot be compared with c1 and c2.
      if (nd(n, UPD_TYPE) != UPD_COPY) continue;
      if (nd(n, UPD_X) < c2 && tu_w16(nd(n, UPD_X) + nd(n, UPD_W)) > c1 && nd(n, UPD_Y) < tu_w16(y + h) &&
          tu_w16(nd(n, UPD_Y) + nd(n, UPD_H)) > y)
        return 1;
    }
  }
  return 0;
}

int16_t upd_count() { return static_cast<int16_t>(ds_rd16(layout_var(G_upd_nnodes))); }

void upd_move_list(int16_t source1, int16_t target1, int16_t delay1, int16_t source2, int16_t target2,
                   int16_t delay2) {
  const uint16_t head = list_of(source1, target1, delay1);
  if (head == 0) return;
  // The list is taken off its head first, so that re-queueing under the
  // same key cannot meet its own nodes.
  const uint16_t first = ds_rd16(head);
  ds_wr16(head, 0);
  for (uint16_t n = first; n != 0; n = next_of(n)) {
    const bool copy = nd(n, UPD_TYPE) == UPD_COPY;
    // `upd_add` takes pixels and converts copies again. A copy scaled up starts on a column
    // border, so its width comes back unchanged unless the current clip window cuts it.
    const int16_t scale = copy ? UPD_COLUMN_PIXELS : 1;
    upd_add(tu_w16(nd(n, UPD_X) * scale), nd(n, UPD_Y), tu_w16(nd(n, UPD_W) * scale), nd(n, UPD_H), nd(n, UPD_TYPE),
            source2, target2, delay2, ds_rd32(static_cast<uint16_t>(n + UPD_BLOCK)));
  }
  // Released only after the whole walk; otherwise `upd_add` could be handed a node of this list
  // and overwrite a link still needed.
  for (uint16_t n = first; n != 0;) {
    const uint16_t next = next_of(n);
    release(n);
    n = next;
  }
}

void ttm_update_rect(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Page segments are read now and stored as the key, so a later page flip does not change which
  // page a queued rectangle means.
  const auto bg = static_cast<int16_t>(tu_page(DRV_PAGE_BG));
  const auto back = static_cast<int16_t>(tu_page(DRV_PAGE_BACK));
  const auto front = static_cast<int16_t>(tu_page(DRV_PAGE_FRONT));
  const bool restore = ds_rd16(layout_var(G_ttm_no_restore)) == 0 &&
                       static_cast<int16_t>(ds_rd16(layout_var(G_ttm_level))) >= 3;
  if (ds_rd16(layout_var(G_ttm_dblbuf)) != 0) {
    if (restore) upd_add(x, y, w, h, UPD_COPY, bg, back, 1, 0);
    return;
  }
  upd_add(x, y, w, h, UPD_COPY, back, front, 0, 0);
  // The same area is shown again a frame later, which brings to the front what the back page holds
  // by then, such as background restored there.
  upd_add(x, y, w, h, UPD_COPY, back, front, 1, 0);
  if (restore) upd_add(x, y, w, h, UPD_COPY, bg, back, 0, 0);
}
