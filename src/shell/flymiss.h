// The mission shell's fly menu (module flymiss): the main menu's entry to
// single missions. Eleven mission buttons (each a quick-mission kind of the
// generator, the ace duel or the historical missions), the custom missions
// (shown only when some exist), the best missions and back. A generated
// mission goes through the service or ace chooser and the single-mission
// set-up; when that ends with the choice to fly, the menu hands the
// mission to the flight program, which does not return. The buttons'
// kinds, the link sets and the hotspot table are the DOS program's own
// data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) --------------------------------------------------------
inline constexpr uint16_t LM_FLY_CHOICE = 0x4368;   // u8: the pressed entry; 1 on entry, 14 after Esc
inline constexpr uint16_t LM_FLY_CUSTOM = 0x0820;   // u8: 1 when custom missions exist
inline constexpr uint16_t LM_FLY_KINDS = 0x0821;    // u8 x 11: the kind behind buttons 1-11
inline constexpr uint16_t LM_FLY_LINKED = 0x082C;   // u8 x 5: entries whose links follow the custom button
inline constexpr uint16_t LM_FLY_LINKS_CUSTOM = 0x0831;  // 5 x 4 link bytes with the custom button
inline constexpr uint16_t LM_FLY_LINKS_PLAIN = 0x0845;   // 5 x 4 link bytes without it
inline constexpr int FLY_BUTTONS = 11, FLY_LINKED = 5, FLY_LINK_BYTES = 4;
static_assert(LM_FLY_KINDS + FLY_BUTTONS == LM_FLY_LINKED);
static_assert(LM_FLY_LINKED + FLY_LINKED == LM_FLY_LINKS_CUSTOM);
static_assert(LM_FLY_LINKS_CUSTOM + FLY_LINKED * FLY_LINK_BYTES == LM_FLY_LINKS_PLAIN);
inline constexpr uint16_t LM_FLY_HANDOFF_ACE = 0x4B89;  // u8: hand-off record +3, the ace of a duel
// Kinds: the historical missions and the ace duel; any other value is a
// quick-mission kind for the set-up.
inline constexpr uint8_t FLY_KIND_HISTORICAL = 0xFF, FLY_KIND_ACE_DUEL = 0;
inline constexpr uint8_t FLY_NONE = 0xFF;  // a cancelled chooser

// ---- The screen ------------------------------------------------------------------------
inline constexpr far_ptr LM_FLY_TABLE = make_far(0x4CC1, 0x0000);
inline constexpr int16_t FLY_ENTRIES = 15;
inline constexpr int16_t FLY_SCREEN = 49;
inline constexpr uint16_t FLY_STRINGS_BYTES = 918;
// Entries: 1-11 the mission buttons, 12 custom missions, 13 best missions,
// 14 back.
inline constexpr uint8_t FLY_FIRST = 1, FLY_LAST_MISSION = 11, FLY_CUSTOM = 12, FLY_BEST = 13, FLY_BACK = 14;
// The custom button's layout: with it, entry 12 at y 122, 13 at 148 and
// back at x 10; without, 13 takes y 122 and back x 84.
inline constexpr int16_t FLY_CUSTOM_Y = 122, FLY_BEST_Y_CUSTOM = 148, FLY_BACK_X_CUSTOM = 10;
inline constexpr int16_t FLY_BEST_Y_PLAIN = 122, FLY_BACK_X_PLAIN = 84;
// The requester of an empty best list: message 9, button label 8.
inline constexpr int16_t FLY_MSG_NO_BEST = 9, FLY_MSG_LABEL = 8;
// fly_mission's argument for a single mission.
inline constexpr uint16_t FLY_FLY_SINGLE = 0;
// The window's two columns of rivets.
inline constexpr int16_t FLY_RIVETS = 21, FLY_RIVET_DY = 18, FLY_RIVET_LEFT_DX = 3, FLY_RIVET_RIGHT_DX = 6;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FLY_DRAW_WINDOW = 0x0B16000E, FA_FLY_BTN_CB = 0x0B160050, FA_FLY_FRAME = 0x0B16013A;

// Runs the menu once (again only after the best missions) and returns to
// the main menu, unless a mission is flown.
void flymenu_run();
void fm_draw_window();
int16_t lm_fm_btn_cb_0b16();
void lm_fm_frame_0b16();

// The module's code pointers; returns how many were registered.
int flymiss_codeptrs();
