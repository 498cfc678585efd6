// The flight models term by term: single steps from fixed states, each
// chosen so that one term of the arithmetic shows (everything else of the
// type is off), compared field by field with the kit's independent model
// of the models' rules. A row is named by the term it pins, so that a wrong
// constant, sign or term fails by name.
//
// Readings the rows pin where the rules can be read two ways:
// - the full model's pull reduction in a bank tests |roll| against 4000h
//   (a left bank beyond 90 degrees uses 7FFFh - |roll|);
// - the full model's turn coupling takes 5/8 |pitch| as
//   (|p| >> 1) + (|p| >> 3), as the simple model states it;
// - a side force that does not apply leaves 8000h (none), as the lift does,
//   in both models;
// - the full model's yaw push for a sideslip below -11999 has its bounds 51
//   and 2999 on s + 7FFFh (the mirror of 29768..32716), and the simple
//   model's (NOT s) x 4 is a 16-bit product;
// - "forward speed" in lift, side force, thrust fade and drag rise is the
//   one the step began with, not the body velocity rebuilt after a turn.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_fm_model.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "sim/fm_state.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"

namespace test_sim_fm_terms {

namespace {

// A type with every optional term off: no lift, side force, thrust or drag,
// no asymmetry, angle-of-attack feedback, levelling, weathervane fade, gyro,
// coupling, snapping, limits or ceiling.
kit::FmdType quiet() {
  // Fields not set below keep the defaults of the kit's FmdType, among them the stall angle, the
  // rotation speed and the build rates. The rows lean on those defaults, so changing one in the
  // kit can move a row off the case it is named for.
  kit::FmdType t;
  t.name = "TERMS";
  t.lift = t.side_force = t.thrust = 0;
  t.drag_lateral = t.drag_forward = t.drag_vertical = t.ground_drag = 0;
  t.yaw_scale = t.roll_asym = t.aoa_feedback = t.wings_level = t.vane_bank = t.gyro = 0;
  t.ground_pitch_drag = t.vne = 0;
  t.ceiling = 0;
  t.yaw_bank_right = t.yaw_bank_left = t.turn_drag = t.snap_roll = t.bank_nose_up = 0;
  t.drag_gear = t.drag_flaps = t.drag_config2 = t.drag_brakes = 0;
  // The fade and the drag rise are windows of speed and not switches, so off means out of reach:
  // the rows fly at 3000 forward at most.
  t.thrust_fade_lo = 30000;
  t.thrust_fade_hi = 32000;
  t.drag_rise_lo = 30000;
  t.drag_rise_hi = 32000;
  t.lift_speed_add = 0;
  return t;
}

// Level at 20000, heading 0, 1000 forward (world +y), nothing on the
// controls.
kit::FmmState calm() {
  // Throttle, engine power, mass and flags keep what a new FmmState holds; a row that depends on a
  // particular value there sets it itself.
  kit::FmmState s;
  s.pos = {0, 0, 20000};
  s.body = {0, 1000, 0};
  s.world = {0, 1000, 0};
  return s;
}

// Body and world velocity alike (lateral, forward, up).
void vel(kit::FmmState& s, int16_t lat, int16_t fwd, int16_t up) {
  // Both triples are replaced whole, so call this before changing a single component. The two
  // frames agree only for a level plane heading 0; a row that also sets pitch or roll starts with
  // them apart, which is fair because model and product start from the same state.
  s.body = {lat, fwd, up};
  s.world = {lat, fwd, up};
}
// Standing on its wheels: ground 0, gear height 8.
void on_ground(kit::FmmState& s) { s.pos[2] = 8; }
// Sets the velocity too, so a row that wants another one must call vel() after this. In the simple
// model it gives F = (3000 + 100) x 400 >> 10 = 1210 before the angle term.
void lifting(kit::FmdType& t, kit::FmmState& s) {
  t.lift = 400;
  t.lift_speed_add = 100;
  vel(s, 0, 3000, 0);
}
// Engine power and mass are left alone, so rows can vary them against a fixed thrust and throttle.
void thrusting(kit::FmdType& t, kit::FmmState& s) {
  t.thrust = 600;
  s.throttle = 256;
}
// The two sides differ on purpose: a coupling that took the factor of the wrong bank would show as
// 200 against 220.
void coupled(kit::FmdType& t) {
  t.yaw_bank_right = 200;
  t.yaw_bank_left = 220;
}

// full and simple call their model directly; step goes through fm_step, which chooses the model
// and its simplifications by the row's mode.
enum class Model { full, simple, step };
using Setup = std::function<void(kit::FmdType&, kit::FmmState&)>;
// Rows are filled by position, so the order of the trailing members matters: { ..., Model::step,
// 1, 1024, 0, 128 } reads as mode 1, power 1024, hold 0, dt 128.
struct Row {
  const char* term;
  Setup set;
  Model model = Model::full;
  // The full model is handed none of mode, power and hold; the simple one takes power and hold,
  // and only step takes the mode as well. dt applies to all three.
  int16_t mode = 0, power = 1024, hold = 0, dt = 256;
};

// Googletest builds a new fixture for each TEST_F, but the rows of one test share its planted
// plane, so step() must put back everything a former row changed.
struct FmTerms : ::testing::Test {
  kit::SynthFlight f;
  uint16_t scratch = 0, fmd = 0;
  kit::FmPlane pl;
  void SetUp() override {
    kit::plant_alt_limits();
    kit::plant_fly_tables();
    fm_reset_globals();
    const kit::FlyWorld world = kit::plant_fly_world(f);
    scratch = f.plant(std::vector<uint8_t>(128, 0));
    // Reserves the room for the type. step() later writes each row's type over these same bytes,
    // so fmd_bytes must give the same length for every type or it would run into what is planted
    // next.
    fmd = f.plant(kit::fmd_bytes(quiet()));
    // Comes last because the plane is built from the world and from the address of the planted
    // type.
    pl = kit::fm_plane(f, world, fmd, PILOT_PLAYER);
  }
  // One step of the row's model on the plane set afresh; the fields where the
  // product and the model differ.
  std::string step(const Row& row) {
    // Both start afresh for each row, so a term switched on by one row cannot leak into the next.
    kit::FmdType t = quiet();
    kit::FmmState s = calm();
    row.set(t, s);
    const std::vector<uint8_t> bytes = kit::fmd_bytes(t);
    // Written in place, so the address given to the plane at set-up still leads to the type.
    for (uint16_t i = 0; i < bytes.size(); ++i) ds_wr8(static_cast<uint16_t>(fmd + i), bytes[i]);
    kit::fmm_write(pl.plane, s);
    nop_3662(pl.orient);
    // Has to follow fmm_write: the orientation's matrix must belong to this row's angles, not to
    // those the previous row's step left behind.
    obj_matrix(pl.orient);
    // The product finds the step length and the realism setting in these globals, while the model
    // gets them through env below. The two must carry the same values, or each row would differ
    // for a reason of the test's own.
    ds_wr16(KV_DT, static_cast<uint16_t>(row.dt));
    ds_wr16(KV_REALISM_SET, 1);
    // Read back from the plane instead of using s, so the model starts from exactly what the
    // product will see. It must be taken before the product runs, since that steps the plane in
    // place.
    const kit::FmmState start = kit::fmm_read(pl.plane);
    const kit::FmmEnv env{row.dt, 1, scratch};
    const uint16_t fm = pl.plane + PLANE_FM, in = pl.plane + PLANE_ROLL_IN;
    kit::FmmState want;
    switch (row.model) {
      case Model::full:
        want = kit::fmm_full(start, bytes, env);
        fm_full(fm, in);
        break;
      case Model::simple:
        want = kit::fmm_simple(start, bytes, env, row.hold, row.power);
        // Mind the argument orders: fm_simple takes hold before power, while fm_step takes power
        // first and hold last.
        fm_simple(fm, in, row.hold, row.power, 0);
        break;
      case Model::step:
        want = kit::fmm_step(start, bytes, env, row.mode, row.power, row.hold);
        fm_step(fm, in, row.mode, row.power, 0, row.hold);
        break;
    }
    // An empty string means that no field differs, which is what check() expects; otherwise it is
    // the text shown with the failing row's term.
    return kit::fmm_diff(want, kit::fmm_read(pl.plane));
  }
  void check(const std::vector<Row>& rows) {
    // EXPECT and not ASSERT: each row sets the plane afresh, so the rows after a failure still
    // mean something and are still run.
    for (const Row& row : rows) EXPECT_EQ(step(row), "") << row.term;
  }
};

// ---- Full model ------------------------------------------------------------

TEST_F(FmTerms, FullModelForces) {
  // The first row changes nothing, so it shows the base that the other rows build on. If it fails,
  // look there first, as the others will probably fail with it. With the upward velocity going
  // from 0 to -66, the position moves by the mean, -33.
  check({
      {"gravity alone: 66 down, the position by the mean of the old and new velocity", [](auto&, auto&) {}},
      {"lift at angle 0: (speed + add) x factor, angle term stall / 4", lifting},
      {"lift angle term: half flaps add 546 x 75 >> 7",
       [](auto& t, auto& s) {
         // 546 x 75 >> 7 = 319. The product, 40950, is already more than a signed 16-bit number
         // holds.
         lifting(t, s);
         s.config = 1;
       }},
      {"lift angle term: full flaps add 1092 x 75 >> 7",
       [](auto& t, auto& s) {
         // 1092 x 75 >> 7 = 639, one more than twice the half-flap 319, so doubling the shifted
         // half-flap term would not pass.
         lifting(t, s);
         s.config = 2;
       }},
      {"lift at an angle of attack: over its cosine, n x 75 >> 7",
       [](auto& t, auto& s) {
         lifting(t, s);
         // Sinking 150 in 3000 puts the flight path below the nose: an angle of attack near 520,
         // which adds about 305 to the angle term.
         vel(s, 0, 3000, -150);
       }},
      {"lift scaled under the ceiling",
       [](auto& t, auto& s) {
         lifting(t, s);
         // Just above the 20000 that calm() flies at, so the plane is still under the ceiling but
         // near enough for the scaling to bite.
         t.ceiling = 21000;
       }},
      {"lift averaged with the last step's",
       [](auto& t, auto& s) {
         lifting(t, s);
         s.lift = 300;
       }},
      {"no lift beyond the stall angle: 8000h",
       [](auto& t, auto& s) {
         lifting(t, s);
         // As much down as forward is 45 degrees, 2000h, far beyond the stall angle. The 300 left
         // as the last lift would show if the old value were kept or averaged in.
         vel(s, 0, 3000, -3000);
         s.lift = 300;
       }},
      {"lift on the ground above twice the rotation speed, pulling",
       [](auto& t, auto& s) {
         lifting(t, s);
         on_ground(s);
         // Level pitch and standing pitch agree, so the ground's turning of the nose toward the
         // standing pitch stays out of the row.
         t.stand_pitch = 0;
         s.pitch_in = 64;
       }},
      {"no lift on the ground at twice the rotation speed or below",
       [](auto& t, auto& s) {
         lifting(t, s);
         on_ground(s);
         // Replaces the 3000 that lifting() set. The pull stays as in the row above, so the speed
         // alone takes the lift away.
         vel(s, 0, 2000, 0);
         t.stand_pitch = 0;
         s.pitch_in = 64;
       }},
      {"side force from the sideslip, by the band's factor",
       [](auto& t, auto& s) {
         t.side_force = 200;
         // 100 in 2000 is a sideslip near 520: beyond the 181 that counts as none, and short of
         // the clamp at 1500.
         vel(s, 100, 2000, 0);
       }},
      {"side force: the sideslip clamped to 1500",
       [](auto& t, auto& s) {
         t.side_force = 200;
         // 45 degrees of sideslip, about 8192, so without the clamp the force would be more than
         // five times as large.
         vel(s, 2000, 2000, 0);
       }},
      {"no side force within 181 of sideslip: 8000h, not the last value",
       [](auto& t, auto& s) {
         t.side_force = 200;
         vel(s, 30, 2000, 0);  // a sideslip of 144
         // A leftover value, so that a step which merely skips the side force shows 50 where 8000h
         // is due.
         s.side = 50;
       }},
      {"thrust of one engine by throttle and power",
       [](auto& t, auto& s) {
         thrusting(t, s);
         s.throttle = 128;
         s.power1 = 512;
       }},
      {"thrust of two engines by their mean power",
       [](auto& t, auto& s) {
         thrusting(t, s);
         t.engines = 2;
         s.power2 = 256;
       }},
      {"thrust faded above the fade speed",
       [](auto& t, auto& s) {
         thrusting(t, s);
         t.thrust_fade_lo = 900;
         t.thrust_fade_hi = 1900;
         // Halfway through the window: (1400 - 900) / 1000 is one half.
         vel(s, 0, 1400, 0);
       }},
      {"lift, side force and thrust by the forward speed the step began with",
       [](auto& t, auto& s) {
         lifting(t, s);
         thrusting(t, s);
         t.side_force = 200;
         // The speed of 3000 lies inside this window, so a forward speed taken after the turn
         // would alter the fade as well as the lift and the side force.
         t.thrust_fade_lo = 2000;
         t.thrust_fade_hi = 4000;
         vel(s, 100, 3000, 0);
         // The target rate is 1024 x 250 >> 8 = 1000, the rate set on the next line, so the nose
         // turns at a known rate from the start.
         s.pitch_in = 250;
         s.pitch_rate = 1000;  // on its target: the nose turns 1000, the body velocity is rebuilt
       }},
      {"the mass factor divides the forces",
       [](auto& t, auto& s) {
         thrusting(t, s);
         s.mass = 2048;
       }},
      {"gravity rotated into body axes, nose up", [](auto&, auto& s) { s.pitch = 0x2000; }},
      {"gravity rotated into body axes, banked; the lateral velocity decays by 1", [](auto&, auto& s) { s.roll = 0x2000; }},
  });
}

TEST_F(FmTerms, FullModelDrag) {
  check({
      {"forward drag, its fraction carried",
       [](auto& t, auto& s) {
         t.drag_forward = 100;
         // Index 1 is forward, as in the velocities. A fraction already waiting shows whether the
         // step adds to it or starts again from 0.
         s.drag_frac[1] = 500;
       }},
      {"drag coefficient capped at 800", [](auto& t, auto&) { t.drag_forward = 900; }},
      {"lateral and vertical drag by their rows",
       [](auto& t, auto& s) {
         // The coefficients differ while the two speeds are equal, so exchanged rows would show.
         t.drag_lateral = 400;
         t.drag_vertical = 500;
         vel(s, 100, 1000, 100);
       }},
      {"configuration drags in the air: gear, half flaps, device; no brakes",
       [](auto& t, auto& s) {
         // The five coefficients are different powers of two, so a part left out or wrongly
         // counted changes the sum in a way no other part can make up for.
         t.drag_forward = 64;
         t.drag_gear = 8;
         t.drag_flaps = 32;
         t.drag_config2 = 4;
         t.drag_brakes = 128;
         // Bit 01h is half flaps and 08h the brakes. The brakes are set on purpose: in the air
         // their 128 must not count.
         s.config = 0x10 | 0x08 | 0x04 | 0x01;
         vel(s, 0, 1024, 0);
       }},
      {"on the ground: rolling drag, full flaps and brakes",
       [](auto& t, auto& s) {
         on_ground(s);
         t.stand_pitch = 0;
         t.drag_forward = 64;
         t.ground_drag = 16;
         t.drag_flaps = 32;
         t.drag_brakes = 128;
         s.config = 0x08 | 0x02;
         vel(s, 0, 1024, 0);
       }},
      {"ground drag growing with pitch",
       [](auto& t, auto& s) {
         on_ground(s);
         t.stand_pitch = 1000;
         // Equal to the standing pitch, so the nose has nowhere to go and the pitch acts through
         // the drag alone.
         s.pitch = 1000;
         t.ground_pitch_drag = 512;
         vel(s, 0, 1024, 0);
       }},
      {"forward drag rising toward double",
       [](auto& t, auto& s) {
         t.drag_forward = 100;
         t.drag_rise_lo = 900;
         t.drag_rise_hi = 1900;
         // 124 into a window 1000 wide, about an eighth of the way: the drag should be a little
         // above its base and far from double.
         vel(s, 0, 1024, 0);
       }},
      {"turn drag from this step's heading change",
       [](auto& t, auto& s) {
         t.turn_drag = 1024;
         // Turn drag feeds on the heading change, and with the yaw scale at the 0 of quiet() the
         // yaw input would make none.
         t.yaw_scale = 256;
         s.yaw_in = -100;
       }},
  });
}

// Signs of the controls: a positive roll input is to the right and a positive pitch input is a
// pull; negative ones are left and push.
TEST_F(FmTerms, FullModelControls) {
  check({
      {"roll rate to the right, the asymmetry added",
       [](auto& t, auto& s) {
         s.roll_in = 200;
         t.roll_asym = 100;
       }},
      {"roll rate to the left, the asymmetry taken off",
       [](auto& t, auto& s) {
         s.roll_in = -200;
         t.roll_asym = 100;
       }},
      {"authority by band scales the commands",
       [](auto& t, auto& s) {
         t.authority = 512;
         s.roll_in = 200;
       }},
      {"roll quartered above the fast-roll speed",
       [](auto& t, auto& s) {
         // Below the 1000 that calm() flies at, so the plane counts as fast without a change of
         // velocity.
         t.fast_roll = 500;
         s.roll_in = 200;
       }},
      {"all commands quartered above the fast speed",
       [](auto& t, auto& s) {
         t.fast_all = 500;
         // quiet() has the yaw scale at 0, which would hide whether the yaw command is quartered
         // with the other two.
         t.yaw_scale = 256;
         s.roll_in = 200;
         s.pitch_in = 100;
         s.yaw_in = -100;
       }},
      {"wings levelling toward level",
       [](auto& t, auto& s) {
         t.wings_level = 16;
         s.roll = 1000;
       }},
      {"wings levelling: a step of 10 from the right is kept",
       [](auto& t, auto& s) {
         t.wings_level = 10;
         s.roll = 1000;
       }},
      {"wings levelling: a step of 9 from the right is dropped",
       [](auto& t, auto& s) {
         // With the row before it this brackets the threshold: same bank, factor 10 kept and 9
         // dropped.
         t.wings_level = 9;
         s.roll = 1000;
       }},
      {"wings levelling: a step of 10 from the left is kept",
       [](auto& t, auto& s) {
         // The left side has rows of its own because the step changes sign there; a signed
         // comparison or a shift rounding down could move the threshold on one side only.
         t.wings_level = 10;
         s.roll = -1000;
       }},
      {"wings levelling: a step of 9 from the left is dropped",
       [](auto& t, auto& s) {
         t.wings_level = 9;
         s.roll = -1000;
       }},
      {"pitch rate toward the command", [](auto&, auto& s) { s.pitch_in = 100; }},
      {"angle-of-attack feedback beyond 1200",
       [](auto& t, auto& s) {
         t.aoa_feedback = 400;
         // 500 in 3000 is an angle near 1720: beyond the 1200 where the feedback starts, yet short
         // of the stall.
         vel(s, 0, 3000, -500);
       }},
      {"a bank beyond 2048 lowers the feedback limit by bank >> 3",
       [](auto& t, auto& s) {
         t.aoa_feedback = 400;
         vel(s, 0, 3000, -500);
         // 4000 >> 3 = 500 lowers the limit from 1200 to 700. The rest is as in the row above, so
         // the difference between the two is the bank's doing.
         s.roll = 4000;
       }},
      {"pull reduced in a left bank beyond 90 degrees: the bank test on |roll|",
       [](auto& t, auto& s) {
         t.bank_nose_up = 1000;
         t.pitch_build = 2048;
         s.pitch_in = 256;
         // |roll| is 5000h, beyond 4000h, so the reduction works from 7FFFh - 5000h = 2FFFh. A
         // test on the signed roll would take this bank for a small one and miss the case.
         s.roll = -0x5000;
       }},
      {"push halved beyond 4096 of pitch",
       [](auto& t, auto& s) {
         t.pitch_build = 2048;
         s.pitch = 5000;
         s.pitch_in = -200;
       }},
      {"beyond 12000 of angle of attack: no command, the excess pushes",
       [](auto& t, auto& s) {
         t.aoa_feedback = 400;
         // 3000 down in 1000 forward is an angle near 13000, an excess of about 1000 over the
         // 12000.
         vel(s, 0, 1000, -3000);
       }},
  });
}

// The sideslip is the 16-bit angle of the lateral against the forward velocity, positive for a
// positive lateral one. The rows that fly backward, at -1000, use this to bring it close to 8000h
// from either side.
TEST_F(FmTerms, FullModelYaw) {
  check({
      {"turn coupling in a left bank: the sine of 1.5 x the bank",
       [](auto& t, auto& s) {
         coupled(t);
         s.roll = -0x1000;
         // As large as a rate can be, so the coupling is not the larger of the two and the
         // smoothing pinned two rows below stays out.
         s.heading_rate = 0x7FFF;
       }},
      {"turn coupling in a right bank: full beyond 2AABh",
       [](auto& t, auto& s) {
         coupled(t);
         // 1.5 x 2AABh reaches 4000h, a right angle, where the sine is at its top. At 3000h the
         // product is 4800h and a plain sine would already be falling, hence the fixed full value.
         s.roll = 0x3000;
         s.heading_rate = 0x7FFF;
       }},
      {"turn coupling smoothed from a smaller heading rate",
       [](auto& t, auto& s) {
         coupled(t);
         s.roll = -0x3000;
         s.heading_rate = 100;
       }},
      {"turn coupling: 5/8 |pitch| as (|p| >> 1) + (|p| >> 3)",
       [](auto& t, auto& s) {
         t.yaw_bank_right = 1;
         t.yaw_bank_left = 8192;
         s.roll = -0x3000;
         // (7 >> 1) + (7 >> 3) = 3, where 7 x 5 >> 3 would give 4. The left factor of 8192 makes
         // that one unit visible, and the right factor of 1 exposes a mix-up of the sides.
         s.pitch = 7;
         s.heading_rate = 0x7FFF;
       }},
      {"yaw input through the yaw demand",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         s.yaw_in = -100;
       }},
      {"torque yaw by throttle",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         // No yaw input is given, so the demand comes from the torque alone.
         s.torque = 200;
         s.throttle = 256;
       }},
      {"weathervane against the sideslip",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         vel(s, 300, 2000, 0);
       }},
      {"weathervane fading with the bank",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         t.vane_bank = 4000;
         s.roll = 1500;
         vel(s, 300, 2000, 0);
       }},
      {"sideslip 8000h: a push of 100",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         // Straight backward gives exactly 8000h, which is -32768: it has no positive counterpart,
         // and s + 7FFFh is -1, below both bounds. Hence a case of its own.
         vel(s, 0, -1000, 0);
       }},
      {"sideslip below -11999: 6000",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         // s is near -24576, so s + 7FFFh is about 8191, past the bound of 2999, and the fixed
         // push applies.
         vel(s, -1000, -1000, 0);
       }},
      {"sideslip from 12000: -6000",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         vel(s, 1000, -1000, 0);
       }},
      {"sideslip just above -8000h: 2 x (s + 7FFFh)",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         // s + 7FFFh is about 520 here, within the bounds, for a push near 1040.
         vel(s, -50, -1000, 0);
       }},
      {"sideslip below -11999 by s + 7FFFh: 1600 gives 3200, not 6000",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         vel(s, -155, -1000, 0);
       }},
      {"sideslip below -11999 by s + 7FFFh: under 51 gives 100",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         // s + 7FFFh comes to about 40, so doubling it would give some 80 instead of the fixed
         // 100.
         vel(s, -4, -1000, 0);
       }},
      {"sideslip just below 8000h: 2s + 2 as 16 bits",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         // s is near 32247, so 2s + 2 is about 64496, which as a signed 16-bit number is -1040:
         // the mirror of the push at -50. In wider arithmetic the sign would be wrong.
         vel(s, 50, -1000, 0);
       }},
      {"gyroscopic term from the pitch rate with throttle",
       [](auto& t, auto& s) {
         t.gyro = 400;
         s.throttle = 256;
         s.pitch_in = 100;
         s.pitch_rate = 400;  // on its target: 1024 x 100 >> 8
       }},
      {"gyroscopic term from the coupling in a bank",
       [](auto& t, auto& s) {
         coupled(t);
         t.gyro = 1000;
         s.throttle = 256;
         s.roll = -0x3000;
       }},
  });
}

// The structural rows fly at 1000. A limit of 1100 less its eighth is 963, so 1000 is near it;
// 1150 less its eighth is 1007, so 1000 falls just short.
TEST_F(FmTerms, FullModelFlagsAndGround) {
  check({
      {"near the stall: flag bit 1", [](auto&, auto& s) { vel(s, 0, 3000, -600); }},
      {"the stall entered from near it: bit 0, pitch rate 0",
       [](auto&, auto& s) {
         vel(s, 0, 3000, -3000);
         // Bit 1 is set as a step near the stall would leave it. The pitch rate starts at 300 so
         // that its clearing shows.
         s.flags = 2;
         s.pitch_rate = 300;
       }},
      {"the stall left within the stall angle", [](auto&, auto& s) { s.flags = 1; }},
      {"structural limit: near it", [](auto& t, auto&) { t.vne = 1100; }},
      {"structural limit: short of near it, 1/8 below", [](auto& t, auto&) { t.vne = 1150; }},
      {"structural limit: over it", [](auto& t, auto&) { t.vne = 900; }},
      {"ground: roll rate toward level, pitch rate toward the standing pitch",
       [](auto& t, auto& s) {
         on_ground(s);
         t.snap_roll = 100;
         s.roll = 1000;
         s.pitch = 1000;
         vel(s, 0, 500, 0);
       }},
      {"ground steering by the roll input, doubled on the ground",
       [](auto& t, auto& s) {
         on_ground(s);
         t.stand_pitch = 0;
         t.yaw_scale = 256;
         s.roll_in = 100;
         s.throttle = 41;
       }},
      {"ground yaw scaled by the speed below a quarter of the rotation speed",
       [](auto& t, auto& s) {
         on_ground(s);
         t.stand_pitch = 0;
         t.yaw_scale = 256;
         s.roll_in = 100;
         s.throttle = 41;
         // The state of the row above except for the speed, so the two together show the scaling.
         vel(s, 0, 125, 0);
       }},
      {"touchdown graded on reaching the ground without gear",
       [](auto&, auto& s) {
         s.pos[2] = 10;
         vel(s, 0, 1000, -100);
       }},
  });
}

// Modes 1 to 3 mostly take a state from the full-model tests and change only the mode, so each row
// pins what that mode leaves out or alters. They step by 128, while the mode 0 row uses the 256
// that is split in two.
TEST_F(FmTerms, RealismModes) {
  check({
      {"mode 1: the mass factor is 1024",
       [](auto& t, auto& s) {
         thrusting(t, s);
         // The same state as in the full model's mass row, where 2048 counts. Here 1024 must take
         // its place.
         s.mass = 2048;
       },
       Model::step, 1, 1024, 0, 128},
      {"mode 1: side force doubled",
       [](auto& t, auto& s) {
         t.side_force = 200;
         vel(s, 100, 2000, 0);
       },
       Model::step, 1, 1024, 0, 128},
      {"mode 1: the touchdown forgiven",
       [](auto&, auto& s) {
         s.pos[2] = 10;
         vel(s, 0, 1000, -100);
       },
       Model::step, 1, 1024, 0, 128},
      {"mode 2: no gyroscopic term",
       [](auto& t, auto& s) {
         t.gyro = 400;
         s.throttle = 256;
         s.pitch_in = 100;
         s.pitch_rate = 400;
       },
       Model::step, 2, 1024, 0, 128},
      {"mode 3: full weathervane at any bank",
       [](auto& t, auto& s) {
         t.yaw_scale = 256;
         t.vane_bank = 4000;
         s.roll = 1500;
         vel(s, 300, 2000, 0);
       },
       Model::step, 3, 1024, 0, 128},
      {"mode 0 at a step of 256: two half steps",
       [](auto& t, auto& s) {
         thrusting(t, s);
         // Thrust and pitch both change during the first half, and the second half starts from the
         // changed state, so one whole step would end elsewhere.
         s.pitch_in = 100;
       },
       Model::step, 0, 1024, 0, 256},
      {"mode 4: the simple model",
       [](auto& t, auto& s) {
         coupled(t);
         // The same state, power and step as the simple model's row for a left bank, reached here
         // through fm_step.
         s.roll = -0x2000;
       },
       Model::step, 4, 1024, 0, 256},
  });
}

// ---- Simple model -----------------------------------------------------------

Row simple(const char* term, Setup set, int16_t power = 1024, int16_t hold = 0) { return {term, std::move(set), Model::simple, 4, power, hold}; }

TEST_F(FmTerms, SimpleModelForces) {
  // The angles of attack that the lift angle rows below are built on, as the
  // planted tables give them.
  EXPECT_EQ(atan2_16(3000, 275), 928);
  // Equal size and opposite sign, so the two rounding rows below differ only in the direction of
  // the shift. Should these checks fail, those rows may still pass but no longer prove what they
  // say.
  EXPECT_EQ(atan2_16(3000, -275), -928);
  check({
      simple("gravity alone", [](auto&, auto&) {}),
      simple("lift: (speed + add) x factor >> 10, angle term stall / 4", lifting),
      simple("lift: half flaps x 1.125",
             [](auto& t, auto& s) {
               lifting(t, s);
               // Flaps multiply here, whereas the full model adds 546 or 1092 to its angle term.
               s.config = 1;
             }),
      simple("lift: full flaps x 1.25",
             [](auto& t, auto& s) {
               lifting(t, s);
               s.config = 2;
             }),
      simple("lift angle term: n x 600 >> 10",
             [](auto& t, auto& s) {
               lifting(t, s);
               vel(s, 0, 3000, -150);
             }),
      // n near 2050 (the flight path 1 in 5 below the nose), short of the
      // stall angle 2400: a factor one off (601) would add n / 1024, about 2,
      // to the angle term and so 2 x F >> 12, about 3, to the lift, with
      // F = 3100 x 2000 >> 10 = 6054. At the row above (n near 520) the two
      // factors give the same term.
      simple("lift angle term: n x 600 >> 10 at a larger angle below the stall",
             [](auto& t, auto& s) {
               lifting(t, s);
               t.lift = 2000;
               vel(s, 0, 3000, -600);
             }),
      // n = 928 (the flight path 275 in 3000 below the nose, with the
      // planted tables): n x 600 / 1024 = 543.75, which the shift takes to
      // 543 where rounding would give 544. With F = 3100 x 4000 >> 10 =
      // 12109 one unit of the angle term moves the lift by about 3.
      simple("lift angle term: n x 600 >> 10 drops a fraction of a half or more",
             [](auto& t, auto& s) {
               lifting(t, s);
               t.lift = 4000;
               vel(s, 0, 3000, -275);
             }),
      // The mirror, n = -928: -543.75, which the arithmetic shift takes down
      // to -544 (a division would give -543).
      simple("lift angle term at a negative angle: n x 600 >> 10 rounds down",
             [](auto& t, auto& s) {
               lifting(t, s);
               t.lift = 4000;
               vel(s, 0, 3000, 275);
             }),
      simple("lift scaled under the ceiling",
             [](auto& t, auto& s) {
               lifting(t, s);
               t.ceiling = 21000;
             }),
      simple("hold: no lift or side force, gravity forward only",
             [](auto& t, auto& s) {
               lifting(t, s);
               t.side_force = 200;
               vel(s, 300, 3000, 0);
               // With the nose level gravity would have no forward part, and the row could not
               // tell it from no gravity at all.
               s.pitch = 0x1000;
             },
             1024, 1),
      simple("hold beyond the stall angle: the world up velocity kept",
             [](auto&, auto& s) {
               vel(s, 0, 3000, -3000);
               // Set after vel(), which puts -3000 here. A value unlike the body's shows that the
               // world velocity is kept and not rebuilt from it.
               s.world[2] = 40;
             },
             1024, 1),
      simple("side force at twice the band's factor",
             [](auto& t, auto& s) {
               t.side_force = 200;
               vel(s, 100, 2000, 0);
             }),
      simple("no side force without sideslip: 8000h, not the last value",
             [](auto& t, auto& s) {
               t.side_force = 200;
               s.side = 50;
             }),
      simple("thrust of the first engine only",
             [](auto& t, auto& s) {
               thrusting(t, s);
               t.engines = 2;
               // The first engine alone gives 512; the mean of both, as the full model takes it,
               // would give 256.
               s.power1 = 512;
               s.power2 = 0;
             }),
      simple("a negative engine factor cleared: no thrust",
             [](auto& t, auto& s) {
               thrusting(t, s);
               s.power1 = -100;
             }),
      simple("rolling drag x 1.5 on the ground",
             [](auto& t, auto& s) {
               on_ground(s);
               t.stand_pitch = 0;
               t.drag_forward = 64;
               t.ground_drag = 16;
               vel(s, 0, 1024, 0);
             }),
      simple("turn drag within the stall angle",
             [](auto& t, auto& s) {
               t.turn_drag = 1024;
               // Unlike the full model's row this one needs no yaw scale: the simple model turns
               // on the yaw input with the scale at 0.
               s.yaw_in = -100;
             }),
  });
}

// The last two rows are mirrors. For -50, s + 7FFFh is about 520 and t about -2080. For 50, s is
// about 32247 and (NOT s) x 4 = -128992, which wraps in 16 bits to 2080; without the wrap t would
// have the wrong sign and a far larger size.
TEST_F(FmTerms, SimpleModelControlsAndYaw) {
  check({
      simple("roll rate to the right, the asymmetry added",
             [](auto& t, auto& s) {
               t.roll_build = 1024;
               s.roll_in = 200;
               t.roll_asym = 100;
             }),
      simple("roll rate to the left, the asymmetry negated",
             [](auto& t, auto& s) {
               t.roll_build = 1024;
               s.roll_in = -200;
               t.roll_asym = 100;
             }),
      simple("pitch rate toward the command", [](auto&, auto& s) { s.pitch_in = 100; }),
      simple("stalled: the recovery push -(n >> 2)",
             [](auto& t, auto& s) {
               t.pitch_build = 4096;
               // n is near 520, so the push is about -(520 >> 2) = -130. The angle itself is
               // within the stall angle: the flag set below is what makes the plane stalled.
               vel(s, 0, 3000, -150);
               s.flags = 1;
             }),
      simple("stalled beyond 12000: the push toward a smaller angle",
             [](auto& t, auto& s) {
               t.pitch_build = 4096;
               vel(s, 0, 1000, -3000);
               s.flags = 1;
             }),
      simple("the stall entered: pitch rate zeroed",
             [](auto&, auto& s) {
               vel(s, 0, 3000, -3000);
               s.pitch_rate = 300;
             }),
      simple("near the stall: flags 2", [](auto&, auto& s) { vel(s, 0, 3000, -600); }),
      simple("turn coupling in a left bank",
             [](auto& t, auto& s) {
               coupled(t);
               s.roll = -0x2000;
             }),
      simple("turn coupling in a right bank, scaled by the power",
             [](auto& t, auto& s) {
               coupled(t);
               s.roll = 0x2000;
             },
             512),
      simple("turn coupling nose down: (|p| >> 1) + (|p| >> 3)",
             [](auto& t, auto& s) {
               t.yaw_bank_right = 1;
               t.yaw_bank_left = 8192;
               s.roll = -0x4000;
               s.pitch = -7;
             }),
      simple("turn coupling nose up: the pitch itself",
             [](auto& t, auto& s) {
               coupled(t);
               s.roll = -0x2000;
               // Nose up the full 1000 counts; the nose-down rule would make it 500 + 125 = 625.
               s.pitch = 1000;
             }),
      simple("yaw input", [](auto&, auto& s) { s.yaw_in = -100; }),
      simple("yaw from a sideslip beyond 181", [](auto&, auto& s) { vel(s, 300, 2000, 0); }),
      simple("yaw: a sideslip under 182 counts as 0", [](auto&, auto& s) { vel(s, 30, 2000, 0); }),
      simple("sideslip below -11999: 1125", [](auto&, auto& s) { vel(s, -1000, -1000, 0); }),
      simple("sideslip from 12000: -1125", [](auto&, auto& s) { vel(s, 1000, -1000, 0); }),
      simple("sideslip just above -8000h: from t = -4 (s + 7FFFh)", [](auto&, auto& s) { vel(s, -50, -1000, 0); }),
      simple("sideslip just below 8000h: from t = (NOT s) x 4 as 16 bits", [](auto&, auto& s) { vel(s, 50, -1000, 0); }),
  });
}

}  // namespace

}  // namespace test_sim_fm_terms
