// The pilot-record screen (module roster): one pilot's career on screen 12
// of the mission shell: the name plate with rank, the service insignia,
// the career figures, the squadron and the ribbons of the medals received.
// It always shows the current pilot (DS:4754h); the roster, the best
// careers and the flight deck put the pilot there first. The hotspot
// table, the texts, the bitmaps and the ribbon placements are the DOS
// program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the shell's data segment and the screen --------------------------------
inline constexpr uint16_t LM_PR_INSIGNIA = 0x4D50;      // u16 near bitmap set: service insignia
inline constexpr uint16_t LM_PR_MEDALS = 0x4D52;        // u16 near bitmap set: medal ribbons
inline constexpr uint16_t LM_PR_SERVICES = 0x4D54;      // char[11][30]: service names
inline constexpr uint16_t PR_SERVICE_NAME_BYTES = 30;
inline constexpr int16_t PR_SERVICE_COUNT = 11;
inline constexpr int16_t PR_SERVICE_FIRST_STRING = 133;  // group 0 of module 0's strings
// Ribbon placements: 20 x {i16 y, i16 width}.
inline constexpr uint16_t LM_PR_RIBBONS = 0x4E9E;
inline constexpr uint16_t RIB_Y = 0, RIB_W = 2, RIB_BYTES = 4;
static_assert(RIB_W + 2 == RIB_BYTES, "ribbon placement");
inline constexpr int16_t PR_RIBBONS = 20;
static_assert(LM_PR_SERVICES + PR_SERVICE_COUNT * PR_SERVICE_NAME_BYTES <= LM_PR_RIBBONS);
// The value text, the name plate's format, the rank texts (far pointers),
// the mission's service byte and day shown in the title bar.
inline constexpr uint16_t LM_PR_TEXT = 0x419A;
inline constexpr uint16_t PR_TEXT_BYTES = 128;
inline constexpr uint16_t LM_PR_PLATE_FORMAT = 0x0E1E;
inline constexpr uint16_t LM_PR_MISSION_SERVICE = 0x62C5, LM_PR_MISSION_DAY = 0x6277;
// File names (base, extension): medal bitmap, insignia bitmap, ribbon
// placements, the strings of module 0.
inline constexpr uint16_t LM_PR_MEDALS_BASE = 0x0E25, LM_PR_MEDALS_EXT = 0x0E2C;
inline constexpr uint16_t LM_PR_INSIGNIA_BASE = 0x0E30, LM_PR_INSIGNIA_EXT = 0x0E39;
inline constexpr uint16_t LM_PR_RIBBONS_BASE = 0x0E3D, LM_PR_RIBBONS_EXT = 0x0E45;
inline constexpr uint16_t LM_PR_STRINGS_BASE = 0x0E49, LM_PR_STRINGS_EXT = 0x0E51;

inline constexpr far_ptr LM_PR_TABLE = make_far(0x4DF2, 0x0000);  // 27 hotspots
inline constexpr int16_t PR_ENTRIES = 27;
inline constexpr int16_t PR_SCREEN = 12;
inline constexpr uint16_t PR_STRINGS_BYTES = 218;
inline constexpr int16_t PR_TITLE_STRING = 13;
// Figures above this show as it (not the career score, not entry 20).
inline constexpr int16_t PR_CAP = 999;
// The value entries.
inline constexpr int16_t PRV_SCORE = 2, PRV_MISSIONS = 4, PRV_DAY = 6, PRV_SERVICE = 8, PRV_SQUADRON = 10,
                         PRV_CAMPAIGNS = 12, PRV_SUCCESSES = 14, PRV_AIRCRAFT = 16, PRV_SHIPS_TARGETS = 18,
                         PRV_SHIPS = 20;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_PR_BTN_CB = 0x135D0009, FA_PR_DRAW_INSIGNIA = 0x135D0021,
                          FA_PR_DRAW_NAMEPLATE = 0x135D0093, FA_PR_DRAW_LABEL = 0x135D012C,
                          FA_PR_DRAW_FIELD = 0x135D0170, FA_PR_DRAW_VALUE = 0x135D01BB,
                          FA_PR_DRAW_MEDALS = 0x135D030F, FA_PR_DRAW_BG = 0x135D04A6, FA_PR_FRAME = 0x135D04CB;

// The screen for the current pilot.
void pilot_record();
// Start-up: the table's default links (called once by dialogs_init).
void pr_init();
int16_t pr_btn_cb();
void pr_draw_insignia();
void pr_draw_nameplate();
void pr_draw_label();
void pr_draw_field();
void pr_draw_value();
void pr_draw_medals();
void pr_draw_bg();
void pr_frame();

// The code pointers of the screen; returns how many were registered.
int pilot_record_codeptrs();
