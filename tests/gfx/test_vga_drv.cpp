// The VGA driver's slots against the kit's model of video memory and tags,
// and its flips and palette routines on the card's registers and DAC.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "kit/kit_gfx.h"

namespace test_gfx_vga_drv {

namespace {

using namespace kit;

// Segments count 16-byte paragraphs and one address holds four pixels, so a row takes 80 bytes and
// a page 200 x 80 = 16000, which fits in the 4000h bytes between FRONT and BACK.
constexpr uint16_t FRONT = 0xA000, BACK = 0xA400, CACHE = 0xAC00;

// Each test draws through the driver and repeats the expected pixels in g.model. vram_diff then
// compares the whole of it, so a stray write fails a test just as a missing one does.
struct VgaDrv : ::testing::Test {
  GfxGame g{{.enhanced = true}};
  void SetUp() override { enh_vclass = 2; }
  // enh_vclass is a global that outlives the fixture, so it is put back to 0 for the tests that
  // run afterwards.
  void TearDown() override { enh_vclass = 0; }
  // The pixel is tagged with the class current at the time of this call. A test that changes
  // enh_vclass must therefore call put while the class still matches the driver's write, or use
  // model_put with an explicit class.
  void put(uint16_t seg, int x, int y, uint8_t c) { model_put(g.model, seg, x, y, c, enh_vclass); }
  // A far list {first, count, x1, x2, ...} in a DOS block.
  far_ptr list(std::initializer_list<int16_t> words) {
    const far_ptr p = dos_alloc(static_cast<uint32_t>(2 * words.size()), 0, 0);
    uint16_t i = 0;
    // Words go to offsets 0, 2, 4 and so on of the block's segment. Negative values keep their
    // 16-bit pattern through the cast.
    for (int16_t w : words) far_wr16(make_far(far_seg(p), static_cast<uint16_t>(2 * i++)), static_cast<uint16_t>(w));
    return p;
  }
};

TEST_F(VgaDrv, FlipShowsTheBackPageThroughTheCrtc) {
  EXPECT_EQ(vga_start(), 0);
  drv_flip(0);
  // The start address is the page's distance from A000h in bytes: (A400h - A000h) x 16 = 4000h.
  EXPECT_EQ(vga_start(), 0x4000);
  EXPECT_EQ(blk16(DRV_PAGE_FRONT), BACK);
  EXPECT_EQ(blk16(DRV_PAGE_BACK), FRONT);
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);  // read and write pages stay
  drv_flip(1);
  EXPECT_EQ(vga_start(), 0);
}

TEST_F(VgaDrv, PixelsAreCheckedAndTagged) {
  drv_put_pixel(3, 0, 9);  // write page A400h
  put(BACK, 3, 0, 9);
  set_blk16(DRV_PAGE_WRITE, CACHE);
  drv_put_pixel(0, 199, 4);
  // Row 199 of the cache page starts at C000h + 199 x 80 = FE30h. The model array keeps four
  // pixels for each address, hence the factor 4.
  EXPECT_EQ(vga_vram()[0xFE30 * 4], 4);
  put(CACHE, 0, 199, 4);
  // B000h lies outside the video window. This write and the one at x = -4 below, which would land
  // one byte before A000h, have no put beside them, so the comparison shows that both are dropped.
  set_blk16(DRV_PAGE_WRITE, 0xB000);
  drv_put_pixel(0, 0, 5);
  set_blk16(DRV_PAGE_WRITE, FRONT);
  drv_put_pixel(-4, 0, 5);  // before the window
  EXPECT_EQ(vram_diff(g.model), "");
  set_blk16(DRV_PAGE_READ, BACK);
  EXPECT_EQ(drv_get_pixel(3, 0), 9);
  set_blk16(DRV_PAGE_READ, 0xB000);
  EXPECT_EQ(drv_get_pixel(3, 0), 0);
}

// Both end points belong to a line, whichever end is given first. The cases are vertical,
// horizontal, shallow (two pixels on each row), steep (two pixels in each column) and diagonal.
TEST_F(VgaDrv, LinesByTheirCases) {
  set_blk8(DRV_DRAW_COL, 3);
  drv_line(10, 5, 10, 1);
  for (int y = 1; y <= 5; ++y) put(BACK, 10, y, 3);
  drv_line(0, 10, 4, 10);
  for (int x = 0; x <= 4; ++x) put(BACK, x, 10, 3);
  drv_line(0, 20, 3, 21);
  for (auto [x, y] : {std::pair{0, 20}, {1, 20}, {2, 21}, {3, 21}}) put(BACK, x, y, 3);
  drv_line(0, 33, 1, 30);
  for (auto [x, y] : {std::pair{1, 30}, {1, 31}, {0, 32}, {0, 33}}) put(BACK, x, y, 3);
  drv_line(5, 40, 8, 37);
  for (int i = 0; i <= 3; ++i) put(BACK, 5 + i, 40 - i, 3);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(VgaDrv, SpansPlainAndCheckered) {
  drv_hspan(FRONT, 0, 1, 6, 5, 0, 0);
  for (int x = 1; x <= 6; ++x) put(FRONT, x, 0, 5);
  // The second argument is the row's byte offset (80 is row 1), the fourth a pixel count, and the
  // last the row number that sets the checker's phase. The phase does not come from the offset, so
  // the two must be passed in step.
  drv_hspan(FRONT, 80, 0, 8, 5, 9, 1);  // odd row: 5 on even x
  drv_hspan(FRONT, 160, 0, 8, 5, 9, 2);
  for (int x = 0; x < 8; ++x) {
    put(FRONT, x, 1, x % 2 ? 9 : 5);
    put(FRONT, x, 2, x % 2 ? 5 : 9);
  }
  // A count of zero or less draws nothing.
  drv_hspan(FRONT, 240, 0, 0, 5, 0, 0);
  drv_hspan(FRONT, 240, 0, -3, 5, 0, 0);
  // Slot 10 called with six words takes row 0.
  drv_call(10, FRONT, uint16_t{320}, int16_t{0}, int16_t{2}, uint16_t{5}, uint16_t{9});
  // Offset 320 is screen row 4, but the phase is that of row 0, an even row, so even x takes the
  // second colour, 9.
  put(FRONT, 0, 4, 9);
  put(FRONT, 1, 4, 5);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(VgaDrv, SpanListsFillWithTheirPhase) {
  // x2 is left of x1, so this row is empty and the model gets no pixel for it.
  drv_poly_spans(list({10, 1, 5, 4}));
  drv_poly_spans(list({11, 1, 7, 7}));
  put(BACK, 7, 11, 0);
  set_blk8(DRV_FILL_COL, 0);
  drv_poly_spans(list({11, 1, 7, 7}));  // colour 0 still writes
  set_blk8(DRV_FILL_COL, 6);
  set_blk8(DRV_FILL_COL2, 1);
  // The phase makes the first pixel of the list DRV_FILL_COL and toggles with each row. At x = 3
  // on row 20 the sum below is 26, even, so 6; at x = 2 on row 22 it is 27, odd, so 1. Had the
  // empty row 21 not toggled it, row 22 would come out swapped.
  drv_poly_spans(list({20, 3, 3, 6, 1, 0, 2, 5}));  // the skipped row toggles the phase too
  for (int x = 3; x <= 6; ++x) put(BACK, x, 20, (x + 20 + 3) % 2 ? 1 : 6);
  for (int x = 2; x <= 5; ++x) put(BACK, x, 22, (x + 22 + 3) % 2 ? 1 : 6);
  drv_poly_spans(list({30, 0, 0, 3}));  // a count of 0 still fills the first row
  for (int x = 0; x <= 3; ++x) put(BACK, x, 30, (x + 30 + 0) % 2 ? 1 : 6);
  EXPECT_EQ(vram_diff(g.model), "");
}

// A frame of w x h with distinct nonzero pixels, some zero.
FrameSpec pattern(int w, int h) {
  FrameSpec f{w, h, {}, 0};
  // Every seventh pixel, from i = 3 on, is 0 to exercise transparency. The others run from 1 to
  // 250, so a shifted or mirrored frame does not match.
  for (int i = 0; i < w * h; ++i) f.pixels.push_back(static_cast<uint8_t>(i % 7 == 3 ? 0 : 1 + i % 250));
  return f;
}

struct BlitCase {
  const char* name;
  int kind;  // 0 plain, 1 flip slot, 2 opaque
  uint16_t flags;
  int x, y;
  bool clip;
};

// The cases share one page and one model without clearing between them, so each comparison also
// shows that a later blit left the earlier ones alone.
TEST_F(VgaDrv, FramesClippedAndFlipped) {
  const BlitCase cases[] = {
      {"plain", 0, 0, 20, 10, false},         {"left", 0, 0, -3, 10, true},
      {"top plain", 0, 0, 40, -5, true},      {"top opaque", 2, 0, 60, -5, true},
      {"top hflip", 1, 2, 80, -5, true},      {"top vflip", 1, 1, 100, -5, true},
      {"top both", 1, 3, 120, -5, true},      {"right bottom", 1, 1, 310, 195, true},
      {"right of x2", 0, 0, 320, 50, true},   {"left of x1", 0, 0, -16, 50, true},
  };
  const FrameSpec f = pattern(16, 12);
  const uint16_t set = make_set({f});
  const uint16_t fr = frame_of(set, 0);
  for (const BlitCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.clip)
      set_clip(0, 0, 319, 199);
    else
      clip_off();
    if (c.kind == 0) drv_sprite(fr, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    if (c.kind == 1) drv_sprite_flip(fr, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.flags);
    if (c.kind == 2) drv_sprite_opaque(fr, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    for (int r = 0; r < f.h; ++r)
      for (int col = 0; col < f.w; ++col) {
        // Flag bit 0 turns the rows over and bit 1 the columns. Clipping applies to the screen
        // position after the flip: in "top vflip" at y = -5 the first visible row is r = 5, which
        // shows source row 11 - 5 = 6.
        const int sr = (c.flags & 1) ? f.h - 1 - r : r, sc = (c.flags & 2) ? f.w - 1 - col : col;
        const uint8_t v = f.pixels[static_cast<size_t>(sr * f.w + sc)];
        const int px = c.x + col, py = c.y + r;
        if (c.clip && (px < 0 || px > 319 || py < 0 || py > 199)) continue;
        // A zero pixel leaves the page as it was, except in the opaque blit, which writes it.
        if (v || c.kind == 2) put(BACK, px, py, v);
      }
    EXPECT_EQ(vram_diff(g.model), "");
  }
}

TEST_F(VgaDrv, LatchCopiesCarryTags) {
  enh_vclass = 1;
  for (int x = 0; x < 8; ++x) {
    drv_put_pixel(static_cast<int16_t>(x), 0, static_cast<uint8_t>(x + 1));
    put(BACK, x, 0, static_cast<uint8_t>(x + 1));
  }
  // The class changes between drawing and copying, so a copy that tagged pixels with the current
  // class, 2, instead of carrying their own, 1, would show up.
  enh_vclass = 2;
  set_blk16(DRV_PAGE_READ, BACK);
  set_blk16(DRV_PAGE_WRITE, FRONT);
  drv_copy_rect(1, 0, 2, 1);  // the whole column 0 and nothing else
  for (int x = 0; x < 4; ++x) model_put(g.model, FRONT, x, 0, static_cast<uint8_t>(x + 1), 1);
  EXPECT_EQ(vram_diff(g.model), "");
  // From an invalid source: 0 in the current class.
  set_blk16(DRV_PAGE_READ, 0xB000);
  drv_copy_rect(4, 0, 4, 1);
  for (int x = 4; x < 8; ++x) put(FRONT, x, 0, 0);
  EXPECT_EQ(vram_diff(g.model), "");
}

// Whole columns: ((x mod 4) + w + 3) / 4 of them from column x / 4, for
// h rows; the columns' pixels are copied whole.
TEST_F(VgaDrv, CopyRectColumnCount) {
  struct Case {
    int16_t x, w, h;
    int first, last;  // the pixels copied on each row
  };
  // For x = 3, w = 2 the count is (3 + 2 + 3) / 4 = 2 columns from column 0, pixels 0 to 7. For x
  // = 5, w = 8 it is (1 + 8 + 3) / 4 = 3 from column 1, pixels 4 to 15.
  const Case cases[] = {{1, 2, 1, 0, 3}, {3, 2, 1, 0, 7}, {2, 7, 2, 0, 11}, {4, 4, 1, 4, 7}, {5, 8, 3, 4, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.w);
    set_blk16(DRV_PAGE_WRITE, BACK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 24; ++x) {
        drv_put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(x + 10 * y + 1));
        put(BACK, x, y, static_cast<uint8_t>(x + 10 * y + 1));
      }
    set_blk16(DRV_PAGE_WRITE, FRONT);
    // The target rows are cleared for each case, or pixels copied by the previous one would
    // remain.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 24; ++x) {
        drv_put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        put(FRONT, x, y, 0);
      }
    set_blk16(DRV_PAGE_READ, BACK);
    drv_copy_rect(c.x, 0, c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = c.first; x <= c.last; ++x) put(FRONT, x, y, static_cast<uint8_t>(x + 10 * y + 1));
    EXPECT_EQ(vram_diff(g.model), "");
  }
}

TEST_F(VgaDrv, SpanCopyIsDisplaced) {
  for (int x = 0; x < 16; ++x) {
    drv_put_pixel(static_cast<int16_t>(x), 3, static_cast<uint8_t>(x + 1));
    put(BACK, x, 3, static_cast<uint8_t>(x + 1));
  }
  set_blk16(DRV_PAGE_READ, BACK);
  set_blk16(DRV_PAGE_WRITE, FRONT);
  drv_span_copy_ofs(4, 3);  // one column right, three rows down
  drv_span_copy(list({0, 1, 1, 6}));
  // The list names target pixels and the displacement is added to find the source: (1, 0) reads
  // (5, 3), which holds 6.
  for (int x = 1; x <= 6; ++x) put(FRONT, x, 0, static_cast<uint8_t>(x + 4 + 1));
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(VgaDrv, CacheUploadAndBlit) {
  FrameSpec a = pattern(16, 16), b = pattern(16, 16);
  // The XOR changes every pixel, so the two frames cannot be mistaken for each other.
  for (auto& v : b.pixels) v = static_cast<uint8_t>(v ^ 0x55);
  const uint16_t set = make_set({a, b});
  drv_cache_reset(set);
  const uint32_t before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  EXPECT_NE(drv_cache_upload(set), 0);
  EXPECT_GT(dos_alloc(DOS_ALLOC_QUERY, 0, 0), before);  // the pixel block went back
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(frame_of(set, 0) + 2)), 0);
  // A 16 x 16 frame has 256 pixels and takes 64 addresses, so the second frame starts at 64 and
  // the next free offset is 128.
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(frame_of(set, 1) + 2)), 64);
  EXPECT_EQ(ds_rd16(frame_of(set, 1)), CACHE);
  EXPECT_EQ(fp_rd16(drv_image_seg(), 0x1FCA), 128);
  // Frames are packed as one linear run, not as rectangles. Pixel 64 of the second frame is at
  // address 64 + 16 = 80, which is x = 0 of row 1.
  for (int k = 0; k < 256; ++k)
    for (const auto& [f, off] : {std::pair{&a, 0}, {&b, 64}})
      model_put(g.model, CACHE, (off + k / 4) % 80 * 4 + k % 4, (off + k / 4) / 80, f->pixels[static_cast<size_t>(k)],
                enh_vclass);
  drv_cache_blit(frame_of(set, 1), 8, 4);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) put(BACK, 8 + c, 4 + r, b.pixels[static_cast<size_t>(r * 16 + c)]);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(VgaDrv, PaletteFadeAndDac) {
  const far_ptr shadow = dos_alloc(0x600, 0, 0);
  set_blk16(DRV_PAL_SLOT, 0);
  set_blk16(DRV_PAL_SLOT + 2, far_seg(shadow));
  const far_ptr pal = dos_alloc(768, 0, 0);
  for (uint16_t i = 0; i < 768; ++i) far_wr8(make_far(far_seg(pal), i), static_cast<uint8_t>(i % 64));
  drv_set_palette(pal);
  auto dac = [](int i) {
    uint8_t r, gg, b;
    vga_dac_get(static_cast<uint8_t>(i), &r, &gg, &b);
    return std::array<int, 3>{r, gg, b};
  };
  EXPECT_EQ(dac(5), (std::array<int, 3>{15, 16, 17}));
  // Byte 16 is the green of colour 5 (5 x 3 + 1). The loaded palette is kept in the shadow's
  // second half, at 300h.
  EXPECT_EQ(fp_rd8(far_seg(shadow), 0x300 + 16), 16);
  drv_fade_step(4, 2, 1, 0);  // the fade colour (3, 4, 5)
  EXPECT_EQ(dac(4), (std::array<int, 3>{3, 4, 5}));
  EXPECT_EQ(dac(5), (std::array<int, 3>{3, 4, 5}));
  // Level 63 brings the palette's colours back although the DAC held the fade colour, so the step
  // works from stored values and not from the DAC.
  drv_fade_step(4, 2, 1, 63);
  EXPECT_EQ(dac(5), (std::array<int, 3>{15, 16, 17}));
  drv_fade_step(4, 1, 1, 20);  // (12 x 20) / 63 + (3 x 43) / 63 = 3 + 2
  EXPECT_EQ(dac(4)[0], 5);
  // With a count of 0 no colour changes, but the DAC's write index is still set.
  drv_fade_step(9, 0, 0, 0);
  EXPECT_EQ(vga_in(0x3C8), 9);
  // Without a shadow: the DAC only, and nothing written at segment 0.
  set_blk16(DRV_PAL_SLOT + 2, 0);
  // With segment 0 as the shadow, a copy to offset 300h would cover 300h to 5FFh. The checks of
  // address 0 and of 510h, which would then hold 7, catch such a write.
  const uint32_t vec = lin_rd32(0);
  for (uint16_t i = 0; i < 768; ++i) far_wr8(make_far(far_seg(pal), i), 7);
  drv_set_palette(pal);
  EXPECT_EQ(dac(200), (std::array<int, 3>{7, 7, 7}));
  drv_fade_step(3, 4, 0, 10);
  EXPECT_EQ(vga_in(0x3C8), 3);
  EXPECT_EQ(lin_rd32(0), vec);
  EXPECT_EQ(lin_rd8(0x510), 0);
  // An upload from the data segment.
  const uint16_t buf = g.prog().plant_words({0x0201, 0x0403, 0x0605});
  drv_dac_upload(buf, 250, 2);
  // The words are stored low byte first, so the buffer reads 1 to 6 and the second colour, 251,
  // gets 4, 5, 6.
  EXPECT_EQ(dac(251), (std::array<int, 3>{4, 5, 6}));
}

TEST_F(VgaDrv, GlyphNibblesAndRows) {
  const far_ptr glyph = dos_alloc(16, 0, 0);
  far_wr8(glyph, 0x81);
  far_wr8(glyph + 1, 0x3C);
  set_blk8(DRV_TEXT_FG, 15);
  set_blk8(DRV_TEXT_BG, 1);
  set_blk8(DRV_TEXT_FLAGS, 0);
  drv_glyph1(0, 2, 2, glyph);
  for (int i = 0; i < 8; ++i) {
    put(BACK, 2 + i, 0, (0x81 & (0x80 >> i)) ? 15 : 1);
    put(BACK, 2 + i, 1, (0x3C & (0x80 >> i)) ? 15 : 1);
  }
  // With flag 1 the clear bits leave the page alone: of 81h only the outer two bits are drawn, at
  // x = 2 and 9.
  set_blk8(DRV_TEXT_FLAGS, 1);
  drv_glyph1(5, 2, 1, glyph);
  put(BACK, 2, 5, 15);
  put(BACK, 9, 5, 15);
  const far_ptr nib = dos_alloc(16, 0, 0);
  far_wr8(nib, 0x12);
  far_wr8(nib + 1, 0x34);
  drv_nib_put(nib, 2, 10, 4, 1);
  // The column argument 2 is x = 8, and the high nibble comes first, so 12h 34h gives 1, 2, 3, 4.
  for (int p = 0; p < 4; ++p) put(BACK, 8 + p, 10, static_cast<uint8_t>(p + 1));
  drv_nib_or_hi(nib, 2, 10, 4, 1);
  // The same nibbles are ORed into the upper half of each pixel: 3 becomes 33h, which is 3 x 17.
  for (int p = 0; p < 4; ++p) put(BACK, 8 + p, 10, static_cast<uint8_t>((p + 1) * 17));
  const far_ptr row = dos_alloc(16, 0, 0);
  for (uint16_t j = 0; j < 5; ++j) far_wr8(make_far(far_seg(row), j), static_cast<uint8_t>(j));
  drv_row_copy(BACK, 80 * 20, 10, 5, row, 1);
  // The last argument, 1, makes the copy run leftwards from x = 10 to x = 6.
  for (int j = 0; j < 5; ++j) put(BACK, 10 - j, 20, static_cast<uint8_t>(j));
  EXPECT_EQ(vram_diff(g.model), "");
}

}  // namespace

}  // namespace test_gfx_vga_drv
