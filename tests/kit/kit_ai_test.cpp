// The computer pilots' self-test: its files and the image data it reads.
#include "kit/kit_ai_test.h"

#include <stdexcept>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_bytes.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_fmd.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_pilots_world.h"
#include "kit/kit_targets.h"
#include "kit/kit_tasks.h"
#include "kit/kit_types.h"
#include "sim/flight_tasks.h"

namespace kit {

namespace {

// Record fields, from the record's layout.
constexpr uint16_t AIT_CLASS = 56, AIT_DIVE_PITCH = 58, AIT_CLIMB1 = 60, AIT_CLIMB2 = 61, AIT_ENERGY = 89;
// Byte offsets of 16-bit words, not indexes. The gaps, such as 4, 14, 20 and 22, are words that
// ai_pilot_plt leaves out, so one skill value does not spread over the whole file.
constexpr uint16_t AIT_RAW_SKILLS[] = {0, 2, 6, 8, 10, 12, 16, 18, 24};

// The descriptors of the lists the fight kit does not plant: the second
// `hold` (with the hold list at 161Eh) and the attack states (list 1531h).
constexpr uint16_t AIT_HOLD = 0x15F6, AIT_HOLD2 = 0x160A, AIT_HOLD_LIST = 0x161E;
// Descriptors lie 20 bytes apart, so the seventh starts at 14A5h + 120 = 151Dh and ends at 1531h,
// exactly where the list begins. A larger AIT_ATTACK_N would write descriptors over the list.
constexpr uint16_t AIT_ATTACK = 0x14A5, AIT_ATTACK_LIST = 0x1531;
constexpr int AIT_ATTACK_N = 7;
// The segment goes into the upper 16 bits and the offset into the lower; the offset is 16 bits
// wide and cannot disturb the segment.
far_ptr ait_code(uint16_t off) { return codeptr_far(uint32_t{FLIGHT_CODE_SEG} << 16 | off); }

// The tasks planted through here differ only in `steer` and `act`; period, scratch size and the
// combat think routine are common to them.
void ait_task(uint16_t d, uint16_t steer, uint16_t act) {
  plant_state(d, {.period = AI_KIT_PERIOD,
                  .scratch = AI_KIT_SCRATCH,
                  .steer = ait_code(steer),
                  .act = ait_code(act),
                  .think = ait_code(ST_THINK_COMBAT_OFF)});
}

}  // namespace

// The two types differ in every field, so a value taken from the wrong record shows up.
std::array<AiType, 2> ai_types() {
  AiType f4u{.name = "F4U", .ai_class = 1, .energy = 3, .dive_pitch = -6000, .climb1 = 1, .climb2 = 2};
  AiType zero{.name = "ZERO_22", .ai_class = 2, .energy = 2, .dive_pitch = -5000, .climb1 = 0, .climb2 = 3};
  return {f4u, zero};
}

std::array<AiType, 2> ai_fighter_types() {
  std::array<AiType, 2> t = ai_types();
  for (AiType& k : t) k.ai_class = 0;
  return t;
}

// Each entry is offset, width in bytes and value. The signed pitch passes through uint16_t to keep
// its bit pattern: -6000 is written as E890h.
std::string ai_type_dat(const AiType& t) {
  return aircraft_dat({{AIT_CLASS, 1, t.ai_class},
                       {AIT_ENERGY, 1, t.energy},
                       {AIT_DIVE_PITCH, 2, static_cast<uint16_t>(t.dive_pitch)},
                       {AIT_CLIMB1, 1, t.climb1},
                       {AIT_CLIMB2, 1, t.climb2}});
}

std::string ai_pilot_plt(int16_t skill) {
  std::map<uint16_t, int16_t> words;
  for (uint16_t off : AIT_RAW_SKILLS) words[off] = skill;
  return pilot_plt(words);
}

void write_ai_test_files(const TempDir& dir, const std::array<AiType, 2>& types) {
  const std::vector<FmdType> models = fmd_types();
  for (const AiType& t : types) {
    dir.write(t.name + ".DAT", ai_type_dat(t));
    // The first model is the fallback for a type whose name has no model, so fmd_types() must not
    // be empty.
    FmdType m = models.front();
    for (const FmdType& k : models)
      if (k.name == t.name) m = k;
    const std::vector<uint8_t> b = fmd_bytes(m);
    dir.write(t.name + ".FMD", std::string(b.begin(), b.end()));
  }
  dir.write("BELMAR1.PLT", ai_pilot_plt(512));
  dir.write("VEDRA1.PLT", ai_pilot_plt(768));
  dir.write("SDEF.DAT", manoeuvre_limits_file(mnv_wide_table()));
}

void plant_ai_test_image(SynthFlight& f) {
  plant_rng_seeds();
  plant_alt_limits();
  plant_fly_tables();
  plant_flight_states();
  // Plants each task state without handlers, both ends included. The ait_task calls and the PATH
  // line below plant some of them again with routines, so they must come after this loop.
  for (uint16_t d = KV_STATE_PATH; d <= KV_STATE_GOTO_TARGET; d = static_cast<uint16_t>(d + 20))
    plant_state(d, {.period = AI_KIT_PERIOD, .scratch = AI_KIT_SCRATCH});
  ait_task(KV_STATE_WAYPOINTS, ST_WAYPOINTS_STEER_OFF, ST_ACT_FLY_OFF);
  ait_task(KV_STATE_ORBIT_HOME, ST_ORBIT_HOME_STEER_OFF, ST_ACT_FLY_OFF);
  ait_task(KV_STATE_ORBIT_WP, ST_ORBIT_WAYPOINT_STEER_OFF, ST_ACT_FLY_OFF);
  ait_task(KV_STATE_RETURN, ST_RETURN_STEER_OFF, ST_ACT_FLY_OFF);
  ait_task(KV_STATE_GOTO_TARGET, ST_GOTO_TARGET_STEER_OFF, ST_ACT_FLY_OFF);
  plant_state(KV_STATE_PATH, {.period = AI_KIT_PERIOD, .scratch = AI_KIT_SCRATCH, .act = ait_code(ST_PATH_ACT_OFF)});
  // The fight states with their routines, so that the fighters can fight.
  const FightPlant fight{.period = AI_KIT_PERIOD, .scratch = AI_KIT_SCRATCH, .think_target_down = true};
  plant_dogfight_states(fight);
  plant_tactic_states(fight);
  plant_state(AIT_HOLD2, {.period = AI_KIT_PERIOD, .scratch = AI_KIT_SCRATCH});
  ds_wr16(AIT_HOLD_LIST, AIT_HOLD);
  ds_wr16(AIT_HOLD_LIST + 2, AIT_HOLD2);
  // For i = 6 the descriptor is at 151Dh and its list slot at 153Dh.
  for (int i = 0; i < AIT_ATTACK_N; ++i) {
    const auto d = static_cast<uint16_t>(AIT_ATTACK + 20 * i);
    plant_state(d, {.period = AI_KIT_PERIOD, .scratch = AI_KIT_SCRATCH});
    ds_wr16(static_cast<uint16_t>(AIT_ATTACK_LIST + 2 * i), d);
  }
  plant_target_tables(f);
  plant_clear_sight();
}

}  // namespace kit
