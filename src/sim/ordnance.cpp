// The ordnance pool and classes: the mission's pool and event queue, the
// class table, the per-step walk with its damage-event drain and removal
// list, the weapon camera's links, the plain-shape drawing and the
// eviction by priority.
#include "sim/ordnance.h"

#include <array>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "sim/bombs.h"
#include "sim/bullet_fly.h"
#include "sim/drop_tanks.h"
#include "sim/flak.h"
#include "sim/rockets.h"
#include "sim/torpedoes.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/scene_outside.h"
#include "world/shape_table.h"

namespace {

// Steps, retires and draws the items of the ordnance pool, and hands out the rows of the class
// table that decide how. An item's class word picks its row, and the row's code pointers are
// called through the registry with the item. A step runs in a fixed order: the queued damage
// events, the updates, the camera, then the removals, so an update can retire its own item while
// the pool walk still stands on it. The state lives in the data segment; weapons_init must run
// before classes are registered, since it sets their count to 0.
constexpr far_ptr ordn_at(far_ptr p, uint16_t off) { return p + off; }

// The word also carries the type and the camera bit, so it is masked before it indexes a table:
// 8013h is class 3, type 1, followed.
uint16_t class_num(far_ptr item) { return far_rd16(ordn_at(item, ORD_CLASS)) & ORD_CLASS_NUM_MASK; }

// Priority bytes above 15 count and are chosen by their low four bits, so
// that every item has one of the 16 counters.
uint16_t evict_priority(far_ptr item) { return far_rd8(ordn_at(item, ORD_EVICT)) & (ORD_PRIORITIES - 1); }

// Bits go into both words because ordnance_update ANDs them at its start and then clears the
// second. A bit raised in step 1 thus survives the start of step 2 and drops at the start of step
// 3, unless raised again.
void raise_view_change(uint32_t bits) {
  ds_wr32(KV_VIEW_CHANGE, ds_rd32(KV_VIEW_CHANGE) | bits);
  ds_wr32(KV_VIEW_CHANGE_NEXT, ds_rd32(KV_VIEW_CHANGE_NEXT) | bits);
}

// The followed weapon has ended: the view's end flag and its return time.
void followed_ended(uint16_t view_rec) {
  raise_view_change(VIEW_CHANGE_WEAPON_ENDED);
  ds_wr8(u16(view_rec + WVIEW_ENDED), 1);
  ds_wr32(u16(view_rec + WVIEW_LEAVE_TIME), ds_rd32(KV_SIM_TIME) + WCAM_RETURN_DELAY);
}

// Called before an item is freed, so that the camera's link does not keep pointing at a returned
// pool element.
void forget_last_weapon(far_ptr item) {
  if (ds_rd32(KV_WCAM_LAST_WEAPON) == item) ds_wr32(KV_WCAM_LAST_WEAPON, 0);
}

// The previous step's damage events, last to first. Flak bursts keep
// their own animation and bombs retire themselves after their blast.
void drain_events(uint16_t view_rec) {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  const uint16_t events = ds_rd16(KV_DMG_EVENTS);
  for (auto used = static_cast<int16_t>(ds_rd16(KV_DMG_USED)); used > 0;) {
    --used;
    // The shrinking count is stored before the event is looked at, so skipped events are consumed
    // too and the updates that follow start with an empty queue.
    ds_wr16(KV_DMG_USED, u16(used));
    const far_ptr item = ds_rd32(u16(events + DMG_EVENT_SIZE * used + DMG_ITEM));
    // A collision event names no ordnance item, so there is nothing to retire.
    if (item == 0) continue;
    const uint16_t num = class_num(item);
    if (num == ds_rd8(KV_FLAK_CLASS)) continue;
    forget_last_weapon(item);
    if (far_rd16(ordn_at(item, ORD_CLASS)) & ORD_CLASS_FOLLOWED) {
      ds_wr32(KV_WCAM_FOLLOWED, 0);
      followed_ended(view_rec);
      ds_wr8(KV_WCAM_ENDED_BYTE, 1);
    }
    if (num != ds_rd16(KV_BOMB_CLASS)) kv_pool_free_3546(pool, item);
  }
}

void update_items() {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  // Retired items stay in the pool until drain_removals, which keeps the current item valid for
  // the pool_next that follows its update.
  for (far_ptr item = pool_next(pool, 0); item != 0; item = pool_next(pool, item)) {
    const far_ptr update = ds_rd32(u16(KV_ORD_CLASS_UPDATE + 4 * class_num(item)));
    if (update != 0) codeptr_call(update, item);
  }
}

void follow_weapon(uint16_t view_rec) {
  if (kv_flag_5e3c_get() == 0) return;
  const uint32_t now = ds_rd32(KV_SIM_TIME);
  // The signed difference keeps the test right when the 32-bit clock wraps. An end at time 5000
  // sets the leave time to 13000, and the view leaves from 13001 on.
  if (ds_rd8(u16(view_rec + WVIEW_ENDED)) != 0 &&
      static_cast<int32_t>(now - ds_rd32(u16(view_rec + WVIEW_LEAVE_TIME))) > 0) {
    raise_view_change(VIEW_CHANGE_LEAVE_WEAPON);
    return;
  }
  // With no followed item, or one that has lost its camera bit, the camera keeps the last position
  // copied.
  const far_ptr followed = ds_rd32(KV_WCAM_FOLLOWED);
  if (followed == 0 || (far_rd16(ordn_at(followed, ORD_CLASS)) & ORD_CLASS_FOLLOWED) == 0) return;
  for (uint16_t k = 0; k < 12; ++k) ds_wr8(u16(KV_WCAM_POS + k), far_rd8(ordn_at(followed, u16(ORD_POS + k))));
}

void drain_removals(uint16_t view_rec) {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  const uint16_t list = ds_rd16(KV_ORD_REMOVALS);
  for (auto n = static_cast<int16_t>(ds_rd16(KV_ORD_REMOVAL_COUNT)); n > 0;) {
    --n;
    const far_ptr item = ds_rd32(u16(list + 4 * n));
    // The links and the class word are dealt with first, because the item must not be read once it
    // is back in the pool.
    forget_last_weapon(item);
    if (far_rd16(ordn_at(item, ORD_CLASS)) & ORD_CLASS_FOLLOWED) followed_ended(view_rec);
    kv_pool_free_3546(pool, item);
    ds_wr16(KV_ORD_REMOVAL_COUNT, u16(n));
  }
}

// The ordnance classes' routines under their flight-program addresses; the
// class rows store these addresses.
[[maybe_unused]] const bool weapons_codeptrs_register = [] {
  // Registered during static initialisation, so that the addresses held in class rows resolve when
  // codeptr_call gets them. Bombs and drop tanks have only an update here.
  codeptr_register(PROG_KV, BULLET_UPDATE_FN, codeptr_thunk<bullet_update>);
  codeptr_register(PROG_KV, BULLET_DRAW_FN, codeptr_thunk<bullet_draw>);
  codeptr_register(PROG_KV, BOMB_UPDATE_FN, codeptr_thunk<bomb_update>);
  codeptr_register(PROG_KV, ROCKET_UPDATE_FN, codeptr_thunk<rocket_update>);
  codeptr_register(PROG_KV, ROCKET_DRAW_FN, codeptr_thunk<rocket_draw>);
  codeptr_register(PROG_KV, TORP_UPDATE_FN, codeptr_thunk<torp_update>);
  codeptr_register(PROG_KV, TORP_DRAW_FN, codeptr_thunk<torp_draw>);
  codeptr_register(PROG_KV, DROP_TANK_UPDATE_FN, codeptr_thunk<drop_tank_update>);
  codeptr_register(PROG_KV, FLAK_UPDATE_FN, codeptr_thunk<flak_burst_update>);
  codeptr_register(PROG_KV, FLAK_DRAW_FN, codeptr_thunk<flak_burst_draw>);
  return true;
}();

}  // namespace

void weapons_init(uint16_t n) {
  // With n = 40 there are 42 items and a 336-byte event array.
  const auto items = u16(n + ORD_POOL_EXTRA);
  const uint16_t pool = kv_pool_create(items, ORD_SIZE);
  if (pool == 0) host_fatal("weapons_init: no memory for the pool of %u ordnance items", items);
  ds_wr16(KV_ORD_POOL, pool);
  ds_wr16(KV_DMG_EVENTS, arena_alloc(u16(items * DMG_EVENT_SIZE)));
  ds_wr16(KV_DMG_USED, 0);
  ds_wr16(KV_ORD_REMOVAL_COUNT, 0);
  ds_wr16(KV_DMG_CAPACITY, items);
  ds_wr16(KV_ORD_CLASS_COUNT, 0);
  ds_wr32(KV_WCAM_RELEASE_TIME, 0);
}

// The event array belongs to the mission arena, so only its pointer is cleared. With used and
// capacity both 0, dmg_event_alloc returns 0 from here on.
void weapons_free() {
  pool_destroy(ds_rd16(KV_ORD_POOL));
  ds_wr16(KV_ORD_POOL, 0);
  ds_wr16(KV_DMG_EVENTS, 0);
  ds_wr16(KV_DMG_USED, 0);
  ds_wr16(KV_ORD_REMOVAL_COUNT, 0);
  ds_wr16(KV_DMG_CAPACITY, 0);
}

// The number returned is what the class's items must carry in the low four bits of their class
// word; 16 rows are as many as those bits can address.
uint16_t weapon_class_register(far_ptr update, far_ptr draw) {
  const uint16_t num = ds_rd16(KV_ORD_CLASS_COUNT);
  // The DOS routine wrote a 17th row past the table, over the variables
  // after it.
  if (num >= ORD_CLASS_ROWS)
    host_fatal("weapon_class_register: ordnance class %u does not fit the table of %u classes", num, ORD_CLASS_ROWS);
  ds_wr32(u16(KV_ORD_CLASS_UPDATE + 4 * num), update);
  ds_wr32(u16(KV_ORD_CLASS_DRAW + 4 * num), draw);
  ds_wr16(KV_ORD_CLASS_COUNT, u16(num + 1));
  return num;
}

void ordnance_update() {
  const uint16_t saved = dg_sp;
  // The removal list lives on the near stack for this call alone, so ordnance_retire may be used
  // only while the step runs.
  ds_wr16(KV_ORD_REMOVALS, u16(stk_alloc(ORD_REMOVAL_BYTES)));
  ds_wr32(KV_VIEW_CHANGE, ds_rd32(KV_VIEW_CHANGE) & ds_rd32(KV_VIEW_CHANGE_NEXT));
  ds_wr32(KV_VIEW_CHANGE_NEXT, 0);
  const uint16_t view_rec = ds_rd16(KV_WEAPON_VIEW_REC);
  drain_events(view_rec);
  update_items();
  follow_weapon(view_rec);
  drain_removals(view_rec);
  dg_sp = saved;
}

void ordnance_retire(far_ptr item) {
  const uint16_t n = ds_rd16(KV_ORD_REMOVAL_COUNT);
  if (n >= ORD_REMOVAL_ROOM) host_fatal("ordnance_retire: the removal list holds %u items", ORD_REMOVAL_ROOM);
  // The item is only noted here and remains readable until drain_removals frees it.
  ds_wr32(u16(ds_rd16(KV_ORD_REMOVALS) + 4 * n), item);
  ds_wr16(KV_ORD_REMOVAL_COUNT, u16(n + 1));
}

void ordnance_draw(far_ptr item) {
  const far_ptr draw = ds_rd32(u16(KV_ORD_CLASS_DRAW + 4 * class_num(item)));
  // The plain flag bypasses the class's routine. Otherwise a low byte of 0 means the routine has
  // finished the drawing, and nonzero falls through to the plain shape.
  if (draw != 0 && (far_rd16(ordn_at(item, ORD_FLAGS)) & ORD_FLAG_PLAIN) == 0) {
    if ((codeptr_call(draw, item) & 0xFF) == 0) return;
  }
  const uint16_t saved = dg_sp;
  const uint16_t inst = u16(stk_alloc(SINST_SIZE));
  ds_wr16(u16(inst + SINST_SHAPE), far_rd16(ordn_at(item, ORD_SHAPE)));
  for (uint16_t k = 0; k < 12; ++k) ds_wr8(u16(inst + SINST_POS + k), far_rd8(ordn_at(item, u16(ORD_POS + k))));
  for (uint16_t k = 0; k < 6; ++k) ds_wr8(u16(inst + SINST_ANGLES + k), far_rd8(ordn_at(item, u16(ORD_ANGLES + k))));
  ds_wr16(u16(inst + SINST_STATE), 0);
  scene_draw_fn.ts_draw(inst);
  dg_sp = saved;
}

void ordnance_make_room(int16_t n) {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  // The number still to be freed: n = 10 with 4 already free gives 6. At 0 or below the marking
  // loop ends at once and nothing is freed.
  int m = n - pool_field0(pool);
  std::array<int, ORD_PRIORITIES> count{};
  for (far_ptr item = pool_next(pool, 0); item != 0; item = pool_next(pool, item)) ++count[evict_priority(item)];
  // Keeps, from the lowest priority up, the items that make up n; what is
  // left counted may go.
  int need = n;
  for (uint16_t p = 0; p < ORD_PRIORITIES && need > 0; ++p) {
    if (count[p] < need) {
      need -= count[p];
    } else {
      count[p] -= need;
      need = 0;
    }
  }
  if (need > 0) m -= need;
  // Items are marked first and freed after the walk, since pool_next needs the current item to be
  // still in the pool.
  std::array<far_ptr, ORD_MAKE_ROOM_MARKS> marks{};
  int marked = 0;
  for (far_ptr item = pool_next(pool, 0); item != 0 && marked < m && marked < ORD_MAKE_ROOM_MARKS;
       item = pool_next(pool, item)) {
    const uint16_t p = evict_priority(item);
    if (count[p] == 0) continue;
    --count[p];
    marks[static_cast<size_t>(marked++)] = item;
  }
  while (marked > 0) kv_pool_free_3546(pool, marks[static_cast<size_t>(--marked)]);
}

// The record is returned with its old contents, so the caller must fill in all its fields, with
// item 0 for a collision. The fourth event lies 24 bytes into the array.
uint16_t dmg_event_alloc() {
  const auto used = static_cast<int16_t>(ds_rd16(KV_DMG_USED));
  if (used >= static_cast<int16_t>(ds_rd16(KV_DMG_CAPACITY))) return 0;
  ds_wr16(KV_DMG_USED, u16(used + 1));
  return u16(ds_rd16(KV_DMG_EVENTS) + DMG_EVENT_SIZE * used);
}
