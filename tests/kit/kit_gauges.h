// Kit for the cockpit's gauges: a gauge layout file written from the
// layout's own description (an encoder independent of the reader), the
// gauge records and value blocks read back from their places, and a game
// on SynthFlight with the graphics driver started, its files in the game
// folder, the number formats planted, and the shell's current view and
// clip_to_view replaced by fakes (view 0; clip_to_view leaves the clip
// alone unless a view bottom line is set).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_synth.h"

namespace kit {

struct GaugeSpec {
  uint16_t id = 0;
  std::string face;  // up to 13 characters, or 14 for a name without its end
  int16_t frame = 0, x = 0, y = 0, dx = 0, dy = 0, scale = 0;
};
struct GaugeLayout {
  std::string tiles = "TILES";
  int16_t tile_row = 150;
  std::string set = "GAUGES";
  std::vector<GaugeSpec> gauges;
  int count = -1;  // the count word written; -1: the number of gauges
};
Bytes gauge_layout_file(const GaugeLayout& layout);

// A record of the layout's block as it stands.
struct GaugeRecord {
  uint16_t id;
  std::string face;
  int16_t rect[2][4];
  int16_t frame, x, y, dx, dy, scale;
};
GaugeRecord gauge_record(int i);
far_ptr gauge_record_at(int i);

// The shell's view and window routines the gauges call, faked.
extern int16_t gauge_view;         // what view_get answers
extern int16_t gauge_view_bottom;  // clip_to_view's bottom line; -1: the clip is left alone
extern int gauge_clip_calls;

class GaugeGame {
 public:
  GaugeGame();
  ~GaugeGame();
  SynthFlight& f() { return *flight_; }
  uint16_t str(const std::string& s) { return flight_->str(s); }
  void put_file(const std::string& name, const Bytes& bytes) const;
  Stop run(const std::function<void()>& fn) { return flight_->run(fn); }
  // The layout file "name" (kind folder flat) with a one-size sprite set
  // file of `frames` frames of w x h (w a multiple of 4), frame k's pixels
  // all k + 1, named after the layout's set.
  void put_layout(const std::string& name, const GaugeLayout& layout, int frames = 4, int w = 8, int h = 4) const;

  GaugeGame(const GaugeGame&) = delete;
  GaugeGame& operator=(const GaugeGame&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SynthFlight* flight_;
};

}  // namespace kit
