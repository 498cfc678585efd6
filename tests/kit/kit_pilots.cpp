// The computer pilots' small tables, planted from their layouts.
#include "kit/kit_pilots.h"

#include <stdexcept>

#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

constexpr uint16_t FIELD_SPOTS = 0x128E, FIELD_ROW = 6;
constexpr uint16_t TORP_TABLE = 0x19EA;
constexpr uint16_t MISC_RECS = 0x18DA;
constexpr uint16_t PILOT_SHIP_RECS = 0x55D0, PILOTS_SHIP_SLOT = 0x555B, SHIP_REC_BYTES = 154, SHIP_TABLE_SLOTS = 8;
constexpr uint16_t FORM_PLANES = 0x12A8;
constexpr int FORM_TYPES = 17, FORM_SLOTS = 4;
constexpr size_t PLACE_BYTES = 32;

}  // namespace

// Row n starts at 128Eh + 6n, so row 2 is at 129Ah. Four rows end at 12A5h; a fifth would write
// over the formation pointer at 12A8h.
void plant_field_spots(const std::vector<int16_t>& dists) {
  for (size_t n = 0; n < dists.size(); ++n) {
    const auto row = static_cast<uint16_t>(FIELD_SPOTS + FIELD_ROW * n);
    ds_wr16(row, static_cast<uint16_t>(dists[n]));
    for (uint16_t k = 2; k < FIELD_ROW; ++k) ds_wr8(static_cast<uint16_t>(row + k), 0xA5);
  }
}

uint16_t plant_torp_table(SynthFlight& f, const std::vector<TorpRow>& rows) {
  std::vector<uint8_t> b(18 * rows.size(), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TorpRow& r = rows[i];
    // This order is the row's layout in memory, nine words in 18 bytes, and need not follow the
    // order in which a test names the fields.
    const int16_t words[9] = {r.shape, r.evict, r.weight, r.damage, r.drop_speed, r.drop_alt, r.run_speed, r.arm_dist, r.run_time};
    for (size_t k = 0; k < 9; ++k) put16(b, 18 * i + 2 * k, words[k]);
  }
  const uint16_t t = f.plant(b);
  ds_wr16(TORP_TABLE, t);
  return t;
}

void plant_misc_recs(SynthFlight& f, const std::vector<MiscRec>& recs) {
  // The two extra bytes hold the end mark. One record makes 28 bytes: id at 0, p1 at 2, p2 at 14
  // and -1 at 26. An empty list is just the mark.
  std::vector<uint8_t> b(26 * recs.size() + 2, 0);
  for (size_t i = 0; i < recs.size(); ++i) {
    put16(b, 26 * i, recs[i].id);
    for (size_t k = 0; k < 3; ++k) {
      put32(b, 26 * i + 2 + 4 * k, recs[i].p1[k]);
      put32(b, 26 * i + 14 + 4 * k, recs[i].p2[k]);
    }
  }
  put16(b, 26 * recs.size(), -1);
  ds_wr32(MISC_RECS, make_far(cur_dgroup, f.plant(b)));
}

uint16_t plant_deck_spots(SynthFlight& f, uint8_t type, uint8_t slot, const std::vector<std::array<int16_t, 3>>& spots) {
  // 154 bytes hold at most 25 spots of 6 bytes. Both limits are checked before anything is
  // planted, so a throw leaves memory as it was.
  if (slot >= SHIP_TABLE_SLOTS || 6 * spots.size() > SHIP_REC_BYTES) throw std::out_of_range("plant_deck_spots");
  std::vector<uint8_t> rec(SHIP_REC_BYTES, 0);
  for (size_t n = 0; n < spots.size(); ++n)
    for (size_t k = 0; k < 3; ++k) put16(rec, 6 * n + 2 * k, spots[n][k]);
  const uint16_t r = f.plant(rec);
  // Each call makes a new table with the other seven slots 0 and moves the pointer to it, so a
  // record planted by an earlier call is no longer reached through that pointer.
  std::vector<uint8_t> table(2 * SHIP_TABLE_SLOTS, 0);
  put16(table, 2u * slot, r);
  ds_wr16(PILOT_SHIP_RECS, f.plant(table));
  ds_wr8(static_cast<uint16_t>(PILOTS_SHIP_SLOT + type), slot);
  return r;
}

// Type 2, slot 3 gives (203, -2031, 23). The final - 1 keeps y below zero even for type 0, slot 0,
// and type 16 still fits a signed word.
std::array<int16_t, 3> form_entry_distinct(int type, int slot) {
  return {static_cast<int16_t>(100 * type + slot), static_cast<int16_t>(-(1000 * type + 10 * slot) - 1),
          static_cast<int16_t>(7 * slot + type)};
}

void plant_plane_formations(SynthFlight& f, const FormEntry& entry) {
  std::vector<uint8_t> b(6 * FORM_TYPES * FORM_SLOTS, 0);
  for (int t = 0; t < FORM_TYPES; ++t)
    for (int s = 0; s < FORM_SLOTS; ++s) {
      const std::array<int16_t, 3> v = entry(t, s);
      // Slots run fastest: type 2, slot 3 is entry 4 * 2 + 3 = 11, at byte 66.
      for (size_t k = 0; k < 3; ++k) put16(b, static_cast<size_t>(6 * (FORM_SLOTS * t + s)) + 2 * k, v[k]);
    }
  ds_wr32(FORM_PLANES, make_far(cur_dgroup, f.plant(b)));
}

// Bytes not set here stay 0. The result is an offset in the data segment, and the caller must
// store it wherever the code under test looks for a place.
uint16_t plant_place(SynthFlight& f, int16_t id, int32_t x, int32_t y, int32_t alt, uint16_t heading) {
  std::vector<uint8_t> b(PLACE_BYTES, 0);
  put16(b, 2, id);
  put32(b, 4, x);
  put32(b, 8, y);
  put32(b, 12, alt);
  put16(b, 20, heading);
  return f.plant(b);
}

}  // namespace kit
