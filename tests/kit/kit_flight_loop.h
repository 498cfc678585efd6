// Kit for the flight loop: the records the loop puts on the tape, taken
// from a seam recorder's vcr_put / vcr_put_data calls and decoded (type,
// data subtype, the record's bytes as they stood at the call), and a rig
// that runs the loop on the synthetic flight program with the host's
// ticks from a frame script and every outside routine recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame_script.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"

namespace kit {

// One record put on the tape.
struct TapeRec {
  int type = 0;         // 0 controls, 1 view, 2 data, 4 end
  int subtype = -1;     // of a data record
  std::vector<uint8_t> bytes;  // 20 of controls, 8 of a view, the data's bytes
};

// Takes the recorder's vcr_put and vcr_put_data hooks while it lives.
class TapeCapture {
 public:
  explicit TapeCapture(SeamRecorder& rec);
  const std::vector<TapeRec>& records() const { return recs_; }
  std::vector<TapeRec> of_type(int type) const;
  int count(int type) const { return static_cast<int>(of_type(type).size()); }

 private:
  std::vector<TapeRec> recs_;
};

// Values the rig plants.
inline constexpr uint16_t LOOP_PLAYER_PLANE = 0x6000;  // any near pointer: only passed on
inline constexpr uint16_t LOOP_TARGET_AT = 0x521C;     // where the map's target lives
inline constexpr uint32_t LOOP_CLOCK = 777;            // mission clock at the end
// The off/on texts of the state messages (near pointers planted in the table).
inline constexpr uint16_t LOOP_MSG_JOY_OFF = 0x7100, LOOP_MSG_JOY_ON = 0x7101;
inline constexpr uint16_t LOOP_MSG_SOUND_OFF = 0x7102, LOOP_MSG_SOUND_ON = 0x7103;
inline constexpr uint16_t LOOP_MSG_MOUSE_OFF = 0x7104, LOOP_MSG_MOUSE_ON = 0x7105;
// The fixed view record used while the player is down.
inline constexpr uint8_t LOOP_DOWN_VIEW[8] = {36, 0, 2, 0, 5, 0, 0xFB, 0xFF};

// The loop's world: the synthetic flight program entered, the host's ticks
// reaching its timer routine, the recorder in the seam's place with quiet
// answers (no step result, no pending view, no danger, no target, the end
// prompt answering 6: fly on), recording on, time scale and nominal divisor
// 16 (16 ticks are one nominal frame), redraw pages 2, the mission clock
// LOOP_CLOCK, the down view record and the state texts planted.
class LoopRig {
 public:
  LoopRig();
  // The loop on a world the test built (its flight program stays the test's).
  explicit LoopRig(SynthFlight& world);
  ~LoopRig();
  LoopRig(const LoopRig&) = delete;
  LoopRig& operator=(const LoopRig&) = delete;

  // Called at each input_poll with the frame number (from 1) and the raw
  // record, after the record was cleared: the test plants the frame's
  // input or changes the world.
  std::function<void(int frame, uint16_t raw)> on_poll;
  // Called at each sim_step with the step number (from 1); the step
  // answers the returned value.
  std::function<int16_t(int step)> on_step;

  // Runs the loop with every pump delivering `ticks` (at most `pumps`
  // pumps); the loop's result.
  int16_t run(int ticks = 16, int pumps = 4000);
  // Runs the loop under a script of its own.
  int16_t run_script(std::vector<ScriptFrame> frames);
  // Takes the last script's pumps away (what is left of it is dropped), so
  // that the host pumps freely after the loop.
  void end_script() { script_.reset(); }

  int frames() const { return polls_; }
  int steps() const { return steps_; }
  SeamRecorder& rec() { return *rec_; }
  TapeCapture& tape() { return *tape_; }
  SynthFlight& flight() { return *flight_; }
  const FrameScript* script() const { return script_.get(); }

 private:
  void setup();
  FakeClock clock_;
  HeadlessHost host_;
  std::unique_ptr<SynthFlight> own_flight_;
  SynthFlight* flight_ = nullptr;
  std::unique_ptr<SeamRecorder> rec_;
  std::unique_ptr<TapeCapture> tape_;
  std::unique_ptr<FrameScript> script_;
  int polls_ = 0;
  int steps_ = 0;
};

// Raw-record planting: the frame's key (scan code) with Ctrl and Alt.
void loop_key(uint16_t raw, uint8_t scan, bool ctrl = false, bool alt = false);

}  // namespace kit
