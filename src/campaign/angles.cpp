// The mission shell's angle and distance routines on world positions, on
// top of the maths module's sine, cosine, arctangent and plane distance.
#include "campaign/angles.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "world/fixed_math.h"

namespace {

inline constexpr uint16_t POS_X = 0, POS_Y = 4, POS_ALT = 8;

int32_t pos_rd(far_ptr p, uint16_t field) { return s32(far_rd32(far_add(p, field))); }

// The binary angle of the 32-bit vector (x, y), 0 along +x.
uint16_t vec_angle(int32_t x, int32_t y) {
  const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  return atan2_32(u16(ux), u16(ux >> 16), u16(uy), u16(uy >> 16));
}

// floor(d x f / 16384) with the product in 64 bits, kept to 32.
int32_t scaled(int32_t d, int16_t f) { return s32(static_cast<uint64_t>((int64_t{d} * f) >> 14)); }

}  // namespace

uint32_t dist(far_ptr a, far_ptr b) { return ldist2(far_off(a), far_off(b)); }

uint16_t pitch(far_ptr a, far_ptr b) {
  const int32_t rise = sub32(pos_rd(b, POS_ALT), pos_rd(a, POS_ALT));
  return u16(0x4000u - vec_angle(rise, static_cast<int32_t>(dist(a, b))));
}

uint16_t heading(far_ptr a, far_ptr b) {
  const int32_t dx = sub32(pos_rd(b, POS_X), pos_rd(a, POS_X));
  const int32_t dy = sub32(pos_rd(b, POS_Y), pos_rd(a, POS_Y));
  return u16(vec_angle(dx, dy) - 0x4000u);
}

int16_t heading_deg(far_ptr a, far_ptr b) { return ang_to_deg(heading(a, b)); }

void project(far_ptr a, uint16_t h, int32_t d, uint16_t dest) {
  const int32_t x = add32(pos_rd(a, POS_X), scaled(d, neg16(sin16(h))));
  const int32_t y = add32(pos_rd(a, POS_Y), scaled(d, cos16(h)));
  ds_wr32(u16(dest + POS_X), static_cast<uint32_t>(x));
  ds_wr32(u16(dest + POS_Y), static_cast<uint32_t>(y));
}

uint16_t rotate2(uint16_t v, uint16_t angle) {
  const int16_t x = s16(ds_rd16(v)), y = s16(ds_rd16(u16(v + 2)));
  const int16_t c = cos16(angle), s = sin16(angle);
  const int32_t nx = sar32(add32(mul32(x, c), mul32(y, neg16(s))), 14);
  const int32_t ny = sar32(add32(mul32(x, s), mul32(y, c)), 14);
  ds_wr16(v, u16(static_cast<uint32_t>(nx)));
  ds_wr16(u16(v + 2), u16(static_cast<uint32_t>(ny)));
  return v;
}

int32_t fixmul14(int32_t a, int16_t b) { return scaled(a, b); }

int16_t ang_to_deg(uint16_t angle) { return s16((uint32_t{angle} * 90u) >> 14); }

uint16_t deg_to_ang(int16_t degrees) { return u16(static_cast<uint32_t>(int32_t{degrees} * 16384 / 90)); }

int16_t deg_norm(int16_t degrees) {
  int32_t d = degrees;
  while (d < 0) d += 360;
  return static_cast<int16_t>(d % 360);
}

uint16_t fm_bearing(uint16_t a, uint16_t b) {
  const int32_t dx = sub32(s32(ds_rd32(u16(b + POS_X))), s32(ds_rd32(u16(a + POS_X))));
  const int32_t dy = sub32(s32(ds_rd32(u16(b + POS_Y))), s32(ds_rd32(u16(a + POS_Y))));
  // The angle taken as signed and sign-extended: 14000h - h is then
  // 10000h - h + 4000h, one turn plus a quarter, so that +y comes out 0.
  const uint32_t h = static_cast<uint32_t>(int32_t{s16(vec_angle(dx, dy))});
  return u16((((0x14000u - h) * 360u) >> 16) % 360u);
}
