// Stand-ins for the computer-pilot routines that are called before they
// are built: the target's name is none; the attack set-ups and the release
// of ordnance record their calls and act on nothing.
#include "sim/target_name.h"

far_ptr target_name(far_ptr, far_ptr) { return 0; }

#include "core/mem.h"
#include "sim/attack_plan.h"

std::vector<AttackCall>& attack_calls() {
  static std::vector<AttackCall> calls;
  return calls;
}

int16_t ship_attack_setup(uint16_t plane, uint16_t ship) {
  attack_calls().push_back({AttackCallKind::ShipSetup, plane, ship, 0, 0, 0});
  return 0;
}

int16_t place_attack_setup(uint16_t plane, uint16_t place) {
  attack_calls().push_back({AttackCallKind::PlaceSetup, plane, place, 0, 0, 0});
  return 0;
}

int16_t bombers_assign(uint16_t flight, uint16_t place) {
  attack_calls().push_back({AttackCallKind::BombersAssign, flight, place, 0, 0, 0});
  return 0;
}

void release_ordnance(uint16_t plane, uint16_t target_point) {
  auto c = [&](uint16_t k) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(target_point + 4 * k))); };
  attack_calls().push_back({AttackCallKind::Release, plane, target_point, c(0), c(1), c(2)});
}
