// Kit for VQT pictures: an independent encoder of the quadtree bit stream
// from a tree the test gives (nodes, one-colour, palette and raw leaves),
// a picture-driven encoder, and the picture a tree stands for, decoded by
// the rules here rather than by the product. Plain code: the fuzz targets
// and the benchmarks use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/kit_mz.h"  // Bytes

namespace kit {

// One quadrant of the tree. A node has four children in stream order
// (top-left, top-right, bottom-left, bottom-right); a leaf is one of:
// Solid (one colour), Palette (colours plus an index per pixel) or Raw (a
// colour per pixel), pixels column by column. A leaf of one pixel is
// written as its single 8-bit colour whatever its kind. A leaf of a zero
// width or height writes nothing; a node of one writes by VqtReader.
struct VqtTree {
  enum Kind { Node, Solid, Palette, Raw } kind = Solid;
  std::vector<VqtTree> kids;    // Node: 4
  uint8_t colour = 0;           // Solid
  std::vector<uint8_t> colours; // Palette: t + 1 colours
  std::vector<uint8_t> pixels;  // Palette: indices; Raw: colours (column by column)
  // The header t of a Raw leaf (the decoder takes the raw form when the
  // palette form of t + 1 colours would not save bits); -1: the largest t
  // its header field holds.
  int t_raw = -1;
};
VqtTree vqt_solid(uint8_t c);
// A node of four one-colour leaves: a picture of one colour.
VqtTree vqt_flat(uint8_t c);
VqtTree vqt_node(std::vector<VqtTree> kids);
VqtTree vqt_palette(std::vector<uint8_t> colours, std::vector<uint8_t> indices);
VqtTree vqt_raw(std::vector<uint8_t> column_major, int t = -1);

// Which decoder a stream is coded for. They differ on a node of a zero
// width or height: the unpacking decoder (bmp_load, scr_load) reads its 4
// bits unless both sizes are 0, the drawing decoder reads nothing. A tree
// without such nodes codes the same for both (Either); coding one that has
// them for Either throws.
enum class VqtReader { Either, Unpacking, Drawing };

// Bits written least significant first.
class BitWriter {
 public:
  void put(uint32_t v, int n);
  Bytes bytes() const;  // padded to whole bytes: coded frames follow one another so
  size_t bits() const { return bits_; }

 private:
  Bytes out_;
  size_t bits_ = 0;
};

// Encodes the tree for a picture of w x h, read by the reader given; the
// root (the whole picture) is a node. Throws when the tree does not fit
// the sizes or the leaf header rule.
Bytes vqt_encode(const VqtTree& root, int w, int h, VqtReader reader = VqtReader::Either);
// The bit count of the encoding.
size_t vqt_encoded_bits(const VqtTree& root, int w, int h, VqtReader reader = VqtReader::Either);

// A w x h picture (row major) coded by splitting down to leaves of one
// colour, palette or raw by size; empty quadrants of a node are leaves
// (the form both readings of empty nodes agree on).
Bytes vqt_encode_picture(const std::vector<uint8_t>& pixels, int w, int h);

// The picture the tree stands for (row major), leaves filled by the rules:
// the reference for the decoders.
std::vector<uint8_t> vqt_picture(const VqtTree& root, int w, int h);

// The picture (row major, unwritten pixels 0) a coded stream stands for,
// decoded by the rules here for the reader given: a second decoder to
// check the product's against. byte(i) gives the stream's byte i. A chain
// of nodes deeper than max_depth stops the decoding: nothing more is read
// or written, what was written stays.
std::vector<uint8_t> vqt_decode(const std::function<uint8_t(uint32_t)>& byte, int w, int h, VqtReader reader,
                                int max_depth);

// A random tree for a w x h picture (deterministic in seed).
VqtTree vqt_random_tree(int w, int h, uint32_t seed, int max_depth = 6);

}  // namespace kit
