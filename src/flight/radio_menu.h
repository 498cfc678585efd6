// The radio orders menu of the flight program: what the loop, the view
// input and the drawing read of it.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_RADIO_MENU_SHOWN = 0x1206;  // u8: the radio menu is shown
