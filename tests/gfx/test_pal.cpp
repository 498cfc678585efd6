// DAC access and palettes: the port and model forms of DAC reads and
// writes, pal_set and its work area, fades and colour cycling through the
// VGA driver's palette slots, and the chunky-to-planar row.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/pal.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"

namespace test_gfx_pal {

namespace {

using namespace kit;

Rgb6 grey(int i) { return {static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i & 63)}; }
// Gives all 256 colours distinct values: green holds the upper six bits of the index and red the
// lower six. Colour 5 is (5, 1, 58).
Rgb6 ramp(int i) { return {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) & 63), static_cast<uint8_t>(63 - (i & 63))}; }

// Starts each test with no work area, no current palette and no cycle blocks, so the first pal_set
// has to allocate and the first block added is number 1.
struct Pal : ::testing::Test {
  GfxGame g;
  Pal() {
    g.plant_palette_tables();
    ds_wr32(layout_var(G_pal_slot), 0);
    ds_wr32(layout_var(G_pal_current), 0);
    ds_wr16(layout_var(G_cyc_count), 0);
  }
  static int16_t cyc(int array, int i) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(layout_var(array) + 2 * i))); }
  static int16_t blocks() { return static_cast<int16_t>(ds_rd16(layout_var(G_cyc_count))); }
};

TEST_F(Pal, DacPortsAndModelRoundTrip) {
  const uint8_t colours[6] = {1, 2, 3, 61, 62, 63};
  const uint16_t buf = g.prog().plant(colours, sizeof colours);
  // Colours 254 and 255 are the last two, so this also covers a write that ends exactly at the end
  // of the DAC.
  dac_write(buf, 254, 2);
  EXPECT_EQ(dac_at(254), (Rgb6{1, 2, 3}));
  EXPECT_EQ(dac_at(255), (Rgb6{61, 62, 63}));
  // 0xEE is above the DAC's 6-bit maximum of 63, so a byte the read skipped cannot pass for a
  // colour.
  const uint16_t back = g.prog().plant(std::vector<uint8_t>(6, 0xEE).data(), 6);
  dac_read(back, 254, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(back + i)), colours[i]);

  dac_set_regs(buf, 7, 2);
  EXPECT_EQ(dac_at(7), (Rgb6{1, 2, 3}));
  EXPECT_EQ(dac_at(8), (Rgb6{61, 62, 63}));
  const uint16_t got = g.prog().plant(std::vector<uint8_t>(9, 0xEE).data(), 9);
  dac_get_regs(got, 7, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(got + i)), colours[i]);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(got + 6)), 0xEE);  // nothing past count colours
}

// The argument is masked with 7: 9 is binary 1001 and leaves 1.
TEST_F(Pal, AtcRegisterIsTheLowThreeBits) {
  EXPECT_EQ(atc_get_reg(9), 1);
  EXPECT_EQ(atc_get_reg(7), 7);
  EXPECT_EQ(atc_get_reg(0xFFFF), 7);
}

// The 320 pixels become eight planes of 40 bytes, one after another. Pixel x goes to byte x / 8 of
// each plane, at bit 7 - x % 8, and bit p of its colour goes to plane p. Pixel 9 with colour 1
// thus sets 0x40 in byte 1 of plane 0.
TEST_F(Pal, ChunkyToPlanarRow) {
  std::vector<uint8_t> row(320, 0);
  row[0] = 0x80;
  row[9] = 0x01;    // group 1, second pixel: bit 6 of plane 0
  row[319] = 0xFF;  // group 39, last pixel: bit 0 of every plane
  const uint16_t src = g.prog().plant(row.data(), row.size());
  // Ten bytes longer than the 8 * 40 written, to catch an overrun. The 0xAA filling also proves
  // that empty groups are stored as 0 and not skipped.
  const uint16_t dst = g.prog().plant(std::vector<uint8_t>(330, 0xAA).data(), 330);
  c2p_row(src, dst);
  for (int p = 0; p < 8; ++p)
    for (int gi = 0; gi < 40; ++gi) {
      uint8_t want = 0;
      if (p == 7 && gi == 0) want = 0x80;
      if (p == 0 && gi == 1) want = 0x40;
      if (gi == 39) want = 0x01;
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dst + p * 40 + gi)), want) << "plane " << p << " group " << gi;
    }
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dst + 320)), 0xAA);
}

TEST_F(Pal, SetWithZeroAllocatesTheWorkAreaAndUploadsNothing) {
  const far_ptr before = make_far(0x1234, 0x0010);
  ds_wr32(layout_var(G_pal_current), before);
  EXPECT_EQ(pal_set(0), before);
  // 256 colours of 3 bytes each.
  EXPECT_EQ(ds_rd16(layout_var(G_pal_size)), 768);
  const far_ptr work = ds_rd32(layout_var(G_pal_slot));
  ASSERT_NE(work, 0u);
  EXPECT_EQ(ds_rd32(layout_var(G_pal_current)), before);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(dac_at(i), (Rgb6{0, 0, 0}));  // no upload
  EXPECT_EQ(pal_set(0), before);
  EXPECT_EQ(ds_rd32(layout_var(G_pal_slot)), work);  // allocated once
}

TEST_F(Pal, SetMakesCurrentUploadsAndFillsBothHalves) {
  const far_ptr p = pal_block(ramp);
  EXPECT_EQ(pal_set(p), p);
  EXPECT_EQ(ds_rd32(layout_var(G_pal_current)), p);
  const far_ptr work = ds_rd32(layout_var(G_pal_slot));
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(dac_at(i), ramp(i));
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(lin_rd8(far_lin(work) + static_cast<uint32_t>(3 * i + k)), ramp(i)[static_cast<size_t>(k)]);
      // The work area holds two copies of the palette, the second 768 bytes after the first.
      ASSERT_EQ(lin_rd8(far_lin(work) + 768u + static_cast<uint32_t>(3 * i + k)), ramp(i)[static_cast<size_t>(k)]);
    }
  }
}

TEST_F(Pal, FadeRecordsTheStateAndMixesTowardsTheFadeColour) {
  pal_set(pal_block(ramp));
  pal_fade(0, 256, 5, 0);  // level 0: all the fade colour
  EXPECT_EQ(ds_rd16(layout_var(G_fade_level)), 0);
  EXPECT_EQ(ds_rd16(layout_var(G_fade_colour)), 5);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(dac_at(i), ramp(5));
  // Level 63 is the other end of the mix. Only colours 10 and 11 are uploaded, so 12 keeps the
  // fade colour from the call before, yet the recorded level becomes 63.
  pal_fade(10, 2, 5, 63);  // the palette itself, for two colours only
  EXPECT_EQ(dac_at(10), ramp(10));
  EXPECT_EQ(dac_at(11), ramp(11));
  EXPECT_EQ(dac_at(12), ramp(5));
  EXPECT_EQ(ds_rd16(layout_var(G_fade_level)), 63);
}

TEST_F(Pal, CycleBlockAddsUpToNineAndRefusesTheRest) {
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(pal_cycle_block(static_cast<int16_t>(10 * i), 4, 1), i);
  EXPECT_EQ(pal_cycle_block(200, 4, 1), 0);  // the tenth
  EXPECT_EQ(blocks(), 9);
  // Blocks are kept as byte offsets into the palette, three per colour. The ninth starts at 90 * 3
  // = 270 and ends before (90 + 4) * 3 = 282.
  EXPECT_EQ(cyc(G_cyc_start3, 8), 270);
  EXPECT_EQ(cyc(G_cyc_end3, 8), 282);
  EXPECT_EQ(cyc(G_cyc_step3, 8), 3);
  EXPECT_EQ(pal_cycle_block(-1, 4, 1), 0);  // removes them all
  EXPECT_EQ(blocks(), 0);
}

// A negative step has the count added once and is refused if it is still below 0. The step is then
// stored in bytes, so -1 in a block of 8 becomes 7 * 3 = 21.
TEST_F(Pal, CycleBlockCases) {
  struct row {
    int16_t first, count, step;
    int16_t result, step3;
  };
  const row rows[] = {
      {0, 1, 0, 0, 0},       // fewer than two colours
      {0, 8, -1, 1, 21},     // a negative step counts from the end: 7 colours
      {0, 8, -8, 1, 0},      // -8 + 8: no rotation
      {0, 8, 8, 1, 24},      // the whole block
      {248, 8, 1, 1, 3},     // ends at colour 255
      {249, 8, 1, 0, 0},     // would pass colour 255
      {0, 8, 9, 0, 0},       // more than the block
      {0, 8, -9, 0, 0},      // -9 + 8 is still below 0
  };
  for (const row& r : rows) {
    // Emptied before each row, so an accepted block is always number 1 and its step is in element
    // 0.
    ds_wr16(layout_var(G_cyc_count), 0);
    ASSERT_EQ(pal_cycle_block(r.first, r.count, r.step), r.result) << r.first << " " << r.count << " " << r.step;
    if (r.result) {
      EXPECT_EQ(cyc(G_cyc_step3, 0), r.step3);
    }
  }
  ds_wr16(layout_var(G_cyc_count), 0);
  // Without the DAC flag even a valid block is refused.
  set_blk8(DRV_DAC_FLAG, 0);
  EXPECT_EQ(pal_cycle_block(0, 8, 1), 0);
}

TEST_F(Pal, CycleStepRotatesEachBlockTowardsHigherColours) {
  pal_set(pal_block(grey));
  // Level 63 shows the palette unmixed, so the DAC values below tell directly which colour moved
  // where.
  pal_fade(0, 256, 0, 63);
  ASSERT_EQ(pal_cycle_block(10, 4, 1), 1);
  ASSERT_EQ(pal_cycle_block(20, 3, -1), 2);  // step 2
  pal_cycle_step();
  // 10..13 were 10, 11, 12, 13: now 13, 10, 11, 12; 20..22 now 21, 22, 20.
  const int want[] = {13, 10, 11, 12};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dac_at(10 + i), grey(want[i]));
  EXPECT_EQ(dac_at(20), grey(21));
  EXPECT_EQ(dac_at(21), grey(22));
  EXPECT_EQ(dac_at(22), grey(20));
  EXPECT_EQ(dac_at(9), grey(9));
  EXPECT_EQ(dac_at(14), grey(14));
  // Rotations add up: colour 10 now shows 12, two places back round the block of four.
  pal_cycle_step();  // again from the rotated palette
  EXPECT_EQ(dac_at(10), grey(12));
  EXPECT_EQ(dac_at(20), grey(22));
}

TEST_F(Pal, CycleStepKeepsTheFadeAndDoesNothingWithoutTheDacFlag) {
  pal_set(pal_block(grey));
  pal_fade(0, 256, 0, 0);  // faded to colour 0 (black)
  ASSERT_EQ(pal_cycle_block(10, 4, 1), 1);
  pal_cycle_step();
  // The rotation still takes place in the work palette, but at level 0 every colour is mixed to
  // black, so it cannot be seen yet.
  EXPECT_EQ(dac_at(10), grey(0));
  pal_fade(0, 256, 0, 63);
  set_blk8(DRV_DAC_FLAG, 0);
  pal_cycle_step();
  // Had the step with the flag off rotated as well, raising the level first would not hide it in
  // the work palette; the DAC must stay at the single rotation, 13 in place of 10.
  EXPECT_EQ(dac_at(10), grey(13));  // the one rotation, not a second
}

}  // namespace

}  // namespace test_gfx_pal
