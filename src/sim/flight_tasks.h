// The flight task states of computer pilots that are not fighting: the
// list of the flight program's 15 flight-state descriptors, the choice of
// a flight's next task, flying to and orbiting points, the task states
// themselves and the small queries on planes and flights they use. The
// parking and take-off states live in parking.h, the formation and escort
// states in formation_fly.h; all 16 routines are registered here.
#pragma once

#include <cstdint>

// ---- The flight-state descriptors (state_class, flight program data) -----------
inline constexpr uint16_t KV_STATE_PATH = 0x03B8;
inline constexpr uint16_t KV_STATE_CV_TAKEOFF = 0x03CC;
inline constexpr uint16_t KV_STATE_RW_TAKEOFF = 0x03E0;
inline constexpr uint16_t KV_STATE_PARK_CV = 0x03F4;
inline constexpr uint16_t KV_STATE_PARK_FIELD = 0x0408;
inline constexpr uint16_t KV_STATE_WAYPOINTS = 0x041C;
inline constexpr uint16_t KV_STATE_JOIN = 0x0430;
inline constexpr uint16_t KV_STATE_KEEP_FORM = 0x0444;
inline constexpr uint16_t KV_STATE_CLIMB_OUT = 0x0458;
inline constexpr uint16_t KV_STATE_ORBIT_HOME = 0x046C;
inline constexpr uint16_t KV_STATE_ORBIT_WP = 0x0480;
inline constexpr uint16_t KV_STATE_RETURN = 0x0494;
inline constexpr uint16_t KV_STATE_ESCORT_JOIN = 0x04A8;
inline constexpr uint16_t KV_STATE_ESCORT_FLY = 0x04BC;
inline constexpr uint16_t KV_STATE_GOTO_TARGET = 0x04D0;
// Near pointers to the 15 descriptors, handed to class_register_n.
inline constexpr uint16_t KV_FLIGHT_STATE_LIST = 0x04E4;
inline constexpr int16_t FLIGHT_STATE_COUNT = 15;
static_assert(KV_STATE_GOTO_TARGET + 20 == KV_FLIGHT_STATE_LIST);

// Scratch of `path`.
inline constexpr uint16_t PATH_POS = 0;          // lvec
inline constexpr uint16_t PATH_ANGLES = 12;      // pitch, roll, heading
inline constexpr uint16_t PATH_NEXT_STATE = 18;  // u16: 0 = next task or join
inline constexpr uint16_t PATH_SCRATCH = 20;
static_assert(PATH_NEXT_STATE + 2 == PATH_SCRATCH);
// Scratch of `goto_target`.
inline constexpr uint16_t GOTO_TARGET = 0;  // i16: the target object

// ---- Variables of the flight program ---------------------------------------------
inline constexpr uint16_t KV_ORBIT_POINT = 0x4014;  // lvec: orbit_point's result
inline constexpr uint16_t KV_TASK_TARGET = 0x402E;  // u16: the last next-task choice's target

// Task codes of flight_next_task.
inline constexpr int16_t TASK_ESCORT_JOIN = 0;
inline constexpr int16_t TASK_RETURN = 1;
inline constexpr int16_t TASK_ORBIT_HOME = 2;
inline constexpr int16_t TASK_WAYPOINTS = 3;
inline constexpr int16_t TASK_ORBIT_WP = 4;
inline constexpr int16_t TASK_ESCORT_FLY = 5;
inline constexpr int16_t TASK_PARKED = 6;
inline constexpr int16_t TASK_GOTO_TARGET = 7;
inline constexpr int16_t TASK_NONE = -1;

// Distances (ldist2 below these).
inline constexpr int32_t HOME_NEAR_DIST = 10000;
inline constexpr int32_t ESCORT_WP_NEAR_DIST = 5000;
inline constexpr int32_t TARGET_SEARCH_DIST = 45000;
inline constexpr int32_t TARGET_ENEMY_MARGIN = 9999;
// Orbits: radius and aim altitude.
inline constexpr int16_t ORBIT_AIM_TURN = 3000;
inline constexpr int32_t ORBIT_HOME_RADIUS = 8000;
inline constexpr int32_t ORBIT_WP_RADIUS = 10000;
inline constexpr int32_t ORBIT_TARGET_RADIUS = 8000;
inline constexpr int32_t ORBIT_ALT = 10000;
inline constexpr int32_t RETURN_ALT = 16000;

// ---- The routines the descriptors name (file-relative far addresses) -------------
inline constexpr uint16_t FLIGHT_CODE_SEG = 0x4EDF;
inline constexpr uint16_t ST_PATH_ACT_OFF = 0x0000;
inline constexpr uint16_t ST_RUNWAY_TAKEOFF_ACT_OFF = 0x0252;
inline constexpr uint16_t ST_CARRIER_TAKEOFF_ACT_OFF = 0x0370;
inline constexpr uint16_t ST_PARKED_CARRIER_ACT_OFF = 0x06FC;
inline constexpr uint16_t ST_PARKED_AIRFIELD_ACT_OFF = 0x0870;
inline constexpr uint16_t ST_ACT_FLY_OFF = 0x11F8;
inline constexpr uint16_t ST_WAYPOINTS_STEER_OFF = 0x120A;
inline constexpr uint16_t ST_JOIN_STEER_OFF = 0x12FA;
inline constexpr uint16_t ST_KEEP_FORMATION_STEER_OFF = 0x135A;
inline constexpr uint16_t ST_ORBIT_HOME_STEER_OFF = 0x13BD;
inline constexpr uint16_t ST_GOTO_TARGET_STEER_OFF = 0x1413;
inline constexpr uint16_t ST_ORBIT_WAYPOINT_STEER_OFF = 0x1463;
inline constexpr uint16_t ST_RETURN_STEER_OFF = 0x14A6;
inline constexpr uint16_t ST_ESCORT_JOIN_STEER_OFF = 0x153E;
inline constexpr uint16_t ST_ESCORT_FLY_STEER_OFF = 0x15DA;
inline constexpr uint16_t ST_THINK_COMBAT_OFF = 0x16EA;
// Registers the 16 routines above for the flight program (done once, by a
// static initialiser); returns how many it registered.
int ai_flight_codeptrs();

// class_register_n over the 15 flight-state descriptors.
void flight_states_register();

// ---- Task choice -------------------------------------------------------------------
// The next task code of the plane's flight (TASK_*); sets KV_TASK_TARGET.
// With `flag` set a kind-5 flight that holds the player's plane keeps to
// its waypoints.
int16_t flight_next_task(uint16_t plane, int16_t flag);
// The state of the next task entered (goto_target with its target); codes
// without a state leave the state as it is.
void st_next_task(uint16_t plane);
// The flight's leader takes its next task, the others join.
void ai_leave_combat(uint16_t plane);
// The nearest entry of the flight's cover list from the plane, the walk
// stopping at the first candidate nearer than `limit` (0: no limit); its
// ldist2 distance (7FFFFFFFh when none) to the i32 at `out`. 0 when none.
uint16_t find_ground_target(uint16_t plane, int32_t limit, uint16_t out);
// 1 when every member is down (cached in flight +58 bit 1).
int16_t flight_all_down(uint16_t flight);

// ---- Flying to points ----------------------------------------------------------------
// Steers toward the point at full power; bits 1 heading error, 2 pitch
// within the open tolerances, 4 ldist3 below `distance`.
int16_t fly_to_point(uint16_t plane, uint16_t point, int16_t heading_tol, int16_t pitch_tol, int32_t distance);
int16_t fly_to_point_w(uint16_t plane, uint16_t point, int16_t heading_tol, int16_t pitch_tol, int32_t distance);
// KV_ORBIT_POINT: the next aim point on the circle of `radius` around
// centre, 3000 ahead of the plane's bearing in the sense it already turns.
uint16_t orbit_point(uint16_t plane, uint16_t centre, int32_t radius);

// ---- Task states ------------------------------------------------------------------------
// Enters `path` with the position (lvec at `pos`), the angles (3 x i16
// at `angles`) and the state that follows (0: the next task for the
// flight's leader, join for the others).
void path_enter(uint16_t plane, uint16_t pos, uint16_t angles, uint16_t next_state);
int16_t st_path_act(uint16_t plane);
int16_t st_act_fly(uint16_t plane);
int16_t st_waypoints_steer(uint16_t plane);
int16_t st_orbit_home_steer(uint16_t plane);
int16_t st_orbit_waypoint_steer(uint16_t plane);
int16_t st_goto_target_steer(uint16_t plane);
int16_t st_return_steer(uint16_t plane);
int16_t st_think_combat(uint16_t plane);

// ---- Queries ----------------------------------------------------------------------------
// Nonzero when the plane is down (+26 bit 0 or 6) or gone (+27 bit 1).
int16_t plane_gone(uint16_t plane);
// The flight's first member that is not down, or 0.
uint16_t first_alive_of(uint16_t flight);
// 2 within 10000 of the flight's home, else 1.
int16_t near_home(uint16_t plane);
// The live pure fighters of `side` among the planes, as a 0-terminated
// list of i16 at `list`; returns their count.
int16_t pure_fighters_of_side(uint16_t list, int16_t side);
