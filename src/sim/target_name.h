// The name of a ground target, for the cockpit's kill message (attack
// planning, attack_plan.cpp).
#pragma once

#include "core/mem.h"

// The far text of a target's name from its 22-byte copy (word +2 its misc
// type) and its 6-byte reference (far object, i16 state index); 0 for none.
far_ptr target_name(far_ptr target22, far_ptr target6);
