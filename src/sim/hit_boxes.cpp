// Hit boxes: the segment test (sphere first, then the boxes' slabs in the
// object frame, in 16-bit units) and the point test, with the flight
// program's exact integer arithmetic, since recorded flights replay on it.
#include "sim/hit_boxes.h"

#include <algorithm>

#include "core/mem.h"
#include "core/wrap.h"
#include "enhanced/enhanced.h"
#include "sim/fields.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

uint8_t hit_aircraft_flag = 0;

namespace {

constexpr int32_t SCALE_PLAIN = 100;  // percent: boxes as listed
constexpr int16_t LEN_BITS = 13;      // segments longer than this many bits shift further
constexpr int T_SHIFT = 14;           // entry parameters in 1/16384 of the segment
constexpr int32_t T_NONE = -1;


// Outside bits of a point against a box, two per axis (x in bits 0-1, y
// in 2-3, z in 4-5): the first beyond the maximum, the second below the
// minimum.
constexpr uint8_t X_ABOVE = 0x01, X_BELOW = 0x02;

uint8_t face_code(uint16_t p, uint16_t lo, uint16_t hi) {
  uint8_t c = 0;
  for (uint16_t a = 0; a < 3; ++a) {
    const int16_t v = rd(p, 2u * a);
    if (v > rd(hi, 2u * a)) c = u8(c | (X_ABOVE << (2 * a)));
    if (v < rd(lo, 2u * a)) c = u8(c | (X_BELOW << (2 * a)));
  }
  return c;
}

// The segment S..S+D against one box; true with the hit point in h.
bool box_hit(uint16_t s, uint16_t e, uint16_t d, uint16_t box, uint16_t h) {
  const uint16_t lo = at(box, BOX_MIN), hi = at(box, BOX_MAX);
  const uint8_t start = face_code(s, lo, hi);
  if (start == 0) {
    for (uint16_t a = 0; a < 3; ++a) wr(h, 2u * a, rd(s, 2u * a));
    return true;
  }
  if ((start & face_code(e, lo, hi)) != 0) return false;
  int32_t t = T_NONE;
  int axis = -1;
  int16_t face = 0;
  for (uint16_t a = 0; a < 3; ++a) {
    const unsigned bits = (start >> (2 * a)) & 3u;
    const int16_t da = rd(d, 2u * a);
    if (bits == 0 || da == 0) continue;
    const int16_t f = (bits & 1u) ? rd(hi, 2u * a) : rd(lo, 2u * a);
    const int32_t ta = ldiv_sat(shl32(int32_t{f} - rd(s, 2u * a), T_SHIFT), da);
    if (ta > t) {  // ties keep the earlier axis: x over y over z
      t = ta;
      axis = a;
      face = f;
    }
  }
  if (t < 0) return false;
  for (uint16_t a = 0; a < 3; ++a) {
    const int16_t v = a == axis ? face
                                : add16(rd(s, 2u * a), sar32(mul32(int32_t{rd(d, 2u * a)}, t), T_SHIFT));
    wr(h, 2u * a, v);
  }
  for (uint16_t a = 0; a < 3; ++a) {
    const unsigned bits = (start >> (2 * a)) & 3u;
    const int16_t v = rd(h, 2u * a);
    if ((bits & 1u) && v < rd(lo, 2u * a)) return false;
    if ((bits & 2u) && v > rd(hi, 2u * a)) return false;
  }
  return true;
}

// Copies the list's header and boxes (at most the scratch's 22) into
// scratch space, shifted by extra, enlarged by level e and scaled by
// scale percent; returns the copy's header.
uint16_t scaled_copy(uint16_t list, int16_t extra, int16_t e, int32_t scale) {
  const uint16_t header = stk_alloc(BOXL_SIZE), boxes = stk_alloc(HIT_SCRATCH_BYTES);
  const int8_t count = s8(ds_rd8(at(list, BOXL_COUNT)));
  const int16_t n = std::min<int16_t>(count, HIT_SCRATCH_BOXES);
  ds_wr8(at(header, BOXL_COUNT), u8(n));
  ds_wr8(at(header, BOXL_SHIFT), ds_rd8(at(list, BOXL_SHIFT)));
  ds_wr32(at(header, BOXL_RADIUS), ds_rd32(at(list, BOXL_RADIUS)));
  ds_wr16(at(header, BOXL_BOXES), boxes);
  const uint16_t src = ds_rd16(at(list, BOXL_BOXES));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t box = at(boxes, uint32_t{BOX_SIZE} * static_cast<uint16_t>(i));
    for (uint16_t k = 0; k < BOX_SIZE; ++k) ds_wr8(at(box, k), ds_rd8(at(src, uint32_t{BOX_SIZE} * static_cast<uint16_t>(i) + k)));
    if (extra > 0) {
      vsar(at(box, BOX_MIN), static_cast<uint16_t>(extra));
      vsar(at(box, BOX_MAX), static_cast<uint16_t>(extra));
    }
    if (e == 1) {
      for (uint16_t k = 0; k < 6; ++k) {
        const int16_t v = rd(box, 2u * k);
        wr(box, 2u * k, add16(v, sar16(v, 1)));
      }
    } else if (e == 2 || e == 3) {
      vshl(at(box, BOX_MIN), static_cast<uint16_t>(e - 1));
      vshl(at(box, BOX_MAX), static_cast<uint16_t>(e - 1));
    }
    if (scale != SCALE_PLAIN) {
      for (uint16_t k = 0; k < 6; ++k) wr(box, 2u * k, sat16(mul32(int32_t{rd(box, 2u * k)}, scale) / SCALE_PLAIN));
    }
  }
  return header;
}

uint16_t boxes_test(uint16_t start, uint16_t end, uint16_t orient, uint16_t pos, uint16_t list) {
  // 2. Scale.
  int32_t scale = SCALE_PLAIN;
  uint32_t radius = ds_rd32(at(list, BOXL_RADIUS));
  if (hit_aircraft_flag != 0) {
    scale = enh_hitbox_size;
    if (scale > SCALE_PLAIN) {
      radius = static_cast<uint32_t>(uint64_t{radius} * static_cast<uint32_t>(scale) / SCALE_PLAIN);
    }
  }
  // 3. Sphere.
  const uint16_t m = lmid(start, end);
  if (ldist3(m, start) + radius < ldist3(m, pos)) return 0;
  // 4. Into the object's position; the segment's length decides extra.
  const uint16_t a = stk_alloc(LVEC_SIZE), b = stk_alloc(LVEC_SIZE);
  for (uint16_t k = 0; k < LVEC_SIZE; k += 4) {
    ds_wr32(at(a, k), ds_rd32(at(start, k)));
    ds_wr32(at(b, k), ds_rd32(at(end, k)));
  }
  lsub(a, pos);
  lsub(b, pos);
  const auto len = static_cast<int32_t>(ldist3(a, b));
  const int16_t v = lbitlen(static_cast<uint32_t>(add32(len, len / 8)));
  const int16_t extra = v <= LEN_BITS ? int16_t{0} : static_cast<int16_t>(v - LEN_BITS);
  // 5. Down to 16 bits.
  const int8_t shift = s8(ds_rd8(at(list, BOXL_SHIFT)));
  const uint16_t sa = stk_alloc(SVEC_SIZE), sb = stk_alloc(SVEC_SIZE);
  lvsar(a, static_cast<uint16_t>(shift + extra));
  lvsar(b, static_cast<uint16_t>(shift + extra));
  l2v(sa, a);
  l2v(sb, b);
  // 6. The enlargement is used up here.
  const int16_t e = s16(ds_rd16(KV_HIT_ENLARGE));
  ds_wr16(KV_HIT_ENLARGE, 0);
  // 7. The boxes in use.
  const uint16_t use = (extra == 0 && e == 0 && scale == SCALE_PLAIN) ? list : scaled_copy(list, extra, e, scale);
  // 8. Into the object frame.
  const uint16_t s = stk_alloc(SVEC_SIZE), en = stk_alloc(SVEC_SIZE), d = stk_alloc(SVEC_SIZE),
                 h = stk_alloc(SVEC_SIZE);
  vec_rotate(sa, obj_matrix_t(orient), s);
  vec_rotate(sb, obj_matrix_t(orient), en);
  for (uint16_t k = 0; k < 3; ++k) wr(d, 2u * k, sub16(rd(en, 2u * k), rd(s, 2u * k)));
  // 9. The boxes in order; the first hit ends the search.
  const int8_t n = s8(ds_rd8(at(use, BOXL_COUNT)));
  const uint16_t boxes = ds_rd16(at(use, BOXL_BOXES));
  bool hit = false;
  for (int16_t i = 0; i < n && !hit; ++i)
    hit = box_hit(s, en, d, at(boxes, uint32_t{BOX_SIZE} * static_cast<uint16_t>(i)), h);
  if (!hit) return 0;
  // 10. Back to world units and axes.
  const uint16_t w = stk_alloc(SVEC_SIZE);
  vec_rotate(h, obj_matrix(orient), w);
  v2l(KV_HIT_POINT, w);
  const int16_t s_use = s8(ds_rd8(at(use, BOXL_SHIFT)));
  const int16_t k = static_cast<int16_t>(s_use + extra);
  if (e <= k) {
    lvshl(KV_HIT_POINT, static_cast<uint16_t>(k - e));
  } else {
    lvsar(KV_HIT_POINT, static_cast<uint16_t>(extra + e - s_use));
  }
  ladd(KV_HIT_POINT, pos);
  return KV_HIT_POINT;
}

}  // namespace

uint16_t segment_hits_boxes(uint16_t start, uint16_t end, uint16_t orient, uint16_t pos, uint16_t list) {
  if (list == 0) return 0;
  const uint16_t sp = dg_sp;
  const uint16_t r = boxes_test(start, end, orient, pos, list);
  dg_sp = sp;
  return r;
}

void hitbox_set_enlarge(int16_t level) { ds_wr16(KV_HIT_ENLARGE, static_cast<uint16_t>(level)); }

int16_t point_in_boxes(uint16_t list, uint16_t pos, uint16_t orient, uint16_t point) {
  const uint16_t sp = dg_sp;
  const uint16_t f = stk_alloc(LVEC_SIZE), sv = stk_alloc(SVEC_SIZE), g = stk_alloc(SVEC_SIZE);
  for (uint16_t k = 0; k < LVEC_SIZE; k += 4) ds_wr32(at(f, k), ds_rd32(at(point, k)));
  lsub(f, pos);
  lvsar(f, static_cast<uint16_t>(s8(ds_rd8(at(list, BOXL_SHIFT)))));
  uint32_t spread = 0;
  for (uint16_t k = 0; k < LVEC_SIZE; k += 4) {
    const uint32_t c = ds_rd32(at(f, k));
    spread |= (c & 0x80000000u) ? 0u - c : c;
  }
  int16_t inside = 0;
  if (spread < 0x10000u) {
    l2v(sv, f);
    vec_rotate(sv, obj_matrix_t(orient), g);
    const int8_t n = s8(ds_rd8(at(list, BOXL_COUNT)));
    const uint16_t boxes = ds_rd16(at(list, BOXL_BOXES));
    for (int16_t i = 0; i < n && inside == 0; ++i) {
      const uint16_t box = at(boxes, uint32_t{BOX_SIZE} * static_cast<uint16_t>(i));
      bool all = true;
      for (uint16_t a = 0; a < 3 && all; ++a) {
        const int16_t lo = rd(box, BOX_MIN + 2u * a), hi = rd(box, BOX_MAX + 2u * a);
        all = u16(static_cast<uint32_t>(rd(g, 2u * a) - lo)) < u16(static_cast<uint32_t>(hi - lo));
      }
      if (all) inside = 1;
    }
  }
  dg_sp = sp;
  return inside;
}
