// Kit for the flight program's view, pointer and quit input: raw input
// records built from named fields, the image data they read (click keys,
// hat view table, pointer box), a dialog with a hovered item, the mouse's
// presence, and the arguments of calls the seam recorder logged.
#pragma once

#include <cstdint>
#include <string>

#include "core/mem.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"

namespace kit {

// Bits of the raw record's flag bytes.
inline constexpr uint8_t RAW33_MOUSE = 0x01, RAW33_KEY_STICK = 0x02, RAW33_RSHIFT = 0x20, RAW33_LSHIFT = 0x40,
                         RAW33_CTRL = 0x80;
inline constexpr uint8_t RAW34_ALT = 0x01;
inline constexpr uint8_t RAW35_BUTTON0 = 0x20, RAW35_BUTTON1 = 0x40;

struct RawIn {
  int16_t stick_x = 0, stick_y = 0, key_x = 0, key_y = 0, mouse_x = 0, mouse_y = 0;
  int8_t zoom = 0;
  uint8_t scan = 0, hat = 0, hat_changed = 0;
  uint8_t flags33 = 0, flags34 = 0, flags35 = 0, flags36 = 0;
};
// Writes the 38 bytes of a raw input record at near offset at.
void write_raw(uint16_t at, const RawIn& r);
// A zeroed block of n bytes in the running program's data segment.
uint16_t vi_block(SynthFlight& f, uint16_t n);

// The image data of the pointer and view input. The pointer box is
// planted as the unused box initialiser would set it: 0..310 x 0..190.
struct ViewInputData {
  uint8_t click_keys[4] = {0x47, 0x49, 0x4F, 0x51};
  int16_t hat_views[4] = {101, 102, 103, 104};
  int16_t box[4] = {0, 310, 0, 190};
};
void plant_view_input_data(const ViewInputData& d = {});

// A dialog of two items planted in the data segment: item 0 (the origin)
// at x0, item 1 at (x, w) with the given flags, made the hovered item.
void plant_hover_item(SynthFlight& f, int16_t x0, int16_t x, int16_t w, uint8_t flags);

// The mouse library's presence byte; the driver's position in pixels.
void vi_set_mouse_present(bool present);
int vi_mouse_x();
int vi_mouse_y();

// The timer's installed byte (timeouts then run on the tick counter) and
// the flight program's tick counter.
void vi_run_timer(bool on);
void vi_set_ticks(uint32_t ticks);

// Argument i of the last logged call of name (-1 when there is none).
int64_t seam_last_arg(const SeamRecorder& rec, const std::string& name, size_t i);

}  // namespace kit
