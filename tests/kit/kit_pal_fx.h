// Kit for the flight program's palette effects: an independent writer of
// the 37-byte effect description, and recording fakes of the flight
// shell's services that the effects, the frame presentation and the
// recorder's banner call (the frame-step scaling and the clamp stay the
// real ones).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/pal_fx.h"
#include "kit/kit_chunk.h"

namespace kit {

struct PalEffect {
  std::vector<std::pair<uint16_t, uint16_t>> ranges;  // first, last (at most 6 written)
  bool direct = true;
  std::array<uint8_t, 3> rgb{};  // the direct colour
  uint16_t index = 0;            // the work-palette colour when not direct
  int16_t target = 0;
  uint16_t rise = 0, fall = 0;
  uint8_t enabled = 0;
  int16_t level = 0;
};
// The description as the effect file holds it: six (first, last) word
// pairs (unused ones 0), the direct flag, colour or index, target, rise,
// fall, enabled byte and level, little-endian, 37 bytes.
Bytes palette_effect_bytes(const PalEffect& e);

// Replaces pal_fx_svc's flight-shell services while it lives (the ones
// found are put back at the end). Each call is logged as a line:
// "timeout_start REC DURATION", "mouse_show", "mouse_hide", "banner_text
// TEXT PAGE" (PAGE: the write page, "front" or "back"), "item_center
// COLOUR" and "poll". item_center sets the fill byte, fill and draw
// colours as the flight shell does; mouse_show returns `shown`. on_show,
// on_hide and on_poll, when set, run at those calls.
class FakePalFxServices {
 public:
  FakePalFxServices();
  ~FakePalFxServices();
  std::vector<std::string> calls;
  int16_t shown = 0;
  void (*on_show)() = nullptr;
  void (*on_hide)() = nullptr;
  void (*on_poll)() = nullptr;
  FakePalFxServices(const FakePalFxServices&) = delete;
  FakePalFxServices& operator=(const FakePalFxServices&) = delete;

 private:
  pal_fx_services saved_;
};

}  // namespace kit
