// The palette and font loaders.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "kit/kit_gfx.h"

namespace test_dos_res_font {

namespace {

using namespace kit;

// Each test gets a game of its own with the palette tables planted. The helpers read the loaders'
// tables straight from the data segment, so a test sees what a load left behind as well as what it
// returned.
struct ResFont : ::testing::Test {
  GfxGame g;
  void SetUp() override { g.plant_palette_tables(); }
  // The font tests plant one name again for each body, so a later file has to replace the earlier
  // one.
  uint16_t file(const std::string& name, const Bytes& b) {
    g.game().put_file(name, b);
    return g.str(name);
  }
  // Compared before and after a load, so that a far block left allocated shows as a difference.
  uint32_t dos_free_bytes() const { return dos_alloc(DOS_ALLOC_QUERY, 0, 0); }
  uint16_t near_free() const { return rtl_malloc(60000) ? 1 : 0; }
  far_ptr pal(int i) const { return ds_rd32(static_cast<uint16_t>(g.var(G_pal_slot) + 4 * i)); }
  // A slot is 67 bytes and counts as open while its first word is nonzero. Zero after a load means
  // the file was closed on that path, failed loads included.
  int open_slots() const {
    int n = 0;
    for (int i = 0; i < 4; ++i) n += ds_rd16(static_cast<uint16_t>(g.var(G_chunk_slots) + 67 * i)) != 0;
    return n;
  }
};

TEST_F(ResFont, PaletteOfTheAdapterForm) {
  Bytes vga(768);
  // 7 and 64 share no factor, so the values run through all of 0 to 63 before they repeat, and a
  // copy off by a few bytes differs.
  for (size_t i = 0; i < vga.size(); ++i) vga[i] = static_cast<uint8_t>(i * 7 % 64);
  const far_ptr p = pal_load(file("A.PAL", pal_file(vga, {})));
  ASSERT_NE(p, 0u);
  EXPECT_EQ(pal(1), p);
  EXPECT_EQ(ChunkGame::far_bytes(p, 768), vga);
  EXPECT_EQ(open_slots(), 0);
  pal_free(p);
  EXPECT_EQ(pal(1), 0u);
}

// Each colour is a word of three 4-bit parts, and each part is scaled by 4: 0x0FA5 gives 15, 10
// and 5, stored as 60, 40 and 20. The 32 colours fill 96 bytes and the rest of the 768 must be
// zero.
TEST_F(ResFont, PaletteOf32Colours) {
  std::vector<uint16_t> colours(32, 0x0111);
  colours[0] = 0x0FA5;
  const uint16_t name = file("B.PAL", pal_file({}, pal_amg_body(colours)));
  const far_ptr p = pal_load(name);
  ASSERT_NE(p, 0u);
  const Bytes b = ChunkGame::far_bytes(p, 768);
  EXPECT_EQ(b[0], 60);
  EXPECT_EQ(b[1], 40);
  EXPECT_EQ(b[2], 20);
  EXPECT_EQ(b[3], 4);
  for (size_t i = 96; i < 768; ++i) ASSERT_EQ(b[i], 0) << i;
  // A smaller palette size writes only that many bytes.
  g.plant_palette_tables(30);
  // 30 bytes are ten colours, fewer than the file's 32, so the conversion has to stop at the
  // palette size and not at the end of the body.
  const far_ptr q = pal_load(name);
  ASSERT_NE(q, 0u);
  EXPECT_EQ(ChunkGame::far_bytes(q, 30), Bytes(b.begin(), b.begin() + 30));
  EXPECT_EQ(dos_free(q), 1);  // the arena after the block is intact
  // Without the DAC flag the 32-colour form is not taken.
  set_blk8(DRV_DAC_FLAG, 0);
  EXPECT_EQ(pal_load(name), 0u);
}

TEST_F(ResFont, PaletteFailures) {
  Bytes vga(768, 1);
  const uint16_t good = file("A.PAL", pal_file(vga, {}));
  // A body shorter than the palette: nothing left allocated.
  const uint16_t shortf = file("S.PAL", pal_file(Bytes(700, 1), {}));
  // Taken after the files are planted, so that only the load itself can change it.
  const uint32_t before = dos_free_bytes();
  EXPECT_EQ(pal_load(shortf), 0u);
  EXPECT_EQ(dos_free_bytes(), before);
  EXPECT_EQ(pal(1), 0u);
  // Larger than the 768-byte temporary.
  g.plant_palette_tables(800);
  EXPECT_EQ(pal_load(good), 0u);
  g.plant_palette_tables(768);
  for (int i = 1; i <= 9; ++i) ASSERT_NE(pal_load(good), 0u);
  EXPECT_EQ(pal_load(good), 0u);  // all nine in use
  for (int i = 1; i <= 9; ++i) EXPECT_NE(pal(i), 0u);
  EXPECT_EQ(open_slots(), 0);
}

// Rows are padded to whole bytes: a glyph 9 wide and 5 high takes 2 x 5 = 10 bytes. The seed
// differs for each glyph, so swapped glyphs would show.
FontSpec bit_font(uint8_t w, uint8_t h, uint8_t count) {
  FontSpec f;
  f.w = w;
  f.h = h;
  f.count = count;
  const int row = (w + 7) / 8;
  for (int g = 0; g < count; ++g) f.glyphs.push_back(sample_bytes(static_cast<size_t>(row * h), static_cast<uint32_t>(g + 1)));
  return f;
}

TEST_F(ResFont, FontKindsFromTheirBodies) {
  struct Case {
    const char* name;
    FontSpec f;
    uint8_t kind, w;
  };
  FontSpec byte_fixed = bit_font(3, 4, 2);
  byte_fixed.kind = 2;
  byte_fixed.glyphs = {sample_bytes(12, 5), sample_bytes(12, 6)};
  FontSpec prop_lzw;
  prop_lzw.kind = 1;
  prop_lzw.method = 2;
  prop_lzw.w = 9;
  prop_lzw.h = 3;
  prop_lzw.uline = 2;
  prop_lzw.count = 3;
  prop_lzw.widths = {4, 9, 6};
  // Bit rows 3 high: widths 4 and 6 need one byte a row, width 9 needs two, hence 3, 6 and 3
  // bytes.
  prop_lzw.glyphs = {sample_bytes(3, 1), sample_bytes(6, 2), sample_bytes(3, 3)};
  FontSpec prop_rle = prop_lzw;
  prop_rle.kind = 3;
  prop_rle.method = 1;
  // At a byte for each pixel the same widths give 4 x 3, 9 x 3 and 6 x 3 bytes. Each glyph repeats
  // one value, which gives the run-length form runs to pack.
  prop_rle.glyphs = {Bytes(12, 7), Bytes(27, 0), Bytes(18, 9)};
  const Case cases[] = {
      {"8 wide", bit_font(8, 8, 3), 0, 8},
      {"9 wide", bit_font(9, 5, 2), 0, 9},
      {"bytes", byte_fixed, 2, 3},
      {"packed bits, LZW", prop_lzw, 1, 9},
      {"packed bytes, run-length", prop_rle, 3, 9},
  };
  int16_t slot = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int16_t s = font_load(file("F.FNT", fnt_file(c.f)));
    // Nothing is freed between cases, so each font lands one slot after the last, from 2 to 6.
    ASSERT_EQ(s, slot++);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.var(G_font_kind) + s)), c.kind);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_W + s)), c.w);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_H + s)), c.f.h);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_COUNT + s)), c.f.count);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_FIRST + s)), c.f.first);
    const far_ptr glyphs = ds_rd32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * s));
    const far_ptr ofs = ds_rd32(static_cast<uint16_t>(g.var(G_font_ofs) + 4 * s));
    Bytes all;
    for (const Bytes& gl : c.f.glyphs) all.insert(all.end(), gl.begin(), gl.end());
    EXPECT_EQ(ChunkGame::far_bytes(glyphs, static_cast<uint32_t>(all.size())), all);
    // An odd kind has a width for each glyph. Its table holds a 2-byte offset for each glyph and
    // then the widths, so with 3 glyphs the widths start at byte 6. An even kind has no such
    // table, and its glyphs lie in the data segment.
    if (c.kind & 1) {
      EXPECT_EQ(ChunkGame::far_bytes(ofs, static_cast<uint32_t>(fnt_unpacked(c.f).size())), fnt_unpacked(c.f));
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.var(G_font_uline) + s)), c.f.uline);
      EXPECT_EQ(ds_rd32(static_cast<uint16_t>(g.var(G_font_wid) + 4 * s)), ofs + 2u * c.f.count);
    } else {
      EXPECT_EQ(far_seg(glyphs), cur_dgroup);
      EXPECT_EQ(ofs, 0u);
    }
  }
  EXPECT_EQ(open_slots(), 0);
}

TEST_F(ResFont, FontFailuresLeaveNothing) {
  const uint32_t dos_before = dos_free_bytes();
  FontSpec big = bit_font(8, 200, 255);  // 200 x 255 rows of 2 bytes: above 16 bits with w 9
  // 2 x 200 x 255 is 102000 bytes, while at width 8 the 51000 would still fit in 16 bits.
  big.w = 9;
  big.glyphs.clear();
  FontSpec few;
  few.kind = 1;
  few.count = 4;
  few.widths = {1, 1, 1, 1};
  few.glyphs = {{}, {}, {}, {}};  // 12 bytes unpacked: fine
  Bytes few_body = fnt_body(few);
  // Four glyphs need 8 bytes of offsets and 4 of widths, so 11 is one byte too few.
  few_body[6] = 11;  // the length field below 3 x count
  const Bytes short_plain = [] {
    Bytes b = fnt_body(bit_font(8, 8, 4));
    b.resize(b.size() - 5);
    return b;
  }();
  FontSpec packed = bit_font(8, 2, 2);
  packed.kind = 1;
  packed.method = 2;
  Bytes short_packed = fnt_body(packed);
  short_packed.resize(short_packed.size() - 2);
  const Bytes bodies[] = {fnt_body(big), few_body, short_plain, short_packed, Bytes{}};
  for (const Bytes& b : bodies) {
    // The chunk is built by hand because these bodies are edited bytes, which no FontSpec
    // describes.
    EXPECT_EQ(font_load(file("X.FNT", chunk_file({chunk_leaf("FNT:", b)}))), 0);
    EXPECT_EQ(open_slots(), 0);
  }
  // A packed body cut short fails even with a chunk after it: the stream
  // ends with the font's own chunk.
  for (const uint8_t method : {uint8_t{0}, uint8_t{2}}) {
    packed.method = method;
    Bytes cut = fnt_body(packed);
    cut.resize(cut.size() - 2);
    // The 8 bytes of padding outnumber the 2 cut off, so a reader that ran on into the next chunk
    // would find enough data and wrongly succeed.
    EXPECT_EQ(font_load(file("C.FNT", chunk_file({chunk_leaf("FNT:", cut), chunk_leaf("PAD:", Bytes(8, 0x11))}))), 0)
        << int{method};
    EXPECT_EQ(open_slots(), 0);
  }
  EXPECT_EQ(font_load(file("N.FNT", chunk_file({chunk_leaf("XYZ:", Bytes{1})}))), 0);
  EXPECT_EQ(dos_free_bytes(), dos_before);
  for (int s = 2; s < 20; ++s) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * s)), 0u);
  // Every chunk slot is free again: a good font still loads.
  EXPECT_EQ(font_load(file("G.FNT", fnt_file(bit_font(8, 8, 2)))), 2);
}

TEST_F(ResFont, FullSlotsAndFreeingTheCurrentFont) {
  const uint16_t name = file("G.FNT", fnt_file(bit_font(8, 8, 2)));
  // Loaded fonts take slots 2 to 19, so 18 loads fill the table and the next returns 0.
  for (int s = 2; s < 20; ++s) ASSERT_EQ(font_load(name), s);
  EXPECT_EQ(font_load(name), 0);
  ASSERT_EQ(gfx_font_select(7), 7);
  font_free(7);
  EXPECT_EQ(gfx_font_select(0), 0);
  EXPECT_EQ(ds_rd32(g.var(G_font_glyphs)), 0u);
  EXPECT_EQ(gfx_font_valid(7), 0);
  EXPECT_EQ(font_load(name), 7);  // the freed slot is the first free one
  font_free(1);                   // the BIOS set: nothing
  EXPECT_EQ(gfx_font_valid(1), 1);
}

}  // namespace

}  // namespace test_dos_res_font
