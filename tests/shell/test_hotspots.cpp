// Hotspot tables and the pointer: dispatch and its events, hit tests,
// focus and navigation, links, the saved level, the layout files, present
// and the pointer's drawing, on the shell rig.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "kit/kit_gfx.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/menu.h"

namespace test_shell_hotspots {

using kit::HotspotSpec;
using kit::ShellRig;

// The module's cells, written out here apart from the product's constants.
constexpr uint16_t PTR_X = 0x601A, PTR_Y = 0x6018, FOCUS = 0x5F7C, PRESS_PREV = 0x2031, CHOICE = 0x5FD2;
constexpr uint16_t REDRAW = 0x5F70, FIRED = 0x5F7E, MENU_RESULT = 0x600E;

int16_t s16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void pointer_at(int x, int y) {
  ds_wr16(PTR_X, static_cast<uint16_t>(x));
  ds_wr16(PTR_Y, static_cast<uint16_t>(y));
}

// A frame (entry 0) at (20, 10) and buttons relative to it.
HotspotSpec frame() { return kit::hs_spec(20, 10, 280, 180); }
HotspotSpec button(ShellRig& rig, int n, int16_t x, int16_t y, uint8_t flags = 0x02) {
  return kit::hs_spec(x, y, 40, 20, rig.callback(n), 0x3F, flags);
}

struct Sample {
  int16_t x, y;
  uint16_t pressed;
};
struct EventCase {
  const char* name;
  std::vector<Sample> samples;
  std::vector<uint16_t> events;  // of the button
};

TEST(Hotspots, DispatchTurnsPointerAndPressIntoEvents) {
  ShellRig rig;
  // The button at (120, 60) absolute, 40 x 20.
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 100, 50)});
  const std::vector<EventCase> cases = {
      {"drag off", {{125, 65, 1}, {126, 65, 1}, {10, 5, 1}, {10, 5, 0}}, {5, 9, 34, 2}},
      {"release over", {{125, 65, 1}, {125, 66, 1}, {125, 66, 0}}, {5, 9, 17}},
      {"outside then onto", {{10, 5, 1}, {125, 65, 1}}, {2, 5}},
      {"edges inclusive", {{120, 60, 0}, {159, 79, 0}, {160, 79, 0}, {159, 80, 0}}, {1, 1, 2, 2}},
  };
  for (const EventCase& c : cases) {
    hs_set_table(t, 2);
    rig.calls.clear();
    for (const Sample& s : c.samples) hs_dispatch(s.x, s.y, s.pressed, 0);
    EXPECT_EQ(rig.events_of(1), c.events) << c.name;
  }
  // The callback sees the button's absolute rectangle; a redraw adds 64.
  rig.calls.clear();
  hs_dispatch(0, 0, 0, 1);
  ASSERT_EQ(rig.calls.size(), 1u);
  EXPECT_EQ(rig.calls[0], (kit::HsCall{1, 66, 120, 60, 40, 20}));
  EXPECT_EQ(s16(REDRAW), 1);
}

TEST(Hotspots, MissSoundOncePerPressOnNothingClickable) {
  ShellRig rig;
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 100, 50)});
  hs_set_table(t, 2);
  ds_wr16(PRESS_PREV, 0);
  hs_dispatch(5, 5, 1, 0);  // a new press on nothing
  ds_wr16(PRESS_PREV, 1);
  hs_dispatch(5, 5, 1, 0);  // held
  ds_wr16(PRESS_PREV, 0);
  hs_dispatch(125, 65, 1, 0);  // a new press on the button
  EXPECT_EQ(rig.sounds, (std::vector<std::string>{"play 26"}));
  // A table without a clickable entry says nothing.
  rig.sounds.clear();
  HotspotSpec quiet = button(rig, 1, 100, 50);
  quiet.mask = 0x43;
  hs_set_table(rig.hotspot_table({frame(), quiet}), 2);
  hs_dispatch(5, 5, 1, 0);
  EXPECT_TRUE(rig.sounds.empty());
}

TEST(Hotspots, DiamondHitUsesTheWidthForBothAxes) {
  ShellRig rig;
  const HotspotSpec d = kit::hs_spec(100, 50, 20, 6, 0, 0, 0x08);
  const far_ptr t = rig.hotspot_table({d});
  hs_load(t, 0);
  EXPECT_EQ(hs_hit(110, 50), 0);  // distance 10 is not below 10
  EXPECT_EQ(hs_hit(110, 51), 1);
  EXPECT_EQ(hs_hit(110, 69), 1);  // below the height: the width counts
  EXPECT_EQ(hs_hit(101, 60), 1);
  EXPECT_EQ(hs_hit(100, 60), 0);
}

TEST(Hotspots, FocusMovesAndLinks) {
  ShellRig rig;
  // Two focusable buttons at equal distance from (170, 70): the first wins.
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 80, 50), button(rig, 2, 160, 50),
                                       button(rig, 3, 10, 100, 0)});
  hs_default_links(t, 4);
  hs_set_table(t, 4);
  EXPECT_EQ(s16(FOCUS), 1);
  EXPECT_EQ(s16(PTR_X), 120);
  EXPECT_EQ(s16(PTR_Y), 70);
  pointer_at(160, 70);
  hs_navigate(1);  // the first key only snaps
  EXPECT_EQ(s16(FOCUS), 1);
  EXPECT_EQ(s16(PTR_X), 120);
  hs_navigate(1);  // on it: follows link 1
  EXPECT_EQ(s16(FOCUS), 2);
  EXPECT_EQ(s16(PTR_X), 200);
  hs_navigate(3);  // the chain is closed
  EXPECT_EQ(s16(FOCUS), 1);

  // Links: closed with two focusable entries, none with one.
  auto link = [](far_ptr table, int i, int k) { return far_rd8(far_add(hs_entry(table, static_cast<int16_t>(i)), 18u + k)); };
  EXPECT_EQ(link(t, 1, 1), 2);
  EXPECT_EQ(link(t, 1, 0), 2);
  EXPECT_EQ(link(t, 2, 3), 1);
  EXPECT_EQ(link(t, 3, 0), 0);
  const far_ptr one = rig.hotspot_table({frame(), button(rig, 1, 80, 50)});
  far_wr8(far_add(hs_entry(one, 1), 18), 7);
  hs_default_links(one, 2);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(link(one, 1, k), 0);

  // No focusable entry: the focus and the pointer stay.
  const far_ptr none = rig.hotspot_table({frame(), button(rig, 1, 80, 50, 0)});
  pointer_at(7, 8);
  hs_set_table(none, 2);
  hs_navigate(0);
  EXPECT_EQ(s16(FOCUS), 1);
  EXPECT_EQ(s16(PTR_X), 7);
  EXPECT_EQ(s16(PTR_Y), 8);
}

TEST(Hotspots, LinkPastTheCountIsNoLink) {
  ShellRig rig;
  HotspotSpec b = button(rig, 1, 80, 50);
  b.links = {9, 40, 0, 2};
  const far_ptr t = rig.hotspot_table({frame(), b});
  hs_set_table(t, 2);
  hs_navigate(0);
  hs_navigate(1);
  EXPECT_EQ(s16(FOCUS), 1);
  EXPECT_EQ(s16(PTR_X), 120);
  EXPECT_EQ(s16(0x5FDE), 1);  // still the loaded entry
}

TEST(Hotspots, SecondPushReplacesTheFirst) {
  ShellRig rig;
  const far_ptr a = rig.hotspot_table({frame(), button(rig, 1, 80, 50)});
  const far_ptr b = rig.hotspot_table({frame(), button(rig, 1, 10, 10), button(rig, 2, 60, 10)});
  const far_ptr c = rig.hotspot_table({frame()});
  hs_set_table(a, 2);
  ds_wr16(CHOICE, 11);
  menu_set_result(0);
  hs_push();
  hs_set_table(b, 3);
  hs_focus(2);
  ds_wr16(CHOICE, 22);
  menu_set_result(5);
  hs_push();
  hs_set_table(c, 1);
  ds_wr16(CHOICE, 33);
  menu_set_result(7);
  hs_pop();
  EXPECT_EQ(ds_rd32(0x1FFA), b);
  EXPECT_EQ(s16(0x1FFE), 3);
  EXPECT_EQ(s16(FOCUS), 2);
  EXPECT_EQ(s16(CHOICE), 22);
  EXPECT_EQ(ds_rd16(MENU_RESULT), 5);
  EXPECT_EQ(s16(PTR_X), 100);
  EXPECT_EQ(s16(PTR_Y), 30);
}

TEST(Hotspots, ScreenStringLabelDuringTheCallbackOnly) {
  ShellRig rig;
  // A screen-string block: count 2, offsets, "ZERO", "ONE".
  const kit::Bytes block = {2, 0, 0, 0, 5, 0, 'Z', 'E', 'R', 'O', 0, 'O', 'N', 'E', 0};
  ds_wr32(LM_SCD_CURRENT, rig.far_plant(block));
  HotspotSpec b = button(rig, 1, 80, 50);
  b.label_id = 1;
  const far_ptr t = rig.hotspot_table({frame(), b});
  std::string seen;
  uint8_t flags_seen = 0;
  rig.on_call = [&](int, const kit::HsCall&) {
    const far_ptr e = hs_entry(t, 1);
    seen = kit::far_cstr(make_far(cur_dgroup, far_rd16(far_add(e, 14))));
    flags_seen = far_rd8(far_add(e, 13));
  };
  hs_set_table(t, 2);
  hs_dispatch(0, 0, 0, 0);
  EXPECT_EQ(seen, "ONE");
  EXPECT_EQ(flags_seen, 0x02);
  EXPECT_EQ(far_rd16(far_add(hs_entry(t, 1), 14)), 1);
  EXPECT_EQ(far_rd8(far_add(hs_entry(t, 1), 13)), 0x82);
}

TEST(Hotspots, RestartRunsThePassAgain) {
  ShellRig rig;
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 10, 10), button(rig, 2, 60, 10)});
  int restarts = 1;
  rig.on_call = [&](int n, const kit::HsCall&) {
    if (n == 1 && restarts-- > 0) hs_restart();
  };
  hs_set_table(t, 3);
  hs_dispatch(0, 0, 0, 0);
  EXPECT_EQ(rig.call_ids, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(s16(REDRAW), 0);
}

TEST(Hotspots, Assertions) {
  ShellRig rig;
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 80, 50, 0)}, 41);
  const std::string m = kit::lm_module_text(0x4EAB);
  EXPECT_EQ(kit::lm_stop_text([&] { hs_set_table(t, 41); }), m + ":253");
  hs_set_table(t, 2);
  EXPECT_EQ(kit::lm_stop_text([] { hs_focus(1); }), m + ":146");
  EXPECT_EQ(kit::lm_stop_text([] { hs_focus(2); }), "(no stop)");  // ignored
  // A fired rectangle past the right or the bottom edge.
  const far_ptr two = rig.hotspot_table({kit::hs_spec(0, 0, 0, 0), kit::hs_spec(300, 0, 20, 10, rig.callback(1), 0x02)});
  hs_set_table(two, 2);
  hs_dispatch(0, 150, 0, 0);
  EXPECT_EQ(kit::lm_stop_text([] { hs_present(); }), m + ":445");
  const far_ptr low = rig.hotspot_table({kit::hs_spec(0, 0, 0, 0), kit::hs_spec(0, 190, 20, 10, rig.callback(1), 0x02)});
  hs_set_table(low, 2);
  hs_dispatch(0, 0, 0, 0);
  EXPECT_EQ(kit::lm_stop_text([] { hs_present(); }), m + ":446");
  const far_ptr fits = rig.hotspot_table({kit::hs_spec(0, 0, 0, 0), kit::hs_spec(0, 189, 319, 10, rig.callback(1), 0x02)});
  hs_set_table(fits, 2);
  hs_dispatch(0, 0, 0, 0);
  EXPECT_EQ(kit::lm_stop_text([] { hs_present(); }), "(no stop)");
}

TEST(Hotspots, LayoutFiles) {
  ShellRig rig;
  rig.lm().put(0x200E, std::string("RC", 3));  // file kinds: folder RC, extension RC
  rig.lm().put(0x2012, std::string("rb", 3));
  rig.lm().put(0x2015, std::string("LK", 3));
  rig.lm().put(0x2018, std::string("rb", 3));
  const uint16_t name = rig.str("HS");
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 0, 0), button(rig, 2, 0, 0)});
  auto rects = [](std::vector<int16_t> v) {
    std::string s;
    for (int16_t x : v) s += {static_cast<char>(x & 0xFF), static_cast<char>(x >> 8)};
    return s;
  };
  const std::string m = kit::lm_module_text(0x4EAB);
  EXPECT_EQ(kit::lm_stop_text([&] { hs_load_layout(name, t, 3); }), m + ":503");
  rig.dir().write("RC/HS.RC", rects({1, 2, 300, 190, 10, 20, 30, 15, 50, 20, 30, 15, 0, 0, 0, 0}));
  EXPECT_EQ(kit::lm_stop_text([&] { hs_load_layout(name, t, 3); }), m + ":505");
  rig.dir().write("RC/HS.RC", rects({1, 2, 300, 190, 10, 20, 30, 15, 50, 20, 30, 15}));
  EXPECT_EQ(kit::lm_stop_text([&] { hs_load_layout(name, t, 3); }), "(no stop)");
  EXPECT_EQ(far_rd16(far_add(hs_entry(t, 2), 0)), 50);
  EXPECT_EQ(far_rd16(far_add(hs_entry(t, 1), 6)), 15);
  EXPECT_EQ(far_rd8(far_add(hs_entry(t, 1), 19)), 2);  // default links
  rig.dir().write("LK/HS.LK", std::string("\0\0\0\0\2\0\2\0\1\0\1", 11));
  EXPECT_EQ(kit::lm_stop_text([&] { hs_load_layout(name, t, 3); }), m + ":521");
  rig.dir().write("LK/HS.LK", std::string("\0\0\0\0\2\0\2\0\1\0\1\0", 12));
  EXPECT_EQ(kit::lm_stop_text([&] { hs_load_layout(name, t, 3); }), "(no stop)");
  EXPECT_EQ(far_rd8(far_add(hs_entry(t, 1), 18)), 2);
  EXPECT_EQ(far_rd8(far_add(hs_entry(t, 1), 19)), 0);
}

// Colour of a pixel on the front or the back page.
int front_px(int x, int y) {
  read_front();
  return gfx_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
}
int back_px(int x, int y) {
  read_back();
  return gfx_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

TEST(Hotspots, PointerClippedAtTheEdgeAndNeverLeftOnTheBackPage) {
  ShellRig rig;
  const uint16_t set = kit::make_set({kit::FrameSpec{16, 4, kit::Bytes(64, 9)}});
  ASSERT_EQ(cursor_set(kit::frame_of(set, 0)), 1);
  cursor_show();
  cursor_draw(310, 100);
  EXPECT_EQ(s16(0x5F6E), 10);
  EXPECT_EQ(s16(0x5F6C), 4);
  EXPECT_EQ(back_px(319, 100), 9);
  cursor_flush(310, 100);
  EXPECT_EQ(front_px(319, 103), 9);
  EXPECT_EQ(front_px(309, 100), 0);
  EXPECT_EQ(back_px(319, 100), 0);
  EXPECT_EQ(s16(0x2004), 10);
  // The next flush erases the old area on the front page.
  cursor_draw(0, 0);
  cursor_flush(0, 0);
  EXPECT_EQ(front_px(319, 103), 0);
  EXPECT_EQ(front_px(15, 3), 9);
  EXPECT_EQ(back_px(15, 3), 0);
  cursor_hide();
  cursor_draw(0, 0);
  cursor_flush(0, 0);
  EXPECT_EQ(front_px(15, 3), 0);
  EXPECT_EQ(s16(0x2004), 0);
}

TEST(Hotspots, PresentCopiesOnlyFiredEntries) {
  ShellRig rig;
  const far_ptr t = rig.hotspot_table({kit::hs_spec(0, 0, 320, 200),
                                       button(rig, 1, 10, 10), button(rig, 2, 100, 10)});
  // Both buttons paint themselves on the back page; only 1 is called.
  rig.on_call = [](int n, const kit::HsCall& c) {
    write_back();
    gfx_put_pixel(c.x, c.y, static_cast<uint8_t>(n + 10));
  };
  hs_set_table(t, 3);
  far_wr8(far_add(hs_entry(t, 2), 12), 0x04);  // entry 2: presses only
  hs_dispatch(15, 15, 0, 0);
  write_back();
  gfx_put_pixel(100, 10, 7);  // drawn without a callback: stays on the back page
  hs_present();
  EXPECT_EQ(front_px(10, 10), 11);
  EXPECT_EQ(front_px(100, 10), 0);
  EXPECT_EQ(ds_rd8(FIRED + 1), 1);
  EXPECT_EQ(ds_rd8(FIRED + 2), 0);
}

TEST(Hotspots, DrawAllRedrawsEveryEntryAndShowsTheWholePage) {
  ShellRig rig;
  // Parts 0-7; the arrow (6) of colour 6, the busy pointer (7) of colour 7.
  std::vector<kit::FrameSpec> parts;
  for (int k = 0; k < 8; ++k) parts.push_back(kit::FrameSpec{8 + k, 4 + k, kit::Bytes(static_cast<size_t>((8 + k) * (4 + k)), static_cast<uint8_t>(k))});
  const uint16_t set = kit::make_set(parts);
  ds_wr16(0x5FE6, set);
  const far_ptr t = rig.hotspot_table({frame(), button(rig, 1, 10, 10), button(rig, 2, 100, 10)});
  far_wr8(far_add(hs_entry(t, 1), 12), 0x40);
  far_wr8(far_add(hs_entry(t, 2), 12), 0x40);
  hs_set_table(t, 3);  // the pointer on button 1 (50, 30)
  ds_wr8(0x5FA6 + 2, 1);  // a press latched on button 2
  rig.on_call = [](int n, const kit::HsCall& c) {
    write_back();
    gfx_put_pixel(c.x, c.y, static_cast<uint8_t>(n + 10));
  };
  // A palette waiting for the next full present.
  const far_ptr pal = dos_alloc(768, 0, 0);
  for (uint32_t i = 0; i < 768; ++i) far_wr8(far_add(pal, i), static_cast<uint8_t>(i % 64));
  ui_set_pending_palette(pal);
  cursor_show();
  hs_draw_all();
  EXPECT_EQ(ds_rd32(0x200A), 0u);
  EXPECT_EQ(rig.events_of(1), (std::vector<uint16_t>{65}));
  EXPECT_EQ(rig.events_of(2), (std::vector<uint16_t>{98}));
  EXPECT_EQ(ds_rd8(0x5FA6 + 2), 0);
  EXPECT_EQ(s16(REDRAW), 1);
  EXPECT_EQ(ds_rd16(0x2000), kit::frame_of(set, 6));
  // The whole page is shown: both buttons, and the arrow at the pointer.
  EXPECT_EQ(front_px(30, 20), 11);
  EXPECT_EQ(front_px(120, 20), 12);
  EXPECT_EQ(front_px(50, 30), 6);
  EXPECT_EQ(back_px(50, 30), 0);
  // The busy pointer replaces it and the back page goes to the front.
  ui_busy();
  EXPECT_EQ(ds_rd16(0x2000), kit::frame_of(set, 7));
  EXPECT_EQ(front_px(50, 30), 7);
  EXPECT_EQ(back_px(50, 30), 7);  // ui_busy leaves it on the back page
  EXPECT_EQ(front_px(55, 40), 7);
}

}  // namespace test_shell_hotspots
