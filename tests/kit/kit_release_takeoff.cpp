// The take-off facts the kit plants (kit_release_takeoff.h).
#include "kit/kit_release_takeoff.h"

#include "flight/advice.h"

namespace kit {

ReleaseTakeoffFacts::ReleaseTakeoffFacts(int16_t priority) { advice_takeoff_priority_set(priority); }
ReleaseTakeoffFacts::~ReleaseTakeoffFacts() { advice_takeoff_priority_set(ADVICE_PRIORITY_NOT_PORTED); }

}  // namespace kit
