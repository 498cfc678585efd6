// The emulated INT 33h mouse driver and the programs' mouse library.
//
// The driver (int33_) keeps its own state in driver units, 4 per screen
// pixel, and calls the event handler a program installed in it. The library
// (mouse_) works on the program's mouse variables in its data segment; its
// handler stores the driver's reports there and calls the program's own
// callback. The host reports the pointer in 320x200 pixels.
#pragma once

#include <cstdint>

#include "core/lib_cells.h"
#include "core/mem.h"

// Event bits passed to the handler.
inline constexpr uint16_t MOUSE_EV_MOVED = 0x01;
inline constexpr uint16_t MOUSE_EV_LEFT_DOWN = 0x02;
inline constexpr uint16_t MOUSE_EV_LEFT_UP = 0x04;
inline constexpr uint16_t MOUSE_EV_RIGHT_DOWN = 0x08;
inline constexpr uint16_t MOUSE_EV_RIGHT_UP = 0x10;
inline constexpr uint16_t MOUSE_EV_ALL = 0x1F;

// ---- Driver ------------------------------------------------------------------
// Resets the driver; button_count (may be null) receives 2. Returns FFFFh.
uint16_t int33_reset(uint16_t* button_count);
void int33_show();
void int33_hide();
// Current buttons and position; each output may be null.
void int33_get(uint16_t* buttons, uint16_t* x, uint16_t* y);
// Clamps into the ranges, stores, and moves the host pointer there.
void int33_set_pos(uint16_t x, uint16_t y);
void int33_set_xrange(uint16_t a, uint16_t b);
void int33_set_yrange(uint16_t a, uint16_t b);
void int33_set_handler(uint16_t mask, far_ptr fn);
void int33_set_ratio(uint16_t x, uint16_t y);
// Clears the driver's event handler and mask (program start and end).
void int33_unhook();
// The host's mouse callback: x 0-319, y 0-199, buttons bit 0 left, bit 1 right.
void int33_host_event(int x, int y, int buttons);
// The cursor show counter: 0 shown, below 0 hidden.
int int33_shown();

// ---- Library --------------------------------------------------------------------
// Every routine but mouse_init and mouse_set_range returns 0 and does
// nothing while the program's mouse_present is 0.
int mouse_init();
int mouse_shutdown();
int mouse_set_range(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
int mouse_set_callback(far_ptr fn);
// x and y are near outputs in the data segment.
int mouse_get_pos(uint16_t x, uint16_t y);
int mouse_set_pos(uint16_t x, uint16_t y);
int mouse_button(uint16_t n);
int mouse_vga_save();
int mouse_vga_restore();
// The forms of DOS 3 and later: 0 under an older DOS.
int mouse_init_dos3();
int mouse_shutdown_dos3();
int mouse_get_pos_dos3(uint16_t x, uint16_t y);
int mouse_button_dos3(uint16_t n);
int mouse_move_to(uint16_t x, uint16_t y);
// The handler the library installs in the driver (a shared code pointer).
void mouse_event_handler(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y);
