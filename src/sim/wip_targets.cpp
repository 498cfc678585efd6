// Temporary stand-ins for target choice and the attack predicates, until
// their own files arrive: no target is ever chosen; the pure-fighter test
// is the predicate's rule.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/attack_plan.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/targets.h"
#include "sim/type_data.h"

int16_t ai_think_target(uint16_t) { return 0; }

int16_t is_pure_fighter(uint16_t plane) {
  const bool fighter = ds_rd8(u16(plane_aircraft_rec(plane) + AC_CLASS)) == 0;
  return fighter && (ds_rd8(u16(plane + OBJ_FLAGS27)) & 0x40) == 0 ? 1 : 0;
}
