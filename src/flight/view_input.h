// The view input of the flight program: each frame's raw input record
// turned into the view record (view commands from the function keys and
// the hat, looking around with the zoom keys, a held button or the mouse).
#pragma once

#include <cstdint>

#include "flight/radio_menu.h"

// i16: a zoom key was held at the previous call.
inline constexpr uint16_t KV_ZOOM_HELD = 0x4ED6;
// u8: the radio menu is shown (the radio menu's own flag).
// Four i16 view commands for hat positions 1-4.
inline constexpr uint16_t KV_HAT_VIEW_TABLE = 0x0B36;

// Builds the view record at near offset view from the raw input record at
// raw; mouse looking only when mouse_look is nonzero. Returns view.
uint16_t view_input(uint16_t view, uint16_t raw, int16_t mouse_look);
