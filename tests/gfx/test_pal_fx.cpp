// The flight program's palette effects: the block and its records, the
// level moves, the delta table, the rebuilt work palette and its queued
// upload; the frame presentation's upload after the flip; the cockpit
// palettes; and the recorder banner's fade.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "dos/kv_memory.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/pal.h"
#include "gfx/pal_fx.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_pal_fx.h"
#include "kit/kit_synth.h"

namespace test_gfx_pal_fx {

namespace {

using namespace kit;

constexpr uint16_t N = 13;
constexpr uint16_t BLOCK_BYTES = N * 37 + 940;
constexpr std::array<uint16_t, 3> PENDING = {0x069F, 0x06A1, 0x06A3};

int16_t i16_at(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
Rgb6 rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

struct PalFx : ::testing::Test {
  SynthFlight f;
  far_ptr base = 0;
  uint16_t blk = 0;
  void SetUp() override {
    base = pal_block([](int i) { return i < 16 ? rgb(0, 0, 0) : rgb(static_cast<uint8_t>(i % 64), 20, 40); });
    blk = pal_fx_create(N, base);
  }
  uint16_t rec(uint16_t i) const { return static_cast<uint16_t>(blk + 903 + 37 * i); }
  uint16_t work(int colour) const { return static_cast<uint16_t>(blk + 8 + 3 * colour); }
  Rgb6 work_rgb(int colour) const {
    return {ds_rd8(work(colour)), ds_rd8(static_cast<uint16_t>(work(colour) + 1)),
            ds_rd8(static_cast<uint16_t>(work(colour) + 2))};
  }
  // Adds e as record i and sets its enable byte and level as e gives them.
  void add(uint16_t i, const PalEffect& e) {
    ASSERT_EQ(pal_fx_add(f.plant(palette_effect_bytes(e)), i), 1);
    ds_wr8(static_cast<uint16_t>(rec(i) + 34), e.enabled);
    ds_wr16(static_cast<uint16_t>(rec(i) + 35), static_cast<uint16_t>(e.level));
  }
  static void clear_pending() {
    for (const uint16_t w : PENDING) ds_wr16(w, 0);
  }
  bool queued() const {
    return ds_rd16(0x069F) == blk + 8 && ds_rd16(0x06A1) == 0 && ds_rd16(0x06A3) == 256;
  }
};

TEST_F(PalFx, CreateAddSetAndLevelOnTheBlock) {
  EXPECT_EQ(ds_rd16(0x5BD8), blk);
  EXPECT_EQ(ds_rd16(blk), N);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(blk + 2)), 0);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(blk + 4)), base);
  EXPECT_EQ(arena_alloc(0), blk + BLOCK_BYTES + 1);  // the whole block taken, rounded up to even
  for (uint16_t k = 8; k < BLOCK_BYTES; ++k) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(blk + k)), 0) << k;

  PalEffect e;
  e.ranges = {{1, 2}};
  e.rgb = {9, 8, 7};
  e.target = 0x2000;
  e.rise = 5;
  e.fall = 6;
  e.enabled = 1;
  e.level = 0x1234;
  const Bytes desc = palette_effect_bytes(e);
  const uint16_t at = f.plant(desc);
  // Index at the capacity: refused, nothing written anywhere.
  const DsCanary before;
  EXPECT_EQ(pal_fx_add(at, N), 0);
  EXPECT_TRUE(before.changed().empty());

  EXPECT_EQ(pal_fx_add(at, 4), 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(blk + 2)), 5);
  for (uint16_t k = 0; k < 34; ++k) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec(4) + k)), desc[k]) << k;
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec(4) + 34)), 0);  // added disabled at level 0
  EXPECT_EQ(pal_fx_level(4), 0);
  EXPECT_EQ(pal_fx_add(at, 1), 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(blk + 2)), 5);  // used only rises

  struct Case {
    uint8_t enable;
    int16_t target;
    uint8_t want_enable;
    int16_t want_target;
  };
  const Case cases[] = {{1, 0x3000, 1, 0x3000}, {1, 0, 0, 0}, {1, -1, 1, 0}, {0, 0x100, 0, 0x100}, {1, -1, 1, 0x100}};
  for (const Case& c : cases) {
    pal_fx_set(4, c.enable, c.target);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec(4) + 34)), c.want_enable) << c.target;
    EXPECT_EQ(i16_at(static_cast<uint16_t>(rec(4) + 28)), c.want_target) << c.target;
  }
  // Indices at or above the capacity: nothing set, level 0.
  ds_wr16(static_cast<uint16_t>(rec(4) + 35), 0x0700);
  const DsCanary still;
  for (uint16_t i : {N, uint16_t{N + 1}, uint16_t{0xFFFF}}) {
    pal_fx_set(i, 1, 0x4000);
    EXPECT_EQ(pal_fx_level(i), 0);
  }
  EXPECT_TRUE(still.changed().empty());
  EXPECT_EQ(pal_fx_level(4), 0x0700);
  pal_fx_reset_levels();
  EXPECT_EQ(pal_fx_level(4), 0);

  const far_ptr other = pal_block([](int) { return rgb(1, 1, 1); });
  pal_fx_set_base(other);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(blk + 4)), other);
}

TEST_F(PalFx, DeltaTableByTheRule) {
  for (const int16_t level : std::array<int16_t, 5>{0, 1, 17, 32, 64}) {
    pal_fx_build_delta(level);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(blk + 839)), 0);
    for (int d = 1; d <= 63; ++d) {
      const int want = ((d - 1) * level) / 64;  // non-negative: the shift is a floor division
      EXPECT_EQ(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(blk + 839 + d))), want) << level << " " << d;
      EXPECT_EQ(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(blk + 839 - d))), -want) << level << " " << d;
    }
  }
  // At full level a component moves d - 1: one step short of the target.
  pal_fx_build_delta(64);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(blk + 839 + 63)), 62);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(blk + 839 + 1)), 0);
}

TEST_F(PalFx, NothingQueuedWithoutForceAndTheBasePaletteWithIt) {
  PalEffect e;
  e.ranges = {{16, 20}};
  e.rgb = {63, 0, 0};
  e.target = 0x4000;
  add(0, e);  // disabled at level 0
  pal_fx_update(0);
  EXPECT_EQ(ds_rd16(0x069F), 0);
  pal_fx_update(1);
  EXPECT_TRUE(queued());
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(ds_rd8(static_cast<uint16_t>(work(c) + k)), far_rd8(base + static_cast<uint32_t>(3 * c + k))) << c;

  // An empty block queues only when forced.
  ds_wr16(static_cast<uint16_t>(blk + 2), 0);
  clear_pending();
  pal_fx_update(0);
  EXPECT_EQ(ds_rd16(0x069F), 0);
  pal_fx_update(1);
  EXPECT_TRUE(queued());
}

TEST_F(PalFx, FullLevelStopsOneShortAndStays) {
  PalEffect e;
  e.ranges = {{0, 1}, {200, 200}};
  e.rgb = {63, 63, 63};
  add(0, e);
  pal_fx_set(0, 1, 0x4000);  // rise 0: a jump
  pal_fx_update(0);
  EXPECT_EQ(pal_fx_level(0), 0x4000);
  EXPECT_TRUE(queued());
  EXPECT_EQ(work_rgb(0), rgb(62, 62, 62));
  EXPECT_EQ(work_rgb(1), rgb(62, 62, 62));
  EXPECT_EQ(work_rgb(2), rgb(0, 0, 0));
  // 200 = (8, 20, 40): each moves by its difference less one.
  EXPECT_EQ(work_rgb(200), rgb(62, 62, 62));
  EXPECT_EQ(i16_at(0x1910), 64);
  clear_pending();
  pal_fx_update(0);  // no whole part changed
  EXPECT_EQ(ds_rd16(0x069F), 0);
  pal_fx_update(1);
  EXPECT_EQ(work_rgb(0), rgb(62, 62, 62));
  EXPECT_TRUE(queued());
}

TEST_F(PalFx, LevelsMoveByTheScaledRates) {
  struct Case {
    uint8_t enabled;
    int16_t level, target;
    uint16_t rise, fall;
    int16_t dt;
    int16_t want;
    bool changed;
  };
  const Case cases[] = {
      {1, 0, 0x400, 0x180, 0, 256, 0x180, true},
      {1, 0x3F0, 0x400, 0x100, 0, 256, 0x400, true},     // stops at the target
      {1, 0, 0x400, 0x80, 0, 512, 0x100, true},          // scaled by the frame step
      {1, 0x7F00, 0x7FFF, 0x7FFF, 0, 256, 0x7FFF, false}, // no wrap past the top
      {1, 0x400, 0x100, 0, 0x80, 256, 0x380, true},
      {1, 0x400, 0x100, 0, 0x400, 256, 0x100, true},     // stops at the target
      {1, 0x400, 0x100, 0, 0, 256, 0x100, true},         // fall 0: a jump
      {1, 0x150, 0x150, 0x10, 0x10, 256, 0x150, false},
      {0, 0x180, 0x400, 0, 0, 256, 0, true},             // disabled, fall 0: straight to 0
      {0, 0x180, 0x400, 0, 0x200, 256, 0, true},         // below one step: 0
      {0, 0x180, 0x400, 0, 0x40, 256, 0x140, false},
      {0, 0x80, 0x400, 0, 0, 256, 0, false},             // from a whole part of 0
  };
  PalEffect e;
  e.ranges = {{16, 16}};
  e.rgb = {63, 63, 63};
  for (const Case& c : cases) {
    e.enabled = c.enabled;
    e.level = c.level;
    e.target = c.target;
    e.rise = c.rise;
    e.fall = c.fall;
    add(0, e);
    ds_wr16(0x711E, static_cast<uint16_t>(c.dt));
    clear_pending();
    pal_fx_update(0);
    EXPECT_EQ(pal_fx_level(0), c.want) << c.level << " " << c.target << " " << c.dt;
    EXPECT_EQ(ds_rd16(0x069F) != 0, c.changed) << c.level << " " << c.target << " " << c.dt;
  }
}

TEST_F(PalFx, LaterRecordsSeeEarlierOnesAndColoursPastTheEndAreSkipped) {
  // Colour 20 is (20, 20, 40) in the base.
  PalEffect a;
  a.ranges = {{20, 20}};
  a.rgb = {63, 0, 63};
  a.enabled = 1;
  a.target = 0x4000;
  add(0, a);
  PalEffect b;  // targets the work colour 20 after record 0
  b.direct = false;
  b.index = 20;
  b.ranges = {{2, 3}, {250, 300}, {5, 0}, {7, 7}};  // the third range ends the list
  b.enabled = 1;
  b.target = 0x4000;
  add(1, b);
  PalEffect c;  // an index past the palette: no change
  c.direct = false;
  c.index = 256;
  c.ranges = {{8, 9}};
  c.enabled = 1;
  c.target = 0x4000;
  add(2, c);
  const DsCanary before;
  pal_fx_update(0);
  // Record 0: 20 + 42, 20 - 19, 40 + 22.
  EXPECT_EQ(work_rgb(20), rgb(62, 1, 62));
  // Record 1 from (0, 0, 0) toward (62, 1, 62).
  EXPECT_EQ(work_rgb(2), rgb(61, 0, 61));
  EXPECT_EQ(work_rgb(3), rgb(61, 0, 61));
  EXPECT_EQ(work_rgb(4), rgb(0, 0, 0));
  EXPECT_EQ(work_rgb(7), rgb(0, 0, 0));
  EXPECT_EQ(work_rgb(8), rgb(0, 0, 0));
  // 255 = (63, 20, 40): -(1 - 1), -(19 - 1), +(22 - 1).
  EXPECT_EQ(work_rgb(255), rgb(63, 2, 61));
  // Nothing outside the work palette, the delta table, the levels and the
  // pending words is written.
  for (uint16_t off : before.changed({{static_cast<uint16_t>(blk + 8), 768 + 127}, {0x069F, 6}, {0x1910, 2}, {rec(0), 3 * 37}}))
    ADD_FAILURE() << "written at " << off;
}

TEST_F(PalFx, PendingUploadKeptAndShowBase) {
  ds_wr16(0x069F, 0x1234);
  ds_wr16(0x06A1, 7);
  ds_wr16(0x06A3, 3);
  pal_fx_update(1);
  pal_fx_show_base();
  EXPECT_EQ(ds_rd16(0x069F), 0x1234);
  EXPECT_EQ(ds_rd16(0x06A1), 7);
  EXPECT_EQ(ds_rd16(0x06A3), 3);
  clear_pending();
  for (uint16_t k = 0; k < 768; ++k) ds_wr8(static_cast<uint16_t>(blk + 8 + k), 0x55);
  pal_fx_show_base();
  EXPECT_TRUE(queued());
  EXPECT_EQ(work_rgb(20), rgb(20, 20, 40));
}

// ---- The frame presentation, the cockpit palettes and the banner -------------------

struct PalFxScreen : ::testing::Test {
  GfxGame g;
  FakePalFxServices svc;
  void SetUp() override {
    g.plant_palette_tables();
    for (const uint16_t w : PENDING) ds_wr16(w, 0);
    ds_wr16(0x0B72, 0);
  }
};

// What the fakes saw of the display at their calls.
struct Seen {
  Rgb6 dac{};
  uint16_t front = 0;
};
Seen seen_show, seen_hide;
std::vector<uint8_t> seen_fade;

TEST_F(PalFxScreen, PresentUploadsAfterTheFlip) {
  frame_present(0);
  EXPECT_TRUE(svc.calls.empty());

  const uint8_t colours[6] = {1, 2, 3, 4, 5, 6};
  const uint16_t buf = g.prog().plant(colours, sizeof colours);
  ds_wr16(0x069F, buf);
  ds_wr16(0x06A1, 40);
  ds_wr16(0x06A3, 2);
  const uint16_t front = blk16(DRV_PAGE_FRONT), back = blk16(DRV_PAGE_BACK);
  svc.on_show = [] { seen_show = {dac_at(40), blk16(DRV_PAGE_FRONT)}; };
  svc.on_hide = [] { seen_hide = {dac_at(40), blk16(DRV_PAGE_FRONT)}; };
  const Rgb6 old = dac_at(40);
  frame_present(1);
  EXPECT_EQ(svc.calls, (std::vector<std::string>{"timeout_start 328 3", "mouse_show", "mouse_hide"}));
  EXPECT_EQ(seen_show.dac, old);
  EXPECT_EQ(seen_show.front, front);
  EXPECT_EQ(seen_hide.dac, rgb(1, 2, 3));
  EXPECT_EQ(seen_hide.front, back);  // flipped
  EXPECT_EQ(dac_at(41), rgb(4, 5, 6));
  EXPECT_EQ(ds_rd16(0x069F), 0);
  EXPECT_EQ(ds_rd16(0x06A1), 0);
  EXPECT_EQ(ds_rd16(0x06A3), 0);
  // Nothing pending: the DAC stays.
  ds_wr8(buf, 33);
  frame_present(1);
  EXPECT_EQ(dac_at(40), rgb(1, 2, 3));
}

TEST_F(PalFxScreen, CockpitPaletteLoadsIntoTheBase) {
  arena_init(0x800);
  const far_ptr base = pal_block([](int) { return rgb(9, 9, 9); });
  ds_wr32(0x408A, base);
  const uint16_t blk = pal_fx_create(2, base);
  Bytes vga(768);
  for (size_t i = 0; i < vga.size(); ++i) vga[i] = static_cast<uint8_t>(i * 5 % 64);
  g.game().put_file("K.P", pal_file(vga, {}));  // the two names are 5 bytes apart
  g.prog().put_str(0x0F79, "K.P");
  g.prog().put_str(0x0F7E, "G.P");

  cockpit_pal_gunner();  // missing: all as it was
  EXPECT_EQ(ChunkGame::far_bytes(base, 768), Bytes(768, 9));
  EXPECT_EQ(ds_rd16(0x069F), 0);

  cockpit_pal_korv();
  EXPECT_EQ(ChunkGame::far_bytes(base, 768), vga);
  EXPECT_EQ(ds_rd16(0x069F), blk + 8);  // rebuilt with force
  for (uint16_t k = 0; k < 768; ++k) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(blk + 8 + k)), vga[k]) << k;
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(g.var(G_pal_slot) + 4)), 0u);  // the loaded palette freed
  arena_done();
}

TEST_F(PalFxScreen, BannerWithItsEighteenStepFade) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t c = static_cast<uint8_t>(i % 64);
    vga_dac_set(static_cast<uint8_t>(i), c, static_cast<uint8_t>(63 - c), 45);
  }
  const uint16_t front = blk16(DRV_PAGE_FRONT), back = blk16(DRV_PAGE_BACK);
  paint_page(g.model, front, [](int, int) { return uint8_t{3}; });
  paint_page(g.model, back, [](int, int) { return uint8_t{4}; });
  set_clip(10, 10, 20, 20);
  const uint16_t sp = dg_sp;
  ds_wr16(0x0B72, 1);
  seen_fade.clear();
  svc.on_poll = [] {
    seen_fade.push_back(dac_at(45)[0]);
    seen_fade.push_back(dac_at(174)[2]);
    seen_fade.push_back(dac_at(175)[2]);
  };
  vcr_message(g.str("REPLAY"));

  std::vector<std::string> want = {"banner_text REPLAY front"};
  for (int n = 0; n < 18; ++n) want.emplace_back("poll");
  want.emplace_back("item_center 197");
  want.emplace_back("banner_text REPLAY back");
  EXPECT_EQ(svc.calls, want);
  // Colours 0-174 scaled by 17/18 down to 0/18; 175 on stays.
  ASSERT_EQ(seen_fade.size(), 54u);
  for (int s = 0; s < 18; ++s) {
    const int n = 17 - s;
    EXPECT_EQ(seen_fade[3 * s], 45 * n / 18) << n;
    EXPECT_EQ(seen_fade[3 * s + 1], 45 * n / 18) << n;
    EXPECT_EQ(seen_fade[3 * s + 2], 45) << n;
  }
  // The colours come back; rows 0-120 filled with 197 and copied to the
  // front; the drawing state and the stack as before.
  EXPECT_EQ(dac_at(45), rgb(45, 18, 45));
  EXPECT_EQ(dac_at(174), rgb(46, 17, 45));
  const std::vector<uint8_t> px = page_pixels(front);
  EXPECT_EQ(px[0], 197);
  EXPECT_EQ(px[120 * 320 + 319], 197);
  EXPECT_EQ(px[121 * 320], 3);
  EXPECT_EQ(page_pixels(back)[121 * 320], 4);
  EXPECT_EQ(blk8(DRV_CLIP_ON), 1);
  EXPECT_EQ(blk16(DRV_CLIP_X1), 10);
  EXPECT_EQ(dg_sp, sp);

  // Without the fade switch and without a text: no fade, nothing drawn.
  svc.calls.clear();
  ds_wr16(0x0B72, 0);
  vcr_message(0);
  EXPECT_EQ(svc.calls, (std::vector<std::string>{"item_center 197"}));
  EXPECT_EQ(dac_at(45), rgb(45, 18, 45));
}

TEST(PalFxStandIns, ServicesNotBuiltStopAsNotPorted) {
  SynthFlight f;
  const kit::Keep<pal_fx_services> services(pal_fx_svc);
  pal_fx_svc.timeout_start = nullptr;
  EXPECT_EQ(f.run([] { frame_present(1); }).fatal, "timeout_start is not ported");
}

}  // namespace

}  // namespace test_gfx_pal_fx
