// The shell's own animations after a flight on the synthetic release with
// the shell's volume (kit_release_real.h): the award ceremony's file, its
// medal and promotion scripts and the medal's second animation, whose
// frame calls the shell's medal hook to draw the awarded medal from the
// medal set and size table, all written for the volume; the screens'
// kits' fonts given back before the shell's own start-up loads its fonts
// (the slots are few); and the shell's data kept across the shell's starts
// of one chain, so that the volume written at the start after the flight
// still holds what only the first start's kits wrote, as one release's
// volume does.
//
// Usage, in on_shell_start after the screens' kits:
//   kit::release_awards_write(rig);        // where the ceremonies play
//   kit::release_to_volume(g.dir(), "TTM");  // the events' scripts too
//   files.keep(g.dir());
//   kit::release_fonts_give_back();
//   rr.shell_start(rig, look);              // last
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

// A ceremony script: frame 0 fills `outer` with `fill`, frame 1 adds
// `inner` in `mark`, frame 2 only holds; each for RELEASE_AWARD_DELAY
// ticks. The rectangles lie inside the ceremony window above its text box.
struct ReleaseAward {
  const char* name;  // the script's base name (at most 9 bytes)
  uint8_t fill, mark;
  ShellRect outer, inner;
};
inline constexpr uint16_t RELEASE_AWARD_DELAY = 3;
inline constexpr ReleaseAward RELEASE_AWARD_MEDAL{"AWMEDAL", 0x44, 0x4C, {70, 30, 180, 92}, {140, 40, 90, 40}};
inline constexpr ReleaseAward RELEASE_AWARD_PROMOTED{"AWRANK", 0x51, 0x58, {70, 30, 180, 92}, {90, 50, 60, 50}};
// The medal set's frames (every medal the same size): the medal hook
// draws medal k centred on (106, 105).
inline constexpr int RELEASE_MEDAL_W = 24, RELEASE_MEDAL_H = 18, RELEASE_MEDALS = 20;

// The ceremony table's file for module 0 (every side plays the medal and
// promotion scripts to their end, the captured and wounded modes name no
// script), both scripts, the medal's second animation (one frame calling
// hook 0, one holding), the medal set and its size table, written into the
// volume-only folder; the names they are read by and hook 0 (the shell's
// medal hook) and the update lists the player flushes planted in the
// running shell.
void release_awards_write(ShellRig& rig);
// The page a ceremony's script leaves drawn over `under` (320 x 200).
std::vector<uint8_t> release_award_page(const ReleaseAward& a, std::vector<uint8_t> under);

// Moves every loose file of `folder` (relative to the game folder) into
// the volume-only folder, so that the shell's volume holds it.
void release_to_volume(const TempDir& dir, const std::string& folder);

// Gives back every font slot the screens' kits loaded their looks into.
void release_fonts_give_back();

// The shell's data files across the shell's starts of one chain.
class ReleaseShellFiles {
 public:
  // Before ReleaseReal::shell_start packs the volume: the files an earlier
  // start kept that no kit of this start wrote are written back loose,
  // and every loose file of the shell's data folders is kept.
  void keep(const TempDir& dir);

 private:
  std::map<std::string, std::string> kept_;  // path in the game folder -> bytes
};

}  // namespace kit
