/*
 * Sets up a synthetic flight program in which the scenario builder can run, with its outside calls
 * replaced by fakes that mostly log and give simple answers. The BuildGame constructor plants the
 * type, pilot and formation tables; prepare checks a script, stores it in far memory and runs the
 * scan walk; build does that and then runs the builder, after which the index accessors read the
 * results from the data segment. A separate quicksort model repeats a fixed sequence of swaps,
 * which settles where equal elements end up.
 */
#include "kit/kit_world_build.h"

#include <stdexcept>
#include <utility>

#include "core/layout.h"
#include "dos/far_heap.h"
#include "kit/kit_brains.h"
#include "kit/kit_fmd.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_shape_table_file.h"
#include "sim/brain_class.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/scan_walk.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/script_check.h"
#include "sim/script_reader.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

// Places of the flight program's data that the kit plants (written from
// the data layout, not taken from the code under test).
constexpr uint16_t PRIORITY_AT = 0x0815, MEMBER_LISTS_AT = 0x080F, WEIGHTS_AT = 0x0819, PATCH_PTR_AT = 0x3716;
// A linear address, written with lin_wr32, unlike the data segment offsets around it.
constexpr uint32_t ALT_CLASS_AT = 0x3A1ED;
constexpr uint16_t SHIP_LIST_VAR = 0x4759, PLANE_LIST_VAR = 0x475B, ITEMS_FAR_AT = 0x5142, FORM_SHIPS_AT = 0x12A4;
constexpr uint16_t SIDE_TABLE_AT = 0x00C0, PILOT_INDEX_AT = 0x55CE;
constexpr uint16_t ITEM_COUNTS_AT = 0x44FA, AIRCRAFT_RECS_AT = 0x55D2, OBJECT_COUNT_AT = 0x4778;
constexpr uint16_t FIRST_STATES[5] = {0x03F4, 0x0408, 0x041C, 0x0430, 0x0458};
// The fakes' result places (the real routines' own places).
constexpr uint16_t FORM_OFFSET_AT = 0x4020, WP_BUFFER_AT = 0x5BEA, HOME_BUFFER_AT = 0x5BF6;

far_ptr world_far_block(const std::vector<uint8_t>& bytes) {
  // The extra byte gives an empty vector a block of its own too.
  const far_ptr p = dos_alloc(static_cast<uint32_t>(bytes.size() + 1), 0, 0);
  if (p == 0) throw std::runtime_error("kit: no DOS memory for a far block");
  for (size_t i = 0; i < bytes.size(); ++i) lin_wr8(static_cast<uint32_t>(far_lin(p) + i), bytes[i]);
  return p;
}

// The fakes are plain functions and reach the living BuildFakes through this pointer, so only one
// may exist at a time, and the fakes that use it must not run without one.
BuildFakes* g_world_fakes = nullptr;

void wr_lvec(uint16_t at, int32_t x, int32_t y, int32_t z) {
  ds_wr32(at, static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(at + 4), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(at + 8), static_cast<uint32_t>(z));
}
int32_t rd_i32(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }

void park(const char* what, uint16_t p, int16_t i) {
  g_world_fakes->log.push_back(ev(what, p, static_cast<uint16_t>(i)));
  // Two near pointers are followed, plane to flight and flight to base; both must be set before
  // parking.
  const uint16_t base = ds_rd16(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(p + OBJ_FLIGHT)) + FLT_BASE));
  // Each index gets its own spot relative to the base: i = 0 lies 1000 away in the first
  // coordinate, i = 2 lies 3000 away. The second is always 2000 on and the third 0.
  wr_lvec(static_cast<uint16_t>(p + OBJ_POS), rd_i32(static_cast<uint16_t>(base + 4)) + 1000 * (i + 1),
          rd_i32(static_cast<uint16_t>(base + 8)) + 2000, 0);
}
void fake_park_cv(uint16_t p, int16_t i) { park("park_cv", p, i); }
void fake_park_field(uint16_t p, int16_t i) { park("park_field", p, i); }
// Linear in the slot, so a test can work the answer out: slot 2 gives (200, -100, 20). The type is
// ignored, and each call overwrites the former answer.
uint16_t fake_form(uint16_t, int16_t slot) {
  ds_wr16(FORM_OFFSET_AT, static_cast<uint16_t>(100 * slot));
  ds_wr16(FORM_OFFSET_AT + 2, static_cast<uint16_t>(-50 * slot));
  ds_wr16(FORM_OFFSET_AT + 4, static_cast<uint16_t>(10 * slot));
  return FORM_OFFSET_AT;
}
int16_t fake_torp(int16_t) { return g_world_fakes->torpedo_weight; }
uint16_t fake_wp_pos(uint16_t rec) {
  g_world_fakes->log.push_back(ev("wp_pos", rec));
  // Kind 0 carries its own position at +2, so the record itself is the answer. Other kinds get (7,
  // 7, altitude), the altitude coming from +4 of the record.
  if (ds_rd8(rec) == 0) return static_cast<uint16_t>(rec + 2);
  wr_lvec(WP_BUFFER_AT, 7, 7, rd_i32(static_cast<uint16_t>(rec + 4)));
  return WP_BUFFER_AT;
}
uint16_t fake_home(uint16_t f) {
  g_world_fakes->log.push_back(ev("home", f));
  // This buffer starts 12 bytes after the waypoint one (5BEAh + 0Ch = 5BF6h), so a home and a
  // waypoint position can be held together.
  wr_lvec(HOME_BUFFER_AT, g_world_fakes->home[0], g_world_fakes->home[1], g_world_fakes->home[2]);
  return HOME_BUFFER_AT;
}
void fake_launch(uint16_t f, uint16_t pos) { g_world_fakes->log.push_back(ev("launch", f, pos)); }
void fake_ship_init(uint16_t s) { g_world_fakes->log.push_back(ev("ship_init", s)); }

}  // namespace

void plant_build_data(SynthFlight& f, const BuildData& d) {
  for (uint16_t k = 0; k < d.priority.size(); ++k) ds_wr8(static_cast<uint16_t>(PRIORITY_AT + k), d.priority[k]);
  // Entry 0 names no list; entries 1 and 2 hold the addresses of the ship and plane list
  // variables, not of the lists, so the lists themselves can be set later.
  ds_wr16(MEMBER_LISTS_AT, 0);
  ds_wr16(MEMBER_LISTS_AT + 2, SHIP_LIST_VAR);
  ds_wr16(MEMBER_LISTS_AT + 4, PLANE_LIST_VAR);
  for (uint16_t k = 0; k < d.store_weights.size(); ++k)
    ds_wr16(static_cast<uint16_t>(WEIGHTS_AT + 2 * k), static_cast<uint16_t>(d.store_weights[k]));
  std::vector<uint8_t> ref(6, 0);
  for (size_t k = 0; k < 3; ++k) put16(ref, 2 * k, d.patch_ref[k]);
  ds_wr16(PATCH_PTR_AT, f.plant(ref));
  // Entries are 8 bytes apart, and only the first 4 bytes of each are written.
  for (uint32_t n = 0; n < d.alt_classes.size(); ++n)
    lin_wr32(ALT_CLASS_AT + 8 * n, static_cast<uint32_t>(d.alt_classes[n]));
}

BuildFakes::BuildFakes() {
  g_world_fakes = this;
  // A reference to the live table: the assignments take effect at once, and fields not named here
  // keep their values.
  scenario_outside& c = scenario_calls();
  c.park_on_carrier = fake_park_cv;
  c.park_on_airfield = fake_park_field;
  c.formation_offset_of = fake_form;
  c.torp_speed_limit = fake_torp;
  c.waypoint_pos = fake_wp_pos;
  c.flight_home = fake_home;
  c.launch_intercept = fake_launch;
  c.ship_brain_init = fake_ship_init;
}

BuildFakes::~BuildFakes() {
  // Resetting the calls first means no fake can be called through the table after the pointer is
  // null.
  scenario_calls_reset();
  g_world_fakes = nullptr;
}

BuildGame::BuildGame(const BuildData& d, const std::array<BuildAircraft, BUILD_AIRCRAFT_TYPES>& types,
                     uint16_t arena_bytes)
    : g_(FlightSpec{.arena_bytes = arena_bytes}) {
  SynthFlight& fl = f();
  // Variant counts differ by type, 3 and 5 for type 0, 4 and 6 for type 1, so a mix-up between
  // types shows in the result.
  std::vector<ShapeDef> shapes(30, simple_shape(0));
  for (int t = 0; t < BUILD_AIRCRAFT_TYPES; ++t)
    shapes[static_cast<size_t>(BUILD_SHAPE_AIRCRAFT + t)].variant_counts = {static_cast<uint8_t>(3 + t),
                                                                             static_cast<uint8_t>(5 + t)};
  install_tables({shape_table(shapes)});
  fl.set_aircraft_slots(BUILD_AIRCRAFT_TYPES);
  plant_empty_type_data(fl, BUILD_AIRCRAFT_TYPES + BUILD_SHIP_TYPES);
  std::vector<uint8_t> table(2 * BUILD_AIRCRAFT_TYPES, 0);
  const std::vector<FmdType> models = fmd_types();
  for (int t = 0; t < BUILD_AIRCRAFT_TYPES; ++t) {
    const auto u = static_cast<uint8_t>(t);
    fl.set_aircraft_type(u, static_cast<int16_t>(BUILD_SHAPE_AIRCRAFT + t), u);
    fl.set_ship_type(u, static_cast<int16_t>(BUILD_SHAPE_SHIP + t), u);
    // The models are dealt out in turn, so a list shorter than the number of types still serves
    // them all. The planted offset is kept in fmds_ and also goes into the type's record below.
    fmds_.push_back(fl.plant(fmd_bytes(models[static_cast<size_t>(t) % models.size()])));
    const BuildAircraft& a = types[static_cast<size_t>(t)];
    // Zero except for the fields set below, which sit at fixed byte offsets, some of them odd.
    std::vector<uint8_t> rec(131, 0);
    put16(rec, 0, a.mass_unit);
    put16(rec, 36, fmds_.back());
    rec[90] = a.load_shift;
    put16(rec, 115, a.cruise_step);
    rec[118] = a.parked_variant;
    // What the control laws read: pitch limits as the flying kit's types.
    put16(rec, 58, FM_PITCH_DOWN);
    put16(rec, 87, FM_PITCH_UP);
    put16(rec, 107, FM_PITCH_UP_ALT);
    put16(rec, 127, a.tank_mass);
    put16(table, 2 * static_cast<size_t>(t), fl.plant(rec));
  }
  // Planted after the loop, once the near pointer of each type's record is in it.
  ds_wr16(AIRCRAFT_RECS_AT, fl.plant(table));
  std::vector<uint8_t> pilot(112, 0);
  put16(pilot, 12, FM_PILOT_BANK);
  put16(pilot, 14, FM_PILOT_POWER);
  put16(pilot, 16, FM_PILOT_CRUISE);
  const uint16_t profile = fl.plant(pilot);
  std::vector<uint8_t> index(388, 0);
  // All 194 entries point at the same profile, so the choice of pilot makes no difference.
  for (size_t i = 0; i < 194; ++i) put16(index, 2 * i, profile);
  ds_wr16(PILOT_INDEX_AT, fl.plant(index));
  fl.prog().put_str(0x3FF0, "P");
  // The explicit length 6 keeps the NULs between the texts; without it the string would end after
  // "a".
  g_.write("P.GTX", std::string("a\0b\0c\0", 6));
  plant_alt_limits();
  plant_fly_tables();
  plant_build_data(fl, d);
  std::vector<uint8_t> rows(448, 0);
  // Each value tells its place: row 2, entry 3 holds 2301 and -2302, so a wrong index is visible.
  // Eight rows of seven 8-byte entries fill the 448 bytes.
  for (int r = 0; r < 8; ++r)
    for (int e = 0; e < 7; ++e) {
      put32(rows, static_cast<size_t>(56 * r + 8 * e), 1000 * r + 100 * e + 1);
      put32(rows, static_cast<size_t>(56 * r + 8 * e + 4), -(1000 * r + 100 * e + 2));
    }
  ds_wr32(FORM_SHIPS_AT, world_far_block(rows));
  for (uint16_t s : FIRST_STATES) plant_state(s, {});
  plant_section_sizes();
  // The three entries become 0, 1 and 0.
  for (uint8_t c = 0; c < 3; ++c) ds_wr8(static_cast<uint16_t>(SIDE_TABLE_AT + c), static_cast<uint8_t>(c & 1));
  movers_reset();
}

void BuildGame::prepare(const Script& s, const std::vector<int16_t>& items) {
  const ScriptBytes bytes = script_bytes(s);
  std::array<uint16_t, 10> sizes{};
  for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = SCRIPT_SIZES[i];
  // A script that breaks the format is reported here with its fault, before the walk reads any of
  // it.
  if (const std::string fault = script_fault(bytes, sizes); !fault.empty())
    throw std::runtime_error("kit: the scan refuses the script: " + fault);
  script_ = world_far_block(bytes);
  // The three scratch blocks below are taken from the program's stack; restoring this value at the
  // end releases them together.
  const uint16_t saved = dg_sp;
  const uint16_t flags = stk_alloc(194);
  // Stack memory may hold old bytes, so the flags are cleared by hand.
  for (uint16_t i = 0; i < 194; ++i) ds_wr8(static_cast<uint16_t>(flags + i), 0);
  const uint16_t places = stk_alloc(120);
  const uint16_t buf = stk_alloc(90);
  // Comes before the walk, so that results of an earlier prepare do not mix with the new ones.
  scan_results_clear();
  int16_t distinct = 0;
  scan_walk(script_, static_cast<uint16_t>(bytes.size()), flags, places, buf, &distinct);
  // The walk counts uses in the shape words; the scan then gives each used
  // type its first shape id, as here.
  for (int t = 0; t < BUILD_AIRCRAFT_TYPES; ++t) {
    const auto u = static_cast<uint8_t>(t);
    f().set_aircraft_type(u, static_cast<int16_t>(BUILD_SHAPE_AIRCRAFT + t), u);
    f().set_ship_type(u, static_cast<int16_t>(BUILD_SHAPE_SHIP + t), u);
  }
  // The sum uses the ship and plane counts, so it has to follow the walk.
  ds_wr16(OBJECT_COUNT_AT, static_cast<uint16_t>(ds_rd16(KV_SHIP_COUNT) + ds_rd16(KV_PLANE_COUNT)));
  // Only as many counts as the caller gives are written; later ones keep their old values.
  for (size_t i = 0; i < items.size(); ++i)
    ds_wr16(static_cast<uint16_t>(ITEM_COUNTS_AT + 2 * i), static_cast<uint16_t>(items[i]));
  dg_sp = saved;
}

Stop BuildGame::build(const Script& s, const std::vector<int16_t>& items) {
  prepare(s, items);
  // Only the builder runs under run(), whose Stop is returned. A refused script throws from
  // prepare instead.
  return f().run([] { scenario_build(); });
}

void BuildGame::plant_area_groups(const std::vector<std::array<int32_t, 5>>& groups) {
  std::vector<uint8_t> list(6 * groups.size(), 0);
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<uint8_t> rec(18, 0);
    // The five numbers of a group go to a word at +2, 32-bit values at +4, +8 and +12, and a word
    // at +16.
    put16(rec, 2, groups[g][0]);
    put32(rec, 4, groups[g][1]);
    put32(rec, 8, groups[g][2]);
    put32(rec, 12, groups[g][3]);
    put16(rec, 16, groups[g][4]);
    // List entries are 6 bytes apart: the far pointer of the group's own block, then two zero
    // bytes. Group 2 starts at byte 12.
    put32(list, 6 * g, static_cast<int32_t>(world_far_block(rec)));
  }
  ds_wr32(ITEMS_FAR_AT, world_far_block(list));
}

// Flights lie in one array, 86 bytes apart, while planes and ships are reached through lists of
// near pointers. The index must be below the number built.
uint16_t BuildGame::flight(int i) const {
  return static_cast<uint16_t>(ds_rd16(layout_var(G_flights)) + 86 * i);
}
uint16_t BuildGame::plane(int i) const { return ds_rd16(static_cast<uint16_t>(ds_rd16(PLANE_LIST_VAR) + 2 * i)); }
uint16_t BuildGame::ship(int i) const { return ds_rd16(static_cast<uint16_t>(ds_rd16(SHIP_LIST_VAR) + 2 * i)); }
uint16_t BuildGame::place(int i) const {
  return static_cast<uint16_t>(ds_rd16(layout_var(G_places)) + 32 * i);
}

Script build_script(const std::vector<ScriptSection>& sections, const HeaderRec& header) {
  Script s;
  // The header is always section 0 and comes first, so callers pass only what follows it.
  s.sections.push_back({0, {header_record(header)}});
  for (const ScriptSection& sec : sections) s.sections.push_back(sec);
  return s;
}

// ---- Quicksort model -------------------------------------------------------------------

namespace {

// Sorts n elements from base in place, with equal elements gathered at the front and then moved to
// the middle. Their final order depends on each swap and comparison made here, so even a
// harmless-looking simplification changes the model's answer.
void qs(std::vector<int>& a, size_t base, size_t n, const std::function<int(int, int)>& c) {
  auto sw = [&a](size_t x, size_t y) { std::swap(a[x], a[y]); };
  for (;;) {
    // A strict comparison leaves two equal elements in place. Sizes 0 and 1 also return here,
    // before n - 1 could wrap.
    if (n == 2 && c(a[base], a[base + 1]) > 0) sw(base, base + 1);
    if (n < 3) return;
    const size_t hi = base + n - 1, mid = base + (n >> 1);
    // These swaps bring the median of three to base as the pivot: (5, 1, 3) as first, middle and
    // last becomes (3, 1, 5).
    if (c(a[mid], a[hi]) > 0) sw(mid, hi);
    if (c(a[mid], a[base]) > 0)
      sw(mid, base);
    else if (c(a[base], a[hi]) > 0)
      sw(base, hi);
    if (n == 3) {
      // Three elements need only the median put back in the middle: (3, 1, 5) becomes (1, 3, 5).
      sw(base, mid);
      return;
    }
    size_t left = base + 1, pend = base + 1, right = hi;
    bool stop = false;
    while (!stop) {
      for (;;) {
        const int r = c(a[left], a[base]);
        if (r > 0) break;
        // Elements equal to the pivot collect in base to pend - 1, directly behind the pivot
        // itself.
        if (r == 0) sw(left, pend++);
        if (left < right) {
          ++left;
        } else {
          stop = true;
          break;
        }
      }
      if (stop) break;
      while (left < right) {
        const int r = c(a[base], a[right]);
        if (r < 0) {
          --right;
          continue;
        }
        sw(left, right);
        // An equal element swapped to the left is not stepped over, so the next left scan moves it
        // to the equal group.
        if (r != 0) {
          ++left;
          --right;
        }
        break;
      }
      if (!(left < right)) break;
    }
    // The scans can end on an element not yet placed; after this line left is the first index of
    // the greater part.
    if (c(a[left], a[base]) <= 0) ++left;
    // Moves the equal group between the two parts: 3 3 1 2 5 with pend 2 and left 4 becomes 2 1 3
    // 3 5. The parts then have sizes 4 - 2 = 2 and 5 - 4 = 1.
    for (size_t lo = base, up = left - 1; lo < pend && up >= pend; ++lo, --up) sw(lo, up);
    const size_t lower = left - pend, upper = base + n - left;
    // Recursion takes the smaller part and the loop the larger, which keeps the depth near log2 of
    // n even for badly split input.
    if (upper < lower) {
      qs(a, left, upper, c);
      n = lower;
    } else {
      qs(a, base, lower, c);
      base = left;
      n = upper;
    }
  }
}

}  // namespace

void qsort_model(std::vector<int>& v, const std::function<int(int, int)>& c) { qs(v, 0, v.size(), c); }

}  // namespace kit
