// Bitmap sets whose pixels the flight program moved into EMS, and the
// draws that map such a frame's pages into the page frame around the
// drawing routine. A moved set keeps its headers in the data segment;
// every frame's segment word holds the EMS handle (below
// BMP_EMS_HANDLE_LIMIT, where no real segment lies) and its offset word
// the frame's byte offset from the start of the set's pixels. Main thread
// only.
#pragma once

#include <cstdint>

// A frame segment word below this is an EMS handle.
inline constexpr uint16_t BMP_EMS_HANDLE_LIMIT = 80;
// The pixels of a set move as one copy of a 16-bit count: a set of this
// many bytes or more stays in DOS memory.
inline constexpr uint32_t BMP_EMS_MAX_BYTES = 0x10000;

// Moves the set's pixels into a new EMS handle and frees their DOS block
// when EMS is present, takes them and the set is below
// BMP_EMS_MAX_BYTES; else leaves the set as it was. Returns the set.
uint16_t bmp_to_ems(uint16_t set);
// bmp_load_planes, then bmp_to_ems when a set was loaded; the set or 0.
uint16_t bmp_load_ems(uint16_t file_or_handle);
// Frees a set whose pixels may lie in EMS (the handle released), through
// bmp_free in every case.
void bmp_free_ems(uint16_t set);

// gfx_sprite_flip, gfx_sprite_scaled and gfx_sprite_rotated_ind on a frame
// that may lie in EMS: its handle's first pages are mapped (the previous
// mapping saved) and the frame segment put in its segment word for the
// draw, then the handle and the mapping come back. A frame in DOS memory
// is drawn directly.
void bmp_draw_ems_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
void bmp_draw_ems_scaled(uint16_t frame, int16_t x, int16_t y, uint16_t flags, int16_t w, int16_t h);
void bmp_draw_ems_rotated(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                          int16_t py);
