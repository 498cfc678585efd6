// Kit for the flight program's run time.
#include "kit/kit_sim_runtime.h"

#include <filesystem>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "flight/sim_runtime.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_sliders.h"

namespace kit {

namespace {

constexpr uint16_t SRK_PREFS_AT = 0x0344, SRK_MARKER_AT = 0x0351;
constexpr uint16_t SRK_READ_MODE_AT = 0x05EB, SRK_WRITE_MODE_AT = 0x03A5, SRK_DEFAULTS_AT = 0x06E9;
constexpr uint32_t SRK_MODULE_ADDR = 0x3A6B'0000;

}  // namespace

// The five words make 10 bytes, so a file with the 60 preset bytes has 70. Empty presets leave the
// bare block, which is also the form of the defaults in the image.
Bytes simprefs_file(const std::array<int16_t, 5>& block, const Bytes& presets) {
  Bytes out;
  for (int16_t w : block) push16(out, static_cast<uint16_t>(w));
  out.insert(out.end(), presets.begin(), presets.end());
  return out;
}

// Values wrap at a byte: with seed 200, byte 55 is 255 and byte 56 is 0.
Bytes view_presets_bytes(uint8_t seed) {
  Bytes out(60);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(seed + i);
  return out;
}

void plant_sim_runtime_image() {
  put_kv_text(SRK_PREFS_AT, SRK_PREFS);
  put_kv_text(SRK_MARKER_AT, SRK_MARKER);
  put_kv_text(SRK_READ_MODE_AT, "rb");
  put_kv_text(SRK_WRITE_MODE_AT, "wb");
  // The defaults go through the file writer, so the image and a preferences file hold the five
  // words in the same byte form.
  const Bytes defaults = simprefs_file(SRK_DEFAULTS, {});
  for (size_t i = 0; i < defaults.size(); ++i) ds_wr8(static_cast<uint16_t>(SRK_DEFAULTS_AT + i), defaults[i]);
  put_kv_far_text(SRK_MODULE_ADDR, SRK_MODULE);
  plant_slider(0, {SRK_TIME_LO, SRK_TIME_HI, SRK_TIME_RANGE, 0, 0});
  plant_slider(1, {SRK_DETAIL_LO, SRK_DETAIL_HI, SRK_DETAIL_RANGE, 0, 0});
  plant_slider(2, {SRK_DETAIL_LO, SRK_DETAIL_HI, SRK_DETAIL_RANGE, 0, 0});
}

// The flight is built in the initialiser list because the planting below writes into its data
// segment.
SimRuntimeGame::SimRuntimeGame() : flight_(std::make_unique<SynthFlight>()) {
  plant_sim_runtime_image();
  kv_stdio_start();
}

SimRuntimeGame::~SimRuntimeGame() = default;

void SimRuntimeGame::put_file(const std::string& name, const Bytes& bytes) const {
  flight_->dir().write(name, std::string(bytes.begin(), bytes.end()));
}

bool SimRuntimeGame::has_file(const std::string& name) const {
  return std::filesystem::exists(flight_->dir().path() / name);
}

Bytes SimRuntimeGame::file(const std::string& name) const {
  const std::string s = flight_->dir().read(name);
  return Bytes(s.begin(), s.end());
}

// Names are joined by single spaces, subfolders included, and an empty folder gives an empty
// string.
std::string SimRuntimeGame::listing() const {
  std::string out;
  for (const auto& e : std::filesystem::directory_iterator(flight_->dir().path())) {
    if (!out.empty()) out += " ";
    out += e.path().filename().string();
  }
  return out;
}

// The switch belongs to the file services, not to this object, and -1 lifts the limit. Guards of
// the same kind therefore don't nest: when an inner one ends, the outer one's limit is gone too.
FailWritesAfter::FailWritesAfter(int64_t n) { dos_test_fail_writes_after(n); }
FailWritesAfter::~FailWritesAfter() { dos_test_fail_writes_after(-1); }

FailFlushes::FailFlushes() { dos_test_fail_flushes(true); }
FailFlushes::~FailFlushes() { dos_test_fail_flushes(false); }

FailReplaces::FailReplaces() { dos_test_fail_replaces(true); }
FailReplaces::~FailReplaces() { dos_test_fail_replaces(false); }

DiskFault DiskFault::full_after(int64_t room) { return {Kind::full, room}; }
DiskFault DiskFault::flush_failing() { return {Kind::flush_fails, -1}; }
DiskFault DiskFault::rename_refused() { return {Kind::rename_refused, -1}; }

std::string DiskFault::what() const {
  if (kind == Kind::flush_fails) return "the flush failing";
  if (kind == Kind::rename_refused) return "the rename refused";
  return "the disk full after " + std::to_string(room) + " bytes";
}

// For 70 bytes the disk fills after 0, 35 and 69. The count must be at least 1, since with 0 the
// third entry would be full_after(-1), which means no limit.
std::vector<DiskFault> disk_faults(int64_t bytes) {
  return {DiskFault::full_after(0), DiskFault::full_after(bytes / 2), DiskFault::full_after(bytes - 1),
          DiskFault::flush_failing(), DiskFault::rename_refused()};
}

// Each of the three switches is set, not just the one for this fault, so a setting left on earlier
// can't mix a second fault into the run.
DiskFaultOn::DiskFaultOn(const DiskFault& fault) {
  dos_test_fail_writes_after(fault.kind == DiskFault::Kind::full ? fault.room : -1);
  dos_test_fail_flushes(fault.kind == DiskFault::Kind::flush_fails);
  dos_test_fail_replaces(fault.kind == DiskFault::Kind::rename_refused);
}

// Everything is switched off whatever the fault was, so a DiskFaultOn also ends the effect of a
// single-fault guard around it.
DiskFaultOn::~DiskFaultOn() {
  dos_test_fail_writes_after(-1);
  dos_test_fail_flushes(false);
  dos_test_fail_replaces(false);
}

}  // namespace kit
