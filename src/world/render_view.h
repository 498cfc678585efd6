// The view record of the 3D library, `render_view`, in the near heap: the
// eye, the view direction, the window and the shading tables, which the
// camera set-up reads. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t VIEW_ZOOM_SHIFT = 0;  // i16: projection x (1 << shift)
inline constexpr uint16_t VIEW_EYE = 2;         // u16: near pointer to the eye's shape_instance
inline constexpr uint16_t VIEW_DIR = 4;         // angles3 relative to the eye
inline constexpr uint16_t VIEW_WIN_X = 10;      // i16 pixels
inline constexpr uint16_t VIEW_WIN_Y = 12;      // i16
inline constexpr uint16_t VIEW_WIN_W = 14;      // i16
inline constexpr uint16_t VIEW_WIN_H = 16;      // i16
inline constexpr uint16_t VIEW_SHADES = 18;     // u16: 256-byte shade-class table, 0 none
inline constexpr uint16_t VIEW_XLAT = 20;       // u16: 256-byte colour translation, 0 none
inline constexpr uint16_t RENDER_VIEW_SIZE = 22;
static_assert(VIEW_XLAT + 2 == RENDER_VIEW_SIZE);

inline constexpr int16_t VIEW_DEFAULT_ZOOM = 7;
inline constexpr int16_t VIEW_DEFAULT_W = 320;
inline constexpr int16_t VIEW_DEFAULT_H = 200;

// A new view of the eye (the mission shell's lib_realloc, the flight
// program's safe_malloc) with the defaults; 0 when no room.
uint16_t view_new(uint16_t eye);
void view_free(uint16_t view);
