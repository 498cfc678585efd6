// The area's target lists.
#include "world/target_list.h"

#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/chunk.h"
#include "dos/dos_path.h"
#include "dos/file_bytes.h"
#include "dos/kv_memory.h"
#include "world/vec_math.h"

namespace {

// Builds and searches the area's target groups as linked lists of near pointers in the mission
// arena. Loading checks the chunk in one pass, then walks it again, adding a group, selecting a
// list, inserting an entry and filling its value. These steps share the current group, list
// selection and current entry in the data segment, so they have to run in that order. The lookup
// walks the finished lists and moves the current group as it goes, and freeing drops everything
// back to the mark taken before loading.
constexpr uint16_t TL_LVEC_BYTES = 12;
constexpr uint16_t LISTS = 5;

uint16_t tl_rd(uint16_t off) { return ds_rd16(off); }
void tl_wr(uint16_t off, uint16_t v) { ds_wr16(off, v); }

// The offset of the head word, not its contents, so an insertion at the front writes through a
// link like any other. For list 3 that is the group node + 4 + 6.
uint16_t current_list_head() { return u16(tl_rd(KV_TGT_GROUP_CUR) + TGROUP_LISTS + 2 * tl_rd(KV_TGT_LIST_SEL)); }

// The chunk's bytes with a cursor; every read is checked by the walk below
// before it is made.
struct Reader {
  // A reference: the vector has to outlive the reader.
  const std::vector<uint8_t>& b;
  size_t at = 0;
  size_t left() const { return b.size() - at; }
  uint16_t word() {
    const auto v = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    at += 2;
    return v;
  }
};

// The bytes one entry of a list takes in the file.
size_t entry_bytes(uint16_t list, uint16_t k) {
  // With k = 3 an entry of list 0 takes 2 + 36 = 38 bytes. List 1 has a key and a 32-bit value,
  // the others a key and a word.
  return list == TGT_LIST_POSITIONS ? 2 + size_t{k} * TL_LVEC_BYTES : list == 1 ? 6 : 4;
}

// The mission arena's bytes one entry of a list takes (node, and for list
// 0 its K positions).
uint32_t entry_arena_bytes(uint16_t list, uint16_t k) {
  return TNODE_SIZE + (list == TGT_LIST_POSITIONS ? uint32_t{k} * TL_LVEC_BYTES : 0);
}

// The arena hands out bytes without a bound of its own: lists that need
// more than it has left are refused with the rest of a bad chunk.
void check_lists(const std::vector<uint8_t>& b, uint16_t k, const std::string& path) {
  // An arena top at or below the bottom counts as no room instead of wrapping to a huge one.
  const uint32_t room = ds_rd16(KV_ARENA_TOP) > ds_rd16(KV_ARENA_BOTTOM)
                            ? uint32_t{ds_rd16(KV_ARENA_TOP)} - ds_rd16(KV_ARENA_BOTTOM)
                            : 0;
  uint32_t need = 0;
  Reader r{b};
  if (r.left() < 2) host_fatal("%s: target lists: the group count is missing", path.c_str());
  const uint16_t groups = r.word();
  for (uint16_t g = 0; g < groups; ++g) {
    if (r.left() < 2) host_fatal("%s: target group %u of %u: the id is missing", path.c_str(), g, groups);
    r.word();
    need += TGROUP_SIZE;
    for (uint16_t list = 0; list < LISTS; ++list) {
      if (r.left() < 2) host_fatal("%s: target group %u: the count of list %u is missing", path.c_str(), g, list);
      const uint16_t n = r.word();
      const size_t bytes = n * entry_bytes(list, k);
      if (bytes > r.left())
        host_fatal("%s: target group %u: list %u announces %u entries, more than the %zu bytes left hold", path.c_str(),
                   g, list, n, r.left());
      // The position block's size is passed to the arena in 16 bits: 5461 positions make 65532
      // bytes, while 5462 would be cut from 65544 to 8. Without entries no block is requested, so
      // k does not matter.
      if (list == TGT_LIST_POSITIONS && n > 0 && uint32_t{k} * TL_LVEC_BYTES > 0xFFFF)
        host_fatal("%s: target lists: %u positions per target do not fit a block", path.c_str(), k);
      r.at += bytes;
      need += n * entry_arena_bytes(list, k);
    }
  }
  if (need > room)
    host_fatal("%s: target lists: they need %u bytes of the mission arena, %u are left", path.c_str(), need, room);
}

[[noreturn]] void target_assert(uint16_t line, const std::string& path) {
  host_fatal("target lists: assertion at line %u for %s (the module name is not ported)", line, path.c_str());
}

}  // namespace

void wd_list_insert2(uint16_t id) {
  const uint16_t node = arena_alloc(TGROUP_SIZE);
  tl_wr(u16(node + TGROUP_ID), id);
  // The first-group variable serves as a link like the next field at offset 0 of a node, so an
  // empty list needs no special case. Appending at the tail keeps file order, which decides the
  // match in target_at_date. The new node's next link and list heads are not written here, yet the
  // walks need them to be 0.
  uint16_t link = KV_TGT_FIRST;
  while (tl_rd(link) != 0) link = u16(tl_rd(link) + TGROUP_NEXT);
  tl_wr(link, node);
  tl_wr(KV_TGT_GROUP_CUR, node);
  tl_wr(KV_TGT_ENTRY_CUR, 0);
  tl_wr(KV_TGT_LIST_SEL, TGT_LIST_POSITIONS);
}

void wd_list3(int16_t list) {
  tl_wr(KV_TGT_LIST_SEL, static_cast<uint16_t>(list));
  tl_wr(KV_TGT_ENTRY_CUR, 0);
}

void wd_list_insert(uint16_t key) {
  const uint16_t node = arena_alloc(TNODE_SIZE);
  tl_wr(u16(node + TNODE_KEY), key);
  if (tl_rd(KV_TGT_LIST_SEL) == TGT_LIST_POSITIONS)
    tl_wr(u16(node + TNODE_VALUE), arena_alloc(u16(uint32_t{tl_rd(KV_TGT_POSITIONS)} * TL_LVEC_BYTES)));
  // After every entry with a key not above this one: equal keys keep the
  // order in which they came.
  uint16_t link = current_list_head();
  while (tl_rd(link) != 0 && tl_rd(u16(tl_rd(link) + TNODE_KEY)) <= key) link = u16(tl_rd(link) + TNODE_NEXT);
  // The new node takes over the rest of the list before the link is turned to it. With keys 10 and
  // 30, key 20 stops at the next link of 10, points to 30 and then follows 10.
  tl_wr(u16(node + TNODE_NEXT), tl_rd(link));
  tl_wr(link, node);
  tl_wr(KV_TGT_ENTRY_CUR, node);
}

// Needs a current entry made while list 0 was selected, since only there does the value hold a
// block, and k below the stored positions per target.
void wd_list0(uint16_t k, uint16_t lvec) {
  const uint16_t dst = u16(tl_rd(u16(tl_rd(KV_TGT_ENTRY_CUR) + TNODE_VALUE)) + k * TL_LVEC_BYTES);
  for (uint16_t i = 0; i < TL_LVEC_BYTES; ++i) ds_wr8(u16(dst + i), ds_rd8(u16(lvec + i)));
}

void wd_list1(uint16_t value32) { ds_wr32(u16(tl_rd(KV_TGT_ENTRY_CUR) + TNODE_VALUE), ds_rd32(value32)); }

void wd_list2(uint16_t value) { tl_wr(u16(tl_rd(KV_TGT_ENTRY_CUR) + TNODE_VALUE), value); }

void target_load(uint16_t name) {
  // Taken before the first allocation, so that target_free can release every node and position
  // block at once.
  tl_wr(KV_TGT_MARK, arena_alloc(0));
  const std::string path = dos_path_copy(name);
  const uint16_t h = chunk_open(name);
  if (h == 0) target_assert(TGT_LINE_OPEN, path);
  if (chunk_find(h, KV_TGT_HEADER_TAG, 1) < 0 || chunk_size(h) < 2) {
    chunk_close(h);
    host_fatal("%s: the target lists' header chunk is missing or short", path.c_str());
  }
  const std::vector<uint8_t> header = file_read_bytes(h, 2);
  if (header.size() < 2) {
    chunk_close(h);
    host_fatal("%s: the target lists' header chunk is short", path.c_str());
  }
  const auto k = static_cast<uint16_t>(header[0] | header[1] << 8);
  // Stored before any entry is inserted: wd_list_insert sizes each position block from this
  // variable.
  tl_wr(KV_TGT_POSITIONS, k);
  // A file without this chunk is accepted and adds no groups.
  if (chunk_find(h, KV_TGT_LISTS_TAG, 1) < 0) {
    chunk_close(h);
    return;
  }
  const std::vector<uint8_t> body = file_read_bytes(h, static_cast<uint32_t>(chunk_size(h)));
  // Closed ahead of the check, which does not return on a bad chunk.
  chunk_close(h);
  check_lists(body, k, path);

  Reader r{body};
  const uint16_t saved = dg_sp;
  // wd_list0 and wd_list1 read their value from a near offset, so the file's bytes pass through
  // this stack buffer, large enough for one position.
  const uint16_t value = stk_alloc(TL_LVEC_BYTES);
  const uint16_t groups = r.word();
  for (uint16_t g = 0; g < groups; ++g) {
    wd_list_insert2(r.word());
    for (uint16_t list = 0; list < LISTS; ++list) {
      wd_list3(static_cast<int16_t>(list));
      const uint16_t n = r.word();
      for (uint16_t e = 0; e < n; ++e) {
        wd_list_insert(r.word());
        if (list == TGT_LIST_POSITIONS) {
          for (uint16_t p = 0; p < k; ++p) {
            for (uint16_t i = 0; i < TL_LVEC_BYTES; ++i) ds_wr8(u16(value + i), body[r.at++]);
            wd_list0(p, value);
          }
        } else if (list == 1) {
          for (uint16_t i = 0; i < 4; ++i) ds_wr8(u16(value + i), body[r.at++]);
          wd_list1(value);
        } else {
          wd_list2(r.word());
        }
      }
    }
  }
  dg_sp = saved;
  tl_wr(KV_TGT_GROUP_CUR, 0);
  tl_wr(KV_TGT_ENTRY_CUR, 0);
}

void target_free() {
  // The mark is zeroed below, so a second call releases nothing.
  if (tl_rd(KV_TGT_MARK) != 0) arena_release(tl_rd(KV_TGT_MARK));
  tl_wr(KV_TGT_MARK, 0);
  tl_wr(KV_TGT_FIRST, 0);
  tl_wr(KV_TGT_ENTRY_CUR, 0);
  tl_wr(KV_TGT_POSITIONS, 0);
  tl_wr(KV_TGT_GROUP_CUR, 0);
}

int16_t target_at_date(uint16_t pos, uint16_t day) {
  for (uint16_t g = tl_rd(KV_TGT_FIRST); g != 0; g = tl_rd(u16(g + TGROUP_NEXT))) {
    // Stays on the matching group after a hit, and on the last group visited when nothing matches.
    tl_wr(KV_TGT_GROUP_CUR, g);
    const uint16_t first = tl_rd(u16(g + TGROUP_LISTS + 2 * TGT_LIST_POSITIONS));
    // A group with no first position cannot be matched.
    if (first == 0 || tl_rd(KV_TGT_POSITIONS) == 0) continue;
    if (!lbox(pos, tl_rd(u16(first + TNODE_VALUE)), TGT_MATCH_RANGE)) continue;
    uint16_t found = 0;
    for (uint16_t e = tl_rd(u16(g + TGROUP_LISTS + 2 * TGT_LIST_STATES)); e != 0; e = tl_rd(u16(e + TNODE_NEXT))) {
      // Keys ascend, so the first later day ends the walk and found holds the latest state
      // reached. With days 5, 12 and 20, day 15 gives the state of 12; of equal days the last one
      // inserted counts.
      if (tl_rd(u16(e + TNODE_KEY)) > day) break;
      found = e;
    }
    // A group in range whose states all start after the day does not end the search; a later group
    // at the same place can still answer.
    if (found != 0) return static_cast<int16_t>(tl_rd(u16(found + TNODE_VALUE)));
  }
  return -1;
}
