// The mission scan, its undoing and the simulation's start-up set-up.
#include "sim/scenario_scan.h"

#include <array>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/res_name.h"
#include "dos/res_set.h"
#include "dos/rtl_conv.h"
#include "sim/attack_data.h"
#include "sim/bxl.h"
#include "sim/cockpit_calls.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/guns_load.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/scan_walk.h"
#include "sim/script_check.h"
#include "sim/script_reader.h"
#include "sim/type_data.h"
#include "sim/type_lookups.h"
#include "sim/weather.h"
#include "world/area_file.h"
#include "world/ground.h"
#include "world/macros.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"
#include "world/shape_table.h"

using namespace fields;

namespace {

// Starts at the sentinel, so a scan or module init that runs before scenario_table_pool_set ends
// in host_fatal instead of loading tables into an unset pool.
int16_t g_table_pool = SCAN_POOL_NOT_PORTED;


int16_t table_pool(const char* who) {
  if (g_table_pool == SCAN_POOL_NOT_PORTED) host_fatal("%s: the EMS pool of the shape tables is not ported", who);
  return g_table_pool;
}

// Must not return: load_type_tables goes straight on to number the shapes of the slot, which needs
// a loaded table there. The line value only goes into the message.
[[noreturn]] void table_missing(const char* who, uint16_t line, uint16_t path) {
  host_fatal("%s: assertion at line %u for %s (the module name is not ported)", who, line, dos_path_copy(path).c_str());
}

// Shapes of the table in slot i.
int16_t ss_slot_count(int16_t i) { return static_cast<int16_t>(ds_rd16(at(ts_slot(i), TSLOT_COUNT))); }

// The far name of type t in the names index.
far_ptr type_name(uint16_t index_var, int16_t t) { return ds_rd32(at(ds_rd16(index_var), 4u * static_cast<uint16_t>(t))); }

// Loads the shape table of every used type of the table (n words, from
// `from`) into the next slots; each used word becomes the type's first
// shape id. Returns the next free slot.
int16_t load_type_tables(uint16_t used, uint16_t names, int16_t from, int16_t n, int16_t slot, int16_t& next_id,
                         uint16_t line, int16_t pool) {
  for (int16_t t = from; t < n; ++t) {
    const uint16_t w = at(used, 2u * static_cast<uint16_t>(t));
    // A zero word means the type is unused; it takes no slot and no shape ids, so the used types
    // end up packed in consecutive slots.
    if (ds_rd16(w) == 0) continue;
    const far_ptr name = type_name(names, t);
    if (name == 0) host_fatal("scenario_scan: type %d is used but has no name", t);
    const uint16_t path = res_name(far_to_near_str(name), KV_KIND_SHAPES);
    if (ts_load_table_h(slot, path, pool) == 0) table_missing("scenario_scan", line, path);
    // The use mark is overwritten here with the first shape id, and the slot's shape count can
    // only be read once its table is loaded. With next_id 100 and a table of 12 shapes, the word
    // becomes 100 and the next used type starts at 112.
    ds_wr16(w, static_cast<uint16_t>(next_id));
    next_id = static_cast<int16_t>(next_id + ss_slot_count(slot));
    ++slot;
  }
  return slot;
}

// The player's type name at 3FF0h, cut to the name buffer's size.
void copy_player_name(int16_t player) {
  // Emptied first, so that a negative player type or a missing name leaves an empty string and not
  // the previous mission's name.
  ds_wr8(KV_PLAYER_TYPE_NAME, 0);
  if (player < 0) return;
  const far_ptr name = type_name(KV_AIRCRAFT_NAMES, player);
  if (name == 0) return;
  for (uint16_t i = 0; i < RES_SET_NAME_BYTES; ++i) {
    // The last byte of the buffer is forced to 0, so a longer name is cut but stays terminated: a
    // 9-byte buffer would keep at most 8 characters.
    const uint8_t c = i + 1 < RES_SET_NAME_BYTES ? far_rd8(make_far(far_seg(name), at(far_off(name), i))) : 0;
    ds_wr8(at(KV_PLAYER_TYPE_NAME, i), c);
    if (c == 0) break;
  }
}

}  // namespace

static_assert(KV_PLAYER_TYPE_NAME_AT == KV_PLAYER_TYPE_NAME);

void scenario_table_pool_set(int16_t pool) { g_table_pool = pool; }

// Copies the script out and checks it whole before any scan result is changed, then lets scan_walk
// count and mark, and loads by those marks. The order of the steps matters: names, counts and
// shape ids made by one step are read by later ones.
void scenario_scan(far_ptr script, uint16_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = lin_rd8(far_lin(script) + i);
  std::array<uint16_t, 10> sizes{};
  for (uint16_t t = 0; t < sizes.size(); ++t) sizes[t] = ds_rd16(at(KV_SECTION_SIZES, 2u * t));
  if (const std::string fault = script_fault(bytes, sizes); !fault.empty()) host_fatal("scenario_scan: %s", fault.c_str());
  const int16_t pool = table_pool("scenario_scan");

  // The three stack blocks below are released together by restoring dg_sp at the end. They must
  // stay held until then, since pilots_load reads the flags and area_load reads the places long
  // after the walk.
  const uint16_t saved = dg_sp;
  const uint16_t flags = stk_alloc(PILOT_FLAG_BYTES);
  const uint16_t places = stk_alloc(PLACE_POINT_BYTES * 10u);
  const uint16_t buf = stk_alloc(90);
  for (uint16_t i = 0; i < PILOT_FLAG_BYTES; ++i) ds_wr8(at(flags, i), 0);
  // Has to come before scan_walk, or it would wipe the counts that the walk leaves for the steps
  // below.
  scan_results_clear();
  int16_t distinct = 0;
  const int16_t player = scan_walk(script, length, flags, places, buf, &distinct);
  auto hdr = [](uint16_t off) { return ds_rd8(at(KV_MISSION_HEADER, off)); };

  // 1. Slots and counts.
  model_slots_assign(KV_AIRCRAFT_SHAPES, KV_SHIP_SHAPES);
  ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(ds_rd16(KV_SHIP_COUNT) + ds_rd16(KV_PLANE_COUNT)));
  // One past the last type slot: 5 distinct types give 7, for slots 2 to 6. scenario_unload counts
  // down from this value.
  ds_wr16(KV_TYPE_SLOTS_USED, static_cast<uint16_t>(SLOT_FIRST_TYPE + distinct));
  ds_wr8(KV_OVERCAST, hdr(HDR_WEATHER) == 3 ? 1 : 0);
  ds_wr8(KV_WEATHER_INDEX, hdr(HDR_WEATHER));
  // 2. Weather.
  weather_records_load(hdr(HDR_WEATHER));
  ds_wr8(KV_MISSION_MODE, hdr(HDR_MODE) == 1 ? 1 : 0);
  // 3. Pilots.
  const uint8_t mask = hdr(HDR_MODULES);
  pilots_load(flags, mask);
  // 4. Area number and name.
  uint8_t area = hdr(HDR_AREA);
  // 0xFFFF is -1, no override. An override is also written back to the header, so that later
  // readers of the header see the same area as the loaders here.
  if (ds_rd16(KV_AREA_OVERRIDE) != 0xFFFF) {
    area = static_cast<uint8_t>(ds_rd16(KV_AREA_OVERRIDE));
    ds_wr8(at(KV_MISSION_HEADER, HDR_AREA), area);
  }
  // Only the part from the number on is rewritten; the characters before it stay. Every area
  // resource name in step 7 is built from this string, so it must be finished first.
  rtl_itoa(area, at(KV_AREA_NAME, AREA_NAME_NUMBER_AT), 10);
  // 5. Aircraft type names.
  ds_wr16(KV_AIRCRAFT_NAMES, res_load_set(KV_AIRCRAFT_NAME_SET, mask, AIRCRAFT_TYPES, AIRCRAFT_SET_VARIANT));
  // 6. Cockpit and landing-signal officer.
  cockpit_calls().cockpit_load(player < 0 ? 0 : type_name(KV_AIRCRAFT_NAMES, player));
  cockpit_calls().lso_load();
  // 7. The area.
  const uint16_t area_shapes = res_name(KV_AREA_NAME, KV_KIND_SHAPES);
  if (ts_load_table_h(SLOT_AREA, area_shapes, pool) == 0)
    host_fatal("scenario_scan: the area's shape table %s is missing (the module name and line are not ported)",
               dos_path_copy(area_shapes).c_str());
  macros_load(res_name(KV_AREA_NAME, KV_KIND_MACROS));
  area_load(KV_AREA_NAME, places, KV_PLACE_ITEMS, static_cast<int16_t>(ds_rd16(KV_PLACE_COUNT)));
  g_attack_area_load(area);
  gid_load(res_name(KV_AREA_NAME, KV_KIND_SHAPES));
  misctbl_load(KV_AREA_NAME);
  // 8. Effect shapes, per-object tables.
  ds_wr16(KV_EFFECT_SHAPES_END, static_cast<uint16_t>(effect_frames_sum(0, 0)));
  // Ship groups count as objects beside ships and planes: 2 groups, 6 ships and 10 planes give 18,
  // while KV_OBJECT_COUNT holds 16.
  const auto objects = static_cast<uint16_t>(ds_rd16(KV_SHIP_GROUP_COUNT) + ds_rd16(KV_OBJECT_COUNT));
  damage_tables_alloc(objects);
  gunlists_alloc(objects);
  bxl_table(objects);
  // Passed by reference through both load_type_tables calls, so ship shape ids continue where the
  // aircraft ids end.
  int16_t next_id = effect_frames_sum(0, 1);
  // 9. Aircraft types.
  aircraft_load_all(KV_AIRCRAFT_SHAPES);
  // Needs the aircraft name set, which is freed after the aircraft shape tables are loaded.
  copy_player_name(player);
  ds_wr16(KV_FIRST_AIRCRAFT_SLOT, static_cast<uint16_t>(SLOT_FIRST_TYPE));
  // 10. Their shape tables.
  int16_t slot = load_type_tables(KV_AIRCRAFT_SHAPES, KV_AIRCRAFT_NAMES, 0, AIRCRAFT_TYPES, SLOT_FIRST_TYPE, next_id,
                                  SCAN_LINE_AIRCRAFT_TABLE, pool);
  res_free(ds_rd16(KV_AIRCRAFT_NAMES));
  // Three aircraft types take slots 2 to 4, so the last is 4 and ships start at 5. With none, the
  // last is 1, below the first, which marks an empty range.
  ds_wr16(KV_LAST_AIRCRAFT_SLOT, static_cast<uint16_t>(slot - 1));
  ds_wr16(KV_FIRST_SHIP_SLOT, static_cast<uint16_t>(slot));
  // 11. Ship types; type 0 (the groups' leads) has no table.
  ds_wr16(KV_SHIP_NAMES, res_load_set(KV_SHIP_NAME_SET, mask, SHIP_TYPES, SHIP_SET_VARIANT));
  ship_load_all(KV_SHIP_SHAPES);
  slot = load_type_tables(KV_SHIP_SHAPES, KV_SHIP_NAMES, 1, SHIP_TYPES, slot, next_id, SCAN_LINE_SHIP_TABLE, pool);
  res_free(ds_rd16(KV_SHIP_NAMES));
  ds_wr16(KV_LAST_SHIP_SLOT, static_cast<uint16_t>(slot - 1));
  // 12. Directory and attribute cache.
  shape_cache_build();
  // Built after the shape cache; scenario_unload frees the two in the opposite order.
  shape_attr_build();
  dg_sp = saved;
}

// Must run before the next scan, which overwrites the slot count that the loop reads. The base
// table in slot 1 is left loaded, because scenario_module_init loads it once for all missions.
void scenario_unload() {
  shape_attr_free();
  shape_cache_free();
  area_free2();
  for (auto s = static_cast<int16_t>(ds_rd16(KV_TYPE_SLOTS_USED) - 1); s >= SLOT_FIRST_TYPE; --s) ts_free_table(s);
  ts_free_table(SLOT_AREA);
  misctbl_free();
  ship_free_all();
  cockpit_calls().cockpit_unload();
  aircraft_free_all();
  pilots_free();
  cockpit_calls().lso_free();
}

// ts_init sets up the slots, so it comes before the base table is loaded into one of them.
void scenario_module_init() {
  const int16_t pool = table_pool("scenario_module_init");
  ts_init(TS_SLOTS, TS_SPRITE_SLOTS);
  const uint16_t path = res_name(KV_BASE_SHAPES_NAME, KV_KIND_SHAPES);
  if (ts_load_table_h(SLOT_BASE, path, pool) == 0) table_missing("scenario_module_init", SCAN_LINE_BASE_TABLE, path);
  for (uint16_t i = 0; i < SHIP_LEAD_TEMPLATE_SIZE; ++i) ds_wr8(at(KV_SHIP_LEAD_TEMPLATE, i), 0);
  // Set after the clearing loop, which would otherwise zero it: bytes 4 and 5 become 0xFF and the
  // rest of the template stays 0.
  ds_wr16(at(KV_SHIP_LEAD_TEMPLATE, SHIP_LEAD_TEMPLATE_WORD), 0xFFFF);
  ds_wr16(KV_VELOCITY_FACTOR1, static_cast<uint16_t>(VELOCITY_FACTOR1));
  ds_wr16(KV_VELOCITY_FACTOR2, static_cast<uint16_t>(VELOCITY_FACTOR2));
}

// The stored word is read as signed, so 0xFFFF comes back as -1.
int16_t player_rec7() { return static_cast<int16_t>(ds_rd16(KV_PLAYER_RANK)); }
