// The mission shell's push buttons, small buttons, list buttons and
// diamond-shaped option buttons (module draw, beside the drawing toolkit):
// hotspot callbacks that draw the loaded hotspot raised or pressed from
// the event word and report a click. Everything is drawn on the write page
// in the toolkit's current rectangle; the label is the loaded hotspot's
// label word. Main thread only.
#pragma once

#include <cstdint>

// Diamond vertices 0 top, 1 right, 2 bottom, 3 left: their y at
// DS:5FE8h + 2k, their x at DS:5FF0h + 2k (the polygon's two arrays).
inline constexpr uint16_t LM_DIAMOND_YS = 0x5FE8;
inline constexpr uint16_t LM_DIAMOND_XS = 0x5FF0;
inline constexpr int DIAMOND_VERTICES = 4;
static_assert(LM_DIAMOND_YS + 2 * DIAMOND_VERTICES == LM_DIAMOND_XS);

// The bits of the hotspot's own word (+16) that shift a diamond's label
// right, and the sound of a click.
inline constexpr uint16_t DIAMOND_SHIFT_MASK = 0x0003;
inline constexpr int16_t SND_BUTTON_CLICK = 24;

// Palette indices of the faces and labels.
inline constexpr uint8_t BTN_BODY = 0xC3, BTN_LIGHT = 0xC6, BTN_DARK = 0xC9, BTN_SIDE = 0xC8;
inline constexpr uint8_t BTN_FACE_UP = 0xC7, BTN_FACE_DOWN = 0xC8;
inline constexpr uint8_t BTN_LABEL_TOP = 0xC4, BTN_LABEL_SHADOW = 0xC9;
inline constexpr uint8_t BTN_FRAME_TOP = 0xC2, BTN_FRAME_SIDE = 0xBF, BTN_FRAME_BOTTOM = 0xC0;

// The face of a rectangular button, raised (up non-zero) or pressed.
void draw_button_face(int16_t up);
void draw_button_up();
void draw_button_down();
void draw_small_button_up();
void draw_small_button_down();
void draw_list_button_up();
void draw_list_button_down();
// Push-button callback: pressed on it (event 04h or 08h) draws it pressed,
// else raised; a click (10h) plays the click sound and returns 1, else 0.
int16_t btn_cb();
// The same for a small button; a non-zero framed first draws a frame two
// pixels outside it.
int16_t btn_small_cb(int16_t framed);
// A filled diamond in colour with its four edges shaded from vertex start
// on: two dark, two light.
void draw_diamond(uint8_t colour, int16_t start);
// The diamond's label, offset (0-3) further right and down (0 or 1) lower.
void diamond_label(int16_t offset, int16_t down);
void draw_diamond_up();
void draw_diamond_down();
// Diamond callback, as btn_cb.
int16_t diamond_cb();

// The buttons' code pointers; returns how many were registered.
int button_codeptrs();
