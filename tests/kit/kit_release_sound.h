// The programs' own sound service on the synthetic release: the sound
// API's variables, the driver-name table, tag paths, modes and volume
// curve planted in a running program (the intro or the mission shell),
// and a sound file (driver image, patch bank, sound records) written by
// the kit's independent writers for a program's volume. The sound goes to
// the host's audio stream and its AdLib emulation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/layout.h"
#include "kit/kit_bytes.h"

namespace kit {

class SynthProgram;
class UseLayout;

// Planted into the running program p (id PROG_INTRO or PROG_LM): the pool
// and the curve given room of their own while this lives, the sound
// file's name at the program's place of it (`file_name`), and the call
// hook of the shell rig taken away so that the sound routines run.
class ReleaseSound {
 public:
  ReleaseSound(SynthProgram& p, int id, const std::string& file_name);
  ~ReleaseSound();
  ReleaseSound(const ReleaseSound&) = delete;
  ReleaseSound& operator=(const ReleaseSound&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// The sound file: the driver image and bank 3 of one patch, and under
// SNG:ALL: the records of `song_id` (a two-channel tune, priority 5,
// music) when song_id is not 0.
Bytes release_sound_file(uint16_t song_id);

}  // namespace kit
