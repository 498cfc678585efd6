// The computer pilots' manoeuvres: limits and routine tables, start, step
// and weighted choice, and the 20 routines that fly them phase by phase.
#include "sim/manoeuvres.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/dogfight_states.h"
#include "sim/fields.h"
#include "sim/fm_common.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/type_data.h"
#include "world/flight_services.h"

using namespace fields;


namespace {

// Flies scripted manoeuvres for computer pilots, one step per call. manoeuvre_start or
// manoeuvre_enter checks the speed, attitude and altitude limits and records the manoeuvre in the
// brain's scratch area; manoeuvre_step then calls the routine from that manoeuvre's table row
// until it returns nonzero. The routines keep no state of their own: phase bits and a countdown in
// the scratch carry them from step to step, so the scratch must be set up before stepping. Most of
// the left and right pairs share a helper and differ in sign.
constexpr int16_t FULL_IN = 256;
constexpr int16_t INVERTED = 16000;        // |roll| beyond it: on the back
constexpr int16_t UPSIDE_DOWN = s16(0x8000);
constexpr uint16_t LEVEL_SPAN = 0x4000;    // within ±4000h of level
constexpr int16_t ROLL_TOL = 30;
constexpr int16_t LEVEL_TOL = 8;
constexpr int16_t DIVE_TOL = 20;
constexpr int16_t MANO_DIVE_PITCH = -8000;
constexpr int16_t DIVE_FLOOR = 4000;       // too_low's extra height
constexpr int16_t KICK_HEADING = 16000;
constexpr int16_t KICK_FIRST = 10;
constexpr int16_t KICK_BASE = 20;          // reload: ((random AND 15) + 20) x 256
constexpr int16_t KICK_RANDOM_MASK = 15;

// Phase flags.
constexpr uint8_t PH_1 = 0x01;  // first pass seen, the roll or the pitch reached
// The routines test their flags in rising order and set one as each phase ends, so a phase is not
// repeated within a manoeuvre. Some start at this flag and leave the first unused.
constexpr uint8_t PH_2 = 0x02;
constexpr uint8_t PH_4 = 0x04;
constexpr uint8_t PH_8 = 0x08;
constexpr uint8_t PH_16 = 0x10;

uint16_t mano_scratch(uint16_t p) { return ds_rd16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH)); }
uint8_t mano_phase(uint16_t p) { return ds_rd8(u16(mano_scratch(p) + MNV_PHASE)); }
bool has(uint16_t p, uint8_t bits) { return (mano_phase(p) & bits) != 0; }
void mano_set_phase(uint16_t p, uint8_t bits) {
  const uint16_t s = u16(mano_scratch(p) + MNV_PHASE);
  ds_wr8(s, u8(ds_rd8(s) | bits));
}
uint16_t counter(uint16_t p) { return u16(mano_scratch(p) + MNV_COUNTER); }
void set_counter(uint16_t p, int16_t v) { ds_wr16(counter(p), static_cast<uint16_t>(v)); }
// The counter less the frame step; true once it has run out.
bool count_down(uint16_t p) { return timer16_dec(counter(p)) == 0; }

int16_t pitch(uint16_t p) { return rd(p, OBJ_PITCH); }
int16_t roll(uint16_t p) { return rd(p, OBJ_ROLL); }
// |v| of 16 bits: 8000h stays negative, so a plane exactly on its back
// does not count as past a bank (the Immelmann tests that roll apart).
int16_t abs16(int16_t v) { return v < 0 ? neg16(v) : v; }
// r within ±n: -n..n-1.
bool mano_within(int16_t r, uint16_t n) { return u16(static_cast<uint32_t>(static_cast<uint16_t>(r)) + n) <= 2u * n - 1; }
// True from -16384 to 16383, a quarter turn either side of level: it tells upright from inverted,
// not wings level.
bool near_level(int16_t r) { return mano_within(r, LEVEL_SPAN); }

int16_t mano_profile(uint16_t p, uint16_t field) { return rd(plane_pilot(p), field); }
void mano_cruise(uint16_t p) { wr(p, PLANE_THROTTLE, plane_cruise_throttle(p)); }
void profile_throttle(uint16_t p) { wr(p, PLANE_THROTTLE, mano_profile(p, PILOT_CRUISE)); }
void mano_or8(uint16_t off, uint8_t bits) { ds_wr8(off, u8(ds_rd8(off) | bits)); }

uint16_t limits_row(int16_t k) { return u16(KV_MNV_LIMITS + static_cast<uint32_t>(k) * MNV_LIM_SIZE); }
uint16_t routine_row(int16_t k) { return u16(KV_MNV_ROUTINES + static_cast<uint32_t>(k) * MNV_ROW_SIZE); }
far_ptr row_routine(int16_t k) { return ds_rd32(u16(routine_row(k) + MNV_ROW_ROUTINE)); }
// The unsigned cast turns a negative k into a large number, so one comparison rejects both ends
// before the row is read.
bool startable(int16_t k) { return static_cast<uint16_t>(k) < MNV_COUNT && row_routine(k) != 0; }

// Clearing the phase makes the routine begin at its first phase. The counter is left at 0, so a
// routine has to load it before counting down.
void set_start(int16_t k, uint16_t p) {
  const uint16_t s = mano_scratch(p);
  ds_wr8(u16(s + MNV_INDEX), u8(static_cast<uint32_t>(k)));
  ds_wr8(u16(s + MNV_PHASE), 0);
  wr(s, MNV_HEADING, rd(p, OBJ_HEADING));
  wr(s, MNV_COUNTER, 0);
}

// The dives and the diving turns: below the floor the plane levels out
// instead; the counter starts once the pitch is reached.
int16_t dive_phase(uint16_t p, int16_t length, bool reached) {
  // The pitch test matters only until it first succeeds. From then on the countdown alone ends the
  // manoeuvre, even if the pitch drifts off again; the frame that loads the counter also takes the
  // first step off it.
  if (!has(p, PH_1)) {
    if (!reached) return 0;
    set_counter(p, length);
    mano_set_phase(p, PH_1);
  }
  return count_down(p) ? 1 : 0;
}
// Callers return 0 at once when this is true. The brain has then changed state, and a nonzero
// result would make manoeuvre_step write its end marker into the scratch.
bool below_floor(uint16_t p) {
  if (too_low(p, DIVE_FLOOR) == 0) return false;
  brain_set_state(u16(p + OBJ_BRAIN), KV_DF_LEVEL);
  return true;
}

// The plane yaws one way and the roll input follows half the heading rate.
void skid_inputs(uint16_t p, int16_t yaw) {
  wr(p, PLANE_YAW_IN, yaw);
  // Written after the callers' steer_roll_to, so this roll input is the one that stands. A heading
  // rate of -300 gives -150.
  wr(p, PLANE_ROLL_IN, sar16(rd(p, PLANE_FM + FM_HEADING_RATE), 1));
  mano_cruise(p);
}

int16_t slipping_dive(uint16_t p, int16_t yaw) {
  if (below_floor(p)) return 0;
  steer_roll_to(p, 0, 0);
  skid_inputs(p, yaw);
  return dive_phase(p, 5000, steer_pitch_to(p, MANO_DIVE_PITCH, DIVE_TOL) != 0);
}

int16_t diving_turn(uint16_t p, int16_t bank) {
  if (below_floor(p)) return 0;
  steer_roll_to(p, bank, 0);
  return dive_phase(p, 5000, steer_pitch_to(p, MANO_DIVE_PITCH, DIVE_TOL) != 0);
}

int16_t skid(uint16_t p, int16_t yaw) {
  steer_pitch_to(p, 0, 0);
  steer_roll_to(p, 0, 0);
  skid_inputs(p, yaw);
  // No attitude is waited for: the countdown starts on the first step.
  if (!has(p, PH_1)) {
    set_counter(p, 6000);
    mano_set_phase(p, PH_1);
  }
  return count_down(p) ? 1 : 0;
}

int16_t climbing_turn(uint16_t p, int16_t bank) {
  steer_roll_to(p, bank, 0);
  mano_cruise(p);
  // Shares the dives' phase logic but has no floor test, as the target pitch is upward.
  return dive_phase(p, 8000, steer_pitch_to(p, 4500, DIVE_TOL) != 0);
}

int16_t max_bank(uint16_t p, int16_t side) {
  steer_pitch_to(p, 0, 0);
  const int16_t bank = mano_profile(p, PILOT_BANK_LIMIT);
  steer_roll_to(p, side < 0 ? neg16(bank) : bank, 0);
  if (!has(p, PH_1)) {
    set_counter(p, 5000);
    mano_set_phase(p, PH_1);
  }
  if (!count_down(p)) return 0;
  // The finished bank is flagged in the high byte of both bit words, the current and the last.
  mano_or8(u16(p + OBJ_BITS_LAST + 1), OBJ_BANK_DONE);
  mano_or8(u16(p + OBJ_BITS_NOW + 1), OBJ_BANK_DONE);
  return 1;
}

// Roll input full one way and the nose pulled: over the back (|roll| past
// 28000), the roll's sign turns (to < 0 rolling right), back to level.
int16_t aileron_roll(uint16_t p, int16_t in) {
  wr(p, PLANE_ROLL_IN, in);
  wr(p, PLANE_PITCH_IN, FULL_IN);
  mano_cruise(p);
  const int16_t r = roll(p);
  // Rolling right, 28500 sets the first flag, the wrap to -32000 the second, and -3400 ends the
  // roll. Asking for the sign change means that a plane falling back from 28500 to 3000 the way it
  // came is not taken as having gone round.
  if (!has(p, PH_2)) {
    if (abs16(r) > 28000) mano_set_phase(p, PH_2);
    return 0;
  }
  if (!has(p, PH_4)) {
    if (in > 0 ? r < 0 : r > 0) mano_set_phase(p, PH_4);
    return 0;
  }
  return abs16(r) <= 3500 ? 1 : 0;
}

int16_t wingover(uint16_t p, int16_t bank, int16_t back) {
  // The bank is reached first, then held with the nose pulled until the roll is confirmed again,
  // then rolled back. The callers' bank of 22000 lies beyond the 16384 quarter turn, so near_level
  // turns true only once the plane has really come back. The last phase lowers the nose slightly
  // and ends on the roll alone.
  if (!has(p, PH_1)) {
    if (steer_roll_to(p, bank, ROLL_TOL)) mano_set_phase(p, PH_1);
    return 0;
  }
  if (!has(p, PH_2)) {
    wr(p, PLANE_PITCH_IN, 150);
    if (steer_roll_to(p, bank, ROLL_TOL)) mano_set_phase(p, PH_2);
    return 0;
  }
  if (!has(p, PH_4)) {
    wr(p, PLANE_ROLL_IN, back);
    wr(p, PLANE_PITCH_IN, 150);
    if (near_level(roll(p))) mano_set_phase(p, PH_4);
    return 0;
  }
  steer_pitch_to(p, -1000, 0);
  return steer_roll_to(p, 0, ROLL_TOL);
}

// The initialiser runs for its side effect: it ties the far addresses used by the routine table to
// the functions here, so that codeptr_call can find them.
[[maybe_unused]] const bool ai_manoeuvre_codeptrs = [] {
  const codeptr_fn thunks[MNV_COUNT] = {
      codeptr_thunk<mnv_split_s>,           codeptr_thunk<mnv_roll_left>,
      codeptr_thunk<mnv_roll_right>,        codeptr_thunk<mnv_immelmann>,
      codeptr_thunk<mnv_wingover_left>,     codeptr_thunk<mnv_wingover_right>,
      codeptr_thunk<mnv_loop>,              codeptr_thunk<mnv_zoom_climb>,
      codeptr_thunk<mnv_barrel_roll>,       codeptr_thunk<mnv_skid_left>,
      codeptr_thunk<mnv_skid_right>,        codeptr_thunk<mnv_climbing_turn_left>,
      codeptr_thunk<mnv_climbing_turn_right>, codeptr_thunk<mnv_slipping_dive_left>,
      codeptr_thunk<mnv_slipping_dive_right>, codeptr_thunk<mnv_diving_turn_left>,
      codeptr_thunk<mnv_diving_turn_right>, codeptr_thunk<mnv_dive>,
      codeptr_thunk<mnv_max_bank_left>,     codeptr_thunk<mnv_max_bank_right>};
  // The thunks and MNV_ROUTINE_OFFS are matched by index, so both lists must keep the same order.
  for (int i = 0; i < MNV_COUNT; ++i)
    codeptr_register(PROG_KV, uint32_t{MNV_CODE_SEG} << 16 | MNV_ROUTINE_OFFS[i], thunks[i]);
  codeptr_register(PROG_KV, uint32_t{MNV_CODE_SEG} << 16 | MNV_ALLOWED_OFF, codeptr_thunk<manoeuvre_allowed>);
  return true;
}();

}  // namespace

// Has to run before the first limits check, which reads the rows loaded here.
void manoeuvres_init() { file_load(KV_MNV_LIMITS, MNV_LIMITS_BYTES, 1, res_name(KV_MNV_NAME, KV_KIND_DATA)); }

int16_t manoeuvre_allowed(int16_t k, uint16_t plane) {
  const uint16_t row = limits_row(k);
  // Both bounds are exclusive and the upper one sits 2 bytes after the lower: limits of 200 and
  // 900 admit 201 to 899. Altitude below has a lower bound only.
  auto inside = [&](int16_t v, uint16_t lo) { return rd(row, lo) < v && v < rd(row, u16(lo + 2)); };
  return inside(rd(plane, PLANE_FWD_SPEED), MNV_LIM_SPEED_LO) && inside(pitch(plane), MNV_LIM_PITCH_LO) &&
                 inside(roll(plane), MNV_LIM_ROLL_LO) && rd32(plane, OBJ_ALT) > rd(row, MNV_LIM_ALT_LO)
             ? 1
             : 0;
}

// Leaves the brain state alone, unlike manoeuvre_enter, so it suits a brain whose current state
// already steps manoeuvres.
int16_t manoeuvre_start(int16_t k, uint16_t plane) {
  if (!startable(k) || manoeuvre_allowed(k, plane) == 0) return 0;
  set_start(k, plane);
  return 1;
}

int16_t manoeuvre_enter(int16_t k, int16_t extend, uint16_t plane) {
  if (manoeuvre_allowed(k, plane) == 0) return 0;
  // The state change comes before set_start because it zeroes the scratch and would wipe a
  // manoeuvre recorded earlier.
  brain_set_state(u16(plane + OBJ_BRAIN), extend != 0 ? KV_DF_MNV_EXTEND : KV_DF_MANOEUVRE);
  // Without a routine the zeroed scratch is left: it names manoeuvre 0.
  if (startable(k)) set_start(k, plane);
  return 1;
}

int16_t manoeuvre_step(uint16_t plane) {
  // The scratch address and index are fetched before the routine runs, since a dive may change the
  // brain's state during the call.
  const uint16_t s = mano_scratch(plane);
  const auto k = static_cast<int8_t>(ds_rd8(u16(s + MNV_INDEX)));
  if (k == MNV_NONE) return 1;
  const far_ptr routine = row_routine(k);
  // A row without routine (a manoeuvre entered past the table names
  // manoeuvre 0, whose row may have none) ends the manoeuvre rather than
  // calling a null far address.
  const int16_t done = routine != 0 ? s16(codeptr_call(routine, plane)) : int16_t{1};
  // The request is added after the routine and on its final step as well.
  if (rd(routine_row(k), MNV_ROW_FULL_POWER) != 0) {
    const uint16_t req = at(plane, PLANE_FM_REQ);
    ds_wr16(req, u16(ds_rd16(req) | FMREQ_FULL_POWER));
  }
  if (done != 0) {
    // With the index set to none, later steps return 1 without calling a routine until another
    // manoeuvre is started.
    ds_wr8(u16(s + MNV_INDEX), u8(static_cast<uint32_t>(int32_t{MNV_NONE})));
    ds_wr8(u16(s + MNV_PHASE), 0);
  }
  return done;
}

// Weights are signed bytes, and a sum of zero or less gives -1. For weights 3, 0, 5 a draw of 3
// fails the first test and becomes 0, passes over the zero weight, and picks the third value
// because 0 < 5.
int16_t manoeuvre_pick(int16_t count, uint16_t values, uint16_t weights) {
  int16_t sum = 0;
  for (int16_t i = 0; i < count; ++i) sum = add16(sum, static_cast<int8_t>(ds_rd8(u16(weights + i))));
  if (sum <= 0) return -1;
  int16_t r = swb_rng_range(sum);
  for (int16_t i = 0; i < count; ++i) {
    const int8_t w = static_cast<int8_t>(ds_rd8(u16(weights + i)));
    if (r < w) return static_cast<int8_t>(ds_rd8(u16(values + i)));
    r = sub16(r, w);
  }
  return -1;
}

int16_t steer_level(uint16_t plane) {
  // Both axes are steered before either result is tested; joining the calls with && would leave
  // the pitch unsteered until the roll was level.
  const int16_t r = steer_roll_to(plane, 0, LEVEL_TOL);
  const int16_t q = steer_pitch_to(plane, 0, LEVEL_TOL);
  return r != 0 && q != 0 ? 1 : 0;
}

// A kick already flown returns 1 at once, which lets the caller chain kicks with &&. The frame
// that ends one also reloads the shared counter for the next, with 5120 to 8960: a random 7 gives
// 27 x 256 = 6912.
int16_t heading_kick(uint16_t plane, int16_t dir, int16_t bit) {
  if ((mano_phase(plane) & bit) != 0) return 1;
  steer_heading_nolead(plane, 0, dir == 1 ? neg16(KICK_HEADING) : KICK_HEADING);
  if (!count_down(plane)) return 0;
  mano_set_phase(plane, u8(static_cast<uint32_t>(bit)));
  set_counter(plane, shl16((swb_rng() & KICK_RANDOM_MASK) + KICK_BASE, 8));
  return 1;
}

int16_t mnv_split_s(uint16_t plane) {
  wr(plane, PLANE_PITCH_IN, FULL_IN);
  mano_cruise(plane);
  const int16_t q = pitch(plane), r = roll(plane);
  // The wings are held level while the nose is pulled up. Passing the vertical flips the roll
  // reading to beyond 16000 with the pitch still positive, and that marks the first half.
  if (!has(plane, PH_2)) {
    steer_roll_to(plane, 0, 0);
    if (q > 0 && abs16(r) > INVERTED) mano_set_phase(plane, PH_2);
    return 0;
  }
  // Now held on its back, the plane is pulled down the far side. A negative pitch with the roll
  // reading upright again means it has passed straight down; what remains is to raise the nose to
  // -3999 or better.
  if (!has(plane, PH_4)) {
    steer_roll_to(plane, UPSIDE_DOWN, 0);
    if (q < 0 && mano_within(r, INVERTED)) mano_set_phase(plane, PH_4);
    return 0;
  }
  steer_roll_to(plane, 0, 0);
  return q >= -3999 ? 1 : 0;
}

int16_t mnv_roll_left(uint16_t plane) { return aileron_roll(plane, -FULL_IN); }
int16_t mnv_roll_right(uint16_t plane) { return aileron_roll(plane, FULL_IN); }

int16_t mnv_immelmann(uint16_t plane) {
  if (!has(plane, PH_2)) {
    const int16_t reached = steer_roll_to(plane, UPSIDE_DOWN, ROLL_TOL);
    const int16_t r = roll(plane), a = abs16(r);
    // Pitch input follows the bank: pushed below 13000, neutral up to 25999, full pull from 26000.
    // Exactly 8000h is tested first because abs16 leaves it negative, and it would otherwise count
    // as a small bank and be pushed.
    wr(plane, PLANE_PITCH_IN, r == UPSIDE_DOWN ? FULL_IN : a < 13000 ? -128 : a < 26000 ? 0 : FULL_IN);
    if (reached) mano_set_phase(plane, PH_2);
    return 0;
  }
  wr(plane, PLANE_PITCH_IN, FULL_IN);
  // The pull carries the nose down from the inverted position. While the roll still reads inverted
  // it is held there; once it reads upright the wings are levelled, and a pitch of -1999 or higher
  // ends the manoeuvre.
  if (near_level(roll(plane))) {
    steer_roll_to(plane, 0, 0);
    return pitch(plane) >= -1999 ? 1 : 0;
  }
  steer_roll_to(plane, UPSIDE_DOWN, 0);
  return 0;
}

int16_t mnv_wingover_left(uint16_t plane) { return wingover(plane, -22000, 190); }
int16_t mnv_wingover_right(uint16_t plane) { return wingover(plane, 22000, -190); }

int16_t mnv_loop(uint16_t plane) {
  profile_throttle(plane);
  const int16_t q = pitch(plane);
  if (!has(plane, PH_2)) {
    wr(plane, PLANE_PITCH_IN, FULL_IN);
    steer_roll_to(plane, 0, 0);
    if (q > 0 && abs16(roll(plane)) > INVERTED) mano_set_phase(plane, PH_2);
    return 0;
  }
  if (!has(plane, PH_4)) {
    steer_roll_to(plane, UPSIDE_DOWN, 0);
    // The pull eases as the nose comes down toward the horizon: a pitch of 10000 gives 250, and
    // 3000 gives 31. Below 3000 the roll-out begins.
    wr(plane, PLANE_PITCH_IN, sar16(sub16(q, 2000), 5));
    if (q < 3000) mano_set_phase(plane, PH_4);
    return 0;
  }
  const uint16_t req = at(plane, PLANE_FM_REQ);
  ds_wr16(req, u16(ds_rd16(req) | FMREQ_NO_POWER));
  // Still inverted, the pitch input is an eighth of the pitch above 1000, so 2600 gives 200. Once
  // upright the nose is steered to 3000. The loop ends when the roll reaches level, whatever the
  // pitch.
  if (near_level(roll(plane))) steer_pitch_to(plane, 3000, 0);
  else wr(plane, PLANE_PITCH_IN, sar16(sub16(q, 1000), 3));
  return steer_roll_to(plane, 0, ROLL_TOL);
}

int16_t mnv_zoom_climb(uint16_t plane) {
  steer_roll_to(plane, 0, 0);
  profile_throttle(plane);
  if (!has(plane, PH_1)) {
    set_counter(plane, 10000);
    mano_set_phase(plane, PH_1);
  }
  if (!has(plane, PH_2)) {
    steer_pitch_to(plane, 9000, 10);
    // Reaching the climb pitch does not end this phase; the countdown or the flight model's flag
    // does. The countdown stands first in the test so that it advances on each step.
    const bool ended = count_down(plane) || (ds_rd8(at(plane, PLANE_FM_FLAGS)) & FM_FLAG_ZOOM_END) != 0;
    if (ended) mano_set_phase(plane, PH_2);
    return 0;
  }
  return steer_pitch_to(plane, 0, LEVEL_TOL);
}

int16_t mnv_barrel_roll(uint16_t plane) {
  steer_pitch_to(plane, 0, 0);
  if (!has(plane, PH_1)) {
    set_counter(plane, KICK_FIRST);
    mano_set_phase(plane, PH_1);
  }
  // The chain stops at the first unfinished kick, so the four swing the heading in turn to
  // alternate sides. The first lasts just 10 counts and the others take the random reload;
  // levelling the wings afterwards ends the manoeuvre.
  if (heading_kick(plane, 1, PH_2) && heading_kick(plane, 0, PH_4) && heading_kick(plane, 1, PH_8) &&
      heading_kick(plane, 0, PH_16))
    return steer_roll_to(plane, 0, LEVEL_TOL);
  return 0;
}

int16_t mnv_skid_left(uint16_t plane) { return skid(plane, -FULL_IN); }
int16_t mnv_skid_right(uint16_t plane) { return skid(plane, FULL_IN); }
int16_t mnv_climbing_turn_left(uint16_t plane) { return climbing_turn(plane, -5000); }
int16_t mnv_climbing_turn_right(uint16_t plane) { return climbing_turn(plane, 5000); }
int16_t mnv_slipping_dive_left(uint16_t plane) { return slipping_dive(plane, -FULL_IN); }
int16_t mnv_slipping_dive_right(uint16_t plane) { return slipping_dive(plane, FULL_IN); }
int16_t mnv_diving_turn_left(uint16_t plane) { return diving_turn(plane, -6000); }
int16_t mnv_diving_turn_right(uint16_t plane) { return diving_turn(plane, 6000); }

int16_t mnv_dive(uint16_t plane) {
  if (below_floor(plane)) return 0;
  steer_roll_to(plane, 0, 0);
  // The dive angle comes from the aircraft's own record rather than the fixed pitch of the other
  // dives, and it is held for 7000 counts instead of 5000.
  const int16_t target = rd(plane_aircraft_rec(plane), AIRCRAFT_PITCH_DOWN);
  return dive_phase(plane, 7000, steer_pitch_to(plane, target, DIVE_TOL) != 0);
}

// The second argument gives the side by its sign; the size of the bank comes from the pilot's
// profile.
int16_t mnv_max_bank_left(uint16_t plane) { return max_bank(plane, -1); }
int16_t mnv_max_bank_right(uint16_t plane) { return max_bank(plane, 1); }
