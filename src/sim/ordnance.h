// The ordnance pool of the flight program: the 50-byte items of
// everything fired, dropped or burst in the air, the table of ordnance
// classes through which each item is stepped and drawn, the queue of
// damage events through which hits reach the damage model, the list of
// items retired during a step, and the weapon camera's links to the
// weapon it follows. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- ordnance_item (50 bytes, far storage of the pool) -----------------------
inline constexpr uint16_t ORD_FLAGS = 0;      // u16: bit 13 draw as a plain shape; other bits the class's
inline constexpr uint16_t ORD_SHAPE = 2;      // i16: shape id
inline constexpr uint16_t ORD_POS = 4;        // lvec
inline constexpr uint16_t ORD_X = 4;          // i32
inline constexpr uint16_t ORD_Y = 8;          // i32
inline constexpr uint16_t ORD_ALT = 12;       // i32
inline constexpr uint16_t ORD_ANGLES = 16;    // angles3
inline constexpr uint16_t ORD_PITCH = 16;     // i16
inline constexpr uint16_t ORD_ROLL = 18;      // i16
inline constexpr uint16_t ORD_HEADING = 20;   // i16
inline constexpr uint16_t ORD_OWNER = 22;     // u16: near pointer of the firing object, 0 none
inline constexpr uint16_t ORD_CLASS = 24;     // u16: class word
inline constexpr uint16_t ORD_EVICT = 26;     // u16: low byte the eviction priority
inline constexpr uint16_t ORD_OWN = 28;       // 22 bytes: the class's own fields
inline constexpr uint16_t ORD_SIZE = 50;
static_assert(ORD_OWN + 22 == ORD_SIZE);
static_assert(ORD_EVICT + 2 == ORD_OWN);

inline constexpr uint16_t ORD_FLAG_PLAIN = 0x2000;        // flags: drawn as a plain shape
inline constexpr uint16_t ORD_CLASS_NUM_MASK = 0x000F;    // class word: the class number
inline constexpr uint16_t ORD_CLASS_TYPE_MASK = 0x03F0;   // class word: the type (row of the class's table)
inline constexpr uint16_t ORD_CLASS_TYPE_SHIFT = 4;
inline constexpr uint16_t ORD_CLASS_SKIP_FIRST = 0x2000;  // class word: bombs and torpedoes skip the first update
inline constexpr uint16_t ORD_CLASS_FOLLOWED = 0x8000;    // class word: the weapon camera follows the item
inline constexpr uint16_t ORD_PRIORITIES = 16;            // eviction priorities 0..15

// ---- damage_event (8 bytes) --------------------------------------------------
inline constexpr uint16_t DMG_ITEM = 0;     // far: the ordnance item, 0 none (a collision)
inline constexpr uint16_t DMG_OBJECT = 4;   // u16: near pointer of the object damaged
inline constexpr uint16_t DMG_AMOUNT = 6;   // i16
inline constexpr uint16_t DMG_EVENT_SIZE = 8;
static_assert(DMG_AMOUNT + 2 == DMG_EVENT_SIZE);

// ---- The pool, the classes and the queues (data segment) ---------------------
inline constexpr uint16_t KV_ORD_POOL = 0x00E6;           // u16: far pool handle
inline constexpr uint16_t KV_DMG_EVENTS = 0x00E8;         // u16: near array of damage events (mission arena)
inline constexpr uint16_t KV_DMG_USED = 0x00EA;           // i16: events used
inline constexpr uint16_t KV_DMG_CAPACITY = 0x3C68;       // i16: n + 2
inline constexpr uint16_t KV_ORD_REMOVALS = 0x00EC;       // u16: near list of far pointers, during ordnance_update
inline constexpr uint16_t KV_ORD_REMOVAL_COUNT = 0x00EE;  // i16
inline constexpr uint16_t KV_ORD_CLASS_COUNT = 0x3BE6;    // i16: class rows handed out
inline constexpr uint16_t KV_ORD_CLASS_DRAW = 0x3BE8;     // 16 far code pointers
inline constexpr uint16_t KV_ORD_CLASS_UPDATE = 0x3C28;   // 16 far code pointers
inline constexpr uint16_t ORD_CLASS_ROWS = 16;
static_assert(KV_ORD_CLASS_DRAW + 4 * ORD_CLASS_ROWS == KV_ORD_CLASS_UPDATE);
inline constexpr uint16_t ORD_POOL_EXTRA = 2;             // the pool and the queue hold n + 2
inline constexpr uint16_t ORD_MISSION_N = 40;             // the n the shell passes
inline constexpr uint16_t ORD_REMOVAL_ROOM = 301;         // far pointers in the removal list
inline constexpr uint16_t ORD_REMOVAL_BYTES = 1204;
static_assert(ORD_REMOVAL_ROOM * 4 == ORD_REMOVAL_BYTES);
inline constexpr uint16_t ORD_MAKE_ROOM_MARKS = 300;      // items ordnance_make_room marks at most

// The class numbers, each kept in its kind's own word (registration order
// at program start: bullets, bombs, torpedoes, rockets, flak bursts; the
// bullets' word is with the bullet class).
inline constexpr uint16_t KV_BOMB_CLASS = 0x1344;    // u16
inline constexpr uint16_t KV_TORP_CLASS = 0x19EC;    // u16
inline constexpr uint16_t KV_ROCKET_CLASS = 0x193A;  // u16
inline constexpr uint16_t KV_FLAK_CLASS = 0x54B5;    // u8

// ---- Time and the weapon camera's links ---------------------------------------
inline constexpr uint16_t KV_SIM_TIME = 0x4086;           // u32: advances by the frame step every step
inline constexpr uint16_t KV_WCAM_LAST_WEAPON = 0x00F0;   // far: the last weapon the player released
inline constexpr uint16_t KV_WCAM_RELEASE_TIME = 0x00F4;  // u32: its release time
inline constexpr uint16_t KV_WCAM_FOLLOWED = 0x3C6A;      // far: the item the weapon camera follows
inline constexpr uint16_t KV_WCAM_HEAD = 0x3C6E;          // the camera's copy of the followed item's head
inline constexpr uint16_t KV_WCAM_POS = 0x3C72;           // lvec: its position
inline constexpr uint16_t KV_WEAPON_VIEW_REC = 0x3C90;    // u16: near pointer of the weapon view record
inline constexpr uint16_t WVIEW_ENDED = 6;                // u8: the followed weapon has ended
inline constexpr uint16_t WVIEW_LEAVE_TIME = 8;           // u32: when the view leaves the weapon
inline constexpr uint16_t KV_VIEW_CHANGE = 0x3CB0;        // u32: view-change flags
inline constexpr uint16_t KV_VIEW_CHANGE_NEXT = 0x3CB4;   // u32
inline constexpr uint32_t VIEW_CHANGE_WEAPON_ENDED = 0x0002;
inline constexpr uint32_t VIEW_CHANGE_LEAVE_WEAPON = 0x0004;
inline constexpr uint16_t KV_WCAM_ENDED_BYTE = 0x1AFE;    // u8: read by the view update
inline constexpr uint32_t WCAM_RETURN_DELAY = 8000;       // simulation time from a weapon's end to the return

// Mission start: the pool of n + 2 items (handle to 00E6h), the event
// array of n + 2 from the mission arena, the counts to 0 (the class count
// too: the rows keep their contents), the capacity n + 2, the release
// time 0.
void weapons_init(uint16_t n);
// Mission end: destroys the pool and zeroes the handle, the event array,
// the counts and the capacity.
void weapons_free();
// Writes the two far code pointers into the next class row and returns
// its number. A row past the 16th stops the game.
uint16_t weapon_class_register(far_ptr update, far_ptr draw);
// One simulation step of every item: the previous step's damage events
// drained, every class's update, the weapon camera kept current, the
// retired items freed.
void ordnance_update();
// Appends an item to the removal list of the running ordnance_update; it
// is freed once every update has run.
void ordnance_retire(far_ptr item);
// Frees items by eviction priority until n elements are free (or nothing
// more may go).
void ordnance_make_room(int16_t n);
// The near pointer of the next free damage event (counted used), or 0
// when all are in use.
uint16_t dmg_event_alloc();
// ordnance_draw(far item) is declared with the scene's outside routines
// (world/scene_outside.h).

// A class's routines, reached through the code-pointer registry:
// update(far item), once per step; draw(far item), whose nonzero low byte
// asks for the item to be drawn as a plain shape.
