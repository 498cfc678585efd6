// The flight-model data of an aircraft type (`fmd_rec`, 214 bytes, the
// type's .FMD file) as named offsets. A value "by band" is nine i16, one per
// altitude band start, interpolated by fm_band.h; the drag rows are 6 bytes
// per band (lateral, forward, vertical). The flight program steps every
// plane on a work copy in its data segment.
#pragma once

#include <cstdint>

inline constexpr uint16_t FMD_SIZE = 214;
inline constexpr uint16_t FMD_BANDS = 9;           // band starts 0..8
inline constexpr uint16_t FMD_DRAG_ROW_BYTES = 6;

inline constexpr uint16_t FMD_STALL_AOA = 2;       // i16
inline constexpr uint16_t FMD_LIFT = 4;            // 9 x i16 by band (+4..+20)
inline constexpr uint16_t FMD_SIDE_FORCE = 22;     // 9 x i16 by band (+22..+38)
inline constexpr uint16_t FMD_THRUST = 40;         // i16
inline constexpr uint16_t FMD_DRAG_LATERAL = 42;   // i16 at +42 + 6b
inline constexpr uint16_t FMD_DRAG_FORWARD = 44;   // i16 at +44 + 6b
inline constexpr uint16_t FMD_DRAG_VERTICAL = 46;  // i16 at +46 + 6b
inline constexpr uint16_t FMD_GROUND_DRAG = 96;    // ground rolling drag
inline constexpr uint16_t FMD_AUTHORITY = 98;      // 9 x i16 by band, 1024 = full (+98..+114)
inline constexpr uint16_t FMD_ROLL_BUILD = 116;
inline constexpr uint16_t FMD_ROLL_RECOVER = 118;
inline constexpr uint16_t FMD_PITCH_BUILD = 120;
inline constexpr uint16_t FMD_PITCH_RECOVER = 122;
inline constexpr uint16_t FMD_ROLL_SCALE = 124;
inline constexpr uint16_t FMD_PITCH_SCALE = 126;
inline constexpr uint16_t FMD_YAW_SCALE = 128;
inline constexpr uint16_t FMD_ROLL_ASYM = 130;     // extra roll rate to the right
inline constexpr uint16_t FMD_AOA_FEEDBACK = 132;  // x / 1024 into pitch
inline constexpr uint16_t FMD_WINGS_LEVEL = 134;
inline constexpr uint16_t FMD_VANE_BANK = 136;     // 0 = never fades
inline constexpr uint16_t FMD_GYRO = 138;
inline constexpr uint16_t FMD_140 = 140;           // cleared by realism modes 1 and 2
inline constexpr uint16_t FMD_STALL_MODEL = 142;   // 1 = stall model on
inline constexpr uint16_t FMD_ENGINES = 144;
inline constexpr uint16_t FMD_146 = 146;           // i32, cleared by realism modes 1 and 2
inline constexpr uint16_t FMD_GEAR_HEIGHT = 152;
inline constexpr uint16_t FMD_STAND_PITCH = 154;
inline constexpr uint16_t FMD_TOUCH_SPEED = 158;
inline constexpr uint16_t FMD_SAFE_SINK = 160;
inline constexpr uint16_t FMD_TOUCH_ROLL = 162;
inline constexpr uint16_t FMD_TOUCH_PITCH_MAX = 164;
inline constexpr uint16_t FMD_TOUCH_PITCH_MIN = 166;
inline constexpr uint16_t FMD_GROUND_RECOVER = 168;
inline constexpr uint16_t FMD_ROTATE_SPEED = 170;
inline constexpr uint16_t FMD_GROUND_PITCH_DRAG = 172;
inline constexpr uint16_t FMD_VNE = 174;           // structural speed limit, 0 = none
inline constexpr uint16_t FMD_CEILING = 176;       // i32, 0 = none
inline constexpr uint16_t FMD_YAW_BANK_RIGHT = 182;
inline constexpr uint16_t FMD_YAW_BANK_LEFT = 184;
inline constexpr uint16_t FMD_TURN_DRAG = 186;
inline constexpr uint16_t FMD_SNAP_ROLL = 188;     // roll below which the wings snap level
inline constexpr uint16_t FMD_BANK_NOSE_UP = 190;
inline constexpr uint16_t FMD_FAST_ALL = 192;      // controls lose 3/4 above (0 = none)
inline constexpr uint16_t FMD_DRAG_GEAR = 194;
inline constexpr uint16_t FMD_DRAG_FLAPS = 196;
inline constexpr uint16_t FMD_FAST_ROLL = 198;     // roll loses 3/4 above (0 = none)
inline constexpr uint16_t FMD_DRAG_CONFIG2 = 200;
inline constexpr uint16_t FMD_DRAG_BRAKES = 202;
inline constexpr uint16_t FMD_THRUST_FADE_LO = 204;
inline constexpr uint16_t FMD_THRUST_FADE_HI = 206;
inline constexpr uint16_t FMD_DRAG_RISE_LO = 208;
inline constexpr uint16_t FMD_DRAG_RISE_HI = 210;
inline constexpr uint16_t FMD_LIFT_SPEED_ADD = 212;
static_assert(FMD_LIFT_SPEED_ADD + 2 == FMD_SIZE);
static_assert(FMD_DRAG_LATERAL + FMD_BANDS * FMD_DRAG_ROW_BYTES == FMD_GROUND_DRAG);
