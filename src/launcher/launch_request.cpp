/*
 * Turns the launcher's settings into what a process start needs: arguments, working folder,
 * environment and a check that the program can be run. LaunchGame calls ProgramProblem first and
 * uses the other three only when it returns an empty string.
 */
#include "launcher/launch_request.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::vector<std::string> LaunchRequest::Arguments() const {
  std::vector<std::string> a = {program,    "--game-dir", gameFolder, "--scale", std::to_string(scale),
                                "--aspect", aspect43 ? "4:3" : "1:1", "--frame-ticks", std::to_string(frameTicks)};
  if (fullscreen) a.push_back("--fullscreen");
  if (dots.smooth) {
    // In the order of the game's options, which is not the page's order.
    const int values[DOTS_OPTION_COUNT] = {
        dots.range,      dots.altitude, dots.size, dots.fullSizeFrom,  dots.nearSize, dots.scatter,
        dots.farDensity, dots.fade,     dots.speckle, dots.farBrightness, dots.edgeSize, dots.maxCoverage};
    // Values and option names are paired by index alone, so a change of order in
    // ground_dot_options needs the same change in values.
    for (int i = 0; i < DOTS_OPTION_COUNT; ++i) {
      a.push_back(ground_dot_options[i].option);
      a.push_back(std::to_string(values[i]));
    }
  } else {
    a.push_back("--no-dots-enh");
  }
  // 100 adds no option; 150 would add "--plane-size" and "150" as two arguments.
  if (sizes.aircraftSize != 100) {
    a.push_back("--plane-size");
    a.push_back(std::to_string(sizes.aircraftSize));
  }
  if (sizes.hitBoxSize != 100) {
    a.push_back("--hitbox-size");
    a.push_back(std::to_string(sizes.hitBoxSize));
  }
  if (!keysText.empty()) {
    a.push_back("--keys");
    a.push_back(keysText);
  }
  return a;
}

std::string LaunchRequest::WorkingFolder() const { return fs::path(program).parent_path().string(); }

std::optional<EnvMap> LaunchRequest::Environment(const EnvMap& current) const {
  if (sound) return std::nullopt;
  EnvMap env = current;
  env["SDL_AUDIO_DRIVER"] = "dummy";
  return env;
}

std::string LaunchRequest::ProgramProblem() const {
  std::error_code ec;
  // With ec passed, a failing file check returns false instead of throwing.
  if (program.empty() || !fs::is_regular_file(program, ec)) return "The game's program isn't there:\n\n" + program;
  // Starting a file that is not executable would still give a process that
  // fails at once, unseen; say why here instead.
  if (::access(program.c_str(), X_OK) != 0) {
    // Kept at once, since building the message may call functions that change errno.
    const int err = errno;
    return "Couldn't start " + fs::path(program).filename().string() + ".\n\n" + std::strerror(err);
  }
  return "";
}
