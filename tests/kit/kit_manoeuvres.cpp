/*
 * Builds the manoeuvre limits as file bytes and as planted memory, plants the routine table, and
 * flies one computer-piloted plane through the manoeuvre code. Both limit writers take their word
 * order from the same helper, so file and memory share one layout. The flown plane's constructor
 * plants the states, tables and random seeds in one go; after that each frame neutralises the
 * controls, steps the manoeuvre and then moves the plane. The constructor does not call the
 * planter of the file texts, which is a separate step.
 */
#include "kit/kit_manoeuvres.h"

#include <memory>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "kit/kit_brains.h"
#include "kit/kit_mains_kv.h"
#include "sim/brain_class.h"
#include "sim/dogfight_states.h"
#include "sim/fm_state.h"
#include "sim/game_rng.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/type_data.h"

namespace kit {

namespace {

// Low byte first. The cast to unsigned comes before the shift, so a negative bound keeps its bit
// pattern: -2 is stored as FE FF.
void put16(std::string& b, size_t at, int16_t v) {
  b[at] = static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
  b[at + 1] = static_cast<char>(static_cast<uint16_t>(v) >> 8);
}

std::array<int16_t, 7> words(const MnvLimits& r) {
  return {r.speed_lo, r.speed_hi, r.pitch_lo, r.pitch_hi, r.roll_lo, r.roll_hi, r.alt_lo};
}

constexpr uint8_t MNV_PILOT = 3;

}  // namespace

MnvTable mnv_wide_table() {
  MnvTable t;
  t.fill(MNV_WIDE);
  return t;
}

std::string manoeuvre_limits_file(const MnvTable& rows) {
  // 20 rows of 14 bytes; the last word, row 19 word 6, lands at 266 + 12 = 278 and ends the string
  // exactly.
  std::string b(280, '\0');
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto w = words(rows[k]);
    for (size_t i = 0; i < w.size(); ++i) put16(b, 14 * k + 2 * i, w[i]);
  }
  return b;
}

void plant_mnv_limits(int k, const MnvLimits& row) {
  const auto w = words(row);
  for (size_t i = 0; i < w.size(); ++i)
    ds_wr16(static_cast<uint16_t>(KV_MNV_LIMITS + 14 * k + 2 * static_cast<int>(i)), static_cast<uint16_t>(w[i]));
}

void plant_mnv_limits(const MnvTable& rows) {
  for (size_t k = 0; k < rows.size(); ++k) plant_mnv_limits(static_cast<int>(k), rows[k]);
}

void plant_mnv_texts(SynthFlight& f) {
  f.prog().put_str(KV_MNV_NAME, "MNVR");
  f.prog().put_str(KV_KIND_DATA, "DAT");
  ds_wr16(KV_DATA_FLAT, 1);
  f.prog().put_str(KV_EXT_SEPARATOR, ".");
  f.prog().put_str(KV_READ_MODE, "rb");
  kv_stdio_start();
}

far_ptr mnv_routine(int i) { return codeptr_far(uint32_t{MNV_CODE_SEG} << 16 | MNV_ROUTINE_OFFS[i]); }

void plant_mnv_row(int k, int16_t full_power, far_ptr routine) {
  // A row is six bytes: the flag word, then the far pointer at +2, so row 2 starts at +12.
  const auto row = static_cast<uint16_t>(KV_MNV_ROUTINES + 6 * k);
  ds_wr16(row, static_cast<uint16_t>(full_power));
  ds_wr32(static_cast<uint16_t>(row + 2), routine);
}

void plant_mnv_rows() {
  for (int k = 0; k < 20; ++k) plant_mnv_row(k, 0, mnv_routine(k));
}

MnvFlight::MnvFlight(int32_t alt) {
  const FlownSetup setup = plant_flown_setup(f_);
  world_ = setup.world;
  plane_ = fm_plane(f_, world_, setup.fmd, MNV_PILOT, 0, alt).plane;
  // The block's size is read from the data segment here, so that word has to be planted before
  // this line.
  const uint16_t scratch = f_.plant(std::vector<uint8_t>(ds_rd16(KV_CLASS_SCRATCH), 0));
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_BRAIN + BRAIN_SCRATCH), scratch);
  for (uint16_t s : {KV_DF_MANOEUVRE, KV_DF_MNV_EXTEND, KV_DF_LEVEL}) plant_state(s, {.period = 1000, .scratch = MNV_SCRATCH});
  plant_mnv_rows();
  plant_mnv_limits(mnv_wide_table());
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
}

uint16_t MnvFlight::scratch() const { return ds_rd16(static_cast<uint16_t>(plane_ + OBJ_BRAIN + BRAIN_SCRATCH)); }
uint16_t MnvFlight::state() const { return ds_rd16(static_cast<uint16_t>(plane_ + OBJ_BRAIN)); }

int16_t MnvFlight::frame() {
  // Neutral inputs come first so that the plane flies on what this frame's step sets.
  controls_neutral(static_cast<uint16_t>(plane_ + PLANE_ROLL_IN));
  const int16_t r = manoeuvre_step(plane_);
  plane_fly(plane_);
  return r;
}

// Frames count from 1, and completion is tested before the state. With n = 0 nothing is flown and
// the result is 1.
int MnvFlight::fly_until_done(int n) {
  for (int i = 1; i <= n; ++i) {
    if (frame() != 0) return i;
    if (state() != KV_DF_MANOEUVRE && state() != KV_DF_MNV_EXTEND) return i;
  }
  return n + 1;
}

}  // namespace kit
