#include "kit/kit_cockpit.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx.h"
#include "sim/cockpit_calls.h"

namespace kit {

namespace {

// The fixed places the kit plants (the system's constants are not used, so
// that a wrong one shows).
constexpr uint16_t CKT_PLAYER_PLANE = 0x3B09;
constexpr uint8_t CKT_TYPE = 5, CKT_SLOT = 2;
constexpr uint16_t CKT_PLANE_BYTES = 200, CKT_FMD_BYTES = 160;

}  // namespace

CockpitGame::CockpitGame(const CockpitSpec& spec) {
  FlightSpec fs;
  fs.heap_at = SYNTH_BUSY_HEAP_AT;  // room for the driver's arrays and the records
  flight_ = std::make_unique<SynthFlight>(fs);
  chunks_ = std::make_unique<ChunkVars>(flight_->prog());
  drv_ = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("CockpitGame: gfx_init failed");
  model.mode13 = true;
  cockpit_calls_reset();
  flight_->set_aircraft_type(CKT_TYPE, 0, CKT_SLOT);
  aircraft = flight_->aircraft_rec(CKT_SLOT);
  for (size_t i = 0; i < spec.aircraft.size() && i < 15; ++i)
    ds_wr8(static_cast<uint16_t>(aircraft + 10 + i), static_cast<uint8_t>(spec.aircraft[i]));
  for (uint16_t v = 0; v < 4; ++v) {
    ds_wr16(static_cast<uint16_t>(aircraft + 40 + 2 * v), static_cast<uint16_t>(spec.window_h[v]));
    ds_wr16(static_cast<uint16_t>(aircraft + 48 + 2 * v), static_cast<uint16_t>(spec.centre[v]));
  }
  ds_wr8(static_cast<uint16_t>(aircraft + 83), spec.exhaust_flags);
  plane = flight_->plant(std::vector<uint8_t>(CKT_PLANE_BYTES, 0));
  fmd = flight_->plant(std::vector<uint8_t>(CKT_FMD_BYTES, 0));
  ds_wr8(static_cast<uint16_t>(plane + 25), CKT_TYPE);
  ds_wr16(static_cast<uint16_t>(plane + 102), fmd);
  ds_wr16(CKT_PLAYER_PLANE, plane);
  seam_ = std::make_unique<SeamRecorder>();
  set_view(spec.view);
}

CockpitGame::~CockpitGame() {
  seam_.reset();
  gfx_driver_reset();
}

std::string CockpitGame::file(const std::string& name) const {
  std::ifstream in(flight_->dir().path() / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool CockpitGame::has_file(const std::string& name) const {
  return std::filesystem::exists(flight_->dir().path() / name);
}

void CockpitGame::put_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(flight_->dir().path() / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kit
