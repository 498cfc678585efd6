// Seams of the per-frame palette effects that the game never changes: the
// graphics library's effect calls and the sky's answers, so that tests can
// record the calls and choose the answers. Each entry starts as the real
// routine.
#pragma once

#include <cstdint>

#include "core/mem.h"

struct palfx_seams {
  uint16_t (*create)(uint16_t n, far_ptr base);
  int16_t (*add)(uint16_t desc, uint16_t i);
  void (*set)(uint16_t i, uint8_t enable, int16_t target);
  void (*reset_levels)();
  void (*update)(int16_t force);
  int16_t (*darkness_lerp)(int16_t a, int16_t b);
  int16_t (*sun_in_cloud)(int32_t distance);
  int16_t (*sun_glare)();
};
extern palfx_seams palfx_seam;
// The real routines.
palfx_seams palfx_real_seams();
