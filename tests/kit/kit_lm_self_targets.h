// Kit: a generated mission's model checked for flights that aim at
// themselves or at nothing: no flight's target is its own flight, no
// attacking flight's (orders 2, the kamikaze raid, or 3, an attack) is
// its own base (recorded for its service), and no waypoint lies at the
// map point (-1, -1) that a placement leaves when its search finds
// nothing.
#pragma once

#include <string>

namespace kit {

// The first such fault of the model as it stands ("side s flight j ..."),
// or an empty text.
std::string lm_self_target();

}  // namespace kit
