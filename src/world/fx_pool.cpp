// The effect pool.
#include "world/fx_pool.h"

#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/vec_math.h"

namespace {

// Keeps short-lived effects in an element pool whose handle lies in the data segment. fx_spawn
// copies a template in, fx_run calls the handlers and frees what they do not keep, and
// fx_update_ref moves the reference point that the range tests measure from. The two work through
// the flag at KV_FX_RAN: fx_run sets it, and fx_update_ref clears it and frees unkept effects when
// it finds it already clear. fx_pool_create must come first, since a handle of 0 means no pool.
uint16_t pool() { return ds_rd16(KV_FX_POOL); }

far_ptr fxp_at(far_ptr e, uint16_t field) { return make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + field)); }

// The range test of a position (three i32 read through rd) against the
// reference point: both distances strictly below range x 1024.
template <class Rd>
bool within(Rd rd, uint16_t range) {
  const auto ref = [](uint16_t i) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(KV_FX_REF + 4 * i))); };
  const uint32_t dx = lmag_diff(rd(0), ref(0)), dy = lmag_diff(rd(1), ref(1)), dz = lmag_diff(rd(2), ref(2));
  // The largest range, 65535, gives 67107840, so the product fits 32 bits. A range of 0 gives a
  // limit of 0, which no unsigned distance is below.
  const uint32_t limit = uint32_t{range} * FX_RANGE_UNIT;
  return ldist2v(dx, dy) < limit && ldist3v(dx, dy, dz) < limit;
}

// Collects the pointers before the caller acts on them: pool_next needs the current element to
// find the following one, so a caller that frees elements must not be walking the pool at the same
// time.
std::vector<far_ptr> effects() {
  std::vector<far_ptr> out;
  const uint16_t h = pool();
  if (h == 0) return out;
  for (far_ptr e = pool_next(h, 0); e != 0; e = pool_next(h, e)) out.push_back(e);
  return out;
}

}  // namespace

void fx_pool_create() {
  ds_wr16(KV_FX_POOL, kv_pool_create(FX_POOL_EFFECTS, FX_REC_SIZE));
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr32(static_cast<uint16_t>(KV_FX_REF + 4 * i), FX_POINT_INIT);
    ds_wr32(static_cast<uint16_t>(KV_FX_CMP + 4 * i), FX_POINT_INIT);
  }
  ds_wr8(KV_FX_RAN, 0);
}

void fx_pool_free() {
  if (pool() != 0) pool_destroy(pool());
  ds_wr16(KV_FX_POOL, 0);
}

far_ptr fx_spawn(uint16_t tmpl) {
  const auto rd = [tmpl](uint16_t i) {
    return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(tmpl + FX_POS + 4 * i)));
  };
  // The range is tested before the allocation, so a template too far away never takes a place in
  // the pool.
  if (!within(rd, ds_rd16(static_cast<uint16_t>(tmpl + FX_RANGE)))) return 0;
  if (pool() == 0) return 0;
  const far_ptr e = kv_pool_alloc_3546(pool());
  if (e == 0) return 0;
  for (uint16_t i = 0; i < FX_REC_SIZE; ++i) far_wr8(fxp_at(e, i), ds_rd8(static_cast<uint16_t>(tmpl + i)));
  // Whatever the template holds at +31, a new effect starts as not kept; only a handler's nonzero
  // answer in fx_run sets the bit.
  far_wr8(fxp_at(e, FX_FLAGS), 0);
  return e;
}

int16_t fx_in_range(far_ptr effect) {
  const auto rd = [effect](uint16_t i) {
    return static_cast<int32_t>(far_rd32(fxp_at(effect, static_cast<uint16_t>(FX_POS + 4 * i))));
  };
  return within(rd, far_rd16(fxp_at(effect, FX_RANGE))) ? 1 : 0;
}

void fx_run() {
  const uint16_t h = pool();
  if (h != 0) {
    // The notes lie on the data-segment stack as the DOS routine kept them.
    const uint16_t saved = dg_sp;
    const uint16_t notes = stk_alloc(uint32_t{FX_NOTES_MAX} * 4);
    uint16_t n = 0;
    for (far_ptr e = pool_next(h, 0); e != 0; e = pool_next(h, e)) {
      const far_ptr handler = far_rd32(fxp_at(e, FX_HANDLER));
      const auto z = static_cast<int32_t>(far_rd32(fxp_at(e, FX_POS_Z)));
      // The tests run left to right, so a handler is not called for an effect below z 0. An effect
      // with handler 0 is always noted for freeing, which makes it last until the next step only.
      if (handler != 0 && z >= 0 && static_cast<uint16_t>(codeptr_call(handler, e)) != 0) {
        far_wr8(fxp_at(e, FX_FLAGS), static_cast<uint8_t>(far_rd8(fxp_at(e, FX_FLAGS)) | FX_KEPT));
      } else if (n < FX_NOTES_MAX) {
        ds_wr32(static_cast<uint16_t>(notes + 4 * n), e);
        ++n;
      }
    }
    // Freed after the walk, because pool_next still needs each element while the walk goes on.
    for (uint16_t i = 0; i < n; ++i) kv_pool_free_3546(h, ds_rd32(static_cast<uint16_t>(notes + 4 * i)));
    dg_sp = saved;
  }
  ds_wr8(KV_FX_RAN, 1);
}

void fx_update_ref(uint16_t point) {
  for (uint16_t i = 0; i < LVEC_SIZE; ++i)
    ds_wr8(static_cast<uint16_t>(KV_FX_REF + i), ds_rd8(static_cast<uint16_t>(point + i)));
  if (ldist3(KV_FX_REF, KV_FX_CMP) > FX_RECULL_DIST) fx_recull();
  if (ds_rd8(KV_FX_RAN) != 0) {
    ds_wr8(KV_FX_RAN, 0);
    return;
  }
  // No simulation step since the last frame: what was spawned for it and
  // never kept by a handler goes.
  for (const far_ptr e : effects())
    if ((far_rd8(fxp_at(e, FX_FLAGS)) & FX_KEPT) == 0) kv_pool_free_3546(pool(), e);
  ds_wr8(KV_FX_RAN, 0);
}

void fx_recull() {
  for (const far_ptr e : effects()) {
    far_wr16(fxp_at(e, FX_CLASS), static_cast<uint16_t>(far_rd16(fxp_at(e, FX_CLASS)) & ~FX_CLASS_BIT13));
    if (fx_in_range(e) == 0) far_wr16(fxp_at(e, FX_CLASS), FX_CLASS_OUT);
  }
}

void fx_release_list(uint16_t list, int16_t n) {
  for (int16_t i = 0; i < n; ++i) kv_pool_free_3546(pool(), ds_rd32(static_cast<uint16_t>(list + 4 * i)));
}
