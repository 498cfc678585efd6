// Torpedoes of the flight program: the per-type table, the torpedo class
// of the ordnance pool, the drop from a plane with its check, the fall,
// the run in the water with its arming distance and hits, and the
// drawing with the wake. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

// The torpedo type table (arena pointer); the class number is
// ordnance.h's KV_TORP_CLASS.
inline constexpr uint16_t KV_TORP_TABLE = 0x19EA;
// The torpedo table's name given by the flight program's start-up.
inline constexpr uint16_t KV_TORPS_NAME = 0x0391;
// Set for the mission's messages: the player's torpedo was a dud, and a
// torpedo was lost to a bad drop or to land.
inline constexpr uint16_t KV_TORP_DUD = 0x57E5;      // u8
inline constexpr uint16_t KV_TORP_BAD_DROP = 0x57E6;  // u8

// torp_rec, 18 bytes.
inline constexpr uint16_t TORP_SHAPE = 0;
inline constexpr uint16_t TORP_EVICT = 2;
inline constexpr uint16_t TORP_WEIGHT = 4;
inline constexpr uint16_t TORP_DAMAGE = 6;
inline constexpr uint16_t TORP_DROP_SPEED = 8;
inline constexpr uint16_t TORP_DROP_ALT = 10;
inline constexpr uint16_t TORP_RUN_SPEED = 12;
inline constexpr uint16_t TORP_ARM_DIST = 14;
inline constexpr uint16_t TORP_RUN_TIME = 16;
inline constexpr uint16_t TORP_REC_SIZE = 18;
static_assert(TORP_RUN_TIME + 2 == TORP_REC_SIZE);
// A table holds the types of both sides (side 0 carries type 1).
inline constexpr uint16_t TORP_TYPES_MIN = 2;
inline constexpr int16_t TORP_SHAPE_OFFSET = 5;

// Torpedo descriptor (8 bytes, built by the release routine).
inline constexpr uint16_t TDESC_PLANE = 0;   // i16
inline constexpr uint16_t TDESC_TYPE = 2;    // i16
inline constexpr uint16_t TDESC_EXTRA = 4;   // i16: not used here
inline constexpr uint16_t TDESC_SPEED = 6;   // i16: the plane's forward speed per frame
inline constexpr uint16_t TDESC_SIZE = 8;
static_assert(TDESC_SPEED + 2 == TDESC_SIZE);

// Torpedo item fields past the ordnance item's head.
inline constexpr uint16_t TRP_VEL = 28;      // svec: velocity per nominal frame while falling
inline constexpr uint16_t TRP_GRAVITY = 34;  // i16
inline constexpr uint16_t TRP_BUDGET = 36;   // u16: running-time budget, counted down to 0
inline constexpr uint16_t TRP_SPEED = 38;    // i16: the plane's forward speed at the drop
inline constexpr uint16_t TRP_DIR_X = 40;    // i16: heading direction x 256
inline constexpr uint16_t TRP_DIR_Y = 42;    // i16
inline constexpr uint16_t TRP_RUN = 44;      // i32: distance run in the water
inline constexpr uint16_t TRP_PLAIN = 48;    // u8: low byte of the table's shape word
inline constexpr uint16_t TRP_WAKE = 49;     // u8: wake variant
inline constexpr uint16_t TRP_ITEM_FLAGS = 5;
inline constexpr uint16_t TRP_CLASS_BAD = 0x4000;  // class word: a bad drop, later armed
inline constexpr int16_t TRP_GRAVITY_START = 13;
inline constexpr int16_t TRP_GRAVITY_STEP = 13;
inline constexpr int16_t TRP_GRAVITY_MAX = 60;    // g grows while at most this
inline constexpr int32_t TRP_ALT_MIN = 2;         // altitude at the drop at least
inline constexpr int32_t TRP_WATER_ALT = 1;       // in the water at this altitude or below
inline constexpr int16_t TRP_DROP_VZ_MAX = 50;    // |z velocity| at a good drop at most
inline constexpr int16_t TRP_DROP_SPEED_DIV = 12;  // forward speed / 12 against the limit
inline constexpr int16_t TRP_BUDGET_STEP = 64;    // budget used per nominal frame
inline constexpr int16_t TRP_EXPLOSION_SIZE = 2000;
// Offsets from the fixed-shape base of the explosion and the splash.
inline constexpr int16_t TRP_EXPLOSION = 16;
inline constexpr int16_t TRP_SPLASH = 17;
inline constexpr int16_t TRP_DROP_OFFSET = -25;   // the release routine's altitude offset

// The class's routines in the flight program (file-relative).
inline constexpr uint32_t TORP_UPDATE_FN = 0x1BAA'026E;
inline constexpr uint32_t TORP_DRAW_FN = 0x1BAA'05F0;
// The assertion report of a missing torpedo table.
inline constexpr uint32_t TORPS_MODULE = 0x3C6D'0000;
inline constexpr uint16_t TORPS_LINE_OPEN = 89;

// The drawing record: a shape_instance whose state pointer names the
// record's byte +23, which holds the wake variant.
inline constexpr uint16_t TRP_DRAW_REC_SIZE = 24;
inline constexpr uint16_t TRP_DRAW_STATE = 23;

// What a torpedo calls of the ordnance pool, the hit tests and the impact
// effects: those routines by default; a test may put fakes in.
struct TorpCalls {
  void (*retire)(far_ptr item);
  uint16_t (*hits_object)(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out);
  uint16_t (*ship_under)(uint16_t point, uint16_t out);
  uint8_t (*ground_under)(far_ptr point);
  uint8_t (*splash_or_dust)(far_ptr pos, int16_t land_shape, int16_t water_shape);
  void (*explosion_spawn)(uint16_t pos, int16_t life, int16_t shape);
};
extern TorpCalls torp_calls;
void torp_calls_reset();

// The weight of one torpedo of the type that a plane of `side` carries
// (row 1 - side).
int16_t torp_speed_limit(int16_t side);
// Opens res_name(name, the kind text at 05E3h), reads the count and the
// records into the arena (pointer to 19EAh) and registers the torpedo
// class, its number to 19ECh. A missing file ends the game with the
// module's report; a table refused by torps_fault stops it.
void torps_load(uint16_t name);
// What the loader refuses in a torpedo table file of these bytes with
// room bytes left in the arena; nullptr when good.
const char* torps_fault(const std::vector<uint8_t>& file, uint32_t room);
// Places a torpedo: position the plane's +4, altitude_offset added to its
// altitude, angles its +16, descriptor the torpedo descriptor (all near).
// 1 when a torpedo was placed (a bad drop included), 0 when the pool had
// no element.
int16_t torp_drop(uint16_t position, int16_t altitude_offset, uint16_t angles, uint16_t descriptor);
// The class's update and draw routines (draw returns 0: drawn).
void torp_update(far_ptr item);
int16_t torp_draw(far_ptr item);
