// The player's views: view records applied (and re-recorded) while a tape
// plays, the panel's camera buttons, the tracking views kept up while the
// tape is edited, and what counts as an edit in the full-screen player.
// Main thread only.
#pragma once

#include <cstdint>

// ---- Variables of the flight program's data segment ---------------------------
inline constexpr uint16_t KV_TRACK_VIEW = 0x08D6;     // u16: near pointer to a tracking record, 0 none
inline constexpr uint16_t KV_SCRATCH_VIEW = 0x0918;   // view_rec: cleared to reset the view
inline constexpr uint16_t KV_VIEW_REDRAW = 0x0928;    // u8: a view change asked for a redraw
inline constexpr uint16_t KV_TRACK_JUST_SET = 0x0929; // u8: do not re-apply the tracking view this frame
inline constexpr uint16_t KV_VIEW_RESET = 0x092A;     // u8: reset the view when no tracking view is set
// The predefined 8-byte tracking records (their contents are game data).
inline constexpr uint16_t KV_TRACK_8D8 = 0x08D8, KV_TRACK_8E0 = 0x08E0, KV_TRACK_8E8 = 0x08E8,
                          KV_TRACK_8F0 = 0x08F0, KV_TRACK_8F8 = 0x08F8, KV_TRACK_900 = 0x0900,
                          KV_TRACK_908 = 0x0908, KV_TRACK_910 = 0x0910;
// The view code's variables read here: the current view, the watched
// object of the outside views and the view flag that picks the panel's
// label and command sets.
inline constexpr uint16_t KV_CUR_VIEW = 0x5EBB;     // i16
inline constexpr uint16_t KV_VIEW_TARGET = 0x5E4B;  // u16
inline constexpr uint16_t KV_VCR_VIEW_FLAG = 0x19F2;  // i16

// Panel event (6 bytes): the item hit, the view command typed, escape.
inline constexpr uint16_t PEV_ITEM = 0;
inline constexpr uint16_t PEV_VIEW_CMD = 2;
inline constexpr uint16_t PEV_ESCAPE = 4;
inline constexpr uint16_t PANEL_EVENT_BYTES = 6;
static_assert(PEV_ESCAPE + 2 == PANEL_EVENT_BYTES);

// Applies the view record at the near offset when a view input is pending;
// written to the tape when views are recorded; the panel's labels and view
// name refreshed when they changed. view_update's result (bit 0: redraw),
// 0 when nothing was pending.
uint16_t vcr_view(uint16_t view);
// A camera button of the panel (the 6-byte event at the near offset).
void vcr_view_button(uint16_t event);
// Per-frame upkeep of the tracking view while the tape is edited; the word
// at out is 1 when the upkeep ran. 1 when a redraw is due.
int16_t vcr_track_views(uint16_t out, int16_t reset);
// The same with reset 0, drawing the frame when a redraw is due; and with
// reset 1, only asking for the redraw.
int16_t vcr_track_views_draw();
int16_t vcr_track_views_quiet();
// 1 when the view input at the near offset counts as an edit in the
// full-screen player.
int16_t vcr_view_is_edit(uint16_t view);
