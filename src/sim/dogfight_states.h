// The dogfight states of the computer pilots: the 23 state descriptors of
// the flight program's data (20 bytes apart), listed for registration by
// the near-pointer list at 1881h; the pursuit geometry the attacking states
// share, the attack slots held on a target, the head-on window and the
// attacking states' steer routines. Planes are near offsets of
// plane_object records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_DF_CLIMB = 0x16B5;
inline constexpr uint16_t KV_DF_PURSUE = 0x16C9;
inline constexpr uint16_t KV_DF_DIVE = 0x16DD;
inline constexpr uint16_t KV_DF_GUNS = 0x16F1;
inline constexpr uint16_t KV_DF_DIVE2 = 0x1705;
inline constexpr uint16_t KV_DF_HEADON_A = 0x1719;
inline constexpr uint16_t KV_DF_HEADON_B = 0x172D;
inline constexpr uint16_t KV_DF_MANOEUVRE = 0x1741;
inline constexpr uint16_t KV_DF_MNV_EXTEND = 0x1755;
inline constexpr uint16_t KV_DF_DEFEND = 0x1769;
inline constexpr uint16_t KV_DF_DOGFIGHT = 0x177D;
inline constexpr uint16_t KV_DF_LEVEL = 0x1791;
inline constexpr uint16_t KV_DF_EXTEND = 0x17A5;
inline constexpr uint16_t KV_DF_RECOVER = 0x17B9;
inline constexpr uint16_t KV_DF_HEADON = 0x17CD;
inline constexpr uint16_t KV_DF_LEVEL2 = 0x17E1;
inline constexpr uint16_t KV_DF_REGROUP = 0x17F5;
inline constexpr uint16_t KV_DF_COVER = 0x1809;
inline constexpr uint16_t KV_DF_REJOIN = 0x181D;
inline constexpr uint16_t KV_DF_CROSS = 0x1831;
inline constexpr uint16_t KV_DF_WEAVE = 0x1845;
inline constexpr uint16_t KV_DF_BANK = 0x1859;
inline constexpr uint16_t KV_DF_PULLUP = 0x186D;
inline constexpr uint16_t KV_DF_LIST = 0x1881;  // 23 near pointers
inline constexpr int16_t DF_STATE_COUNT = 23;
static_assert(KV_DF_PULLUP + 20 == KV_DF_LIST && KV_DF_CLIMB + 20 * (DF_STATE_COUNT - 1) == KV_DF_PULLUP);

// ---- Far addresses of the state routines (file-relative segment 12FDh) --------
inline constexpr uint16_t DF_CODE_SEG = 0x12FD;
inline constexpr uint16_t DF_PULLUP_STEER_OFF = 0x03A6;
inline constexpr uint16_t DF_CLIMB_STEER_OFF = 0x042A;
inline constexpr uint16_t DF_PURSUE_STEER_OFF = 0x04CA;
inline constexpr uint16_t DF_GUNS_STEER_OFF = 0x076B;
inline constexpr uint16_t DF_MANOEUVRE_STEER_OFF = 0x07F7;
inline constexpr uint16_t DF_HEADON_A_OFF = 0x08A7;
inline constexpr uint16_t DF_HEADON_B_OFF = 0x08B8;
inline constexpr uint16_t DF_MNV_EXTEND_STEER_OFF = 0x090B;
inline constexpr uint16_t DF_DEFEND_THINK_OFF = 0x092D;
inline constexpr uint16_t DF_DEFEND_STEER_OFF = 0x09E2;
inline constexpr uint16_t DF_HIGH_ENOUGH_OFF = 0x0E0D;
inline constexpr uint16_t DF_DOGFIGHT_STEER_OFF = 0x0E28;
inline constexpr uint16_t DF_WEAVE_STEER_OFF = 0x115D;
inline constexpr uint16_t DF_CROSS_STEER_OFF = 0x1225;
inline constexpr uint16_t DF_LEVEL_STEER_OFF = 0x1438;
inline constexpr uint16_t DF_EXTEND_STEER_OFF = 0x1491;
inline constexpr uint16_t DF_DIVE_STEER_OFF = 0x15A3;
inline constexpr uint16_t DF_RECOVER_STEER_OFF = 0x15F4;
inline constexpr uint16_t DF_HEADON_STEER_OFF = 0x1753;
inline constexpr uint16_t DF_DIVE2_STEER_OFF = 0x17C4;
inline constexpr uint16_t DF_LEVEL2_STEER_OFF = 0x17FC;
inline constexpr uint16_t DF_REGROUP_STEER_OFF = 0x181F;
inline constexpr uint16_t DF_COVER_STEER_OFF = 0x1A1E;
inline constexpr uint16_t DF_REJOIN_STEER_OFF = 0x1AD8;
inline constexpr uint16_t DF_BANK_STEER_OFF = 0x1B4D;
inline constexpr int DF_CODEPTR_COUNT = 25;

// ---- Pursuit geometry ---------------------------------------------------------------
// Result bits of pursue_geometry: behind the target (1), and on its tail
// close to the aim point (2, with 1); head-on (4); abeam (8).
inline constexpr int16_t GEO_BEHIND = 1;
inline constexpr int16_t GEO_ON_TAIL = 2;
inline constexpr int16_t GEO_HEAD_ON = 4;
inline constexpr int16_t GEO_BEAM = 8;
inline constexpr int16_t GEO_TAIL_CLOSE = GEO_BEHIND | GEO_ON_TAIL;
// The target's heading against the line from it to the plane: above this
// the plane is abeam, above GEO_TAIL_MIN behind; at most GEO_HEAD_ON_MAX head-on.
inline constexpr int32_t GEO_HEAD_ON_MAX = 8191;
inline constexpr int32_t GEO_TAIL_MIN = 24999;
inline constexpr int16_t GEO_TAIL_BACK = -500;   // aim point behind the target, its own axes
inline constexpr int16_t GEO_SIDE = 8000;        // head-on: aim point beside the target
inline constexpr int32_t GEO_SPEED_FAR = 10000;  // beyond: cruise throttle (ldist2 to the aim point)
inline constexpr int16_t GEO_SPEED_GAP = 2000;   // speed matched to keep this gap
inline constexpr int32_t GEO_TAIL_NEAR = 6000;   // below, with on_tail: result 3
inline constexpr int16_t DF_DIVE_BEHIND = -2500;    // dive: the target moved back along its heading
inline constexpr int32_t DF_DIVE_ABOVE_MIN = 5000;  // and at least this far up
inline constexpr int16_t DF_CLOSE_GAP = 2500;       // steer_lead_close closes to this inside the range
inline constexpr int32_t GEO_CLIMB_RUN = 5000;   // steer_toward: climb angle over this run

// ---- Head-on window -------------------------------------------------------------------
inline constexpr uint16_t HEAD_ON_HEADING_HALF = 12000;  // heading difference within 8000h +- this
inline constexpr uint16_t HEAD_ON_BEARING_HALF = 7000;
inline constexpr uint16_t HEAD_ON_PITCH_HALF = 4000;
inline constexpr int32_t HEAD_ON_DIST_MIN = 4500;        // distance above this

// ---- The attacking states -------------------------------------------------------------
inline constexpr uint16_t DF_PURSUE_HEAD_ON_FLAG = 0;  // pursue scratch: i16, set inside the window
// Skill words of the pilot profile (pilots.h) drawn against.
inline constexpr uint16_t DF_PP_SKILL_32 = 32;
inline constexpr uint16_t DF_PP_SKILL_36 = 36;
inline constexpr uint16_t DF_PP_SKILL_66 = 66;
inline constexpr uint16_t DF_CHANCE_MASK = 0x3FF;   // a chance: swb_rng AND 3FFh below a profile word
inline constexpr int16_t DF_CLIMB_ROLL = -1000;
inline constexpr int16_t DF_CLIMB_PITCH = 4000;
inline constexpr int16_t DF_CLIMB_TOL = 10;
inline constexpr int16_t DF_PURSUE_THROTTLE_CUT = 5;
inline constexpr uint16_t DF_PURSUE_TURN_HALF = 4000;     // head-on turn: heading difference 8000h +- this
inline constexpr uint16_t DF_PURSUE_NOSE_HALF = 28000;    // ... unless the target is this near the nose
inline constexpr int32_t DF_PURSUE_NOSE_DIST = 1999;      // and farther than this
inline constexpr int16_t DF_PURSUE_ROLL_MAX = 3000;       // |roll| at most this
inline constexpr int32_t DF_PURSUE_LOOP_ABOVE = 501;      // less than this above the target: manoeuvre 6
inline constexpr int16_t MNV_HEAD_ON_LOW = 6;
inline constexpr int16_t MNV_HEAD_ON_HIGH = 3;
inline constexpr int16_t DF_HEADON_SIDE_THROTTLE_CUT = 20;  // headon_a, headon_b
inline constexpr int16_t DF_PULLUP_PITCH = 2000;
inline constexpr int32_t DF_PULLUP_CLEAR = 4500;            // pullup ends at base + this
inline constexpr int16_t DF_ALERT_ON_TAIL = 3;

// Registers the 23 descriptors of the list at 1881h.
void dogfight_register();
// Registers the 25 routines of segment 12FDh (the manoeuvring states'
// too); returns their number.
int ai_dogfight_codeptrs();

// Steers toward an aim point by the target (behind it, beside it for a
// head-on pass) and sets the throttle; the GEO_ result bits.
int16_t pursue_geometry(uint16_t plane, uint16_t target);
// pursue_geometry toward a point 2500 behind and at least 5000 above the
// target; enters `pursue` when the target's second slot is free.
int16_t dive_geometry(uint16_t plane);
// Heading and climb toward the gunnery lead (+251, +253).
void steer_lead(uint16_t plane, uint16_t target);
// Holds level flight, claims the target's second slot, steers toward the
// relative angles3 at `angles` (then made absolute in place) and closes to
// 2500 inside the current range.
void steer_lead_close(uint16_t plane, uint16_t target, uint16_t angles);
// Heading and climb toward the lvec at `point`; the heading error in the
// high word, the pitch error in the low word.
int32_t steer_toward(uint16_t plane, uint16_t target, uint16_t point);
// 1 when another live plane in an attacking state (flag bit 3) holds the
// target's slot at `offset`; a holder that is down or not attacking is
// removed from the slot.
int16_t slot_taken(uint16_t plane, uint16_t target, uint16_t offset);
int16_t slot1_taken(uint16_t plane, uint16_t target);  // +217
int16_t slot2_taken(uint16_t plane, uint16_t target);  // +219
// The target comes head-on: heading difference within 8000h +- 12000,
// bearing within +-7000, elevation within +-4000, farther than 4500.
int16_t head_on_window(uint16_t plane);

// Steer routines: nonzero asks for a think pass at once.
int16_t st_climb_steer(uint16_t plane);
int16_t st_pursue_steer(uint16_t plane);
int16_t st_dive_steer(uint16_t plane);
int16_t st_dive2_steer(uint16_t plane);
int16_t st_guns_steer(uint16_t plane);
int16_t st_headon_steer(uint16_t plane);
int16_t st_headon_a(uint16_t plane);
int16_t st_headon_b(uint16_t plane);
int16_t st_pullup_steer(uint16_t plane);
