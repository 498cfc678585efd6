// Kit: Huffman table files, stream-order bits, trees by the tables' rule
// and the eight synthetic tape tables (no game needed).
#include "kit/kit_huff.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <stdexcept>
#include <utility>

#include "kit/kit_bytes.h"

namespace kit {

// Each entry takes 6 bytes after the 2-byte count, so two entries give 14 bytes. A count of zero
// or more is written as given, even if it disagrees with the entries.
std::string huff_table_file(const std::vector<HuffEntry>& entries, int count) {
  std::string b;
  push16(b, static_cast<uint32_t>(count < 0 ? static_cast<int>(entries.size()) : count));
  for (const HuffEntry& e : entries) {
    push16(b, static_cast<uint16_t>(e.symbol));
    push32(b, static_cast<uint32_t>(e.weight));
  }
  return b;
}

// ---- Bits --------------------------------------------------------------------------------

void TapeBitWriter::put_bit(bool b) {
  // A fresh zero byte is opened on every eighth bit, so unused high bits stay zero. Writing 1, 0,
  // 1 gives 05h.
  if (bits_ % 8 == 0) bytes_.push_back('\0');
  if (b) bytes_.back() = static_cast<char>(static_cast<uint8_t>(bytes_.back()) | (1u << (bits_ % 8)));
  ++bits_;
}

// Sends the lowest bit first: put(6, 3) writes 0, 1, 1. TapeBitReader::get rebuilds the value in
// the same order.
void TapeBitWriter::put(uint32_t v, int n) {
  for (int k = 0; k < n; ++k) put_bit((v >> k & 1u) != 0);
}

TapeBitReader::TapeBitReader(std::string bytes, size_t start, size_t total_bits)
    : bytes_(std::move(bytes)), pos_(start * 8), end_(std::min(total_bits, bytes_.size() * 8)) {
  // total_bits counts from the first byte, not from start: start 2 with 20 bits leaves 4 to read.
  // Clamping keeps left() from wrapping below zero when start lies past the end.
  if (pos_ > end_) pos_ = end_;
}

bool TapeBitReader::get_bit() {
  // Thrown before the position moves. A get() that runs out midway has still consumed the bits
  // before the end.
  if (pos_ >= end_) throw std::out_of_range("kit TapeBitReader: past the end of the data");
  const bool b = (static_cast<uint8_t>(bytes_[pos_ / 8]) >> (pos_ % 8) & 1u) != 0;
  ++pos_;
  return b;
}

uint32_t TapeBitReader::get(int n) {
  uint32_t v = 0;
  for (int k = 0; k < n; ++k)
    if (get_bit()) v |= 1u << k;
  return v;
}

// ---- Trees -------------------------------------------------------------------------------

HuffBook::HuffBook(const std::vector<HuffEntry>& entries, int leaves)
    : n_(leaves < 0 ? static_cast<int>(entries.size()) : leaves) {
  // With a single leaf the root would itself be a leaf, and its code would have no bits.
  if (n_ < 2) throw std::invalid_argument("kit HuffBook: fewer than 2 leaves");
  // The map sorts by signed symbol and merges repeats: weights 3 and 4 for symbol 5 become one
  // leaf of 7. With N = 2 the other leaf then keeps its zeros.
  std::map<int16_t, int32_t> sorted;
  for (const HuffEntry& e : entries) sorted[e.symbol] += e.weight;
  if (static_cast<int>(sorted.size()) > n_) throw std::invalid_argument("kit HuffBook: more symbols than leaves");
  // Leaves fill 0 to N - 1 and inner nodes follow in order of creation, so the root is always 2N -
  // 2. Three leaves give inner nodes 3 and 4, with 4 the root.
  nodes_.assign(static_cast<size_t>(2 * n_ - 1), Node{});
  size_t i = 0;
  for (const auto& [sym, w] : sorted) {
    nodes_[i].weight = w;
    nodes_[i].f6 = sym;
    ++i;
  }
  std::vector<bool> joined(nodes_.size(), false);
  for (int at = n_; at <= 2 * n_ - 2; ++at) {
    int lo = -1, second = -1;
    for (int j = 0; j < at; ++j) {
      if (joined[static_cast<size_t>(j)]) continue;
      const int32_t w = nodes_[static_cast<size_t>(j)].weight;
      // The strict comparison lets the lower index win a tie. With weights 5, 3, 3 the first 3
      // displaces the 5 into second place, then the other 3 takes second, so leaves 1 and 2 are
      // joined.
      if (lo < 0 || w < nodes_[static_cast<size_t>(lo)].weight) {
        second = lo;
        lo = j;
      } else if (second < 0 || w < nodes_[static_cast<size_t>(second)].weight) {
        second = j;
      }
    }
    Node& p = nodes_[static_cast<size_t>(at)];
    const Node& a = nodes_[static_cast<size_t>(lo)];
    const Node& b = nodes_[static_cast<size_t>(second)];
    p.weight = a.weight + b.weight;
    int left = lo, right = second;
    // On equal weights the smaller f6 goes left. For a leaf that is its symbol, for an inner node
    // its left child's index, so symbol 4 goes to the right of an inner node whose f6 is 1.
    if (a.weight == b.weight && b.f6 < a.f6) std::swap(left, right);
    p.f6 = static_cast<int16_t>(left);
    p.f8 = static_cast<int16_t>(right);
    nodes_[static_cast<size_t>(left)].parent = static_cast<int16_t>(at);
    nodes_[static_cast<size_t>(right)].parent = static_cast<int16_t>(at);
    joined[static_cast<size_t>(lo)] = joined[static_cast<size_t>(second)] = true;
  }
  // Codes top-down: bit k is the branch taken at depth k.
  codes_.assign(static_cast<size_t>(n_), HuffCode{});
  // Walks the tree from the root with one shared path, which each leaf copies as its code. Every
  // push is popped before returning, so the right branch starts from the same prefix as the left.
  std::function<void(int, std::vector<uint8_t>&)> walk = [&](int node, std::vector<uint8_t>& path) {
    if (node < n_) {
      codes_[static_cast<size_t>(node)].bits = path;
      // A leaf has no children, so its f8 is free to hold the code length.
      nodes_[static_cast<size_t>(node)].f8 = static_cast<int16_t>(path.size());
      return;
    }
    const Node& nd = nodes_[static_cast<size_t>(node)];
    path.push_back(0);
    walk(nd.f6, path);
    path.back() = 1;
    walk(nd.f8, path);
    path.pop_back();
  };
  std::vector<uint8_t> path;
  walk(2 * n_ - 2, path);
}

namespace {

int kithuff_leaf_of(const std::vector<HuffBook::Node>& nodes, int n, int16_t symbol) {
  // Only the leaves that were given a weight hold symbols (an extra leaf
  // holds symbol 0 with weight 0).
  for (int i = 0; i < n; ++i)
    if (nodes[static_cast<size_t>(i)].weight > 0 && nodes[static_cast<size_t>(i)].f6 == symbol) return i;
  return -1;
}

}  // namespace

bool HuffBook::has(int16_t symbol) const { return kithuff_leaf_of(nodes_, n_, symbol) >= 0; }

// The reference points into this book and is valid only while the book lives.
const HuffCode& HuffBook::code(int16_t symbol) const {
  const int i = kithuff_leaf_of(nodes_, n_, symbol);
  if (i < 0) throw std::out_of_range("kit HuffBook: symbol " + std::to_string(symbol) + " has no code");
  return codes_[static_cast<size_t>(i)];
}

void HuffBook::put(TapeBitWriter& w, int16_t symbol) const {
  // code() throws before the first bit is written, so a symbol without a code leaves the writer
  // unchanged.
  for (uint8_t b : code(symbol).bits) w.put_bit(b != 0);
}

int16_t HuffBook::get(TapeBitReader& r) const {
  // Starts at the root and takes one bit per level, 1 for right, until the index falls below N. At
  // least one bit is consumed, since the root is never a leaf.
  int node = 2 * n_ - 2;
  while (node >= n_) {
    const Node& nd = nodes_[static_cast<size_t>(node)];
    node = r.get_bit() ? nd.f8 : nd.f6;
  }
  return nodes_[static_cast<size_t>(node)].f6;
}

int64_t HuffBook::weighted_length() const {
  int64_t sum = 0;
  for (int i = 0; i < n_; ++i)
    sum += int64_t{nodes_[static_cast<size_t>(i)].weight} * static_cast<int64_t>(codes_[static_cast<size_t>(i)].length());
  return sum;
}

// Each merge puts one more bit on all the leaves beneath it, so the sum of the merged weights is
// the total length. Weights 1, 2, 3 cost 3 + 6 = 9, matching code lengths 2, 2, 1. Fewer than two
// weights cost 0.
int64_t huff_optimal_length(const std::vector<int32_t>& weights) {
  std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> q;
  for (int32_t w : weights) q.push(w);
  int64_t cost = 0;
  while (q.size() > 1) {
    const int64_t a = q.top();
    q.pop();
    const int64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

// ---- The tape tables ---------------------------------------------------------------------

const std::array<TapeTableSpec, TAPE_TABLE_COUNT> TAPE_TABLES = {{
    {TapeTable::buttons, 0x0BE2, 0x500A, "HBU", 0, 3},
    {TapeTable::stick, 0x0BE6, 0x5006, "HST", -31, 31},
    {TapeTable::view_axes, 0x0BEA, 0x5002, "HAX", -8, 7},
    {TapeTable::rudder, 0x0BEE, 0x5000, "HRU", -15, 15},
    {TapeTable::controls_flags, 0x0BF2, 0x500C, "HCF", 0, 31},
    {TapeTable::type, 0x0BF6, 0x500E, "HTY", 0, 4},
    {TapeTable::frame_xor, 0x0BFB, 0x5008, "HXO", 0, 127},
    {TapeTable::view_flags, 0x0C01, 0x5004, "HVF", 0, 7},
}};

const TapeTableSpec& tape_table_spec(TapeTable t) {
  for (const TapeTableSpec& s : TAPE_TABLES)
    if (s.which == t) return s;
  throw std::invalid_argument("kit tape_table_spec: no such table");
}

std::vector<HuffEntry> tape_table_entries(TapeTable t) {
  const TapeTableSpec& s = tape_table_spec(t);
  const int span = s.hi - s.lo + 1;
  std::vector<HuffEntry> e;
  // Descending symbol order in the file: the loader sorts the leaves.
  for (int v = s.hi; v >= s.lo; --v) {
    const int mag = v < 0 ? -v : v;
    // For stick the span is 63, so symbol 0 weighs 1 + 252 / 1 = 253 and symbols 31 and -31 weigh
    // 1 + 252 / 32 = 8. The added 1 keeps weights positive, which a symbol needs to be found in a
    // HuffBook.
    e.push_back({static_cast<int16_t>(v), static_cast<int32_t>(1 + 4 * span / (1 + mag))});
  }
  return e;
}

std::string tape_table_file_name(TapeTable t) {
  return std::string(tape_table_spec(t).name) + "." + TAPE_TABLE_KIND;
}

std::string tape_table_file(TapeTable t) { return huff_table_file(tape_table_entries(t)); }

const HuffBook& tape_book(TapeTable t) {
  // The first call builds all the books in enum order, so a table's enum value is its index here.
  // A new TapeTable needs a row in TAPE_TABLES and a larger TAPE_TABLE_COUNT.
  static const std::vector<HuffBook> books = [] {
    std::vector<HuffBook> b;
    for (size_t i = 0; i < TAPE_TABLE_COUNT; ++i) b.emplace_back(tape_table_entries(static_cast<TapeTable>(i)));
    return b;
  }();
  return books[static_cast<size_t>(t)];
}

}  // namespace kit
