// Kit for the computer pilots' manoeuvres: the writer of the limits file
// (20 rows of seven i16 bounds), the planted limits and routine tables,
// the file's name and kind texts, and a flown plane: a plane of the flight
// model's kit with a brain scratch block and the descriptors of the states
// that the manoeuvres enter, stepped frame by frame as a computer pilot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"

namespace kit {

// One row of the limits table: speed, pitch and roll must lie strictly
// inside their bounds, the altitude above alt_lo.
struct MnvLimits {
  int16_t speed_lo = 0, speed_hi = 0, pitch_lo = 0, pitch_hi = 0, roll_lo = 0, roll_hi = 0, alt_lo = 0;
};
// A row that every state but the extreme values passes.
inline constexpr MnvLimits MNV_WIDE = {-32768, 32767, -32768, 32767, -32768, 32767, -32768};
using MnvTable = std::array<MnvLimits, 20>;
MnvTable mnv_wide_table();

// The 280 bytes of the limits file.
std::string manoeuvre_limits_file(const MnvTable& rows);
// The rows straight into the table at DGROUP 5CECh (row k at +14k; k 20
// lands just past the table).
void plant_mnv_limits(int k, const MnvLimits& row);
void plant_mnv_limits(const MnvTable& rows);
// The file's texts: name "MNVR" at 19B4h, kind "DAT" at 05BCh, data flat
// (the file lies in the game folder as MNVR.DAT); the read mode and the
// run-time library's streams for file_load.
inline constexpr const char* MNV_FILE = "MNVR.DAT";
void plant_mnv_texts(SynthFlight& f);

// Routine table row k: the full-power flag and the far routine (run-time
// value). mnv_routine(i) is the registered routine i of the 20 in the
// order of MNV_ROUTINE_OFFS.
far_ptr mnv_routine(int i);
void plant_mnv_row(int k, int16_t full_power, far_ptr routine);
// Rows 0..19 naming routines 0..19 in that order, flags 0.
void plant_mnv_rows();

// A plane of the flight model's kit flying at alt, its pilot slot 3 and
// type 0 (pitch limits of the kit, profile bank 10000, cruise 200), with a
// brain scratch block and the states `manoeuvre`, `mnv_extend` and `level`
// planted (period 1000, no handlers), the brain in the kit's idle state;
// the routine rows of plant_mnv_rows, wide limits and the simulation
// generator seeded from the kit's seed words. Engine sounds are recorded.
class MnvFlight {
 public:
  explicit MnvFlight(int32_t alt = 20000);
  SynthFlight& f() { return f_; }
  uint16_t plane() const { return plane_; }
  uint16_t scratch() const;
  uint16_t state() const;
  // One computer pilot's frame: inputs neutral, manoeuvre_step, plane_fly;
  // the step's result.
  int16_t frame();
  // Frames until the step reports completion, the plane leaves the
  // manoeuvre states or n frames have passed; the number of frames flown
  // (n + 1 when none of these happened).
  int fly_until_done(int n);

 private:
  SynthFlight f_{{.arena_bytes = 0x2000}};
  SxRecorder sound_;
  FlyWorld world_;
  uint16_t plane_ = 0;
};

}  // namespace kit
