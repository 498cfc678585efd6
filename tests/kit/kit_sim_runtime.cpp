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

Bytes simprefs_file(const std::array<int16_t, 5>& block, const Bytes& presets) {
  Bytes out;
  for (int16_t w : block) push16(out, static_cast<uint16_t>(w));
  out.insert(out.end(), presets.begin(), presets.end());
  return out;
}

Bytes view_presets_bytes(uint8_t seed) {
  Bytes out(60);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(seed + i);
  return out;
}

SimRuntimeGame::SimRuntimeGame() : flight_(std::make_unique<SynthFlight>()) {
  SynthProgram& p = flight_->prog();
  p.put_str(SRK_PREFS_AT, SRK_PREFS);
  p.put_str(SRK_MARKER_AT, SRK_MARKER);
  p.put_str(SRK_READ_MODE_AT, "rb");
  p.put_str(SRK_WRITE_MODE_AT, "wb");
  const Bytes defaults = simprefs_file(SRK_DEFAULTS, {});
  for (size_t i = 0; i < defaults.size(); ++i) ds_wr8(static_cast<uint16_t>(SRK_DEFAULTS_AT + i), defaults[i]);
  const uint32_t lin = far_lin(codeptr_far(SRK_MODULE_ADDR));
  const std::string m = SRK_MODULE;
  for (size_t k = 0; k <= m.size(); ++k)
    lin_wr8(static_cast<uint32_t>(lin + k), k < m.size() ? static_cast<uint8_t>(m[k]) : 0);
  plant_slider(0, {SRK_TIME_LO, SRK_TIME_HI, SRK_TIME_RANGE, 0, 0});
  plant_slider(1, {SRK_DETAIL_LO, SRK_DETAIL_HI, SRK_DETAIL_RANGE, 0, 0});
  plant_slider(2, {SRK_DETAIL_LO, SRK_DETAIL_HI, SRK_DETAIL_RANGE, 0, 0});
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

std::string SimRuntimeGame::listing() const {
  std::string out;
  for (const auto& e : std::filesystem::directory_iterator(flight_->dir().path())) {
    if (!out.empty()) out += " ";
    out += e.path().filename().string();
  }
  return out;
}

FailWritesAfter::FailWritesAfter(int64_t n) { dos_test_fail_writes_after(n); }
FailWritesAfter::~FailWritesAfter() { dos_test_fail_writes_after(-1); }

}  // namespace kit
