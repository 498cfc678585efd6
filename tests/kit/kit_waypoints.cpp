/*
 * Plants waypoints, routes, message texts and generator state straight into a synthetic flight's
 * data segment, and swaps the intercept launch's outside calls for recorders. The planting
 * functions lay out bytes by hand and store their near offsets or far pointers at fixed places.
 * The recorders reach the living InterceptFakes through one global pointer, so only one may exist
 * at a time.
 */
#include "kit/kit_waypoints.h"
#include "kit/kit_bytes.h"

#include <cstdio>
#include <stdexcept>

namespace kit {
namespace {

// Offsets written from the layout's description, not from the product's headers.
constexpr uint16_t BUFFERS = 0x5BEA, BUFFER_PTRS = 0x5C1A, NEXT = 0x5C22, STARTED = 0x5C24;
constexpr uint16_t MSG_TABLE = 0x4745, MSG_TEXTS = 0x4749;
// The two index bytes sit right behind the 56 lag words: 56 * 2 = 70h.
constexpr uint16_t SIM_RNG = 0x4454, RNG_K = 0x70, RNG_J = 0x71;

InterceptFakes* g_waypoint_fakes = nullptr;

std::string waypoint_hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

}  // namespace

uint16_t plant_wp_fixed(SynthFlight& f, int32_t x, int32_t y, int32_t alt, uint8_t message) {
  // Kind and message bytes, then three 32-bit values: 2 + 12 = 14 bytes.
  std::vector<uint8_t> b = {0, message};
  push32(b, x);
  push32(b, y);
  push32(b, alt);
  return f.plant(b);
}

uint16_t plant_wp_ref(SynthFlight& f, uint8_t kind, uint16_t source, int32_t alt, uint8_t message) {
  std::vector<uint8_t> b = {kind, message, static_cast<uint8_t>(source), static_cast<uint8_t>(source >> 8)};
  push32(b, alt);
  return f.plant(b);
}

void set_route(SynthFlight& f, uint16_t cursor, const std::vector<uint16_t>& recs, int16_t index) {
  std::vector<uint8_t> list;
  for (uint16_t r : recs) {
    list.push_back(static_cast<uint8_t>(r));
    list.push_back(static_cast<uint8_t>(r >> 8));
  }
  ds_wr16(cursor, static_cast<uint16_t>(index));
  ds_wr16(static_cast<uint16_t>(cursor + 2), static_cast<uint16_t>(recs.size()));
  // An empty route gets count 0 and list pointer 0. The index is stored as given, so a cursor
  // before or past the list can be planted too.
  ds_wr16(static_cast<uint16_t>(cursor + 4), list.empty() ? 0 : f.plant(list));
}

std::vector<far_ptr> plant_messages(SynthFlight& f, const std::vector<std::string>& texts) {
  std::vector<uint8_t> table, block;
  std::vector<uint16_t> offsets;
  for (const std::string& t : texts) {
    // Taken before the text is appended: "AB" and "C" get offsets 0 and 3, as each text adds its
    // length and a NUL.
    offsets.push_back(static_cast<uint16_t>(block.size()));
    table.push_back(static_cast<uint8_t>(block.size()));
    table.push_back(static_cast<uint8_t>(block.size() >> 8));
    block.insert(block.end(), t.begin(), t.end());
    block.push_back(0);
  }
  // Without texts a zero word and a zero byte are planted, so both far pointers still have a
  // target.
  const uint16_t t = f.plant(table.empty() ? std::vector<uint8_t>(2, 0) : table);
  const uint16_t x = f.plant(block.empty() ? std::vector<uint8_t>(1, 0) : block);
  ds_wr32(MSG_TABLE, make_far(cur_dgroup, t));
  ds_wr32(MSG_TEXTS, make_far(cur_dgroup, x));
  std::vector<far_ptr> out;
  for (uint16_t o : offsets) out.push_back(make_far(cur_dgroup, static_cast<uint16_t>(x + o)));
  return out;
}

void wp_buffers_ready(int16_t started) {
  for (uint16_t i = 0; i < 48; ++i) ds_wr8(static_cast<uint16_t>(BUFFERS + i), 0);
  // Four 12-byte buffers fill the 48 bytes; pointer 2 is 5BEAh + 18h = 5C02h.
  for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(BUFFER_PTRS + 2 * i), static_cast<uint16_t>(BUFFERS + 12 * i));
  ds_wr16(NEXT, 0);
  ds_wr16(STARTED, static_cast<uint16_t>(started));
}

// Draw i sums the lag entries k = 55 + i and j = 24 + i (mod 56): with the
// j entry 0 the k entry is the draw. Up to 24 draws no entry serves twice.
void plant_sim_draws(const std::vector<uint16_t>& draws) {
  if (draws.size() > 24) throw std::length_error("plant_sim_draws: at most 24 draws");
  for (uint16_t i = 0; i < 56; ++i) ds_wr16(static_cast<uint16_t>(SIM_RNG + 2 * i), 0);
  // Draw 0 adds entries 55 and 24, draw 1 entries 0 and 25, draw 23 entries 22 and 47.
  for (size_t i = 0; i < draws.size(); ++i)
    ds_wr16(static_cast<uint16_t>(SIM_RNG + 2 * ((55 + i) % 56)), draws[i]);
  ds_wr8(SIM_RNG + RNG_K, 55);
  ds_wr8(SIM_RNG + RNG_J, 24);
}

InterceptFakes::InterceptFakes(SynthFlight& f) : buffer_(f.plant(std::vector<uint8_t>(6, 0))) {
  g_waypoint_fakes = this;
  intercept_calls t{};
  t.point_ahead = [](uint16_t point, int16_t heading, int32_t n) {
    g_waypoint_fakes->log.push_back("ahead " + waypoint_hex(static_cast<uint16_t>(heading)) + " " + std::to_string(n));
    const auto y = static_cast<uint16_t>(point + 4);
    ds_wr32(y, ds_rd32(y) - static_cast<uint32_t>(n));
  };
  t.formation_offset = [](int16_t type, int16_t slot) -> uint16_t {
    g_waypoint_fakes->log.push_back("form " + std::to_string(type) + " " + std::to_string(slot));
    // A slot outside offsets throws, a negative one too, since the cast makes it huge.
    const auto& o = g_waypoint_fakes->offsets.at(static_cast<size_t>(slot));
    for (uint16_t c = 0; c < 3; ++c) ds_wr16(static_cast<uint16_t>(g_waypoint_fakes->buffer_ + 2 * c), static_cast<uint16_t>(o[c]));
    return g_waypoint_fakes->buffer_;
  };
  t.path_enter = [](uint16_t plane, uint16_t pos, uint16_t angles, uint16_t next) {
    PathCall c{plane, next, {}, {}};
    for (uint16_t i = 0; i < 3; ++i) {
      c.pos[i] = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(pos + 4 * i)));
      c.angles[i] = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(angles + 2 * i)));
    }
    g_waypoint_fakes->paths.push_back(c);
  };
  saved_ = intercept_calls_set(t);
}

InterceptFakes::~InterceptFakes() {
  // The former table returns before the pointer is cleared, so no fake runs with a null pointer.
  intercept_calls_set(saved_);
  g_waypoint_fakes = nullptr;
}

}  // namespace kit
