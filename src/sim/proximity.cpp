// Proximity: the player's near misses and mid-air collisions with their
// grace timer, and the flags by which computer pilots keep clear of each
// other.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/game_rng.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "sim/plane_fly.h"
#include "sound/sx_manager.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"

// Compares the distances between living planes to steer computer pilots apart and to detect
// mid-air collisions with the player. proximity_update first checks the player against the other
// planes, flagging those nearby and queuing damage for both sides of a collision, then checks the
// remaining planes pair by pair. Its results are state bits on the planes and events in the damage
// queue. The grace timer is shared: the update only reads it, and collisions count only while it
// is zero.
ProxSound prox_sound = {sx_play};
void prox_sound_reset() { prox_sound = {sx_play}; }

namespace {

constexpr uint16_t FLAGS_LAST = OBJ_BITS_LAST + 1;  // bits 8..15 of the last frame's state bits
constexpr uint16_t FLAGS_NOW = OBJ_BITS_NOW + 1;    // and of this frame's
constexpr uint16_t INJURY_DRAW_BITS = 0x0300;       // both clear: the pilot is injured
constexpr uint16_t ANGLES_HEADING = 4;

int32_t alt(uint16_t obj) { return static_cast<int32_t>(ds_rd32(u16(obj + OBJ_ALT))); }
// The bits are added to both the last frame's and this frame's state; nothing here clears them.
void flag(uint16_t obj, uint8_t bits) {
  ds_wr8(u16(obj + FLAGS_LAST), u8(ds_rd8(u16(obj + FLAGS_LAST)) | bits));
  ds_wr8(u16(obj + FLAGS_NOW), u8(ds_rd8(u16(obj + FLAGS_NOW)) | bits));
}

// A collision's damage event, when the queue has room; false when not.
bool collision_event(uint16_t obj) {
  const uint16_t ev = dmg_event_alloc();
  if (ev == 0) return false;
  ds_wr32(u16(ev + DMG_ITEM), 0);
  ds_wr16(u16(ev + DMG_OBJECT), obj);
  ds_wr16(u16(ev + DMG_AMOUNT), static_cast<uint16_t>(MIDAIR_DAMAGE));
  return true;
}

uint8_t prox_ai_class(uint16_t p) { return ds_rd8(u16(plane_aircraft_rec(p) + AIRCRAFT_AI_CLASS)); }

}  // namespace

void proximity_flags(uint16_t a, uint16_t b) {
  const uint16_t saved = dg_sp;
  const uint16_t dir = u16(stk_alloc(6));
  angles_to(dir, u16(b + OBJ_POS), u16(a + OBJ_POS));
  // The difference wraps at 16 bits, so its sign gives the side even across the heading's seam:
  // 30000 less -30000 becomes -5536. It must be read before dg_sp is restored, which gives up the
  // scratch angles.
  const int16_t h = sub16(static_cast<int16_t>(ds_rd16(u16(dir + ANGLES_HEADING))),
                          static_cast<int16_t>(ds_rd16(u16(a + OBJ_HEADING))));
  dg_sp = saved;
  const int32_t za = alt(a), zb = alt(b);
  // Only a is flagged, and equal altitudes count as not higher. At or below PROX_LOW_ALT it gets
  // no left or right flag, and with b above it no flag at all.
  if (za > PROX_LOW_ALT) {
    flag(a, h > 0 ? PROX_RIGHT : PROX_LEFT);
    if (zb > za) {
      if (za > PROX_HIGH_ALT) flag(a, PROX_HIGHER);
    } else {
      flag(a, PROX_NOT_HIGHER);
    }
  } else if (zb <= za) {
    flag(a, PROX_NOT_HIGHER);
  }
}

void proximity_update() {
  const uint16_t me = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const auto count = static_cast<int16_t>(ds_rd16(KV_PLANE_COUNT));
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t e = ds_rd16(u16(list + 2 * i));
    if (e == me || obj_alive(e) == 0) continue;
    const uint32_t d = ldist3(u16(e + OBJ_POS), u16(me + OBJ_POS));
    if (d > PROX_RANGE) continue;
    proximity_flags(e, me);
    // The avoidance flags are already set by now, so they do not depend on the collision setting
    // or the grace timer.
    if (ds_rd8(KV_REALISM_MIDAIR) == 0 || d > MIDAIR_RANGE || ds_rd16(KV_MIDAIR_GRACE) != 0) continue;
    // The sound and the injury draw need a queued event for the player. With both drawn bits
    // required clear, one in four bit patterns injures the pilot. The other plane's event is tried
    // in either case.
    if (collision_event(me)) {
      prox_sound.play(FX_MIDAIR, u16(me + OBJ_POS), 0, 1);
      if ((kv_rng_next(KV_RNG_SIM) & INJURY_DRAW_BITS) == 0) ds_wr8(KV_PILOT_INJURED, 1);
    }
    collision_event(e);
  }
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t a = ds_rd16(u16(list + 2 * i));
    if (a == me || obj_alive(a) == 0) continue;
    // Starting at i + 1 visits each pair once, so both directions are handled below.
    for (int16_t j = static_cast<int16_t>(i + 1); j < count; ++j) {
      const uint16_t b = ds_rd16(u16(list + 2 * j));
      if (b == me || obj_alive(b) == 0) continue;
      if (ldist3(u16(a + OBJ_POS), u16(b + OBJ_POS)) > PAIR_RANGE) continue;
      const uint8_t ca = prox_ai_class(a), cb = prox_ai_class(b);
      // A plane of the ALONE class is not flagged because of a plane of another class, which has
      // to give way by itself. Two of the ALONE class flag each other.
      if (!(ca == PROX_AI_CLASS_ALONE && cb != PROX_AI_CLASS_ALONE)) proximity_flags(a, b);
      if (!(cb == PROX_AI_CLASS_ALONE && ca != PROX_AI_CLASS_ALONE)) proximity_flags(b, a);
    }
  }
}

void midair_grace_reset() { ds_wr16(KV_MIDAIR_GRACE, 0); }

void midair_grace_tick() {
  if (ds_rd16(KV_MIDAIR_GRACE) != 0) timer16_dec(KV_MIDAIR_GRACE);
}

void midair_grace_set(int16_t v) {
  // A new grace period can only lengthen the current one: with 8 left, a request for 5 changes
  // nothing.
  if (v > static_cast<int16_t>(ds_rd16(KV_MIDAIR_GRACE))) ds_wr16(KV_MIDAIR_GRACE, static_cast<uint16_t>(v));
}

void proximity_nop() {}
