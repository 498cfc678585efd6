// Hands the VGA card, the flight program's pools and the renderer's maths
// down to the enhanced view, which sits beneath those groups, and checks
// the enhanced view's copy of the renderer's state-block fields against
// the renderer's own.
#include <cstring>

#include "dos/ems_pool.h"
#include "dos/vga.h"
#include "enhanced/enh_snapshot.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/r3d_state.h"

namespace {
// A renderer field's offset from the state block's start.
constexpr int block_field(uint32_t r3d_field) { return static_cast<int>(r3d_field) - static_cast<int>(R3D_DRAW_MODE); }
}  // namespace

static_assert(ENH_KV_STATE_SEG * 16u + ENH_KV_STATE_OFF == KV_R3D_STATE + R3D_DRAW_MODE);
static_assert(ENH_LM_STATE_SEG * 16u + ENH_LM_STATE_OFF == LM_R3D_STATE + R3D_DRAW_MODE);
static_assert(ST_MODEL_OFF == block_field(R3D_VCACHE_OFF) && ST_MODEL_SEG == block_field(R3D_VCACHE_SEG));
static_assert(ST_SCALE_A == block_field(R3D_VTX_SHIFT) && ST_SCALE_B == block_field(R3D_FRAME_SHIFT));
static_assert(ST_EYE_MAT == block_field(R3D_EYE_MAT) && ST_OBJ_VIEW == block_field(R3D_OBJ_EYE_MAT));
static_assert(ST_OBJ_MAT == block_field(R3D_OBJ_MAT) && ST_OBJ_REL == block_field(R3D_OBJ_REL));
static_assert(ST_EYE_POS == block_field(R3D_EYE_POS) && ST_SCALE == block_field(R3D_DEFAULT_NEAR));
static_assert(ST_CENTRE_X == block_field(R3D_CENTRE_X) && ST_CENTRE_Y == block_field(R3D_CENTRE_Y));
static_assert(ST_POLY_N == block_field(R3D_POLY_N) && ST_POLY_REFS == block_field(R3D_POLY_REFS));
static_assert(ST_VX == block_field(R3D_VX) && ST_VY == block_field(R3D_VY) && ST_VZ == block_field(R3D_VZ));
static_assert(ST_VX_HI == block_field(R3D_VX_HI) && ST_VY_HI == block_field(R3D_VY_HI) &&
              ST_VZ_HI == block_field(R3D_VZ_HI));
static_assert(ST_MAT_VALID == MAT3_KIND);
static_assert(sizeof(vga_reg_state) <= ENH_CARD_REGS_BYTES);

namespace {

[[maybe_unused]] const bool enh_links_filled = [] {
  enh_links.vram = vga_vram;
  enh_links.card_regs_save = [](uint8_t* out) {
    vga_reg_state r;
    vga_regs_save(&r);
    std::memcpy(out, &r, sizeof r);
  };
  enh_links.card_regs_restore = [](const uint8_t* in) {
    vga_reg_state r;
    std::memcpy(&r, in, sizeof r);
    vga_regs_restore(r);
  };
  enh_links.pool_peek = [](uint16_t id, uint32_t far_addr, void* buffer, uint32_t n) {
    return pool_peek(id, far_addr, buffer, n);
  };
  enh_links.mat_from_angles = r3d_mat_from_angles;
  enh_links.cos = r3d_cos;
  return true;
}();

}  // namespace
