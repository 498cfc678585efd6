// The flight-model self-test: a test plane of each type flown through
// equilibrium, cruise, a position step, the half-step split, climb, turn,
// level flight, stall and a gear-up landing in the full model's mode 3 and
// the simple model, with physics consistency checks.
#include "sim/fm_test.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/dev_test_entries.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "sim/fields.h"
#include "sim/fm_band.h"
#include "sim/fm_common.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sim/selftest_io.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"

using namespace fmx;
using namespace fields;

namespace {

constexpr uint16_t FT_TEST_PLANE_BYTES = 264;
constexpr uint16_t FT_TEST_ORIENT_BYTES = 44;
constexpr uint16_t FT_TEST_BLOCK_BYTES = 8;
// Snapshot length for the half-step comparison. The orientation block has 44 bytes, so its last
// two are neither saved nor restored; the buffer for the copy is allocated with this same length.
constexpr uint16_t ORIENT_SAVED = 42;
constexpr int32_t FT_START_ALT = 20000;
constexpr int16_t FT_START_THROTTLE = 230;
constexpr uint8_t FT_PLAYER_SLOT = 44;
// Values of the frame step: dt_scale(256) must give 256 at the first and 128 at the second, which
// test_fm checks before flying anything.
constexpr int16_t FT_NOMINAL = 256, HALF = 128;
constexpr int16_t MODE_FULL_TEST = 3;

// print_state passes its values in exactly this order. The positions are 32-bit (%ld) and must go
// in through dos_long, while the heading is printed unsigned.
const char* const TRACE_FMT =
    "%-6s %5d  pos %8ld %8ld %7ld  pit %6d rol %6d hdg %5u  vb %5d %5d %5d  vw %5d %5d %5d  a %6d rr %5d pr %5d fl %02X dmg %d\n";

// Counts failed checks over all types and both modes; test_fm zeroes it at the start and turns it
// into the exit code.
int32_t ft_failures = 0;
int ft_every = FM_EVERY_DEFAULT;

void ft_check(bool ok, const std::string& text, const dos_args& args = {}) { selftest_check(ft_failures, ok, text, args); }

// Near offsets of the buffers on the data segment's stack. test_fm allocates them once and reuses
// them for each type, and only fmd changes from type to type. They hold until test_fm puts dg_sp
// back.
struct Rig {
  uint16_t plane = 0, orient = 0, block = 0, fmd = 0, save_plane = 0, save_orient = 0, keep = 0;
  uint16_t names[5] = {};
};

// Builds a fresh plane from nothing: everything is zeroed first, then the records are linked and
// the altitude set, and only then does fm_init derive the start state from them. The control
// inputs come last.
void ft_make_plane(const Rig& r) {
  for (uint16_t i = 0; i < FT_TEST_PLANE_BYTES; ++i) ds_wr8(at(r.plane, i), 0);
  for (uint16_t i = 0; i < FT_TEST_ORIENT_BYTES; ++i) ds_wr8(at(r.orient, i), 0);
  for (uint16_t i = 0; i < FT_TEST_BLOCK_BYTES; ++i) ds_wr8(at(r.block, i), 0);
  wr(r.plane, OBJ_ORIENT, r.orient);
  // The orientation block points at the plane's own angles, so the matrix rebuilt in step follows
  // what the model did to them in the step before.
  wr(r.orient, ORIENT_ANGLES, at(r.plane, OBJ_ANGLES));
  wr(r.plane, OBJ_BLOCK, r.block);
  wr32(r.plane, OBJ_ALT, FT_START_ALT);
  ds_wr8(at(r.plane, PLANE_PILOT), FT_PLAYER_SLOT);
  fm_init(at(r.plane, PLANE_FM), at(r.plane, OBJ_SHAPE), r.fmd, r.orient, FT_START_THROTTLE);
  wr(r.plane, PLANE_THROTTLE, 256);
  wr(r.plane, PLANE_MASS, 1024);
  wr(r.plane, PLANE_GROUND_H, 0);
  ds_wr8(at(r.plane, PLANE_CONFIG), 0);
}

// Rebuilds the matrix from the current angles before the model runs, so a step never works with
// the attitude of an earlier frame. The control inputs are read from the plane record and must be
// written before the call.
void step(const Rig& r, int16_t mode) {
  obj_matrix(r.orient);
  fm_step(at(r.plane, PLANE_FM), at(r.plane, PLANE_ROLL_IN), mode, 1024, 0, 0);
}

void print_state(int frame, uint16_t p, uint16_t name) {
  selftest_say(TRACE_FMT, {name, static_cast<int16_t>(frame), dos_long(rd32(p, OBJ_X)), dos_long(rd32(p, OBJ_Y)), dos_long(rd32(p, OBJ_ALT)),
                  rd(p, OBJ_PITCH), rd(p, OBJ_ROLL), static_cast<uint16_t>(rd(p, OBJ_HEADING)), rd(p, PLANE_FM + FM_BODY_VEL),
                  rd(p, PLANE_FM + FM_BODY_VEL + 2), rd(p, PLANE_FM + FM_BODY_VEL + 4), rd(p, PLANE_FM + FM_WORLD_VEL),
                  rd(p, PLANE_FM + FM_WORLD_VEL + 2), rd(p, PLANE_FM + FM_WORLD_VEL + 4), rd(p, PLANE_FM + FM_AOA),
                  rd(p, PLANE_FM + FM_ROLL_RATE), rd(p, PLANE_FM + FM_PITCH_RATE), ds_rd8(at(p, PLANE_FM + FM_FLAGS)),
                  ds_rd8(at(p, PLANE_FM + FM_TOUCHDOWN))});
}
void print_cruise(int frame, const Rig& r) { print_state(frame, r.plane, r.names[0]); }
void print_climb(int frame, const Rig& r) { print_state(frame, r.plane, r.names[1]); }
void print_turn(int frame, const Rig& r) { print_state(frame, r.plane, r.names[2]); }
void print_level(int frame, const Rig& r) { print_state(frame, r.plane, r.names[3]); }

bool ft_traced(int frame) { return frame % ft_every == 0; }

int16_t vz(const Rig& r) { return rd(r.plane, PLANE_FM + FM_WORLD_VEL + 4); }
int16_t pitch_rate(const Rig& r) { return rd(r.plane, PLANE_FM + FM_PITCH_RATE); }
// Clamps a control demand to the input range. The argument is 32 bits wide so that the sums in the
// callers cannot wrap before the clamp.
int16_t law(int32_t want) { return static_cast<int16_t>(cl(want, -256, 256)); }
// Holds level flight by steering against the vertical speed, damped by the pitch rate. With vz
// -100 and pitch rate 80 the input is 50 - 10 = 40, nose up; with vz 1000 and no pitch rate, -500
// is clamped to -256.
void level_law(const Rig& r) { wr(r.plane, PLANE_PITCH_IN, law(-int32_t{vz(r)} / 2 - pitch_rate(r) / 8)); }

// The roll-rate target of the full model's roll command for a roll input,
// from the state before the step.
int16_t roll_target(const Rig& r, int16_t input, int16_t mode) {
  const int32_t alt = rd32(r.plane, OBJ_ALT);
  int16_t b = alt_band(alt);
  // The blend below reads table entries b and b + 1, so the cap keeps the second index at 8 or
  // lower.
  if (b > 7) b = 7;
  const int16_t v0 = rd(r.fmd, static_cast<uint16_t>(FMD_AUTHORITY + 2 * b));
  const int16_t v1 = rd(r.fmd, static_cast<uint16_t>(FMD_AUTHORITY + 2 * b + 2));
  const auto w = static_cast<int16_t>(static_cast<uint16_t>(ds_rd32(static_cast<uint16_t>(KV_ALT_LIMITS + 4 + 4 * b)) -
                                                            ds_rd32(static_cast<uint16_t>(KV_ALT_LIMITS + 4 * b))));
  // A width whose low word is 0 takes the band's first value unblended, which also avoids a
  // division by zero.
  const int32_t a = w == 0 ? v0 : v0 + int32_t{static_cast<int16_t>(alt)} * (v1 - v0) / w;
  // Authority times input in 1/1024: an authority of 2048 with input 128 gives 256.
  int32_t rr = sar32(lm(static_cast<int16_t>(a), input), 10);
  const int16_t fwd = rd(r.plane, PLANE_FM + FM_BODY_VEL + 2);
  // A threshold of 0 switches the reduction off. Above it the rate is quartered; in mode 3 the
  // second threshold can quarter it again, leaving a sixteenth.
  if (rd(r.fmd, FMD_FAST_ROLL) != 0 && rd(r.fmd, FMD_FAST_ROLL) < fwd) rr = sar32(rr, 2);
  if (mode == MODE_FULL_TEST && rd(r.fmd, FMD_FAST_ALL) != 0 && rd(r.fmd, FMD_FAST_ALL) < fwd) rr = sar32(rr, 2);
  // The asymmetry term pushes both roll directions the same way. With an asymmetry of 128, a rate
  // of 256 becomes 256 + 32 = 288, while -256 becomes -256 + 32 = -224; a scale of 256 leaves
  // these unchanged. Only the positive side is capped at 256.
  const int32_t m = rr < 256 ? rr : 256;
  int32_t t = sar32(lm(rd(r.fmd, FMD_ROLL_ASYM), m), 10);
  if (rr <= 0) t = -t;
  return static_cast<int16_t>(sar32(lm(m + t, rd(r.fmd, FMD_ROLL_SCALE)), 8));
}

// Flies phases A to J in order. A and B each start from a fresh plane; from C on, each phase
// continues from the state the one before left, so reordering, shortening or removing one changes
// the conditions of those after it.
void run_mode(const Rig& r, const std::string& type, int16_t mode) {
  const uint16_t sp = dg_sp;
  selftest_say("--- %s, flight model mode %d ---\n", {selftest_str(type), mode});
  dg_sp = sp;
  const uint16_t p = r.plane;

  // A: equilibrium without gravity.
  ft_make_plane(r);
  // Overrides the cruise speed from fm_init, so the plane has to settle at the equilibrium by
  // itself during the 2500 steps.
  wr(p, PLANE_FM + FM_BODY_VEL + 2, 1000);
  // Gravity is a global of the data segment, not part of the plane, so it must be put back right
  // after the loop or the later phases would fly without weight.
  ds_wr16(KV_GRAVITY, 0);
  for (int i = 0; i < 2500; ++i) step(r, mode);
  ds_wr16(KV_GRAVITY, GRAVITY);
  {
    const int32_t alt = rd32(p, OBJ_ALT);
    const int16_t c = fm_cruise_speed(r.fmd, alt);
    const int16_t v = rd(p, PLANE_FM + FM_BODY_VEL + 2);
    // Allows 2 percent either way: for a cruise speed of 700, 686 to 714 passes. The cruise speed
    // is taken at the altitude reached, not at the start altitude.
    ft_check(c - c / 50 <= v && v <= c + c / 50, "zero-g equilibrium speed %d = fm_cruise_speed(z=%ld) %d (thrust = drag)",
          {v, dos_long(alt), c});
  }

  // B: cruise in level flight.
  ft_make_plane(r);
  selftest_say("  fm_cruise_speed(20000) = %d (FMD+28 thrust %d)\n", {fm_cruise_speed(r.fmd, FT_START_ALT), rd(r.fmd, FMD_THRUST)});
  int frame = 0;
  for (; frame < 1500; ++frame) {
    level_law(r);
    step(r, mode);
    if (ft_traced(frame)) print_cruise(frame, r);
  }
  {
    const int16_t fwd_disp = rd(p, PLANE_FM + FM_BODY_DISP + 2), x_disp = rd(p, PLANE_FM + FM_WORLD_DISP);
    // The arithmetic shift rounds down, so the expected value depends on the sign: 1000 gives
    // 70000 >> 10 = 68, but -1000 gives -69.
    const bool ok = fwd_disp == static_cast<int16_t>(sar32(imul16x16(rd(p, PLANE_FM + FM_BODY_VEL + 2), VEL_FACTOR), 10)) &&
                    x_disp == static_cast<int16_t>(sar32(imul16x16(rd(p, PLANE_FM + FM_WORLD_VEL), VEL_FACTOR), 10));
    ft_check(ok, "per-frame velocity = v*70/1024 (%d, %d)", {fwd_disp, x_disp});
  }

  // C: one position step at half the frame step.
  {
    const int32_t y0 = rd32(p, OBJ_Y);
    const int16_t vy0 = rd(p, PLANE_FM + FM_WORLD_VEL + 2);
    // A step of 128 is below the 256 at which the full model splits, so exactly one integration is
    // measured here.
    ds_wr16(KV_DT, HALF);
    step(r, mode);
    ds_wr16(KV_DT, FT_NOMINAL);
    const int32_t d = rd32(p, OBJ_Y) - y0;
    // The shift by 2 joins the average of both velocities with the half step. For 400 and 404: 804
    // >> 2 = 201, and 201 x 70 >> 10 = 13. The carried fraction may add one unit, so 13 or 14
    // passes.
    const int32_t q = sar32(lm(sar16(add16(vy0, rd(p, PLANE_FM + FM_WORLD_VEL + 2)), 2), VEL_FACTOR), 10);
    ft_check(q <= d && d <= q + 1, "position step %ld = dt((vy0+vy1)/2)*70/1024 = %ld (+carry)", {dos_long(d), dos_long(q)});
  }

  // D: one frame at 256 against two at 128.
  {
    // Both runs must start from the same bytes, so the plane and its orientation are saved before
    // the first. The inputs lie inside the plane record and stay untouched in between.
    for (uint16_t i = 0; i < FT_TEST_PLANE_BYTES; ++i) ds_wr8(at(r.save_plane, i), ds_rd8(at(p, i)));
    for (uint16_t i = 0; i < ORIENT_SAVED; ++i) ds_wr8(at(r.save_orient, i), ds_rd8(at(r.orient, i)));
    step(r, mode);
    for (uint16_t i = 0; i < FT_TEST_PLANE_BYTES; ++i) ds_wr8(at(r.keep, i), ds_rd8(at(p, i)));
    auto restore = [&] {
      for (uint16_t i = 0; i < FT_TEST_PLANE_BYTES; ++i) ds_wr8(at(p, i), ds_rd8(at(r.save_plane, i)));
      for (uint16_t i = 0; i < ORIENT_SAVED; ++i) ds_wr8(at(r.orient, i), ds_rd8(at(r.save_orient, i)));
    };
    restore();
    ds_wr16(KV_DT, HALF);
    step(r, mode);
    step(r, mode);
    int16_t differ = 0;
    for (uint16_t i = 0; i < FT_TEST_PLANE_BYTES; ++i)
      if (ds_rd8(at(p, i)) != ds_rd8(at(r.keep, i))) ++differ;
    // The full model splits a 256 step into halves and must match two 128 steps in every byte. The
    // simple model takes it in one piece, so there at least one byte has to differ.
    if (mode == FM_MODE_SIMPLE)
      ft_check(differ >= 1, "AI model: one frame at 100h != two at 80h (no split, %d bytes differ)", {differ});
    else
      ft_check(differ == 0, "half-step split: one frame at 100h == two frames at 80h (%d bytes differ)", {differ});
    // Drops the comparison steps, so the climb goes on from the state after phase C, again at the
    // nominal frame step.
    restore();
    ds_wr16(KV_DT, FT_NOMINAL);
  }

  // E: climb.
  {
    const int32_t alt0 = rd32(p, OBJ_ALT);
    for (frame = 1501; frame <= 1900; ++frame) {
      // The level law with an aim of 60 for vz. At that speed a step gains 60 x 70 / 1024, about
      // 4.1, or some 1640 in 400 steps, so the limit of 1000 leaves room for settling.
      wr(p, PLANE_PITCH_IN, law((60 - int32_t{vz(r)}) / 2 - pitch_rate(r) / 8));
      step(r, mode);
      if (ft_traced(frame)) print_climb(frame, r);
    }
    ft_check(rd32(p, OBJ_ALT) > alt0 + 1000, "climb: altitude %ld -> %ld, vz %d", {dos_long(alt0), dos_long(rd32(p, OBJ_ALT)), vz(r)});
  }

  // F: turn.
  {
    const auto h0 = static_cast<uint16_t>(rd(p, OBJ_HEADING));
    int16_t target = 0, peak = INT16_MIN, at_target = 0;
    for (frame = 1901; frame <= 2500; ++frame) {
      const int16_t r0 = rd(p, OBJ_ROLL);
      // Rolls in until the angle passes 8191, then centres the stick and lets the plane turn.
      const int16_t in = r0 <= 8191 ? 128 : 0;
      wr(p, PLANE_ROLL_IN, in);
      level_law(r);
      // Must be computed before the step, because altitude and forward speed change during it.
      const int16_t want = roll_target(r, in, mode);
      step(r, mode);
      const int16_t rate = rd(p, PLANE_FM + FM_ROLL_RATE);
      // Frames with a centred stick are left out, as their target is 0 and would overwrite the one
      // the peak is compared with.
      if (r0 <= 8191) {
        target = want;
        if (rate == target) ++at_target;
      }
      if (rate > peak) peak = rate;
      if (ft_traced(frame)) print_turn(frame, r);
    }
    // The simple model must hit the target exactly in at least one frame. The full model only has
    // to exceed half of it; neither may overshoot the target of the last roll-in frame.
    if (mode == FM_MODE_SIMPLE)
      ft_check(at_target >= 1 && peak <= target, "roll rate reached the modelled target %d (%d frames at it, peak %d)", {target, at_target, peak});
    else
      ft_check(target / 2 < peak && peak <= target, "roll rate peak %d approaches the modelled target %d (%d frames at it)",
            {peak, target, at_target});
    const auto h1 = static_cast<uint16_t>(rd(p, OBJ_HEADING));
    ft_check(h1 != h0, "turn: heading %u -> %u, roll %d", {h0, h1, rd(p, OBJ_ROLL)});
  }

  // G: level.
  for (frame = 2501; frame <= 2800; ++frame) {
    // Rolls back in proportion to the bank: a roll of 8192 gives an input of -128, and the input
    // fades as the wings come level.
    wr(p, PLANE_ROLL_IN, sar16(neg16(rd(p, OBJ_ROLL)), 6));
    level_law(r);
    step(r, mode);
    if (ft_traced(frame)) print_level(frame, r);
  }

  // H: stall.
  wr(p, PLANE_ROLL_IN, 0);
  wr(p, PLANE_THROTTLE, 0);
  int stall_frame = -1;
  for (frame = 2801; frame <= 4300; ++frame) {
    wr(p, PLANE_PITCH_IN, 256);
    step(r, mode);
    if (ft_traced(frame)) print_state(frame, p, r.names[4]);
    if (ds_rd8(at(p, PLANE_FM + FM_FLAGS)) & FMF_STALLED) {
      stall_frame = frame;
      break;
    }
  }
  {
    const int16_t aoa = rd(p, PLANE_FM + FM_AOA);
    // -32768 has no positive 16-bit counterpart, so it is taken as 32767.
    const int16_t abs_aoa = aoa == INT16_MIN ? int16_t{0x7FFF} : static_cast<int16_t>(mag(aoa));
    if (stall_frame >= 0) print_state(stall_frame, p, selftest_str("STALL"));
    ft_check(stall_frame >= 0 && abs_aoa > rd(r.fmd, FMD_STALL_AOA), "stall flag at frame %d with |alpha| %d > FMD+02 %d",
          {static_cast<int16_t>(stall_frame), abs_aoa, rd(r.fmd, FMD_STALL_AOA)});
  }

  // I: gear-up landing 3000 below.
  if (stall_frame >= 0) frame = stall_frame + 1;
  // Puts the ground 3000 below wherever the stall left the plane, so the descent does not depend
  // on the altitude reached earlier.
  wr(p, PLANE_GROUND_H, static_cast<int16_t>(rd32(p, OBJ_ALT) - 3000));
  wr(p, PLANE_THROTTLE, 64);
  // Cleared before the descent, so that a 1 found afterwards comes from this landing.
  ds_wr8(KV_TOUCHDOWN, 0);
  int contact = -1;
  const uint16_t land = selftest_str("land");
  for (int i = 0; i < 3000; ++i, ++frame) {
    // Aims at a sink rate of 20: at vz -60 the input is (60 - 20) / 2 = 20, nose up, before
    // damping.
    wr(p, PLANE_PITCH_IN, law((-int32_t{vz(r)} - 20) / 2 - pitch_rate(r) / 8));
    step(r, mode);
    if (ft_traced(frame)) print_state(frame, p, land);
    // Contact counts from the gear height above the ground, not from the ground itself.
    if (add16(rd(p, PLANE_GROUND_H), rd(r.fmd, FMD_GEAR_HEIGHT)) >= rd32(p, OBJ_ALT)) {
      contact = frame;
      break;
    }
  }
  if (contact >= 0) print_state(contact, p, selftest_str("GROUND"));
  ft_check(contact >= 0 && ds_rd8(at(p, PLANE_FM + FM_TOUCHDOWN)) > 0 && ds_rd8(KV_TOUCHDOWN) == 1,
        "ground contact at frame %d: landing damage level %d (gear up => >= 1), belly latch %d",
        {static_cast<int16_t>(contact), ds_rd8(at(p, PLANE_FM + FM_TOUCHDOWN)), ds_rd8(KV_TOUCHDOWN)});

  // J: resting on the ground.
  ft_check(add16(rd(p, PLANE_GROUND_H), rd(r.fmd, FMD_GEAR_HEIGHT)) == rd32(p, OBJ_ALT) && vz(r) >= 0,
        "on the ground: z = gear height + ground, vz %d >= 0", {vz(r)});
}

// Splits the list at commas, spaces and tabs; the comma appended to it flushes the last name.
// Empty pieces are skipped, so "AA, BB" gives two names, and longer names are cut to
// FM_TYPE_NAME_MAX. An unset or empty variable selects the default types.
std::vector<std::string> fmd_types() {
  const char* env = std::getenv("VRNH_FMD");
  const std::string list = env && *env ? env : FMD_DEFAULT_TYPES;
  std::vector<std::string> out;
  std::string cur;
  for (char c : list + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!cur.empty()) out.push_back(cur.substr(0, FM_TYPE_NAME_MAX));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

int sim_world_a_entry() { return sim_world_a_dev_test(); }

// The initialiser runs during static initialisation and enters the hook in the table; the constant
// exists only for that side effect.
const bool ft_registered = [] {
  dev_test_entries.sim_world_a = sim_world_a_entry;
  return true;
}();

}  // namespace

// Zero, negative or non-numeric text becomes 1, so the remainder in ft_traced never divides by
// zero.
int fm_trace_every() {
  const char* e = std::getenv("VRNH_FM_EVERY");
  if (!e || !*e) return FM_EVERY_DEFAULT;
  const int n = std::atoi(e);
  return n < 1 ? 1 : n;
}

int test_fm() {
  ft_failures = 0;
  ft_every = fm_trace_every();
  const std::vector<std::string> types = fmd_types();
  // Sets the globals the models read to their start-up values, since the test calls the models
  // directly.
  ds_wr16(KV_VEL_FACTOR, VEL_FACTOR);
  ds_wr16(KV_GRAVITY, GRAVITY);
  ds_wr16(KV_REALISM_SET, 1);
  ds_wr16(KV_DT, FT_NOMINAL);
  // Tested at two frame steps because a stub that returns its argument would pass the first and
  // fail only the second.
  const bool full = dt_scale(256) == 256;
  ds_wr16(KV_DT, HALF);
  const bool half = dt_scale(256) == 128;
  ds_wr16(KV_DT, FT_NOMINAL);
  if (!full || !half) {
    selftest_say("dt_scale is a stub returning its argument: link order problem\n");
    return 4;
  }
  selftest_say("alt bands DS:1442:");
  for (uint16_t b = 0; b < FMD_BANDS; ++b) selftest_say(" %ld", {dos_long(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(KV_ALT_LIMITS + 4 * b))))});
  selftest_say("\n");
  const uint16_t sp = dg_sp;
  Rig r;
  r.plane = stk_alloc(FT_TEST_PLANE_BYTES);
  r.orient = stk_alloc(FT_TEST_ORIENT_BYTES);
  r.block = stk_alloc(FT_TEST_BLOCK_BYTES);
  r.save_plane = stk_alloc(FT_TEST_PLANE_BYTES);
  r.save_orient = stk_alloc(ORIENT_SAVED);
  r.keep = stk_alloc(FT_TEST_PLANE_BYTES);
  const char* names[] = {"cruise", "climb", "turn", "level", "stall"};
  for (int i = 0; i < 5; ++i) r.names[i] = selftest_str(names[i]);
  for (const std::string& t : types) {
    // A second stack mark inside the outer one: the file name and type record are released after
    // each type, while the rig's buffers below them stay.
    const uint16_t tsp = dg_sp;
    const std::string file = t + ".FMD";
    const uint16_t fname = selftest_str(file);
    r.fmd = selftest_load_file(fname, FMD_SIZE);
    if (r.fmd == 0) {
      selftest_say("%s not found\n", {fname});
      // A missing type counts as a failure, but the remaining types are still flown.
      ++ft_failures;
      dg_sp = tsp;
      continue;
    }
    selftest_say("%s: stall AoA %d, thrust %d, engines %d, gear height %d, Vne %d, ceiling %ld\n",
        {fname, rd(r.fmd, FMD_STALL_AOA), rd(r.fmd, FMD_THRUST), rd(r.fmd, FMD_ENGINES), rd(r.fmd, FMD_GEAR_HEIGHT),
         rd(r.fmd, FMD_VNE), dos_long(rd32(r.fmd, FMD_CEILING))});
    run_mode(r, t, MODE_FULL_TEST);
    run_mode(r, t, FM_MODE_SIMPLE);
    dg_sp = tsp;
  }
  dg_sp = sp;
  selftest_say("VRNH_TEST=fm: %d failure(s)\n", {static_cast<int16_t>(ft_failures)});
  return ft_failures == 0 ? 0 : 4;
}

// Returns -1 when the variable names neither test, 4 when the wrong program is running, and
// otherwise the result of the chosen test.
int sim_world_a_dev_test() {
  const char* t = std::getenv("VRNH_TEST");
  if (!t || (std::strcmp(t, "fm") != 0 && std::strcmp(t, "ballistics") != 0)) return -1;
  if (prog_current_id() != PROG_KV) {
    const uint16_t sp = dg_sp;
    selftest_say("VRNH_TEST=%s: run KV (--start 3)\n", {selftest_str(t)});
    dg_sp = sp;
    rtl_fflush(rtl_stdout_fp());
    return 4;
  }
  // The main word and the volume layer are set up before either test, as test_fm loads its type
  // files from there.
  ds_wr16(KV_MAIN_WORD, KV_MAIN_WORD_VALUE);
  vol_init(0, 0, 0);
  ft_every = fm_trace_every();
  const int result = std::strcmp(t, "fm") == 0 ? test_fm() : swa_test_ballistics();
  rtl_fflush(rtl_stdout_fp());
  return result;
}
