// The tape player: a small state machine of modes (play, fast forward,
// paused, seek, end, full screen ...) over the flight recorder's playback,
// and its panel, the 37-item dialog of the flight program drawn over rows
// 121 to 199 while the replayed flight shows above it. The panel poll fills
// an event queue at most every 4 timer ticks (and from inside long
// simulation steps and the scene drawing, so the panel stays live); each
// mode reads that queue. All state is the flight program's own variables;
// item lists, texts, lamp labels, the clock template and the queue's
// capacity are the program's data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Variables of the flight program's data segment ---------------------------
inline constexpr uint16_t KV_VCR_MODE = 0x4DE6;        // i16: current player mode
inline constexpr uint16_t KV_VCR_FS_PLAY = 0x4DE8;     // u8: full screen plays (1) or shows the still (0)
inline constexpr uint16_t KV_SEEK_SHIFT = 0x088D;      // u8: frame count halvings to fit 0..32767
inline constexpr uint16_t KV_PANEL_QUEUE = 0x088F;     // the panel's event queue (header below)
inline constexpr uint16_t KV_MODAL_DEPTH = 0x0AB8;     // u8: modal dialogs over the panel
inline constexpr uint16_t KV_PANEL_POLL_ON = 0x19EE;   // u8: panel polling on
inline constexpr uint16_t KV_PANEL_FORCE = 0x19EF;     // u8: poll at the next chance
inline constexpr uint16_t KV_PANEL_FIRST = 0x5E04;     // u8: first poll after showing the panel
inline constexpr uint16_t KV_PANEL_SNAP = 0x5E05;      // the poll's copy of raw input and pointer
inline constexpr uint16_t KV_PANEL_SNAP_END = 0x5E2C;  // its last byte
inline constexpr uint16_t KV_SEEK_STEP40 = 0x4E76;     // i32: seek distance / 40
inline constexpr uint16_t KV_SEEK_STEPS = 0x4E7A;      // i32: frames played since the seek began
inline constexpr uint16_t KV_SEEK_DIST = 0x4E7E;       // i32: seek distance
inline constexpr uint16_t KV_SEEK_TARGET = 0x4E82;     // i32: seek target frame
inline constexpr uint16_t KV_SEEK_TEXT = 0x0AA0;       // string: decimal seek target
inline constexpr uint16_t KV_CLOCK_TEXT = 0x0ACB;      // 8 chars: hh?mm?ss
inline constexpr uint16_t KV_CLOCK_X = 0x0AD4;         // u8[8]: x offset of each clock character
inline constexpr uint16_t KV_CLOCK_TEMPLATE = 0x0AC2;  // 9 bytes (image data): the clock's blank text
inline constexpr uint16_t KV_CLOCK_MODES = 0x0ADC;     // u8[4] (image data): modes that show the clock
inline constexpr uint16_t KV_VIEW_NAME = 0x0AE0;       // string: name of the current view
inline constexpr uint16_t KV_LAMP_LABEL0 = 0x0B0A;     // string (image data): lamp label of state 0
inline constexpr uint16_t KV_LAMP_LABEL1 = 0x0B0C;     // string (image data): lamp label of state 1
inline constexpr uint16_t KV_PANEL_TITLE = 0x4EC8;     // string: the tape's name up to its '.'
inline constexpr uint16_t KV_FF_BANNER = 0x0A8A;       // string (image data): blank fast forward
inline constexpr uint16_t KV_SEEK_BANNER = 0x0A8F;     // string (image data): seeking
inline constexpr uint16_t KV_FLY_ON_VIEW = 0x0920;     // view_rec applied when flying on
static_assert(KV_PANEL_SNAP_END - KV_PANEL_SNAP + 1 == 40);
static_assert(KV_CLOCK_TEMPLATE + 9 == KV_CLOCK_TEXT);
static_assert(KV_CLOCK_MODES + 4 == KV_VIEW_NAME);

// Room of the text variables (up to the next variable).
inline constexpr uint16_t SEEK_TEXT_ROOM = KV_MODAL_DEPTH - KV_SEEK_TEXT;
inline constexpr uint16_t VIEW_NAME_ROOM = KV_LAMP_LABEL0 - KV_VIEW_NAME;
inline constexpr uint16_t PANEL_TITLE_ROOM = 22;
inline constexpr uint16_t CLOCK_CHARS = 8;

// The poll's copy: the raw input's first 32 bytes, then the pointer record.
inline constexpr uint16_t PANEL_SNAP_RAW_BYTES = 32;
inline constexpr uint16_t KV_PANEL_SNAP_PTR = KV_PANEL_SNAP + PANEL_SNAP_RAW_BYTES;

// Timer slots (timeout records): poll, clock, lamp blink.
inline constexpr uint16_t KV_SLOT_PANEL_POLL = 0x016C;
inline constexpr uint16_t KV_SLOT_PANEL_CLOCK = 0x0160;
inline constexpr uint16_t KV_SLOT_LAMP_BLINK = 0x0166;
inline constexpr uint16_t PANEL_POLL_TICKS = 4, PANEL_CLOCK_TICKS = 15, LAMP_BLINK_TICKS = 59;

// The event queue header: element size, capacity, read and write index.
inline constexpr uint16_t Q_ELEM = 0, Q_CAP = 1, Q_READ = 2, Q_WRITE = 3, Q_HEADER = 4;

// Item lists (zero-terminated byte lists, image data).
inline constexpr uint16_t KV_LIST_CONTROLS = 0x09B2;
inline constexpr uint16_t KV_LIST_PLAY = 0x09FE, KV_LIST_PAUSED = 0x0A07, KV_LIST_PAUSED_START = 0x0A09;
inline constexpr uint16_t KV_LIST_END = 0x0A02, KV_LIST_FF = 0x09DB, KV_LIST_FF_BLANK = 0x09D9;
inline constexpr uint16_t KV_LIST_SEEK = 0x09EB;
inline constexpr uint16_t KV_LIST_VIEW_COCKPIT = 0x09D3, KV_LIST_VIEW_OUTSIDE = 0x09D6;
inline constexpr uint16_t KV_LIST_VIEW_23 = 0x09C9, KV_LIST_VIEW_24 = 0x09C7;
inline constexpr uint16_t PANEL_STYLE_MODE = 0x2000;  // an item disabled by the mode
inline constexpr uint16_t PANEL_STYLE_VIEW = 0x4000;  // an item disabled by the view
inline constexpr uint8_t PANEL_REDRAW_MASK = 0x43;    // in, out, draw
inline constexpr uint8_t PANEL_CB_MASK = 116;         // pressed, released, lost, draw

// Items of the panel.
inline constexpr int16_t PI_VIEW_A = 7, PI_VIEW_B = 8, PI_LAMP = 12, PI_CLOCK = 13, PI_VIEW_NAME = 14,
                         PI_TITLE = 15, PI_REWIND = 16, PI_PAUSE = 17, PI_PLAY = 18, PI_SINGLE = 19, PI_FF = 20,
                         PI_SEEK = 21, PI_EJECT = 22, PI_TAPE_MENU = 23, PI_FLY_ON = 32;
inline constexpr int16_t SEEK_SLIDER = 3;

// Lamp states (the +16 word of item 12).
inline constexpr uint16_t LAMP_PLAY = 0, LAMP_BLINK1 = 1, LAMP_BLINK2 = 2, LAMP_STOPPED = 3;

// Player modes.
inline constexpr int16_t VM_PLAY = 1, VM_FF = 2, VM_FF_BLANK = 3, VM_PAUSED = 4, VM_END = 5, VM_SEEK = 7,
                         VM_FULLSCREEN = 8, VM_LEAVE = 9, VM_FLY_ON = 10, VM_SINGLE = 11;

// Fast forward draws every 13th frame.
inline constexpr int16_t FF_DRAW_EVERY = 13;
// The seek bar: 20 cells of 4 x 4 pixels at y 112, x 170 + 7k.
inline constexpr int16_t SEEK_CELLS = 20, SEEK_CELL = 4, SEEK_BAR_X = 170, SEEK_BAR_STEP = 7, SEEK_BAR_Y = 112,
                         SEEK_BAR_RIGHT = 310;
inline constexpr uint8_t SEEK_COL_DONE = 207, SEEK_COL_TODO = 197;
// Colours of the panel's drawing.
inline constexpr uint8_t PANEL_COL_CLOCK = 204, PANEL_COL_BG = 184, PANEL_COL_LAMP_LIT = 207,
                         PANEL_COL_LAMP_PLAY = 143;
// String-pool ids (group 0).
inline constexpr int16_t ID_VIEW_LABELS_ON = 95, ID_VIEW_LABELS_OFF = 97, ID_FLY_ON_ENDED = 99, ID_FLY_ON = 100,
                         ID_VIEW_COCKPIT = 101, ID_VIEW_COCKPIT_TAIL = 107, ID_VIEW_OUTSIDE = 108,
                         ID_VIEW_23 = 118, ID_VIEW_24 = 119, ID_VIEW_OTHER = 120, ID_VIEW_WINGCAM = 142,
                         ID_SIDE = 140;
// The alert when flying on from a tape whose pilot's plane has ended.
inline constexpr uint32_t VCR_ALERT_ENDED = 0x3B58'0000;
inline constexpr uint32_t VCR_ALERT_ENDED_BUTTONS = 0x3B57'0000;
// The panel's registered callbacks (file-relative far addresses).
inline constexpr uint32_t CB_PANEL_0000 = 0x5EA5'0000, CB_PANEL_0020 = 0x5EA5'0020, CB_PANEL_SLIDER = 0x5EA5'002A,
                          CB_PANEL_CLICK1 = 0x5EA5'005C, CB_PANEL_CLICK2 = 0x5EA5'0079,
                          CB_PANEL_CLICK3 = 0x5EA5'009B, CB_PANEL_TIME = 0x5EA5'0123, CB_PANEL_LAMP = 0x5EA5'017F,
                          CB_PANEL_FRAME = 0x5EA5'047A, CB_PANEL_TITLE = 0x5EA5'07DF,
                          CB_PANEL_CLICK4 = 0x5EA5'0839;

// The debug line of a queued event (VRNH_VCR_EVDBG set).
inline constexpr char VCR_EVDBG_LINE[] = "[vcr] event %02X key %02X esc %u\n";

// ---- Modes (vcr_ui.cpp) -----------------------------------------------------------
// Runs the player from mode `mode`: 0 when the pilot leaves (mode 9), 1 to
// fly on from the current frame (mode 10).
int16_t vcr_ui(int16_t mode);
int16_t vcr_mode();
// Each returns the next mode.
int16_t vcr_mode_play(int16_t paced);
int16_t vcr_mode_ff();
int16_t vcr_mode_ff_blank();
int16_t vcr_mode_paused();
int16_t vcr_mode_end();
int16_t vcr_mode_seek();
int16_t vcr_mode_fullscreen();
// 4DE8h = play; 8.
int16_t vcr_fullscreen(int16_t play);
// Eject: 0 when the pilot kept the tape (nothing happens), else 9 (the
// read tape closed unless the changes were saved over it).
int16_t vcr_eject();
// Rewind after asking to save changes: 0 when cancelled, else 4.
int16_t vcr_rewind_prompt();
// The recorder's sounds idled while a tape plays (the quit prompt).
void vcr_sound_idle();

// ---- The panel (vcr_panel.cpp) ------------------------------------------------------
void vcr_panel_show();
void vcr_panel_hide();
void vcr_panel_region();
void vcr_panel_region0();
// The panel poll (see the file comment); called from the simulation step,
// the banner and the scene drawing.
void vcr_poll_panel();
void vcr_panel_poll_on();
void vcr_panel_poll_off();
void vcr_panel_force();
void vcr_panel_first();
void vcr_panel_reset_snap();
// The items of the list (near, zero-terminated): the controllable items'
// bits cleared, the listed items' set; items whose enabled state changed
// are marked for redraw; the next poll is forced.
void panel_disable(uint16_t list, uint16_t bits);
void panel_set_bits(uint16_t list, uint16_t bits, int16_t set);
void panel_stub(uint16_t list, uint16_t bits, int16_t set);
int16_t panel_item_enabled(int16_t item);
void panel_item_dirty(int16_t item);
void panel_slider_enable(int16_t on);
// Seek slider, clock and lamp brought up to date; 1 when any was marked.
int16_t panel_update();
void panel_view_labels();
void panel_end_label(int16_t ended);
void panel_view_name();
void panel_set_title(uint16_t name);
void panel_init_lamp();
// The clock's value now (seconds).
int32_t panel_time();
// The clock text at KV_CLOCK_TEXT for t seconds.
void hms(int32_t t);
void put_2digits(uint16_t at, int16_t value);
// The lamp's blink phase stepped when its timer expired; 1 when it changed.
int16_t blink_timer();
void view_name_cpy(uint16_t dest, far_ptr text, uint16_t room);
void view_name_cat(uint16_t dest, far_ptr text, uint16_t room);
// The item of the panel (far).
far_ptr panel_item(int16_t item);

// Drawing and click callbacks of the panel's items.
int16_t panel_cb_0000();
int16_t panel_cb_0020();
int16_t panel_cb_slider();
int16_t panel_cb_click1();
int16_t panel_cb_click2();
int16_t panel_cb_click3();
int16_t panel_cb_click4();
int16_t panel_draw_time();
int16_t panel_draw_lamp();
int16_t panel_draw_frame();
int16_t panel_draw_title();

// ---- The event queue (vcr_queue.cpp) -----------------------------------------------
// q is the near offset of a queue header; the element at `from`/`to`.
int16_t q_push(uint16_t q, uint16_t from);
int16_t q_pop(uint16_t q, uint16_t to);
int16_t q_peek(uint16_t q, uint16_t to);
int16_t q_full(uint16_t q);
uint16_t q_slot(uint16_t q, uint8_t index);
uint8_t q_dec_wrap(uint16_t q, uint8_t index);

// ---- Seeking (vcr_seek.cpp) ---------------------------------------------------------
// The target from the seek slider; when it lies beyond the frames played,
// distance, steps, distance / 40 and the target text are set up. 1 then,
// else 0.
int16_t vcr_seek_setup();
// The bar's lit cells: (d + d / 40 - steps) x 20 / d, within 0..20.
int16_t seek_progress();
void seek_draw_bar(int16_t cells);
