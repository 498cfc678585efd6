// The mission shell's custom missions (module custmiss): mission files
// that the player drops into the game folder, listed by base name with
// each file's title and aircraft, the selected file's description beside
// them. A folder can hold many files, so titles and descriptions are read
// in windows (16 titles, 5 descriptions) that move as the list scrolls.
// The screen's cells and hotspot table are the shell's data; the search
// pattern, extension and name prefixes are the DOS program's own texts,
// read at run time, and a file is looked for under the install folder
// prefix (data_prefix) first. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment ----------------------------------
inline constexpr uint16_t LM_CU_PATTERN = 0x0EF8;     // near: the files' search pattern
inline constexpr uint16_t LM_CU_EXT = 0x0EFA;         // near: the files' extension text
inline constexpr uint16_t LM_CU_TITLE_TPL = 0x0EFC;   // char[20]: name template of the title reads
inline constexpr uint16_t LM_CU_DESC_TPL = 0x0F10;    // char[20]: name template of the description reads
inline constexpr uint16_t LM_CU_RESULT = 0x4F04;      // char[9]: the accepted mission's base name
inline constexpr uint16_t LM_CU_SORTED = 0x4F0D;      // near: count name pointers, sorted
inline constexpr uint16_t LM_CU_NAMES = 0x4F0F;       // near: count names of 9 bytes
inline constexpr uint16_t LM_CU_DESC_FIRST = 0x4F11;  // i16: first mission of the description window
inline constexpr uint16_t LM_CU_TITLE_FIRST = 0x4F13; // i16: first mission of the title window
inline constexpr uint16_t LM_CU_COUNT = 0x4F15;       // i16: mission files
inline constexpr uint16_t LM_CU_ACTION = 0x4F17;      // i16: the clicked button, the focus on opening
inline constexpr uint16_t LM_CU_HEADERS = 0x4F19;     // near: 16 header words (-1: not readable)
inline constexpr uint16_t LM_CU_UNREADABLE = 0x4F1B;  // near: text of an unreadable file (string 6)
inline constexpr uint16_t LM_CU_TITLES = 0x4F1D;      // near: 16 titles of 25 bytes
inline constexpr uint16_t LM_CU_DESCS = 0x4F1F;       // near: 5 descriptions of 500 bytes
static_assert(LM_CU_SORTED + 2 == LM_CU_NAMES && LM_CU_DESCS + 2 == 0x4F21);

// ---- A mission file and the windows ------------------------------------------------
// +0 i16 aircraft type, +2 the title (NUL), then the description (NUL).
inline constexpr uint16_t CU_FILE_TITLE = 2;
inline constexpr uint16_t CU_TITLE_READ = 27, CU_DESC_READ = 527;  // bytes read per window
inline constexpr uint16_t CU_TITLE_BYTES = 25, CU_TITLE_CHARS = 24;
inline constexpr uint16_t CU_DESC_BYTES = 500, CU_DESC_CHARS = 499;
inline constexpr int16_t CU_TITLE_WINDOW = 16, CU_DESC_WINDOW = 5;
inline constexpr uint16_t CU_NAME_BYTES = 9;     // 8 characters and NUL
inline constexpr uint16_t CU_TPL_PREFIX = 4;     // characters of a template used as prefix
inline constexpr uint16_t CU_FIND_BYTES = 44;    // the find block
inline constexpr uint16_t CU_FIND_NAME = 30, CU_FIND_NAME_CHARS = 13;  // its 8.3 name
inline constexpr int16_t CU_NO_FILE = -1;        // header word of a file that does not open
static_assert(CU_FILE_TITLE + CU_TITLE_BYTES == CU_TITLE_READ);

// ---- The screen --------------------------------------------------------------------
inline constexpr far_ptr LM_CU_MODULE = make_far(0x4E32, 0x0000);  // module text of the assertions
inline constexpr far_ptr LM_CU_TABLE = make_far(0x4E32, 0x0011);   // 11 hotspots
inline constexpr int16_t CU_ENTRIES = 11;
inline constexpr int16_t CU_E_LIST = 3, CU_E_DESC = 7;
inline constexpr uint8_t CU_UP_ENTRY = 5;
inline constexpr int16_t CU_ROWS = 8;
inline constexpr int16_t CU_SCREEN = 60;
inline constexpr uint16_t CU_STRINGS_BYTES = 137;
inline constexpr int16_t CU_STR_UNREADABLE = 6;
// Actions: the clicked button's index.
inline constexpr int16_t CU_ACT_CANCEL = 8, CU_ACT_REALISM = 9, CU_ACT_ACCEPT = 10;
// Drawing: row columns, description box, labels, scroll box, title bar.
inline constexpr int16_t CU_ROW_NAME_DX = 3, CU_ROW_AC_DX = 150;
inline constexpr uint8_t CU_DESC_FILL = 0xB8;
inline constexpr uint16_t CU_DESC_FLOW_FONT = 3, CU_DESC_FLOW_LINE_H = 7;
inline constexpr uint8_t CU_MASK_ROW_DRAWN = 3, CU_MASK_DESC = 0x40;
inline constexpr uint8_t CU_ENGRAVE_C1 = 0xC1, CU_ENGRAVE_C2 = 0xB1, CU_ENGRAVE_C3 = 0xC0;
inline constexpr uint8_t CU_SCROLL_COL = 0xC0;
inline constexpr int16_t CU_SCROLL_DX = 3, CU_SCROLL_DY = 23, CU_SCROLL_W = 19, CU_SCROLL_H = 11;
inline constexpr int16_t CU_TITLE_SERVICE = 0;
inline constexpr uint16_t CU_TITLE_DAY = 15316;
// The module's assertions.
inline constexpr uint16_t CU_LINE_ROW = 255, CU_LINE_DESC_ROW = 273, CU_LINE_TITLE_WINDOW = 292,
                          CU_LINE_DESC_WINDOW = 334, CU_LINE_NONE = 637;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_CU_DRAW_WINDOW = 0x147E0424, FA_CU_DRAW_LABEL = 0x147E0450,
                          FA_CU_DRAW_SCROLL = 0x147E048E, FA_CU_DRAW_ROW = 0x147E04BB,
                          FA_CU_DRAW_DESC = 0x147E0560, FA_CU_BTN_CB = 0x147E05F6, FA_CU_NAME_CMP = 0x147E0648,
                          FA_CU_DRAW_BG = 0x147E07BA, FA_CU_FRAME = 0x147E07C4;

// 1 when the search pattern finds a mission file, else 0.
uint8_t custmiss_exist();
// The custom-missions screen: the near offset of the accepted mission's
// base name (LM_CU_RESULT), else 0.
uint16_t custom_missions();
// Reads the title window from LM_CU_TITLE_FIRST: header words and titles.
void cm_load_headers();
// Reads the description window from LM_CU_DESC_FIRST.
void cm_load_descs();

// Hotspot callbacks, the list's row and the sort's comparison.
void cm_draw_window();
void cm_draw_label();
void cm_draw_scroll();
void cm_draw_row(int16_t row, int16_t y);
void cm_draw_desc();
int16_t cm_btn_cb();
// rtl_qsort's comparison of two near pointers to name pointers.
int16_t name_cmp(uint16_t a, uint16_t b);
void cm_draw_bg();
void cm_frame();

// The module's code pointers; returns how many were registered.
int custmiss_codeptrs();
