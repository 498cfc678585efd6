// The one table through which the flight program's run time and top level
// reach the routines of the rest of the game (kv_seam.def lists them). In
// the game it holds the routines themselves, and a stand-in that stops the
// game as not ported for each one not built yet; tests put recorders in its
// place (tests/kit/kit_seam.h) and kv_seam_reset puts the routines back.
#pragma once

#include <cstdint>

#include "core/mem.h"

struct kv_seam_t {
#define KV_SEAM(name, R, P, A) R(*name) P;
#define KV_SEAM_TODO(name, R, P, A) R(*name) P;
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
};

// The table in use.
kv_seam_t& kv_seam();
void kv_seam_reset();
// The game's own table.
extern const kv_seam_t kv_seam_default;
