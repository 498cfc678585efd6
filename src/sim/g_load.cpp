// The player's g-load.
#include "sim/g_load.h"

#include "core/mem.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

constexpr uint16_t GLOAD_CLEAR_END = 0x5797;  // the last byte of the first cleared run
constexpr int16_t G_RED = -975, G_BLACK = 1300;
constexpr int16_t EFFECT_FULL = 0x3FFF, EFFECT_FADE = 800;
constexpr int16_t BLACKOUT_HOLD = 2500;
constexpr int16_t GRAVITY_PER_FRAME = -1024;


void copy_svec(uint16_t dst, uint16_t src) {
  for (uint16_t k = 0; k < 6; k += 2) ds_wr16(at(dst, k), ds_rd16(at(src, k)));
}

}  // namespace

void g_load_reset() {
  // Twelve bytes: the last velocity (6), warm-up, rate and hold (2 each). The warm-up count lies
  // inside this run, so it must be set after the loop.
  for (uint16_t b = KV_GLOAD_LAST_VEL; b <= GLOAD_CLEAR_END; ++b) ds_wr8(b, 0);
  ds_wr16(KV_GLOAD_EFFECT, 0);
  ds_wr8(KV_GLOAD_OUT, 0);
  ds_wr16(KV_GLOAD_G, 0);
  wr(KV_GLOAD_WARMUP, GLOAD_WARMUP_STEPS);
}

void g_load_update() {
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t velocity = at(plane, PLANE_FM + FM_WORLD_DISP);
  const int16_t warmup = rd(KV_GLOAD_WARMUP);
  if (warmup != 0) {
    wr(KV_GLOAD_WARMUP, warmup - 1);
    // Stored on the last warm-up step, so the first measure compares velocities one step apart
    // instead of against the cleared zeros.
    if (warmup == 1) copy_svec(KV_GLOAD_LAST_VEL, velocity);
    return;
  }
  const StackMark mark;
  const uint16_t e = static_cast<uint16_t>(stk_alloc(6)), f = static_cast<uint16_t>(stk_alloc(6));
  for (uint16_t k = 0; k < 6; k += 2) {
    // Last minus current is the reverse of the acceleration, the push the body feels. The shift by
    // 8 keeps the sign for differences of -128..127: 3 becomes 768.
    const auto d = static_cast<uint16_t>(ds_rd16(at(KV_GLOAD_LAST_VEL, k)) - ds_rd16(at(velocity, k)));
    ds_wr16(at(e, k), static_cast<uint16_t>(d << 8));
  }
  ds_wr16(at(e, 4), static_cast<uint16_t>(ds_rd16(at(e, 4)) + static_cast<uint16_t>(dt_scale(GRAVITY_PER_FRAME))));
  auto magnitude = static_cast<int16_t>(vlen(e));
  if (magnitude < 0) magnitude = static_cast<int16_t>(-magnitude);
  int16_t g = steps_to_frames(static_cast<int16_t>(magnitude >> 2));

  // In level flight the felt pull points against the body's up, the dot product is negative and g
  // stays positive.
  vec_rotate(KV_GLOAD_BODY, at(obj_matrix(ds_rd16(at(plane, OBJ_ORIENT))), ORIENT_MAT), f);
  const auto dot = static_cast<uint32_t>(vdot(e, f));
  if (static_cast<int16_t>((dot >> 16) | (dot & 0xFFFF)) > 0) g = static_cast<int16_t>(-g);
  wr(KV_GLOAD_G, g);
  // Must come before the early returns below, or the next difference would span several steps.
  copy_svec(KV_GLOAD_LAST_VEL, velocity);

  if (ds_rd8(KV_GLOAD_OUT) != 0) {
    // The hold timer runs only while g is within both limits. The effect level stays full until
    // the blackout ends.
    if (g >= G_RED && g <= G_BLACK && timer16_dec(KV_GLOAD_HOLD) == 0) ds_wr8(KV_GLOAD_OUT, 0);
    return;
  }
  if (ds_rd8(KV_REALISM_G) == 0) {
    ds_wr16(KV_GLOAD_EFFECT, 0);
    return;
  }
  if (g > G_RED && g < G_BLACK) {
    approach_dt(KV_GLOAD_EFFECT, 0, EFFECT_FADE);
    return;
  }
  int16_t r = g >= 0 ? static_cast<int16_t>(g - G_BLACK) : static_cast<int16_t>(G_RED - g);
  // The rate is three quarters of the excess: g 1700 is 400 over, giving 300.
  r = static_cast<int16_t>(r - (r >> 2));
  wr(KV_GLOAD_RATE, r);
  approach_dt(KV_GLOAD_EFFECT, EFFECT_FULL, r);
  // Relies on approach_dt stopping exactly at the full level.
  if (rd(KV_GLOAD_EFFECT) == EFFECT_FULL) {
    ds_wr8(KV_GLOAD_OUT, 1);
    wr(KV_GLOAD_HOLD, BLACKOUT_HOLD);
  }
}
