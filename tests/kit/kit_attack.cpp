/*
 * Records what attack planning asks for and plants attack tables, misc classes and ground targets
 * in the data segment. While an AttackRecorder lives, attack_plan_calls holds the five ak_
 * functions; they append to one static AkState, which the recorder's methods read back. One
 * recorder may live at a time: constructing a second wipes the shared state, and destroying either
 * resets the call table. The plant functions write the records first, then the cells that point to
 * them.
 */
#include "kit/kit_attack.h"

#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "sim/attack_data.h"
#include "sim/attack_plan.h"
#include "sim/misc_types.h"
#include "world/area_file.h"

namespace kit {

namespace {

struct AkState {
  std::vector<AttackCall> calls;
  int16_t answer = 1;
  std::function<bool(int32_t, int32_t)> land;
  std::vector<std::pair<int32_t, int32_t>> probes;
};
AkState& ak_state() {
  static AkState s;
  return s;
}

// Copies the bytes at call time, so a recorded call keeps its record even if the memory is written
// again later. The address wraps at 16 bits.
std::vector<uint8_t> ak_bytes(uint16_t at, uint32_t n) {
  std::vector<uint8_t> b;
  for (uint32_t i = 0; i < n; ++i) b.push_back(ds_rd8(static_cast<uint16_t>(at + i)));
  return b;
}

int16_t ak_torp(uint16_t position, int16_t offset, uint16_t angles, uint16_t desc) {
  ak_state().calls.push_back({.kind = AttackCallKind::TorpDrop,
                              .position = position,
                              .orient = angles,
                              .number = offset,
                              .record = ak_bytes(desc, 8)});
  return ak_state().answer;
}
int16_t ak_bombs(uint16_t list, uint16_t position, uint16_t orient, uint16_t rel) {
  // The list's first byte is its count, so a list of 3 bombs is kept as 4 bytes.
  ak_state().calls.push_back({.kind = AttackCallKind::BombRelease, .position = position, .orient = orient,
                              .list = ak_bytes(list, 1u + ds_rd8(list)), .record = ak_bytes(rel, 22)});
  return ak_state().answer;
}
int16_t ak_rockets(uint16_t stations, uint16_t position, uint16_t orient, uint16_t desc) {
  // The firing uses a rocket, as the real one does for planes it counts.
  const uint8_t left = ds_rd8(stations);
  // The test for zero keeps the count byte from wrapping to 255. The rocket is used whatever
  // answer is set, even 0.
  if (left > 0) ds_wr8(stations, static_cast<uint8_t>(left - 1));
  ak_state().calls.push_back({.kind = AttackCallKind::RocketFire, .position = position, .orient = orient,
                              .record = ak_bytes(desc, 12), .stations = stations});
  return ak_state().answer;
}
// Returns 1 regardless of set_answer, which governs the three releases only.
int16_t ak_sound(int16_t type, uint16_t position, uint16_t velocity, int16_t own) {
  ak_state().calls.push_back(
      {.kind = AttackCallKind::Sound, .position = position, .number = type, .velocity = velocity, .own = own});
  return 1;
}
// The point is two 32-bit values, x at +0 and y at +4.
uint8_t ak_ground(far_ptr point) {
  const auto x = static_cast<int32_t>(far_rd32(point));
  const auto y = static_cast<int32_t>(far_rd32(make_far(far_seg(point), static_cast<uint16_t>(far_off(point) + 4))));
  // Logged before the predicate is asked, so probes are kept even when no predicate is set.
  ak_state().probes.emplace_back(x, y);
  // Calling an empty std::function throws, so it is tested first; without one the answer is 0.
  return ak_state().land && ak_state().land(x, y) ? 1 : 0;
}

}  // namespace

AttackRecorder::AttackRecorder() {
  ak_state() = AkState{};
  // The entries are matched by position, so their order must follow the members of
  // attack_plan_calls.
  attack_plan_calls = {ak_torp, ak_bombs, ak_rockets, ak_sound, ak_ground};
}
AttackRecorder::~AttackRecorder() {
  attack_plan_calls_reset();
  // Also drops the land predicate, which may refer to locals of the test that is ending.
  ak_state() = AkState{};
}
const std::vector<AttackCall>& AttackRecorder::calls() const { return ak_state().calls; }
// Returns copies in call order, which outlive clear(); the reference from calls() sees the list
// change.
std::vector<AttackCall> AttackRecorder::of(AttackCallKind kind) const {
  std::vector<AttackCall> r;
  for (const AttackCall& c : ak_state().calls)
    if (c.kind == kind) r.push_back(c);
  return r;
}
// Forgets calls and probes but keeps the answer and the land predicate.
void AttackRecorder::clear() {
  ak_state().calls.clear();
  ak_state().probes.clear();
}
void AttackRecorder::set_answer(int16_t v) { ak_state().answer = v; }
void AttackRecorder::set_land(std::function<bool(int32_t, int32_t)> land) { ak_state().land = std::move(land); }
const std::vector<std::pair<int32_t, int32_t>>& AttackRecorder::probes() const { return ak_state().probes; }

// Each table becomes a 4-byte row of entry count and near pointer, and each entry takes 4 bytes.
// Tables of 3 and 0 entries plant 12 entry bytes and the rows {3, address}, {0, 0}.
void plant_attack_tables(SynthFlight& f, const std::array<uint8_t, 26>& area, const std::vector<AttackTable>& tables) {
  for (uint16_t i = 0; i < 26; ++i) ds_wr8(static_cast<uint16_t>(KV_ATTACK_AREA + i), area[i]);
  std::vector<uint8_t> rows;
  for (const AttackTable& t : tables) {
    std::vector<uint8_t> e;
    for (const AttackEntry& a : t.entries) {
      e.push_back(a.cls);
      e.push_back(a.name);
      push16(e, a.value);
    }
    const uint16_t entries = e.empty() ? 0 : f.plant(e);
    push16(rows, static_cast<uint32_t>(t.entries.size()));
    push16(rows, entries);
  }
  ds_wr16(KV_ATTACK_ROWS, rows.empty() ? 0 : f.plant(rows));
  ds_wr16(KV_ATTACK_ROW_COUNT, static_cast<uint16_t>(tables.size()));
}

void plant_misc_classes(SynthFlight& f, const std::vector<uint16_t>& classes) {
  // Four zero bytes come before the classes, then 4 bytes per type, so the class of type 2 lies at
  // 4 + 4 * 2 = 12.
  std::vector<uint8_t> chunk(4, 0);
  for (uint16_t c : classes) {
    push16(chunk, c);
    push16(chunk, 0);
  }
  ds_wr32(KV_MISC_CHUNK, make_far(cur_dgroup, f.plant(chunk)));
}

// A reference is 6 bytes, a far pointer and a zero word; the copies lie 22 bytes apart in one
// block.
std::vector<far_ptr> plant_ground_targets(SynthFlight& f, const std::vector<GroundTargetSpec>& targets) {
  std::vector<uint8_t> refs, copies;
  for (const GroundTargetSpec& t : targets) {
    std::vector<uint8_t> obj(24, 0);
    put16(obj, 2, t.obj_type);
    obj[18] = t.state;
    push32(refs, make_far(cur_dgroup, f.plant(obj)));
    push16(refs, 0);
    std::vector<uint8_t> copy(22, 0);
    put16(copy, 2, t.misc);
    put32(copy, 4, static_cast<uint32_t>(t.x));
    put32(copy, 8, static_cast<uint32_t>(t.y));
    put32(copy, 12, static_cast<uint32_t>(t.alt));
    copies.insert(copies.end(), copy.begin(), copy.end());
  }
  // Without targets one byte is still planted for each array, so both pointers have an address
  // while the count is 0.
  if (targets.empty()) refs.push_back(0), copies.push_back(0);
  const uint16_t r = f.plant(refs), c = f.plant(copies);
  ds_wr32(KV_GT_REFS, make_far(cur_dgroup, r));
  ds_wr32(KV_GT_COPIES, make_far(cur_dgroup, c));
  ds_wr16(KV_GT_COUNT, static_cast<uint16_t>(targets.size()));
  std::vector<far_ptr> out;
  for (size_t i = 0; i < targets.size(); ++i) out.push_back(make_far(cur_dgroup, static_cast<uint16_t>(c + 22 * i)));
  return out;
}

// Follows reference i, at 6 * i, to the world object; the 22-byte copy is untouched. i must be
// below the planted count.
void set_target_state(int i, uint8_t state) {
  const far_ptr refs = ds_rd32(KV_GT_REFS);
  const far_ptr obj = far_rd32(make_far(far_seg(refs), static_cast<uint16_t>(far_off(refs) + 6 * i)));
  far_wr8(make_far(far_seg(obj), static_cast<uint16_t>(far_off(obj) + 18)), state);
}

// Sign-extends the word: bytes FF FF give -1 here and 65535 from recu16.
int32_t rec16(const std::vector<uint8_t>& r, size_t off) { return static_cast<int16_t>(get16(r, off)); }
uint16_t recu16(const std::vector<uint8_t>& r, size_t off) { return get16(r, off); }
int32_t rec32(const std::vector<uint8_t>& r, size_t off) { return static_cast<int32_t>(get32(r, off)); }

}  // namespace kit
