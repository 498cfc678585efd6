// The flight program's object and flight records, as named offsets: the
// common header `world_object` of planes and ships, `plane_object` with
// its flight-model state `fm_state`, `ship_object`, `flight_rec`, the
// 12-byte `view_block`; and the world lists and counts of the data
// segment. Records live in the data segment, addressed by near offsets;
// fields are little-endian and unaligned.
#pragma once

#include <cstdint>

// ---- world_object ----------------------------------------------------------
inline constexpr uint16_t OBJ_CLASS = 0;        // u16: draw type in bits 0-4
inline constexpr uint16_t OBJ_SHAPE = 2;        // i16: shape id (the shape_instance begins here)
inline constexpr uint16_t OBJ_POS = 4;          // lvec: x, y, altitude (i32 each)
inline constexpr uint16_t OBJ_X = 4;            // i32
inline constexpr uint16_t OBJ_Y = 8;            // i32
inline constexpr uint16_t OBJ_ALT = 12;         // i32
inline constexpr uint16_t OBJ_ANGLES = 16;      // angles3
inline constexpr uint16_t OBJ_PITCH = 16;       // i16
inline constexpr uint16_t OBJ_ROLL = 18;        // i16
inline constexpr uint16_t OBJ_HEADING = 20;     // i16
inline constexpr uint16_t OBJ_BLOCK = 22;       // u16: the shape's state bytes (arena)
inline constexpr uint16_t OBJ_KIND = 24;        // u8: 0 plane, 1 ship
inline constexpr uint16_t OBJ_TYPE = 25;        // u8: aircraft or ship type
inline constexpr uint16_t OBJ_FLAGS26 = 26;     // u8
inline constexpr uint16_t OBJ_FLAGS27 = 27;     // u8
inline constexpr uint16_t OBJ_FLAGS28 = 28;     // u8
inline constexpr uint16_t OBJ_FLAGS29 = 29;     // u8
inline constexpr uint16_t OBJ_FLAGS30 = 30;     // u8
inline constexpr uint16_t OBJ_FLAGS31 = 31;     // u8
inline constexpr uint16_t OBJ_ORIENT = 32;      // u16: orient_block (42 bytes)
inline constexpr uint16_t OBJ_VIEW = 34;        // u16: view_block (12 bytes)
inline constexpr uint16_t OBJ_HITBOX = 36;      // u16: hit-box list of the type
inline constexpr uint16_t OBJ_SIDE = 38;        // u8
inline constexpr uint16_t OBJ_DMG_MODEL = 40;   // u16: damage_model of the type
inline constexpr uint16_t OBJ_DMG_STATE = 42;   // u16: damage_state of this object
inline constexpr uint16_t OBJ_ALERT = 44;       // i8: alert level (block +44..+51)
inline constexpr uint16_t OBJ_ALERT_COUNT = 45; // u8
inline constexpr uint16_t OBJ_LOCKOUT7 = 46;    // u8
inline constexpr uint16_t OBJ_LOCKOUT8 = 47;    // u8
inline constexpr uint16_t OBJ_LOCKOUT9 = 48;    // u8
inline constexpr uint16_t OBJ_ALERT_SPARE = 49; // u8
inline constexpr uint16_t OBJ_THREAT = 50;      // i16
inline constexpr uint16_t OBJ_FLIGHT = 52;      // u16: flight or ship group
inline constexpr uint16_t OBJ_PREV_POS = 54;    // lvec
inline constexpr uint16_t OBJ_BITS_LAST = 66;   // i32: state bits of the last frame
inline constexpr uint16_t OBJ_BITS_NOW = 70;    // i32: gathered during this frame
inline constexpr uint16_t OBJ_BRAIN = 74;       // brain_rec (14 bytes)
inline constexpr uint16_t OBJ_GUN_LIST = 94;    // u16
inline constexpr uint16_t OBJ_GUN_STATE = 96;   // u16
inline constexpr uint16_t OBJ_SIZE = 98;
static_assert(OBJ_GUN_STATE + 2 == OBJ_SIZE);

inline constexpr uint16_t OBJ_CLASS_CREATED = 0x8800;  // bits 15 and 11, set at creation
inline constexpr uint16_t OBJ_DRAW_TYPE_MASK = 0x001F;
inline constexpr uint16_t DRAW_PLANE = 3;
inline constexpr uint16_t DRAW_SHIP = 4;
inline constexpr uint8_t KIND_PLANE = 0;
inline constexpr uint8_t KIND_SHIP = 1;
inline constexpr uint8_t OBJ26_OUT = 0x01;       // out of the fight
inline constexpr uint8_t OBJ26_DROP_TANK = 0x04; // a drop tank is carried
inline constexpr uint8_t OBJ27_OUT = 0x01;       // out of the fight
inline constexpr uint8_t OBJ27_GUNS_JAM = 0x08;  // the player's guns can jam
inline constexpr uint8_t OBJ30_SCRIPT6 = 0x02;   // script ship record byte +6 set
inline constexpr uint8_t OBJ30_SCRIPT7 = 0x04;   // script ship record byte +7 set

// ---- fm_state (72 bytes at plane +100) ---------------------------------------
inline constexpr uint16_t FM_SHAPE = 0;          // u16: the plane's shape_instance
inline constexpr uint16_t FM_FMD = 2;            // u16: fmd_rec in use
inline constexpr uint16_t FM_MATRIX = 4;         // u16: object-to-world mat3
inline constexpr uint16_t FM_BODY_DISP = 6;      // 3 x i16 per nominal frame
inline constexpr uint16_t FM_WORLD_DISP = 12;    // 3 x i16 per nominal frame
inline constexpr uint16_t FM_ROLL_RATE = 18;     // i16
inline constexpr uint16_t FM_PITCH_RATE = 20;    // i16
inline constexpr uint16_t FM_AOA = 22;           // i16
inline constexpr uint16_t FM_LIFT = 26;          // i16, 8000h not flying
inline constexpr uint16_t FM_SIDE_FORCE = 28;    // i16, 8000h none
inline constexpr uint16_t FM_VEL_FRAC = 30;      // 3 x i16, 1/1024
inline constexpr uint16_t FM_DRAG_FRAC = 36;     // 3 x i16, 1/1024
inline constexpr uint16_t FM_HEADING_RATE = 42;  // i16
inline constexpr uint16_t FM_TURN_COUPLING = 44; // i16
inline constexpr uint16_t FM_BODY_VEL = 46;      // 3 x i16
inline constexpr uint16_t FM_WORLD_VEL = 52;     // 3 x i16
inline constexpr uint16_t FM_POS_FRAC = 58;      // 3 x i16, 1/1024
inline constexpr uint16_t FM_POWER1 = 64;        // i16, 1024 full
inline constexpr uint16_t FM_POWER2 = 66;        // i16
inline constexpr uint16_t FM_TORQUE = 68;        // i16
inline constexpr uint16_t FM_FLAGS = 70;         // u8
inline constexpr uint16_t FM_TOUCHDOWN = 71;     // u8: 0..3
inline constexpr uint16_t FM_SIZE = 72;
static_assert(FM_TOUCHDOWN + 1 == FM_SIZE);

// ---- plane_object (263 bytes; its pool elements are 264) ----------------------
inline constexpr uint16_t PLANE_FM = 100;              // fm_state
inline constexpr uint16_t PLANE_ROLL_IN = 172;         // i16 -256..256
inline constexpr uint16_t PLANE_PITCH_IN = 174;        // i16
inline constexpr uint16_t PLANE_YAW_IN = 176;          // i16
inline constexpr uint16_t PLANE_THROTTLE = 178;        // i16
inline constexpr uint16_t PLANE_THROTTLE2 = 180;       // i16: second engine of the player's twin
inline constexpr uint16_t PLANE_MASS = 182;            // i16, 1024 the empty aircraft
inline constexpr uint16_t PLANE_GROUND_H = 184;        // i16
inline constexpr uint16_t PLANE_CONFIG = 186;          // u8: flaps, drag device, brakes, gear
inline constexpr uint16_t PLANE_PILOT = 187;           // u8: pilot slot, ',' the player
inline constexpr uint16_t PLANE_FLIGHT_POS = 188;      // u8: 0 the lead
inline constexpr uint16_t PLANE_ATTACK_TARGET = 189;   // i16
inline constexpr uint16_t PLANE_C0 = 192;              // i8
inline constexpr uint16_t PLANE_FM_REQ = 193;          // u16
inline constexpr uint16_t PLANE_SPOTTED = 195;         // 6 bytes: a bit per plane_list entry
inline constexpr uint16_t PLANE_SEQ = 201;             // u8
inline constexpr uint16_t PLANE_ATTACK_KIND = 202;     // u8
inline constexpr uint16_t PLANE_AIM = 203;             // 12 bytes: cached aim solution
inline constexpr uint16_t PLANE_TGT_PITCH = 207;       // i16
inline constexpr uint16_t PLANE_TGT_BEARING = 209;     // i16
inline constexpr uint16_t PLANE_TGT_DIST = 211;        // i32
inline constexpr uint16_t PLANE_TARGET = 215;          // i16
inline constexpr uint16_t PLANE_ATTACK_SLOT1 = 217;    // i16
inline constexpr uint16_t PLANE_ATTACK_SLOT2 = 219;    // i16
inline constexpr uint16_t PLANE_PAIR_LEADER = 221;     // i16
inline constexpr uint16_t PLANE_COUNTDOWN_223 = 223;   // i32
inline constexpr uint16_t PLANE_ATTACK_COUNTDOWN = 227;// i32
inline constexpr uint16_t PLANE_COUNTDOWN_231 = 231;   // i32
inline constexpr uint16_t PLANE_ROCKETS = 235;         // u8: rockets left
inline constexpr uint16_t PLANE_ROCKET_STATIONS = 236; // u8: 255 none
inline constexpr uint16_t PLANE_ROCKET_MASK = 237;     // i16: loaded stations
inline constexpr uint16_t PLANE_SHIP_BELOW = 239;      // i16
inline constexpr uint16_t PLANE_TORPEDO = 241;         // u8: 255 until the flight's default
inline constexpr uint16_t PLANE_242 = 242;             // u8
inline constexpr uint16_t PLANE_STORES = 243;          // 3 x (u8 kind, u8 count)
inline constexpr uint16_t PLANE_COUNTDOWN_249 = 249;   // i16
inline constexpr uint16_t PLANE_COUNTDOWN_251 = 251;   // i16
inline constexpr uint16_t PLANE_COUNTDOWN_253 = 253;   // i16
inline constexpr uint16_t PLANE_COUNTDOWN_255 = 255;   // i16
inline constexpr uint16_t PLANE_COUNTDOWN_257 = 257;   // i16
inline constexpr uint16_t PLANE_SIZE = 263;
static_assert(OBJ_SIZE <= PLANE_FM && PLANE_FM + FM_SIZE == PLANE_ROLL_IN);
static_assert(PLANE_STORES + 6 <= PLANE_COUNTDOWN_249 && PLANE_COUNTDOWN_257 + 2 <= PLANE_SIZE);
inline constexpr uint8_t PILOT_PLAYER = ',';
inline constexpr uint8_t NO_ROCKET_STATIONS = 255;
inline constexpr uint8_t TORPEDO_DEFAULT = 255;

// ---- ship_object (136 bytes) ---------------------------------------------------
inline constexpr uint16_t SHIP_FORM_X = 104;      // i32
inline constexpr uint16_t SHIP_FORM_Y = 108;      // i32
inline constexpr uint16_t SHIP_FORM_Z = 112;      // i32
inline constexpr uint16_t SHIP_COUNTDOWN = 120;   // i16
inline constexpr uint16_t SHIP_COUNTDOWN2 = 122;  // i16
inline constexpr uint16_t SHIP_SIZE = 136;
static_assert(OBJ_SIZE <= SHIP_FORM_X && SHIP_COUNTDOWN2 + 2 <= SHIP_SIZE);

// ---- flight_rec (86 bytes) -------------------------------------------------------
inline constexpr uint16_t FLT_KIND = 0;           // u8: 0 plane flight, 1 ship group
inline constexpr uint16_t FLT_FORMATION = 1;      // u8
inline constexpr uint16_t FLT_TASK = 2;           // u8
inline constexpr uint16_t FLT_BASE_KIND = 3;      // u8: 0 a place, else a carrier
inline constexpr uint16_t FLT_BASE = 4;           // u16
inline constexpr uint16_t FLT_MEMBER_COUNT = 6;   // i16
inline constexpr uint16_t FLT_MEMBERS = 8;        // u16: list of member pointers
inline constexpr uint16_t FLT_HOME_WP = 10;       // u16
inline constexpr uint16_t FLT_COVER_COUNT = 14;   // u8: at most 3
inline constexpr uint16_t FLT_COVER = 16;         // 3 x u16
inline constexpr uint16_t FLT_WP_INDEX = 22;      // i16 (wp_cursor)
inline constexpr uint16_t FLT_WP_COUNT = 24;      // i16
inline constexpr uint16_t FLT_WP_LIST = 26;       // u16
inline constexpr uint16_t FLT_HEADING = 28;       // i16: script byte x 256
inline constexpr uint16_t FLT_START_ALT = 38;     // i32: 0 parked
inline constexpr uint16_t FLT_LEAD = 46;          // u16: ship groups' lead
inline constexpr uint16_t FLT_SLOW_DIST = 48;     // i16
inline constexpr uint16_t FLT_FLAGS58 = 58;       // u8
inline constexpr uint16_t FLT_FLAGS59 = 59;       // u8
inline constexpr uint16_t FLT_SCRIPT33 = 60;      // u8
inline constexpr uint16_t FLT_WP_ROOM = 61;       // i8
inline constexpr uint16_t FLT_ESCORTED = 62;      // u16
inline constexpr uint16_t FLT_START_MEMBERS = 64; // i16
inline constexpr uint16_t FLT_SIDE = 66;          // u8
inline constexpr uint16_t FLT_COVER_KIND = 67;    // u8: 0 flights, 1 places, 2 ships, 3 planes
inline constexpr uint16_t FLT_RELATED_COUNT = 68; // i16
inline constexpr uint16_t FLT_RELATED = 70;       // u16 each, up to the cruise altitude
inline constexpr uint16_t FLT_CRUISE_ALT = 78;    // i32
inline constexpr uint16_t FLT_SCRIPT_GROUP = 82;  // far pointer
inline constexpr uint16_t FLT_SIZE = 86;
static_assert(FLT_SCRIPT_GROUP + 4 == FLT_SIZE);
inline constexpr uint8_t FLT59_HELD = 0x02;       // held at its base until launched

// ---- view_block (12 bytes) -------------------------------------------------------
inline constexpr uint16_t VIEW_PITCH = 0;      // i16: 4096 for ships
inline constexpr uint16_t VIEW_HEADING = 2;    // i16: 16384 for ships
inline constexpr uint16_t VIEW_DISTANCE = 4;   // i16: minimum orbit-camera distance
inline constexpr uint16_t VIEW_SIZE = 12;
static_assert(VIEW_DISTANCE + 2 <= VIEW_SIZE);
inline constexpr int16_t VIEW_SHIP_PITCH = 4096;
inline constexpr int16_t VIEW_SHIP_HEADING = 16384;

// ---- World lists and counts (flight program data segment) ----------------------
// `flights`, `places` and `ship_list` are shared variables (layout_var).
inline constexpr uint16_t KV_OBJ_3B01 = 0x3B01;          // i16: -1 at mission start
inline constexpr uint16_t KV_SHIP_POOL = 0x3B03;         // u16: handle, 0 none
inline constexpr uint16_t KV_PLANE_POOL = 0x3B05;        // u16: handle, 0 none
inline constexpr uint16_t KV_PLAYER_FLIGHT = 0x3B07;     // u16
inline constexpr uint16_t KV_PLAYER_PLANE = 0x3B09;      // u16
inline constexpr uint16_t KV_PLANES_MADE = 0x00BA;       // i16: next sequence number
inline constexpr uint16_t KV_MOVERS = 0x00BC;            // u16: arena list of words
inline constexpr uint16_t KV_MOVER_COUNT = 0x00BE;       // i16
inline constexpr uint16_t KV_SIDE_TABLE = 0x00C0;        // u8 by country
inline constexpr uint16_t KV_FLIGHT_ORDER = 0x4751;      // u16
inline constexpr uint16_t KV_PLANE_LIST = 0x475B;        // u16
inline constexpr uint16_t KV_OBJECT_LIST = 0x475D;       // u16
inline constexpr uint16_t KV_WAYPOINT_LIST = 0x475F;     // u16
inline constexpr uint16_t KV_FLIGHT_COUNT = 0x476B;      // i16
inline constexpr uint16_t KV_SHIP_GROUP_COUNT = 0x4772;  // i16
inline constexpr uint16_t KV_SHIP_COUNT = 0x4774;        // i16
inline constexpr uint16_t KV_PLANE_COUNT = 0x4776;       // i16
inline constexpr uint16_t KV_OBJECT_COUNT = 0x4778;      // i16

// Per-type tables that the mission scan fills.
inline constexpr uint16_t KV_SHIP_SHAPES = 0x451B;       // 115 x i16: first shape id of a ship type
inline constexpr uint16_t KV_AIRCRAFT_SHAPES = 0x4601;   // 159 x i16: first shape id of an aircraft type
inline constexpr uint16_t KV_AIRCRAFT_SLOTS = 0x54BA;    // i16: number of aircraft slots
inline constexpr uint16_t KV_AIRCRAFT_SLOT = 0x54BC;     // 159 x u8: slot of an aircraft type
inline constexpr uint16_t KV_SHIP_SLOT = 0x555B;         // 115 x u8: slot of a ship type
inline constexpr uint16_t KV_AIRCRAFT_RECS = 0x55D2;     // u16: aircraft_rec pointers by slot
inline constexpr uint16_t AIRCRAFT_GUNS_JAM = 57;        // aircraft_rec u8
// The 16-byte script record from which a ship group's lead is made.
inline constexpr uint16_t KV_SHIP_LEAD_TEMPLATE = 0x07DF;
