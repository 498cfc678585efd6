// Text-list sets.
#include "dos/res_set.h"

#include <string>

#include "core/host/host.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"

namespace {

constexpr far_ptr NO_MODULE = 0;
// The far block's pointer, kept before the index.
constexpr uint16_t SET_BLOCK_BYTES = 4;

uint16_t at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }

std::string res_ds_text(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 0xFF; ++i) {
    const uint8_t c = ds_rd8(at(off, i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

// A far pointer to byte pos of a block that starts at seg:0000.
far_ptr block_at(far_ptr block, uint32_t pos) {
  return make_far(static_cast<uint16_t>(far_seg(block) + (pos >> 4)), static_cast<uint16_t>(pos & 15));
}

// The walk of res_chain over the bytes [from, end) of a block: a string
// that does not end inside them is not indexed, and entries stop at the
// file's slot end (limit entries from first).
void index_strings(far_ptr block, uint32_t from, uint32_t end, uint16_t first, uint16_t limit) {
  uint32_t p = from;
  uint16_t k = 0;
  while (p < end && lin_rd8(far_lin(block) + p) != TEXT_LIST_END) {
    uint32_t q = p;
    while (q < end && lin_rd8(far_lin(block) + q) != 0) ++q;
    if (q >= end) break;
    if (k < limit) ds_wr32(at(first, 4u * k), block_at(block, p));
    ++k;
    p = q + 1;
  }
}

// The name of file k (0 the base, else variant k) in the 12-byte buffer;
// the module suffix follows when add-on module k is installed.
void set_file_name(uint16_t buf, uint16_t name, int k) {
  std::string s = res_ds_text(name) + std::to_string(k);
  if (k > 0 && (ds_rd8(KV_MODULES_MASK) >> (k - 1) & 1) != 0) s += res_ds_text(KV_MODULE_SUFFIX);
  if (s.size() + 1 > RES_SET_NAME_BYTES) host_fatal("res_load_set: the file name %s does not fit its buffer", s.c_str());
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(at(buf, static_cast<uint32_t>(i)), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

uint32_t file_length(uint16_t path) {
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) return 0;
  const int32_t n = my_filelength(h);
  my_fclose(h);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// Reads up to len bytes of the file to byte pos of the block.
void read_into(uint16_t path, far_ptr block, uint32_t pos, uint32_t len) {
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) return;
  for (uint32_t i = 0; i < len; ++i) {
    const int16_t c = my_fgetc(h);
    if (c < 0) break;
    lin_wr8(far_lin(block) + pos + i, static_cast<uint8_t>(c));
  }
  my_fclose(h);
}

}  // namespace

uint16_t res_chain(far_ptr list, uint16_t table) {
  uint16_t n = 0;
  far_ptr p = list;
  auto next = [&] { p = make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + 1)); };
  while (far_rd8(p) != TEXT_LIST_END) {
    if (table != 0) ds_wr32(at(table, 4u * n), p);
    ++n;
    while (far_rd8(p) != 0) next();
    next();
  }
  return n;
}

// The DOS index held n entries and reached the far block only through
// entry 0, so a set without a base file (or whose base file holds no
// string) lost its block for good. Here the index block has 4 bytes more,
// before the n entries that the callers read, which keep the block for
// res_free.
uint16_t res_load_set(uint16_t name, uint8_t mask, uint16_t n, uint16_t c) {
  const uint16_t held = mem_new(static_cast<uint16_t>(4u * (n + 1u)), 0, NO_MODULE, 0);
  if (held == 0) host_fatal("res_load_set: no room on the near heap for an index of %u entries", n);
  const uint16_t index = at(held, SET_BLOCK_BYTES);
  const uint16_t sp = dg_sp;
  const uint16_t buf = stk_alloc(RES_SET_NAME_BYTES);
  uint32_t len[RES_SET_VARIANTS + 1] = {};
  uint32_t total = 0;
  for (int k = 0; k <= RES_SET_VARIANTS; ++k) {
    set_file_name(buf, name, k);
    if (k > 0 && (mask >> (k - 1) & 1) == 0) continue;
    len[k] = file_length(res_name(buf, KV_KIND_TEXT_LIST));
    total += len[k];
  }
  const far_ptr block = mem_far_new(total, 0);
  if (block == 0 && total != 0) host_fatal("res_load_set: no DOS memory for %u bytes of text lists", static_cast<unsigned>(total));
  ds_wr32(held, block);
  const int32_t base_entries = int32_t{n} - RES_SET_VARIANTS * int32_t{c};
  uint32_t pos = 0;
  for (int k = 0; k <= RES_SET_VARIANTS; ++k) {
    if (len[k] == 0) continue;
    set_file_name(buf, name, k);
    read_into(res_name(buf, KV_KIND_TEXT_LIST), block, pos, len[k]);
    // Each file indexes only its own slot of entries: a file with more
    // strings than its slot would otherwise write over the next file's.
    const int32_t first = k == 0 ? 0 : base_entries + (k - 1) * int32_t{c};
    const int32_t slot = k == 0 ? base_entries : int32_t{c};
    const int32_t limit = first + slot > n ? n - first : slot;
    if (first >= 0 && first < n && limit > 0)
      index_strings(block, pos, pos + len[k], at(index, 4u * static_cast<uint32_t>(first)), static_cast<uint16_t>(limit));
    pos += len[k];
  }
  dg_sp = sp;
  return index;
}

void res_free(uint16_t index) {
  const auto held = static_cast<uint16_t>(index - SET_BLOCK_BYTES);
  mem_far_delete(ds_rd32(held));
  mem_delete(held, 0, NO_MODULE, 0);
}
