#include "kit/kit_synth.h"

#include "kit/kit_maths.h"
#include <cstring>
#include <stdexcept>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/near_heap.h"
#include "kit/kit_enh.h"
#include "kit/kit_heap.h"
#include "kit/kit_maths.h"
#include "kit/kit_printf.h"
#include "kit/kit_stdio.h"
#include "kit/kit_bytes.h"
#include "sim/cockpit_calls.h"

namespace kit {

namespace {

// The mission world of these fixtures has no cockpit: its loading and
// leaving do nothing (the cockpit's tests put the real routines back).
void synth_no_cockpit_name(far_ptr) {}
void synth_no_cockpit() {}
const cockpit_calls_t synth_no_cockpit_calls = {synth_no_cockpit_name, synth_no_cockpit, synth_no_cockpit,
                                                synth_no_cockpit, synth_no_cockpit};

// Near heap bytes an arena cut to a busy fixture's heap leaves for the
// fixture's other blocks.
constexpr uint32_t SYNTH_ARENA_SLACK = 0xA00;

// Fixed data-segment offsets of the flight program that the kit plants
// (the system's constants are not used, so that a wrong one shows).
constexpr uint16_t SIDE_TABLE = 0x00C0;
constexpr uint16_t LEAD_TEMPLATE = 0x07DF;
constexpr uint16_t DT = 0x711E;
constexpr uint16_t SCRATCH_MAX = 0x47F4;
constexpr uint16_t SHIP_SHAPES = 0x451B;
constexpr uint16_t AIRCRAFT_SHAPES = 0x4601;
constexpr uint16_t AIRCRAFT_SLOTS = 0x54BA;
constexpr uint16_t AIRCRAFT_SLOT = 0x54BC;
constexpr uint16_t SHIP_SLOT = 0x555B;
constexpr uint16_t AIRCRAFT_RECS = 0x55D2;
constexpr uint16_t AIRCRAFT_REC_BYTES = 132;
constexpr uint16_t AIRCRAFT_GUNS_JAM_AT = 57;
constexpr uint16_t MAX_SYNTH_SLOTS = 16;

void put_ds(uint16_t off, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), b[i]);
}

}  // namespace

// The shared variables of this code whose real offsets the layout keeps:
// among them every field of the graphics driver block, which the driver
// reads at its distance from the block's start (the fonts' sizes the font
// loader writes through their own names among them).
bool synth_real_offset_kept(const char* name) {
  static constexpr const char* BLOCK_FIELDS[] = {"font_w", "font_h", "font_first", "font_count", "is_tandy", "pal_slot"};
  for (const char* f : BLOCK_FIELDS)
    if (std::strcmp(name, f) == 0) return true;
  return std::strncmp(name, "drv_", 4) == 0 || std::strncmp(name, "poly_", 5) == 0 || std::strncmp(name, "shadow_", 7) == 0 ||
         std::strncmp(name, "bm_", 3) == 0 || std::strcmp(name, "flights") == 0 || std::strcmp(name, "places") == 0 ||
         std::strcmp(name, "ship_list") == 0;
}

uint8_t side_of(uint8_t country) { return static_cast<uint8_t>(0x40 + 3 * country); }

ImageTables default_image_tables() {
  ImageTables t;
  t.maths = [] { plant_maths_tables(prog_current_id()); };
  t.sides = [] {
    for (uint8_t c = 0; c < SYNTH_COUNTRIES; ++c) ds_wr8(static_cast<uint16_t>(SIDE_TABLE + c), side_of(c));
  };
  t.ship_lead_template = [] {
    std::vector<uint8_t> rec(16, 0);
    put16(rec, 4, 0xFFFF);
    put_ds(LEAD_TEMPLATE, rec);
  };
  t.assert_texts = [] {
    auto put = [](uint16_t off, const char* s) { put_ds(off, std::vector<uint8_t>(s, s + std::strlen(s) + 1)); };
    put(KV_ASSERT_HEAD1, "");
    put(KV_ASSERT_HEAD2, "");
    put(KV_ASSERT_LINE, SYNTH_ASSERT_LINE);
    put(KV_ASSERT_DEFAULT, SYNTH_ASSERT_DEFAULT);
  };
  return t;
}

SynthSpec synth_flight_spec(int id) {
  SynthSpec s;
  s.id = id;
  s.dgroup_para = static_cast<uint16_t>(SYNTH_DGROUP - SEG_LOAD);
  s.paragraphs = 0x1000;
  s.layout.var_base = SYNTH_VAR_BASE;
  s.layout.var_stride = SYNTH_VAR_STRIDE;
  const layout_table& real = *progs_release[id - 1].layout;
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
    if (!synth_real_offset_kept(layout_g_names[i]) || !real.var_known[i]) continue;
    if (real.var_off[i] == LAYOUT_VAR_ABSENT)
      s.layout.absent_vars.push_back(i);
    else
      s.layout.var_at.push_back({i, real.var_off[i]});
  }
  // The run-time library's arrays, packed above the fixed offsets.
  const std::pair<int, uint16_t> arrays[] = {
      {G_Uctype_1, SYNTH_LIB_ARRAYS + 0x001},  // EOF entry one byte before, 257 bytes
      {G_Uvpr_class, SYNTH_LIB_ARRAYS + 0x110}, {G_Uvpr_null, SYNTH_LIB_ARRAYS + 0x170},
      {G_UDays, SYNTH_LIB_ARRAYS + 0x180},      {G_UYDays, SYNTH_LIB_ARRAYS + 0x190},
      {G_Uopenfd, SYNTH_LIB_ARRAYS + 0x1B0},    {G_UdosErrorToSV, SYNTH_LIB_ARRAYS + 0x1E0},
      {G_Ustreams, SYNTH_LIB_ARRAYS + 0x240},   // 20 records of 16 bytes, to 7A80h
  };
  for (const auto& a : arrays) s.layout.var_at.push_back(a);
  return s;
}

SynthFlight::SynthFlight(const FlightSpec& setup) : id_(setup.id) {
  if (synthetic_var_off(synth_flight_spec(setup.id).layout, LAYOUT_VAR_COUNT - 1) >= setup.heap_at)
    throw std::logic_error("synthetic flight program: the variables reach the heap");
  SynthSpec synth = synth_flight_spec(setup.id);
  synth.attach = setup.running_dir != nullptr;
  rtl_ = std::make_unique<RtlGame>(synth, setup.running_dir);
  cockpit_calls() = synth_no_cockpit_calls;
  prog().limit_planting(setup.heap_at);
  heap_reset(setup.heap_at);
  plant_free_streams();
  if (setup.tables.maths) setup.tables.maths();
  if (setup.id == PROG_KV) {
    if (setup.tables.sides) setup.tables.sides();
    if (setup.tables.ship_lead_template) setup.tables.ship_lead_template();
    if (setup.tables.assert_texts) setup.tables.assert_texts();
    ds_wr16(DT, static_cast<uint16_t>(setup.dt));
    ds_wr16(SCRATCH_MAX, setup.scratch_bytes);
    ds_wr16(KV_MEM_LOG_SWITCH, 0);
    // An arena the near heap cannot hold (a busy fixture's, above a raised
    // break) takes what the heap has, less room for the fixture's other
    // blocks.
    const uint32_t room = 0x10000u - HEAP_STACK_GAP - HEAP_HDR - setup.heap_at;
    uint32_t arena = setup.arena_bytes;
    if (((arena + 1u) & ~1u) >= room) arena = room > SYNTH_ARENA_SLACK ? (room - SYNTH_ARENA_SLACK) & ~1u : 0;
    arena_init(static_cast<uint16_t>(arena));
  }
}

SynthFlight::~SynthFlight() { cockpit_calls_reset(); }

Stop SynthFlight::run(const std::function<void()>& f) {
  Stop s;
  StderrCapture err;
  const uint16_t sp = dg_sp;
  try {
    f();
  } catch (const prog_exit_unwind& e) {
    s.exit_code = e.code;
  } catch (const Fatal& e) {
    s.fatal = e.what();
  }
  s.sp_kept = dg_sp == sp;
  s.console = err.text();
  return s;
}

far_ptr SynthFlight::register_routine(uint32_t file_addr, codeptr_fn fn) {
  codeptr_register(id_, file_addr, fn);
  return codeptr_far(file_addr);
}

void SynthFlight::set_aircraft_type(uint8_t type, int16_t shape, uint8_t slot) {
  ds_wr16(static_cast<uint16_t>(AIRCRAFT_SHAPES + 2 * type), static_cast<uint16_t>(shape));
  ds_wr8(static_cast<uint16_t>(AIRCRAFT_SLOT + type), slot);
}

void SynthFlight::set_ship_type(uint8_t type, int16_t shape, uint8_t slot) {
  ds_wr16(static_cast<uint16_t>(SHIP_SHAPES + 2 * type), static_cast<uint16_t>(shape));
  ds_wr8(static_cast<uint16_t>(SHIP_SLOT + type), slot);
}

void SynthFlight::set_aircraft_slots(int16_t n) { ds_wr16(AIRCRAFT_SLOTS, static_cast<uint16_t>(n)); }

uint16_t SynthFlight::aircraft_rec(uint8_t slot) {
  if (slot >= MAX_SYNTH_SLOTS) throw std::out_of_range("synthetic flight program: aircraft slot");
  if (aircraft_recs_ == 0) {
    // The pointer table and one record per slot.
    aircraft_recs_ = plant(std::vector<uint8_t>(2 * MAX_SYNTH_SLOTS, 0));
    ds_wr16(AIRCRAFT_RECS, aircraft_recs_);
    for (uint16_t i = 0; i < MAX_SYNTH_SLOTS; ++i)
      ds_wr16(static_cast<uint16_t>(aircraft_recs_ + 2 * i), plant(std::vector<uint8_t>(AIRCRAFT_REC_BYTES, 0)));
  }
  return ds_rd16(static_cast<uint16_t>(aircraft_recs_ + 2 * slot));
}

void SynthFlight::set_aircraft_guns_jam(uint8_t slot, uint8_t value) {
  ds_wr8(static_cast<uint16_t>(aircraft_rec(slot) + AIRCRAFT_GUNS_JAM_AT), value);
}

std::vector<uint8_t> aircraft_record(const AircraftRec& r) {
  std::vector<uint8_t> b(22, 0);
  b[0] = r.type;
  b[1] = r.country;
  b[2] = r.pilot;
  b[3] = r.tank;
  b[4] = r.fuel;
  b[5] = r.damage;
  b[7] = r.rank;
  b[8] = r.pitch;
  b[9] = r.heading;
  put16(b, 10, static_cast<uint16_t>(r.angles));
  b[12] = r.rockets_fitted;
  b[13] = r.rockets;
  b[14] = r.torpedo_flag;
  b[15] = r.torpedoes;
  for (size_t i = 0; i < 6; ++i) b[16 + i] = r.stores[i];
  return b;
}

std::vector<uint8_t> ship_record(const ShipRec& r) {
  std::vector<uint8_t> b(16, 0);
  b[0] = r.type;
  b[1] = r.country;
  put16(b, 2, static_cast<uint16_t>(r.damage));
  put16(b, 4, static_cast<uint16_t>(r.word4));
  b[6] = r.flag6;
  b[7] = r.flag7;
  put32(b, 8, static_cast<uint32_t>(r.form_x));
  put32(b, 12, static_cast<uint32_t>(r.form_y));
  return b;
}

DsCanary::DsCanary() : bytes_(0x10000) {
  for (uint32_t i = 0; i < 0x10000; ++i) bytes_[i] = ds_rd8(static_cast<uint16_t>(i));
}

std::vector<uint16_t> DsCanary::changed(const std::vector<std::pair<uint16_t, uint16_t>>& blocks) const {
  std::vector<uint16_t> out;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    bool inside = false;
    for (const auto& [off, len] : blocks)
      if (i >= off && i < uint32_t{off} + len) inside = true;
    if (!inside && ds_rd8(static_cast<uint16_t>(i)) != bytes_[i]) out.push_back(static_cast<uint16_t>(i));
  }
  return out;
}

}  // namespace kit
