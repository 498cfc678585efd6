// The autopilot and its time skip: whether the autopilot may fly
// (`autopilot_check`), its messages, and the skip itself (`autopilot_jump`),
// which moves every flight and ship group forward in steps until the
// player's flight arrives, meets the enemy or runs short of fuel; with the
// geometry (segment against circle, bisection, points along a segment) and
// the movers of planes and ships it uses. Every routine works in place on
// the flight program's records; the skip keeps no state of its own beyond
// the four variables below, which return to 0 when it ends.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Variables (flight program data segment) ----------------------------------
inline constexpr uint16_t KV_SKIP_TO_MAP = 0x3EFE;  // u8: this skip flies to the map target
inline constexpr uint16_t KV_SKIP_TASK0 = 0x3EFF;   // u8: the player's flight's next task was 0 (follow)
inline constexpr uint16_t KV_SKIP_STEP = 0x3F02;    // i16: frames of the current step, 0 outside a skip
inline constexpr uint16_t KV_SKIP_PHASE = 0x3F04;   // u8: 0 outside, 1 friendly flights move, 2 enemy flights
inline constexpr uint16_t KV_AP_FLIGHT_LIST2 = 0x474F;  // u16: the second flight pointer list
inline constexpr uint16_t KV_AP_FLIGHT_LIST2_COUNT = 0x4763;  // i16
inline constexpr uint16_t KV_AP_MISSION_TYPE = 0x477C;  // u8
inline constexpr uint16_t KV_AP_SPEED_FACTOR = 0x3F22;  // i16: speed to distance (70)
inline constexpr uint16_t KV_AP_FUEL_REALISM = 0x42CE;  // u8: realism option 6, fuel
inline constexpr uint16_t KV_AP_SKY_FLAGS = 0x3FEF;     // u8: bit 3 cleared after a skip
inline constexpr uint16_t KV_AP_FLIGHT_ANGLES = 0x3716; // u16: near pointer of the angles3 flown to waypoints
// Brain states (descriptor offsets) the skip tests.
inline constexpr uint16_t KV_AP_STATE_FLY = 0x0458;      // the player's plane must be in it
inline constexpr uint16_t KV_AP_STATE_CV_TAKEOFF = 0x03CC;
inline constexpr uint16_t KV_AP_STATE_PARKED = 0x03F4;
// Texts of the program's data used by offset.
inline constexpr uint16_t KV_AP_TEXT_NO_WAYPOINT = 0x0138;
inline constexpr uint16_t KV_AP_TEXT_SEPARATOR = 0x0146;

// ---- Object and flight bits ------------------------------------------------------
inline constexpr uint8_t AP28_STOPPED = 0x02;     // +28: stopped for this skip
inline constexpr uint8_t AP28_UNSTOPPABLE = 0x04; // +28: a stopped partner does not stop it
inline constexpr uint8_t AP29_DONE = 0x02;        // +29: objective done
inline constexpr uint8_t AP29_STRAGGLER = 0x08;   // +29: out of formation
inline constexpr uint8_t AP29_AFTER_SKIP = 0x10;  // +29: set after the skip (airborne planes)
inline constexpr uint8_t AP31_CLUSTER = 0x02;     // +31: in the player's ship cluster
inline constexpr uint8_t AP31_WORK = 0x04;        // +31: cluster work mark
inline constexpr uint8_t AP31_CHARGE = 0x08;      // +31: a charge in danger
inline constexpr uint8_t AP86_SKIPPING = 0x04;    // planes +86: during a skip
inline constexpr uint8_t AP186_BIT4 = 0x10;       // planes +186: cleared after the skip
inline constexpr uint8_t APF58_STOPPED = 0x40;    // flight +58: stopped for this skip
inline constexpr uint16_t AP_PLANE_FLAGS86 = 86;
inline constexpr uint16_t AP_PLANE_POWER1 = 164;
inline constexpr uint16_t AP_PLANE_POWER2 = 166;
inline constexpr uint16_t AP_FLT_FORM_ENTRY = 40;  // 6-byte offset in the flight's formation table

// ---- Step buffer: one entry a plane, in plane-list order -------------------------------
inline constexpr uint16_t APB_POS = 0;     // lvec
inline constexpr uint16_t APB_POWER1 = 12; // i16
inline constexpr uint16_t APB_POWER2 = 14; // i16
inline constexpr uint16_t APB_SIZE = 16;
static_assert(APB_POWER2 + 2 == APB_SIZE);

// ---- Distances ----------------------------------------------------------------------
inline constexpr int32_t AP_ENGAGE = 26000 - 3000;
inline constexpr int32_t AP_NO_DISTANCE = 10000000;
inline constexpr int32_t AP_NONE_NEAR = 1000000000;
inline constexpr int32_t AP_HELD_RADIUS = 19500;
inline constexpr int32_t AP_FUEL_RESERVE = 40000;

// Reasons of autopilot_check.
enum : int16_t {
  AP_OK = 0,
  AP_DUEL = 1,
  AP_FRIENDS = 2,
  AP_LOW = 3,
  AP_FUEL = 4,
  AP_ENEMY = 5,
  AP_FRIEND_NEAR = 6,
  AP_TROUBLE = 7,
  AP_NO_WAYPOINT = 8,
};

// String pool group 1 entries.
inline constexpr int16_t AP_STR_GROUP = 1;
inline constexpr int16_t AP_STR_REFUSED = 39;
inline constexpr int16_t AP_STR_DISENGAGED = 40;  // also 40 + reason: the reason's text
inline constexpr int16_t AP_STR_ARRIVED = 50;
inline constexpr int16_t AP_STR_TO_MAP = 51;

// ---- The autopilot ---------------------------------------------------------------------
void autopilot_init();
int16_t autopilot_check();
void autopilot_msg(int16_t reason, int16_t engaged);
void autopilot_announce();
// Shows field n of the player's flight's waypoint message ("|"-separated),
// the no-waypoint text when there is no message, nothing when the field is
// missing.
void waypoint_text(int16_t n);
// The start of field n of the text at `text`, 0 when missing.
uint16_t field(uint16_t text, int16_t n);
void autopilot_jump();
int16_t dogfight_mission();
// Near pointer of the destination's lvec, 0 for none.
uint16_t destination();
int16_t friends_in_danger();
void mark_charges();
int16_t charge_in_danger(uint16_t plane);
int16_t dest_is_target(uint16_t point);

// ---- Geometry (near lvec pointers) ----------------------------------------------------------
// Where the segment a-b meets the circle of `radius` round centre: out, or
// 0 for no point.
uint16_t segment_circle(uint16_t out, uint16_t centre, int32_t radius, uint16_t a, uint16_t b);
// The crossing of the circle between a and b by bisection: out.
uint16_t bisect_radius(uint16_t out, uint16_t centre, int32_t radius, uint16_t a, uint16_t b);
// out = the point d along a to b and the rest of the distance, or b and 0.
int32_t advance_point(uint16_t out, uint16_t a, uint16_t b, int32_t d);
uint16_t approach_hit(uint16_t out, uint16_t plane, uint16_t end, int32_t radius, int16_t all_objects);
int32_t engage_scan(int32_t d);
void stop_flight(uint16_t plane);
int16_t limit_time(uint16_t frames_at, uint16_t distance_at, int32_t distance, int16_t speed);
void mark_cluster(uint16_t position, uint16_t list, int16_t count, int16_t bit, int32_t distance);
uint16_t kv_nearest_enemy_496a(uint16_t plane, uint16_t out);
uint16_t nearest(uint16_t out, uint16_t position, uint16_t list, int16_t n);

// ---- Movers -----------------------------------------------------------------------------
void jump_flights(int16_t phase, int16_t frames);
void jump_air_flight(uint16_t flight);
void jump_ship_group(uint16_t flight);
void fly_toward(uint16_t plane, uint16_t point, uint16_t angles);
void follow_leader(uint16_t plane, uint16_t flight, uint16_t covered, int32_t distance);
void place_object(uint16_t obj, uint16_t point);
void ship_advance(uint16_t ship, uint16_t point, uint16_t heading);
void regroup_members(uint16_t flight, int16_t near_only);
void regroup(uint16_t flight);
void regroup_player_flight();
void place_relative(uint16_t a, uint16_t b, uint16_t offset);
void burn_fuel(uint16_t plane, int32_t distance);
void save_positions(uint16_t buffer);
void finish_positions(uint16_t buffer);

// ---- Shared helpers of the autopilot's files ---------------------------------------------
namespace autopilot_detail {
uint16_t ap_leader_of(uint16_t flight);  // the first member that is not down, 0 none
uint16_t ap_member(uint16_t flight, int16_t i);
int16_t ap_members(uint16_t flight);
bool ap_bit(uint16_t obj, uint16_t byte, uint8_t mask);
void ap_set_bit(uint16_t obj, uint16_t byte, uint8_t mask, bool on);
bool ap_obj_stopped(uint16_t obj);
void ap_level(uint16_t obj, uint16_t heading);
void ap_copy_lvec(uint16_t dst, uint16_t src);
}  // namespace autopilot_detail
