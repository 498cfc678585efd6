// Kit for the flight program's per-frame palette effects: the palette
// trick file (thirteen effect descriptions of the kit's own encoder, no
// header) with the two strings that name it, and a recorder of the effect
// calls with chosen answers for the sky's darkness, the sun in a cloud
// and the glare.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_pal_fx.h"
#include "kit/kit_synth.h"
#include "world/palfx_test.h"

namespace kit {

// The file: each effect's 37 bytes in slot order (cut to `bytes` when
// given, to make a short file).
std::string paltrick_file(const std::array<PalEffect, 13>& effects, size_t bytes = 13 * 37);
// The thirteen effects, each distinct (colour, range and rates by slot).
std::array<PalEffect, 13> paltrick_effects();
// Plants the name strings (name "TRICKS", kind "PAL", data flat) and, when
// given, the file TRICKS.PAL in the game folder.
inline constexpr const char* PALTRICK_FILE = "TRICKS.PAL";
void plant_paltrick(SynthFlight& f, const std::string* file);

// Replaces palfx_seam while it lives. Each effect call is logged as
// "set I E T", "reset", "update F", "create N", "add I"; the sky's answers
// are the fields below. create and add also run the real routines.
class PalFxRecorder {
 public:
  PalFxRecorder();
  ~PalFxRecorder();
  std::vector<std::string> calls;
  int16_t darkness = 0;     // darkness_lerp(0, 2280h)
  int16_t sun_hidden = 0;   // sun_in_cloud
  int16_t glare = 0;
  int32_t cloud_range = 0;  // the last distance sun_in_cloud was asked with
  // The set calls of slot i, "E T" each.
  std::vector<std::string> sets(uint16_t i) const;
  PalFxRecorder(const PalFxRecorder&) = delete;
  PalFxRecorder& operator=(const PalFxRecorder&) = delete;

 private:
  palfx_seams saved_;
};

// The current view with its eye at altitude a (planted structures).
void plant_eye_altitude(SynthFlight& f, int32_t a);

}  // namespace kit
