// Rockets of the flight program: the rocket table (one 10-byte record is
// used), the rocket class of the ordnance pool, firing from a plane's
// stations, the rocket's flight and hits, and its drawing with the motor
// flame. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

// The rocket table (arena pointer); the class number is ordnance.h's
// KV_ROCKET_CLASS.
inline constexpr uint16_t KV_ROCKET_TABLE = 0x1938;   // u16
// The player's rocket counter in the cockpit.
inline constexpr uint16_t KV_ROCKET_COUNTER = 0x3FE6;  // i16
// The rocket table's name given by the flight program's start-up.
inline constexpr uint16_t KV_ROCKETS_NAME = 0x0397;

// rocket_rec (10 bytes).
inline constexpr uint16_t ROCKET_SHAPE = 0;    // i16: fixed-shape base + 11 + this
inline constexpr uint16_t ROCKET_EVICT = 2;    // u16
inline constexpr uint16_t ROCKET_DAMAGE = 4;   // i16
inline constexpr uint16_t ROCKET_TOP_SPEED = 6;  // i16: world units per nominal frame
inline constexpr uint16_t ROCKET_MOTOR = 8;    // i16: simulation-time units
inline constexpr uint16_t ROCKET_REC_SIZE = 10;
static_assert(ROCKET_MOTOR + 2 == ROCKET_REC_SIZE);
inline constexpr int16_t ROCKET_SHAPE_OFFSET = 11;

// Rocket descriptor (12 bytes, built by the release routine).
inline constexpr uint16_t RDESC_PLANE = 0;    // i16
inline constexpr uint16_t RDESC_EVICT = 2;    // i16: ORed into the eviction word
inline constexpr uint16_t RDESC_SPEED = 4;    // i16: the plane's forward speed per frame
inline constexpr uint16_t RDESC_MOUNT = 6;    // svec: the right-hand mount
inline constexpr uint16_t RDESC_SIZE = 12;
static_assert(RDESC_MOUNT + 6 == RDESC_SIZE);

// Rocket item fields past the ordnance item's head.
inline constexpr uint16_t RKT_DIR = 28;     // svec: unit direction x 16384
inline constexpr uint16_t RKT_SPEED = 34;   // i16: world units per nominal frame
inline constexpr uint16_t RKT_MOTOR = 36;   // i16: motor time left
inline constexpr uint16_t RKT_FLAME = 38;   // u8: flame variant 0/1
inline constexpr uint16_t RKT_ITEM_FLAGS = 5;
// The drawing record: a shape_instance whose state pointer names the
// record's byte +23, which holds the flame variant.
inline constexpr uint16_t RKT_DRAW_REC_SIZE = 24;
inline constexpr uint16_t RKT_DRAW_STATE = 23;
// Speed gained per nominal frame while below the top speed.
inline constexpr int16_t RKT_ACCEL = 100;
// Offsets from the fixed-shape base of the spark and the splashes.
inline constexpr int16_t RKT_SPARK = 28;
inline constexpr int16_t RKT_DUST = 19;
inline constexpr int16_t RKT_SPLASH = 18;
// Ground-object damage power of a rocket hit.
inline constexpr int16_t RKT_GROUND_POWER = 200;
// The most stations the 16-bit mask describes.
inline constexpr uint16_t RKT_STATIONS_MAX = 16;

// The class's routines in the flight program (file-relative).
inline constexpr uint32_t ROCKET_UPDATE_FN = 0x1A32'02F4;
inline constexpr uint32_t ROCKET_DRAW_FN = 0x1A32'0531;
// The assertion report of a missing rocket table.
inline constexpr uint32_t ROCKETS_MODULE = 0x3C67'0000;
inline constexpr uint16_t ROCKETS_LINE_OPEN = 78;

// What a rocket calls of the ordnance pool, the hit tests and the impact
// effects: those routines by default; a test may put fakes in.
struct RocketCalls {
  void (*retire)(far_ptr item);
  far_ptr (*hits_ground_object)(far_ptr new_pos, far_ptr old_pos);
  uint16_t (*hits_object)(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out);
  uint8_t (*ground_height_at)(uint16_t out, far_ptr point);
  void (*hit_spark)(uint16_t object, uint16_t point, int16_t shape);
  void (*splash_point)(uint16_t prev, far_ptr item_pos);
  uint8_t (*splash_or_dust)(far_ptr pos, int16_t land_shape, int16_t water_shape);
  void (*ground_object_damage)(uint16_t objref, int16_t damage, int16_t power, far_ptr item);
};
extern RocketCalls rocket_calls;
void rocket_calls_reset();

// Opens res_name(name, the kind text at 05E3h), reads the count and the
// records into the arena (pointer to 1938h) and registers the rocket
// class, its number to 193Ah. A missing file ends the game with the
// module's report; a table refused by rockets_fault stops it.
void rockets_load(uint16_t name);
// What the loader refuses in a rocket table file of these bytes with room
// bytes left in the arena; nullptr when good.
const char* rockets_fault(const std::vector<uint8_t>& file, uint32_t room);
// One rocket from a loaded station: stations the plane's +235 (near),
// position its +4, orient its orient_block (+32), descriptor the rocket
// descriptor (all near). 1 when a rocket left the plane, else 0.
int16_t rocket_fire(uint16_t stations, uint16_t position, uint16_t orient, uint16_t descriptor);
// The class's update and draw routines (draw returns 0: drawn).
void rocket_update(far_ptr item);
int16_t rocket_draw(far_ptr item);
