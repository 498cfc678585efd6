// Small helpers shared by the two flight models: magnitudes of 16-bit
// values, the folded bank and the 15-bit signed values of the models'
// arithmetic. Field access is sim/fields.h.
#pragma once

#include <cstdint>

#include "core/wrap.h"

namespace fmx {

// |v| without overflow: 8000h gives 32768.
inline int32_t mag(int16_t v) { return v < 0 ? -int32_t{v} : int32_t{v}; }
inline int32_t sgn(int32_t v) { return v < 0 ? -1 : 1; }
// The bank folded to 0..4000h.
inline int32_t fold(int16_t roll) {
  const int32_t a = mag(roll);
  return a <= 0x4000 ? a : 0x8000 - a;
}
// Low 15 bits taken as a signed value.
inline int16_t s15(int32_t v) {
  const auto u = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0x7FFF);
  return static_cast<int16_t>(u >= 0x4000 ? u - 0x8000 : u);
}
inline int32_t cl(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// 32-bit product, wrapping as the DOS long multiply does.
inline int32_t lm(int32_t a, int32_t b) { return s32(static_cast<uint64_t>(static_cast<uint32_t>(a)) * static_cast<uint32_t>(b)); }
// (a + b) >> 1 of a 16-bit sum.
inline int16_t avg16(int16_t a, int16_t b) { return sar16(add16(a, b), 1); }

// Turns the body by the delta angles (applied in body axes before the
// plane's matrix) and stores the product's angles in the body.
void rotate_by(uint16_t fm, int16_t dpitch, int16_t droll, int16_t dheading);
// svec dst = src rotated from world into body axes (by the transpose).
void to_body(uint16_t fm, uint16_t src, uint16_t dst);
// The matrix rebuilt from the body's angles.
void rebuild_matrix(uint16_t fm);

// A value by band of the record (9 words) and a drag-row value, at alt.
int16_t band(uint16_t fmd, uint16_t field, int32_t alt);
int16_t drag_band(uint16_t fmd, uint16_t field, int32_t alt);
// The two band words that the interpolation of a by-band value reads are
// both set.
bool band_words_set(uint16_t fmd, uint16_t field, int32_t alt);
// The drag stage both models end with: cf (the forward drag with the
// model's own ground and turn terms) plus the drags of the configuration,
// raised toward double between the drag-rise speeds, and the drag of each
// body axis added to force (svecs at near offsets bv and force).
void add_drag(uint16_t fm, uint16_t force, uint16_t bv, int32_t cf, uint8_t cfg, bool airborne, int16_t fwd, int32_t alt);
// The position step both models share: each axis by the mean of the old
// and new world velocities (old_world, an svec) when moving, else the body
// and world velocities cleared.
void move_body(uint16_t fm, uint16_t old_world, bool moving);
// The heading turned by rate (stored as the heading rate), the nose held
// at the stand pitch on the ground, then the body velocity (svec at near
// offset bv) taken from the state, re-derived from the world velocity
// when an angle moved past its low four bits since pitch0, roll0, heading0.
void turn_heading(uint16_t fm, uint16_t fmd, uint16_t bv, int16_t rate, bool airborne, int16_t pitch0, int16_t roll0,
                  int16_t heading0);
// A lift or side-force term smoothed over two steps (the first step after
// not flying takes it whole): stored at the state's field and added to
// the force's axis (force: svec at a near offset).
void add_smoothed(uint16_t fm, uint16_t field, uint16_t force, uint16_t axis, int16_t v);
// The engines' thrust at the throttle before the power settings: faded
// out linearly between the record's two fade speeds.
int32_t thrust_at(uint16_t fmd, int16_t throttle, int16_t fwd);
// At or below the gear height over the ground: the flags stored, the
// touchdown graded, the plane set on the ground with no sink and no lateral
// speed; true then.
bool ground_stop(uint16_t fm, uint16_t inputs, uint8_t flags);

}  // namespace fmx
