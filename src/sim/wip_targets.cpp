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

