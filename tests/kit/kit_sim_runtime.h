// Kit for the flight program's run time: a game on SynthFlight with the
// image texts of the start-up planted at their places (the sim preferences
// file's name and open modes, its marker file's name, the 10 default
// bytes, the module name of the start-up's reports), its standard streams
// started and the sliders' ranges set; the writer of a sim preferences
// file; and the switch that makes the DOS file services' writes fail.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/kit_bytes.h"
#include "kit/kit_synth.h"

namespace kit {

inline constexpr const char* SRK_PREFS = "SIM.PRF";
inline constexpr const char* SRK_MARKER = "MRK.DAT";
inline constexpr const char* SRK_MODULE = "SIMRT";
// The defaults at 6E9h: time scale 44, world 60, aircraft 70, ground 3, spare 77h.
inline constexpr std::array<int16_t, 5> SRK_DEFAULTS = {44, 60, 70, 3, 0x77};
// The sliders' ranges: time scale 80..20 over 60 positions, world and
// aircraft detail 0..100 over 100.
inline constexpr int16_t SRK_TIME_LO = 80, SRK_TIME_HI = 20, SRK_TIME_RANGE = 60;
inline constexpr int16_t SRK_DETAIL_LO = 0, SRK_DETAIL_HI = 100, SRK_DETAIL_RANGE = 100;

// A sim preferences file: the five words of the block, then the presets.
Bytes simprefs_file(const std::array<int16_t, 5>& block, const Bytes& presets);
// 60 preset bytes: byte i is seed + i.
Bytes view_presets_bytes(uint8_t seed);

class SimRuntimeGame {
 public:
  SimRuntimeGame();
  ~SimRuntimeGame();
  SynthFlight& f() { return *flight_; }
  Stop run(const std::function<void()>& fn) { return flight_->run(fn); }
  void put_file(const std::string& name, const Bytes& bytes) const;
  bool has_file(const std::string& name) const;
  Bytes file(const std::string& name) const;
  // The files of the game folder, by name.
  std::string listing() const;

  SimRuntimeGame(const SimRuntimeGame&) = delete;
  SimRuntimeGame& operator=(const SimRuntimeGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> flight_;
};

// While it lives, the DOS file services' writes to host files carry n more
// bytes in all, then come back short.
class FailWritesAfter {
 public:
  explicit FailWritesAfter(int64_t n);
  ~FailWritesAfter();
  FailWritesAfter(const FailWritesAfter&) = delete;
  FailWritesAfter& operator=(const FailWritesAfter&) = delete;
};

}  // namespace kit
