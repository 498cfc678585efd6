// Adding flights to the generated mission: class and aircraft type by
// squadron or by the area's mission information and wing table, the
// per-mission-type quota of new aircraft types, an ace, the pilots'
// skills, formation and loadout.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/dated_list.h"
#include "campaign/flight_types.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_gen.h"
#include "core/host/host.h"
#include "core/mem.h"

namespace {

constexpr int QUOTA_COLUMNS = 6;
constexpr int QUOTA_ENEMY_COLUMNS = 3;  // columns 3-5: the enemy's flights
constexpr int SKILL_COLUMNS = 4;
constexpr int16_t ACE_DRAW = 100;
constexpr int16_t ACE_CHANCE_PER_PLANE = 100, ACE_CHANCE_DIVISOR = 6;
// A weighted draw gives 1-99: a first weight of 99 or more always picks 0.
constexpr int16_t WEIGHT_ALWAYS_FIRST = 99;

uint16_t at(uint16_t base, int i) { return static_cast<uint16_t>(base + i); }

uint16_t quota_at(uint8_t type, int column) {
  return static_cast<uint16_t>(LM_TYPE_QUOTA + 2 * (type * QUOTA_COLUMNS + column));
}

// The wing-table entry of the area, -1 when none.
int16_t wing_entry(uint8_t area) {
  const int16_t n = wf_count();
  for (int16_t i = 0; i < n; ++i)
    if (wf_area(i) == area) return i;
  return -1;
}

// The quick-mode redraw of a land role that came out 0 ends only when the
// area's land-role weights in force can give another class: a first weight
// of 99 or more never can, and the data are refused before the loop.
void check_land_roles_can_end(int16_t rec, int8_t service, uint16_t day, uint8_t area) {
  const far_ptr list = far_add(table_rec(ds_rd16(LM_MISSINF_HANDLE), rec), MI_LAND_ROLES);
  int16_t found = 0;
  const far_ptr e = keyed_lookup(list, static_cast<uint16_t>(MI_ROLE_BYTES - 1), static_cast<uint8_t>(service), day,
                                 ds_rd16(LM_MISSINF_END_DAY), found);
  if (e == 0) return;
  if (static_cast<int16_t>(far_rd16(far_add(e, 2))) >= WEIGHT_ALWAYS_FIRST)
    host_fatal("add_flight: the land roles of area %u for service %d give only class 0; the quick mission's redraw "
               "would never end",
               area, service);
}

// Steps 2 of add_flight without a squadron: the class of the role, and the
// target kind the class is for.
uint8_t role_class(uint16_t slot, int8_t service, int16_t role, uint8_t type, uint8_t area, uint16_t day) {
  bool fighters = role == 0;
  if (role == 2) fighters = rng_pick_weighted(LM_ROLE_WEIGHTS, 2) == 0;
  if (fighters) return 0;
  const int16_t rec = missinf_find(area);
  const auto key = static_cast<uint8_t>(service);
  const int16_t kind = mi_target_kind(rec, key, day);
  int16_t c = 0;
  if (type == MT_GROUND || kind == 1) {
    ds_wr8(at(slot, FS_TARGET_KIND), TK_PLACE);
    c = mi_role_land(rec, key, day);
  } else if (type != MT_ANTI_SHIP && kind != 0) {
    return 255;
  } else {
    ds_wr8(at(slot, FS_TARGET_KIND), TK_SHIP_GROUP);
    c = mi_role_ships(rec, key, day);
  }
  if (ds_rd8(mm_header(MH_MODE)) == MODE_QUICK && c == 0) {
    check_land_roles_can_end(rec, service, day, area);
    while (c == 0) c = mi_role_land(rec, key, day);
  }
  return static_cast<uint8_t>(c);
}

// Step 3: the quota of new aircraft types of the mission type.
int16_t apply_quota(int16_t a, uint8_t c, int8_t service, int16_t side, int16_t role, uint8_t type) {
  int column = role;
  if (side == 1 || (side == 2 && type == MT_INTERCEPT)) column += QUOTA_ENEMY_COLUMNS;
  const uint16_t q_at = quota_at(type, column);
  const uint16_t q = ds_rd16(q_at);
  const int recorded = ds_rd8(LM_USED_TYPE_COUNT);
  // The list holds seven types; a count beyond it is never written.
  const int listed = std::min(recorded, MM_USED_TYPES_MAX);
  if (q != 0 || listed >= MM_USED_TYPES_MAX) {
    for (int i = 0; i < listed; ++i)
      if (ac_selfid(ds_rd8(at(LM_USED_TYPES, i))) == a) return a;
    // A type beyond the seventh flies unrecorded, and a spent quota stays
    // spent rather than wrapping.
    if (q != 0) ds_wr16(q_at, static_cast<uint16_t>(q - 1));
    if (listed < MM_USED_TYPES_MAX) {
      ds_wr8(at(LM_USED_TYPES, listed), static_cast<uint8_t>(a));
      ds_wr8(LM_USED_TYPE_COUNT, static_cast<uint8_t>(listed + 1));
    }
    return a;
  }
  for (int i = 0; i < listed; ++i) {
    const uint8_t t = ds_rd8(at(LM_USED_TYPES, i));
    if (ac_has_service(t, service) != 0 && ac_class(t) == c) return t;
  }
  return -1;
}

// Step 6: the ace candidates of the flight, those another candidate links
// to left out.
std::vector<int16_t> ace_candidates(int16_t squadron, int8_t service, int16_t a, uint8_t area, uint16_t day) {
  std::vector<int16_t> all;
  const int16_t n = ace_count();
  for (int16_t id = 0; id < n; ++id) {
    if (ace_valid(id) == 0) continue;
    if (squadron >= 0) {
      if (ace_squadron(id, day) == squadron) all.push_back(id);
      continue;
    }
    if (static_cast<int8_t>(ace_service(id)) != service) continue;
    const int16_t status = ace_status(id, day);
    if (status == AP_WITH_SQUADRON) {
      const int16_t sq = ace_squadron(id, day);
      if (squad_status(sq, day) == 0 && static_cast<int16_t>(squad_aircraft(sq, day)) == a &&
          station_in_area(static_cast<int16_t>(squad_station(sq, day)), area) != 0)
        all.push_back(id);
    } else if (status == AP_AT_STATION) {
      if (ace_posting_aircraft(id, day) == a && station_in_area(ace_posting_station(id, day), area) != 0)
        all.push_back(id);
    }
  }
  std::vector<int16_t> kept;
  for (const int16_t x : all) {
    const bool linked = std::any_of(all.begin(), all.end(), [x](int16_t y) { return y != x && ace_link(y) == x; });
    if (!linked) kept.push_back(x);
  }
  return kept;
}

}  // namespace

void add_flight(int8_t service, int16_t side, int16_t role) {
  const auto j = static_cast<int16_t>(ds_rd16(at(LM_FLIGHT_COUNTS, 2 * side)));
  // Four slots a side: a fifth flight would overwrite the next side's.
  if (j < 0 || j >= MM_SLOTS) host_fatal("add_flight: side %d has no free flight slot", side);
  const uint16_t slot = mm_flight(side, j);
  ds_wr8(at(slot, FS_SERVICE), static_cast<uint8_t>(service));
  const uint8_t type = ds_rd8(mm_header(MH_TYPE));
  const uint8_t area = ds_rd8(mm_header(MH_AREA));
  const uint16_t day = ds_rd16(mm_header(MH_DAY));
  const auto squadron = static_cast<int16_t>(ds_rd16(at(slot, FS_SQUADRON)));

  uint8_t c = 0;
  int16_t a = 0, wing = -1;
  if (squadron >= 0) {
    a = static_cast<int16_t>(squad_aircraft(squadron, day));
    c = ac_class(a);
  } else {
    c = role_class(slot, service, role, type, area, day);
    wing = wing_entry(area);
    a = wf_aircraft(wing, static_cast<uint8_t>(service), static_cast<int8_t>(c), day);
  }
  a = apply_quota(a, c, service, side, role, type);

  ds_wr8(at(slot, FS_CLASS), c);
  ds_wr16(at(slot, FS_TYPE), static_cast<uint16_t>(a));
  const uint8_t planes = flight_planes(service, c, day);
  // A flight has four skill bytes and four ace words.
  if (planes > MM_PLANES)
    host_fatal("add_flight: the flight table gives %u planes for service %d, class %u; a flight holds 4", planes,
               service, c);
  ds_wr16(at(slot, FS_PLANES), planes);
  const uint8_t quality = squadron >= 0 ? squad_quality(squadron) : wf_quality(wing, static_cast<uint8_t>(service), day);

  bool ace = false;
  if (c == 0 && ace_count() > 0) {
    const std::vector<int16_t> cands = ace_candidates(squadron, service, a, area, day);
    if (!cands.empty()) {
      const int16_t r = rng_below(ACE_DRAW);
      const int k = std::min<int>(planes, static_cast<int>(cands.size()));
      if (k > 0 && r <= planes * ACE_CHANCE_PER_PLANE / ACE_CHANCE_DIVISOR) {
        const uint16_t taken = ds_rd16(LM_ACE_TAKEN);
        for (int i = 0; i < k && !ace; ++i) {
          const int16_t id = cands[static_cast<size_t>(i)];
          if (ds_rd8(at(taken, id)) != 0) continue;
          ds_wr16(at(slot, FS_ACES), static_cast<uint16_t>(id));
          ds_wr8(at(taken, id), 1);
          ace = true;
        }
      }
    }
  }
  if (ace) ds_wr8(at(slot, FS_SKILLS), SKILL_ACE);
  const auto skill_row = static_cast<uint16_t>(LM_SKILL_WEIGHTS + quality * 2 * SKILL_COLUMNS);
  for (int i = ace ? 1 : 0; i < planes; ++i)
    ds_wr8(at(slot, FS_SKILLS + i), static_cast<uint8_t>(rng_pick_weighted(skill_row, SKILL_COLUMNS)));

  ds_wr8(at(slot, FS_FORMATION), flight_formation(service, c, day));
  ds_wr8(at(slot, FS_LOADOUT), static_cast<uint8_t>(ord_pick(type, static_cast<int8_t>(a), 0, side)));
  ds_wr8(at(slot, FS_ALT_LEVEL), side == 0 && j == 0 ? 0 : 3);
  ds_wr8(at(slot, FS_ORDERS), 1);
  ds_wr16(at(LM_FLIGHT_COUNTS, 2 * side), static_cast<uint16_t>(j + 1));
}

void add_escort_flights(int8_t service, int16_t side, int16_t role) {
  const int16_t n = rng_pick_weighted(LM_ESCORT_WEIGHTS, 3);
  for (int16_t i = 0; i < n; ++i) {
    const auto j = static_cast<int16_t>(ds_rd16(at(LM_FLIGHT_COUNTS, 2 * side)));
    if (j >= 0 && j < MM_SLOTS) ds_wr16(at(mm_flight(side, j), FS_SQUADRON), 0xFFFF);
    add_flight(service, side, role);
  }
}
