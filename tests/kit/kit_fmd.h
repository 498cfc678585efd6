// Kit for the flight models: a plausible set of three aircraft types'
// flight-model records (.FMD, 214 bytes) written by the kit's own encoder
// from named values, the altitude band limits, the realism bytes and the
// image tables of the flight step, and a recorder of the engine-sound
// requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_synth.h"

namespace kit {

// The values of one type, by meaning; every by-band value is the same in
// all nine bands unless a test changes the bytes.
struct FmdType {
  std::string name;
  int16_t stall_aoa = 2400, lift = 150, side_force = 60, thrust = 600;
  int16_t drag_lateral = 400, drag_forward = 100, drag_vertical = 500, ground_drag = 40;
  int16_t authority = 1024, roll_build = 64, roll_recover = 96, pitch_build = 128, pitch_recover = 128;
  int16_t roll_scale = 512, pitch_scale = 1024, yaw_scale = 256, roll_asym = 40, aoa_feedback = 400;
  int16_t wings_level = 16, vane_bank = 8000, gyro = 20, word140 = 0, stall_model = 1, engines = 1;
  int32_t dword146 = 0;
  int16_t gear_height = 8, stand_pitch = 1500, touch_speed = 1200, safe_sink = 30, touch_roll = 2000;
  int16_t touch_pitch_max = 2500, touch_pitch_min = -500, ground_recover = 200, rotate_speed = 1000;
  int16_t ground_pitch_drag = 20, vne = 11000;
  int32_t ceiling = 60000;
  int16_t yaw_bank_right = 200, yaw_bank_left = 220, turn_drag = 40, snap_roll = 300, bank_nose_up = 100;
  int16_t fast_all = 0, drag_gear = 30, drag_flaps = 40, fast_roll = 0, drag_config2 = 30, drag_brakes = 80;
  int16_t thrust_fade_lo = 10000, thrust_fade_hi = 14000, drag_rise_lo = 9000, drag_rise_hi = 13000, lift_speed_add = 100;
};

// F4U, ZERO_22 and B17_D.
std::vector<FmdType> fmd_types();
// The 214 bytes of a type's file.
std::vector<uint8_t> fmd_bytes(const FmdType& t);
// Writes NAME.FMD of each type into a game folder.
void write_fmd_files(const TempDir& dir, const std::vector<FmdType>& types = fmd_types());

// Band starts 0, 3000, ... 24000 (nine i32 at DGROUP 1442h).
inline constexpr std::array<int32_t, 9> FM_BANDS = {0, 3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000};
void plant_alt_limits(const std::array<int32_t, 9>& limits = FM_BANDS);

// The flight step's image tables and variables: bank limits by AI class
// (02C6h), modes by realism (02CEh, three words up to the effect table:
// realism 0, 1, 2 give modes 4, 3, 0),
// the engine effects by sound class (02D4h: 40 + class for the player,
// 02DAh: 50 + class), AI power scales (02E0h: 1024, 512, 0), the realism
// bytes (42D2h, 42D3h), the velocity factors (70, 66) and the flight
// module's start values; the camera stand-in unset.
inline constexpr std::array<int16_t, 4> FM_BANK_LIMITS = {12000, 9000, 6000, 4000};
inline constexpr std::array<int16_t, 3> FM_AI_POWER = {1024, 512, 0};
inline constexpr std::array<int16_t, 3> FM_MODE_BY_REALISM = {4, 3, 0};
inline constexpr uint8_t FM_OWN_FX_BASE = 40, FM_FX_BASE = 50;
void plant_fly_tables(uint8_t realism_ai = 0, uint8_t realism_fm = 0);

// One recorded effect request.
struct SxCall {
  int16_t type;
  uint16_t position, velocity;
  int16_t pitch;  // 8192 for the plain form
  bool ex;
  int16_t own;
  bool operator==(const SxCall&) const = default;
};
// Records the flight module's effect requests while it lives.
class SxRecorder {
 public:
  SxRecorder();
  ~SxRecorder();
  const std::vector<SxCall>& calls() const;
  void clear();
  SxRecorder(const SxRecorder&) = delete;
  SxRecorder& operator=(const SxRecorder&) = delete;
};

// ---- Planes ------------------------------------------------------------------

// Aircraft types 0..3 in slots 0..3, each with its record (AI class and
// engine sound class = the slot, pitch limits down -12000, up 12000 and
// 14000 in states with flag bit 4); pilot profiles for every slot (bank
// limit 10000, power 1000, cruise throttle 200; the player's slot ','
// the same); a state descriptor without flags.
inline constexpr int16_t FM_PILOT_BANK = 10000, FM_PILOT_POWER = 1000, FM_PILOT_CRUISE = 200;
inline constexpr int16_t FM_PITCH_DOWN = -12000, FM_PITCH_UP = 12000, FM_PITCH_UP_ALT = 14000;
struct FlyWorld {
  std::array<uint16_t, 4> aircraft{};  // records by slot
  uint16_t pilot = 0;                  // the shared pilot profile
  uint16_t state = 0;                  // the state descriptor
};
FlyWorld plant_fly_world(SynthFlight& f);

// A test plane as the self-test builds it (264 zeroed bytes, a 44-byte
// orientation block pointed at its angles, an 8-byte object block; at
// (0, 0, alt), pilot slot, type; fm_init with throttle 230; throttle 256,
// mass 1024), its brain state the world's descriptor.
struct FmPlane {
  uint16_t plane = 0, orient = 0, block = 0;
};
FmPlane fm_plane(SynthFlight& f, const FlyWorld& w, uint16_t fmd, uint8_t pilot, uint8_t type = 0, int32_t alt = 20000);

// The flight step set up for flown planes: the altitude limits and fly
// tables planted, the models' globals reset, the flight module initialised,
// view mode 1 (the nearby engine muted), the fly world and one
// flight-model record of the first type, for fm_plane.
struct FlownSetup {
  FlyWorld world;
  uint16_t fmd = 0;
};
FlownSetup plant_flown_setup(SynthFlight& f);

}  // namespace kit
