// Kit for the recorder's end-to-end runs: a small fake world behind the
// flight program's outside routines, flown by the real flight loop and
// replayed by the real player. The step (kv_seam().sim_step) moves the
// player's world_object (the word at 3B09h) from the controls record and
// the frame step dt, and draws from the simulation generator every step
// (unlocked only inside the step, as the game's own step does); the
// dialogs the keys open change the realism block, the time-scale slider
// and the map target; the view input makes view records from F-keys with
// Ctrl and Alt. A seeded input script drives it all; frames last 16 to 600
// timer ticks (the loop's measure stops at 511).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_flight_loop.h"
#include "kit/kit_frame_script.h"

namespace kit {

// One frame of the pilot's input.
struct VcrInput {
  int ticks = 16;                  // timer ticks the frame lasts
  int16_t stick_x = 0, stick_y = 0, rudder = 0;
  uint8_t throttle_abs = 255;      // 0-64, 255 none
  int8_t throttle_step = 0;        // -8..8, used when no absolute throttle
  uint16_t buttons = 0;            // 0-3
  int16_t command = 0;             // 0-127
  uint8_t scan = 0;                // the frame's key
  bool ctrl = false, alt = false;
  int16_t look_x = 0, look_y = 0;  // -8..7
  int16_t look_mode = 0;           // 0-3
  // What the dialog the key opens answers.
  int16_t time_scale = 0;  // F10: the time-scale slider value chosen (20-80), 0 cancelled
  uint8_t realism = 0;     // Alt+R: realism byte 0 chosen, 0 cancelled
  int target = 0;          // M: 1 a new target, -1 the target cleared, 0 unchanged
  int pause_pumps = 0;     // P: host pumps before a key ends the pause
};

// Keys and the command of the script.
inline constexpr uint8_t VW_SC_P = 0x19, VW_SC_R = 0x13, VW_SC_M = 0x32, VW_SC_F1 = 0x3B, VW_SC_F10 = 0x44;
// The command the fake step takes as the end command (the loop then flies
// on a few frames and stops).
inline constexpr int16_t VW_END_COMMAND = 99;
// The time-scale slider at the start of a recording, and the fixed values
// of sliders 1 and 2.
inline constexpr int16_t VW_TIME_SCALE_START = 40;
inline constexpr int16_t VW_WORLD_DETAIL = 100, VW_AIRCRAFT_DETAIL = 200;

// A seeded script of `frames` frames (at least 40): random sticks, rudder,
// both throttles, buttons, commands and frame lengths 16-600, and at fixed
// places a time-scale change, a realism change, a target set then cleared,
// a pause, F-keys with Ctrl and Alt and look axes; the end command 12
// frames before the end, neutral frames after it.
std::vector<VcrInput> vcr_input_script(uint32_t seed, int frames);
// The host pumps that deliver the script's frames to the loop's pacing
// (the pause's pumps first in its frame).
std::vector<ScriptFrame> vcr_script_pumps(const std::vector<VcrInput>& script);

// The fake world on a loop rig (whose recorder it hooks). Mission start
// (kv_seam().mission_start, or start()) seeds both generators from the
// world's seed, puts the player object at its start, dt at one nominal
// frame, the clock and the end state at 0; it leaves the realism block and
// the time-scale slider, which the tape's header carries.
class VcrWorld {
 public:
  explicit VcrWorld(LoopRig& rig, uint32_t seed = 1);
  // The same world on a seam recorder alone, in a flight program that runs
  // from its own file (a whole-game run): the player object and the map
  // target at data-segment places of the caller's, the recorder's sim_step
  // answering the world's step. fly() needs the loop rig.
  VcrWorld(SeamRecorder& rec, uint16_t player_at, uint16_t target_at, uint32_t seed = 1);
  ~VcrWorld();  // the host's frame length back as it was
  VcrWorld(const VcrWorld&) = delete;
  VcrWorld& operator=(const VcrWorld&) = delete;

  void start();
  // Flies the script with the real flight loop (recording when the
  // recorder's flag is set); the loop's result. The script's pumps end
  // with the flight, so a replay afterwards pumps the host freely.
  int16_t fly(const std::vector<VcrInput>& script);
  // Plants the slider records, sliders 1 and 2 at their fixed values and
  // the time-scale slider at `time_scale` (applied).
  void plant_sliders(int16_t time_scale);

  uint16_t player() const { return player_; }
  // Draw from the simulation generator in every drawn frame too (a locked
  // draw: it must change nothing).
  bool draw_rng_sim = false;
  // Steps taken, and the view commands applied (view_update) in order.
  int steps() const { return steps_; }
  const std::vector<int>& views() const { return views_; }

 private:
  void step(uint16_t controls);
  void hook();
  LoopRig* rig_;
  SeamRecorder& rec_;
  uint32_t seed_;
  uint16_t player_ = 0;
  uint16_t target_ = 0;  // 12 bytes: the map target
  bool has_target_ = false;
  int throttle_ = 0;
  int steps_ = 0;
  int pause_polls_ = 0;
  int polls_ = 0;
  int host_ticks_before_ = 0;
  std::vector<int> views_;
  std::vector<VcrInput> script_;
  const VcrInput* input_ = nullptr;
};

}  // namespace kit
