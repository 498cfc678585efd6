// The radio menu's items and what they do: the addressees, the orders to
// the wingmen, the attack items with their target entries (spotted enemy
// planes by class, enemy places and ships near the player), the contact
// report directions and the call to the carrier; and sending a chosen item.
// Every list is bounded by its caller's maximum and by the eight target
// entries, so no list and no entry array grows past its room.
#include "core/layout.h"
#include "core/wrap.h"
#include "flight/radio.h"
#include "flight/radio_menu.h"
#include "flight/str_pool.h"
#include "sim/attack_plan.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/landing_guidance.h"
#include "sim/notice.h"
#include "sim/object_rec.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "sim/wingman_orders.h"
#include "world/fixed_math.h"
#include "world/orient.h"

using namespace fields;

namespace {

// An item list being filled: codes go in until its room is used.
struct ro_list {
  uint16_t list;
  int16_t n;
  int16_t max;
  // Codes past the room are dropped silently. Until a code is added, n is the index it will get,
  // and ro_targets relies on that to fill the target entry with the same index.
  void add(int16_t code) {
    if (n >= max) return;
    wr(at(list, 2u * static_cast<uint16_t>(n)), code);
    ++n;
  }
  bool full() const { return n >= max; }
};

// A negative maximum becomes 0, so such a list counts as full from the start and add writes
// nothing.
int16_t ro_cap(int16_t max) { return max < 0 ? int16_t{0} : max > RADIO_ITEMS_MAX ? RADIO_ITEMS_MAX : max; }

uint16_t ro_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t ro_flight() { return rdu(ro_player(), OBJ_FLIGHT); }
uint8_t ro_side() { return ds_rd8(at(ro_player(), OBJ_SIDE)); }
bool ro_leads() { return flight_leader(ro_flight()) == ro_player(); }
int16_t ro_who() { return rd(KV_RADIO_WHO); }
bool ro_page() { return rd(KV_RADIO_PAGE) != 0; }
uint16_t ro_list_at(uint16_t list, int16_t i) { return rdu(list, 2u * static_cast<uint16_t>(i)); }
bool ro_near(uint16_t pos, int32_t range) {
  return static_cast<int32_t>(ldist2(pos, at(ro_player(), OBJ_POS))) <= range;
}

// A near list with room for every member of the player's flight.
uint16_t ro_member_buffer() {
  // At least one word is reserved even for a count of 0 or less. The buffer lies under the
  // caller's StackMark, so the caller needs one that outlives its use of the list.
  const int16_t n = rd(ro_flight(), FLT_MEMBER_COUNT);
  return stk_alloc(2u * static_cast<uint32_t>(n > 0 ? n : 1));
}
// And for every plane of the mission.
uint16_t ro_plane_buffer() {
  const int16_t n = rd(KV_PLANE_COUNT);
  return stk_alloc(2u * static_cast<uint32_t>(n > 0 ? n : 1));
}

// The living members of the player's flight within RADIO_MATE_RANGE of
// him, other than him, into out; their number.
int16_t ro_mates(uint16_t out) {
  // No mark is set here; this scratch list stays allocated until the caller's own mark ends.
  const uint16_t all = ro_member_buffer();
  const int16_t n = flight_alive_members(ro_flight(), all);
  int16_t b = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = ro_list_at(all, i);
    if (m == ro_player() || !ro_near(at(m, OBJ_POS), RADIO_MATE_RANGE)) continue;
    wr(at(out, 2u * static_cast<uint16_t>(b)), m);
    ++b;
  }
  return b;
}

struct ro_mate_facts {
  int16_t partnered = 0;  // mates whose partner is the player
  bool free = false;      // some mate has no partner
};
// Mates whose partners are the player, nobody and another plane give partnered 1 and free true.
ro_mate_facts ro_facts(uint16_t mates, int16_t b) {
  ro_mate_facts f;
  for (int16_t i = 0; i < b; ++i) {
    const uint16_t partner = rdu(ro_list_at(mates, i), PLANE_PAIR_LEADER);
    if (partner == ro_player()) ++f.partnered;
    if (partner == 0) f.free = true;
  }
  return f;
}

// The mates addressed by radio_who carry bombs or a torpedo (or rockets
// with the add-on module in use).
bool ro_mates_carry() {
  const StackMark mark;
  const uint16_t mates = ro_member_buffer();
  const int16_t n = mates_of(ro_player(), ro_who(), mates);
  const bool rockets = flight_calls().addon1_flag() != 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = ro_list_at(mates, i);
    if (has_ordnance(m) != 0 || torpedo_loaded(m) != 0 || (rockets && rockets_left(m) > 0)) return true;
  }
  return false;
}

// The type byte picks a slot byte, and the slot picks a near pointer from a table of 2-byte record
// pointers.
uint16_t ro_aircraft_rec(uint16_t plane) {
  const uint8_t slot = ds_rd8(at(KV_AIRCRAFT_SLOT, ds_rd8(at(plane, OBJ_TYPE))));
  return rdu(ds_rd16(KV_AIRCRAFT_RECS), 2u * slot);
}
uint16_t ro_ship_rec(uint16_t ship) {
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return rdu(ds_rd16(KV_SHIP_RECS), 2u * slot);
}
uint16_t ro_entry(int16_t i) { return at(KV_RADIO_TARGETS, RTGT_SIZE * static_cast<uint16_t>(i)); }
// The difference wraps in 16 bits, so it stays right across the zero direction: bearing 1000h with
// heading F000h gives 2000h, not a large negative number.
int16_t ro_bearing(uint16_t pos) {
  return s16(bearing_between(pos, at(ro_player(), OBJ_POS)) - rdu(ro_player(), OBJ_HEADING));
}

// The attack items with their entries, from the list's current index on.
void ro_targets(ro_list& l, int16_t fighters) {
  const StackMark mark;
  const uint16_t p = ro_player();
  const uint8_t side = ro_side();
  // Item index and entry index are the same number, so the list may not outgrow the entries. The
  // lower maximum stays in the caller's list, and items added after the targets are held to it as
  // well.
  if (l.max > RADIO_TARGETS_MAX) l.max = RADIO_TARGETS_MAX;
  if (fighters != 0 || ds_rd8(at(ro_aircraft_rec(p), AC_CLASS)) == 0) {
    const uint16_t seen = ro_plane_buffer();
    const int16_t e = spotted_split(seen, p, 0);
    // One pass for each class turns the spotted planes into at most four items. Planes of classes
    // 1, 0, 1 give a class 0 item with count 1, then a class 1 item with count 2 and the bearing
    // of the first class 1 plane.
    for (uint8_t cls = 0; cls < 4; ++cls) {
      int16_t count = 0;
      uint16_t first = 0;
      for (int16_t i = 0; i < e; ++i) {
        const uint16_t plane = ro_list_at(seen, i);
        if (ds_rd8(at(ro_aircraft_rec(plane), AC_CLASS)) != cls) continue;
        if (first == 0) first = plane;
        ++count;
      }
      if (count == 0 || l.full()) continue;
      // This call resets count to 1 and bearing to 0, so the group's own values must be written
      // after it, and l.add must come last because it moves l.n on to the next entry.
      set_target(l.n, RTGT_KIND_PLANES, cls, 0);
      wr(ro_entry(l.n), RTGT_COUNT, count);
      wr(ro_entry(l.n), RTGT_BEARING, ro_bearing(at(first, OBJ_POS)));
      l.add(RCODE_TARGET_PLANES);
    }
  }
  const int16_t code = fighters != 0 ? RCODE_TARGET_FIGHTERS : RCODE_TARGET_BOMBERS;
  const uint16_t places = ds_rd16(layout_var(G_places));
  for (int16_t i = 0; i < rd(KV_PLACE_COUNT) && !l.full(); ++i) {
    const uint16_t place = at(places, PLACE_SIZE * static_cast<uint16_t>(i));
    const uint8_t kind = ds_rd8(at(place, PLACE_KIND));
    if (kind > RADIO_PLACE_KIND_MAX) continue;
    if (ds_rd8(at(KV_SIDE_TABLE, ds_rd8(at(place, PLACE_COUNTRY)))) == side) continue;
    if (!ro_near(at(place, PLACE_POS), RADIO_TARGET_RANGE)) continue;
    set_target(l.n, RTGT_KIND_PLACE, kind, place);
    l.add(code);
  }
  // Mates with ordnance may be sent against any ship class in the order table; without it, just
  // against ship types whose strafe byte is set. The answer depends on KV_RADIO_WHO, which callers
  // must have settled by now.
  const bool all_ships = ro_mates_carry();
  const uint16_t ships = ds_rd16(layout_var(G_ship_list));
  // Walking the class table outside and the ships inside ranks the targets: when the entries run
  // out, ships of the later classes are the ones left off.
  for (int16_t k = 0; k < RADIO_CLASS_ORDER_COUNT && !l.full(); ++k) {
    const int16_t cls = rd(KV_RADIO_CLASS_ORDER, 2u * static_cast<uint16_t>(k));
    for (int16_t i = 0; i < rd(KV_SHIP_COUNT) && !l.full(); ++i) {
      const uint16_t ship = ro_list_at(ships, i);
      const uint16_t rec = ro_ship_rec(ship);
      if (ds_rd8(at(rec, SHIP_TYPE_CLASS)) != cls) continue;
      if (ds_rd8(at(ship, OBJ_SIDE)) == side || (ds_rd8(at(ship, OBJ_FLAGS27)) & OBJ27_SUNK) != 0) continue;
      if (!ro_near(at(ship, OBJ_POS), RADIO_TARGET_RANGE)) continue;
      if (!all_ships && ds_rd8(at(rec, SHIP_TYPE_STRAFE)) == 0) continue;
      set_target(l.n, RTGT_KIND_SHIP, u8(static_cast<uint16_t>(cls)), ship);
      l.add(code);
    }
  }
}

// The test runs ro_targets on a scratch list and so overwrites the shared target entries from
// index 0. Call this where no target items have been listed yet, or their entries would be
// replaced.
void ro_attack_item(ro_list& l, int16_t fighters) {
  if (targets_exist(fighters) != 0) l.add(fighters != 0 ? RCODE_ATTACK : RCODE_ATTACK_BOMBERS);
}

// Every mate is in the brain state of item 57.
bool ro_all_in_state(uint16_t mates, int16_t b) {
  // Without this an empty list would count as all being in the state.
  if (b == 0) return false;
  for (int16_t i = 0; i < b; ++i)
    if (rdu(ro_list_at(mates, i), OBJ_BRAIN) != KV_RADIO_STATE_ALL) return false;
  return true;
}

// Fills the list for the current addressee and may change KV_RADIO_WHO on the way. The cases that
// list targets or addressees return early; the rest fall through to the order items at the end.
// Scratch words are taken under the caller's mark.
void ro_orders(ro_list& l, uint16_t mates, int16_t b) {
  const uint16_t p = ro_player();
  const uint16_t flight = ro_flight();
  const ro_mate_facts mf = ro_facts(mates, b);
  const bool three = rd(flight, FLT_MEMBER_COUNT) == 3 && ro_side() == 1;
  const uint16_t partner = rdu(p, PLANE_PAIR_LEADER);
  const uint16_t torpedo = stk_alloc(2);
  // Asked with the addressee as it stood on entry, before the next line may replace it.
  const bool u = mates_have_bombers(p, ro_who(), torpedo) != 0;
  // With no unpartnered mate there is no choice to offer, so the addressee is forced: one mate
  // gives the partner, two or more give all.
  if (b == 0 || !mf.free) wr(KV_RADIO_WHO, b < 2 ? RADIO_WHO_PARTNER : RADIO_WHO_ALL);
  if (ro_page()) {
    ro_targets(l, u ? 0 : 1);
    return;
  }
  if (!ro_leads()) {
    wr(KV_RADIO_WHO, RADIO_WHO_PARTNER);
    if (u) return;
  } else if (u || !three) {
    switch (ro_who()) {
      case RADIO_WHO_OTHERS: {
        ro_targets(l, u ? 0 : 1);
        const bool ship_task = ds_rd8(at(flight, FLT_TASK)) == RADIO_FLT_TASK_SHIPS &&
                               ds_rd8(at(flight, FLT_COVER_KIND)) == COVER_SHIPS && ds_rd8(at(flight, FLT_COVER_COUNT)) > 0;
        if (rd(torpedo) != 0 && ship_task) {
          const uint16_t ship = rdu(flight, FLT_COVER);
          if (within_50000(ship, p) != 0) {
            const uint8_t f30 = ds_rd8(at(ship, OBJ_FLAGS30));
            // Each flag bit withholds its own item, so a ship with just the A bit set still gets
            // the B item.
            if ((f30 & RADIO_SHIP30_TORPEDO_A) == 0) l.add(RCODE_TORPEDO_A);
            if ((f30 & RADIO_SHIP30_TORPEDO_B) == 0) l.add(RCODE_TORPEDO_B);
          }
        }
        return;
      }
      case RADIO_WHO_ALL:
        ro_targets(l, u ? 0 : 1);
        if (!u) l.add(RCODE_FURTHER);
        return;
      case RADIO_WHO_PARTNER:
        if (u) {
          ro_targets(l, 0);
          return;
        }
        break;
      default:
        if (ro_who() < 0) {
          // Written before targets_exist runs, because the ship test inside it reads the
          // addressee.
          wr(KV_RADIO_WHO, RADIO_WHO_ANY);
          if (mf.partnered > 0) l.add(RCODE_WHO_PARTNER);
          if (mf.free) l.add(RCODE_WHO_OTHERS);
          if (targets_exist(u ? 0 : 1) != 0) l.add(RCODE_WHO_ALL);
        }
        return;
    }
  } else {
    wr(KV_RADIO_WHO, RADIO_WHO_PARTNER);
  }
  // The order items.
  if (ro_side() == 0) l.add(RCODE_SIDE0);
  if (partner != 0) {
    l.add(three ? RCODE_PARTNER_F : RCODE_PARTNER);
  } else if (mf.partnered > 0) {
    if (three) {
      l.add(RCODE_PAIR_F);
    } else {
      l.add(RCODE_PAIR_A);
      l.add(RCODE_PAIR_B);
    }
  }
  // The three-plane variant of either text has the next code up, hence the added 1.
  l.add(add16(ro_all_in_state(mates, b) ? RCODE_ALL_IN_STATE : RCODE_NOT_ALL_IN_STATE, three ? 1 : 0));
  l.add(RCODE_ORDER_61);
  if (ro_leads()) ro_attack_item(l, 1);
  if (!mf.free && partner == 0) l.add(RCODE_FURTHER);
}

// The contact report toward the direction of code.
void ro_contact_report(int16_t code) {
  const StackMark mark;
  const uint16_t p = ro_player();
  const uint16_t bearing = stk_alloc(2);
  const uint16_t pos = stk_alloc(12);
  wr(bearing, 0);
  // Bearing and position start at 0, so whatever the report leaves unset reads as 0.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(pos, i), 0);
  // The direction table is indexed by the item code itself, not by its distance from the first
  // contact code.
  const int16_t dir = rd(KV_RADIO_DIRECTIONS, 2u * static_cast<uint16_t>(code));
  const int16_t found = player_contact_report(dir, bearing, pos);
  const uint16_t rec = stk_alloc(RREC_SIZE);
  for (uint16_t i = 0; i < RREC_SIZE; ++i) ds_wr8(at(rec, i), 0);
  const int16_t side1 = ro_side() == 1 ? 1 : 0;
  // Enemies take precedence: a result of 3, with both bits set, is reported as an enemy contact.
  if ((found & 1) != 0) {
    const int32_t alt = rd32(pos, 8);
    wr(rec, RREC_BEARING, rd(bearing));
    wr32(rec, RREC_ALT, alt);
    wr32(rec, RREC_ALT_DIFF, sub32(alt, rd32(p, OBJ_ALT)));
    radio_queue5(add16(RADIO_CONTACT_ENEMY, side1), rec, 1);
  } else if ((found & 2) != 0) {
    radio_queue5(add16(RADIO_CONTACT_FRIENDS, side1), rec, 1);
  } else {
    const int16_t repeat = rd(KV_RADIO_REPEAT);
    // The message number is built from side, role and repeat count: side 1, not leading, repeat 1
    // gives the base plus 6 + 3 + 1 = 10. The count then climbs to its maximum and stays there, so
    // later reports reuse the last text.
    radio_queue5(add16(RADIO_CONTACT_NONE + 6 * side1 + (ro_leads() ? 0 : 3), repeat), rec, 1);
    if (repeat < RADIO_REPEAT_MAX) wr(KV_RADIO_REPEAT, repeat + 1);
  }
}

}  // namespace

void orders_reset() {
  wr(KV_RADIO_WHO, RADIO_WHO_UNCHOSEN);
  wr(KV_RADIO_PAGE, 0);
  wr(KV_RADIO_LEVEL, RADIO_LEVEL_ORDERS);
}

// Rebuilds the menu from level and page. The addressee level lists whom to call; otherwise orders
// appear if the page is set, if bombers are engaged, or if a flight without bombers has spotted
// planes, and contact directions appear if not. With no mates near, just the carrier call can be
// listed.
int16_t orders_items(uint16_t list, int16_t max) {
  const StackMark mark;
  ro_list l{list, 0, ro_cap(max)};
  const uint16_t p = ro_player();
  const uint16_t mates = ro_member_buffer();
  const int16_t b = ro_mates(mates);
  if (b > 0) {
    const ro_mate_facts mf = ro_facts(mates, b);
    if (rd(KV_RADIO_LEVEL) == RADIO_LEVEL_ADDRESSEE) {
      if (mf.partnered > 0) l.add(RCODE_WHO_PARTNER);
      if (mf.free) l.add(RCODE_WHO_OTHERS);
      if (b >= 2) l.add(RCODE_WHO_ALL);
      if (ro_page()) return l.n;
    } else {
      const bool bomber = mates_have_bombers(p, RADIO_WHO_ALL, 0) != 0;
      const bool engaged = (ds_rd8(at(ro_flight(), FLT_FLAGS59)) & FLT59_ENGAGED) != 0;
      bool spotted = false;
      if (!bomber) {
        // Gives the plane list back at once, since just its count is needed.
        const StackMark inner;
        spotted = spotted_split(ro_plane_buffer(), p, 0) > 0;
      }
      if (ro_page() || (bomber && engaged) || (!bomber && spotted)) {
        ro_orders(l, mates, b);
        if (ro_page()) return l.n;
      } else {
        for (int16_t code = RCODE_CONTACT_FIRST; code <= RCODE_CONTACT_LAST; ++code) l.add(code);
        // Set before the attack item is considered, because its ship test asks what the addressed
        // mates carry.
        wr(KV_RADIO_WHO, RADIO_WHO_ALL);
        if (ro_leads()) {
          // A level other than 0 makes order_send ask for the addressee before it shows the target
          // page.
          wr(KV_RADIO_LEVEL, RADIO_LEVEL_CONTACT);
          ro_attack_item(l, bomber ? 0 : 1);
        }
        if (ro_page()) return l.n;
      }
    }
  }
  if (!ro_page() && lso_can_request() != 0) {
    l.add(RCODE_CARRIER);
    if (ro_who() < RADIO_WHO_ANY) wr(KV_RADIO_WHO, RADIO_WHO_ANY);
  }
  return l.n;
}

// The unnamed maximum is ignored; the list must have room for RADIO_ITEMS_MAX codes.
int16_t orders_list(uint16_t list, int16_t, uint16_t mates, int16_t b) {
  const StackMark mark;
  ro_list l{list, 0, RADIO_ITEMS_MAX};
  ro_orders(l, mates, b);
  return l.n;
}

// Returns the index after the last item, not the number added: starting at 2 and adding three
// targets gives 5.
int16_t targets_list(uint16_t list, int16_t first, int16_t fighters) {
  ro_list l{list, first < 0 ? int16_t{0} : first, RADIO_ITEMS_MAX};
  ro_targets(l, fighters);
  return l.n;
}

int16_t targets_exist(int16_t fighters) {
  const StackMark mark;
  const uint16_t list = stk_alloc(2u * RADIO_ITEMS_MAX);
  return targets_list(list, 0, fighters) > 0 ? 1 : 0;
}

int16_t add_attack_item(uint16_t list, int16_t count, int16_t fighters) {
  ro_list l{list, count, RADIO_ITEMS_MAX};
  ro_attack_item(l, fighters);
  return l.n;
}

// An index outside the entries writes nothing, yet the result is 1 either way, so callers can't
// tell from it.
int16_t set_target(int16_t entry, uint8_t kind, uint8_t cls, uint16_t object) {
  if (entry < 0 || entry >= RADIO_TARGETS_MAX) return 1;
  const uint16_t e = ro_entry(entry);
  ds_wr8(at(e, RTGT_CLASS), cls);
  ds_wr8(at(e, RTGT_KIND), kind);
  wr32(e, RTGT_ALT, kind == RTGT_KIND_PLANES ? 0 : RTGT_GROUND_ALT);
  // Object 0 means there is no position to measure, so the bearing is 0 and no memory near offset
  // 0 is read as one.
  wr(e, RTGT_BEARING, object != 0 ? ro_bearing(at(object, OBJ_POS)) : int16_t{0});
  wr(e, RTGT_COUNT, 1);
  wr(e, RTGT_OBJECT, object);
  return 1;
}

// The buffer at out needs RADIO_TEXT_MAX bytes plus one for the closing 0. For codes that aren't
// targets the record stays 0, and the placeholders then read their fields as 0.
void order_text(int16_t code, int16_t index, uint16_t out) {
  const StackMark mark;
  uint16_t rec = 0;
  if (code >= RCODE_TARGET_PLANES && code <= RCODE_TARGET_BOMBERS && index >= 0 && index < RADIO_TARGETS_MAX) {
    const uint16_t e = ro_entry(index);
    rec = stk_alloc(RREC_SIZE);
    for (uint16_t i = 0; i < RREC_SIZE; ++i) ds_wr8(at(rec, i), 0);
    // The group's name with its plural ending: a pool text and a short one.
    const uint16_t name = stk_alloc(2u * RADIO_TEXT_BYTES);
    ds_wr8(name, 0);
    aircraft_name(e, make_far(cur_dgroup, name));
    // The record points into this function's stack space, so the text must be expanded before the
    // mark ends, as the last line does.
    ds_wr32(at(rec, RREC_TEXT), make_far(cur_dgroup, name));
    wr32(rec, RREC_ALT, rd32(e, RTGT_ALT));
    wr(rec, RREC_BEARING, rd(e, RTGT_BEARING));
    ds_wr8(at(rec, RREC_COUNT), u8(rdu(e, RTGT_COUNT)));
  }
  const far_ptr s = str(RSTR_GROUP7, code);
  uint16_t n = 0;
  for (; n < RADIO_TEXT_MAX; ++n) {
    const uint8_t c = far_rd8(far_add(s, n));
    if (c == 0) break;
    ds_wr8(at(out, n), c);
  }
  ds_wr8(at(out, n), 0);
  radio_expand_all(out, rec);
}

// The index may be negative and wraps in 16 bits: an addressee of -1 reads the word just before
// KV_RADIO_TITLE_IDS.
int16_t orders_title() { return rd(u16(KV_RADIO_TITLE_IDS + 2u * static_cast<uint16_t>(ro_who()))); }

// Returns 0 when the choice just leads to another menu and 1 when the item has been carried out.
int16_t order_send(uint16_t item, int16_t index) {
  const auto code = static_cast<int16_t>(item);
  if (code >= RCODE_WHO_PARTNER && code <= RCODE_WHO_ALL) {
    // This needs the three addressee codes to run in the same order as the KV_RADIO_WHO values,
    // starting from 0.
    wr(KV_RADIO_WHO, code - RCODE_WHO_PARTNER);
    radio_menu_rebuild();
    if (rd(KV_RADIO_LEVEL) == RADIO_LEVEL_ADDRESSEE) {
      wr(KV_RADIO_PAGE, 1);
      wr(KV_RADIO_LEVEL, RADIO_LEVEL_ORDERS);
    }
    return 0;
  }
  if (code == RCODE_ATTACK || code == RCODE_ATTACK_BOMBERS) {
    // From level 0 the addressee is already settled, so the target page opens directly; from other
    // levels the addressee is asked first, and that answer then sets the page.
    if (rd(KV_RADIO_LEVEL) != 0) wr(KV_RADIO_LEVEL, RADIO_LEVEL_ADDRESSEE);
    else wr(KV_RADIO_PAGE, 1);
    radio_menu_rebuild();
    return 0;
  }
  if (code >= RCODE_TARGET_PLANES && code <= RCODE_TARGET_BOMBERS) {
    const bool entry = index >= 0 && index < RADIO_TARGETS_MAX;
    // An index outside the entries passes 0 in place of an entry address.
    ai_order_execute(code, ro_who(), entry ? ro_entry(index) : uint16_t{0});
    return 1;
  }
  if (code >= RCODE_CONTACT_FIRST && code <= RCODE_CONTACT_LAST) {
    ro_contact_report(code);
    return 1;
  }
  if (code == RCODE_CARRIER) {
    lso_request();
    return 1;
  }
  ai_order_execute(code, ro_who(), 0);
  return 1;
}
