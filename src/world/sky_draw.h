// The sky clock's drawing in the flight program: stars as single pixels,
// the sun as a filled circle and the moon as a bitmap of its phase, drawn
// by the sky fill between sky and ground; and the sun's glare, measured on
// the drawn picture. Main thread only.
#pragma once

#include <cstdint>

// draw_celestial's file-relative address (the sky fill calls it through a
// far pointer).
inline constexpr uint32_t KV_DRAW_CELESTIAL = 0x6964'01A2;

inline constexpr uint8_t SKY_SUN_COLOUR = 140;
inline constexpr uint8_t SKY_STAR_COLOUR = 141;  // 142 with the star's flag bit 0
inline constexpr int16_t SKY_SUN_RADIUS = 7;
inline constexpr int16_t SKY_STAR_Y_DIV = 75;
inline constexpr int16_t SKY_STAR_X_DIV = 64;
inline constexpr int SKY_GLARE_POINTS = 9;
inline constexpr int16_t SKY_GLARE_FULL = 0x3000;
inline constexpr int16_t SKY_GLARE_MAX = 0x4000;
inline constexpr int16_t SKY_GLARE_REACH = 80;

// The flight program's view window routines live with its cockpit
// (flight/cockpit.cpp). A test that draws the world without a cockpit
// fills this table: while an entry is set, the routine answers through it.
struct view_window_hooks {
  // Fills the 8-byte rectangle (x, y, width, height) at the near offset
  // with the current view's 3D window; returns its centre line.
  int16_t (*cockpit_view_window)(uint16_t rect);
  // Sets the graphics clip rectangle to the 3D window above the panel.
  int16_t (*clip_to_view)();
};
extern view_window_hooks view_window;
int16_t cockpit_view_window(uint16_t rect);
int16_t clip_to_view();

// Each frame with sky: the window and clip set-up, the stars while dark,
// the sun's and the moon's projections, the sun's disc and the moon's
// bitmap.
void draw_celestial();
// Projects the sun (1) or the moon (0) onto the window; sets the body's
// on-screen flag and position when it lies there.
void celestial_project(int16_t is_sun);
// The star field's pixels, only while dark.
void draw_stars();
// Glare strength 0..4000h of the sun on screen, from its place in the
// window, the darkness and how much of its disc the drawn picture shows.
int16_t kv_sun_glare_6964();
