// The vehicle viewer's screen: opening the texts, tables, 3D view and
// scene of a mode (aircraft of one service, ships of one side), stepping
// the current type over the valid ones, placing the camera around the
// model, drawing sky, ground and scene, and the diamond loop that zooms
// and turns while the button is held on a diamond.
#include "shell/view.h"

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/textbox.h"
#include "shell/threed.h"
#include "world/r3d_camera.h"
#include "world/render_view.h"
#include "world/set_light.h"
#include "world/shape_table.h"
#include "world/shell_3d.h"

namespace {

// Registers the callbacks before main starts, since the screen's code reaches them by address, as
// vw_run_loop does with FA_VW_FRAME.
[[maybe_unused]] const int view_codeptrs_registered = view_codeptrs();

constexpr uint8_t VW_SKY_TOP_COLOUR = 127, VW_SKY_LAST_BAND = 113, VW_SKY_END_COLOUR = 112;
constexpr int16_t VW_SKY_STEP = 2, VW_SKY_MIN_TOP = 14, VW_GROUND_TOP = 85;
constexpr uint8_t VW_TEXT_COLOUR = 204;
constexpr uint8_t VW_BROWSE_MASK = 0x74, VW_BROWSE_FLAGS = 0x82;
constexpr int16_t VW_EXIT_X_BROWSE = 223, VW_EXIT_X_ONE = 123;
constexpr uint16_t VW_DECK_ANGLE3 = 0x8000, VW_FIELD_ANGLE3 = 0x4000, VW_DECK_BEARING0 = 0x4000;
constexpr int16_t VW_FIELD_BASE_H = 2;
constexpr uint16_t VW_LIGHT = 0x4000;
constexpr int16_t VW_DIAMOND_RESTORE_X = 25, VW_DIAMOND_RESTORE_Y = 140, VW_DIAMOND_RESTORE_W = 50,
                  VW_DIAMOND_RESTORE_H = 40;
// Menu results: a step makes vw_run_loop go round again, the exit value ends it.
constexpr uint16_t VW_RESULT_STEP = 1, VW_RESULT_EXIT = 2;

int16_t vw_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void vw_w16(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }
bool vw_aircraft() { return ds_rd8(LM_VW_AIRCRAFT) != 0; }
far_ptr vw_entry(int16_t i) { return hs_entry(LM_VW_HS, i); }
void vw_entry_mask(int16_t i, uint8_t mask) { far_wr8(far_add(vw_entry(i), HS_MASK), mask); }
// The panel's upper edge is the first line below the 3D view; clipping, ground and page copies all
// take it from the hotspot table.
int16_t vw_panel_top() { return static_cast<int16_t>(far_rd16(far_add(vw_entry(VW_E_PANEL), HS_Y))); }

// Word k of the type's view-table record.
int16_t vw_rec_word(int16_t type, uint16_t k) {
  // k is a byte offset into the record, not a word index. The table is loaded for aircraft only,
  // so callers test the mode first.
  return static_cast<int16_t>(far_rd16(far_add(table_rec(ds_rd16(LM_VW_TABLE), type), k)));
}

uint16_t vw_model() { return ds_rd16(LM_V3_MODEL); }
uint16_t vw_eye() { return ds_rd16(LM_V3_EYE); }
far_ptr vw_pos_of(uint16_t inst) { return make_far(cur_dgroup, static_cast<uint16_t>(inst + SINST_POS)); }

// The eye at the camera height, the distance out along the bearing from
// the model, turned to face it (and pitched at it with aim).
void vw_place_eye(bool aim) {
  const uint16_t eye = vw_eye(), model = vw_model();
  ds_wr32(static_cast<uint16_t>(eye + SINST_POS + 8), static_cast<uint32_t>(static_cast<int32_t>(vw_i16(LM_VW_CAM_H))));
  project(vw_pos_of(model), ds_rd16(LM_VW_CAM_B), vw_i16(LM_VW_CAM_D), static_cast<uint16_t>(eye + SINST_POS));
  // Without aim the old pitch stays, as while a diamond is held. Both angles are worked out from
  // the eye's new position, so they come after project.
  if (aim) ds_wr16(static_cast<uint16_t>(eye + SINST_ANGLES), pitch(vw_pos_of(eye), vw_pos_of(model)));
  ds_wr16(static_cast<uint16_t>(eye + SINST_ANGLES + 4), heading(vw_pos_of(eye), vw_pos_of(model)));
}

// An eighth of the distance above the base height: distance 800 over base 2 gives 102. Call it
// after each change of distance and before vw_place_eye, which reads the result.
void vw_camera_height() { vw_w16(LM_VW_CAM_H, (vw_i16(LM_VW_CAM_D) >> 3) + vw_i16(LM_VW_BASE_H)); }

// The sky: bands of the first polygon moved up 2 lines and one colour
// darker each, ending with a band of colour 112 up to m. Points 0 and 1
// of the polygon are its upper edge, 2 and 3 its lower.
void vw_fill_poly(uint16_t xs, uint16_t ys, uint8_t colour) {
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, colour);
  // The outline gets the fill's colour, so no edge shows between neighbouring bands.
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_polygon(4, xs, ys);
}
void vw_edges(uint16_t ys, int16_t upper, int16_t lower) {
  vw_w16(ys, upper);
  vw_w16(static_cast<uint16_t>(ys + 2), upper);
  vw_w16(static_cast<uint16_t>(ys + 4), lower);
  vw_w16(static_cast<uint16_t>(ys + 6), lower);
}

// ys is the caller's 8-byte scratch array; the stored polygon is only copied, so the next picture
// starts from the same band.
void vw_sky(int16_t top, uint16_t ys) {
  const int16_t m = top > VW_SKY_MIN_TOP ? top : VW_SKY_MIN_TOP;
  for (uint16_t k = 0; k < 8; k += 2) ds_wr16(static_cast<uint16_t>(ys + k), ds_rd16(static_cast<uint16_t>(LM_VW_SKY_YS + k)));
  uint8_t colour = VW_SKY_TOP_COLOUR;
  for (;;) {
    vw_fill_poly(LM_VW_SKY_XS, ys, colour);
    const int16_t upper = vw_i16(ys);
    if (colour == VW_SKY_LAST_BAND) {
      vw_edges(ys, m, upper);
      vw_fill_poly(LM_VW_SKY_XS, ys, VW_SKY_END_COLOUR);
      return;
    }
    const int up = upper - VW_SKY_STEP;
    vw_edges(ys, static_cast<int16_t>(up < m ? m : up), upper);
    --colour;
    // upper is the edge of the band just painted, so the loop ends only once a band has reached m.
    // From a first edge at 30 that is the ninth band, colour 119, at 14.
    if (upper <= m) return;
  }
}

// Steps cur over the types one at a time (forward or back, wrapping) to
// a valid one, at most n steps; when none is valid the start stays.
int16_t vw_walk(int16_t cur, int16_t n, int dir, int16_t last) {
  const int16_t start = cur;
  for (int16_t k = 0; k < n; ++k) {
    if (cur == last || vw_valid(cur)) return cur;
    // Adding n keeps the remainder from going negative: with n 10, a step back from 0 gives 9.
    cur = static_cast<int16_t>((cur + dir + n) % n);
  }
  return cur == last || vw_valid(cur) ? cur : start;
}

// Copies the top strip and the area below the 3D view from the read page
// to the write page.
void vw_copy_frame_areas(int16_t y1) {
  gfx_copy_rect(0, 0, 320, VW_TOP_STRIP);
  gfx_copy_rect(0, y1, 320, static_cast<int16_t>(200 - y1));
}

// Each pass takes up the type the last button left in LM_VW_CUR, resets the camera to its size,
// redraws and runs the menu. The eye's pitch and the order of the scene objects are set on the
// first pass only.
void vw_run_loop(uint8_t note) {
  bool first = true;
  do {
    vw_select(0);
    vw_camera(1, first ? 1 : 0);
    first = false;
    vw_entry_mask(VW_E_VIEW, 3);
    hs_draw_all();
    // Drawn over the finished screen, and again on each pass while note is set.
    if (note) tbox_titled3(strings_get(1, 0));
    menu_run(codeptr_far(FA_VW_FRAME));
    ui_busy();
  } while (menu_get_result() != VW_RESULT_EXIT);
}

}  // namespace

// Callers must have stored service and side first. The steps depend on each other: the name list
// must be loaded before vw_select can load a model, and view3d_init must have made the instances
// before their fields are set. Type -1 browses all valid aircraft, another type shows that one
// alone; for ships type is not used.
void vw_open(int16_t type, uint8_t aircraft) {
  ds_wr8(LM_VW_AIRCRAFT, aircraft);
  const uint8_t service = ds_rd8(LM_VW_SERVICE);
  const bool deck = service == 0 || service == 3;
  if (aircraft) {
    // Only the browsing call opens the aircraft data itself; vw_close must get the same type so
    // that it closes them again.
    if (type == -1) air_open();
    pltxt_open();
    vw_w16(LM_VW_COUNT, ac_count());
    ds_wr16(LM_VW_NAMES, lm_namelist_load(LM_VW_AIR_NAMES, ds_rd8(LM_VW_MODULES), 159, 15));
    const uint16_t h = table_load(LM_VW_TABLE_BASE, LM_VW_TABLE_EXT, VWR_BYTES, 15, 9, 1, 0, 0, 0);
    if (h == 0) assert_fail0(LM_MOD_VIEW, VW_LINE_NO_TABLE);
    ds_wr16(LM_VW_TABLE, h);
    // Only the low byte is tested, as a signed value: 0xFF is -1 and means browsing.
    if (static_cast<int8_t>(type & 0xFF) < 0) {
      far_wr16(far_add(vw_entry(VW_E_EXIT), HS_X), static_cast<uint16_t>(VW_EXIT_X_BROWSE));
      for (int16_t e : {VW_E_PREV, VW_E_NEXT}) {
        vw_entry_mask(e, VW_BROWSE_MASK);
        far_wr8(far_add(vw_entry(e), HS_FLAGS), VW_BROWSE_FLAGS);
      }
      // The current type 0 lies above the last type -1, so vw_select walks forward from 0 to the
      // first valid type.
      ds_wr8(LM_VW_CUR, 0);
      ds_wr8(LM_VW_LAST, 0xFF);
      // The links lead through the two step buttons here and past them in the other branch. The
      // table keeps what is written to it, so both branches set the same fields.
      far_wr8(far_add(vw_entry(VW_E_ZOOM_OUT), HS_LINKS + 3), static_cast<uint8_t>(VW_E_PREV));
      far_wr8(far_add(vw_entry(VW_E_EXIT), HS_LINKS + 0), static_cast<uint8_t>(VW_E_NEXT));
      far_wr8(far_add(vw_entry(VW_E_EXIT), HS_LINKS + 2), static_cast<uint8_t>(VW_E_NEXT));
      ds_wr16(LM_VW_TITLE_WORD, 0);
    } else {
      far_wr16(far_add(vw_entry(VW_E_EXIT), HS_X), static_cast<uint16_t>(VW_EXIT_X_ONE));
      for (int16_t e : {VW_E_PREV, VW_E_NEXT}) {
        vw_entry_mask(e, 0);
        far_wr8(far_add(vw_entry(e), HS_FLAGS), 0);
      }
      // With current and last equal vw_select does not walk: the type asked for is shown without a
      // test by vw_valid.
      ds_wr8(LM_VW_CUR, static_cast<uint8_t>(type));
      ds_wr8(LM_VW_LAST, static_cast<uint8_t>(type));
      far_wr8(far_add(vw_entry(VW_E_ZOOM_OUT), HS_LINKS + 3), static_cast<uint8_t>(VW_E_EXIT));
      far_wr8(far_add(vw_entry(VW_E_EXIT), HS_LINKS + 0), static_cast<uint8_t>(VW_E_ZOOM_OUT));
      far_wr8(far_add(vw_entry(VW_E_EXIT), HS_LINKS + 2), static_cast<uint8_t>(VW_E_ZOOM_OUT));
      ds_wr16(LM_VW_TITLE_WORD, ds_rd16(LM_VW_PILOT_DAY));
    }
    ds_wr8(LM_VW_GROUND, deck ? VW_GROUND_SEA : VW_GROUND_LAND);
  } else {
    shiptxt_open();
    vw_w16(LM_VW_COUNT, shiptxt_count());
    ds_wr16(LM_VW_NAMES, lm_namelist_load(LM_VW_SHIP_NAMES, ds_rd8(LM_VW_MODULES), 115, 10));
    ds_wr8(LM_VW_CUR, 0);
    ds_wr8(LM_VW_LAST, 0xFF);
    ds_wr8(LM_VW_GROUND, VW_GROUND_SEA);
    ds_wr16(LM_VW_TITLE_WORD, 0);
  }

  if (aircraft && deck) {
    vw_w16(LM_VW_MAX, VW_MAX_AIR);
    vw_w16(LM_VW_MIN, VW_MIN_DECK);
    // vw_camera replaces LM_VW_MIN with a value for each model, while this cell keeps the mode's
    // own lower limit for it to compare with.
    vw_w16(LM_VW_MIN_AIR, VW_MIN_DECK);
    const int16_t h = ds_rd8(LM_VW_SIDE) == 1 ? VW_DECK_H_SIDE1 : VW_DECK_H;
    // The deck's height serves both as the surface the model stands on and as the base of the
    // camera height, so the camera rises with the deck.
    vw_w16(LM_VW_SURFACE, h);
    vw_w16(LM_VW_BASE_H, h);
    ds_wr16(LM_VW_ANGLE3, VW_DECK_ANGLE3);
    ds_wr16(LM_VW_BEARING0, VW_DECK_BEARING0);
  } else if (aircraft) {
    vw_w16(LM_VW_MAX, VW_MAX_AIR);
    vw_w16(LM_VW_MIN, VW_MIN_FIELD);
    vw_w16(LM_VW_MIN_AIR, VW_MIN_FIELD);
    vw_w16(LM_VW_SURFACE, 0);
    ds_wr16(LM_VW_ANGLE3, VW_FIELD_ANGLE3);
    vw_w16(LM_VW_BASE_H, VW_FIELD_BASE_H);
    vw_w16(LM_VW_BEARING0, 0);
  } else {
    vw_w16(LM_VW_SURFACE, 0);
    ds_wr16(LM_VW_ANGLE3, VW_FIELD_ANGLE3);
    vw_w16(LM_VW_BASE_H, 0);
    vw_w16(LM_VW_BEARING0, 0);
    vw_w16(LM_VW_MIN, VW_MIN_SHIP);
    vw_w16(LM_VW_MAX, VW_MAX_SHIP);
  }
  ds_wr16(LM_VW_CAM_D, ds_rd16(LM_VW_MIN));
  ds_wr16(LM_VW_CAM_B, ds_rd16(LM_VW_BEARING0));

  // Must precede the loading of shapes into slots 0 and 1 by vw_select and view3d_load_scene
  // below.
  ts_init(2, 1);
  set_light(VW_LIGHT, VW_LIGHT);
  view3d_init(ds_rd8(LM_VW_SIDE), aircraft);
  const uint16_t model = vw_model();
  // view3d_init has just zeroed the instance, so angle and surface height are set after it.
  // view3d_draw_scene puts the surface height back after each picture, so once is enough.
  ds_wr16(static_cast<uint16_t>(model + SINST_ANGLES + 4), ds_rd16(LM_VW_ANGLE3));
  ds_wr32(static_cast<uint16_t>(model + SINST_POS + 8), static_cast<uint32_t>(static_cast<int32_t>(vw_i16(LM_VW_SURFACE))));

  hs_load(LM_VW_HS, VW_E_VIEW);
  lm_rect r = lm_cur_rect();
  r.h = static_cast<int16_t>(vw_panel_top() - 3);
  lm_set_cur_rect(r);
  view3d_set_window();
  // Forced, because for a single type current and last are already equal and nothing would be
  // loaded.
  vw_select(1);
  view3d_load_scene(!aircraft ? V3_SCENE_NONE : deck ? V3_SCENE_DECK : V3_SCENE_FIELD);
}

// Undoes vw_open for the mode still held in LM_VW_AIRCRAFT. Ships have neither a scene nor a view
// table to free.
void vw_close(int16_t type) {
  const bool aircraft = vw_aircraft();
  if (aircraft) {
    if (type == -1) air_close();
    pltxt_close();
  } else {
    shiptxt_close();
  }
  namelist_free(ds_rd16(LM_VW_NAMES));
  view3d_done();
  view3d_unload_model();
  ts_done();
  if (aircraft) {
    view3d_unload_scene();
    table_free(ds_rd16(LM_VW_TABLE));
  }
}

// For aircraft the tests run from left to right, so the view table is read only for a type that
// exists and belongs to the service.
int16_t vw_valid(int16_t type) {
  if (vw_aircraft())
    return ac_exists(type) && ac_has_service(type, ds_rd8(LM_VW_SERVICE)) && vw_rec_word(type, VWR_SHOWN) != 0 ? 1 : 0;
  return shiptxt_is_nation(type, ds_rd8(LM_VW_SIDE)) ? 1 : 0;
}

// Turns the raw step in LM_VW_CUR into a valid type and loads its model, name and text. The side
// of last on which cur lies gives the direction, so a step over invalid types goes on the way the
// user was going.
void vw_select(uint8_t force) {
  const auto n = vw_i16(LM_VW_COUNT);
  // Read as signed, so that a step back from type 0 is -1 and still counts as below last.
  auto cur = static_cast<int16_t>(static_cast<int8_t>(ds_rd8(LM_VW_CUR)));
  const auto last = static_cast<int16_t>(static_cast<int8_t>(ds_rd8(LM_VW_LAST)));
  // No types: nothing to select (and no division by 0).
  if (n <= 0) return;
  if (cur > last) {
    // With 10 types, a step on from 9 gives 10, which becomes 0 and walks forward.
    cur = vw_walk(static_cast<int16_t>(cur % n), n, 1, last);
  } else if (cur < last) {
    // The double remainder brings negative values into range: -1 with 10 types becomes 9 and walks
    // backward.
    cur = vw_walk(static_cast<int16_t>(((cur % n) + n) % n), n, -1, last);
  }
  ds_wr8(LM_VW_CUR, static_cast<uint8_t>(cur));
  // The walk came back to the type on show, so its model stays loaded.
  if (cur == last && force == 0) return;
  ds_wr8(LM_VW_LAST, static_cast<uint8_t>(cur));
  // view3d_load_model reads no file while a model is loaded, so the old one has to go first.
  view3d_unload_model();
  const bool aircraft = vw_aircraft();
  view3d_load_model(static_cast<int8_t>(cur), aircraft ? vw_rec_word(cur, VWR_HEIGHT) : int16_t{0});
  const uint16_t buf = ds_rd16(LM_VW_NAME_BUF);
  const far_ptr name = aircraft ? ac_name(cur) : shiptxt_name(cur);
  // The buffer must also hold the closing 0. A name that does not fit is left empty, not cut
  // short.
  if (name != 0 && rtl__fstrlen(name) < VW_NAME_BYTES) {
    strcpy_far_src(buf, name);
  } else {
    ds_wr8(buf, 0);
  }
  str_upper(buf);
  ds_wr32(LM_VW_TEXT, aircraft ? pltxt_text(cur) : shiptxt_text(cur));
}

// reset takes the zoom range, step and height from the loaded model and starts at the nearest
// distance; the bearing is kept. A distance of 162 gives 162 to 486 before the aircraft limits,
// and a step of 162 * 50 / 1024 = 7.
void vw_camera(uint8_t reset, uint8_t aim) {
  if (reset) {
    const int16_t d = view3d_distance();
    int lo = d, hi = 3 * d;
    if (vw_aircraft()) {
      lo = lo > vw_i16(LM_VW_MIN_AIR) ? lo : vw_i16(LM_VW_MIN_AIR);
      hi = hi < VW_MAX_AIR ? hi : VW_MAX_AIR;
    }
    // The aircraft limits can cross for a large model; both ends are then the maximum.
    if (lo > hi) lo = hi;
    vw_w16(LM_VW_MIN, lo);
    vw_w16(LM_VW_MAX, hi);
    vw_w16(LM_VW_CAM_D, lo);
    vw_w16(LM_VW_ZOOM, (d * 50) >> 10);
    const int16_t h = vw_aircraft() ? vw_rec_word(static_cast<int16_t>(static_cast<int8_t>(ds_rd8(LM_VW_CUR))), VWR_HEADING)
                                    : int16_t{0};
    vw_w16(LM_VW_HEADING, h);
    // The table's word goes into the model's first angle, the field that takes the pitch on the
    // eye. The third angle keeps what vw_open set.
    ds_wr16(static_cast<uint16_t>(vw_model() + SINST_ANGLES), static_cast<uint16_t>(h));
    vw_camera_height();
  }
  vw_place_eye(aim != 0);
  // Sorting measures from the eye, so it follows vw_place_eye.
  if (aim) view3d_sort_scene();
}

// The copy is on the data-segment stack and is not released here, so the caller needs a StackMark
// and must use the name before it ends. A type out of range, a missing name or one too long gives
// an empty text.
uint16_t vw_model_name(int8_t type) {
  const uint16_t copy = stk_alloc(VW_NAME_BYTES);
  ds_wr8(copy, 0);
  if (type < 0 || type >= vw_i16(LM_VW_COUNT)) return copy;
  const far_ptr name = ds_rd32(static_cast<uint16_t>(ds_rd16(LM_VW_NAMES) + 4 * type));
  if (name != 0 && rtl__fstrlen(name) < VW_NAME_BYTES) strcpy_far_src(copy, name);
  return copy;
}

// Paints the view from line top down to the panel: 0 for the whole view, VW_TOP_STRIP to spare the
// title. top is left in the view's window, so a caller that needs the old value must save it, as
// vw_diamond_cb does.
void vw_render(int16_t top) {
  StackMark mark;
  const uint16_t view = ds_rd16(LM_V3_VIEW);
  cam_begin_frame(view);
  vw_w16(static_cast<uint16_t>(view + VIEW_WIN_Y), top);
  const int16_t wx = vw_i16(static_cast<uint16_t>(view + VIEW_WIN_X));
  const int16_t ww = vw_i16(static_cast<uint16_t>(view + VIEW_WIN_W));
  const int16_t wh = vw_i16(static_cast<uint16_t>(view + VIEW_WIN_H));
  far_wr16(LM_VW_PROJ_CX, static_cast<uint16_t>(wx + ww / 2));
  // The centre does not depend on top, so it is the same for the full and the shortened view: a
  // height of 140 gives 70 in both.
  far_wr16(LM_VW_PROJ_CY, static_cast<uint16_t>(wh / 2));
  const int16_t y1 = vw_panel_top();
  lm_clip(0, top, 319, y1 - 1);
  // Sky and ground are painted without clipping; vw_sky and vw_edges limit their edges themselves.
  // Clipping is on only for the 3D shapes.
  ds_wr8(LM_CLIP_ON, 0);
  const uint16_t ys = stk_alloc(8);
  vw_sky(top, ys);
  vw_edges(ys, VW_GROUND_TOP, static_cast<int16_t>(y1 - 1));
  vw_fill_poly(LM_VW_SKY_XS, ys, ds_rd8(LM_VW_GROUND));
  ds_wr8(LM_CLIP_ON, 1);
  far_wr16(LM_VW_PROJ_SWITCH, 1);
  shell_viewer_begin();
  view3d_draw_scene();
  shell_viewer_end();
  ds_wr8(LM_CLIP_ON, 0);
}

void vw_draw_view() {
  vw_render(0);
  draw_title_bar_for(ds_rd8(LM_VW_SERVICE), ds_rd16(LM_VW_TITLE_WORD), ds_rd16(LM_VW_NAME_BUF));
  vw_entry_mask(VW_E_VIEW, EV_REDRAW);
  hs_load(LM_VW_HS, VW_E_PANEL);
  draw_bottom_bar();
  // Loading the panel's entry changed the current rectangle for the bottom bar; the view's own
  // entry is made current again.
  hs_load(LM_VW_HS, VW_E_VIEW);
}

void vw_draw_panel() {
  tile_fill_rect();
  lm_draw_frame();
  draw_bottom_bar();
}

// While the button is held on a diamond this runs its own picture loop and returns only on release
// or when the pointer leaves. Other events just draw the diamond in its released state.
int16_t vw_diamond_cb() {
  const uint16_t ev = ds_rd16(LM_HS_EVENT);
  if ((ev & EV_PRESS) == 0) {
    draw_diamond_up();
    return 0;
  }
  const auto index = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  const int16_t y1 = vw_panel_top();
  // The frame around the 3D view goes to the background page as it is,
  // and to the front page with the diamond pressed and the pointer.
  pages_back_to_bg();
  vw_copy_frame_areas(y1);
  write_back();
  draw_diamond_down();
  cursor_draw(vw_i16(LM_PTR_X), vw_i16(LM_PTR_Y));
  // The loop flips pages but vw_render paints only the 3D view, so the front page needs the same
  // surroundings as the back page.
  pages_back_to_front();
  vw_copy_frame_areas(y1);
  const uint16_t view = ds_rd16(LM_V3_VIEW);
  const int16_t view_y = vw_i16(static_cast<uint16_t>(view + VIEW_WIN_Y));
  while (ds_rd16(LM_PRESS) != 0 && hs_hit(vw_i16(LM_PTR_X), vw_i16(LM_PTR_Y)) != 0) {
    const int d = vw_i16(LM_VW_CAM_D), zoom = vw_i16(LM_VW_ZOOM);
    switch (index) {
      case VW_E_ZOOM_IN:
        // The last step is cut at the limit: from 165 with step 7 and minimum 162 the distance
        // becomes 162, not 158.
        vw_w16(LM_VW_CAM_D, d - zoom < vw_i16(LM_VW_MIN) ? vw_i16(LM_VW_MIN) : d - zoom);
        break;
      case VW_E_TURN_LEFT:
        // The sum is stored in 16 bits, so the bearing wraps and needs no limit.
        vw_w16(LM_VW_CAM_B, vw_i16(LM_VW_CAM_B) + vw_i16(LM_VW_TURN));
        break;
      case VW_E_ZOOM_OUT:
        vw_w16(LM_VW_CAM_D, d + zoom > vw_i16(LM_VW_MAX) ? vw_i16(LM_VW_MAX) : d + zoom);
        break;
      case VW_E_TURN_RIGHT:
        vw_w16(LM_VW_CAM_B, vw_i16(LM_VW_CAM_B) - vw_i16(LM_VW_TURN));
        break;
      default:
        break;
    }
    // Height follows distance, so it is renewed before the eye is placed. The pitch and the order
    // of the scene objects stay as they were.
    vw_camera_height();
    vw_place_eye(false);
    write_back();
    vw_render(VW_TOP_STRIP);
    lm_rect r = lm_cur_rect();
    const int16_t saved_y = r.y;
    // The bottom bar is drawn from the current rectangle, so its top is moved to the panel for the
    // call and then put back for the next pass.
    r.y = y1;
    lm_set_cur_rect(r);
    draw_bottom_bar();
    r.y = saved_y;
    lm_set_cur_rect(r);
    gfx_flip(1);
    // The loop's condition reads the button and pointer cells, which no statement here writes
    // directly; polling renews them, and without it the loop would not see the release.
    menu_poll();
  }
  // vw_render left VW_TOP_STRIP here; the view gets its earlier top line back.
  vw_w16(static_cast<uint16_t>(view + VIEW_WIN_Y), view_y);
  // The background page was filled before the diamond was drawn pressed, so this copy brings back
  // its released look.
  pages_bg_to_back();
  gfx_copy_rect(VW_DIAMOND_RESTORE_X, VW_DIAMOND_RESTORE_Y, VW_DIAMOND_RESTORE_W, VW_DIAMOND_RESTORE_H);
  read_back();
  vw_entry_mask(VW_E_VIEW, 3);
  return 0;
}

void vw_draw_text() {
  draw_inset_box();
  // Keeps the text 3 pixels off the edge of the inset box; flow_text lays it into the current
  // rectangle.
  lm_rect_shrink(3);
  lm_font(LM_FONT_SMALL);
  ds_wr8(static_cast<uint16_t>(drv_rec() + DRV_TEXT_FG), VW_TEXT_COLOUR);
  flow_setup(0, 6, 1);
  flow_text(ds_rd32(LM_VW_TEXT), 1, 0);
}

// A step button only moves LM_VW_CUR by one, even to -1 or past the last type. vw_select puts that
// right on the next pass of vw_run_loop, which the menu result brings about.
int16_t vw_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked == 0) return 0;
  const auto index = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  if (index == VW_E_PREV || index == VW_E_NEXT) {
    ds_wr8(LM_VW_CUR, static_cast<uint8_t>(ds_rd8(LM_VW_CUR) + (index == VW_E_PREV ? -1 : 1)));
    vw_entry_mask(VW_E_VIEW, 3);
    menu_set_result(VW_RESULT_STEP);
  } else if (index == VW_E_EXIT) {
    menu_set_result(VW_RESULT_EXIT);
  } else {
    menu_set_result(VW_RESULT_STEP);
  }
  return clicked;
}

// Run by menu_run while the menu waits: passes pointer and button to the hotspots, whose callbacks
// may set the result, and then shows what they drew.
void vw_frame() {
  hs_dispatch(vw_i16(LM_PTR_X), vw_i16(LM_PTR_Y), ds_rd16(LM_PRESS), 0);
  hs_present();
}

void view_vehicle(int16_t type, uint8_t service, uint8_t note) {
  StackMark mark;
  // The buffer lives on the data-segment stack until mark ends, so LM_VW_NAME_BUF is good only
  // during this call.
  ds_wr16(LM_VW_NAME_BUF, memzero(stk_alloc(VW_NAME_BYTES), VW_NAME_BYTES));
  ds_wr8(LM_VW_SERVICE, service);
  // Service and side are stored before vw_open, which chooses scene, surface height and valid
  // types by them.
  ds_wr8(LM_VW_SIDE, service_side(static_cast<int8_t>(service)));
  vw_open(type, 1);
  screen_open(VW_SCREEN, codeptr_far(FA_SCREEN_CLEAR_BLACK), VW_SCREEN_STRINGS, 1);
  hs_set_table(LM_VW_HS, VW_ENTRIES);
  // With a single type the step buttons are switched off, so the focus starts on the exit.
  hs_focus(static_cast<int8_t>(type & 0xFF) < 0 ? VW_E_NEXT : VW_E_EXIT);
  vw_run_loop(note);
  vw_close(type);
}

// Shows the ships of one side. vw_open ignores the type in this mode, so 0 is passed; the focus
// starts on the next button because ships are browsed.
void view_ship(uint8_t side) {
  StackMark mark;
  ds_wr16(LM_VW_NAME_BUF, memzero(stk_alloc(VW_NAME_BYTES), VW_NAME_BYTES));
  ds_wr8(LM_VW_SIDE, side);
  ds_wr8(LM_VW_PILOT_SIDE, side);
  // Both values count as deck services; the title bar is drawn for the one chosen here.
  ds_wr8(LM_VW_SERVICE, side == 1 ? 0 : 3);
  vw_open(0, 0);
  screen_open(VW_SCREEN, codeptr_far(FA_SCREEN_CLEAR_BLACK), VW_SCREEN_STRINGS, 1);
  hs_set_table(LM_VW_HS, VW_ENTRIES);
  hs_focus(VW_E_NEXT);
  vw_run_loop(0);
  vw_close(0);
}

int view_codeptrs() {
  codeptr_register(PROG_LM, FA_VW_DRAW_VIEW, codeptr_thunk<vw_draw_view>);
  codeptr_register(PROG_LM, FA_VW_DRAW_PANEL, codeptr_thunk<vw_draw_panel>);
  codeptr_register(PROG_LM, FA_VW_DIAMOND_CB, codeptr_thunk<vw_diamond_cb>);
  codeptr_register(PROG_LM, FA_VW_DRAW_TEXT, codeptr_thunk<vw_draw_text>);
  codeptr_register(PROG_LM, FA_VW_BTN_CB, codeptr_thunk<vw_btn_cb>);
  codeptr_register(PROG_LM, FA_VW_FRAME, codeptr_thunk<vw_frame>);
  return 6;
}
