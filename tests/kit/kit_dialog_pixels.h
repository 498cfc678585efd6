// Kit for the flight program's dialog drawing kit and the sliders drawn as
// items: a game on SynthFlight with the graphics driver, four fonts of
// distinct heights in the kit's font words, a kit bitmap set and a slider
// bitmap set whose frames all differ in size and colours, the patch buffer,
// one current item, and the back page painted with a known pattern; and a
// pixel model of the kit's boxes, buttons, diamond, tiles, title bar and
// window frame written from the drawing rules themselves (never from the
// product's code), with "don't care" pixels where a rule leaves the exact
// pixels to the polygon filler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_synth.h"

namespace kit {

// ---- The game ---------------------------------------------------------------

// The kit's variables (KV offsets), from the kit's own description.
inline constexpr uint16_t DK_KV_KIT_SET = 0x3BD7;
inline constexpr uint16_t DK_KV_PATCH_BUF = 0x3BE2;
inline constexpr uint16_t DK_KV_FONT_WORDS[4] = {0x3F2C, 0x3F2E, 0x3F30, 0x3F32};
inline constexpr uint16_t DK_KV_TITLE_COLOUR = 0x0646;
inline constexpr uint16_t DK_KV_TITLE_LARGE = 0x0648;
inline constexpr uint16_t DK_KV_SLIDER_SET = 0x44F6;

// A current item for a callback: rectangle, flags, parameter word (a near
// label), word +16 and the state of the poll.
struct KitItem {
  int16_t x = 0, y = 0, w = 0, h = 0;
  uint8_t mask = 0xFF, flags = 0;
  uint16_t param = 0, extra = 0;
  uint16_t state = 0;
};

// Makes the item record at `at` (22 bytes of the data segment) the current
// item: its fields, cur_item, cur_rect and cur_state. Returns `at`.
uint16_t set_kit_item(uint16_t at, const KitItem& it);
// Every page the back page, clipping and fill off, text flags 0, and the
// back page painted with DialogKitGame::pattern; the back page's pixels.
void dialog_page_reset();
std::vector<uint8_t> dialog_back_page();

class DialogKitGame {
 public:
  // The flight program as `setup` sets it up (a fixture that plants a
  // bigger world raises its heap_at for planting room).
  explicit DialogKitGame(const FlightSpec& setup = {});
  ~DialogKitGame();
  SynthFlight& f() { return *flight_; }
  uint16_t str(const std::string& s) { return flight_->str(s); }

  // The fonts in the words 3F2Ch, 3F2Eh, 3F30h, 3F32h (index 0-3).
  const FontSpec& font(int word_index) const { return fonts_[static_cast<size_t>(word_index)]; }
  // The kit set's frames 0-12 and the slider set's frames 0-7.
  const std::vector<FrameSpec>& kit_frames() const { return kit_frames_; }
  const std::vector<FrameSpec>& slider_frames() const { return slider_frames_; }

  // The item record (22 bytes in the data segment) made current: cur_item,
  // cur_rect and cur_state. Returns its near offset.
  uint16_t set_item(const KitItem& it);
  // The back page's pattern, (x, y) -> colour, and the page as the driver
  // holds it. Every page (read, write) is the back page after reset_page().
  static uint8_t pattern(int x, int y);
  void reset_page();
  std::vector<uint8_t> back_page() const;

  DialogKitGame(const DialogKitGame&) = delete;
  DialogKitGame& operator=(const DialogKitGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> flight_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::vector<FontSpec> fonts_;
  std::vector<FrameSpec> kit_frames_, slider_frames_;
  uint16_t item_ = 0;
};

// The drawing fields of slider i's record (the value fields are
// kit::plant_slider's): command, label, frames and offsets.
struct SliderLook {
  int16_t command = 0, label = -1, track = 1, second = 2, knob = 3;
  int8_t label_y = 0, track_x = 0, track_y = 0, second_x = 0, second_y = 0, knob_y = 0;
  int8_t travel_x = 0, margin = 0;
};
void plant_slider_look(int16_t i, const SliderLook& s);

// ---- The pixel model ------------------------------------------------------------

inline constexpr int DONT_CARE = -1;

// A 320 x 200 picture of colours (or DONT_CARE), with an optional clip
// rectangle (inclusive edges) that every write respects.
struct PixelModel {
  std::vector<int> px;
  bool clip = false;
  int cx1 = 0, cy1 = 0, cx2 = 319, cy2 = 199;

  PixelModel();  // the back page's pattern
  int at(int x, int y) const;
  void put(int x, int y, int c);
  void line(int c, int x1, int y1, int x2, int y2);  // straight or 45 degrees
  void fill(int c, int x, int y, int w, int h);
  void outline(int c, int x, int y, int w, int h);
  // Text: glyph pixels in c (bold: also the pixel after each); returns the
  // x after the text.
  int text(const FontSpec& f, const std::string& s, int x, int y, int c, bool bold = false);
  // Engraved text: c1 at y, c2 at y + 1, then every glyph pixel of the
  // first copy whose colour is no longer c1 becomes c3.
  void engrave(const FontSpec& f, const std::string& s, int c1, int c2, int c3, int x, int y, bool bold = false);
  // A frame with colour 0 transparent, optionally mirrored left to right.
  void sprite(const FrameSpec& fr, int x, int y, bool mirror = false);
  // Differences against a page, "" when none (DONT_CARE pixels skipped).
  std::string diff(const std::vector<uint8_t>& page) const;
};

int model_text_width(const FontSpec& f, const std::string& s);
// The centring rule: d = w - width (less the length when bold); x when
// d <= 0, else x + d / 2 + 1.
int model_center_x(const FontSpec& f, const std::string& s, int x, int w, bool bold = false);

// The kit's drawings of rectangle (x, y, w, h).
struct ModelRect {
  int x, y, w, h;
};
// A current item over rectangle r with its parameter word, poll state and
// word +16 (the mask lets every event through).
KitItem item_at(ModelRect r, uint16_t param = 0, uint16_t state = 0, uint16_t extra = 0);
void model_bevel_box(PixelModel& m, ModelRect r);
void model_inset_box(PixelModel& m, ModelRect r);
void model_groove_box(PixelModel& m, ModelRect r, int flag);
void model_framed_panel(PixelModel& m, ModelRect r);
void model_button_face(PixelModel& m, ModelRect r, int raised);
void model_arrow_button(PixelModel& m, ModelRect r, int flag);
// The double-line frame (x1, y1, x2, y3, x4, y5, x6, y7).
void model_frame_lines(PixelModel& m, int x1, int y1, int x2, int y3, int x4, int y5, int x6, int y7);
// Background tiles clipped to the rectangle; the clip is off afterwards.
void model_tiles(PixelModel& m, const FrameSpec& tile, ModelRect r);
// A diamond of colour with edges from the start corner; the fill's boundary
// rows are DONT_CARE.
void model_diamond(PixelModel& m, ModelRect r, int colour, int start);

// A push button: groove_box (groove), button face (raised) and the label
// centred and engraved at y + dy in (a, b, c).
void model_push_button(PixelModel& m, ModelRect r, int groove, int raised, const FontSpec& f, const std::string& label,
                       int dy, int a, int b, int c);

}  // namespace kit
