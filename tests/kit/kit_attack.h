// Kit for attack planning's releases and land check (sim/attack_plan.h
// AttackPlanCalls): a recorder that takes the table's place for one test
// and keeps every torpedo drop, bomb release, rocket firing and release
// sound with the bytes of the records handed over; land is where the
// test's predicate says.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/mem.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_synth.h"

namespace kit {

// ---- Targets of places -------------------------------------------------------------

// The attack data as loaded: the area's row per ground-object type and the
// target tables on the data segment (rows {m, entries}).
void plant_attack_tables(SynthFlight& f, const std::array<uint8_t, 26>& area, const std::vector<AttackTable>& tables);
// The misc-type chunk: misc type t has class classes[t].
void plant_misc_classes(SynthFlight& f, const std::vector<uint16_t>& classes);
// The world's ground targets: each its own world object (type word +2,
// its state byte at +18) and its 22-byte copy (misc type +2, position +4);
// references and copies in two arrays, their count. Returns the copies'
// far pointers.
struct GroundTargetSpec {
  uint16_t obj_type = 1;
  uint16_t misc = 0;
  uint8_t state = 0;  // 255 destroyed
  int32_t x = 0, y = 0, alt = 0;
};
std::vector<far_ptr> plant_ground_targets(SynthFlight& f, const std::vector<GroundTargetSpec>& targets);
// The state byte of ground target i.
void set_target_state(int i, uint8_t state);

enum class AttackCallKind { TorpDrop, BombRelease, RocketFire, Sound };

struct AttackCall {
  AttackCallKind kind = AttackCallKind::TorpDrop;
  uint16_t position = 0;     // the plane's position argument
  uint16_t orient = 0;       // orient block (bombs, rockets) or angles (torpedo)
  int16_t number = 0;        // altitude offset (torpedo), sound type
  std::vector<uint8_t> list = {};    // bomb list: count, types
  std::vector<uint8_t> record = {};  // descriptor or release record
  uint16_t stations = 0;     // rockets: the stations' address
  uint16_t velocity = 0;     // sound
  int16_t own = 0;           // sound
};

class AttackRecorder {
 public:
  AttackRecorder();
  ~AttackRecorder();
  AttackRecorder(const AttackRecorder&) = delete;
  AttackRecorder& operator=(const AttackRecorder&) = delete;
  const std::vector<AttackCall>& calls() const;
  std::vector<AttackCall> of(AttackCallKind kind) const;
  void clear();
  // The answer of torp_drop, bomb_release and rocket_fire (1 at first).
  void set_answer(int16_t v);
  // Land under (x, y); none at first. Every probe is kept in probes().
  void set_land(std::function<bool(int32_t x, int32_t y)> land);
  const std::vector<std::pair<int32_t, int32_t>>& probes() const;
};

// Little-endian words of a recorded record.
int32_t rec16(const std::vector<uint8_t>& r, size_t off);
uint16_t recu16(const std::vector<uint8_t>& r, size_t off);
int32_t rec32(const std::vector<uint8_t>& r, size_t off);

}  // namespace kit
