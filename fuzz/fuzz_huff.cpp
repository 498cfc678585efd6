// Fuzz target: arbitrary files as Huffman table files through huff_load,
// then pseudo-random bits through the decoder. Byte 0 seeds the bits; the
// rest is the file.
//
// A file is refused (0) exactly when its count is outside 2..2048, an entry
// is missing, a weight is below 1 or the total would reach 7FFFFFFFh; a
// refusal gives back the header and the pool entry. A loaded table holds
// the total at +4 and as the root's weight, every leaf's code leads the
// decoder to that leaf's symbol at its last bit, and any bits reach a leaf
// within N - 1 steps.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/mem.h"
#include "dos/ems_pool.h"
#include "dos/lib_calls.h"
#include "flight/huffman.h"
#include "kit/kit_huff.h"
#include "memfile.h"
#include "program.h"

// One header block in the data segment and one pool entry in DOS memory:
// a table is the only thing the loader allocates.
namespace {
constexpr uint16_t HEADER_AT = 0x4000;
constexpr uint16_t POOL_SEG = 0x5000;
constexpr uint16_t POOL_ID = 0x0001;
constexpr uint16_t NAME_AT = 0x0400;
bool header_taken = false, pool_taken = false;
}  // namespace

uint16_t kv_lib_malloc(uint16_t n) {
  fuzz_check(!header_taken && n <= 16 + (2048 + 6) / 8, "one header of its size");
  header_taken = true;
  return HEADER_AT;
}
void kv_lib_free(uint16_t p) {
  fuzz_check(header_taken && p == HEADER_AT, "the header freed once");
  header_taken = false;
}
uint16_t kv_pool_alloc_1d32(int16_t pool, uint16_t bytes) {
  fuzz_check(!pool_taken && pool == 0 && bytes <= (2 * 2048 - 1) * 10, "one node array in pool 0");
  pool_taken = true;
  return POOL_ID;
}
void kv_pool_free_1d32(uint16_t id) {
  fuzz_check(pool_taken && id == POOL_ID, "the pool entry freed once");
  pool_taken = false;
}
far_ptr pool_map_save(uint16_t id) {
  fuzz_check(pool_taken && id == POOL_ID, "a live entry mapped");
  return make_far(POOL_SEG, 0);
}
void pool_unmap(uint16_t id) { fuzz_check(id == POOL_ID, "the entry unmapped"); }
uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "nothing written");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  for (const kit::TapeTableSpec& s : kit::TAPE_TABLES)
    fuzz_write_seed(dir, s.name, std::string(1, '\x2A'), kit::tape_table_file(s.which));
  fuzz_write_seed(dir, "repeats", std::string(1, '\x01'), kit::huff_table_file({{3, 1}, {3, 2}, {-1, 1}, {9, 4}}));
}

namespace {

// What the file should give, from its bytes alone.
bool acceptable(const std::vector<uint8_t>& f) {
  if (f.size() < 2) return false;
  const auto n = static_cast<int16_t>(f[0] | f[1] << 8);
  if (n < 2 || n > 2048 || f.size() < 2 + 6u * static_cast<size_t>(n)) return false;
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = f.data() + 2 + 6 * i;
    int32_t w = 0;
    std::memcpy(&w, e + 2, 4);
    if (w < 1 || sum + w >= 0x7FFFFFFF) return false;
    sum += w;
  }
  return true;
}

int16_t node_field(int i, uint16_t f) {
  return static_cast<int16_t>(fp_rd16(POOL_SEG, static_cast<uint16_t>(i * HN_SIZE + f)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz_enter_program([](layout_table&) {});
  header_taken = pool_taken = false;
  ds_wr8(NAME_AT, 'T');
  memfile::load(data + 1, size - 1, false);
  const std::vector<uint8_t> file(data + 1, data + size);

  const uint16_t t = huff_load(NAME_AT);
  fuzz_check(!memfile::is_open, "the file is closed");
  fuzz_check((t != 0) == acceptable(file), "refused exactly the bad files");
  if (t == 0) {
    fuzz_check(!header_taken && !pool_taken, "a refusal frees everything");
    return 0;
  }
  const auto n = static_cast<int16_t>(ds_rd16(t + HT_LEAVES));
  const auto sum = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(t + HT_SUM)));
  fuzz_check(static_cast<int32_t>(fp_rd32(POOL_SEG, static_cast<uint16_t>((2 * n - 2) * HN_SIZE))) == sum,
             "the root holds the total");

  // Every leaf's code (for small tables) decodes to its symbol.
  const uint16_t len_at = 0x0500;
  const auto added = static_cast<int16_t>(ds_rd16(t + HT_COUNT));
  for (int i = 0; i < added && n <= 64; ++i) {
    const int16_t sym = node_field(i, HN_SYMBOL);
    const uint16_t code = huff_code(t, sym, len_at);
    fuzz_check(code != 0, "a leaf's symbol has a code");
    const uint16_t len = ds_rd16(len_at);
    fuzz_check(len >= 1 && len <= n - 1, "a code's length fits the tree");
    huff_dec_begin(t);
    for (uint16_t k = 0; k < len; ++k) {
      const auto bit = static_cast<int16_t>(ds_rd8(static_cast<uint16_t>(code + k / 8)) >> (k % 8) & 1);
      fuzz_check(huff_dec_bit(bit) == (k + 1 == len ? 1 : 0), "a leaf at the code's last bit only");
    }
    fuzz_check(huff_dec_end() == sym, "the code decodes to its symbol");
  }

  // Random bits: a leaf within N - 1 steps, a symbol of the table.
  std::mt19937 rng(data[0]);
  for (int sym = 0; sym < 64; ++sym) {
    huff_dec_begin(t);
    int steps = 1;
    while (huff_dec_bit(static_cast<int16_t>(rng() & 1)) == 0) {
      ++steps;
      fuzz_check(steps <= n - 1, "a leaf within N - 1 steps");
    }
    const int16_t got = huff_dec_end();
    const uint16_t index_at = 0x0502;
    fuzz_check(huff_find(t, got, index_at) == 1 || got == 0, "a symbol of the table");
  }
  huff_free(t);
  fuzz_check(!header_taken && !pool_taken, "huff_free gives everything back");
  return 0;
}
