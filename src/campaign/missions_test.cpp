// The missions self-test: the generation matrix with its trace files and
// script copies, the ready-made round trips, and the shell's preparation
// around them with the game folder's SCRIPT.DAT kept and put back.
#include "campaign/missions_test.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/missions_test_seam.h"
#include "campaign/ready_missions.h"
#include "campaign/record_table.h"
#include "campaign/script_writer.h"
#include "campaign/shell_data.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test_entries.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/rtl_string.h"
#include "dos/shell_services.h"
#include "dos/volume.h"

namespace {

constexpr int16_t MATRIX_TYPES[] = {0, 1, 2, 3, 4, 6, 7, 8, 9};
constexpr int16_t ACE_DUEL_TYPE = 0;
constexpr int ACE_VARIANT_STEP = 37;
constexpr int READY_NUMBERS = 100;
constexpr const char* READY_BASES[] = {"MISS", "TRN"};

std::vector<int16_t> g_types_override;
std::FILE* g_trace_file = nullptr;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
  va_end(ap2);
  return s;
}

std::string mt_ds_string(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 0xFFFF; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

// The bytes of a file of the game folder, none when it cannot be read.
std::optional<std::string> read_game_file(const std::string& name) {
  const std::optional<std::string> path = host_game_path(name.c_str(), false);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool write_host_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

enum class copied { yes, not_read, not_written };

// Copies the game folder's script (the DOS name at `name`) to a host path.
copied copy_script(uint16_t name, const std::string& to) {
  const std::optional<std::string> bytes = read_game_file(mt_ds_string(name));
  if (!bytes) return copied::not_read;
  return write_host_file(to, *bytes) ? copied::yes : copied::not_written;
}

// A failed copy's line on standard error when the output file was not
// written; false when the script itself was missing.
bool copy_not_written(copied c, const std::string& to) {
  if (c != copied::not_written) return false;
  std::fprintf(stderr, MISSIONS_MSG_NOT_WRITTEN, to.c_str());
  return true;
}

// A table whose data far pointer is the mission information's list header
// at 5F08h counts as loaded until its descriptor is cleared.
void clear_missinf_descriptors() {
  const far_ptr header = make_far(cur_dgroup, LM_MISSINF_LIST);
  for (uint16_t h = 1; h <= static_cast<uint16_t>(RT_HANDLES); ++h)
    if (ds_rd32(static_cast<uint16_t>(rt_desc(h) + RT_DATA)) == header)
      ds_wr32(static_cast<uint16_t>(rt_desc(h) + RT_DATA), 0);
}

int seeds() {
  const char* e = std::getenv("VRNH_SEEDS");
  if (e == nullptr) return MISSIONS_SEEDS_DEFAULT;
  char* end = nullptr;
  const long n = std::strtol(e, &end, 10);
  if (end == e || *end != '\0' || n <= 0) return 0;
  return n > 0x7FFF ? 0x7FFF : static_cast<int>(n);
}

// The trace hook installed and the trace file closed on every way out,
// a stop of the generator included.
struct TraceHook {
  TraceHook() { sd_rng_trace = lm_trace; }
  ~TraceHook() {
    close();
    sd_rng_trace = nullptr;
  }
  static void close() {
    if (g_trace_file != nullptr) std::fclose(g_trace_file);
    g_trace_file = nullptr;
  }
  TraceHook(const TraceHook&) = delete;
  TraceHook& operator=(const TraceHook&) = delete;
};

// One mission of the matrix; false when its script could not be copied.
bool one_mission(const std::string& folder, int s, int16_t type, int16_t variant) {
  ds_wr16(LM_SEED_WORD, static_cast<uint16_t>(s));
  g_trace_file = std::fopen(format(MISSIONS_TRACE_NAME, folder.c_str(), s, type, variant).c_str(), "wb");
  mission_build(type, variant, 0);
  lm_script_write(0);
  TraceHook::close();
  const std::string gen = format(MISSIONS_GEN_NAME, folder.c_str(), s, type, variant);
  if (const copied c = copy_script(LM_SCRIPT_NAME, gen); c != copied::yes) {
    if (!copy_not_written(c, gen)) std::fprintf(stderr, MISSIONS_MSG_NO_SCRIPT, gen.c_str());
    return false;
  }
  lm_mission_free_3164();
  clear_missinf_descriptors();
  return true;
}

int generate(const std::string& folder) {
  const int n_seeds = seeds();
  const TraceHook hook;
  const std::vector<int16_t> types =
      g_types_override.empty() ? std::vector<int16_t>(std::begin(MATRIX_TYPES), std::end(MATRIX_TYPES))
                               : g_types_override;
  int count = 0;
  for (int s = 1; s <= n_seeds; ++s) {
    for (const int16_t t : types) {
      std::vector<int16_t> variants;
      if (t == ACE_DUEL_TYPE) {
        lm_rng_seed(static_cast<uint16_t>(s));
        // No aces, no duel: the DOS modulo would divide by zero.
        const int aces = ace_count();
        if (aces > 0) variants.push_back(static_cast<int16_t>(ACE_VARIANT_STEP * s % aces));
      } else {
        for (int16_t i = 0; i < SERVICE_ID_COUNT; ++i) {
          const auto id = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i)));
          if (id >= 0) variants.push_back(id);
        }
      }
      for (const int16_t v : variants) {
        if (!one_mission(folder, s, t, v)) return -1;
        ++count;
      }
    }
  }
  return count;
}

// Whether the game (its folder or a data volume) has the file.
bool game_has(uint16_t name) {
  const uint16_t h = my_fopen(name, LM_RM_READ_MODE);
  if (h == 0) return false;
  my_fclose(h);
  return true;
}

void free_far_copy(uint16_t slot) {
  const far_ptr p = ds_rd32(slot);
  if (p != 0) xfarfree(p);
  ds_wr32(slot, 0);
}

int round_trips(const std::string& folder) {
  int count = 0;
  for (const char* base : READY_BASES) {
    for (int n = 0; n < READY_NUMBERS; ++n) {
      const std::string file = format(MISSIONS_READY_NAME, base, n);
      StackMark mark;
      const uint16_t name = stk_alloc(static_cast<uint32_t>(file.size() + 1));
      for (size_t i = 0; i <= file.size(); ++i)
        ds_wr8(static_cast<uint16_t>(name + i), i < file.size() ? static_cast<uint8_t>(file[i]) : 0);
      if (!game_has(name)) continue;
      lm_mission_load(name, 1);
      mission_write_script();
      lm_mission_free_1f06();
      free_far_copy(LM_RM_TEXT_OFFSETS);
      free_far_copy(LM_RM_TEXTS);
      load_free();
      const std::string rt = format(MISSIONS_RT_NAME, folder.c_str(), file.c_str());
      if (const copied c = copy_script(LM_RM_SCRIPT_NAME, rt); c != copied::yes) {
        if (!copy_not_written(c, rt)) std::fprintf(stderr, MISSIONS_MSG_RT_NOTHING, file.c_str());
        return -1;
      }
      ++count;
    }
  }
  return count;
}

std::function<void()> g_before_put_back;

// The player's script, moved aside under the keep name before the run and
// moved back over whatever the run left in its place afterwards. The move
// costs no disk space and cannot be cut, and while the run goes the
// player's bytes lie on the disk, not in memory: no stop can lose them.
// The put-back runs once, on whichever road leaves first: the self-test's
// end, the host's stop clean-up (host_fatal ends the process without
// unwinding), or the unwinding of a DOS program's exit (the shell's
// assertions) or of any other exception. A folder without a script before
// has the script the run wrote removed instead. A put-back that fails says
// so and where the player's script lies. An end that neither unwinds nor
// runs the stop clean-up (none lies on the run's roads: it never pumps the
// host) leaves the script under the keep name, which the next run names.
// The names are near strings that lie above the run's software stack.
class KeptScript {
 public:
  KeptScript(uint16_t script, uint16_t keep) : script_(script), keep_(keep) {
    cleanup_.fn = [](void* self) { static_cast<KeptScript*>(self)->put_back(); };
    cleanup_.ctx = this;
  }
  ~KeptScript() {
    try {
      put_back();
    } catch (...) {
      // A stop while unwinding from a stop: the first one is reported.
    }
  }
  KeptScript(const KeptScript&) = delete;
  KeptScript& operator=(const KeptScript&) = delete;

  // Moves the player's script aside; false (with the reason on standard
  // error) when it cannot be kept safe, and then nothing may run.
  bool set_aside() {
    uint16_t r = 0;
    if (dos_getattr(keep_, &r)) {
      std::fprintf(stderr, MISSIONS_MSG_KEPT_BEFORE, host_name(keep_).c_str(), dos_path_copy(script_).c_str());
      return false;
    }
    had_ = dos_rename(script_, keep_, &r) != 0;
    if (!had_ && r != DOSERR_FILE_NOT_FOUND) {
      std::fprintf(stderr, MISSIONS_MSG_NOT_SET_ASIDE, dos_path_copy(script_).c_str());
      return false;
    }
    armed_ = true;
    host_stop_cleanup_push(&cleanup_);
    return true;
  }

  // The folder's script as it was before the run; false when it could not
  // be done (said on standard error). Nothing after the first call.
  bool put_back() {
    if (!armed_) return true;
    armed_ = false;
    host_stop_cleanup_pop(&cleanup_);
    if (g_before_put_back) g_before_put_back();
    const std::string script = dos_path_copy(script_);
    uint16_t r = 0;
    if (had_) {
      if (dos_replace(keep_, script_, &r)) return true;
      const char* what = r == DOSERR_WRITE_FAULT ? "the flush to the disk failed" : "the rename failed";
      std::fprintf(stderr, MISSIONS_MSG_NOT_PUT_BACK, script.c_str(), what, host_name(keep_).c_str());
    }
    // What the run wrote is no script of the player's.
    if (dos_unlink(script_, &r) || r == DOSERR_FILE_NOT_FOUND) return !had_;
    std::fprintf(stderr, MISSIONS_MSG_NOT_REMOVED, script.c_str());
    return false;
  }

 private:
  // The host path of a file of the game folder by its DOS name.
  static std::string host_name(uint16_t name) {
    const std::string dos = dos_path_copy(name);
    const std::optional<std::string> p = dos_host_path(dos.c_str(), false);
    return p ? *p : dos;
  }
  uint16_t script_, keep_;
  bool had_ = false;    // the folder had a script before the run
  bool armed_ = false;  // set aside, not yet put back
  host_stop_cleanup cleanup_;
};

int shell_data_entry() { return shell_data_dev_test(); }

[[maybe_unused]] const bool missions_test_registered = [] {
  dev_test_entries.shell_data = shell_data_entry;
  return true;
}();

}  // namespace

void missions_test_set_types(const std::vector<int16_t>& types) { g_types_override = types; }

void missions_test_before_put_back(std::function<void()> f) { g_before_put_back = std::move(f); }

void lm_trace(int32_t n, int32_t result) {
  if (g_trace_file != nullptr) std::fprintf(g_trace_file, MISSIONS_TRACE_LINE, static_cast<int>(n), static_cast<long>(result));
}

int run_missions(const std::string& folder) {
  const int generated = generate(folder);
  if (generated < 0) return 1;
  std::printf(MISSIONS_MSG_GENERATED, generated, folder.c_str());
  const int read_back = round_trips(folder);
  if (read_back < 0) return 1;
  std::printf(MISSIONS_MSG_ROUND_TRIPS, read_back, folder.c_str());
  return 0;
}

void missions_prepare() {
  vol_init(0, 0, 0);
  shell_data_load();
  station_open();
  ord_open();
  squad_open();
  ace_open();
  air_open();
}

int shell_data_dev_test() {
  const char* t = std::getenv("VRNH_TEST");
  if (t == nullptr || std::string(t) != "missions") return -1;
  if (prog_current_id() != PROG_LM) {
    std::printf("%s", MISSIONS_MSG_NOT_LM);
    std::fflush(stdout);
    host_exit(1);
  }
  const char* out = std::getenv("VRNH_MISSIONS_OUT");
  const std::string folder = out != nullptr && *out != '\0' ? out : MISSIONS_OUT_DEFAULT;
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);  // one level; an existing folder is fine
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, MISSIONS_MSG_NO_FOLDER, folder.c_str());
    std::fflush(stdout);
    host_exit(1);
  }

  StackMark mark;
  const uint16_t keep = stk_alloc(uint32_t{rtl_strlen(LM_SCRIPT_NAME)} + 1);
  // Never the name of the safe writes' temporary ('$' or '#').
  file_side_name(LM_SCRIPT_NAME, keep, MISSIONS_KEEP_CHAR, MISSIONS_KEEP_CHAR_ALT);
  int status = 1;
  {
    KeptScript kept(LM_SCRIPT_NAME, keep);
    if (kept.set_aside()) {
      missions_prepare();
      status = run_missions(folder);
      if (!kept.put_back()) status = 1;
    }
  }
  std::fflush(stdout);
  host_exit(status);
}
