// Parachutists: made from the flight program's template, falling free
// until the canopy opens, drifting with the plane's speed that slowly dies
// away; drawn hanging under the canopy.
#include "sim/parachutes.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/dos_path.h"
#include "dos/res_name.h"
#include "sim/fields.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "world/bmd_file.h"
#include "world/draw_object_test.h"
#include "world/fx_pool.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/sprite_set.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Makes parachutists as effects of the effect pool, steps their fall and draws them. para_load
// must have loaded the shapes first; parachute_spawn then builds an effect from the template and
// the plane's position and motion, and stores the address under which parachute_update is
// registered. Each step changes the speeds, adds them to the position and may advance the canopy
// frame, which parachute_draw passes on as the shape's state. The effect lasts until an update
// returns 0.
constexpr uint16_t PLANE_WORLD_VX = PLANE_FM + FM_WORLD_DISP;
constexpr uint16_t PLANE_WORLD_VY = PLANE_WORLD_VX + 2;
constexpr uint16_t DRAW_PITCH = 0xC000;

int16_t para_fx_base() { return s16(ds_rd16(KV_FX_SHAPE_BASE)); }
void para_copy_far(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) far_wr8(far_at(dst, k), far_rd8(far_at(src, k)));
}

// A drifting speed above 10 either way (or the one without a magnitude)
// loses three quarters.
int16_t drift(int16_t v) {
  // The shift rounds down, so speeds settle near zero rather than at it: 100 goes to 25, then 6,
  // and stays there; -100 goes to -25, then -7.
  return v == INT16_MIN || v > PARA_DRIFT_KEEP || v < -PARA_DRIFT_KEEP ? sar16(v, 2) : v;
}

void load_shape(int16_t id, int16_t sprite_base, uint16_t name) {
  const uint16_t file = res_name(name, KV_SHAPE_KIND);
  if (bmd_load(id, sprite_base, file) == 0)
    host_fatal("para_load: the parachute shape %s did not load (not ported)", dos_path_copy(file).c_str());
  shape_set_radius(id, PARA_RADIUS);
  shape_set_class(id, PARA_SHAPE_CLASS);
}

[[maybe_unused]] const bool parachutes_codeptrs_register = [] {
  codeptr_register(PROG_KV, PARA_UPDATE_FN, codeptr_thunk<parachute_update>);
  return true;
}();

}  // namespace

void parachute_spawn(uint16_t p) {
  const uint16_t flight = ds_rd16(u16(p + OBJ_FLIGHT));
  if (ds_rd8(u16(flight + FLT_TASK)) == FLT_TASK_NO_CHUTES) return;
  StackMark mark;
  const uint16_t t = stk_alloc(FX_REC_SIZE);
  // The template is copied to the stack because shape and position are filled in before the spawn;
  // the template itself must stay unchanged for the next one.
  para_copy_far(make_far(cur_dgroup, t), make_far(cur_dgroup, KV_PARA_TEMPLATE), FX_REC_SIZE);
  const int16_t side = ds_rd8(u16(p + OBJ_SIDE)) == 0 ? SHAPE_PARA_SIDE0 : SHAPE_PARA_OTHER;
  ds_wr16(u16(t + PARA_SHAPE), u16(add16(para_fx_base(), side)));
  para_copy_far(make_far(cur_dgroup, u16(t + PARA_POS)), make_far(cur_dgroup, u16(p + OBJ_POS)), LVEC_SIZE);
  const far_ptr e = fx_spawn(t);
  // Without an effect there is nowhere to put the motion, and the crew member simply does not
  // appear.
  if (e == 0) return;
  far_wr16(far_at(e, PARA_VX), ds_rd16(u16(p + PLANE_WORLD_VX)));
  far_wr16(far_at(e, PARA_VY), ds_rd16(u16(p + PLANE_WORLD_VY)));
  fwr(e, PARA_VZ, PARA_START_VZ);
  fwr(e, PARA_ACCEL, PARA_START_ACCEL);
  far_wr8(far_at(e, PARA_FRAME), 0);
  far_wr16(far_at(e, PARA_HEADING), ds_rd16(u16(p + OBJ_HEADING)));
  far_wr32(far_at(e, FX_HANDLER), codeptr_far(PARA_UPDATE_FN));
}

int16_t parachute_update(far_ptr e) {
  if (s32(far_rd32(far_at(e, FX_POS_Z))) <= PARA_END_ALT) return 0;
  int16_t v = frd(e, PARA_VZ);
  const uint8_t flags = far_rd8(far_at(e, PARA_FLAGS));
  // From 8 the speed goes to 1, then 0. With the opening bit clear, free fall then gives -20, -60,
  // -120 and -200, as the acceleration itself grows by 20 a step; -200 is past the limit and the
  // canopy starts to open.
  if (v > 0) {
    v = sar16(v, 3);
  } else if (v < PARA_OPEN_SPEED || (flags & PARA_OPENING) != 0) {
    const uint8_t frame = far_rd8(far_at(e, PARA_FRAME));
    if (frame <= PARA_HALVED_FRAME) {
      // The bit keeps the opening going once the speed no longer passes the limit: frame 4 halves
      // -200 to -100, and frame 5 sets -10, which then holds.
      far_wr8(far_at(e, PARA_FLAGS), u8(flags | PARA_OPENING));
      const auto next = u8(frame + 1);
      far_wr8(far_at(e, PARA_FRAME), next);
      if (next == PARA_HALVED_FRAME) v = sar16(v, 1);
      if (next == PARA_OPEN_FRAME) v = PARA_OPEN_VZ;
    }
  } else {
    const int16_t a = frd(e, PARA_ACCEL);
    v = add16(v, a);
    if (a <= PARA_ACCEL_MAX) fwr(e, PARA_ACCEL, sub16(a, PARA_ACCEL_STEP));
  }
  fwr(e, PARA_VZ, v);
  fwr(e, PARA_VX, drift(frd(e, PARA_VX)));
  fwr(e, PARA_VY, drift(frd(e, PARA_VY)));
  // The 16-bit speeds lie 2 bytes apart and the 32-bit coordinates 4, so k pairs each speed with
  // its own axis.
  for (uint16_t k = 0; k < 3; ++k) {
    const far_ptr c = far_at(e, u16(PARA_POS + 4 * k));
    far_wr32(c, static_cast<uint32_t>(add32(s32(far_rd32(c)), frd(e, u16(PARA_VX + 2 * k)))));
  }
  return 1;
}

void parachute_draw(far_ptr e) {
  StackMark mark;
  const uint16_t inst = stk_alloc(SINST_SIZE);
  const uint16_t state = stk_alloc(1);
  // The shape drawn is base + 33, not the one stored in the effect.
  ds_wr16(u16(inst + SINST_SHAPE), u16(add16(para_fx_base(), SHAPE_PARACHUTIST)));
  para_copy_far(make_far(cur_dgroup, u16(inst + SINST_POS)), far_at(e, PARA_POS), LVEC_SIZE);
  ds_wr16(u16(inst + SINST_ANGLES + ANG_PITCH), DRAW_PITCH);
  ds_wr16(u16(inst + SINST_ANGLES + ANG_ROLL), 0);
  ds_wr16(u16(inst + SINST_ANGLES + ANG_HEADING), 0);
  // The instance holds a pointer to this byte, not its value, so the byte must stay allocated
  // until ts_draw returns.
  ds_wr8(state, far_rd8(far_at(e, PARA_FRAME)));
  ds_wr16(u16(inst + SINST_STATE), state);
  scene_draw_fn.ts_draw(inst);
}

void para_load() {
  // Read before the new set is loaded, so that both shapes get the base at which its sprites
  // start.
  const int16_t n = sprite_count();
  sprite_set_load2(PARA_SPRITE_SLOT, res_name(KV_PARA_SET_NAME, KV_SET_KIND));
  load_shape(add16(para_fx_base(), SHAPE_PARA_OTHER), n, KV_PARA_NAME_A);
  load_shape(add16(para_fx_base(), SHAPE_PARA_SIDE0), n, KV_PARA_NAME_B);
}
