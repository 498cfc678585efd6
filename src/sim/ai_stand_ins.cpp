// Stand-ins for the computer-pilot and world routines that are called
// before they are built: the gunnery routines stop the game, the target's
// name is none, a hit changes nothing; the attack set-ups and the release
// of ordnance record their calls and act on nothing.
#include "core/host/host.h"
#include "sim/ai_outside.h"
#include "sim/target_name.h"

void all_gunnery() { host_fatal("all_gunnery is not ported"); }
void player_threat_update(uint16_t) { host_fatal("player_threat_update is not ported"); }

far_ptr target_name(far_ptr, far_ptr) { return 0; }

#include "sim/ai_was_hit.h"

void ai_was_hit(uint16_t) {}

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
