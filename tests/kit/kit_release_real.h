// The synthetic release with the programs' own routines in place of the
// kit's fakes, for any leg of the whole-game run: the shell's start-up
// (screen table, fonts, parts, screen layer, preferences, plate buffer,
// once-only set-up, realism presets, data load and save), the graphics
// driver, animation player and text-mode return of the intro and the
// shell, and their sound service on the host's chip (as each sound start
// returns, the timer slot it registered at the release's address is
// registered at the running program's layout's address too: the system's
// own routine, timer_slot_register_here, kit_snd_prog.h). What they read is
// written by the kit's independent writers into the volumes of the game
// folder: the intro's (its scripts and palette, the sound file and the
// intro's resource) before the chain runs, the shell's (the start-up's
// files and whatever the screens' kits wrote loose into the folders of
// release_shell_data_folders) when the shell starts. The shell's own
// animations (credits, ceremonies) need the engine's room in the running
// shell as ShellTtm gives it; the screens' kits that play them build it.
//
// Usage:
//   const kit::ReleaseRealTables real = kit::release_real_tables();  // first
//   kit::ReleaseGame g;
//   kit::ReleaseReal rr(g, real);
//   g.on_shell_start = [&] {
//     rig = ...; menu = ...;             // the screens' kits
//     rr.shell_start(*rig, menu->look);  // last
//   };
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/main_devices.h"
#include "dos/platform.h"
#include "dos/shell_services.h"
#include "kit/kit_bytes.h"

namespace kit {

class ReleaseGame;
class ReleaseIntro;
class ReleaseSound;
class ShellRig;
class ShellLook;

// The tables the product installs. Call it while no fake is installed
// (before a ReleaseGame is made).
struct ReleaseRealTables {
  shell_services shell;
  main_devices devs;
  platform_devices platform;
};
ReleaseRealTables release_real_tables();

struct ReleaseRealSpec {
  bool start_up = true;  // the shell's start-up routines
  bool player = true;    // graphics driver, animation player, text-mode return
  bool sound = true;     // the sound service (needs player: its files are in the intro's volume)
};

// The sound file's name, the intro's resource's and the shell's (its
// start-up tune).
inline constexpr char RELEASE_SOUND_FILE[] = "KSND.CHK";

class ReleaseReal {
 public:
  // Puts the real routines in place of g's fakes (they come back with g's)
  // and writes the intro's volume; sets g.on_intro_start.
  ReleaseReal(ReleaseGame& g, const ReleaseRealTables& real, const ReleaseRealSpec& setup = {});
  ~ReleaseReal();
  // From the test's on_shell_start, after the screens' kits: the start-up's
  // file names and the look's fonts and parts, the default realism file,
  // screen 10's palette (the menu kit's) and the sound's names and tune
  // written, every loose file of the shell's data folders packed into the
  // shell's volume, and the cells the loaders fill cleared.
  void shell_start(ShellRig& rig, const ShellLook& look);
  // The default realism block written at shell_start (16 bytes).
  static std::string realism();
  // The files packed into the shell's volume.
  const std::vector<std::string>& packed() const { return packed_; }

  ReleaseReal(const ReleaseReal&) = delete;
  ReleaseReal& operator=(const ReleaseReal&) = delete;

 private:
  ReleaseGame& g_;
  ReleaseRealSpec setup_;
  std::unique_ptr<ReleaseIntro> intro_;
  std::unique_ptr<ReleaseSound> intro_sound_, shell_sound_;
  std::vector<std::string> packed_;
};

}  // namespace kit
