// Kit for the computer pilots' small tables of the flight program: the
// airfield spot table, the torpedo table, the area's misc records (runway
// points), a carrier type's deck spots, the plane formation table and
// place records. Each planter writes the bytes from its own description
// of the layout (flight-model records: kit_fmd).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/kit_mission_files.h"
#include "kit/kit_synth.h"

namespace kit {

// The airfield spot table at DGROUP 128Eh: the first word of row n is
// dists[n]; the other four bytes of each row are filler (A5h) that no
// reader uses.
void plant_field_spots(const std::vector<int16_t>& dists);

// The torpedo table: 18-byte rows planted in the data segment, their
// pointer at DGROUP 19EAh; returns the table.
struct TorpRow {
  int16_t shape = 0, evict = 0, weight = 0, damage = 0, drop_speed = 0;
  int16_t drop_alt = 0, run_speed = 0, arm_dist = 0, run_time = 0;
};
uint16_t plant_torp_table(SynthFlight& f, const std::vector<TorpRow>& rows);

// The misc records (26 bytes: id, two lvec points), ended by an id of -1,
// planted in the data segment with their far pointer at DGROUP 18DAh.
void plant_misc_recs(SynthFlight& f, const std::vector<MiscRec>& recs);

// A carrier type: a 154-byte ship_type_rec beginning with the deck spots
// (svec each), in slot `slot` of a new 8-slot record table (DGROUP 55D0h)
// and the type's slot byte (DGROUP 555Bh + type); returns the record.
uint16_t plant_deck_spots(SynthFlight& f, uint8_t type, uint8_t slot, const std::vector<std::array<int16_t, 3>>& spots);

// The plane formation table (17 types x 4 slots x svec) in a planted
// block whose far pointer goes to DGROUP 12A8h; entry (type, slot) =
// entry(type, slot).
using FormEntry = std::function<std::array<int16_t, 3>(int type, int slot)>;
void plant_plane_formations(SynthFlight& f, const FormEntry& entry);
// Distinct entries: x = 100 type + slot, y = -(1000 type + 10 slot) - 1, z = 7 slot + type.
std::array<int16_t, 3> form_entry_distinct(int type, int slot);

// A 32-byte place record: id at +2, position at +4, heading at +20.
uint16_t plant_place(SynthFlight& f, int16_t id, int32_t x, int32_t y, int32_t alt, uint16_t heading);

}  // namespace kit
