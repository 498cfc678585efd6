// The squadron card (module squadinf): a squadron's two names, its role,
// the service, the aircraft it flies and the station it lies at on a given
// day, its quality and up to four of its aces. In choosing mode it pages
// through the squadrons of the pilot's campaign that are open to the
// pilot's service and have a mission in it, and the chosen one becomes the
// pilot's squadron with its schedule, aircraft and station; in showing
// mode it shows the pilot's own squadron. The card's texts, fonts, emblems
// and hotspot table are the DOS program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) -------------------------------------------------------
inline constexpr uint16_t LM_SI_LIST = 0x0624;      // far: capacity x si_entry
inline constexpr uint16_t LM_SI_CAPACITY = 0x0628;  // u16: entries of the list (squad_count)
inline constexpr uint16_t LM_SI_USED = 0x062A;      // u16: entries in use
inline constexpr uint16_t LM_SI_BUILT = 0x062C;     // i8: squadron whose texts are built, FFh none
inline constexpr uint16_t LM_SI_START = 0x42CA;     // u16: first day of the campaign (choosing)
inline constexpr uint16_t LM_SI_END = 0x42CC;       // u16: last day
// Near pointers to the card's texts.
inline constexpr uint16_t LM_SI_NAME = 0x42DC, LM_SI_NAME2 = 0x42DE, LM_SI_ROLE = 0x42E0, LM_SI_SERVICE = 0x42E2;
inline constexpr uint16_t LM_SI_AIRCRAFT = 0x42CE, LM_SI_STATION = 0x42D0, LM_SI_QUALITY = 0x42D2;
inline constexpr uint16_t LM_SI_ACES = 0x42D4;  // 4 near pointers
inline constexpr int SI_ACES = 4;
static_assert(LM_SI_ACES + 2 * SI_ACES == LM_SI_NAME, "the ace texts end where the names begin");
inline constexpr uint16_t SI_HEADER_BYTES = 50;  // the names, role and service lines
inline constexpr uint16_t SI_FIELD_BYTES = 40;   // aircraft, station, quality, aces
// The emblems and the card's two fonts.
inline constexpr uint16_t LM_SI_BITMAP = 0x42C4, LM_SI_FONT_NAMES = 0x42C6, LM_SI_FONT_LINES = 0x42C8;
// A field's value text: the word at this base plus 2 x entry (10 lower in
// the second layout).
inline constexpr uint16_t LM_SI_FIELD_BASE = 0x42C0;
inline constexpr uint16_t SI_SECOND_LAYOUT_SHIFT = 10;

// ---- The list entry (4 bytes) ---------------------------------------------------------
inline constexpr uint16_t SIE_SQUADRON = 0;  // u16, FFFFh unused
inline constexpr uint16_t SIE_DAY = 2;       // u16 game day of the squadron's next mission
inline constexpr uint16_t SI_ENTRY_BYTES = 4;
static_assert(SIE_DAY + 2 == SI_ENTRY_BYTES, "si_entry");
inline constexpr uint16_t SI_UNUSED = 0xFFFF;

// File names (base, extension): the squadron strings, the emblems, the two
// fonts, the message of showing mode 2 and the squadron strings again.
inline constexpr uint16_t LM_SI_STR_BASE = 0x062D, LM_SI_STR_EXT = 0x0636;
inline constexpr uint16_t LM_SI_BMP_BASE = 0x063A, LM_SI_BMP_EXT = 0x0640;
inline constexpr uint16_t LM_SI_FONT_LINES_BASE = 0x0644, LM_SI_FONT_LINES_EXT = 0x064D;
inline constexpr uint16_t LM_SI_FONT_NAMES_BASE = 0x0651, LM_SI_FONT_NAMES_EXT = 0x065A;
inline constexpr uint16_t LM_SI_MSG_BASE = 0x065E, LM_SI_MSG_EXT = 0x0663;
inline constexpr uint16_t LM_SI_STR2_BASE = 0x0667, LM_SI_STR2_EXT = 0x0670;

// ---- The screen ---------------------------------------------------------------------------
inline constexpr far_ptr LM_SI_TABLE = make_far(0x4BEF, 0x0011);
inline constexpr int16_t SI_ENTRIES = 16;
inline constexpr int16_t SI_PREV = 1, SI_NEXT = 2, SI_CANCEL = 3, SI_CHOOSE = 4, SI_DONE = 5;
// The card's two layouts (header, aircraft, station, quality, aces).
inline constexpr int16_t SI_LAYOUT_SIDE = 6, SI_LAYOUT_OTHER = 11, SI_LAYOUT_ENTRIES = 5;
inline constexpr uint8_t SI_MASK_BUTTON = 0x74, SI_MASK_DRAW = 0x40;
inline constexpr uint8_t SI_FLAGS_HIDDEN = 0x80, SI_FLAGS_BUTTON = 0x82;
inline constexpr int16_t SI_SCREEN_SIDE = 19, SI_SCREEN_OTHER = 20;
inline constexpr uint16_t SI_STRINGS_BYTES = 202;
inline constexpr int16_t SI_STR_ROLE_FMT = 1, SI_STR_SERVICE_FMT = 2;
inline constexpr int16_t SI_GROUP_ROLES = 4, SI_GROUP_SERVICES = 5, SI_GROUP_QUALITY = 7;
inline constexpr int16_t SI_GROUP_MSG = 2;
inline constexpr uint8_t SI_MODE_CHOOSE = 0, SI_MODE_SHOW = 1, SI_MODE_SHOW_MSG = 2;

// The card's drawing: colours, the header's places, the cells.
inline constexpr uint8_t SI_DRAW_COL = 0xC3, SI_VALUE_COL = 0x18;
inline constexpr int16_t SI_NAME_DY = 4, SI_NAME2_DY = 16, SI_ROLE_DY = 32, SI_RULE_DY = 27;
inline constexpr int16_t SI_RULE_X1 = 6, SI_RULE_X2_SIDE = 277, SI_RULE_X2_OTHER = 269;
inline constexpr int16_t SI_EMBLEM_DX = 6, SI_EMBLEM_DY = 5, SI_EMBLEM2_DX_SIDE = 238, SI_EMBLEM2_DX_OTHER = 230;
inline constexpr int16_t SI_DIVIDER_DX = 72, SI_LABEL_END_DX = 69, SI_VALUE_DX = 76, SI_TEXT_DY = 2;
inline constexpr int16_t SI_ACE_DX = 75, SI_ACE_DY = 3;

// The module's assertion: no squadron to choose (its module text is not
// ported).
inline constexpr uint16_t SI_LINE_NO_SQUADRON = 649;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_SI_DRAW_PROMPT = 0x07BA0004, FA_SI_BTN_CB = 0x07BA0034, FA_SI_DRAW_HEADER = 0x07BA0056,
                          FA_SI_DRAW_CELL = 0x07BA01B4, FA_SI_DRAW_FIELD = 0x07BA0230,
                          FA_SI_DRAW_ACES = 0x07BA02AD, FA_SI_FRAME = 0x07BA0891;

// mode 0 chooses a squadron in the pilot's campaign (1 chosen, 0
// cancelled); modes 1 and 2 show the pilot's squadron (2 with a message
// first) and return 1 for done.
uint8_t squadinf(uint8_t mode);

void si_draw_prompt();
int16_t si_btn_cb();
void si_draw_header();
void si_draw_cell();
void si_draw_field();
void si_draw_aces();
void si_frame();

// Steps of squadinf, exposed for tests.
// The list of the mode (in a new far block at LM_SI_LIST); mode 0 stops at
// line 649 when no squadron qualifies. Returns the entries in use.
uint16_t si_list_build(uint8_t mode);
// The card's texts for squadron s on day d into the buffers the cells
// point to; the service line only when first is set. At most four aces,
// the first in id order.
void si_texts_build(int16_t s, uint16_t d, bool first);
// The four ace texts alone: the aces with squadron s on day d, active and
// without a successor, the first four in id order; the rest emptied.
void si_aces_build(int16_t s, uint16_t d);

// The module's code pointers; returns how many were registered.
int squadinf_codeptrs();
