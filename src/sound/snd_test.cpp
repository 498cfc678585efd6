// The sound self-test against reference captures.
#include "sound/snd_test.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/host/host.h"
#include "core/mem.h"
#include "sound/adl_driver.h"
#include "sound/snd_player.h"

namespace {

constexpr uint16_t BLOCK_SEG = 0x3000, DRIVER_SEG = 0x3100, PATCH_SEG = 0x3400, NODE_SEG = 0x3600,
                   SOUND_SEG = 0x3700;
// The limits keep the images apart in memory: 3000h bytes from segment 3100h end exactly where
// segment 3400h begins.
constexpr size_t DRIVER_MAX = 0x3000, PATCH_MAX = 0x1000, SOUND_MAX = 0x8000;
// At about 16.9 ms a tick, the cap is close to 300 seconds and the release about 1.5 seconds.
constexpr int TICK_CAP = 17752;
constexpr int RELEASE_TICKS = 88;
constexpr double PASSES_MS = 8000.0;

// The label selects index lines and the folder of sounds; dir is the folder with the driver and
// patch, which two banks can share.
struct bank {
  const char* label;
  const char* dir;
};
constexpr bank BANKS[] = {{"SHELL", "SXCODE"}, {"TTD", "SXCODE"}, {"SIM", "SX"}, {"SIM1", "SX1"}};

// The capture: a growing array of 16-byte records.
struct capture_rec {
  double ms;
  uint8_t reg, value;
};
static_assert(sizeof(capture_rec) == 16);
capture_rec* cap = nullptr;
size_t cap_n = 0, cap_size = 0;
// Set by test_sound before each service tick. Writes made before the first tick are stamped 0.
double cap_clock = 0;

// Stands in for snd_opl_write during a test. The array doubles when full and is reused from sound
// to sound, with only the count reset; snd_test_dro frees it.
void capture_write(int reg, int value) {
  if (cap_n == cap_size) {
    const size_t grown = cap_size ? cap_size * 2 : 65536;
    void* p = std::realloc(cap, grown * sizeof(capture_rec));
    if (!p) {
      std::fputs("out of memory\n", stderr);
      host_exit(1);
    }
    cap = static_cast<capture_rec*>(p);
    cap_size = grown;
  }
  cap[cap_n++] = {cap_clock, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)};
}

// Rounds halves up. Captured times are fractional while the reference has whole milliseconds, so
// both write times and the total length pass through here.
uint32_t round_ms(double ms) { return static_cast<uint32_t>(std::floor(ms + 0.5)); }

enum class read_result { ok, missing, too_large };

// A file of exactly max bytes is accepted. Reading stops as soon as the limit is passed, leaving
// partial data in out, so callers must check the result first.
read_result read_file(const std::string& path, size_t max, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return read_result::missing;
  out->clear();
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out->insert(out->end(), buf, buf + n);
    if (out->size() > max) {
      std::fclose(f);
      return read_result::too_large;
    }
  }
  std::fclose(f);
  return read_result::ok;
}

bool readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  std::fclose(f);
  return true;
}

std::string find_dir() {
  // When the variable is set it decides alone: if its index cannot be opened, the relative folders
  // are not tried.
  if (const char* d = std::getenv("VRNH_DRO_DIR"))
    return readable(std::string(d) + "/index.txt") ? d : "";
  for (const char* d : {"../work/sound", "work/sound", "../../work/sound"})
    if (readable(std::string(d) + "/index.txt"))
      return d;
  return "";
}

void fill(uint16_t seg, uint32_t from, uint32_t to, uint8_t v) {
  for (uint32_t i = from; i < to; ++i)
    lin_wr8(seg_lin(seg, 0) + i, v);
}

// The whole region is cleared first, so no tail of a longer earlier file remains. Callers limit
// the file to the cleared size when reading it.
void place(uint16_t seg, size_t cleared, const std::vector<uint8_t>& bytes) {
  fill(seg, 0, static_cast<uint32_t>(cleared), 0);
  for (size_t i = 0; i < bytes.size(); ++i)
    lin_wr8(static_cast<uint32_t>(seg_lin(seg, 0) + i), bytes[i]);
}

void prepare_block() {
  // Zeroes the block and then lays the nonzero defaults over it, so this order matters. The ranges
  // exclude their end: 376h to 377h is a single byte.
  fill(BLOCK_SEG, 0, 0x400, 0);
  for (uint32_t base : {0x20Fu, 0x24Fu, 0x28Fu, 0x32Fu})
    fill(BLOCK_SEG, base, base + 16, 0xFF);
  fill(BLOCK_SEG, 0x376, 0x377, 0xFF);
  fill(BLOCK_SEG, 0x2DF, 0x2EF, 0x0F);
  fill(BLOCK_SEG, 0x37E, 0x37F, 0x0F);
}

// Index names become parts of a file path, so separators and double dots are refused. The sound is
// then reported as missing.
bool safe_name(const char* s) {
  return !std::strchr(s, '/') && !std::strchr(s, '\\') && !std::strstr(s, "..");
}

struct totals {
  int identical = 0, tested = 0;
};

// Reads the next line, cut to 255 characters; false at the end.
bool next_line(FILE* f, char* line) {
  int ch;
  size_t n = 0;
  bool any = false;
  while ((ch = std::fgetc(f)) != EOF) {
    any = true;
    if (ch == '\n')
      break;
    // The rest of an overlong line is still consumed, so the next call starts on a new line. The
    // buffer must hold 256 bytes, counting the closing zero.
    if (n < 255)
      line[n++] = static_cast<char>(ch);
  }
  line[n] = 0;
  return any;
}

// Plays one sound from freshly built memory, captures its register writes and compares them with
// the reference. Only an exact match in writes and total length returns true.
bool test_sound(const std::string& dir, const bank& b, const dro_index_entry& e,
                const std::vector<uint8_t>& driver, const std::vector<uint8_t>& patch, bool verbose) {
  char name[40];
  // Number 7 gives 0007 for an index name of "-", and otherwise 0007_ followed by the name.
  if (std::strcmp(e.name, "-") == 0)
    std::snprintf(name, sizeof name, "%04d", e.number);
  else
    std::snprintf(name, sizeof name, "%04d_%s", e.number, e.name);
  const std::string base = dir + "/" + b.label + "/" + name;
  const std::string snd_path = base + ".snd", dro_path = base + ".dro";
  std::vector<uint8_t> snd, dro;
  const bool names_ok = safe_name(e.name) && safe_name(e.label);
  const read_result rs = names_ok ? read_file(snd_path, SOUND_MAX, &snd) : read_result::missing;
  if (rs == read_result::missing) {
    std::printf("  %s: missing %s\n", b.label, snd_path.c_str());
    return false;
  }
  if (rs == read_result::too_large) {
    std::printf("  %s: too large %s\n", b.label, snd_path.c_str());
    return false;
  }
  if (read_file(dro_path, SIZE_MAX, &dro) != read_result::ok) {
    std::printf("  %s: missing %s\n", b.label, dro_path.c_str());
    return false;
  }
  std::vector<dro_write> ref;
  uint32_t ref_ms = 0;
  if (!dro_read(dro.data(), dro.size(), &ref, &ref_ms)) {
    std::printf("  %s: bad DRO\n", dro_path.c_str());
    return false;
  }
  prepare_block();
  place(DRIVER_SEG, DRIVER_MAX, driver);
  place(PATCH_SEG, PATCH_MAX, patch);
  fill(NODE_SEG, 0, 0x100, 0);
  place(SOUND_SEG, SOUND_MAX, snd);
  const far_ptr node = make_far(NODE_SEG, 0);
  // The second byte gives the length of extra header data, so the tracks start at that length plus
  // 2. The patch image is handled in the same way below.
  const uint8_t extra = snd.size() > 1 ? snd[1] : 0;
  nd_wr32(node, N_IMAGE, make_far(SOUND_SEG, 0));
  nd_wr32(node, N_TRACKS, make_far(SOUND_SEG, static_cast<uint16_t>(extra + 2)));
  // Points at the node's own N_TRACKS cell, giving the two-step lookup that the sequencer's
  // track_table expects.
  nd_wr32(node, N_TRACK_PTR, make_far(NODE_SEG, N_TRACKS));
  nd_wr8(node, N_VOLUME, 127);
  nd_wr8(node, N_PRIORITY, static_cast<uint8_t>(e.priority));
  nd_wr8(node, N_LOOP, (e.flags & 2) ? 1 : 0);

  const snd_opl_write_fn saved = snd_opl_write;
  // Installed before attach and init so that register writes made there are captured too.
  snd_opl_write = capture_write;
  cap_n = 0;
  cap_clock = 0;
  player_set_test_base(BLOCK_SEG, 0);
  player_attach(make_far(DRIVER_SEG, 0));
  const uint8_t patch_extra = patch.size() > 1 ? patch[1] : 0;
  player_init(make_far(PATCH_SEG, static_cast<uint16_t>(patch_extra + 2)));
  snd_node_play(node, std::strncmp(b.label, "SIM", 3) == 0 ? 0 : 1);
  // The restart counter is global and runs on across sounds, so only the difference counts.
  const uint32_t restarts0 = snd_dbg_restarts;
  int k = 0;
  const char* reason = "end";
  while (player_test_listed(node)) {
    ++k;
    // The clock is set before the service call because the writes made inside it take this time.
    cap_clock = k * DRO_TICK_MS;
    player_service();
    // A looping sound does not end by itself. It is stopped after two restarts, but not before
    // 8000 ms, which is first reached at tick 474.
    if (snd_dbg_restarts - restarts0 >= 2 && k * DRO_TICK_MS >= PASSES_MS) {
      reason = "passes";
      break;
    }
    if (k == TICK_CAP) {
      reason = "cap";
      break;
    }
  }
  if (player_test_listed(node))
    snd_node_stop(node);
  // The release ticks count toward the captured length.
  for (int i = 0; i < RELEASE_TICKS; ++i) {
    ++k;
    cap_clock = k * DRO_TICK_MS;
    player_service();
  }
  const uint32_t ms = round_ms(k * DRO_TICK_MS);
  snd_opl_write = saved;
  snd_host_detach();

  // The common part is compared first, so the report can name the first differing write. A capture
  // that is merely shorter or longer fails at the length test afterwards.
  const size_t common = cap_n < ref.size() ? cap_n : ref.size();
  for (size_t i = 0; i < common; ++i) {
    const capture_rec& c = cap[i];
    const dro_write& r = ref[i];
    if (round_ms(c.ms) != r.ms || c.reg != r.reg || c.value != r.value) {
      std::printf("  %-5s %5d %-10s %s: %zu writes (ref %zu), %u ms (ref %u), stop %s", b.label, e.number,
                  e.name, "MISMATCH", cap_n, ref.size(), ms, ref_ms, reason);
      std::printf("; first difference at write %zu: %u ms %02X=%02X, ref %u ms %02X=%02X\n", i, round_ms(c.ms),
                  c.reg, c.value, r.ms, r.reg, r.value);
      return false;
    }
  }
  const bool same = cap_n == ref.size() && ms == ref_ms;
  if (!same || verbose)
    std::printf("  %-5s %5d %-10s %s: %zu writes (ref %zu), %u ms (ref %u), stop %s\n", b.label, e.number, e.name,
                same ? "OK" : "MISMATCH", cap_n, ref.size(), ms, ref_ms, reason);
  return same;
}

}  // namespace

int snd_test_dro() {
  const std::string dir = find_dir();
  if (dir.empty()) {
    std::fputs(
        "VRNH_TEST=dro: work/sound/index.txt not found (run python tools/vrnhsnd.py all, or set VRNH_DRO_DIR)\n",
        stderr);
    return 1;
  }
  const bool verbose = std::getenv("VRNH_TEST_VERBOSE") != nullptr;
  totals all;
  for (const bank& b : BANKS) {
    std::vector<uint8_t> driver, patch;
    const std::string bdir = dir + "/" + b.dir;
    const read_result rd = read_file(bdir + "/ADL.DRV", DRIVER_MAX, &driver);
    const read_result rp = read_file(bdir + "/PATCH.003", PATCH_MAX, &patch);
    // A skipped bank adds nothing to the totals, so the exit status rests on the banks that were
    // tested.
    if (rd == read_result::missing || rp == read_result::missing) {
      std::printf("%s: driver/patch of %s missing\n", b.label, b.dir);
      continue;
    }
    if (rd == read_result::too_large || rp == read_result::too_large) {
      std::printf("%s: driver/patch of %s too large\n", b.label, b.dir);
      continue;
    }
    totals here;
    if (FILE* f = std::fopen((dir + "/index.txt").c_str(), "rb")) {
      char line[256];
      while (next_line(f, line)) {
        dro_index_entry e;
        if (!dro_index_line(line, &e) || std::strcmp(e.label, b.label) != 0)
          continue;
        // Counted before the test runs, so a sound with missing files counts as tested but not
        // identical.
        ++here.tested;
        if (test_sound(dir, b, e, driver, patch, verbose))
          ++here.identical;
      }
      std::fclose(f);
    }
    std::printf("%-5s (%s): %d/%d sounds identical\n", b.label, b.dir, here.identical, here.tested);
    all.identical += here.identical;
    all.tested += here.tested;
  }
  std::printf("VRNH_TEST=dro: %d/%d sounds identical to the reference DROs\n", all.identical, all.tested);
  std::fflush(stdout);
  // The pointer and sizes are reset along with the free, so that another run can grow the array
  // from nothing.
  std::free(cap);
  cap = nullptr;
  cap_n = cap_size = 0;
  // A run that tested nothing is a failure too.
  return all.tested == 0 || all.identical != all.tested ? 1 : 0;
}
