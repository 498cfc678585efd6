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
#include <vector>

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

// The start-up's module initialisers, in the order it calls them.
inline const std::vector<std::string> SRK_INITIALISERS = {
    "director_mode", "prefs_init", "realism_dlg_init", "scenario_module_init", "damage_init", "para_load",
    "stars_load", "paltrick_load", "str_pool_load", "gauges_stub", "goal_init", "detail_table_init",
    "bullets_load", "bombs_load", "torps_load", "rockets_load", "shadows_default", "flak_register",
    "damage_tables_load", "death_classes_register", "ovl_init_nop", "manoeuvres_init", "area_init",
    "proximity_nop", "forms_load", "ship_classes_register", "flight_states_register", "rand_table_init",
    "fly_module_end", "hold_register", "combat_end", "dogfight_register", "spotting_nop", "flights_nop",
    "radio_init", "objects_module_end", "clouds_load_boxes", "tactic1027_register", "brain_module_init",
    "autopilot_init", "tactics_register", "nop_5b91", "g_attack_init", "spawn_nop", "end_init", "wp_init",
    "sky_alloc"};

// The start-up's image values above, planted in the running flight program.
void plant_sim_runtime_image();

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

// While it lives, every flush of a host file to the disk fails.
class FailFlushes {
 public:
  FailFlushes();
  ~FailFlushes();
  FailFlushes(const FailFlushes&) = delete;
  FailFlushes& operator=(const FailFlushes&) = delete;
};

// While it lives, every replacing rename of a file into place fails once
// the file is flushed, both files left as they were.
class FailReplaces {
 public:
  FailReplaces();
  ~FailReplaces();
  FailReplaces(const FailReplaces&) = delete;
  FailReplaces& operator=(const FailReplaces&) = delete;
};

// One fault of the disk under a write, by name: the disk full once it has
// taken `room` more bytes, or every byte taken but the flush to the disk
// failing, or the rename into place refused.
struct DiskFault {
  enum class Kind { full, flush_fails, rename_refused };
  Kind kind = Kind::full;
  int64_t room = -1;  // bytes the disk takes (Kind::full); -1 all
  static DiskFault full_after(int64_t room);
  static DiskFault flush_failing();
  static DiskFault rename_refused();
  // "the disk full after 12 bytes", "the flush failing", "the rename refused".
  std::string what() const;
};

// The faults a writer of a file of n bytes is put through: the disk full
// at once, part-way (n / 2) and one byte short, the flush failing and the
// rename refused.
std::vector<DiskFault> disk_faults(int64_t bytes);

// While it lives, the disk has the fault (the switches above).
class DiskFaultOn {
 public:
  explicit DiskFaultOn(const DiskFault& fault);
  ~DiskFaultOn();
  DiskFaultOn(const DiskFaultOn&) = delete;
  DiskFaultOn& operator=(const DiskFaultOn&) = delete;
};

}  // namespace kit
