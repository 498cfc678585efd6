/*
 * Runs the ordnance pool with two test routines in place of real weapon behaviour. The constructor
 * resets the shared logs, registers the routines, starts the pool and then adds the class rows;
 * items come from spawn and are walked by live. The routines are free functions, so what they
 * record and answer lives in static storage shared by every OrdnanceMission, and a new mission
 * wipes the results of the one before.
 */
#include "kit/kit_ordnance.h"

#include "core/codeptr.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"

namespace kit {

namespace {

// File-relative addresses of the test classes' routines: no routine of the
// flight program lies there.
constexpr uint32_t TEST_UPDATE_AT = 0x7F10'0010;
constexpr uint32_t TEST_DRAW_AT = 0x7F10'0020;
constexpr uint16_t VIEW_REC_BYTES = 16;

// The far pointer arrives as two words, offset first: 0010h, 7F10h gives 7F100010h. With fewer
// than two words the item is 0, and that 0 is still logged.
far_ptr item_arg(const uint16_t* a, unsigned n) { return n >= 2 ? (a[0] | uint32_t{a[1]} << 16) : 0; }

uint32_t test_update(const uint16_t* a, unsigned n) {
  const far_ptr item = item_arg(a, n);
  OrdnanceMission::updated().push_back(item);
  // Logged first, so an item retired here still shows its last update. The entry stays in the set,
  // so another update of the same item would retire it again.
  if (OrdnanceMission::retire().count(item) != 0) ordnance_retire(item);
  return 0;
}

uint32_t test_draw(const uint16_t* a, unsigned n) {
  OrdnanceMission::drawn().push_back(item_arg(a, n));
  return OrdnanceMission::draw_answer();
}

}  // namespace

std::vector<far_ptr>& OrdnanceMission::updated() {
  static std::vector<far_ptr> v;
  return v;
}
std::vector<far_ptr>& OrdnanceMission::drawn() {
  static std::vector<far_ptr> v;
  return v;
}
std::set<far_ptr>& OrdnanceMission::retire() {
  static std::set<far_ptr> s;
  return s;
}
uint8_t& OrdnanceMission::draw_answer() {
  static uint8_t v = 0;
  return v;
}

OrdnanceMission::OrdnanceMission(SynthFlight& f, const std::vector<TestOrdnanceClass>& classes, uint16_t n) : f_(f) {
  updated().clear();
  drawn().clear();
  retire().clear();
  draw_answer() = 0;
  const far_ptr update = f_.register_routine(TEST_UPDATE_AT, test_update);
  const far_ptr draw = f_.register_routine(TEST_DRAW_AT, test_draw);
  weapons_init(n);
  for (const TestOrdnanceClass& c : classes) weapon_class_register(c.update ? update : 0, c.draw ? draw : 0);
  view_rec_ = f_.plant(std::vector<uint8_t>(VIEW_REC_BYTES, 0));
  ds_wr16(KV_WEAPON_VIEW_REC, view_rec_);
}

OrdnanceMission::~OrdnanceMission() {
  // A pool word of 0 means there is no pool to free.
  if (ds_rd16(KV_ORD_POOL) != 0) weapons_free();
}

far_ptr OrdnanceMission::spawn(uint16_t cls, uint8_t priority, uint16_t shape) {
  const far_ptr item = pool_alloc_zero(ds_rd16(KV_ORD_POOL));
  if (item == 0) return 0;
  far_wr16(item + ORD_SHAPE, shape);
  far_wr16(item + ORD_CLASS, cls);
  far_wr16(item + ORD_EVICT, priority);
  return item;
}

std::vector<far_ptr> OrdnanceMission::live() const {
  std::vector<far_ptr> out;
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  // The cap of 1000 ends the walk if a damaged list loops back on itself, so a test fails on the
  // result and does not hang.
  for (far_ptr p = pool_next(pool, 0); p != 0 && out.size() < 1000; p = pool_next(pool, p)) out.push_back(p);
  return out;
}

uint16_t OrdnanceMission::event(far_ptr item, uint16_t object, int16_t amount) {
  const uint16_t e = dmg_event_alloc();
  if (e == 0) return 0;
  ds_wr32(static_cast<uint16_t>(e + DMG_ITEM), item);
  ds_wr16(static_cast<uint16_t>(e + DMG_OBJECT), object);
  ds_wr16(static_cast<uint16_t>(e + DMG_AMOUNT), static_cast<uint16_t>(amount));
  return e;
}

}  // namespace kit
