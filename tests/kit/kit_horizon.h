// Kit for the horizon and sky fill and the mission shell's 3D support: a
// synthetic flight program (or mission shell) with the graphics driver
// started on it, the sky's span buffer, the renderer's zoom and centre and
// the clip window; the back page read as pixels; a fake celestial routine
// that counts its calls and what the page held at each; the mission
// shell's report formats planted with console capture; and a recorder of
// the mission shell's curve lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_synth.h"
#include "world/shell_3d_test.h"

namespace kit {

class HorizonGame {
 public:
  // The driver started (gfx_init 8), sky_alloc done, zoom 8, centre
  // (160, 100), the clip window the whole page, the back page cleared.
  explicit HorizonGame(int id = PROG_KV);
  ~HorizonGame();
  SynthFlight& f() { return *f_; }
  void view(int16_t zoom, int16_t cx, int16_t cy);
  void window(int x1, int y1, int x2, int y2);
  // The back page, 320 x 200, row after row; cleared to one colour.
  std::vector<uint8_t> page() const;
  void clear_page(uint8_t colour);
  // The fake celestial routine's far pointer; its calls and, at each, the
  // number of back-page pixels of colour `watch`.
  far_ptr celestial();
  int celestial_calls = 0;
  uint8_t watch = 0x80;
  std::vector<int> watched_at_call;
  HorizonGame(const HorizonGame&) = delete;
  HorizonGame& operator=(const HorizonGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> f_;
};

// The mission shell's report formats at their offsets, each a short
// distinct text within the room the next string leaves, so that a report
// reads as its sequence (e.g. "H1|H2|%s:%u:%s|"); the default text "d".
void plant_shell_reports(SynthFlight& f);

// Replaces shell_3d_seam while it lives; each call logged as "line X1 Y1
// X2 Y2".
class ShellDrawRecorder {
 public:
  ShellDrawRecorder();
  ~ShellDrawRecorder();
  std::vector<std::string> calls;
  ShellDrawRecorder(const ShellDrawRecorder&) = delete;
  ShellDrawRecorder& operator=(const ShellDrawRecorder&) = delete;

 private:
  shell_3d_seams saved_;
};

}  // namespace kit
