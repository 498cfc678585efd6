// The mission shell's flight map (module fltmap): collecting the symbols
// and the player's waypoints from the mission model, the map screen, the
// route drawn pixel by pixel with its popups, and the skip keys.
#include "shell/fltmap.h"

#include <algorithm>
#include <cstdlib>

#include "campaign/angles.h"
#include "campaign/flight_plans.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/joy.h"
#include "dos/mouse.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/shell_timer.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "world/fixed_math.h"

namespace {

int16_t fm_i16(int32_t v) { return static_cast<int16_t>(v); }
uint16_t fm_u16(uint32_t v) { return static_cast<uint16_t>(v); }
// Reads one word of the block at LM_FM_BLOCK that fmap_prepare fills and fmap_release clears; the
// field is a byte offset into it.
uint16_t fm_block(uint16_t field) { return ds_rd16(fm_u16(LM_FM_BLOCK + field)); }

// The longest waypoint message searched for its '|' marks (the script
// writer's line buffer).
constexpr uint16_t FM_MESSAGE_MAX = 624;
// Room for one popup line.
constexpr uint16_t FM_LINE_BYTES = 80, FM_NUM_BYTES = 16;

// Player's side and the symbol kind of a pair for an object of a side.
struct fm_sides {
  uint8_t player_side;
  uint8_t s0;
  // With sides numbered 0 and 1 the result follows the object's side alone. For a player on side
  // 0, s0 is 1, so own objects get pair + 1 and the others pair; for a player on side 1, s0 is 0,
  // so own objects get pair and side 0 again gets pair + 1.
  uint8_t kind(uint8_t pair, uint8_t side) const {
    return side == player_side ? static_cast<uint8_t>(pair + s0) : static_cast<uint8_t>(pair + 1 - s0);
  }
};

// The position is the near address of a record laid out as a mission waypoint (MWP_X, MWP_Y,
// MWP_ALT). Address 0 means no position: the symbol then gets zero coordinates, which fm_project
// puts at the map's centre.
void fm_put_symbol(uint16_t at, uint8_t kind, uint8_t heading, uint16_t pos, uint16_t what) {
  ds_wr8(fm_u16(at + FMS_KIND), kind);
  ds_wr8(fm_u16(at + FMS_HEADING), heading);
  ds_wr32(fm_u16(at + FMS_X), pos == 0 ? 0 : ds_rd32(fm_u16(pos + MWP_X)));
  ds_wr32(fm_u16(at + FMS_Y), pos == 0 ? 0 : ds_rd32(fm_u16(pos + MWP_Y)));
  ds_wr32(fm_u16(at + FMS_HEIGHT), pos == 0 ? 0 : ds_rd32(fm_u16(pos + MWP_ALT)));
  ds_wr16(fm_u16(at + FMS_WHAT), what);
}

// Counts are read as signed words, so a negative one counts as 0, and one above the table's size
// is cut to max so that the loops stay inside the table.
int fm_count(uint16_t cell, int max) { return std::clamp<int>(static_cast<int16_t>(ds_rd16(cell)), 0, max); }
int fm_flights(int side) { return fm_count(fm_u16(LM_FLIGHT_COUNTS + 2 * side), MM_SLOTS); }

// The text of a ready-made mission's message: between its first and
// second '|', the second replaced by the end of the text. No '|': none.
far_ptr fm_message_text(int16_t msg) {
  // The offsets are 16-bit words indexed by the message number and relative to the start of the
  // texts. A negative number or either block not loaded gives no text, and the waypoint's popup
  // then comes without one.
  const far_ptr offsets = ds_rd32(LM_RM_TEXT_OFFSETS), texts = ds_rd32(LM_RM_TEXTS);
  if (msg < 0 || offsets == 0 || texts == 0) return 0;
  const far_ptr text = far_add(texts, far_rd16(far_add(offsets, 2u * static_cast<uint16_t>(msg))));
  far_ptr start = 0;
  for (uint16_t i = 0; i < FM_MESSAGE_MAX; ++i) {
    const far_ptr p = far_add(text, i);
    const uint8_t c = far_rd8(p);
    if (c == 0) break;
    if (c != '|') continue;
    if (start == 0) {
      start = far_add(p, 1);
    } else {
      // This changes the loaded text itself. Asking for the same message again still works: the
      // scan finds the first '|' and then stops at this zero, giving the same start. A text with a
      // single '|' runs on to its own end.
      far_wr8(p, 0);
      break;
    }
  }
  return start;
}

// The route must be on the back page too, because fm_popup saves the area under its box from there
// and puts it back on both pages; a pixel on the front page alone would be lost under the next
// popup. The back page is left as the write page.
void fm_pixel_both(int16_t x, int16_t y) {
  write_front();
  gfx_put_pixel(x, y, FM_ROUTE_COL);
  write_back();
  gfx_put_pixel(x, y, FM_ROUTE_COL);
}

// Keeps a key or button that is still held from skipping the next step as well. Polling here also
// notes an Esc in LM_FM_ESC.
void fm_wait_released() {
  while (fm_poll_skip()) menu_poll();
}

// Loads the pace timer and waits until it runs out or a skip key comes;
// true after a skip key.
bool fm_wait(uint16_t ticks) {
  tmr_set(LM_FM_TIMER, ticks);
  while (tmr_expired(LM_FM_TIMER) == 0) {
    menu_poll();
    if (fm_poll_skip()) return true;
  }
  return false;
}

// The line from p to q along the longer axis, a pixel at a time until a
// skip key, then at once.
void fm_route_line(fm_point p, fm_point q) {
  // The points must differ: with p equal to q, len is 0 and the division below would be by zero,
  // which fm_route prevents by its comparison. For dx = 10 and dy = 4, len is 10 and step 5 draws
  // at +5, +2. Both end points are drawn.
  const int32_t dx = q.x - p.x, dy = q.y - p.y;
  const int32_t len = std::max(std::abs(dx), std::abs(dy));
  bool skipping = false;
  for (int32_t step = 0; step <= len; ++step) {
    const int32_t x = std::abs(dx) >= std::abs(dy) ? (dx < 0 ? -step : step) : dx * step / len;
    const int32_t y = std::abs(dx) >= std::abs(dy) ? dy * step / len : (dy < 0 ? -step : step);
    fm_pixel_both(fm_i16(p.x + x), fm_i16(p.y + y));
    // After a skip the waits stop but the loop goes on, so the line is complete even when Esc
    // ended the wait.
    if (!skipping) skipping = fm_wait(FM_PIXEL_TICKS);
  }
}

uint16_t fm_wp(uint16_t list, int i) { return fm_u16(list + FM_WAYPOINT_BYTES * static_cast<uint32_t>(i)); }

fm_point fm_wp_point(uint16_t wp) {
  return fm_project(static_cast<int32_t>(ds_rd32(fm_u16(wp + FMW_X))), static_cast<int32_t>(ds_rd32(fm_u16(wp + FMW_Y))));
}

// Needs at least one waypoint, since the first is read before the loop. It alternates lines and
// popups, and Esc at any of them ends the route before the next waypoint.
void fm_route(int16_t count) {
  const uint16_t list = ds_rd16(LM_FM_WAYPOINTS);
  hs_push();
  lm_font(LM_FONT_SMALL);
  fm_point p = fm_wp_point(fm_wp(list, 0));
  ds_wr8(LM_FM_ESC, 0);
  // The starting point has no leg behind it, so zeros are passed and its popup shows only the
  // text.
  fm_popup(ds_rd32(fm_u16(fm_wp(list, 0) + FMW_TEXT)), 0, 0, 0);
  for (int i = 1; i < count && ds_rd8(LM_FM_ESC) == 0; ++i) {
    const uint16_t a = fm_wp(list, i - 1), b = fm_wp(list, i);
    const fm_point q = fm_wp_point(b);
    // Waypoints that fall on the same pixel get no line, but the popup for the second one still
    // comes.
    if (!(q == p)) {
      fm_wait_released();
      fm_route_line(p, q);
    }
    fm_wait_released();
    if (ds_rd8(LM_FM_ESC) == 0) {
      // Whole units only: a leg shorter than FM_DIST_UNIT gives 0, and fm_popup then leaves out
      // the bearing and height lines along with the distance.
      const uint32_t distance = ldist2(a, b) / FM_DIST_UNIT;
      const int32_t height = static_cast<int32_t>(ds_rd32(fm_u16(b + FMW_HEIGHT))) / FM_HEIGHT_UNIT;
      fm_popup(ds_rd32(fm_u16(b + FMW_TEXT)), fm_bearing(a, b), distance, height);
    }
    p = q;
  }
  // The buffer is shared by the popups of one route. Pointer and size are cleared together, so
  // that the next route allocates afresh instead of using freed memory.
  const far_ptr buf = ds_rd32(LM_FM_POPUP_BUF);
  if (buf != 0) xfarfree(buf);
  ds_wr32(LM_FM_POPUP_BUF, 0);
  ds_wr16(LM_FM_POPUP_SIZE, 0);
  hs_pop();
  if (ds_rd8(LM_FM_ESC) != 0) menu_set_result(MENU_RESULT_ESC);
}

void fm_draw_symbols(uint16_t symbols, int16_t n) {
  const uint16_t set = ds_rd16(LM_FM_SYMBOL_SET);
  // Drawn from last to first, so that where symbols overlap the lower index ends on top;
  // fmap_prepare puts the player's own flight at index 0.
  for (int i = n - 1; i >= 0; --i) {
    const uint16_t s = fm_u16(symbols + FM_SYMBOL_BYTES * static_cast<uint32_t>(i));
    const uint8_t kind = ds_rd8(fm_u16(s + FMS_KIND));
    const fm_point at = fm_project(static_cast<int32_t>(ds_rd32(fm_u16(s + FMS_X))),
                                   static_cast<int32_t>(ds_rd32(fm_u16(s + FMS_Y))));
    int frame = 0, dx = 0, dy = 0;
    if (kind <= 2) {
      // Kinds 0 to 2 have eight frames each, one per 32 heading units of a 256-unit circle, and
      // adding 16 rounds to the nearest. Heading 40 gives 56 / 32 = 1, and heading 240 wraps to 0.
      // For kind 1 these are frames 9 and 8.
      frame = 8 * kind + ((ds_rd8(fm_u16(s + FMS_HEADING)) + 16) % 256) / 32;
      dx = -4, dy = -4;
    } else if (kind <= 4) {
      // Kinds from 3 on have no direction and take one frame each, following the 24 direction
      // frames: kind 3 is frame 24, kind 4 is frame 25.
      frame = 21 + kind;
      dx = -8, dy = -3;
    } else {
      frame = 21 + kind;
      dx = -4, dy = -2;
    }
    const uint16_t f = lm_set_frame(set, frame);
    if (f != 0) gfx_sprite_flip(f, fm_i16(at.x + dx), fm_i16(at.y + dy), 0);
  }
}

// The area's picture, frame 0 at the picture's corner.
void fm_draw_area(uint8_t area) {
  StackMark mark;
  const uint16_t base = stk_alloc(FM_NUM_BYTES);
  rtl_sprintf_bounded(base, FM_NUM_BYTES, LM_FM_AREA_FMT, {uint16_t{area}});
  const uint16_t set = bmp_load(make_name(base, -1, LM_FM_AREA_EXT));
  const uint16_t f = lm_set_frame(set, 0);
  if (f != 0) gfx_sprite_flip(f, FM_PIC_X, FM_PIC_Y, 0);
  // The picture is needed only for this one drawing, unlike the symbol set, which fltmap_show
  // keeps until the map closes.
  if (set != 0) bmp_free(set);
}

void fm_load_area_name(uint8_t area) {
  const uint16_t areas = table_load(LM_FM_AREAS_BASE, LM_FM_AREAS_EXT, 2, 3, 18, 5, 0, 0, 0);
  if (areas == 0) lm_stop_unported("fltmap_show", FM_LINE_NO_AREAS);
  const far_ptr rec = table_rec(areas, area);
  if (rec == 0) lm_stop_unported("fltmap_show", FM_LINE_NO_AREA);
  const far_ptr text = table_text(areas, area, far_rd16(rec));
  const uint16_t len = text == 0 ? 0 : rtl__fstrlen(text);
  // The name is copied out of the table because the table is freed below while the name is still
  // drawn by fm_draw_area_name. The copy belongs to LM_FM_AREA_NAME, and fltmap_show frees it. A
  // record without a text gives an empty name.
  const uint16_t copy = xmalloc(fm_u16(len + 1u));
  for (uint16_t i = 0; i < len; ++i) ds_wr8(fm_u16(copy + i), far_rd8(far_add(text, i)));
  ds_wr8(fm_u16(copy + len), 0);
  ds_wr16(LM_FM_AREA_NAME, copy);
  table_free(areas);
}

}  // namespace

fm_point fm_project(int32_t x, int32_t y) {
  // The products wrap at 32 bits as the DOS long arithmetic does.
  const auto px = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(FM_PROJ_MUL));
  const auto py = static_cast<int32_t>(static_cast<uint32_t>(y) * static_cast<uint32_t>(FM_PROJ_MUL));
  // World y grows upwards and screen y downwards, hence the minus sign. World 0, 0 falls on
  // FM_CENTRE_X, FM_CENTRE_Y.
  return {fm_i16(px / FM_PROJ_DIV + FM_CENTRE_X), fm_i16(-(py / FM_PROJ_DIV) + FM_CENTRE_Y)};
}

int16_t fm_popup_height(int16_t text_h, uint32_t distance, int32_t height) {
  const int16_t extra = distance != 0 ? (height != 0 ? FM_POP_BOTH : FM_POP_DIST)
                                      : (height != 0 ? FM_POP_HEIGHT_ONLY : FM_POP_PLAIN);
  return fm_i16(text_h + extra);
}

// The box normally starts at FM_POP_Y; one too tall for that is moved up just far enough for its
// lower edge to stay at FM_POP_BOTTOM.
int16_t fm_popup_top(int16_t box_h) { return fm_i16(std::min<int32_t>(FM_POP_Y, FM_POP_BOTTOM - box_h)); }

// Builds both lists from the mission model and returns the block that describes them. Each call
// needs a later fmap_release with the same ready_made value, which decides whether a flight plan
// is to be freed.
uint16_t fmap_prepare(int16_t ready_made) {
  const uint16_t player = mm_flight(0, 0);
  const uint8_t player_side = service_side(static_cast<int8_t>(ds_rd8(fm_u16(player + FS_SERVICE))));
  const fm_sides sides{player_side, static_cast<uint8_t>(player_side == 0 ? 1 : 0)};
  const int side0 = fm_flights(0), groups = fm_count(LM_SHIP_GROUP_COUNT, MM_SHIP_GROUPS);
  const int places = fm_count(LM_PLACE_COUNT, MM_PLACES);
  int shown_places = 0;
  for (int i = 0; i < places; ++i)
    if (ds_rd8(fm_u16(mm_place(i) + PL_FLAG)) != 0) ++shown_places;
  const bool third = fm_flights(2) > 0;
  // This must equal the number of next() calls below, as nothing there checks the end of the
  // allocation. Three flights on side 0, two ship groups, one shown place and a third side give 3
  // + 2 + 1 + 1 = 7.
  const int n = side0 + groups + shown_places + (third ? 1 : 0);
  const uint16_t symbols = n == 0 ? 0 : xmalloc(fm_u16(FM_SYMBOL_BYTES * static_cast<uint32_t>(n)));
  uint16_t at = symbols;
  auto next = [&]() {
    const uint16_t s = at;
    at = fm_u16(at + FM_SYMBOL_BYTES);
    return s;
  };
  // The player's flight has a kind of its own and goes first, which also makes it the symbol drawn
  // on top.
  if (side0 > 0)
    fm_put_symbol(next(), FMK_PLAYER, ds_rd8(fm_u16(player + FS_HEADING)), ds_rd16(fm_u16(player + FS_WP_PTR)),
                  ds_rd16(fm_u16(player + FS_TYPE)));
  for (int g = 0; g < groups; ++g) {
    const uint16_t sg = mm_ship_group(g);
    fm_put_symbol(next(), sides.kind(FMK_SHIPS, service_side(static_cast<int8_t>(ds_rd8(fm_u16(sg + SG_SERVICE))))), 0,
                  ds_rd16(fm_u16(sg + SG_WP_PTR)), ds_rd8(fm_u16(sg + SG_CLASSES)));
  }
  for (int i = 0; i < places; ++i) {
    const uint16_t pl = mm_place(i);
    if (ds_rd8(fm_u16(pl + PL_FLAG)) == 0) continue;
    // A place holds its position inside its own record, so the field's address is passed; flights
    // and ship groups hold a pointer to their waypoints, and the first of these is used.
    fm_put_symbol(next(), sides.kind(FMK_PLACE, service_side(static_cast<int8_t>(ds_rd8(fm_u16(pl + PL_SERVICE))))), 0,
                  fm_u16(pl + PL_POS), ds_rd8(fm_u16(pl + PL_KIND)));
  }
  for (int f = 1; f < side0; ++f) {
    const uint16_t fl = mm_flight(0, f);
    fm_put_symbol(next(), sides.kind(FMK_FLIGHT, player_side), ds_rd8(fm_u16(fl + FS_HEADING)),
                  ds_rd16(fm_u16(fl + FS_WP_PTR)), ds_rd16(fm_u16(fl + FS_TYPE)));
  }
  if (third) {
    const uint16_t fl = mm_flight(2, 0);
    fm_put_symbol(next(), sides.kind(FMK_FLIGHT, service_side(static_cast<int8_t>(ds_rd8(fm_u16(fl + FS_SERVICE))))),
                  ds_rd8(fm_u16(fl + FS_HEADING)), ds_rd16(fm_u16(fl + FS_WP_PTR)), ds_rd16(fm_u16(fl + FS_TYPE)));
  }

  int m = std::max<int>(0, static_cast<int16_t>(ds_rd16(fm_u16(player + FS_WAYPOINTS))));
  // This mission type leaves its last waypoint off the map: 5 waypoints give 4.
  if (ds_rd8(mm_header(MH_TYPE)) == MT_DUEL_SQUADRON && m > 0) --m;
  uint16_t texts = 0;
  // A generated mission gets its waypoint texts from a flight plan built here. The plan stays
  // until fmap_release, because the waypoint records keep far pointers to the texts and not
  // copies. A ready-made mission builds no plan and takes its texts from its messages.
  if (ready_made == 0) {
    stattxt_open();
    fltplan_sim_off();
    fltplan_build();
    texts = fltplan_messages();
    stattxt_close();
  }
  const uint16_t waypoints = m == 0 ? 0 : xmalloc(fm_u16(FM_WAYPOINT_BYTES * static_cast<uint32_t>(m)));
  const uint16_t route = ds_rd16(fm_u16(player + FS_WP_PTR));
  for (int i = 0; i < m; ++i) {
    const uint16_t w = fm_wp(waypoints, i), src = fm_u16(route + MWP_BYTES * static_cast<uint32_t>(i));
    ds_wr32(fm_u16(w + FMW_X), ds_rd32(fm_u16(src + MWP_X)));
    ds_wr32(fm_u16(w + FMW_Y), ds_rd32(fm_u16(src + MWP_Y)));
    ds_wr32(fm_u16(w + FMW_HEIGHT), ds_rd32(fm_u16(src + MWP_ALT)));
    far_ptr text = 0;
    if (ready_made == 0)
      text = ds_rd32(fm_u16(texts + 4u * static_cast<uint32_t>(i)));
    else if (i < RM_MESSAGES)
      text = fm_message_text(wp_message(static_cast<int16_t>(i)));
    ds_wr32(fm_u16(w + FMW_TEXT), text);
  }
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_SYMBOLS), symbols);
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_SYMBOL_N), fm_u16(static_cast<uint32_t>(n)));
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_WAYPOINTS), waypoints);
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_WAYPOINT_N), fm_u16(static_cast<uint32_t>(m)));
  return LM_FM_BLOCK;
}

// Clearing pointers and counts after freeing means that a second call finds no list to free again.
void fmap_release(int16_t ready_made) {
  if (fm_block(FMB_SYMBOL_N) != 0 && fm_block(FMB_SYMBOLS) != 0) xfree(fm_block(FMB_SYMBOLS));
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_SYMBOLS), 0);
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_SYMBOL_N), 0);
  if (fm_block(FMB_WAYPOINT_N) != 0 && fm_block(FMB_WAYPOINTS) != 0) xfree(fm_block(FMB_WAYPOINTS));
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_WAYPOINTS), 0);
  ds_wr16(fm_u16(LM_FM_BLOCK + FMB_WAYPOINT_N), 0);
  if (ready_made == 0) fltplan_free();
}

// Both lists stay the caller's and must outlive the call; only the symbol set and the area name
// are loaded and freed here.
void fltmap_show(uint16_t symbols, int16_t symbol_count, uint16_t waypoints, int16_t waypoint_count, uint8_t area) {
  ds_wr8(LM_FM_AREA, area);
  ds_wr16(LM_FM_WAYPOINTS, waypoints);
  screen_show(FM_SCREEN, FM_STRINGS_BYTES, 1);
  copy_front_to_back();
  fm_draw_area(area);
  ds_wr16(LM_FM_SYMBOL_SET, bmp_load(make_name(LM_FM_SYM_BASE, -1, LM_FM_SYM_EXT)));
  fm_draw_symbols(symbols, symbol_count);
  ds_wr16(LM_FM_CAP_DIST, far_off(scd_string(FM_STR_DIST)));
  ds_wr16(LM_FM_CAP_BEARING, far_off(scd_string(FM_STR_BEARING)));
  ds_wr16(LM_FM_CAP_HEIGHT, far_off(scd_string(FM_STR_HEIGHT)));
  fm_load_area_name(area);
  hs_set_table(LM_FM_TABLE, FM_ENTRIES);
  hs_draw_all();
  // This keeps the map with its symbols and buttons but without a route, the picture that wipes
  // the route when it is switched off.
  copy_back_to_bg();
  for (;;) {
    const uint16_t result = menu_run(codeptr_far(FA_FM_FRAME));
    if (result == FM_RESULT_ROUTE) {
      // The route button is a switch: the first press draws the route with its popups, the next
      // restores the kept picture, and LM_FM_ROUTE_ON changes after each press.
      const bool shown = ds_rd8(LM_FM_ROUTE_ON) != 0;
      if (!shown) cursor_hide();
      ui_busy();
      bool escaped = false;
      // A route of fewer than two waypoints is drawn again each time.
      if (!shown || waypoint_count < 2) {
        if (waypoint_count > 0) {
          fm_route(waypoint_count);
          escaped = ds_rd8(LM_FM_ESC) != 0;
        }
      } else {
        copy_bg_to_back();
        copy_bg_to_front();
      }
      cursor_show();
      ds_wr8(LM_FM_ROUTE_ON, ds_rd8(LM_FM_ROUTE_ON) != 0 ? 0 : 1);
      if (escaped) break;  // Esc during the route closes the map
    } else if (result == FM_RESULT_CLOSE) {
      break;
    } else {
      ui_busy();
    }
    hs_draw_all();
  }
  // Cleared on leaving, so that the next map starts with the route off even when this one closed
  // with it drawn.
  ds_wr8(LM_FM_ROUTE_ON, 0);
  const uint16_t set = ds_rd16(LM_FM_SYMBOL_SET);
  if (set != 0) bmp_free(set);
  ds_wr16(LM_FM_SYMBOL_SET, 0);
  const uint16_t name = ds_rd16(LM_FM_AREA_NAME);
  if (name != 0) xfree(name);
  ds_wr16(LM_FM_AREA_NAME, 0);
}

// The box is measured first, since its height decides its place and how much to save. It is then
// drawn on the back page, copied to the front in one go, held for a while and removed from both
// pages.
void fm_popup(far_ptr text, uint16_t bearing, uint32_t distance, int32_t height) {
  const lm_rect saved = lm_cur_rect();
  // Measured at the text's width without drawing.
  flow_setup(0, FM_POP_LINE_H, 0);
  lm_set_cur_rect({FM_POP_X + FM_POP_INSET, FM_POP_Y, FM_POP_TEXT_W, 0});
  const int16_t text_h = text == 0 ? 0 : flow_text(text, 1, 0);
  const int16_t h = fm_popup_height(text_h, distance, height);
  const int16_t y = fm_popup_top(h);
  const uint16_t size = gfx_rect_size(FM_POP_W, h);
  // The buffer is only replaced when a taller box needs more room, so most popups of a route can
  // share one allocation.
  if (ds_rd16(LM_FM_POPUP_SIZE) < size || ds_rd32(LM_FM_POPUP_BUF) == 0) {
    if (ds_rd32(LM_FM_POPUP_BUF) != 0) xfarfree(ds_rd32(LM_FM_POPUP_BUF));
    ds_wr32(LM_FM_POPUP_BUF, xfarmalloc(size));
    ds_wr16(LM_FM_POPUP_SIZE, size);
  }
  const far_ptr buf = ds_rd32(LM_FM_POPUP_BUF);
  write_back();
  read_back();
  gfx_get_rect(buf, FM_POP_X, y, FM_POP_W, h);
  lm_set_cur_rect({FM_POP_X, y, FM_POP_W, h});
  draw_popup_box();
  drv_wr8(DRV_DRAW_COL, FM_POP_TEXT_COL);
  flow_setup(1, FM_POP_LINE_H, 1);
  lm_set_cur_rect({FM_POP_X + FM_POP_INSET, fm_i16(y + FM_POP_INSET), FM_POP_TEXT_W, h});
  if (text != 0) flow_text(text, 1, 0);
  if (distance != 0) {
    StackMark mark;
    const uint16_t line = stk_alloc(FM_LINE_BYTES), num = stk_alloc(FM_NUM_BYTES);
    int16_t ly = fm_i16(y + FM_POP_INSET + text_h);
    auto put = [&](uint16_t fmt, const dos_args& args) {
      rtl_sprintf_bounded(line, FM_LINE_BYTES, fmt, args);
      text_engrave(line, FLOW_ENGRAVE_C1, FLOW_ENGRAVE_C2, FLOW_ENGRAVE_C3, FM_POP_X + FM_POP_INSET, ly);
      ly = fm_i16(ly + FM_POP_LINE_DY);
    };
    if (height != 0) {
      ds_wr8(num, 0);
      // The thousands are formatted apart from the rest: 12345 gives 12 here and 345 in the line,
      // while 850 leaves this part empty and gives 850.
      if (height >= 1000) rtl_sprintf_bounded(num, FM_NUM_BYTES, LM_FM_FMT_THOUSANDS, {fm_i16(height / 1000)});
      put(LM_FM_FMT_HEIGHT, {ds_rd16(LM_FM_CAP_HEIGHT), num, fm_i16(height % 1000)});
    }
    put(LM_FM_FMT_BEARING, {ds_rd16(LM_FM_CAP_BEARING), bearing});
    put(LM_FM_FMT_DIST, {ds_rd16(LM_FM_CAP_DIST), fm_u16(distance), distance != 1 ? LM_FM_PLURAL : LM_FM_ONE});
  }
  read_back();
  write_front();
  gfx_copy_rect(FM_POP_X, y, FM_POP_W, h);
  write_back();
  // The result is not needed: a skip key merely shortens the wait, and fm_route learns of an Esc
  // from LM_FM_ESC. The box stays up until the key is released.
  fm_wait(FM_POPUP_TICKS);
  fm_wait_released();
  write_front();
  gfx_put_rect(buf, FM_POP_X, y, FM_POP_W, h);
  write_back();
  gfx_put_rect(buf, FM_POP_X, y, FM_POP_W, h);
  lm_set_cur_rect(saved);
}

// Esc counts as a skip key and also sets LM_FM_ESC, which stays set until fm_route clears it at
// its next start. The joystick and mouse are asked only when they are switched on.
bool fm_poll_skip() {
  const uint8_t scan = ds_rd8(LM_KEY_SCAN);
  if (scan == SCAN_ESC) ds_wr8(LM_FM_ESC, 1);
  if (scan == SCAN_ENTER || scan == SCAN_SPACE || scan == SCAN_ESC) return true;
  if (ds_rd8(LM_JOY_ON) != 0 && (joy_button(0) || joy_button(1))) return true;
  return ds_rd8(LM_MOUSE_ON) != 0 && (mouse_button_dos3(0) || mouse_button_dos3(1));
}

void fm_draw_area_name() {
  draw_inset_box();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_DRAW_COL, FM_AREA_TEXT_COL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const lm_rect r = lm_cur_rect();
  const uint16_t name = ds_rd16(LM_FM_AREA_NAME);
  if (name != 0) gfx_text(name, fm_i16(r.x + FM_AREA_DX), fm_i16(r.y + FM_AREA_DY));
}

int16_t lm_fm_btn_cb_06c7() {
  const int16_t clicked = btn_cb();
  // Any clicked entry other than the route button closes the map.
  if (clicked != 0)
    menu_set_result(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) == FM_E_ROUTE ? FM_RESULT_ROUTE : FM_RESULT_CLOSE);
  return clicked;
}

void lm_fm_frame_06c7() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

int fltmap_codeptrs() {
  codeptr_register(PROG_LM, FA_FM_DRAW_AREA_NAME, codeptr_thunk<fm_draw_area_name>);
  codeptr_register(PROG_LM, FA_FM_BTN_CB, codeptr_thunk<lm_fm_btn_cb_06c7>);
  codeptr_register(PROG_LM, FA_FM_FRAME, codeptr_thunk<lm_fm_frame_06c7>);
  return 3;
}

namespace {
// Registers at program start, so that the frame's code pointer is known before fltmap_show hands
// it to menu_run.
[[maybe_unused]] const int fltmap_codeptrs_registered = fltmap_codeptrs();
}  // namespace
