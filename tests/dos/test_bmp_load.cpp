// The BMP, SCR and tile map loaders against files the kit writes: one
// resource per form and type word, the plane merges, the bands of a
// screen, and bad input that fails a load with nothing left behind.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "dos/res_bitmap.h"
#include "dos/res_screen.h"
#include "dos/res_screen_test.h"
#include "dos/vqt_unpack.h"
#include "gfx/gfx_driver.h"
#include "gfx/vqt.h"
#include "kit/kit.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_scn.h"
#include "kit/kit_vqt.h"
#include "kit/kit_vqt_prog.h"

namespace test_dos_bmp_load {

namespace {

using namespace kit;

// The tests write resource files into the kit's game, load them through the bitmap, screen and
// tile map loaders, and compare the frame records, pixel bytes or video memory with what the kit
// computes for the same input. SetUp installs the VQT decoder first and only then notes the free
// DOS memory and the near heap's break, so whatever the decoder keeps is part of the baseline. A
// test frees its sets and its own blocks before it calls expect_clean, which holds memory and
// chunk slots against that baseline. Zero from a bitmap load means failure, so each set is checked
// before its frames are read.
struct BmpLoad : ::testing::Test {
  GfxGame g;
  uint32_t dos_before = 0;
  uint16_t brk_before = 0;
  void SetUp() override {
    vqt_install();
    dos_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
    brk_before = ds_rd16(HEAP_BRK_OFF);
  }
  // The row room outlives the load that uses it. Putting it back here also covers a test that an
  // ASSERT ends early; the tile map test relies on finding it unset.
  void TearDown() override { mtx_test_set_row_room(0); }
  uint16_t file(const std::string& name, const Bytes& b) {
    g.game().put_file(name, b);
    return g.str(name);
  }
  // Counts the four chunk slot records, 67 bytes apart, whose first word is not zero; the last one
  // starts at byte 201.
  int open_slots() const {
    int n = 0;
    for (int i = 0; i < 4; ++i) n += ds_rd16(static_cast<uint16_t>(g.var(G_chunk_slots) + 67 * i)) != 0;
    return n;
  }
  uint16_t fr(uint16_t set, int i) const { return frame_of(set, i); }
  // A frame record as these tests read it: the pixel pointer in the words at 0 and 2, the type
  // word at 4, the width at 6 and the height at 8.
  int16_t type(uint16_t set, int i) const { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(fr(set, i) + 4))); }
  far_ptr pix(uint16_t set, int i) const {
    return make_far(ds_rd16(fr(set, i)), ds_rd16(static_cast<uint16_t>(fr(set, i) + 2)));
  }
  // Call it only when nothing loaded is still held: a live set or a block the test took itself
  // counts as a difference.
  void expect_clean() {
    EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_before);
    EXPECT_EQ(ds_rd16(HEAP_BRK_OFF), brk_before);
    EXPECT_EQ(open_slots(), 0);
  }
};

TEST_F(BmpLoad, ScnFramesPointIntoTheChunk) {
  const std::vector<Bytes> coded = {{1, 2, 3}, {4, 5, 6, 7, 8}, {9}};
  const uint16_t set = bmp_load(file("A.BMP", bmp_scn_file({{4, 2}, {3, 3}, {1, 1}}, coded)));
  ASSERT_NE(set, 0);
  EXPECT_EQ(bmp_count(set), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(type(set, i), BMP_TYPE_SCN);
    // The pointers come back normalised, with an offset below 16, so a frame can be read on from
    // its start without the offset wrapping.
    EXPECT_LT(far_off(pix(set, i)), 16);
    EXPECT_EQ(ChunkGame::far_bytes(pix(set, i), static_cast<uint32_t>(coded[static_cast<size_t>(i)].size())),
              coded[static_cast<size_t>(i)]);
  }
  // The coded frames stay packed, one behind the other: the first is 3 bytes long, so the second
  // starts 3 bytes after it.
  EXPECT_EQ(far_lin(pix(set, 1)), far_lin(pix(set, 0)) + 3);
  // Checked before bmp_free: the file's slot has to be closed by the load itself, even while the
  // frames are in use.
  EXPECT_EQ(open_slots(), 0);
  bmp_free(set);
  expect_clean();
}

TEST_F(BmpLoad, VqtFramesKeptOrUnpacked) {
  const std::vector<Size> sizes = {{13, 7}, {32, 20}, {5, 5}};
  std::vector<VqtTree> trees;
  std::vector<Bytes> coded;
  for (size_t i = 0; i < sizes.size(); ++i) {
    trees.push_back(vqt_random_tree(sizes[i].first, sizes[i].second, static_cast<uint32_t>(40 + i)));
    coded.push_back(vqt_encode(trees.back(), sizes[i].first, sizes[i].second));
  }
  const uint16_t kept = bmp_load(file("K.BMP", bmp_vqt_file(sizes, coded, true)));
  ASSERT_NE(kept, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(type(kept, i), BMP_TYPE_VQT);
    EXPECT_EQ(ChunkGame::far_bytes(pix(kept, i), 4), Bytes(coded[static_cast<size_t>(i)].begin(),
                                                            coded[static_cast<size_t>(i)].begin() + 4));
  }
  bmp_free(kept);
  expect_clean();
  const uint16_t set = bmp_load(file("U.BMP", bmp_vqt_file(sizes, coded, false)));
  ASSERT_NE(set, 0);
  // Unpacked frames lie end to end in one run. The sizes 13x7, 32x20 and 5x5 put the second frame
  // 91 bytes and the third 731 bytes after the first.
  uint32_t at = far_lin(pix(set, 0));
  for (int i = 0; i < 3; ++i) {
    const auto [w, h] = sizes[static_cast<size_t>(i)];
    EXPECT_EQ(type(set, i), BMP_TYPE_UNPACKED);
    EXPECT_EQ(far_lin(pix(set, i)), at);
    EXPECT_EQ(ChunkGame::far_bytes(pix(set, i), static_cast<uint32_t>(w * h)), vqt_picture(trees[static_cast<size_t>(i)], w, h))
        << i;
    at += static_cast<uint32_t>(w * h);
  }
  bmp_free(set);
  expect_clean();
}

TEST_F(BmpLoad, VqtUnpackingSlidesThroughASmallBuffer) {
  // Memory taken until the chunk no longer fits beside the pixels.
  std::vector<Size> sizes;
  std::vector<VqtTree> trees;
  std::vector<Bytes> coded;
  size_t total = 0, pixels = 0;
  for (uint32_t i = 0; i < 6; ++i) {
    sizes.push_back({40, 30});
    trees.push_back(vqt_random_tree(40, 30, 70 + i, 3));
    coded.push_back(vqt_encode(trees.back(), 40, 30));
    total += coded.back().size();
    pixels += 1200;
  }
  const uint16_t name = file("S.BMP", bmp_vqt_file(sizes, coded, false));
  const uint32_t free_now = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  // Leaves room for the 7200 pixel bytes, half of the coded bytes and 64 more, so the loader
  // cannot hold the whole chunk next to the finished pixels.
  const far_ptr hog = dos_alloc(free_now - static_cast<uint32_t>(pixels + total / 2 + 64), 0, 0);
  ASSERT_NE(hog, 0u);
  const uint16_t set = bmp_load(name);
  ASSERT_NE(set, 0);
  // All six pictures are compared, because pixels written over coded bytes not yet read would
  // spoil a later frame and not the one being written.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ChunkGame::far_bytes(pix(set, i), 1200), vqt_picture(trees[static_cast<size_t>(i)], 40, 30)) << i;
  bmp_free(set);
  dos_free(hog);
  expect_clean();
}

TEST_F(BmpLoad, PlanesMergeTheHighParts) {
  set_blk8(DRV_DAC_FLAG, 1);
  const std::vector<Size> sizes = {{6, 4}, {10, 3}};
  // One run of pixels serves both frames: 6x4 = 24 bytes, then 10x3 = 30.
  Bytes px(54);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
  struct Case {
    HiPlane hi;
    uint8_t mask;
  };
  // The mask says which bits survive: four without a high plane, all eight with the VGA one, one
  // extra bit with the AMG one. Pixel 2 is 2 * 37 + 11 = 55h and loads as 05h, 55h or 15h.
  for (const Case c : {Case{HiPlane::None, 0x0F}, Case{HiPlane::Vga, 0xFF}, Case{HiPlane::Amg, 0x1F}})
    for (uint8_t method = 0; method < 3; ++method) {
      const uint16_t set = bmp_load(file("P.BMP", bmp_plane_file(sizes, px, c.hi, method)));
      ASSERT_NE(set, 0);
      Bytes want(px);
      for (uint8_t& v : want) v &= c.mask;
      EXPECT_EQ(type(set, 0), 0);
      EXPECT_EQ(ChunkGame::far_bytes(pix(set, 0), 24), Bytes(want.begin(), want.begin() + 24));
      EXPECT_EQ(ChunkGame::far_bytes(pix(set, 1), 30), Bytes(want.begin() + 24, want.end()));
      // The scratch lent to the unpacker has to be withdrawn by the end of the load, or the
      // pointer would outlive the block it names.
      EXPECT_EQ(ds_rd32(g.var(G_pk_shared_scratch)), 0u);
      bmp_free(set);
      expect_clean();
    }
  // Without the DAC flag only the low nibbles.
  set_blk8(DRV_DAC_FLAG, 0);
  const uint16_t set = bmp_load(file("P.BMP", bmp_plane_file(sizes, px, HiPlane::Vga)));
  ASSERT_NE(set, 0);
  EXPECT_EQ(ChunkGame::far_bytes(pix(set, 0), 1), Bytes{static_cast<uint8_t>(px[0] & 0x0F)});
  bmp_free(set);
}

TEST_F(BmpLoad, FlightProgramTakesOneSizeForEveryFrame) {
  Bytes px(3 * 8);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i & 0x0F);
  // The size chunk counts three frames but gives a single size, 4x2. The loader has to repeat it
  // in each record, so the checks read the last one, whose pixels are bytes 16 to 23 of the 24.
  const Bytes f = bmp_file({chunk_leaf("INF:", bmp_inf_one(3, {4, 2})), chunk_leaf("BIN:", packed(nibble_plane(px, false), 0))});
  const uint16_t set = bmp_load(file("O.BMP", f));
  ASSERT_NE(set, 0);
  EXPECT_EQ(bmp_count(set), 3);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(fr(set, 2) + 6)), 4);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(fr(set, 2) + 8)), 2);
  EXPECT_EQ(ChunkGame::far_bytes(pix(set, 2), 8), Bytes(px.begin() + 16, px.end()));
  bmp_free(set);
  expect_clean();
}

TEST_F(BmpLoad, MarkersAfterTheFrames) {
  const uint16_t set = bmp_load(file("C.BMP", bmp_scn_file({{2, 2}}, {{1, 2}}, false, true)));
  ASSERT_NE(set, 0);
  EXPECT_EQ(type(set, 0), BMP_TYPE_OPAQUE);
  bmp_free(set);
  // Frames marked for run-length coding come back as SCN frames that paint
  // the unpacked pixels.
  const uint16_t rle = bmp_load(file("R.BMP", bmp_vqt_file({{4, 4}}, {vqt_encode(vqt_flat(3), 4, 4)}, false, true)));
  ASSERT_NE(rle, 0);
  EXPECT_EQ(type(rle, 0), BMP_TYPE_SCN);
  // The 64 bytes are only a bound for the read, not the frame's length; the ended flag shows that
  // the stream closes itself within them.
  const ScnPicture pic = scn_decode(frame_bytes(fr(rle, 0), 64), 4, 4);
  EXPECT_TRUE(pic.ended);
  EXPECT_EQ(pic.pixels, std::vector<uint8_t>(16, 3));
  bmp_free(rle);
  expect_clean();
}

TEST_F(BmpLoad, BadInputFailsWithNothingLeft) {
  auto inf = [](const Bytes& b) { return chunk_leaf("INF:", b); };
  const Bytes body = {1, 2, 3, 4, 5, 6};
  // Each file breaks one rule. There must be an offset for each frame, the first must be 0, and
  // each must lie inside the chunk: the body has 6 bytes, so offset 6 is already past it. The
  // short INF counts two frames but holds one word after the count. A frame of 300x300 needs 90000
  // bytes, more than a 16-bit size can hold.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"no OFF", bmp_file({inf(bmp_inf({{2, 1}})), chunk_leaf("SCN:", body)})},
      {"short OFF", bmp_file({inf(bmp_inf({{2, 1}, {2, 1}})), chunk_leaf("SCN:", body), chunk_leaf("OFF:", bmp_off({0}))})},
      {"offset past the chunk", bmp_file({inf(bmp_inf({{2, 1}, {2, 1}})), chunk_leaf("SCN:", body), chunk_leaf("OFF:", bmp_off({0, 6}))})},
      {"first offset elsewhere", bmp_file({inf(bmp_inf({{2, 1}})), chunk_leaf("SCN:", body), chunk_leaf("OFF:", bmp_off({16}))})},
      {"no frames", bmp_file({inf(bmp_inf({})), chunk_leaf("SCN:", body), chunk_leaf("OFF:", bmp_off({}))})},
      {"frame too large", bmp_file({inf(bmp_inf({{300, 300}})), chunk_leaf("SCN:", body), chunk_leaf("OFF:", bmp_off({0}))})},
      {"short INF", bmp_file({inf({2, 0, 5, 0}), chunk_leaf("SCN:", body), chunk_leaf("OFF:", bmp_off({0, 1}))})},
      {"no VQT", bmp_file({inf(bmp_inf({{2, 1}})), chunk_leaf("OFF:", bmp_off({0}))})},
      {"no BIN", bmp_file({inf(bmp_inf({{2, 1}}))})},
      {"no INF", bmp_file({chunk_leaf("BIN:", packed({1}, 0))})},
      {"planes too large", bmp_file({inf(bmp_inf({{0x7FFF, 2}})), chunk_leaf("BIN:", packed({1}, 0))})},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_EQ(bmp_load(file("B.BMP", bytes)), 0) << what;
    // Run after each case, since a failed load returns no set that a caller could free.
    expect_clean();
  }
  EXPECT_EQ(bmp_load(g.str("NONE.BMP")), 0);
}

TEST_F(BmpLoad, ScreenPictureFromVqt) {
  const VqtTree t = vqt_random_tree(320, 200, 3, 6);
  // The page is noted before the load, and the model is painted on that same page; vram_diff then
  // compares the model with video memory, an empty text meaning no difference.
  const uint16_t page = blk16(DRV_PAGE_WRITE);
  scr_load(file("A.SCR", scr_vqt_file(vqt_encode(t, 320, 200))));
  const std::vector<uint8_t> pic = vqt_picture(t, 320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) model_put(g.model, page, x, y, pic[static_cast<size_t>(y * 320 + x)], 0);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(ds_rd16(g.var(G_vqt_busy)), 0);
  expect_clean();
  // A busy decoder skips the picture.
  ASSERT_NE(vqt_begin(0), 0);
  // The model is left as it was: had this flat picture been drawn, video memory would now differ
  // from it.
  scr_load(file("B.SCR", scr_vqt_file(vqt_encode(vqt_flat(1), 320, 200))));
  EXPECT_EQ(vram_diff(g.model), "");
  vqt_end();
}

TEST_F(BmpLoad, ScreenPlanesInBands) {
  set_blk8(DRV_DAC_FLAG, 1);
  const uint16_t page = blk16(DRV_PAGE_WRITE);
  Bytes px(320 * 200);
  // The added row number keeps rows apart: 320 * 7 alone would repeat the values every four rows,
  // but with it each row starts 193 further on (mod 256), so no two of the 200 rows begin alike.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7 + i / 320) % 256);
  struct Case {
    HiPlane hi;
    uint8_t mask;
    int16_t result;
  };
  // The driver's 4-bit writes recorded by a probe in slot 17.
  const uint16_t slot17 = static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * 17);
  const far_ptr real17 = ds_rd32(slot17);
  ds_wr32(slot17, probe_far(0));
  for (const Case c : {Case{HiPlane::None, 0x0F, SCR_LOW_NIBBLES}, Case{HiPlane::Vga, 0xFF, SCR_WITH_VGA},
                       Case{HiPlane::Amg, 0x1F, SCR_WITH_AMG}}) {
    probes_reset();
    // The probe notes the call and passes it on to the real routine, so the picture still reaches
    // video memory. The first two words are joined, low word first, into the one 32-bit argument.
    probe_action(0, [&] {
      const ProbeCall& p = probe_calls().back();
      codeptr_call(real17, p.args[0] | uint32_t{p.args[1]} << 16, p.args[2], p.args[3], p.args[4], p.args[5]);
    });
    EXPECT_EQ(scr_load_planes(file("P.SCR", scr_plane_file(320, 200, px, c.hi, 2))), c.result);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        model_put(g.model, page, x, y, static_cast<uint8_t>(px[static_cast<size_t>(y * 320 + x)] & c.mask), 0);
    EXPECT_EQ(vram_diff(g.model), "");
    // The 200 rows come in two bands: 128 rows from row 0, then the remaining 72 from row 128.
    // Argument 3 is the first row and argument 5 the number of rows.
    ASSERT_EQ(probe_calls().size(), 2u);
    EXPECT_EQ(probe_calls()[0].args[3], 0);
    EXPECT_EQ(probe_calls()[0].args[5], 128);
    EXPECT_EQ(probe_calls()[1].args[3], 128);
    EXPECT_EQ(probe_calls()[1].args[5], 72);
    expect_clean();
  }
  probes_reset();
  // The real routine goes back in before the loads below, whose result is again judged by video
  // memory.
  ds_wr32(slot17, real17);
  // A smaller picture with its size chunk; a missing BIN: fails.
  Bytes small(16 * 6, 0x0A);
  EXPECT_EQ(scr_load_planes(file("D.SCR", scr_plane_file(16, 6, small, HiPlane::None))), SCR_LOW_NIBBLES);
  // Only the 16x6 corner is repainted in the model, so the rest of the screen must still show the
  // last picture of the loop.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) model_put(g.model, page, x, y, 0x0A, 0);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(scr_load_planes(file("E.SCR", scr_file({}))), SCR_FAILED);
  expect_clean();
}

TEST_F(BmpLoad, TileMapColumnByColumn) {
  const uint16_t name = file("T.BMP", bmp_file({chunk_leaf("INF:", bmp_inf({{8, 4}, {8, 4}})),
                                                chunk_leaf("SCN:", Bytes{1, 2}), chunk_leaf("OFF:", bmp_off({0, 1})),
                                                chunk_leaf("MTX:", bmp_mtx({{1, 3, 5}, {2, 4, 6}}))}));
  // With no row room set, the load stops the game with a message instead of returning a failure;
  // room for 4 rows is then enough for the 2 of this map.
  EXPECT_EQ(fatal_message([&] { bmp_mtx_load(name); }), MTX_MSG_ROOM);
  mtx_test_set_row_room(4);
  ASSERT_EQ(bmp_mtx_load(name), 1);
  EXPECT_EQ(ds_rd16(g.var(G_mtx_ncols)), 3);
  EXPECT_EQ(ds_rd16(g.var(G_mtx_nrows)), 2);
  // The row table holds one near pointer per row, each to that row's cells as words. Row 1, column
  // 2 is 1 + 1 + 2 * 2 = 6, the last value of the map.
  const uint16_t rows = g.var(G_mtx_rows);
  for (uint16_t r = 0; r < 2; ++r)
    for (uint16_t c = 0; c < 3; ++c)
      EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(rows + 2 * r)) + 2 * c)), 1 + r + 2 * c);
  EXPECT_EQ(ds_rd16(g.var(G_mtx_tw)), 8);
  // The limits are the screen less one tile: 320 - 8 and 200 - 4.
  EXPECT_EQ(ds_rd16(g.var(G_mtx_lim_x)), 312);
  EXPECT_EQ(ds_rd16(g.var(G_mtx_lim_y)), 196);
  const uint16_t offs = ds_rd16(g.var(G_mtx_offsets));
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(offs + 2)), 2 * 4);  // VGA: 2k x tile height
  // Only the slots are checked here, as the map is still loaded and holds its memory.
  EXPECT_EQ(open_slots(), 0);
}

TEST(AmigaToNibbles, ExpandsInPlace) {
  GfxGame g;
  const far_ptr b = dos_alloc(16, 0, 0);
  lin_wr8(far_lin(b), 0b10010110);
  lin_wr8(far_lin(b) + 1, 0xFF);
  // Each bit becomes a nibble, high bit first, so 2 bytes grow to 8 in the same block. The output
  // of byte 0 covers bytes 0 to 3, so byte 1 has to be read before that is written.
  amiga_to_nibbles(b, b, 2);
  EXPECT_EQ(ChunkGame::far_bytes(b, 8), (Bytes{0x10, 0x01, 0x01, 0x10, 0x11, 0x11, 0x11, 0x11}));
}

TEST_F(BmpLoad, LentScratchBoundsTheLzwDecodeStack) {
  // BIN: codes whose chain loops on itself (code 258 its own prefix): the
  // decode stack fills up. The plane loader lends its scratch from the near
  // heap, where the stream's own record follows it; the stack stops inside
  // the lent block, and the load ends with the heap as it was.
  const Bytes codes = lzw_pack_codes({0x11, 258, 0x12, 258, 0x13});
  // The stream announces 128 bytes, which is 16x16 pixels at two to a byte, but its codes break
  // off in the loop.
  const Bytes bmp = bmp_file({chunk_leaf("INF:", bmp_inf({{16, 16}})),
                              chunk_leaf("BIN:", packed_body(PK_LZW, 128, codes))});
  const uint16_t set = bmp_load_planes(file("L.BMP", bmp));
  // A stream that goes bad midway does not fail the load, so the set exists and has to be freed;
  // only the eight pixels decoded before that point are compared.
  ASSERT_NE(set, 0);
  EXPECT_EQ(ds_rd32(g.var(G_pk_shared_scratch)), 0u);
  // The pixels of the bytes that came: 11h, 11h, 11h, 12h as nibble pairs.
  EXPECT_EQ(ChunkGame::far_bytes(pix(set, 0), 8), (Bytes{1, 1, 1, 1, 1, 1, 1, 2}));
  bmp_free(set);
  expect_clean();
}

}  // namespace

}  // namespace test_dos_bmp_load
