// The flight program's thirteen palette effects: their descriptions loaded
// from the palette trick file at start-up, their reset at mission start,
// and once per drawn frame their target levels from the time of day, the
// weather, the eye's altitude against the cloud deck and the sun; the
// cloud deck's sky arguments left for the frame. The effects' mechanics
// are the graphics library's `pal_fx_*`. Also the overcast test of the
// scene effects. Main thread only.
#pragma once

#include <cstdint>

#include "world/render_view.h"

// ---- Flight program data segment --------------------------------------------
inline constexpr uint16_t KV_REALISM_GLARE = 0x42C8;    // u8 realism option 0: 0 keeps glare off
inline constexpr uint16_t KV_REALISM_WEATHER = 0x42C9;  // u8 realism option 1: weather, 0 off
inline constexpr uint16_t KV_VIEW = 0x437E;             // u16 near pointer to the current view
inline constexpr uint16_t KV_OVERCAST = 0x4512;         // u8 the mission has an overcast deck
inline constexpr uint16_t KV_GLOAD_LEVEL = 0x5798;      // i16 g-load vision level
inline constexpr uint16_t DECK_BELOW_MID = 0x5BDA;      // u8 the eye is below the deck's middle
inline constexpr uint16_t DECK_SKY_ARG1 = 0x5BDB;       // i16 first sky argument
inline constexpr uint16_t DECK_SKY_ARG2 = 0x5BDD;       // i16 second sky argument
inline constexpr uint16_t PFX_LAST_SUN_HIDDEN = 0x5BDF; // u8
inline constexpr uint16_t PFX_LAST_IN_CLOUD = 0x5BE0;   // u8
inline constexpr uint16_t DECK_POSITION = 0x5BE1;       // i16 0 below, 1 inside, 2 above
inline constexpr uint16_t PFX_SUN_LEVEL = 0x5BE3;       // i16 effect 7's last level
inline constexpr uint16_t KV_IN_CLOUD = 0x5BE5;         // u8 the eye is inside a cloud
inline constexpr uint16_t PFX_LAST_DARKNESS = 0x5BE6;   // i16, FFFFh forces a recomputation
inline constexpr uint16_t PFX_LAST_WEATHER = 0x5BE8;    // u8, FFh at mission start
// The eye's altitude: the i32 at +10 of the view's eye (VIEW_EYE).
inline constexpr uint16_t EYE_ALTITUDE = 10;

// ---- Effects and their values ------------------------------------------------------
inline constexpr uint16_t PALFX_COUNT = 13;
inline constexpr uint16_t PALTRICK_BYTES = PALFX_COUNT * 37;  // 481: the whole file
inline constexpr uint16_t PALTRICK_LINE = 85;                  // the assertion line of a failed open
enum palfx_slot : uint16_t {
  PFX_DARK = 0, PFX_DARK_CLEAR = 1, PFX_DARK_OVERCAST_F = 2, PFX_DARK_OVERCAST_D = 3, PFX_DARK_HALF = 4,
  PFX_IN_DECK = 5, PFX_IN_CLOUD = 6, PFX_SUN_HIDDEN = 7, PFX_GLARE = 8, PFX_DAY_A = 9, PFX_DAY_B = 10,
  PFX_GLOAD = 11, PFX_UNUSED = 12,
};
inline constexpr int16_t PFX_DARK_FULL = 0x2280;  // darkness level in full darkness
inline constexpr int16_t PFX_FULL = 0x4000;
inline constexpr int16_t PFX_DAY_B_START = 0x3800;
inline constexpr int16_t PFX_DECK_MAX = 0x3D00;
inline constexpr int16_t PFX_SUN_HIDDEN_LEVEL = 0x1000;
inline constexpr int32_t DECK_MIDDLE = 16000;
inline constexpr int32_t DECK_BOTTOM = 13500;  // inside from here
inline constexpr int32_t DECK_TOP = 18500;     // inside up to here
inline constexpr int32_t DECK_HALF = 2500;
inline constexpr int32_t SUN_CLOUD_RANGE = 84512;
inline constexpr int16_t SKY_ARG_LIGHT = 112, SKY_ARG_DARK = 97, SKY_ARG_GROUND = 128;

// ---- Interfaces -------------------------------------------------------------------
// 1 when the mission has the deck and the weather option is on.
int16_t overcast();
void paltrick_load();
void palette_effects_init();
void palfx_frame();
void palfx_force();
void palfx_delta_table_body(int16_t level);
