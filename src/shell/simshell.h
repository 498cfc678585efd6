// Small services between the mission shell's screens and the platform: the
// shell tick as a toolkit operation, countdown timers made expired, the
// player of TTM animation files (credits, award ceremony, career events)
// with its frame loop and standard skip test, the animation hooks that
// scripts call back into the shell, a wait for ticks or a key, the joystick
// and mouse switches of the preferences, and directory searches. The tick
// routine, `tmr_set`, `tmr_expired` and `ttm_hook` lie beneath the TTM
// engine (gfx/shell_timer.h). Main thread only; every wait pumps the host.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the shell's data segment -----------------------------------------
inline constexpr uint16_t LM_ANIM_SLOT = 0x52A8;   // i16: timer slot of the animation tick
inline constexpr uint16_t LM_ANIM_DIR = 0x1B7C;    // text: directory of the animation files
inline constexpr uint16_t LM_MEDAL = 0x0500;       // i8: the medal being awarded
inline constexpr uint16_t LM_MEDAL_SET = 0x0A16;   // near: the medal set while the hook draws
inline constexpr uint16_t LM_MEDAL_PICS_NAME = 0x1B8C;  // medal set file: name, extension
inline constexpr uint16_t LM_MEDAL_PICS_EXT = 0x1B93;
inline constexpr uint16_t LM_MEDAL_SIZES_NAME = 0x1B97;  // size table file: name, extension
inline constexpr uint16_t LM_MEDAL_SIZES_EXT = 0x1B9F;
inline constexpr uint16_t LM_MEDAL_DIR = 0x1BA3;   // text: directory the hook returns into
inline constexpr uint16_t LM_FIND_ATTRS = 0x540B;  // i16: attributes of the directory search
inline constexpr uint16_t LM_FIND_PATTERN = 0x540D;  // near: its pattern
inline constexpr uint16_t LM_FIND_FIRST = 0x540F;  // i16: 1 until the first search ran
inline constexpr uint16_t LM_FIND_REC = 0x52B4;    // the search's find record
inline constexpr uint16_t LM_FIND_NAME = 0x52D2;   // the found name in it
inline constexpr uint16_t LM_DIR_NAMES = 0x52DF;   // 20 name buffers of 13 bytes
inline constexpr uint16_t LM_DIR_TABLE = 0x53E3;   // near x 20: pointers to them
inline constexpr int DIR_LIST_MAX = 20;
inline constexpr uint16_t DIR_NAME_BYTES = 13;
static_assert(LM_DIR_NAMES + DIR_LIST_MAX * DIR_NAME_BYTES <= LM_DIR_TABLE);

// The animation tick's divider of the timer interrupt.
inline constexpr uint16_t ANIM_TICK_RATE = 4;
// ttm_play's results besides a frame number.
inline constexpr int16_t LM_PLAY_SKIPPED = -1;
inline constexpr int16_t LM_PLAY_ENDED = -2;
inline constexpr int16_t LM_PLAY_NO_END = -1;  // `end` of a play to the script's end
inline constexpr uint16_t LM_PLAY_NO_DELAY = 0xFFFF;  // ttm_delay of a frame that set none

// The medal: the size table has 20 records of 4 bytes (the width word at
// +2); the medal is drawn centred on (106, 105).
inline constexpr int MEDAL_PICS = 20;
inline constexpr uint16_t MEDAL_SIZE_W = 2;
inline constexpr uint16_t MEDAL_SIZE_BYTES = 4;
static_assert(MEDAL_SIZE_W + 2 == MEDAL_SIZE_BYTES);
inline constexpr int16_t MEDAL_CENTRE_X = 106, MEDAL_CENTRE_Y = 105;

// Code pointers (program 2).
inline constexpr uint32_t LM_TTM_SKIP_CHECK_FN = 0x21F40018;
inline constexpr uint32_t LM_HOOK_DRAW_MEDAL_FN = 0x22210003;
inline constexpr uint32_t LM_HOOK_1_FN = 0x22210107;
inline constexpr uint32_t LM_JOY_TOGGLE_FN = 0x230D008B;
inline constexpr uint32_t LM_MOUSE_TOGGLE_FN = 0x230D0018;

// ---- Tick and timers --------------------------------------------------------------
uint32_t shell_ticks();
// The timer at that near offset counts as expired: length 0, start one tick back.
void tmr_set_expired(uint16_t timer);

// ---- Animation playback --------------------------------------------------------------
// Plays the TTM file `name` (near): frames 0 to intro_end (-1: to the
// script's end), then one of `variants` runs of variant_length frames
// picked at random, then frame final_frame - 1; a skip runs the final
// frame at once, the script's end runs nothing more. skip is a far code
// pointer returning 1 to go on, 0 to skip (0: none).
void ttm_play_file(uint16_t name, int16_t intro_end, int16_t variants, int16_t variant_length,
                   int16_t final_frame, far_ptr skip);
// Plays frames first .. end - 1 (end -1: no end) of the loaded script,
// each held for its delay: the frame number reached (end), LM_PLAY_SKIPPED
// or LM_PLAY_ENDED.
int16_t ttm_play(int16_t first, int16_t end, far_ptr skip);
// The standard skip callback: 1 go on, 0 skip.
int16_t ttm_skip_check();

// ---- Hooks that scripts call ----------------------------------------------------------
// Draws the awarded medal centred on (106, 105) and queues its update.
int16_t hook_draw_medal();
// Forwards to the career events' text hook.
int16_t hook_1();

// ---- Waits and switches ----------------------------------------------------------------
// Waits the ticks, or until Esc, Enter, Space or a button of a device in
// use (not with Alt or Ctrl held).
void wait_ticks_or_key(uint16_t ticks);
int16_t joy_toggle();
int16_t mouse_toggle();
void joy_recheck();
int16_t joy_enabled();
int16_t mouse_enabled();

// ---- Directory searches ------------------------------------------------------------------
// Starts a search for the pattern (near) with the attributes.
void dir_first(uint16_t pattern, int16_t attributes);
// The next name found (near, LM_FIND_NAME), or 0.
uint16_t dir_next();
// Up to 20 names without extension: the pointer table LM_DIR_TABLE, with
// the near word at `count` := how many (0 and result 0 for none).
uint16_t dir_list(uint16_t pattern, uint16_t count);
// Cuts each of the n names of the near pointer table at its first '.'.
void strip_ext(uint16_t names, int16_t n);
// 1 when a search for the name finds something.
int16_t lm_file_exists(uint16_t name);

int simshell_codeptrs();
