// Keyed name lists and their chunk reader.
#include "flight/name_list.h"

#include <vector>

#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/file_bytes.h"
#include "dos/kv_memory.h"
#include "dos/rtl_stdio.h"
#include "world/fread_words.h"

namespace {

uint16_t next_of(uint16_t node) { return ds_rd16(static_cast<uint16_t>(node + NL_NEXT)); }
int16_t id_of(uint16_t node) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(node + NL_ID))); }
far_ptr near_far(uint16_t off) { return make_far(cur_dgroup, off); }

bool same_name(uint16_t node, uint16_t name) {
  return rtl__fstricmp(near_far(static_cast<uint16_t>(node + NL_NAME)), near_far(name)) == 0;
}

// A node from the free list, else from the arena's bottom; 0 when the
// arena has no room for one between its bottom and its top (arena_alloc
// does not check, and a long list would run past the arena's block).
uint16_t new_node() {
  const uint16_t free_head = ds_rd16(KV_NAMELIST_FREE);
  if (free_head == 0) {
    const uint32_t bottom = ds_rd16(KV_ARENA_BOTTOM), top = ds_rd16(KV_ARENA_TOP);
    if (ds_rd16(KV_ARENA_BASE) == 0 || bottom + NL_ARENA_BYTES > top) return 0;
    return arena_alloc(NL_SIZE);
  }
  ds_wr16(KV_NAMELIST_FREE, next_of(free_head));
  return free_head;
}

// An entry of the chunk body parsed in host memory: the name's bytes
// without its zero.
struct Entry {
  uint16_t id;
  std::vector<uint8_t> name;
};

// The announced count and the entries that lie whole inside the body: the
// walk ends at the first entry cut off by the chunk's end. False when even
// the count is missing.
bool parse_chunk(const std::vector<uint8_t>& body, uint16_t* count, std::vector<Entry>* entries) {
  if (body.size() < 2) return false;
  *count = static_cast<uint16_t>(body[0] | body[1] << 8);
  size_t p = 2;
  for (uint16_t i = 0; i < *count; ++i) {
    if (body.size() - p < 2) break;
    Entry e{static_cast<uint16_t>(body[p] | body[p + 1] << 8), {}};
    size_t q = p + 2;
    while (q < body.size() && body[q] != 0) ++q;
    if (q >= body.size()) break;
    e.name.assign(body.begin() + static_cast<std::ptrdiff_t>(p + 2), body.begin() + static_cast<std::ptrdiff_t>(q));
    entries->push_back(std::move(e));
    p = q + 1;
  }
  return true;
}

// Puts a name where fread_str leaves its string (the first 255 characters,
// as it keeps them); its near offset.
uint16_t as_read_string(const std::vector<uint8_t>& name) {
  const size_t n = name.size() < FREAD_STR_BYTES - 1u ? name.size() : FREAD_STR_BYTES - 1u;
  for (size_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(KV_FREAD_STR_BUF + i), name[i]);
  ds_wr8(static_cast<uint16_t>(KV_FREAD_STR_BUF + n), 0);
  ds_wr16(KV_FREAD_STR_CURSOR, static_cast<uint16_t>(KV_FREAD_STR_BUF + n + 1));
  return KV_FREAD_STR_BUF;
}

}  // namespace

uint16_t namelist_find(int16_t id, uint16_t name, uint16_t first) {
  if (name == 0 && id == 0) return 0;
  for (uint16_t n = first; n != 0; n = next_of(n)) {
    if (id != 0 && id_of(n) == id) return n;
    if (name != 0 && same_name(n, name)) return n;
  }
  return 0;
}

int16_t namelist_add(int16_t id, uint16_t name, uint16_t first) {
  const uint16_t found = namelist_find(0, name, first);
  if (found != 0) {
    if (id == 0) return id_of(found);
    ds_wr16(static_cast<uint16_t>(found + NL_ID), static_cast<uint16_t>(id));
    return id;
  }
  uint16_t last = first;
  int16_t greatest = id_of(first);
  for (uint16_t n = next_of(first); n != 0; n = next_of(n)) {
    last = n;
    if (id_of(n) > greatest) greatest = id_of(n);
  }
  if (id == 0) {
    id = static_cast<int16_t>(static_cast<uint16_t>(greatest) + 1u);
    if (id < 1) id = 1;
  }
  const uint16_t node = new_node();
  if (node == 0) return 0;
  ds_wr16(static_cast<uint16_t>(node + NL_NEXT), 0);
  ds_wr16(static_cast<uint16_t>(node + NL_ID), static_cast<uint16_t>(id));
  rtl__fstrncpy(near_far(static_cast<uint16_t>(node + NL_NAME)), near_far(name), NL_NAME_COPY);
  ds_wr8(static_cast<uint16_t>(node + NL_LAST), 0);
  ds_wr16(static_cast<uint16_t>(last + NL_NEXT), node);
  return id;
}

// The DOS reader took the count and the entries with fread_word and
// fread_str wherever the file went on, reading into the chunks that follow
// a short one. Here the chunk's body is read first and an entry cut off by
// its end ends the walk; the count announced is still the result.
uint16_t kv_namelist_load(uint16_t file, uint16_t tag, uint16_t first) {
  if (file == 0 || tag == 0 || first == 0) return 0;
  uint16_t h = file;
  bool opened = false;
  if (chunk_is_open(file) == 0) {
    h = chunk_open(file);
    if (h == 0) return 0;
    opened = true;
  }
  std::vector<uint8_t> body;
  const bool found = chunk_find(h, tag, CHUNK_NEXT) >= 0 || chunk_find(h, tag, CHUNK_AGAIN) >= 0;
  if (found) {
    const int32_t size = chunk_size(h);
    body = file_read_bytes(h, size > 0 ? static_cast<uint32_t>(size) : 0);
  }
  if (opened) chunk_close(h);
  if (!found) return 0;
  uint16_t count = 0;
  std::vector<Entry> entries;
  if (!parse_chunk(body, &count, &entries)) return 0;
  for (const Entry& e : entries) {
    if (e.name.empty()) continue;
    namelist_add(static_cast<int16_t>(e.id), as_read_string(e.name), first);
  }
  return count;
}
