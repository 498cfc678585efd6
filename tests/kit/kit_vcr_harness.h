// Kit for the recorder's determinism runs: the fake world of
// kit_vcr_world.h in a game with the tape codec's tables, buffers and texts
// planted (TapeGame), the recorder's own routines run for real through the
// seam, and a flight recorded with the real flight loop then replayed with
// the real player (unpaced), each with its trace (VRNH_VCR_LOG) read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_flight_loop.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_trace.h"
#include "kit/kit_vcr_world.h"

namespace kit {

// The routines of the recorder (codec, trace, player's time base and
// settings) that run for real under a seam recorder.
void vcr_pass_recorder(SeamRecorder& rec);

struct VcrReplay {
  std::vector<TraceLine> trace;  // the "P" lines
  std::optional<TraceEnd> end;   // the END line on standard error
  int frames = 0;                // frames played before the end
};

class VcrHarness {
 public:
  explicit VcrHarness(uint32_t world_seed = 1);
  ~VcrHarness();
  VcrHarness(const VcrHarness&) = delete;
  VcrHarness& operator=(const VcrHarness&) = delete;

  // Records a flight of the script on the tape (mission start, rec_begin,
  // the flight loop, rec_finish); its "R" lines.
  std::vector<TraceLine> record(const std::string& tape, const std::vector<VcrInput>& script);
  // Replays the tape from its start (mission start, play_open, vcr_prime,
  // vcr_play until the end, with vcr_pace and vcr_draw between frames);
  // with `rerecord` named, director mode copies it to that tape (finished
  // at the end). Realism and time scale are scrambled first: the tape's
  // header must bring them back.
  VcrReplay replay(const std::string& tape, const std::string& rerecord = "");

  // The tape file's bytes, and a tape file written in the game folder (the
  // loop rig's host's).
  std::string tape_bytes(const std::string& tape);
  void write_tape(const std::string& tape, const std::string& bytes);

  // Replays write their trace (VRNH_VCR_LOG); off, the "P" lines are not
  // read back.
  bool trace = true;

  TapeGame& game() { return *game_; }
  LoopRig& rig() { return *rig_; }
  VcrWorld& world() { return *world_; }

 private:
  void log_to(const std::string& file);
  std::unique_ptr<TapeGame> game_;
  std::unique_ptr<LoopRig> rig_;
  std::unique_ptr<VcrWorld> world_;
  TempDir logs_;
  int runs_ = 0;
};

// The realism block a recording starts with.
inline constexpr uint8_t VCR_HARNESS_REALISM0 = 17;

}  // namespace kit
