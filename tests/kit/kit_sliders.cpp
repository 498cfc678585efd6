/*
 * Plants and reads slider records as raw words in the running program's data segment, and builds
 * the files and the game that slider tests need. Record accesses share one address computation, so
 * the writer and the readers agree on the place. SliderGame makes the flight program first, then
 * the chunk and driver variables that need it, and starts the driver last.
 */
#include "kit/kit_sliders.h"

#include <fstream>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"

namespace kit {

namespace {

// The record's place and fields, from the record's layout rather than the
// product's constants, so that a wrong constant shows.
constexpr uint16_t KS_TABLE = 0x073C;
constexpr uint16_t KS_REC_BYTES = 32;
constexpr uint32_t KS_MODULE = 0x3AA6'0000;  // file-relative far address of the module name

// Slot 2 lies at 073Ch + 2 x 32 = 077Ch. The sum wraps at 16 bits and the index is not checked
// against the table's size.
uint16_t ks_rec(int16_t i) { return static_cast<uint16_t>(KS_TABLE + static_cast<uint16_t>(i) * KS_REC_BYTES); }

}  // namespace

void plant_slider(int16_t i, const SliderFields& s) {
  const uint16_t rec = ks_rec(i);
  // The clearing also zeroes the far pointer at offset 28, so a knob buffer from before is
  // forgotten, not freed.
  for (uint16_t k = 0; k < KS_REC_BYTES; ++k) ds_wr8(static_cast<uint16_t>(rec + k), 0);
  const std::pair<uint16_t, int16_t> words[] = {{18, s.lo}, {20, s.hi}, {22, s.range}, {24, s.target}, {26, s.drawn}};
  for (const auto& [at, v] : words) ds_wr16(static_cast<uint16_t>(rec + at), static_cast<uint16_t>(v));
}

SliderFields slider_fields(int16_t i) {
  const uint16_t rec = ks_rec(i);
  auto w = [&](uint16_t at) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + at))); };
  return {w(18), w(20), w(22), w(24), w(26)};
}

far_ptr slider_buffer(int16_t i) { return ds_rd32(static_cast<uint16_t>(ks_rec(i) + 28)); }

void plant_slider_module(const std::string& name) {
  const uint32_t lin = far_lin(codeptr_far(KS_MODULE));
  // The last pass, at k = name.size(), writes the terminating zero.
  for (size_t k = 0; k <= name.size(); ++k)
    lin_wr8(static_cast<uint32_t>(lin + k), k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
}

Bytes slider_set_file(int n, int w, int h) {
  Bytes px;
  // Frames follow one another whole: two frames of 2 x 2 give 1 1 1 1 2 2 2 2.
  for (int k = 0; k < n; ++k) px.insert(px.end(), static_cast<size_t>(w * h), static_cast<uint8_t>(k + 1));
  return bmp_file({chunk_leaf("INF:", bmp_inf_one(n, {w, h})), chunk_leaf("BIN:", packed(nibble_plane(px, false), 0))});
}

SliderGame::SliderGame() {
  flight_ = std::make_unique<SynthFlight>();
  chunks_ = std::make_unique<ChunkVars>(flight_->prog());
  drv_ = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("SliderGame: gfx_init failed");
}

// The body runs before the members are destroyed, so the driver is reset while its variables and
// the flight program still exist.
SliderGame::~SliderGame() { gfx_driver_reset(); }

void SliderGame::put_file(const std::string& name, const Bytes& bytes) const {
  std::ofstream out(flight_->dir().path() / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kit
