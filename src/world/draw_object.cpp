// Drawing one object of the scene: the enhanced view's capture key, the
// recorder's panel poll, the dispatch by draw type, the shape instance
// filled from the object and its state byte, drawn with the near plane
// moved three steps closer.
#include "world/draw_object.h"

#include "core/codeptr.h"
#include "core/prog.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "world/draw_object_test.h"
#include "world/macros.h"
#include "world/r3d_camera.h"
#include "world/recorder_services.h"
#include "world/render_view.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/scene_internal.h"
#include "world/scene_outside.h"
#include "world/shadow.h"
#include "world/shape_table.h"
#include "world/ts_draw.h"

using namespace scene_detail;

// Turns scene objects into calls of the shape, shadow and special drawers. draw_object chooses by
// the low five bits of the class word; what no special drawer finishes goes through fill_record
// into the shared instance at KV_SCENE_INSTANCE and then to draw_instance, which sets the near
// plane around the draw. draw_entry is a separate way in: it calls the routine stored at
// KV_SCENE_DRAW_FN, or draw_entry_default, which builds its instance on the near stack. Shape and
// shadow calls go through scene_draw_fn, so replacing its pointers redirects both paths.
scene_draw_fns scene_draw_fn{ts_draw, shadow_draw};
void scene_draw_fns_reset() { scene_draw_fn = scene_draw_fns{ts_draw, shadow_draw}; }

namespace {

inline constexpr uint16_t OBJ_STATE = 22;      // u16: state pointer, or a state of 63 or less
inline constexpr uint16_t STATE_INLINE_MAX = 63;
inline constexpr uint8_t MISC_CLASS_DATED = 12;  // items whose state byte follows the date state
inline constexpr uint16_t AIRCRAFT_MASK = 0x17;
inline constexpr int16_t NEAR_STEPS = 3;
inline constexpr uint16_t CAPTURE_FIRST = 2, CAPTURE_BYTES = 14;
inline constexpr uint32_t CAPTURE_MASK = 0x3FFFFFFF, CAPTURE_TAG = 0x40000000;
inline constexpr int16_t LIMIT_LOW = 351, LIMIT_HIGH = 32727, LIMIT_ADD = 40;
inline constexpr int32_t LIMIT_DEFAULT = 100000;

// Draws the instance at 3666h with the state byte st (when st_on) as its
// state, the near plane three steps closer.
void draw_instance(uint16_t type, bool st_on, uint8_t st) {
  const uint16_t saved = dg_sp;
  // The state is passed by near address, so the byte needs a stack slot that lives until the draw
  // returns; dg_sp is therefore restored last.
  if (st_on) {
    const uint16_t b = stk_alloc(1);
    ds_wr8(b, st);
    ds_wr16(KV_SCENE_STATE_PTR, b);
  }
  set_near(static_cast<int16_t>(get_near_n() - NEAR_STEPS));
  if (type == DT_SHADOW)
    scene_draw_fn.shadow_draw(KV_SCENE_INSTANCE, static_cast<int16_t>(ds_rd16(KV_SHADOW_LOD)));
  else
    scene_draw_fn.ts_draw(KV_SCENE_INSTANCE);
  reset_near();
  dg_sp = saved;
}

}  // namespace

uint32_t scene_capture_key(far_ptr obj) {
  const uint32_t base = far_lin(ds_rd32(KV_RECORD_ARENA)), at = far_lin(obj);
  // The at < base test must precede the subtraction, which is unsigned and would wrap. Objects
  // outside the arena are keyed by their linear address.
  if (ds_rd32(KV_RECORD_ARENA) == 0 || at < base || at - base >= ds_rd16(KV_ARENA_SIZE_MARK)) return at;
  uint32_t h = FNV_BASIS;
  // FNV-1a over bytes 2 to 15. The class word at offset 0 stays out, so a change of its flags does
  // not change the key.
  for (uint16_t i = 0; i < CAPTURE_BYTES; ++i) {
    h ^= far_rd8(far_add(obj, CAPTURE_FIRST + i));
    h *= FNV_PRIME;
  }
  // Bit 30 marks a content key and keeps it apart from real-mode linear addresses, which are far
  // smaller: a hash of C0000001h becomes 40000001h.
  return (h & CAPTURE_MASK) | CAPTURE_TAG;
}

void draw_object(far_ptr obj) {
  const uint16_t cw = class_word(obj);
  enh_object(scene_capture_key(obj), (cw & AIRCRAFT_MASK) == DT_PLANE ? 1 : 0);

  const uint16_t drawn = ds_rd16(KV_DRAWN_COUNT);
  ds_wr16(KV_DRAWN_COUNT, u16(drawn + 1));
  // Tests the count before the increment, so objects 0, 2, 4 and so on poll the panel, except
  // during an enhanced pass.
  if ((drawn & 1) == 0 && !enh_pass) vcr_poll_panel();

  const uint16_t type = cw & 0x1F;
  if (type == DT_PARACHUTE) {
    parachute_draw(obj);
    // A parachute is drawn even when this flag is set; the flag stops only the shape instance that
    // would follow.
    if (cw & OBJ_NOT_DRAWN) return;
  } else if (type == DT_EFFECT) {
    effect_draw(obj);
    return;
  } else if (type == DT_FAR_DOT) {
    enh_far_dot(1);
    far_dot_draw(obj);
    enh_far_dot(0);
    return;
  } else if (cw & OBJ_NOT_DRAWN) {
    return;
  } else if (type == DT_ORDNANCE) {
    ordnance_draw(obj);
    return;
  }

  fill_record(KV_SCENE_INSTANCE, obj);
  // An unexpanded object's word at 22 has two meanings: 5 is itself the state and is placed in a
  // stack byte, while 1234h is the near address of a state byte.
  if (!(cw & OBJ_EXPANDED)) {
    const uint16_t state = far_rd16(far_add(obj, OBJ_STATE));
    if (state > STATE_INLINE_MAX) {
      ds_wr16(KV_SCENE_STATE_PTR, state);
      draw_instance(type, false, 0);
    } else {
      draw_instance(type, true, static_cast<uint8_t>(state));
    }
  } else if (far_rd8(far_add(obj, XREC_MISC_CLASS)) == MISC_CLASS_DATED) {
    if (type == DT_ITEM_B) return;
    draw_instance(type, true, type == DT_ITEM_A ? 0 : 1);
  } else {
    draw_instance(type, false, 0);
  }
}

void draw_entry_default(far_ptr obj) {
  const uint16_t cw = class_word(obj);
  // The flag suppresses one draw: it is cleared in the object here, so the next call draws it.
  if (cw & OBJ_SKIP_ONCE) {
    far_wr16(obj, u16(cw & ~OBJ_SKIP_ONCE));
    return;
  }
  const uint16_t saved = dg_sp;
  const uint16_t inst = fill_record(stk_alloc(SINST_SIZE), obj);
  scene_draw_fn.ts_draw(inst);
  dg_sp = saved;
}

void draw_entry(far_ptr obj) {
  const far_ptr fn = ds_rd32(KV_SCENE_DRAW_FN);
  if (fn == 0)
    draw_entry_default(obj);
  else
    codeptr_call(fn, obj);
}

// Bits 9 to 11 of the class word select the object's layout: which angles it stores, where they
// lie, and whether it has a height. The record is zeroed first, so angles that a layout lacks stay
// 0.
uint16_t fill_record(uint16_t inst, far_ptr obj) {
  for (uint16_t i = 0; i < SINST_SIZE; ++i) ds_wr8(u16(inst + i), 0);
  ds_wr16(u16(inst + SINST_SHAPE), shape_of(obj));
  // Copies three 32-bit coordinates from offset 4. In the layouts without a height, bytes 12 to 15
  // hold angles instead, so ground() must run after this copy to clear the third coordinate.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(u16(inst + SINST_POS + i), far_rd8(far_add(obj, 4 + i)));
  const uint16_t angles = u16(inst + SINST_ANGLES);
  auto copy_angles = [&](uint16_t from) {
    for (uint16_t i = 0; i < 6; ++i) ds_wr8(u16(angles + i), far_rd8(far_add(obj, from + i)));
  };
  auto ground = [&] { ds_wr32(u16(inst + SINST_POS + 8), 0); };
  switch (class_word(obj) & 0x0E00) {
    case 0x0200:
      ds_wr16(u16(angles + 4), far_rd16(far_add(obj, 16)));
      break;
    case 0x0400:
      ground();
      break;
    case 0x0600:
      ground();
      ds_wr16(u16(angles + 4), far_rd16(far_add(obj, 12)));
      break;
    case 0x0800:
      copy_angles(16);
      break;
    case 0x0C00:
      copy_angles(12);
      ground();
      break;
    default:
      break;
  }
  return inst;
}

uint16_t draw_record(far_ptr obj) { return fill_record(KV_SCENE_INSTANCE, obj); }

// The eye comes from the view named by KV_SORT_VIEW. Positions of a and c are passed as near
// offsets (+4, as in fill_record), while b supplies the words at 32 and 36.
uint16_t seg_hits(far_ptr a, far_ptr b, far_ptr c) {
  const uint16_t eye = view_eye(ds_rd16(KV_SORT_VIEW));
  return segment_hits_boxes(u16(eye + SINST_POS), u16(near_of(a) + 4), far_rd16(far_add(b, 32)), u16(near_of(c) + 4),
                            far_rd16(far_add(b, 36)));
}

int32_t dist_limit(int16_t v) {
  // 351 is the first value whose result passes the default: 391 x 256 = 100096, whereas 350 would
  // give 99840. The sum is widened first because the product outgrows 16 bits.
  if (v >= LIMIT_LOW && v <= LIMIT_HIGH) return (int32_t{v} + LIMIT_ADD) * 256;
  return LIMIT_DEFAULT;
}

// The initializer runs for its side effect: it registers draw_object under its flight-program
// address, so that a far pointer to it can be called through codeptr_call.
[[maybe_unused]] const bool scene_codeptrs = [] {
  codeptr_register(PROG_KV, KV_DRAW_OBJECT_FN, codeptr_thunk<draw_object>);
  return true;
}();
