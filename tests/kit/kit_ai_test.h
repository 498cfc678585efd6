// Kit for the computer pilots' self-test: writers of its game files (an
// aircraft type's 131-byte record and 214-byte flight model, the 112-byte
// raw pilot files, the 280-byte manoeuvre limits file SDEF.DAT), a folder
// with the default set (F4U and ZERO_22, BELMAR1 and VEDRA1), and the
// flight program's image data the test stands on: the seed table, the
// state descriptors of every list it registers and what the fighters need
// to see and choose each other.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/kit.h"
#include "kit/kit_synth.h"

namespace kit {

// The fields of a type record that the self-test prints, by meaning.
struct AiType {
  std::string name;
  uint8_t ai_class = 1;
  uint8_t energy = 3;
  int16_t dive_pitch = -6000;
  uint8_t climb1 = 1, climb2 = 2;
};
// F4U and ZERO_22, of AI classes 1 and 2: neither chooses an air target.
std::array<AiType, 2> ai_types();
// The same two as pure fighters (AI class 0), which take each other on.
std::array<AiType, 2> ai_fighter_types();
// The 131 bytes of a type's record.
std::string ai_type_dat(const AiType& t);
// 112 raw bytes of a pilot file: every raw skill word (0, 2, 6, 8, 10, 12,
// 16, 18, 24) = skill, the rest 0.
std::string ai_pilot_plt(int16_t skill);

// The default set into the folder: NAME.DAT and NAME.FMD of each type,
// BELMAR1.PLT (skill 512), VEDRA1.PLT (skill 768) and SDEF.DAT (every
// manoeuvre row wide).
void write_ai_test_files(const TempDir& dir, const std::array<AiType, 2>& types = ai_types());

// The image data: the seed table at 3C600h; the 15 flight task states
// (waypoints, orbit_home, orbit_wp, return and goto_target steer through
// their routines, act through the flying act routine and think through
// the combat think routine); the dogfight (list 1881h), pair tactic
// (12D4h) and tactic set (15C4h) states and `hold` with their routines
// as the fight kit plants them, flag bit 0 on each (a fight state may
// think before its timer runs out: when a sighting alerts its flight);
// the second hold (list 161Eh) and the attack states (1531h) without
// handlers; all with `period` and a scratch size within the test's
// 32-byte blocks; the target choice tables of a plain mission; the flight
// step's altitude bands and tables; clear sight for the spotting pass.
inline constexpr int32_t AI_KIT_PERIOD = 512;
inline constexpr uint16_t AI_KIT_SCRATCH = 24;
void plant_ai_test_image(SynthFlight& f);
// Number of descriptors plant_ai_test_image lists.
inline constexpr int AI_KIT_DESCRIPTORS = 57;

}  // namespace kit
