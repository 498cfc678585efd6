// The whole-game chain into the real flight program and back: while a
// ReleaseChainFlight lives, the flight program row of a ReleaseGame's
// program table is a synthetic flight program on the mission kit's layout
// and data segment (its file in the game folder), whose main routine
// builds the release mission kit (kit_release_mission.h) inside the
// program the runner started and runs the real main routine on the
// mission kit's real start-up (the release's flight volume in the game
// folder, the control record the programs share, its devices, data sets,
// drawing and results box real; what stays faked and why is listed in
// kit_release_mission.h): the mission script the shell wrote is scanned,
// the world built from it, flown with computer pilots on both sides,
// recorded, ended at the end prompt, saved from the results box, and the
// result record and the hand-off record are written under the names the
// shell reads. The shell's launch modes 0 and 1 fly and record, mode
// 2 (its tape button) picks the saved tape and plays it to its end. The
// ReleaseGame is made with release_chain_game()'s flight set-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/prog.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_keys.h"
#include "kit/kit_release_mission.h"

namespace kit {

// The action of each launch mode the chain's flight program holds.
inline const std::vector<uint8_t> RCH_LAUNCH_ACTIONS = {1, 1, 0};

// A release mission (by default release_mission_script) as a ready-made
// file the shell loads: the same sections under the version word 4 its
// loader asks for (the flight program's scan takes either).
Bytes release_chain_script(const Bytes& mission = release_mission_script());

// The flight set-up of the ReleaseGame the chain runs in: the flight's
// own set-up, session, shut-down and preferences' save real (the mission
// kit's fakes of the exit's screen steps stand on these).
KvMainSpec release_chain_game();

// What one start of the flight program left.
struct ReleaseChainFlown {
  Bytes script;                   // the script the world was fitted to
  std::vector<std::string> log;   // the recorder's log of outside routines
  int polls = 0, played = 0;      // input polls; frames the tape player played
  // Each plane's side and altitude as the flight loop began and at the
  // end prompt (a flight that reached them).
  std::vector<uint8_t> sides;
  std::vector<int32_t> alt_at_start, alt_at_end;
  // The page of the last frame drawn, as the end prompt opens.
  std::vector<uint8_t> page;
  // The near heap's room the start-up had (kit_release_room.h).
  uint32_t heap_bytes = 0;
};

class ReleaseChainFlight {
 public:
  // The mission kit's set-up for every start of the flight program: its
  // frames, fighting pilots, trace file and fakes (its start-up and
  // drawing are always the real ones). An empty script means
  // the one the shell wrote (SCRIPT.DAT of the game folder), read at the
  // program's start; a tape's playback fits the world to the tape's.
  // `handoff` is the hand-off file's name the chain's shell side writes
  // and reads (the shell rig's; the tape leg's menu shell uses KVK_SIM_IN).
  ReleaseChainFlight(ReleaseGame& g, ReleaseMissionSpec setup, std::string handoff = LMK_HANDOFF_FILE);
  ~ReleaseChainFlight();
  // Runs in the flight program on each start's mission kit, made and not
  // yet run, with the script it flies (e.g. release_takeoff's plantings),
  // last before the main routine (after the start-up's image).
  std::function<void(ReleaseMission&, const Bytes& script)> prepare;

  // The starts of the flight program so far, in order.
  const std::vector<ReleaseChainFlown>& flown() const { return flown_; }

  // The player on scripted keys (kit_release_keys.h) from now on: the
  // flight program's keyboard, timer and input routines real, the image's
  // input data planted, paced frames; the keys, keyed to the clock, are
  // set as VRNH_KEYS, which the host reads at the chain's first pump (so
  // call this before the chain runs). The keys end the flight (Esc opens
  // the end prompt, whose End the mouse presses). The clock's first poll
  // is the one a probe (probe_first_poll) found in the same chain.
  void keys(const std::vector<FlightKey>& keys, const FlightClock& clock);
  // A probe: the flight stops (a fatal stop out of the chain) at the
  // flight loop's first poll, keeping the host's tick count there.
  void probe_first_poll() { probe_ = true; }
  uint64_t first_poll_tick() const { return first_poll_tick_; }
  // The host's tick count at each input poll of the flight loop, and the
  // VRNH_KEYS text set.
  const std::vector<uint64_t>& frame_ticks() const { return frame_ticks_; }
  const std::string& keys_text() const { return keys_text_; }

  // The start's work (public for the program's main routine).
  int main(int argc, uint16_t argv);

  ReleaseChainFlight(const ReleaseChainFlight&) = delete;
  ReleaseChainFlight& operator=(const ReleaseChainFlight&) = delete;

 private:
  ReleaseGame& game_;
  ReleaseMissionSpec setup_;
  std::string handoff_;
  std::unique_ptr<layout_table> layout_;
  program_desc rows_[PROG_COUNT];
  const program_desc* saved_;
  std::vector<ReleaseChainFlown> flown_;
  void keyed_polls(ReleaseMission& m, ReleaseChainFlown& out, bool draw);
  bool keyed_ = false, probe_ = false;
  uint64_t first_poll_tick_ = 0;
  std::vector<uint64_t> frame_ticks_;
  std::string keys_text_;
};

}  // namespace kit
