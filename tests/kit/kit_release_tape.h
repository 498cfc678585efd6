// The tape leg of the synthetic release: the shell's main menu, real and
// attached to every shell start, leaves for the flight program by its
// button 5 (focused with Tab, pressed with Enter); the shell's real
// hand-off writer writes the record under the name the flight program
// reads. Keys the release's own key list lacks (Tab) go in through the
// host at a counted pump here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_release_game.h"

namespace kit {

// The shell side of the leg, while the object lives: at every start of
// the shell (from the release's shell-start hook) the shell rig and the
// main menu kit attached to the running shell, the hand-off file's name
// (KVK_SIM_IN) planted; the real main menu and the real hand-off writer
// in the shell's services (the other services stay the release's fakes).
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
  // Runs inside the shell's program after the leg's plantings.
  std::function<void()> on_start;

  // Presses: from pump `at` on, Tab n times (down and up two pumps apart,
  // each four pumps after the last), then Enter; the pump after Enter's
  // release.
  unsigned press_button_by_tabs(unsigned at, int tabs);
  // Alt+Q, then Y (the quit question answered yes) from pump `at`; the
  // pump of Y.
  unsigned quit_at(unsigned at);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<uint16_t> gates_;
  std::vector<uint8_t> handoff_;
};

}  // namespace kit
