/*
 * Codes, paints, decodes and generates VQT quadtrees. Encoder, painter, picture splitter, decoder
 * and random generator all cut rectangles with quadrant, and those that handle leaf headers share
 * count_bits and palette_saves, so a change to one of these helpers moves both sides of a round
 * trip together. Encoding walks the tree depth first into a BitWriter, while StreamDecoder walks
 * the same order from a byte callback and writes pixels directly, without building a tree. A
 * leaf's form is not stored as such: it follows from its header value and pixel count, which is
 * why the encoder rejects leaves that would read back as another form.
 */
#include "kit/kit_vqt.h"

#include <random>
#include <set>
#include <stdexcept>

namespace kit {

namespace {

// The position of the highest set bit: 0 gives 0, 5 gives 3 and 8 gives 4. Applied to the largest
// value to be stored, it is the field width needed.
int bitlen(uint32_t v) {
  int n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}
// Bits of a leaf's colour-count field for n pixels.
int count_bits(uint32_t n) { return n <= 255 ? bitlen(n - 1) : 8; }
// The palette form saves bits over n raw colours.
bool palette_saves(uint32_t n, uint32_t t) { return n * static_cast<uint32_t>(bitlen(t)) + (t + 1) * 8 < n * 8; }

struct Quad {
  int x, y, w, h;
};
// Stream order: top-left, top-right, bottom-left, bottom-right.
Quad quadrant(const Quad& q, int i) {
  // An odd size gives the extra pixel to the right and bottom: width 5 splits into 2 and 3. Width
  // 1 splits into 0 and 1, which is how quadrants of zero width arise.
  const int wl = q.w >> 1, wr = (q.w + 1) >> 1, ht = q.h >> 1, hb = (q.h + 1) >> 1;
  switch (i) {
    case 0: return {q.x, q.y, wl, ht};
    case 1: return {q.x + wl, q.y, wr, ht};
    case 2: return {q.x, q.y + ht, wl, hb};
    default: return {q.x + wl, q.y + ht, wr, hb};
  }
}

// The leaf's pixel at column c, row r.
uint8_t leaf_pixel(const VqtTree& t, int c, int r, int h) {
  // Pixels run down each column, so the index is c * h + r with the leaf's height, not the
  // picture's width. The at() calls below throw on a short pixel list or a palette index past the
  // colours.
  const size_t i = static_cast<size_t>(c * h + r);
  switch (t.kind) {
    case VqtTree::Solid: return t.colour;
    case VqtTree::Palette: return t.colours.at(t.pixels.at(i));
    default: return t.pixels.at(i);
  }
}

// Whether the reader reads the bits of a node of the quadrant's size.
bool reads_node(const Quad& q, VqtReader reader) {
  if (q.w != 0 && q.h != 0) return true;
  // With both sizes zero neither decoder reads anything, so this case needs no named reader.
  if (q.w == 0 && q.h == 0) return false;
  if (reader == VqtReader::Either)
    throw std::invalid_argument("vqt_encode: a node of a zero width or height codes apart for each decoder: name one");
  return reader == VqtReader::Unpacking;
}

void encode(const VqtTree& t, const Quad& q, BitWriter& out, VqtReader reader) {
  // A node the reader skips is dropped with all its kids; writing any of them would shift every
  // later bit of the stream.
  if (t.kind == VqtTree::Node && !reads_node(q, reader)) return;
  if (t.kind != VqtTree::Node && (q.w == 0 || q.h == 0)) return;
  if (t.kind == VqtTree::Node) {
    if (t.kids.size() != 4) throw std::invalid_argument("vqt_encode: a node has four kids");
    // The first kid has the top bit: a node at top-left only gives 8. BitWriter sends low bits
    // first, so that kid's flag is the last of the four in the stream.
    uint32_t b = 0;
    for (int i = 0; i < 4; ++i)
      if (t.kids[static_cast<size_t>(i)].kind == VqtTree::Node) b |= 8u >> i;
    out.put(b, 4);
    for (int i = 0; i < 4; ++i) encode(t.kids[static_cast<size_t>(i)], quadrant(q, i), out, reader);
    return;
  }
  const auto n = static_cast<uint32_t>(q.w * q.h);
  // One pixel has no header, so a palette leaf is resolved to its colour here and the checks below
  // do not apply.
  if (n == 1) return out.put(leaf_pixel(t, 0, 0, 1), 8);
  const int k = count_bits(n);
  if (t.kind == VqtTree::Solid) {
    out.put(0, k);
    out.put(t.colour, 8);
    return;
  }
  if (t.pixels.size() != n) throw std::invalid_argument("vqt_encode: a leaf needs one value per pixel");
  if (t.kind == VqtTree::Palette) {
    // The header holds the colour count less one. An empty list wraps this value, but the size
    // test in the next condition rejects it. For 64 pixels and 4 colours, t is 3 and the cost is
    // 64 * 2 + 4 * 8 = 160 bits against 512 raw, so the palette form is accepted.
    const auto tc = static_cast<uint32_t>(t.colours.size() - 1);
    if (t.colours.size() < 2 || tc >= (1u << k) || !palette_saves(n, tc))
      throw std::invalid_argument("vqt_encode: this palette leaf would be read as raw or solid");
    out.put(tc, k);
    for (uint8_t c : t.colours) out.put(c, 8);
    const int g = bitlen(tc);
    for (uint8_t i : t.pixels) out.put(i, g);
    return;
  }
  // The default is all ones in k bits. It always reads as raw, since a palette that large never
  // saves bits: for 64 pixels, t = 63 would cost 64 * 6 + 64 * 8 = 896 bits against 512.
  const uint32_t tr = t.t_raw < 0 ? (1u << k) - 1 : static_cast<uint32_t>(t.t_raw);
  if (tr == 0 || tr >= (1u << k) || palette_saves(n, tr))
    throw std::invalid_argument("vqt_encode: this raw leaf would be read as palette or solid");
  out.put(tr, k);
  for (uint8_t c : t.pixels) out.put(c, 8);
}

// Fills pic straight from the tree without checking the header rules, so it can also paint leaves
// that encode would refuse. Each node must have four kids.
void paint(const VqtTree& t, const Quad& q, std::vector<uint8_t>& pic, int pw) {
  if (q.w == 0 || q.h == 0) return;
  if (t.kind == VqtTree::Node) {
    for (int i = 0; i < 4; ++i) paint(t.kids[static_cast<size_t>(i)], quadrant(q, i), pic, pw);
    return;
  }
  for (int c = 0; c < q.w; ++c)
    for (int r = 0; r < q.h; ++r) pic[static_cast<size_t>((q.y + r) * pw + q.x + c)] = leaf_pixel(t, c, r, q.h);
}

// Returns a leaf for an empty quadrant, so no zero-sized node arises and the result codes the same
// for both decoders. An empty picture therefore gives a leaf as root, which vqt_encode rejects.
VqtTree from_picture(const std::vector<uint8_t>& pic, int pw, const Quad& q, bool root = false) {
  if (q.w == 0 || q.h == 0) return vqt_solid(0);
  std::vector<uint8_t> col;  // column by column
  for (int c = 0; c < q.w; ++c)
    for (int r = 0; r < q.h; ++r) col.push_back(pic[static_cast<size_t>((q.y + r) * pw + q.x + c)]);
  const std::set<uint8_t> distinct(col.begin(), col.end());
  const auto n = static_cast<uint32_t>(col.size());
  // The root splits even when it has one colour, because the stream starts with a node. Below it,
  // a mixed quadrant splits until it has at most 64 pixels: 16 x 16 becomes four 8 x 8 leaves.
  if (root || (n > 64 && distinct.size() > 1)) {
    std::vector<VqtTree> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(from_picture(pic, pw, quadrant(q, i)));
    return vqt_node(std::move(kids));
  }
  if (distinct.size() == 1) return vqt_solid(col[0]);
  const auto t = static_cast<uint32_t>(distinct.size() - 1);
  if (t < (1u << count_bits(n)) && palette_saves(n, t)) {
    const std::vector<uint8_t> colours(distinct.begin(), distinct.end());
    // The set is sorted, so the colours ascend: pixels 9, 4, 9 give colours 4, 9 and indices 1, 0,
    // 1.
    std::vector<uint8_t> idx;
    for (uint8_t c : col)
      for (size_t i = 0; i < colours.size(); ++i)
        if (colours[i] == c) idx.push_back(static_cast<uint8_t>(i));
    return vqt_palette(colours, idx);
  }
  return vqt_raw(col);
}

// Keeps references to the byte source and the picture, so both must outlive it. The bit position,
// depth and stop flag are shared by the whole recursion, so one object decodes one stream.
class StreamDecoder {
 public:
  StreamDecoder(const std::function<uint8_t(uint32_t)>& byte, int w, VqtReader reader, int max_depth,
                std::vector<uint8_t>& pic)
      : byte_(byte), w_(w), reader_(reader), max_depth_(max_depth), pic_(pic) {}

  void node(const Quad& q) {
    // The depth counts every node entered, a zero-sized one too.
    if (++depth_ > max_depth_) stop_ = true;
    // Once stop_ is set it stays set: the loops of the enclosing nodes still run, but their
    // remaining nodes and leaves return without reading. With max_depth 1 the root is read and the
    // first node below it stops the decoding.
    if (!stop_ && (q.w != 0 || q.h != 0) && (reader_ == VqtReader::Unpacking || (q.w != 0 && q.h != 0))) {
      const uint32_t b = get(4);
      for (int i = 0; i < 4; ++i) {
        if (b & (8u >> i))
          node(quadrant(q, i));
        else
          leaf(quadrant(q, i));
      }
    }
    // Runs on the skipped path too, so sibling nodes start from the same depth.
    --depth_;
  }

 private:
  uint32_t get(int n) {
    uint32_t v = 0;
    // Bit 10 of the stream is bit 2 of byte 1. The byte source is called once per bit, so it must
    // return the same value for the same index.
    for (int i = 0; i < n; ++i, ++pos_)
      if ((byte_(static_cast<uint32_t>(pos_ >> 3)) >> (pos_ & 7)) & 1) v |= 1u << i;
    return v;
  }
  void put(const Quad& q, int c, int r, uint8_t colour) {
    pic_[static_cast<size_t>((q.y + r) * w_ + q.x + c)] = colour;
  }
  void leaf(const Quad& q) {
    if (stop_ || q.w == 0 || q.h == 0) return;
    const auto n = static_cast<uint32_t>(q.w * q.h);
    if (n == 1) return put(q, 0, 0, static_cast<uint8_t>(get(8)));
    const uint32_t t = get(count_bits(n));
    if (t == 0) {
      const auto colour = static_cast<uint8_t>(get(8));
      for (int c = 0; c < q.w; ++c)
        for (int r = 0; r < q.h; ++r) put(q, c, r, colour);
      return;
    }
    if (palette_saves(n, t)) {
      // Indices are bitlen(t) bits wide and can exceed t: with t = 2 they take 2 bits, so 3 can
      // occur and finds a zero here.
      std::vector<uint8_t> colours(256, 0);  // an index past the t + 1 colours: 0
      for (uint32_t i = 0; i <= t; ++i) colours[i] = static_cast<uint8_t>(get(8));
      const int g = bitlen(t);
      for (int c = 0; c < q.w; ++c)
        for (int r = 0; r < q.h; ++r) put(q, c, r, colours[get(g) & 0xFF]);
      return;
    }
    for (int c = 0; c < q.w; ++c)
      for (int r = 0; r < q.h; ++r) put(q, c, r, static_cast<uint8_t>(get(8)));
  }

  const std::function<uint8_t(uint32_t)>& byte_;
  int w_;
  VqtReader reader_;
  int max_depth_;
  std::vector<uint8_t>& pic_;
  uint64_t pos_ = 0;
  int depth_ = 0;
  bool stop_ = false;
};

// Draws are taken as remainders of the raw mt19937 output, whose sequence the standard fixes, so a
// seed gives the same tree everywhere. Adding or reordering a draw changes the trees of all seeds.
VqtTree random_tree(std::mt19937& gen, const Quad& q, int depth, int max_depth) {
  auto rng = [&gen] { return static_cast<uint32_t>(gen()); };
  if (q.w == 0 || q.h == 0) return vqt_solid(0);
  const auto n = static_cast<uint32_t>(q.w * q.h);
  const uint32_t pick = rng() % 8;
  // The root is split whatever its size. Below it, areas over 4096 pixels split until max_depth is
  // reached, and smaller ones do so for 3 of the 8 picks.
  if (depth == 0 || (n > 1 && depth < max_depth && (pick < 3 || n > 4096))) {
    std::vector<VqtTree> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(random_tree(gen, quadrant(q, i), depth + 1, max_depth));
    return vqt_node(std::move(kids));
  }
  auto colour = [&] { return static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng() % 256); };
  if (n == 1 || pick < 5) return vqt_solid(colour());
  const int k = count_bits(n);
  // At least 1, since 0 means solid, and within the header field: two pixels have a 1-bit header,
  // so t is 1. The cap of 15 keeps palettes to 16 colours.
  const uint32_t t = 1 + rng() % std::min<uint32_t>((1u << k) - 1, 15);
  // Picks 5 and 6 ask for a palette but fall through to raw when it would not save bits, as encode
  // would throw on it.
  if (pick < 7 && palette_saves(n, t)) {
    std::vector<uint8_t> colours, idx;
    for (uint32_t i = 0; i <= t; ++i) colours.push_back(colour());
    for (uint32_t i = 0; i < n; ++i) idx.push_back(static_cast<uint8_t>(rng() % (t + 1)));
    return vqt_palette(colours, idx);
  }
  std::vector<uint8_t> px;
  for (uint32_t i = 0; i < n; ++i) px.push_back(colour());
  return vqt_raw(px);
}

}  // namespace

VqtTree vqt_solid(uint8_t c) {
  VqtTree t;
  t.kind = VqtTree::Solid;
  t.colour = c;
  return t;
}
VqtTree vqt_flat(uint8_t c) { return vqt_node({vqt_solid(c), vqt_solid(c), vqt_solid(c), vqt_solid(c)}); }
VqtTree vqt_node(std::vector<VqtTree> kids) {
  VqtTree t;
  t.kind = VqtTree::Node;
  t.kids = std::move(kids);
  return t;
}
VqtTree vqt_palette(std::vector<uint8_t> colours, std::vector<uint8_t> indices) {
  VqtTree t;
  t.kind = VqtTree::Palette;
  t.colours = std::move(colours);
  t.pixels = std::move(indices);
  return t;
}
VqtTree vqt_raw(std::vector<uint8_t> column_major, int tr) {
  VqtTree t;
  t.kind = VqtTree::Raw;
  t.pixels = std::move(column_major);
  t.t_raw = tr;
  return t;
}

void BitWriter::put(uint32_t v, int n) {
  for (int i = 0; i < n; ++i, ++bits_) {
    // A byte is added only when a bit needs it, so the last byte's unused high bits are zero.
    // Putting 5 in 3 bits and then 1 in 2 bits gives 0x0D.
    if (bits_ % 8 == 0) out_.push_back(0);
    if ((v >> i) & 1) out_.back() = static_cast<uint8_t>(out_.back() | 1u << (bits_ % 8));
  }
}
Bytes BitWriter::bytes() const { return out_; }

Bytes vqt_encode(const VqtTree& root, int w, int h, VqtReader reader) {
  if (root.kind != VqtTree::Node) throw std::invalid_argument("vqt_encode: the whole picture is a node");
  BitWriter out;
  encode(root, {0, 0, w, h}, out, reader);
  return out.bytes();
}
// Does the full encoding but returns the length before padding: a 2 x 2 flat picture takes 4 + 4 *
// 8 = 36 bits, while vqt_encode returns 5 bytes.
size_t vqt_encoded_bits(const VqtTree& root, int w, int h, VqtReader reader) {
  if (root.kind != VqtTree::Node) throw std::invalid_argument("vqt_encode: the whole picture is a node");
  BitWriter out;
  encode(root, {0, 0, w, h}, out, reader);
  return out.bits();
}

Bytes vqt_encode_picture(const std::vector<uint8_t>& pixels, int w, int h) {
  if (pixels.size() != static_cast<size_t>(w * h)) throw std::invalid_argument("vqt_encode_picture: size");
  return vqt_encode(from_picture(pixels, w, {0, 0, w, h}, true), w, h);
}

std::vector<uint8_t> vqt_picture(const VqtTree& root, int w, int h) {
  std::vector<uint8_t> pic(static_cast<size_t>(w * h), 0);
  paint(root, {0, 0, w, h}, pic, w);
  return pic;
}

std::vector<uint8_t> vqt_decode(const std::function<uint8_t(uint32_t)>& byte, int w, int h, VqtReader reader,
                                int max_depth) {
  // Unlike the encoder, which objects only when it meets a node the decoders treat differently,
  // this refuses Either at once.
  if (reader == VqtReader::Either) throw std::invalid_argument("vqt_decode: name the reader");
  std::vector<uint8_t> pic(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  StreamDecoder(byte, w, reader, max_depth, pic).node({0, 0, w, h});
  return pic;
}

VqtTree vqt_random_tree(int w, int h, uint32_t seed, int max_depth) {
  std::mt19937 rng(seed);
  return random_tree(rng, {0, 0, w, h}, 0, max_depth);
}

}  // namespace kit
