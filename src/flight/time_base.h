// The flight program's time base: the frame step measured from the ticks
// of each frame and the time-scale divisor, the mission clock, the detail
// and speed sliders' effect on the world, the full-redraw request and the
// end prompt's one automatic attempt. The arithmetic done with the frame
// step lives in frame_time.h; the tick counter's timeouts in
// dos/kv_shell_services.h. Main thread only.
#pragma once

#include <cstdint>

#include "dos/kv_shell_services.h"
#include "flight/frame_time.h"
#include "sim/goal_state.h"

// ---- Flight program data segment ---------------------------------------------
inline constexpr uint16_t KV_FRAME_TICKS = 0x7116;    // i16: ticks of the last frame
inline constexpr uint16_t KV_TIME_SCALE = 0x7118;     // i16: ticks per nominal frame at the chosen speed
inline constexpr uint16_t KV_DT_SHIFT = 0x711C;       // i16: significant bits of dt minus 7
inline constexpr uint16_t KV_TIME_SCALE_NOMINAL = 0x3712;  // i16: image value, never written
inline constexpr uint16_t KV_CLOCK_FRAC = 0x3F34;     // i16: mission clock fraction, 1/1024 s
inline constexpr uint16_t KV_MISSION_CLOCK = 0x3F36;  // u32: mission clock, seconds
inline constexpr uint16_t KV_REDRAW_PAGES = 0x4090;   // i16: frames one full redraw covers
inline constexpr uint16_t KV_REDRAW_COUNT = 0x4E71;   // i16: full-redraw frames still pending
inline constexpr uint16_t KV_END_PROMPT_DONE = 0x4E6E;  // u8: the automatic end prompt was tried
inline constexpr uint16_t KV_DETAIL_LERP = 0x3F10;    // lerp_rec: aircraft detail 0..255 to shadow detail
// Nine i16 size caps each, indexed by the aircraft-detail position: for the
// mission's aircraft slots and for its ship slots.
inline constexpr uint16_t KV_AIRCRAFT_SIZE_CAPS = 0x0222;
inline constexpr uint16_t KV_SHIP_SIZE_CAPS = 0x0234;
// The preferences' ground setting (LIN_PREFS_GROUND): dos/kv_shell_services.h.

// The frame step's bounds (1/256 of a nominal frame) and the sliders.
inline constexpr int16_t DT_MIN = 64;
inline constexpr int16_t DT_MAX = 450;
inline constexpr int16_t DT_NOMINAL = 256;
inline constexpr int16_t SLIDER_TIME_SCALE = 0;
inline constexpr int16_t SLIDER_WORLD_DETAIL = 1;
inline constexpr int16_t SLIDER_AIRCRAFT_DETAIL = 2;
// Shadow detail at the highest aircraft detail (255).
inline constexpr int16_t SHADOW_DETAIL_MAX = 20;
// The muzzle-flash word every aircraft-detail change sets.
inline constexpr int16_t MUZZLE_FLASH_VALUE = 2000;
// World detail above this shows the sky's fine details.
inline constexpr int16_t SKY_FINE_ABOVE = 84;

// The tick counter.
uint32_t sim_ticks_read();

// Frame step: dt 256, shift 2, time scale 1, real step 256.
void timebase_reset();
// The frame that just took `ticks` timer ticks: dt and the real step from
// ticks x 256 over the time scale and the nominal divisor, each through the
// saturating division and limited to 64..450.
void timebase_frame(int16_t ticks);
void dt_set(int16_t v);
void timebase_set_div(int16_t v);
int16_t timebase_ticks();

// Mission clock: 200/1024 s per nominal frame.
void clock_reset();
void clock_tick();
uint32_t clock_get();

// Sliders' effects; a is a slider value 0..255.
void time_scale_apply();
void aircraft_detail_apply(int16_t a);
void world_detail_apply(int16_t a);
void sliders_apply();
// The line (0, 0)-(255, 20) of aircraft detail to shadow detail.
void detail_table_init();

void redraw_all();
void end_prompt_reset();

// The pause: sounds stopped, the pause message over one drawn frame, then
// a wait, once every key is up, for a key or a click; the whole screen is
// redrawn after it. The simulation does not advance meanwhile.
void flight_pause();
// The pause message: string group, index and message priority.
inline constexpr int16_t PAUSE_MSG_GROUP = 1;
inline constexpr int16_t PAUSE_MSG_INDEX = 6;
inline constexpr int16_t PAUSE_MSG_PRIORITY = 2;
