// The guns-and-bombs developer self-test (VRNH_TEST=ballistics): a bullet
// fired from a test plane and stepped through the ordnance pool against
// its specified arithmetic, and a player's bomb stepped beside a model of
// its ballistic fall at changing frame steps.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "sim/bombs.h"
#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/fields.h"
#include "sim/fm_band.h"
#include "sim/fm_state.h"
#include "sim/fm_test.h"
#include "sim/fmd_rec.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/selftest_io.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"

using fields::at;
using fields::rd;
using fields::rd32;

namespace {

constexpr uint16_t TEST_PLANE_BYTES = 264;
constexpr uint16_t TEST_ORIENT_BYTES = 44;
constexpr uint16_t TEST_BLOCK_BYTES = 8;
constexpr int32_t START_ALT = 20000;
constexpr int16_t START_THROTTLE = 230;
constexpr uint8_t PLAYER_SLOT = 44;
constexpr uint16_t ARENA_BYTES = 0x3000;
constexpr uint16_t POOL_N = 40;
constexpr uint16_t MEC_BYTES = 1024;
constexpr int16_t NOMINAL = 256;
// Guns.
constexpr uint16_t GUN_HEADING = 8192, GUN_PITCH = 2048;
constexpr uint16_t GUN_ROUNDS_START = 100;
constexpr int16_t MUZZLE_X = 100;
constexpr uint32_t GUN_TIME = 100000, GUN_TIME_LATER = 1000;
// The squared length of a 1<<14 vector is 0x10000000. The accepted band runs from 0x0FF00001 to
// 0x100FFFFF, that is LOW plus SPAN, so rounding in the three components may move the square by
// just under 0x100000 either way.
constexpr uint32_t DIR_SQUARE_LOW = 0x0FF00001, DIR_SQUARE_SPAN = 0x1FFFFE;
constexpr int16_t DIR_45_SLACK = 63;
constexpr int GUN_STEPS = 8;
// The first half of GUN_STEPS runs at 0x100 and the second half at 0x0C0, so the bullet must have
// more than 4*256 + 4*192 = 1792 of life left to stay readable through all eight steps.
constexpr int16_t GUN_STEP_DTS[2] = {0x100, 0x0C0};
constexpr int GUN_STEPS_MAX = 1000;
// Bombs.
constexpr uint16_t BOMB_HEADING = 0x4000;
constexpr int16_t BOMB_VELOCITY[3] = {-120, 200, 25};
constexpr uint8_t BOMB_TEST_TYPE = 5;
// Each step is held for 16 frames in turn: frames 0-15 use 0x100, 16-31 use 0x80, 32-47 use 450,
// then the cycle repeats.
constexpr int16_t BOMB_STEP_DTS[3] = {0x100, 0x80, 450};
constexpr int BOMB_FRAMES_MAX = 600;
constexpr int BOMB_FRAMES_MIN = 11;
constexpr uint16_t RNG_TEST_INDEXES = 0x1800;  // k = 0, j = 24

int32_t bt_failures = 0;
// Trace interval in frames, reread at the start of each run; it is a divisor in traced(), so it
// must not be zero.
int every = FM_EVERY_DEFAULT;

int16_t bt_frd(far_ptr p, uint16_t off) { return s16(far_rd16(p + off)); }
int32_t bt_frd32(far_ptr p, uint16_t off) { return static_cast<int32_t>(far_rd32(p + off)); }

void check(bool ok, const std::string& text, const dos_args& args = {}) { selftest_check(bt_failures, ok, text, args); }

// Near offsets of the scratch blocks that make up the test plane. Both tests use the same blocks,
// so each one rebuilds them through bt_make_plane and inherits nothing from the other.
struct Plane {
  uint16_t plane = 0, orient = 0, block = 0;
};

// Clears the three blocks first, then links them: the plane points to its orientation and block,
// and the orientation points back to the angles inside the plane. The links must stand before
// fm_init, which is handed the orientation.
void bt_make_plane(const Plane& r, uint16_t fmd) {
  for (uint16_t i = 0; i < TEST_PLANE_BYTES; ++i) ds_wr8(at(r.plane, i), 0);
  for (uint16_t i = 0; i < TEST_ORIENT_BYTES; ++i) ds_wr8(at(r.orient, i), 0);
  for (uint16_t i = 0; i < TEST_BLOCK_BYTES; ++i) ds_wr8(at(r.block, i), 0);
  ds_wr16(at(r.plane, OBJ_ORIENT), r.orient);
  ds_wr16(at(r.orient, ORIENT_ANGLES), at(r.plane, OBJ_ANGLES));
  ds_wr16(at(r.plane, OBJ_BLOCK), r.block);
  ds_wr32(at(r.plane, OBJ_ALT), static_cast<uint32_t>(START_ALT));
  ds_wr8(at(r.plane, PLANE_PILOT), PLAYER_SLOT);
  fm_init(at(r.plane, PLANE_FM), at(r.plane, OBJ_SHAPE), fmd, r.orient, START_THROTTLE);
  // These fields are written after fm_init so that the test's values are the ones that stand,
  // whatever the set-up leaves there.
  ds_wr16(at(r.plane, PLANE_THROTTLE), 256);
  ds_wr16(at(r.plane, PLANE_MASS), 1024);
  ds_wr16(at(r.plane, PLANE_GROUND_H), 0);
  ds_wr8(at(r.plane, PLANE_CONFIG), 0);
}

// Counts by walking the pool: pool_next starts from 0 and gives 0 after the last item, so an empty
// pool yields 0.
int16_t weapons_alive() {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  int16_t n = 0;
  for (far_ptr p = pool_next(pool, 0); p != 0; p = pool_next(pool, p)) ++n;
  return n;
}

// Takes the first item of the pool walk. The tests call it with a single item in flight, so no
// other weapon may be alive when a new one is to be examined.
far_ptr newest_item() { return pool_next(ds_rd16(KV_ORD_POOL), 0); }

void free_all() {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  // The walk restarts from 0 after every free, because the item just freed can no longer serve as
  // the place to continue from.
  for (far_ptr p = pool_next(pool, 0); p != 0; p = pool_next(pool, 0)) kv_pool_free_3546(pool, p);
}

// The largest square, of -32768, is 2^30, so even the sum of three squares fits in 32 unsigned
// bits.
uint32_t u32sq(int16_t v) { return static_cast<uint32_t>(int32_t{v} * int32_t{v}); }

bool traced(int frame) { return frame % every == 0; }

// ---- Guns ---------------------------------------------------------------------

void test_guns(const Plane& r, uint16_t fmd) {
  selftest_say("--- guns ---\n");
  bt_make_plane(r, fmd);
  const uint16_t p = r.plane;
  // No plane is the player's here, unlike in test_bombs, which makes the test plane the player's.
  ds_wr16(KV_PLAYER_PLANE, 0);
  // With 65536 units to a full turn, 8192 is a heading of 45 degrees and the pitch of 2048 is
  // 11.25 degrees; the direction checks below depend on both.
  ds_wr16(at(p, OBJ_HEADING), GUN_HEADING);
  ds_wr16(at(p, OBJ_PITCH), GUN_PITCH);
  const uint16_t list = stk_alloc(GUNS_RECORDS + GUN_REC_SIZE);
  for (uint16_t i = 0; i < GUNS_RECORDS + GUN_REC_SIZE; ++i) ds_wr8(at(list, i), 0);
  ds_wr16(at(list, GUNS_COUNT), 1);
  ds_wr16(at(list, GUNS_FLAGS), GUNS_A_PAIR);
  ds_wr16(at(list, GUNS_RECORDS + GUN_DAMAGE_MUL), 1);
  ds_wr16(at(list, GUNS_RECORDS + GUN_MUZZLE), u16(MUZZLE_X));
  const uint16_t state = stk_alloc(GST_SIZE);
  for (uint16_t i = 0; i < GST_SIZE; ++i) ds_wr8(at(state, i), 0);
  ds_wr16(at(state, GST_ROUNDS), GUN_ROUNDS_START);
  ds_wr16(at(state, GST_SIDE), GST_SIDE_PAIR);
  ds_wr16(at(p, OBJ_GUN_LIST), list);
  ds_wr16(at(p, OBJ_GUN_STATE), state);
  const uint16_t shot = stk_alloc(SHOT_SIZE);
  ds_wr16(at(shot, SHOT_OWNER), p);
  ds_wr16(at(shot, SHOT_EVICT), 0);
  ds_wr16(at(shot, SHOT_TEST), 0);
  // Bullet type 0 is the first record of the table, so its row needs no index.
  const uint16_t row = ds_rd16(KV_BULLET_TABLE);
  const int16_t speed = rd(row, BULLET_SPEED);
  selftest_say("bullet type 0: damage %d, refire %d, speed %d, life %d, range %ld\n",
      {rd(row, BULLET_DAMAGE), rd(row, BULLET_REFIRE), speed, rd(row, BULLET_LIFE), dos_long(rd32(row, BULLET_RANGE))});
  // The clock stays at this value for the first two gun_fire calls, which is what makes the second
  // one fall inside the refire interval.
  ds_wr32(KV_SIM_TIME, GUN_TIME);
  const uint16_t angles = at(p, OBJ_ANGLES);

  const uint8_t fired = gun_fire(FIRE_A, p, angles, shot);
  check(fired == 1 && weapons_alive() == 1, "gun_fire: one bullet spawned (fired %u, alive %d)",
        {uint16_t{fired}, weapons_alive()});
  // The rounds used per burst come from the program's own table, so the expected count follows the
  // data: 100 minus that entry.
  const int16_t per = rd(KV_ROUNDS_PER_SHOT, 0);
  const int16_t rounds = rd(state, GST_ROUNDS);
  check(rounds == GUN_ROUNDS_START - per, "rounds %d -> %d (DS:134E[0] = %d per burst)",
        {int16_t{GUN_ROUNDS_START}, rounds, per});
  check(ds_rd16(at(state, GST_SIDE)) == 0x4000 && ds_rd16(KV_GUNS_FIRED) == 1, "side toggled (st+0A %04X), DS:1360 = %u",
        {ds_rd16(at(state, GST_SIDE)), ds_rd16(KV_GUNS_FIRED)});
  const uint8_t again = gun_fire(FIRE_A, p, angles, shot);
  check(again == 0 && weapons_alive() == 1, "refire interval: a second shot at the same clock is refused");

  // This far pointer stays usable only while the bullet lives. The last read through it is the
  // remaining life, taken before the loop that runs the bullet out.
  const far_ptr b = newest_item();
  int16_t d[3];
  for (uint16_t i = 0; i < 3; ++i) d[i] = bt_frd(b, u16(BUL_DIR + 2 * i));
  selftest_say("bullet: pos %ld %ld %ld (plane %ld %ld %ld)  angles %04X %04X %04X  dir %d %d %d  timer %d\n",
      {dos_long(bt_frd32(b, ORD_X)), dos_long(bt_frd32(b, ORD_Y)), dos_long(bt_frd32(b, ORD_ALT)), dos_long(rd32(p, OBJ_X)),
       dos_long(rd32(p, OBJ_Y)), dos_long(rd32(p, OBJ_ALT)), far_rd16(b + ORD_PITCH), far_rd16(b + ORD_ROLL),
       far_rd16(b + ORD_HEADING), d[0], d[1], d[2], bt_frd(b, BUL_LIFE)});
  const uint32_t square = u32sq(d[0]) + u32sq(d[1]) + u32sq(d[2]);
  // The unsigned subtraction tests both ends at once, since a square below the band wraps to a
  // huge number and fails. An ideal vector for these angles is about -11363, 11363, 3196, whose
  // square sum 268449954 lies 1063073 above the lower end, well inside the span of 2097150.
  check(square - DIR_SQUARE_LOW <= DIR_SQUARE_SPAN, "dir is a unit vector << 14 (|d|^2 = %ld)",
        {dos_long(square)});
  // At 45 degrees x and y are equal in size and opposite in sign, so their sum should be near
  // zero; the slack absorbs rounding.
  check(d[0] < 0 && d[1] >= 1 && d[2] >= 1 && std::abs(d[0] + d[1]) <= DIR_45_SLACK,
        "dir points at heading 45 (x<0, y>0), pitch up");

  int mismatches = 0;
  for (int k = 0; k < GUN_STEPS; ++k) {
    const int16_t dt = GUN_STEP_DTS[k / (GUN_STEPS / 2)];
    // The step is stored before both ordnance_update and dt_scale, so that the bullet and the
    // expected move are worked out for the same dt.
    ds_wr16(KV_DT, u16(dt));
    int32_t before[3];
    for (uint16_t i = 0; i < 3; ++i) before[i] = bt_frd32(b, u16(ORD_POS + 4 * i));
    const int16_t timer = bt_frd(b, BUL_LIFE);
    ordnance_update();
    const int32_t move = dt_scale(speed);
    int32_t step[3], want[3];
    bool same = true;
    for (uint16_t i = 0; i < 3; ++i) {
      step[i] = sub32(bt_frd32(b, u16(ORD_POS + 4 * i)), before[i]);
      // The direction is a fraction with 14 bits, so the shift removes its scale. It rounds
      // downwards for negative products: -11363 * 100 >> 14 gives -70, where a division would give
      // -69. The bullet has to match that rounding exactly.
      want[i] = sar32(mul32(int32_t{d[i]}, move), 14);
      // The tail words hold old position minus new, so a step of 5 must leave -5. Once one axis
      // differs, same stays false for the rest of the frame.
      same = same && step[i] == want[i] && bt_frd(b, u16(BUL_TAIL + 2 * i)) == neg16(step[i]);
    }
    const int16_t timer_after = bt_frd(b, BUL_LIFE);
    // The timer stops at zero instead of going negative: 100 left with a dt of 256 gives 0.
    same = same && timer_after == (timer - dt < 0 ? 0 : timer - dt);
    if (!same) ++mismatches;
    selftest_say("  frame %d dt %03X: step %ld %ld %ld (dir*dt(speed)>>14 = %ld %ld %ld)  timer %d -> %d  +1C %d %d %d%s\n",
        {int16_t(k), dt, dos_long(step[0]), dos_long(step[1]), dos_long(step[2]), dos_long(want[0]), dos_long(want[1]),
         dos_long(want[2]), timer, timer_after, bt_frd(b, BUL_TAIL), bt_frd(b, BUL_TAIL + 2), bt_frd(b, BUL_TAIL + 4),
         selftest_str(same ? "" : "  <- differs")});
  }
  check(mismatches == 0, "bullet steps = dir*dt(speed)>>14, timer -= DS:711E, +1C = old - new (%d frames, %d mismatches)",
        {int16_t{GUN_STEPS}, int16_t(mismatches)});

  // The frame count below divides by 256, so the step must be back at that value before the bullet
  // is run out.
  ds_wr16(KV_DT, NOMINAL);
  const int16_t life = bt_frd(b, BUL_LIFE);
  // Rounds the remaining life up to whole frames and adds one for the frame that finds the timer
  // at zero and deletes the bullet. A life of 600 goes 344, 88, 0, and the next update removes it:
  // (600 + 255) / 256 + 1 = 4.
  const int16_t expected = s16((life + 255) / 256 + 1);
  int16_t more = 0;
  // The cap keeps a bullet that is never deleted from hanging the test; the count then fails the
  // comparison below.
  while (weapons_alive() > 0 && more < GUN_STEPS_MAX) {
    ordnance_update();
    ++more;
  }
  check(more == expected, "bullet deleted when its timer runs out: %d more frames (expected %d)", {more, expected});

  ds_wr32(KV_SIM_TIME, GUN_TIME + GUN_TIME_LATER);
  const uint8_t second = gun_fire(FIRE_A, p, angles, shot);
  // The side word must return to its starting value, as the two shots alternate between the sides
  // of the pair.
  check(second == 1 && ds_rd16(KV_GUNS_FIRED) == 2 && ds_rd16(at(state, GST_SIDE)) == GST_SIDE_PAIR,
        "second shot from side 1 (DS:1360 = %u)", {ds_rd16(KV_GUNS_FIRED)});
  // Empties the pool again, because test_bombs expects its bomb to be the first item found.
  for (int n = 0; weapons_alive() > 0 && n < GUN_STEPS_MAX; ++n) ordnance_update();
}

// ---- Bombs --------------------------------------------------------------------

// The player's bomb as its specified arithmetic gives it.
struct BombModel {
  int32_t pos[3];
  int16_t v[3];
  int16_t g, pitch;
  // One frame of fall, in an order that matters: pitch, slowing and the change in vertical speed
  // use the old g, then g grows, and the position moves with the new velocity. Only the position
  // goes through dt_scale; velocity and g change by the same rule per call whatever the dt, so
  // KV_DT must be set beforehand.
  void step() {
    // The nose drops in proportion to g: 30 gives -30 * 8192 / 60 = -4096, and 60 would give
    // -8192.
    pitch = ldiv_sat(imul16x16(neg16(g), 8192), 60);
    for (int i = 0; i < 2; ++i) {
      // While g is positive only negative components below -2 slow down, so a vx of -120 goes to
      // -105, then -91, and settles at -2, whereas a vy of 200 keeps its value.
      const bool slows = g > 0 ? v[i] < -2 : v[i] > 2;
      if (slows) v[i] = sub16(v[i], sar16(v[i], 3));
    }
    v[2] = sub16(v[2], g);
    // The test comes before the addition, so g ends above 60: a start of 13 runs 26, 39, 52, 65
    // and stays there, and a start of 20 ends at 72.
    if (g <= 60) g = add16(g, 13);
    for (int i = 0; i < 3; ++i) pos[i] = add32(pos[i], dt_scale(v[i]));
  }
  // Compares for exact equality with no tolerance, so any difference in rounding or in the order
  // of the steps shows up as a mismatch.
  bool matches(far_ptr b) const {
    for (uint16_t i = 0; i < 3; ++i)
      if (bt_frd32(b, u16(ORD_POS + 4 * i)) != pos[i] || bt_frd(b, u16(BPL_VEL + 2 * i)) != v[i]) return false;
    return bt_frd(b, BPL_G) == g && bt_frd(b, ORD_PITCH) == pitch;
  }
};

void save_rng(uint16_t to) {
  for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) ds_wr8(at(to, i), ds_rd8(at(KV_RNG_SIM, i)));
}
void put_rng(uint16_t from) {
  for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) ds_wr8(at(KV_RNG_SIM, i), ds_rd8(at(from, i)));
}

void test_bombs(const Plane& r, uint16_t fmd) {
  selftest_say("--- bombs (player) ---\n");
  bt_make_plane(r, fmd);
  const uint16_t p = r.plane;
  ds_wr16(KV_PLAYER_PLANE, p);
  ds_wr16(at(p, OBJ_HEADING), BOMB_HEADING);
  // The bomb takes its starting speed from these words of the flight model, so they have to be in
  // place before bomb_release.
  for (uint16_t i = 0; i < 3; ++i) ds_wr16(at(p, PLANE_FM + FM_WORLD_DISP + 2u * i), u16(BOMB_VELOCITY[i]));
  const uint16_t list = stk_alloc(2);
  // The load list is a count byte followed by one type byte per bomb; here it holds a single bomb.
  ds_wr8(list, 1);
  ds_wr8(at(list, 1), BOMB_TEST_TYPE);
  const uint16_t release = stk_alloc(REL_SIZE);
  for (uint16_t i = 0; i < REL_SIZE; ++i) ds_wr8(at(release, i), 0);
  ds_wr16(at(release, REL_PLANE), p);

  // The test's own generator state: a fixed lag table, k = 0, j = 24.
  for (uint16_t i = 0; i < RNG_LAGS; ++i) ds_wr16(at(KV_RNG_SIM, 2u * i), u16(0x3C5Au * (i + 1u) ^ 0x1234u));
  // One word sets both indexes: the low byte 0x00 is k and the high byte 0x18 is j.
  ds_wr16(at(KV_RNG_SIM, RNG_K), RNG_TEST_INDEXES);
  const uint16_t before = stk_alloc(RNG_TRACED_BYTES), after = stk_alloc(RNG_TRACED_BYTES);
  save_rng(before);
  bomb_release(list, at(p, OBJ_POS), ds_rd16(at(p, OBJ_ORIENT)), release);
  save_rng(after);
  // Winds the generator back to its state before the release and draws once, to learn the value
  // the bomb should have used for g. This holds as long as g comes from the first draw in
  // bomb_release. The state after the release is then put back, so the extra draw leaves no trace.
  put_rng(before);
  const auto g_expected = s16((kv_rng_next(KV_RNG_SIM) & 7) + BOMB_G_BASE);
  put_rng(after);

  const far_ptr b = newest_item();
  selftest_say("bomb: kind %04X shape %u flags %04X weight %04X  pos %ld %ld %ld  v %d %d %d  g %d\n",
      {far_rd16(b + ORD_FLAGS), far_rd16(b + ORD_SHAPE), far_rd16(b + ORD_CLASS), far_rd16(b + ORD_EVICT),
       dos_long(bt_frd32(b, ORD_X)), dos_long(bt_frd32(b, ORD_Y)), dos_long(bt_frd32(b, ORD_ALT)), bt_frd(b, BPL_VEL),
       bt_frd(b, BPL_VEL + 2), bt_frd(b, BPL_VEL + 4), bt_frd(b, BPL_G)});
  // The plane climbs at 25, yet the bomb must start at -25, since the release makes the vertical
  // speed downward whatever its sign.
  check(bt_frd(b, BPL_VEL) == BOMB_VELOCITY[0] && bt_frd(b, BPL_VEL + 2) == BOMB_VELOCITY[1] &&
            bt_frd(b, BPL_VEL + 4) == -BOMB_VELOCITY[2] && bt_frd(b, BPL_G) == g_expected,
        "release: velocity = plane velocity with vz = -|vz|, g = (rng & 7) + 0Dh = %d", {g_expected});
  const uint16_t row = at(ds_rd16(KV_BOMB_TABLE), uint32_t{BOMB_TEST_TYPE} * BOMB_REC_SIZE);
  const uint16_t c = far_rd16(b + ORD_CLASS);
  check((c & (ORD_CLASS_SKIP_FIRST | BOMB_CLASS_LEAD)) == (ORD_CLASS_SKIP_FIRST | BOMB_CLASS_LEAD) &&
            far_rd16(b + ORD_EVICT) == (ds_rd16(at(row, BOMB_WEIGHT)) | BOMB_EVICT_OR),
        "flags: first frame 2000h + lead 4000h; +1A = MEC weight | 0Fh");

  // The model starts from the real bomb's state after release, so the comparison covers the fall
  // alone and not the release position.
  BombModel m{};
  for (uint16_t i = 0; i < 3; ++i) {
    m.pos[i] = bt_frd32(b, u16(ORD_POS + 4 * i));
    m.v[i] = bt_frd(b, u16(BPL_VEL + 2 * i));
  }
  m.g = bt_frd(b, BPL_G);
  m.pitch = bt_frd(b, ORD_PITCH);
  // The first update must only clear the skip flag and leave the bomb where it is, so the model is
  // not stepped for it.
  ordnance_update();
  check(m.matches(b) && (far_rd16(b + ORD_CLASS) & ORD_CLASS_SKIP_FIRST) == 0, "first frame skipped");

  int mismatches = 0, frame = 0;
  for (; frame < BOMB_FRAMES_MAX; ++frame) {
    const int16_t dt = BOMB_STEP_DTS[(frame >> 4) % 3];
    ds_wr16(KV_DT, u16(dt));
    // The model moves first because its altitude tells whether this update frees the bomb; past
    // that point b must not be read. The frame that reaches the ground is therefore not compared
    // and not counted.
    m.step();
    ordnance_update();
    // The step that takes the bomb to the ground explodes and frees it.
    if (m.pos[2] <= 0) break;
    const bool same = m.matches(b);
    if (!same) ++mismatches;
    if (!same || traced(frame))
      selftest_say("  frame %3d dt %03X: pos %ld %ld %ld  v %d %d %d g %d pitch %d%s\n",
          {int16_t(frame), dt, dos_long(bt_frd32(b, ORD_X)), dos_long(bt_frd32(b, ORD_Y)), dos_long(bt_frd32(b, ORD_ALT)),
           bt_frd(b, BPL_VEL), bt_frd(b, BPL_VEL + 2), bt_frd(b, BPL_VEL + 4), bt_frd(b, BPL_G), bt_frd(b, ORD_PITCH),
           selftest_str(same ? "" : "  <- model differs")});
  }
  ds_wr16(KV_DT, NOMINAL);
  // The minimum frame count keeps a fall that ends almost at once from passing with hardly
  // anything compared.
  check(mismatches == 0 && frame >= BOMB_FRAMES_MIN,
        "%d frames of fall (pos, v, g, pitch = satdiv(g*-2000h, 60)) match the reference model (%d mismatches)",
        {int16_t(frame), int16_t(mismatches)});
  // Confirms that the fall lasted long enough to reach the limits: g past its cap, and vx decayed
  // from -120 to the point where slowing stops.
  check(m.g > BOMB_G_CAP && m.v[1] == BOMB_VELOCITY[1] && (m.v[0] == -2 || m.v[0] == -1),
        "horizontal: vx %d decayed (negative), vy %d kept (sign quirk); g capped %d", {m.v[0], m.v[1], m.g});
}

}  // namespace

// Loads the data, registers the weapon classes and runs both tests on one plane. Returns 0 when
// every check passes, and 4 on a failed check or a missing data file.
int swa_test_ballistics() {
  bt_failures = 0;
  every = fm_trace_every();
  StackMark mark;
  arena_init(ARENA_BYTES);
  weapons_init(POOL_N);
  const uint16_t bullets = selftest_load_file(selftest_str("BULLETS.MEC"), MEC_BYTES);
  const uint16_t bombs = selftest_load_file(selftest_str("BOMBS.MEC"), MEC_BYTES);
  if (bullets != 0) {
    selftest_say("%s: %u records of %u bytes\n", {selftest_str("BULLETS.MEC"), ds_rd16(bullets), BULLET_REC_SIZE});
    // The file opens with a word holding the record count, so the table itself starts two bytes
    // in.
    ds_wr16(KV_BULLET_TABLE, at(bullets, 2));
  }
  if (bombs != 0) {
    selftest_say("%s: %u records of %u bytes\n", {selftest_str("BOMBS.MEC"), ds_rd16(bombs), BOMB_REC_SIZE});
    ds_wr16(KV_BOMB_TABLE, at(bombs, 2));
  }
  // Tested only after both loads, so that the summary of whichever file was found is still
  // printed.
  if (bullets == 0 || bombs == 0) {
    selftest_say("MEC files not found\n");
    return 4;
  }
  ds_wr16(KV_BULLET_CLASS, weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
  ds_wr16(KV_BOMB_CLASS_NUM, weapon_class_register(codeptr_far(BOMB_UPDATE_FN), 0));
  ds_wr16(KV_FX_SHAPE_BASE, 0);
  ds_wr16(KV_PLANE_COUNT, 0);
  const uint16_t fmd = selftest_load_file(selftest_str("F4U.FMD"), FMD_SIZE);
  if (fmd == 0) {
    selftest_say("F4U.FMD not found\n");
    return 4;
  }
  // The physical constants and the frame step are set before the tests build their plane, as
  // bt_make_plane starts the flight model.
  ds_wr16(KV_VEL_FACTOR, VEL_FACTOR);
  ds_wr16(KV_GRAVITY, GRAVITY);
  ds_wr16(KV_DT, NOMINAL);

  Plane r;
  r.plane = stk_alloc(TEST_PLANE_BYTES);
  r.orient = stk_alloc(TEST_ORIENT_BYTES);
  r.block = stk_alloc(TEST_BLOCK_BYTES);
  test_guns(r, fmd);
  test_bombs(r, fmd);

  // The player pointer still refers to the scratch plane after test_bombs, so it is cleared before
  // leaving, and leftover weapons go back to the pool.
  ds_wr16(KV_PLAYER_PLANE, 0);
  free_all();
  selftest_say("VRNH_TEST=ballistics: %d failure(s)\n", {static_cast<int16_t>(bt_failures)});
  return bt_failures == 0 ? 0 : 4;
}
