// Static Huffman tables of the tape format (module 3A38): a near header,
// the node array in an entry of EMS pool 0, the tree built by a fixed rule.
#include "flight/huffman.h"

#include <vector>

#include "core/host/host.h"
#include "dos/ems_pool.h"
#include "dos/lib_calls.h"
#include "dos/volume.h"
#include "flight/bit_stream.h"

namespace {

// Keeps weighted symbols as sorted leaves, joins them into a Huffman tree, and uses that tree to
// look up codes or to decode bit by bit. A table is allocated for a fixed number of leaves, filled
// by huff_add and completed by huff_build; huff_load does all three from a file. Leaves occupy the
// low node indices and inner nodes follow, with the root last. The pool entry is mapped only
// around each access, except in decoding, where it stays mapped from huff_dec_begin to
// huff_dec_end. The decoder's position lies in shared data segment fields, so one symbol is
// decoded at a time.
inline constexpr int16_t HUFF_POOL = 0;
inline constexpr int32_t HUFF_SUM_LIMIT = 0x7FFFFFFF;

int16_t leaves_of(uint16_t t) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(t + HT_LEAVES))); }
int16_t count_of(uint16_t t) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(t + HT_COUNT))); }
uint16_t pool_of(uint16_t t) { return ds_rd16(static_cast<uint16_t>(t + HT_POOL)); }
// The deepest leaf of a tree with n leaves has n - 1 bits, rounded up here to whole bytes: 9
// leaves need (9 + 6) / 8 = 1 byte, 10 need 2.
uint16_t code_bytes(int16_t leaves) { return static_cast<uint16_t>((leaves + 6) / 8); }
// Joining n leaves in pairs makes n - 1 inner nodes, so 4 leaves need 7 nodes.
uint16_t node_count(int16_t leaves) { return static_cast<uint16_t>(2 * leaves - 1); }

far_ptr node_at(far_ptr nodes, int32_t i) {
  // The offset is cut to 16 bits and the segment is kept, so the whole array has to fit in one
  // segment.
  return make_far(far_seg(nodes), static_cast<uint16_t>(far_off(nodes) + static_cast<uint32_t>(i) * HN_SIZE));
}
int32_t weight(far_ptr n) { return static_cast<int32_t>(far_rd32(n)); }
int16_t hn_field(far_ptr n, uint16_t f) {
  return static_cast<int16_t>(far_rd16(make_far(far_seg(n), static_cast<uint16_t>(far_off(n) + f))));
}
void set_field(far_ptr n, uint16_t f, int16_t v) {
  far_wr16(make_far(far_seg(n), static_cast<uint16_t>(far_off(n) + f)), static_cast<uint16_t>(v));
}

// A node as the tree rule works on it, copied out of the pool.
struct node {
  int32_t weight;
  // f6 and f8 depend on the kind of node: symbol and code length in a leaf, left and right child
  // index in an inner node. In parent, 0 means none, which is unambiguous because node 0 is a leaf
  // and cannot be a parent.
  int16_t parent, f6, f8;
};

std::vector<node> read_nodes(far_ptr nodes, int32_t n) {
  std::vector<node> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const far_ptr p = node_at(nodes, i);
    v[static_cast<size_t>(i)] = {weight(p), hn_field(p, HN_PARENT), hn_field(p, HN_SYMBOL), hn_field(p, HN_LENGTH)};
  }
  return v;
}

void write_nodes(far_ptr nodes, const std::vector<node>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    const far_ptr p = node_at(nodes, static_cast<int32_t>(i));
    far_wr32(p, static_cast<uint32_t>(v[i].weight));
    set_field(p, HN_PARENT, v[i].parent);
    set_field(p, HN_SYMBOL, v[i].f6);
    set_field(p, HN_LENGTH, v[i].f8);
  }
}

// The first leaf of 0..n-1 whose symbol is not below the symbol.
int16_t search(far_ptr nodes, int16_t n, int16_t symbol) {
  // Relies on the leaves being in ascending signed order, which huff_add maintains. When no leaf
  // qualifies the result is n, so it is also the place to insert a missing symbol.
  int16_t i = 0;
  while (i < n && hn_field(node_at(nodes, i), HN_SYMBOL) < symbol) ++i;
  return i;
}

}  // namespace

uint16_t huff_alloc(int16_t leaves) {
  // Checked before the sizes are computed, as these are cut to 16 bits.
  if (leaves < HUFF_MIN_LEAVES || leaves > HUFF_MAX_LEAVES) return 0;
  const uint16_t t = kv_lib_malloc(static_cast<uint16_t>(HT_HEADER_SIZE + code_bytes(leaves)));
  if (t == 0) return 0;
  const auto node_bytes = static_cast<uint16_t>(node_count(leaves) * HN_SIZE);
  const uint16_t pool = kv_pool_alloc_1d32(HUFF_POOL, node_bytes);
  if (pool == 0) {
    // The header is given back when the nodes cannot be had, so a failed call leaves nothing
    // allocated.
    kv_lib_free(t);
    return 0;
  }
  const far_ptr nodes = pool_map_save(pool);
  for (uint16_t i = 0; i < node_bytes; ++i)
    far_wr8(make_far(far_seg(nodes), static_cast<uint16_t>(far_off(nodes) + i)), 0);
  // The root's place is known before any tree exists, because huff_build creates it last: with 4
  // leaves it is node 6.
  const far_ptr root = node_at(nodes, 2 * leaves - 2);
  pool_unmap(pool);
  for (uint16_t i = 0; i < HT_HEADER_SIZE + code_bytes(leaves); ++i) ds_wr8(static_cast<uint16_t>(t + i), 0);
  ds_wr16(static_cast<uint16_t>(t + HT_LEAVES), static_cast<uint16_t>(leaves));
  ds_wr16(static_cast<uint16_t>(t + HT_CODE_BUF), static_cast<uint16_t>(t + HT_HEADER_SIZE));
  ds_wr16(static_cast<uint16_t>(t + HT_POOL), pool);
  ds_wr16(static_cast<uint16_t>(t + HT_ROOT_OFF), far_off(root));
  ds_wr16(static_cast<uint16_t>(t + HT_ROOT_SEG), far_seg(root));
  return t;
}

// Returns 1 when the weight was taken, either as a new leaf or added to an existing leaf of the
// same symbol. A weight below 1, too large a total or a new symbol in a full table gives 0 and
// changes nothing.
int16_t huff_add(uint16_t table, int16_t symbol, int32_t w) {
  if (w < 1) return 0;
  const auto sum = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(table + HT_SUM)));
  // A total that would reach or pass the largest 32-bit weight is refused
  // (the DOS code refused only a total of exactly 7FFFFFFFh and wrapped
  // past it).
  if (int64_t{sum} + w >= HUFF_SUM_LIMIT) return 0;
  const int16_t n = count_of(table), leaves = leaves_of(table);
  const uint16_t pool = pool_of(table);
  const far_ptr nodes = pool_map_save(pool);
  const int16_t at = search(nodes, n, symbol);
  int16_t added = 1;
  if (at < n && hn_field(node_at(nodes, at), HN_SYMBOL) == symbol) {
    const far_ptr p = node_at(nodes, at);
    far_wr32(p, static_cast<uint32_t>(weight(p) + w));
  } else if (n >= leaves) {
    added = 0;
  } else {
    // Shifts from the top down so that no node is overwritten before it is copied. With n = 3 and
    // at = 1, node 2 moves to 3 and node 1 to 2, leaving 1 free.
    for (int16_t i = n; i > at; --i) {
      const far_ptr to = node_at(nodes, i), from = node_at(nodes, i - 1);
      for (uint16_t b = 0; b < HN_SIZE; ++b)
        far_wr8(make_far(far_seg(to), static_cast<uint16_t>(far_off(to) + b)),
                far_rd8(make_far(far_seg(from), static_cast<uint16_t>(far_off(from) + b))));
    }
    const far_ptr p = node_at(nodes, at);
    far_wr32(p, static_cast<uint32_t>(w));
    set_field(p, HN_PARENT, 0);
    set_field(p, HN_SYMBOL, symbol);
    set_field(p, HN_LENGTH, 0);
    ds_wr16(static_cast<uint16_t>(table + HT_COUNT), static_cast<uint16_t>(n + 1));
  }
  pool_unmap(pool);
  // The sum moves only on success. As it stays below the limit, no leaf weight and no inner node
  // weight, each a sum of leaf weights, can overflow.
  if (added) ds_wr32(static_cast<uint16_t>(table + HT_SUM), static_cast<uint32_t>(sum + w));
  return added;
}

// Builds over all leaf slots of the table, not just the number added so far. Weights 1, 1, 2, 4
// for symbols 10, 20, 30, 40 give node 4 from leaves 0 and 1, node 5 from nodes 4 and 2, and root
// 6 from nodes 5 and 3, with code lengths 3, 3, 2, 1.
int16_t huff_build(uint16_t table) {
  const int16_t leaves = leaves_of(table);
  const uint16_t pool = pool_of(table);
  const far_ptr nodes = pool_map_save(pool);
  const int32_t total = node_count(leaves);
  std::vector<node> v = read_nodes(nodes, total);
  // Old links would hide the leaves from the search below, so they are cleared to let a table be
  // built again.
  for (int32_t i = 0; i < leaves; ++i) v[static_cast<size_t>(i)].parent = 0;
  for (int32_t i = leaves; i < total; ++i) {
    // The two parentless nodes of lowest weight, in index order: strict
    // less-than keeps the lower index among equal weights.
    int32_t lo = -1, second = -1;
    for (int32_t j = 0; j < i; ++j) {
      const node& c = v[static_cast<size_t>(j)];
      if (c.parent != 0) continue;
      if (lo < 0 || c.weight < v[static_cast<size_t>(lo)].weight) {
        // The former lowest becomes the second lowest; dropping it would lose a candidate already
        // passed.
        second = lo;
        lo = j;
      } else if (second < 0 || c.weight < v[static_cast<size_t>(second)].weight) {
        second = j;
      }
    }
    node& p = v[static_cast<size_t>(i)];
    const node& a = v[static_cast<size_t>(lo)];
    const node& b = v[static_cast<size_t>(second)];
    p.weight = static_cast<int32_t>(static_cast<uint32_t>(a.weight) + static_cast<uint32_t>(b.weight));
    p.parent = 0;
    // Equal weights: the smaller signed +6 field goes left, L on a tie.
    int32_t left = lo, right = second;
    // In an inner node f6 is a child index, so a tie may compare an index with a symbol. In the
    // example above node 4 (f6 = 0) ties with leaf 2 (f6 = 30) and goes left. Changing this rule
    // changes the codes, and data coded with the old tree would no longer decode.
    if (a.weight == b.weight && b.f6 < a.f6) {
      left = second;
      right = lo;
    }
    p.f6 = static_cast<int16_t>(left);
    p.f8 = static_cast<int16_t>(right);
    v[static_cast<size_t>(left)].parent = static_cast<int16_t>(i);
    v[static_cast<size_t>(right)].parent = static_cast<int16_t>(i);
  }
  const int32_t root = total - 1;
  for (int32_t i = 0; i < leaves; ++i) {
    int16_t depth = 0;
    // Each step up to the root is one code bit, so the count is the code length.
    for (int32_t k = i; k != root; k = v[static_cast<size_t>(k)].parent) ++depth;
    v[static_cast<size_t>(i)].f8 = depth;
  }
  write_nodes(nodes, v);
  pool_unmap(pool);
  return 1;
}

void huff_free(uint16_t table) {
  if (table == 0) return;
  // The pool handle is read from the header, so the pool entry has to go before the header does.
  kv_pool_free_1d32(pool_of(table));
  kv_lib_free(table);
}

// Reads a 16-bit leaf count, then one 6-byte record per leaf: symbol, then 32-bit weight. A short
// file, a refused count or a refused record gives 0 with the table freed, and the file is closed
// in each of these cases.
uint16_t huff_load(uint16_t name) {
  const uint16_t h = my_fopen(name, KV_HUFF_LOAD_MODE);
  if (h == 0) return 0;
  StackMark mark;
  const uint16_t buf = stk_alloc(6);
  uint16_t table = 0;
  if (my_fread(buf, 2, 1, h) == 1) {
    const auto leaves = static_cast<int16_t>(ds_rd16(buf));
    table = huff_alloc(leaves);
    for (int16_t i = 0; table != 0 && i < leaves; ++i) {
      const bool ok = my_fread(buf, 6, 1, h) == 1 &&
                      huff_add(table, static_cast<int16_t>(ds_rd16(buf)),
                               static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(buf + 2)))) != 0;
      if (!ok) {
        huff_free(table);
        table = 0;
      }
    }
    if (table != 0) huff_build(table);
  }
  my_fclose(h);
  return table;
}

int16_t huff_find(uint16_t table, int16_t symbol, uint16_t index_at) {
  const uint16_t pool = pool_of(table);
  const far_ptr nodes = pool_map_save(pool);
  const int16_t n = count_of(table);
  const int16_t at = search(nodes, n, symbol);
  const bool present = at < n && hn_field(node_at(nodes, at), HN_SYMBOL) == symbol;
  pool_unmap(pool);
  // Written for a missing symbol too, as the index where it would be inserted.
  ds_wr16(index_at, static_cast<uint16_t>(at));
  return present ? 1 : 0;
}

// Returns the near address of the code buffer inside the table, which the next call on the same
// table overwrites. Needs a built tree. A symbol not in the table gives 0 and length 0.
uint16_t huff_code(uint16_t table, int16_t symbol, uint16_t length_at) {
  StackMark mark;
  const uint16_t index_at = stk_alloc(2);
  if (huff_find(table, symbol, index_at) == 0) {
    ds_wr16(length_at, 0);
    return 0;
  }
  const int16_t leaves = leaves_of(table);
  const uint16_t code = ds_rd16(static_cast<uint16_t>(table + HT_CODE_BUF));
  // The walk below only sets bits, so those of the previous code must go first.
  for (uint16_t i = 0; i < code_bytes(leaves); ++i) ds_wr8(static_cast<uint16_t>(code + i), 0);
  const uint16_t pool = pool_of(table);
  const far_ptr nodes = pool_map_save(pool);
  const auto leaf = static_cast<int16_t>(ds_rd16(index_at));
  const int16_t length = hn_field(node_at(nodes, leaf), HN_LENGTH);
  const int32_t root = 2 * leaves - 2;
  // From the leaf up: the child at depth d gives bit d - 1.
  int32_t child = leaf;
  for (int16_t depth = length; depth > 0 && child != root; --depth) {
    const int16_t parent = hn_field(node_at(nodes, child), HN_PARENT);
    // A right child is a 1 bit, a left child a 0, and the bit nearest the root is bit 0 of the
    // first byte. In the example at huff_build, symbol 30 is left then right, which gives byte 02h
    // with length 2.
    if (hn_field(node_at(nodes, parent), HN_RIGHT) == child) {
      const auto byte = static_cast<uint16_t>(code + (depth - 1) / 8);
      ds_wr8(byte, static_cast<uint8_t>(ds_rd8(byte) | (1u << ((depth - 1) % 8))));
    }
    child = parent;
  }
  pool_unmap(pool);
  ds_wr16(length_at, static_cast<uint16_t>(length));
  return code;
}

int16_t huff_depth(uint16_t table, int16_t node_index, far_ptr nodes) {
  const int32_t root = 2 * leaves_of(table) - 2;
  int16_t d = 0;
  // The caller passes the nodes already mapped. The bound on d ends the walk when the links never
  // reach the root, as in a table not yet built; the result is then root + 1.
  for (int32_t k = node_index; k != root && d <= root; k = hn_field(node_at(nodes, k), HN_PARENT)) ++d;
  return d;
}

void huff_dec_begin(uint16_t table) {
  // Left mapped on purpose, since the far pointers stored below are followed by every huff_dec_bit
  // until huff_dec_end.
  const far_ptr nodes = pool_map_save(pool_of(table));
  ds_wr32(KV_HUFF_NODES, nodes);
  ds_wr32(KV_HUFF_NODE, node_at(nodes, 2 * leaves_of(table) - 2));
  ds_wr16(KV_HUFF_TABLE, table);
}

int16_t huff_dec_bit(int16_t bit) {
  const far_ptr nodes = ds_rd32(KV_HUFF_NODES);
  const far_ptr cur = ds_rd32(KV_HUFF_NODE);
  const int16_t child = hn_field(cur, bit != 0 ? HN_RIGHT : HN_LEFT);
  const far_ptr next = node_at(nodes, child);
  // Indices below the leaf count are leaves, so the symbol is complete and 1 is returned. The
  // current node is not moved back to the root, so the next symbol needs a new huff_dec_begin.
  if (child < leaves_of(ds_rd16(KV_HUFF_TABLE))) {
    ds_wr16(KV_HUFF_SYMBOL, static_cast<uint16_t>(hn_field(next, HN_SYMBOL)));
    return 1;
  }
  ds_wr32(KV_HUFF_NODE, next);
  return 0;
}

int16_t huff_dec_end() {
  pool_unmap(pool_of(ds_rd16(KV_HUFF_TABLE)));
  return static_cast<int16_t>(ds_rd16(KV_HUFF_SYMBOL));
}

// Writes the layout that huff_load reads. Only symbols and weights are stored, because the fixed
// rule rebuilds the same tree from them.
int16_t huff_save(uint16_t name, uint16_t table) {
  const uint16_t h = my_fopen(name, KV_BS_WRITE_MODE);
  if (h == 0) return 0;
  StackMark mark;
  const uint16_t buf = stk_alloc(6);
  const int16_t leaves = leaves_of(table);
  ds_wr16(buf, static_cast<uint16_t>(leaves));
  my_fwrite(buf, 2, 1, h);
  const uint16_t pool = pool_of(table);
  for (int16_t i = 0; i < leaves; ++i) {
    // Mapped per leaf: the file layer may map EMS pages of its own.
    const far_ptr p = node_at(pool_map_save(pool), i);
    ds_wr16(buf, static_cast<uint16_t>(hn_field(p, HN_SYMBOL)));
    ds_wr32(static_cast<uint16_t>(buf + 2), static_cast<uint32_t>(weight(p)));
    pool_unmap(pool);
    my_fwrite(buf, 6, 1, h);
  }
  my_fclose(h);
  return 1;
}
