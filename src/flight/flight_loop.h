// The live flight's frame loop: input, the end of the flight, the keys that
// open dialogs or the map, controls and view records, the simulation step,
// the view, the drawing, the frame's pacing, the recording of the frame and
// the time base. Main thread only; time passes only inside host_pump.
#pragma once

#include <cstdint>

#include "flight/radio_menu.h"

#include "flight/vcr_world.h"
#include "sim/goal_state.h"

// ---- Flight program data segment ---------------------------------------------
inline constexpr uint16_t KV_END_STATE = 0x4E74;         // u8: why the flight ends (first request wins)
inline constexpr uint16_t KV_END_COUNTDOWN = KV_VCR_END_COUNTDOWN;  // i32: time before the automatic end prompt
inline constexpr uint16_t KV_END_COUNTDOWN_ON = 0x088C;  // u8: the countdown has been loaded
inline constexpr uint16_t KV_DOWN_VIEW_REC = 0x0940;     // view_rec: the view while the player is down
// Near pointers to the off/on texts of joystick flight, sound effects and
// mouse flight, in that order.
inline constexpr uint16_t KV_STATE_MSG_TABLE = 0x0948;
inline constexpr uint16_t KV_STATE_MSG_JOY = 0x0948;
inline constexpr uint16_t KV_STATE_MSG_SOUND = 0x094C;
inline constexpr uint16_t KV_STATE_MSG_MOUSE = 0x0950;

// Fields of the recorded tape's header that the loop fills at its end.
inline constexpr uint16_t REC_HEADER_FRAMES = 22;  // u32 frames stepped
inline constexpr uint16_t REC_HEADER_CLOCK = 26;   // u32 mission clock at the end

// end_state values.
inline constexpr uint8_t END_CRASH = 1;
inline constexpr uint8_t END_CARRIER = 2;
inline constexpr uint8_t END_HOME = 3;
inline constexpr uint8_t END_COMMAND = 4;

// After the end command the aircraft flies on until the real frame steps
// sum past five nominal frames.
inline constexpr int16_t END_COMMAND_DELAY = 1280;
// Waits before the automatic end prompt: 40 nominal frames after a landing,
// 150 after the player is done.
inline constexpr int32_t END_WAIT_LANDED = 10240;
inline constexpr int32_t END_WAIT_DONE = 38400;
// The flight goes on this long (dt units) after the player is down.
inline constexpr int16_t DOWN_COUNTDOWN_START = 4000;
// The frame is measured by the timer routine counting this down.
inline constexpr uint16_t FRAME_COUNTDOWN_START = 511;
// The fixed length of an unpaced frame (the timing switch set).
inline constexpr int16_t UNPACED_FRAME_TICKS = 24;
// end_prompt's answers that end the flight.
inline constexpr int16_t END_PROMPT_END = 5;
inline constexpr int16_t END_PROMPT_END_OTHER = 8;

// Tape record types and data-record subtypes the loop writes.
inline constexpr int16_t TAPE_CONTROLS = 0;
inline constexpr int16_t TAPE_VIEW = 1;
inline constexpr int16_t TAPE_END = 4;
inline constexpr int16_t TAPE_DATA_REALISM = 0;
inline constexpr int16_t TAPE_DATA_TIME_SCALE = 1;
inline constexpr int16_t TAPE_DATA_TARGET = 2;
inline constexpr int16_t TAPE_DATA_NO_TARGET = 3;
inline constexpr uint16_t MAP_TARGET_BYTES = 12;
inline constexpr uint16_t REALISM_BLOCK_BYTES = 16;

// Flies the started mission frame by frame until it ends: 1 when it ended
// normally (crash, landing, end command, the end prompt's end, player
// down), 0 when the end prompt was answered with its second end choice.
int16_t flight_loop();
