// Start-up of the game program: the command line, the fixed start-up order
// and the chain of the three DOS programs.
#pragma once

#include <optional>
#include <string>

#include "enhanced/ground_dots.h"

struct game_options {
  game_options() {
    for (int i = 0; i < DOTS_OPTION_COUNT; ++i) dots[i] = ground_dot_options[i].def;
  }
  std::string game_dir = "Game";
  int scale = 3;
  bool fullscreen = false;
  bool aspect43 = true;
  int start = 1;
  std::string tails[3];  // command-tail texts of programs 1, 2, 3
  bool check = false;
  std::optional<std::string> kv_flat;  // none: no comparison file
  bool classic = false;
  int res_scale = 4, aa = 2;
  bool widescreen = false;
  int view_dist = 3;
  bool lod_enh = true, haze_enh = true, dots_enh = true;
  int dots[DOTS_OPTION_COUNT] = {};  // the --dots-* values, by ground_dot_index
  int plane_size = 100, hitbox_size = 100;
};

// Exit statuses of the game program.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_STARTUP = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_FATAL = 3;  // as host_fatal ends the process

// Parses the command line left to right. --frame-ticks, --dots-debug and
// --keys act at once. Returns -1 when the game may go on, else the exit
// status after the usage text (and the --keys message) went to stderr.
int cmdline_parse(int argc, char** argv, game_options* opts);
// A numeric argument: atoi's leading decimal digits (0 for text that is not
// a number), saturated to the int range where atoi leaves it undefined.
int cmdline_int(const char* s);
void print_usage(const char* argv0);

// Runs the chain from the first program while the exit code names one of
// the three programs; returns the last code.
using chain_runner_fn = int (*)(int id, const char* tail);
int chain_run(const game_options& opts, chain_runner_fn run);

// The enhanced view set up from the options, stage by stage, as the game
// starts it (with --classic it stays off).
void game_start_enhanced(const game_options& opts);
// The emulated machine as the game starts it once the release is checked,
// before the chain: memory, EMS, the enhanced view (game_start_enhanced),
// the video card (which hands the host its frame source at the enhanced
// view's size), the platform's devices, and the gate word and memory
// figure of a first start.
void game_start_machine(const game_options& opts);

// Installs the host's calls into the game beside the emulated devices' own:
// the enhanced view's key remapping, the key log's view of the running
// program and the PNG writer of snapshots.
void game_attach_host();

// The whole program: parse, self-test selection, check report or start-up
// and chain. Returns the process exit status.
int game_main(int argc, char** argv);
