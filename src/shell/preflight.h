// The mission shell's preflight module. Its preflight screen shows the
// player's flight before take-off (aircraft, range in a career, guns,
// the chosen loadout's ordnance and drop tank, the flight's roster and a
// diagram of its formation); the flight leader of a generated mission may
// cycle the loadout and the formation, which go into the mission's flight
// record. Its small list screen asks the player for one entry of a list of
// services (which service to fly for), of nations, or of the installed
// data modules, and answers the entry's code, FFh when the player cancels;
// the main menu, the new-pilot, ace and fly-menu screens use that. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) ------------------------------------------------------
inline constexpr uint16_t LM_FF_KIND = 0x4F6A;    // u8: kind of list, read by the title callbacks
inline constexpr uint16_t LM_FF_COUNT = 0x4F3C;   // u16: entries
inline constexpr uint16_t LM_FF_CODES = 0x4F3E;   // u16 x 11: each entry's code
inline constexpr uint16_t LM_FF_TEXTS = 0x4F54;   // u16 x 11: near pointers to the entries' 30-byte texts
inline constexpr uint16_t LM_FF_RESULT = 0x0FA2;  // u8: the chosen code, FFh after Esc
// Image data: the name parts of the names' string table (base,
// extension) and the module names (a near text pointer per module).
inline constexpr uint16_t LM_FF_STRINGS_BASE = 0x0FB9, LM_FF_STRINGS_EXT = 0x0FC1;
inline constexpr uint16_t LM_FF_MODULE_NAMES = 0x0FA3;
inline constexpr int16_t FF_MAX = 11;
inline constexpr uint16_t FF_TEXT_BYTES = 30;
inline constexpr uint16_t FF_TEXTS_BYTES = FF_MAX * FF_TEXT_BYTES;  // 330, from the data-segment stack
static_assert(LM_FF_COUNT + 2 == LM_FF_CODES && LM_FF_CODES + 2 * FF_MAX == LM_FF_TEXTS);
static_assert(LM_FF_TEXTS + 2 * FF_MAX <= LM_FF_KIND);

// The kinds of list.
inline constexpr int16_t FF_SERVICES = 0;          // available services, names loaded here
inline constexpr int16_t FF_SERVICES_LOADED = 1;   // the same from the caller's string table
inline constexpr int16_t FF_SERVICES_VIEW = 2;     // as 0, other titles
inline constexpr int16_t FF_NATIONS = 3;           // available nations
inline constexpr int16_t FF_MODULES = 4;           // installed data modules
inline constexpr int16_t FF_SERVICES_LOADED2 = 5;  // as 1, other titles
// Codes run 0-11; names are strings 133 + service and 144 + nation of
// group 0.
inline constexpr int16_t FF_CODES = 12;
inline constexpr int16_t FF_SERVICE_NAMES = 133, FF_NATION_NAMES = 144;
inline constexpr uint8_t FF_CANCELLED = 0xFF;

// ---- The hotspot table -----------------------------------------------------------------
inline constexpr far_ptr LM_FF_TABLE = make_far(0x4E6F, 0x0000);
inline constexpr int16_t FF_ENTRIES = 9;
inline constexpr int16_t FF_E_LIST = 3, FF_E_OK = 8;
inline constexpr uint8_t FF_E_UP = 5;
inline constexpr int16_t FF_ROWS = 5;
inline constexpr int16_t FF_SCREEN = 48;
inline constexpr uint16_t FF_STRINGS_BYTES = 228;
inline constexpr uint16_t FF_RESULT_OK = 1, FF_RESULT_CANCEL = 2;

// Titles and subtitles: screen strings; the engraving's colours; rivets.
inline constexpr int16_t FF_TITLE_DEFAULT_A = 6, FF_TITLE_DEFAULT_B = 7;
inline constexpr int16_t FF_SUBTITLE = 13, FF_SUBTITLE_NATIONS = 12;
inline constexpr uint8_t FF_ENGRAVE_C1 = 0xC1, FF_ENGRAVE_C2 = 0xB1, FF_ENGRAVE_C3 = 0xC0;
inline constexpr uint8_t FF_TITLE_FLAGS = 3;
inline constexpr int16_t FF_ROW_DX = 5;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FF_DRAW_TITLE = 0x16120170, FA_FF_DRAW_SUBTITLE = 0x161202DD,
                          FA_FF_BTN_CB = 0x1612031F, FA_FF_DRAW_ROW = 0x16120347, FA_FF_FRAME = 0x16120367;

// The chooser: the chosen entry's code, FFh on cancel (and for OK on an
// empty list, which has no entry to answer).
uint8_t fly_for_choose(int16_t kind);
void ff_draw_title();
void ff_draw_subtitle();
int16_t ff_btn_cb();
void ff_draw_row(int16_t row, int16_t y);
void ff_frame();

// ---- The preflight screen: cells (shell data segment) ------------------------------------
inline constexpr uint16_t LM_PF_FRESH = 0x4F22;       // u8: take aircraft, range, list, tank afresh
inline constexpr uint16_t LM_PF_READY = 0x4F23;       // u8: a ready-made mission, nothing changes
inline constexpr uint16_t LM_PF_MAP_BLOCK = 0x4F24;   // u16: the flight map's block
inline constexpr uint16_t LM_PF_PLANES = 0x4F26;      // u16: the planes bitmap
inline constexpr uint16_t LM_PF_RANGE_TEXT = 0x4F28;  // u16: near copy of the range text outside a career
inline constexpr uint16_t LM_PF_AIRCRAFT = 0x4F2A;    // i16: the aircraft shown
inline constexpr uint16_t LM_PF_FORM_INDEX = 0x4F2C;  // u8: the current formation's index in the list
inline constexpr uint16_t LM_PF_FORM_LIST = 0x4F2D;   // u8 x 10: the formations the player may choose
inline constexpr uint16_t LM_PF_REQ_NAMES = 0x4F37;   // u8: requester 18 names 1 the formation, 0 the loadout
inline constexpr uint16_t LM_PF_LEADS = 0x4F38;       // u8: the player is plane 0
inline constexpr uint16_t LM_PF_HAS_TANK = 0x4F39;    // u8: the current loadout has a drop tank
inline constexpr uint16_t LM_PF_TANK_GATE = 0x4F3A;   // u8: only loadouts with a drop tank
inline constexpr uint16_t PF_FORM_MAX = LM_PF_REQ_NAMES - LM_PF_FORM_LIST;
static_assert(PF_FORM_MAX == 10);
inline constexpr uint16_t LM_PF_REQ_LEADER = 0x0F4C;  // u8: requester 18 at the next frame
inline constexpr uint16_t LM_PF_REQ_READY = 0x0F4D;   // u8: requester 22 at the next frame
inline constexpr uint16_t LM_PF_FORM_NAMES = 0x0F4E;  // u16: near array of near name copies
inline constexpr uint16_t LM_PF_LOAD_NAMES = 0x0F50;  // u16: near array of 11 near name copies
inline constexpr uint16_t LM_PF_AC_NAME = 0x0F52;     // u16: upper-case copy of the aircraft's name
inline constexpr uint16_t LM_PF_RANGE = 0x0F54;       // i32
inline constexpr uint16_t LM_PF_RANGE_TANK = 0x0F58;  // i32: range with the drop tank
inline constexpr uint16_t LM_PF_FORM_COUNT = 0x0F5C;  // u16: formations of the formation table
inline constexpr uint16_t LM_PF_LISTED = 0x0F5E;      // u8: formations listed at DS:4F2Dh
inline constexpr uint16_t LM_PF_LOAD_COUNT = 0x0F5F;  // u16: loadout names, 11
inline constexpr uint16_t LM_PF_UNIT_W = 0x0F61;      // u16: pixel width of the range unit, 0 not yet
inline constexpr uint16_t LM_PF_CHOICE = 0x5FD2;      // u8: 27 back, 28 realism, 29 map, 30 briefing, 31 fly
// Image data: the rectangle moved up in the window (x, y, w, h), the four
// formats (count and name; rounds; count and name; plane number), the
// name parts of the string table (three copies) and of the planes bitmap.
inline constexpr uint16_t LM_PF_RECT = 0x0F44;
inline constexpr uint16_t LM_PF_FMT_GUN = 0x0F63, LM_PF_FMT_ROUNDS = 0x0F6B, LM_PF_FMT_ITEM = 0x0F6E,
                          LM_PF_FMT_PLANE = 0x0F76;
inline constexpr uint16_t LM_PF_STR_BASE = 0x0F7A, LM_PF_STR_EXT = 0x0F7F;
inline constexpr uint16_t LM_PF_STR2_BASE = 0x0F90, LM_PF_STR2_EXT = 0x0F95;
inline constexpr uint16_t LM_PF_STR3_BASE = 0x0F99, LM_PF_STR3_EXT = 0x0F9E;
inline constexpr uint16_t LM_PF_PLANES_BASE = 0x0F83, LM_PF_PLANES_EXT = 0x0F8C;

// The player's flight: flight 0 of side 0 of the mission.
inline constexpr uint16_t LM_PF_SERVICE = 0x62C5, LM_PF_FORMATION = 0x62C6, LM_PF_CLASS = 0x62C7,
                          LM_PF_LOADOUT = 0x62C8, LM_PF_SKILLS = 0x62CF, LM_PF_ACES = 0x62D3,
                          LM_PF_TYPE = 0x62DD, LM_PF_PLANE_N = 0x62DF;
inline constexpr uint16_t LM_PF_DAY = 0x6277, LM_PF_MISSION_TYPE = 0x626C, LM_PF_AREA = 0x626D;
inline constexpr uint16_t LM_PF_IN_CAREER = 0x4356, LM_PF_FLY_FLAG = 0x43D6;

// ---- The preflight screen --------------------------------------------------------------
inline constexpr far_ptr LM_PF_TABLE = make_far(0x4E43, 0x0000);
inline constexpr int16_t PF_ENTRIES = 32;
inline constexpr int16_t PF_SCREEN = 26;
inline constexpr uint16_t PF_STRINGS_BYTES = 918;
// Entries: the loadout button and what depends on it (ordnance, drop tank,
// range, drawn in that order), the formation button and its diagram, the
// choice buttons.
inline constexpr int16_t PF_E_LOADOUT = 10, PF_E_ORDNANCE = 11, PF_E_TANK = 14, PF_E_RANGE = 16,
                         PF_E_FORMATION = 25, PF_E_DIAGRAM = 26;
inline constexpr uint8_t PF_BACK = 27, PF_REALISM = 28, PF_MAP = 29, PF_BRIEFING = 30, PF_FLY = 31;
inline constexpr uint8_t PF_MASK_REDRAW = 3, PF_MASK_DRAWN = 0x40, PF_MASK_IDLE = 0x74;
inline constexpr int16_t PF_LOADOUTS = 11;
inline constexpr int16_t PF_MSG_LEADER = 18, PF_MSG_READY = 22, PF_MSG_LABEL = 8;
inline constexpr int16_t PF_STR_FORMATION = 19, PF_STR_LOADOUT = 20, PF_STR_TITLE = 0, PF_STR_WINDOW = 18;
// Group 4 of the string table: tank yes/no, range unit, range text outside
// a career, "leader", skills (16 + skill), count words (2 + count), loadout
// names (21-31).
inline constexpr int16_t PF_GROUP = 4;
inline constexpr int16_t PF_G_TANK = 0, PF_G_NO_TANK = 1, PF_G_COUNT0 = 2, PF_G_UNIT = 13, PF_G_RANGE_TEXT = 14,
                         PF_G_LEADER = 15, PF_G_SKILL0 = 16, PF_G_LOADOUT0 = 21;
// The formation diagram: the lead's place, its number's, the step table.
inline constexpr int16_t PF_LEAD_DX = 55, PF_LEAD_DY = 4, PF_NUM_DX = 5, PF_NUM_DY = 1;
inline constexpr int16_t PF_STEP_DX[8] = {0, 0, -16, 16, 16, 16, -16, -16};
inline constexpr int16_t PF_STEP_DY[8] = {-11, 11, 0, 0, -11, 11, -11, 11};
inline constexpr uint8_t PF_COL_TEXT = 0xCC, PF_COL_DIAGRAM = 0xDC;
inline constexpr uint8_t PF_ENG_C1 = 0xC7, PF_ENG_C2 = 0xB1, PF_ENG_C3 = 0xC0;
inline constexpr uint8_t PF_TITLE_C1 = 0xC1, PF_TITLE_C2 = 0xB1, PF_TITLE_C3 = 0xC0;
inline constexpr int16_t PF_ROW_H = 7, PF_ROW_DY = 3, PF_TEXT_DX = 4;
inline constexpr int16_t PF_ORD_SLOTS = 5;  // the item buffers' least size

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_PF_DRAW_WINDOW = 0x15130009, FA_PF_DRAW_PLANE = 0x151301D0,
                          FA_PF_DRAW_GUNS = 0x15130208, FA_PF_LOADOUT_CB = 0x15130348,
                          FA_PF_DRAW_ORDNANCE = 0x15130432, FA_PF_DRAW_TANK = 0x1513054C,
                          FA_PF_DRAW_RANGE = 0x151305BA, FA_PF_DRAW_ROSTER = 0x1513068C,
                          FA_PF_FORMATION_CB = 0x151307C4, FA_PF_DRAW_FORMATION = 0x1513084F,
                          FA_PF_BTN_CB = 0x151309EE, FA_PF_DRAW_LABEL = 0x15130A0C, FA_PF_DRAW_RULE = 0x15130A4A,
                          FA_PF_DRAW_BG = 0x15130D44, FA_PF_MSG_SUBST = 0x15130D68, FA_PF_FRAME = 0x15130D8E;

// Runs the preflight screen (selector: a ready-made mission's number, or
// -1); leaves the fly flag DS:43D6h, or goes back to the briefing.
void preflight(int16_t selector);
// Start-up: the table's default links (called once by dialogs_init).
void pf_init();
// The cycling steps of the two buttons, exposed for tests: the next
// qualifying loadout (unchanged after one round without one), and the next
// listed formation (nothing without a list).
void pf_next_loadout();
void pf_next_formation();
// A press of the loadout or the formation button: the leader of a
// generated mission cycles; a wingman gets requester 18 naming what he
// pressed, a ready-made mission requester 22, both at the next frame.
void pf_cycle_press(bool formation);
// Where plane 2-4 of the formation stands from the lead: the formation's
// step codes for the plane, summed (codes above 7 ignored).
struct pf_place {
  int dx, dy;
};
pf_place pf_plane_place(uint8_t formation, int16_t plane);
void pf_draw_window();
void pf_draw_plane();
void pf_draw_guns();
int16_t pf_loadout_cb();
void pf_draw_ordnance();
void pf_draw_tank();
void pf_draw_range();
void pf_draw_roster();
int16_t pf_formation_cb();
void pf_draw_formation();
int16_t pf_btn_cb();
void pf_draw_label();
void pf_draw_rule();
void pf_draw_bg();
far_ptr pf_msg_subst(int16_t code);
void pf_frame();

// The module's code pointers; returns how many were registered.
int preflight_codeptrs();
