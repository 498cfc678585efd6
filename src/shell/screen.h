// The mission shell's screen table and screens (module "screen"): the
// screen table file read once at start-up (each screen's picture name,
// which also names its palette, and its string-resource name), the two
// fixed palettes, the shared picture kept in the cache page, and opening
// and showing a screen: strings, palette, background, page flip. All cells
// are the mission shell's (program 2); the names, extensions and file modes
// are the DOS program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The screen table file ------------------------------------------------------
// Header: u32 size of the string block (low word used), u16 count; then
// count entries of two u16 offsets into the string block, then the block.
inline constexpr uint16_t SCRF_BLOCK_SIZE = 0;  // u32
inline constexpr uint16_t SCRF_COUNT = 4;       // u16
inline constexpr uint16_t SCRF_HEADER_BYTES = 6;
static_assert(SCRF_COUNT + 2 == SCRF_HEADER_BYTES);
inline constexpr uint16_t SCRF_PIC_OFF = 0;      // u16 offset of the picture name
inline constexpr uint16_t SCRF_STRINGS_OFF = 2;  // u16 offset of the string-resource name
inline constexpr uint16_t SCRF_ENTRY_BYTES = 4;
static_assert(SCRF_STRINGS_OFF + 2 == SCRF_ENTRY_BYTES);
// In memory the entry holds the two names as near pointers, same layout.
inline constexpr uint16_t SCR_PIC_NAME = 0, SCR_STRINGS_NAME = 2, SCR_ENTRY_BYTES = 4;
static_assert(SCR_STRINGS_NAME + 2 == SCR_ENTRY_BYTES);

// ---- Cells of the mission shell's data segment ------------------------------------
inline constexpr uint16_t LM_SCR_TABLE = 0x601C;         // near pointer: count x entry
inline constexpr uint16_t LM_SCR_CURRENT = 0x2084;       // i16: last screen whose palette was chosen
inline constexpr uint16_t LM_SCR_CACHED = 0x2086;        // i16: screen whose picture is in the cache page
inline constexpr uint16_t LM_SCR_PAL2_SCREEN = 0x2097;   // i16: screen whose palette is the second fixed one
inline constexpr uint16_t LM_SCR_PAL1 = 0x601E;          // far: first fixed palette (screen 10's)
inline constexpr uint16_t LM_SCR_PAL2 = 0x6022;          // far: second fixed palette
inline constexpr uint16_t LM_SCR_PLAIN_NAME = 0x2088;    // text: black background, first fixed palette
inline constexpr uint16_t LM_SCR_SHARED_NAME = 0x208E;   // text: the picture kept in the cache page
inline constexpr uint16_t LM_SCR_PAL_EXT = 0x2099;       // text: palette extension
inline constexpr uint16_t LM_SCR_TABLE_BASE = 0x209D;    // text: table file base name
inline constexpr uint16_t LM_SCR_TABLE_EXT = 0x20A5;     // text: table file extension
inline constexpr uint16_t LM_SCR_TABLE_MODE = 0x20A9;    // text: table file mode
inline constexpr uint16_t LM_SCR_PIC_EXT = 0x20AC;       // text: picture extension
inline constexpr uint16_t LM_SCR_PIC_MODE = 0x20B0;      // text: picture file mode
inline constexpr uint16_t LM_SCR_OPEN_SCD_EXT = 0x20B3;  // text: strings extension of screen_open
inline constexpr uint16_t LM_SCR_LOAD_SCD_EXT = 0x20B7;  // text: strings extension of scr_load_scd

inline constexpr int16_t SCR_FIXED_PAL1_SCREEN = 10, SCR_FIXED_PAL2_SCREEN = 11;
inline constexpr int16_t SCR_CACHE_SHOWN = -1;  // screen_show's "the screen of the cache page"
inline constexpr uint16_t SCR_CACHE_PAGE = 0xAC00;
inline constexpr uint8_t SCR_ADAPTER_MCGA = 2, SCR_ADAPTER_VGA = 8;  // adapters with a cache page

// Module text of the reports and the line of a missing table.
inline constexpr far_ptr LM_MOD_SCREEN = make_far(0x4EAF, 0x0000);
inline constexpr uint16_t SCR_LINE_NO_TABLE = 125;
// The background argument that means "the table's own background".
inline constexpr uint32_t FA_SCREEN_BG_SENTINEL = 0x2E8A0009;

// The fatal message for a screen number outside the table (screen, count).
inline constexpr const char* SCR_MSG_OUTSIDE = "screen %d is not in the screen table (%d screens)";

// Reads the screen table file. A missing file, a short read, a count whose
// entries do not fit 16 bits, a zero-sized block, an offset at or past the
// block's end and a name without its NUL inside the block stop through the
// assertion of a missing table (traced with the fault).
void screens_load();
// The two fixed palettes, screen 10 opened (palette only) and the
// background page copied to the back page.
void scr_init();
// Opens screen i: strings (strings_size 0 keeps them), palette, then the
// table's background (background = the sentinel), another drawing routine
// or none (0); a non-zero low byte of defer leaves the palette to the next
// full present, else the pages flip and the palette is made current.
void screen_open(int16_t i, far_ptr background, uint16_t strings_size, uint16_t defer);
// Shows screen i (-1: the one in the cache page): opened when it is not the
// current screen, else only its background is drawn again and the pages
// flip unless the low byte of keep is set.
void screen_show(int16_t i, uint16_t strings_size, uint16_t keep);
// The palette of screen i (the current screen becomes i); the caller
// releases it with scr_pal_release.
far_ptr scr_palette(int16_t i);
// Frees a palette unless it is one of the two fixed ones.
void scr_pal_release(far_ptr pal);
// Screen i's background on the back page.
void scr_draw_bg(int16_t i);
// 1 when screen i's picture name is the plain marker, else 0.
int16_t scr_is_parts(int16_t i);
// Screen i's string resource into a new block of size bytes.
void scr_load_scd(int16_t i, uint16_t size);
// The empty routine whose far pointer means "draw the table's background".
void screen_draw_bg_sentinel();

// The module's code pointers; returns how many were registered.
int screen_codeptrs();
