// Wingman orders: the player's radio orders, the radio menu's queries and
// the small queries of the module.
#include "sim/wingman_orders.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/dogfight_manoeuvring.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/flight_tasks.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/shell_calls.h"
#include "sim/targets.h"
#include "sim/threats.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/sprite_draw.h"

using namespace fields;

namespace {

void wo_set8(uint16_t a, uint8_t bits) { ds_wr8(a, u8(ds_rd8(a) | bits)); }
void wo_clr8(uint16_t a, uint8_t bits) { ds_wr8(a, u8(ds_rd8(a) & ~uint32_t{bits})); }

uint16_t wo_member(uint16_t flight, int16_t i) { return rdu(rdu(flight, FLT_MEMBERS), 2u * static_cast<uint16_t>(i)); }
uint16_t list_at(uint16_t list, int16_t i) { return rdu(list, 2u * static_cast<uint16_t>(i)); }
uint16_t wo_state_flags(uint16_t plane) { return rdu(rdu(plane, OBJ_BRAIN + BRAIN_STATE), SC_FLAGS); }

// A list with room for every member of the plane's flight.
uint16_t mates_buffer(uint16_t plane) {
  // The count includes the plane itself and members that are down, so mates_of cannot overrun the
  // list. No StackMark here: the list has to outlive this call, so the caller holds the mark.
  const int16_t n = rd(rdu(plane, OBJ_FLIGHT), FLT_MEMBER_COUNT);
  return stk_alloc(2u * static_cast<uint32_t>(n > 0 ? n : 1));
}

// The group's name text in string group 6, and its copy with the plural
// ending into out.
far_ptr group_text(uint16_t group) {
  const uint8_t kind = ds_rd8(at(group, TGRP_KIND));
  const int16_t base = rd(KV_GROUP_NAME_BASE, 2u * kind);
  return shell_calls().str(STR_GROUP_NAMES, add16(ds_rd8(at(group, TGRP_TYPE)), base));
}
// out needs room for the text, the ending and a zero; attack_order reserves that much even for a
// group of one, which gets no ending.
far_ptr name_write(uint16_t group, far_ptr text, far_ptr out) {
  rtl__fstrcpy(out, text);
  if (rd(group, TGRP_COUNT) > 1) rtl__fstrcat(out, make_far(cur_dgroup, KV_PLURAL_ENDING));
  return out;
}

// The answer: radio message m of group 7 with a zeroed record naming the
// speaker h and the text l; queued (flag 1) or at once (flag 0).
void answer(int16_t m, uint16_t h, far_ptr l = 0, int16_t flag = 1) {
  StackMark mark;
  const uint16_t rec = stk_alloc(RMSG_REC_SIZE);
  for (uint16_t i = 0; i < RMSG_REC_SIZE; ++i) ds_wr8(at(rec, i), 0);
  ds_wr32(at(rec, RMSG_TEXT), l);
  ds_wr16(at(rec, RMSG_SPEAKER), h);
  flight_calls().radio_queue7(m, rec, flag);
}

// Engaged by order: no attack kind, the engage countdown, +27 bit 4.
void engage(uint16_t mate) {
  ds_wr8(at(mate, PLANE_ATTACK_KIND), 0);
  ds_wr32(at(mate, PLANE_COUNTDOWN_231), static_cast<uint32_t>(ORDER_ENGAGE_COUNTDOWN));
  wo_set8(at(mate, OBJ_FLAGS27), OBJ27_ORDERED);
}

void attack_order(uint16_t group, int16_t addressees, uint16_t first, int16_t n, uint16_t mates) {
  const far_ptr text = group_text(group);
  const uint32_t bytes = uint32_t{rtl__fstrlen(text)} + rtl__fstrlen(make_far(cur_dgroup, KV_PLURAL_ENDING)) + 1u;
  const far_ptr l = name_write(group, text, make_far(cur_dgroup, stk_alloc(bytes)));
  const uint8_t kind = ds_rd8(at(group, TGRP_KIND));
  int16_t m = RADIO_ORDER_ATTACK;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t mate = list_at(mates, i);
    // Ship and ground kinds map to kind + 4, so kind 1 gives 5. Planes use the type index + 1, so
    // type 0 gives 1 and stays apart from the 0 that engage writes for no attack kind.
    uint8_t attack_kind = u8(kind + 4u);
    if (kind == TGRP_KIND_PLANES) {
      attack_kind = u8(ds_rd8(at(group, TGRP_TYPE)) + 1u);
      if (has_ordnance(mate) != 0) {
        ai_break_toward(mate);
        // One mate with ordnance is enough to change the single answer sent for all of them; m is
        // not set back for the next mate.
        m = RADIO_ORDER_JETTISON;
      }
    }
    ds_wr32(at(mate, PLANE_ATTACK_COUNTDOWN), static_cast<uint32_t>(ORDER_ATTACK_COUNTDOWN));
    ds_wr8(at(mate, PLANE_ATTACK_KIND), attack_kind);
    ds_wr16(at(mate, PLANE_ATTACK_TARGET), rdu(group, TGRP_TARGET));
    wo_clr8(at(mate, OBJ_FLAGS27), OBJ27_NO_STRAFE);
    st_think_combat(mate);
  }
  answer(m, addressees == MATES_ALL ? 0 : first, l);
}

}  // namespace

void ai_order_execute(int16_t code, int16_t addressees, uint16_t group) {
  StackMark mark;
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t mates = mates_buffer(player);
  int16_t n = mates_of(player, addressees, mates);
  // The cap comes after mates_of has filled the list, so it limits who obeys, not what is written:
  // of seven live mates the first five in flight order take the order.
  if (n > ORDER_MATES_MAX) n = ORDER_MATES_MAX;
  // The DOS program took the first mate from the list even when it was
  // empty, reading whatever the stack held: without a mate the orders that
  // act on it do nothing, and those that only name it name no speaker.
  const uint16_t first = n > 0 ? list_at(mates, 0) : 0;
  // The side is added to message numbers laid out in pairs, so it has to be 0 or 1: side 1 turns
  // 19 into 20, while 2 would reach 21, the answer to ':'.
  const int16_t side = ds_rd8(at(player, OBJ_SIDE));
  switch (code) {
    case '3': {
      if (n == 0) return;
      // Busy is tested before distance, so a busy mate says so however far off it is. Within 20000
      // (inclusive) the mate crosses only if someone is on the player's tail; otherwise it just
      // acknowledges.
      int16_t m = RADIO_ORDER_CROSS_FAR;
      if ((wo_state_flags(first) & SC_BUSY) != 0) {
        m = RADIO_ORDER_CROSS_BUSY;
      } else if (static_cast<int32_t>(ldist3(at(first, OBJ_POS), at(player, OBJ_POS))) <= ORDER_CROSS_RANGE) {
        const uint16_t attacker = attacker_on_tail(player);
        m = RADIO_ORDER_CROSS_OK;
        if (attacker != 0) {
          cross_enter(first, player, attacker);
          m = RADIO_ORDER_CROSSING;
        }
      }
      answer(m, first);
      return;
    }
    case '4':
    case '5': {
      if (n == 0) return;
      uint16_t seen = 0;
      for (int16_t i = 0; i < n; ++i) {
        const uint16_t mate = list_at(mates, i);
        if (attacker_on_tail(mate) == 0) continue;
        wo_set8(at(mate, PLANE_NOTICED), BITS_TAIL_AWARE);
        wo_set8(at(mate, PLANE_BITS71), BITS_TAIL_AWARE);
        // The first threatened mate does the talking, but the loop goes on so that the others get
        // their bits too.
        if (seen == 0) seen = mate;
      }
      answer(add16(seen != 0 ? RADIO_ORDER_TAIL_SEEN : RADIO_ORDER_TAIL_CLEAR, side), seen != 0 ? seen : first);
      return;
    }
    case '6':
    case '7':
      if (n == 0) return;
      // Side 1 and '7' give 10 + 2 + 1 = 13. The flag passed to bank_enter runs the other way: 1
      // for '6', 0 for '7'.
      answer(add16(RADIO_ORDER_BANK + 2 * side, code == '7' ? 1 : 0), first, 0, 0);
      bank_enter(first, code == '6' ? 1 : 0);
      return;
    case '8':
      for (int16_t i = 0; i < n; ++i) {
        const uint16_t mate = list_at(mates, i);
        const bool trailing = (ds_rd8(at(mate, OBJ_FLAGS26)) & ELEM26_PAIR7) != 0;
        manoeuvre_enter(trailing ? ORDER_MNV_TRAIL : ORDER_MNV, 0, mate);
      }
      answer(RADIO_ORDER_MANOEUVRE, 0);
      return;
    case '9':
    case ';': {
      if (n == 0) return;
      int16_t m = add16(RADIO_ORDER_BUSY, side);
      if ((wo_state_flags(first) & SC_BUSY) == 0) {
        engage(first);
        m = add16(code == '9' ? RADIO_ORDER_ENGAGE_9 : RADIO_ORDER_ENGAGE_SEMI, side);
      }
      ds_wr32(at(first, OBJ_BRAIN + BRAIN_TIMER), 0);
      answer(m, first);
      return;
    }
    case ':':
    case '<':
      for (int16_t i = 0; i < n; ++i) {
        const uint16_t mate = list_at(mates, i);
        // Unlike '9' and ';', these orders do not look at SC_BUSY.
        engage(mate);
        ai_think_target(mate);
      }
      answer(code == ':' ? RADIO_ORDER_ALL_ENGAGE : RADIO_ORDER_ALL_ENGAGE2, first);
      return;
    case '=':
      for (int16_t i = 0; i < n; ++i) {
        const uint16_t mate = list_at(mates, i);
        ds_wr32(at(mate, PLANE_ATTACK_COUNTDOWN), static_cast<uint32_t>(ORDER_ENGAGE_COUNTDOWN));
        wo_clr8(at(mate, OBJ_FLAGS27), OBJ27_ORDERED);
      }
      ds_wr16(KV_PLAYER_ORDERS, 0);
      answer(add16(RADIO_ORDER_DISENGAGE, side), first);
      return;
    case '@':
    case 'A':
    case 'B':
      ds_wr16(KV_PLAYER_ORDERS, 0);
      attack_order(group, addressees, first, n, mates);
      return;
    case 'C':
    case 'D':
      ds_wr16(KV_PLAYER_ORDERS, 0);
      answer(code == 'C' ? RADIO_ORDER_C : RADIO_ORDER_D, first, 0, 0);
      // The bit is ORed in and the other order's bit is not cleared, so D after C can leave both
      // set, 18h.
      for (int16_t i = 0; i < n; ++i) wo_set8(at(list_at(mates, i), OBJ_FLAGS30), code == 'C' ? OBJ30_ORDER_C : OBJ30_ORDER_D);
      return;
    case 'P':
      ds_wr16(KV_PLAYER_ORDERS, 1);
      answer(RADIO_ORDER_ORDERS_ON, 0);
      return;
    default:
      return;
  }
}

int16_t mates_of(uint16_t plane, int16_t mode, uint16_t out) {
  const uint16_t flight = rdu(plane, OBJ_FLIGHT);
  const uint16_t own_leader = rdu(plane, PLANE_PAIR_LEADER);
  int16_t count = 0;
  for (int16_t i = first_alive(flight, 0); i >= 0; i = first_alive(flight, add16(i, 1))) {
    const uint16_t m = wo_member(flight, i);
    if (m == plane) continue;
    // The link is tested in both directions so that leader and follower each find the other.
    const bool partner = rdu(m, PLANE_PAIR_LEADER) == plane || m == own_leader;
    if ((mode == MATES_PARTNER && !partner) || (mode == MATES_OTHERS && partner)) continue;
    // out is filled without a bound; it needs a word for every live member except the plane.
    ds_wr16(at(out, 2u * static_cast<uint16_t>(count)), m);
    count = add16(count, 1);
  }
  return count;
}

int16_t mates_have_bombers(uint16_t plane, int16_t mode, uint16_t torpedo) {
  StackMark mark;
  const uint16_t mates = mates_buffer(plane);
  const int16_t n = mates_of(plane, mode, mates);
  // Cleared before the loop so that the caller gets 0 even with no mates.
  if (torpedo != 0) ds_wr16(torpedo, 0);
  int16_t found = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t mate = list_at(mates, i);
    if (is_pure_fighter(mate) != 0) continue;
    // No early exit: a later mate may still be the one with the torpedo.
    found = 1;
    if (torpedo != 0 && torpedo_loaded(mate) != 0) ds_wr16(torpedo, 1);
  }
  return found;
}

far_ptr aircraft_name(uint16_t group, far_ptr out) { return name_write(group, group_text(group), out); }

uint16_t attacker_on_tail(uint16_t plane) {
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const int16_t n = s16(ds_rd16(KV_PLANE_COUNT));
  const uint16_t heading = rdu(plane, OBJ_HEADING);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t e = list_at(list, i);
    // Distance, bearing and pitch are e's stored values for its own target, so they describe this
    // plane only once PLANE_TARGET matches.
    if (rdu(e, PLANE_TARGET) != plane || s32(ds_rd32(at(e, PLANE_TGT_DIST))) > TAIL_RANGE) continue;
    const int16_t bearing = rd(e, PLANE_TGT_BEARING), pitch = rd(e, PLANE_TGT_PITCH);
    if (bearing < TAIL_BEARING_LO || bearing > TAIL_BEARING_HI || pitch < TAIL_PITCH_LO || pitch > TAIL_PITCH_HI) continue;
    // e's heading plus bearing is the direction of its line of sight to the plane; when that is
    // close to the plane's own heading, e looks at it from behind. The sum wraps as a 16-bit
    // angle: F000h + 2000h - 0800h gives 0800h, which passes.
    const int16_t course = s16(rdu(e, OBJ_HEADING) + static_cast<uint16_t>(bearing) - heading);
    if (course >= -TAIL_COURSE && course <= TAIL_COURSE) return e;
  }
  return 0;
}

int16_t alive_count(uint16_t flight) {
  const int16_t n = rd(flight, FLT_MEMBER_COUNT);
  int16_t count = 0;
  for (int16_t i = 0; i < n; ++i)
    if (plane_is_down(wo_member(flight, i)) == 0) count = add16(count, 1);
  return count;
}

void ces_check() { assert_fail0(KV_BITMAP4_MODULE, KV_BITMAP4_LINE); }

// The bearing is the one to a's target, so the result makes sense only while b is that target.
// Zero means b heads straight back toward a, -8000h straight away: with a at 1000h and bearing 0,
// b at 9000h gives 0 and b at 1000h gives -8000h.
int16_t aspect_to(uint16_t a, uint16_t b) {
  const uint16_t a_heading = ds_rd16(u16(a + OBJ_HEADING));
  const uint16_t a_bearing = ds_rd16(u16(a + PLANE_TGT_BEARING));
  return s16(ds_rd16(u16(b + OBJ_HEADING)) - (a_heading + a_bearing) - 0x8000u);
}

// Goes from the type to a slot byte, from the slot to the near pointer of the type record, and
// from that record's class to the signed priority word.
int16_t ship_priority(uint16_t ship) {
  const uint8_t slot = ds_rd8(u16(KV_SHIP_SLOT + ds_rd8(u16(ship + OBJ_TYPE))));
  const uint16_t rec = ds_rd16(u16(ds_rd16(KV_SHIP_RECS) + 2u * slot));
  return s16(ds_rd16(u16(KV_SHIP_PRIORITIES + 2u * ds_rd8(u16(rec + SHIP_TYPE_CLASS)))));
}

int16_t player_orders_active() { return s16(ds_rd16(KV_PLAYER_ORDERS)); }
