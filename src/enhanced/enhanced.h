// The enhanced view as the rest of the game program sees it: its start-up
// settings, the queries other subsystems make, the composition entry point
// and the in-game key remapping.
#pragma once

#include <cstdint>

// ---- Settings (set once at start-up) --------------------------------------
void enh_init(bool on, int res_scale, int aa, bool wide);
void enh_init_stage2(int view_dist, bool lod, bool haze);
void enh_init_dots(bool on, int range, int alt, int size, int full, int near, int scatter,
                   int far, int fade, int speckle, int far_bright, int edge, int cover);
void enh_init_planes(int plane_size, int hitbox_size);

bool enh_enabled();
// Output frame (width x height), width of each side bar, width of the 4:3 picture.
void enh_frame_size(int* width, int* height, int* side, int* width43);
// Zeroes the tag buffer when there is one.
void enh_vram_cleared();

extern int enh_scale;
extern int enh_aa;
extern bool enh_wide;
extern int enh_view_dist;
extern bool enh_haze;
extern int enh_dots_range, enh_dots_alt, enh_dots_size, enh_dots_full, enh_dots_near,
    enh_dots_scatter, enh_dots_far, enh_dots_fade, enh_dots_speckle, enh_dots_far_bright,
    enh_dots_edge, enh_dots_cover;
extern int enh_hitbox_size;
bool enh_lod_on();
bool enh_pass_on();
bool enh_dots_on();
double enh_plane_scale();

// One byte per byte of the emulated VGA memory (address * 4 + plane), or null
// with the enhanced view off.
inline constexpr uint32_t ENH_VTAG_BYTES = 0x40000;
extern uint8_t* enh_vtag;
// View class stored with every video-memory write: 0 outside the 3D view,
// 1 redrawn by the enhanced view, 2 kept from the game's frame.
extern uint8_t enh_vclass;
// Debug drawing mode 0-2.
extern int enh_wire;

// Timing report slots, in report order.
enum enh_prof_slot { ENH_PROF_SCENE, ENH_PROF_PASS, ENH_PROF_COPY, ENH_PROF_RENDER,
                     ENH_PROF_RESOLVE, ENH_PROF_COMPOSE, ENH_PROF_SLOTS };
void enh_prof(int slot, uint64_t ns);

// ---- Composition ------------------------------------------------------------
// frame: the 320x200 picture (00RRGGBBh) just composed from video memory;
// tags: its 64000 view classes; palette: 256 entries 00RRGGBBh; page: segment
// of the shown page (0 outside mode 13h); changed: 1 when the picture differs
// from the last call; dest: the host frame of enh_frame_size. Returns 1 when
// dest was written, 0 when it keeps its previous content.
int enh_compose(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette,
                uint16_t page, int changed, uint32_t* dest);

// ---- Key remapping -----------------------------------------------------------
// Applies a --keys list; false at the first bad item.
bool enh_keys_parse(const char* list);
// Held modifier keys, each two bits: bit 0 left, bit 1 right.
void enh_keys_held(int shift, int ctrl, int alt);
// code: set-1 make code, 100h for E0 keys; down: press or repeat. Returns -1
// to deliver the key unchanged, 0 to deliver nothing, or n > 0 output codes
// written to out (bits 0-7 the byte, bit 8 an E0h prefix first).
inline constexpr int ENH_KEY_MAP_MAX = 13;
int enh_key_map(int code, int down, uint16_t out[ENH_KEY_MAP_MAX]);
void enh_keys_focus_lost();

// ---- Start-of-process state (tests) ----------------------------------------
// Current key of the action at this index of key_actions (0 = no key); the
// defaults before the first use of the remapping.
uint16_t enh_key_current(int action);
// Forgets the key remapping's state: current keys, translation cache, held
// modifiers and the first-use flag.
void enh_keys_reset();
// Forgets whether the composition has written its destination yet.
void enh_compose_reset();
// Everything of the enhanced view as at process start: settings as before
// enh_init (view off, 320x200, no tag buffer), wire mode 0, view class 0,
// the profiling switch unread with its counters empty, the two above, the
// snapshot ring and capture state (their storage kept), no second pass
// running and the EMS message not yet written.
void enh_reset();
