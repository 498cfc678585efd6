// The player's cockpit in the flight program: loading it with a mission
// (panel script, window masks, gauge layout, the pictures of views 1-3 kept
// in EMS or in the view cache file), drawing it around the 3D scene every
// frame (the background picture of the built view and its window copy
// before the scene, the moving parts, overlays and gauges after it), the
// view bottom line above the recorder's panel, the exhaust puffs and the
// landing signal officer's box. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "flight/sim_runtime.h"  // the cockpit_state fields that the reset sets
#include "gfx/pal_fx.h"          // the cockpit palettes
#include "sim/cockpit_calls.h"   // the table the mission world reaches the cockpit through

// ---- cockpit_state and its neighbours (flight program data segment) ------------
inline constexpr uint16_t KV_CP_NAME = 0x3ECC;           // NUL-terminated, up to cockpit_state
inline constexpr uint16_t KV_CP_NAME_BYTES = 10;
inline constexpr uint16_t KV_CP_EXTRA_VARIANT = 0x3ED8;  // u8: view 1 has its extra variant
inline constexpr uint16_t KV_CP_EXHAUST_SEEN_STATE = 0x3EDF;  // i16
inline constexpr uint16_t KV_CP_PHASE = 0x3EE1;          // i16: exhaust phase 0-3
inline constexpr uint16_t KV_CP_FRAME = 0x3EE3;          // i16: frame within the phase
inline constexpr uint16_t KV_CP_PHASE0_REPEATS = 0x3EE5; // i16: -1 forever
inline constexpr uint16_t KV_CP_OVERLAY_STEP = 0x3EE9;   // i16: damage overlay step 0-7
inline constexpr uint16_t KV_CP_EMS_CACHED = 0x3EEB;     // u8
inline constexpr uint16_t KV_CP_EMS_HANDLES = 0x3EEC;    // 3 x u16: views 1, 2, 3
inline constexpr uint16_t KV_CP_NAME_FLAGS = 0x3EF2;     // 3 x u8: name equals 0F41h, 0F45h, 0F49h
inline constexpr uint16_t KV_CP_COCKPIT_DAMAGE = 0x3EF7; // u8
inline constexpr uint16_t KV_CP_ENGINE_DAMAGE = 0x3EF8;  // u8
static_assert(KV_CP_NAME + KV_CP_NAME_BYTES == KV_CP_BUILT_VIEW);
static_assert(KV_CP_EXHAUST_SEEN_STATE == KV_CP_EXHAUST_SEEN && KV_CP_PHASE0_REPEATS + 2 == KV_CP_PHASE2_REPEATS);
static_assert(KV_CP_EMS_HANDLES + 6 == KV_CP_NAME_FLAGS && KV_CP_NAME_FLAGS + 3 == KV_CP_STORE_DROP);
static_assert(KV_CP_COCKPIT_DAMAGE == KV_CP_DAMAGE_FLAGS && KV_CP_EXHAUST_STATE + 2 == 0x3EFD);

inline constexpr uint16_t KV_VIEW_BOTTOM = 0x3CD8;       // i16: last row of cockpit and 3D view
inline constexpr uint16_t KV_FULL_SCREEN = 0x00F8;       // u8: no player panel
inline constexpr uint16_t KV_EMS_LEVEL = 0x0539;         // u8
inline constexpr uint8_t EMS_LEVEL_VIEW_CACHE = 3;       // above it, views 1-3 go to EMS
inline constexpr uint16_t KV_COCKPIT_VIEW_FLAG = 0x19F2; // u8: a cockpit view is shown

// The landing signal officer's box.
inline constexpr uint16_t KV_LSO_STATE = 0x5236;
inline constexpr uint16_t LSO_PAGES = 2;                 // u8: pages still showing the box
inline constexpr uint16_t LSO_WORD3 = 3;                 // i16
inline constexpr uint16_t LSO_SIGNAL = 5;                // i16: -1 none
inline constexpr uint16_t KV_LSO_SET = 0x11F0;           // u16: the picture's bitmap set
inline constexpr uint16_t KV_LSO_NAME_SIDE1 = 0x0502;
inline constexpr uint16_t KV_LSO_NAME_OTHER = 0x0508;
inline constexpr uint16_t KV_LSO_KIND = 0x05B4;
inline constexpr int16_t LSO_X = 230, LSO_Y = 10, LSO_W = 80, LSO_H = 62;
inline constexpr int16_t LSO_FIGURE_X = 266, LSO_FIGURE_BOTTOM = 66;

// Image data the cockpit reads (names, patterns, kinds, tables).
inline constexpr uint16_t KV_PANEL_KIND = 0x05F2;
inline constexpr uint16_t KV_CP_PALETTE_KIND = 0x05CC;
inline constexpr uint16_t KV_CP_NAME_A = 0x0F41, KV_CP_NAME_B = 0x0F45, KV_CP_NAME_C = 0x0F49;
inline constexpr uint16_t KV_MASK_SIZE_PATTERNS = 0x0F4D;  // 4 patterns 4 bytes apart
inline constexpr uint16_t KV_MASK_EXTRA_PATTERN = 0x0F5D;
inline constexpr uint16_t KV_MASK_VIEW0 = 0x0F61, KV_MASK_VIEW1_DROP = 0x0F65, KV_MASK_VIEW1_EXTRA = 0x0F69;
inline constexpr uint16_t KV_MASK_VIEW1 = 0x0F6D, KV_MASK_VIEW2 = 0x0F71, KV_MASK_VIEW3 = 0x0F75;
// Palette names: view 1's extra variant on entering (the name also used
// elsewhere; korv on leaving it is cockpit_pal_korv's), and on leaving the
// cockpit.
inline constexpr uint16_t KV_PAL_EXTRA = KV_COCKPIT_PAL_GUNNER, KV_PAL_LEAVE = 0x1162;
inline constexpr uint16_t KV_VIEW_CACHE_NAME = 0x0F38;
inline constexpr uint16_t KV_VIEW_CACHE_READ = 0x0F85, KV_VIEW_CACHE_READ2 = 0x0F8B, KV_VIEW_CACHE_WRITE = 0x0F88;
inline constexpr uint16_t KV_EXHAUST_VIEW0 = 0x0F18, KV_EXHAUST_SIDE = 0x0F28;  // 4 x {i16 length, u16 list}
inline constexpr uint16_t KV_EXHAUST_SOURCE = 0x519C;  // u16: the record whose +122 names the puff frame
inline constexpr uint16_t EXHAUST_FRAME_PTR = 122;

inline constexpr uint16_t COCKPIT_ASSERT_LINE = 168;   // the missing panel script
inline constexpr uint16_t COCKPIT_MASK_SLACK = 832;    // added to the largest mask file
inline constexpr uint16_t COCKPIT_PATTERN_BYTES = 20;
inline constexpr uint16_t VIEW_CACHE_NAME_BYTES = 8;
inline constexpr uint32_t VIEW_PICTURE_BYTES = 64000;
inline constexpr uint32_t VIEW_CACHE_BYTES = VIEW_CACHE_NAME_BYTES + 3 * VIEW_PICTURE_BYTES;  // 192008

// aircraft_rec fields read here.
inline constexpr uint16_t AC_WINDOW_H = 40;   // 4 x i16, views 0-3
inline constexpr uint16_t AC_CENTRE_ROW = 48; // 4 x i16
inline constexpr uint16_t AC_EXHAUST = 83;    // u8: bit 0 none in view 0, bit 1 none in views 2-3
// Player plane fields read here.
inline constexpr uint16_t PL_FLAGS26 = 26, PL_SIDE = 38, PL_FM = 102, PL_ROLL_IN = 172, PL_PITCH_IN = 174,
                          PL_YAW_IN = 176, PL_STORES186 = 186;
inline constexpr uint16_t FMD_ENGINE_144 = 144;
// A bitmap frame header's width and height.
inline constexpr uint16_t FRAME_W = 6, FRAME_H = 8;

// View 0 and the outside views' window: the whole width, 200 rows.
inline constexpr int16_t OUTSIDE_WINDOW_H = 200, OUTSIDE_CENTRE = 100;

// ---- The screen and the 3D window ------------------------------------------------
// View bottom line = row; full-screen flag = row >= screen height - 1;
// returns screen height - 1.
int16_t set_panel_top(int16_t row);
int16_t fullscreen_view();
// Clipping down to the view bottom line unless full-screen; the clip bottom.
int16_t clip_to_view();
// Cuts the renderer's view window (top at +12, height at +16) at the view
// bottom line.
void limit_window(uint16_t window);
// The rectangle (x, y, width, height) of the view's 3D window; its centre row.
int16_t cockpit_view_window(uint16_t rect);
void cockpit_force_rebuild();

// ---- Loading and drawing ------------------------------------------------------------
// Loads the cockpit of the near-copied far name (0: none) with a mission.
void cockpit_load(far_ptr name);
// Frees what cockpit_load took.
void cockpit_unload();
// Leaves the view whose cockpit is built (mission world freed).
void cockpit_leave();
void cockpit_leave_stub();
void cockpit_frame_bg(int16_t mode);
void cockpit_frame_fg(int16_t mode);
void cockpit_view_background(int16_t view);
// The view cache file without EMS: it is used only when it is whole
// (192008 bytes) and begins with the cockpit's name; it is written to a
// temporary that then takes its place, so a cut write leaves no cache
// that seems whole. A cache that cannot be written is traced and removed.
bool view_cache_valid();
void view_cache_write();
void engine_puffs();

// ---- The landing signal officer's box -----------------------------------------------
void lso_load();
void lso_free();
void lso_reset();
void lso_erase();
void lso_draw();
