// One drawn frame of the flight program and the closing picture: the
// frame's layers in their fixed order (effects, cockpit background, the
// scene masked by the cockpit windows, cockpit foreground, messages, radio
// menu, palette effects) and its present, paced by the present timeout;
// the reset and stop of the frame machinery. Main thread only.
#pragma once

#include <cstdint>

#include "flight/radio_menu.h"
#include "flight/sim_step.h"  // the step's counters and autopilot state

// ---- Variables of the flight program's data segment ---------------------------
inline constexpr uint16_t KV_FRAME_RESET_4380 = 0x4380;    // u32: the renderer's ground-hidden word and the autopilot timer
inline constexpr uint16_t KV_END_PIC_NAME = 0x06BD;        // the closing picture's name ...
inline constexpr uint16_t KV_END_PIC_KIND = 0x0606;        // ... and kind

// Views 0-3 are seen from the cockpit, through its windows.
inline constexpr int16_t LAST_COCKPIT_VIEW = 3;
// The closing picture's whole-screen rectangle and wipe delay.
inline constexpr int16_t END_SCREEN_W = 320, END_SCREEN_H = 200;
inline constexpr uint16_t END_WIPE_DELAY = 4;

// Draws one frame (redraw: frames still to redraw everything; present:
// show it); 0 when drawing is stopped, else 1.
int16_t kv_draw_frame(int16_t redraw, int16_t present);
// The closing picture on both pages, wiped in with its palette.
void end_screen();
// Mission start: step count, autopilot and radio-menu state, the pending
// palette upload cleared.
void frame_reset();
// Mission end: nothing is drawn until the next frame_reset.
void frames_stop();
