// The mission shell's career events (module events): between career
// missions each data module's career-event file offers scenes of the war,
// squadron news and the ceremonies of a promotion or a medal. events_run
// gathers the records that apply to this pilot, this flight and a range of
// game days, sorts them (promotions, medals, mission events and results
// first, then the dated events by date) and plays each one: an animation
// script with up to two boxes of flowed text. Dated events are shown once
// per pilot (their ids enter the pilot's seen-event list when gathered).
// With catch-up the squadron day step of the career's progress runs for
// the days walked. The scripts, fonts, texts and file names are the data
// modules' and the DOS program's own data, read at run time. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- career_event, 66 bytes ---------------------------------------------------------------
inline constexpr uint16_t CE_KIND = 0;         // u8: 1 promotion, 2 medal, 3 mission event, 4 result word, 5 dated
inline constexpr uint16_t CE_KEY = 1;          // i16: rank, medal, event id, result +14, or kind 5's side mask
inline constexpr uint16_t CE_SERVICES = 3;     // u16 kind 5: service mask, 0 any
inline constexpr uint16_t CE_ROLES = 5;        // u16 kind 5: squadron-role mask, 0 any
inline constexpr uint16_t CE_FIRST_DAY = 7;    // u16 kind 5: first game day
inline constexpr uint16_t CE_LAST_DAY = 9;     // u16 kind 5: last game day, 0 none
inline constexpr uint16_t CE_MISSIONS_MIN = 11, CE_MISSIONS_MAX = 13;  // i16 kind 5: missions flown, -1 none
inline constexpr uint16_t CE_PLANES_MIN = 15, CE_PLANES_MAX = 17;      // i16 kind 5: aircraft destroyed, -1 none
inline constexpr uint16_t CE_TARGETS_MIN = 19, CE_TARGETS_MAX = 21;    // i16 kind 5: targets destroyed, -1 none
inline constexpr uint16_t CE_HANDOFF6 = 23;    // i16 kind 5: required hand-off byte +6, -1 any
inline constexpr uint16_t CE_ID = 25;          // u8: seen-list id; bits 6-7 the module of the text block
inline constexpr uint16_t CE_SCRIPT = 26;      // char[9]: the animation script's base name
inline constexpr uint16_t CE_SCRIPT_BYTES = 9;
inline constexpr uint16_t CE_SCRIPT_ARG = 35;  // i16: the animation player's argument
inline constexpr uint16_t CE_BOX1 = 37;        // i16 x 4: x, y, width, height
inline constexpr uint16_t CE_BOX1_FRAMED = 45; // u8: non-zero tiled panel and frame
inline constexpr uint16_t CE_BOX1_TEXT = 46;   // i16: offset in the text block, -1 none
inline constexpr uint16_t CE_BOX1_FONT = 48;   // i16 font code; above 8 sets the flow mode of both boxes
inline constexpr uint16_t CE_BOX1_COLOUR = 50; // u8
inline constexpr uint16_t CE_UNUSED_51 = 51;   // u8
inline constexpr uint16_t CE_BOX2 = 52;        // i16 x 4
inline constexpr uint16_t CE_BOX2_TEXT = 60;   // i16, -1 none
inline constexpr uint16_t CE_BOX2_FONT = 62;   // i16
inline constexpr uint16_t CE_BOX2_COLOUR = 64; // u8
inline constexpr uint16_t CE_UNUSED_65 = 65;   // u8
inline constexpr uint16_t CAREER_EVENT_BYTES = 66;
static_assert(CE_UNUSED_65 + 1 == CAREER_EVENT_BYTES, "career_event");
static_assert(CE_BOX1 + 8 == CE_BOX1_FRAMED && CE_BOX2 + 8 == CE_BOX2_TEXT, "career_event boxes");
// Box rectangle words.
inline constexpr uint16_t CE_BOX_X = 0, CE_BOX_Y = 2, CE_BOX_W = 4, CE_BOX_H = 6;
inline constexpr uint8_t CE_PROMOTION = 1, CE_MEDAL = 2, CE_MISSION_EVENT = 3, CE_RESULT_WORD = 4, CE_DATED = 5;
inline constexpr int16_t CE_NO_TEXT = -1, CE_NO_BOUND = -1;
inline constexpr uint8_t CE_ID_MODULE_SHIFT = 6;

// ---- Cells (shell data segment) ---------------------------------------------------------
inline constexpr uint16_t LM_EV_LAST = 0x4300;         // u16: last day of the range being played
inline constexpr uint16_t LM_EV_FIRST = 0x4302;        // u16: first day of the range
inline constexpr uint16_t LM_EV_DAY_NEXT = 0x4304;     // u16: first day the squadron day step has not done
inline constexpr uint16_t LM_EV_CAPACITY = 0x42F6;     // u16: gathering buffer's capacity, records
inline constexpr uint16_t LM_EV_COUNT = 0x42F8;        // u16: events gathered
inline constexpr uint16_t LM_EV_SQUADS_OPEN = 0x0674;  // u8: the career code opened the squadron table
inline constexpr uint16_t LM_EV_TEXT_MODULE = 0x0676;  // u8: module of the cached text block, FFh none
inline constexpr uint16_t LM_EV_TEXT_CAP = 0x0677;     // u16: capacity of the cached text block
inline constexpr uint16_t LM_EV_TEXT_BLOCK = 0x42FC;   // far: the cached text block
inline constexpr uint16_t LM_EV_TEXT1 = 0x0679, LM_EV_TEXT2 = 0x067D;  // far: the box texts being played
inline constexpr uint16_t LM_EV_PLAYING = 0x0681;      // far: the event being played (for the text hook)
inline constexpr uint16_t LM_EV_LINE_H = 0x068D;       // i16: line height of the box being drawn
inline constexpr uint16_t LM_EV_FONT1 = 0x068F, LM_EV_FONT2 = 0x0691;  // i16: fonts of box 1 and box 2
inline constexpr uint16_t LM_EV_DRAWN = 0x0693;        // u8: the animation drew the texts already
inline constexpr uint16_t LM_EV_MUSIC_STOPPED = 0x4226;  // u8: the music-stopped flag
// What this flight brought: the rank reached (i8) and the medal awarded
// (u8), and the result record's mission event ids (+6, +8, +10, +12, up to
// the first -1) and word +14.
inline constexpr uint16_t LM_EV_MEDAL = 0x0500, LM_EV_RANK = 0x0501;
inline constexpr uint16_t EV_RES_EVENT_IDS = 6, EV_RES_WORD_14 = 14;
inline constexpr int EV_RES_EVENTS = 4;
inline constexpr uint8_t EV_NO_MODULE = 0xFF;
// The event font table: 9 words by code mod 9; codes 0-4 are the shell's
// fonts (filled at start-up from these cells), 5-8 the files below.
inline constexpr uint16_t LM_EV_FONT_TABLE = 0x42E4;
inline constexpr int EV_FONT_CODES = 9;
inline constexpr int EV_SHELL_FONT_CODES = 5;
inline constexpr uint16_t LM_EV_SHELL_FONTS[5] = {0x421E, 0x4220, 0x4222, 0x421C, 0x421A};
// Font codes 5-8 loaded on first use: the file's name parts (base,
// extension) and the cache cell of each. Codes 7 and 8 are freed after
// each run; 5 and 6 stay until the program ends.
struct ev_font_file {
  int16_t code;
  uint16_t base, ext, cache;
};
inline constexpr ev_font_file EV_FONT_FILES[4] = {{5, 0x06B6, 0x06BF, 0x0689},
                                                  {6, 0x06C3, 0x06CC, 0x068B},
                                                  {7, 0x06D0, 0x06D7, 0x0687},
                                                  {8, 0x06DB, 0x06E3, 0x0685}};
inline constexpr int16_t EV_FONT_FIRST_FREED = 7;
inline constexpr int16_t EV_FONT_FLOW_ABOVE = 8;  // a box 1 font code above this sets the flow mode
// Name parts: every module's event file (open_module_files), one module's
// (make_name for the text block), the script's extension.
inline constexpr uint16_t LM_EV_FILES_BASE = 0x069D, LM_EV_FILES_EXT = 0x06A4;
inline constexpr uint16_t LM_EV_FILE_BASE = 0x06A8, LM_EV_FILE_EXT = 0x06AF;
inline constexpr uint16_t LM_EV_SCRIPT_EXT = 0x06E7;

// Gathering grows in steps of 10 records; the wait after a text.
inline constexpr uint16_t EV_GROW_STEP = 10;
inline constexpr uint16_t EV_TEXT_WAIT_TICKS = 10000;
// The box-1 text inset: 7 at the left, 4 at the top, 14 off the width, 8
// off the height.
inline constexpr int16_t EV_INSET_X = 7, EV_INSET_Y = 4, EV_INSET_W = 14, EV_INSET_H = 8;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_EV_COMPARE = 0x087405AA, FA_EV_TEXT_HOOK = 0x08740AA5;

// Gathers, sorts and plays the career events of the days first..last;
// with catch_up the squadron day step runs for the days walked, up to the
// pilot's current day.
void events_run(uint16_t first_day, uint16_t last_day, uint8_t catch_up);
// rtl_qsort's comparison of two near records: kinds, then (kind 5) first
// and last day, else the keys; 16-bit wrapping differences.
int16_t event_compare(uint16_t a, uint16_t b);
// Plays one event: its animation and its boxes of text.
void event_play(far_ptr e);
// The animation's hook 1: draws the texts of the event being played.
void event_ttm_text_hook();
// The font of a font code (codes 5-8 load their file on first use).
uint16_t event_font(int16_t code);
// Start-up: fills the event font table (called once by dialogs_init).
void events_init_fonts();
// Box 1 becomes the current rectangle, drawing to the back page; framed
// draws the tiled panel and frame.
void event_set_box1(far_ptr e, uint8_t framed);
// Flows box 1's / box 2's text; copy brings it to the screen.
void event_draw_box1(far_ptr e, uint8_t copy);
void event_draw_box2(far_ptr e, uint8_t copy);

// The module's code pointers; returns how many were registered.
int events_codeptrs();

// The squadron day step that events_run's catch-up runs is the career
// progress's career_squadron_day; tests put a recording fake in its place
// (null: the real step). Returns the step it replaced.
using events_day_step_fn = void (*)();
events_day_step_fn events_set_day_step(events_day_step_fn fn);
