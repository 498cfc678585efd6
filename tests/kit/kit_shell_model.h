// Kit model of the mission shell's drawing toolkit: paints the toolkit's
// line and box tables, tiled panels, rivets, the title bar, the title plate
// (its texture blocks and slopes included), the plate's corners and bottom,
// sprites and engraved or embossed text into a 320 x 200 picture, written
// from the drawing rules alone and never calling the product's code. Lines
// that are neither straight nor at 45 degrees leave their box "don't care"
// except for the end points (the tests probe such pixels themselves);
// polygon interiors are left to probes in the same way.
//
// Usage: start from the page the test drew on (kit_shell's back page
// before the call), paint the expected drawing with the routine of the
// same name, then EXPECT_EQ(model.diff(page_after), "").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"

namespace kit {

class LmGame;
class UseLayout;

// The shell's look planted into a running shell (a ShellRig's LmGame, the
// graphics driver started): five fonts loaded from kit font files into
// the font words 421Ah-4222h (the one at 421Ah fixed-width, the others
// proportional, each of its own height), the UI parts set at 5FE6h (frames
// 0-7, each of its own size, widths whole 4-pixel columns as the driver
// blits them), eight insignia of distinct sizes at 5FE4h (more on
// request) and a 10 x 10 plate buffer at 6000h. The resource library's
// chunk variables (which the proportional fonts' packed streams need)
// are placed in a block of the shell's near heap while the look lives:
// the planting area is too small.
class ShellLook {
 public:
  static constexpr uint16_t FONT_WORDS[5] = {0x421A, 0x421C, 0x421E, 0x4220, 0x4222};
  explicit ShellLook(LmGame& g);
  ~ShellLook();
  ShellLook(const ShellLook&) = delete;
  ShellLook& operator=(const ShellLook&) = delete;
  // The font whose slot the word holds.
  const FontSpec& font(uint16_t word) const;
  // A further font written as a kit file and loaded: its slot.
  static int16_t load_font(LmGame& g, const FontSpec& f, const std::string& name);
  // The insignia set planted again with `count` frames in all, each new
  // one of its own colours (frames 8 + side are the name plates' badges).
  void grow_insignia(int count);
  std::vector<FontSpec> fonts;  // in FONT_WORDS order
  std::vector<FrameSpec> parts, insignia;
  uint16_t parts_set = 0, insignia_set = 0;

 private:
  std::unique_ptr<layout_table> layout_;
  std::unique_ptr<UseLayout> use_;
};

struct ShellRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Frames of the UI parts set by index (0 tab end, 1 tile, 2 rivet, 3 and 4
// title-bar ends, 5 bottom-bar end, 6 arrow, 7 busy pointer).
inline constexpr int SM_TAB_END = 0, SM_TILE = 1, SM_RIVET = 2, SM_BAR_END = 3, SM_BAR_INNER = 4,
                     SM_BOTTOM_END = 5;

class ShellModel : public PixelModel {
 public:
  // The picture starts as this 320 x 200 page.
  explicit ShellModel(const std::vector<uint8_t>& page);

  // A line of any slope: straight and 45-degree lines exactly, any other
  // its end points in c and the rest of its box DONT_CARE.
  void any_line(int c, int x1, int y1, int x2, int y2);
  // Clipping on to the inclusive rectangle, or off.
  void clip_to(int x1, int y1, int x2, int y2);
  void clip_off() { clip = false; }

  // Text in the shell's ways: centred x (the centring rule over x and w),
  // engraved at (x, y) and embossed (c1 at y, c3 at y + 2, c2 at y + 1).
  static int center_x(const FontSpec& f, const std::string& s, int x, int w, bool bold = false);
  void emboss(const FontSpec& f, const std::string& s, int x, int y, int c1, int c2, int c3);
  // The edge pass of one glyph (character ch at x, y): a set bit, or with
  // `bold` a clear one right after a set one, makes a pixel that is not
  // `keep` into `paint`; another clear bit paints `bg` unless `transparent`.
  // Returns the glyph's width (0 outside the font).
  int edge(const FontSpec& f, char ch, int x, int y, int keep, int paint, bool bold, bool transparent, int bg);

  // The box and frame table.
  void popup_box(ShellRect r);
  void inset_box(ShellRect r);
  void bevel_box(ShellRect r);
  void groove(ShellRect r, int single);
  void frame_lines(int xa, int ya, int xb, int yc, int xd, int ye, int xf, int yg);
  void frame(ShellRect r);
  void frame_inset(ShellRect r, int inset, int top);
  void panel_fill_frame(ShellRect r);

  // Tiled panels and rivets, with the parts set's frames.
  void tiles(const std::vector<FrameSpec>& parts, int x, int y, int w, int h);
  void corner_rivets(const std::vector<FrameSpec>& parts, ShellRect r);
  void riveted_panel(const std::vector<FrameSpec>& parts, ShellRect r);
  void side_riveted_panel(const std::vector<FrameSpec>& parts, ShellRect r);
  void rivets(const std::vector<FrameSpec>& parts, int x, int y, int n);
  void bottom_bar(const std::vector<FrameSpec>& parts, int y);
  // The title bar with an insignia frame (null: none) and a text in font
  // f; `columns` of rivets beside the text (-1: by the rule).
  void title_bar(const std::vector<FrameSpec>& parts, const FrameSpec* insignia, const FontSpec& f,
                 const std::string& text, int columns = -1);
  // The title plate of rectangle r with its label in font f; `buffer`
  // false leaves out the texture blocks (no plate buffer).
  void title_plate(const std::vector<FrameSpec>& parts, const FontSpec& f, const std::string& label, ShellRect r,
                   bool buffer = true);
  void plate_corners(ShellRect r, int top);
  void plate_bottom(ShellRect r);

 private:
  // A 10 x 10 block of the picture, as the plate buffer carries it.
  std::vector<int> get_block(int sx, int sy) const;
  void put_block(const std::vector<int>& b, int dx, int dy);
};

// A hotspot's draw callback run on its own: an entry of rectangle r
// planted and loaded (the current rectangle and the loaded-entry pointer)
// over the back page as dialog_page_reset leaves it. Returns the back page
// before the call; dialog_back_page() gives it after. The current
// rectangle is left as the callback left it.
class ShellRig;
std::vector<uint8_t> draw_loaded_entry(ShellRig& rig, ShellRect r, void (*draw)());

}  // namespace kit
