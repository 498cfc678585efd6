// The driver block, the jump table and gfx_init, the lookup cache, the
// drawing-state save and the recorder's slot sets.
#include <gtest/gtest.h>

#include "core/codeptr.h"
#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"

namespace test_gfx_gfx_driver {

namespace {

using namespace kit;

// The DRV_ constants are offsets from the text foreground colour, the start of the driver block.
// They can serve both programs only if each variable lies at the same distance from that start in
// both layouts, and this test checks that.
TEST(DriverRec, OffsetsMatchTheLmAndKvRows) {
  const std::pair<int, uint16_t> fields[] = {
      {G_drv_text_bg, DRV_TEXT_BG},       {G_drv_text_flags, DRV_TEXT_FLAGS}, {G_drv_clip_on, DRV_CLIP_ON},
      {G_drv_clip_x1, DRV_CLIP_X1},       {G_drv_clip_x2, DRV_CLIP_X2},       {G_drv_clip_y1, DRV_CLIP_Y1},
      {G_drv_clip_y2, DRV_CLIP_Y2},       {G_drv_fill_on, DRV_FILL_ON},       {G_drv_fill_col, DRV_FILL_COL},
      {G_drv_draw_col, DRV_DRAW_COL},     {G_drv_fill_col2, DRV_FILL_COL2},   {G_drv_page_bg, DRV_PAGE_BG},
      {G_drv_page_back, DRV_PAGE_BACK},   {G_drv_page_front, DRV_PAGE_FRONT}, {G_drv_page_read, DRV_PAGE_READ},
      {G_drv_page_write, DRV_PAGE_WRITE}, {G_is_tandy, DRV_IS_TANDY},         {G_drv_adapter, DRV_ADAPTER},
      {G_drv_dac_flag, DRV_DAC_FLAG},     {G_drv_ega_mode, DRV_EGA_MODE},     {G_font_w, DRV_FONT_W},
      {G_font_h, DRV_FONT_H},             {G_font_first, DRV_FONT_FIRST},     {G_font_count, DRV_FONT_COUNT},
      {G_poly_x, DRV_POLY_X},             {G_poly_y, DRV_POLY_Y},             {G_poly_x2, DRV_POLY_X2},
      {G_poly_y2, DRV_POLY_Y2},           {G_poly_ox, DRV_POLY_OX},           {G_poly_oy, DRV_POLY_OY},
      {G_poly_n, DRV_POLY_N},             {G_pal_slot, DRV_PAL_SLOT},         {G_drv_xlat_tab, DRV_XLAT_TAB},
      {G_drv_use_entry28, DRV_USE_ENTRY28}, {G_drv_yshift, DRV_YSHIFT},       {G_drv_scr_w, DRV_SCR_W},
      {G_drv_scr_h, DRV_SCR_H},           {G_drv_row_ofs, DRV_ROW_OFS},       {G_drv_span_seg, DRV_SPAN_SEG},
      {G_drv_hw_present, DRV_HW_PRESENT},
  };
  for (const layout_table* t : {&layout_lm, &layout_kv}) {
    const uint16_t base = t->var_off[G_drv_text_fg];
    for (const auto& [index, off] : fields) {
      // Without a known offset the subtraction below would mean nothing, so the test stops here.
      ASSERT_TRUE(t->var_known[index]) << t->name << " " << layout_g_names[index];
      EXPECT_EQ(t->var_off[index] - base, off) << t->name << " " << layout_g_names[index];
    }
  }
}

// Entry offsets of the slot table.
constexpr uint16_t ENTRY[50] = {
    0x0000, 0x0E72, 0x0753, 0x0E58, 0x1103, 0x0F67, 0x0FCA, 0x0FD6, 0x10AD, 0x01EE, 0x02B1, 0x0205, 0x064D,
    0x0CD6, 0x0D09, 0x0E04, 0x064C, 0x126D, 0x131C, 0x050E, 0x0C16, 0x103F, 0x1075, 0x1173, 0x1252, 0x01EE,
    0x01EE, 0x0932, 0x01EE, 0x1412, 0x1FCC, 0x2067, 0x2113, 0x2128, 0x0C58, 0x0BC2, 0x0334, 0x0438, 0x064E,
    0x24CF, 0x01EE, 0x01EE, 0x01EE, 0x01EE, 0x01EE, 0x01EE, 0x01EE, 0x01EE, 0x01EE, 0x0000};

// The parameter is a program id. Each run builds its own GfxGame, so nothing carries over between
// programs.
class GfxInitIn : public ::testing::TestWithParam<int> {};

TEST_P(GfxInitIn, BuildsTheVgaDriver) {
  const int id = GetParam();
  GfxGame g({.id = id, .init = false});
  const uint16_t jt = g.var(G_drv_jump_table);
  // The marker shows which slots gfx_init writes. For PROG_KV it fills 40, and slots 40 to 49 must
  // still hold the marker.
  for (uint16_t n = 0; n < 50; ++n) ds_wr32(static_cast<uint16_t>(jt + 4 * n), 0x12345678);
  ASSERT_EQ(gfx_init(8), 8);
  const uint16_t img = far_seg(ds_rd32(g.var(G_gfx_driver_ptr)));
  EXPECT_EQ(ds_rd32(g.var(G_gfx_driver_block)), make_far(img, 0));
  const int slots = id == PROG_KV ? 40 : 50;
  for (uint16_t n = 0; n < 50; ++n) {
    const far_ptr p = ds_rd32(static_cast<uint16_t>(jt + 4 * n));
    if (n >= slots) {
      EXPECT_EQ(p, 0x12345678u) << "slot " << n;
      continue;
    }
    EXPECT_EQ(p, make_far(img, ENTRY[n])) << "slot " << n;
    // A slot must hold the right address and also resolve to the matching function of drv_table,
    // since calls through the table go by that lookup.
    EXPECT_EQ(codeptr_lookup(p), drv_table[n].fn) << "slot " << n;
    // The loaded image carries its own table of entry offsets from DAh on, also four bytes apart.
    EXPECT_EQ(fp_rd16(img, static_cast<uint16_t>(0xDA + 4 * n)), ENTRY[n]);
  }
  EXPECT_EQ(blk16(DRV_PAGE_FRONT), 0xA000);
  EXPECT_EQ(blk16(DRV_PAGE_BACK), 0xA400);
  EXPECT_EQ(blk16(DRV_PAGE_BG), 0xA800);
  EXPECT_EQ(blk16(DRV_PAGE_READ), 0xA000);
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0xA400);
  // A row of 320 pixels takes 80 bytes in each of the four planes, so row 199 starts at 15920. The
  // offsets are relative to the page's segment.
  for (uint16_t y = 0; y < 200; ++y) ASSERT_EQ(blk16(static_cast<uint16_t>(DRV_ROW_OFS + 2 * y)), 80 * y);
  EXPECT_EQ(blk16(DRV_SCR_W), 320);
  EXPECT_EQ(blk16(DRV_SCR_H), 200);
  EXPECT_EQ(blk8(DRV_ADAPTER), 8);
  EXPECT_EQ(blk8(DRV_DAC_FLAG), 1);
  EXPECT_EQ(blk8(DRV_EGA_MODE), 255);
  EXPECT_EQ(lin_rd16(0x4F0), cur_dgroup);
  EXPECT_EQ(fp_rd16(img, 0xD8), g.rec());
  // The block's address as a segment: its offset in the data segment divided by 16 is added to
  // that segment.
  EXPECT_EQ(fp_rd16(img, 0xD6), static_cast<uint16_t>(cur_dgroup + g.rec() / 16));
  for (uint16_t s = 0; s < 2; ++s) {
    // Font slots 0 and 1 both start with the same 8 by 8 glyph table.
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * s)), make_far(0xF000, 0xFA6E));
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_W + s)), 8);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_H + s)), 8);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_FIRST + s)), 0);
    EXPECT_EQ(blk8(static_cast<uint16_t>(DRV_FONT_COUNT + s)), 255);
  }
  EXPECT_EQ(vga_mode(), 0x13);
  // A second gfx_init in the same program: every slot still resolves.
  ASSERT_EQ(gfx_init(8), 8);
  // drv_entry stops the program on a code pointer that is not registered, so this loop also shows
  // that the second image's routines were registered.
  for (int n = 0; n < slots; ++n) EXPECT_NE(drv_entry(n), nullptr);
  gfx_put_pixel(1, 1, 7);
  EXPECT_EQ(gfx_get_pixel(1, 1), 0);  // written to the back page, read from the front
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, GfxInitIn, ::testing::Values(PROG_INTRO, PROG_LM, PROG_KV));

// For these adapters gfx_init returns 0 and clears the adapter byte, yet it still sets the screen
// size, the data segment word at 4F0h and the read and write pages.
TEST(GfxInit, OtherAdaptersInstallNothing) {
  GfxGame g({.init = false});
  // Two distinct values show which page goes where: the read page is taken from the front page and
  // the write page from the back page.
  set_blk16(DRV_PAGE_FRONT, 0xA123);
  set_blk16(DRV_PAGE_BACK, 0xA456);
  const struct {
    uint8_t hw, adapter;
    int w, h;
  } cases[] = {{1, 3, 320, 200}, {1, 12, 320, 350}, {1, 13, 320, 480}, {0, 4, 640, 200}, {0, 0, 320, 200}};
  for (const auto& c : cases) {
    set_blk8(DRV_HW_PRESENT, c.hw);
    // Cleared in every round, so the check below cannot pass on the value left by the round
    // before.
    lin_wr16(0x4F0, 0);
    EXPECT_EQ(gfx_init(c.adapter), 0);
    EXPECT_EQ(blk8(DRV_ADAPTER), 0);
    EXPECT_EQ(blk16(DRV_SCR_W), c.w);
    EXPECT_EQ(blk16(DRV_SCR_H), c.h);
    EXPECT_EQ(lin_rd16(0x4F0), cur_dgroup);
    EXPECT_EQ(blk16(DRV_PAGE_READ), 0xA123);
    EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0xA456);
  }
  // Adapter 9 sets 80-column colour and text mode 3.
  set_blk8(DRV_HW_PRESENT, 1);
  // All bits are set beforehand to show that only the two display bits, 4 and 5, change: they
  // become 10 binary, which turns FFh into EFh.
  lin_wr8(MM_EQUIPMENT, 0xFF);
  // Starting from mode 13h makes the change to mode 3 visible.
  vga_set_mode(0x13);
  EXPECT_EQ(gfx_init(9), 0);
  EXPECT_EQ(lin_rd8(MM_EQUIPMENT), 0xEF);
  EXPECT_EQ(vga_mode(), 3);
}

// The hardware flag governs only the mode set here: with it at 0, adapter 8 still gets its pages
// and DAC flag, and the screen stays in mode 3.
TEST(GfxInit, WithoutVgaHardwareAdapter8InstallsWithoutAModeSet) {
  GfxGame g({.init = false, .hw_present = 0});
  vga_set_mode(3);
  EXPECT_EQ(gfx_init(8), 8);
  EXPECT_EQ(vga_mode(), 3);
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0xA400);
  EXPECT_EQ(blk8(DRV_DAC_FLAG), 1);
}

TEST(GfxInit, ARefusedImageGivesZero) {
  GfxGame g({.init = false});
  // Takes DOS memory in 32 KB blocks until none fits, then in 16-byte blocks to use up the
  // remainder, so that the driver image cannot be allocated.
  while (dos_alloc(0x8000, 0, 0)) {
  }
  while (dos_alloc(16, 0, 0)) {
  }
  EXPECT_EQ(gfx_init(8), 0);
  EXPECT_EQ(blk8(DRV_ADAPTER), 0);
}

TEST(GfxInit, ARefusedSpanBufferLeavesNone) {
  GfxGame g({.init = false});
  const far_ptr old = dos_alloc(16, 0, 0);
  // A nonzero value that is not the start of the allocated block. The 0 found later must therefore
  // have been written by gfx_init.
  set_blk16(DRV_SPAN_SEG, static_cast<uint16_t>(far_seg(old) + 1));
  const uint32_t left = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  // Leaves 24D0h + 16 bytes, enough for the driver image but not for the span buffer as well.
  // gfx_init therefore succeeds without a span buffer.
  ASSERT_TRUE(dos_alloc(left - 0x24D0 - 16, 0, 0));
  EXPECT_EQ(gfx_init(8), 8);
  EXPECT_EQ(blk16(DRV_SPAN_SEG), 0);
  // Span-list users draw nothing.
  set_blk8(DRV_FILL_ON, 1);
  // Fill and draw colours agree, and the picture stays empty: no separate outline appears in place
  // of the missing fill.
  set_blk8(DRV_FILL_COL, 5);
  set_blk8(DRV_DRAW_COL, 5);
  gfx_rect(0, 0, 10, 10);
  const uint16_t xs = g.prog().plant_words({0, 10, 0}), ys = g.prog().plant_words({0, 0, 10});
  gfx_polygon(3, xs, ys);
  EXPECT_EQ(vram_diff(g.model), "");
}

// Each fake entry returns its own number, which tells which registration a lookup found. A new
// registration alone does not reach an entry already in the cache. After a change to another
// program and back, the pointer is resolved again, and the result goes from 1 to 2.
TEST(VidLookup, ResolvesOncePerProgramAndRegistration) {
  catch_fatal_and_exit();
  SynthProgram prog;
  gfx_driver_reset();
  const uint32_t addr = 0x0123'0040;
  codeptr_register(PROG_KV, addr, fake_entry<1>);
  codeptr_register(PROG_LM, addr, fake_entry<3>);
  const far_ptr p = codeptr_far(addr);
  EXPECT_EQ(vid_lookup(p)(nullptr, 0), 1u);
  codeptr_register(PROG_KV, addr, fake_entry<2>);
  EXPECT_EQ(vid_lookup(p)(nullptr, 0), 1u);  // from the cache
  prog_test_set_current(PROG_LM);
  EXPECT_EQ(vid_lookup(p)(nullptr, 0), 3u);
  prog_test_set_current(PROG_KV);
  EXPECT_EQ(vid_lookup(p)(nullptr, 0), 2u);
  EXPECT_EQ(vid_lookup(0), nullptr);
  // Leaves no current program and an empty cache, so the fake entries cannot turn up in a later
  // test.
  prog_test_set_current(0);
  gfx_driver_reset();
}

TEST(GfxState, SaveAndRestoreBringBackAllButTheSecondFillColour) {
  GfxGame g;
  const uint16_t glyphs = g.var(G_font_glyphs);
  // Slots 5 and 6 get different glyph pointers, so the saved font and the one selected before the
  // restore can be told apart.
  ds_wr32(static_cast<uint16_t>(glyphs + 4 * 5), make_far(0x2000, 0x10));
  ds_wr32(static_cast<uint16_t>(glyphs + 4 * 6), make_far(0x2000, 0x20));
  ASSERT_EQ(gfx_font_select(5), 5);
  set_clip(1, 2, 3, 4);
  set_blk8(DRV_STATE_BYTE, 9);
  set_blk8(DRV_TEXT_FG, 11);
  set_blk8(DRV_TEXT_BG, 12);
  set_blk8(DRV_TEXT_FLAGS, 13);
  set_blk8(DRV_DRAW_COL, 14);
  set_blk8(DRV_FILL_COL, 15);
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL2, 3);
  const uint16_t rec = g.prog().plant_words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  gfx_state_save(rec);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + DS_FONT)), 5);
  // The first 34 bytes of the driver block are compared as a whole after the restore, so a field
  // that is not brought back shows up without being named.
  const std::string before = g.game().io().bytes_at(g.rec(), 34);
  set_clip(9, 9, 9, 9);
  clip_off();
  for (uint16_t f : {DRV_TEXT_FG, DRV_TEXT_BG, DRV_TEXT_FLAGS, DRV_DRAW_COL, DRV_FILL_COL, DRV_FILL_ON,
                     DRV_STATE_BYTE})
    set_blk8(f, 0x77);
  // The page segments are overwritten too, since the saved state includes them.
  for (uint16_t f : {DRV_PAGE_BG, DRV_PAGE_BACK, DRV_PAGE_FRONT, DRV_PAGE_READ, DRV_PAGE_WRITE}) set_blk16(f, 0xB000);
  set_blk8(DRV_FILL_COL2, 8);
  ASSERT_EQ(gfx_font_select(6), 6);
  EXPECT_EQ(gfx_state_restore(rec), 5);
  // The second fill colour is not part of the saved state and would still be 8, so it is put back
  // by hand before the comparison.
  set_blk8(DRV_FILL_COL2, 3);
  EXPECT_EQ(g.game().io().bytes_at(g.rec(), 34), before);
  // Argument 0 selects nothing here: the answer is the font in force, which shows that the restore
  // really selected 5 again.
  EXPECT_EQ(gfx_font_select(0), 5);
}

TEST(GfxRestoreText, ActsOncePerInit) {
  GfxGame g({.init = false});
  lin_wr8(MM_EQUIPMENT, 0x20);
  ASSERT_EQ(gfx_init(8), 8);
  // Changes the equipment byte after gfx_init, so the 20h found later must come from the value
  // kept at start-up.
  lin_wr8(MM_EQUIPMENT, 0x00);
  EXPECT_EQ(vga_mode(), 0x13);
  EXPECT_EQ(gfx_restore_text(), 0x20);
  EXPECT_EQ(vga_mode(), 3);
  EXPECT_EQ(lin_rd8(MM_EQUIPMENT) & 0x30, 0x20);
  // The first call used up the saved state. FFh says that nothing was left to restore.
  EXPECT_EQ(gfx_restore_text(), 0xFF);
}

TEST(DrvSet, SelectDrawsWithTheRecordedSlotAndUnselectRestoresTheHook) {
  GfxGame g({.id = PROG_KV});
  probes_reset();
  const uint16_t slot10 = static_cast<uint16_t>(g.var(G_drv_jump_table) + 40);
  const far_ptr plain = ds_rd32(slot10);
  // This must come before the hook is planted, because the recorded slot is what drv_set_select
  // puts back later. Recorded afterwards, it would be the hook itself.
  drv_set_record();
  const far_ptr hook = probe_far(0);
  ds_wr32(slot10, hook);
  // As the recorder's panel does: select and save, draw, restore and unselect.
  const uint16_t state = g.prog().plant(std::string(30, '\0').data(), 30);
  drv_set_select();
  gfx_state_save(state);
  EXPECT_EQ(ds_rd8(0x1D74), 1);
  EXPECT_EQ(ds_rd32(slot10), plain);
  // The recorded span routine draws colour 6 at columns 0 to 3 of row 0 on the back page, and the
  // hook must not see the call.
  drv_call(10, uint16_t{0xA400}, uint16_t{0}, int16_t{0}, int16_t{4}, uint16_t{6}, uint16_t{0}, uint16_t{0});
  EXPECT_EQ(probe_count(0), 0);
  for (int x = 0; x < 4; ++x) model_put(g.model, 0xA400, x, 0, 6, 0);
  EXPECT_EQ(vram_diff(g.model), "");
  // A change made while the recorded slots are selected. Restoring the state must undo it, giving
  // 0 again, before the hook returns.
  set_blk8(DRV_DRAW_COL, 99);
  gfx_state_restore(state);
  drv_set_unselect();
  EXPECT_EQ(blk8(DRV_DRAW_COL), 0);
  EXPECT_EQ(ds_rd8(0x1D74), 0);
  EXPECT_EQ(ds_rd32(slot10), hook);
  // The same call as before now reaches the hook, so its count goes from 0 to 1.
  drv_call(10, uint16_t{0xA400}, uint16_t{0}, int16_t{0}, int16_t{4}, uint16_t{6}, uint16_t{0}, uint16_t{0});
  EXPECT_EQ(probe_count(0), 1);
  probes_reset();
}

// Both indirect routines fetch a far pointer from the program's variables and pass their arguments
// on unchanged and in order. The probes record them as words, so -3 appears as FFFDh.
TEST(GfxIndirect, SpritesThroughTheProgramsPointersAndTheEgaRestore) {
  GfxGame g;
  probes_reset();
  ds_wr32(g.var(G_scn_draw_fn), probe_far(4));
  ds_wr32(g.var(G_rot_fn), probe_far(5));
  gfx_sprite_scn_ind(0x1234, -3, 4, 2);
  gfx_sprite_rotated_ind(0x1234, 1, 2, 3, 4, 5, 6, 7);
  ASSERT_EQ(probe_calls().size(), 2u);
  EXPECT_EQ(probe_calls()[0].args, (std::vector<uint16_t>{0x1234, 0xFFFD, 4, 2}));
  EXPECT_EQ(probe_calls()[1].args, (std::vector<uint16_t>{0x1234, 1, 2, 3, 4, 5, 6, 7}));
  probes_reset();
  EXPECT_EQ(ds_pal_slot(), g.rec() + DRV_PAL_SLOT);
  EXPECT_EQ(ds_font_glyphs(), g.var(G_font_glyphs));
  // Reads a graphics controller register: the index goes to port 3CEh and the value comes from
  // 3CFh.
  auto gc = [](uint8_t i) {
    vga_out(0x3CE, i);
    return vga_in(0x3CF);
  };
  gfx_ega_restore();  // the VGA driver: nothing
  EXPECT_EQ(gc(8), 0xFF);  // as the unchained set-up leaves it
  EXPECT_EQ(gc(5), 0x40);
  // gfx_init left 255 here, for which the call above did nothing. With 16 the registers are
  // written: the mode register goes from 40h to 02h, and the map mask enables all four planes.
  set_blk8(DRV_EGA_MODE, 16);
  gfx_ega_restore();
  EXPECT_EQ(gc(5), 0x02);
  EXPECT_EQ(gc(8), 0xFF);
  vga_out(0x3C4, 2);
  EXPECT_EQ(vga_in(0x3C5), 0x0F);
}

// The planted address has no registered routine. drv_entry ends in a fatal message that names it
// as segment and offset, instead of returning a null pointer.
TEST(DrvEntry, AnUnknownSlotStops) {
  GfxGame g;
  ds_wr32(static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * 3), make_far(0x7777, 0x10));
  EXPECT_NE(fatal_message([] { drv_entry(3); }).find("unregistered code pointer 7777:0010"), std::string::npos);
}

}  // namespace

}  // namespace test_gfx_gfx_driver
