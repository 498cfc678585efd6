// The mission shell's two lists of honour (module best): the best careers
// (whole pilot records, ordered by career score) and the best missions
// (one 55-byte entry per mission, ordered by mission score), at most ten
// each, best first. A career enters when it ends or when the shell is left
// during a career flight's processing, and leaves again when the career
// restarts; a mission is offered after its debriefing. The two screens
// that show the lists open a best career's pilot record or a best
// mission's debriefing. The lists are far data of the shell (pilot_rec.h
// holds their cells); the texts, formats and the hotspot table are the DOS
// program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment ----------------------------------
inline constexpr uint16_t LM_BEST_PLACE = 0x4306;         // u8: place 1-10 of the mission just entered
inline constexpr uint16_t LM_BEST_SHOWS_CAREERS = 0x4307;  // u8: 1 the careers list is shown, 0 the missions
inline constexpr uint16_t LM_BEST_ENTRY = 0x4308;         // best_mission_rec: the entry being built
// Name parts of the screen's string table (make_name base, extension).
inline constexpr uint16_t LM_BEST_STR_BASE = 0x0734, LM_BEST_STR_EXT = 0x073D;
// Column heads: words of screen-string indices, by the entry's word +16
// (the careers list reads one word lower).
inline constexpr uint16_t LM_BEST_COLHEADS = 0x0700;
// The name offered for a mission flown outside a career: 20 bytes.
inline constexpr uint16_t LM_BEST_DEFAULT_NAME = 0x0706;
inline constexpr uint16_t BEST_DEFAULT_NAME_BYTES = 20;
// Formats: the header (leader's name, leader's key), a row (rank name,
// pilot's name); both take far text pointers.
inline constexpr uint16_t LM_BEST_HEADER_FMT = 0x071A, LM_BEST_ROW_FMT = 0x0728;
// The shell's text buffer the formatted texts go into.
inline constexpr uint16_t LM_BEST_TEXT_BUF = 0x419A;
inline constexpr uint16_t BEST_TEXT_BUF_BYTES = 128;

// ---- The screen --------------------------------------------------------------------
inline constexpr far_ptr LM_BEST_TABLE = make_far(0x4C08, 0x000D);  // 12 hotspots
inline constexpr int16_t BEST_ENTRIES = 12;
inline constexpr int16_t BEST_LIST_ENTRY = 6, BEST_UP_ARROW = 8;
inline constexpr int16_t BEST_ROWS = 10;
inline constexpr int16_t BEST_SCREEN = 42;
inline constexpr uint16_t BEST_STRINGS_BYTES = 918;
// The choice word's answers: view the selected entry, leave.
inline constexpr uint16_t BEST_CHOICE_VIEW = 10, BEST_CHOICE_LEAVE = 11;
// Screen strings: the titles, the leader's labels, the requester message.
inline constexpr int16_t BEST_STR_TITLE_CAREERS = 9, BEST_STR_TITLE_MISSIONS = 8;
inline constexpr int16_t BEST_STR_LEADER_CAREERS = 5, BEST_STR_LEADER_MISSIONS = 4;
inline constexpr int16_t BEST_MSG_PLACE = 10, BEST_MSG_LABEL = 8;
// The name entry's prompt (string of the text-entry dialog's block) and
// the longest name.
inline constexpr int16_t BEST_NAME_PROMPT = 0;
inline constexpr int16_t BEST_NAME_MAX = 15;
// String groups of the screen's table: rank names, service names.
inline constexpr int16_t BEST_GROUP_RANKS = 3, BEST_GROUP_SERVICES = 6;
// Places of the drawings.
inline constexpr int16_t BEST_ROW_SIDE_DX = 5, BEST_ROW_NAME_DX = 15, BEST_ROW_SECOND_DX = 120,
                         BEST_ROW_KEY_DX = 208;
inline constexpr int16_t BEST_SPRITE_ROW_SIDE = 16, BEST_SPRITE_HEADER_SIDE = 8;
inline constexpr uint8_t BEST_SCROLL_COL = 0xC0;
inline constexpr int16_t BEST_SCROLL_DX = 4, BEST_SCROLL_DY = 25, BEST_SCROLL_W = 18, BEST_SCROLL_H = 16;
inline constexpr uint8_t BEST_ENGRAVE_C1 = 0xC7, BEST_ENGRAVE_C2 = 0xB1, BEST_ENGRAVE_C3 = 0xC0;
// The title bar's "no service" and the substitution's one letter.
inline constexpr int16_t BEST_NO_SERVICE = 255;
inline constexpr int16_t BEST_SUBST_LETTER = 'r';

// The module's assertion.
inline constexpr far_ptr LM_MOD_BEST = make_far(0x4C08, 0x0000);
inline constexpr uint16_t BEST_LINE_SUBST = 414;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_BEST_DRAW_WINDOW = 0x09A90002, FA_BEST_DRAW_SCROLL = 0x09A9000C,
                          FA_BEST_BTN_CB = 0x09A90039, FA_BEST_DRAW_COLHEAD = 0x09A90057,
                          FA_BEST_DRAW_HEADER = 0x09A900C4, FA_BEST_DRAW_ROW = 0x09A90201,
                          FA_BEST_DRAW_BG = 0x09A90381, FA_BEST_FRAME = 0x09A903B0,
                          FA_BEST_RANK_SUBST = 0x09A905C9;

// ---- The lists ----------------------------------------------------------------------
// The one insertion of both lists: the place (0-9) at which an entry with
// the key goes into the list of *count entries of size bytes at list, the
// count raised and the later entries moved down one place (the tenth
// falls off); -1 when it does not rank (nothing changes). Equal keys stay
// ahead of the new entry. The new entry's bytes are left to the caller.
int16_t best_list_make_room(far_ptr list, uint16_t count_cell, uint16_t size, uint16_t key_at, int32_t key);
// The current pilot into the best careers when his score ranks.
void best_career_insert();
// Every entry that matches the current pilot (score, service, rank,
// missions, next mission day) leaves the best careers.
void best_career_remove();
// The flight just debriefed, offered to the best missions: when it ranks,
// the place is shown and, outside a career, a name is asked.
void best_mission_insert();

// ---- The screens ---------------------------------------------------------------------
void best_careers();
void best_missions();
void best_run(int16_t count);
// Start-up: the default links of the screen's table (once, dialogs_init).
void best_init();

// Hotspot callbacks and the screen's routines.
void best_draw_window();
void best_draw_scroll();
int16_t best_btn_cb();
void best_draw_colhead();
void best_draw_header();
void best_draw_row(int16_t row, int16_t y);
void best_draw_bg();
void best_frame();
far_ptr best_rank_subst(int16_t ch);

// The module's code pointers; returns how many were registered.
int best_codeptrs();
