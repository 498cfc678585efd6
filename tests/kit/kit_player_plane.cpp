/*
 * Plants a player's plane and the records linked to it, then points the player globals at them.
 * The constructor takes zero-filled records from the SynthFlight, links them by 16-bit offsets and
 * parks the plane; the small methods read or change those bytes directly, so they see whatever the
 * simulation has written since. The rest prepares a simulation step: jump stubs for effect
 * handlers, and a guard object that fills the seam table with quiet answers until it is destroyed.
 */
#include "kit/kit_player_plane.h"

#include <vector>

#include "core/mem.h"
#include "core/codeptr.h"
#include "flight/kv_seam.h"
#include "kit/kit_layout.h"
#include "sim/impact_effects.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"

namespace kit {

namespace {

constexpr uint16_t kpp_AIRCRAFT_BYTES = 125;  // through the eye offset at +119
constexpr uint16_t kpp_BLOCK_BYTES = 16;
constexpr uint16_t kpp_LANDED_STATE = 0x0458;
constexpr uint8_t kpp_GEAR = 0x10;
constexpr uint16_t kpp_FIXED_GEAR = 118, kpp_EYE = 119, kpp_FMD = 102, kpp_SHIP = 239;

uint16_t kpp_at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

}  // namespace

PlayerPlane::PlayerPlane(SynthFlight& f, const PlayerPlaneSpec& setup) {
  plane = f.plant(std::vector<uint8_t>(PLANE_SIZE));
  aircraft = f.plant(std::vector<uint8_t>(kpp_AIRCRAFT_BYTES));
  fmd = f.plant(std::vector<uint8_t>(FMD_SIZE));
  flight = f.plant(std::vector<uint8_t>(FLT_SIZE));
  base = f.plant(std::vector<uint8_t>(OBJ_SIZE));
  ship = f.plant(std::vector<uint8_t>(OBJ_SIZE));
  block = f.plant(std::vector<uint8_t>(kpp_BLOCK_BYTES));

  ds_wr8(kpp_at(plane, OBJ_TYPE), setup.type);
  ds_wr8(kpp_at(KV_AIRCRAFT_SLOT, setup.type), setup.slot);
  // The record is found in two steps: with the defaults, the byte at KV_AIRCRAFT_SLOT + 7 holds 3,
  // and the word at KV_AIRCRAFT_RECS + 6 holds the aircraft record's offset.
  ds_wr16(kpp_at(KV_AIRCRAFT_RECS, uint32_t{setup.slot} * 2), aircraft);
  ds_wr8(kpp_at(aircraft, kpp_FIXED_GEAR), setup.fixed_gear);
  // Three words at 119, 121 and 123; the last ends at byte 124, hence the record size of 125.
  for (uint16_t i = 0; i < 3; ++i) ds_wr16(kpp_at(aircraft, kpp_EYE + 2u * i), static_cast<uint16_t>(setup.eye[i]));
  ds_wr16(kpp_at(plane, kpp_FMD), fmd);
  ds_wr16(kpp_at(fmd, FMD_GEAR_HEIGHT), static_cast<uint16_t>(setup.gear_height));

  ds_wr16(kpp_at(plane, OBJ_FLIGHT), flight);
  ds_wr8(kpp_at(flight, FLT_BASE_KIND), setup.carrier ? 1 : 0);
  ds_wr16(kpp_at(flight, FLT_BASE), setup.carrier ? ship : base);
  ds_wr16(kpp_at(plane, OBJ_BLOCK), block);
  ds_wr16(kpp_at(plane, OBJ_SHAPE), 40);

  // Parked at home: the base and the plane at the same place.
  ds_wr32(kpp_at(base, OBJ_X), 50000);
  ds_wr32(kpp_at(base, OBJ_Y), 60000);
  ds_wr32(kpp_at(plane, OBJ_X), 50000);
  ds_wr32(kpp_at(plane, OBJ_Y), 60000);
  ds_wr16(kpp_at(plane, PLANE_GROUND_H), static_cast<uint16_t>(setup.ground));
  // With the defaults 100 + 12 = 112, the height at which the plane rests on its gear.
  ds_wr32(kpp_at(plane, OBJ_ALT), static_cast<uint32_t>(setup.ground + setup.gear_height));
  ds_wr32(kpp_at(base, OBJ_ALT), static_cast<uint32_t>(setup.ground + setup.gear_height));
  ds_wr16(kpp_at(plane, OBJ_BRAIN), kpp_LANDED_STATE);
  ds_wr8(kpp_at(plane, PLANE_CONFIG), kpp_GEAR);
  if (setup.carrier) ds_wr16(kpp_at(plane, kpp_SHIP), ship);
  ds_wr16(KV_PLAYER_PLANE, plane);
  ds_wr16(KV_PLAYER_FLIGHT, flight);
}

// Only the altitude changes: position, brain state and gear byte stay as they were.
void PlayerPlane::airborne() const { ds_wr32(kpp_at(plane, OBJ_ALT), 20000); }
uint8_t PlayerPlane::gear_frame() const { return ds_rd8(kpp_at(block, 1)); }
uint8_t PlayerPlane::ctrl() const { return ds_rd8(kpp_at(plane, PLANE_CONFIG)); }
// Replaces the whole byte, so to add a flag pass ctrl() | flag; otherwise the gear bit 0x10 set at
// the start is lost.
void PlayerPlane::set_ctrl(uint8_t v) const { ds_wr8(kpp_at(plane, PLANE_CONFIG), v); }

}  // namespace kit

namespace kit {

void plant_effect_stubs() {
  const uint32_t stubs[3][2] = {{FXI_STUB_ANIM, FXI_ANIM_STEP},
                                {FXI_STUB_ATTACHED, FXI_ATTACHED_STEP},
                                {FXI_STUB_DRIFT, FXI_DRIFT_STEP}};
  // The stubs' segments are relative to the image, so SEG_LOAD is added; the offset stays as it
  // is.
  for (const auto& s : stubs)
    plant_far_jump(static_cast<uint16_t>(far_seg(s[0]) + SEG_LOAD), far_off(s[0]), codeptr_far(s[1]));
}

StepStandIns::StepStandIns() {
  kv_seam_t& k = kv_seam();
  k.str = [](int16_t, int16_t) -> far_ptr { return 0; };
  k.msg_show = [](far_ptr, int16_t, far_ptr) {};
  k.vcr_redraw_all = [] {};
  k.map_target = []() -> uint16_t { return 0; };
  k.autopilot_jump = [] {};
  k.autopilot_check = []() -> int16_t { return 0; };
  k.autopilot_msg = [](int16_t, int16_t) {};
  k.autopilot_announce = [] {};
  k.view_force_cmd = [](int16_t) {};
  k.view_override_set = [](int16_t) {};
  k.camera_follow = [](uint16_t) {};
  k.end_request = [](uint8_t) {};
  k.orders_reset = [] {};
  k.orders_items = [](uint16_t, int16_t) -> int16_t { return 0; };
  k.radio_menu_build = [](int16_t, uint16_t) {};
  k.radio_menu_key = [](int16_t) -> int16_t { return -1; };
  k.order_send = [](uint16_t, int16_t) -> int16_t { return 0; };
  k.gauges_update = [] {};
  k.realism_timer = [] {};
  k.msg_tick = [] {};
  k.goal_update = [] {};
  k.radio_tick = [] {};
  k.trail_record = [](uint16_t) {};
}

// The constructor saves no earlier entries, so this resets the table as a whole.
StepStandIns::~StepStandIns() { kv_seam_reset(); }

}  // namespace kit
