// The cockpit's gauges: the drawers' positions and angles, the layout
// file and its refusals, the live values of the update with its servos,
// and the per-page redraw (parity, frozen, dirty, view 0 only) with its
// needles, sprites and numbers on the back page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"

namespace test_flight_gauges {

namespace {

int16_t rd(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void wr(uint16_t at, int v) { ds_wr16(at, static_cast<uint16_t>(v)); }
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
    if (p.v <= 1024) {
      EXPECT_EQ(gauge_rpm_position(p.v), p.rpm) << p.v;
    }
  }
  EXPECT_EQ(gauge_speed_position(7200) & 255, gauge_speed_position(0) & 255);
  EXPECT_EQ(gauge_speed_position(7425) & 255, 8);  // wrapped past the turn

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
  EXPECT_EQ(gauge_fuel_angle1(1023), 92 * 256);
  EXPECT_EQ(gauge_fuel_angle2(0), 230 * 256);
  EXPECT_EQ(gauge_fuel_angle2(1023), 162 * 256);
  // Gauge 11: the rudder kept to -255..255, then x scale >> 8.
  struct K11 {
    int16_t u, scale, d;
  };
  for (const K11 k : {K11{0, 40, 0}, K11{128, 40, 20}, K11{256, 40, 39}, K11{-128, 40, -20}, K11{-256, 40, -40},
                      K11{-32768, 8, -8}, K11{1, 256, 1}})
    EXPECT_EQ(gauge_k11_offset(k.u, k.scale), k.d) << k.u;
  // Flaps bits 1-2: 1 -> frame 1, 2 -> frame 2, 0 and 3 -> frame 0.
  EXPECT_EQ(gauge_flaps_frame(0x00), 0);
  EXPECT_EQ(gauge_flaps_frame(0x02), 1);
  EXPECT_EQ(gauge_flaps_frame(0x04), 2);
  EXPECT_EQ(gauge_flaps_frame(0x06), 0);
  EXPECT_EQ(gauge_flaps_frame(0xF9), 0);
}

TEST(GaugeFormulas, EngineTargetMixesInSixteenBits) {
  struct Mix {
    int16_t s, e, want;
  };
  for (const Mix m : {Mix{0, 1000, 750}, Mix{1000, 0, 312}, Mix{400, 400, 400}, Mix{-100, 100, 50},
                      // 3e wraps: 3 x 20000 = 60000 -> -5536; (-5536 - 0) >> 2 = -1384.
                      Mix{0, 20000, -1384},
                      // 5s wraps: 5 x 10000 = 50000 -> -15536; >> 4 = -971.
                      Mix{10000, 0, -971}})
    EXPECT_EQ(gauge_engine_target(m.s, m.e), m.want) << m.s << " " << m.e;
}

// ---- The layout file -------------------------------------------------------------

kit::GaugeLayout two_gauges() {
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
  for (uint16_t i = 0; i < GV_BYTES; ++i) {
    ds_wr8(drawn(0, i), 0xAA);
    ds_wr8(drawn(1, i), 0xAA);
    ds_wr8(live(i), 0xAA);
  }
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
  auto with = [&](size_t at, std::vector<uint8_t> b) {
    kit::Bytes out = good;
    std::copy(b.begin(), b.end(), out.begin() + static_cast<long>(at));
    return out;
  };
  kit::GaugeLayout big = two_gauges();
  big.count = 1490;  // 1490 x 44 bytes pass one segment
  kit::Bytes big_bytes = kit::gauge_layout_file(big);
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
    g.put_file("GAUGES.GAU", kit::slider_set_file(2, 4, 4));
    wr(KV_GAUGE_COUNT, 77);
    ds_wr8(live(GV_IDS), 0x5A);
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
  g.put_file("COCK.GAU", good);
  EXPECT_EQ(g.run([&] { gauge_layout_load(g.str("COCK")); }).fatal,
            "gauge layout: the bitmap set GAUGES.GAU does not load");
}

}  // namespace

}  // namespace test_flight_gauges
