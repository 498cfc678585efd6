// The player's fate (fate_record.h).
#include "flight/fate_record.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/rtl_stdlib.h"
#include "flight/kv_seam.h"
#include "flight/score_credit.h"
#include "flight/sim_step.h"
#include "sim/attack_plan.h"
#include "sim/fields.h"
#include "sim/fmd_rec.h"
#include "sim/goal_state.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"

using namespace fields;

namespace {

constexpr uint8_t FT28_ON_DECK = 0x10;  // +28 bit 4
constexpr uint16_t RANDOM_HURT_MASK = 3;
constexpr int16_t RANDOM_HURT_HIT = 1;
constexpr int16_t RANDOM_MODULUS = 10;
constexpr int16_t RANDOM_HIT = 1;

// The decision's working state.
class Fate {
 public:
  // These inputs are read once, so later writes to them do not change the decision; the landing
  // flags are read afresh in decide.
  Fate()
      : p_(ds_rd16(KV_PLAYER_PLANE)),
        flight_(ds_rd16(KV_PLAYER_FLIGHT)),
        type5_(ds_rd8(KV_STEP_MISSION_TYPE) == FATE_MISSION_TYPE_NO_CAPTURE),
        shot_(ds_rd8(KV_SHOT_DOWN) != 0),
        ended_(ds_rd8(KV_FLIGHT_ENDED) != 0),
        hurt_(ds_rd8(KV_DAMAGE_PILOT)) {}

  int16_t decide();
  int16_t code() const { return code_; }
  uint16_t victor() const { return victor_; }

 private:
  bool flag(uint16_t off, uint8_t bit) const { return (ds_rd8(at(p_, off)) & bit) != 0; }
  // Strictly above ground height plus gear height: a plane exactly at that sum is on the ground.
  bool airborne() const {
    const uint16_t fmd = rdu(p_, PLANE_FM + FM_FMD);
    return rd32(p_, OBJ_ALT) > add16(rd(p_, PLANE_GROUND_H), rd(fmd, FMD_GEAR_HEIGHT));
  }
  bool home_is_carrier() const { return ds_rd8(at(flight_, FLT_BASE_KIND)) != 0; }
  bool carrier_gone() const {
    // The base's sunk flag is read only when the base is a carrier; any other home gives false.
    return home_is_carrier() && (ds_rd8(at(rdu(flight_, FLT_BASE), OBJ_FLAGS27)) & OBJ27_SUNK) != 0;
  }
  int16_t power() const {
    const uint16_t fmd = rdu(p_, PLANE_FM + FM_FMD);
    const int16_t a = rd(p_, PLANE_POWER_1);
    if (rd(fmd, FMD_ENGINES) < 2) return a;
    // With two engines the mean counts: 1024 and 0 give 512, which is not below FATE_LOW_POWER and
    // so is no trouble.
    return idiv16(add16(a, rd(p_, PLANE_POWER_2)), 2);
  }
  void bit(uint8_t b) { ds_wr8(u16(KV_SIM_OUT + SO_FATE_BITS), u8(ds_rd8(u16(KV_SIM_OUT + SO_FATE_BITS)) | b)); }
  void lost_flag() { ds_wr8(KV_PLAYER_LOST, 1); }

  // The outcomes.
  void lost();
  void capture_test();
  void shot() { ended_ ? random() : killed(); }
  void killed();
  void random();
  // Shot when shot down, else Random when the flight was ended, else other.
  template <class F>
  void shot_random_or(F other) {
    // With the flight ended, shot also goes to random, so killed is reached here only when the
    // plane was shot down and the flight was not ended.
    if (shot_)
      shot();
    else if (ended_)
      random();
    else
      other();
  }

  uint16_t p_, flight_;
  bool type5_, shot_, ended_;
  uint8_t hurt_;
  int16_t code_ = FATE_CODE_DEFAULT;
  uint16_t victor_ = 0;
};

void Fate::lost() {
  lost_flag();
  if (!type5_ && captured() != 0) {
    bit(FATE_CAPTURED);
    code_ = FATE_CODE_CAPTURED;
  } else {
    bit(FATE_MISSING);
    code_ = FATE_CODE_MISSING;
  }
}

void Fate::capture_test() {
  // Without a capture the code and the bits stay as they were, so the default 98 can be the final
  // code.
  if (captured() == 0) return;
  bit(FATE_CAPTURED);
  code_ = FATE_CODE_CAPTURED;
}

void Fate::killed() {
  bit(FATE_KILLED);
  lost_flag();
  // Only this path sets the victor, so a death drawn in random names none. A nonzero name gives
  // code 17, otherwise 1.
  victor_ = ds_rd16(KV_ACE_VICTOR_NAME);
  code_ = victor_ != 0 ? FATE_CODE_KILLED_BY_ACE : FATE_CODE_KILLED;
}

// The run-time library's generator decides, not the game's.
void Fate::random() {
  // A hurt pilot is killed on one of four masked values, otherwise captured or missing. An unhurt
  // one is killed on remainder 1 of ten, otherwise captured or left with code 99 and no fate bit.
  // The lost flag is set in each case.
  const bool capture = !type5_ && !carrier_gone();
  lost_flag();
  code_ = FATE_CODE_RANDOM;
  if (hurt_ != 0) {
    if ((rtl_rand() & RANDOM_HURT_MASK) == RANDOM_HURT_HIT) {
      bit(FATE_KILLED);
      code_ = FATE_CODE_RANDOM_KILLED_HURT;
    } else if (capture && captured() != 0) {
      bit(FATE_CAPTURED);
      code_ = FATE_CODE_RANDOM_CAPTURED;
    } else {
      bit(FATE_MISSING);
      code_ = FATE_CODE_RANDOM_MISSING;
    }
  } else if (static_cast<int16_t>(rtl_rand()) % RANDOM_MODULUS == RANDOM_HIT) {
    bit(FATE_KILLED);
    code_ = FATE_CODE_RANDOM_KILLED;
  } else if (capture && captured() != 0) {
    bit(FATE_CAPTURED);
    code_ = FATE_CODE_RANDOM_CAPTURED;
  }
}

// The tests run from worst to mildest and the first match returns, so their order is part of the
// rule: later tests rely on earlier ones having failed.
int16_t Fate::decide() {
  const int8_t state = s8(ds_rd8(at(p_, PLANE_STATE)));
  const bool free = airborne() && !flag(OBJ_FLAGS28, FT28_ON_DECK) && ds_rd8(KV_CARRIER_LANDING) == 0 &&
                    ds_rd8(KV_HOME_LANDING) == 0;
  if (state == 3 || hurt_ == 2) {
    shot_random_or([this] {
      lost_flag();
      bit(FATE_KILLED);
      code_ = FATE_CODE_LOST_KILLED;
    });
    return code_;
  }
  if (state == 2) {
    shot_random_or([this] { lost(); });
    return code_;
  }
  // crash_imminent is asked only for a free plane with an unhurt pilot, since the tests before it
  // short-circuit.
  if (kv_seam().plane_is_down(p_) != 0 || (free && (hurt_ != 0 || kv_seam().crash_imminent(p_) != 0)) ||
      flag(OBJ_FLAGS31, OBJ31_CLOSE_ARMED)) {
    shot_random_or([this] { lost(); });
    return code_;
  }
  const auto lost_unless_type5 = [this] {
    lost_flag();
    if (!type5_) capture_test();
  };
  if (state == 1) {
    shot_random_or(lost_unless_type5);
    return code_;
  }
  bool trouble = false;
  if (free) {
    // The pilot's byte is not tested: a free plane with a hurt pilot has already returned above.
    const bool intact = ds_rd8(KV_DAMAGE_BYTES) == 0 && ds_rd8(u16(KV_DAMAGE_BYTES + 1)) == 0 &&
                        ds_rd8(u16(KV_DAMAGE_BYTES + 2)) == 0;
    // Damage or an unreachable home is trouble whatever the power; only an intact plane that can
    // get home is judged by its engines.
    trouble = intact && kv_seam().can_reach_home(p_) != 0 ? power() < FATE_LOW_POWER : true;
  }
  if (trouble) {
    shot_random_or(lost_unless_type5);
    return code_;
  }
  if (carrier_gone()) {
    // Losing the home carrier sets the lost flag but no fate bit, and the code stays at its
    // default.
    shot_random_or([this] { lost_flag(); });
    return code_;
  }
  bool capture = !type5_;
  if (flag(OBJ_FLAGS28, FT28_ON_DECK) || !airborne()) {
    if (shot_) return shot(), code_;
    if (ended_) return random(), code_;
  } else {
    if (ended_) return random(), code_;
    // In the air, capture is possible only with a landing flag set; on deck or on the ground the
    // mission type alone decides.
    capture = (ds_rd8(KV_HOME_LANDING) != 0 || ds_rd8(KV_CARRIER_LANDING) != 0) && !type5_;
    if (shot_) return killed(), code_;
  }
  if (capture && captured() != 0) {
    bit(FATE_CAPTURED);
    code_ = FATE_CODE_LANDED_CAPTURED;
  } else if (hurt_ != 0) {
    // The missing bit is set without the lost flag, unlike in lost.
    bit(FATE_MISSING);
    code_ = FATE_CODE_LANDED_HURT;
  } else {
    code_ = home_is_carrier() && ds_rd8(KV_HOME_LANDING) == 0 ? FATE_CODE_HOME_OFF_CARRIER : FATE_CODE_HOME;
  }
  return code_;
}

}  // namespace

uint16_t fate_record(uint16_t rec) {
  Fate f;
  f.decide();
  const uint16_t name = at(plane_aircraft_rec(ds_rd16(KV_PLAYER_PLANE)), AIRCRAFT_NAME);
  wr(rec, FR_CODE, f.code());
  ds_wr32(at(rec, FR_AIRCRAFT_NAME), make_far(cur_dgroup, name));
  // No victor is stored as a plain 0, not as a far pointer with offset 0, so a reader can test the
  // whole value.
  ds_wr32(at(rec, FR_VICTOR_NAME), f.victor() != 0 ? make_far(cur_dgroup, f.victor()) : 0);
  return rec;
}
