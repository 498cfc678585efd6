// The flight recorder's playback (module of the player's frame loop): plays
// a tape frame by frame through the flight program's own simulation step,
// keeps a re-recording in step with it (director mode), draws played frames
// and takes the snapshots the environment asks for. Every call into the
// tape codec and into other parts of the game goes through the flight
// program's seam. Main thread only.
#pragma once

#include <cstdint>

#include "flight/director.h"     // the director bytes 88Bh, 92Ch-92Fh
#include "flight/vcr_frame.h"    // KV_VCR_PANEL_SHOWN
#include "flight/vcr_session.h"  // tape name, session mode, frame counters, event queue

// ---- Variables of the flight program's data segment ---------------------------
inline constexpr uint16_t KV_LIVE_CONTROLS = 0x4DE9;   // controls_rec the next step uses (20 bytes)
inline constexpr uint16_t KV_LIVE_FRAME_LEN = 0x4DFB;  // u16: its frame length, units of 4 timer ticks
inline constexpr uint16_t KV_VCR_HOLD = 0x4DFD;        // i16: playing a frame does not step
inline constexpr uint16_t KV_VCR_REDRAW = 0x4DFF;      // i16: pages still to be drawn
inline constexpr uint16_t KV_VIEWS_EDITED = 0x092B;    // u8: the tape's view records are skipped
inline constexpr uint16_t KV_RECORD_VIEWS = KV_DIRECTOR_92D;  // u8: views applied are written to the tape
inline constexpr uint16_t KV_RERECORD = KV_DIRECTOR_92E;      // u8: played records are copied
inline constexpr uint16_t KV_TAPE_EDITED = 0x0930;     // u8: the pilot changed a view while re-recording
static_assert(KV_LIVE_CONTROLS + 18 == KV_LIVE_FRAME_LEN);
static_assert(KV_LIVE_CONTROLS + 20 == KV_VCR_HOLD);

inline constexpr uint8_t VCR_MODE_PLAYER = 2;  // the session mode while a tape plays
inline constexpr int16_t VCR_MODE_PAUSED = 4;  // the player mode vcr_rewind returns
// The panel area: rows 121 to the screen's bottom.
inline constexpr int16_t VCR_PANEL_TOP = 121;

// Plays one frame: unless held, the step with the live controls record (not
// when no_sim), the record copied when rerecord, the frame counted and the
// time base fed; then the tape read up to the next controls record, data
// and view records applied on the way. 1 at the end of the tape, else 0.
// A data record of the wrong size for its subtype (or one the codec found
// damaged) is skipped with a trace line; the end of the tape's data ends
// the tape as its end record does.
int16_t vcr_play_frame(int16_t skip_views, int16_t unused, int16_t no_sim, int16_t rerecord);
// quit_check, then a frame with the views skipped when edited and the
// re-record flag.
int16_t vcr_play();
// The first part of a frame alone (nothing while held).
void vcr_step_recorded(int16_t no_sim, int16_t rerecord);
// Prepares a tape just loaded or rewound: counters and view state cleared,
// and, held, the tape read up to its first controls record.
void vcr_prime();
// Back to the tape's start (reopened by name when reopen is set); 4.
int16_t vcr_rewind(int16_t reopen);

// Draws the pending pages of the current frame (a snapshot every
// VRNH_VCR_SNAP played frames while a tape plays); vcr_draw_pending draws
// until no page is pending.
void vcr_draw();
void vcr_draw_pending();
// The frame redrawn (or, with no mission, the screen cleared and the end
// screen drawn when asked), then the panel when it is shown.
void vcr_refresh_screen(int16_t end_screen);
void vcr_redraw_all();

void vcr_mark_edited();
void vcr_apply_director_request();
// An end record and the tape finished; 1 when both succeed.
int16_t vcr_finish_recording();
// Copies the near string into the player's tape name; a name longer than
// the slot is cut to it (with a trace line).
void vcr_set_name(uint16_t name);
int16_t vcr_is_playing();
void vcr_queue_reset();
// Clipping on, to the panel area.
void vcr_clip_full();

// Forgets VRNH_VCR_SNAP (read again at the next draw); for tests.
void vcr_snap_reset();
