// The flight program's palette effects: a block of effects in its arena,
// each pulling colour ranges of a work palette (a copy of the base palette)
// toward a target colour by a level that moves toward a target level at a
// rise or fall rate; the upload of the work palette queued for the frame's
// presentation, which writes it to the DAC right after the page flip; the
// cockpit-palette loaders; and the recorder's banner with its palette fade.
//
// The routines of the flight shell and the 3D world that this code calls
// sit in folders above this one: they are reached through pal_fx_svc,
// which those folders fill from static initialisers. A service left null
// stops the program as not ported. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Words of the flight program's data segment ----------------------------
inline constexpr uint16_t KV_PAL_FX_BLOCK = 0x5BD8;     // u16 near offset of the effect block
inline constexpr uint16_t KV_PAL_PENDING = 0x069F;      // u16 near offset of the colours, 0 = none
inline constexpr uint16_t KV_PAL_PENDING_FIRST = 0x06A1;
inline constexpr uint16_t KV_PAL_PENDING_COUNT = 0x06A3;
inline constexpr uint16_t KV_PAL_DELTA_LEVEL = 0x1910;  // u16 whole level of the delta table
inline constexpr uint16_t KV_BASE_PAL = 0x408A;         // far pointer to the base palette
inline constexpr uint16_t KV_BANNER_FADE = 0x0B72;      // u16 non-zero: the banner fades colours 0-174
inline constexpr uint16_t KV_FRAME_TIMEOUT = 0x0148;    // 6-byte timeout record of the presentation
inline constexpr uint16_t KV_COCKPIT_PAL_KORV = 0x0F79; // palette name texts
inline constexpr uint16_t KV_COCKPIT_PAL_GUNNER = 0x0F7E;

// ---- The effect block ------------------------------------------------------------
inline constexpr uint16_t PFX_CAPACITY = 0;   // u16
inline constexpr uint16_t PFX_USED = 2;       // u16 highest index added + 1
inline constexpr uint16_t PFX_BASE = 4;       // far pointer, 768 bytes
inline constexpr uint16_t PFX_WORK = 8;       // 768 bytes
inline constexpr uint16_t PFX_DELTA = 776;    // 127 signed bytes, difference d at +839 + d
inline constexpr uint16_t PFX_DELTA_ZERO = 839;
inline constexpr uint16_t PFX_RECORDS = 903;  // palette_effect x capacity
inline constexpr int PFX_DELTA_MAX = 63;
inline constexpr uint16_t PFX_HEAD_BYTES = 940;  // block bytes besides the records
static_assert(PFX_DELTA + 2 * PFX_DELTA_MAX + 1 == PFX_RECORDS);
static_assert(PFX_DELTA_ZERO == PFX_DELTA + PFX_DELTA_MAX);

// ---- palette_effect: 37 bytes, as the description file holds it -------------------
inline constexpr uint16_t PE_RANGES = 0;      // 6 x (u16 first, u16 last); last 0 ends the list
inline constexpr int PE_RANGE_COUNT = 6;
inline constexpr uint16_t PE_DIRECT = 24;     // u8: non-zero = the colour at +25, else a u16 index
inline constexpr uint16_t PE_COLOUR = 25;     // 3 bytes R, G, B, or u16 work-palette index
inline constexpr uint16_t PE_TARGET = 28;     // i16 target level, 8.8
inline constexpr uint16_t PE_RISE = 30;       // u16 per nominal frame, 0 = jump
inline constexpr uint16_t PE_FALL = 32;       // u16
inline constexpr uint16_t PE_ENABLED = 34;    // u8
inline constexpr uint16_t PE_LEVEL = 35;      // i16 current level, 8.8
inline constexpr uint16_t PALETTE_EFFECT_BYTES = 37;
static_assert(PE_RANGES + 4 * PE_RANGE_COUNT == PE_DIRECT);
static_assert(PE_LEVEL + 2 == PALETTE_EFFECT_BYTES);

inline constexpr int16_t PFX_LEVEL_FULL = 0x4000;  // 64.0
inline constexpr int16_t PFX_KEEP_TARGET = -1;
inline constexpr uint16_t FRAME_TIMEOUT_TICKS = 3;
inline constexpr uint16_t BANNER_COLOURS = 175;    // colours 0-174 fade
inline constexpr int BANNER_FADE_STEPS = 18;
inline constexpr int16_t BANNER_ROWS = 121;
inline constexpr uint16_t BANNER_FILL_COLOUR = 197;

// ---- Services of the folders above ------------------------------------------------
struct pal_fx_services {
  // The flight shell's frame-step scaling and the maths library's clamp.
  int16_t (*dt_scale)(int16_t x);
  int16_t (*clamp)(int16_t v, int16_t lo, int16_t hi);
  // The flight shell's timeout start, panel pointer, banner text and fill
  // colour, and the recorder's panel poll.
  void (*timeout_start)(uint16_t rec, uint16_t duration);
  int16_t (*vcr_panel_mouse_show)();
  void (*vcr_panel_mouse_hide)();
  void (*banner_text)(uint16_t text);
  void (*item_center)(uint16_t colour);
  void (*vcr_poll_panel)();
};
extern pal_fx_services pal_fx_svc;

// ---- Interfaces -------------------------------------------------------------------
// Allocates the zeroed block for n effects from the mission arena, sets its
// capacity and base palette and stores its offset at KV_PAL_FX_BLOCK.
uint16_t pal_fx_create(uint16_t n, far_ptr base);
// Copies the 37-byte description at desc into record i, disabled at level
// 0, and raises `used`; 0 (nothing changed) when i is not below the
// capacity, else 1.
int16_t pal_fx_add(uint16_t desc, uint16_t i);
// A target of -1 keeps the record's target, any other is stored (and 0
// clears enable); then the enable byte is stored. An index not below the
// capacity changes nothing.
void pal_fx_set(uint16_t i, uint8_t enable, int16_t target);
// The current level; 0 for an index not below the capacity.
int16_t pal_fx_level(uint16_t i);
void pal_fx_reset_levels();
void pal_fx_set_base(far_ptr base);
// The delta table for whole level L: the entry for +d is ((d - 1) x L) >> 6,
// that for -d its negation.
void pal_fx_build_delta(int16_t level);
// Moves every level, and when one's whole part changed (or forced)
// rebuilds the work palette and queues its upload.
void pal_fx_update(int16_t force);
void pal_fx_show_base();
// Presents a flight frame: the flip, then the pending DAC upload.
void frame_present(int16_t flag);
// Loads the named palette into the base palette and rebuilds; a palette
// that does not load leaves everything as it was.
void cockpit_pal_copy(uint16_t name);
void cockpit_pal_korv();
void cockpit_pal_gunner();
// The recorder's banner: the text (0: none) in the top 121 rows, with the
// palette fade when KV_BANNER_FADE is set.
void vcr_message(uint16_t text);
