// The tape leg of the synthetic release. The shell side: the shell's main
// menu, real and attached to every shell start (keyboard navigation on,
// as the image's switch), leaves for the flight program by its button 5
// (focused with Tab, pressed with Enter); the shell's real hand-off writer
// and reader use the name the flight program reads. The flight side: a
// film made beforehand by the recorder kits, and the flight program's
// real set-up, top level, tape list, tape check and player around the
// recorder kits' fake world. Keys the release's own key list lacks (Tab)
// go in through the host at a counted pump here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_mains_kv.h"
#include "kit/kit_release_game.h"
#include "kit/kit_seam.h"
#include "kit/kit_vcr_trace.h"

namespace kit {

// The intro's part of a release run: the release's intro data (no mouse)
// and Esc pressed at pump 4 to skip it.
void plant_release_intro(ReleaseGame& g);

// The shell side of the leg, while the object lives: at every start of
// the shell (from the release's shell-start hook) the shell rig and the
// main menu kit attached to the running shell, the hand-off file's name
// (KVK_SIM_IN) planted for its writer and its reader; the real main menu,
// the real hand-off writer and the real return from a flight (sim_end) in
// the shell's services (the other services stay the release's fakes).
// It wraps the release's at_pump and takes its on_shell_start: set the
// former before making it, and use on_start for the latter.
class ReleaseMenuShell {
 public:
  explicit ReleaseMenuShell(ReleaseGame& g);
  ~ReleaseMenuShell();
  ReleaseMenuShell(const ReleaseMenuShell&) = delete;
  ReleaseMenuShell& operator=(const ReleaseMenuShell&) = delete;

  // The gate word each shell start found.
  const std::vector<uint16_t>& start_gates() const { return gates_; }
  // The hand-off record as the shell's writer left it in memory (13
  // bytes), at its last flight hand-over; empty before one.
  const std::vector<uint8_t>& handoff() const { return handoff_; }
  // The hand-off record as the return from the flight read it back (13
  // bytes); empty before one.
  const std::vector<uint8_t>& handoff_read() const { return handoff_read_; }
  // The sound calls the last start's rig recorded ("play 1002" ...).
  std::vector<std::string> sounds() const;
  // Runs inside the shell's program after the leg's plantings.
  std::function<void()> on_start;

  // Presses: from pump `at` on, Tab n times (down and up two pumps apart,
  // each four pumps after the last), then Enter; the pump after Enter's
  // release.
  unsigned press_button_by_tabs(unsigned at, int tabs);
  // Alt+Q, then Y (the quit question answered yes) from pump `at`; the
  // pump of Y.
  unsigned quit_at(unsigned at);
  // The same `after` pumps after the shell's start on a return from a
  // flight.
  void quit_on_return(unsigned after) { quit_after_return_ = after; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<uint16_t> gates_;
  std::vector<uint8_t> handoff_, handoff_read_;
  unsigned quit_after_return_ = 0;
};

// ---- The flight program's tape player ----------------------------------------------

// A film made beforehand by the recorder kits (kit_vcr_harness.h: the fake
// world of `world_seed` flown by the real flight loop on the recorder
// kits' seeded input script of `frames` frames, recorded by the real
// codec), on a machine of its own: make it before the release game. Its
// mission script is a header section the flight program's scan accepts.
struct ReleaseFilm {
  std::string bytes;                 // the tape file
  std::vector<TraceLine> recorded;   // the recording's "R" lines
};
ReleaseFilm release_film(uint32_t world_seed, uint32_t input_seed, int frames);
inline constexpr const char* RELEASE_FILM_FILE = "FILM.TAP";

// The flight program's side of the leg while the object lives: a seam
// recorder in the outside routines' place, in which the flight program's
// set-up, top level and shut-down, the tape list and the tape check, the
// session's tape loading, the codec and the player's modes run for real;
// the world is the recorder kits' fake world (kit_vcr_world.h) of the
// film's seed, and drawing, sound and the mission's data stay recorded
// stand-ins; the graphics driver starts for real on the flight program's
// graphics start (the control record it would read is not loaded: VGA).
// From the release's flight hook (before kv_main) it plants the flight
// program's image facts these read (the tape tables, list and codec
// texts, the session's action table with launch mode 2 picking a tape, the
// player panel's item lists, event queue, clock template and its dialog:
// the frame and the play and eject buttons on the panel's click routine).
// The pilot clicks through the flight program's scripted pointer
// (VRNH_MOUSE), timed from the moment the player opens: play soon after,
// eject once the unpaced play has ended; the panel's own poll and hit test
// queue the events (VRNH_VCR_EVDBG prints them). The pick dialog's poll
// answers OK with the first listed tape in its field (the list's own
// choice), then cancel. The replay writes its trace (VRNH_VCR_LOG) into a
// log file read back by played().
class ReleaseTapePlayer {
 public:
  explicit ReleaseTapePlayer(uint32_t world_seed = 1);
  ~ReleaseTapePlayer();
  ReleaseTapePlayer(const ReleaseTapePlayer&) = delete;
  ReleaseTapePlayer& operator=(const ReleaseTapePlayer&) = delete;

  // The flight program's set-up for the release game; then the release
  // game itself (its folder takes the tape tables' files, its flight
  // layout the graphics driver's variables, placed as the kit's drivers
  // place them).
  KvMainSpec flight();
  void attach(ReleaseGame& g) { game_ = &g; }
  SeamRecorder& rec() { return rec_; }
  // The replay's "P" lines (after the run; the trace file is closed).
  std::vector<TraceLine> played();
  // Frames the player played, the player's modes in the order entered.
  uint32_t frames_played() const { return frames_played_; }
  const std::vector<int16_t>& modes() const { return modes_; }
  // The session's launch mode (vcr_session_mode) when the tape list opened,
  // -1 when it never did.
  int launch_mode() const { return launch_mode_; }
  // The names tape_check was given (the picks the session tried to load).
  const std::vector<std::string>& picked() const { return picked_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SeamRecorder rec_;
  ReleaseGame* game_ = nullptr;
  uint32_t frames_played_ = 0;
  std::vector<int16_t> modes_;
  std::vector<std::string> picked_;
  int launch_mode_ = -1;
};

}  // namespace kit
