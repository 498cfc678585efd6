// The in-flight map's route (flight_map.h): the planned points from the
// player through the target and the player's waypoints (at most 10, the
// route buffer's room), played leg by leg as a dotted line with an
// information box at each point (description, altitude, bearing and
// distance). Esc during a leg or a box ends the route; any other key or a
// button only hurries it on.
#include "core/layout.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/rtl_printf.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/flight_map.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/text_layout.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "sim/object_rec.h"
#include "sim/waypoints.h"

namespace {

uint16_t mr_at(uint16_t base, int off) { return static_cast<uint16_t>(base + off); }

// The room of one line of the box.
constexpr uint16_t MR_LINE_BYTES = 64;
// A button byte of the raw input above this is a button.
constexpr uint8_t MR_BUTTONS_ABOVE = 31;

// One input poll: 2 Esc, 1 another key or a button, 0 nothing.
int mr_poll() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  kv_seam().input_poll(raw);
  const uint8_t scan = ds_rd8(mr_at(raw, RAW_SCAN));
  if (scan == MAP_SCAN_ESC) return 2;
  return scan != 0 || ds_rd8(mr_at(raw, RAW_FLAGS35)) > MR_BUTTONS_ABOVE ? 1 : 0;
}

// Pumps the host until no key and no button is held.
void mr_wait_release() {
  while (mr_poll() != 0) host_pump();
}

// The timer countdown (only a running timer counts it down).
void mr_countdown_set(uint16_t ticks) { ds_wr16(layout_var(G_timer_countdown), ticks); }
bool mr_countdown_runs() {
  return ds_rd8(layout_var(G_timer_installed)) != 0 && ds_rd16(layout_var(G_timer_countdown)) != 0;
}

// Waits while the countdown runs: 1 for Esc, 0 when it ran out or another
// key or a button ended it.
int16_t mr_wait_countdown() {
  while (mr_countdown_runs()) {
    host_pump();
    const int in = mr_poll();
    if (in == 2) return 1;
    if (in == 1) return 0;
  }
  return 0;
}

struct mr_route {
  uint16_t buf;
  int count;
  void add(far_ptr pos, far_ptr text) {
    if (count >= MAP_ROUTE_MAX) return;
    const auto p = static_cast<uint16_t>(buf + ROUTE_BYTES * count++);
    for (uint32_t i = 0; i < 12; ++i) ds_wr8(mr_at(p, ROUTE_POS + static_cast<int>(i)), far_rd8(far_add(pos, i)));
    ds_wr32(mr_at(p, ROUTE_TEXT), text);
  }
};

far_ptr mr_near(uint16_t p) { return make_far(cur_dgroup, p); }

void mr_map_pos(uint16_t pos, int16_t& mx, int16_t& my) {
  mx = world_to_map_x(static_cast<int32_t>(ds_rd32(pos)));
  my = world_to_map_y(static_cast<int32_t>(ds_rd32(mr_at(pos, 4))));
}

int16_t mr_i16(int v) { return static_cast<int16_t>(v); }

}  // namespace

int16_t route_points(uint16_t buf) {
  kv_seam_t& k = kv_seam();
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const uint8_t type = ds_rd8(KV_MAP_MISSION_TYPE);
  mr_route r{buf, 0};
  const far_ptr first_text = type == 4 ? ds_rd32(KV_MAP_TYPE4_TEXT) : k.str(0, ROUTE_TEXT_PLAYER);
  r.add(mr_near(mr_at(plane, OBJ_POS)), first_text);
  if (const uint16_t target = map_target()) r.add(mr_near(target), k.str(0, ROUTE_TEXT_TARGET));
  if (type == 0 || type == 1 || type == 4) return static_cast<int16_t>(r.count);
  const auto cursor = mr_at(ds_rd16(mr_at(plane, OBJ_FLIGHT)), FLT_WP_INDEX);
  for (int16_t off = 0; r.count < MAP_ROUTE_MAX; ++off) {
    const uint16_t pos = wp_cursor_pos(cursor, off);
    if (pos == 0) break;
    const uint16_t wp = wp_cursor_get(cursor, off);
    const uint8_t message = ds_rd8(mr_at(wp, MAP_WP_MESSAGE));
    r.add(mr_near(pos), (message & 0x80) ? far_ptr{0} : message_text(message));
  }
  return static_cast<int16_t>(r.count);
}

int16_t map_route() {
  const StackMark mark;
  const uint16_t buf = stk_alloc(ROUTE_BUF_BYTES);
  const int16_t n = route_points(buf);
  if (n <= 0) return 0;
  int16_t result = route_info_box(0, buf);
  for (int16_t i = 1; i < n && result == 0; ++i) {
    const auto prev = static_cast<uint16_t>(buf + ROUTE_BYTES * (i - 1));
    const auto cur = static_cast<uint16_t>(buf + ROUTE_BYTES * i);
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    mr_map_pos(prev, x1, y1);
    mr_map_pos(cur, x2, y2);
    result = route_segment(x1, y1, x2, y2);
    if (result == 0) result = route_info_box(prev, cur);
  }
  return result;
}

int16_t route_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return 0;
  mr_wait_release();
  const bool along_x = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int d_long = along_x ? dx : dy, d_other = along_x ? dy : dx;
  const int n = d_long < 0 ? -d_long : d_long, sign = d_long < 0 ? -1 : 1;
  for (int s = 0; s <= n; ++s) {
    const int step = sign * s;
    const int other = d_other * step / d_long;
    const int16_t x = mr_i16(along_x ? x1 + step : x1 + other);
    const int16_t y = mr_i16(along_x ? y1 + other : y1 + step);
    write_back();
    gfx_put_pixel(x, y, MAP_ROUTE_COLOUR);
    write_front();
    gfx_put_pixel(x, y, MAP_ROUTE_COLOUR);
    write_back();
    mr_countdown_set(ROUTE_DOT_TICKS);
    const int in = mr_poll();
    if (in == 2) return 1;
    if (in == 0 && mr_wait_countdown() == 1) return 1;
  }
  mr_wait_release();
  return 0;
}

int16_t route_info_box(uint16_t prev, uint16_t cur) {
  const StackMark mark;
  const far_ptr text = ds_rd32(mr_at(cur, ROUTE_TEXT));
  const int16_t x = BOX_X, w = BOX_W;
  // The description's height, measured as it will be laid out.
  int16_t text_h = 0;
  if (text != 0) {
    ds_wr16(KV_CUR_RECT_X, static_cast<uint16_t>(x + BOX_MARGIN));
    ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(w - 2 * BOX_MARGIN));
    ds_wr16(KV_CUR_RECT_Y, 0);
    tl_init(1, BOX_LINE_STEP, 0);
    text_h = tl_format_height(text, 1, 0);
  }
  const int16_t h = mr_i16(BOX_BASE_H + text_h + (prev != 0 ? BOX_LINES_H : 0));
  int16_t y = BOX_Y;
  if (y + h > BOX_BOTTOM) y = mr_i16(BOX_BOTTOM - h);

  write_back();
  ds_wr16(KV_CUR_RECT_X, static_cast<uint16_t>(x));
  ds_wr16(KV_CUR_RECT_Y, static_cast<uint16_t>(y));
  ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(w));
  ds_wr16(KV_CUR_RECT_H, static_cast<uint16_t>(h));
  framed_panel();
  if (text != 0) {
    ds_wr16(KV_CUR_RECT_X, static_cast<uint16_t>(x + BOX_MARGIN));
    ds_wr16(KV_CUR_RECT_Y, static_cast<uint16_t>(y + BOX_MARGIN));
    ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(w - 2 * BOX_MARGIN));
    drv_wr8(DRV_TEXT_FG, BOX_TEXT_COLOUR);
    tl_init(1, BOX_LINE_STEP, 1);
    tl_format(text, 1, 0);
  }
  if (prev != 0) {
    const int32_t alt_ft = feet(static_cast<int32_t>(ds_rd32(mr_at(cur, ROUTE_POS + 8))));
    const int16_t bearing = bearing_deg(prev, cur);
    const uint16_t dist = miles(prev, cur);
    const uint16_t thousands = stk_alloc(MR_LINE_BYTES), line = stk_alloc(MR_LINE_BYTES);
    const auto line_x = static_cast<int16_t>(x + BOX_MARGIN);
    int16_t line_y = mr_i16(y + BOX_MARGIN + (text != 0 ? text_h + BOX_MARGIN : 0));
    auto engrave = [&] {
      text_engrave(line, BOX_ENGRAVE_A, BOX_ENGRAVE_B, BOX_ENGRAVE_C, line_x, line_y);
      line_y = mr_i16(line_y + BOX_LINE_STEP);
    };
    ds_wr8(thousands, 0);
    const auto high = static_cast<int16_t>(alt_ft / 1000);
    if (high != 0) rtl_sprintf_bounded(thousands, MR_LINE_BYTES, KV_MAP_THOUSANDS_FMT, {high});
    rtl_sprintf_bounded(line, MR_LINE_BYTES, KV_MAP_ALT_FMT, {thousands, static_cast<int16_t>(alt_ft % 1000)});
    engrave();
    rtl_sprintf_bounded(line, MR_LINE_BYTES, KV_MAP_BEARING_FMT, {bearing});
    engrave();
    rtl_sprintf_bounded(line, MR_LINE_BYTES, KV_MAP_DIST_FMT,
                        {KV_MAP_DIST_TEXT, dist, dist == 1 ? KV_MAP_MILE_ONE : KV_MAP_MILE_MANY});
    engrave();
  }
  copy_back_to_front();
  write_back();
  read_back();
  mr_countdown_set(ROUTE_BOX_TICKS);
  if (mr_poll() == 0 && mr_wait_countdown() == 1) return 1;
  mr_wait_release();
  pages_bg_to_back();
  gfx_copy_rect(x, y, mr_i16(w + 1), mr_i16(h + 1));
  copy_back_to_front();
  write_back();
  read_back();
  return 0;
}
