// Kit for the flight program's world (and the mission shell's and the
// intro's 3D code): one call gives a running synthetic program on a fresh
// machine whose program block covers every fixed linear address of the
// 3D, maths and simulation code, so that DOS allocations never land on
// them; a layout with the real offsets of the shared variables that this
// code names and every other variable at 8000h or above; the run-time
// library (console, near heap), the mission arena and the frame step; no
// cockpit (the mission world's cockpit calls do nothing); the
// image tables planted through overridable planters; builders of the
// mission script's aircraft and ship records; and a canary check of the
// data segment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_layout.h"
#include "kit/kit_prog.h"
#include "kit/kit_stdlib.h"

namespace kit {

// The data segment at paragraph 4600h; the program block ends 64 KiB
// above it, past every fixed address (the highest, the mission shell's 3D
// state, ends at 44C3Dh). The DOS arena lies above.
inline constexpr uint16_t SYNTH_DGROUP = 0x4600;
// Shared variables not taken from the real tables: from 8000h every 10h.
inline constexpr uint16_t SYNTH_VAR_BASE = 0x8000;
inline constexpr uint16_t SYNTH_VAR_STRIDE = 0x10;
// The run-time library's arrays: above the fixed offsets (up to 76ECh),
// below the variables.
inline constexpr uint16_t SYNTH_LIB_ARRAYS = 0x7700;
// The near heap's first break: planting runs from the variables up to it.
inline constexpr uint16_t SYNTH_HEAP_AT = 0xB000;
// A busy fixture (forty planes with their orientation, gun, fuel and
// scratch blocks, about 15 KiB) plants up to this break instead; the near
// heap above it, up to the stack's reserve, holds a mission arena of
// SYNTH_BUSY_ARENA bytes (damage states, near lists) and little else.
inline constexpr uint16_t SYNTH_BUSY_HEAP_AT = 0xE000;
inline constexpr uint16_t SYNTH_BUSY_ARENA = 0x1800;

// Every table of the DOS image that this code reads, one planter each; a
// test replaces the ones it wants to vary. The planters run after the
// program is entered, in the order below.
struct ImageTables {
  // The maths tables (cosine, arctangent, arcsine) of the entered program,
  // from the maths module's kit (kit_maths).
  std::function<void()> maths;
  // The side table at DGROUP 00C0h (flight program): side_of(country).
  std::function<void()> sides;
  // The 16-byte record from which ship groups' leads are made (DGROUP
  // 07DFh): all zero but the word at +4, -1.
  std::function<void()> ship_lead_template;
  // The assertion report's formats (flight program): SYNTH_ASSERT_LINE.
  std::function<void()> assert_texts;
};
ImageTables default_image_tables();

// What the default side table holds for a country (synthetic, distinct).
uint8_t side_of(uint8_t country);
inline constexpr uint8_t SYNTH_COUNTRIES = 16;
// The planted assertion line: module, line, text.
inline constexpr const char* SYNTH_ASSERT_LINE = "%s:%u %s\n";
inline constexpr const char* SYNTH_ASSERT_DEFAULT = "dflt";

struct FlightSpec {
  int id = PROG_KV;
  uint16_t arena_bytes = 0x2000;  // the mission arena (flight program), cut to what the heap holds
  int16_t dt = 256;               // the frame step (flight program)
  uint16_t scratch_bytes = 24;    // largest registered brain scratch size
  // The near heap's first break; planting runs up to it. A busy fixture
  // raises it to plant more records in the data segment.
  uint16_t heap_at = SYNTH_HEAP_AT;
  ImageTables tables = default_image_tables();
  // Set: the flight program the runner is running (a row on
  // synth_flight_spec's layout and data segment) is adopted instead of a
  // fresh machine, its game folder this one.
  const TempDir* running_dir = nullptr;
};

// What a routine left behind when run through SynthFlight::run.
struct Stop {
  std::string console;             // what the emulated console printed
  std::optional<int> exit_code;    // prog_exit's code, when it left
  std::string fatal;               // host_fatal's message, "" when none
  bool sp_kept = true;             // dg_sp as before
};

class SynthFlight {
 public:
  explicit SynthFlight(const FlightSpec& setup = {});
  ~SynthFlight();
  SynthProgram& prog() { return rtl_->prog(); }
  // The game folder of the program's files.
  const TempDir& dir() { return rtl_->dos().dir(); }
  uint16_t var(int index) { return prog().var(index); }
  uint16_t str(const std::string& s) { return prog().plant_str(s); }
  uint16_t plant(const std::vector<uint8_t>& bytes) { return prog().plant(bytes.data(), bytes.size()); }

  // Runs f with the console captured, catching prog_exit and host_fatal.
  Stop run(const std::function<void()>& f);

  // Registers a routine of the running program at a file-relative far
  // address; returns the run-time far pointer the program would store.
  far_ptr register_routine(uint32_t file_addr, codeptr_fn fn);

  // The per-type tables of the mission scan: an aircraft type's shape and
  // slot, a ship type's shape and slot, the number of aircraft slots, and
  // an aircraft slot's record with its guns-jam byte.
  void set_aircraft_type(uint8_t type, int16_t shape, uint8_t slot);
  void set_ship_type(uint8_t type, int16_t shape, uint8_t slot);
  void set_aircraft_slots(int16_t n);
  void set_aircraft_guns_jam(uint8_t slot, uint8_t value);
  // The (zeroed, 132-byte) record of an aircraft slot, made on first use.
  uint16_t aircraft_rec(uint8_t slot);

  SynthFlight(const SynthFlight&) = delete;
  SynthFlight& operator=(const SynthFlight&) = delete;

 private:
  std::unique_ptr<RtlGame> rtl_;
  int id_;
  uint16_t aircraft_recs_ = 0;
};

// The setup of the synthetic program under SynthFlight (for tests that
// build other fixtures on the same layout).
SynthSpec synth_flight_spec(int id);
// Whether its layout keeps the variable of that name at the release's
// offset (where the release knows one); every other variable lies at
// SYNTH_VAR_BASE or above, or where a kit gives it room.
bool synth_real_offset_kept(const char* name);

// ---- The mission script's object records ------------------------------------

struct AircraftRec {
  uint8_t type = 0, country = 0, pilot = 0, tank = 0, fuel = 0, damage = 0, rank = 0;
  uint8_t pitch = 0, heading = 0;
  int16_t angles = 0;  // negative: no angles
  uint8_t rockets_fitted = 255, rockets = 0;
  uint8_t torpedo_flag = 255, torpedoes = 0;
  std::array<uint8_t, 6> stores = {255, 0, 255, 0, 255, 0};
};
// The 22 bytes of a type-1 record.
std::vector<uint8_t> aircraft_record(const AircraftRec& r);

struct ShipRec {
  uint8_t type = 0, country = 0;
  int16_t damage = 0, word4 = 0;
  uint8_t flag6 = 0, flag7 = 0;
  int32_t form_x = 0, form_y = 0;
};
// The 16 bytes of a type-2 record.
std::vector<uint8_t> ship_record(const ShipRec& r);

// ---- Canary ---------------------------------------------------------------------

// A copy of the running data segment; changed() lists the offsets whose
// bytes differ now, except those inside the given blocks (offset, length).
class DsCanary {
 public:
  DsCanary();
  std::vector<uint16_t> changed(const std::vector<std::pair<uint16_t, uint16_t>>& blocks = {}) const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kit
