// The two ends of the renderer's polygon pipeline: the camera of a frame
// from a render_view, the near plane, projecting a 16-bit eye-space
// vertex, the facing test, a polygon's outline and fill colours with light
// shading, and handing the finished screen polygon to the graphics driver.
// State in r3d_state / r3d_near_light. Main thread only.
#pragma once

#include <cstdint>

// Starts a frame for the render_view at the near offset: eye position and
// angles (with the view's direction), zoom, shading tables, the driver's
// clip rectangle and the screen centre, and the world-to-eye matrix.
void cam_begin_frame(uint16_t view);
// Near distance 1 << n, near shift = zoom shift - n.
void set_near(int16_t n);
// The current n: zoom shift - near shift.
int16_t get_near_n();
// The view's default near distance, near shift 0.
void reset_near();
// Projects vertex reference r (entry x 2) of the 16-bit arrays of the
// state block at the linear address: (eye x << zoom) / depth and
// (eye z << zoom) / depth, the dividend halved until the quotient fits 16
// bits; a depth of 0 gives 0 for both.
void project16(uint32_t state, uint16_t ref);
// Dot product of the polygon normal (vertex entry) with the eye-to-first-
// vertex vector in object axes; negative when the polygon faces the eye.
int32_t poly_facing(uint8_t normal, uint8_t first, uint16_t seg, uint16_t verts);
// Sets drv_draw_col, drv_fill_col and drv_fill_on for the shape_poly at
// seg:poly (shaded by the light, then translated).
void poly_colours(uint16_t seg, uint16_t poly, uint16_t verts);
// Draws the polygon in the state's screen arrays through gfx_polygon
// (nothing for a count of 0).
void poly_fill();
// A four-vertex polygon drawn as the sprite named by its colour pair onto
// its quadrilateral; any other count draws nothing.
void poly_fill_bitmap4(uint16_t seg, uint16_t poly);
