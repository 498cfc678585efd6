// The flight program's main routine: from the install folder and the
// options through the checks of EMS, memory and the gate word to the
// flight and the exit back to the mission shell.
#include "dos/kv_main.h"

#include <string>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/ems_lib.h"
#include "dos/dos_path.h"
#include "dos/file_load.h"
#include "dos/file_replace.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_memory.h"
#include "dos/kv_shell_services.h"
#include "dos/mains.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"

namespace {

std::string ds_text(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 0x100; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

uint16_t arg_at(uint16_t argv, int i) { return ds_rd16(static_cast<uint16_t>(argv + 2 * i)); }
uint8_t char_at(uint16_t s, uint16_t i) { return ds_rd8(static_cast<uint16_t>(s + i)); }
bool is_option(uint16_t arg) { return char_at(arg, 0) == '-' || char_at(arg, 0) == '/'; }

// Step 1: the install folder from the last "-n", with one closing
// backslash.
void take_install_folder(int argc, uint16_t argv) {
  const uint16_t prefix = layout_var(G_data_prefix);
  ds_wr8(prefix, 0);
  ds_wr16(KV_START_CLEARED, 0);
  for (int i = 1; i < argc; ++i) {
    const uint16_t arg = arg_at(argv, i);
    if (char_at(arg, 0) != '-' || char_at(arg, 1) != 'n') continue;
    rtl_strcpy(prefix, static_cast<uint16_t>(arg + 2));
    uint16_t len = rtl_strlen(prefix);
    if (len == 0 || char_at(prefix, static_cast<uint16_t>(len - 1)) != '\\') rtl_strcat(prefix, KV_BACKSLASH_TEXT);
    len = rtl_strlen(prefix);
    if (len >= 2 && char_at(prefix, static_cast<uint16_t>(len - 2)) == '\\' &&
        char_at(prefix, static_cast<uint16_t>(len - 1)) == '\\')
      ds_wr8(static_cast<uint16_t>(prefix + len - 1), 0);
  }
}

// Step 5: EMS must be there with enough free pages; the budget mode and the
// pages left after its reserve.
void check_ems() {
  if (!lib_ems_detect()) kv_main_assert(KV_LINE_NO_EMS, KV_EMS_TEXT);
  prog_atexit(lib_ems_free_all);
  const uint16_t pages = lib_ems_free_pages();
  ds_wr16(KV_EMS_PAGES, pages);
  if (pages < KV_EMS_MIN_PAGES) kv_main_assert(KV_LINE_EMS_SHORT, KV_EMS_TEXT);
  const bool big = pages >= KV_EMS_BIG_PAGES;
  ds_wr8(KV_EMS_MODE, big ? KV_EMS_MODE_BIG : KV_EMS_MODE_SMALL);
  ds_wr16(KV_EMS_PAGES, static_cast<uint16_t>(pages - (big ? KV_EMS_RESERVE_BIG : KV_EMS_RESERVE_SMALL)));
}

[[noreturn]] void copy_failed(uint16_t to, uint16_t from, const char* what) {
  host_fatal(FILE_MSG_NOT_COPIED, "kv_main", dos_path_copy(to).c_str(), dos_path_copy(from).c_str(), what);
}

// "-S"/"-x" outside debug mode: an existing file replaces the mission
// script, through a temporary that takes its place only once the whole
// source is copied. The DOS program copied in place byte by byte with
// nothing checked and took a read that failed for the end of the source,
// so a full disk or a failing read left a cut script that the flight flew:
// here either stops the flight, the old script kept. A source that is the
// temporary itself (its name in any spelling, a path or a link to it) would
// be emptied as the temporary opens and then put over the script: that
// stops before anything is opened for writing, both files as they were. The
// temporary is made only beside the script: a source found elsewhere (the
// folder named after its extension) is never written.
void copy_script(uint16_t from) {
  const uint16_t in = my_fopen(from, KV_READ_MODE);
  if (in == 0) return;
  const uint16_t to = ds_rd16(KV_SCRIPT_NAME);
  if (file_replace_temp_is(to, in)) {
    my_fclose(in);
    copy_failed(to, from, FILE_CAUSE_OWN_TEMP);
  }
  file_replace_out out;
  if (!file_replace_open(to, KV_SCRIPT_WRITE_MODE, &out)) {
    my_fclose(in);
    kv_main_assert(KV_LINE_SCRIPT_COPY, 0);
  }
  StackMark mark;
  const uint16_t piece = stk_alloc(KV_COPY_PIECE_BYTES);
  uint16_t n = 0;
  int16_t c = 0;
  while ((c = my_fgetc(in)) != RTL_EOF) {
    ds_wr8(static_cast<uint16_t>(piece + n++), static_cast<uint8_t>(c));
    if (n == KV_COPY_PIECE_BYTES) {
      file_replace_put(&out, piece, n);
      n = 0;
    }
  }
  if (n != 0) file_replace_put(&out, piece, n);
  // getc gives EOF for the end and for a read that failed alike; only the
  // end sets the end-of-file state.
  const bool read_whole = my_feof(in) != 0;
  my_fclose(in);
  const char* what = FILE_CAUSE_READ;
  if (!read_whole)
    file_replace_drop(&out);
  else if (file_replace_commit(&out, &what) == file_replace_result::done)
    return;
  copy_failed(to, from, what);
}

// Step 8; returns whether the memory check is skipped.
bool take_options(int argc, uint16_t argv, bool debug, int16_t* launch) {
  bool skip_mem = false;
  for (int i = 1; i < argc; ++i) {
    const uint16_t arg = arg_at(argv, i);
    if (!is_option(arg)) continue;
    const auto rest = static_cast<uint16_t>(arg + 2);
    const uint8_t opt = char_at(arg, 1);
    if (opt == 'o') {
      skip_mem = true;
    } else if (opt == 'S' || opt == 'x') {
      if (!debug) {
        copy_script(rest);
        continue;
      }
      ds_wr16(KV_SCRIPT_NAME, rest);
      if (kv_file_exists(rest)) continue;
      const uint16_t report = stk_alloc(KV_SCRIPT_REPORT_BYTES);
      rtl_sprintf(report, KV_SCRIPT_MISSING_FORMAT, {rest});
      kv_main_assert(KV_LINE_SCRIPT_MISSING, report);
    } else if (!debug) {
      continue;
    } else if (opt == 'W') {
      ds_wr16(KV_OPT_W, static_cast<uint16_t>(rtl_atoi(rest)));
    } else if (opt == 'd') {
      *launch = LAUNCH_TAPE_DEMO;
    } else if (opt == 'w') {
      *launch = LAUNCH_TAPE;
    } else if (opt == 's') {
      if (char_at(rest, 0) != 0) {
        ds_wr16(KV_OPT_SOLO, 0);
        ds_wr16(KV_OPT_SOLO_NUMBER, static_cast<uint16_t>(rtl_atoi(rest)));
      } else {
        ds_wr16(KV_OPT_SOLO, 1);
      }
    } else if (opt == 't') {
      ds_wr16(KV_TIME_LIMIT, static_cast<uint16_t>(rtl_atoi(rest)));
      ds_wr16(KV_TIME_LIMIT_ON, 1);
      ds_wr16(KV_TIME_LIMIT_ON2, 1);
    }
  }
  return skip_mem;
}

}  // namespace

void kv_main_assert(uint16_t line, uint16_t text) {
  host_fatal("kv_main: assertion at line %u: %s (the module name is not ported)", line,
             text != 0 ? ds_text(text).c_str() : "");
}

uint16_t is_debug() { return ds_rd16(KV_DEBUG); }

void heap_hook() {}

int kv_main(int argc, uint16_t argv) {
  const uint16_t sp = dg_sp;
  take_install_folder(argc, argv);
  if (argc > 1 && rtl_strcmp(arg_at(argv, 1), KV_DEBUG_WORD) == 0) ds_wr16(KV_DEBUG, 1);
  const bool debug = is_debug() != 0;

  if (debug) {
    for (int i = 1; i < argc; ++i) {
      const uint16_t arg = arg_at(argv, i);
      if (!is_option(arg) || char_at(arg, 1) != 'm') continue;
      rtl_printf(KV_MEM_FORMAT, {dos_long(static_cast<uint32_t>(mem_far_new(0xFFFFFFFF, 0)))});
      prog_exit(1);
    }
  }

  ds_wr16(KV_VOL_EXCLUDE, KV_VOL_EXCLUDE_TEXT);
  vol_init(0, 0, 0);
  check_ems();
  int24_install();

  int16_t launch = 0;
  if (!debug) {
    const uint16_t gate = lin_rd16(MM_GATE);
    if (gate != GATE_FIRST_START && gate != GATE_FLIGHT_RETURN) prog_exit(1);
    const uint16_t sim_in = layout_var(G_sim_in);
    file_load(sim_in, SIM_IN_BYTES, 1, KV_SIM_IN_NAME);
    launch = ds_rd8(static_cast<uint16_t>(sim_in + SIM_IN_LAUNCH));
  }
  lin_wr16(MM_GATE, 0);

  const bool skip_mem = take_options(argc, argv, debug, &launch);
  if (!skip_mem && mem_far_new(0xFFFFFFFF, 0) <= KV_FAR_MEM_MIN) kv_main_assert(KV_LINE_FAR_MEM, KV_MEM_LOW_TEXT);

  ds_wr16(KV_LAUNCH_MODE, static_cast<uint16_t>(launch));
  kv_sim_init();
  kv_vcr_session(launch);
  kv_sim_shutdown();

  lin_wr16(MM_GATE, GATE_FLIGHT_RETURN);
  dg_sp = sp;
  sim_exit(2, 0);
}
