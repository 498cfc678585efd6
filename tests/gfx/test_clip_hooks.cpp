// The flight program's cockpit clip hooks.
#include <gtest/gtest.h>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/clip_hooks.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"

namespace test_gfx_clip_hooks {

namespace {

using namespace kit;

constexpr uint16_t BACK = 0xA400;

struct ClipHooks : ::testing::Test {
  GfxGame g;  // the flight program
  ClipHooks() { probes_reset(); }
  ~ClipHooks() override { probes_reset(); }
  uint16_t slot(int n) { return static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * n); }
  // A mask: first row, then {left, right} per row.
  far_ptr mask(int first, const std::vector<std::pair<int, int>>& rows) {
    std::vector<uint16_t> w{static_cast<uint16_t>(first), static_cast<uint16_t>(rows.size())};
    for (const auto& [l, r] : rows) {
      w.push_back(static_cast<uint16_t>(l));
      w.push_back(static_cast<uint16_t>(r));
    }
    return make_far(cur_dgroup, g.prog().plant(w.data(), 2 * w.size()));
  }
  far_ptr list(const std::vector<far_ptr>& masks) {
    std::vector<uint16_t> w;
    for (far_ptr p : masks) {
      w.push_back(static_cast<uint16_t>(p));
      w.push_back(static_cast<uint16_t>(p >> 16));
    }
    return make_far(cur_dgroup, g.prog().plant(w.data(), 2 * w.size()));
  }
  void put(int x, int y, uint8_t c) { model_put(g.model, BACK, x, y, c, 0); }
};

TEST_F(ClipHooks, AreRegisteredForTheFlightProgram) {
  EXPECT_EQ(codeptr_lookup(codeptr_far(KV_CLIP_HOOK_HSPAN)), &clip_hook_hspan);
  EXPECT_EQ(codeptr_lookup(codeptr_far(KV_CLIP_HOOK_COLS)), &clip_hook_cols);
  EXPECT_EQ(codeptr_lookup(codeptr_far(KV_CLIP_HOOK_TEX)), &clip_hook_tex);
  EXPECT_EQ(codeptr_lookup(codeptr_far(KV_CLIP_HOOK_ROW)), &clip_hook_row);
}

TEST_F(ClipHooks, SpansAreCutToTheMaskRow) {
  clip_hooks_install(mask(30, {{40, 100}, {40, 100}, {0, -1}}));
  auto span = [&](int x, int n, int y, uint8_t c, uint8_t c2) {
    drv_call(10, BACK, drv_row(y), int16_t(x), int16_t(n), uint16_t{c}, uint16_t{c2}, int16_t(y));
  };
  span(20, 30, 30, 7, 0);  // drawn from 40 to 49
  for (int x = 40; x <= 49; ++x) put(x, 30, 7);
  span(95, 30, 30, 7, 0);  // drawn from 95 to 100
  for (int x = 95; x <= 100; ++x) put(x, 30, 7);
  span(10, 20, 30, 7, 0);  // wholly left of the window
  span(50, 5, 29, 7, 0);   // rows outside the mask's rows
  span(50, 5, 33, 7, 0);
  span(50, 5, 32, 7, 0);  // an empty mask row
  // Checkered on an odd row: the hook's row word 4 gives the even-row order.
  span(60, 4, 31, 2, 9);
  put(60, 31, 9);
  put(61, 31, 2);
  put(62, 31, 9);
  put(63, 31, 2);
  EXPECT_EQ(vram_diff(g.model), "");
  clip_hooks_remove();
  span(10, 4, 29, 7, 0);
  for (int x = 10; x < 14; ++x) put(x, 29, 7);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(ClipHooks, EachHookCutsItsRequest) {
  // The saved routines are probes; each receives the cut request and
  // 4 x (row - first mask row) last.
  ds_wr32(slot(37), probe_far(0));
  ds_wr32(slot(36), probe_far(1));
  ds_wr32(slot(38), probe_far(2));
  clip_hooks_install(mask(30, {{0, 0}, {40, 100}}));
  const uint16_t S = BACK, R = 2480;
  const struct {
    int slot;
    std::vector<uint16_t> in;
    std::vector<uint16_t> out;  // empty: no call
  } cases[] = {
      // slot 37: seg, rowofs, x, n, far texture, offsets, row.
      {37, {S, R, 20, 30, 0x10, 0x2000, 0x500, 31}, {S, R, 40, 10, 0x10, 0x2000, 0x500 + 40, 4}},
      {37, {S, R, 90, 30, 0x10, 0x2000, 0x500, 31}, {S, R, 90, 11, 0x10, 0x2000, 0x500, 4}},
      {37, {S, R, 90, 30, 0x10, 0x2000, 0x500, 32}, {}},
      // slot 38: seg, rowofs, x, n, far source, mirror, row.
      {38, {S, R, 30, 20, 0x100, 0x3000, 0, 31}, {S, R, 40, 10, 0x10A, 0x3000, 0, 4}},
      {38, {S, R, 110, 30, 0x100, 0x3000, 1, 31}, {S, R, 100, 20, 0x10A, 0x3000, 1, 4}},
      {38, {S, R, 60, 30, 0x100, 0x3000, 1, 31}, {S, R, 60, 21, 0x100, 0x3000, 1, 4}},
      {38, {S, R, 30, 5, 0x100, 0x3000, 1, 31}, {}},
      {38, {S, R, 30, 5, 0x100, 0x3000, 0, 31}, {}},
      // slot 36: frame, source offset, offsets, x, n, seg, rowofs, 2 x row.
      {36, {0x40, 0x20, 0x600, 20, 30, S, R, 62}, {0x40, 0x20, 0x600 + 40, 40, 10, S, R, 4}},
      {36, {0x40, 0x20, 0x600, 20, 0, S, R, 62}, {}},
      {36, {0x40, 0x20, 0x600, 20, 30, S, R, 60}, {}},  // row 30: {0, 0}
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " x " << c.in[c.slot == 36 ? 3 : 2]);
    drv_entry(c.slot)(c.in.data(), static_cast<unsigned>(c.in.size()));
    const auto calls = probe_take();
    if (c.out.empty()) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].probe, c.slot == 37 ? 0 : c.slot == 36 ? 1 : 2);
    EXPECT_EQ(calls[0].args, c.out);
  }
  clip_hooks_remove();
}

TEST_F(ClipHooks, ATexturedSpanUnderAListOfTwoMasks) {
  // A frame of one 320-pixel row, and offsets 0-319: pixel x shows the
  // frame's pixel x wherever a mask lets it through.
  FrameSpec f{320, 1, Bytes(320), 0};
  for (int i = 0; i < 320; ++i) f.pixels[i] = static_cast<uint8_t>(i % 250 + 1);
  const uint16_t fr = frame_of(make_set({f}), 0);
  std::vector<uint16_t> ofs(320);
  for (uint16_t i = 0; i < 320; ++i) ofs[i] = i;
  const uint16_t offsets = g.prog().plant(ofs.data(), 640);
  const far_ptr a = mask(30, std::vector<std::pair<int, int>>(11, {40, 100}));   // rows 30-40
  const far_ptr b = mask(35, std::vector<std::pair<int, int>>(16, {150, 200}));  // rows 35-50
  auto tex = [&](int y) {
    drv_call(36, fr, uint16_t{0}, offsets, int16_t{0}, int16_t{320}, BACK, drv_row(y), int16_t(2 * y));
  };
  auto shows = [&](int y, int l, int r) {
    for (int x = l; x <= r; ++x) put(x, y, static_cast<uint8_t>(x % 250 + 1));
  };

  clip_hooks_install_multi(list({a, b, 0}));
  EXPECT_EQ(ds_rd32(KV_CLIP_MASK), a);
  EXPECT_EQ(ds_rd32(KV_CLIP_LIST), b);
  EXPECT_EQ(ds_rd32(KV_CLIP_LIST + 4), 0u);
  tex(36);  // under both
  shows(36, 40, 100);
  shows(36, 150, 200);
  tex(31);  // under the first only
  shows(31, 40, 100);
  tex(45);  // under the second only
  shows(45, 150, 200);
  tex(60);  // under neither
  EXPECT_EQ(vram_diff(g.model), "");
  clip_hooks_remove();

  // A single install walks its own mask, though the list still holds b.
  clip_hooks_install(a);
  EXPECT_EQ(ds_rd32(KV_CLIP_LIST), b);
  tex(37);
  shows(37, 40, 100);
  EXPECT_EQ(vram_diff(g.model), "");
  clip_hooks_remove();
}

TEST_F(ClipHooks, RemovePutsTheSlotsBack) {
  far_ptr before[4];
  const int slots[4] = {10, 36, 37, 38};
  for (int i = 0; i < 4; ++i) before[i] = ds_rd32(slot(slots[i]));
  const far_ptr m = mask(0, {{0, 319}});
  clip_hooks_install(m);
  EXPECT_EQ(ds_rd32(slot(10)), codeptr_far(KV_CLIP_HOOK_HSPAN));
  EXPECT_EQ(ds_rd32(slot(37)), codeptr_far(KV_CLIP_HOOK_COLS));
  EXPECT_EQ(ds_rd32(slot(36)), codeptr_far(KV_CLIP_HOOK_TEX));
  EXPECT_EQ(ds_rd32(slot(38)), codeptr_far(KV_CLIP_HOOK_ROW));
  EXPECT_EQ(ds_rd32(KV_CLIP_SAVED_10), before[0]);
  EXPECT_EQ(ds_rd32(KV_CLIP_SAVED_36), before[1]);
  EXPECT_EQ(ds_rd32(KV_CLIP_SAVED_37), before[2]);
  EXPECT_EQ(ds_rd32(KV_CLIP_SAVED_38), before[3]);
  // Installed again before a remove: the hooks are not saved as routines.
  clip_hooks_install_multi(list({m, 0}));
  clip_hooks_remove();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ds_rd32(slot(slots[i])), before[i]) << slots[i];
  // A second remove leaves the slots alone.
  ds_wr32(KV_CLIP_SAVED_10, 0);
  clip_hooks_remove();
  EXPECT_EQ(ds_rd32(slot(10)), before[0]);
}

TEST_F(ClipHooks, AListLongerThanTheRoomIsCut) {
  const far_ptr m = mask(0, {{0, 319}});
  const far_ptr saved10 = ds_rd32(slot(10));
  clip_hooks_install_multi(list(std::vector<far_ptr>(14, m)));
  for (int i = 0; i < KV_CLIP_POINTERS - 1; ++i)
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(KV_CLIP_MASK + 4 * i)), m) << i;
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(KV_CLIP_MASK + 4 * (KV_CLIP_POINTERS - 1))), 0u);
  EXPECT_EQ(ds_rd32(KV_CLIP_SAVED_10), saved10);
  clip_hooks_remove();
  EXPECT_EQ(ds_rd32(slot(10)), saved10);
}

}  // namespace

}  // namespace test_gfx_clip_hooks
