// Kit for fights between computer pilots: descriptors, constants, pilots.
#include "kit/kit_dogfight.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_brains.h"
#include "kit/kit_bytes.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_pilots_world.h"
#include "sim/brain_class.h"
#include "sim/dogfight_states.h"
#include "sim/flight_tasks.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/tactics.h"
#include "sim/targets.h"
#include "sim/type_data.h"

namespace kit {

namespace {

// Segments of the routines (file-relative).
constexpr uint16_t DFK_SEG = 0x12FD, DFK_PAIR_SEG = 0x0619, DFK_SET_SEG = 0x1027, DFK_HOLD_SEG = 0x1133;

// The tactic descriptors, their lists and constants.
constexpr uint16_t DFK_PAIR_PURSUE = 0x12DE, DFK_SPREAD = 0x12F2, DFK_BRACKET = 0x1306, DFK_PAIR_BREAK = 0x132E;
// These five descriptors lie 20 bytes apart from 1560h on; KV_STATE_TAC_B_PASS, second in the
// tactic table, fills the gap between DFK_TAC_A and DFK_TAC_C.
constexpr uint16_t DFK_TAC_A = 0x1560, DFK_TAC_C = 0x1588, DFK_TAC_D = 0x159C, DFK_TAC_E = 0x15B0;
constexpr uint16_t DFK_HOLD = 0x15F6;
constexpr uint16_t DFK_PAIR_LIST = 0x12D4, DFK_SET_LIST = 0x15C4;
constexpr int16_t DFK_LIST_N = 5;
constexpr uint16_t DFK_RANGE = 0x12AC, DFK_OFFSETS = 0x12B6, DFK_SPREAD_DIST = 0x12D0, DFK_SPREAD_ALT = 0x12D2;
constexpr uint16_t DFK_EXTEND_PITCH = 0x1552;
constexpr uint16_t DFK_STATION = 0x164E, DFK_CROSS = 0x1654, DFK_RECOVER = 0x165A, DFK_CHOICE20_STATE = 0x165D;
constexpr uint16_t DFK_CHOICE20_ALT = 0x165F, DFK_CHOICE20_FN = 0x1661;
// Station and cross are three words each, but recover is three single bytes, so the choice 20
// fields start at the odd address 165Dh: a state word, an altitude word and a four-byte far
// pointer ending at 1665h.
static_assert(DFK_STATION + 6 == DFK_CROSS && DFK_CROSS + 6 == DFK_RECOVER && DFK_CHOICE20_FN + 4 == 0x1665);
static_assert(DFK_RANGE + 2 * 5 == DFK_OFFSETS && DFK_SPREAD_ALT + 2 == DFK_PAIR_LIST);
// The five list words end where the first pair descriptor begins, and five descriptors of 20 bytes
// end where the second list begins: 1560h + 64h = 15C4h. A wrong address or count stops the build
// here.
static_assert(DFK_PAIR_LIST + 2 * DFK_LIST_N == DFK_PAIR_PURSUE && DFK_TAC_A + 20 * DFK_LIST_N == DFK_SET_LIST);

// Flag bits of the descriptors.
constexpr uint16_t DFK_ATTACKING = 0x0008, DFK_NO_GROUND_AVOID = 0x0100;

// Pilot profile and aircraft type fields the fight reads.
constexpr uint16_t DFK_PP_EXTEND_TIME = 6, DFK_PP_PRESS_ON = 20, DFK_PP_EXTEND_CHANCE = 24, DFK_PP_SKILL32 = 32;
constexpr uint16_t DFK_PP_PAIR_MNV = 34, DFK_PP_SKILL36 = 36, DFK_PP_PAIR_TACTIC = 40, DFK_PP_SPREAD_HEADON = 42;
constexpr uint16_t DFK_PP_SKILL66 = 66, DFK_PP_WEAVE = 76, DFK_PP_ENGAGE_MATE = 78;
constexpr uint16_t DFK_PP_MNV_WEIGHTS = 44, DFK_PP_DOGFIGHTS = 70;
constexpr uint16_t DFK_AC_MNV_SKILL = 62, DFK_AC_TACTICS_SIDE1 = 84;
constexpr uint16_t DFK_MNV_CHOICES = 21;

// One descriptor to plant: its near address in the data segment, and its routines as file-relative
// segment and offset pairs. The flags are the full set, which dfk_plant cuts down or extends by
// the options.
struct DfkState {
  uint16_t desc;
  uint16_t seg, steer;        // the steer routine
  uint16_t think_seg, think;  // the think routine
  uint16_t flags;
  const char* name;  // of the steer routine
};

// The think routines the kit gives the states: the combat think of the
// flight tasks, defend's own, the tactic think.
constexpr uint16_t DFK_TACTIC_THINK = 0x0956, DFK_DEFEND_THINK = 0x092D;
constexpr uint16_t DFK_FT = FLIGHT_CODE_SEG, DFK_CT = ST_THINK_COMBAT_OFF;

// Row order is the order of the list planted at KV_DF_LIST, and arm_dogfight pairs its saved flags
// with rows by position. The row count has to agree with DF_STATE_COUNT, because
// register_fight_states registers that many entries from the list.
const std::vector<DfkState>& dfk_dogfight() {
  static const std::vector<DfkState> v = {
      {KV_DF_CLIMB, DFK_SEG, 0x042A, DFK_FT, DFK_CT, 0, "st_climb_steer"},
      {KV_DF_PURSUE, DFK_SEG, 0x04CA, DFK_FT, DFK_CT, DFK_ATTACKING, "st_pursue_steer"},
      {KV_DF_DIVE, DFK_SEG, 0x15A3, DFK_FT, DFK_CT, DFK_ATTACKING, "st_dive_steer"},
      {KV_DF_GUNS, DFK_SEG, 0x076B, DFK_FT, DFK_CT, DFK_ATTACKING, "st_guns_steer"},
      {KV_DF_DIVE2, DFK_SEG, 0x17C4, DFK_FT, DFK_CT, DFK_ATTACKING, "st_dive2_steer"},
      {KV_DF_HEADON_A, DFK_SEG, 0x08A7, DFK_FT, DFK_CT, DFK_ATTACKING, "st_headon_a"},
      {KV_DF_HEADON_B, DFK_SEG, 0x08B8, DFK_FT, DFK_CT, DFK_ATTACKING, "st_headon_b"},
      {KV_DF_MANOEUVRE, DFK_SEG, 0x07F7, DFK_FT, DFK_CT, 0, "st_manoeuvre_steer"},
      {KV_DF_MNV_EXTEND, DFK_SEG, 0x090B, DFK_FT, DFK_CT, 0, "st_manoeuvre_then_extend"},
      {KV_DF_DEFEND, DFK_SEG, 0x09E2, DFK_SEG, DFK_DEFEND_THINK, 0, "st_defend_steer"},
      {KV_DF_DOGFIGHT, DFK_SEG, 0x0E28, DFK_FT, DFK_CT, 0, "st_dogfight_steer"},
      {KV_DF_LEVEL, DFK_SEG, 0x1438, DFK_FT, DFK_CT, 0, "st_level_steer"},
      {KV_DF_EXTEND, DFK_SEG, 0x1491, DFK_FT, DFK_CT, 0, "st_extend_steer"},
      {KV_DF_RECOVER, DFK_SEG, 0x15F4, DFK_FT, DFK_CT, 0, "st_recover_steer"},
      {KV_DF_HEADON, DFK_SEG, 0x1753, DFK_FT, DFK_CT, DFK_ATTACKING, "st_headon_steer"},
      {KV_DF_LEVEL2, DFK_SEG, 0x17FC, DFK_FT, DFK_CT, 0, "st_level2_steer"},
      {KV_DF_REGROUP, DFK_SEG, 0x181F, DFK_FT, DFK_CT, 0, "st_regroup_steer"},
      {KV_DF_COVER, DFK_SEG, 0x1A1E, DFK_FT, DFK_CT, 0, "st_cover_steer"},
      {KV_DF_REJOIN, DFK_SEG, 0x1AD8, DFK_FT, DFK_CT, 0, "st_rejoin_steer"},
      {KV_DF_CROSS, DFK_SEG, 0x1225, DFK_FT, DFK_CT, 0, "st_cross_steer"},
      {KV_DF_WEAVE, DFK_SEG, 0x115D, DFK_FT, DFK_CT, 0, "st_weave_steer"},
      {KV_DF_BANK, DFK_SEG, 0x1B4D, DFK_FT, DFK_CT, 0, "st_bank_steer"},
      {KV_DF_PULLUP, DFK_SEG, 0x03A6, DFK_FT, DFK_CT, DFK_NO_GROUND_AVOID, "st_pullup_steer"},
  };
  return v;
}

// The pair tactics of list 12D4h, then the tactic set of list 15C4h, each
// list in the kit's own order (descriptor order).
const std::vector<DfkState>& dfk_tactics() {
  // Position matters: rows 0 to 4 go to the pair list and rows 5 to 9 to the set list, so a row
  // added or moved across that border changes list. Each half must keep exactly DFK_LIST_N rows.
  static const std::vector<DfkState> v = {
      {DFK_PAIR_PURSUE, DFK_PAIR_SEG, 0x0304, DFK_SET_SEG, DFK_TACTIC_THINK, DFK_ATTACKING, "st_pair_pursue_steer"},
      {DFK_SPREAD, DFK_PAIR_SEG, 0x0602, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_spread_steer"},
      {DFK_BRACKET, DFK_PAIR_SEG, 0x01DC, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_bracket_steer"},
      {KV_STATE_PAIR_ATTACK, DFK_PAIR_SEG, 0x04A2, DFK_SET_SEG, DFK_TACTIC_THINK, DFK_ATTACKING, "st_pair_attack_steer"},
      {DFK_PAIR_BREAK, DFK_PAIR_SEG, 0x05A8, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_pair_break_steer"},
      {DFK_TAC_A, DFK_SET_SEG, 0x02D3, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_a_steer"},
      {KV_STATE_TAC_B_PASS, DFK_SET_SEG, 0x046B, DFK_SET_SEG, DFK_TACTIC_THINK, DFK_ATTACKING, "st_b_steer"},
      {DFK_TAC_C, DFK_SET_SEG, 0x0680, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_c_steer"},
      {DFK_TAC_D, DFK_SET_SEG, 0x0845, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_d_steer"},
      {DFK_TAC_E, DFK_SET_SEG, 0x0822, DFK_SET_SEG, DFK_TACTIC_THINK, 0, "st_e_steer"},
  };
  return v;
}

// Packs segment and offset into one 32-bit value, segment in the high word: 12FDh and 042Ah give
// 12FD042Ah.
far_ptr dfk_code(uint16_t seg, uint16_t off) { return codeptr_far(uint32_t{seg} << 16 | off); }

// A state as the options have it; it acts through the flight tasks' act
// routine.
void dfk_plant(const DfkState& s, const FightPlant& o) {
  // With o.flags off the word stays 0 and none of the three flag options below is looked at.
  // Otherwise the row's flags are the start, and single bits are added or removed; `pullup`
  // without its exemption goes from 0100h to 0.
  uint16_t flags = o.flags ? s.flags : uint16_t{0};
  if (o.flags && s.desc == KV_DF_CLIMB && o.climb_attacking) flags |= DFK_ATTACKING;
  if (o.flags && s.desc == KV_DF_PULLUP && !o.pullup_exempt) flags &= static_cast<uint16_t>(~DFK_NO_GROUND_AVOID);
  if (o.flags && o.think_target_down) flags |= SC_THINK_TARGET_DOWN;
  // `defend` thinks through its own routine, which goes with its steering.
  const bool own_think = s.think == DFK_DEFEND_THINK;
  // With steer on and think off, `defend` therefore still thinks while the other states do not;
  // with steer off and think on it is the other way round.
  const bool think = own_think ? o.steer : o.think;
  // A routine that is switched off is planted as a null far pointer, so the descriptor never keeps
  // an address from an earlier planting.
  plant_state(s.desc, {.period = o.period,
                       .scratch = o.scratch,
                       .flags = flags,
                       .steer = o.steer ? dfk_code(s.seg, s.steer) : far_ptr{0},
                       .act = o.act ? dfk_code(FLIGHT_CODE_SEG, ST_ACT_FLY_OFF) : far_ptr{0},
                       .think = think ? dfk_code(s.think_seg, s.think) : far_ptr{0}});
}

// Table values are signed, while the data segment is written in unsigned words; the cast keeps the
// bit pattern, so -6000 is stored as E890h.
void dfk_wr(uint16_t at, int16_t v) { ds_wr16(at, static_cast<uint16_t>(v)); }

// Puts the registered bit back into a freshly planted flag word for a state that had it before,
// leaving the other bits as planted. It does nothing for a state that was not registered.
void dfk_keep_registered(uint16_t desc, bool was) {
  if (was) ds_wr16(near_at(desc, SC_FLAGS), ds_rd16(near_at(desc, SC_FLAGS)) | SC_REGISTERED);
}
bool dfk_registered(uint16_t desc) { return (ds_rd16(near_at(desc, SC_FLAGS)) & SC_REGISTERED) != 0; }

uint32_t dfk_stand_in(const uint16_t*, unsigned) { return 0; }

// Searches both tables by descriptor address. `hold` is in neither, so a holding plane does not
// count as fighting.
bool dfk_fight_state(uint16_t s) {
  for (const auto* list : {&dfk_dogfight(), &dfk_tactics()})
    for (const DfkState& t : *list)
      if (t.desc == s) return true;
  return false;
}

}  // namespace

const std::vector<FightRoutine>& fight_routines() {
  static const std::vector<FightRoutine> v = [] {
    std::vector<FightRoutine> r = {
        {DFK_SEG, 0x0E0D, "high_enough_4000"},  {DFK_SEG, DFK_DEFEND_THINK, "st_defend_think"},
        {DFK_SET_SEG, DFK_TACTIC_THINK, "tactic_think"}, {DFK_HOLD_SEG, 0x003A, "st_hold_act"},
        {DFK_HOLD_SEG, 0x00CE, "is_nonzero"},
    };
    for (const auto* list : {&dfk_dogfight(), &dfk_tactics()})
      for (const DfkState& s : *list) r.push_back({s.seg, s.steer, s.name});
    return r;
  }();
  return v;
}

void plant_dogfight_states(const FightPlant& o) {
  int i = 0;
  for (const DfkState& s : dfk_dogfight()) {
    dfk_plant(s, o);
    // The list holds near descriptor addresses, one word each, in row order.
    ds_wr16(near_at(KV_DF_LIST, 2u * static_cast<uint32_t>(i++)), s.desc);
  }
}

void plant_tactic_states(const FightPlant& o) {
  int i = 0;
  for (const DfkState& s : dfk_tactics()) {
    dfk_plant(s, o);
    // The index starts again at 0 for the second list. Row 7, DFK_TAC_C, goes to the set list at 7
    // % 5 = 2, which is address 15C4h + 4 = 15C8h.
    const uint16_t list = i < DFK_LIST_N ? DFK_PAIR_LIST : DFK_SET_LIST;
    ds_wr16(near_at(list, 2u * static_cast<uint32_t>(i % DFK_LIST_N)), s.desc);
    ++i;
  }
  // `hold` flies through its own act routine.
  plant_state(DFK_HOLD, {.period = o.period, .scratch = o.scratch, .act = o.act ? dfk_code(DFK_HOLD_SEG, 0x003A) : far_ptr{0}});
}

void plant_tactic_constants(const TacticConstants& c) {
  for (uint16_t r = 0; r < 5; ++r) dfk_wr(near_at(DFK_RANGE, 2u * r), c.range[r]);
  for (uint16_t r = 0; r < 4; ++r)
    for (uint16_t k = 0; k < 3; ++k) dfk_wr(near_at(DFK_OFFSETS, 6u * r + 2u * k), c.offset[r][k]);
  // The four offset rows of six bytes end at 12CEh, and the spread distance starts at 12D0h; this
  // clears the one word between them.
  dfk_wr(near_at(DFK_OFFSETS, 24), 0);
  dfk_wr(DFK_SPREAD_DIST, c.spread_dist);
  dfk_wr(DFK_SPREAD_ALT, c.spread_alt);
  for (uint16_t p = 0; p < 5; ++p) dfk_wr(near_at(DFK_EXTEND_PITCH, 2u * p), c.extend_pitch[p]);
}

void plant_dogfight_constants(const DogfightConstants& c) {
  for (uint16_t k = 0; k < 3; ++k) {
    dfk_wr(near_at(DFK_STATION, 2u * k), c.station[k]);
    dfk_wr(near_at(DFK_CROSS, 2u * k), c.cross[k]);
    // The recover entries are bytes, so the step is k and not 2 * k; a word write here would spill
    // into the next entry and, for the last one, into the choice 20 state.
    ds_wr8(near_at(DFK_RECOVER, k), c.recover[k]);
  }
  // A state of 0 in the constants stands for `climb`, so 0 itself cannot be planted through this
  // function.
  ds_wr16(DFK_CHOICE20_STATE, c.choice20_state == 0 ? KV_DF_CLIMB : c.choice20_state);
  dfk_wr(DFK_CHOICE20_ALT, c.choice20_alt);
  ds_wr32(DFK_CHOICE20_FN, codeptr_far(uint32_t{MNV_CODE_SEG} << 16 | MNV_ALLOWED_OFF));
}

// Registration goes through the lists in the data segment, so plant_dogfight_states and
// plant_tactic_states have to run first. `hold` is in neither list and is registered by its own
// address.
void register_fight_states() {
  class_register_n(DF_STATE_COUNT, KV_DF_LIST);
  class_register_n(DFK_LIST_N, DFK_PAIR_LIST);
  class_register_n(DFK_LIST_N, DFK_SET_LIST);
  class_register(DFK_HOLD);
}

int fight_routine_stand_ins() {
  const std::vector<FightRoutine> missing = fight_routines_missing();
  for (const FightRoutine& r : missing)
    if (codeptr_lookup_near(r.seg, r.off) == nullptr) codeptr_register(PROG_KV, uint32_t{r.seg} << 16 | r.off, dfk_stand_in);
  return static_cast<int>(missing.size());
}

std::vector<FightRoutine> fight_routines_missing() {
  std::vector<FightRoutine> out;
  for (const FightRoutine& r : fight_routines()) {
    const codeptr_fn fn = codeptr_lookup_near(r.seg, r.off);
    if (fn == nullptr || fn == dfk_stand_in) out.push_back(r);
  }
  return out;
}

// Writes only the fields named here; the rest of the profile keeps what it held.
void plant_fight_pilot(uint16_t p) {
  dfk_wr(near_at(p, DFK_PP_EXTEND_TIME), 8);
  dfk_wr(near_at(p, PP_BANK_LIMIT), 12000);
  dfk_wr(near_at(p, PP_CRUISE_THROTTLE), 230);
  dfk_wr(near_at(p, DFK_PP_PRESS_ON), 512);
  dfk_wr(near_at(p, DFK_PP_EXTEND_CHANCE), 128);
  dfk_wr(near_at(p, DFK_PP_SKILL32), 512);
  dfk_wr(near_at(p, DFK_PP_PAIR_MNV), 1);
  dfk_wr(near_at(p, DFK_PP_SKILL36), 512);
  dfk_wr(near_at(p, DFK_PP_PAIR_TACTIC), 1);
  dfk_wr(near_at(p, DFK_PP_SPREAD_HEADON), 0);
  dfk_wr(near_at(p, DFK_PP_SKILL66), 512);
  dfk_wr(near_at(p, DFK_PP_WEAVE), 256);
  dfk_wr(near_at(p, DFK_PP_ENGAGE_MATE), 512);
  dfk_wr(near_at(p, DFK_PP_DOGFIGHTS), 1);
  // One weight byte for each of the 21 manoeuvre choices, at offsets 44 to 64, just short of the
  // word at 66. Equal weights favour no choice.
  for (uint16_t k = 0; k < DFK_MNV_CHOICES; ++k) ds_wr8(near_at(p, DFK_PP_MNV_WEIGHTS + k), 10);
}

void plant_fight_type(uint16_t ac) {
  ds_wr8(near_at(ac, AC_CLASS), 0);
  ds_wr8(near_at(ac, AC_CLIMB_MODE1), 1);
  ds_wr8(near_at(ac, AC_CLIMB_MODE2), 2);
  ds_wr8(near_at(ac, DFK_AC_TACTICS_SIDE1), 1);
  dfk_wr(near_at(ac, AC_CLIMB_PITCH), 3000);
  dfk_wr(near_at(ac, AC_DIVE_PITCH), -6000);
  ds_wr8(near_at(ac, AC_ENERGY), 100);
  // The skill bytes take offsets 62 to 82, so they stay clear of the side 1 tactics byte at 84 set
  // above.
  for (uint16_t k = 0; k < DFK_MNV_CHOICES; ++k) ds_wr8(near_at(ac, DFK_AC_MNV_SKILL + k), 100);
}

// Arms a world whose classes may be partly registered already. It notes which descriptors carry
// the registered bit before planting rewrites their flag words, since afterwards that could no
// longer be read back.
int arm_dogfight(PilotsWorld& w) {
  std::vector<bool> was;
  for (const DfkState& s : dfk_dogfight()) was.push_back(dfk_registered(s.desc));
  for (const DfkState& s : dfk_tactics()) was.push_back(dfk_registered(s.desc));
  plant_dogfight_states();
  plant_tactic_states();
  size_t i = 0;
  for (const auto* list : {&dfk_dogfight(), &dfk_tactics()})
    for (const DfkState& s : *list) {
      // A state that was registered only gets its bit back; one that was not goes through
      // class_register now that its descriptor is complete. The index i runs on across both
      // tables, in the order in which the flags were saved.
      dfk_keep_registered(s.desc, was[i]);
      if (!was[i]) class_register(s.desc);
      ++i;
    }
  class_register(DFK_HOLD);
  // The planted descriptors ask for DF_KIT_SCRATCH bytes of scratch each, so a world with smaller
  // blocks is refused here rather than left to run over them.
  if (ds_rd16(KV_CLASS_SCRATCH) < DF_KIT_SCRATCH) throw std::logic_error("arm_dogfight: scratch blocks too small");
  plant_tactic_constants();
  plant_mnv_rows();
  plant_mnv_limits(mnv_wide_table());
  plant_dogfight_constants();
  // Planes that share a profile or an aircraft type simply have the same values written again.
  for (uint16_t p : w.planes()) {
    plant_fight_pilot(plane_pilot(p));
    plant_fight_type(plane_aircraft_rec(p));
  }
  return fight_routine_stand_ins();
}

int planes_alive(const std::vector<uint16_t>& planes) {
  int n = 0;
  for (uint16_t p : planes) n += plane_is_down(p) == 0 ? 1 : 0;
  return n;
}

// A plane's state is the descriptor address in its brain, compared with both tables. The ground
// pull-up counts here, unlike in planes_engaged.
int planes_fighting(const std::vector<uint16_t>& planes) {
  int n = 0;
  for (uint16_t p : planes) n += dfk_fight_state(ds_rd16(near_at(p, OBJ_BRAIN + BRAIN_STATE))) ? 1 : 0;
  return n;
}

int planes_engaged(const std::vector<uint16_t>& planes) {
  int n = 0;
  for (uint16_t p : planes) {
    const uint16_t s = ds_rd16(near_at(p, OBJ_BRAIN + BRAIN_STATE));
    // All three conditions must hold: not the pull-up, a state from the tables, and a target that
    // is not 0. A climbing plane therefore counts only while it has a target.
    n += s != KV_DF_PULLUP && dfk_fight_state(s) && ds_rd16(near_at(p, PLANE_TARGET)) != 0 ? 1 : 0;
  }
  return n;
}

}  // namespace kit
