// The mission shell's single-mission set-up screen (module flymiss2).
// After the player picked a single mission's kind and the service (or the
// ace to duel), the freshly generated mission is shown as a paragraph in
// which ten words are buttons (slots): the size and pilots of both flights,
// the three sides' aircraft, the enemy's skill, the start altitude, the
// weather, a ready-made variant and the start position. A click opens a
// choice list, an aircraft picker or the flight roster dialog; OK writes
// the choices into the generated mission (or, for kind 5, replaces it with
// a ready-made mission file) and goes on. The set-up texts, the ready-made
// table and the module-flag table are the shell's own data, read at run
// time. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Slots (u16 each at DS:4A30h + 2 x slot, -1 unset) -----------------------------------
inline constexpr uint16_t LM_FM2_SLOTS = 0x4A30;
inline constexpr int16_t FM2_SLOT_PLANES = 1;     // planes of the player's flight - 1
inline constexpr int16_t FM2_SLOT_AIRCRAFT = 2;   // index in aircraft list 0
inline constexpr int16_t FM2_SLOT_SKILL = 3;      // enemy skill 0-3
inline constexpr int16_t FM2_SLOT_ALTITUDE = 4;   // start altitude band
inline constexpr int16_t FM2_SLOT_WEATHER = 5;    // weather 0-3
inline constexpr int16_t FM2_SLOT_VARIANT = 6;    // kind 5's variant
inline constexpr int16_t FM2_SLOT_START = 7;      // start position 0-2
inline constexpr int16_t FM2_SLOT_THIRD = 8;      // index in aircraft list 2
inline constexpr int16_t FM2_SLOT_ENEMIES = 9;    // planes of the enemy flight - 1
inline constexpr int16_t FM2_SLOT_ENEMY_AC = 10;  // index in aircraft list 1
inline constexpr int16_t FM2_SLOTS = 10;
inline constexpr uint16_t FM2_UNSET = 0xFFFF;

// ---- State cells (shell data segment) -----------------------------------------------------
inline constexpr uint16_t LM_FM2_TEXT_LIST = 0x4A28;   // u16 x 4: near texts for the flowed text, 0 ends
inline constexpr uint16_t LM_FM2_TEXTS = 0x4A46;       // far pointer x 53: the set-up texts
inline constexpr int16_t FM2_TEXT_COUNT = 53;
static_assert(LM_FM2_SLOTS + 2 * (FM2_SLOTS + 1) == LM_FM2_TEXTS);
inline constexpr uint16_t LM_FM2_SKILL_SHOWN = 0x4B1A;  // u8: the enemy skill is applied
static_assert(LM_FM2_TEXTS + 4 * FM2_TEXT_COUNT == LM_FM2_SKILL_SHOWN);
inline constexpr uint16_t LM_FM2_ALT_SHOWN = 0x4B1B;    // u8: the altitude is applied
inline constexpr uint16_t LM_FM2_ROSTER_AGAIN = 0x4B1C; // u8: the roster dialog asked to show again
inline constexpr uint16_t LM_FM2_RELAY = 0x4B1D;        // u8: re-lay the slot words at the next slot callback
inline constexpr uint16_t LM_FM2_LEN_LIST2 = 0x4B1E;    // u16: length of aircraft list 2
inline constexpr uint16_t LM_FM2_LEN_LIST1 = 0x4B20;    // u16: length of aircraft list 1
inline constexpr uint16_t LM_FM2_LEN_LIST0 = 0x4B22;    // u16: length of aircraft list 0
inline constexpr uint16_t LM_FM2_TARGET_BYTE = 0x4B24;  // u8: types 8, 9: the target's byte for 'r' and 's'
inline constexpr uint16_t LM_FM2_ENEMY_CODES = 0x4B25;  // u8 x 4: pilot codes of enemy planes 0-3
inline constexpr uint16_t LM_FM2_WING_CODES = 0x4B29;   // u8 x 3: pilot codes of the wingmen (planes 1-3)
inline constexpr uint16_t LM_FM2_PLANE = 0x4B2D;        // i8: plane whose pilot is chosen, FFh none
inline constexpr uint16_t LM_FM2_ENEMY_SIDE = 0x4B2E;   // u8: that plane is the enemy's
inline constexpr uint16_t LM_FM2_KIND = 0x4B2F;         // u8: the kind, then the mission type
inline constexpr uint16_t LM_FM2_SERVICE = 0x4B30;      // u8: the player's service
inline constexpr uint16_t LM_FM2_ORDER = 0x4B31;        // u8 x 11: +i the slot of the i-th word (1-based)
inline constexpr uint16_t LM_FM2_ALT_BEFORE = 0x4B3C;   // i8: the altitude before the last choice
inline constexpr uint16_t LM_FM2_VARIANT = 0x4B3D;      // u8: kind 5's ready-made variant
inline constexpr uint16_t LM_FM2_WORDS = 0x4B3E;        // i8: slot words in the text
inline constexpr uint16_t LM_FM2_CHOICE = 0x4B3F;       // u8: 11 cancel, 12 OK
static_assert(LM_FM2_ORDER + 1 + FM2_SLOTS == LM_FM2_ALT_BEFORE);
inline constexpr uint16_t LM_FM2_CHOSEN = 0x0B25;       // u8: some choice was made
// Pilot codes: 0-3 a skill level, 4 + n the ace n.
inline constexpr uint8_t FM2_CODE_ACE = 4;
inline constexpr uint8_t FM2_NO_PLANE = 0xFF, FM2_NO_SLOT = 0xFF;

// ---- Image data (read at run time) ---------------------------------------------------------
// The set-up string tables' names (base, extension); the ready-made files'
// name parts; the ready-made table (rows of 11 words per variant, -1 none);
// the per-module flag bytes; the strings for 't' by side; the loadout byte
// of the player's aircraft.
inline constexpr uint16_t LM_FM2_TEXTS_BASE = 0x0B2E, LM_FM2_TEXTS_EXT = 0x0B37;
inline constexpr uint16_t LM_FM2_STRINGS_BASE = 0x0B3B, LM_FM2_STRINGS_EXT = 0x0B43;
inline constexpr uint16_t LM_FM2_READY_BASE = 0x0B47, LM_FM2_READY_EXT = 0x0B4B;
inline constexpr uint16_t LM_FM2_READY_TABLE = 0x0AA1;
inline constexpr int16_t FM2_READY_SERVICES = 11, FM2_READY_VARIANTS_MAX = 6;
inline constexpr uint16_t LM_FM2_MODULE_FLAGS = 0x0B26;
inline constexpr int16_t FM2_FLAG_MODULES = 8;  // modules 0-7 have a flag byte; module 8 none
inline constexpr uint16_t LM_FM2_T_SIDE1 = 0x0A9D, LM_FM2_T_SIDE0 = 0x0A9F;
inline constexpr uint16_t LM_FM2_LOADOUT_BYTE = 0x0A9C;
// The generator's altitudes: i32 at +8 x index (index = band + 1), and the
// class altitude i32 at +4 x class.
inline constexpr uint16_t LM_FM2_BAND_ALTITUDES = 0x6526, LM_FM2_CLASS_ALTITUDES = 0x651E;
// The shared near label buffer of slots 3 to 7.
inline constexpr uint16_t LM_FM2_LABEL_TEXT = 0x411A;
inline constexpr uint16_t FM2_LABEL_MAX = 127;

// ---- The hotspot table ---------------------------------------------------------------------
// 0 the text area, 1-10 the slot words, 11 cancel, 12 OK; entries 14-23 hold
// spare copies of entries 1-10.
inline constexpr far_ptr LM_FM2_TABLE = make_far(0x4DBE, 0x0011);
inline constexpr int16_t FM2_ENTRIES = 13;
inline constexpr int16_t FM2_E_TEXT = 0, FM2_E_FIRST_SLOT = 1, FM2_E_CANCEL = 11, FM2_E_OK = 12, FM2_E_SPARE = 13;
inline constexpr uint8_t FM2_CANCEL = 11, FM2_OK = 12;
inline constexpr uint16_t FM2_STRINGS_BYTES = 282;
// The module's assertion (its module text is not known): more than six
// ready-made variants.
inline constexpr uint16_t FM2_LINE_VARIANTS = 200;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FM2_BTN_CB = 0x100E007E, FA_FM2_ON_OK = 0x100E00A8, FA_FM2_ROSTER_CB = 0x100E0120,
                          FA_FM2_SUBST = 0x100E05C6, FA_FM2_DRAW_TEXT = 0x100E0648, FA_FM2_SLOT_CB = 0x100E08D4,
                          FA_FM2_FRAME = 0x100E0967;

// Runs the set-up of a single mission of `kind` for a service (or, kind 0,
// against an ace): true when the mission is to be flown (the caller then
// calls fly_mission(0)), false when cancelled.
bool flymiss2_setup(int16_t kind, int16_t service_or_ace);
// Start-up: the table's default links (once, from dialogs_init).
void fm2_links_init();
// Result callback of the choice lists, pickers and the roster dialog.
void fm2_on_ok(int16_t value);
// Substitution callback of the flowed text: a near text, or 0 when the
// letter made the entry a slot word.
uint16_t fm2_subst(int16_t code, far_ptr entry);
// Sets a slot word's label; with record set it also appends the slot to
// the text-order list.
void fm2_slot_label(int16_t slot, far_ptr entry, uint8_t record);
int16_t fm2_slot_cb();
// From the roster dialog: a plane line (0 or more) or the count line (negative).
void fm2_roster_cb(int16_t plane);
int16_t fm2_btn_cb();
void fm2_frame();
void fm2_draw_text();
// Writes the choices into the generated mission.
void fm2_apply();

// The module's code pointers; returns how many were registered.
int flymiss2_codeptrs();
