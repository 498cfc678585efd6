// Start-up of the game program: the command line, the fixed start-up order
// and the chain of the three DOS programs. The one place that sees every
// subsystem.
#include "startup.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ems.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/release.h"
#include "dos/error_exits.h"
#include "dos/platform.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "gfx/png_write.h"
#include "sound/snd_test.h"

namespace {

// This is the room for the message that prog_check_all writes and check_report prints to stderr
// when the check fails.
constexpr size_t CHECK_MSG_SIZE = 1024;

// Options that take one value: where the value goes.
struct int_option {
  const char* name;
  int game_options::*field;
};
// cmdline_parse converts the value of these options with cmdline_int, so text that is not a number
// stores 0 rather than giving the usage error.
constexpr int_option INT_OPTIONS[] = {
    {"--scale", &game_options::scale},
    {"--res-scale", &game_options::res_scale},
    {"--aa", &game_options::aa},
    {"--view-dist", &game_options::view_dist},
    {"--plane-size", &game_options::plane_size},
    {"--hitbox-size", &game_options::hitbox_size},
};

// The value is stored as it stands when the switch is seen. The --no- switches carry false because
// their fields start out true in game_options.
struct switch_option {
  const char* name;
  bool game_options::*field;
  bool value;
};
constexpr switch_option SWITCH_OPTIONS[] = {
    {"--fullscreen", &game_options::fullscreen, true},
    {"--classic", &game_options::classic, true},
    {"--widescreen", &game_options::widescreen, true},
    {"--no-lod-enh", &game_options::lod_enh, false},
    {"--no-haze-enh", &game_options::haze_enh, false},
    {"--no-dots-enh", &game_options::dots_enh, false},
};

int usage_error(const char* argv0) {
  print_usage(argv0);
  return EXIT_USAGE;
}

// Opens just the host's file side, so the check runs without host_init and without starting the
// emulated machine. Success goes to stdout and a failed check to stderr; the exit status tells
// them apart for a calling script.
int check_report(const game_options& o) {
  if (!host_init_files(o.game_dir.c_str())) return EXIT_STARTUP;
  char msg[CHECK_MSG_SIZE] = "";
  bool ok = prog_check_all(o.kv_flat ? o.kv_flat->c_str() : nullptr, msg, sizeof msg);
  if (ok)
    std::printf("load segment %04X, frame pacing %d ticks\n", SEG_LOAD, host_frame_ticks());
  else
    std::fprintf(stderr, "%s\n", msg);
  std::fflush(stdout);
  host_shutdown();
  return ok ? EXIT_OK : EXIT_STARTUP;
}

// host_key_map hands the host's array straight to enh_key_map, so both sides must agree on its
// length.
static_assert(HOST_KEY_MAP_MAX == ENH_KEY_MAP_MAX);

// The modifier states are passed on before the key itself is mapped, so that enh_key_map works
// with the modifiers of this same event.
int host_key_map(int code, bool down, int shift, int ctrl, int alt, uint16_t out[HOST_KEY_MAP_MAX]) {
  enh_keys_held(shift, ctrl, alt);
  return enh_key_map(code, down ? 1 : 0, out);
}

void host_key_log(int* prog_id, int* wire) {
  *prog_id = prog_current_id();
  *wire = enh_wire;
}

}  // namespace

void print_usage(const char* argv0) {
  std::fprintf(stderr,
               "usage: %s [--game-dir DIR] [--scale N] [--fullscreen] [--aspect 4:3|1:1] [--frame-ticks N]\n"
               "          [--start 1|2|3] [--intro-args S] [--lm-args S] [--kv-args S] [--check [KV_FLAT]]\n"
               "          [--classic] [--res-scale N] [--aa N] [--widescreen] [--view-dist N]\n"
               "          [--no-lod-enh] [--no-haze-enh] [--no-dots-enh] [--dots-range N] [--dots-alt N]\n"
               "          [--dots-size N] [--dots-full N] [--dots-near N] [--dots-scatter N]\n"
               "          [--dots-far N] [--dots-fade N] [--dots-speckle N] [--dots-far-bright N]\n"
               "          [--dots-edge N] [--dots-cover N] [--dots-debug] [--plane-size N] [--hitbox-size N]\n"
               "          [--keys NAME=CODE,...]\n",
               argv0);
}

// Switches are tried first, then --check with its optional value, then the options that need one.
// The next argument is taken as the value even when it begins with a dash; --check alone looks at
// that.
int cmdline_parse(int argc, char** argv, game_options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto is = [a](const char* name) { return std::strcmp(a, name) == 0; };

    bool matched = false;
    for (const auto& s : SWITCH_OPTIONS) {
      if (is(s.name)) {
        o->*s.field = s.value;
        matched = true;
      }
    }
    // A switch must leave here, before the test for a missing value, or it would be refused as the
    // last argument.
    if (matched) continue;
    if (is("--dots-debug")) {
      enh_wire = 2;
      continue;
    }
    if (is("--check")) {
      o->check = true;
      // The value is optional: "--check FILE" uses up two arguments, while in "--check --classic"
      // the second is left for the next round.
      if (value && value[0] != '-') {
        o->kv_flat = value;
        ++i;
      }
      continue;
    }
    // Every other option takes a value; without one it is not recognised.
    if (!value) return usage_error(argv[0]);
    for (const auto& n : INT_OPTIONS) {
      if (is(n.name)) {
        o->*n.field = cmdline_int(value);
        matched = true;
      }
    }
    // A match in either table leaves the chain of names below untouched except for its last
    // branch, where matched keeps the option from being refused as unknown.
    for (int d = 0; d < DOTS_OPTION_COUNT; ++d) {
      if (is(ground_dot_options[d].option)) {
        o->dots[d] = cmdline_int(value);
        matched = true;
      }
    }
    if (is("--game-dir")) {
      o->game_dir = value;
    } else if (is("--aspect")) {
      if (std::strcmp(value, "4:3") == 0)
        o->aspect43 = true;
      else if (std::strcmp(value, "1:1") == 0)
        o->aspect43 = false;
      else
        return usage_error(argv[0]);
    } else if (is("--frame-ticks")) {
      host_set_frame_ticks(cmdline_int(value));
    } else if (is("--start")) {
      int start = cmdline_int(value);
      // chain_run uses the start number less one as an index into tails, so a number outside the
      // three programs must be refused here.
      if (start < PROG_INTRO || start > PROG_KV) return usage_error(argv[0]);
      o->start = start;
    } else if (is("--intro-args")) {
      o->tails[0] = value;
    } else if (is("--lm-args")) {
      o->tails[1] = value;
    } else if (is("--kv-args")) {
      o->tails[2] = value;
    } else if (is("--keys")) {
      if (!enh_keys_parse(value)) {
        std::fprintf(stderr, "bad --keys list: %s\n", value);
        return usage_error(argv[0]);
      }
    } else if (!matched) {
      return usage_error(argv[0]);
    }
    // Steps over the value, which each option that reaches this line has used.
    ++i;
  }
  // No exit status is negative, so game_main can tell "go on" from EXIT_OK, which is 0.
  return -1;
}

int cmdline_int(const char* s) {
  // strtol takes what atoi takes; only its range is wider.
  const long v = std::strtol(s, nullptr, 10);
  // These two tests matter where long is wider than int: 3000000000 becomes 2147483647. Where both
  // are 32 bits wide, strtol has already saturated.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Each program's exit code names its successor. If program 1 returns 3, program 3 runs next with
// tails[2]; a code of 0 ends the chain. A program run again gets the same tail again.
int chain_run(const game_options& o, chain_runner_fn run) {
  int id = o.start;
  int code;
  for (;;) {
    code = run(id, o.tails[id - 1].c_str());
    if (code < PROG_INTRO || code > PROG_KV) break;
    id = code;
  }
  return code;
}

void game_start_enhanced(const game_options& o) {
  enh_init(!o.classic, o.res_scale, o.aa, o.widescreen);
  enh_init_stage2(o.view_dist, o.lod_enh, o.haze_enh);
  const int* d = o.dots;
  enh_init_dots(o.dots_enh, d[DOTS_RANGE], d[DOTS_ALT], d[DOTS_SIZE], d[DOTS_FULL], d[DOTS_NEAR], d[DOTS_SCATTER],
                d[DOTS_FAR], d[DOTS_FADE], d[DOTS_SPECKLE], d[DOTS_FAR_BRIGHT], d[DOTS_EDGE], d[DOTS_COVER]);
  enh_init_planes(o.plane_size, o.hitbox_size);
}

void game_start_machine(const game_options& o) {
  mem_init_machine();
  ems_init();
  game_start_enhanced(o);
  vga_init();
  platform_init();
  // One 32-bit write fills two neighbouring words: the gate in the low half and the memory figure
  // in the high half.
  lin_wr32(MM_GATE, uint32_t{GATE_FIRST_START} | uint32_t{MEM_FIGURE} << 16);
}

void game_attach_host() {
  host_set_key_map_handler(host_key_map);
  host_set_key_log_handler(host_key_log);
  host_set_png_writer(png_write_rgb);
}

// Parsing comes first, so a bad command line ends the run even when the self-test is selected. The
// self-test in turn wins over --check, and both return before host_init.
int game_main(int argc, char** argv) {
  game_options o;
  if (int status = cmdline_parse(argc, argv, &o); status >= 0) return status;
  if (const char* t = std::getenv("VRNH_TEST"); t && std::strcmp(t, "dro") == 0) return snd_test_dro();
  if (o.check) return check_report(o);

  // The handlers are installed before host_init, so they are in place by the time the host runs.
  game_attach_host();
  if (!host_init(o.game_dir.c_str(), o.scale, o.fullscreen, o.aspect43)) return EXIT_STARTUP;
  prog_check_release();
  game_start_machine(o);

  int code = chain_run(o, prog_run);
  host_tracef("[gcd] quit (exit code %d)\n", code);
  host_shutdown();
  // A chain that ended in an assertion report, a fatal error or a full
  // disk is a failure, not a normal end of the game.
  return error_exit_taken() ? EXIT_FATAL : EXIT_OK;
}
