// Buttons and diamonds of the mission shell: a groove, a bevelled face and
// an engraved label for the rectangular kinds, a shaded four-point polygon
// for the diamonds, each drawn raised or pressed by the event word that
// hotspot dispatch leaves for the callback.
#include "shell/buttons.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "sound/snd_control.h"

namespace {

// File-relative addresses of the registered routines (module draw).
constexpr uint32_t FA_DRAW_LIST_BUTTON_DOWN = 0x2C111377, FA_DRAW_LIST_BUTTON_UP = 0x2C1113D1;
constexpr uint32_t FA_DRAW_BUTTON_UP = 0x2C111575, FA_DRAW_BUTTON_DOWN = 0x2C1115D4;
constexpr uint32_t FA_DRAW_SMALL_BUTTON_UP = 0x2C111871, FA_DRAW_SMALL_BUTTON_DOWN = 0x2C1118D0;
constexpr uint32_t FA_BTN_CB = 0x2C111A0E;
constexpr uint32_t FA_DRAW_DIAMOND_UP = 0x2C111B65, FA_DRAW_DIAMOND_DOWN = 0x2C111B8D, FA_DIAMOND_CB = 0x2C111BB5;

constexpr uint16_t BTN_EVENT_PRESSED = EV_PRESS | EV_HELD;  // pressed on it, newly or still

// One kind of rectangular button: its font word, groove, and label rows
// below the rectangle's top when raised and pressed.
struct btn_kind {
  uint16_t font;
  int16_t groove_single;
  int16_t label_dy_up, label_dy_down;
};
// In each kind the pressed label row is one more than the raised one, so the label sinks a pixel
// with the face.
constexpr btn_kind BTN_PUSH{LM_FONT_BUTTON, 0, 5, 6};
constexpr btn_kind BTN_SMALL{LM_FONT_SMALL, 1, 4, 5};
constexpr btn_kind BTN_LIST{LM_FONT_BUTTON, 0, 4, 5};

// Groove, face and label are painted in that order so that the label ends on top. The font is
// selected before lm_text_center_x measures the label. A push button whose rectangle starts at y
// 100 gets its label at 105 raised and 106 pressed.
void btn_draw(const btn_kind& k, bool up) {
  draw_groove(k.groove_single);
  draw_button_face(up ? 1 : 0);
  lm_font(k.font);
  const lm_rect r = lm_cur_rect();
  const uint16_t label = lm_loaded_label();
  const int16_t x = lm_text_center_x(label, r.x, r.w);
  text_engrave(label, BTN_LABEL_TOP, BTN_LABEL_SHADOW, up ? BTN_LIGHT : BTN_FACE_UP, x,
               static_cast<int16_t>(r.y + (up ? k.label_dy_up : k.label_dy_down)));
}

uint16_t btn_event() { return ds_rd16(LM_HS_EVENT); }

// Redraws on every call, click or not. The click bit is tested apart from the pressed bits, so an
// event with EV_CLICK alone draws the button raised and still returns 1.
int16_t btn_react(void (*up)(), void (*down)()) {
  const uint16_t ev = btn_event();
  if ((ev & BTN_EVENT_PRESSED) != 0)
    down();
  else
    up();
  if ((ev & EV_CLICK) == 0) return 0;
  snd_play(SND_BUTTON_CLICK);
  return 1;
}

void diamond_vertex(int k, int x, int y) {
  ds_wr16(static_cast<uint16_t>(LM_DIAMOND_XS + 2 * k), static_cast<uint16_t>(x));
  ds_wr16(static_cast<uint16_t>(LM_DIAMOND_YS + 2 * k), static_cast<uint16_t>(y));
}
int16_t diamond_x(int k) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_DIAMOND_XS + 2 * k))); }
int16_t diamond_y(int k) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_DIAMOND_YS + 2 * k))); }

// Only the two low bits of the entry's word count: 0006h shifts the label by 2.
int16_t diamond_offset() {
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  return static_cast<int16_t>(far_rd16(far_add(entry, HS_WORD)) & DIAMOND_SHIFT_MASK);
}

}  // namespace

// For a rectangle at 10,20 of 40 by 14, the edge lines run along x 13 and 46 and y 22 and 31, and
// the face fills the 32 by 8 pixels between them. Swapping light and dark on the top and bottom
// edges turns the raised look into the pressed one.
void draw_button_face(int16_t up) {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  lm_fill(BTN_BODY, x + 1, y + 1, w - 2, h - 2);
  rect_save();
  lm_line(up ? BTN_LIGHT : BTN_DARK, x + 3, y + 2, x + w - 4, y + 2);
  lm_line(BTN_SIDE, x + 3, y + 3, x + 3, y + h - 3);
  lm_line(BTN_SIDE, x + w - 4, y + 3, x + w - 4, y + h - 3);
  lm_line(up ? BTN_DARK : BTN_LIGHT, x + 3, y + h - 3, x + w - 4, y + h - 3);
  lm_rect_restore();
  lm_fill(up ? BTN_FACE_UP : BTN_FACE_DOWN, x + 4, y + 3, w - 8, h - 6);
}

void draw_button_up() { btn_draw(BTN_PUSH, true); }
void draw_button_down() { btn_draw(BTN_PUSH, false); }
void draw_small_button_up() { btn_draw(BTN_SMALL, true); }
void draw_small_button_down() { btn_draw(BTN_SMALL, false); }
void draw_list_button_up() { btn_draw(BTN_LIST, true); }
void draw_list_button_down() { btn_draw(BTN_LIST, false); }

int16_t btn_cb() { return btn_react(draw_button_up, draw_button_down); }

// Not registered as a code pointer itself; a callback such as cs_btn_cb calls it with its choice
// of frame.
int16_t btn_small_cb(int16_t framed) {
  if (framed != 0) {
    rect_grow(2);
    const lm_rect r = lm_cur_rect();
    rect_save();
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    lm_line(BTN_FRAME_TOP, x - 1, y, x + w, y);
    lm_line(BTN_FRAME_SIDE, x - 1, y + 1, x - 1, y + h);
    lm_line(BTN_FRAME_SIDE, x + w, y + 1, x + w, y + h);
    lm_line(BTN_FRAME_BOTTOM, x - 1, y + h, x + w, y + h);
    lm_rect_restore();
    // Undoes the rect_grow(2) above, so that the button is drawn in the hotspot's own rectangle
    // and not in the frame's.
    lm_rect_shrink(2);
  }
  return btn_react(draw_small_button_up, draw_small_button_down);
}

void draw_diamond(uint8_t colour, int16_t start) {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  // The width sets both half-diagonals' centre: a diamond is as tall as
  // wide about its top vertex.
  diamond_vertex(0, x + w / 2, y);
  // A 21 by 21 rectangle at 10,20 gives top 20,20, right 30,30, bottom 20,40 and left 10,30.
  diamond_vertex(1, x + w - 1, y + w / 2);
  diamond_vertex(2, x + w / 2, y + h - 1);
  diamond_vertex(3, x, y + w / 2);
  // gfx_polygon is passed no colour, so fill and outline are set in the driver's cells beforehand,
  // both to the same colour.
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, colour);
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_polygon(DIAMOND_VERTICES, LM_DIAMOND_XS, LM_DIAMOND_YS);
  // The first two edges from start are dark, the other two light. Start 1 darkens right-bottom and
  // bottom-left, the lower edges, which looks raised; start 3 darkens left-top and top-right,
  // which looks pressed. The modulo wraps vertex 4 back to 0.
  for (int i = 0; i < DIAMOND_VERTICES; ++i) {
    const int a = (start + i) % DIAMOND_VERTICES, b = (start + i + 1) % DIAMOND_VERTICES;
    lm_line(i < 2 ? BTN_DARK : BTN_LIGHT, diamond_x(a), diamond_y(a), diamond_x(b), diamond_y(b));
  }
}

// down is both the flag that picks the label's shade and the number of rows added to its y. The
// label starts at a fixed 4 pixels from the left and is not centred.
void diamond_label(int16_t offset, int16_t down) {
  lm_font(LM_FONT_BUTTON);
  const lm_rect r = lm_cur_rect();
  text_engrave(lm_loaded_label(), BTN_LABEL_TOP, BTN_LABEL_SHADOW, down != 0 ? BTN_FACE_DOWN : BTN_FACE_UP,
               static_cast<int16_t>(r.x + 4 + offset), static_cast<int16_t>(r.y + 4 + down));
}

void draw_diamond_up() {
  draw_diamond(BTN_FACE_UP, 1);
  diamond_label(diamond_offset(), 0);
}

void draw_diamond_down() {
  draw_diamond(BTN_FACE_DOWN, 3);
  diamond_label(diamond_offset(), 1);
}

int16_t diamond_cb() { return btn_react(draw_diamond_up, draw_diamond_down); }

int button_codeptrs() {
  codeptr_register(PROG_LM, FA_DRAW_LIST_BUTTON_DOWN, codeptr_thunk<draw_list_button_down>);
  codeptr_register(PROG_LM, FA_DRAW_LIST_BUTTON_UP, codeptr_thunk<draw_list_button_up>);
  codeptr_register(PROG_LM, FA_DRAW_BUTTON_UP, codeptr_thunk<draw_button_up>);
  codeptr_register(PROG_LM, FA_DRAW_BUTTON_DOWN, codeptr_thunk<draw_button_down>);
  codeptr_register(PROG_LM, FA_DRAW_SMALL_BUTTON_UP, codeptr_thunk<draw_small_button_up>);
  codeptr_register(PROG_LM, FA_DRAW_SMALL_BUTTON_DOWN, codeptr_thunk<draw_small_button_down>);
  codeptr_register(PROG_LM, FA_BTN_CB, codeptr_thunk<btn_cb>);
  codeptr_register(PROG_LM, FA_DRAW_DIAMOND_UP, codeptr_thunk<draw_diamond_up>);
  codeptr_register(PROG_LM, FA_DRAW_DIAMOND_DOWN, codeptr_thunk<draw_diamond_down>);
  codeptr_register(PROG_LM, FA_DIAMOND_CB, codeptr_thunk<diamond_cb>);
  // Counted by hand; it has to follow the number of registrations above.
  return 10;
}

namespace {

// The constant exists for its initialiser, which registers the routines during static
// initialisation without a call from elsewhere.
[[maybe_unused]] const int button_codeptrs_registered = button_codeptrs();

}  // namespace
