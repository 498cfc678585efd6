// Firing the guns and the gun stations.
#include "sim/guns.h"

#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"
#include "sound/sx_manager.h"
#include "world/elem_pool.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/scene_effects.h"

using namespace fields;

// Turns a request to fire into bullets, sound, jams and lamp changes, and manages group selection
// and the gun stations. gun_fire resolves its selector to a gun record and the matching state
// entry, leaves both in KV_GUN_RECORD and KV_GUN_ENTRY, and gun_group and bullet_spawn work on
// those globals, so they must be set before either is called. Rounds and the time of the last shot
// change in bullet_spawn. Records and state entries run in parallel by index, the fixed groups
// first and the stations after them.
GunSound gun_sound_calls = {sx_play, sx_play_rsv};
// Puts the standard sound functions back after the table has been pointed elsewhere.
void gun_sound_reset() { gun_sound_calls = {sx_play, sx_play_rsv}; }

namespace {


bool guns_has_a(uint16_t flags) { return (flags & (GUNS_A_SINGLE | GUNS_A_PAIR)) != 0; }
bool guns_has_b(uint16_t flags) { return (flags & (GUNS_B_SINGLE | GUNS_B_PAIR)) != 0; }
// Entries before the first station: the records of the groups present.
uint16_t group_count(uint16_t flags) { return static_cast<uint16_t>((guns_has_a(flags) ? 1 : 0) + (guns_has_b(flags) ? 1 : 0)); }

// The bullet table's row of a type.
uint16_t guns_bullet_row(uint16_t type) { return at(ds_rd16(KV_BULLET_TABLE), uint32_t{type} * BULLET_REC_SIZE); }

bool guns_is_player(uint16_t object) { return object == ds_rd16(KV_PLAYER_PLANE); }

// The refire test of bullet_spawn and gun_ready: the time since the last
// shot, unsigned, against the type's interval sign-extended as the DOS
// comparison widened it.
bool refire_passed(uint16_t record, uint16_t entry) {
  // Unsigned subtraction stays right when the clock wraps. With a last shot at 1000 and an
  // interval of 30, time 1029 is too early and 1030 passes. A negative interval would widen to a
  // huge number and hold the gun back.
  const uint32_t since = ds_rd32(KV_SIM_TIME) - ds_rd32(at(entry, GST_LAST_SHOT));
  return since >= static_cast<uint32_t>(int32_t{gun_type_refire(record)});
}

void play_gun_sound(uint16_t object, uint16_t type) {
  // The table has one signed byte per bullet type, so FFh is passed on as effect -1.
  const auto effect = static_cast<int16_t>(static_cast<int8_t>(ds_rd8(at(KV_GUN_SOUND, type))));
  const uint16_t pos = at(object, OBJ_POS);
  const uint16_t vel = at(object, PLANE_FM + FM_WORLD_DISP);
  if (guns_is_player(object))
    gun_sound_calls.play_rsv(effect, pos, vel, 1);
  else
    gun_sound_calls.play(effect, pos, vel, 0);
}

// Shows a gun-selection text (far pointer at ptr) unless it is empty.
void show_text(uint16_t ptr) {
  const far_ptr text = ds_rd32(ptr);
  if (far_rd8(text) != 0) shell_calls().msg_show(text, 1, 0);
}

}  // namespace

void bullets_reset() { ds_wr16(KV_GUNS_FIRED, 0); }

int16_t gun_type_speed(uint16_t record) { return rd(at(guns_bullet_row(ds_rd16(at(record, GUN_BULLET))), BULLET_SPEED)); }
int16_t gun_type_refire(uint16_t record) {
  return rd(at(guns_bullet_row(ds_rd16(at(record, GUN_BULLET))), BULLET_REFIRE));
}
// Takes the bullet type itself, whereas the speed and refire queries take a gun record and look
// its type up.
int16_t gun_type_range(uint16_t type) { return rd(at(guns_bullet_row(type), BULLET_RANGE)); }
void gun_sound(uint16_t object, uint16_t type) { play_gun_sound(object, type); }

// Makes the same two tests as bullet_spawn but changes nothing. A pass here does not promise a
// bullet, since the pool can still be exhausted.
int16_t gun_ready(uint16_t record, uint16_t state) {
  return rd(at(state, GST_ROUNDS)) > 0 && refire_passed(record, state) ? 1 : 0;
}

// A selector above FIRE_BOTH names a station, FIRE_TRIGGER uses the groups selected in the list's
// flags, and other values are a bit mask with 1 for group A and 2 for group B. The result is
// nonzero when a bullet was spawned.
uint8_t gun_fire(int16_t selector, uint16_t plane, uint16_t angles, uint16_t descriptor) {
  const uint16_t list = ds_rd16(at(plane, OBJ_GUN_LIST));
  const uint16_t flags = ds_rd16(at(list, GUNS_FLAGS));
  ds_wr16(KV_GUN_RECORD, at(list, GUNS_RECORDS));
  ds_wr16(KV_GUN_ENTRY, ds_rd16(at(plane, OBJ_GUN_STATE)));
  // Cleared on every call, so it describes this call alone. A station's shot leaves it at 0.
  ds_wr16(KV_GUNS_FIRED, 0);
  uint8_t result = 0;
  int16_t sound = -1;
  if (selector > FIRE_BOTH) {
    // Each absent group moves the stations one record forward. Selector 4 gives index 2 with both
    // groups, 1 with one and 0 with none, which is the first record after the groups.
    const int k = selector - 2 - (guns_has_a(flags) ? 0 : 1) - (guns_has_b(flags) ? 0 : 1);
    const uint16_t record = at(ds_rd16(KV_GUN_RECORD), static_cast<uint32_t>(k * GUN_REC_SIZE));
    const uint16_t entry = at(ds_rd16(KV_GUN_ENTRY), static_cast<uint32_t>(k * GST_SIZE));
    ds_wr16(KV_GUN_RECORD, record);
    ds_wr16(KV_GUN_ENTRY, entry);
    play_gun_sound(plane, ds_rd16(at(record, GUN_BULLET)));
    // Side -1 marks a station: bullet_spawn then adds the entry's aim offsets as they are and does
    // not mirror the muzzle.
    return static_cast<uint8_t>(bullet_spawn(-1, rd(at(entry, GST_AIM_PITCH)), rd(at(entry, GST_AIM_HEADING)),
                                             at(plane, OBJ_POS), angles, descriptor));
  }
  unsigned groups = static_cast<unsigned>(selector);
  if (selector == FIRE_TRIGGER) {
    // The two selection bits are the top bits of the flags, so a value below the lower one means
    // that no group is selected. The shift turns them into the same mask as above: C000h gives 3.
    if (flags < GUNS_A_SELECTED) return 0;
    groups = flags >> 14;
  }
  if ((groups & 1) && guns_has_a(flags)) {
    // -1 means the player's group is jammed, which ends the whole call, group B included.
    if (gun_group(plane, angles, descriptor, flags, 0, result, sound) == -1) return 0;
  }
  if ((groups & 2) && guns_has_b(flags)) {
    // Group B has the second record only if group A exists; on its own it has the first, and the
    // globals already point there.
    if (guns_has_a(flags)) {
      ds_wr16(KV_GUN_RECORD, at(ds_rd16(KV_GUN_RECORD), GUN_REC_SIZE));
      ds_wr16(KV_GUN_ENTRY, at(ds_rd16(KV_GUN_ENTRY), GST_SIZE));
    }
    if (gun_group(plane, angles, descriptor, flags, 1, result, sound) == -1) return 0;
  }
  // Needs both round counters at 0, and only with the ammunition realism on, since otherwise
  // bullet_spawn takes no rounds from the player.
  if (guns_is_player(ds_rd16(at(descriptor, SHOT_OWNER))) && ds_rd8(KV_REALISM_AMMO) != 0 && ds_rd16(KV_ROUNDS_A) == 0 &&
      ds_rd16(KV_ROUNDS_B) == 0)
    ds_wr8(KV_GUNS_EMPTY, 1);
  // One sound serves both groups. It is that of the last group that had rounds, and -1 means that
  // none had.
  if (sound != -1) play_gun_sound(plane, static_cast<uint16_t>(sound));
  return result;
}

// Fires one fixed group from the globals that gun_fire has set. result and sound are carried from
// group A to group B, so a group without rounds leaves what the first one put there. Jams, round
// counters and lamps are handled for the player's plane alone.
int16_t gun_group(uint16_t plane, uint16_t angles, uint16_t descriptor, uint16_t flags, int16_t group,
                  uint8_t& result, int16_t& sound) {
  const uint16_t jam = group == 0 ? KV_JAM_A : KV_JAM_B;
  const bool player = guns_is_player(plane);
  if (ds_rd16(jam) != 0 && player) {
    shell_calls().msg_show(shell_calls().str(JAM_MSG_GROUP, JAM_MSG_INDEX), 1, 0);
    return -1;
  }
  const uint16_t record = ds_rd16(KV_GUN_RECORD);
  const uint16_t entry = ds_rd16(KV_GUN_ENTRY);
  if (ds_rd16(at(entry, GST_ROUNDS)) == 0) return 0;
  sound = rd(at(record, GUN_BULLET));
  const bool single = group == 0 ? (flags & (GUNS_A_SINGLE | GUNS_A_PAIR)) == GUNS_A_SINGLE
                                 : (flags & (GUNS_B_SINGLE | GUNS_B_PAIR)) == GUNS_B_SINGLE;
  // A single gun uses side 0. For a pair the top bit of GST_SIDE picks the barrel: set is side 0,
  // clear is side 1.
  const int16_t side = single ? 0 : ((ds_rd16(at(entry, GST_SIDE)) & 0x8000) ? 0 : 1);
  result = static_cast<uint8_t>(result | bullet_spawn(side, rd(at(entry, GST_AIM_PITCH)),
                                                      rd(at(entry, GST_AIM_HEADING)), at(plane, OBJ_POS),
                                                      angles, descriptor));
  if (player) {
    // A jam takes a bullet that has left, a plane whose jam flag is set, a G value below the limit
    // and the jam realism on.
    if (result != 0 && (ds_rd8(at(plane, OBJ_FLAGS27)) & OBJ27_GUNS_JAM) && rd(KV_PLAYER_G) < JAM_G_BELOW &&
        ds_rd8(KV_REALISM_JAMS) != 0) {
      ds_wr16(jam, 1);
      shell_calls().guns_jammed();
    } else {
      ds_wr16(KV_JAM_A, 0);
    }
    // Read after the spawn, so the counter that gun_fire tests already has this shot taken off.
    const uint16_t rounds = ds_rd16(at(entry, GST_ROUNDS));
    ds_wr16(group == 0 ? KV_ROUNDS_A : KV_ROUNDS_B, rounds);
    if (rounds == 0) {
      ds_wr8(KV_GROUP_DRY, 1);
      ds_wr8(KV_GUN_LAMPS, static_cast<uint8_t>(ds_rd8(KV_GUN_LAMPS) & ~(group == 0 ? LAMP_A : LAMP_B)));
      if (result == 0) return 0;
    }
  }
  if (result != 0) {
    // The mask has a bit per barrel: 1 and 2 for the sides of group A, 4 and 8 for those of group
    // B. Side 1 of A with side 0 of B gives 2 | 4 = 6.
    if (group == 0)
      ds_wr16(KV_GUNS_FIRED, static_cast<uint16_t>(side + 1));
    else
      ds_wr16(KV_GUNS_FIRED, static_cast<uint16_t>(ds_rd16(KV_GUNS_FIRED) | (4u << side)));
    // Flipping the top bit makes a pair fire from its other side next time.
    ds_wr16(at(entry, GST_SIDE), static_cast<uint16_t>(ds_rd16(at(entry, GST_SIDE)) ^ 0xC000));
  }
  return 0;
}

// Creates one bullet from the current record and entry, or returns 0 if the gun is empty, still in
// its refire interval or without a pool item. All refusals come before the rounds and the shot
// time are changed, so a refused shot costs nothing.
int16_t bullet_spawn(int16_t side, int16_t pitch_offset, int16_t heading_offset, uint16_t position,
                     uint16_t angles, uint16_t descriptor) {
  const uint16_t record = ds_rd16(KV_GUN_RECORD);
  const uint16_t entry = ds_rd16(KV_GUN_ENTRY);
  // The signed test also refuses a station that station_drop has marked, because FFFFh reads as
  // -1.
  if (rd(at(entry, GST_ROUNDS)) <= 0 || !refire_passed(record, entry)) return 0;
  const uint16_t owner = ds_rd16(at(descriptor, SHOT_OWNER));
  const bool player = guns_is_player(owner);
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  // Room is made for the player's bullet alone; other planes simply lose the shot when the pool
  // has nothing to give.
  if (player && pool_field0(pool) == 0) ordnance_make_room(1);
  const far_ptr item = pool_alloc_zero(pool);
  if (item == 0) return 0;

  const uint16_t type = ds_rd16(at(record, GUN_BULLET));
  const uint16_t row = guns_bullet_row(type);
  if (!(player && ds_rd8(KV_REALISM_AMMO) == 0)) {
    // One bullet can stand for several rounds. The floor at 0 covers the last, incomplete shot: 3
    // rounds left at 4 per shot become 0, not -1.
    const int rounds = rd(at(entry, GST_ROUNDS)) - rd(at(KV_ROUNDS_PER_SHOT, 2u * type));
    ds_wr16(at(entry, GST_ROUNDS), static_cast<uint16_t>(rounds < 0 ? 0 : rounds));
  }
  // Starts the refire interval that refire_passed measures.
  ds_wr32(at(entry, GST_LAST_SHOT), ds_rd32(KV_SIM_TIME));

  far_wr16(item + ORD_FLAGS, BUL_FLAGS);
  far_wr16(item + ORD_SHAPE, static_cast<uint16_t>(ds_rd16(FXS_EFFECT_BASE) + BUL_SHAPE));
  for (uint16_t i = 0; i < 6; i += 2) far_wr16(item + ORD_ANGLES + i, ds_rd16(at(angles, i)));
  for (uint16_t i = 0; i < 12; i += 4) far_wr32(item + ORD_POS + i, ds_rd32(at(position, i)));

  int16_t pitch = static_cast<int16_t>(far_rd16(item + ORD_PITCH));
  int16_t heading = static_cast<int16_t>(far_rd16(item + ORD_HEADING));
  // The player's fixed guns take their angles from the record's bore, mirrored by side: a bore
  // heading of 100 adds 100 on side 1 and subtracts 100 on side 0. Other shots, the player's
  // stations included, use the offsets passed in.
  if (player && (side == 0 || side == 1)) {
    pitch = static_cast<int16_t>(pitch + rd(at(record, GUN_BORE_PITCH)));
    const int16_t bore = rd(at(record, GUN_BORE_HEADING));
    heading = static_cast<int16_t>(side == 1 ? heading + bore : heading - bore);
  } else {
    pitch = static_cast<int16_t>(pitch + pitch_offset);
    // Stations and side 0 add the heading offset and side 1 subtracts it, so the two barrels of a
    // pair mirror each other.
    heading = static_cast<int16_t>(side <= 0 ? heading + heading_offset : heading - heading_offset);
  }
  far_wr16(item + ORD_PITCH, static_cast<uint16_t>(pitch));
  far_wr16(item + ORD_HEADING, static_cast<uint16_t>(heading));

  // The muzzle offset needs the owner's orientation; without an owner the bullet starts exactly at
  // the given position.
  if (owner != 0) {
    // The scratch vectors are taken from the near stack, so its pointer is saved here and put back
    // once they are used.
    const uint16_t saved = dg_sp;
    const uint16_t muzzle = stk_alloc(6);
    const uint16_t world = stk_alloc(6);
    for (uint16_t i = 0; i < 6; i += 2) ds_wr16(at(muzzle, i), ds_rd16(at(record, GUN_MUZZLE + i)));
    // The record describes one barrel; negating the first component gives its twin on the other
    // side.
    if (side == 1) ds_wr16(muzzle, static_cast<uint16_t>(-rd(muzzle)));
    vec_rotate(muzzle, at(obj_matrix(ds_rd16(at(owner, OBJ_ORIENT))), ORIENT_MAT), world);
    ladd_v_c(item + ORD_POS, world);
    dg_sp = saved;
  }
  // Must follow the final pitch and heading, because the direction is worked out from the angles
  // stored in the item.
  dir_from_angles_far(item + BUL_DIR, item + ORD_ANGLES);

  far_wr16(item + ORD_OWNER, owner);
  // The bits of the bullet type and those of the shooter's descriptor are combined.
  far_wr16(item + ORD_EVICT, static_cast<uint16_t>(ds_rd16(at(row, BULLET_EVICT)) | ds_rd16(at(descriptor, SHOT_EVICT))));
  // The bullet type is packed above the class value, so one word carries both.
  far_wr16(item + ORD_CLASS, static_cast<uint16_t>(type << ORD_CLASS_TYPE_SHIFT | ds_rd16(KV_BULLET_CLASS)));
  far_wr16(item + BUL_LIFE, ds_rd16(at(row, BULLET_LIFE)));
  far_wr16(item + BUL_TEST, ds_rd16(at(descriptor, SHOT_TEST)));
  far_wr16(item + BUL_DAMAGE_MUL, ds_rd16(at(record, GUN_DAMAGE_MUL)));
  return 1;
}

// ---- Stations ---------------------------------------------------------------------

namespace {

// The gun list taken apart for the station functions. first is the index of the first station in
// both the records and the state, and count comes from the low flag bits.
struct Stations {
  uint16_t list, state, flags, first, count;
};
// guns is the address of two adjacent near pointers, the list and then its state, as they lie in a
// plane.
Stations stations(uint16_t guns) {
  Stations s{};
  s.list = ds_rd16(guns);
  s.state = ds_rd16(at(guns, 2));
  s.flags = ds_rd16(at(s.list, GUNS_FLAGS));
  s.first = group_count(s.flags);
  s.count = s.flags & GUNS_STATIONS_MASK;
  return s;
}
uint16_t station_entry(const Stations& s, uint32_t i) { return at(s.state, (s.first + i) * GST_SIZE); }
uint16_t station_record(const Stations& s, uint32_t i) { return at(s.list, GUNS_RECORDS + (s.first + i) * GUN_REC_SIZE); }

// Replaces both selection bits at once and keeps lamps and text in step with them, so selections
// should be changed here and not by writing the flags alone.
void select_group(uint16_t list, uint16_t flags, uint16_t selection) {
  ds_wr16(at(list, GUNS_FLAGS), static_cast<uint16_t>((flags & ~(GUNS_A_SELECTED | GUNS_B_SELECTED)) | selection));
  uint8_t lamps = static_cast<uint8_t>(ds_rd8(KV_GUN_LAMPS) & ~(LAMP_A | LAMP_B));
  if (selection & GUNS_A_SELECTED) lamps |= LAMP_A;
  if (selection & GUNS_B_SELECTED) lamps |= LAMP_B;
  ds_wr8(KV_GUN_LAMPS, lamps);
  show_text(selection == GUNS_A_SELECTED ? KV_GUN_TEXT_A
            : selection == GUNS_B_SELECTED ? KV_GUN_TEXT_B
                                           : KV_GUN_TEXT_BOTH);
}

}  // namespace

// Steps the trigger selection through the fixed groups, not the stations. With rounds in both it
// goes from A to both, then to B and back to A; a dry group is left out of the cycle.
void station_cycle(uint16_t guns) {
  const uint16_t list = ds_rd16(guns);
  const uint16_t state = ds_rd16(at(guns, 2));
  const uint16_t flags = ds_rd16(at(list, GUNS_FLAGS));
  const bool a = guns_has_a(flags), b = guns_has_b(flags);
  // With just one group there is nothing to switch, so its text is shown and the flags stay as
  // they are.
  if (a != b) {
    show_text(a ? KV_GUN_TEXT_A : KV_GUN_TEXT_B);
    return;
  }
  if (!a) return;
  const uint16_t sel = flags & (GUNS_A_SELECTED | GUNS_B_SELECTED);
  if (sel == 0) {
    ds_wr8(KV_NO_GROUP, 1);
    return;
  }
  // Entries 0 and 1 are surely groups A and B here, because the returns above leave only lists
  // that have both.
  const bool rounds_a = rd(at(state, GST_ROUNDS)) > 0;
  const bool rounds_b = rd(at(state, GST_SIZE + GST_ROUNDS)) > 0;
  constexpr uint16_t BOTH = GUNS_A_SELECTED | GUNS_B_SELECTED;
  if (!rounds_a && !rounds_b) {
    // With both groups dry the selection is dropped, so FIRE_TRIGGER finds no group and fires
    // nothing.
    ds_wr16(at(list, GUNS_FLAGS), static_cast<uint16_t>(flags & ~BOTH));
    ds_wr8(KV_NO_GROUP, 1);
  } else if (!rounds_a) {
    // Selecting again only on a change keeps the text from being shown at each press.
    if (sel != GUNS_B_SELECTED) select_group(list, flags, GUNS_B_SELECTED);
  } else if (!rounds_b) {
    if (sel != GUNS_A_SELECTED) select_group(list, flags, GUNS_A_SELECTED);
  } else {
    select_group(list, flags, sel == GUNS_A_SELECTED ? BOTH : sel == BOTH ? GUNS_B_SELECTED : GUNS_A_SELECTED);
  }
}

// Counts the stations the list declares, including empty ones and those that station_drop has
// marked.
int16_t kv_station_count(uint16_t guns) { return static_cast<int16_t>(stations(guns).count); }

// Counts entries whose first word is above 0, which leaves out empty stations as well as marked
// ones, as these read -1.
int16_t station_loaded_count(uint16_t guns) {
  const Stations s = stations(guns);
  int16_t n = 0;
  for (uint32_t i = 0; i < s.count; ++i)
    if (rd(station_entry(s, i)) > 0) ++n;
  return n;
}

// A list without stations has no first station: 0, as for an empty one
// (the entry read would lie past the gun state).
int16_t station_first(uint16_t guns) {
  const Stations s = stations(guns);
  return s.count == 0 ? 0 : rd(station_entry(s, 0));
}

// Without stations nothing is destroyed (the entry written would lie past
// the gun state, in the next arena block).
void station_drop(uint16_t guns, uint16_t point) {
  const Stations s = stations(guns);
  if (s.count == 0) return;
  uint32_t choice = 0;
  if (point != 0) {
    uint32_t best = 0x7FFFFFFF;
    for (uint32_t i = 0; i < s.count; ++i) {
      if (vdist(at(station_record(s, i), GUN_MUZZLE), point) < best) {
        choice = i;
        best = 1;
      }
    }
  }
  // Read as signed this is -1, which the tests for rounds above 0 reject, so the station stays
  // silent while kv_station_count still includes it.
  ds_wr16(station_entry(s, choice), 0xFFFF);
}
