// Kit for fights between computer pilots: the dogfight, tactic and hold
// state descriptors of the flight program's data planted with the routines
// they name (file-relative far addresses), their registration lists, the
// tactics' constants, and a fighter pilot profile and aircraft type; and a
// pilots world armed with all of it, so that planes that meet fight
// through the real dogfight routines.
//
// Periods, scratch sizes, flags, act and think routines of the descriptors
// and the constants' values are this kit's own synthetic choices: every
// state flies through the flight task states' act routine, the dogfight
// states think through the combat think routine (defend through its own),
// the tactic states through the tactic think routine.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

class PilotsWorld;

// A routine of the flight program that a descriptor names.
struct FightRoutine {
  uint16_t seg = 0, off = 0;  // file-relative
  const char* name = "";
};
// Every routine the dogfight, tactic and hold descriptors name, and the
// other routines their code-pointer tables hold.
const std::vector<FightRoutine>& fight_routines();

// How the fight descriptors are planted. The defaults are the fighting
// world's: every state steers, acts through the flight task states' act
// routine (`hold` through its own) and thinks (dogfight states through the
// combat think, `defend` through its own, tactics through the tactic
// think); attacking states (climb excepted) carry flag bit 3, `pullup`
// bit 8.
inline constexpr int32_t DF_KIT_PERIOD = 4096;
inline constexpr uint16_t DF_KIT_SCRATCH = 16;
struct FightPlant {
  int32_t period = DF_KIT_PERIOD;
  uint16_t scratch = DF_KIT_SCRATCH;
  bool steer = true;          // the steer routines (and `defend`'s own think)
  bool act = true;            // the act routines
  bool think = true;          // the think routines of the other states
  bool flags = true;          // false: every flag word 0 (the two below unread)
  bool climb_attacking = false;
  bool pullup_exempt = true;  // `pullup` exempt from the ground check
  // Flag bit 0 on every state but `hold`: the state thinks at once when
  // its target is down (and may think before its timer runs out).
  bool think_target_down = false;
};
// The 23 dogfight descriptors and their list at 1881h (not registered).
void plant_dogfight_states(const FightPlant& o = {});
// The pair tactics (list 12D4h), the tactic set (list 15C4h) and `hold`
// (registered on its own: the hold list's other state is not planted).
void plant_tactic_states(const FightPlant& o = {});

// The tactics' constants: firing range by row (12ACh), pair-pursuit
// offsets by row (12B6h; z doubles as the bracket's altitude offset), the
// spread distance and altitude offset (12D0h, 12D2h), the pitch of
// `tac_C_extend` by phase (1552h).
struct TacticConstants {
  int16_t range[5] = {1500, 1500, 1500, 1500, 1500};
  int16_t offset[4][3] = {{-1500, -3000, 500}, {-1500, -3000, 1000}, {-2000, -4000, 1500}, {-2500, -4000, 0}};
  int16_t spread_dist = 6000, spread_alt = 1500;
  int16_t extend_pitch[5] = {-4000, -2000, 0, 1000, 2000};
};
void plant_tactic_constants(const TacticConstants& c = {});

// The dogfight states' constants: the wingman's station on its partner
// (164Eh), the crossing offset (1654h), the three manoeuvres of `recover`
// (165Ah), the state and least altitude of manoeuvre choice 20 (165Dh,
// 165Fh) and the routine that allows it (1661h: manoeuvre_allowed, which
// reads limits row 20 past the table, left unplanted: never allowed).
struct DogfightConstants {
  int16_t station[3] = {2000, -2000, 0};
  int16_t cross[3] = {1500, 0, 0};
  uint8_t recover[3] = {7, 11, 18};
  uint16_t choice20_state = 0;  // 0: `climb`
  int16_t choice20_alt = 3000;
};
void plant_dogfight_constants(const DogfightConstants& c = {});

// class_register over the dogfight and tactic lists and `hold`.
void register_fight_states();

// Registers a kit routine answering 0 at every address of
// fight_routines() that nothing registered yet; returns how many of them
// are the kit's. A world with such stand-ins has planes that fly straight
// on in the states they name.
int fight_routine_stand_ins();
// The routines of fight_routines() that are not registered now or only
// by the kit's stand-in.
std::vector<FightRoutine> fight_routines_missing();

// A fighter pilot profile (bank 12000, cruise throttle 230, chances and
// skills of 512, bracket row 1, manoeuvre weights 10, dogfights rather
// than pursues when attacked) and a fighter type (every manoeuvre flown
// at every skill, energy 100, tactics by side 1 too, climb pitch 3000,
// dive pitch -6000, extend phases 1, 2).
void plant_fight_pilot(uint16_t profile);
void plant_fight_type(uint16_t aircraft);

// Arms a pilots world for fighting: the descriptors above replace its bare
// ones (registration kept) and the rest are registered, the constants,
// the manoeuvre tables (wide limits), the dogfight constants, the pilot profile and the planes'
// type; stand-ins where routines are missing. Returns the stand-ins.
int arm_dogfight(PilotsWorld& w);

// Planes of the list not down; planes in a dogfight or tactic state.
int planes_alive(const std::vector<uint16_t>& planes);
int planes_fighting(const std::vector<uint16_t>& planes);
// Planes that fight an enemy: in a dogfight or tactic state with a target
// plane. The ground-avoidance pull-up, which any low plane enters whether
// it fights or not, and the climb it leaves into, without a target, do
// not count.
int planes_engaged(const std::vector<uint16_t>& planes);

}  // namespace kit
