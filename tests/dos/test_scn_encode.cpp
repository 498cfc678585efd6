// The SCN sprite encoder: the bytes of worked frames, round trips through
// the kit's own SCN reader, the larger block when the SCN form outgrows the
// raw rows, and the sets it leaves alone.
#include <gtest/gtest.h>

#include <random>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/res_bitmap.h"
#include "dos/scn_encode.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_scn.h"

namespace test_dos_scn_encode {

namespace {

using namespace kit;
using Bytes = std::vector<uint8_t>;

struct ScnEncode : ::testing::Test {
  BitmapGame g;
  void SetUp() override {
    ds_wr16(layout_var(G_scn_run_min), 3);
    set_blk8(DRV_DAC_FLAG, 1);
  }
  static uint16_t frame(uint16_t set, int i) { return frame_of(set, i); }
  static int16_t type(uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + 4))); }
  // Paragraphs of the DOS block that begins at the frame's pixel pointer.
  static uint16_t block_paras(uint16_t f) {
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(f + 2)), 0) << "the frame does not begin its block";
    return lin_rd16(seg_lin(static_cast<uint16_t>(ds_rd16(f) - 1), 0) + MCB_SIZE);
  }
  // Encodes one frame and returns its SCN bytes (n of them).
  Bytes encode_one(const Picture& p, uint32_t n) {
    const uint16_t set = plant_raw_set({p});
    bmp_to_scn(set, 16);
    EXPECT_EQ(type(frame(set, 0)), -2);
    return frame_bytes(frame(set, 0), n);
  }
};

TEST_F(ScnEncode, WorkedFramesGiveTheirBytes) {
  const Bytes rows = {0, 5, 5, 0, 0, 0, 0, 7};
  EXPECT_EQ(encode_one({4, 2, rows}, 9), (Bytes{0x05, 0x41, 0xC2, 0x00, 0x00, 0xC1, 0x20, 0x00, 0x40}));
  EXPECT_EQ(encode_one(picture(3, 2, [](int, int) { return 0; }), 4), (Bytes{0xFF, 0x00, 0x00, 0x40}));
  // 130 transparent columns, then one pixel.
  EXPECT_EQ(encode_one(picture(131, 1, [](int x, int) { return x == 130 ? 9 : 0; }), 8),
            (Bytes{0x09, 0x7F, 0x7F, 0x44, 0xC1, 0x00, 0x00, 0x40}));
  // A run of 200: three codes of 63, then 11.
  EXPECT_EQ(encode_one(picture(200, 1, [](int, int) { return 7; }), 11),
            (Bytes{0x07, 0xBF, 0x00, 0xBF, 0x00, 0xBF, 0x00, 0x8B, 0x00, 0x00, 0x40}));
  // The minimum run length is read when the encoder runs.
  ds_wr16(layout_var(G_scn_run_min), 2);
  EXPECT_EQ(encode_one({4, 1, {0, 5, 5, 0}}, 6), (Bytes{0x05, 0x41, 0x82, 0x00, 0x00, 0x40}));
}

TEST_F(ScnEncode, WithoutTheDacFlagTheOffsetIsOne) {
  set_blk8(DRV_DAC_FLAG, 0);
  EXPECT_EQ(encode_one({3, 1, {2, 3, 4}}, 6), (Bytes{0x01, 0xC3, 0x12, 0x30, 0x00, 0x40}));
  // Values are taken modulo 16 above the offset.
  EXPECT_EQ(encode_one({1, 1, {0x13}}, 5), (Bytes{0x01, 0xC1, 0x20, 0x00, 0x40}));
}

TEST_F(ScnEncode, RowStepsBeyond63CarryAHighPart) {
  // Row 0 ends at column 200; row 1's pixel lies at column 3: back 197 = 5 + 64 x 3.
  const Picture p = picture(200, 2, [](int x, int y) { return (y == 0 && x == 199) || (y == 1 && x == 3) ? 4 : 0; });
  EXPECT_EQ(encode_one(p, 13), (Bytes{0x04, 0x7F, 0x7F, 0x7F, 0x4A, 0xC1, 0x00, 0x05, 0x03, 0xC1, 0x00, 0x00, 0x40}));
  // Back 297 = 41 + 64 x 4 and back 511 = 63 + 64 x 7: the widest high parts.
  const Picture back297 = picture(300, 2, [](int x, int y) { return (y == 0 && x == 299) || (y == 1 && x == 3) ? 4 : 0; });
  EXPECT_EQ(encode_one(back297, 14),
            (Bytes{0x04, 0x7F, 0x7F, 0x7F, 0x7F, 0x6F, 0xC1, 0x00, 0x29, 0x04, 0xC1, 0x00, 0x00, 0x40}));
  const Picture back511 = picture(511, 2, [](int x, int y) { return (y == 0 && x == 510) || (y == 1 && x == 0) ? 4 : 0; });
  EXPECT_EQ(encode_one(back511, 18), (Bytes{0x04, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x46, 0xC1, 0x00, 0x3F,
                                            0x07, 0xC1, 0x00, 0x00, 0x40}));
}

// Random frames of a set, each with values within 16 of its smallest, and
// frames of alternating transparent and coloured pixels, come back from the
// kit's reader pixel for pixel; the SCN data begins the block that bmp_free
// releases.
TEST_F(ScnEncode, RoundTripsThroughTheKitsReader) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    std::vector<Picture> frames;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
      const int w = 1 + static_cast<int>(rng() % (round < 6 ? 40 : 320));
      const int h = 1 + static_cast<int>(rng() % 12);
      const auto base = static_cast<uint8_t>(1 + rng() % 200);
      const int kind = static_cast<int>(rng() % 3);
      frames.push_back(picture(w, h, [&](int x, int y) -> uint8_t {
        if (kind == 0) return (x + y) % 2 ? 0 : static_cast<uint8_t>(base + (x % 16));
        if (kind == 1) return rng() % 3 == 0 ? 0 : static_cast<uint8_t>(base + rng() % 16);
        return x < w / 2 ? base : static_cast<uint8_t>(rng() % 4 ? 0 : base + 15);  // long runs
      }));
    }
    const uint16_t set = plant_raw_set(frames);
    bmp_to_scn(set, 16);
    for (int i = 0; i < n; ++i) {
      const uint16_t f = frame(set, i);
      ASSERT_EQ(type(f), -2) << round << "/" << i;
      const ScnPicture pic = scn_decode(frame_bytes(f, 0x8000), frames[i].w, frames[i].h);
      EXPECT_TRUE(pic.ended);
      EXPECT_FALSE(pic.outside);
      EXPECT_EQ(pic.pixels, frames[i].px) << "round " << round << " frame " << i;
    }
    // The block holds what the SCN data takes, rounded to paragraphs.
    EXPECT_EQ(block_paras(frame(set, 0)), ds_rd16(layout_var(G_scn_size_par)));
    const uint32_t before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
    bmp_free(set);
    EXPECT_GE(dos_alloc(DOS_ALLOC_QUERY, 0, 0), before);
  }
}

// Alternating pixels take 3 bytes per 2: the SCN form is larger than the
// raw rows. The frames still come back whole, from a larger block that
// replaced the set's own.
TEST_F(ScnEncode, ALargerFormMovesToANewBlock) {
  const Picture alt = picture(64, 8, [](int x, int) { return x % 2 ? 0 : 3; });
  const Picture next = picture(16, 2, [](int x, int y) { return static_cast<uint8_t>(1 + (x + y) % 16); });
  const uint16_t set = plant_raw_set({alt, next});
  const uint16_t old_seg = ds_rd16(frame(set, 0));
  bmp_to_scn(set, 16);
  EXPECT_NE(ds_rd16(frame(set, 0)), old_seg);
  const uint16_t paras = block_paras(frame(set, 0));
  EXPECT_GT(uint32_t{paras} * 16, uint32_t{64 * 8 + 16 * 2});
  EXPECT_EQ(scn_decode(frame_bytes(frame(set, 0), 0x1000), 64, 8).pixels, alt.px);
  EXPECT_EQ(scn_decode(frame_bytes(frame(set, 1), 0x1000), 16, 2).pixels, next.px);
  // The old block went back to the arena.
  EXPECT_EQ(lin_rd16(seg_lin(static_cast<uint16_t>(old_seg - 1), 0) + MCB_OWNER), 0);
}

TEST_F(ScnEncode, SetsItCannotConvertStayAsTheyWere) {
  struct Case {
    const char* what;
    std::vector<Picture> frames;
    bool fill_memory;
  };
  const Picture alt = picture(64, 8, [](int x, int) { return x % 2 ? 0 : 3; });
  const Case cases[] = {
      {"a frame 512 wide", {picture(8, 1, [](int, int) { return 1; }), picture(512, 1, [](int x, int) { return x % 7; })},
       false},
      {"no memory for the larger block", {alt}, true},
  };
  for (const Case& c : cases) {
    const uint16_t set = plant_raw_set(c.frames);
    std::vector<far_ptr> held;
    if (c.fill_memory)
      while (const uint32_t n = dos_alloc(DOS_ALLOC_QUERY, 0, 0)) held.push_back(dos_alloc(n, 0, 0));
    bmp_to_scn(set, 16);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const uint16_t f = frame(set, static_cast<int>(i));
      EXPECT_EQ(type(f), 0) << c.what;
      EXPECT_EQ(frame_bytes(f, static_cast<uint32_t>(c.frames[i].px.size())), c.frames[i].px) << c.what;
    }
    for (far_ptr p : held) dos_free(p);
  }
}

TEST_F(ScnEncode, RunsLongerThan255AreCountedIn8Bits) {
  // 300 equal values: a run of 44 (300 mod 256), one literal value, a run of 255.
  const Picture p = picture(300, 1, [](int, int) { return 6; });
  const Bytes got = encode_one(p, 17);
  EXPECT_EQ(got, (Bytes{0x06, 0xAC, 0x00, 0xC1, 0x00, 0xBF, 0x00, 0xBF, 0x00, 0xBF, 0x00, 0xBF, 0x00, 0x83, 0x00,
                        0x00, 0x40}));
  EXPECT_EQ(scn_decode(got, 300, 1).pixels, p.px);
}

}  // namespace

}  // namespace test_dos_scn_encode
