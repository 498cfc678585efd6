// The emulated INT 33h mouse driver and the programs' mouse library.
#include "dos/mouse.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/prog.h"

namespace {

// 4 driver units per screen pixel.
constexpr int UNITS_PER_PIXEL = 4;
// At 4 units a pixel the reset ranges reach only pixels 159 and 49 (639 / 4 and 199 / 4), so a
// program has to widen them to cover a 320x200 screen, as mouse_init does.
constexpr uint16_t RESET_X = 320, RESET_Y = 100;
constexpr uint16_t RESET_XMAX = 639, RESET_YMAX = 199;
constexpr uint16_t BUTTON_COUNT = 2;
constexpr uint16_t DRIVER_INSTALLED = 0xFFFF;
constexpr uint16_t BUTTON_LEFT = 1, BUTTON_RIGHT = 2;

// The state is held on the host side, apart from the program's mouse variables. Once a reset has
// set present, nothing clears it again.
struct driver {
  bool present = false;
  uint16_t x = 0, y = 0;
  uint16_t buttons = 0;
  uint16_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int shown = -1;
  uint16_t hmask = 0;
  far_ptr handler = 0;
};
driver drv;

// Into min..max, compared signed: below the minimum gives the minimum.
uint16_t clamp_units(int v, uint16_t lo, uint16_t hi) {
  // The limits are read as signed too, so a limit of 8000h or more counts as negative. The minimum
  // is tested first and wins if the limits cross.
  if (v < static_cast<int16_t>(lo)) return lo;
  if (v > static_cast<int16_t>(hi)) return hi;
  return static_cast<uint16_t>(v);
}

// The library's rule for the plain forms: nothing without a mouse.
bool present() { return ds_rd8(layout_var(G_mouse_present)) != 0; }
bool dos3() { return ds_rd8(DS_DOS_MAJOR) > 2; }

// The graphics driver's adapter code of VGA.
constexpr uint8_t ADAPTER_VGA = 8;

}  // namespace

// ---- Driver ------------------------------------------------------------------

uint16_t int33_reset(uint16_t* button_count) {
  // A reset leaves buttons alone, so a button held across it raises no second press event.
  drv.present = true;
  drv.x = RESET_X;
  drv.y = RESET_Y;
  drv.xmin = 0;
  drv.xmax = RESET_XMAX;
  drv.ymin = 0;
  drv.ymax = RESET_YMAX;
  drv.handler = 0;
  drv.hmask = 0;
  drv.shown = -1;
  if (button_count) *button_count = BUTTON_COUNT;
  return DRIVER_INSTALLED;
}

void int33_show() {
  // The counter stops at 0 here but falls without limit in int33_hide: after two hides, two shows
  // are needed before the cursor is back.
  if (drv.shown < 0) ++drv.shown;
}

void int33_hide() { --drv.shown; }

int int33_shown() { return drv.shown; }

void int33_get(uint16_t* buttons, uint16_t* x, uint16_t* y) {
  if (buttons) *buttons = drv.buttons;
  if (x) *x = drv.x;
  if (y) *y = drv.y;
}

void int33_set_pos(uint16_t x, uint16_t y) {
  // The cast makes FFFFh count as -1, which ends at the minimum, not the maximum.
  drv.x = clamp_units(static_cast<int16_t>(x), drv.xmin, drv.xmax);
  drv.y = clamp_units(static_cast<int16_t>(y), drv.ymin, drv.ymax);
  host_mouse_warp(drv.x / UNITS_PER_PIXEL, drv.y / UNITS_PER_PIXEL);
}

void int33_set_xrange(uint16_t a, uint16_t b) {
  // The two ends may come in either order. The stored position is pulled into the new range, but
  // the host pointer is not moved.
  drv.xmin = std::min(a, b);
  drv.xmax = std::max(a, b);
  drv.x = clamp_units(static_cast<int16_t>(drv.x), drv.xmin, drv.xmax);
}

void int33_set_yrange(uint16_t a, uint16_t b) {
  drv.ymin = std::min(a, b);
  drv.ymax = std::max(a, b);
  drv.y = clamp_units(static_cast<int16_t>(drv.y), drv.ymin, drv.ymax);
}

void int33_set_handler(uint16_t mask, far_ptr fn) {
  drv.hmask = mask;
  drv.handler = fn;
}

// The ratio has no effect, since int33_host_event scales by a fixed 4.
void int33_set_ratio(uint16_t, uint16_t) {}

void int33_unhook() {
  drv.handler = 0;
  drv.hmask = 0;
}

namespace {
// Every program starts and ends with no event handler in the driver.
[[maybe_unused]] const bool mouse_prog_hooks = [] {
  prog_hook_register(PROG_AT_LOAD, PROG_HOOK_MOUSE, int33_unhook);
  prog_hook_register(PROG_AT_END, PROG_HOOK_MOUSE, int33_unhook);
  return true;
}();
}  // namespace

void int33_host_event(int x, int y, int buttons) {
  if (!drv.present) return;
  const uint16_t nx = clamp_units(x * UNITS_PER_PIXEL, drv.xmin, drv.xmax);
  const uint16_t ny = clamp_units(y * UNITS_PER_PIXEL, drv.ymin, drv.ymax);
  const auto nb = static_cast<uint16_t>(buttons & (BUTTON_LEFT | BUTTON_RIGHT));
  uint16_t events = 0;
  if (nx != drv.x || ny != drv.y) events |= MOUSE_EV_MOVED;
  // A bit set now and clear before is a press, the reverse a release. Going from left (1) to right
  // (2) gives down = 2 and up = 1, so the events are 04h | 08h = 0Ch.
  const uint16_t down = nb & ~drv.buttons, up = drv.buttons & ~nb;
  if (down & BUTTON_LEFT) events |= MOUSE_EV_LEFT_DOWN;
  if (up & BUTTON_LEFT) events |= MOUSE_EV_LEFT_UP;
  if (down & BUTTON_RIGHT) events |= MOUSE_EV_RIGHT_DOWN;
  if (up & BUTTON_RIGHT) events |= MOUSE_EV_RIGHT_UP;
  drv.x = nx;
  drv.y = ny;
  drv.buttons = nb;
  // The state is stored before this call, so a handler that asks the driver sees the new values.
  // The mask only decides whether to call; the handler gets all event bits.
  if ((events & drv.hmask) && drv.handler && prog_layout) codeptr_call(drv.handler, events, nb, nx, ny);
}

// ---- Library --------------------------------------------------------------------

int mouse_init() {
  const uint16_t present_at = layout_var(G_mouse_present);
  if (ds_rd8(present_at) != 0) return 0;
  // The reset returns FFFFh; negated and cut to a byte it is 1, the value stored as the present
  // flag.
  ds_wr8(present_at, static_cast<uint8_t>(-int33_reset(nullptr)));
  int33_set_pos(0x7FFF, 0x7FFF);
  int33_show();
  int33_hide();
  int33_set_ratio(8, 8);
  int33_set_pos(0, 0);
  const auto w = ds_rd16(layout_var(G_drv_scr_w)), h = ds_rd16(layout_var(G_drv_scr_h));
  // A width of 320 gives 0 to 1276, which is exactly pixel 319, the last one.
  int33_set_xrange(0, static_cast<uint16_t>(UNITS_PER_PIXEL * w - UNITS_PER_PIXEL));
  int33_set_yrange(0, static_cast<uint16_t>(UNITS_PER_PIXEL * h - UNITS_PER_PIXEL));
  int33_set_handler(MOUSE_EV_ALL, codeptr_far_shared(F_mouse_event_handler));
  if (ds_rd8(layout_var(G_drv_adapter)) == ADAPTER_VGA) {
    const uint16_t stack = layout_var(G_mouse_stack_top);
    ds_wr8(static_cast<uint16_t>(stack + 14), ds_rd8(static_cast<uint16_t>(stack + 15)));
    ds_wr8(static_cast<uint16_t>(stack + 16), ds_rd8(static_cast<uint16_t>(stack + 17)));
  }
  return 1;
}

int mouse_shutdown() {
  if (!present()) return 0;
  ds_wr8(layout_var(G_mouse_present), 0);
  // The program's flag is already 0, so the library calls that test it do nothing from here on;
  // the driver itself stays present and goes on following the host.
  int33_reset(nullptr);
  int33_set_handler(0, 0);
  return 1;
}

int mouse_set_range(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  // The far end is the last pixel inside the area: x = 10 and w = 100 give 40 to 436, pixels 10 to
  // 109.
  int33_set_xrange(static_cast<uint16_t>(UNITS_PER_PIXEL * x),
                   static_cast<uint16_t>(UNITS_PER_PIXEL * (x + w) - UNITS_PER_PIXEL));
  int33_set_yrange(static_cast<uint16_t>(UNITS_PER_PIXEL * y),
                   static_cast<uint16_t>(UNITS_PER_PIXEL * (y + h) - UNITS_PER_PIXEL));
  return 1;
}

int mouse_set_callback(far_ptr fn) {
  if (!present()) return 0;
  ds_wr32(layout_var(G_mouse_callback), fn);
  return 1;
}

int mouse_get_pos(uint16_t x, uint16_t y) {
  if (!present()) return 0;
  ds_wr16(x, static_cast<uint16_t>(ds_rd16(layout_var(G_mouse_x4)) / UNITS_PER_PIXEL));
  ds_wr16(y, static_cast<uint16_t>(ds_rd16(layout_var(G_mouse_y4)) / UNITS_PER_PIXEL));
  return 1;
}

int mouse_set_pos(uint16_t x, uint16_t y) {
  if (!present()) return 0;
  const auto x4 = static_cast<uint16_t>(UNITS_PER_PIXEL * x), y4 = static_cast<uint16_t>(UNITS_PER_PIXEL * y);
  // The variables take the requested position as given; clamping happens only in the driver's own
  // copy.
  ds_wr16(layout_var(G_mouse_x4), x4);
  ds_wr16(layout_var(G_mouse_y4), y4);
  int33_set_pos(x4, y4);
  return 1;
}

int mouse_button(uint16_t n) {
  if (!present()) return 0;
  const uint8_t b = ds_rd8(layout_var(G_mouse_buttons));
  // Any n but 0 asks for the right button, whose bit is shifted down so that both answers are 0 or
  // 1.
  return n == 0 ? b & BUTTON_LEFT : (b & BUTTON_RIGHT) >> 1;
}

int mouse_vga_save() { return present() ? 1 : 0; }
int mouse_vga_restore() { return present() ? 1 : 0; }

int mouse_init_dos3() { return dos3() ? mouse_init() : 0; }
int mouse_shutdown_dos3() { return dos3() ? mouse_shutdown() : 0; }
int mouse_get_pos_dos3(uint16_t x, uint16_t y) { return dos3() ? mouse_get_pos(x, y) : 0; }
int mouse_button_dos3(uint16_t n) { return dos3() ? mouse_button(n) : 0; }

int mouse_move_to(uint16_t x, uint16_t y) {
  if (!dos3()) return 0;
  uint16_t cx = 0, cy = 0;
  // Without a mouse the position counts as 0,0 and mouse_set_pos does nothing, yet the result is
  // still 1. With one, the pointer is not warped when it is already there.
  if (present()) {
    cx = static_cast<uint16_t>(ds_rd16(layout_var(G_mouse_x4)) / UNITS_PER_PIXEL);
    cy = static_cast<uint16_t>(ds_rd16(layout_var(G_mouse_y4)) / UNITS_PER_PIXEL);
  }
  if (cx != x || cy != y) mouse_set_pos(x, y);
  return 1;
}

void mouse_event_handler(uint16_t, uint16_t buttons, uint16_t x, uint16_t y) {
  if (!present()) return;
  // The variables are written before the callback runs, because it gets no arguments and can learn
  // the new state only from them.
  ds_wr8(layout_var(G_mouse_buttons), static_cast<uint8_t>(buttons));
  ds_wr16(layout_var(G_mouse_x4), x);
  ds_wr16(layout_var(G_mouse_y4), y);
  codeptr_call(ds_rd32(layout_var(G_mouse_callback)));
}
