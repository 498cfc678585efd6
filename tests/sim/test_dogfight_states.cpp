// Dogfight states: registration of the descriptors and routines, the
// pursuit and dive geometry, the attack slots, the head-on window, close
// steering, and the attacking states' steer routines on a duel of two
// flown planes.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_df_states.h"
#include "sim/alert.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/game_rng.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace test_sim_dogfight_states {

namespace {

using Inputs = kit::DfDuel::Inputs;

constexpr int16_t CRUISE = kit::FM_PILOT_CRUISE;  // the profile's +16
constexpr uint16_t PP_36 = 36, PP_32 = 32, PP_66 = 66;
constexpr uint8_t FULL_POWER66 = 0x10;  // +66 bit 4: the cruise throttle is 256
constexpr uint16_t FMREQ = 193;
constexpr int32_t ALT = 30000;

uint16_t at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }
int16_t rd(uint16_t base, uint16_t off) { return static_cast<int16_t>(ds_rd16(at(base, off))); }
void wr(uint16_t base, uint16_t off, int32_t v) { ds_wr16(at(base, off), static_cast<uint16_t>(v)); }
int32_t rd32(uint16_t base, uint16_t off) { return static_cast<int32_t>(ds_rd32(at(base, off))); }
uint16_t state_of(uint16_t p) { return ds_rd16(at(p, OBJ_BRAIN + BRAIN_STATE)); }
void put_state(uint16_t p, uint16_t s) { wr(p, OBJ_BRAIN + BRAIN_STATE, s); }
int alert_level(uint16_t p) { return static_cast<int>(alert_get(p) >> 16); }
uint16_t alert_source(uint16_t p) { return static_cast<uint16_t>(alert_get(p)); }

int g_draws = 0;
void count_draw(uint16_t, int16_t, int16_t) { ++g_draws; }
// Counts the computer pilots' draws while alive.
struct DrawCounter {
  DrawCounter() {
    g_draws = 0;
    swb_rng_hook = count_draw;
  }
  ~DrawCounter() { swb_rng_hook = nullptr; }
};

// An svec planted in the stack area.
uint16_t svec(int16_t x, int16_t y, int16_t z) {
  const uint16_t v = stk_alloc(SVEC_SIZE);
  wr(v, SVEC_X, x);
  wr(v, SVEC_Y, y);
  wr(v, SVEC_Z, z);
  return v;
}

struct Duel : ::testing::Test {
  kit::DfDuel d;
  uint16_t p = d.plane(), t = d.target();
  void profile(uint16_t field, int16_t v) { wr(d.pilot(), field, v); }
  // The attacker at (x, y, alt) with heading ph, the target at its place;
  // the attacker's target fields filled in.
  void place(int32_t px, int32_t py, int32_t palt, uint16_t ph, int32_t tx, int32_t ty, int32_t talt, uint16_t th) {
    kit::DfDuel::pose(p, px, py, palt, ph);
    kit::DfDuel::pose(t, tx, ty, talt, th);
    d.look();
  }
  // The inputs steer_intercept gives toward the target plus the svec
  // offset, from the given inputs.
  Inputs intercept_inputs(const Inputs& from, int16_t x, int16_t y, int16_t z) {
    StackMark mark;
    kit::DfDuel::set_inputs(p, from);
    steer_intercept(p, t, svec(x, y, z), 0, 0, 0);
    return kit::DfDuel::inputs(p);
  }
};

Inputs steering(Inputs i) {
  i.throttle = 0;
  return i;
}

// ---- Registration ---------------------------------------------------------------------

TEST_F(Duel, RegistersTheDescriptorListAndTheRoutinesOfSegment12FDh) {
  // The duel planted the descriptors and their list.
  ds_wr16(KV_CLASS_COUNT, 0);
  dogfight_register();
  ASSERT_EQ(rd(KV_CLASS_COUNT, 0), DF_STATE_COUNT);
  for (int i = 0; i < DF_STATE_COUNT; ++i) {
    const uint16_t desc = static_cast<uint16_t>(KV_DF_CLIMB + 20 * i);
    EXPECT_EQ(ds_rd16(at(KV_CLASS_LIST, 2 * i)), desc) << i;
    EXPECT_NE(ds_rd16(at(desc, SC_FLAGS)) & SC_REGISTERED, 0) << i;
  }
  EXPECT_EQ(ai_dogfight_codeptrs(), 25);
  const uint16_t offs[] = {0x03A6, 0x042A, 0x04CA, 0x076B, 0x07F7, 0x08A7, 0x08B8, 0x090B, 0x092D,
                           0x09E2, 0x0E0D, 0x0E28, 0x115D, 0x1225, 0x1438, 0x1491, 0x15A3, 0x15F4,
                           0x1753, 0x17C4, 0x17FC, 0x181F, 0x1A1E, 0x1AD8, 0x1B4D};
  for (uint16_t off : offs) EXPECT_TRUE(codeptr_known(codeptr_far(uint32_t{0x12FD} << 16 | off))) << off;
  // The routine at 0E0Dh is the high-enough test (its first argument unread),
  // the one at 03A6h the pull-up: ground 3000, base 3000.
  wr(p, PLANE_GROUND_H, 3000);
  ds_wr32(at(p, OBJ_ALT), 10000);
  const far_ptr high = codeptr_far(uint32_t{0x12FD} << 16 | 0x0E0D);
  const far_ptr pullup = codeptr_far(uint32_t{0x12FD} << 16 | 0x03A6);
  EXPECT_EQ(codeptr_call(high, uint16_t{0x1234}, p) & 0xFFFF, 1u);
  EXPECT_EQ(codeptr_call(pullup, p) & 0xFFFF, 1u);
  ds_wr32(at(p, OBJ_ALT), 7499);
  EXPECT_EQ(codeptr_call(high, uint16_t{0x1234}, p) & 0xFFFF, 0u);
  EXPECT_EQ(codeptr_call(pullup, p) & 0xFFFF, 0u);
}

// ---- Pursuit geometry -----------------------------------------------------------------

TEST_F(Duel, PursueGeometryClassifiesByTheTargetsHeadingAgainstTheLineToThePlane) {
  const Inputs start{10, -20, 30, 0};
  // The target 20000 ahead, a little to the right (bearing negative) or
  // left; its heading is the bearing b + 8000h + delta, so the difference
  // to the line from it to the plane is delta.
  struct Case {
    const char* what;
    int32_t tx;
    int32_t delta;  // 8000h: the target flies straight away
    int16_t want;
  } cases[] = {
      {"straight away", 3000, 0x8000, GEO_BEHIND},
      {"straight away, left", -3000, 0x8000, GEO_BEHIND},
      {"head-on", 3000, 0, GEO_HEAD_ON},
      {"head-on, left", -3000, 0, GEO_HEAD_ON},
      {"head-on 8191", 3000, 8191, GEO_HEAD_ON},
      {"head-on -8191", -3000, -8191, GEO_HEAD_ON},
      {"beam 8192", 3000, 8192, GEO_BEAM},
      {"beam -8192", 3000, -8192, GEO_BEAM},
      {"beam 24999", -3000, 24999, GEO_BEAM},
      {"tail 25000", -3000, 25000, GEO_BEHIND},
      {"tail -25000", 3000, -25000, GEO_BEHIND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::DfDuel::pose(p, 0, 0, ALT, 0);
    kit::DfDuel::pose(t, c.tx, 20000, ALT, 0);
    d.look();
    const auto b = static_cast<uint16_t>(rd(p, PLANE_TGT_BEARING));
    ASSERT_EQ(c.tx > 0, static_cast<int16_t>(b) < 0);
    const auto th = static_cast<uint16_t>(b + 0x8000 + c.delta);
    kit::DfDuel::pose(t, c.tx, 20000, ALT, th);
    kit::DfDuel::set_inputs(p, start);
    EXPECT_EQ(pursue_geometry(p, t), c.want);
    const Inputs got = kit::DfDuel::inputs(p);
    // Far from every aim point: the profile's cruise throttle.
    EXPECT_EQ(got.throttle, CRUISE);
    StackMark mark;
    if (c.want == GEO_HEAD_ON) {
      // 8000 beside the target, away from the side the target is on,
      // turned by its heading.
      const int16_t side = static_cast<int16_t>(b) < 0 ? 8000 : -8000;
      const uint16_t v = vrot_z(svec(side, 0, 0), th);
      const Inputs want = intercept_inputs(start, rd(v, 0), rd(v, 2), rd(v, 4));
      EXPECT_EQ(steering(got), steering(want));
      const uint16_t w = vrot_z(svec(static_cast<int16_t>(-side), 0, 0), th);
      EXPECT_NE(steering(got), steering(intercept_inputs(start, rd(w, 0), rd(w, 2), rd(w, 4))));
    } else {
      // 500 behind the target along its own axis.
      const uint16_t v = stk_alloc(SVEC_SIZE);
      vec_rotate(svec(0, -500, 0), ds_rd16(at(t, PLANE_FM + FM_MATRIX)), v);
      EXPECT_EQ(steering(got), steering(intercept_inputs(start, rd(v, 0), rd(v, 2), rd(v, 4))));
    }
  }
}

TEST_F(Duel, TailChaseMatchesSpeedWithin10000AndIsCloseOnTheTailBelow6000) {
  // Both fly north at the same speed; the aim point is 500 short of the
  // target, so its distance is y - 500.
  struct Case {
    int32_t y;
    uint16_t heading;
    int16_t want;
    int16_t throttle;
  } cases[] = {
      {10501, 0, GEO_BEHIND, CRUISE},  // 10001: cruise
      {2660, 0, GEO_TAIL_CLOSE, 170},  // 2160: 150 + (2160 - 2000) / 8
      {6499, 0, GEO_TAIL_CLOSE, CRUISE},
      {6500, 0, GEO_BEHIND, CRUISE},
      {2660, 0x1000, GEO_BEHIND, -1},  // the plane's nose too far off the line: not on the tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << " " << c.heading);
    place(0, 0, ALT, c.heading, 0, c.y, ALT, 0);
    kit::DfDuel::set_inputs(p, {0, 0, 0, 150});
    EXPECT_EQ(pursue_geometry(p, t), c.want);
    if (c.throttle >= 0) {
      EXPECT_EQ(rd(p, PLANE_THROTTLE), c.throttle);
    }
  }
}

TEST_F(Duel, DiveGeometryAimsBehindAndAboveTheTargetAndPutsItBack) {
  // Slot +219 held by an attacking plane: the plane stays in `dive`.
  const uint16_t holder = t;
  struct Case {
    const char* what;
    int32_t palt;
    uint16_t slot2;
    bool full_power;
    int32_t up;  // how far the target is raised
    uint16_t state;
    int16_t throttle;
  } cases[] = {
      {"10000 above, slot free", ALT + 10000, 0, false, 10000, KV_DF_PURSUE, CRUISE},
      {"10000 above, slot held", ALT + 10000, holder, false, 10000, KV_DF_DIVE, CRUISE},
      {"5000 above", ALT + 5000, holder, true, 5000, KV_DF_DIVE, CRUISE},
      {"4999 above: cruise throttle", ALT + 4999, holder, true, 5000, KV_DF_DIVE, 256},
      {"below", ALT - 3000, holder, true, 5000, KV_DF_DIVE, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place(0, 0, c.palt, 0, 1000, 20000, ALT, 0x0400);
    wr(p, PLANE_TGT_PITCH, 1234);
    ds_wr8(at(p, OBJ_BITS_LAST), c.full_power ? FULL_POWER66 : 0);
    put_state(p, KV_DF_DIVE);
    wr(t, PLANE_ATTACK_SLOT2, c.slot2);
    // What pursue_geometry does toward the moved target with +207 = 0.
    kit::DfDuel::set_inputs(p, {});
    int16_t want_r = 0;
    Inputs want;
    {
      StackMark mark;
      const uint16_t back = vrot_z(svec(0, -2500, 0), 0x0400);
      kit::DfDuel::pose(t, 1000 + rd(back, 0), 20000 + rd(back, 2), ALT + c.up, 0x0400);
      wr(p, PLANE_TGT_PITCH, 0);
      want_r = pursue_geometry(p, t);
      want = kit::DfDuel::inputs(p);
      kit::DfDuel::pose(t, 1000, 20000, ALT, 0x0400);
      wr(p, PLANE_TGT_PITCH, 1234);
    }
    kit::DfDuel::set_inputs(p, {});
    EXPECT_EQ(dive_geometry(p), want_r);
    EXPECT_EQ(steering(kit::DfDuel::inputs(p)), steering(want));
    EXPECT_EQ(rd(p, PLANE_THROTTLE), c.throttle);
    EXPECT_EQ(rd32(t, OBJ_X), 1000);
    EXPECT_EQ(rd32(t, OBJ_Y), 20000);
    EXPECT_EQ(rd32(t, OBJ_ALT), ALT);
    EXPECT_EQ(rd(p, PLANE_TGT_PITCH), 1234);
    EXPECT_EQ(state_of(p), c.state);
  }
}

// ---- Slots, window, close steering --------------------------------------------------------

TEST_F(Duel, ASlotIsTakenOnlyByAnotherLiveAttacker) {
  constexpr uint8_t DOWN26 = 0x01;
  struct Case {
    const char* what;
    uint16_t holder;
    uint16_t holder_state;
    uint8_t down;
    int16_t want;
    bool kept;
  } cases[] = {
      {"free", 0, KV_DF_PURSUE, 0, 0, true},
      {"the plane itself", p, KV_DF_PURSUE, 0, 0, true},
      {"an attacker", t, KV_DF_GUNS, 0, 1, true},
      {"an attacker that is down", t, KV_DF_GUNS, DOWN26, 0, false},
      {"a plane not attacking", t, KV_DF_DOGFIGHT, 0, 0, false},
  };
  for (const uint16_t slot : {PLANE_ATTACK_SLOT1, PLANE_ATTACK_SLOT2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at " << slot);
      put_state(t, c.holder_state);
      ds_wr8(at(t, OBJ_FLAGS26), c.down);
      wr(t, slot, c.holder);
      const int16_t got = slot == PLANE_ATTACK_SLOT1 ? slot1_taken(p, t) : slot2_taken(p, t);
      EXPECT_EQ(got, c.want);
      EXPECT_EQ(slot_taken(p, t, slot), c.want);
      EXPECT_EQ(ds_rd16(at(t, slot)), c.kept ? c.holder : 0);
    }
  }
}

TEST_F(Duel, HeadOnWindowBounds) {
  struct Case {
    const char* what;
    uint16_t gap;  // target heading less the plane's
    int16_t bearing, pitch;
    int32_t dist;
    int16_t want;
  } cases[] = {
      {"straight at it", 0x8000, 0, 0, 10000, 1},
      {"gap 20768", 20768, 0, 0, 10000, 1},
      {"gap 20767", 20767, 0, 0, 10000, 0},
      {"gap 44767", 44767, 0, 0, 10000, 1},
      {"gap 44768", 44768, 0, 0, 10000, 0},
      {"bearing 6999", 0x8000, 6999, 0, 10000, 1},
      {"bearing 7000", 0x8000, 7000, 0, 10000, 0},
      {"bearing -7000", 0x8000, -7000, 0, 10000, 1},
      {"bearing -7001", 0x8000, -7001, 0, 10000, 0},
      {"pitch 3999", 0x8000, 0, 3999, 10000, 1},
      {"pitch 4000", 0x8000, 0, 4000, 10000, 0},
      {"pitch -4000", 0x8000, 0, -4000, 10000, 1},
      {"pitch -4001", 0x8000, 0, -4001, 10000, 0},
      {"4501 away", 0x8000, 0, 0, 4501, 1},
      {"4500 away", 0x8000, 0, 0, 4500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wr(p, PLANE_TARGET, t);
    wr(p, OBJ_HEADING, 0x1234);
    wr(t, OBJ_HEADING, 0x1234 + c.gap);
    wr(p, PLANE_TGT_BEARING, c.bearing);
    wr(p, PLANE_TGT_PITCH, c.pitch);
    ds_wr32(at(p, PLANE_TGT_DIST), static_cast<uint32_t>(c.dist));
    EXPECT_EQ(head_on_window(p), c.want);
  }
}

TEST_F(Duel, LeadCloseClaimsTheSlotHoldsLevelAndClosesTo2500InsideTheRange) {
  place(0, 0, ALT, 0x0100, 0, 2660, ALT, 0);
  ds_wr32(at(p, PLANE_TGT_DIST), 3000);
  wr(p, OBJ_PITCH, 50);
  wr(p, OBJ_ROLL, 70);
  wr(p, FMREQ, 0x0001);
  kit::DfDuel::set_inputs(p, {0, 0, 0, 150});
  StackMark mark;
  const uint16_t angles = svec(100, 0, 0x0200);
  steer_lead_close(p, t, angles);
  EXPECT_EQ(rd(p, FMREQ), 0x0009);
  EXPECT_EQ(ds_rd16(at(t, PLANE_ATTACK_SLOT2)), p);
  EXPECT_EQ(rd(angles, ANG_PITCH), 150);
  EXPECT_EQ(rd(angles, ANG_ROLL), 70);
  EXPECT_EQ(rd(angles, ANG_HEADING), 0x0300);
  // Gap = range - flat distance + 2500; same speeds.
  const int16_t g = mul_cos(3000, 0x0300);
  const int gap = 3000 - 2660 + 2500;
  EXPECT_EQ(rd(p, PLANE_THROTTLE), 150 + ((g - gap) >> 3));
}

TEST_F(Duel, SteerTowardGivesTheHeadingAndPitchErrorsToThePoint) {
  place(0, 0, ALT, 0x0100, 0, 20000, ALT, 0);
  wr(p, OBJ_PITCH, 0x0200);
  StackMark mark;
  const uint16_t point = stk_alloc(LVEC_SIZE);
  // 45 degrees left and 45 degrees up: 2000h less the plane's angles.
  ds_wr32(at(point, LVEC_X), static_cast<uint32_t>(-5000));
  ds_wr32(at(point, LVEC_Y), 5000);
  ds_wr32(at(point, LVEC_Z), ALT + 5000);
  EXPECT_EQ(static_cast<uint32_t>(steer_toward(p, t, point)), 0x1F001E00u);
}

// ---- The attacking states -----------------------------------------------------------------

TEST_F(Duel, ACloudBetweenThePlanesAsksForAThinkWithoutSteering) {
  kit::CloudCover clouds{d.f()};
  place(0, 0, ALT, 0, 0, 3000, ALT, 0);
  struct Case {
    const char* what;
    int16_t (*fn)(uint16_t);
    uint16_t state;
  } cases[] = {
      {"pursue", st_pursue_steer, KV_DF_PURSUE}, {"guns", st_guns_steer, KV_DF_GUNS},
      {"headon", st_headon_steer, KV_DF_HEADON}, {"headon_a", st_headon_a, KV_DF_HEADON_A},
      {"headon_b", st_headon_b, KV_DF_HEADON_B},
  };
  const Inputs start{11, 22, 33, 44};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_state(p, c.state);
    kit::DfDuel::set_inputs(p, start);
    wr(p, FMREQ, 0);
    const uint32_t seed = ds_rd32(KV_RNG_SIM);
    EXPECT_EQ(c.fn(p), 1);
    EXPECT_EQ(kit::DfDuel::inputs(p), start);
    EXPECT_EQ(rd(p, FMREQ), 0);
    EXPECT_EQ(state_of(p), c.state);
    EXPECT_EQ(ds_rd32(KV_RNG_SIM), seed);
  }
  // Above the cover nothing blocks.
  place(0, 0, 80000, 0, 0, 3000, 80000, 0);
  put_state(p, KV_DF_HEADON_A);
  EXPECT_EQ(st_headon_a(p), 0);
}

TEST_F(Duel, PursueDrawsTwiceOnEnteringTheHeadOnWindow) {
  // The target 20000 ahead flying at the plane.
  place(0, 0, ALT, 0, 0, 20000, ALT, 0x8000);
  const uint16_t flag = d.scratch(p);
  struct Case {
    const char* what;
    int16_t p36, p32;
    uint16_t state;
  } cases[] = {
      {"both draws below", 1024, 1024, KV_DF_HEADON},
      {"neither below", 0, 0, KV_DF_HEADON},
      {"only one below", 1024, 0, KV_DF_PURSUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile(PP_36, c.p36);
    profile(PP_32, c.p32);
    profile(PP_66, 0);
    put_state(p, KV_DF_PURSUE);
    wr(flag, 0, 0);
    kit::DfDuel::set_inputs(p, {0, 0, 0, 0});
    DrawCounter draws;
    EXPECT_EQ(st_pursue_steer(p), 0);
    EXPECT_EQ(state_of(p), c.state);
    if (c.state == KV_DF_HEADON) {
      EXPECT_EQ(g_draws, 2);
      EXPECT_EQ(rd(p, PLANE_THROTTLE), 0);  // no steering after the choice
      continue;
    }
    // On to the head-on geometry and its own draw.
    EXPECT_EQ(rd(flag, 0), 1);
    EXPECT_EQ(g_draws, 3);
    EXPECT_EQ(rd(p, PLANE_THROTTLE), CRUISE - 5);
    // Still in the window with the flag set: no further window draws.
    EXPECT_EQ(st_pursue_steer(p), 0);
    EXPECT_EQ(g_draws, 4);
    // Outside the window the flag is cleared.
    place(0, 0, ALT, 0, 0, 4000, ALT, 0x8000);
    EXPECT_EQ(st_pursue_steer(p), 0);
    EXPECT_EQ(rd(flag, 0), 0);
  }
}

TEST_F(Duel, PursueTurnsIntoAHeadOnPassWithALoopOrAnImmelmann) {
  // 1500 ahead flying at the plane: head-on, inside the window's 4500, so
  // no window draws.
  profile(PP_66, 1024);
  struct Case {
    const char* what;
    int32_t above;
    int16_t roll;
    uint16_t heading;  // the target's
    bool hit_often;
    uint16_t state;
    int8_t mnv;
  } cases[] = {
      {"level", 0, 0, 0x8000, false, KV_DF_MANOEUVRE, 6},
      {"500 above", 500, 0, 0x8000, false, KV_DF_MANOEUVRE, 6},
      {"501 above", 501, 0, 0x8000, false, KV_DF_MANOEUVRE, 3},
      {"banked 3000", 0, 3000, 0x8000, false, KV_DF_MANOEUVRE, 6},
      {"banked 3001", 0, 3001, 0x8000, false, KV_DF_PURSUE, -1},
      {"hit too often", 0, 0, 0x8000, true, KV_DF_DOGFIGHT, -1},
      {"abeam, hit too often", 0, 0, 0xC000, true, KV_DF_DOGFIGHT, -1},
      {"abeam", 0, 0, 0xC000, false, KV_DF_PURSUE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::DfDuel::pose(p, 0, 0, ALT + c.above, 0, 0, c.roll);
    kit::DfDuel::pose(t, 0, 1500, ALT, c.heading);
    d.look();
    put_state(p, KV_DF_PURSUE);
    ds_wr8(at(p, OBJ_BITS_LAST + 2), c.hit_often ? 0x02 : 0);
    EXPECT_EQ(st_pursue_steer(p), 0);
    EXPECT_EQ(state_of(p), c.state);
    if (c.mnv >= 0) {
      EXPECT_EQ(static_cast<int8_t>(ds_rd8(at(d.scratch(p), MNV_INDEX))), c.mnv);
    }
    if (c.state != KV_DF_MANOEUVRE) {
      EXPECT_EQ(rd(p, PLANE_THROTTLE), CRUISE - 5);
    }
  }
  // Far ahead (inside +-28000 of the nose and beyond 1999) nothing starts.
  place(0, 0, ALT, 0, 0, 2000, ALT, 0x8000);
  put_state(p, KV_DF_PURSUE);
  ds_wr8(at(p, OBJ_BITS_LAST + 2), 0);
  st_pursue_steer(p);
  EXPECT_EQ(state_of(p), KV_DF_PURSUE);
}

TEST_F(Duel, PursueOnTheTailWarnsTheTargetAndOpensFireClose) {
  struct Case {
    int32_t y;
    bool warned;  // hold bit and alert 3
    uint16_t state;
  } cases[] = {
      {2660, true, KV_DF_GUNS},    // close on the tail
      {8000, true, KV_DF_PURSUE},  // behind, within 8999
      {10501, false, KV_DF_PURSUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    place(0, 0, ALT, 0, 0, c.y, ALT, 0);
    put_state(p, KV_DF_PURSUE);
    alert_clear(t);
    wr(p, FMREQ, 0);
    wr(p, PLANE_COUNTDOWN_249, 0);
    EXPECT_EQ(st_pursue_steer(p), 0);
    EXPECT_EQ(state_of(p), c.state);
    EXPECT_EQ(rd(p, FMREQ), c.warned ? 0x08 : 0);
    // Guns also warns the victim within 6999 (alert 6 naming the plane,
    // +249 = 2500); alert 3 names no threat.
    const int level = c.state == KV_DF_GUNS ? 6 : c.warned ? 3 : 0;
    EXPECT_EQ(alert_level(t), level);
    if (level == 6) {
      EXPECT_EQ(alert_source(t), p);
    }
    EXPECT_EQ(rd(p, PLANE_COUNTDOWN_249), c.state == KV_DF_GUNS ? 2500 : 0);
  }
}

TEST_F(Duel, GunsStaysWhileOnTheTailElsePursues) {
  place(0, 0, ALT, 0, 0, 2660, ALT, 0);
  put_state(p, KV_DF_GUNS);
  EXPECT_EQ(st_guns_steer(p), 0);
  EXPECT_EQ(state_of(p), KV_DF_GUNS);
  EXPECT_EQ(ds_rd16(at(t, PLANE_ATTACK_SLOT2)), p);
  EXPECT_EQ(rd(p, FMREQ) & 0x08, 0x08);
  EXPECT_EQ(alert_level(t), 6);
  // The target turned 45 degrees away: no longer on its tail.
  kit::DfDuel::pose(t, 0, 2660, ALT, 0x2000);
  EXPECT_EQ(st_guns_steer(p), 0);
  EXPECT_EQ(state_of(p), KV_DF_PURSUE);
}

TEST_F(Duel, HeadonHoldsWhileTheTargetIsInTheWindow) {
  ds_wr8(at(p, OBJ_BITS_LAST), FULL_POWER66);
  place(0, 0, ALT, 0, 0, 6000, ALT, 0x8000);
  put_state(p, KV_DF_HEADON);
  EXPECT_EQ(st_headon_steer(p), 0);
  EXPECT_EQ(state_of(p), KV_DF_HEADON);
  EXPECT_EQ(rd(p, PLANE_THROTTLE), 256);  // the cruise throttle
  EXPECT_EQ(rd(p, FMREQ) & 0x08, 0x08);
  EXPECT_EQ(alert_level(t), 6);  // within 6999
  place(0, 0, ALT, 0, 0, 4500, ALT, 0x8000);
  EXPECT_EQ(st_headon_steer(p), 0);
  EXPECT_EQ(state_of(p), KV_DF_PURSUE);
}

TEST_F(Duel, TheSideStatesBankHalfTheProfilesBankAtReducedThrottle) {
  place(0, 0, ALT, 0, 0, 6000, ALT, 0x8000);
  wr(p, OBJ_PITCH, 320);
  // Bank 10000: roll to +-5000 from 0, input (5000 - 0) >> 4.
  EXPECT_EQ(st_headon_a(p), 0);
  EXPECT_EQ(kit::DfDuel::inputs(p), (Inputs{312, -10, 0, CRUISE - 20}));
  EXPECT_EQ(st_headon_b(p), 0);
  EXPECT_EQ(kit::DfDuel::inputs(p), (Inputs{-313, -10, 0, CRUISE - 20}));
}

TEST_F(Duel, PullupClimbsUntil4500AboveTheBase) {
  // Ground 2000: base -1000, so the pull-up ends at 3500.
  wr(p, PLANE_GROUND_H, 2000);
  struct Case {
    int32_t alt;
    int16_t want;
  } cases[] = {{3499, 0}, {3500, 1}, {-20000, 0}};
  for (const Case& c : cases) {
    kit::DfDuel::pose(p, 0, 0, c.alt, 0, 1000, -1600);
    kit::DfDuel::set_inputs(p, {});
    EXPECT_EQ(st_pullup_steer(p), c.want) << c.alt;
    EXPECT_EQ(kit::DfDuel::inputs(p), (Inputs{100, 31, 0, CRUISE})) << c.alt;
  }
}

TEST_F(Duel, ClimbRollsLeftAndPitchesUpAtCruise) {
  ds_wr8(at(p, OBJ_BITS_LAST), FULL_POWER66);
  place(0, 0, ALT, 0, 0, 20000, ALT, 0);
  put_state(p, KV_DF_CLIMB);
  EXPECT_EQ(st_climb_steer(p), 0);
  // Roll (-1000 - 0) >> 4, pitch (4000 - 0) >> 5.
  EXPECT_EQ(kit::DfDuel::inputs(p), (Inputs{-63, 125, 0, 256}));
  EXPECT_EQ(state_of(p), KV_DF_CLIMB);
}

TEST_F(Duel, DiveClaimsTheFirstSlotBehindTheTargetOrClimbsWhenItIsTaken) {
  struct Case {
    const char* what;
    uint16_t th;     // the target's heading
    uint16_t slot1;  // holder of +217
    uint16_t state;
    uint16_t slot1_after;
  } cases[] = {
      {"behind, slot free", 0, 0, KV_DF_DIVE, p},
      {"behind, slot held", 0, t, KV_DF_CLIMB, t},
      {"head-on", 0x8000, 0, KV_DF_DIVE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place(0, 0, ALT + 10000, 0, 0, 20000, ALT, c.th);
    put_state(p, KV_DF_DIVE);
    put_state(t, KV_DF_PURSUE);
    wr(t, PLANE_ATTACK_SLOT1, c.slot1);
    wr(t, PLANE_ATTACK_SLOT2, t);  // held: dive_geometry does not hand over to `pursue`
    kit::DfDuel::set_inputs(p, {});
    EXPECT_EQ(st_dive_steer(p), 0);
    EXPECT_EQ(state_of(p), c.state);
    EXPECT_EQ(ds_rd16(at(t, PLANE_ATTACK_SLOT1)), c.slot1_after);
    if (c.state == KV_DF_CLIMB) {
      EXPECT_EQ(kit::DfDuel::inputs(p).pitch, 125);
    }
  }
}

TEST_F(Duel, Dive2StaysOnlyCloseOnTheTail) {
  struct Case {
    const char* what;
    int32_t y;
    uint16_t state;
  } cases[] = {
      // The target is moved 2500 back and 5000 up for the geometry: the
      // plane 3000 behind that point at its height is close on the tail.
      {"close on the tail", 14500, KV_DF_DIVE2},
      {"far behind", 0, KV_DF_DIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place(0, c.y, ALT + 5000, 0, 0, 20000, ALT, 0);
    put_state(p, KV_DF_DIVE2);
    wr(t, PLANE_ATTACK_SLOT1, 0);
    wr(t, PLANE_ATTACK_SLOT2, t);
    EXPECT_EQ(st_dive2_steer(p), 0);
    EXPECT_EQ(state_of(p), c.state);
    EXPECT_EQ(ds_rd16(at(t, PLANE_ATTACK_SLOT1)), p);
  }
}

}  // namespace

}  // namespace test_sim_dogfight_states
