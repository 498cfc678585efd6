// The flight program's message lines: two full-width boxes, a top slot for
// messages of priority 3 or less and a bottom slot for higher priorities
// (radio calls use 5). A message replaces the one in its slot unless that
// one has a higher priority, stays for the program's display time, and is
// drawn into the back page and kept on both pages until it is erased, one
// slot per frame. Repeating warnings (advice, damage) are 10-byte records
// that show their message again at a fixed interval. All state lives in the
// flight program's data segment. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// msg_slot: 21 bytes; the top slot and the bottom slot.
inline constexpr uint16_t KV_MSG_TOP = 0x5B1A;
inline constexpr uint16_t KV_MSG_BOTTOM = 0x5B2F;
inline constexpr uint16_t MSG_TEXT = 0;    // far: the message (a copy in the ring)
inline constexpr uint16_t MSG_TEXT2 = 4;   // far: second text, 0 none (shown with ":")
inline constexpr uint16_t MSG_TIME = 8;    // i16: display time left, in frame-step units
inline constexpr uint16_t MSG_PRIO = 10;   // i16: 0 empty, -1 marked for erasing
inline constexpr uint16_t MSG_STATE = 12;  // u8: MSG_STATE_*
inline constexpr uint16_t MSG_X = 13;      // i16: the box on screen
inline constexpr uint16_t MSG_Y = 15;      // i16
inline constexpr uint16_t MSG_W = 17;      // i16
inline constexpr uint16_t MSG_H = 19;      // i16
inline constexpr uint16_t MSG_SLOT_SIZE = 21;
static_assert(MSG_H + 2 == MSG_SLOT_SIZE);
static_assert(KV_MSG_TOP + MSG_SLOT_SIZE == KV_MSG_BOTTOM);
inline constexpr uint8_t MSG_STATE_DRAWN = 0;
inline constexpr uint8_t MSG_STATE_NEW = 1;      // a new box
inline constexpr uint8_t MSG_STATE_REPLACE = 2;  // a box replacing a shown one
// Priorities above this go to the bottom slot.
inline constexpr int16_t MSG_TOP_MAX_PRIO = 3;
inline constexpr int16_t MSG_PRIO_ERASE = -1;

// The ring of message copies: four buffers of 150 bytes in the program's
// far data, used in turn.
inline constexpr uint32_t MSG_RING = 0x3C31'0015;  // file-relative far address
inline constexpr uint16_t MSG_RING_BYTES = 150;
inline constexpr int16_t MSG_RING_COUNT = 4;
inline constexpr uint16_t KV_MSG_RING_NEXT = 0x18D0;      // i16: 0-3
inline constexpr uint16_t KV_MSG_TIME = 0x18CC;           // i16: display time of every message
inline constexpr uint16_t KV_MSG_UNBOX_PENDING = 0x18CE;  // i16
// The rectangle of the last restore.
inline constexpr uint16_t KV_MSG_RESTORE_X = 0x51AA;  // i16
inline constexpr uint16_t KV_MSG_RESTORE_Y = 0x51AC;
inline constexpr uint16_t KV_MSG_RESTORE_W = 0x51AE;
inline constexpr uint16_t KV_MSG_RESTORE_H = 0x51B0;
inline constexpr uint16_t KV_MSG_FONT = 0x3F2E;  // i16: font slot of the boxes
// Read here, kept by others: the recorder panel (a modal screen) is up, the
// cockpit view is on, the simulation time.
inline constexpr uint16_t KV_MSG_MODAL_UP = 0x08D5;     // u8
inline constexpr uint16_t KV_MSG_COCKPIT_VIEW = 0x19F2; // i16
inline constexpr uint16_t KV_MSG_SIM_TIME = 0x4086;     // u32

// The box: full width, wrapped to this many pixels, its colours.
inline constexpr int16_t MSG_BOX_W = 320;
inline constexpr int16_t MSG_WRAP_W = 316;
inline constexpr int16_t MSG_SCREEN_H = 200;
inline constexpr int16_t MSG_TEXT_INSET = 4;
inline constexpr uint8_t MSG_FG_BOTTOM = 254;
inline constexpr uint8_t MSG_FG_PRIO3 = 207;
inline constexpr uint8_t MSG_FG_OTHER = 255;
inline constexpr uint8_t MSG_EDGE_TOP = 198;
inline constexpr uint8_t MSG_EDGE_BOTTOM = 201;
inline constexpr uint8_t MSG_EDGE_SIDE = 199;
inline constexpr uint8_t MSG_FILL = 200;
// A modal screen keeps the rows from here down: no restore there.
inline constexpr int16_t MSG_MODAL_ROW = 100;

// warning_rec: 10 bytes, kept by its owner.
inline constexpr uint16_t WARN_NEXT = 0;   // u32: next show time in simulation time
inline constexpr uint16_t WARN_GROUP = 4;  // i16: string group
inline constexpr uint16_t WARN_INDEX = 6;  // i16: string index
inline constexpr uint16_t WARN_PRIO = 8;   // i16
inline constexpr uint16_t WARN_REC_SIZE = 10;
static_assert(WARN_PRIO + 2 == WARN_REC_SIZE);
// A warning shows again after 100 nominal frames of simulation time.
inline constexpr uint32_t WARN_INTERVAL = 25600;

// Both slots empty (mission start).
void msg_init();
// Shows the far text (0: nothing) at priority, with the far second text (0
// none); dropped when the slot shows a higher priority. The text is copied
// (at most 149 bytes) into the next ring buffer.
void msg_show(far_ptr text, int16_t priority, far_ptr text2);
// Counts the display times down (once per simulation step); a slot whose
// time runs out is marked for erasing.
void msg_tick();
// Mark the top slot, or both, for erasing.
void msg_clear_top();
void msg_clear_all();
// Draws the boxes into the back page or keeps them there (once per drawn
// frame); mode 2 draws every box again.
void msg_draw(int16_t mode);
// Before drawing: the areas of replaced boxes and one erased slot are
// restored from the background page.
void msg_erase();
// Draws the box of the near slot.
void msg_box(uint16_t slot);
// Restores the area of the near slot (0: repeats the last restore) from the
// background page into the back page; 1 when a restore was made for a slot.
int16_t msg_unbox(uint16_t slot);
// The near warning record: first shown at the next tick.
void warn_init(uint16_t record, int16_t group, int16_t index, int16_t priority);
// Shows the record's message when its time has come, then again
// WARN_INTERVAL later.
void warn_tick(uint16_t record);
