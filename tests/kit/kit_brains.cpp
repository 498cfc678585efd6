// The brains kit: descriptors, logging handlers, recording fakes, a small
// world of flights and the generator's model.
#include "kit/kit_brains.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/kv_memory.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/brain_exec_test.h"
#include "sim/object_rec.h"

namespace kit {

namespace {

// Offsets written as the records' definitions give them (not the
// system's constants).
constexpr uint16_t POS_X = 4, KIND = 24, SIDE = 38, FLIGHT = 52, ORIENT = 32, BLOCK = 22, BRAIN = 74, SCRATCH = 84;
constexpr uint16_t DOWN_BYTE = 26;
// Either of the two bits is enough to count as down.
constexpr uint8_t DOWN_BITS = 0x41;
constexpr uint16_t F_KIND = 0, F_COUNT = 6, F_LIST = 8, F_LEAD = 46, F_FLAGS59 = 59, F_SIDE = 66, F_SIZE = 86;
constexpr uint16_t FLIGHT_ORDER = 0x4751, PLANE_LIST = 0x475B, FLIGHT_COUNT = 0x476B, PLANE_COUNT = 0x4776;

// Handler i gets the address 0E80h:(i * 10h), so handler 3 is at 0E80h:0030h.
constexpr uint16_t HANDLER_SEG = 0x0E80;
constexpr uint16_t HANDLER_STRIDE = 0x10;

std::vector<std::string> g_brain_log;
// The registered code pointers are plain functions that can't carry state, so each handler's
// behaviour is kept here and looked up by its index.
std::array<std::function<uint32_t(uint16_t)>, BRAIN_HANDLERS> g_handlers;
BrainFakes* g_brain_fakes = nullptr;

// One function is instantiated per index, so each knows its own slot. The event is logged before
// the behaviour runs, which puts whatever that logs after it. A handler called without arguments
// sees object 0, and one without a behaviour still logs and returns 0.
template <int I>
uint32_t handler_fn(const uint16_t* args, unsigned n) {
  const uint16_t obj = n > 0 ? args[0] : 0;
  g_brain_log.push_back(ev("h" + std::to_string(I), obj));
  return g_handlers[I] ? g_handlers[I](obj) : 0;
}

template <int... I>
constexpr std::array<codeptr_fn, BRAIN_HANDLERS> make_handlers(std::integer_sequence<int, I...>) {
  return {handler_fn<I>...};
}
// Entry i is handler_fn<i>; brain_handler relies on this to pair the address with the stored
// behaviour.
constexpr std::array<codeptr_fn, BRAIN_HANDLERS> g_handler_fns =
    make_handlers(std::make_integer_sequence<int, BRAIN_HANDLERS>{});

BrainFakes& fakes() {
  if (!g_brain_fakes) throw std::logic_error("no BrainFakes alive");
  return *g_brain_fakes;
}

// The fakes log their name and arguments and take answers from the living BrainFakes.
// plane_in_formation is the one that leaves no event, so a log compared in full will not show it.
ai_outside fake_table() {
  ai_outside t{};
  t.launch_intercept = [](uint16_t f, uint16_t pos) { g_brain_log.push_back(ev("launch", f, pos)); };
  t.all_gunnery = [] { g_brain_log.emplace_back("gunnery"); };
  t.player_threat_update = [](uint16_t p) { g_brain_log.push_back(ev("threat_update", p)); };
  t.flight_targets_update = [](uint16_t f) { g_brain_log.push_back(ev("targets", f)); };
  t.brain_threat_check = [](uint16_t p) -> int16_t {
    g_brain_log.push_back(ev("threat_check", p));
    // A plane listed in threat_state is switched to the state given there and answers 1. An
    // unlisted plane keeps its state and answers 0.
    const auto it = fakes().threat_state.find(p);
    if (it == fakes().threat_state.end()) return 0;
    brain_set_state(static_cast<uint16_t>(p + BRAIN), it->second);
    return 1;
  };
  t.plane_is_down = [](uint16_t p) -> int16_t {
    g_brain_log.push_back(ev("down", p));
    // This answer comes from the plane's own record, not from BrainFakes, so a test downs a plane
    // by setting the byte.
    return (ds_rd8(static_cast<uint16_t>(p + DOWN_BYTE)) & DOWN_BITS) != 0 ? 1 : 0;
  };
  t.plane_in_formation = [](uint16_t p) -> int16_t { return fakes().leaders.count(p) ? 1 : 0; };
  t.clamp_world = [](uint16_t o) { g_brain_log.push_back(ev("clamp", o)); };
  t.waypoint_advance = [](uint16_t o) { g_brain_log.push_back(ev("wp_advance", o)); };
  t.wp_current_pos = [](uint16_t c) -> uint16_t {
    g_brain_log.push_back(ev("wp_pos", c));
    return fakes().wp_pos;
  };
  t.wp_cursor_advance = [](uint16_t c, int16_t n) -> int16_t {
    // The count is logged as 16 bits: -1 appears as FFFF.
    g_brain_log.push_back(ev("wp_next", c, static_cast<uint16_t>(n)));
    return fakes().wp_next;
  };
  t.plane_avoid_collision = [](uint16_t p) { g_brain_log.push_back(ev("avoid", p)); };
  return t;
}

uint16_t plant_brain_zeros(SynthFlight& f, size_t n) { return f.plant(std::vector<uint8_t>(n, 0)); }

// The mission arena must have room for n more bytes.
void need(size_t n) {
  // The room is a 16-bit difference and one byte is kept spare, so 100 free bytes allow a request
  // of at most 99.
  if (n + 1 > static_cast<uint16_t>(ds_rd16(KV_ARENA_TOP) - ds_rd16(KV_ARENA_BOTTOM)))
    throw std::length_error("BrainWorld: the mission arena is full");
}

// Checking first turns a full arena into an exception at the point of the request.
uint16_t take(size_t n) {
  need(n);
  return arena_alloc(static_cast<uint16_t>(n));
}

}  // namespace

std::vector<std::string>& brain_log() { return g_brain_log; }

// Numbers are upper-case hex without padding: ev("clamp", 0x4A0) is "clamp 4A0". Expected events
// in tests should be built with ev too, so both sides match.
std::string ev(const std::string& name, uint32_t a) {
  char b[16];
  std::snprintf(b, sizeof b, " %X", a);
  return name + b;
}

std::string ev(const std::string& name, uint32_t a, uint32_t b) {
  char t[16];
  std::snprintf(t, sizeof t, " %X", b);
  return ev(name, a) + t;
}

// Writes a 20-byte state record: the period at 0, two words at 4 and 6, then three 32-bit values
// at 8, 12 and 16.
void plant_state(uint16_t at, const StateSpec& s) {
  auto w16 = [&](uint16_t off, uint16_t v) { ds_wr16(static_cast<uint16_t>(at + off), v); };
  auto w32 = [&](uint16_t off, uint32_t v) { ds_wr32(static_cast<uint16_t>(at + off), v); };
  w32(0, static_cast<uint32_t>(s.period));
  w16(4, s.scratch);
  w16(6, s.flags);
  w32(8, s.steer);
  w32(12, s.act);
  w32(16, s.think);
}

// Registers under the current program's id, so the program must be running first. Using an index
// again replaces the behaviour while the address stays the same, which also affects states already
// planted with it.
far_ptr brain_handler(int i, std::function<uint32_t(uint16_t)> fn) {
  if (i < 0 || i >= BRAIN_HANDLERS) throw std::out_of_range("no such brain handler");
  g_handlers[static_cast<size_t>(i)] = std::move(fn);
  const uint32_t file_addr = uint32_t{HANDLER_SEG} << 16 | static_cast<uint16_t>(i * HANDLER_STRIDE);
  codeptr_register(prog_current_id(), file_addr, g_handler_fns[static_cast<size_t>(i)]);
  return codeptr_far(file_addr);
}

// Fills each entry with a function that logs nothing and answers 0, for tests that don't care
// about the outside. Unlike fake_table it needs no BrainFakes.
ai_outside quiet_outside() {
  ai_outside t{};
  t.launch_intercept = [](uint16_t, uint16_t) {};
  t.all_gunnery = [] {};
  t.player_threat_update = [](uint16_t) {};
  t.flight_targets_update = [](uint16_t) {};
  t.brain_threat_check = [](uint16_t) -> int16_t { return 0; };
  t.plane_is_down = [](uint16_t) -> int16_t { return 0; };
  t.plane_in_formation = [](uint16_t) -> int16_t { return 0; };
  t.clamp_world = [](uint16_t) {};
  t.waypoint_advance = [](uint16_t) {};
  t.wp_current_pos = [](uint16_t) -> uint16_t { return 0; };
  t.wp_cursor_advance = [](uint16_t, int16_t) -> int16_t { return 0; };
  t.plane_avoid_collision = [](uint16_t) {};
  return t;
}

// The old log and handlers are dropped and the pointer is set before the table goes in, so a fake
// finds its object from the first call. Because of this, brain_handler must be called after the
// BrainFakes is built.
BrainFakes::BrainFakes() {
  g_brain_log.clear();
  for (auto& h : g_handlers) h = nullptr;
  g_brain_fakes = this;
  saved_ = ai_outside_set(fake_table());
}

BrainFakes::~BrainFakes() {
  // The saved table returns before the pointer is cleared, so the fakes are out of use by then.
  // The two hooks are not set by this class; clearing them keeps a test's hooks from reaching the
  // next test.
  ai_outside_set(saved_);
  g_brain_fakes = nullptr;
  for (auto& h : g_handlers) h = nullptr;
  swb_state_hook = nullptr;
  swb_rng_hook = nullptr;
}

// Builds the flights in the planted array, their objects in the mission arena, and then the global
// lists that refer to both. The arena must be set up beforehand, because take() measures its free
// room.
BrainWorld::BrainWorld(SynthFlight& f, const std::vector<FlightPlan>& plans) {
  idle_ = plant_brain_zeros(f, 20);
  const uint16_t array = plant_brain_zeros(f, F_SIZE * plans.size());
  std::vector<uint16_t> planes;
  // Makes one object of either size and links its orientation block, its 8-byte block and its
  // flight. The fields are written before class_alloc receives the record.
  auto object = [&](uint16_t flight, uint8_t kind, uint8_t side) {
    const uint16_t o = take(kind == 0 ? 263 : 136);
    ds_wr8(static_cast<uint16_t>(o + KIND), kind);
    ds_wr8(static_cast<uint16_t>(o + SIDE), side);
    ds_wr16(static_cast<uint16_t>(o + FLIGHT), flight);
    ds_wr16(static_cast<uint16_t>(o + ORIENT), take(42));
    ds_wr16(static_cast<uint16_t>(o + BLOCK), take(8));
    need(ds_rd16(0x47F4));  // the largest scratch size
    class_alloc(o);
    // class_alloc is expected to have stored the scratch block's address in the record; 0 means it
    // did not.
    if (ds_rd16(static_cast<uint16_t>(o + SCRATCH)) == 0) throw std::logic_error("BrainWorld: no scratch block");
    // The brain is set after class_alloc, so the object starts in the shared all-zero state
    // whatever the call left there.
    ds_wr16(static_cast<uint16_t>(o + BRAIN), idle_);
    // The global plane list takes kind 0 objects; leads and other members stay out of it.
    if (kind == 0) planes.push_back(o);
    return o;
  };
  for (size_t i = 0; i < plans.size(); ++i) {
    const FlightPlan& p = plans[i];
    const auto fl = static_cast<uint16_t>(array + F_SIZE * i);
    flights_.push_back(fl);
    ds_wr8(static_cast<uint16_t>(fl + F_KIND), p.kind);
    ds_wr8(static_cast<uint16_t>(fl + F_SIDE), p.side);
    if (p.held) ds_wr8(static_cast<uint16_t>(fl + F_FLAGS59), 0x02);
    // A flight of kind 0 has no separate lead, so its word stays 0 and lead() returns 0. For other
    // kinds the lead is an extra object that is not among the members.
    if (p.kind != 0) ds_wr16(static_cast<uint16_t>(fl + F_LEAD), object(fl, 1, p.side));
    std::vector<uint16_t> m;
    for (int k = 0; k < p.members; ++k) m.push_back(object(fl, p.kind == 0 ? 0 : 1, p.side));
    std::vector<uint8_t> list;
    for (uint16_t o : m) {
      // Addresses are stored low byte first, as the program reads its words.
      list.push_back(static_cast<uint8_t>(o));
      list.push_back(static_cast<uint8_t>(o >> 8));
    }
    ds_wr16(static_cast<uint16_t>(fl + F_COUNT), static_cast<uint16_t>(m.size()));
    // An empty flight gets a null list pointer beside its zero count.
    ds_wr16(static_cast<uint16_t>(fl + F_LIST), list.empty() ? 0 : f.plant(list));
    members_.push_back(m);
  }
  std::vector<uint8_t> pl;
  for (uint16_t o : planes) {
    pl.push_back(static_cast<uint8_t>(o));
    pl.push_back(static_cast<uint8_t>(o >> 8));
  }
  ds_wr16(PLANE_LIST, pl.empty() ? 0 : f.plant(pl));
  ds_wr16(PLANE_COUNT, static_cast<uint16_t>(planes.size()));
  ds_wr16(f.var(G_flights), array);
  ds_wr16(FLIGHT_COUNT, static_cast<uint16_t>(plans.size()));
  // At least one word is reserved, so the order table has an address even without flights.
  order_ = plant_brain_zeros(f, 2 * std::max<size_t>(plans.size(), 1));
  std::vector<int> order;
  for (size_t i = 0; i < plans.size(); ++i) order.push_back(static_cast<int>(i));
  // flights_ and order_ must be filled by now, since set_order uses both. The starting order is
  // that of the plans.
  set_order(order);
  ds_wr16(FLIGHT_ORDER, order_);
}

uint16_t BrainWorld::lead(int f) const { return ds_rd16(static_cast<uint16_t>(flight(f) + F_LEAD)); }

// Each entry is an index into the plans. Pass one per flight: a shorter list leaves the old tail
// in place, and a longer one would write past the table.
void BrainWorld::set_order(const std::vector<int>& order) {
  for (size_t i = 0; i < order.size(); ++i) ds_wr16(static_cast<uint16_t>(order_ + 2 * i), flight(order[i]));
}

void BrainWorld::place(uint16_t obj, int32_t x, int32_t y, int32_t alt) {
  ds_wr32(static_cast<uint16_t>(obj + POS_X), static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(obj + POS_X + 4), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(obj + POS_X + 8), static_cast<uint32_t>(alt));
}

// A fixed linear congruential sequence, so each call returns the same 56 words and tests can
// repeat a run exactly.
std::array<uint16_t, 56> rng_seeds() {
  std::array<uint16_t, 56> s{};
  uint32_t x = 0x2545;
  for (auto& w : s) {
    x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
    // Takes bits 11 to 26, because the lowest bits of such a generator repeat after very few
    // steps.
    w = static_cast<uint16_t>(x >> 11);
  }
  return s;
}

void plant_rng_seeds() {
  const auto s = rng_seeds();
  // The words go to a fixed linear address, not through the data segment; the last one is at
  // 3C66Eh.
  for (size_t i = 0; i < s.size(); ++i) lin_wr16(static_cast<uint32_t>(0x3C600 + 2 * i), s[i]);
}

}  // namespace kit
