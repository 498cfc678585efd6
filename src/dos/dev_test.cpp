// The self-test dispatcher, the listing of the game folder's volumes, the
// volumes test and the stand-ins for upper tests that are not there.
#include "dos/dev_test.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/selftest.h"
#include "dos/dev_test_entries.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/volume.h"

namespace {

std::vector<dev_vol_entry> g_listing;

// Little-endian, without a bounds check: the caller makes sure that at + 1 lies inside b.
uint16_t rd16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t rd32(const std::vector<uint8_t>& b, size_t at) {
  // Each byte is widened before its shift, since a byte of 80h or more shifted by 24 as an int
  // would reach the sign bit.
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

bool ends_ksv(const std::string& name) {
  if (name.size() < 4) return false;
  // The cast to unsigned char is needed because toupper is undefined for the negative values a
  // plain char can hold.
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".KSV";
}

// Every index entry of one volume file, in index order.
void list_volume(const std::string& volume, const std::vector<uint8_t>& b) {
  if (b.size() < VOL_HDR_INDEX) return;
  const uint16_t count = rd16(b, VOL_HDR_COUNT);
  size_t hdr = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = VOL_HDR_INDEX + size_t{i} * VOL_INDEX_ENTRY;
    if (at + VOL_INDEX_ENTRY > b.size()) return;
    // The index gives each header's distance from the one before in units of 4 bytes, so the
    // offsets add up: distances 10h and 20h put the headers at 40h and C0h. An entry can therefore
    // not be located without those in front of it.
    hdr += size_t{rd16(b, at + 2)} * 4;
    if (hdr + VOL_ENTRY_HDR > b.size()) return;
    const auto size = static_cast<int32_t>(rd32(b, hdr + VOL_ENTRY_NAME_LEN));
    const size_t data = hdr + VOL_ENTRY_HDR;
    // The header check above guarantees data <= b.size(), so the subtraction cannot wrap. A return
    // here keeps the entries already listed.
    if (size < 0 || static_cast<size_t>(size) > b.size() - data) return;
    dev_vol_entry e;
    e.volume = volume.substr(0, DEV_VOLUME_NAME_MAX);
    const auto* name = reinterpret_cast<const char*>(b.data() + hdr);
    // A name that fills its whole field has no NUL, hence the bounded length.
    e.name.assign(name, strnlen(name, VOL_ENTRY_NAME_LEN));
    e.size = static_cast<uint32_t>(size);
    e.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(data + e.size));
    g_listing.push_back(std::move(e));
  }
}

[[noreturn]] void finish(int status) {
  // Writes out the buffered report lines before the process ends.
  std::fflush(stdout);
  host_exit(status);
}

// A test that declines with -1 becomes status 1, while 0 and positive results pass unchanged.
int nonnegative(int r) { return r < 0 ? 1 : r; }

bool chosen(const char* name) {
  const char* t = std::getenv("VRNH_TEST");
  return t && std::strcmp(t, name) == 0;
}

// The upper tests that run only in the flight program.
int kv_only_standin(const char* test, const char* routine) {
  // Outside the flight program the caller gets status 4 and a hint; inside it the process stops,
  // so no value is returned.
  if (prog_current_id() != PROG_KV) {
    std::printf("VRNH_TEST=%s: run KV (--start 3)\n", test);
    return 4;
  }
  host_fatal("%s is not ported", routine);
}

}  // namespace

// ---- Listing ------------------------------------------------------------------

void load_host_volumes() {
  g_listing.clear();
  const char* dir = host_game_dir();
  if (!dir) return;
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (ends_ksv(n) && it->is_regular_file(ec)) names.push_back(n);
  }
  // Directory order is unspecified, so the sort comes before the cut to 32: the same files are
  // then kept on every run.
  std::sort(names.begin(), names.end());
  if (names.size() > DEV_VOLUMES_MAX) names.resize(DEV_VOLUMES_MAX);
  for (const std::string& n : names) {
    std::ifstream in(std::filesystem::path(dir) / n, std::ios::binary);
    // A file that cannot be opened yields no bytes, and list_volume drops it at its first size
    // check.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    list_volume(n, bytes);
  }
}

const std::vector<dev_vol_entry>& dev_volume_listing() { return g_listing; }

bool open_same(const dev_vol_entry& entry, uint16_t* handle) {
  const uint16_t saved = dg_sp;
  *handle = my_fopen(lit(entry.name.c_str()), lit("rb"));
  // Gives back the data-segment stack taken for the two strings, also when the open failed.
  dg_sp = saved;
  if (*handle == 0) return false;
  // An empty entry still asks for one byte, so that a null block can only mean that the allocation
  // failed.
  const far_ptr block = dos_alloc(entry.size ? entry.size : 1, 0, 0);
  if (!block) host_fatal("devtest: no memory for %s", entry.name.c_str());
  bool same = true;
  if (entry.size != 0) {
    // The entry is read as one item of entry.size bytes, so a result of 1 means that it arrived
    // whole. The byte comparison below is skipped otherwise.
    same = my_hread(block, entry.size, 1, *handle) == 1;
    for (uint32_t i = 0; same && i < entry.size; ++i)
      same = lin_rd8(far_lin(block) + i) == entry.bytes[i];
  }
  dos_free(block);
  my_rewind(*handle);
  return same;
}

void dev_test_open_volumes() {
  load_host_volumes();
  switch (prog_current_id()) {
    case PROG_INTRO:
      vol_init(0, 0x4000, 1);
      break;
    case PROG_LM:
      vol_init(0, 0x4000, 4095);
      break;
    default:
      // Must come before vol_init, which opens the volumes.
      ds_wr16(KV_VOL_EXCLUDE, KV_VOL_EXCLUDE_TEXT);
      vol_init(0, 0, 0);
      break;
  }
}

// ---- Volumes test -------------------------------------------------------------

int dev_test_volumes() {
  int right = 0, other = 0, missing = 0;
  for (const dev_vol_entry& e : g_listing) {
    uint16_t h = 0;
    // The handle tells the two failures apart: nonzero means that a file opened with other bytes,
    // zero that none opened. Each entry lands in exactly one of the three counts.
    if (open_same(e, &h)) {
      ++right;
    } else if (h != 0) {
      std::printf("VOL %s %s: another copy opened\n", e.volume.c_str(), e.name.c_str());
      ++other;
    } else {
      std::printf("VOL %s %s: not found\n", e.volume.c_str(), e.name.c_str());
      ++missing;
    }
    if (h != 0) my_fclose(h);
  }
  std::printf("volumes: %d entries, %d opened with the right bytes, %d another copy, %d not found\n",
              static_cast<int>(g_listing.size()), right, other, missing);
  // Mismatches show only in the printed report; the status stays 0.
  return 0;
}

// ---- Stand-ins ------------------------------------------------------------------

int render3d_dev_test_standin() {
  if (!chosen("shapes")) return -1;
  return kv_only_standin("shapes", "render3d_dev_test (the renderer self-test)");
}

int sim_world_a_dev_test_standin() {
  if (chosen("fm")) return kv_only_standin("fm", "sim_world_a_dev_test (the flight-model self-test)");
  if (chosen("ballistics")) return kv_only_standin("ballistics", "sim_world_a_dev_test (the ballistics self-test)");
  return -1;
}

int sim_world_b_dev_test_standin() {
  if (!chosen("ai")) return -1;
  return kv_only_standin("ai", "sim_world_b_dev_test (the computer-pilot self-test)");
}

int shell_data_dev_test_standin() {
  if (!chosen("missions")) return -1;
  host_fatal("shell_data_dev_test (the mission-generator self-test) is not ported");
}

// ---- Dispatcher -----------------------------------------------------------------

int dev_test_dispatch() {
  const char* t = std::getenv("VRNH_TEST");
  // An unset or empty variable returns -1 to the caller, as an unknown name does at the end; a
  // matched test normally leaves through finish.
  if (!t || !*t) return -1;
  const std::string test = t;
  const DevTestEntries& up = dev_test_entries;
  if (test == "fm" || test == "ballistics")
    finish(nonnegative((up.sim_world_a ? up.sim_world_a : sim_world_a_dev_test_standin)()));
  if (test == "ai") finish(nonnegative((up.sim_world_b ? up.sim_world_b : sim_world_b_dev_test_standin)()));
  if (test == "shapes") finish(nonnegative((up.render3d ? up.render3d : render3d_dev_test_standin)()));
  if (test == "missions") finish(nonnegative((up.shell_data ? up.shell_data : shell_data_dev_test_standin)()));
  if (test == "volumes" || test == "chunks" || test == "loaders") {
    // Fills the listing as well as opening the volumes, so it has to run before the tests that
    // walk the listing.
    dev_test_open_volumes();
    if (test == "volumes") finish(dev_test_volumes());
    if (test == "chunks") finish(dev_test_chunks());
    finish(dev_test_loaders());
  }
  if (test == "pictures" || test == "ttm") {
    if (!up.video) host_fatal("video_dev_test is not ported");
    dev_test_open_volumes();
    const int r = up.video();
    // A negative result goes back to the caller as -1 here instead of becoming status 1.
    if (r < 0) return -1;
    finish(r);
  }
  return -1;
}

namespace {
// The comma expression does the assignment during static initialisation; the bool exists only to
// carry it.
const bool dispatcher_filled = (platform_dev_test_body = dev_test_dispatch, true);
}  // namespace
