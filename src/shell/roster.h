// The mission shell's pilots (module roster): the current pilot and the
// roster of up to 13 with their shared block of seen career events, the
// small services other screens call on them (storing the current pilot,
// a backup copy of a career, the seen-event flags, which services and
// sides the installed data offers), and the roster screen in its two
// modes, managing pilots and picking one. The record operations live in
// roster_ops.cpp, the screen in roster.cpp; the pilot-record screen that
// the roster opens is pilot_record.h. Every cell is the mission shell's
// (program 2); texts, tables and the screen's hotspots are its own data.
// Main thread only.
#pragma once

#include <cstdint>

#include "campaign/pilot_rec.h"
#include "core/mem.h"

// ---- The current pilot and the roster's cells ----------------------------------
inline constexpr uint16_t LM_PILOT = 0x4754;        // pilot_rec: the current pilot
inline constexpr uint16_t LM_RO_ACTION = 0x4EF0;    // u8: the button entry chosen, focused on resuming
inline constexpr uint16_t LM_RO_CURRENT = 0x4EF1;   // i8: the current pilot's slot while managing, -1 none
inline constexpr uint16_t LM_RO_TITLES = 0x4EEE;    // u16 near: two screen-string indices of the title
inline constexpr uint16_t LM_RO_REOPEN = 0x0E56;    // u8: open the roster again (a restart's set choice cancelled)
inline constexpr int8_t RO_NO_PILOT = -1;
static_assert(LM_PILOT + PILOT_REC_BYTES == LM_EVENT_BLOCK, "the event block follows the current pilot");

// The module's assertions: event block full on backup, slots out of order
// after a backup, event block full on adding an event.
inline constexpr far_ptr LM_MOD_ROSTER = make_far(0x4D4C, 0x0000);
inline constexpr uint16_t RO_LINE_BACKUP_FULL = 98, RO_LINE_SLOTS = 121, RO_LINE_EVENT_FULL = 154;
// Largest block end when an event id is added (one byte is kept free).
inline constexpr uint16_t EVENT_BLOCK_ADD_MAX = 511;

// ---- The roster screen ------------------------------------------------------------------
inline constexpr far_ptr LM_RO_TABLE = make_far(0x4E18, 0x0000);  // 13 hotspots
inline constexpr int16_t RO_ENTRIES = 13;
inline constexpr int16_t RO_LIST = 5, RO_UP = 7, RO_DOWN = 8;
inline constexpr uint8_t RO_LEAVE = 9, RO_DELETE = 10, RO_VIEW = 11, RO_SELECT = 12;
inline constexpr int16_t RO_SCREEN = 50;
inline constexpr uint16_t RO_STRINGS_BYTES = 918;
inline constexpr int16_t RO_ROWS = 15;
// The title tables of the two modes (two u16 screen-string indices each),
// the 20 link words of the managing mode (low bytes used, four each for
// entries 7, 8, 9, 11, 10), the header table (u16 screen-string indices by
// the entry's word +16), the separators of a row and of the requesters'
// text, the screen string of the title bar.
inline constexpr uint16_t LM_RO_TITLES_MANAGE = 0x0E85, LM_RO_TITLES_PICK = 0x0E89;
inline constexpr uint16_t LM_RO_LINKS = 0x0E5D;
inline constexpr int16_t RO_LINKED[] = {7, 8, 9, 11, 10};
inline constexpr uint16_t LM_RO_HEADERS = 0x0E57;
inline constexpr uint16_t LM_RO_ROW_SEP = 0x0E91, LM_RO_SUBST_SEP = 0x0E93;
inline constexpr int16_t RO_TITLE_STRING = 11;
// String files (base, extension): after the record screen, managing,
// picking.
inline constexpr uint16_t LM_RO_STR_VIEW_BASE = 0x0E95, LM_RO_STR_VIEW_EXT = 0x0E9E;
inline constexpr uint16_t LM_RO_STR_MANAGE_BASE = 0x0EA2, LM_RO_STR_MANAGE_EXT = 0x0EAB;
inline constexpr uint16_t LM_RO_STR_PICK_BASE = 0x0EAF, LM_RO_STR_PICK_EXT = 0x0EB8;
// The requesters' text buffer (rank, separator, name).
inline constexpr uint16_t LM_RO_SUBST_BUF = 0x419A;
// Button x of the two modes (leave, delete, view) and the select button's
// mask and flags in picking mode.
inline constexpr int16_t RO_MANAGE_X[3] = {16, 228, 122};
inline constexpr int16_t RO_PICK_X[3] = {7, 85, 162};
inline constexpr uint8_t RO_SELECT_MASK = 0x74, RO_SELECT_FLAGS = 0x82;
// What is restored of the back page after a deletion: the delete button's
// column from y 173, 27 high.
inline constexpr int16_t RO_RESTORE_Y = 173, RO_RESTORE_H = 27;
// Requester messages and labels.
inline constexpr int16_t RO_MSG_RESTART = 11, RO_MSG_NO_SET = 12, RO_MSG_ENDED = 13, RO_MSG_CURRENT = 14,
                         RO_MSG_DELETE = 15;
inline constexpr int16_t RO_LABEL_OK = 8, RO_LABEL_NO = 3, RO_LABEL_YES = 4, RO_LABEL_KEEP = 0,
                         RO_LABEL_RESTART = 1;
// Career states (+36).
inline constexpr uint8_t PS_ACTIVE = 0, PS_OUT = 1, PS_DISMISSED = 2, PS_KILLED = 3;
inline constexpr uint8_t CSET_NONE = 0xFF;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_RO_BTN_CB = 0x13BE0009, FA_RO_DRAW_WINDOW = 0x13BE0027, FA_RO_DRAW_SCROLL = 0x13BE006E,
                          FA_RO_DRAW_TITLE = 0x13BE009B, FA_RO_DRAW_HEADER = 0x13BE011C,
                          FA_RO_DRAW_ROW = 0x13BE0161, FA_RO_SUBST = 0x13BE02C5, FA_RO_FRAME = 0x13BE0339,
                          FA_RO_DRAW_BG = 0x13BE04E0;

// Roster slot i.
inline far_ptr ro_slot(int i) { return far_add(LM_ROSTER, static_cast<uint32_t>(PILOT_REC_BYTES * i)); }

// ---- Record operations (roster_ops.cpp) --------------------------------------------
// Copies the current pilot into the slot its +32 names. A slot outside
// 0..12 (a best career's record, or a damaged one) is stored nowhere: the
// copy would land outside the roster.
void pilot_store();
// Saves the current career as a new roster pilot with the label and writes
// the roster file; nothing with 13 pilots.
void pilot_backup(uint16_t label);
uint8_t pilot_event_seen(uint8_t id);
void pilot_event_add(uint8_t id);
uint8_t service_available(int8_t code);
uint8_t nation_available(uint8_t side);
// The deletion step of the roster screen: slot s leaves, later pilots move
// down one slot and one list, the block closes the gap, the count falls
// and the managed current slot follows. The caller has checked 0 <= s <
// count.
void roster_delete(int16_t s);

// ---- The screen (roster.cpp) -------------------------------------------------------
uint8_t roster_manage(uint8_t have_current);
uint8_t roster_pick();
uint8_t roster_run(uint8_t return_after_delete);
int16_t ro_btn_cb();
void ro_draw_window();
void ro_draw_scroll();
void ro_draw_title();
void ro_draw_header();
void ro_draw_row(int16_t row, int16_t y);
far_ptr ro_subst(int16_t letter);
void ro_frame();
void ro_draw_bg();

// The module's code pointers; returns how many were registered.
int roster_codeptrs();
