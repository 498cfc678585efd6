// Chunk-file writer, run-length and LZW encoders, and the placement of the
// chunk and packed-stream variables in a synthetic data segment.
#include "kit/kit_chunk.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

// A container's bytes are built from its children first, because the header in front needs their
// total size. A box around one 3-byte leaf holds 8 + 3 = 11 bytes, so its size field is 8000000Bh
// and it takes 19 bytes in all.
Bytes chunk_bytes(const Chunk& c) {
  Bytes body;
  if (c.container) {
    for (const Chunk& k : c.kids) {
      const Bytes b = chunk_bytes(k);
      body.insert(body.end(), b.begin(), b.end());
    }
  } else {
    body = c.body;
  }
  // Bit 31 marks a container, so a body has to stay below 2 GiB for its size not to run into the
  // mark.
  Bytes out = chunk_header(c.tag, static_cast<uint32_t>(body.size()) | (c.container ? 0x80000000u : 0));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Follows the same walk as chunk_bytes without building bytes, and returns the offset just past
// the chunk, where the next sibling starts. A box at 0 around a 3-byte leaf gives bodies at 8 and
// 16, sizes 11 and 3, and returns 19.
uint32_t place(const Chunk& c, const std::string& parent, uint32_t at, std::vector<ChunkPlace>& out) {
  ChunkPlace p;
  p.path = parent + c.tag;
  p.body = at + 8;
  // The index is kept, not a reference, because the children's push_back calls can move the
  // vector's storage. Pushing before the recursion puts a parent ahead of its children.
  const size_t mine = out.size();
  out.push_back(p);
  uint32_t end = p.body;
  if (c.container) {
    for (const Chunk& k : c.kids) end = place(k, p.path, end, out);
  } else {
    end += static_cast<uint32_t>(c.body.size());
  }
  out[mine].size = end - p.body;
  return end;
}

}  // namespace

Chunk chunk_leaf(const std::string& tag, const Bytes& body) {
  Chunk c;
  c.tag = tag;
  c.body = body;
  return c;
}

Chunk chunk_leaf(const std::string& tag, const std::string& body) { return chunk_leaf(tag, bytes_of(body)); }

Chunk chunk_box(const std::string& tag, std::vector<Chunk> kids) {
  Chunk c;
  c.tag = tag;
  c.kids = std::move(kids);
  c.container = true;
  return c;
}

Bytes chunk_header(const std::string& tag, uint32_t size_field) {
  // A tag of another length would shift the size field and break the fixed 8-byte header that
  // place() counts on.
  if (tag.size() != 4) throw std::invalid_argument("a chunk tag has four characters: " + tag);
  Bytes out(tag.begin(), tag.end());
  push32(out, size_field);
  return out;
}

Bytes chunk_file(const std::vector<Chunk>& top) {
  Bytes out;
  for (const Chunk& c : top) {
    const Bytes b = chunk_bytes(c);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::vector<ChunkPlace> chunk_places(const std::vector<Chunk>& top) {
  std::vector<ChunkPlace> out;
  uint32_t at = 0;
  for (const Chunk& c : top) at = place(c, "", at, out);
  return out;
}

Bytes packed_body(uint8_t method, uint32_t unpacked, const Bytes& packed) {
  // The braces make a vector of one byte holding the method; parentheses would make that many zero
  // bytes.
  Bytes out{method};
  push32(out, unpacked);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

// Bytes that belong to no run gather in lit, which is flushed before each run piece and at the end
// so that the order is kept. With min_run 3, "AAAAB" becomes 84h 'A' 01h 'B'.
Bytes rle_encode(const Bytes& data, size_t min_run) {
  Bytes out;
  Bytes lit;
  const auto flush = [&] {
    size_t i = 0;
    while (i < lit.size()) {
      // A literal count must fit in seven bits, so 130 literals go out as a piece of 127 and one
      // of 3.
      const size_t n = std::min<size_t>(127, lit.size() - i);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), lit.begin() + static_cast<std::ptrdiff_t>(i), lit.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    }
    lit.clear();
  };
  size_t i = 0;
  while (i < data.size()) {
    // Runs stop at 127 for the same reason: 200 equal bytes become the pieces FFh (127) and C9h
    // (73).
    size_t r = 1;
    while (i + r < data.size() && r < 127 && data[i + r] == data[i]) ++r;
    if (r >= min_run) {
      flush();
      out.push_back(static_cast<uint8_t>(0x80 | r));
      out.push_back(data[i]);
      i += r;
    } else {
      lit.push_back(data[i]);
      ++i;
    }
  }
  flush();
  return out;
}

namespace {

// The bit packer of the compress format: codes least significant bit first
// into a group of n_bits bytes.
struct LzwOut {
  Bytes out;
  // Room for the widest group: eight codes of 12 bits take 12 bytes.
  uint8_t group[12] = {};
  int offset = 0;  // bits used in the group
  int n_bits = 9;
  int maxcode = 511;
  // The next free table code. 0 to 255 are the single bytes and 256 is the clear code, so strings
  // start at 257.
  int free_ent = 257;
  bool clear_flg = false;
  LzwStats* stats = nullptr;

  // The group is zeroed after writing because output() only sets bits and would otherwise mix in
  // old ones.
  void flush_group(size_t bytes) {
    out.insert(out.end(), group, group + bytes);
    std::fill(std::begin(group), std::end(group), uint8_t{0});
    offset = 0;
  }

  void output(int code) {
    // Bit b of the code goes to bit offset + b of the group: code 101h at offset 9 sets bit 1 of
    // byte 1 and bit 1 of byte 2.
    for (int b = 0; b < n_bits; ++b)
      if (code >> b & 1) group[(offset + b) >> 3] |= static_cast<uint8_t>(1 << ((offset + b) & 7));
    offset += n_bits;
    if (stats) {
      stats->max_bits = std::max(stats->max_bits, n_bits);
      ++stats->codes;
      if (code == 256) ++stats->clears;
    }
    // Eight codes of n_bits bits fill exactly n_bits bytes, for instance 72 bits in 9 bytes.
    if (offset == n_bits * 8) flush_group(static_cast<size_t>(n_bits));
    // The width is settled after each code for the next one, as the
    // decoder settles it before reading the next one.
    if (free_ent > maxcode || clear_flg) {
      // The unfinished group is padded with zeros to its whole length at the old width, so this
      // has to come before n_bits changes.
      if (offset > 0) flush_group(static_cast<size_t>(n_bits));
      if (clear_flg) {
        n_bits = 9;
        maxcode = 511;
        clear_flg = false;
      } else {
        ++n_bits;
        // At 12 bits the limit is 4096, which free_ent reaches but does not pass, so the width
        // stops growing. Before that, free_ent 512 passes 511 and gives 10 bits with limit 1023.
        maxcode = n_bits == 12 ? 4096 : (1 << n_bits) - 1;
      }
    }
  }

  void finish() {
    // Only the used bytes of the last group are written: two 9-bit codes, 18 bits, take 3 bytes.
    if (offset > 0) flush_group(static_cast<size_t>((offset + 7) / 8));
  }
};

}  // namespace

Bytes lzw_encode(const Bytes& data, const LzwOptions& opt) { return lzw_encode(data, opt, nullptr); }

// Greedy matching: ent is the code of the longest known string so far, and a byte that does not
// extend it makes the code go out and the longer string enter the table. "AAAA" gives 65, 257, 65,
// with 257 standing for "AA".
Bytes lzw_encode(const Bytes& data, const LzwOptions& opt, LzwStats* stats) {
  LzwOut w;
  w.stats = stats;
  // Empty input has no first byte to start from and gives no codes at all.
  if (data.empty()) return {};
  std::unordered_map<uint32_t, int> dict;
  // String lengths by code, used for the statistics only. Codes given out again after a clear
  // overwrite their entry, so it needs no reset.
  std::vector<size_t> len(4096, 1);
  const auto clear_block = [&] {
    dict.clear();
    w.free_ent = 257;
    // The flag is set before the call: output() writes 256 at the old width and only then drops to
    // 9 bits.
    w.clear_flg = true;
    w.output(256);
  };
  int ent = data[0];
  size_t ent_len = 1;
  size_t since_clear = 0;
  for (size_t i = 1; i < data.size(); ++i) {
    const uint8_t c = data[i];
    // The prefix code and the next byte together identify a string, and a code below 4096 leaves
    // the shifted key well within 32 bits.
    const uint32_t key = static_cast<uint32_t>(ent) << 8 | c;
    if (auto it = dict.find(key); it != dict.end()) {
      ent = it->second;
      ent_len = len[static_cast<size_t>(ent)];
      continue;
    }
    // The code goes out before the new string is entered, so output() settles the width from the
    // table without that string.
    w.output(ent);
    if (stats) stats->longest = std::max(stats->longest, ent_len);
    ++since_clear;
    // When the table is full and clear_when_full is off, it stays as it is and coding goes on at
    // 12 bits with the known strings.
    if (w.free_ent < 4096) {
      len[static_cast<size_t>(w.free_ent)] = ent_len + 1;
      dict.emplace(key, w.free_ent++);
    } else if (opt.clear_when_full) {
      clear_block();
      since_clear = 0;
    }
    // A clear for a full table has just set the count to 0, so a second one cannot follow at once.
    if (opt.clear_every && since_clear >= opt.clear_every) {
      clear_block();
      since_clear = 0;
    }
    // The byte that ended the match starts the next string; a single byte needs no table entry, so
    // this also works after a clear.
    ent = c;
    ent_len = 1;
  }
  // The loop writes a code only when a match ends, so the last string is still pending here.
  w.output(ent);
  if (stats) stats->longest = std::max(stats->longest, ent_len);
  w.finish();
  return w.out;
}

Bytes lzw_pack_codes(const std::vector<int>& codes, int bits) {
  // The bits are rounded up to whole bytes, with no padding to a group: three 9-bit codes take 27
  // bits, so 4 bytes.
  Bytes out((codes.size() * static_cast<size_t>(bits) + 7) / 8, 0);
  size_t at = 0;
  for (int code : codes)
    for (int b = 0; b < bits; ++b, ++at)
      if (code >> b & 1) out[at >> 3] |= static_cast<uint8_t>(1 << (at & 7));
  return out;
}

Bytes sample_bytes(size_t n, uint32_t seed) {
  static const std::string words[] = {"carrier ", "deck ", "wing ", "flight ", "torpedo ", std::string(4, '\0'),
                                      "\xff\xfe", "zz", "the ", "ship "};
  Bytes out;
  out.reserve(n);
  // A linear congruential generator with 32-bit wraparound, so the same n and seed give the same
  // bytes everywhere.
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < n) {
    x = x * 1664525u + 1013904223u;
    // The top byte picks the kind of piece: 40 values in 256 give a noise byte, 20 a run of 1 to
    // 40 bytes, the rest a word. The inner loops also check n, so the result has exactly n bytes.
    const uint32_t pick = x >> 24;
    if (pick < 40) {
      out.push_back(static_cast<uint8_t>(x >> 8));  // noise
    } else if (pick < 60) {
      const size_t run = (x >> 8) % 40 + 1;
      for (size_t i = 0; i < run && out.size() < n; ++i) out.push_back(static_cast<uint8_t>(x >> 16));
    } else {
      const std::string& w = words[(x >> 8) % std::size(words)];
      for (size_t i = 0; i < w.size() && out.size() < n; ++i) out.push_back(static_cast<uint8_t>(w[i]));
    }
  }
  return out;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

namespace {

// The arrays, each rounded up to an even length.
constexpr std::pair<int, uint16_t> CVP_SIZES[] = {
    {G_chunk_slots, 4 * 67 + 1}, {G_chunk_backup, 67 + 1}, {G_pk_streams, 200}, {G_pk_litbuf, 50},
    {G_pk_methods, 3 * 14},      {G_lzw_buf, 16},          {G_lzw_rmask, 10},
};

}  // namespace

std::vector<std::pair<int, uint16_t>> chunk_var_places(uint16_t at) {
  std::vector<std::pair<int, uint16_t>> out;
  uint16_t off = at;
  for (const auto& [index, n] : CVP_SIZES) {
    out.emplace_back(index, off);
    // Rounding up keeps each array at an even distance from at: the first takes 269 bytes, so the
    // second starts at at + 270. All seven together take 656 bytes.
    off = static_cast<uint16_t>(off + ((n + 1) & ~1));
  }
  if (off - at > CHUNK_VAR_PLACES_BYTES) throw std::logic_error("chunk_var_places: room too small");
  return out;
}

uint16_t chunk_var_places_used() {
  uint32_t n = 0;
  for (const auto& [index, bytes] : CVP_SIZES) n += (bytes + 1u) & ~1u;
  return static_cast<uint16_t>(n);
}

void plant_pk_methods(uint16_t at, const PkMethodSizes& sizes) {
  for (uint16_t m = 0; m < 3; ++m) {
    const auto d = static_cast<uint16_t>(at + 14 * m);
    for (uint16_t i = 0; i < 14; ++i) ds_wr8(static_cast<uint16_t>(d + i), 0);
    // In each 14-byte record the ring size is at offset 0, the scratch size at 2 and the LZW flag
    // at 12; the rest stays zero. Method 2 starts at at + 28.
    ds_wr16(d, sizes.ring[m]);
    ds_wr16(static_cast<uint16_t>(d + 2), sizes.scratch[m]);
    ds_wr16(static_cast<uint16_t>(d + 12), m == 2 ? 1 : 0);
  }
}

Bytes bytes_past_block(far_ptr block, uint32_t n) {
  // The control block is the paragraph just below the block and gives its size in paragraphs. With
  // a block at segment 2000h of 10h paragraphs, it lies at 1FFF0h and the copy starts at 20100h.
  const uint32_t mcb = seg_lin(static_cast<uint16_t>(far_seg(block) - 1), 0);
  const uint32_t end = far_lin(block) + uint32_t{lin_rd16(mcb + MCB_SIZE)} * 16;
  const uint8_t* p = mem_range(end, n);
  return Bytes(p, p + n);
}

}  // namespace kit
