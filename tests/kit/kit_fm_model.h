// Kit for the flight models' arithmetic: an independent model of one step
// of the full model, of the simple model and of the realism modes' step,
// written from the models' rules on a plain record, with the reader and
// writer that move the record in and out of a test plane (kit_fmd's
// fm_plane). The model works every term itself (controls, rate laws,
// coupling, yaw, gyro, stall flags, lift, side force, thrust, gravity, drag,
// integration, ground contact); only the geometry (matrices from angles and
// back, their product, rotating a vector) and the scalar maths of the 3D
// library (arctangent, sine, cosine, lerp, saturated division) are the
// product's, which have tests of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// One plane as the models see it: the body's position and angles, the
// flight-model state and the control block.
struct FmmState {
  std::array<int32_t, 3> pos{};  // x, y, altitude
  int16_t pitch = 0, roll = 0, heading = 0;
  int16_t roll_rate = 0, pitch_rate = 0, aoa = 0;
  int16_t lift = -0x8000, side = -0x8000;  // 8000h: not flying, none
  std::array<int16_t, 3> vel_frac{}, drag_frac{};
  int16_t heading_rate = 0, turn_coupling = 0;
  std::array<int16_t, 3> body{}, world{}, pos_frac{};  // lateral, forward, up; x, y, z
  int16_t power1 = 1024, power2 = 1024, torque = 0;
  uint8_t flags = 0, touchdown = 0;
  std::array<int16_t, 6> disp{};
  int16_t roll_in = 0, pitch_in = 0, yaw_in = 0, throttle = 0, mass = 1024, ground = 0;
  uint8_t config = 0;
  uint8_t touchdown_flag = 0;  // the step's flag in the data segment
};

// What a step reads besides the plane and its record.
struct FmmEnv {
  int16_t dt = 256;         // the frame step
  int16_t limit_on = 1;     // the realism word that arms the structural limit
  uint16_t scratch = 0;     // 128 free bytes of the data segment for the geometry
};

// The plane at near offset plane (kit::FmPlane::plane) and the step's flag.
FmmState fmm_read(uint16_t plane);
void fmm_write(uint16_t plane, const FmmState& s);
// The fields that differ, one "name want/got" each; empty when none.
std::string fmm_diff(const FmmState& want, const FmmState& got);

// One step of each model on the 214 bytes of the plane's flight-model data.
FmmState fmm_full(FmmState s, const std::vector<uint8_t>& fmd, const FmmEnv& env);
FmmState fmm_simple(FmmState s, const std::vector<uint8_t>& fmd, const FmmEnv& env, int16_t hold, int16_t power);
// The step of a realism mode: 0..3 the full model on the softened data
// (halved steps from a frame step of 256), 4 the simple model.
FmmState fmm_step(FmmState s, std::vector<uint8_t> fmd, const FmmEnv& env, int16_t mode, int16_t power, int16_t hold);

}  // namespace kit
