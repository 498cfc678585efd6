// Fuzz target: the mission scan's check of SCRIPT.DAT and, for every
// script it accepts, the scan's walk over it in the emulated memory and
// then world building (scenario_build) on what the walk counted. The input
// is the script itself (version word first); the section size table is
// the kit's.
//
// Invariants of an accepted script: the walk counts exactly what the check
// counted (planes, ships, places, groups by kind, type-3 records,
// waypoints and their bytes), marks no pilot slot outside the 194 flags,
// places at most 10 points, leaves fewer than 2 bytes unread and writes
// nothing outside the scan's results, the flags, the points and the buffer.
// World building then writes nothing past any arena block it takes (each
// block is followed by a canary gap, checked afterwards), stays inside
// the emulated memory and gives back the data-segment stack. The one stop
// it may make is the related-flight list's (the scan cannot see
// relations).
//
// World building runs on a small flight program of this target's own: four
// aircraft and four ship type slots of empty type data, first-state
// descriptors without handlers, the formation rows and the image data it
// reads; the flight models, the shapes' variant counts and the routines of
// other modules that it calls through its seam are stand-ins here.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "lib_file_stubs.h"
#include "memfile.h"
#include "program.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "dos/kv_memory.h"
#include "dos/near_heap.h"
#include "dos/res_name.h"
#include "kit/kit_script.h"
#include "sim/brain_class.h"
#include "sim/bxl.h"
#include "sim/cockpit_calls.h"
#include "sim/damage_load.h"
#include "sim/fm_state.h"
#include "sim/formations.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/plane_fly.h"
#include "sim/scan_walk.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/script_check.h"
#include "sim/script_reader.h"
#include "world/shape_access.h"
#include "kit/kit_bytes.h"

namespace {

using kit::put16;
using kit::put32;

constexpr uint16_t FLAGS_AT = 0xA000, PLACES_AT = 0xA100, BUF_AT = 0xA200;
constexpr uint16_t SCRIPT_SEG = 0x2000;

int16_t w(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }

// ---- The stop world building may make ---------------------------------------------

struct Stopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

// The scan loads no cockpit here: the cockpit's routines do nothing.
const cockpit_calls_t cockpit_calls_default = {[](far_ptr) {}, [] {}, [] {}, [] {}, [] {}};

// host_fatal is wrapped for this target (-Wl,--wrap with its C++ symbol):
// the related-flight stop ends the build; any other stop is a finding.
extern "C" [[noreturn]] void __real__Z10host_fatalPKcz(const char* fmt, ...);
extern "C" [[noreturn]] void __wrap__Z10host_fatalPKcz(const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (std::strncmp(text, "flight_link: ", 13) == 0) throw Stopped(text);
  __real__Z10host_fatalPKcz("%s", text);
}

// ---- Canaries after the arena blocks -----------------------------------------------
// arena_alloc is wrapped too: every block of n > 0 bytes that code outside
// the arena's own file takes gets CANARY more bytes, filled with a pattern
// once the block is handed out.

namespace canary {
constexpr uint16_t BYTES = 8;
constexpr uint8_t FILL = 0xA5;
struct Block {
  uint16_t at, n;
};
std::vector<Block> blocks;
bool on = false;
}  // namespace canary

extern "C" uint16_t __real__Z11arena_alloct(uint16_t n);
extern "C" uint16_t __wrap__Z11arena_alloct(uint16_t n) {
  if (!canary::on || n == 0) return __real__Z11arena_alloct(n);
  const uint16_t even = static_cast<uint16_t>((n + 1u) & ~1u);
  const uint16_t p = __real__Z11arena_alloct(static_cast<uint16_t>(even + canary::BYTES));
  for (uint16_t k = 0; k < canary::BYTES; ++k) ds_wr8(static_cast<uint16_t>(p + even + k), canary::FILL);
  canary::blocks.push_back({p, even});
  return p;
}

// ---- Stand-ins ----------------------------------------------------------------------

// The code-pointer registry: flight_cmp's registration and its lookup.
namespace {
struct Routine {
  uint32_t file;
  codeptr_fn fn;
};
std::vector<Routine>& routines() {
  static std::vector<Routine> r;
  return r;
}
constexpr uint16_t CODE_SEG_BIAS = 0x0100;  // file segments are far pointers 0100h higher
}  // namespace

void codeptr_register(int, uint32_t file_addr, codeptr_fn fn) { routines().push_back({file_addr, fn}); }
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + CODE_SEG_BIAS), far_off(file_addr));
}
codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  const uint32_t file = make_far(static_cast<uint16_t>(far_seg(p) - CODE_SEG_BIAS), far_off(p));
  for (const Routine& r : routines())
    if (r.file == file) return r.fn;
  fuzz_check(false, "a call through a registered code pointer");
  return nullptr;
}

void codeptr_register_shared(int, codeptr_fn) {}
// The damage tables' loader binds the sinking state's handlers: the build
// never runs them.
void codeptr_register_abs(far_ptr, codeptr_fn) {}
int prog_current_id() { return PROG_KV; }

// Flight models are not what is fuzzed here; shapes have three variants in
// every state slot.
void fm_init(uint16_t, uint16_t, uint16_t, uint16_t, int16_t) {}
void fm_reset_globals() {}
void cockpit_reset() {}  // the flight's run time: nothing of the cockpit here
uint8_t shape_nvariants(int16_t, int16_t) { return 3; }

// The routines world building reaches through its seam are replaced by
// the fakes below; their real bodies are never reached.
namespace {
[[noreturn]] void not_here() {
  fuzz_check(false, "world building calls its outside routines through its seam");
  std::abort();
}
}  // namespace
// Nor are the type files loaded: the planted type data stands in. The
// one file read is the player's gun-selection texts (the file layer's).
void bm_set_size_cap(int16_t) { not_here(); }
uint16_t bullet_count() { not_here(); }
std::string dos_path_copy(uint16_t) { not_here(); }
uint16_t my_hread(far_ptr, uint32_t, uint16_t, uint16_t) { not_here(); }
int32_t shape_radius_world(int16_t) { return 100; }
void park_on_carrier(uint16_t, int16_t) { not_here(); }
void park_on_airfield(uint16_t, int16_t) { not_here(); }
uint16_t formation_offset_of(uint16_t, int16_t) { not_here(); }
int16_t torp_speed_limit(int16_t) { not_here(); }
uint16_t waypoint_pos(uint16_t) { not_here(); }
uint16_t flight_home(uint16_t) { not_here(); }
void launch_intercept(uint16_t, uint16_t) { not_here(); }
void ship_brain_init(uint16_t) { not_here(); }

namespace {

// The fakes' result buffers (places of the real routines' results).
constexpr uint16_t FORM_OFFSET_AT = 0x4020, WP_BUFFER_AT = 0x5BEA, HOME_BUFFER_AT = 0x5BF6;

void wr_lvec(uint16_t at, int32_t x, int32_t y, int32_t z) {
  ds_wr32(at, static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(at + 4), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(at + 8), static_cast<uint32_t>(z));
}

void fake_park(uint16_t p, int16_t i) { wr_lvec(static_cast<uint16_t>(p + OBJ_POS), 1000 * (i + 1), 2000, 0); }
uint16_t fake_form(uint16_t, int16_t slot) {
  wr_lvec(FORM_OFFSET_AT, 0, 0, 0);
  ds_wr16(FORM_OFFSET_AT, static_cast<uint16_t>(100 * slot));
  ds_wr16(FORM_OFFSET_AT + 2, static_cast<uint16_t>(-50 * slot));
  ds_wr16(FORM_OFFSET_AT + 4, static_cast<uint16_t>(10 * slot));
  return FORM_OFFSET_AT;
}
uint16_t fake_wp_pos(uint16_t rec) {
  if (ds_rd8(rec) == 0) return static_cast<uint16_t>(rec + 2);
  wr_lvec(WP_BUFFER_AT, 7, 7, 500);
  return WP_BUFFER_AT;
}
uint16_t fake_home(uint16_t) {
  wr_lvec(HOME_BUFFER_AT, -500, 600, 0);
  return HOME_BUFFER_AT;
}

// ---- The small flight program ---------------------------------------------------------

// Layout variables above the flight program's own fixed offsets, except
// the three arrays world building keeps at their real places.
constexpr uint16_t VAR_BASE = 0x8000, PLANT_AT = 0x9600, PLANT_END = 0xAFF0, HEAP_AT = 0xB000;
constexpr uint16_t ARENA_BYTES = 0x3800;
constexpr int SLOTS = 4;
constexpr int16_t SHAPE_AIRCRAFT = 10, SHAPE_SHIP = 20;
// Image data world building reads (the kit's places, from the data layout).
constexpr uint16_t PRIORITY_AT = 0x0815, MEMBER_LISTS_AT = 0x080F, WEIGHTS_AT = 0x0819, PATCH_PTR_AT = 0x3716;
constexpr uint32_t ALT_CLASS_AT = 0x3A1ED;
constexpr uint16_t SHIP_LIST_VAR = 0x4759, PLANE_LIST_VAR = 0x475B;
constexpr uint16_t FIRST_STATES[5] = {0x03F4, 0x0408, 0x041C, 0x0430, 0x0458};
constexpr uint16_t DT = 0x711E;

uint16_t g_plant = PLANT_AT;
uint16_t plant(const std::vector<uint8_t>& b) {
  const uint16_t at = g_plant;
  fuzz_check(at + b.size() <= PLANT_END, "the set-up fits its room");
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), b[i]);
  g_plant = static_cast<uint16_t>((at + b.size() + 1) & ~1u);
  return at;
}

void place_vars(layout_table& t) {
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
    const char* name = layout_g_names[i];
    const bool real = std::strcmp(name, "flights") == 0 || std::strcmp(name, "places") == 0 ||
                      std::strcmp(name, "ship_list") == 0;
    if (real && layout_kv.var_known[i] && layout_kv.var_off[i] != LAYOUT_VAR_ABSENT)
      layout_set_var(t, i, layout_kv.var_off[i]);
    else
      layout_set_var(t, i, VAR_BASE + 0x10u * static_cast<unsigned>(i));
  }
}

// Empty gun lists, damage models and box lists for every type slot.
void empty_type_data(uint16_t n) {
  std::vector<uint8_t> guns(2u * n), damage(2u * n), boxes(2u * n);
  const uint16_t list = plant(std::vector<uint8_t>(4, 0));
  const uint16_t model = plant(std::vector<uint8_t>(16, 0));
  const uint16_t box_records = plant(std::vector<uint8_t>(2, 0));
  const uint16_t header = plant({0, 0, 0, 0, 0, 0, static_cast<uint8_t>(box_records), static_cast<uint8_t>(box_records >> 8)});
  for (uint16_t s = 0; s < n; ++s) {
    put16(guns, 2u * s, list);
    put16(damage, 2u * s, model);
    put16(boxes, 2u * s, header);
  }
  ds_wr16(KV_GUNLISTS, plant(guns));
  ds_wr16(KV_DAMAGE_MODELS, plant(damage));
  ds_wr16(KV_BXL_SLOTS, plant(boxes));
}

void set_up_world() {
  g_plant = PLANT_AT;
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  arena_init(ARENA_BYTES);
  fuzz_check(ds_rd16(KV_ARENA_BASE) != 0, "the arena");
  ds_wr16(DT, 256);
  // Types: every aircraft and ship type in slot type % 4.
  ds_wr16(KV_AIRCRAFT_SLOTS, SLOTS);
  for (uint16_t t = 0; t < 159; ++t) {
    ds_wr16(static_cast<uint16_t>(KV_AIRCRAFT_SHAPES + 2 * t), static_cast<uint16_t>(SHAPE_AIRCRAFT + t % SLOTS));
    ds_wr8(static_cast<uint16_t>(KV_AIRCRAFT_SLOT + t), static_cast<uint8_t>(t % SLOTS));
  }
  for (uint16_t t = 0; t < 115; ++t) {
    ds_wr16(static_cast<uint16_t>(KV_SHIP_SHAPES + 2 * t), static_cast<uint16_t>(SHAPE_SHIP + t % SLOTS));
    ds_wr8(static_cast<uint16_t>(KV_SHIP_SLOT + t), static_cast<uint8_t>(t % SLOTS));
  }
  empty_type_data(2 * SLOTS);
  std::vector<uint8_t> table(2 * SLOTS, 0);
  for (int s = 0; s < SLOTS; ++s) {
    std::vector<uint8_t> rec(132, 0);
    rec[90] = 10;  // load shift
    put16(table, 2 * static_cast<size_t>(s), plant(rec));
  }
  ds_wr16(KV_AIRCRAFT_RECS, plant(table));
  const uint16_t profile = plant(std::vector<uint8_t>(112, 0));
  std::vector<uint8_t> index(388, 0);
  for (size_t i = 0; i < 194; ++i) put16(index, 2 * i, profile);
  ds_wr16(KV_PILOT_INDEX, plant(index));
  // The image data.
  const uint8_t priority[4] = {5, 1, 3, 3};
  for (uint16_t k = 0; k < 4; ++k) ds_wr8(static_cast<uint16_t>(PRIORITY_AT + k), priority[k]);
  ds_wr16(MEMBER_LISTS_AT, 0);
  ds_wr16(MEMBER_LISTS_AT + 2, SHIP_LIST_VAR);
  ds_wr16(MEMBER_LISTS_AT + 4, PLANE_LIST_VAR);
  const int16_t weights[7] = {0, 100, 250, 40, 500, 75, 900};
  for (uint16_t k = 0; k < 7; ++k) ds_wr16(static_cast<uint16_t>(WEIGHTS_AT + 2 * k), static_cast<uint16_t>(weights[k]));
  ds_wr16(PATCH_PTR_AT, plant({0x34, 0x12, 0xFE, 0xFF, 0x09, 0x03}));
  for (uint32_t n = 0; n < 8; ++n) lin_wr32(ALT_CLASS_AT + 8 * n, 3000 * n);
  std::vector<uint8_t> lead(16, 0);
  put16(lead, 4, 0xFFFF);
  for (uint16_t k = 0; k < 16; ++k) ds_wr8(static_cast<uint16_t>(KV_SHIP_LEAD_TEMPLATE + k), lead[k]);
  std::vector<uint8_t> rows(448, 0);
  for (int r = 0; r < 8; ++r)
    for (int e = 0; e < 7; ++e) {
      put32(rows, static_cast<size_t>(56 * r + 8 * e), 1000 * r + 100 * e + 1);
      put32(rows, static_cast<size_t>(56 * r + 8 * e + 4), -(1000 * r + 100 * e + 2));
    }
  const far_ptr form = dos_alloc(448, 0, 0);
  fuzz_check(form != 0, "DOS memory for the formation rows");
  for (uint32_t k = 0; k < 448; ++k) lin_wr8(far_lin(form) + k, rows[k]);
  ds_wr32(KV_FORM_SHIPS, form);
  // First states: period 0, no scratch, no handlers.
  for (uint16_t s : FIRST_STATES)
    for (uint16_t k = 0; k < 20; ++k) ds_wr8(static_cast<uint16_t>(s + k), 0);
  for (uint8_t c = 0; c < 3; ++c) ds_wr8(static_cast<uint16_t>(KV_SIDE_TABLE + c), static_cast<uint8_t>(c & 1));
  // The player's type name and gun-selection texts.
  ds_wr8(KV_PLAYER_TYPE_NAME, 'P');
  ds_wr8(static_cast<uint16_t>(KV_PLAYER_TYPE_NAME + 1), 0);
  ds_wr8(KV_EXT_SEPARATOR, '.');
  static const uint8_t texts[] = {'a', 0, 'b', 0, 'c', 0};
  memfile::load(texts, sizeof texts, false);
  movers_reset();
  scenario_outside& o = scenario_calls();
  o.park_on_carrier = fake_park;
  o.park_on_airfield = fake_park;
  o.formation_offset_of = fake_form;
  o.torp_speed_limit = [](int16_t) -> int16_t { return 0; };
  o.waypoint_pos = fake_wp_pos;
  o.flight_home = fake_home;
  o.launch_intercept = [](uint16_t, uint16_t) {};
  o.ship_brain_init = [](uint16_t) {};
}

void build(const uint8_t* data, size_t size) {
  fuzz_enter_program(place_vars);
  kit::plant_section_sizes();
  set_up_world();
  const far_ptr script = dos_alloc(static_cast<uint32_t>(size + 1), 0, 0);
  fuzz_check(script != 0, "DOS memory for the script");
  std::memcpy(mem_range(far_lin(script), static_cast<uint32_t>(size)), data, size);
  const uint16_t sp = dg_sp;
  const uint16_t flags = stk_alloc(194);
  for (uint16_t i = 0; i < 194; ++i) ds_wr8(static_cast<uint16_t>(flags + i), 0);
  const uint16_t places = stk_alloc(120);
  const uint16_t buf = stk_alloc(90);
  scan_results_clear();
  int16_t distinct = 0;
  scan_walk(script, static_cast<uint16_t>(size), flags, places, buf, &distinct);
  dg_sp = sp;
  ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(ds_rd16(KV_SHIP_COUNT) + ds_rd16(KV_PLANE_COUNT)));

  canary::blocks.clear();
  canary::on = true;
  bool stopped = false;
  try {
    scenario_build();
  } catch (const Stopped&) {
    stopped = true;
  }
  canary::on = false;
  scenario_calls_reset();
  for (const canary::Block& b : canary::blocks)
    for (uint16_t k = 0; k < canary::BYTES; ++k)
      fuzz_check(ds_rd8(static_cast<uint16_t>(b.at + b.n + k)) == canary::FILL, "nothing written past an arena block");
  if (stopped) return;
  fuzz_check(dg_sp == sp, "the data-segment stack given back");
}

}  // namespace

// A 22-byte aircraft record and a 16-byte ship record.
kit::ScriptBytes plane(uint8_t type, uint8_t pilot) {
  kit::ScriptBytes b(22, 0);
  b[0] = type;
  b[2] = pilot;
  b[12] = 255;
  return b;
}
kit::ScriptBytes ship(uint8_t type) {
  kit::ScriptBytes b(16, 0);
  b[0] = type;
  return b;
}

void fuzz_write_seeds(const std::string& dir) {
  kit::Script s;
  s.sections.push_back({0, {kit::header_record({.area = 3, .weather = 1})}});
  s.sections.push_back({1, {plane(5, ','), plane(6, 4)}});
  s.sections.push_back({3, {kit::ScriptBytes(6, 3)}});
  s.sections.push_back({2, {ship(7)}});
  s.sections.push_back({4, {kit::place_record({.x = 5, .y = 6})}});
  s.sections.push_back({5, {kit::group_record({.base = 0, .members = 2, .home_wp = 0, .wp_count = 2}),
                            kit::group_record({.kind = 1, .members = 1})}});
  s.sections.push_back({7, {kit::waypoint_record({.kind = 0}), kit::waypoint_record({.kind = 2, .index = 1})}});
  s.sections.push_back({8, {kit::ScriptBytes(2, 0)}});
  s.sections.push_back({9, {kit::ScriptBytes(20, 'a')}});
  fuzz_write_seed(dir, "mission", "", fuzz_view(kit::script_bytes(s)));
  kit::Script small;
  small.sections.push_back({1, {plane(0, ',')}});
  fuzz_write_seed(dir, "one_plane", "", fuzz_view(kit::script_bytes(small)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x8001) return 0;
  const std::vector<uint8_t> script(data, data + size);
  script_counts c;
  if (!script_fault(script, kit::SCRIPT_SIZES, &c).empty()) return 0;
  fuzz_enter_program(place_vars);
  kit::plant_section_sizes();
  std::memcpy(mem_range(seg_lin(SCRIPT_SEG, 0), static_cast<uint32_t>(size)), data, size);
  std::vector<uint8_t> before(mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000), mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000) + 0x10000);
  int16_t distinct = 0;
  scan_results_clear();
  scan_walk(make_far(SCRIPT_SEG, 0), static_cast<uint16_t>(size), FLAGS_AT, PLACES_AT, BUF_AT, &distinct);
  fuzz_check(w(KV_PLANE_COUNT) == c.planes, "planes counted alike");
  fuzz_check(w(KV_SHIP_COUNT) == c.ships, "ships counted alike");
  fuzz_check(w(KV_PLACE_COUNT) == c.places && c.places <= 10, "places counted alike, at most 10");
  fuzz_check(w(KV_FLIGHT_COUNT) == c.groups, "groups counted alike");
  for (uint16_t k = 0; k < 4; ++k) fuzz_check(w(KV_GROUP_KIND_COUNTS + 2 * k) == c.group_kinds[k], "group kinds alike");
  fuzz_check(w(KV_TYPE3_COUNT) == c.type3, "type-3 records alike");
  fuzz_check(w(KV_WAYPOINT_COUNT) == c.waypoints, "waypoints alike");
  fuzz_check(ds_rd16(KV_WAYPOINT_BYTES) == c.waypoint_bytes, "waypoint bytes alike");
  fuzz_check(w(KV_READ_LEFT) >= 0 && w(KV_READ_LEFT) < 2, "the walk reads the whole script");
  const uint8_t* now = mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000);
  auto inside = [](uint32_t a, uint32_t from, uint32_t n) { return a >= from && a < from + n; };
  fuzz_each_change(now, before.data(), 0x10000, [&](uint32_t a) {
    const bool ok = inside(a, KV_SCAN_CLEAR_FIRST, KV_SCAN_CLEAR_LAST + 1u - KV_SCAN_CLEAR_FIRST) ||
                    inside(a, KV_MISSION_HEADER, 90) || inside(a, KV_MSG_OFFSETS, 8) || inside(a, KV_GROUP_KIND_COUNTS, 8) ||
                    inside(a, KV_FLIGHT_COUNT, 2) || inside(a, KV_PLACE_COUNT, 2) || inside(a, KV_TYPE3_COUNT, 2) ||
                    inside(a, KV_SHIP_GROUP_COUNT, 8) || inside(a, KV_PLAYER_RANK, 2) || inside(a, KV_SECTION_LEFT, 4) ||
                    inside(a, KV_READ_LEFT, 6) || inside(a, FLAGS_AT, 194) || inside(a, PLACES_AT, 120) ||
                    inside(a, BUF_AT, 90);
    fuzz_check(ok, "the walk writes only the scan's results");
  });
  build(data, size);
  return 0;
}
