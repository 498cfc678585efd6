// Planes, ships and flights: pools, creation, set-up, tests and hooks.
#include "sim/objects.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "sim/brain_class.h"
#include "sim/fields.h"
#include "sim/script_rec.h"
#include "sim/bxl.h"
#include "sim/damage_load.h"
#include "sim/guns_load.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/orient.h"

using namespace fields;

namespace {

// The orientation block of an object: 42 bytes, its flags at +38 (0: both
// matrices stale) and the near pointer to the object's angles at +40.
constexpr uint16_t PLANE_BLOCK_BYTES = 8;
// Size of the state bytes object_init_common allocates for a ship; a plane gets PLANE_BLOCK_BYTES.
constexpr uint16_t SHIP_BLOCK_BYTES = 12;
constexpr uint16_t OBJE_ANGLES_BYTES = 6;

void obje_or8(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) | bits)); }

// A refused pool would leave its handle 0, and the records taken from it
// would land on the data segment's first bytes: the flight program stops
// instead (the DOS routine went on).
uint16_t pool_create(const char* who, uint16_t handle_var, uint16_t n, uint16_t size) {
  const uint16_t h = pool_create_near(n, size);
  if (h == 0) host_fatal("%s: no room on the near heap for %u records", who, static_cast<unsigned>(n));
  ds_wr16(handle_var, h);
  return h;
}

// Frees the records still in use, then the pool. The walk restarts from 0 each time because the
// record just freed can't serve as a place to continue from. Clearing the handle makes a second
// call do nothing.
void pool_empty_and_destroy(uint16_t handle_var) {
  const uint16_t h = ds_rd16(handle_var);
  if (h == 0) return;
  for (uint16_t e = pool_next_near(h, 0); e != 0; e = pool_next_near(h, 0)) pool_free2(h, e);
  pool_destroy_near(h);
  ds_wr16(handle_var, 0);
}

// A zeroed record with the creation bits, its kind and draw type.
uint16_t new_record(uint16_t handle_var, uint8_t kind, uint16_t draw_type) {
  // A result of 0 is passed on, and both creators then return 0 before touching any field.
  const uint16_t obj = pool_alloc_zero_near(ds_rd16(handle_var));
  if (obj == 0) return 0;
  ds_wr16(at(obj, OBJ_CLASS), static_cast<uint16_t>(ds_rd16(at(obj, OBJ_CLASS)) | OBJ_CLASS_CREATED));
  ds_wr8(at(obj, OBJ_KIND), kind);
  // Comes after the creation bits and keeps them, as only the low five bits are replaced: a
  // plane's 0x8800 becomes 0x8803.
  obj_set_class(obj, draw_type);
  return obj;
}

// The slot belongs to one numbering shared by aircraft and ships, with the aircraft first. Only
// planes pass their script record; ships pass 0.
void attach_type_data(uint16_t obj, int16_t slot, uint16_t rec) {
  gunlist_attach(slot, at(obj, OBJ_GUN_LIST), at(obj, OBJ_GUN_STATE), obj);
  dmg_state_create(slot, at(obj, OBJ_DMG_MODEL), at(obj, OBJ_DMG_STATE), obj, rec);
  bxl_get(slot, at(obj, OBJ_HITBOX));
}

}  // namespace

uint16_t plane_pool_create(uint16_t n) { return pool_create("plane_pool_create", KV_PLANE_POOL, n, PLANE_SIZE); }
uint16_t ship_pool_create(uint16_t n) { return pool_create("ship_pool_create", KV_SHIP_POOL, n, SHIP_SIZE); }
void plane_pool_destroy() { pool_empty_and_destroy(KV_PLANE_POOL); }
void ship_pool_destroy() { pool_empty_and_destroy(KV_SHIP_POOL); }
void plane_free(uint16_t p) { pool_free2(ds_rd16(KV_PLANE_POOL), p); }
void ship_free(uint16_t s) { pool_free2(ds_rd16(KV_SHIP_POOL), s); }

// Gives a new record its orientation, state and view blocks from the arena. The kind must already
// be set, since it selects the view defaults. The orientation block is tied to the angles inside
// the record itself, so the record must stay at its address.
uint16_t object_init_common(uint16_t obj, uint16_t block_size, int16_t view_flag) {
  const uint16_t orient = arena_alloc(ORIENT_SIZE);
  ds_wr16(at(obj, OBJ_ORIENT), orient);
  obj_set_angles(orient, at(obj, OBJ_ANGLES));
  ds_wr16(at(obj, OBJ_BLOCK), arena_alloc(block_size));
  // With view_flag 0 the record's view pointer is left as it was.
  if (view_flag != 0) {
    const uint16_t view = arena_alloc(VIEW_SIZE);
    ds_wr16(at(obj, OBJ_VIEW), view);
    if (ds_rd8(at(obj, OBJ_KIND)) == KIND_SHIP) {
      ds_wr16(at(view, VIEW_PITCH), static_cast<uint16_t>(VIEW_SHIP_PITCH));
      ds_wr16(at(view, VIEW_HEADING), static_cast<uint16_t>(VIEW_SHIP_HEADING));
    }
    ds_wr16(at(view, VIEW_DISTANCE), static_cast<uint16_t>(orbit_min_dist(obj)));
  }
  return class_alloc(obj);
}

// Each argument has a value that leaves the record's field alone: bit 15 set in type keeps the
// type, a negative slot keeps the pilot, and angles 0 keeps the angles. The side is always
// rewritten, and the shape is always looked up again from the resulting type.
uint16_t plane_setup(uint16_t p, int16_t slot, uint16_t type, uint8_t country, uint16_t angles) {
  ds_wr8(at(p, OBJ_SIDE), ds_rd8(static_cast<uint16_t>(KV_SIDE_TABLE + country)));
  if ((type & 0x8000) == 0) ds_wr8(at(p, OBJ_TYPE), static_cast<uint8_t>(type));
  const uint8_t t = ds_rd8(at(p, OBJ_TYPE));
  ds_wr16(at(p, OBJ_SHAPE), ds_rd16(static_cast<uint16_t>(KV_AIRCRAFT_SHAPES + 2 * t)));
  if (slot >= 0) {
    ds_wr8(at(p, PLANE_PILOT), static_cast<uint8_t>(slot));
    // This is how the rest of the program learns which plane is the player's; a later plane with
    // the same slot replaces it.
    if (slot == PILOT_PLAYER) ds_wr16(KV_PLAYER_PLANE, p);
  }
  if (angles != 0)
    for (uint16_t i = 0; i < OBJE_ANGLES_BYTES; i += 2) ds_wr16(at(p, OBJ_ANGLES + i), ds_rd16(at(angles, i)));
  return p;
}

// Builds a plane from its script record: identity and angles first, then the arena blocks, then
// the data of its type, and finally stores and damage. Returns 0 if the pool gives no record.
uint16_t plane_create(uint16_t rec) {
  const uint16_t p = new_record(KV_PLANE_POOL, KIND_PLANE, DRAW_PLANE);
  if (p == 0) return 0;
  const uint16_t sp = dg_sp;
  uint16_t angles = 0;
  // A negative word means that the script gives no angles, and the zeroed record then keeps pitch,
  // roll and heading at 0.
  if (static_cast<int16_t>(ds_rd16(at(rec, SCR_AC_ANGLES))) >= 0) {
    angles = stk_alloc(OBJE_ANGLES_BYTES);
    angles_from_bytes(angles, at(rec, SCR_AC_PITCH));
  }
  const uint8_t type = ds_rd8(at(rec, SCR_AC_TYPE));
  plane_setup(p, ds_rd8(at(rec, SCR_AC_PILOT)), type, ds_rd8(at(rec, SCR_AC_COUNTRY)), angles);
  // The temporary angles can be released here because plane_setup has copied them into the record.
  dg_sp = sp;
  object_init_common(p, PLANE_BLOCK_BYTES, 1);
  if (ds_rd8(at(rec, SCR_AC_TANK)) != 0) obje_or8(at(p, OBJ_FLAGS26), OBJ26_DROP_TANK);
  // This slot indexes the per-type data and is unrelated to the pilot slot passed to plane_setup.
  const uint8_t slot = ds_rd8(static_cast<uint16_t>(KV_AIRCRAFT_SLOT + type));
  if (ds_rd8(at(rec, SCR_AC_PILOT)) == PILOT_PLAYER) {
    const uint16_t aircraft = ds_rd16(static_cast<uint16_t>(ds_rd16(KV_AIRCRAFT_RECS) + 2 * slot));
    if (ds_rd8(at(aircraft, AIRCRAFT_GUNS_JAM)) != 0) obje_or8(at(p, OBJ_FLAGS27), OBJ27_GUNS_JAM);
  }
  attach_type_data(p, slot, rec);
  const uint16_t seq = ds_rd16(KV_PLANES_MADE);
  // Only the low byte is kept, so the number repeats after 256 planes, while the counter itself
  // runs on as a word.
  ds_wr8(at(p, PLANE_SEQ), static_cast<uint8_t>(seq));
  ds_wr16(KV_PLANES_MADE, static_cast<uint16_t>(seq + 1));
  const uint8_t rockets = ds_rd8(at(rec, SCR_AC_ROCKETS));
  // Without stations, the rocket count and mask stay 0 from the zeroed record. Otherwise all
  // stations start loaded: 6 rockets give a mask of (1 << 6) - 1 = 0x3F.
  if (ds_rd8(at(rec, SCR_AC_ROCKETS_FITTED)) == NO_ROCKET_STATIONS) {
    ds_wr8(at(p, PLANE_ROCKET_STATIONS), NO_ROCKET_STATIONS);
  } else {
    ds_wr8(at(p, PLANE_ROCKETS), rockets);
    ds_wr8(at(p, PLANE_ROCKET_STATIONS), rockets);
    ds_wr16(at(p, PLANE_ROCKET_MASK), static_cast<uint16_t>(shl16(1, rockets) - 1));
  }
  // The marker 255 is stored as it is, so that the flight's default can still be told from a real
  // count.
  ds_wr8(at(p, PLANE_TORPEDO), ds_rd8(at(rec, SCR_AC_TORPEDO_FLAG)) == TORPEDO_DEFAULT
                                   ? TORPEDO_DEFAULT
                                   : ds_rd8(at(rec, SCR_AC_TORPEDOES)));
  for (uint16_t i = 0; i < 6; ++i) ds_wr8(at(p, PLANE_STORES + i), ds_rd8(at(rec, SCR_AC_STORES + i)));
  const uint8_t damage = ds_rd8(at(rec, SCR_AC_DAMAGE));
  // Has to follow attach_type_data, which creates the damage state. The largest script byte gives
  // 255 * 8 = 2040, well within 16 bits.
  if (damage != 0) plane_damage_all(p, static_cast<int16_t>(damage * 8));
  return p;
}

// Follows the same order as plane_create. A type of 0 still yields a fully set-up record, but one
// that obj_alive and ship_is_real report as no ship.
uint16_t ship_create(uint16_t rec) {
  const uint16_t s = new_record(KV_SHIP_POOL, KIND_SHIP, DRAW_SHIP);
  if (s == 0) return 0;
  const uint8_t type = ds_rd8(at(rec, SCR_SHIP_TYPE));
  ds_wr8(at(s, OBJ_TYPE), type);
  ds_wr8(at(s, OBJ_SIDE), ds_rd8(static_cast<uint16_t>(KV_SIDE_TABLE + ds_rd8(at(rec, SCR_SHIP_COUNTRY)))));
  // Type 0 has no shape to look up and keeps shape 0.
  if (type != 0) ds_wr16(at(s, OBJ_SHAPE), ds_rd16(static_cast<uint16_t>(KV_SHIP_SHAPES + 2 * type)));
  ds_wr32(at(s, SHIP_FORM_X), ds_rd32(at(rec, SCR_SHIP_FORM_X)));
  ds_wr32(at(s, SHIP_FORM_Y), ds_rd32(at(rec, SCR_SHIP_FORM_Y)));
  object_init_common(s, SHIP_BLOCK_BYTES, 1);
  // Ship slots follow the aircraft slots: with 20 aircraft slots, ship slot 3 becomes 23. The
  // aircraft count must therefore be final before ships are made.
  const auto slot = static_cast<int16_t>(ds_rd8(static_cast<uint16_t>(KV_SHIP_SLOT + type)) + ds_rd16(KV_AIRCRAFT_SLOTS));
  attach_type_data(s, slot, 0);
  const auto damage = static_cast<int16_t>(ds_rd16(at(rec, SCR_SHIP_DAMAGE)));
  if (damage != 0) obj_damage_all(s, mul16(damage, 8));
  if (ds_rd8(at(rec, SCR_SHIP_FLAG6)) != 0) obje_or8(at(s, OBJ_FLAGS30), OBJ30_SCRIPT6);
  if (ds_rd8(at(rec, SCR_SHIP_FLAG7)) != 0) obje_or8(at(s, OBJ_FLAGS30), OBJ30_SCRIPT7);
  return s;
}

// Widens a pitch byte and a heading byte to 16-bit angles, with roll 0: 0x40 becomes 0x4000, a
// quarter turn. The output must not overlap the input, as the heading byte is read after the first
// writes.
void angles_from_bytes(uint16_t out, uint16_t bytes) {
  ds_wr16(out, static_cast<uint16_t>(ds_rd8(bytes) << 8));
  ds_wr16(at(out, 2), 0);
  ds_wr16(at(out, 4), static_cast<uint16_t>(ds_rd8(at(bytes, 1)) << 8));
}

// The draw type must fit in five bits, or it would spill into the flags kept above it.
void obj_set_class(uint16_t obj, uint16_t draw_type) {
  ds_wr16(at(obj, OBJ_CLASS), static_cast<uint16_t>((ds_rd16(at(obj, OBJ_CLASS)) & 0xFFE0) | draw_type));
}

// A plane counts as alive only while both of its out flags are clear, a ship while its type is not
// 0. Any other kind gives 0.
int16_t obj_alive(uint16_t obj) {
  switch (ds_rd8(at(obj, OBJ_KIND))) {
    case KIND_SHIP: return ds_rd8(at(obj, OBJ_TYPE)) != 0 ? 1 : 0;
    case KIND_PLANE:
      return ((ds_rd8(at(obj, OBJ_FLAGS26)) & OBJ26_OUT) == 0 && (ds_rd8(at(obj, OBJ_FLAGS27)) & OBJ27_OUT) == 0) ? 1 : 0;
    default: return 0;
  }
}

int16_t ship_is_real(uint16_t ship) { return ds_rd8(at(ship, OBJ_TYPE)) != 0 ? 1 : 0; }

// The byte is sign-extended, so 0xFF reads as -1.
int16_t plane_c0(uint16_t p) { return static_cast<int8_t>(ds_rd8(at(p, PLANE_C0))); }

// Steps round the object list: with 10 objects, index 9 is followed by 0.
int16_t kv_list_next(int16_t i) { return imod16(add16(i, 1), static_cast<int16_t>(ds_rd16(KV_OBJECT_COUNT))); }

// Tests whether the object's flight is held at its base. The result is the flag bit itself, 2 or
// 0, so compare it with 0 and not with 1. The object must already belong to a flight.
int16_t flight_is_carrier_group(uint16_t obj) {
  return static_cast<int16_t>(ds_rd8(at(ds_rd16(at(obj, OBJ_FLIGHT)), FLT_FLAGS59)) & FLT59_HELD);
}

void objects_module_init() { ds_wr16(KV_OBJ_3B01, 0xFFFF); }
void objects_module_end() {}
void alive_nop() {}

// Restarts plane sequence numbers at 0 and empties the mover list, leaving the list pointer alone.
void movers_reset() {
  ds_wr16(KV_PLANES_MADE, 0);
  ds_wr16(KV_MOVER_COUNT, 0);
}

// Reserves n words but leaves the count alone; movers_reset clears that. The byte size is cut to
// 16 bits, so n has to stay below 32768.
void movers_alloc(uint16_t n) { ds_wr16(KV_MOVERS, arena_alloc(static_cast<uint16_t>(n * 2u))); }
