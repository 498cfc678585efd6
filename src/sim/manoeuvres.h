// The computer pilots' aerobatic manoeuvres: the limits table that says in
// which flight condition each of the 20 manoeuvres may begin (loaded from a
// data file at start-up), the routine table of the flight program's data
// that names the routine flying each one phase by phase, starting and
// stepping a manoeuvre in the brain scratch of the states `manoeuvre` and
// `mnv_extend`, the weighted choice, and the 20 routines. Planes are near
// offsets of plane_object records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

// ---- Limits table: 20 rows of 14 bytes (all i16) --------------------------------
inline constexpr uint16_t KV_MNV_LIMITS = 0x5CEC;
inline constexpr uint16_t MNV_LIM_SPEED_LO = 0;   // forward speed per frame (plane +108)
inline constexpr uint16_t MNV_LIM_SPEED_HI = 2;
inline constexpr uint16_t MNV_LIM_PITCH_LO = 4;
inline constexpr uint16_t MNV_LIM_PITCH_HI = 6;
inline constexpr uint16_t MNV_LIM_ROLL_LO = 8;
inline constexpr uint16_t MNV_LIM_ROLL_HI = 10;
inline constexpr uint16_t MNV_LIM_ALT_LO = 12;    // the altitude (i32) must lie above it
inline constexpr uint16_t MNV_LIM_SIZE = 14;
static_assert(MNV_LIM_ALT_LO + 2 == MNV_LIM_SIZE);
inline constexpr int16_t MNV_COUNT = 20;
inline constexpr uint16_t MNV_LIMITS_BYTES = 280;
static_assert(MNV_LIM_SIZE * MNV_COUNT == MNV_LIMITS_BYTES);
// The limits file: name and kind texts of the image (kind: KV_KIND_DATA
// 05BCh, type_data.h).
inline constexpr uint16_t KV_MNV_NAME = 0x19B4;

// ---- Routine table: 20 rows of 6 bytes (image data) --------------------------
inline constexpr uint16_t KV_MNV_ROUTINES = 0x193C;
inline constexpr uint16_t MNV_ROW_FULL_POWER = 0;  // i16: nonzero sets plane +193 bit 0 each step
inline constexpr uint16_t MNV_ROW_ROUTINE = 2;     // far: 0 cannot be started
inline constexpr uint16_t MNV_ROW_SIZE = 6;
static_assert(MNV_ROW_ROUTINE + 4 == MNV_ROW_SIZE);

// ---- Manoeuvre scratch (start of the brain scratch) ---------------------------
inline constexpr uint16_t MNV_INDEX = 0;    // i8: current manoeuvre, -1 none
inline constexpr uint16_t MNV_PHASE = 1;    // u8: phase flags 1, 2, 4, 8, 16
inline constexpr uint16_t MNV_COUNTER = 2;  // i16: frame-step units
inline constexpr uint16_t MNV_HEADING = 4;  // i16: heading at the start
inline constexpr uint16_t MNV_SCRATCH = 6;
static_assert(MNV_HEADING + 2 == MNV_SCRATCH);
inline constexpr int8_t MNV_NONE = -1;

// ---- The routines' far addresses (file-relative segment 1AD2h) ---------------
inline constexpr uint16_t MNV_CODE_SEG = 0x1AD2;
inline constexpr uint16_t MNV_ALLOWED_OFF = 0x002E;
inline constexpr uint16_t MNV_SPLIT_S_OFF = 0x00B1;
inline constexpr uint16_t MNV_ROLL_LEFT_OFF = 0x01F9;
inline constexpr uint16_t MNV_ROLL_RIGHT_OFF = 0x020A;
inline constexpr uint16_t MNV_IMMELMANN_OFF = 0x021B;
inline constexpr uint16_t MNV_WINGOVER_LEFT_OFF = 0x03B0;
inline constexpr uint16_t MNV_WINGOVER_RIGHT_OFF = 0x03C1;
inline constexpr uint16_t MNV_LOOP_OFF = 0x03D2;
inline constexpr uint16_t MNV_ZOOM_CLIMB_OFF = 0x04CB;
inline constexpr uint16_t MNV_BARREL_ROLL_OFF = 0x05DF;
inline constexpr uint16_t MNV_SKID_LEFT_OFF = 0x0710;
inline constexpr uint16_t MNV_SKID_RIGHT_OFF = 0x0721;
inline constexpr uint16_t MNV_CLIMBING_TURN_LEFT_OFF = 0x07C2;
inline constexpr uint16_t MNV_CLIMBING_TURN_RIGHT_OFF = 0x07D3;
inline constexpr uint16_t MNV_SLIPPING_DIVE_LEFT_OFF = 0x08C6;
inline constexpr uint16_t MNV_SLIPPING_DIVE_RIGHT_OFF = 0x08D7;
inline constexpr uint16_t MNV_DIVING_TURN_LEFT_OFF = 0x096D;
inline constexpr uint16_t MNV_DIVING_TURN_RIGHT_OFF = 0x097E;
inline constexpr uint16_t MNV_DIVE_OFF = 0x0A3C;
inline constexpr uint16_t MNV_MAX_BANK_LEFT_OFF = 0x0A1A;
inline constexpr uint16_t MNV_MAX_BANK_RIGHT_OFF = 0x0A2B;
// The 20 manoeuvre routines' offsets, in the order registered.
inline constexpr uint16_t MNV_ROUTINE_OFFS[20] = {
    MNV_SPLIT_S_OFF,           MNV_ROLL_LEFT_OFF,          MNV_ROLL_RIGHT_OFF,
    MNV_IMMELMANN_OFF,         MNV_WINGOVER_LEFT_OFF,      MNV_WINGOVER_RIGHT_OFF,
    MNV_LOOP_OFF,              MNV_ZOOM_CLIMB_OFF,         MNV_BARREL_ROLL_OFF,
    MNV_SKID_LEFT_OFF,         MNV_SKID_RIGHT_OFF,         MNV_CLIMBING_TURN_LEFT_OFF,
    MNV_CLIMBING_TURN_RIGHT_OFF, MNV_SLIPPING_DIVE_LEFT_OFF, MNV_SLIPPING_DIVE_RIGHT_OFF,
    MNV_DIVING_TURN_LEFT_OFF,  MNV_DIVING_TURN_RIGHT_OFF,  MNV_DIVE_OFF,
    MNV_MAX_BANK_LEFT_OFF,     MNV_MAX_BANK_RIGHT_OFF};

// ---- Fields the routines use ----------------------------------------------------
inline constexpr uint16_t PLANE_FWD_SPEED = 108;   // i16: fm_state body displacement, forward
inline constexpr uint16_t PLANE_FM_FLAGS = 170;    // u8: fm_state flags
inline constexpr uint8_t FM_FLAG_ZOOM_END = 0x02;  // bit 1 ends a zoom climb's climb
inline constexpr uint8_t OBJ_BANK_DONE = 0x01;     // bytes +67 and +71: a maximum-bank turn ended

// Reads the limits table (280 bytes, one record) from its data file;
// file_load stops the program when the file is missing or short.
void manoeuvres_init();

// True when forward speed, pitch and roll lie strictly inside row k's
// bounds and the altitude is above its lowest altitude. Row k is read at
// 5CECh + 14k whatever k is (the choice 20 reads the bytes past the table).
int16_t manoeuvre_allowed(int16_t k, uint16_t plane);
// Sets the scratch for manoeuvre k (index k, phases 0, counter 0, the
// heading); false for k outside 0..19, a row without routine or a plane
// outside the limits.
int16_t manoeuvre_start(int16_t k, uint16_t plane);
// When the limits hold, enters `mnv_extend` (extend nonzero) or
// `manoeuvre` and, for k 0..19 with a routine, sets the scratch as
// manoeuvre_start does; 1 when the state was entered, else 0.
int16_t manoeuvre_enter(int16_t k, int16_t extend, uint16_t plane);
// Runs one pass of the current manoeuvre's routine: 1 with none, else the
// routine's result (nonzero: complete, the scratch back to none).
int16_t manoeuvre_step(uint16_t plane);
// Weighted choice among count entries: the signed weight bytes at weights
// summed; a sum of 0 or less gives -1 without a draw; else a draw of
// 0..sum-1 picks the value byte of its entry.
int16_t manoeuvre_pick(int16_t count, uint16_t values, uint16_t weights);
// Roll and pitch toward 0 (tolerance 8); true when both are reached.
int16_t steer_level(uint16_t plane);
// One barrel-roll phase marked by bit of the phase flags: 1 when already
// done; else the heading steered with an error of -16000 (dir 1) or
// +16000 (dir 0), without lead, while the counter runs; when it runs out the bit is set, the counter reloaded at random
// and 1 returned.
int16_t heading_kick(uint16_t plane, int16_t dir, int16_t bit);

// The 20 routines: one pass each, nonzero when the manoeuvre is complete.
int16_t mnv_split_s(uint16_t plane);
int16_t mnv_roll_left(uint16_t plane);
int16_t mnv_roll_right(uint16_t plane);
int16_t mnv_immelmann(uint16_t plane);
int16_t mnv_wingover_left(uint16_t plane);
int16_t mnv_wingover_right(uint16_t plane);
int16_t mnv_loop(uint16_t plane);
int16_t mnv_zoom_climb(uint16_t plane);
int16_t mnv_barrel_roll(uint16_t plane);
int16_t mnv_skid_left(uint16_t plane);
int16_t mnv_skid_right(uint16_t plane);
int16_t mnv_climbing_turn_left(uint16_t plane);
int16_t mnv_climbing_turn_right(uint16_t plane);
int16_t mnv_slipping_dive_left(uint16_t plane);
int16_t mnv_slipping_dive_right(uint16_t plane);
int16_t mnv_diving_turn_left(uint16_t plane);
int16_t mnv_diving_turn_right(uint16_t plane);
int16_t mnv_dive(uint16_t plane);
int16_t mnv_max_bank_left(uint16_t plane);
int16_t mnv_max_bank_right(uint16_t plane);
