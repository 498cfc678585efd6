// The mission shell's ace-pilot screen (module dogace): for a single
// mission against a famous pilot the player picks a service, then one of
// its aces from a list with their victories; the selected ace's portrait
// and biography show beside the list. The screen returns the ace's id and
// makes the data module the ace belongs to the active one. The ace tables,
// the list and the biographies are the campaign data's; the portraits are
// bitmap sets named by a face table, all read at run time. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment ------------------------------------
inline constexpr uint16_t LM_DG_COUNT = 0x43EE;      // i16: aces in the list
inline constexpr uint16_t LM_DG_FACES = 0x43F0;      // u16: near array of portrait handles (0 none)
inline constexpr uint16_t LM_DG_TABLE = 0x43F2;      // u16: handle of the face table
inline constexpr uint16_t LM_DG_RECORDS = 0x43F4;    // i16: face-table records
inline constexpr uint16_t LM_DG_LOADED = 0x43F6;     // u8: face table and portraits loaded
inline constexpr uint16_t LM_DG_ACE = 0x43F7;        // u8: the selected ace's id; the result (FFh none)
inline constexpr uint16_t LM_DG_SERVICE = 0x43F8;    // u8: the service whose aces are listed
inline constexpr uint16_t LM_DG_ACTION = 0x43F9;     // u8: 9 leave, 10 accept, 2 rebuilt, else a button
inline constexpr uint16_t LM_DG_NEW_SERVICE = 0x0928;  // u8: a change of service was asked for
static_assert(LM_DG_COUNT + 2 == LM_DG_FACES && LM_DG_FACES + 2 == LM_DG_TABLE);
static_assert(LM_DG_TABLE + 2 == LM_DG_RECORDS && LM_DG_RECORDS + 2 == LM_DG_LOADED);
static_assert(LM_DG_LOADED + 1 == LM_DG_ACE && LM_DG_ACE + 1 == LM_DG_SERVICE && LM_DG_SERVICE + 1 == LM_DG_ACTION);

// The face table's record-table names (table_load's two name texts), the
// portraits' file-name parts (make_name base and extension), the ace
// strings' file-name parts.
inline constexpr uint16_t LM_DG_FACE_NAME1 = 0x0929, LM_DG_FACE_NAME2 = 0x0931;
inline constexpr uint16_t LM_DG_PORTRAIT_BASE = 0x0935, LM_DG_PORTRAIT_EXT = 0x0939;
inline constexpr uint16_t LM_DG_STRINGS_BASE = 0x0949, LM_DG_STRINGS_EXT = 0x0951;

// ---- The face record: a service's range of ace ids and its portrait set ------------
inline constexpr uint16_t DGF_SERVICE = 0;  // i16
inline constexpr uint16_t DGF_BITMAP = 2;   // i16: number of the portrait file
inline constexpr uint16_t DGF_FIRST = 4;    // i16: first ace id; frame (id - first) is its portrait
inline constexpr uint16_t DGF_LAST = 6;     // i16: last ace id
inline constexpr uint16_t DGF_BYTES = 8;
struct dg_face_rec {
  int16_t service, bitmap, first, last;
};
static_assert(sizeof(dg_face_rec) == DGF_BYTES);
// table_load's arguments after the two names.
inline constexpr int16_t DG_FACE_KIND = 17;

// ---- The screen --------------------------------------------------------------------
inline constexpr far_ptr LM_DG_MODULE = make_far(0x4D01, 0x0000);
inline constexpr far_ptr LM_DG_SCREEN_TABLE = make_far(0x4D01, 0x000F);
inline constexpr int16_t DG_ENTRIES = 11;
inline constexpr int16_t DG_SCREEN = 14;
inline constexpr uint16_t DG_STRINGS_BYTES = 68;
inline constexpr int16_t DG_E_SERVICE = 2, DG_E_LIST = 3, DG_E_FACE = 5, DG_E_BIO = 6, DG_E_UP = 7;
inline constexpr int16_t DG_ROWS = 10;
// Actions (DS:43F9h).
inline constexpr uint8_t DG_ACT_REBUILT = 2, DG_ACT_LEAVE = 9, DG_ACT_ACCEPT = 10;
inline constexpr uint8_t DG_NONE = 0xFF;
// The service chooser's mode for the ace screen; its cancel.
inline constexpr int16_t DG_CHOOSER_MODE = 5;
inline constexpr uint8_t DG_CHOOSER_CANCEL = 255;
// Assertion lines: no face table, a portrait file missing, no face record
// for an ace, its portrait not loaded.
inline constexpr uint16_t DG_LINE_NO_TABLE = 102, DG_LINE_NO_PORTRAIT = 122, DG_LINE_NO_FACE = 298,
                          DG_LINE_FACE_NOT_LOADED = 302;

// The data module of an ace: ids 14-28 module 0, then 15 ids per module up
// to module 6 (104-118), 119-127 module 7; -1 for an id outside them.
int dg_ace_module(int ace);

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_DG_SUBST = 0x0C8A0205, FA_DG_BTN_CB = 0x0C8A0248, FA_DG_SERVICE_CB = 0x0C8A0266,
                          FA_DG_DRAW_SCROLL = 0x0C8A0295, FA_DG_DRAW_PROMPT = 0x0C8A02C2,
                          FA_DG_DRAW_FACE = 0x0C8A0321, FA_DG_DRAW_BIO = 0x0C8A042A, FA_DG_DRAW_ROW = 0x0C8A04A0,
                          FA_DG_DRAW_BG = 0x0C8A0571, FA_DG_FRAME = 0x0C8A0594;

// Runs the screen: the chosen ace's id (its module made active), FFh none.
uint8_t dogace_choose();
// Loads the face table once per call of the screen, then the portraits of
// the listed service (those of other services freed).
void dg_load_faces();

// Callbacks.
uint16_t dg_subst(int16_t code, far_ptr entry);
int16_t dg_btn_cb();
int16_t dg_service_cb();
void dg_draw_scroll();
void dg_draw_prompt();
void dg_draw_face();
void dg_draw_bio();
void dg_draw_row(int16_t row, int16_t y);
void dg_draw_bg();
void dg_frame();

// The module's code pointers; returns how many were registered.
int dogace_codeptrs();
