// The in-flight map: the projection (worked points, round trip) and the
// bearing against atan2, the map target's altitude, the icons and the
// route points per mission type with their bounds, the icons drawn from a
// set of differently sized frames, a route leg dot by dot, the information
// box's geometry and its waits, and the map screen end to end: D in and
// around the square and in a dogfight, the route button, Esc during a leg
// or a box, and what leaving hands back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/res_bitmap.h"
#include "flight/flight_map.h"
#include "flight/kv_seam.h"
#include "flight/quit_prompt.h"
#include "flight/sim_runtime.h"
#include "flight/text_layout.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "world/palfx.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_flight_map.h"
#include "kit/kit_pages.h"
#include "kit/kit_seam.h"

namespace test_flight_flight_map {

namespace test_flight_map {

namespace {

constexpr int32_t MILE = 21128;

TEST(FlightMapProjection, WorkedPointsAndRoundTrip) {
  struct Case {
    int32_t x, y;
    int mx, my;
  };
  const Case cases[] = {
      {0, 0, 99, 89},
      {1200 * MILE, 0, 246, 89},
      {-1200 * MILE, 0, -48, 89},
      {0, 600 * MILE, 99, 16},  // 89 - 73 (73.5 truncated)
      {0, -600 * MILE, 99, 162},
      {MILE - 1, -(MILE - 1), 99, 89},  // under a mile: the centre
      {9 * MILE, 0, 100, 89},           // 9 x 147 / 1200 = 1.1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(world_to_map_x(c.x), c.mx) << c.x;
    EXPECT_EQ(world_to_map_y(c.y), c.my) << c.y;
  }
  // Every pixel of the square goes back to itself or one pixel toward the
  // centre (the miles are truncated both ways).
  for (int16_t m = 27; m <= 172; ++m) {
    const int back_x = world_to_map_x(map_to_world_x(m));
    EXPECT_TRUE(back_x == m || back_x == m + (m < 99 ? 1 : -1)) << m;
    EXPECT_EQ(map_to_world_x(m) % MILE, 0);
    const auto my = static_cast<int16_t>(m - 10);
    const int back_y = world_to_map_y(map_to_world_y(my));
    EXPECT_TRUE(back_y == my || back_y == my + (my < 89 ? 1 : -1)) << my;
  }
  EXPECT_EQ(map_to_world_x(99 + 147), 1200 * MILE);
  EXPECT_EQ(map_to_world_y(89 - 147), 1200 * MILE);
}

TEST(FlightMapProjection, BearingDirectionsMilesAndFeet) {
  kit::DialogKitGame g;
  const uint16_t a = g.f().plant(std::vector<uint8_t>(12)), b = g.f().plant(std::vector<uint8_t>(12));
  const int32_t base[2] = {-5000, 7000};
  const int32_t deltas[][2] = {{0, 100000},   {100000, 0},     {0, -100000},  {-100000, 0}, {70000, 70000},
                               {-3000, 9000}, {123456, -7890}, {-44444, -55555}, {1, 300000}, {250000, 1}};
  for (const auto& d : deltas) {
    ds_wr32(a, static_cast<uint32_t>(base[0]));
    ds_wr32(static_cast<uint16_t>(a + 4), static_cast<uint32_t>(base[1]));
    ds_wr32(b, static_cast<uint32_t>(base[0] + d[0]));
    ds_wr32(static_cast<uint16_t>(b + 4), static_cast<uint32_t>(base[1] + d[1]));
    // 0 north, clockwise: atan2(east, north).
    double want = std::atan2(static_cast<double>(d[0]), static_cast<double>(d[1])) * 180.0 / M_PI;
    if (want < 0) want += 360.0;
    const int got = bearing_deg(a, b);
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 360);
    double diff = std::fabs(got - want);
    if (diff > 180) diff = 360 - diff;
    EXPECT_LE(diff, 1.0) << d[0] << "," << d[1] << " got " << got << " want " << want;
  }
  // Direction bytes to the eight icon directions: sectors centred on them.
  const std::pair<int, int> dirs[] = {{0, 0}, {15, 0}, {16, 1}, {47, 1}, {48, 2}, {239, 7}, {240, 0}, {255, 0}};
  for (const auto& [d, want] : dirs) EXPECT_EQ(dir8(static_cast<uint8_t>(d)), want) << d;
  // Miles by ldist2 (the longer axis plus 3/8 of the shorter), feet a quarter.
  ds_wr32(a, 0);
  ds_wr32(static_cast<uint16_t>(a + 4), 0);
  ds_wr32(b, static_cast<uint32_t>(10 * MILE));
  ds_wr32(static_cast<uint16_t>(b + 4), static_cast<uint32_t>(8 * MILE));
  EXPECT_EQ(miles(a, b), 13);  // 10 + 3
  EXPECT_EQ(feet(10003), 2500);
  EXPECT_EQ(feet(-10), -2);
}

class FlightMap : public ::testing::Test {
 protected:
  kit::FlightMapGame m_;
  uint16_t lvec(int32_t x, int32_t y, int32_t alt) {
    const uint16_t p = m_.block(12);
    ds_wr32(p, static_cast<uint32_t>(x));
    ds_wr32(static_cast<uint16_t>(p + 4), static_cast<uint32_t>(y));
    ds_wr32(static_cast<uint16_t>(p + 8), static_cast<uint32_t>(alt));
    return p;
  }
  static int32_t rd32(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }
  struct Icon {
    int kind, dir;
    int32_t x, y;
    bool operator==(const Icon&) const = default;
  };
  std::vector<Icon> icons() {
    const uint16_t buf = m_.block(ICON_BUF_BYTES + 16, 0xEE);
    const int16_t n = map_icons(buf);
    std::vector<Icon> out;
    for (int i = 0; i < n; ++i) {
      const auto at = static_cast<uint16_t>(buf + 14 * i);
      out.push_back({ds_rd8(at), ds_rd8(static_cast<uint16_t>(at + 1)), rd32(static_cast<uint16_t>(at + 2)),
                     rd32(static_cast<uint16_t>(at + 6))});
    }
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(buf + ICON_BUF_BYTES)), 0xEE) << "nothing past the buffer";
    return out;
  }
};

TEST_F(FlightMap, TargetFollowsThePlayersAltitudeAboveTheFloor) {
  m_.set_player(0, 0, 8000, 0);
  EXPECT_EQ(map_target(), 0);
  map_set_target(lvec(5 * MILE, 6 * MILE, 0));
  EXPECT_EQ(map_target(), 0x521C);
  EXPECT_EQ(rd32(0x521C), 5 * MILE);
  EXPECT_EQ(rd32(0x5220), 6 * MILE);
  EXPECT_EQ(rd32(0x5224), 8000);
  m_.set_player(0, 0, 1200, 0);
  map_target();
  EXPECT_EQ(rd32(0x5224), 2500);
  map_set_target(0);
  EXPECT_EQ(map_target(), 0);
  map_set_target(lvec(1, 2, 3));
  map_reset();
  EXPECT_EQ(map_target(), 0);
}

TEST_F(FlightMap, IconsOfDogfightsAndEscortMissions) {
  // Kind 3 + 2 for a home that is no carrier + 1 for side 1.
  struct Case {
    uint8_t type, carrier, side;
    int home_kind;
  };
  const Case cases[] = {{0, 1, 0, 3}, {1, 0, 0, 5}, {4, 1, 1, 4}, {4, 0, 1, 6}};
  for (const Case& c : cases) {
    m_.set_mission_type(c.type);
    m_.set_player(MILE, 2 * MILE, 4000, 0x40, c.side);
    m_.set_home(c.carrier, -3 * MILE, 4 * MILE);
    m_.add_flight(0, 2, 0, 0, 0, 0);  // other flights are not shown
    map_reset();
    EXPECT_EQ(icons(), (std::vector<Icon>{{0, 0x40, MILE, 2 * MILE}, {c.home_kind, 0, -3 * MILE, 4 * MILE}}))
        << int{c.type};
    map_set_target(lvec(7, 8, 0));
    const std::vector<Icon> with = icons();
    ASSERT_EQ(with.size(), 3u);
    EXPECT_EQ(with[2], (Icon{7, 0, 7, 8}));
  }
}

TEST_F(FlightMap, IconsOfOtherMissionsInTableOrderWithinNine) {
  m_.set_mission_type(2);
  m_.set_player(MILE, MILE, 4000, 0x20);
  m_.add_flight(0, 2, 0, 0x10, 100, 200);   // planes on task 2: kind 1
  m_.add_flight(0, 3, 1, 0x11, 101, 201);   // task 3, flag 1: kind 2
  m_.add_flight(0, 1, 0, 0x12, 102, 202);   // task 1: none
  m_.add_flight(1, 0, 0, 0x13, 103, 203);   // ships: kind 3
  m_.add_flight(1, 0, 1, 0x14, 104, 204);   // ships, flag 1: kind 4
  m_.add_place(2, 300, 400);                // kind 5
  m_.add_place(3, 301, 401);                // nation 3: kind 6
  EXPECT_EQ(icons(), (std::vector<Icon>{{1, 0x10, 100, 200},
                                        {2, 0x11, 101, 201},
                                        {3, 0x13, 103, 203},
                                        {4, 0x14, 104, 204},
                                        {5, 0, 300, 400},
                                        {6, 0, 301, 401},
                                        {0, 0x20, MILE, MILE}}));
  // More than fit: the flights, then the places, fill the room the player
  // and the target leave, in table order.
  for (int i = 0; i < 4; ++i) m_.add_flight(0, 2, 0, 0, 1000 + i, 0);
  map_set_target(lvec(-5, -6, 0));
  const std::vector<Icon> full = icons();
  ASSERT_EQ(full.size(), 9u);
  EXPECT_EQ(full[4], (Icon{1, 0, 1000, 0}));
  EXPECT_EQ(full[6], (Icon{1, 0, 1002, 0}));
  EXPECT_EQ(full[7], (Icon{0, 0x20, MILE, MILE}));
  EXPECT_EQ(full[8], (Icon{7, 0, -5, -6}));
}

TEST_F(FlightMap, IconsDrawnByKindFromTheirFrames) {
  // One icon of each kind; the frame and offset rules by kind.
  m_.set_mission_type(2);
  const uint16_t set = kv_seam().bmp_load_planes(kv_seam().res_name(0x11A0, 0x05B4));
  ASSERT_NE(set, 0);
  ds_wr16(KV_MAP_ICON_SET, set);
  struct Case {
    int kind, dir, frame, dx, dy;
  };
  const Case cases[] = {{0, 0x30, 2, -4, -4}, {1, 0x00, 8, -4, -4},  {2, 0xF8, 16, -4, -4}, {3, 0, 24, -8, -3},
                        {4, 0, 25, -8, -3},   {5, 0, 26, -4, -2},    {6, 0, 27, -4, -2},    {7, 0, 28, -1, -1},
                        {0, 0xE0, 7, -4, -4}, {2, 0x50, 19, -4, -4}};
  const uint16_t buf = m_.block(ICON_BUF_BYTES);
  int n = 0;
  kit::PixelModel model;
  for (const Case& c : cases) {
    m_.g().reset_page();
    const auto at = static_cast<uint16_t>(buf);
    ds_wr8(at, static_cast<uint8_t>(c.kind));
    ds_wr8(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(c.dir));
    const int32_t x = (20 + 13 * n) * MILE * 8, y = (5 - 7 * n) * MILE * 8;
    ds_wr32(static_cast<uint16_t>(at + 2), static_cast<uint32_t>(x));
    ds_wr32(static_cast<uint16_t>(at + 6), static_cast<uint32_t>(y));
    ds_wr32(static_cast<uint16_t>(at + 10), 0);
    map_icons_draw(buf, 1);
    kit::PixelModel want;
    want.sprite(m_.icon_frames()[static_cast<size_t>(c.frame)], kit::fm_map_x(x) + c.dx, kit::fm_map_y(y) + c.dy);
    EXPECT_EQ(want.diff(m_.g().back_page()), "") << "kind " << c.kind << " dir " << c.dir;
    ++n;
  }
  bmp_free(set);
  ds_wr16(KV_MAP_ICON_SET, 0);
}

TEST_F(FlightMap, BackgroundAndIconsGoldenPicture) {
  // A mission with a flight, a ship group, a place and a target; the picture
  // against a model built from the kit's files and the drawing rules.
  m_.set_mission_type(5);
  m_.set_player(-100 * MILE, 50 * MILE, 3000, 0x80);
  m_.add_flight(0, 3, 0, 0x20, 200 * MILE, 100 * MILE);
  m_.add_flight(1, 0, 1, 0x00, -300 * MILE, -200 * MILE);
  m_.add_place(3, 400 * MILE, -400 * MILE);
  map_set_target(lvec(100 * MILE, 300 * MILE, 0));
  m_.g().reset_page();
  write_back();
  read_back();
  fltmap_background();
  const uint16_t set = kv_seam().bmp_load_planes(kv_seam().res_name(0x11A0, 0x05B4));
  ASSERT_NE(set, 0);
  ds_wr16(KV_MAP_ICON_SET, set);
  const uint16_t buf = m_.block(ICON_BUF_BYTES);
  map_icons_draw(buf, map_icons(buf));
  bmp_free(set);
  ds_wr16(KV_MAP_ICON_SET, 0);

  kit::PixelModel want;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) want.put(x, y, m_.map_picture()[static_cast<size_t>(y * 320 + x)]);
  want.fill(128, 26, 16, 145, 145);
  want.outline(130, 26, 16, 145, 145);
  for (int k = 0; k < 13; ++k) {
    want.line(130, 26 + 12 * k, 16, 26 + 12 * k, 160);
    want.line(130, 26, 16 + 12 * k, 170, 16 + 12 * k);
  }
  want.sprite(m_.area_frame(), 26, 16);
  const auto& f = m_.icon_frames();
  auto at = [](int32_t x, int32_t y, int dx, int dy) { return std::pair{kit::fm_map_x(x) + dx, kit::fm_map_y(y) + dy}; };
  const std::pair<int, int> flight = at(200 * MILE, 100 * MILE, -4, -4), ships = at(-300 * MILE, -200 * MILE, -8, -3),
                            place = at(400 * MILE, -400 * MILE, -4, -2), player = at(-100 * MILE, 50 * MILE, -4, -4),
                            target = at(100 * MILE, 300 * MILE, -1, -1);
  want.sprite(f[8 + 1], flight.first, flight.second);  // kind 1, direction 20h: 1
  want.sprite(f[25], ships.first, ships.second);        // kind 4
  want.sprite(f[27], place.first, place.second);        // kind 6
  want.sprite(f[4], player.first, player.second);       // kind 0, direction 80h: 4
  want.sprite(f[28], target.first, target.second);
  EXPECT_EQ(want.diff(m_.g().back_page()), "");
}

TEST_F(FlightMap, RoutePointsPerMissionType) {
  m_.set_player(MILE, -MILE, 6000, 0);
  const std::vector<far_ptr> msgs = m_.set_messages({"|TAKE OFF", "|ATTACK", "|HOME"});
  m_.set_route({{{10 * MILE, 0, 3000, 1}}, {{20 * MILE, 0, 5000, 0x80}}, {{30 * MILE, 0, 7000, 2}}});
  const uint16_t buf = m_.block(ROUTE_BUF_BYTES + 16, 0xEE);
  auto point = [&](int i) {
    const auto at = static_cast<uint16_t>(buf + 16 * i);
    return std::vector<int64_t>{rd32(at), rd32(static_cast<uint16_t>(at + 4)), rd32(static_cast<uint16_t>(at + 8)),
                                static_cast<int64_t>(ds_rd32(static_cast<uint16_t>(at + 12)))};
  };
  // Mission type 2: the player, the target, every waypoint from the cursor.
  m_.set_mission_type(2);
  map_set_target(lvec(4 * MILE, 4 * MILE, 0));
  ASSERT_EQ(route_points(buf), 5);
  EXPECT_EQ(point(0), (std::vector<int64_t>{MILE, -MILE, 6000, m_.player_text()}));
  EXPECT_EQ(point(1), (std::vector<int64_t>{4 * MILE, 4 * MILE, 6000, m_.target_text()}));
  EXPECT_EQ(point(2), (std::vector<int64_t>{10 * MILE, 0, 3000, msgs[1]}));
  EXPECT_EQ(point(3), (std::vector<int64_t>{20 * MILE, 0, 5000, 0}));
  EXPECT_EQ(point(4), (std::vector<int64_t>{30 * MILE, 0, 7000, msgs[2]}));
  // Dogfights end with the target; without it the player alone.
  m_.set_mission_type(1);
  EXPECT_EQ(route_points(buf), 2);
  map_set_target(0);
  EXPECT_EQ(route_points(buf), 1);
  // Mission type 4: the first point's text is the message block's.
  m_.set_mission_type(4);
  EXPECT_EQ(route_points(buf), 1);
  EXPECT_EQ(point(0)[3], static_cast<int64_t>(ds_rd32(0x4749)));
  // A long route stops at ten points.
  m_.set_mission_type(3);
  std::vector<std::array<int32_t, 4>> many;
  for (int i = 0; i < 14; ++i) many.push_back({i * MILE, 0, 100, 0x80});
  m_.set_route(many);
  EXPECT_EQ(route_points(buf), 10);
  EXPECT_EQ(point(9)[0], 8 * MILE);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(buf + ROUTE_BUF_BYTES)), 0xEE);
}

TEST_F(FlightMap, RouteSegmentDrawsDotsOnBothPages) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{40, 50, 52, 45}, {60, 30, 57, 42}, {80, 80, 80, 70}, {30, 30, 30, 30}};
  for (const Case& c : cases) {
    m_.g().reset_page();
    copy_back_to_front();
    write_back();
    read_back();
    m_.script({});
    EXPECT_EQ(route_segment(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                            static_cast<int16_t>(c.y2)),
              0);
    kit::PixelModel want;
    const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
    const int n = std::max(std::abs(dx), std::abs(dy));
    for (int s = 0; s <= n && n > 0; ++s) {
      // Along the longer axis one pixel a step, the other truncated.
      if (std::abs(dx) >= std::abs(dy)) {
        const int step = dx < 0 ? -s : s;
        want.put(c.x1 + step, c.y1 + dy * step / dx, 163);
      } else {
        const int step = dy < 0 ? -s : s;
        want.put(c.x1 + dx * step / dy, c.y1 + step, 163);
      }
    }
    EXPECT_EQ(want.diff(m_.g().back_page()), "") << c.x1 << "," << c.y1;
    EXPECT_EQ(want.diff(kit::page_pixels(drv_rd16(DRV_PAGE_FRONT))), "") << c.x1 << "," << c.y1;
    if (n == 0) {
      EXPECT_EQ(m_.polls_done(), 0) << "a leg of length 0 polls nothing";
    }
  }
  // Esc during a leg stops it; another key only hurries it on.
  m_.script({{0}, {0}, {0, 0, 0, false}, {1}});
  EXPECT_EQ(route_segment(40, 100, 100, 100), 1);
  m_.script({{0}, {57}, {0}, {57}});
  EXPECT_EQ(route_segment(40, 100, 100, 100), 0);
}


TEST_F(FlightMap, InfoBoxGeometryLinesAndErase) {
  gfx_font_select(static_cast<int16_t>(ds_rd16(kit::DK_KV_FONT_WORDS[1])));
  const kit::FontSpec& font = m_.g().font(1);
  const uint16_t prev = m_.block(16), cur = m_.block(16);
  auto put = [&](uint16_t at, int32_t x, int32_t y, int32_t alt, far_ptr text) {
    ds_wr32(at, static_cast<uint32_t>(x));
    ds_wr32(static_cast<uint16_t>(at + 4), static_cast<uint32_t>(y));
    ds_wr32(static_cast<uint16_t>(at + 8), static_cast<uint32_t>(alt));
    ds_wr32(static_cast<uint16_t>(at + 12), text);
  };
  struct Case {
    const char* what;
    int32_t dx, dy, alt;
    std::string text;  // "" none
    bool with_prev;
    int text_lines;
    std::vector<std::string> lines;  // the engraved lines, bearing left out ("")
  };
  const std::string long_text = "|" + std::string("WORD ") + "WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD "
                                "WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD "
                                "WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD";
  const Case cases[] = {
      {"first point, one line", 0, 0, 0, "|YOUR PLANE", false, 1, {}},
      {"a leg without text", 3 * MILE, 4 * MILE, 50000, "", true, 0, {"ALT 12,500", "", "DIST 5 MILES"}},
      {"one mile, low", MILE, 0, 2000, "", true, 0, {"ALT 500", "", "DIST 1 MILE"}},
      {"moved up to end by row 197", 0, 2 * MILE, 4000, long_text, true, -1, {"ALT 1,000", "", "DIST 2 MILES"}},
  };
  for (const Case& c : cases) {
    m_.g().reset_page();
    copy_back_to_bg();
    write_back();
    read_back();
    const far_ptr text = c.text.empty() ? 0 : make_far(cur_dgroup, m_.f().str(c.text));
    put(prev, 0, 0, 0, 0);
    put(cur, c.dx, c.dy, c.alt, text);
    int text_h = c.text_lines * 7;
    if (c.text_lines < 0) {
      // Measured as the layout lays it out: words of "WORD " in 102 pixels.
      const int per_line = (102 + 1) / kit::model_text_width(font, "WORD ");
      text_h = 7 * ((47 + per_line - 1) / per_line);
    }
    const int h = 10 + text_h + (c.with_prev ? 27 : 0);
    const int y = 98 + h > 197 ? 197 - h : 98;
    std::vector<uint8_t> shown;
    m_.on_poll = [&] {
      if (shown.empty()) shown = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
    m_.script({});
    EXPECT_EQ(route_info_box(c.with_prev ? prev : 0, cur), 0) << c.what;
    m_.on_poll = nullptr;
    kit::PixelModel want;
    kit::model_framed_panel(want, {184, y, 112, h});
    // The text's rows and the engraving's row below them.
    for (int yy = y + 5; yy < y + 5 + text_h + (text_h ? 1 : 0); ++yy)
      for (int xx = 189; xx < 184 + 107; ++xx) want.put(xx, yy, kit::DONT_CARE);
    const int16_t bearing = bearing_deg(prev, cur);
    const int line_y = y + 5 + (text_h ? text_h + 5 : 0);
    for (size_t k = 0; k < c.lines.size(); ++k) {
      const std::string line = c.lines[k].empty() ? "BRG " + std::to_string(bearing) : c.lines[k];
      want.engrave(font, line, 199, 179, 192, 189, line_y + 7 * static_cast<int>(k));
    }
    EXPECT_EQ(want.diff(shown), "") << c.what;
    if (c.text_lines < 0) {
      EXPECT_EQ(y + h, 197) << c.what;
    }
    // Erased from the background page: the back page is the pattern again.
    EXPECT_EQ(kit::PixelModel().diff(m_.g().back_page()), "") << c.what;
  }
}

TEST_F(FlightMap, InfoBoxWaitsEndByKeyOrEsc) {
  const uint16_t cur = m_.block(16);
  ds_wr32(static_cast<uint16_t>(cur + 12), 0);
  struct Case {
    const char* what;
    std::vector<kit::MapPoll> polls;
    int16_t result;
  };
  const Case cases[] = {
      {"the countdown runs out", {}, 0},
      {"a key at once ends the wait", {{57}}, 0},
      {"Esc at once only ends the wait", {{1}}, 0},
      {"Esc while it waits aborts", {{0}, {1}}, 1},
      {"a button while it waits ends it", {{0}, {0, 0, 0, true}}, 0},
  };
  for (const Case& c : cases) {
    m_.script(c.polls);
    EXPECT_EQ(route_info_box(0, cur), c.result) << c.what;
  }
}

TEST_F(FlightMap, InputAbortAnswers) {
  m_.script({{1}, {57}, {0, 0, 0, true}, {0}});
  EXPECT_EQ(input_abort(), 2);  // Esc
  EXPECT_EQ(input_abort(), 1);  // another key
  EXPECT_EQ(input_abort(), 1);  // a button (byte above 31)
  EXPECT_EQ(input_abort(), 0);
}

TEST_F(FlightMap, RouteStopsAtTheFirstAbort) {
  m_.set_mission_type(2);
  m_.set_player(0, 0, 4000, 0);
  m_.set_route({{{40 * MILE, 0, 3000, 0x80}}, {{80 * MILE, 0, 3000, 0x80}}});
  // Box 0: a key at once; leg 1: a dot and Esc.
  m_.script({{57}, {0}, {0}, {0}, {1}});
  EXPECT_EQ(map_route(), 1);
  EXPECT_EQ(m_.polls_done(), 5);
  // Untouched, the whole route plays and ends with 0.
  m_.script({});
  EXPECT_EQ(map_route(), 0);
}

// The map screen: the fixture's dialog, the player at the centre on a
// mission of type 2.
class FlightMapScreen : public FlightMap {
 protected:
  void SetUp() override {
    m_.set_mission_type(2);
    m_.set_player(0, 0, 3000, 0);
    m_.after_script.scan = 1;  // Esc leaves
    m_.g().reset_page();
  }
};

TEST_F(FlightMapScreen, DKeySetsClearsOrKeepsTheTarget) {
  struct Case {
    const char* what;
    uint8_t type;
    bool before;
    int16_t x, y;
    bool after;
  };
  const Case cases[] = {
      {"on the grid", 2, false, 120, 60, true},
      {"a dogfight sets nothing", 1, false, 120, 60, false},
      {"the other dogfight", 0, false, 120, 60, false},
      {"left of the square clears", 2, true, 20, 60, false},
      {"right of the square clears", 2, true, 180, 60, false},
      {"above the square keeps", 2, true, 120, 10, true},
      {"below the square keeps", 2, true, 120, 170, true},
  };
  const uint16_t before_at = m_.block(12);
  ds_wr32(before_at, 0x1111);
  ds_wr32(static_cast<uint16_t>(before_at + 4), 0x2222);
  for (const Case& c : cases) {
    m_.set_mission_type(c.type);
    map_set_target(c.before ? before_at : 0);
    m_.script({{0}, {32, c.x, c.y}, {0}});
    fltmap();
    ASSERT_EQ(map_target() != 0, c.after) << c.what;
    if (c.after && !c.before) {
      EXPECT_EQ(static_cast<int32_t>(ds_rd32(0x521C)), map_to_world_x(c.x)) << c.what;
      EXPECT_EQ(static_cast<int32_t>(ds_rd32(0x5220)), map_to_world_y(c.y)) << c.what;
    }
    if (c.after && c.before) {
      EXPECT_EQ(ds_rd32(0x521C), 0x1111u) << c.what;
    }
  }
  // Backspace and Delete clear.
  for (uint8_t key : {uint8_t{14}, uint8_t{83}}) {
    map_set_target(before_at);
    m_.script({{0}, {key}, {0}});
    fltmap();
    EXPECT_EQ(map_target(), 0) << int{key};
  }
}

TEST_F(FlightMapScreen, RouteButtonPlaysTheRouteAndLeavingHandsBack) {
  // The target 40 miles east, set by D; then the route button.
  const int16_t bx = 180 + 5 + 29, by = 10 + 40 + 7;
  const int16_t tx = static_cast<int16_t>(99 + 40 * 147 / 1200 + 1), ty = 89;
  ds_wr8(0x0B80, 1);
  // Enough quiet polls for the route to play through, then Esc.
  std::vector<kit::MapPoll> polls = {{0}, {32, tx, ty}, {0}, {0, bx, by, false}, {0, bx, by, true}, {0, bx, by, false}};
  polls.resize(polls.size() + 80);
  m_.script(polls);
  m_.rec().clear();
  ds_wr8(KV_CP_FORCED_REBUILD, 0);
  ds_wr16(PFX_LAST_DARKNESS, 3);
  int blocked_polls = 0;
  m_.on_poll = [&] { blocked_polls += ds_rd16(KV_QUIT_PROMPT_BLOCKED) == 1 ? 1 : 0; };
  fltmap();
  m_.on_poll = nullptr;
  ASSERT_NE(map_target(), 0);
  // The leg from the player (99, 89) to the target was dotted on the front page.
  const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  const int target_x = world_to_map_x(static_cast<int32_t>(ds_rd32(0x521C)));
  ASSERT_GT(target_x, 100);
  for (int x = 99; x <= target_x; ++x) EXPECT_EQ(front[static_cast<size_t>(89 * 320 + x)], 163) << x;
  // Leaving: icon set and palette freed, base palette, redraws, cockpit
  // rebuild, palette effects, quit key unblocked, the pending byte cleared.
  EXPECT_EQ(ds_rd16(KV_MAP_ICON_SET), 0);
  const std::vector<std::string> sets = m_.rec().of("pal_set");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1], "pal_set " + std::to_string(0x1234'5678));
  EXPECT_GE(m_.rec().find("redraw_all"), 0);
  EXPECT_GT(m_.rec().find("palfx_frame"), m_.rec().find("redraw_all"));
  EXPECT_EQ(ds_rd8(0x4090), 2);
  EXPECT_EQ(ds_rd8(0x0B80), 0);
  EXPECT_EQ(m_.rec().of("wipe_black").size(), 2u);
  EXPECT_EQ(blocked_polls, m_.polls_done() + 1) << "the quit key is blocked while the map is up";
  EXPECT_EQ(ds_rd16(KV_QUIT_PROMPT_BLOCKED), 0);
  EXPECT_EQ(ds_rd8(KV_CP_FORCED_REBUILD), 1);
  EXPECT_EQ(ds_rd16(PFX_LAST_DARKNESS), 0xFFFF);
  EXPECT_EQ(far_rd16(far_add(MAP_ITEMS, 22 * 2 + 14)), 0x5B44);
}

TEST_F(FlightMapScreen, EscDuringALegLeavesTheMap) {
  map_set_target(0);
  m_.set_route({{{40 * MILE, 0, 3000, 0x80}}});
  const int16_t bx = 180 + 5 + 29, by = 10 + 40 + 7;
  // The route button; box 0 ended by a key; two dots; Esc. One more poll
  // follows the abort, then the map is left.
  m_.after_script.scan = 0;
  m_.script({{0}, {0, bx, by, false}, {0, bx, by, true}, {0, bx, by, false}, {0}, {57}, {0}, {0}, {0}, {1}, {0}});
  fltmap();
  EXPECT_EQ(m_.polls_done(), 11);
}

}  // namespace

}  // namespace test_flight_map

}  // namespace test_flight_flight_map
