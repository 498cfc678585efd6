// The cockpit's gauges: the drawers' positions and angles, the layout
// file and its refusals, the live values of the update with its servos,
// and the per-page redraw (parity, frozen, dirty, view 0 only) with its
// needles, sprites and numbers on the back page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/gauges.h"
#include "flight/views.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/vga_drv.h"
#include "kit/kit_fmd.h"
#include "kit/kit_gauges.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_player_plane.h"
#include "kit/kit_sliders.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"

namespace test_flight_gauges {

namespace {

// Words are read back as signed, since rolls, offsets and vertical speeds go below zero; wr keeps
// the low 16 bits of its argument.
int16_t rd(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void wr(uint16_t at, int v) { ds_wr16(at, static_cast<uint16_t>(v)); }
// One GV_ offset finds the same field in three blocks: the live values here, and the copies of
// what page 0 and page 1 last showed through drawn.
uint16_t live(uint16_t off) { return static_cast<uint16_t>(KV_GAUGE_LIVE + off); }
uint16_t drawn(int page, uint16_t off) { return static_cast<uint16_t>((page ? KV_GAUGE_DRAWN1 : KV_GAUGE_DRAWN0) + off); }

TEST(GaugeFormulas, NeedlePositionsAndAngles) {
  kit::SynthFlight f;
  struct Pos {
    int16_t v, speed, rpm;
  };
  // Airspeed over 0..7200 to 0..256 (7200 a whole turn: position 256
  // points where 0 does); rpm over 0..1024 to 0..232.
  for (const Pos p : {Pos{0, 0, 0}, Pos{3600, 128, 3240}, Pos{7200, 256, 6480}, Pos{512, 18, 116}, Pos{1024, 36, 232}}) {
    EXPECT_EQ(gauge_speed_position(p.v), p.speed) << p.v;
    // The rpm scale reaches its end, 232, at 1024, so larger values are checked for airspeed
    // alone. Halfway, 512 x 232 / 1024 = 116.
    if (p.v <= 1024) {
      EXPECT_EQ(gauge_rpm_position(p.v), p.rpm) << p.v;
    }
  }
  EXPECT_EQ(gauge_speed_position(7200) & 255, gauge_speed_position(0) & 255);
  // 7425 x 256 / 7200 = 264, and 264 & 255 = 8: the airspeed position is not limited at a full
  // turn.
  EXPECT_EQ(gauge_speed_position(7425) & 255, 8);  // wrapped past the turn

  // The angle's high byte starts at 192; a positive speed lowers it and a negative one raises it
  // by the same amount. 140 gives 192 - 15 = 177 and -140 gives 207. At 1680 the change is 128, so
  // both signs land on 64 and stay there for larger speeds.
  struct Vsi {
    int16_t v;
    uint16_t angle;
  };
  // Level flight points left (C000h); both extremes meet at 4000h.
  for (const Vsi c : {Vsi{0, 0xC000}, Vsi{140, 177 * 256}, Vsi{-140, 207 * 256}, Vsi{280, 162 * 256},
                      Vsi{-280, 222 * 256}, Vsi{420, 145 * 256}, Vsi{560, 128 * 256}, Vsi{1120, 0x6000},
                      Vsi{-1120, 0x2000}, Vsi{1679, 0x4000 + 256}, Vsi{1680, 0x4000}, Vsi{-1680, 0x4000},
                      Vsi{32767, 0x4000}, Vsi{-32767, 0x4000}, Vsi{-32768, 0x4000}})
    EXPECT_EQ(gauge_vsi_angle(c.v), c.angle) << c.v;

  // The compass card: heading high byte 0 is the card's far end.
  EXPECT_EQ(gauge_compass_offset(0x0000), -203);
  EXPECT_EQ(gauge_compass_offset(0xFF00), 0);
  EXPECT_EQ(gauge_compass_offset(0x00FF), -203);  // only the high byte counts
  // Fuel: two needles sweeping toward each other.
  EXPECT_EQ(gauge_fuel_angle1(0), 26 * 256);
  // The fuel scale ends at 1023. The first needle's angle grows with the fuel, from 26 to 92 in
  // the high byte, while the second one's falls from 230 to 162.
  EXPECT_EQ(gauge_fuel_angle1(1023), 92 * 256);
  EXPECT_EQ(gauge_fuel_angle2(0), 230 * 256);
  EXPECT_EQ(gauge_fuel_angle2(1023), 162 * 256);
  // Gauge 11: the rudder kept to -255..255, then x scale >> 8.
  struct K11 {
    int16_t u, scale, d;
  };
  // The shift rounds down, so the two ends differ: 256 is kept to 255, and 255 x 40 = 10200 gives
  // 39, while -10200 gives -40. -32768 is likewise kept to -255, and -255 x 8 = -2040 gives -8.
  for (const K11 k : {K11{0, 40, 0}, K11{128, 40, 20}, K11{256, 40, 39}, K11{-128, 40, -20}, K11{-256, 40, -40},
                      K11{-32768, 8, -8}, K11{1, 256, 1}})
    EXPECT_EQ(gauge_k11_offset(k.u, k.scale), k.d) << k.u;
  // Flaps bits 1-2: 1 -> frame 1, 2 -> frame 2, 0 and 3 -> frame 0.
  EXPECT_EQ(gauge_flaps_frame(0x00), 0);
  EXPECT_EQ(gauge_flaps_frame(0x02), 1);
  EXPECT_EQ(gauge_flaps_frame(0x04), 2);
  EXPECT_EQ(gauge_flaps_frame(0x06), 0);
  // F9h sets every bit except 1 and 2, so the other bits must not affect the frame.
  EXPECT_EQ(gauge_flaps_frame(0xF9), 0);
}

TEST(GaugeFormulas, EngineTargetMixesInSixteenBits) {
  struct Mix {
    int16_t s, e, want;
  };
  // Where s is below e the rows fit (3e + s) >> 2: -100 and 100 give 200 >> 2 = 50. For s 1000 and
  // e 0 the result is 5s >> 4: 5000 >> 4 = 312. The products are held in 16 bits before the shift,
  // so large inputs can change sign.
  for (const Mix m : {Mix{0, 1000, 750}, Mix{1000, 0, 312}, Mix{400, 400, 400}, Mix{-100, 100, 50},
                      // 3e wraps: 3 x 20000 = 60000 -> -5536; (-5536 - 0) >> 2 = -1384.
                      Mix{0, 20000, -1384},
                      // 5s wraps: 5 x 10000 = 50000 -> -15536; >> 4 = -971.
                      Mix{10000, 0, -971}})
    EXPECT_EQ(gauge_engine_target(m.s, m.e), m.want) << m.s << " " << m.e;
}

// ---- The layout file -------------------------------------------------------------

kit::GaugeLayout two_gauges() {
  // Three records: ids 1 and 19 fit a set of 24 bits, 25 lies past it. In the second record x, y,
  // dx, dy and scale run from 1 to 5, so exchanged fields would show after loading.
  kit::GaugeLayout l;
  l.tile_row = 140;
  l.gauges = {{.id = 1, .face = "SPEED", .frame = 0, .x = 100, .y = 160, .dx = 5, .dy = 6, .scale = 10},
              {.id = 25, .face = "ODD", .frame = 1, .x = 1, .y = 2, .dx = 3, .dy = 4, .scale = 5},
              {.id = 19, .face = "GEAR", .frame = 2, .x = 200, .y = 170, .dx = 0, .dy = 0, .scale = 0}};
  return l;
}

TEST(GaugeLayout, LoadFillsThePanelRecordsAndIdSet) {
  kit::GaugeGame g;
  g.put_layout("COCK", two_gauges(), 5);
  // All three value blocks start as AAh, so the zeros checked at the end must come from the load
  // itself.
  for (uint16_t i = 0; i < GV_BYTES; ++i) {
    ds_wr8(drawn(0, i), 0xAA);
    ds_wr8(drawn(1, i), 0xAA);
    ds_wr8(live(i), 0xAA);
  }
  // run hands back the text of a fatal stop; an empty text means the load came to its end.
  const kit::Stop s = g.run([&] { gauge_layout_load(g.str("COCK")); });
  ASSERT_EQ(s.fatal, "");
  EXPECT_EQ(g.f().prog().str_at(KV_GAUGE_TILE_NAME), "TILES");
  EXPECT_EQ(rd(KV_GAUGE_TILE_ROW), 140);
  EXPECT_EQ(rd(KV_GAUGE_COUNT), 3);
  ASSERT_NE(ds_rd16(KV_GAUGE_SET), 0);
  EXPECT_EQ(kit::gauge_record(0).face, "SPEED");
  const kit::GaugeRecord r = kit::gauge_record(1);
  EXPECT_EQ(r.id, 25);
  EXPECT_EQ((std::vector<int>{r.frame, r.x, r.y, r.dx, r.dy, r.scale}), (std::vector<int>{1, 1, 2, 3, 4, 5}));
  for (int i = 0; i < 3; ++i)
    for (const auto& page : kit::gauge_record(i).rect)
      EXPECT_TRUE(std::all_of(page, page + 4, [](int16_t v) { return v == 0; }));
  // Ids 1 and 19 marked; 25 has no bit in the 3-byte set.
  EXPECT_EQ(ds_rd8(live(GV_IDS)), 0x02);
  EXPECT_EQ(ds_rd8(live(GV_IDS + 1)), 0x00);
  // Id n sets bit n & 7 of byte n >> 3: 19 is bit 3 of byte 2, which gives 08h, and 1 is bit 1 of
  // byte 0, which gives 02h.
  EXPECT_EQ(ds_rd8(live(GV_IDS + 2)), 0x08);
  for (uint16_t i = 3; i < GV_BYTES; ++i) EXPECT_EQ(ds_rd8(live(i)), 0) << i;
  for (uint16_t i = 0; i < GV_BYTES; ++i) EXPECT_EQ(ds_rd8(drawn(0, i)) | ds_rd8(drawn(1, i)), 0) << i;
}

TEST(GaugeLayout, BadLayoutsStopNamingTheFileBeforeAnyWrite) {
  struct Case {
    const char* what;
    kit::Bytes bytes;
    const char* fault;
  };
  const kit::Bytes good = kit::gauge_layout_file(two_gauges());
  // Overwrites bytes of the good file from one offset on. The header takes 32 bytes, with the tile
  // name at 0, the set name at 16 and the count at 30; records of 28 bytes follow, each with its
  // face name at offset 2. Fourteen letters fill a name field and leave no terminating zero.
  auto with = [&](size_t at, std::vector<uint8_t> b) {
    kit::Bytes out = good;
    std::copy(b.begin(), b.end(), out.begin() + static_cast<long>(at));
    return out;
  };
  kit::GaugeLayout big = two_gauges();
  // 1490 x 44 = 65560, just over the 65536 bytes of a segment; 1489 records would still fit.
  big.count = 1490;  // 1490 x 44 bytes pass one segment
  kit::Bytes big_bytes = kit::gauge_layout_file(big);
  // The file is made long enough for all 1490 records, so the size limit stops the load and not a
  // lack of data.
  big_bytes.resize(32 + 28 * 1490, 0);
  const Case cases[] = {
      {"header", kit::Bytes(good.begin(), good.begin() + 31), "the header is short"},
      {"count", with(30, {0xFF, 0xFF}), "the gauge count is negative"},
      {"records", kit::Bytes(good.begin(), good.end() - 1), "the gauge records are short"},
      {"tiles", with(0, std::vector<uint8_t>(14, 'T')), "the panel tile name has no end"},
      {"set", with(16, std::vector<uint8_t>(14, 'S')), "the gauge sprite set name has no end"},
      {"face", with(32 + 28 + 2, std::vector<uint8_t>(14, 'F')), "a gauge face name has no end"},
      {"big", big_bytes, "the gauge count is too large"},
  };
  for (const Case& c : cases) {
    kit::GaugeGame g;
    g.put_file("COCK.GAU", c.bytes);
    // The sprite set is present and good, so the layout alone can be the reason for the stop.
    g.put_file("GAUGES.GAU", kit::slider_set_file(2, 4, 4));
    // These two marks must survive the failed load: a layout is checked in full before the count
    // or the id set changes, so a refusal leaves the old panel state as it was.
    wr(KV_GAUGE_COUNT, 77);
    ds_wr8(live(GV_IDS), 0x5A);
    // gauge_layout_fault returns the bare reason, or null for a good layout; gauge_layout_load
    // puts the file's name in front of it.
    EXPECT_EQ(gauge_layout_fault(c.bytes), std::string(c.fault)) << c.what;
    const kit::Stop s = g.run([&] { gauge_layout_load(g.str("COCK")); });
    EXPECT_EQ(s.fatal, std::string("gauge layout COCK.GAU: ") + c.fault) << c.what;
    EXPECT_EQ(rd(KV_GAUGE_COUNT), 77) << c.what;
    EXPECT_EQ(ds_rd8(live(GV_IDS)), 0x5A) << c.what;
  }
  EXPECT_EQ(gauge_layout_fault(good), nullptr);
  // A missing layout, and a layout whose sprite set does not load.
  kit::GaugeGame g;
  EXPECT_EQ(g.run([&] { gauge_layout_load(g.str("NONE")); }).fatal, "gauge layout NONE.GAU: the file does not open");
  // The layout is now there but GAUGES.GAU is not, so loading gets past the layout checks and
  // stops at the sprite set.
  g.put_file("COCK.GAU", good);
  EXPECT_EQ(g.run([&] { gauge_layout_load(g.str("COCK")); }).fatal,
            "gauge layout: the bitmap set GAUGES.GAU does not load");
}

// ---- Drawing ----------------------------------------------------------------------

// A loaded layout on pages painted plain: background 7, back 9.
struct GaugePanel : ::testing::Test {
  kit::GaugeGame g;
  kit::VgaModel m;
  uint16_t back = 0, bg = 0;
  // Call this first in a test: back and bg are 0 until the load has ended. The two colours tell
  // pixels apart afterwards: 9 is untouched, 7 was brought over from the background page.
  void load(const kit::GaugeLayout& l, int frames = 4) {
    g.put_layout("COCK", l, frames);
    ASSERT_EQ(g.run([&] { gauge_layout_load(g.str("COCK")); }).fatal, "");
    back = kit::blk16(DRV_PAGE_BACK);
    bg = kit::blk16(DRV_PAGE_BG);
    kit::paint_page(m, bg, [](int, int) -> uint8_t { return 7; });
    paint_back();
  }
  void paint_back() { kit::paint_page(m, back, [](int, int) -> uint8_t { return 9; }); }
  uint8_t px(int x, int y) const { return kit::page_pixels(back)[static_cast<size_t>(y * 320 + x)]; }
  std::vector<uint8_t> page() const { return kit::page_pixels(back); }
  // Each record keeps one rectangle per page, as x1, y1, x2, y2, because the two pages can show
  // different needle positions.
  std::vector<int16_t> rect(int i, int page_no) const {
    const kit::GaugeRecord r = kit::gauge_record(i);
    return {r.rect[page_no][0], r.rect[page_no][1], r.rect[page_no][2], r.rect[page_no][3]};
  }
};

// The far end of a needle from (x, y).
std::pair<int, int> needle_end(int x, int y, int16_t len, uint16_t angle) {
  // Sine goes to x and cosine to y, and y grows downward, so 0 points down, 4000h right, 8000h up
  // and C000h left.
  return {x + mul_sin(len, angle), y + mul_cos(len, angle)};
}

// The needle turns about (x + dx, y + dy), here (105, 156), the point used by the tests that load
// this layout.
kit::GaugeLayout one_gauge(uint16_t id, int16_t scale = 10) {
  kit::GaugeLayout l;
  l.gauges = {{.id = id, .face = "FACE", .frame = 0, .x = 100, .y = 150, .dx = 5, .dy = 6, .scale = scale}};
  return l;
}

TEST_F(GaugePanel, NeedleRedrawsPerPageOnlyOnChange) {
  load(one_gauge(1));
  wr(live(GV_SPEED), 1800);  // position 64: right
  gauges_draw(0);
  // Position 0 points up, 8000h, and each position takes 256 off the angle: 8000h - 64 x 256 =
  // 4000h.
  const auto [ex, ey] = needle_end(105, 156, 10, 0x4000);
  EXPECT_EQ(px(105, 156), GAUGE_COLOUR);
  EXPECT_EQ(px(ex, ey), GAUGE_COLOUR);
  EXPECT_EQ(rect(0, 0), (std::vector<int16_t>{105, 156, static_cast<int16_t>(ex), static_cast<int16_t>(ey)}));
  EXPECT_EQ(rd(drawn(0, GV_SPEED)), 1800);
  // The parity names the page the next gauges_draw will treat, and each drawing call flips it.
  // Page 1 still holds its old value here, so it needs its own redraw.
  EXPECT_EQ(rd(KV_GAUGE_PARITY), 1);
  EXPECT_EQ(rd(drawn(1, GV_SPEED)), 0);
  gauges_draw(0);  // page 1 catches up
  EXPECT_EQ(rd(drawn(1, GV_SPEED)), 1800);
  EXPECT_EQ(rect(0, 1), rect(0, 0));
  EXPECT_EQ(rd(KV_GAUGE_PARITY), 0);

  // Unchanged on both pages: nothing drawn.
  paint_back();
  const std::vector<uint8_t> plain = page();
  // Two calls are needed to show that nothing is drawn, since each one compares the live values
  // with a single page's copy.
  gauges_draw(0);
  gauges_draw(0);
  EXPECT_EQ(page(), plain);

  // A new value erases the old needle from the background and draws anew.
  wr(live(GV_SPEED), 5400);  // position 192: left
  // Colour 250 marks the area round the old needle. After the draw its far end must read 7, so the
  // erase copies from the background page, and (200, 100) must still read 9, so the copy stays
  // near the gauge.
  kit::paint_page(m, back, [&](int x, int y) -> uint8_t { return x >= 104 && x <= 116 && y >= 155 && y <= 157 ? 250 : 9; });
  gauges_draw(0);
  const auto [lx, ly] = needle_end(105, 156, 10, 0xC000);
  EXPECT_EQ(px(ex, ey), 7);
  EXPECT_EQ(px(lx, ly), GAUGE_COLOUR);
  EXPECT_EQ(px(200, 100), 9);

  // Negative airspeed shows as 0; a speed of 7200 points where 0 does.
  for (const int v : {-5, 7200}) {
    wr(live(GV_SPEED), v);
    gauges_draw(1);
    const auto [ux, uy] = needle_end(105, 156, 10, 0x8000);
    EXPECT_EQ(px(ux, uy), GAUGE_COLOUR) << v;
  }
  // Five draws came before the loop, so -5 went to page 1 and 7200 to page 0. The page copy holds
  // the limited value 0, while 7200 is stored as it is even though its needle points where 0 does.
  EXPECT_EQ(rd(drawn(1, GV_SPEED)), 0);  // -5 stored as 0
  EXPECT_EQ(rd(drawn(0, GV_SPEED)), 7200);
}

TEST_F(GaugePanel, RedrawAllDirtyViewAndFrozen) {
  load(one_gauge(5));
  wr(live(GV_RPM1), 512);
  gauges_draw(0);
  gauges_draw(0);
  // Repaints the back page, draws once and tells whether a pixel changed. In view 0 each call also
  // flips the parity, so two calls in a row look at both pages.
  auto drawn_now = [&] {
    paint_back();
    const std::vector<uint8_t> plain = page();
    gauges_draw(0);
    return page() != plain;
  };
  EXPECT_FALSE(drawn_now());
  // Redraw-all and dirty draw unchanged values; dirty is cleared.
  paint_back();
  gauges_draw(1);
  EXPECT_EQ(px(105, 156), GAUGE_COLOUR);
  gauges_dirty();
  EXPECT_TRUE(drawn_now());
  EXPECT_EQ(ds_rd8(KV_GAUGE_DIRTY), 0);
  // Outside view 0 nothing happens, not even the parity.
  kit::gauge_view = 2;
  wr(live(GV_RPM1), 100);
  const int16_t parity = rd(KV_GAUGE_PARITY);
  EXPECT_FALSE(drawn_now());
  EXPECT_EQ(rd(KV_GAUGE_PARITY), parity);
  kit::gauge_view = 0;

  // Frozen: page 1 is brought to page 0's values, then nothing changes.
  if (parity != 0) gauges_draw(0);
  ASSERT_EQ(rd(KV_GAUGE_PARITY), 0);
  wr(live(GV_RPM1), 300);
  gauges_draw(0);  // page 0 draws 300
  gauges_freeze();
  // 900 arrives after the freeze and must reach neither page: page 1 takes 300 from page 0's copy
  // instead of the live value.
  wr(live(GV_RPM1), 900);
  gauges_draw(0);  // page 1: 300 from page 0
  EXPECT_EQ(rd(drawn(1, GV_RPM1)), 300);
  EXPECT_FALSE(drawn_now());
  EXPECT_FALSE(drawn_now());
  EXPECT_EQ(rd(drawn(0, GV_RPM1)), 300);
}

TEST_F(GaugePanel, SpriteGaugesShowTheirFrameAndKeepOtherBits) {
  kit::GaugeLayout l;
  for (uint16_t id = 12; id <= 19; ++id)
    l.gauges.push_back({.id = id, .face = "F", .frame = 0, .x = static_cast<int16_t>(10 * (id - 12)), .y = 20});
  // Frame 9 is not in a set of four frames, so this gauge must leave its pixel at 9.
  l.gauges.push_back({.id = 12, .face = "F", .frame = 9, .x = 150, .y = 20});  // beyond the set of 4
  load(l);
  struct Case {
    uint8_t lamps, levers;
    int frames[8];  // ids 12..19
  };
  // Ids 12 to 16 follow lamp bits 0 to 4. Id 17 shows frame 1 while lever bit 0 is clear, id 18
  // takes the flaps frame from bits 1-2, and id 19 follows bit 3. Levers 05h therefore give 0, 2,
  // 0, and 0Fh gives 0, 0, 1 because flaps 3 shows frame 0.
  const Case cases[] = {
      {0x00, 0x00, {0, 0, 0, 0, 0, 1, 0, 0}},
      {0x1F, 0x0F, {1, 1, 1, 1, 1, 0, 0, 1}},
      {0x05, 0x02, {1, 0, 1, 0, 0, 1, 1, 0}},
      {0x12, 0x05, {0, 1, 0, 0, 1, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    // The unused high bits are set on purpose; the checks below make sure they do not get into the
    // page's copy.
    ds_wr8(live(GV_LAMPS), static_cast<uint8_t>(c.lamps | 0xE0));
    ds_wr8(live(GV_LEVERS), static_cast<uint8_t>(c.levers | 0xF0));
    paint_back();
    gauges_draw(1);
    // The kit paints frame n in colour n + 1, so a pixel tells which frame was drawn.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(px(10 * k, 20), c.frames[k] + 1) << int{c.lamps} << " id " << 12 + k;
    EXPECT_EQ(px(150, 20), 9);
    // Only the drawers' own bits are taken into the page's bytes.
    const int page_no = rd(KV_GAUGE_PARITY) == 0 ? 1 : 0;
    // The parity has already flipped when the draw returns, so the page just drawn is the opposite
    // of the one it names.
    EXPECT_EQ(ds_rd8(drawn(page_no, GV_LAMPS)) & 0x1F, c.lamps);
    EXPECT_EQ(ds_rd8(drawn(page_no, GV_LAMPS)) & 0xE0, 0);
    EXPECT_EQ(ds_rd8(drawn(page_no, GV_LEVERS)), c.levers);
  }
}

TEST_F(GaugePanel, NumbersAndTheirRectangles) {
  kit::GaugeLayout l;
  l.gauges = {{.id = 9, .face = "R", .x = 20, .y = 30, .dx = 50, .dy = 50},
              {.id = 7, .face = "A", .x = 60, .y = 30, .dx = 2, .dy = 3},
              {.id = 0, .face = "L", .x = 150, .y = 100, .dx = 4, .dy = 5, .scale = 12}};
  load(l);
  wr(KV_GAUGE_FONT, 0);
  wr(live(GV_ROCKETS), 123);  // cut to 2 characters: "12"
  wr(live(GV_AMMO1), 4567);
  ds_wr8(live(GV_LAMPS), GV_LAMP_AMMO1);
  ds_wr32(live(GV_ALT), 4250);
  gauges_draw(0);
  const std::vector<uint8_t> got = page();
  // Rockets: no offsets; ammunition from (X, Y).
  EXPECT_EQ(rect(0, 0), (std::vector<int16_t>{21, 32, 26, 38}));
  // With X, Y at (62, 33) the stored box runs from X + 14, Y + 1 to X + 29, Y + 5, although the
  // text starts at X + 12.
  EXPECT_EQ(rect(1, 0), (std::vector<int16_t>{76, 34, 91, 38}));
  EXPECT_EQ(px(62, 33), 2);  // ammunition lamp frame 1
  EXPECT_EQ(ds_rd8(drawn(0, GV_LAMPS)), GV_LAMP_AMMO1);
  // The altimeter: fine = 250 x 64 / 100 = 160, coarse = 4250 x 64 / 1000 = 272.
  const auto [fx, fy] = needle_end(154, 105, 12, static_cast<uint16_t>(-(160 * 256) - 0x8000));
  // The coarse needle is half as long as the fine one. A turn has 256 positions, so 272 comes
  // round to 16. In 16 bits the angles are E000h for position 160, lower left, and 7000h for
  // position 272, a little right of straight up.
  const auto [cx, cy] = needle_end(154, 105, 6, static_cast<uint16_t>(-(272 * 256) - 0x8000));
  EXPECT_EQ(got[static_cast<size_t>(fy * 320 + fx)], GAUGE_COLOUR);
  EXPECT_EQ(got[static_cast<size_t>(cy * 320 + cx)], GAUGE_COLOUR);
  // The rectangle joins both needle ends with the box 150..160 by 105..113, which holds the
  // needles' centre (154, 105) and the place where the altimeter's digit is written.
  EXPECT_EQ(rect(2, 0), (std::vector<int16_t>{static_cast<int16_t>(std::min({150, fx, cx})), static_cast<int16_t>(std::min({105, fy, cy})),
                                              static_cast<int16_t>(std::max({160, fx, cx})), static_cast<int16_t>(std::max({113, fy, cy}))}));

  // The texts as the driver draws them on a plain page.
  paint_back();
  gfx_font_select(0);
  kit::set_blk8(DRV_TEXT_FG, GAUGE_COLOUR);
  kit::set_blk8(DRV_TEXT_FLAGS, 1);
  pages_bg_to_back();
  gfx_text(g.str("12"), 23, 32);
  gfx_text(g.str("4567"), 74, 33);
  gfx_text(g.str("1"), 150, 109);
  const std::vector<uint8_t> want = page();
  // Compares the drawn page with the reference page, pixel by pixel, over a box whose corners are
  // included.
  auto same_box = [&](int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (got[static_cast<size_t>(y * 320 + x)] != want[static_cast<size_t>(y * 320 + x)]) return false;
    return true;
  };
  EXPECT_TRUE(same_box(23, 32, 38, 39));
  EXPECT_TRUE(same_box(74, 33, 105, 40));
}

TEST_F(GaugePanel, EveryShapedDrawerStoresItsRectangle) {
  kit::GaugeLayout l;
  l.gauges = {{.id = 2, .face = "V", .x = 40, .y = 40, .dx = 2, .dy = 3, .scale = 9},
              {.id = 3, .face = "B", .x = 100, .y = 40, .dx = 1, .dy = 1, .scale = 8},
              {.id = 4, .face = "C", .x = 160, .y = 40, .dx = 2, .dy = 2, .scale = 20},
              {.id = 10, .face = "F", .x = 40, .y = 120, .dx = 0, .dy = 0, .scale = 7},
              {.id = 11, .face = "K", .x = 200, .y = 120, .dx = 3, .dy = 0, .scale = 40}};
  load(l);
  wr(live(GV_VSI), -300);
  wr(live(GV_ROLL), 0x1000);
  ds_wr16(live(GV_HEADING), 0xFF00);  // card offset 0
  wr(live(GV_FUEL1), 2000);  // kept to 1023
  wr(live(GV_FUEL2), -4);    // kept to 0
  ds_wr8(live(GV_LAMPS), GV_LAMP_LOW_FUEL);
  wr(live(GV_RUDDER), -128);
  // An uneven clip rectangle makes it visible whether the compass puts the caller's clip back
  // after setting its own.
  kit::set_clip(3, 4, 300, 190);
  gauges_draw(0);
  // Builds the rectangle the drawers should store: the smallest one holding all the given points,
  // in the order x1, y1, x2, y2.
  auto box = [](std::initializer_list<std::pair<int, int>> pts) {
    int x1 = 9999, y1 = 9999, x2 = -9999, y2 = -9999;
    for (const auto& [x, y] : pts) {
      x1 = std::min(x1, x);
      y1 = std::min(y1, y);
      x2 = std::max(x2, x);
      y2 = std::max(y2, y);
    }
    return std::vector<int16_t>{static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                                static_cast<int16_t>(y2)};
  };
  // Vertical speed: a needle from (X, Y) at its angle.
  const auto ve = needle_end(42, 43, 9, gauge_vsi_angle(-300));
  EXPECT_EQ(rect(0, 0), box({{42, 43}, ve}));
  EXPECT_EQ(px(ve.first, ve.second), GAUGE_COLOUR);
  // Bank: the line through (X + 7, Y + 2), then frame 0 over it at (X, Y).
  const int16_t bs = mul_sin(8, 0x5000), bc = mul_cos(8, 0x5000);
  // The line's angle is the roll plus 4000h, so 1000h gives 5000h and a roll of 0 would lie flat.
  // It runs 8 units to either side of (108, 43), so the two ends mirror each other.
  EXPECT_EQ(rect(1, 0), box({{108 + bs, 41 + bc + 2}, {108 - bs, 41 - bc + 2}}));
  EXPECT_EQ(px(101, 41), 1);
  // Compass: the card window, the card at X + t - 3, the clip put back.
  EXPECT_EQ(rect(2, 0), (std::vector<int16_t>{161, 40, 201, 48}));
  EXPECT_EQ(kit::gauge_clip_calls, 1);
  EXPECT_EQ((std::vector<int>{kit::blk8(DRV_CLIP_ON), kit::blk16(DRV_CLIP_X1), kit::blk16(DRV_CLIP_Y1), kit::blk16(DRV_CLIP_X2),
                              kit::blk16(DRV_CLIP_Y2)}),
            (std::vector<int>{1, 3, 4, 300, 190}));
  EXPECT_EQ(px(161, 42), 1);  // the card from x 159, clipped to the window from 161
  // The card starts at 162 + 0 - 3 = 159, so without the clip window this pixel would have been
  // painted.
  EXPECT_EQ(px(160, 42), 9);
  // Fuel: the lamp frame and two needles.
  const auto f1 = needle_end(39, 116, 7, gauge_fuel_angle1(1023));
  const auto f2 = needle_end(67, 116, 7, gauge_fuel_angle2(0));
  // The needles turn about (X - 1, Y - 4) and (X + 27, Y - 4), and one rectangle covers both of
  // them.
  EXPECT_EQ(rect(3, 0), box({{39, 116}, f1, {67, 116}, f2}));
  // The page copies hold the fuel after limiting, 1023 and 0, and not the live 2000 and -4.
  EXPECT_EQ(rd(drawn(0, GV_FUEL1)), 1023);
  EXPECT_EQ(rd(drawn(0, GV_FUEL2)), 0);
  EXPECT_EQ(px(44, 121), 2);  // frame 1: the low-fuel lamp
  // Gauge 11: frame 0 (8 x 4) moved by -128 x 40 >> 8 = -20.
  EXPECT_EQ(rect(4, 0), (std::vector<int16_t>{183, 120, 190, 123}));
  EXPECT_EQ(px(183, 120), 1);
  // The low-fuel lamp alone redraws the fuel gauge.
  gauges_draw(0);
  paint_back();
  ds_wr8(live(GV_LAMPS), 0);
  gauges_draw(0);
  EXPECT_EQ(px(44, 121), 1);
  // The bank sprite is missing from the repainted page, so the change of lamp did not redraw its
  // neighbours.
  EXPECT_EQ(px(101, 41), 9);
}

TEST_F(GaugePanel, PanelTilesAndFacesAtLoad) {
  kit::GaugeLayout l;
  l.tile_row = 190;
  l.gauges = {{.id = 3, .face = "BANK", .x = 40, .y = 20}, {.id = 4, .face = "CARD", .x = 300, .y = 196}};
  load(l);
  g.put_file("TILES.GAU", kit::slider_set_file(1, 8, 5));  // colour 1
  g.put_file("BANK.GAU", kit::slider_set_file(2, 4, 3));   // frame 0 colour 1
  g.put_file("CARD.GAU", kit::slider_set_file(1, 30, 9));
  write_back();
  kv_clip_full();  // as the cockpit's load sets it
  ASSERT_EQ(g.run([] { panel_tiles(); }).fatal, "");
  const std::vector<uint8_t> tiles = page();
  // Tiles cover every row from the tile row down, and the rows above keep the back colour. Columns
  // are sampled in steps of 7.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; x += 7) ASSERT_EQ(tiles[static_cast<size_t>(y * 320 + x)], y >= 190 ? 1 : 9) << x << "," << y;
  paint_back();
  ASSERT_EQ(g.run([] { gauge_faces(); }).fatal, "");
  EXPECT_EQ(px(40, 20), 1);
  EXPECT_EQ(px(42, 22), 1);
  // The BANK sprite is 4 x 3 at (40, 20), so it ends at (43, 22) and this pixel lies just outside.
  EXPECT_EQ(px(44, 23), 9);
  // The 30 x 9 card at (300, 196) would reach (329, 204).
  EXPECT_EQ(px(319, 199), 1);  // clipped at the screen's edges
  // Tiles start below the screen: nothing; a face that does not load stops.
  paint_back();
  wr(KV_GAUGE_TILE_ROW, 206);
  ASSERT_EQ(g.run([] { panel_tiles(); }).fatal, "");
  EXPECT_EQ(px(0, 199), 9);
  // BANK still loads, so the stop must name the second gauge's file.
  std::filesystem::remove(g.f().dir().path() / "CARD.GAU");
  EXPECT_EQ(g.run([] { gauge_faces(); }).fatal, "gauge_faces: the bitmap set CARD.GAU does not load");
}

TEST_F(GaugePanel, FreedGaugesDrawNothing) {
  load(one_gauge(1));
  wr(live(GV_SPEED), 1800);
  gauges_free();
  // Freeing clears both the set's word and the record pointer, and even a redraw-all then leaves
  // the page alone.
  EXPECT_EQ(ds_rd16(KV_GAUGE_SET), 0);
  EXPECT_EQ(ds_rd32(KV_GAUGE_RECS), 0u);
  const std::vector<uint8_t> plain = page();
  gauges_draw(1);
  EXPECT_EQ(page(), plain);
  gauges_free();  // a second free finds nothing to free
}

// ---- The live values ----------------------------------------------------------------

struct GaugeUpdate : ::testing::Test {
  kit::SynthFlight f;
  // pp is built from f, so f has to be declared before it: members are set up in that order.
  kit::PlayerPlane pp{f, {.gear_height = 30}};
  uint16_t body = 0;
  GaugeUpdate() {
    const std::vector<uint8_t> fmd = kit::fmd_bytes(kit::fmd_types()[0]);
    // Copying the flight model's data over the plane's replaces the gear height too, so the 30
    // must be written again after this loop.
    for (size_t i = 0; i < fmd.size(); ++i) ds_wr8(static_cast<uint16_t>(pp.fmd + i), fmd[i]);
    wr(static_cast<uint16_t>(pp.fmd + FMD_GEAR_HEIGHT), 30);
    kit::plant_alt_limits();
    body = f.plant(std::vector<uint8_t>(64));
    wr(static_cast<uint16_t>(pp.plane + PLANE_FM + FM_SHAPE), body);
    ds_wr32(static_cast<uint16_t>(body + BODY_ALT), 5000);
    ds_wr32(static_cast<uint16_t>(pp.plane + OBJ_ALT), 5000);
    // The word at 148 comes out as the live airspeed and the one at 156 as the vertical speed.
    // Those at 164 and 166 scale the throttle for engines 1 and 2: 1024 keeps it whole and 512
    // halves it.
    wr(static_cast<uint16_t>(pp.plane + 148), 900);
    wr(static_cast<uint16_t>(pp.plane + OBJ_ROLL), -1234);
    wr(static_cast<uint16_t>(pp.plane + OBJ_HEADING), 0x9876);
    wr(static_cast<uint16_t>(pp.plane + PLANE_YAW_IN), -200);
    wr(static_cast<uint16_t>(pp.plane + PLANE_THROTTLE), 200);
    wr(static_cast<uint16_t>(pp.plane + 164), 1024);
    wr(static_cast<uint16_t>(pp.plane + 166), 512);
    wr(static_cast<uint16_t>(pp.plane + 156), 700);
  }
  uint16_t fm() const { return static_cast<uint16_t>(pp.plane + PLANE_FM); }
  int16_t servo(uint16_t s, uint16_t field) const { return rd(static_cast<uint16_t>(s + field)); }
};

TEST_F(GaugeUpdate, LiveValuesFromThePlayersPlane) {
  ds_wr8(live(GV_LAMPS), 0xEF);
  ds_wr8(live(GV_LEVERS), 0xA0);
  ds_wr8(static_cast<uint16_t>(pp.plane + 170), 0x02);
  // The configuration bits are rearranged on the way. Flaps move from bits 0-1 to lever bits 1-2,
  // the dive brake from bit 2 to bit 0, and lever bit 3 is set while configuration bit 4, gear
  // down, is clear. The upper half of the lever byte, A0h, is left alone.
  ds_wr8(static_cast<uint16_t>(pp.plane + PLANE_CONFIG), 0x07);  // flaps 3, dive brake, gear up
  gauges_reset();
  EXPECT_EQ(ds_rd8(live(GV_LAMPS)), 0x00);  // bit 4 kept (clear here)
  gauges_update();
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(live(GV_ALT))), 5000 - 30);
  EXPECT_EQ(rd(live(GV_SPEED)), 900);
  EXPECT_EQ(rd(live(GV_ROLL)), -1234);
  EXPECT_EQ(ds_rd16(live(GV_HEADING)), 0x9876);
  EXPECT_EQ(rd(live(GV_RUDDER)), -200);
  EXPECT_EQ(ds_rd8(live(GV_LAMPS)), GV_LAMP_GEAR_WARN);
  EXPECT_EQ(ds_rd8(live(GV_LEVERS)), 0xA0 | 0x01 | 0x06 | 0x08);
  ds_wr8(static_cast<uint16_t>(pp.plane + 170), 0x04);
  ds_wr8(static_cast<uint16_t>(pp.plane + PLANE_CONFIG), 0x11);  // flaps 1, gear down
  ds_wr8(live(GV_LAMPS), 0xFF);
  gauges_update();
  // The update clears the gear warning bit, since the plane's byte no longer has 02h, and leaves
  // the other lamp bits as they were.
  EXPECT_EQ(ds_rd8(live(GV_LAMPS)), 0xEF);
  EXPECT_EQ(ds_rd8(live(GV_LEVERS)), 0xA0 | 0x02);
  gauges_reset();
  EXPECT_EQ(ds_rd8(live(GV_LAMPS)), 0x00);
}

TEST_F(GaugeUpdate, FirstUpdateSnapsAndTheSecondEngineNeedsGaugeSix) {
  gauges_reset();
  EXPECT_EQ(servo(KV_GAUGE_SERVO1, SERVO_SPEED), 512);
  EXPECT_EQ(servo(KV_GAUGE_SERVO3, SERVO_SPEED), 256);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_GAUGE_SERVO2 + SERVO_SHIFT)), 2);
  // Airspeed is mapped so that the cruise speed at this height gives 4096. The throttle term is
  // 200 x 16 x 1024 >> 10 = 3200, on the same scale.
  const int16_t s = lerp_map(900, 0, fm_cruise_speed_here(fm()), 0, 4096);
  const int16_t e = static_cast<int16_t>(200 * 16 * 1024 >> 10);
  const int16_t target = gauge_engine_target(s, e);
  std::vector<uint8_t> servo2(GAUGE_SERVO_BYTES);
  // Servo 2's bytes are saved after the reset, which sets its shift, so that any later step would
  // show as a difference.
  for (uint16_t i = 0; i < GAUGE_SERVO_BYTES; ++i) servo2[i] = ds_rd8(static_cast<uint16_t>(KV_GAUGE_SERVO2 + i));
  wr(live(GV_RPM2), 77);
  gauges_update();
  EXPECT_EQ(servo(KV_GAUGE_SERVO1, SERVO_TARGET), target);
  // One update is enough to come this near: the first one after a reset keeps stepping the servos
  // until they are close to their targets.
  EXPECT_LE(std::abs(target - servo(KV_GAUGE_SERVO1, SERVO_VALUE)), GAUGE_SNAP_CLOSE);
  // The servo works at four times the gauge's scale, so its value is shifted right by 2 and then
  // kept to 0..1024.
  EXPECT_EQ(rd(live(GV_RPM1)), std::clamp<int16_t>(static_cast<int16_t>(servo(KV_GAUGE_SERVO1, SERVO_VALUE) >> 2), 0, 1024));
  EXPECT_LE(std::abs(700 - rd(live(GV_VSI))), GAUGE_SNAP_CLOSE);
  EXPECT_EQ(rd(live(GV_VSI)), servo(KV_GAUGE_SERVO3, SERVO_VALUE));
  EXPECT_EQ(ds_rd8(KV_GAUGE_FIRST), 0);
  // No gauge 6: servo 2 never stepped, its value left alone.
  for (uint16_t i = 0; i < GAUGE_SERVO_BYTES; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_GAUGE_SERVO2 + i)), servo2[i]);
  EXPECT_EQ(rd(live(GV_RPM2)), 77);
  // With gauge 6 it follows engine power 2; after the first update one
  // step per update.
  ds_wr8(live(GV_IDS), 0x40);
  gauges_update();
  // Half power gives 200 x 16 x 512 >> 10 = 1600; the airspeed part is the same as for engine 1.
  EXPECT_EQ(servo(KV_GAUGE_SERVO2, SERVO_TARGET), gauge_engine_target(s, static_cast<int16_t>(200 * 16 * 512 >> 10)));
  EXPECT_NE(rd(live(GV_RPM2)), 77);
  // The engine sound reads the same words.
  EXPECT_EQ(rd(KV_ENGINE_POWER1), rd(live(GV_RPM1)));
  EXPECT_EQ(rd(KV_ENGINE_POWER2), rd(live(GV_RPM2)));
}

TEST_F(GaugeUpdate, FirstUpdateEndsForExtremeTargets) {
  struct Case {
    int16_t dt, vspeed, throttle;
  };
  // A step of 64 moves the servo slowly, so the first update has to take many rounds to reach the
  // far ends. Throttle 2047 x 16 = 32752 just fits 16 bits, but three times that does not, so the
  // target can wrap; the rpm shown must still lie in 0..1024.
  for (const Case c : {Case{64, 32767, 256}, Case{64, -32768, 0}, Case{450, 32767, 256}, Case{450, -32768, -256},
                       Case{256, 0, 2047}}) {
    wr(KV_DT, c.dt);
    wr(static_cast<uint16_t>(pp.plane + 156), c.vspeed);
    wr(static_cast<uint16_t>(pp.plane + PLANE_THROTTLE), c.throttle);
    gauges_reset();
    gauges_update();
    EXPECT_LE(std::abs(int32_t{c.vspeed} - rd(live(GV_VSI))), GAUGE_SNAP_CLOSE) << c.dt << " " << c.vspeed;
    const int16_t t = servo(KV_GAUGE_SERVO1, SERVO_TARGET);
    EXPECT_LE(std::abs(int32_t{t} - servo(KV_GAUGE_SERVO1, SERVO_VALUE)), GAUGE_SNAP_CLOSE) << c.dt;
    const int16_t rpm = rd(live(GV_RPM1));
    EXPECT_TRUE(rpm >= 0 && rpm <= 1024) << rpm;
  }
  // A frame step that cannot close in (none, backwards, or one that
  // overshoots back and forth) still ends the first update.
  for (const int16_t dt : {int16_t{0}, int16_t{-256}, int16_t{4096}, int16_t{32767}}) {
    wr(KV_DT, dt);
    wr(static_cast<uint16_t>(pp.plane + 156), 12000);
    gauges_reset();
    gauges_update();
    // With these steps the servo need not reach its target, so the test asks just that the update
    // returns and clears the first-update mark.
    EXPECT_EQ(ds_rd8(KV_GAUGE_FIRST), 0) << dt;
  }
}

}  // namespace

}  // namespace test_flight_gauges
