// Kit for the flight program's sliders: a slider record planted with the
// fields a test gives (the rest zero) at its place in the data segment, the
// module name of the sliders' assertion reports planted at its far
// address, a plane-form slider bitmap set file, and a game on SynthFlight
// with the chunk variables and the graphics driver started (gfx_init (8))
// whose files go to its game folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"
#include "kit/kit_synth.h"

namespace kit {

// The fields of a slider record that the value routines read and write.
struct SliderFields {
  int16_t lo = 0, hi = 0, range = 0, target = 0, drawn = 0;
  bool operator==(const SliderFields&) const = default;
};
// Writes all 32 bytes of slider i's record: the fields given, zero else.
void plant_slider(int16_t i, const SliderFields& s);
// Those fields of slider i as they stand, and its knob buffer.
SliderFields slider_fields(int16_t i);
far_ptr slider_buffer(int16_t i);
// The module name "name" at the far address of the sliders' reports.
void plant_slider_module(const std::string& name);
// The flight program's plane-form bitmap set of n frames of one size (its
// one-size INF: chunk), frame k's pixels all k + 1.
Bytes slider_set_file(int n, int w, int h);

class SliderGame {
 public:
  SliderGame();
  ~SliderGame();
  SynthFlight& f() { return *flight_; }
  uint16_t str(const std::string& s) { return flight_->str(s); }
  void put_file(const std::string& name, const Bytes& bytes) const;
  Stop run(const std::function<void()>& fn) { return flight_->run(fn); }

  SliderGame(const SliderGame&) = delete;
  SliderGame& operator=(const SliderGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> flight_;
  std::unique_ptr<ChunkVars> chunks_;
  std::unique_ptr<GfxDriverVars> drv_;
};

}  // namespace kit
