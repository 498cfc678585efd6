// The computer pilots' control laws worked by hand from their formulas:
// the heading law's error gain, G shaping and bank holds, the climb and
// altitude laws with their pitch limits, interception and flying to a
// point.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/flight_services.h"

namespace test_sim_steer {

namespace {

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t at(uint16_t base, int off) { return static_cast<uint16_t>(base + off); }

constexpr uint8_t AI_SLOT = 3;
constexpr int16_t UNSET = 77;  // an input the law must not write
constexpr int TURN_COUPLING = PLANE_FM + FM_TURN_COUPLING, HEADING_RATE = PLANE_FM + FM_HEADING_RATE;
constexpr int VDISP = PLANE_FM + FM_WORLD_DISP + 4;

// Roll build-up 256 makes the heading law's G exactly 8 x m:
// ((m << 9) / 256 << 10) / 256.
struct Steer : ::testing::Test {
  kit::SynthFlight f;
  kit::FlyWorld world;
  uint16_t fmd = 0;
  void SetUp() override {
    world = kit::plant_flown_setup(f).world;
    kit::FmdType t = kit::fmd_types()[0];
    t.roll_build = 256;
    fmd = f.plant(kit::fmd_bytes(t));
    wr(KV_DT, 256);
  }
  // Two computer pilots' planes, set afresh for every row.
  uint16_t p = 0, other = 0;
  void planes() {
    p = kit::fm_plane(f, world, fmd, AI_SLOT).plane;
    other = kit::fm_plane(f, world, fmd, AI_SLOT).plane;
  }
  // At (0, 0, 20000), level, heading 0, of the type, with no turn
  // coupling, heading rate, vertical displacement, target, lead fix or
  // full power, its inputs unset.
  static void fresh(uint16_t q, uint8_t type = 0) {
    ds_wr8(at(q, OBJ_TYPE), type);
    place(q, 0, 0, 20000);
    pose(q, 0, 0);
    for (int off : {TURN_COUPLING, HEADING_RATE, VDISP, int{PLANE_TARGET}}) wr(at(q, off), 0);
    ds_wr8(at(q, PLANE_LEAD_FIX), 0);
    ds_wr8(at(q, OBJ_BITS_LAST), 0);
    for (uint16_t in : {PLANE_ROLL_IN, PLANE_PITCH_IN, PLANE_YAW_IN}) wr(at(q, in), UNSET);
  }
  void fresh_pair(uint8_t type = 0) {
    if (p == 0) planes();
    fresh(p, type);
    fresh(other);
  }
  // A fresh pair for the climb and altitude laws: the brain state with or
  // without flag bit 4 (the higher pitch-up limit), p's attitude and
  // vertical displacement.
  void fresh_climber(bool alt_state, int16_t pitch, int16_t roll, int16_t vdisp) {
    fresh_pair();
    ds_wr16(at(world.state, STATE_FLAGS), alt_state ? 0x10 : 0);
    pose(p, pitch, roll);
    wr(at(p, VDISP), vdisp);
  }
  void expect_inputs(int16_t roll_in, int16_t pitch_in, int16_t yaw_in) const {
    EXPECT_EQ(rd(at(p, PLANE_ROLL_IN)), roll_in);
    EXPECT_EQ(rd(at(p, PLANE_PITCH_IN)), pitch_in);
    EXPECT_EQ(rd(at(p, PLANE_YAW_IN)), yaw_in);
  }
  static void pose(uint16_t p, int16_t pitch, int16_t roll, int16_t heading = 0) {
    wr(at(p, OBJ_PITCH), pitch);
    wr(at(p, OBJ_ROLL), roll);
    wr(at(p, OBJ_HEADING), heading);
  }
  static void place(uint16_t p, int32_t x, int32_t y, int32_t alt) {
    ds_wr32(at(p, OBJ_X), static_cast<uint32_t>(x));
    ds_wr32(at(p, OBJ_Y), static_cast<uint32_t>(y));
    ds_wr32(at(p, OBJ_ALT), static_cast<uint32_t>(alt));
  }
};

// g = err x 45 >> 10, m = g - (coupling x 400 >> 10); small (-45..44,
// |roll| < 2000): level a bank of m's sign, yaw -16 m. Else G = 8 m here,
// shaped G |G| >> 7 in -256..255, holding the bank at B (the pilot's 10000
// or the class table's 12000, 9000, 6000, 4000, the smaller) from 500
// inside it; a hold is not written in a steep dive and fails.
TEST_F(Steer, HeadingLawByHand) {
  struct Row {
    const char* what;
    uint8_t type;
    int16_t err, roll, pitch, coupling;
    int16_t ret, roll_in, yaw_in;
  };
  const Row rows[] = {
      // 900 x 45 >> 10 = 39 (gain 44 would give 38).
      {"small, banked the same way: level and yaw", 0, 900, 1000, 0, 0, 1, -63, -624},
      {"small, banked against it: yaw only", 0, 900, -1000, 0, 0, 1, UNSET, -624},
      {"small in a steep dive: yaw only", 0, 900, 1000, -14001, 0, 1, UNSET, -624},
      {"m of -45 is small", 0, -1024, 0, 0, 0, 1, UNSET, 720},
      {"m of 45 is large", 0, 1024, 0, 0, 0, 1, -360, UNSET},
      {"the turn coupling's share: m = -39", 0, 0, -500, 0, 100, 1, 31, 624},
      {"a bank of 2000 is large", 0, 900, 2000, 0, 0, 1, -312, UNSET},
      {"large error, wings level", 0, 4000, 0, 0, 0, 1, -1400, UNSET},
      // G = 240: 240 x 240 >> 7 = 450 (m 29 with gain 44: 420).
      {"G shaped", 0, 683, 3000, 0, 0, 1, -450, UNSET},
      {"G shaped, negative: -248 x 248 >> 7", 0, -683, 3000, 0, 0, 1, 481, UNSET},
      {"G of 256 is not shaped", 0, 729, 3000, 0, 0, 1, -256, UNSET},
      {"G of -256 is shaped", 0, -728, 3000, 0, 0, 1, 512, UNSET},
      // m = -88, G = -704: bank limit 10000 (the pilot's, below the table's).
      {"bank held 500 inside the limit", 0, -2000, 9500, 0, 0, 1, 31, UNSET},
      {"bank held nearer the limit", 0, -2000, 9600, 0, 0, 1, 25, UNSET},
      {"bank 501 inside the limit: not held", 0, -2000, 9499, 0, 0, 1, 704, UNSET},
      // m = 87: class 2's limit 6000 is the smaller.
      {"bank held at the table's -6000", 2, 2000, -5600, 0, 0, 1, -25, UNSET},
      {"a hold in a steep dive fails", 0, -2000, 9600, -14001, 0, 0, UNSET, UNSET},
      {"a steep dive still rolls without a hold", 0, 683, 3000, -14001, 0, 1, -450, UNSET},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh_pair(r.type);
    pose(p, r.pitch, r.roll);
    wr(at(p, TURN_COUPLING), r.coupling);
    EXPECT_EQ(steer_heading(p, 0, r.err, 0), r.ret);
    expect_inputs(r.roll_in, UNSET, r.yaw_in);
  }
}

// With another plane its heading rate turned by the heading difference
// comes off the coupling: f = -200 x cos, m = g - (f x 400 >> 10); the lead
// fix (byte +206 x -125 >> 6 = -20 for 10) only for the plane's own target
// with lead set and a fix other than -128. Error 0, roll 3000, G = 8 m.
TEST_F(Steer, HeadingLawWithAnotherPlane) {
  struct Row {
    const char* what;
    bool lead, is_target;
    int8_t fix;
    int16_t other_heading;
    int16_t roll_in;
  };
  const Row rows[] = {
      {"the target with its lead fix: m = -20 + 79", true, true, 10, 0, -472},
      {"without lead", false, true, 10, 0, -632},
      {"no fix (-128)", true, true, -128, 0, -632},
      {"not the plane's target", true, false, 10, 0, -632},
      {"flying the other way: f = +200, m = -78", false, true, 10, INT16_MIN, 624},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh_pair();
    pose(p, 0, 3000);
    wr(at(other, OBJ_HEADING), r.other_heading);
    wr(at(other, HEADING_RATE), 200);
    wr(at(p, PLANE_TARGET), r.is_target ? other : 0);
    ds_wr8(at(p, PLANE_LEAD_FIX), static_cast<uint8_t>(r.fix));
    EXPECT_EQ(steer_heading(p, other, 0, r.lead ? 1 : 0), 1);
    expect_inputs(r.roll_in, UNSET, UNSET);
  }
}

// result = (climb x 100 >> 10) - (own vertical displacement x 750 >> 10)
// + the other's likewise; pitch input, or yaw 2 x (roll < 0 ? result :
// -result) from a bank of 4000; at the limits (with limits: down -12000,
// up 12000 - 500, or 14000 - 500 in states with flag bit 4; without: up
// 15884, down -16384) steer_pitch_to the limit ((target - pitch) >> 5).
TEST_F(Steer, ClimbLawByHand) {
  struct Row {
    const char* what;
    int16_t limits;
    bool alt_state;
    int16_t climb, vdisp, other_vdisp;  // other_vdisp < 0: no other plane
    int16_t roll, pitch;
    int16_t pitch_in, yaw_in;
  };
  const Row rows[] = {
      {"climb 1000", 1, false, 1000, 0, -1, 0, 0, 97, UNSET},
      {"less its own sink", 1, false, 1000, 10, -1, 0, 0, 90, UNSET},
      {"plus the other's", 1, false, 1000, 10, 20, 0, 0, 104, UNSET},
      {"bank 3999: pitch", 1, false, 1000, 0, -1, 3999, 0, 97, UNSET},
      {"bank 4000: yaw", 1, false, 1000, 0, -1, 4000, 0, UNSET, -194},
      {"bank -4000: yaw", 1, false, 1000, 0, -1, -4000, 0, UNSET, 194},
      {"at the upper limit: to 12000", 1, false, 1000, 0, -1, 0, 11500, 15, UNSET},
      {"just below the upper limit", 1, false, 1000, 0, -1, 0, 11499, 97, UNSET},
      {"at the upper limit going down", 1, false, -1000, 0, -1, 0, 11500, -98, UNSET},
      {"at the lower limit: to -12000", 1, false, -1000, 0, -1, 0, -11500, -16, UNSET},
      {"just above the lower limit", 1, false, -1000, 0, -1, 0, -11499, -98, UNSET},
      {"the state's higher limit", 1, true, 1000, 0, -1, 0, 11500, 97, UNSET},
      {"the state's higher limit reached", 1, true, 1000, 0, -1, 0, 13500, 15, UNSET},
      {"no limits: 11500 is free", 0, false, 1000, 0, -1, 0, 11500, 97, UNSET},
      {"no limits: up at 15884", 0, false, 1000, 0, -1, 0, 15884, 15, UNSET},
      {"no limits: down at -15884", 0, false, -1000, 0, -1, 0, -15884, -16, UNSET},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh_climber(r.alt_state, r.pitch, r.roll, r.vdisp);
    wr(at(other, VDISP), r.other_vdisp);
    steer_climb(p, r.other_vdisp < 0 ? 0 : other, r.climb, r.limits);
    expect_inputs(UNSET, r.pitch_in, r.yaw_in);
  }
}

// c = bearing32(dalt, 5000): 0 for 0, 2000h for -5000, -2000h for 5000;
// diff = ((c - pitch) x 100 >> 10) - (vertical displacement x 750 >> 10);
// at 12000 - 500 (14000 - 500 in states with flag bit 4) going up
// steer_pitch_to 12000, at -12000 + 500 going down -12000. Returns c - pitch.
TEST_F(Steer, AltitudeLawByHand) {
  struct Row {
    const char* what;
    bool alt_state;
    int32_t dalt;
    int16_t vdisp, roll, pitch;
    int16_t ret, pitch_in, yaw_in;
  };
  const Row rows[] = {
      {"level to the altitude", false, 0, 0, 0, -1000, 1000, 97, UNSET},
      {"less the climb rate", false, 0, 10, 0, -1000, 1000, 90, UNSET},
      {"5000 below: 45 degrees up", false, -5000, 0, 0, 0, 8192, 800, UNSET},
      {"5000 above: 45 degrees down", false, 5000, 0, 0, 0, -8192, -800, UNSET},
      {"steep bank: yaw", false, 0, 0, -4000, -1000, 1000, UNSET, 194},
      // (-11500 x 100 >> 10) = -1124, -(-20000 x 750 >> 10) = 14649.
      {"at 11500 going up: to 12000", false, 0, -20000, 0, 11500, -11500, 15, UNSET},
      {"at 11499 going up", false, 0, -20000, 0, 11499, -11499, 13526, UNSET},
      {"at 11500 in a state with the higher limit", true, 0, -20000, 0, 11500, -11500, 13525, UNSET},
      // 1123 - 1464 = -341.
      {"at -11500 going down: to -12000", false, 0, 2000, 0, -11500, 11500, -16, UNSET},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh_climber(r.alt_state, r.pitch, r.roll, r.vdisp);
    EXPECT_EQ(steer_altitude(p, r.dalt, 0), r.ret);
    expect_inputs(UNSET, r.pitch_in, r.yaw_in);
  }
}

// From (0, 0, 20000) heading 0: D = bearing32(dx, dy) - heading (east is
// C000h, (5000, -5000) is A000h), r = L + 3/8 S, E = bearing32(-dz, 5000).
// The lead turns a target behind on the left within 10000 the other way
// round: D = heading - bearing - 8000h. Within 7999 a climb angle outside
// -8192..8191 levels the wings (-roll >> 4) instead of steering.
TEST_F(Steer, InterceptByHand) {
  struct Row {
    const char* what;
    int32_t x, y, alt;
    int16_t off_y, target_heading, shift, lead, roll;
    int16_t roll_in, pitch_in;
    int32_t r;
    int16_t e, d;
  };
  const Row rows[] = {
      // D = -16384 >> 1: g = -360, G = -2880.
      {"east, error halved", 20000, 0, 20000, 0, 0, 1, 0, 0, 2880, 0, 20000, 0, -16384},
      {"east through the offset", 20000, -3000, 20000, 3000, 0, 1, 0, 0, 2880, 0, 20000, 0, -16384},
      // r = 5000 + 1250 + 625.
      {"behind on the left, lead: the other way", 5000, -5000, 20000, 0, 0, 0, 1, 0, 2880, 0, 6875, 0, -8192},
      {"behind on the left without lead", 5000, -5000, 20000, 0, 0, 0, 0, 0, 8640, 0, 6875, 0, -24576},
      {"lead, target heading 90 degrees off", 5000, -5000, 20000, 0, -16384, 0, 1, 0, 8640, 0, 6875, 0, -24576},
      {"lead, beyond 10000", 10001, -10001, 20000, 0, 0, 0, 1, 0, 8640, 0, 13751, 0, -24576},
      // E = 8192 (pitch input 800) within 7999: wings levelled.
      {"steep climb close by", 0, 1000, 25000, 0, 0, 0, 0, 3200, -200, 800, 1000, 8192, 0},
      {"steep climb at 7999", 0, 7999, 25000, 0, 0, 0, 0, 3200, -200, 800, 7999, 8192, 0},
      {"steep climb at 8000: steered", 0, 8000, 25000, 0, 0, 0, 0, 3200, 0, 800, 8000, 8192, 0},
      {"climb angle -8192 close by: steered", 0, 1000, 15000, 0, 0, 0, 0, 3200, 0, -800, 1000, -8192, 0},
  };
  const uint16_t offset = f.plant(std::vector<uint8_t>(6, 0)), out = f.plant(std::vector<uint8_t>(12, 0));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh_pair();
    const uint16_t target = other;
    pose(p, 0, r.roll);
    place(target, r.x, r.y, r.alt);
    wr(at(target, OBJ_HEADING), r.target_heading);
    wr(at(offset, 2), r.off_y);
    for (int k = 0; k < 12; k += 2) wr(at(out, k), -1);
    steer_intercept(p, target, offset, r.shift, r.lead, out);
    expect_inputs(r.roll_in, r.pitch_in, UNSET);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(at(out, 2))), r.r);
    EXPECT_EQ(rd(at(out, 6)), r.e);
    EXPECT_EQ(rd(at(out, 10)), r.d);
  }
}

// h = bearing to the point - heading, steered as h >> 1; c = bearing32(own
// altitude - the point's, 5000) - pitch into the climb law; throttle
// min((pitch >> 3) + 200, cruise) nose up, else cruise (the pilot's 200,
// or 256 with full power). Returns c in the high word and h in the low.
TEST_F(Steer, ToPointByHand) {
  struct Row {
    const char* what;
    int32_t x, y, alt;
    bool full_power;
    int16_t pitch;
    int16_t roll_in, yaw_in, pitch_in, throttle;
    uint16_t c, h;
  };
  const Row rows[] = {
      // h = C000h: g = -360, G = -2880; c = -800: -79.
      {"east, nose up", 20000, 0, 20000, false, 800, 2880, UNSET, -79, 200, 0xFCE0, 0xC000},
      // Straight ahead and 5000 down: m = 0 (yaw 0, wings already level).
      {"ahead, 5000 down", 0, 20000, 15000, false, 0, 0, 0, -800, 200, 0xE000, 0},
      {"full power, nose up 400", 0, 20000, 20000, true, 400, 0, 0, -40, 250, 0xFE70, 0},
      {"full power, level", 0, 20000, 20000, true, 0, 0, 0, 0, 256, 0, 0},
  };
  const uint16_t point = f.plant(std::vector<uint8_t>(12, 0));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh_pair();
    pose(p, r.pitch, 0);
    ds_wr8(at(p, OBJ_BITS_LAST), r.full_power ? 0x10 : 0);
    place(static_cast<uint16_t>(point - OBJ_X), r.x, r.y, r.alt);
    const auto ret = static_cast<uint32_t>(steer_to_point(p, point));
    EXPECT_EQ(ret, uint32_t{r.c} << 16 | r.h);
    expect_inputs(r.roll_in, r.pitch_in, r.yaw_in);
    EXPECT_EQ(rd(at(p, PLANE_THROTTLE)), r.throttle);
  }
}

}  // namespace

}  // namespace test_sim_steer
