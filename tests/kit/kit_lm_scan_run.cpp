/*
 * Runs the two ends of a generated mission. One part plants the writer's strings, runs it and
 * hands back the file it left; the other builds a synthetic game folder around a script and lets
 * the scenario scan loose on it. scan_run parses the script first, scan_world_write then makes
 * files only for the numbers that parse found, and the results are read back from the data
 * segment. The table pool setting is shared state that scan_world_write changes and scan_run
 * resets at the end.
 */
#include "kit/kit_lm_scan_run.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_area_files.h"
#include "kit/kit_bombs.h"
#include "kit/kit_chunk.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_script.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_types.h"
#include "kit/kit_world_files.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/scenario_scan.h"
#include "world/area_file.h"
#include "world/macros.h"
#include "world/shape_table.h"

namespace kit {

namespace {

// The type and pilot name lists: 39 aircraft names, ship names from
// class 80, 194 pilot names.
constexpr int LMSR_AIRCRAFT_NAMES = 39, LMSR_SHIP_NAMES = 115 - 80, LMSR_PILOT_NAMES = 194;

// Numbers run from 0 to n - 1, so "P" with 194 gives P0 to P193 and a code indexes its own name.
std::string lmsr_names(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
  return text_list(v);
}

}  // namespace

void plant_script_writer(LmGame& g) {
  plant_lm_string_modes(g);
  lm_plant_data_file(g, SW_PLAN_BASE_AT, SW_PLAN_EXT_AT, "FPLAN", "DAT", lm_string_table(sw_templates()));
  // The NUL is added by hand so that the terminator is among the planted bytes.
  g.put(SW_SCRIPT_NAME_AT, std::string(SW_SCRIPT_FILE) + '\0');
  g.put(SW_SCRIPT_MODE_AT, std::string("wb") + '\0');
  // Eight bytes: the quick-mission files' base name follows at 225Fh.
  for (uint16_t k = 0; k < 8; ++k) ds_wr8(static_cast<uint16_t>(SW_MODULE_BITS_AT + k), static_cast<uint8_t>(0x40 + k));
}

Bytes run_script_writer(const LmGame& g, uint16_t flag) {
  script_write(flag);
  return file_bytes(g.dir(), SW_SCRIPT_FILE);
}

// A script the reader refuses returns false before anything is planted or written.
bool scan_world_write(MissionGame& g, const Bytes& script, std::string* why) {
  const auto read = read_script(script, why);
  if (!read) return false;
  // A script without a section 0 leaves the header empty; area 0 then stands in.
  const int area = read->header.size() > MH_AREA ? read->header[MH_AREA] : 0;
  const std::string ar = "AR" + std::to_string(area);
  // Sets, so a type flown by several aircraft gets its files written once. Class 0 is there from
  // the start, so its ship files exist even when the script names no ship.
  std::set<int> types, classes = {0}, pilots;
  for (const SrAircraft& a : read->aircraft) {
    types.insert(a.type);
    pilots.insert(a.pilot);
  }
  for (const SrShip& s : read->ships) classes.insert(s.cls);

  // This setting outlasts the call; scan_run puts it back after the scan.
  scenario_table_pool_set(2);
  plant_section_sizes();
  g.shapes().put_table("BASE.SHP", shape_table(simple_shapes(3)), SHAPE_EMS_TAG);
  macros_alloc(31, 500);
  MacroGroup group;
  group.members.push_back({});
  g.write(ar + ".MAC", macro_file({group}));
  for (int i = 0; i < 4; ++i) g.write(std::string(WEATHER_NAMES[i]) + ".WTH", weather_file(static_cast<uint8_t>(16 * i)));
  g.write("PILOT0.TXT", lmsr_names("P", LMSR_PILOT_NAMES));
  // The name list above covers all 194 codes, but pilot files are made just for the codes the
  // script uses.
  for (int code : pilots) g.write("P" + std::to_string(code) + ".PLT", pilot_plt({}));
  g.write("ACN0.TXT", lmsr_names("A", LMSR_AIRCRAFT_NAMES));
  area_init();
  scenario_module_init();
  g.write(ar + ".SHP", chunk_file({chunk_leaf(SHAPE_EMS_TAG, shape_table(simple_shapes(4))),
                                  chunk_leaf(MISC_TAG, misc_type_chunk({{1, 0}, {2, 1}})),
                                  chunk_leaf(GID_PATH, gid_body({GidShape{.half_x = 4, .half_y = 4}}))}));
  WorldFile w;
  // The 2 and the 1 match the two objects and the one group filled in below; change them together.
  w.counts = world_counts(2, 1, 0);
  w.objects[0] = std::vector<WorldObject>{{.id = 0, .pos = {-1000, 0, 0}}, {.id = 1, .pos = {3000, 500, 0}}};
  w.groups = std::vector<WorldGroup>{{.id = 0x8000, .pos = {100, -200, 0}}};
  g.write(ar + ".WLD", world_file(w));
  g.write(ar + ".DTL", detail_file({{.cls = 2, .threshold = 10}}));
  g.write(area_target_name(ar), target_area_file(1, target_lists_body({})));
  g.write(ar + ".DAT", misc_data_file("Isle", {{.id = 3}, {.id = 4}}));
  std::vector<std::array<uint8_t, 26>> areas(20);
  g.write("ATTACK.DAT", attack_file(areas, {}));
  g.write("SHN0.TXT", lmsr_names("S", LMSR_SHIP_NAMES));
  g.write("FORMS.DAT", formation_file(0, 0));
  const int32_t bands[9] = {0, 5000, 20000, 30000, 40000, 50000, 60000, 70000, 80000};
  // Nine ascending 32-bit values, four bytes apart: the first lies at 1442h, the last at 1462h.
  for (uint16_t i = 0; i < 9; ++i) ds_wr32(static_cast<uint16_t>(0x1442 + 4 * i), static_cast<uint32_t>(bands[i]));
  plant_bullets(g.f(), 4);
  const std::array<int16_t, 9> drag = {100, 100, 100, 100, 100, 100, 100, 100, 100};
  for (int t : types) {
    const std::string a = "A" + std::to_string(t);
    // t came from a byte of the script, so the narrowing loses nothing. The same number goes into
    // the file names and into several of the files' contents.
    const auto u = static_cast<uint8_t>(t);
    g.write(a + ".DAT", aircraft_dat());
    g.write(a + ".FMD", fmd_file(300, drag));
    g.write(a + ".GL", gun_list_file(0x0800, {{.rounds = 5}}));
    g.write(a + ".DMG", plane_damage_file(0x0101, u, 0, 0, 0, {{u, 0, 0}}));
    g.write(a + ".BXL", box_list_file(u, {1, 2, 3, 4}, {{u}}));
    g.shapes().put_table(a + ".SHP", shape_table(simple_shapes(2)), SHAPE_EMS_TAG);
  }
  for (int t : classes) {
    const std::string s = "S" + std::to_string(t);
    const auto u = static_cast<uint8_t>(t);
    g.write(s + ".DAT", ship_dat({{u, 2, 3}}));
    g.write(s + ".GL", ship_gun_list_file(0, {{.kind = 7, .type = 0}}));
    g.write(s + ".DMG", ship_damage_file(0x0201, u, {{u, 0, 0}}));
    g.write(s + ".BXL", box_list_file(u, {0, 0, 0, 0}, {}));
    g.shapes().put_table(s + ".SHP", shape_table(simple_shapes(5)), SHAPE_EMS_TAG);
  }
  return true;
}

// A script the kit cannot read gives a ScanRun with only the fatal text set: the counts stay 0 and
// the rank -1, and no game is started.
ScanRun scan_run(const Bytes& script) {
  ScanRun out;
  std::string why;
  const auto read = read_script(script, &why);
  if (!read) {
    out.fatal = "the kit cannot read the script: " + why;
    return out;
  }
  MissionGame g;
  // The result can be ignored, as the same reader has already accepted these same bytes.
  scan_world_write(g, script, &why);
  const far_ptr p = g.put_far(script);
  // The length is passed in 16 bits, so a script must stay under 65536 bytes. The counts below are
  // read even after a stop and then show whatever the scan had stored by that point.
  const Stop stop = g.run([&] { scenario_scan(p, static_cast<uint16_t>(script.size())); });
  out.fatal = stop.fatal;
  out.planes = ds_rd16(KV_PLANE_COUNT);
  out.groups = ds_rd16(KV_FLIGHT_COUNT);
  out.ship_groups = ds_rd16(KV_SHIP_GROUP_COUNT);
  out.places = ds_rd16(KV_PLACE_COUNT);
  out.waypoints = ds_rd16(KV_WAYPOINT_COUNT);
  out.type_slots = ds_rd16(KV_TYPE_SLOTS_USED);
  out.type3 = ds_rd16(KV_TYPE3_COUNT);
  bool has_player = false;
  // Pilot code 44 marks the player's aircraft. Without one player_rec7 is not called and the rank
  // keeps its -1.
  for (const SrAircraft& a : read->aircraft) has_player = has_player || a.pilot == 44;
  if (has_player) out.player_rank = player_rec7();
  // The block holds one word per pilot code, so code 44 is looked up at block + 88; a nonzero word
  // counts as loaded. A zero block means there is no table to look in, and the list stays empty.
  const uint16_t block = ds_rd16(KV_PILOT_BLOCK);
  if (block != 0)
    for (int code = 0; code < LMSR_PILOT_NAMES; ++code)
      if (ds_rd16(static_cast<uint16_t>(block + 2 * code)) != 0) out.pilot_codes.push_back(code);
  // The early return above comes before the pool is changed, so this is the one place that has to
  // reset it.
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);
  return out;
}

}  // namespace kit
