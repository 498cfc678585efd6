// The kit's boxes, push buttons and diamond buttons, the simple item
// callbacks, and the registration of every item callback of the kit.
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/dialog_kit_draw.h"
#include "flight/kv_seam.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"
#include "gfx/ui_toolkit.h"
#include "gfx/vga_drv.h"

namespace {

// Palette indices of the kit's look.
constexpr uint8_t BX_LIGHT = 194, BX_HILITE = 180, BX_SIDE = 192, BX_SIDE_IN = 191, BX_DARK = 196, BX_BASE = 193;
constexpr uint8_t BX_FACE_BG = 184, BX_INSET_TOP = 198, BX_INSET_IN = 199, BX_PANEL_IN = 195, BX_LINE2 = 181;
constexpr uint8_t BX_RAISED = 199, BX_SUNKEN = 200, BX_BRIGHT = 198, BX_SHADE = 201;
constexpr uint8_t BX_LABEL_A = 196, BX_LABEL_B = 201;
constexpr uint8_t BX_SHADOW_A = 199, BX_SHADOW_B = 179, BX_SHADOW_C = 192;
constexpr uint8_t BX_TITLE_A = 193, BX_TITLE_B = 177, BX_TITLE_C = 192;
constexpr uint8_t BX_DIAMOND_UP = 199, BX_DIAMOND_DOWN = 200;
constexpr uint8_t BX_TITLE_MASK = 0x40;
constexpr int16_t BX_ORNAMENT_RIGHT = 296, BX_ORNAMENT_DY = -25;

// The push buttons' looks: box, face, font, label row and colours.
struct bx_look {
  int16_t groove;  // groove_box flag
  // Nonzero puts the bright line on top and uses the raised face colour; 0 swaps the edge lines
  // and uses the sunken one.
  int16_t raised;  // button_draw flag
  uint16_t font;
  // Rows from the rect's top to the label. Each sunken look has one more than its raised partner,
  // such as 5 against 4, so the text moves down with the face.
  int16_t label_dy;
  uint8_t a, b, c;
};
// Go by the raised field, not the name: in the A pair DOWN has the raised face and UP the sunken
// one, while the B, C and BITMAP looks have it the other way round.
constexpr bx_look BX_DOWN_A{0, 1, KV_FONT_BUTTON, 4, BX_LABEL_A, BX_LABEL_B, BX_BRIGHT};
constexpr bx_look BX_UP_A{0, 0, KV_FONT_BUTTON, 5, BX_LABEL_A, BX_LABEL_B, BX_RAISED};
constexpr bx_look BX_UP_B{0, 1, KV_FONT_BUTTON, 5, BX_LABEL_A, BX_LABEL_B, BX_BRIGHT};
constexpr bx_look BX_DOWN_B{0, 0, KV_FONT_BUTTON, 6, BX_LABEL_A, BX_LABEL_B, BX_RAISED};
constexpr bx_look BX_UP_C{1, 1, KV_FONT_ALERT, 4, BX_LABEL_A, BX_LABEL_B, BX_BRIGHT};
constexpr bx_look BX_DOWN_C{1, 0, KV_FONT_ALERT, 5, BX_LABEL_A, BX_LABEL_B, BX_RAISED};
constexpr bx_look BX_BITMAP_UP{1, 1, KV_FONT_ALERT, 4, BX_BRIGHT, BX_SHADE, BX_SUNKEN};
constexpr bx_look BX_BITMAP_DOWN{1, 0, KV_FONT_ALERT, 5, BX_BRIGHT, BX_SHADE, BX_SUNKEN};

// The label centred over cur_rect and engraved at y + dy.
void bx_label(uint16_t font, int16_t dy, uint8_t a, uint8_t b, uint8_t c) {
  const kit_rect r = kit_cur_rect();
  // The font goes first because kv_text_center_x is given no font and has to measure the label
  // with the current one.
  kit_font(font);
  const uint16_t label = kit_label();
  text_engrave(label, a, b, c, kv_text_center_x(label, r.x, r.w), kit_at(r.y, dy));
}

// The groove is the outer edge, the face is filled from one pixel inside it and the label goes on
// top, so the order matters. All three steps read cur_rect.
void bx_button(const bx_look& k) {
  groove_box(k.groove);
  button_draw(k.raised);
  bx_label(k.font, k.label_dy, k.a, k.b, k.c);
}

// A push button's answer: 1 and the button sound in the poll whose state
// has the released-inside bit.
int16_t bx_click() {
  if (!(kit_state() & ITEM_S_RELEASED)) return 0;
  kv_seam().sx_play(SOUND_BUTTON, 0, 0, 0);
  return 1;
}

void bx_diamond(uint8_t colour, int16_t start, int16_t pressed) {
  lib2_1a76(colour, start);
  lib2_frame(static_cast<int16_t>(kit_item_word(ITEM_EXTRA) & ITEM_LABEL_DX), pressed);
}

}  // namespace

// ---- Boxes ---------------------------------------------------------------------

int16_t bevel_box() {
  const kit_rect r = kit_cur_rect();
  // x2 and y2 are inclusive, so the box covers w + 1 columns and h + 1 rows: a rect at 10,20 of
  // 100 by 30 ends at column 110 and row 50.
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  kit_fill(BX_FACE_BG, x, y, r.w, r.h);
  kit_line(BX_LIGHT, x, y, x2, y);
  kit_line(BX_HILITE, x + 1, y + 1, x2 - 1, y + 1);
  kit_line(BX_SIDE, x, y + 1, x, y2 - 1);
  kit_line(BX_SIDE, x2, y + 1, x2, y2 - 1);
  kit_line(BX_SIDE_IN, x + 1, y + 2, x + 1, y2);
  kit_line(BX_SIDE_IN, x2 - 1, y + 2, x2 - 1, y2);
  kit_line(BX_DARK, x + 1, y2, x2 - 1, y2);
  kit_line(BX_BASE, x, y2 - 1, x2, y2 - 1);
  kit_line(BX_SIDE, x, y2 - 2, x2, y2 - 2);
  return 0;
}

void inset_box() {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  kit_line(BX_INSET_TOP, x, y, x2, y);
  kit_line(BX_SIDE, x, y, x, y2);
  kit_line(BX_SIDE, x2, y, x2, y2);
  kit_line(BX_HILITE, x, y2, x2, y2);
  kit_line(BX_INSET_IN, x + 1, y + 1, x2 - 1, y + 1);
  kit_line(BX_INSET_IN, x + 1, y + 1, x + 1, y2 - 1);
  kit_line(BX_INSET_IN, x2 - 1, y + 1, x2 - 1, y2 - 1);
  kit_line(BX_LIGHT, x + 1, y2 - 1, x2 - 1, y2 - 1);
  // Two rings are drawn around this fill, so it starts at x + 2 and is w - 3 wide: with x 10 and w
  // 100 it runs from 12 to 108, just inside x2 - 1.
  kit_fill(BX_SIDE, x + 2, y + 2, r.w - 3, r.h - 3);
}

int16_t inset_box_item() {
  inset_box();
  return 0;
}

// Unlike in bevel_box the right edge is x2 - 1. With y 100 and h 20 the bottom edge is row 119,
// and flag 0 adds a line on row 120, below the rect's h rows.
void groove_box(int16_t flag) {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  kit_line(BX_LIGHT, x, y, x2 - 1, y);
  kit_line(BX_SIDE, x, y + 1, x, y2 - 2);
  kit_line(BX_SIDE, x2 - 1, y + 1, x2 - 1, y2 - 2);
  kit_line(BX_INSET_IN, x, y2 - 1, x2 - 1, y2 - 1);
  if (flag == 0) kit_line(BX_SIDE, x, y2, x2 - 1, y2);
}

int16_t framed_panel() {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  drv_wr8(DRV_FILL_ON, 1);
  // kit_fill would set fill and draw colour alike, and here they differ. The lines below leave out
  // the four corner pixels, which keep what gfx_rect drew.
  drv_wr8(DRV_FILL_COL, BX_FACE_BG);
  drv_wr8(DRV_DRAW_COL, BX_DARK);
  gfx_rect(r.x, r.y, r.w, r.h);
  drv_wr8(DRV_FILL_ON, 0);
  kit_line(BX_LIGHT, x + 1, y, x + w - 2, y);
  kit_line(BX_SIDE, x, y + 1, x, y + h - 2);
  kit_line(BX_SIDE, x + w - 1, y + 1, x + w - 1, y + h - 2);
  kit_line(BX_INSET_IN, x + 1, y + h - 1, x + w - 2, y + h - 1);
  kit_outline(BX_PANEL_IN, x + 1, y + 1, w - 2, h - 2);
  return 0;
}

// The sides run from below y3 to y5, and y7 is the last row of the bottom pair. Clipping is off on
// return, so a caller's clip window does not outlast this call.
void frame_lines(int16_t x1, int16_t y1, int16_t x2, int16_t y3, int16_t x4, int16_t y5, int16_t x6, int16_t y7) {
  kit_line(BX_LIGHT, x1, y1, x2, y1);
  kit_line(BX_LINE2, x1, y1 + 1, x2, y1 + 1);
  kit_line(BX_SIDE, x1, y3 + 1, x1, y5);
  kit_line(BX_SIDE, x2, y3 + 1, x2, y5);
  kit_line(BX_SIDE_IN, x1 + 1, y3 + 2, x1 + 1, y5);
  kit_line(BX_SIDE_IN, x2 - 1, y3 + 2, x2 - 1, y5);
  kit_line(BX_BASE, x4, y7, x6, y7);
  kit_line(BX_DARK, x4, y7 - 1, x6, y7 - 1);
  drv_wr8(DRV_CLIP_ON, 0);
}

int16_t frame_lines_item() {
  const kit_rect r = kit_cur_rect();
  const int16_t x2 = kit_at(r.x, r.w), y2 = kit_at(r.y, r.h);
  // The clip window keeps the lines inside the rect; frame_lines is what switches it off again.
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(r.x));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(x2));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(r.y));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
  frame_lines(r.x, r.y, x2, r.y, r.x, y2, x2, y2);
  return 0;
}

int16_t clear_26c3() {
  const kit_rect r = kit_cur_rect();
  kit_fill(BX_BASE, r.x, r.y, r.w, r.h);
  return 0;
}

int16_t hline() {
  const kit_rect r = kit_cur_rect();
  // One pixel stays free on every side, so a rect 3 high gives a single row at y + 1.
  kit_fill(BX_BASE, r.x + 1, r.y + 1, r.w - 2, r.h - 2);
  return 0;
}

int16_t fill_item() {
  const kit_rect r = kit_cur_rect();
  kv_tile_fill(r.x, r.y, r.w, r.h);
  return 0;
}

int16_t textbox_init() {
  const kit_rect r = kit_cur_rect();
  // The columns are fixed on the screen and only the row follows the rect: with y 60 both
  // ornaments are drawn at 35.
  kit_sprite(KIT_ORNAMENT, 0, r.y + BX_ORNAMENT_DY);
  kit_sprite(KIT_ORNAMENT, BX_ORNAMENT_RIGHT, r.y + BX_ORNAMENT_DY, SPRITE_HFLIP);
  return 0;
}

// ---- Titles ------------------------------------------------------------------------

int16_t dlg_title_text() {
  inset_box();
  const far_ptr item = kit_item();
  // Written on every draw and before the label test, so an item without a label still gets the box
  // and the mask.
  far_wr8(far_add(item, ITEM_MASK), BX_TITLE_MASK);
  const uint16_t label = kit_label();
  if (label == 0) return 0;
  const kit_rect r = kit_cur_rect();
  kit_font(ds_rd16(KV_TITLE_LARGE) != 0 ? KV_FONT_LARGE : KV_FONT_ALERT);
  drv_wr8(DRV_TEXT_FLAGS, static_cast<uint8_t>(drv_rd8(DRV_TEXT_FLAGS) | TEXT_NO_BG));
  drv_wr8(DRV_TEXT_FG, ds_rd8(KV_TITLE_COLOUR));
  gfx_text(label, kv_text_center_x(label, r.x, r.w), kit_at(r.y, 3));
  return 0;
}

int16_t dlg_title_shadow() {
  bx_label(KV_FONT_ALERT, 1, BX_SHADOW_A, BX_SHADOW_B, BX_SHADOW_C);
  return 0;
}

int16_t window_frame_title() {
  const kit_rect r = kit_cur_rect();
  // The bevel's fill covers the inside of the rect, so it has to come before the rivets and the
  // title.
  bevel_box();
  kit_sprite(KIT_RIVET, r.x + 2, r.y + 2);
  kit_sprite(KIT_RIVET, r.x + 2, r.y + r.h - 6);
  kit_sprite(KIT_RIVET, r.x + r.w - 5, r.y + 2);
  kit_sprite(KIT_RIVET, r.x + r.w - 5, r.y + r.h - 6);
  kit_font(KV_FONT_BUTTON);
  text_title(kit_label(), BX_TITLE_A, BX_TITLE_B, BX_TITLE_C);
  return 0;
}

// ---- Push buttons --------------------------------------------------------------------

void button_draw(int16_t flag) {
  const kit_rect r = kit_cur_rect();
  // X2 and Y2 are the inclusive right and bottom edges of the face. With x 0 and w 40 the side
  // lines are columns 3 and 36, and the fill of w - 8 covers 4 to 35.
  const int x = r.x, y = r.y, X2 = r.x + r.w - 4, Y2 = r.y + r.h - 3;
  kit_fill(BX_PANEL_IN, x + 1, y + 1, r.w - 2, r.h - 2);
  kit_line(flag ? BX_BRIGHT : BX_SHADE, x + 3, y + 2, X2, y + 2);
  kit_line(BX_SUNKEN, x + 3, y + 3, x + 3, Y2);
  kit_line(BX_SUNKEN, X2, y + 3, X2, Y2);
  kit_line(flag ? BX_SHADE : BX_BRIGHT, x + 3, Y2, X2, Y2);
  kit_fill(flag ? BX_RAISED : BX_SUNKEN, x + 4, y + 3, r.w - 8, r.h - 6);
}

void arrow_button(int16_t flag) {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, y = r.y, x2 = r.x + r.w - 1, y2 = r.y + r.h - 1;
  kit_line(flag ? BX_BRIGHT : BX_SHADE, x, y, x2, y);
  kit_line(BX_SUNKEN, x, y, x, y2);
  kit_line(BX_SUNKEN, x2, y, x2, y2);
  kit_line(flag ? BX_SHADE : BX_BRIGHT, x, y2, x2, y2);
  kit_fill(flag ? BX_RAISED : BX_SUNKEN, x + 1, y + 1, r.w - 2, r.h - 2);
}

void radio_button() {
  arrow_button(1);
  // When disabled, the third colour equals the face just filled by arrow_button, so that part of
  // the engraving disappears into it. check_button does the same with the sunken face.
  bx_label(KV_FONT_BUTTON, 2, BX_LABEL_A, BX_LABEL_B, kit_disabled() ? BX_RAISED : BX_BRIGHT);
}

void check_button() {
  arrow_button(0);
  bx_label(KV_FONT_BUTTON, 3, BX_LABEL_A, BX_LABEL_B, kit_disabled() ? BX_SUNKEN : BX_RAISED);
}

int16_t button_style_a() {
  // Pressed or held gives the raised face here and idle the sunken one, the reverse of
  // button_style_b.
  if (kit_pressed())
    radio_button();
  else
    check_button();
  return bx_click();
}

int16_t button_style_b() {
  bx_button(kit_pressed() ? BX_UP_A : BX_DOWN_A);
  return bx_click();
}

// The look is fixed: the item's state affects the answer of bx_click, not the face. The other
// single-look buttons below work the same way.
int16_t button_up_a() {
  bx_button(BX_UP_A);
  return bx_click();
}

int16_t button_down_a() {
  bx_button(BX_DOWN_A);
  return bx_click();
}

int16_t button_up_b() {
  bx_button(BX_UP_B);
  return bx_click();
}

int16_t button_down_b() {
  bx_button(BX_DOWN_B);
  return bx_click();
}

int16_t button_up_c() {
  bx_button(BX_UP_C);
  return bx_click();
}

int16_t button_down_c() {
  bx_button(BX_DOWN_C);
  return bx_click();
}

int16_t toggle_press() {
  bx_button(kit_pressed() ? BX_DOWN_B : BX_UP_B);
  return bx_click();
}

int16_t button_bitmap() {
  bx_button(kit_pressed() ? BX_BITMAP_DOWN : BX_BITMAP_UP);
  return bx_click();
}

int16_t button_press(int16_t flag) {
  if (flag != 0) {
    // The extra frame borrows cur_rect, so the rect is saved here and restored after the button is
    // drawn, under the same flag test.
    rect_save();
    rect_grow(2);
    const kit_rect g = kit_cur_rect();
    const int X = g.x, Y = g.y, W = g.w, H = g.h;
    kit_line(BX_LIGHT, X - 1, Y, X + W, Y);
    kit_line(BX_SIDE_IN, X - 1, Y + 1, X - 1, Y + H);
    kit_line(BX_SIDE_IN, X + W, Y + 1, X + W, Y + H);
    kit_line(BX_SIDE, X - 1, Y + H, X + W, Y + H);
    // bx_button draws from cur_rect, so the rect is shrunk first to keep the button inside the
    // frame.
    kv_rect_shrink(2);
  }
  bx_button(kit_pressed() ? BX_DOWN_C : BX_UP_C);
  if (flag != 0) kv_rect_restore();
  return bx_click();
}

// ---- Diamond buttons -------------------------------------------------------------------

void lib2_1a76(uint8_t colour, int16_t start) {
  const kit_rect r = kit_cur_rect();
  // Half the width serves both axes. An 11 by 11 rect at 0,0 gives the corners 5,0 then 10,5 then
  // 5,10 then 0,5: top, right, bottom, left.
  const int16_t half = static_cast<int16_t>(r.w / 2);
  const int16_t xs[4] = {kit_at(r.x, half), kit_at(r.x, r.w - 1), kit_at(r.x, half), r.x};
  const int16_t ys[4] = {r.y, kit_at(r.y, half), kit_at(r.y, r.h - 1), kit_at(r.y, half)};
  // gfx_polygon and lib2_1a40 take the corners from these data-segment arrays, so they must be
  // filled before either runs.
  for (uint16_t k = 0; k < 4; ++k) {
    ds_wr16(static_cast<uint16_t>(KV_DIAMOND_X + 2 * k), static_cast<uint16_t>(xs[k]));
    ds_wr16(static_cast<uint16_t>(KV_DIAMOND_Y + 2 * k), static_cast<uint16_t>(ys[k]));
  }
  item_center(colour);
  gfx_polygon(4, KV_DIAMOND_X, KV_DIAMOND_Y);
  drv_wr8(DRV_FILL_ON, 0);
  // Edge k joins corner k to the next. Start 1 shades edges 1 and 2, the lower sides, and
  // brightens 3 and 0, so the diamond looks raised; start 3 swaps them.
  for (int16_t i = 0; i < 4; ++i) {
    drv_wr8(DRV_DRAW_COL, i < 2 ? BX_SHADE : BX_BRIGHT);
    lib2_1a40(static_cast<int16_t>((start + i) & 3));
  }
}

void lib2_1a40(int16_t corner) {
  const auto a = static_cast<uint16_t>(corner & 3), b = static_cast<uint16_t>((corner + 1) & 3);
  auto at = [](uint16_t arr, uint16_t k) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(arr + 2 * k))); };
  gfx_line(at(KV_DIAMOND_X, a), at(KV_DIAMOND_Y, a), at(KV_DIAMOND_X, b), at(KV_DIAMOND_Y, b));
}

void lib2_frame(int16_t dx, int16_t pressed) {
  const kit_rect r = kit_cur_rect();
  kit_font(KV_FONT_BUTTON);
  // pressed must be 0 or 1, as it also moves the label down. Up gives 198, or 199 when disabled,
  // equal to BX_DIAMOND_UP; pressed gives 199, or 200 when disabled, equal to BX_DIAMOND_DOWN.
  const auto c = static_cast<uint8_t>(BX_BRIGHT + pressed + (kit_disabled() ? 1 : 0));
  text_engrave(kit_label(), BX_LABEL_A, BX_LABEL_B, c, kit_at(r.x, dx + 4), kit_at(r.y, pressed + 4));
}

void lib2_cb_a() { bx_diamond(BX_DIAMOND_UP, 1, 0); }

void lib2_cb_b() { bx_diamond(BX_DIAMOND_DOWN, 3, 1); }

int16_t lib2_cb_c() {
  // The held bit does not count here, unlike in kit_pressed. Without bx_click the answer stays 0
  // and no button sound is played.
  if (kit_state() & ITEM_S_PRESSED)
    lib2_cb_b();
  else
    lib2_cb_a();
  return 0;
}

// ---- Registration -----------------------------------------------------------------------

namespace {

// Initialising this constant runs the lambda, so no explicit call is needed. codeptr_register
// therefore has to work during static initialisation, whose order across source files is
// unspecified.
[[maybe_unused]] const bool dialogs_codeptrs = [] {
  const struct {
    uint32_t at;
    codeptr_fn fn;
  } rows[] = {
      {CB_DLG_TITLE_TEXT, codeptr_thunk<dlg_title_text>},
      {CB_DLG_TITLE_SHADOW, codeptr_thunk<dlg_title_shadow>},
      {CB_CLEAR_26C3, codeptr_thunk<clear_26c3>},
      {CB_HLINE, codeptr_thunk<hline>},
      {CB_BUTTON_STYLE_A, codeptr_thunk<button_style_a>},
      {CB_BUTTON_STYLE_B, codeptr_thunk<button_style_b>},
      {CB_LIB2_CB_C, codeptr_thunk<lib2_cb_c>},
      {CB_TEXTBOX_INIT, codeptr_thunk<textbox_init>},
      {CB_BEVEL_BOX, codeptr_thunk<bevel_box>},
      {CB_INSET_BOX_ITEM, codeptr_thunk<inset_box_item>},
      {CB_FILL_ITEM, codeptr_thunk<fill_item>},
      {CB_FRAME_LINES_ITEM, codeptr_thunk<frame_lines_item>},
      {CB_BUTTON_UP_A, codeptr_thunk<button_up_a>},
      {CB_BUTTON_DOWN_A, codeptr_thunk<button_down_a>},
      {CB_FRAMED_PANEL, codeptr_thunk<framed_panel>},
      {CB_WINDOW_FRAME_TITLE, codeptr_thunk<window_frame_title>},
      {CB_ITEM_DRAW_DISPATCH, codeptr_thunk<item_draw_dispatch>},
      {CB_BUTTON_UP_C, codeptr_thunk<button_up_c>},
      {CB_BUTTON_DOWN_C, codeptr_thunk<button_down_c>},
      {CB_TOGGLE_PRESS, codeptr_thunk<toggle_press>},
      {CB_BUTTON_BITMAP, codeptr_thunk<button_bitmap>},
      {CB_DLG_FRAME, codeptr_thunk<dlg_frame>},
  };
  for (const auto& row : rows) codeptr_register(PROG_KV, row.at, row.fn);
  return true;
}();

}  // namespace
