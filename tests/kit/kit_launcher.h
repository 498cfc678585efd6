// Test kit for the launcher: planted game folders with files of chosen
// sizes, a table of settings standing in for the settings file, and a
// stand-in game program that records how it was started.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_release.h"
#include "launcher/settings_model.h"

namespace kit {

// Sets an environment variable (null unsets it) until the end of the scope.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value);
  ~EnvOverride();
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Writes a file of size zero bytes (size < 0: nothing) at dir/rel.
void plant_sized_file(const TempDir& dir, const std::string& rel, long size);
// A game folder dir/sub with the three programs of the given sizes and the
// four data volumes; lower_case writes every name in lower case. Names in
// skip are not written. Returns the folder's path.
std::string plant_game_folder(const TempDir& dir, const std::string& sub, ReleaseSizes sizes,
                              bool lower_case = false, const std::vector<std::string>& skip = {});

// Settings read from a table {group/key -> text}; values follow the settings
// file's rules (an integer that does not read as one gives the default).
class TableSettings : public SettingsReader {
 public:
  TableSettings(std::initializer_list<std::pair<const std::string, std::string>> values = {}) : values_(values) {}
  int ReadInt(const char* group, const char* key, int def) const override;
  std::string ReadString(const char* group, const char* key, const std::string& def) const override;

 private:
  std::map<std::string, std::string> values_;
};

// An executable shell script at dir/rel that writes its arguments, working
// folder and environment next to itself (rel + ".args", ".cwd", ".env");
// the first line of ".args" is the path it was started by.
std::string plant_stand_in_game(const TempDir& dir, const std::string& rel);
struct StandInRun {
  std::string program;            // the program's path as it was started
  std::vector<std::string> args;  // without the program itself
  std::string cwd;
  std::map<std::string, std::string> env;
};
// Waits up to timeout_ms for the stand-in's records; false if none came.
// pump is called while waiting (the toolkit's event loop in window tests).
bool read_stand_in_run(const std::string& program, StandInRun* run, int timeout_ms, void (*pump)() = nullptr);

// The whole environment of this process.
std::map<std::string, std::string> process_environment();

}  // namespace kit
