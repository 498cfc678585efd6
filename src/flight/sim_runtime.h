// The flight program's run time: its start-up (sim_init) and shut-down,
// the sim preferences file, and the life of each mission (the script's
// scan, the world's build and reset, its end and the script's release),
// with the cockpit's reset and the random generators' lock hook. Other
// parts of the game are reached through the flight's table of outside
// routines (kv_seam.h). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/kv_main.h"
#include "flight/time_base.h"
#include "sim/ordnance.h"        // KV_SIM_TIME
#include "sim/rockets.h"         // KV_ROCKETS_NAME
#include "sim/scenario_scan.h"   // KV_MISSION_HEADER
#include "sim/torpedoes.h"       // KV_TORPS_NAME
#include "sound/sx_manager.h"    // KV_SIM_TICK_CB

// ---- Flight program data segment ---------------------------------------------
// sim_prefs_block: the sim preferences file's first 10 bytes.
inline constexpr uint16_t KV_SIM_PREFS = 0x43A7;
inline constexpr uint16_t SIMPREFS_TIME_SCALE = 0;      // i16: slider 0's value
inline constexpr uint16_t SIMPREFS_WORLD_DETAIL = 2;    // i16: slider 1's value
inline constexpr uint16_t SIMPREFS_AIRCRAFT_DETAIL = 4; // i16: slider 2's value
inline constexpr uint16_t SIMPREFS_GROUND = 6;          // i16: the ground setting (LIN_PREFS_GROUND)
inline constexpr uint16_t SIMPREFS_SPARE = 8;           // i16: kept as read
inline constexpr uint16_t SIMPREFS_BYTES = 10;
static_assert(SIMPREFS_SPARE + 2 == SIMPREFS_BYTES);
// view_presets: the file's other 60 bytes (six 10-byte presets).
inline constexpr uint16_t KV_VIEW_PRESETS = 0x1AB8;
inline constexpr uint16_t VIEW_PRESET_BYTES = 10;
inline constexpr uint16_t VIEW_PRESETS = 6;
inline constexpr uint16_t VIEW_PRESETS_BYTES = VIEW_PRESET_BYTES * VIEW_PRESETS;
static_assert(VIEW_PRESETS_BYTES == 60);
inline constexpr uint16_t SIMPREFS_FILE_BYTES = SIMPREFS_BYTES + VIEW_PRESETS_BYTES;
static_assert(SIMPREFS_FILE_BYTES == 70);

inline constexpr uint16_t KV_MISSION_ARENA_MARK = 0x0326;  // u16: arena mark before the script's scan
inline constexpr uint16_t KV_WORLD_ARENA_MARK = 0x0328;    // u16: arena mark before the world's build
inline constexpr uint16_t KV_DISSOLVE_REQUEST = 0x032C;    // i16: 1 = wipe to black at the next start
inline constexpr uint16_t KV_START_FRONT_PAGE = KV_FRONT_PAGE_AT_START;  // u16
inline constexpr uint16_t KV_BASE_PALETTE = 0x408A;        // far: the flight palette
inline constexpr uint16_t KV_END_PALETTE = 0x06B9;         // far: the closing picture's palette
inline constexpr uint16_t KV_REDRAW_ONE = 0x408E;          // i16: set to 1 beside redraw_pages
inline constexpr uint16_t KV_SIM_TIME_BEFORE = 0x4082;     // u32: cleared with sim_time (KV_SIM_TIME)
static_assert(KV_REDRAW_ONE + 2 == KV_REDRAW_PAGES);

// The sim preferences file: its name, open modes, the defaults of its first
// 10 bytes, and the marker file whose absence resets the sliders.
inline constexpr uint16_t KV_SIMPREFS_NAME = 0x0344;
inline constexpr uint16_t KV_SIMPREFS_READ_MODE = 0x05EB;  // the data files' read mode
inline constexpr uint16_t KV_SIMPREFS_WRITE_MODE = 0x03A5;
inline constexpr uint16_t KV_SIMPREFS_DEFAULTS = 0x06E9;
inline constexpr uint16_t KV_SIMPREFS_MARKER = 0x0351;

// Names and kinds handed to res_name at start-up.
inline constexpr uint16_t KV_GFX_DRIVER_NAME = 0x0359, KV_GFX_DRIVER_KIND = 0x05DC;
inline constexpr uint16_t KV_BASE_PALETTE_NAME = 0x0361, KV_END_PALETTE_NAME = 0x0366;
inline constexpr uint16_t KV_PALETTE_KIND = 0x05CC;
inline constexpr uint16_t KV_SX_TABLE_NAME = 0x036D, KV_SX_TABLE_KIND = 0x05BC;
inline constexpr uint16_t KV_SX_DRIVER_NAME = 0x0372, KV_SX_DRIVER_KIND = 0x05DC;
inline constexpr uint16_t KV_SX_BANK_NAME = 0x0376;
inline constexpr uint16_t KV_DIALOG_SET_NAME = 0x03A8, KV_SLIDER_SET_NAME = 0x03AF;
inline constexpr uint16_t KV_BITMAP_KIND = 0x05B4;
inline constexpr uint16_t KV_BULLETS_NAME = 0x0383, KV_BOMBS_NAME = 0x038B;

// Switches of the command line and the image.
inline constexpr uint16_t KV_SOUND_DRIVER_NO = KV_OPT_SOLO_NUMBER;  // i16: FFFFh = none given
inline constexpr uint16_t KV_NO_SOUND = KV_OPT_SOLO;                // i16
inline constexpr uint16_t KV_TIMING_SWITCH = 0x0530;                // i16: image value
inline constexpr uint16_t SOUND_DRIVER_NONE = 0xFFFF;
// A sound driver number the release does not allow outside debugging.
inline constexpr int16_t SOUND_DRIVER_REFUSED = 136;

inline constexpr uint16_t KV_DIALOG_SET = 0x3BD7;       // u16: near pointer to the dialog bitmap set
inline constexpr uint16_t POINTER_FRAME = 12;           // the pointer sprite's frame in that set
inline constexpr uint16_t KV_RADIO_ORDERS = 0x5BD0;     // i16: set to -2 at start-up
inline constexpr uint16_t KV_CONTROL_MOUSE_BYTE = 0x43B8;
inline constexpr uint16_t KV_HDR_SKY_DATE = KV_MISSION_HEADER + 12;      // u16
inline constexpr uint16_t KV_HDR_SKY_TIME = KV_MISSION_HEADER + 14;      // i8
inline constexpr uint16_t KV_HDR_SKY_VALUE = KV_MISSION_HEADER + 16;     // u16
inline constexpr uint16_t KV_HDR_SKY_LATITUDE = KV_MISSION_HEADER + 18;  // u16
inline constexpr uint16_t KV_REALISM_BLOCK = 0x42C8;
inline constexpr uint16_t KV_ARENA_BYTES = 12100;
inline constexpr uint16_t SIM_INIT_TEMP_BYTES = 32;
inline constexpr uint16_t KV_GFX_MODE = 128;
inline constexpr uint16_t KV_TIMER_RATE = 13;
inline constexpr uint16_t KV_WEAPONS = 40;

// cockpit_state fields that the reset sets.
inline constexpr uint16_t KV_CP_BUILT_VIEW = 0x3ED6;      // i16: -1
inline constexpr uint16_t KV_CP_REBUILD_COUNT = 0x3ED9;   // i16
inline constexpr uint16_t KV_CP_FORCED_REBUILD = 0x3EDB;  // u8
inline constexpr uint16_t KV_CP_LAST_DROP = 0x3EDC;       // i16
inline constexpr uint16_t KV_CP_EXHAUST_RESTART = 0x3EDE; // u8: 1
inline constexpr uint16_t KV_CP_EXHAUST_SEEN = 0x3EDF;    // 8 bytes: seen state, phase, frame, phase-0 repeats
inline constexpr uint16_t KV_CP_PHASE2_REPEATS = 0x3EE7;  // 4 bytes: phase-2 repeats, damage overlay step
inline constexpr uint16_t KV_CP_STORE_DROP = 0x3EF5;      // i16
inline constexpr uint16_t KV_CP_DAMAGE_FLAGS = 0x3EF7;    // 2 x u8: cockpit and engine damage
inline constexpr uint16_t KV_CP_SMOKE = 0x3EF9;           // i16
inline constexpr uint16_t KV_CP_EXHAUST_STATE = 0x3EFB;   // i16
static_assert(KV_CP_EXHAUST_SEEN + 8 == KV_CP_PHASE2_REPEATS);

// ---- Code addresses ---------------------------------------------------------------
// The module of sim_init's assertion reports and their lines.
inline constexpr uint32_t SIM_INIT_MODULE = 0x3A6B'0000;
inline constexpr uint16_t SIM_LINE_GFX = 142, SIM_LINE_FONTS = 146, SIM_LINE_PALETTE = 151;
inline constexpr uint16_t SIM_LINE_SOUND_DRIVER = 228, SIM_LINE_DIALOG_SET = 867, SIM_LINE_POINTER = 870;
// Graphics-driver slot 27 takes the flight program's solid span filler.
inline constexpr int DRV_SLOT_SPAN_FILL = 27;
inline constexpr far_ptr KV_SPAN_FILL_ENTRY = make_far(0x0CA4, 0x0024);
// rng_hook_nop: its file-relative address and the stub that leads there,
// which the generators keep as their lock hook.
inline constexpr uint32_t KV_RNG_HOOK_NOP = 0x4E0D'03E4;
inline constexpr far_ptr KV_RNG_HOOK_STUB = make_far(0x3ED3, 0x0061);

// ---- Interfaces ---------------------------------------------------------------------
void sim_init();
void sim_shutdown();
// Stores the sliders and the ground setting in sim_prefs_block and writes
// the file (safely: a failed write keeps the old file and is reported).
void simprefs_save();
// Reads the sim preferences file into sim_prefs_block and view_presets; a
// file that does not open or holds under 70 bytes gives the 10 default
// bytes (the presets keep their values). Returns 1 when the file was used.
// A read that failed ends the game with FILE_MSG_NOT_READ, the file as it
// was.
int16_t simprefs_read();

void kv_mission_load(far_ptr script, uint16_t length);
void mission_start();
void mission_end();
void mission_unload();
void mission_request_dissolve();
void cockpit_reset();
void rng_hook_nop();
void gauges_init_stub();
