/*
 * Builds a fight world in which every plane can be tuned apart from the others. Each plane's index
 * in plane order serves as both its type and its pilot slot, and through these bytes it reaches an
 * aircraft record and a pilot profile of its own. The accessors walk the same tables in memory on
 * each call, so a test that changes a plane's type or pilot byte is followed.
 */
#include "kit/kit_dfm.h"

#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_tasks.h"
#include "sim/brain_exec.h"
#include "sim/game_rng.h"

namespace kit {

namespace {

// The flight program's offsets, written out here so that a wrong constant
// of the system shows.
constexpr uint16_t DFM_AIRCRAFT_SLOT = 0x54BC, DFM_AIRCRAFT_RECS = 0x55D2, DFM_PILOT_INDEX = 0x55CE;
constexpr uint16_t DFM_TYPE = 25, DFM_PILOT = 187, DFM_BRAIN = 74, DFM_SCRATCH = 84;
constexpr size_t DFM_PILOT_SLOTS = 194, DFM_PILOT_BYTES = 112, DFM_AIRCRAFT_BYTES = 132;

uint16_t dfm_at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

}  // namespace

// f is declared before w in the class, so the flight exists when the brain world is built on it.
DfmWorld::DfmWorld(const std::vector<FlightPlan>& plans) : w(f, plans) {
  std::vector<uint16_t> planes;
  // Planes are numbered flight by flight: with flights of 2 and 3 members, the first member of the
  // second flight is plane 2.
  for (size_t i = 0; i < plans.size(); ++i)
    for (int k = 0; k < plans[i].members; ++k) planes.push_back(w.member(static_cast<int>(i), k));
  make_flyable(f, planes);
  // A record of each kind per plane.
  std::vector<uint8_t> recs(2 * planes.size(), 0), index(2 * DFM_PILOT_SLOTS, 0);
  std::vector<uint16_t> pilots;
  for (size_t i = 0; i < planes.size(); ++i) {
    std::vector<uint8_t> rec(DFM_AIRCRAFT_BYTES, 0);
    // Negative values are stored in two's complement, here as D120h.
    put16(rec, 58, static_cast<uint16_t>(-12000));
    put16(rec, 87, 12000);
    put16(rec, 107, 14000);
    put16(recs, 2 * i, f.plant(rec));
    ds_wr8(dfm_at(DFM_AIRCRAFT_SLOT, static_cast<uint32_t>(i)), static_cast<uint8_t>(i));
    std::vector<uint8_t> pilot(DFM_PILOT_BYTES, 0);
    put16(pilot, 12, 10000);
    put16(pilot, 14, 1000);
    put16(pilot, 16, 200);
    pilots.push_back(f.plant(pilot));
    ds_wr8(dfm_at(planes[i], DFM_TYPE), static_cast<uint8_t>(i));
    ds_wr8(dfm_at(planes[i], DFM_PILOT), static_cast<uint8_t>(i));
  }
  // Slots beyond the planes share the first plane's profile, so with 3 planes slots 3 to 193 point
  // to profile 0. The plans must therefore give at least one plane.
  for (size_t s = 0; s < DFM_PILOT_SLOTS; ++s) put16(index, 2 * s, pilots[s < pilots.size() ? s : 0]);
  ds_wr16(DFM_AIRCRAFT_RECS, f.plant(recs));
  ds_wr16(DFM_PILOT_INDEX, f.plant(index));
  // The fight states without routines or flags.
  const FightPlant bare{.period = 1000, .scratch = 8, .steer = false, .act = false, .think = false, .flags = false};
  plant_dogfight_states(bare);
  plant_tactic_states(bare);
  plant_flight_states();
  plant_mnv_rows();
  plant_mnv_limits(mnv_wide_table());
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
}

uint16_t DfmWorld::profile(uint16_t plane) const {
  return ds_rd16(dfm_at(ds_rd16(DFM_PILOT_INDEX), 2u * ds_rd8(dfm_at(plane, DFM_PILOT))));
}

// Two steps: the type picks a slot byte, and the slot picks a near pointer, 2 bytes each, in the
// record table.
uint16_t DfmWorld::aircraft(uint16_t plane) const {
  const uint8_t slot = ds_rd8(dfm_at(DFM_AIRCRAFT_SLOT, ds_rd8(dfm_at(plane, DFM_TYPE))));
  return ds_rd16(dfm_at(ds_rd16(DFM_AIRCRAFT_RECS), 2u * slot));
}

void DfmWorld::profile16(uint16_t plane, uint16_t off, int32_t v) const {
  ds_wr16(dfm_at(profile(plane), off), static_cast<uint16_t>(v));
}

// Weight and cap lie in different records; as no two planes share either, this leaves the other
// planes' choices alone.
void DfmWorld::choice(uint16_t plane, int k, int8_t weight, int8_t cap) const {
  ds_wr8(dfm_at(profile(plane), 44u + static_cast<uint32_t>(k)), static_cast<uint8_t>(weight));
  ds_wr8(dfm_at(aircraft(plane), 62u + static_cast<uint32_t>(k)), static_cast<uint8_t>(cap));
}

// The brain is addressed by its own block inside the plane, at +74, and its scratch pointer lies
// 10 bytes into that block.
uint16_t DfmWorld::enter(uint16_t plane, uint16_t state) { return brain_set_state(dfm_at(plane, DFM_BRAIN), state); }
uint16_t DfmWorld::scratch(uint16_t plane) { return ds_rd16(dfm_at(plane, DFM_SCRATCH)); }

}  // namespace kit
