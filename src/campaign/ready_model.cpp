// Ready-made missions, the model side: the loaded-mission arrays the parse
// fills, the resolution of waypoints given by reference, and the
// generated-mission model made from them for the briefing and the screens.
#include <array>
#include <string>
#include <vector>

#include "campaign/lm_stop.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"

namespace {

// Near pointers are 16-bit offsets, so the sum wraps at 64K as it would in the data segment: FFFEh
// + 4 gives 0002h.
uint16_t rm_plus(uint16_t p, uint32_t n) { return static_cast<uint16_t>(p + n); }
int16_t rd_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// The six arrays in the order of their pointers (61B6h..61C0h) and counts
// (61C2h..61CCh), with their record sizes; the capacity each was made with.
enum RmArray { RM_OBJ3, RM_GROUPS, RM_WAYPOINTS, RM_PLACES, RM_SHIPS, RM_AIRCRAFT, RM_ARRAYS };
// arr_rec takes its stride from this table while append copies the byte count its caller passes,
// so both must use the same constant for an array or the records would overlap or leave gaps.
constexpr std::array<uint16_t, RM_ARRAYS> RM_REC_BYTES = {RM_OBJ3_BYTES,  RM_GROUP_BYTES, RM_WP_SLOT_BYTES,
                                                          RM_PLACE_BYTES, RM_SHIP_BYTES,  RM_AIRCRAFT_BYTES};
// Kept on the host side, not in the data segment: load_alloc sets it and load_free zeroes it, so
// an append after load_free stops at once.
std::array<uint16_t, RM_ARRAYS> rm_capacity = {};
// The message of the player's tenth route waypoint. The DOS shell stored it
// as the eleventh word from 61A2h, which is the section-3 array's pointer at
// 61B6h: load_free then freed the message number. It lives here instead.
uint16_t rm_message_10 = 0xFFFF;

// Words 0 to 9 go to the data segment and all higher ones to the one variable, so the caller must
// first have limited i to 10. finish_flight does this with its route check.
void set_message(int i, uint16_t v) {
  if (i < RM_MESSAGES_IN_DS)
    ds_wr16(static_cast<uint16_t>(LM_RM_MESSAGES + 2 * i), v);
  else
    rm_message_10 = v;
}

constexpr std::array<uint16_t, RM_ARRAYS> RM_PTR_AT = {LM_RM_OBJ3_PTR,  LM_RM_GROUP_PTR, LM_RM_WP_PTR,
                                                       LM_RM_PLACE_PTR, LM_RM_SHIP_PTR,  LM_RM_AIRCRAFT_PTR};
// The counts lie in another order than the pointers (waypoints before groups).
constexpr std::array<uint16_t, RM_ARRAYS> RM_COUNT_AT = {LM_RM_OBJ3_N,  LM_RM_GROUP_N, LM_RM_WP_N,
                                                         LM_RM_PLACE_N, LM_RM_SHIP_N,  LM_RM_AIRCRAFT_N};

uint16_t arr_ptr(RmArray a) { return ds_rd16(RM_PTR_AT[a]); }
uint16_t arr_count_at(RmArray a) { return RM_COUNT_AT[a]; }
uint16_t arr_count(RmArray a) { return ds_rd16(arr_count_at(a)); }
// There is no range check here. The index must already be below the count, or equal to it when
// append asks for the slot it is about to fill.
uint16_t arr_rec(RmArray a, uint16_t i) { return rm_plus(arr_ptr(a), uint32_t{i} * RM_REC_BYTES[a]); }

std::string rm_file_text() {
  // A zero name pointer gives a general phrase, so the error messages can be built even when no
  // name is stored.
  const uint16_t name = ds_rd16(LM_RM_NAME);
  return name ? dos_path_copy(name) : std::string("the mission file");
}

// Appends the record at rec to the array.
void append(RmArray a, uint16_t rec, uint16_t bytes) {
  const uint16_t n = arr_count(a);
  // The second pass reads the records the first one counted; a size table
  // that steps differently from the records' sizes would overrun an array.
  if (n >= rm_capacity[a]) host_fatal("lm_mission_load: the second pass finds more records than the first counted");
  // The old count is the index of the new record. It is raised only after the copy, so the count
  // covers complete records.
  const uint16_t dst = arr_rec(a, n);
  for (uint16_t i = 0; i < bytes; ++i) ds_wr8(rm_plus(dst, i), ds_rd8(rm_plus(rec, i)));
  ds_wr16(arr_count_at(a), static_cast<uint16_t>(n + 1));
}

// Index checks of resolve_wp: a bad index stops at the line.
uint16_t checked(int16_t index, RmArray a, uint16_t line) {
  if (index < 0 || static_cast<uint16_t>(index) >= arr_count(a)) lm_stop_unported("resolve_wp", line);
  return static_cast<uint16_t>(index);
}

void copy_position(uint16_t out, uint16_t src) {
  for (uint16_t i = 0; i < MWP_BYTES; ++i) ds_wr8(rm_plus(out, i), ds_rd8(rm_plus(src, i)));
}

// The members first..first+n-1 of a group must lie in the array (the DOS
// shell read whatever followed it).
void check_members(uint16_t g, int16_t first, int16_t n, RmArray a, int max, const char* what) {
  // At least one member is required because both callers read the first member's record for the
  // service of the whole group.
  if (n < 1 || n > max)
    host_fatal("load_finish: %s: group %u has %d %s; at most %d fit the mission model", rm_file_text().c_str(), g,
               n, what, max);
  // The sum is made in 32 bits so that two large 16-bit values cannot wrap. With 5 records, first
  // 3 and n 2 pass (3 + 2 = 5), while first 4 and n 2 are refused.
  if (first < 0 || static_cast<uint32_t>(first) + static_cast<uint32_t>(n) > arr_count(a))
    host_fatal("load_finish: %s: group %u names %s beyond those of the file", rm_file_text().c_str(), g, what);
}

// The positions of a group's waypoints 0..route into a new near block of
// the model; returns it (0 when there are none).
uint16_t group_waypoints(int16_t route, int16_t first_route, int16_t home) {
  // The home waypoint comes on top of the route, so a route of 3 gives 4 positions. A route of -1
  // gives none, and the model then gets a null pointer.
  const int32_t n = int32_t{route} + 1;
  if (n <= 0) return 0;
  // The positions are gathered on the host first, so the near block is made only after each
  // reference has been resolved and the final size is known.
  std::vector<uint8_t> bytes;
  {
    StackMark mark;
    // One scratch slot serves all waypoints, because resolve_wp writes to a near address and
    // cannot fill the host vector itself.
    const uint16_t tmp = stk_alloc(MWP_BYTES);
    for (int16_t i = 0; i <= route; ++i) {
      resolve_wp(tmp, i, first_route, home);
      for (uint16_t k = 0; k < MWP_BYTES; ++k) bytes.push_back(ds_rd8(rm_plus(tmp, k)));
    }
  }
  if (bytes.size() > 0xFFFF)
    host_fatal("load_finish: %s: a route of %d waypoints does not fit the mission model", rm_file_text().c_str(), n);
  const uint16_t block = xmalloc(static_cast<uint16_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) ds_wr8(rm_plus(block, static_cast<uint32_t>(i)), bytes[i]);
  return block;
}

// Places keep their index from the file, which matters because a group's base field is such an
// index. The count must be stored before the groups are processed, since finish_flight checks the
// base against it.
void finish_places() {
  const uint16_t n = arr_count(RM_PLACES);
  if (n > MM_PLACES)
    host_fatal("load_finish: %s: %u places; the mission model holds %d", rm_file_text().c_str(), n, MM_PLACES);
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t rec = arr_rec(RM_PLACES, i);
    const uint16_t pl = mm_place(i);
    ds_wr8(rm_plus(pl, PL_KIND), ds_rd8(rm_plus(rec, RP_KIND)));
    ds_wr8(rm_plus(pl, PL_SERVICE), ds_rd8(rm_plus(rec, RP_SERVICE)));
    // Each place starts with the flag set. finish_flight later rewrites it for places used as a
    // base: 1 for the player's flight, 0 for another.
    ds_wr8(rm_plus(pl, PL_FLAG), 1);
    ds_wr16(rm_plus(pl, PL_OBJECT), 0xFFFF);
    ds_wr32(rm_plus(pl, PL_POS + MWP_X), ds_rd32(rm_plus(rec, RP_X)));
    ds_wr32(rm_plus(pl, PL_POS + MWP_Y), ds_rd32(rm_plus(rec, RP_Y)));
    // A place record holds only x and y, so the altitude is filled in as ground level.
    ds_wr32(rm_plus(pl, PL_POS + MWP_ALT), 0);
  }
  ds_wr16(LM_PLACE_COUNT, n);
}

// Appends one ship group at the index held in the model's count. All checks on the members come
// before the first write to the slot.
void finish_ship_group(uint16_t g, uint16_t rec) {
  const uint16_t sg_index = ds_rd16(LM_SHIP_GROUP_COUNT);
  if (sg_index >= MM_SHIP_GROUPS)
    host_fatal("load_finish: %s: more than %d ship groups", rm_file_text().c_str(), MM_SHIP_GROUPS);
  const int16_t members = rd_i16(rm_plus(rec, RG_MEMBERS)), first = rd_i16(rm_plus(rec, RG_FIRST));
  check_members(g, first, members, RM_SHIPS, MM_SHIPS_MAX, "ships");
  const int16_t route = rd_i16(rm_plus(rec, RG_ROUTE_N));
  const uint16_t sg = mm_ship_group(sg_index);
  // The sum is cut to a byte, so the heading wraps at 256: 224 becomes 288 and is stored as 32.
  ds_wr8(rm_plus(sg, SG_HEADING), static_cast<uint8_t>(ds_rd8(rm_plus(rec, RG_HEADING)) + 64));
  ds_wr16(rm_plus(sg, SG_SHIPS), static_cast<uint16_t>(members));
  ds_wr16(rm_plus(sg, SG_WAYPOINTS), static_cast<uint16_t>(route + 1));
  // The first ship's service stands for the whole group; the other ships' services are not
  // compared with it.
  ds_wr8(rm_plus(sg, SG_SERVICE), ds_rd8(rm_plus(arr_rec(RM_SHIPS, static_cast<uint16_t>(first)), RS_SERVICE)));
  for (int16_t i = 0; i < members; ++i)
    ds_wr8(rm_plus(sg, SG_CLASSES + static_cast<uint32_t>(i)),
           ds_rd8(rm_plus(arr_rec(RM_SHIPS, static_cast<uint16_t>(first + i)), RS_CLASS)));
  ds_wr16(rm_plus(sg, SG_WP_PTR),
          group_waypoints(route, rd_i16(rm_plus(rec, RG_ROUTE_FIRST)), rd_i16(rm_plus(rec, RG_HOME_WP))));
  ds_wr16(LM_SHIP_GROUP_COUNT, static_cast<uint16_t>(sg_index + 1));
}

// Stays at -1 until finish_flight meets the player's pilot code. If several flights hold that
// code, the last one is kept.
struct PlayerSlot {
  int side = -1, slot = -1;
};

// Appends one flight to the side its lead plane belongs to. It depends on the player's service
// being known, so all aircraft must have been added before the groups are processed.
void finish_flight(uint16_t g, uint16_t rec, PlayerSlot& player) {
  const int16_t members = rd_i16(rm_plus(rec, RG_MEMBERS)), first = rd_i16(rm_plus(rec, RG_FIRST));
  check_members(g, first, members, RM_AIRCRAFT, MM_PLANES, "planes");
  const uint16_t lead = arr_rec(RM_AIRCRAFT, static_cast<uint16_t>(first));
  const uint8_t service = ds_rd8(rm_plus(lead, RA_SERVICE));
  // Side 0 is the player's service, as load_add_aircraft noted it, and any other service falls on
  // side 1.
  const int side = service == ds_rd8(LM_RM_PLAYER_SERVICE) ? 0 : 1;
  const uint16_t count_at = static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side);
  const int slot = rd_i16(count_at);
  if (slot >= MM_SLOTS)
    host_fatal("load_finish: %s: more than %d flights on side %d", rm_file_text().c_str(), MM_SLOTS, side);
  const uint16_t fs = mm_flight(side, slot);
  const int16_t route = rd_i16(rm_plus(rec, RG_ROUTE_N));
  ds_wr8(rm_plus(fs, FS_FORMATION), ds_rd8(rm_plus(rec, RG_FORMATION)));
  ds_wr8(rm_plus(fs, FS_HEADING), static_cast<uint8_t>(ds_rd8(rm_plus(rec, RG_HEADING)) + 64));
  ds_wr8(rm_plus(fs, FS_BASE_SHIP), ds_rd8(rm_plus(rec, RG_BASE_SHIP)));
  ds_wr16(rm_plus(fs, FS_PLANES), static_cast<uint16_t>(members));
  ds_wr16(rm_plus(fs, FS_WAYPOINTS), static_cast<uint16_t>(route + 1));
  // The stored loadout is one above the file's value and wraps within the byte, so 255 becomes 0.
  ds_wr8(rm_plus(fs, FS_LOADOUT), static_cast<uint8_t>(ds_rd8(rm_plus(rec, RG_LOADOUT)) + 1));
  ds_wr8(rm_plus(fs, FS_SERVICE), service);
  // The lead plane's type, a byte in the file, is widened to a word and stands for the whole
  // flight.
  ds_wr16(rm_plus(fs, FS_TYPE), ds_rd8(rm_plus(lead, RA_TYPE)));
  bool is_player = false;
  for (int16_t i = 0; i < members; ++i) {
    const uint8_t code = ds_rd8(rm_plus(arr_rec(RM_AIRCRAFT, static_cast<uint16_t>(first + i)), RA_PILOT));
    // This default remains for codes above 44. Codes below 44 give a skill of code modulo 4, so 10
    // gives 2; code 44 is the player; from 45 on the code names an ace, so 47 gives ace 2.
    uint8_t skill = SKILL_ACE;
    uint16_t ace = 0xFFFF;
    if (code == RM_PILOT_PLAYER) {
      skill = SKILL_PLAYER;
      is_player = true;
    } else if (code < RM_PILOT_PLAYER) {
      skill = static_cast<uint8_t>(code % 4);
    } else {
      ace = static_cast<uint16_t>(code - RM_PILOT_ACE0);
    }
    ds_wr8(rm_plus(fs, FS_SKILLS + static_cast<uint32_t>(i)), skill);
    ds_wr16(rm_plus(fs, FS_ACES + 2u * static_cast<uint32_t>(i)), ace);
  }
  const int16_t first_route = rd_i16(rm_plus(rec, RG_ROUTE_FIRST)), home = rd_i16(rm_plus(rec, RG_HOME_WP));
  ds_wr16(rm_plus(fs, FS_WP_PTR), group_waypoints(route, first_route, home));
  if (is_player) {
    // The messages have 11 entries, the home waypoint and ten route waypoints. A longer route must
    // stop here, before set_message is given an index beyond them.
    if (route > RM_ROUTE_MAX) lm_stop_unported("load_finish", RM_LINE_ROUTE);
    // The message byte taken as a signed char: 255 (none) becomes FFFFh.
    for (int16_t i = 0; i <= route; ++i) {
      // Route waypoints are consecutive in the array: with first_route 12, waypoint 3 is record
      // 14. The index needs no check of its own because group_waypoints has just resolved the same
      // indices and stops on a bad one.
      const uint16_t idx = static_cast<uint16_t>(i == 0 ? home : first_route + i - 1);
      const auto msg = static_cast<int8_t>(ds_rd8(rm_plus(arr_rec(RM_WAYPOINTS, idx), RW_MESSAGE)));
      set_message(i, static_cast<uint16_t>(int16_t{msg}));
    }
    player.side = side;
    player.slot = slot;
  }
  const int16_t base = rd_i16(rm_plus(rec, RG_BASE));
  ds_wr16(rm_plus(fs, FS_BASE), static_cast<uint16_t>(base));
  // The base field is used as a place index only when the base-ship byte is zero. A negative base
  // means no place, though it is still copied to the model.
  if (ds_rd8(rm_plus(rec, RG_BASE_SHIP)) == 0 && base >= 0) {
    if (base >= rd_i16(LM_PLACE_COUNT))
      host_fatal("load_finish: %s: group %u has base place %d of %d", rm_file_text().c_str(), g, base,
                 rd_i16(LM_PLACE_COUNT));
    // When several flights share a base, the last one processed decides the flag.
    ds_wr8(rm_plus(mm_place(base), PL_FLAG), is_player ? 1 : 0);
  }
  // Raised last, since the slot index above is the old count.
  ds_wr16(count_at, static_cast<uint16_t>(slot + 1));
}

}  // namespace

// The parameters follow the order of RmArray, because the loop pairs them with sizes, pointers and
// counts by position. The pointers are overwritten without being freed, so an earlier model must
// have gone through load_free.
void load_alloc(uint16_t n_obj3, uint16_t n_groups, uint16_t n_waypoints, uint16_t n_places, uint16_t n_ships,
                uint16_t n_aircraft) {
  mission_reset();
  const std::array<uint16_t, RM_ARRAYS> counts = {n_obj3, n_groups, n_waypoints, n_places, n_ships, n_aircraft};
  for (int a = 0; a < RM_ARRAYS; ++a) {
    // The product is taken in 32 bits so that the check sees the true size: 1129 groups of 58
    // bytes take 65482 bytes and fit, 1130 take 65540 and do not.
    const uint32_t bytes = uint32_t{counts[a]} * RM_REC_BYTES[a];
    if (bytes > 0xFFFF) host_fatal("lm_mission_load: %s: %u records of section %d do not fit the near heap",
                                   rm_file_text().c_str(), counts[a], a);
    uint16_t p = 0;
    // An empty array gets no block and a zero pointer, which load_free recognises and skips.
    if (bytes != 0) p = memzero(xmalloc(static_cast<uint16_t>(bytes)), static_cast<uint16_t>(bytes));
    ds_wr16(RM_PTR_AT[static_cast<size_t>(a)], p);
    ds_wr16(RM_COUNT_AT[static_cast<size_t>(a)], 0);
    rm_capacity[static_cast<size_t>(a)] = counts[a];
  }
  ds_wr16(LM_RM_PLAYER_REC, 0xFFFF);
  ds_wr8(LM_RM_PLAYER_SERVICE, 0);
}

void load_add_aircraft(uint16_t rec) {
  if (ds_rd8(rm_plus(rec, RA_PILOT)) == RM_PILOT_PLAYER) {
    // This must come before the append, while the count is still the index the new record will
    // get. A later record with the same pilot code replaces both values.
    ds_wr16(LM_RM_PLAYER_REC, arr_count(RM_AIRCRAFT));
    ds_wr8(LM_RM_PLAYER_SERVICE, ds_rd8(rm_plus(rec, RA_SERVICE)));
  }
  append(RM_AIRCRAFT, rec, RM_AIRCRAFT_BYTES);
}
// These adders copy the record out of the caller's buffer, so the caller may reuse the buffer for
// the next record.
void load_add_ship(uint16_t rec) { append(RM_SHIPS, rec, RM_SHIP_BYTES); }
void load_add_place(uint16_t rec) { append(RM_PLACES, rec, RM_PLACE_BYTES); }
void load_add_waypoint(uint16_t rec) { append(RM_WAYPOINTS, rec, RM_WP_SLOT_BYTES); }
void load_add_group(uint16_t rec) { append(RM_GROUPS, rec, RM_GROUP_BYTES); }
void load_add3(uint16_t rec) { append(RM_OBJ3, rec, RM_OBJ3_BYTES); }

void load_free() {
  for (int a = 0; a < RM_ARRAYS; ++a) {
    const uint16_t at = RM_PTR_AT[static_cast<size_t>(a)];
    if (ds_rd16(at) != 0) xfree(ds_rd16(at));
    // Clearing the pointer after the free makes a second call do nothing. The waypoint messages
    // are not part of the arrays and stay readable through wp_message.
    ds_wr16(at, 0);
    ds_wr16(RM_COUNT_AT[static_cast<size_t>(a)], 0);
    rm_capacity[static_cast<size_t>(a)] = 0;
  }
}

int16_t wp_message(int16_t i) {
  if (i < 0 || i >= RM_MESSAGES) host_fatal("wp_message: waypoint %d is outside the player's route", i);
  if (i >= RM_MESSAGES_IN_DS) return static_cast<int16_t>(rm_message_10);
  return rd_i16(static_cast<uint16_t>(LM_RM_MESSAGES + 2 * i));
}

// Takes the first group in file order whose kind matches and whose range holds the member: first 4
// with 3 members covers 4 to 6. The home waypoint is returned unchecked, and resolve_wp checks it
// before use.
int16_t find_group(int16_t member, int16_t kind) {
  const uint16_t n = arr_count(RM_GROUPS);
  for (uint16_t g = 0; g < n; ++g) {
    const uint16_t rec = arr_rec(RM_GROUPS, g);
    if (ds_rd8(rm_plus(rec, RG_KIND)) != kind) continue;
    const int32_t first = rd_i16(rm_plus(rec, RG_FIRST)), count = rd_i16(rm_plus(rec, RG_MEMBERS));
    if (member >= first && member < first + count) return rd_i16(rm_plus(rec, RG_HOME_WP));
  }
  lm_stop_unported("find_group", RM_LINE_FIND_GROUP);
}

void resolve_wp(uint16_t out, int16_t i, int16_t first_route, int16_t home) {
  // Computed in 32 bits so that a large first_route cannot wrap to a valid index.
  const int32_t index = i == 0 ? home : int32_t{first_route} + i - 1;
  if (index < 0) lm_stop_unported("resolve_wp", RM_LINE_WP_NEGATIVE);
  if (index >= arr_count(RM_WAYPOINTS)) lm_stop_unported("resolve_wp", RM_LINE_BAD_WP);
  const uint16_t slot = arr_rec(RM_WAYPOINTS, static_cast<uint16_t>(index));
  const uint8_t kind = ds_rd8(rm_plus(slot, RW_KIND));
  if (kind > 5) lm_stop_unported("resolve_wp", RM_LINE_WP_KIND);
  // Read for each kind, but for kind 0 these bytes are the start of the position itself and the
  // value is not used.
  const auto ref = static_cast<int16_t>(ds_rd16(rm_plus(slot, RW_INDEX)));
  int16_t wp = 0;
  switch (kind) {
    case 0:
      copy_position(out, rm_plus(slot, RW_DATA));
      return;
    case 1: {
      const uint16_t g = checked(ref, RM_GROUPS, RM_LINE_BAD_GROUP);
      wp = rd_i16(rm_plus(arr_rec(RM_GROUPS, g), RG_HOME_WP));
      checked(wp, RM_WAYPOINTS, RM_LINE_BAD_HOME);
      break;
    }
    case 2: {
      const uint16_t k = checked(ref, RM_AIRCRAFT, RM_LINE_BAD_PLANE);
      wp = rd_i16(rm_plus(arr_rec(RM_AIRCRAFT, k), RA_OWN_WP));
      // A plane without a waypoint of its own (-1) is placed at the home waypoint of the plane
      // group it belongs to. Ships and section-3 objects below follow the same rule with their own
      // group kind.
      if (wp == -1) wp = find_group(ref, 0);
      break;
    }
    case 3: {
      const uint16_t k = checked(ref, RM_SHIPS, RM_LINE_BAD_SHIP);
      wp = rd_i16(rm_plus(arr_rec(RM_SHIPS, k), RS_OWN_WP));
      if (wp == -1) wp = find_group(ref, 1);
      break;
    }
    case 4: {
      const uint16_t k = checked(ref, RM_OBJ3, RM_LINE_BAD_OBJ3);
      wp = rd_i16(rm_plus(arr_rec(RM_OBJ3, k), R3_OWN_WP));
      if (wp == -1) wp = find_group(ref, 2);
      break;
    }
    default: {  // 5: a place, on the ground
      const uint16_t rec = arr_rec(RM_PLACES, checked(ref, RM_PLACES, RM_LINE_BAD_PLACE));
      ds_wr32(rm_plus(out, MWP_X), ds_rd32(rm_plus(rec, RP_X)));
      ds_wr32(rm_plus(out, MWP_Y), ds_rd32(rm_plus(rec, RP_Y)));
      ds_wr32(rm_plus(out, MWP_ALT), 0);
      return;
    }
  }
  // The referenced waypoint's own twelve bytes (no second resolution).
  copy_position(out, rm_plus(arr_rec(RM_WAYPOINTS, checked(wp, RM_WAYPOINTS, RM_LINE_BAD_WP)), RW_DATA));
}

// The order is fixed: places first because flights check their base against them, then all groups,
// and last the move of the player's flight, whose slot is known only once the groups are done.
void load_finish(uint16_t name) {
  ds_wr16(LM_RM_NAME, name);
  finish_places();
  const uint16_t n_groups = arr_count(RM_GROUPS);
  if (n_groups == 0) lm_stop_unported("load_finish", RM_LINE_NO_PLAYER);
  PlayerSlot player;
  for (uint16_t g = 0; g < n_groups; ++g) {
    const uint16_t rec = arr_rec(RM_GROUPS, g);
    if (ds_rd8(rm_plus(rec, RG_KIND)) == 1)
      finish_ship_group(g, rec);
    else
      finish_flight(g, rec, player);
  }
  if (player.side < 0) lm_stop_unported("load_finish", RM_LINE_NO_PLAYER);
  // The player's service comes from the player's own plane, but a flight's side comes from its
  // lead plane, so the two can differ within one flight.
  if (player.side != 0)
    host_fatal("load_finish: %s: the player's flight is led by a plane of another service",
               rm_file_text().c_str());
  if (player.slot == 0) return;
  // The player's flight becomes slot 0; the flights before it move up one.
  std::array<uint8_t, FLIGHT_SLOT_BYTES> moved{};
  // The whole slot is moved as bytes, its waypoint pointer included, so the near block goes with
  // the flight and is neither copied nor freed.
  const uint16_t from = mm_flight(0, player.slot);
  for (uint16_t k = 0; k < FLIGHT_SLOT_BYTES; ++k) moved[k] = ds_rd8(rm_plus(from, k));
  // Runs downwards so that each slot is copied before it is overwritten. With the player in slot
  // 2, slot 1 goes to 2, slot 0 goes to 1, and the saved copy fills slot 0; the others keep their
  // order.
  for (int s = player.slot; s > 0; --s) {
    const uint16_t dst = mm_flight(0, s), src = mm_flight(0, s - 1);
    for (uint16_t k = 0; k < FLIGHT_SLOT_BYTES; ++k) ds_wr8(rm_plus(dst, k), ds_rd8(rm_plus(src, k)));
  }
  for (uint16_t k = 0; k < FLIGHT_SLOT_BYTES; ++k) ds_wr8(rm_plus(mm_flight(0, 0), k), moved[k]);
}
