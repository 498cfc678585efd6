// The VQT decoders against pictures the kit's encoder and its own reading
// of a tree give: the bit reader, the unpacking decoder into memory and
// onto the write page, and the drawing decoder with flips and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/vqt_unpack.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/vqt.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx.h"
#include "kit/kit_vqt.h"
#include "kit/kit_vqt_prog.h"

namespace test_gfx_vqt {

namespace {

using namespace kit;
using Pic = std::vector<uint8_t>;

constexpr uint8_t BACKGROUND = 0x55;

struct Vqt : ::testing::Test {
  GfxGame g;
  uint16_t page = 0;
  void SetUp() override {
    vqt_install();
    page = blk16(DRV_PAGE_WRITE);
  }
  // Points vqt_ctx at a record over the coded bytes; returns the record.
  uint16_t start(const Bytes& coded, uint16_t rec_bytes = VQT_MEM_REC_BYTES) {
    const far_ptr data = dos_alloc(static_cast<uint32_t>(coded.size() + 2), 0, 0);
    for (size_t i = 0; i < coded.size(); ++i) lin_wr8(far_lin(data) + static_cast<uint32_t>(i), coded[i]);
    const uint16_t rec = stk_alloc(rec_bytes);
    ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0);
    ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), data);
    ds_wr16(g.var(G_vqt_ctx), rec);
    return rec;
  }
  uint32_t bitpos(uint16_t rec) const { return ds_rd32(static_cast<uint16_t>(rec + VQT_BITPOS)); }
  // The unpacking decoder into a memory frame prefilled with EEh.
  Pic unpack(const Bytes& coded, int w, int h, uint32_t* bits = nullptr) {
    const uint16_t rec = start(coded);
    const far_ptr dst = dos_alloc(static_cast<uint32_t>(w * h + 1), 0, 0);
    for (int i = 0; i < w * h; ++i) lin_wr8(far_lin(dst) + static_cast<uint32_t>(i), 0xEE);
    EXPECT_TRUE(vqt_mem_frame(rec, dst, static_cast<uint16_t>(w), static_cast<uint16_t>(h)));
    if (bits) *bits = bitpos(rec);
    Pic out(static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; ++i) out[static_cast<size_t>(i)] = lin_rd8(far_lin(dst) + static_cast<uint32_t>(i));
    return out;
  }
  void fill_background() {
    set_blk8(DRV_FILL_ON, 1);
    set_blk8(DRV_FILL_COL, BACKGROUND);
    set_blk8(DRV_DRAW_COL, BACKGROUND);
    gfx_rect(0, 0, 320, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) model_put(g.model, page, x, y, BACKGROUND, 0);
  }
  // The picture into the model at x, y: colour 0 left out when transparent,
  // pixels outside the inclusive box dropped.
  void expect_at(const Pic& pic, int w, int h, int x, int y, bool transparent, int x1 = 0, int y1 = 0, int x2 = 319,
                 int y2 = 199) {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const uint8_t v = pic[static_cast<size_t>(r * w + c)];
        const int px = x + c, py = y + r;
        if ((transparent && v == 0) || px < x1 || px > x2 || py < y1 || py > y2) continue;
        model_put(g.model, page, px, py, v, 0);
      }
  }
};

Pic mirror(const Pic& p, int w, int h, bool hf, bool vf) {
  Pic out(p.size());
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      out[static_cast<size_t>((vf ? h - 1 - r : r) * w + (hf ? w - 1 - c : c))] = p[static_cast<size_t>(r * w + c)];
  return out;
}

TEST_F(Vqt, BitsLeastSignificantFirstWrappingInTheSegment) {
  // 10110100b 11001010b: fields of 3, 5, 8 and 4 bits from bit 0.
  const uint16_t rec = start({0xB4, 0xCA, 0x0F});
  EXPECT_EQ(vqt_bits(3), 0b100);
  EXPECT_EQ(vqt_bits(5), 0b10110);
  EXPECT_EQ(vqt_bits(4), 0b1010);
  EXPECT_EQ(vqt_bits(8), 0xFC);
  EXPECT_EQ(bitpos(rec), 20u);
  // Widths 0 and 16 read nothing and still advance.
  EXPECT_EQ(vqt_bits(0), 0);
  EXPECT_EQ(vqt_bits(16), 0);
  EXPECT_EQ(bitpos(rec), 36u);
  // Byte positions wrap within the data's segment.
  const far_ptr seg = dos_alloc(0x10000, 0, 0);
  lin_wr8(far_lin(seg) + 0xFFFF, 0x80);
  lin_wr8(far_lin(seg), 0x03);
  ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), seg);
  ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0xFFFFu * 8 + 7);
  EXPECT_EQ(vqt_bits(3), 0b111);
}

TEST_F(Vqt, UnpackingDecoderGivesTheTreesPicture) {
  const Size sizes[] = {{1, 1}, {2, 1}, {1, 7}, {3, 5}, {17, 9}, {16, 16}, {40, 33}, {64, 217}};
  uint32_t seed = 1;
  for (const auto& [w, h] : sizes)
    for (int k = 0; k < 4; ++k, ++seed) {
      const VqtTree t = vqt_random_tree(w, h, seed);
      uint32_t bits = 0;
      EXPECT_EQ(unpack(vqt_encode(t, w, h), w, h, &bits), vqt_picture(t, w, h)) << w << "x" << h << " seed " << seed;
      EXPECT_EQ(bits, vqt_encoded_bits(t, w, h));
    }
}

TEST_F(Vqt, LeafHeaders) {
  // A 2 x 1 leaf reads 1 bit for t; t = 1 is raw (18 bits against 16).
  uint32_t bits = 0;
  // A 4 x 2 root whose quadrants are 2 x 1 leaves: one colour each but
  // the top right, raw.
  BitWriter two;
  two.put(0, 4);
  two.put(0, 1);
  two.put(0x10, 8);
  two.put(1, 1);
  two.put(0x21, 8);
  two.put(0x42, 8);
  for (uint32_t c : {0x30u, 0x40u}) {
    two.put(0, 1);
    two.put(c, 8);
  }
  EXPECT_EQ(unpack(two.bytes(), 4, 2, &bits), (Pic{0x10, 0x10, 0x21, 0x42, 0x30, 0x30, 0x40, 0x40}));
  EXPECT_EQ(bits, 4u + 9 + 17 + 9 + 9);
  // 256 pixels read an 8-bit t: t = 1 is then a palette of two colours.
  // A 32 x 32 root of four 16 x 16 leaves: the first a palette one.
  BitWriter big;
  big.put(0, 4);
  big.put(1, 8);
  big.put(7, 8);
  big.put(9, 8);
  for (int i = 0; i < 256; ++i) big.put(i % 3 == 0, 1);
  for (int q = 0; q < 3; ++q) {
    big.put(0, 8);
    big.put(1, 8);
  }
  Pic want(32 * 32, 1);
  for (int c = 0; c < 16; ++c)
    for (int r = 0; r < 16; ++r) want[static_cast<size_t>(r * 32 + c)] = (c * 16 + r) % 3 == 0 ? 9 : 7;
  EXPECT_EQ(unpack(big.bytes(), 32, 32, &bits), want);
  EXPECT_EQ(bits, 4u + 8 + 16 + 256 + 3 * 16);
  // A one-colour leaf of colour 0 is painted by the unpacking decoder.
  EXPECT_EQ(unpack(vqt_encode(vqt_flat(0), 3, 3), 3, 3), Pic(9, 0));
}

TEST_F(Vqt, MemoryFramesBeyondTheRecordStayUnwritten) {
  const uint16_t rec = start(vqt_encode(vqt_flat(5), 2, 218));
  const far_ptr dst = dos_alloc(0x10010, 0, 0);
  lin_wr8(far_lin(dst), 0xEE);
  EXPECT_FALSE(vqt_mem_frame(rec, dst, 2, VQT_MEM_ROWS + 1));
  EXPECT_FALSE(vqt_mem_frame(rec, make_far(far_seg(dst), 1), 0x100, 0x100));  // past the segment
  EXPECT_EQ(lin_rd8(far_lin(dst)), 0xEE);
  EXPECT_EQ(bitpos(rec), 0u);
  EXPECT_TRUE(vqt_mem_frame(rec, dst, 2, VQT_MEM_ROWS));
  EXPECT_EQ(lin_rd8(far_lin(dst)), 5);
}

TEST_F(Vqt, EndlessNodesEnd) {
  // Every bit set: a 1 x 1 picture whose bottom-right quadrant is a node
  // again, for ever, and a 5 x 3 one whose nodes nest down to it.
  const Bytes ones(64, 0xFF);
  for (const auto& [w, h] : std::vector<Size>{{1, 1}, {5, 3}}) {
    uint32_t bits = 0;
    const Pic p = unpack(ones, w, h, &bits);
    EXPECT_LE(bits, 4u * (VQT_MAX_DEPTH + 1));
    const uint16_t f = vqt_coded_frame(ones, w, h);
    vqt_draw(f, 10, 10, 0);
    vqt_draw(f, 10, 10, 3);
    EXPECT_EQ(ds_rd16(g.var(G_vqt_busy)), 0);
    vqt_free_frame(f);
  }
  // In the unpacking decoder a node of a zero width (or height) reads its
  // bits: all ones nest, 0 x 5 down to 0 x 1 and 0 x 1 for ever, until the
  // depth bound ends them after one read at each of its levels. A 0 x 0
  // node reads nothing.
  uint16_t rec = start(ones);
  vqt_mem_node(0, 0, 0, 5);
  EXPECT_EQ(bitpos(rec), 4u * VQT_MAX_DEPTH);
  rec = start(ones);
  vqt_scr_node(0, 0, 4, 0);
  EXPECT_EQ(bitpos(rec), 4u * VQT_MAX_DEPTH);
  rec = start(ones);
  vqt_mem_node(0, 0, 0, 0);
  vqt_scr_node(0, 0, 0, 0);
  EXPECT_EQ(bitpos(rec), 0u);
}

TEST_F(Vqt, ZeroSizedNodesReadAsEachDecoderReadsThem) {
  // A 1 x 3 and a 3 x 1 picture whose empty quadrants are coded as nodes,
  // one of them nesting another; the picture 21h, 31h, 32h either way. The
  // unpacking decoder reads 4 bits for each of those three nodes (root 4,
  // them 12, a one-pixel leaf 8, a 2-pixel raw leaf 1 + 16: 41 bits), the
  // drawing decoder none (29 bits).
  const VqtTree flat = vqt_flat(5);
  const VqtTree nested = vqt_node({vqt_solid(6), vqt_solid(6), vqt_flat(7), vqt_solid(6)});
  const VqtTree one = vqt_solid(0x21), two = vqt_raw({0x31, 0x32});
  struct Case {
    int w, h;
    VqtTree tree;
  };
  const Case cases[] = {{1, 3, vqt_node({flat, one, nested, two})}, {3, 1, vqt_node({flat, nested, one, two})}};
  const Pic want = {0x21, 0x31, 0x32};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Bytes unpacking = vqt_encode(c.tree, c.w, c.h, VqtReader::Unpacking);
    uint32_t bits = 0;
    EXPECT_EQ(unpack(unpacking, c.w, c.h, &bits), want);
    EXPECT_EQ(bits, 41u);
    fill_background();
    const uint16_t rec = start(unpacking);
    vqt_scr_node(0, 0, static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
    EXPECT_EQ(bitpos(rec), 41u);
    expect_at(want, c.w, c.h, 0, 0, false);
    EXPECT_EQ(vram_diff(g.model), "");

    const uint16_t f = vqt_coded_frame(vqt_encode(c.tree, c.w, c.h, VqtReader::Drawing), c.w, c.h);
    fill_background();
    set_clip(0, 0, 319, 199);
    vqt_draw(f, 50, 60, 0);
    EXPECT_EQ(bitpos(g.var(G_vqt_ctx0)), 29u);
    expect_at(want, c.w, c.h, 50, 60, true);
    EXPECT_EQ(vram_diff(g.model), "");
    vqt_free_frame(f);
  }
}

TEST_F(Vqt, ScreenDecoderMatchesTheMemoryDecoder) {
  const VqtTree t = vqt_random_tree(320, 200, 99, 7);
  const Bytes coded = vqt_encode(t, 320, 200);
  const Pic mem_pic = unpack(coded, 320, 200);
  start(coded);
  vqt_scr_node(0, 0, 320, 200);
  expect_at(vqt_picture(t, 320, 200), 320, 200, 0, 0, false);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(mem_pic, vqt_picture(t, 320, 200));
}

TEST_F(Vqt, DrawLeavesColourZeroAndFlipsEveryWay) {
  const int w = 37, h = 23;  // odd: the wider coded halves move to the left and top edges
  for (uint16_t flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(flags);
    const VqtTree t = vqt_random_tree(w, h, 7 + flags);
    const uint16_t f = vqt_coded_frame(vqt_encode(t, w, h), w, h);
    fill_background();
    set_clip(0, 0, 319, 199);
    set_blk8(DRV_DRAW_COL, 3);
    set_blk8(DRV_FILL_COL, 4);
    set_blk8(DRV_FILL_ON, 0);
    vqt_draw(f, 50, 60, flags);
    expect_at(mirror(vqt_picture(t, w, h), w, h, flags & VQT_FLIP_H, flags & VQT_FLIP_V), w, h, 50, 60, true);
    EXPECT_EQ(vram_diff(g.model), "");
    EXPECT_EQ(blk8(DRV_DRAW_COL), 3);
    EXPECT_EQ(blk8(DRV_FILL_COL), 4);
    EXPECT_EQ(blk8(DRV_FILL_ON), 0);
    EXPECT_EQ(blk8(DRV_CLIP_ON), 1);
    vqt_free_frame(f);
  }
}

TEST_F(Vqt, DrawClipsAFramePartlyOutside) {
  const int w = 30, h = 20;
  const VqtTree t = vqt_random_tree(w, h, 5);
  const uint16_t f = vqt_coded_frame(vqt_encode(t, w, h), w, h);
  for (int flags : {0, 3}) {
    fill_background();
    set_clip(10, 10, 40, 25);
    vqt_draw(f, 20, 15, static_cast<uint16_t>(flags));
    expect_at(mirror(vqt_picture(t, w, h), w, h, flags & 2, flags & 1), w, h, 20, 15, true, 10, 10, 40, 25);
    EXPECT_EQ(vram_diff(g.model), "");
    EXPECT_EQ(blk8(DRV_CLIP_ON), 1);
  }
  // Clipping switched on for the draw only.
  fill_background();
  set_clip(0, 0, 25, 199);
  clip_off();
  vqt_draw(f, 10, 0, 0);
  expect_at(vqt_picture(t, w, h), w, h, 10, 0, true, 0, 0, 25, 199);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(blk8(DRV_CLIP_ON), 0);
  vqt_free_frame(f);
}

TEST_F(Vqt, BusyDecoderDrawsNothing) {
  const uint16_t f = vqt_coded_frame(vqt_encode(vqt_flat(9), 8, 8), 8, 8);
  fill_background();
  set_clip(0, 0, 319, 199);
  ASSERT_NE(vqt_begin(0), 0);
  EXPECT_EQ(vqt_begin(0), 0);
  vqt_draw(f, 0, 0, 0);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(ds_rd16(g.var(G_vqt_busy)), 1);
  vqt_end();
  vqt_draw(f, 0, 0, 0);
  expect_at(Pic(64, 9), 8, 8, 0, 0, true);
  EXPECT_EQ(vram_diff(g.model), "");
  vqt_free_frame(f);
}

TEST_F(Vqt, PaletteIndicesPastTheColoursReadColourZero) {
  // Four 4 x 4 palette leaves of three colours (2-bit indices) whose
  // indices run to 3, one past the colours; the stack the drawing decoder
  // takes its table from holds other bytes before.
  const std::vector<uint8_t> colours = {7, 8, 9};
  std::vector<uint8_t> idx(16);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) idx[static_cast<size_t>(c * 4 + r)] = static_cast<uint8_t>((c + r) % 4);
  const VqtTree leaf = vqt_palette(colours, idx);
  const Bytes coded = vqt_encode(vqt_node({leaf, leaf, leaf, leaf}), 8, 8);
  Pic want(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t i = idx[static_cast<size_t>((x % 4) * 4 + y % 4)];
      want[static_cast<size_t>(y * 8 + x)] = i < 3 ? colours[i] : 0;
    }
  EXPECT_EQ(unpack(coded, 8, 8), want);
  const uint16_t f = vqt_coded_frame(coded, 8, 8);
  for (const uint16_t flags : {uint16_t{0}, uint16_t{3}}) {
    SCOPED_TRACE(flags);
    for (uint16_t a = static_cast<uint16_t>(dg_sp - 1024); a != dg_sp; ++a) ds_wr8(a, 0x66);
    fill_background();
    set_clip(0, 0, 319, 199);
    vqt_draw(f, 30, 40, flags);
    expect_at(mirror(want, 8, 8, flags & VQT_FLIP_H, flags & VQT_FLIP_V), 8, 8, 30, 40, true);
    EXPECT_EQ(vram_diff(g.model), "");
  }
  vqt_free_frame(f);
}

TEST(FarCopy, OffsetsWrapInTheirSegments) {
  GfxGame g;
  const far_ptr b = dos_alloc(0x10000, 0, 0);
  const uint32_t lin = far_lin(b);
  // Source offsets FFFEh, FFFFh, then 0 and 1 of the same segment.
  lin_wr8(lin + 0xFFFE, 1);
  lin_wr8(lin + 0xFFFF, 2);
  lin_wr8(lin + 0, 3);
  lin_wr8(lin + 1, 4);
  far_copy(make_far(far_seg(b), 0x100), make_far(far_seg(b), 0xFFFE), 4);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lin_rd8(lin + 0x100 + i), i + 1);
}

}  // namespace

}  // namespace test_gfx_vqt
