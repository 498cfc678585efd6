// Spotting and elements: what computer pilots have seen, the elements
// (close groups of up to four live planes of one flight) that look around
// together, and the small queries on a flight's lead. The element records
// live in a far block; everything else in the flight program's data
// segment. Planes and flights are near offsets. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- element_rec (16 bytes) -----------------------------------------------------
inline constexpr uint16_t ELEM_IN_USE = 0;   // u8: 1 in use, 0 free
inline constexpr uint16_t ELEM_COUNT = 1;    // u8: members
inline constexpr uint16_t ELEM_MEMBERS = 2;  // 4 x i16, in the order they joined
inline constexpr uint16_t ELEM_LOOK1 = 10;   // i16: front look countdown
inline constexpr uint16_t ELEM_LOOK2 = 12;   // i16: side look countdown
inline constexpr uint16_t ELEM_LOOK3 = 14;   // i16: rear look countdown
inline constexpr uint16_t ELEM_SIZE = 16;
static_assert(ELEM_LOOK3 + 2 == ELEM_SIZE);
inline constexpr int16_t ELEM_MAX_MEMBERS = 4;

// ---- Variables (flight program data segment) ---------------------------------------
inline constexpr uint16_t KV_LOOK_HEADING = 0x47DC;      // i16: heading of the looking element's first member
inline constexpr uint16_t KV_LOOKING_ELEMENT = 0x47DE;   // u16: near copy of the looking element
inline constexpr uint16_t KV_ELEMENT_COUNT = 0x47E0;     // i16: records in the block
inline constexpr uint16_t KV_ELEMENTS = 0x47E2;          // far: the records
inline constexpr uint16_t KV_REBUILD_COUNTDOWN = 0x47E6; // i16: frame-step units to the next flight rebuild
inline constexpr uint16_t KV_REBUILD_NEXT = 0x47E8;      // i16: plane flight rebuilt next
inline constexpr uint16_t KV_SPOTTING_STARTED = 0x47EA;  // i16: 0 until the mission's first pass
inline constexpr uint16_t KV_FORGET_NEXT = 0x47EC;       // i16: plane_list entry that forgets next
inline constexpr uint16_t KV_FORGET_TIME = 0x47EE;       // u32: sim time of the next forgetting step
inline constexpr uint16_t KV_ELEMENT_VARS_END = 0x47F2;  // elements_init zeroes 47E0h up to here
static_assert(KV_FORGET_TIME + 4 == KV_ELEMENT_VARS_END);
// Read here, kept by the world building: plane flights and ship groups
// (flight_order holds the ship groups first).
inline constexpr uint16_t KV_PLANE_FLIGHTS = 0x4763;     // i16
inline constexpr uint16_t KV_SHIP_GROUPS = 0x4765;       // i16
// i16 visibility factor by weather kind (1024: clear), image data.
inline constexpr uint16_t KV_VISIBILITY = 0x0858;

// Flight +58 bit 7: all live members form one element.
inline constexpr uint8_t FLT58_ONE_ELEMENT = 0x80;
// Plane +26 bits: 5 and 7 the pair roles, 6 down.
inline constexpr uint8_t ELEM26_PAIR5 = 0x20;
inline constexpr uint8_t ELEM26_DOWN = 0x40;
inline constexpr uint8_t ELEM26_PAIR7 = 0x80;
// Spotted sets (plane +195) have a bit for each of the first 48 planes.
inline constexpr int16_t SPOTTED_BITS = 48;

// Timing and distances of spotting.
inline constexpr int16_t LOOK_REARM = 7500;
inline constexpr int16_t LOOK2_SPREAD = 4500;
inline constexpr int16_t LOOK3_SPREAD = 9000;
inline constexpr int16_t REBUILD_PERIOD = 700;
inline constexpr uint32_t FORGET_STEP = 128;
inline constexpr int32_t FORGET_MARGIN = 12000;
inline constexpr int32_t ELEMENT_JOIN = 17999;
inline constexpr int16_t FLIGHT_ELEMENTS = 10;
inline constexpr int32_t CANDIDATE_RANGE = 49999;
inline constexpr int32_t CANDIDATE_MAX_ALT = 99999999;
inline constexpr int16_t CANDIDATES = 48;
inline constexpr uint32_t SEEN_AT_ONCE = 2999;
inline constexpr int32_t REPORT_RANGE = 9999;
// Radio group 5 sighting messages.
inline constexpr int16_t MSG_SIGHT_ENEMY = 1;
inline constexpr int16_t MSG_SIGHT_CLASS3 = 2;
inline constexpr int16_t MSG_SIGHT_OTHER = 3;

// ---- The radio message record (24 bytes) -----------------------------------------
inline constexpr uint16_t RMSG_BEARING = 0;    // i16: relative to the player's heading
inline constexpr uint16_t RMSG_ALT_DIFF = 2;   // i32: reported minus the player's
inline constexpr uint16_t RMSG_ALT = 6;        // i32
inline constexpr uint16_t RMSG_TYPE = 10;      // i16
inline constexpr uint16_t RMSG_COUNT = 12;     // u8
inline constexpr uint16_t RMSG_ZERO13 = 13;    // u8
inline constexpr uint16_t RMSG_ZERO14 = 14;    // i32
inline constexpr uint16_t RMSG_DIST = 18;      // i32
inline constexpr uint16_t RMSG_SPEAKER = 22;   // i16
inline constexpr uint16_t RMSG_REC_SIZE = 24;
static_assert(RMSG_SPEAKER + 2 == RMSG_REC_SIZE);

// ---- Routines ------------------------------------------------------------------------

// Mission start: the variables zeroed, one record per plane, the block
// allocated. Mission end: the block freed.
void elements_init();
void elements_free();
// One spotting pass; the record count.
int16_t spotting_update();
// elements_clear then elements_build.
void elements_rebuild(uint16_t flight, int16_t reassign);
// Frees the records among the first plane-count whose first member is of
// the flight.
void elements_clear(uint16_t flight);
// Groups the flight's live members into elements, lets every member see
// the others and sets the pair roles.
void elements_build(uint16_t flight, int16_t reassign);
// The centre of the element's members into the near lvec out.
void element_centre(uint16_t out, far_ptr element);
// The looking element (KV_LOOKING_ELEMENT) sees the element whose near
// copy is given; quiet: no radio reports.
void element_mark_seen(uint16_t element, int16_t quiet);
// The rear watchers of n members (near list) into out (zeroed by the
// caller); their count, FFFFh when the second of two is the player.
int16_t rear_watchers(uint16_t out, uint16_t members, int16_t n);
// The plane's spotted set as a list: enemies from the front, the others
// from the back; the number of enemies (the others' into the near i16
// friends when it is not 0).
int16_t spotted_split(uint16_t out, uint16_t plane, uint16_t friends);
// Index of the flight's first member at or after start that is alive and
// not down, -1 when none.
int16_t first_alive(uint16_t flight, int16_t start);
void spotting_nop();
void swb_elements_unused();

// The plane's bit in a spotted set, its test and the flight queries.
int16_t spotted_has(uint16_t plane, uint16_t other);
void spotted_add(uint16_t plane, uint16_t other);

// The flight's first member in list order that is alive and lacks +26
// bit 6, or 0.
uint16_t flight_leader(uint16_t flight);
// Nonzero when the plane is its flight's leader (0 when there is none).
int16_t plane_in_formation(uint16_t plane);

// Clears the flight's elements and builds them again; reassign nonzero
// gives the members their pair roles again.
void elements_rebuild(uint16_t flight, int16_t reassign);
// The plane's spotted set in plane_list order: enemies fill the near list
// out from the front, the others from the back; returns the enemies'
// number and writes the others' number through friends when not 0.
int16_t spotted_split(uint16_t out, uint16_t plane, uint16_t friends);
