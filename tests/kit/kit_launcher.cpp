#include "kit/kit_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kit {

namespace fs = std::filesystem;

EnvOverride::EnvOverride(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // Remembered apart from the text, so that a variable set to an empty value is restored as such
    // and not unset.
    had_ = true;
    old_ = old;
  }
  setenv_for_test(name, value);
}
EnvOverride::~EnvOverride() { setenv_for_test(name_.c_str(), had_ ? old_.c_str() : nullptr); }

void plant_sized_file(const TempDir& dir, const std::string& rel, long size) {
  // A negative size leaves the file out, which lets a caller omit one of the programs through its
  // entry in ReleaseSizes.
  if (size < 0) return;
  dir.write(rel, std::string(static_cast<size_t>(size), '\0'));
}

std::string plant_game_folder(const TempDir& dir, const std::string& sub, ReleaseSizes sizes, bool lower_case,
                              const std::vector<std::string>& skip) {
  const std::pair<std::string, long> files[] = {
      {"INTRO.EXE", sizes.intro}, {"LM.EXE", sizes.lm},       {"KV.EXE", sizes.kv},  {"COMMON1.KSV", 16},
      {"SHELL1.KSV", 16},         {"SIM1.KSV", 16},           {"SIM2.KSV", 16},
  };
  fs::create_directories(dir.path() / sub);
  for (const auto& [name, size] : files) {
    bool skipped = false;
    // Compared with the upper-case names of the table, before any lowering, so skip takes "LM.EXE"
    // even when lower_case is set.
    for (const std::string& s : skip) skipped = skipped || s == name;
    if (skipped) continue;
    std::string n = name;
    if (lower_case)
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    plant_sized_file(dir, sub + "/" + n, size);
  }
  return (dir.path() / sub).string();
}

int TableSettings::ReadInt(const char* group, const char* key, int def) const {
  auto it = values_.find(std::string(group) + "/" + key);
  if (it == values_.end()) return def;
  const char* s = it->second.c_str();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // The number must take up the whole text: "12" gives 12, while "12x" and an empty text give def.
  if (end == s || *end != '\0') return def;
  return static_cast<int>(v);
}

std::string TableSettings::ReadString(const char* group, const char* key, const std::string& def) const {
  auto it = values_.find(std::string(group) + "/" + key);
  return it == values_.end() ? def : it->second;
}

std::string plant_stand_in_game(const TempDir& dir, const std::string& rel) {
  const fs::path path = dir.path() / rel;
  // The path is pasted between single quotes in the script, so it must not contain a single quote
  // itself.
  const std::string p = path.string();
  // Written to temporary names first, so a reader never sees half a record.
  const std::string script =
      "#!/bin/sh\n"
      "out='" + p + "'\n"
      "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.args.tmp\"\n"
      "pwd -P > \"$out.cwd.tmp\"\n"
      "env -0 > \"$out.env.tmp\"\n"
      "mv \"$out.args.tmp\" \"$out.args\"; mv \"$out.env.tmp\" \"$out.env\"; mv \"$out.cwd.tmp\" \"$out.cwd\"\n";
  dir.write(rel, script);
  ::chmod(p.c_str(), 0755);
  return p;
}

namespace {

// A file that cannot be opened gives an empty string. Binary mode keeps the bytes as they are,
// including the zero bytes between the environment records.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

bool read_stand_in_run(const std::string& program, StandInRun* run, int timeout_ms, void (*pump)()) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The script moves .cwd into place last, so once it exists the other two records are complete.
  // The deadline is looked at only after a failed check, so records already present are found even
  // with a timeout of 0. On a timeout *run is left untouched.
  while (!fs::exists(program + ".cwd")) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run->args.clear();
  std::istringstream args(slurp(program + ".args"));
  std::getline(args, run->program);
  // The records hold one argument per line, so an argument containing a newline would come back as
  // two.
  for (std::string line; std::getline(args, line);) run->args.push_back(line);
  run->cwd = slurp(program + ".cwd");
  while (!run->cwd.empty() && run->cwd.back() == '\n') run->cwd.pop_back();
  run->env.clear();
  const std::string env = slurp(program + ".env");
  for (size_t at = 0; at < env.size();) {
    size_t end = env.find('\0', at);
    // A last record without its closing zero byte still counts, and the step past end then
    // finishes the loop.
    if (end == std::string::npos) end = env.size();
    std::string item = env.substr(at, end - at);
    size_t eq = item.find('=');
    // Split at the first '=', so "A=b=c" gives A the value "b=c".
    if (eq != std::string::npos) run->env[item.substr(0, eq)] = item.substr(eq + 1);
    at = end + 1;
  }
  return true;
}

std::map<std::string, std::string> process_environment() {
  std::map<std::string, std::string> env;
  // The array ends with a null pointer.
  for (char** e = environ; *e; ++e) {
    std::string item(*e);
    size_t eq = item.find('=');
    if (eq != std::string::npos) env[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return env;
}

}  // namespace kit
