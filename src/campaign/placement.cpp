// Placement of bases (pick_base): the base of a flight from the station the
// caller gives, from its squadron's station, or searched in the area's
// world-position files, recorded in the generated mission as a place or as
// a carrier's ship group.
#include "campaign/placement.h"

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_model.h"
#include "campaign/service_side.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

// Places a flight at an airfield or carrier and enters that base in the mission model. pick_base
// settles on a world object, writes its position to out, then has record_carrier append a ship
// group or record_land find or append a place; the flight's FS_BASE holds the index and
// FS_BASE_SHIP tells which table it refers to. The flight needs its service and squadron set
// beforehand, and a reference side needs its flight 0 already based. Object ids belong to the area
// file loaded last, so recording happens before another file is loaded. pb_world_ext must be set
// before the first call.
uint16_t pb_world_ext = 0;

namespace {

far_ptr plac_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }

int32_t pb_rd_i32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }

// Copies in 32-bit steps, so MWP_BYTES has to be a multiple of 4 or the last step would run past
// the record.
void plac_copy_pos(uint16_t dst, uint16_t src) {
  for (uint16_t k = 0; k < MWP_BYTES; k += 4) ds_wr32(static_cast<uint16_t>(dst + k), ds_rd32(static_cast<uint16_t>(src + k)));
}

// The wd_ lookups take no file argument and read what was loaded here last. An object id found in
// one file must not be used after loading another.
void load_area_file(uint16_t base, int16_t area) {
  if (pb_world_ext == 0) host_fatal("pick_base: the extension of the world-position files is not ported");
  wd_load_database(make_name(base, area, pb_world_ext));
}

// range x 40 / 100 x 21128, in 32-bit integer steps.
int32_t base_radius(int32_t range) {
  // The unsigned products wrap instead of overflowing as signed values. Dividing before the second
  // product drops the fraction: range 333 gives 13,320, then 133, then 2,810,024.
  const auto a = static_cast<int32_t>(static_cast<uint32_t>(range) * static_cast<uint32_t>(PB_RADIUS_PERCENT));
  return static_cast<int32_t>(static_cast<uint32_t>(a / 100) * static_cast<uint32_t>(AC_RANGE_UNIT));
}

struct Reach {
  int32_t plain = 0, wide = 0;  // the base radius and the larger of it and the extended one
};

// The wide radius admits candidates in the search, while the plain one decides afterwards whether
// the loadout changes. With range 300 and extension 150 they are 2,535,360 and 3,803,040, so a
// base 3,000,000 away is accepted but gets another loadout. The maximum keeps wide from falling
// below plain.
Reach reach_of(int16_t aircraft) {
  const int32_t range = ac_range(aircraft);
  const auto range_ext = static_cast<int32_t>(static_cast<uint32_t>(range) + static_cast<uint32_t>(ac_range_ext(aircraft)));
  Reach r;
  r.plain = base_radius(range);
  r.wide = std::max(r.plain, base_radius(range_ext));
  return r;
}

// A position exactly on the radius is outside. Both sides are widened to 64 bits so that a
// difference in signedness cannot distort the comparison.
bool within(uint16_t centre, uint16_t pos, int32_t radius) {
  return int64_t{dist(plac_ds_far(centre), plac_ds_far(pos))} < int64_t{radius};
}

// The four escort classes of a player's carrier for the side; -1 (and a
// side the file has no record for) stands for the carrier's own kind.
void escort_classes(uint8_t side, int16_t kind, uint16_t sg) {
  const uint16_t name = make_name(LM_PB_ESCORT_BASE, -1, LM_PB_ESCORT_EXT);
  const std::string file = dos_path_copy(name);
  const uint16_t h = my_fopen(name, LM_PB_ESCORT_MODE);
  if (h == 0) lm_stop_unported("pick_base", PB_ESCORT_MISSING_LINE);
  StackMark mark;
  // One buffer serves the leading 16-bit record count and then each record in turn.
  const uint16_t buf = stk_alloc(PB_ESCORT_REC_BYTES);
  if (my_fread(buf, 2, 1, h) != 1) {
    my_fclose(h);
    host_fatal("pick_base: the escort file %s ends before its record count", file.c_str());
  }
  const uint16_t n = ds_rd16(buf);
  if (n > PB_ESCORT_MAX) {
    my_fclose(h);
    host_fatal("pick_base: the escort file %s holds %u records (at most %u)", file.c_str(), n, PB_ESCORT_MAX);
  }
  int16_t classes[PB_PLAYER_CARRIER_SHIPS] = {-1, -1, -1, -1};
  bool found = false;
  for (uint16_t i = 0; i < n; ++i) {
    if (my_fread(buf, PB_ESCORT_REC_BYTES, 1, h) != 1) {
      my_fclose(h);
      host_fatal("pick_base: the escort file %s ends inside its record %u of %u", file.c_str(), i, n);
    }
    // The first record for the side wins. Later ones are still read, so a file cut short stops the
    // program even when the match came earlier.
    if (found || static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(buf + PBE_SIDE))) != side) continue;
    found = true;
    for (int k = 0; k < PB_PLAYER_CARRIER_SHIPS; ++k)
      classes[k] = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(buf + PBE_CLASSES + 2 * k)));
  }
  my_fclose(h);
  // The -1 entries are resolved ship by ship: kind 7 with classes -1, 4, 5, -1 gives 7, 4, 5, 7.
  for (int k = 0; k < PB_PLAYER_CARRIER_SHIPS; ++k)
    ds_wr8(static_cast<uint16_t>(sg + SG_CLASSES + k), static_cast<uint8_t>(classes[k] == -1 ? kind : classes[k]));
}

// The flight's base is the carrier object: a new ship group with one
// waypoint at out.
void record_carrier(int16_t side, uint16_t flight, int16_t object, uint16_t day, uint16_t out) {
  // The new group takes the index equal to the current count. Unlike places, groups are not
  // searched for a match, so each carrier base adds one.
  const auto g = static_cast<int16_t>(ds_rd16(LM_SHIP_GROUP_COUNT));
  if (g < 0 || g >= MM_SHIP_GROUPS)
    host_fatal("pick_base: a carrier base needs ship group %d (the mission holds %d)", g + 1, MM_SHIP_GROUPS);
  const uint16_t sg = mm_ship_group(g);
  const uint8_t service = ds_rd8(static_cast<uint16_t>(flight + FS_SERVICE));
  ds_wr8(static_cast<uint16_t>(sg + SG_SERVICE), service);
  ds_wr8(static_cast<uint16_t>(sg + SG_FORMATION), PB_CARRIER_FORMATION);
  ds_wr8(static_cast<uint16_t>(sg + SG_CONVOY_B1), 0);
  ds_wr8(static_cast<uint16_t>(sg + SG_HEADING), 0);
  const int16_t kind = wd_kind(object, day, 0, 1);
  if (side == 0) {
    escort_classes(service_side(static_cast<int8_t>(service)), kind, sg);
    ds_wr16(static_cast<uint16_t>(sg + SG_SHIPS), PB_PLAYER_CARRIER_SHIPS);
  } else {
    // A carrier of the other side is a single ship of its own kind and also keeps its world object
    // number.
    ds_wr8(static_cast<uint16_t>(sg + SG_CLASSES), static_cast<uint8_t>(kind));
    ds_wr16(static_cast<uint16_t>(sg + SG_OBJECT), static_cast<uint16_t>(object));
    ds_wr16(static_cast<uint16_t>(sg + SG_SHIPS), 1);
  }
  // The waypoint goes on the heap because the group keeps the pointer after this call, and out
  // belongs to the caller. base_position later reads the carrier's position through that pointer.
  const uint16_t wp = xmalloc(MWP_BYTES);
  plac_copy_pos(wp, out);
  ds_wr16(static_cast<uint16_t>(sg + SG_WAYPOINTS), 1);
  ds_wr16(static_cast<uint16_t>(sg + SG_WP_PTR), wp);
  ds_wr16(static_cast<uint16_t>(flight + FS_BASE), static_cast<uint16_t>(g));
  ds_wr16(LM_SHIP_GROUP_COUNT, static_cast<uint16_t>(g + 1));
}

// The flight's base is an airfield: the place at the same x and y, or a new one.
void record_land(int16_t side, int16_t slot, int16_t ref_side, uint16_t flight, int16_t object, uint16_t day,
                 uint16_t out) {
  const auto count = static_cast<int16_t>(ds_rd16(LM_PLACE_COUNT));
  // Flights at the same field share one place. Altitude is not compared, and a reused place keeps
  // its earlier service, flag and object; only its class is reset.
  for (int16_t p = 0; p < count && p < MM_PLACES; ++p) {
    const uint16_t pl = mm_place(p);
    if (pb_rd_i32(static_cast<uint16_t>(pl + PL_POS + MWP_X)) == pb_rd_i32(static_cast<uint16_t>(out + MWP_X)) &&
        pb_rd_i32(static_cast<uint16_t>(pl + PL_POS + MWP_Y)) == pb_rd_i32(static_cast<uint16_t>(out + MWP_Y))) {
      ds_wr16(static_cast<uint16_t>(flight + FS_BASE), static_cast<uint16_t>(p));
      ds_wr8(static_cast<uint16_t>(pl + PL_CLASS), 0);
      return;
    }
  }
  if (count < 0 || count >= MM_PLACES)
    host_fatal("pick_base: an airfield base needs place %d (the mission holds %d)", count + 1, MM_PLACES);
  const uint16_t pl = mm_place(count);
  const int16_t kind = wd_kind(object, day, 1, 1);
  const uint8_t type = ds_rd8(mm_header(MH_TYPE));
  // The flag marks the field of side 0's first flight, and in a sweep also a field chosen relative
  // to another side. mission_fswp's call with side 1 and reference 0 therefore sets it, while
  // mission_cap's call for side 1 without a reference does not.
  const bool flag = (side == 0 && slot == 0) || (type == MT_SWEEP && ref_side != -1);
  ds_wr8(static_cast<uint16_t>(pl + PL_CLASS), 0);
  // A negative kind would wrap when narrowed to a byte, so it is stored as PB_KIND_NONE.
  ds_wr8(static_cast<uint16_t>(pl + PL_KIND), kind < 0 ? PB_KIND_NONE : static_cast<uint8_t>(kind));
  ds_wr8(static_cast<uint16_t>(pl + PL_SERVICE), ds_rd8(static_cast<uint16_t>(flight + FS_SERVICE)));
  ds_wr8(static_cast<uint16_t>(pl + PL_FLAG), flag ? 1 : 0);
  ds_wr16(static_cast<uint16_t>(pl + PL_OBJECT), static_cast<uint16_t>(object));
  plac_copy_pos(static_cast<uint16_t>(pl + PL_POS), out);
  ds_wr16(static_cast<uint16_t>(flight + FS_BASE), static_cast<uint16_t>(count));
  ds_wr16(LM_PLACE_COUNT, static_cast<uint16_t>(count + 1));
}

// The base position of the reference side's flight 0: its ship group's
// first waypoint, or its place.
void base_position(int16_t side, uint16_t out) {
  const uint16_t f = mm_flight(side, 0);
  const auto base = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + FS_BASE)));
  // FS_BASE is only an index; this byte decides whether it counts ship groups or places, so it
  // must be read first.
  if (ds_rd8(static_cast<uint16_t>(f + FS_BASE_SHIP)) != 0) {
    if (base < 0 || base >= MM_SHIP_GROUPS) host_fatal("pick_base: the reference flight's ship group %d does not exist", base);
    plac_copy_pos(out, ds_rd16(static_cast<uint16_t>(mm_ship_group(base) + SG_WP_PTR)));
  } else {
    if (base < 0 || base >= MM_PLACES) host_fatal("pick_base: the reference flight's place %d does not exist", base);
    plac_copy_pos(out, static_cast<uint16_t>(mm_place(base) + PL_POS));
  }
}

}  // namespace

uint16_t pick_base(int16_t side, int16_t station, int16_t ref_side, uint16_t out) {
  // With a reference side, that side's flight count supplies the slot, but the flight placed still
  // belongs to side. With one flight on side 0, a call with side 1 and reference 0 places side 1's
  // flight 0, however many flights side 1 has.
  const int16_t counted = ref_side == -1 ? side : ref_side;
  const auto slot = static_cast<int16_t>(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * counted))) - 1);
  if (side < 0 || side >= MM_SIDES || counted < 0 || counted >= MM_SIDES || slot < 0 || slot >= MM_SLOTS)
    host_fatal("pick_base: side %d has no flight %d to place", side, slot);
  const uint16_t flight = mm_flight(side, slot);
  const auto squadron = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(flight + FS_SQUADRON)));
  const auto service = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(flight + FS_SERVICE)));
  const uint16_t day = ds_rd16(mm_header(MH_DAY));
  const uint8_t own_side = service_side(service);

  StackMark mark;
  const uint16_t centre = stk_alloc(MWP_BYTES);
  const uint16_t pos = stk_alloc(MWP_BYTES);
  int16_t ref_type = 0;
  Reach reach;
  if (ref_side != -1) {
    ref_type = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(mm_flight(ref_side, slot) + FS_TYPE)));
    reach = reach_of(ref_type);
    base_position(ref_side, centre);
  }

  int16_t object = 0;
  // A station from the caller takes precedence over the squadron's. The search runs only when the
  // caller gives -1 and the squadron is negative, as add_enemy_flight in patrols.cpp sets it.
  if (station != -1 || squadron >= 0) {
    const bool given = station != -1;
    if (!given) station = static_cast<int16_t>(squad_station(squadron, day));
    const uint16_t id_area = stk_alloc(4);
    object = station_get(station, id_area, static_cast<uint16_t>(id_area + 2));
    const auto area = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(id_area + 2)));
    const uint8_t carrier = station_is_carrier(station);
    ds_wr8(static_cast<uint16_t>(flight + FS_BASE_SHIP), carrier);
    // The file's base name depends both on where the station came from and on whether it is a
    // carrier.
    const uint16_t base = given ? (carrier ? LM_PB_STATION_CARRIER : LM_PB_STATION_LAND)
                                : (carrier ? LM_PB_SQUAD_CARRIER : LM_PB_SQUAD_LAND);
    load_area_file(base, area);
    if (wd_side_matches(object, day, own_side, 1)) wd_position(object, day, out, 1);
  } else {
    const auto area = static_cast<int16_t>(ds_rd8(mm_header(MH_AREA)));
    load_area_file(LM_PB_SEARCH_LAND, area);
    std::vector<int16_t> found;
    for (int16_t n = 0;; ++n) {
      const int16_t id = wd_find_for_service(day, service, n);
      if (id == -1) break;
      if (!wd_side_matches(id, day, own_side, 1)) continue;
      // Without a reference the kind filters the fields, and only 0 and 1 pass; with one, distance
      // from the reference base does instead.
      if (ref_side == -1) {
        const int16_t kind = wd_kind(id, day, 1, 1);
        if (kind != 0 && kind != 1) continue;
      } else {
        wd_position(id, day, pos, 1);
        if (!within(centre, pos, reach.wide)) continue;
      }
      found.push_back(id);
    }
    bool have = false;
    if (!found.empty()) {
      // All candidates are gathered first so that one random draw chooses evenly among them; an
      // empty list makes no draw.
      object = found[static_cast<size_t>(rng_below(static_cast<int16_t>(found.size())))];
      // With a reference, drawing object 0 counts as finding nothing and leads on to the carriers.
      have = ref_side == -1 || object != 0;
    }
    if (!have) {
      load_area_file(LM_PB_SEARCH_CARRIER, area);
      // No draw here: the first carrier that qualifies is taken. The scan ends at the first one of
      // another side, where the land scan skips such entries.
      for (int16_t n = 0;; ++n) {
        const int16_t id = wd_find_for_service(day, service, n);
        if (id == -1 || !wd_side_matches(id, day, own_side, 1)) break;
        if (id == 0) continue;
        if (ref_side != -1) {
          wd_position(id, day, pos, 1);
          if (!within(centre, pos, reach.wide)) continue;
        }
        object = id;
        have = true;
        // The search sets this byte only for a carrier. A field found above leaves it as it was,
        // so it must be 0 beforehand for the base to be recorded as land.
        ds_wr8(static_cast<uint16_t>(flight + FS_BASE_SHIP), 1);
        break;
      }
    }
    if (!have && ref_side != -1) {
      // An x of -1 tells the caller that nothing was in reach. The return comes before any
      // recording, so the flight's base and the mission's counts stay unchanged; mission_fswp
      // tests for this value and tries a ground target instead.
      ds_wr32(static_cast<uint16_t>(out + MWP_X), 0xFFFFFFFFu);
      return out;
    }
    // Without a result and without a reference the database stops on the
    // missing object.
    wd_position(have ? object : -1, day, out, 1);
  }

  if (ds_rd8(static_cast<uint16_t>(flight + FS_BASE_SHIP)) != 0)
    record_carrier(side, flight, object, day, out);
  else
    record_land(side, slot, ref_side, flight, object, day, out);

  // A base exactly at the plain radius keeps the loadout. The test also covers bases taken from a
  // station, which no radius has filtered.
  if (ref_side != -1 && int64_t{dist(plac_ds_far(centre), plac_ds_far(out))} > int64_t{reach.plain})
    ds_wr8(static_cast<uint16_t>(flight + FS_LOADOUT),
           static_cast<uint8_t>(ord_pick(ds_rd8(mm_header(MH_TYPE)), static_cast<int8_t>(ref_type), 1, side)));
  return out;
}
