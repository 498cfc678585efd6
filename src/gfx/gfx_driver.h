// The graphics driver as the DOS programs reach it: the driver block
// (`driver_rec`) shared by library and driver, the jump table of 50 far code
// pointers in the data segment, the driver image that stands for the DOS
// driver file, the start-up routine `gfx_init`, the lookup cache behind the
// slot calls, the thunks of the frequently used slots, the drawing-state
// save and restore, and the flight program's slot sets for its recorder.
//
// Every routine works on the running program's data segment; the driver
// block's fields are reached as its base (`drv_text_fg`) plus the fixed
// offsets below. Main thread only.
#pragma once

#include <cstdint>

#include "core/codeptr.h"
#include "core/mem.h"

// ---- driver_rec: offsets from drv_text_fg ------------------------------------
inline constexpr uint16_t DRV_TEXT_FG = 0;      // u8
inline constexpr uint16_t DRV_TEXT_BG = 1;      // u8
inline constexpr uint16_t DRV_TEXT_FLAGS = 2;   // u8
inline constexpr uint16_t DRV_CLIP_ON = 3;      // u8
inline constexpr uint16_t DRV_CLIP_X1 = 4;      // i16
inline constexpr uint16_t DRV_CLIP_X2 = 6;      // i16
inline constexpr uint16_t DRV_CLIP_Y1 = 8;      // i16
inline constexpr uint16_t DRV_CLIP_Y2 = 10;     // i16
inline constexpr uint16_t DRV_FILL_ON = 12;     // u8
inline constexpr uint16_t DRV_FILL_COL = 13;    // u8
inline constexpr uint16_t DRV_DRAW_COL = 14;    // u8
inline constexpr uint16_t DRV_FILL_COL2 = 15;   // u8
inline constexpr uint16_t DRV_PAGE_BG = 16;     // u16 segment
inline constexpr uint16_t DRV_PAGE_BACK = 18;   // u16
inline constexpr uint16_t DRV_PAGE_FRONT = 20;  // u16
inline constexpr uint16_t DRV_PAGE_READ = 22;   // u16
inline constexpr uint16_t DRV_PAGE_WRITE = 24;  // u16
inline constexpr uint16_t DRV_IS_TANDY = 28;    // u8
inline constexpr uint16_t DRV_ADAPTER = 29;     // u8
inline constexpr uint16_t DRV_DAC_FLAG = 31;    // u8
inline constexpr uint16_t DRV_STATE_BYTE = 32;  // u8 kept by the drawing-state save
inline constexpr uint16_t DRV_EGA_MODE = 33;    // u8
inline constexpr uint16_t DRV_FONT_W = 52;      // u8[20]
inline constexpr uint16_t DRV_FONT_H = 72;      // u8[20]
inline constexpr uint16_t DRV_FONT_FIRST = 92;  // u8[20]
inline constexpr uint16_t DRV_FONT_COUNT = 112; // u8[20]
inline constexpr uint16_t DRV_POLY_X = 172;     // i16[20]
inline constexpr uint16_t DRV_POLY_Y = 212;
inline constexpr uint16_t DRV_POLY_X2 = 252;
inline constexpr uint16_t DRV_POLY_Y2 = 292;
inline constexpr uint16_t DRV_POLY_OX = 332;
inline constexpr uint16_t DRV_POLY_OY = 372;
inline constexpr uint16_t DRV_POLY_N = 412;       // i16
inline constexpr uint16_t DRV_PAL_SLOT = 414;     // far pointer (entry 0 of pal_slot)
inline constexpr uint16_t DRV_XLAT_TAB = 1724;    // u16
inline constexpr uint16_t DRV_USE_ENTRY28 = 1762; // u16
inline constexpr uint16_t DRV_YSHIFT = 1768;      // u8
inline constexpr uint16_t DRV_SCR_W = 1770;       // i16
inline constexpr uint16_t DRV_SCR_H = 1772;       // i16
inline constexpr uint16_t DRV_ROW_OFS = 1778;     // u16[480]
inline constexpr uint16_t DRV_SPAN_SEG = 2738;    // u16
inline constexpr uint16_t DRV_HW_PRESENT = 2740;  // u8
inline constexpr uint16_t DRV_REC_BYTES = 2741;
static_assert(DRV_HW_PRESENT + 1 == DRV_REC_BYTES);
static_assert(DRV_ROW_OFS + 2 * 480 == DRV_SPAN_SEG);
inline constexpr int FONT_SLOTS = 20;
inline constexpr int POLY_MAX = 20;

// ---- The driver image (9424 bytes of DOS memory, not cleared) ---------------
inline constexpr uint16_t IMG_BYTES = 0x24D0;
inline constexpr uint16_t IMG_DGROUP = 0x00D6;     // u16 cur_dgroup + block offset / 16
inline constexpr uint16_t IMG_REC_OFF = 0x00D8;    // u16 offset of the block
inline constexpr uint16_t IMG_ENTRIES = 0x00DA;    // u16 entry, u16 0; 50 of them
inline constexpr uint16_t IMG_CALLBACKS = 0x01A2;  // 76-byte copy of drv_callbacks
inline constexpr uint16_t IMG_CALLBACK_BYTES = 76;
inline constexpr uint16_t IMG_SPAN_DISP = 0x116D;  // i16 span-copy displacement, columns
inline constexpr uint16_t IMG_CACHE_TOP = 0x1FCA;  // u16 next free cache address
static_assert(IMG_ENTRIES + 4 * 50 == IMG_CALLBACKS);

inline constexpr int DRV_SLOTS = 50;
inline constexpr int DRV_SLOTS_KV = 40;  // the flight program's table holds 40
inline constexpr uint8_t ADAPTER_VGA = 8;
// The BIOS 8x8 character set that font slots 0 and 1 start on.
inline constexpr far_ptr BIOS_FONT_8X8 = make_far(0xF000, 0xFA6E);
inline constexpr uint16_t SPAN_BUF_BYTES = 832;  // rows 0-203 of 4 bytes, << drv_yshift
inline constexpr uint32_t MM_INTER_APP = 0x4F0;  // BIOS inter-application area

// One row of the slot table: entry offset inside the image and routine.
struct drv_slot_row {
  uint16_t entry;
  codeptr_fn fn;
  const char* name;
};
extern const drv_slot_row drv_table[DRV_SLOTS];

// ---- Block access ---------------------------------------------------------------
// Data-segment offset of the block (layout variable drv_text_fg).
uint16_t drv_rec();
inline uint8_t drv_rd8(uint16_t field) { return ds_rd8(static_cast<uint16_t>(drv_rec() + field)); }
inline uint16_t drv_rd16(uint16_t field) { return ds_rd16(static_cast<uint16_t>(drv_rec() + field)); }
inline int16_t drv_rdi16(uint16_t field) { return static_cast<int16_t>(drv_rd16(field)); }
inline void drv_wr8(uint16_t field, uint8_t v) { ds_wr8(static_cast<uint16_t>(drv_rec() + field), v); }
inline void drv_wr16(uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(drv_rec() + field), v); }
// The image segment (0 when none).
uint16_t drv_image_seg();

// ---- draw_state_rec ----------------------------------------------------------------
inline constexpr uint16_t DS_CLIP_X1 = 0, DS_CLIP_X2 = 2, DS_CLIP_Y1 = 4, DS_CLIP_Y2 = 6;  // i16
inline constexpr uint16_t DS_CLIP_ON = 8;     // u8
inline constexpr uint16_t DS_BYTE32 = 9;      // u8
inline constexpr uint16_t DS_FONT = 10;       // i16
inline constexpr uint16_t DS_PAGE_BACK = 12, DS_PAGE_FRONT = 14, DS_PAGE_BG = 16, DS_PAGE_READ = 18,
                          DS_PAGE_WRITE = 20;  // u16
inline constexpr uint16_t DS_TEXT_FG = 22, DS_TEXT_BG = 23, DS_TEXT_FLAGS = 24, DS_DRAW_COL = 25,
                          DS_FILL_COL = 26, DS_FILL_ON = 27;  // u8
inline constexpr uint16_t DRAW_STATE_BYTES = 28;
static_assert(DS_FILL_ON + 1 == DRAW_STATE_BYTES);

// ---- The flight program's recorder slot sets (KV data-segment offsets) -----------
inline constexpr uint16_t KV_SET_RECORDED = 0x5ECE;  // 16 bytes: slots 22, 10, 2, 27
inline constexpr uint16_t KV_SET_LIVE = 0x5EBE;      // 16 bytes: the live set while selected
inline constexpr uint16_t KV_SET_SELECTED = 0x1D74;  // u8

// ---- Interfaces ---------------------------------------------------------------------
// Builds the driver; the installed adapter code (8) or 0. The mode byte and
// the driver file name of the DOS call are ignored.
int16_t gfx_init(uint8_t adapter, uint16_t mode = 0, uint16_t name = 0);
// Back to the text mode saved at graphics start-up (once per gfx_init); the
// mode, or FFh when there is nothing to restore.
int gfx_restore_text();
void gfx_ega_restore();
void gfx_state_save(uint16_t rec);
int16_t gfx_state_restore(uint16_t rec);
// Returns and clears the flag that gfx_init registered the entries anew.
int gfx_init_generation();

// The routine behind slot n, and a far code pointer through the cache.
codeptr_fn drv_entry(int n);
codeptr_fn vid_lookup(far_ptr p);
// Calls slot n with 16-bit (or 32-bit: two words, low first) arguments.
template <class... A>
uint32_t drv_call(int n, A... args) {
  uint16_t a[sizeof...(A) * 2 + 1] = {};
  unsigned k = 0;
  (codeptr_detail::push(a, k, args), ...);
  return drv_entry(n)(a, k);
}

// Thunks of the frequently used slots.
void gfx_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h);
void gfx_get_rect(far_ptr dst, int16_t x, int16_t y, int16_t w, int16_t h);
uint16_t gfx_rect_size(int16_t w, int16_t h);
void gfx_put_rect(far_ptr src, int16_t x, int16_t y, int16_t w, int16_t h);
void gfx_flip(uint16_t wait);
void gfx_nib_put(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows);
void gfx_nib_or_hi(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows);
void gfx_span_copy(far_ptr list);
void gfx_entry25(uint16_t w);
void gfx_poly_spans(far_ptr list);
uint32_t gfx_sprite_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
void gfx_cache_blit(uint16_t frame, int16_t x, int16_t y);
uint16_t gfx_cache_upload(uint16_t set);
void gfx_cache_reset(uint16_t set);
uint32_t gfx_sprite_opaque(uint16_t frame, int16_t x, int16_t y);
// Through the far code pointers scn_draw_fn and rot_fn (not the cache).
uint32_t gfx_sprite_scn_ind(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
void gfx_sprite_rotated_ind(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                            int16_t py);

// host_pump; where the DOS code waited for the display. Returns 0.
int vid_present();
uint16_t ds_pal_slot();
uint16_t ds_font_glyphs();

// The flight program's recorder sets.
void drv_set_record();
void drv_set_select();
void drv_set_unselect();

// Forgets the lookup cache and the registration flag (tests and program
// changes; the cache also flushes itself when those change).
void gfx_driver_reset();
