// The flight camera: follows an object, carries the main view and names
// the object the view is attached to.
#include "flight/flight_camera.h"

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/render_view.h"
#include "world/vec_math.h"

namespace {

constexpr uint16_t FC_LVEC_BYTES = 12;
constexpr uint16_t SVEC_BYTES = 6;
// The step's variables view_setup clears: the two jam flags (u32), and
// the motor sounds, unjam chance and jam timer (8 bytes); the gear motion.
constexpr uint16_t FC_KV_GUNS_JAM_FLAGS = 0x4364;
constexpr uint16_t FC_KV_FLAP_SOUND = 0x435C;
constexpr uint16_t FC_KV_GEAR_MOTION = 0x06B5;

void copy_ds(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i)
    ds_wr8(static_cast<uint16_t>(dst + i), ds_rd8(static_cast<uint16_t>(src + i)));
}

}  // namespace

void camera_follow(uint16_t obj) {
  copy_ds(KV_CAMERA_POS, static_cast<uint16_t>(obj + OBJ_POS), FC_LVEC_BYTES);
  copy_ds(KV_CAMERA_ANGLES, static_cast<uint16_t>(obj + OBJ_ANGLES), SVEC_BYTES);
  if (kv_seam().view_get() != 0) return;
  StackMark mark;
  const uint16_t eye = stk_alloc(SVEC_BYTES);
  const auto offset = static_cast<uint16_t>(plane_aircraft_rec(obj) + AC_EYE_OFFSET);
  vec_rotate(offset, static_cast<uint16_t>(obj_matrix(ds_rd16(static_cast<uint16_t>(obj + OBJ_ORIENT))) + ORIENT_MAT),
             eye);
  ladd_v(KV_CAMERA_POS, eye);
}

uint16_t camera_obj_ref() {
  return static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(ds_rd16(KV_MAIN_VIEW) + VIEW_EYE)) + 2);
}

void view_setup() {
  kv_seam_t& k = kv_seam();
  const uint16_t view = k.view_new(KV_CAMERA_REC);
  ds_wr16(KV_MAIN_VIEW, view);
  ds_wr16(KV_MAIN_VIEW_COPY, view);
  ds_wr16(static_cast<uint16_t>(view + VIEW_SHADES), MAIN_VIEW_SHADES);
  copy_ds(static_cast<uint16_t>(view + VIEW_WIN_X), KV_VIEW_WINDOW, 8);
  camera_follow(ds_rd16(KV_PLAYER_PLANE));
  k.scene_begin(view);
  k.scene_force_rebuild();
  k.scene_gather_static(0);
  copy_ds(KV_VIEW_START_POS, KV_CAMERA_POS, FC_LVEC_BYTES);
  ds_wr32(FC_KV_GUNS_JAM_FLAGS, 0);
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(FC_KV_FLAP_SOUND + i), 0);
  ds_wr16(FC_KV_GEAR_MOTION, 0);
}

void kv_view_free() { kv_seam().view_free(ds_rd16(KV_MAIN_VIEW)); }
