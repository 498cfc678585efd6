// What Play starts: the game program, its argument vector, working folder
// and environment, built from the launcher's settings for one click.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/settings_model.h"

using EnvMap = std::map<std::string, std::string>;

struct LaunchRequest {
  std::string program;     // absolute path of the game program
  std::string gameFolder;  // absolute path of the game folder
  int frameTicks = 16;
  int scale = 3;
  bool aspect43 = true;
  bool fullscreen = false;
  bool sound = true;
  std::string keysText;  // --keys value; empty when every key is the default
  GroundDotSettings dots;
  AircraftSizes sizes;

  // program, then the options in their fixed order.
  std::vector<std::string> Arguments() const;
  // The program's folder: the game runs in its own folder.
  std::string WorkingFolder() const;
  // Nothing when the game inherits the launcher's environment unchanged
  // (sound on); with sound off, current with SDL_AUDIO_DRIVER=dummy.
  std::optional<EnvMap> Environment(const EnvMap& current) const;
  // "" when program is an executable file, else the error text to show.
  std::string ProgramProblem() const;
  // Starts the game without waiting for it; false with error set when it
  // could not be started.
  bool LaunchGame(std::string& error) const;
};
