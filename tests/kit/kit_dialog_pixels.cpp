/*
 * Checks dialog drawing by doing it twice: in the emulated video memory and in a plain array of
 * expected colours. DialogKitGame starts the driver and plants fonts, frames and an item for the
 * real drawing code to use, while PixelModel and the model functions repeat the drawing from the
 * same font and frame descriptions. Both sides start from one background pattern, so stray or
 * missing pixels show up. A test resets the page, draws on both sides, reads the back page and
 * passes it to diff.
 */
#include "kit/kit_dialog_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "dos/res_font.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_chunk_prog.h"

namespace kit {

namespace {

// The dialog engine's cells the kit reads (KV offsets), from the engine's
// description.
constexpr uint16_t DP_CUR_RECT_H = 0x3BC3, DP_CUR_RECT_W = 0x3BC5, DP_CUR_RECT_Y = 0x3BC7, DP_CUR_RECT_X = 0x3BC9;
constexpr uint16_t DP_CUR_STATE = 0x3BCB, DP_CUR_ITEM = 0x3BCF;
constexpr int DP_W = 320, DP_H = 200;

// Fonts 0-3: proportional bit fonts of characters 32-90, heights 6-9, each
// glyph 3-6 pixels wide with its own bits (space blank).
FontSpec dp_font(int fi) {
  FontSpec f;
  f.kind = 1;
  f.first = 32;
  f.count = 59;
  f.h = static_cast<uint8_t>(6 + fi);
  f.w = 6;
  for (int g = 0; g < f.count; ++g) {
    // Widths vary so that a wrong advance shows: glyph 1 of font 0 is 3 + 5 % 4 = 4 pixels wide,
    // and space is 3.
    const int w = g == 0 ? 3 : 3 + (g * 5 + fi) % 4;
    f.widths.push_back(static_cast<uint8_t>(w));
    Bytes rows;
    for (int r = 0; r < f.h; ++r) {
      int v = (g * 29 + r * 13 + fi * 7) & 0xFF;
      // Bits right of the glyph's width are cleared: at width 4 the mask is F0h, so 1Dh becomes
      // 10h. A row left empty gets its leftmost pixel, so each row of a visible glyph draws
      // something.
      v &= (0xFF << (8 - w)) & 0xFF;
      if (v == 0) v = 0x80;
      rows.push_back(g == 0 ? uint8_t{0} : static_cast<uint8_t>(v));
    }
    f.glyphs.push_back(rows);
  }
  return f;
}

// About a fifth of the pixels are 0, which sprites leave transparent. The rest take six colours
// from a band of 8 that belongs to frame k, such as 16 to 21 for frame 0, so a wrong frame is seen
// by its colours.
FrameSpec dp_frame(int k, int w, int h) {
  FrameSpec fr;
  fr.w = w;
  fr.h = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      fr.pixels.push_back((x * 3 + y) % 5 == 0 ? uint8_t{0} : static_cast<uint8_t>(16 + 8 * k + (x + 2 * y) % 6));
  return fr;
}

uint8_t& dp_vram(uint16_t seg, int x, int y) {
  // Four pixels share one video address, one per plane, and a row takes 80 addresses. At segment
  // A000h, pixel (5,2) has address 161 and plane 1, which is byte 645 of the interleaved array.
  const uint32_t addr = static_cast<uint32_t>((seg - 0xA000) * 16 + 80 * y + x / 4);
  return vga_vram()[addr * 4 + static_cast<uint32_t>(x % 4)];
}

bool dp_glyph_bit(const FontSpec& f, int g, int r, int j) {
  const Bytes& rows = f.glyphs[static_cast<size_t>(g)];
  return (rows[static_cast<size_t>(r)] & (0x80 >> j)) != 0;
}

int dp_glyph_index(const FontSpec& f, char ch) {
  // The cast keeps characters above 127 from turning negative. Characters outside 32 to 90 have no
  // glyph, lower-case letters among them, and give -1.
  const int g = static_cast<uint8_t>(ch) - f.first;
  return g >= 0 && g < f.count ? g : -1;
}

// A glyph's width: its own in a proportional font, the font's in a fixed one.
int dp_glyph_w(const FontSpec& f, int g) { return f.widths.empty() ? f.w : f.widths[static_cast<size_t>(g)]; }

}  // namespace

// ---- The game ---------------------------------------------------------------------

struct DialogKitGame::Parts {
  // The driver variables are destroyed before the chunk variables, in reverse order of
  // declaration.
  std::unique_ptr<ChunkVars> chunks;
  std::unique_ptr<GfxDriverVars> drv;
};

DialogKitGame::DialogKitGame(const FlightSpec& setup) : parts_(std::make_unique<Parts>()) {
  // The flight comes first, since the chunk and driver variables are placed in its program;
  // gfx_init follows once they are in place.
  flight_ = std::make_unique<SynthFlight>(setup);
  parts_->chunks = std::make_unique<ChunkVars>(flight_->prog());
  parts_->drv = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("DialogKitGame: gfx_init failed");
  for (int fi = 0; fi < 4; ++fi) {
    fonts_.push_back(dp_font(fi));
    const std::string name = "K" + std::to_string(fi) + ".FNT";
    const Bytes file = fnt_file(fonts_.back());
    // The font goes through a real file in the game folder, so font_load reads it as it would any
    // font. The file is closed first so that its bytes are written out before the load.
    std::FILE* out = std::fopen((flight_->dir().path() / name).c_str(), "wb");
    if (!out) throw std::runtime_error("DialogKitGame: cannot write " + name);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    const int16_t slot = font_load(flight_->str(name));
    if (slot <= 0) throw std::runtime_error("DialogKitGame: font_load failed");
    ds_wr16(DK_KV_FONT_WORDS[fi], static_cast<uint16_t>(slot));
  }
  // Kit frames 0-12, every one of its own size; widths are whole 4-pixel
  // columns, as the driver blits them.
  const int sizes[13][2] = {{8, 11}, {12, 10}, {4, 5}, {4, 6}, {8, 3}, {4, 3}, {8, 14},
                            {12, 5}, {4, 4},   {20, 20}, {4, 18}, {24, 30}, {8, 9}};
  for (int k = 0; k < 13; ++k) kit_frames_.push_back(dp_frame(k, sizes[k][0], sizes[k][1]));
  ds_wr16(DK_KV_KIT_SET, make_set(kit_frames_));
  // Slider frames 0-7: the knobs (3 and 4) are not the size of frame 0.
  const int slider_sizes[8][2] = {{8, 6}, {60, 5}, {12, 4}, {8, 9}, {12, 12}, {4, 2}, {4, 3}, {4, 4}};
  // Numbering goes on from 13, which gives the slider frames colours from 120 up, clear of the kit
  // frames' highest, 117.
  for (int k = 0; k < 8; ++k) slider_frames_.push_back(dp_frame(13 + k, slider_sizes[k][0], slider_sizes[k][1]));
  ds_wr16(DK_KV_SLIDER_SET, make_set(slider_frames_));
  const far_ptr patch = mem_far_new(gfx_rect_size(10, 10), 0);
  ds_wr32(DK_KV_PATCH_BUF, patch);
  // 22 bytes is the length of the item record that set_kit_item fills, up to the long at +18.
  item_ = flight_->plant(std::vector<uint8_t>(22, 0));
  reset_page();
}

// The driver is reset in the body, while the flight and the driver's variables still exist; the
// members are released afterwards.
DialogKitGame::~DialogKitGame() { gfx_driver_reset(); }

uint16_t DialogKitGame::set_item(const KitItem& it) { return set_kit_item(item_, it); }

KitItem item_at(ModelRect r, uint16_t param, uint16_t state, uint16_t extra) {
  KitItem it;
  it.x = static_cast<int16_t>(r.x);
  it.y = static_cast<int16_t>(r.y);
  it.w = static_cast<int16_t>(r.w);
  it.h = static_cast<int16_t>(r.h);
  it.param = param;
  it.state = state;
  it.extra = extra;
  return it;
}

// Writes the item twice over: as a record at `at`, and as the engine's current item, rectangle and
// state. The state goes to the current cell and has no place in the record. The two longs at +8
// and +18 are zeroed, so nothing remains from an earlier item.
uint16_t set_kit_item(uint16_t at, const KitItem& it) {
  const uint16_t words[] = {static_cast<uint16_t>(it.x), static_cast<uint16_t>(it.y), static_cast<uint16_t>(it.w),
                            static_cast<uint16_t>(it.h)};
  for (uint16_t k = 0; k < 4; ++k) ds_wr16(static_cast<uint16_t>(at + 2 * k), words[k]);
  ds_wr32(static_cast<uint16_t>(at + 8), 0);
  ds_wr8(static_cast<uint16_t>(at + 12), it.mask);
  ds_wr8(static_cast<uint16_t>(at + 13), it.flags);
  ds_wr16(static_cast<uint16_t>(at + 14), it.param);
  ds_wr16(static_cast<uint16_t>(at + 16), it.extra);
  ds_wr32(static_cast<uint16_t>(at + 18), 0);
  ds_wr32(DP_CUR_ITEM, make_far(cur_dgroup, at));
  ds_wr16(DP_CUR_RECT_X, static_cast<uint16_t>(it.x));
  ds_wr16(DP_CUR_RECT_Y, static_cast<uint16_t>(it.y));
  ds_wr16(DP_CUR_RECT_W, static_cast<uint16_t>(it.w));
  ds_wr16(DP_CUR_RECT_H, static_cast<uint16_t>(it.h));
  ds_wr16(DP_CUR_STATE, it.state);
  return at;
}

// Values run from 1 to 97, below the 180 to 201 of the line-drawn boxes, and neighbouring pixels
// differ, so a shifted copy shows. Pixel (10,4) gets 1 + 50 % 97 = 51.
uint8_t DialogKitGame::pattern(int x, int y) { return static_cast<uint8_t>(1 + (x * 3 + y * 5) % 97); }

void DialogKitGame::reset_page() { dialog_page_reset(); }

std::vector<uint8_t> DialogKitGame::back_page() const { return dialog_back_page(); }

void dialog_page_reset() {
  const uint16_t back = drv_rd16(DRV_PAGE_BACK);
  // Reads and writes both go to the back page, and the clip, fill and text settings are cleared so
  // that one drawing cannot affect the next.
  drv_wr16(DRV_PAGE_READ, back);
  drv_wr16(DRV_PAGE_WRITE, back);
  drv_wr8(DRV_CLIP_ON, 0);
  drv_wr8(DRV_FILL_ON, 0);
  drv_wr8(DRV_TEXT_FLAGS, 0);
  drv_wr8(DRV_TEXT_BG, 0);
  for (int y = 0; y < DP_H; ++y)
    for (int x = 0; x < DP_W; ++x) dp_vram(back, x, y) = DialogKitGame::pattern(x, y);
}

std::vector<uint8_t> dialog_back_page() {
  const uint16_t back = drv_rd16(DRV_PAGE_BACK);
  std::vector<uint8_t> out;
  out.reserve(DP_W * DP_H);
  // Rows from top to bottom, so pixel (x,y) is at y * 320 + x, the index the model uses too.
  for (int y = 0; y < DP_H; ++y)
    for (int x = 0; x < DP_W; ++x) out.push_back(dp_vram(back, x, y));
  return out;
}

void plant_slider_look(int16_t i, const SliderLook& s) {
  // The record's layout: 32 bytes per slider from 073Ch.
  const auto rec = static_cast<uint16_t>(0x073C + 32 * i);
  // Five words fill +0 to +9 and eight signed bytes follow at +10 to +17; the rest of the 32 bytes
  // is left as it was. Slider 2 starts at 077Ch.
  const std::pair<uint16_t, int16_t> words[] = {{0, s.command}, {2, s.label}, {4, s.track}, {6, s.second}, {8, s.knob}};
  for (const auto& [at, v] : words) ds_wr16(static_cast<uint16_t>(rec + at), static_cast<uint16_t>(v));
  const int8_t bytes[] = {s.label_y, s.track_x, s.track_y, s.second_x, s.second_y, s.knob_y, s.travel_x, s.margin};
  for (uint16_t k = 0; k < 8; ++k) ds_wr8(static_cast<uint16_t>(rec + 10 + k), static_cast<uint8_t>(bytes[k]));
}

// ---- The pixel model ------------------------------------------------------------------

PixelModel::PixelModel() : px(DP_W * DP_H) {
  for (int y = 0; y < DP_H; ++y)
    for (int x = 0; x < DP_W; ++x) px[static_cast<size_t>(y * DP_W + x)] = DialogKitGame::pattern(x, y);
}

// Outside the screen there is no expected colour, so the answer is DONT_CARE and not an error.
int PixelModel::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= DP_W || y >= DP_H) return DONT_CARE;
  return px[static_cast<size_t>(y * DP_W + x)];
}

// Every model drawing ends here, so off-screen parts are dropped quietly. The clip limits are
// inclusive and count only while clip is set.
void PixelModel::put(int x, int y, int c) {
  if (x < 0 || y < 0 || x >= DP_W || y >= DP_H) return;
  if (clip && (x < cx1 || x > cx2 || y < cy1 || y > cy2)) return;
  px[static_cast<size_t>(y * DP_W + x)] = c;
}

// Both end points are drawn, so equal ends give one pixel. Only horizontal, vertical and 45-degree
// lines are accepted: (0,0) to (3,-3) gives 4 pixels, while a slope of another kind throws, as the
// model has no rule for its steps.
void PixelModel::line(int c, int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int n = std::max(std::abs(dx), std::abs(dy));
  if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) throw std::logic_error("PixelModel::line: not straight");
  const int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  for (int i = 0; i <= n; ++i) put(x1 + sx * i, y1 + sy * i, c);
}

void PixelModel::fill(int c, int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) put(x + i, y + j, c);
}

void PixelModel::outline(int c, int x, int y, int w, int h) {
  line(c, x, y, x + w - 1, y);
  line(c, x, y + h - 1, x + w - 1, y + h - 1);
  line(c, x, y, x, y + h - 1);
  line(c, x + w - 1, y, x + w - 1, y + h - 1);
}

// Returns the x after the last glyph. Bold draws each pixel again one column to the right and
// widens the advance by 1: an A of font 0 at x 10 ends at 14, or at 15 in bold. Characters without
// a glyph take no room.
int PixelModel::text(const FontSpec& f, const std::string& s, int x, int y, int c, bool bold) {
  for (char ch : s) {
    const int g = dp_glyph_index(f, ch);
    if (g < 0) continue;
    const int w = dp_glyph_w(f, g);
    for (int r = 0; r < f.h; ++r)
      for (int j = 0; j < w; ++j)
        if (dp_glyph_bit(f, g, r, j)) {
          put(x + j, y + r, c);
          if (bold) put(x + j + 1, y + r, c);
        }
    x += w + (bold ? 1 : 0);
  }
  return x;
}

// Three passes, whose order makes the effect. For an upright stroke on rows 0 to 2, the first
// colours rows 0 to 2 with c1 and the second rows 1 to 3 with c2. The third gives c3 to stroke
// pixels that are no longer c1, rows 1 and 2. What remains is a c1 top edge, a c3 body and a c2
// edge below. c1 must differ from c2 for this to work.
void PixelModel::engrave(const FontSpec& f, const std::string& s, int c1, int c2, int c3, int x, int y, bool bold) {
  text(f, s, x, y, c1, bold);
  text(f, s, x, y + 1, c2, bold);
  for (char ch : s) {
    const int g = dp_glyph_index(f, ch);
    if (g < 0) continue;
    const int w = dp_glyph_w(f, g);
    for (int r = 0; r < f.h; ++r)
      for (int j = 0; j < w; ++j) {
        // The bold copy counts as part of the stroke inside the glyph's width; the extra column at
        // x + w keeps the colours of the first two passes.
        const bool on = dp_glyph_bit(f, g, r, j) || (bold && j > 0 && dp_glyph_bit(f, g, r, j - 1));
        if (on && at(x + j, y + r) != c1) put(x + j, y + r, c3);
      }
    x += w + (bold ? 1 : 0);
  }
}

void PixelModel::sprite(const FrameSpec& fr, int x, int y, bool mirror) {
  for (int j = 0; j < fr.h; ++j)
    for (int i = 0; i < fr.w; ++i) {
      // Mirroring reads the row from its right end, while the sprite still covers the same columns
      // from x.
      const uint8_t v = fr.pixels[static_cast<size_t>(j * fr.w + (mirror ? fr.w - 1 - i : i))];
      if (v != 0) put(x + i, y + j, v);
    }
}

// An empty string means a match. The first 12 differences are listed and the total is added when
// there are more. DONT_CARE pixels are skipped. The page must hold 320 by 200 values in row order.
std::string PixelModel::diff(const std::vector<uint8_t>& page) const {
  std::ostringstream out;
  int n = 0;
  for (int y = 0; y < DP_H; ++y)
    for (int x = 0; x < DP_W; ++x) {
      const int want = px[static_cast<size_t>(y * DP_W + x)];
      const int got = page[static_cast<size_t>(y * DP_W + x)];
      if (want == DONT_CARE || want == got) continue;
      if (n++ < 12) out << "(" << x << "," << y << ") got " << got << " want " << want << "\n";
    }
  if (n > 12) out << "... " << n << " pixels differ\n";
  return out.str();
}

int model_text_width(const FontSpec& f, const std::string& s) {
  int w = 0;
  for (char ch : s) {
    const int g = dp_glyph_index(f, ch);
    if (g >= 0) w += dp_glyph_w(f, g);
  }
  return w;
}

int model_center_x(const FontSpec& f, const std::string& s, int x, int w, bool bold) {
  // Text that fills or exceeds the width starts at x. Otherwise half the spare room, rounded down,
  // plus 1 is added: 29 spare pixels give x + 15. Bold takes one pixel off for each character of
  // the string.
  int d = w - model_text_width(f, s);
  if (bold) d -= static_cast<int>(s.size());
  return d <= 0 ? x : x + d / 2 + 1;
}

// ---- The kit's drawings, from its line tables ----------------------------------------------

void model_bevel_box(PixelModel& m, ModelRect r) {
  // The right and bottom edges lie at x + w and y + h, so the box is one pixel larger each way
  // than its rectangle. Later lines cover earlier ones, and the two lowest corners are never
  // painted.
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  m.fill(184, x, y, r.w, r.h);
  m.line(194, x, y, x2, y);
  m.line(180, x + 1, y + 1, x2 - 1, y + 1);
  m.line(192, x, y + 1, x, y2 - 1);
  m.line(192, x2, y + 1, x2, y2 - 1);
  m.line(191, x + 1, y + 2, x + 1, y2);
  m.line(191, x2 - 1, y + 2, x2 - 1, y2);
  m.line(196, x + 1, y2, x2 - 1, y2);
  m.line(193, x, y2 - 1, x2, y2 - 1);
  m.line(192, x, y2 - 2, x2, y2 - 2);
}

void model_inset_box(PixelModel& m, ModelRect r) {
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  m.line(198, x, y, x2, y);
  m.line(192, x, y, x, y2);
  m.line(192, x2, y, x2, y2);
  m.line(180, x, y2, x2, y2);
  m.line(199, x + 1, y + 1, x2 - 1, y + 1);
  m.line(199, x + 1, y + 1, x + 1, y2 - 1);
  m.line(199, x2 - 1, y + 1, x2 - 1, y2 - 1);
  m.line(194, x + 1, y2 - 1, x2 - 1, y2 - 1);
  // The fill stops inside both rings: with w = 20 it covers x + 2 to x + 18, next to the inner
  // line at x + 19.
  m.fill(192, x + 2, y + 2, r.w - 3, r.h - 3);
}

void model_groove_box(PixelModel& m, ModelRect r, int flag) {
  // Here the right edge is at x + w - 1, unlike the bevel and inset boxes. A flag of 0 adds a row
  // just below the rectangle.
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  m.line(194, x, y, x2 - 1, y);
  m.line(192, x, y + 1, x, y2 - 2);
  m.line(192, x2 - 1, y + 1, x2 - 1, y2 - 2);
  m.line(199, x, y2 - 1, x2 - 1, y2 - 1);
  if (flag == 0) m.line(192, x, y2, x2 - 1, y2);
}

void model_framed_panel(PixelModel& m, ModelRect r) {
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  m.fill(184, x, y, w, h);
  // The edge lines that follow stop one pixel short of each end, so the corners keep 196 from this
  // outline.
  m.outline(196, x, y, w, h);
  m.line(194, x + 1, y, x + w - 2, y);
  m.line(192, x, y + 1, x, y + h - 2);
  m.line(192, x + w - 1, y + 1, x + w - 1, y + h - 2);
  m.line(199, x + 1, y + h - 1, x + w - 2, y + h - 1);
  m.outline(195, x + 1, y + 1, w - 2, h - 2);
}

void model_button_face(PixelModel& m, ModelRect r, int raised) {
  // Pressing swaps the top and bottom line colours and darkens the middle by one index. The middle
  // fits between the lines: for w = 20 it runs from x + 4 to x + 15, with the lines at x + 3 and x
  // + 16.
  const int x = r.x, y = r.y, X2 = r.x + r.w - 4, Y2 = r.y + r.h - 3;
  m.fill(195, x + 1, y + 1, r.w - 2, r.h - 2);
  m.line(raised ? 198 : 201, x + 3, y + 2, X2, y + 2);
  m.line(200, x + 3, y + 3, x + 3, Y2);
  m.line(200, X2, y + 3, X2, Y2);
  m.line(raised ? 201 : 198, x + 3, Y2, X2, Y2);
  m.fill(raised ? 199 : 200, x + 4, y + 3, r.w - 8, r.h - 6);
}

void model_arrow_button(PixelModel& m, ModelRect r, int flag) {
  const int x = r.x, y = r.y, x2 = r.x + r.w - 1, y2 = r.y + r.h - 1;
  m.line(flag ? 198 : 201, x, y, x2, y);
  m.line(200, x, y, x, y2);
  m.line(200, x2, y, x2, y2);
  m.line(flag ? 201 : 198, x, y2, x2, y2);
  m.fill(flag ? 199 : 200, x + 1, y + 1, r.w - 2, r.h - 2);
}

void model_frame_lines(PixelModel& m, int x1, int y1, int x2, int y3, int x4, int y5, int x6, int y7) {
  m.line(194, x1, y1, x2, y1);
  m.line(181, x1, y1 + 1, x2, y1 + 1);
  m.line(192, x1, y3 + 1, x1, y5);
  m.line(192, x2, y3 + 1, x2, y5);
  m.line(191, x1 + 1, y3 + 2, x1 + 1, y5);
  m.line(191, x2 - 1, y3 + 2, x2 - 1, y5);
  m.line(193, x4, y7, x6, y7);
  m.line(196, x4, y7 - 1, x6, y7 - 1);
  // The lines above still obey a clip the caller has set; from here on it is off, so a caller that
  // wants it must set it again.
  m.clip = false;
}

void model_tiles(PixelModel& m, const FrameSpec& tile, ModelRect r) {
  m.clip = true;
  m.cx1 = r.x;
  m.cx2 = r.x + r.w - 1;
  m.cy1 = r.y;
  m.cy2 = r.y + r.h - 1;
  if (r.h >= 1) {
    // Tiles overlap by 2 columns, and each row, 3 pixels lower, starts 4 further right. A start
    // that reaches the left edge moves back one step, so the clip trims the first tile instead of
    // leaving a gap. With a tile 8 wide and r.x = 10, rows start at 4, 8 and 6, then 4 again. The
    // tile must be wider than 2, or the inner loop would not advance.
    const int step = tile.w - 2;
    int start = r.x;
    for (int ty = m.cy1; ty <= m.cy2; ty += 3) {
      if (start >= m.cx1) start -= step;
      for (int tx = start; tx <= m.cx2; tx += step) m.sprite(tile, tx, ty);
      start += 4;
    }
  }
  m.clip = false;
}

void model_diamond(PixelModel& m, ModelRect r, int colour, int start) {
  // The rectangle must be square with an odd side, so that the edges are true diagonals: side 9
  // gives half = 4 and corners 4 apart both ways. With side 8 the corners are 3 and 4 apart, and
  // line throws.
  const int half = r.w / 2;
  const int cx[4] = {r.x + half, r.x + r.w - 1, r.x + half, r.x};
  const int cy[4] = {r.y, r.y + half, r.y + r.h - 1, r.y + half};
  const int mx = r.x + half, my = r.y + half;
  for (int y = r.y - 1; y <= r.y + r.h; ++y)
    for (int x = r.x - 1; x <= r.x + r.w; ++x) {
      // Distance is counted in steps along x and y: below half is the inside, half itself is the
      // edge drawn later, and the ring just outside is left out of the comparison. That ring's
      // tips explain why the loops go one pixel past the rectangle.
      const int d = std::abs(x - mx) + std::abs(y - my);
      if (d < half) m.put(x, y, colour);
      if (d == half + 1) m.put(x, y, DONT_CARE);
    }
  // start turns the pair of 201 edges around the diamond: 0 puts them on the right side, 3 along
  // the top.
  for (int i = 0; i < 4; ++i) {
    const int a = (start + i) & 3, b = (start + i + 1) & 3;
    m.line(i < 2 ? 201 : 198, cx[a], cy[a], cx[b], cy[b]);
  }
}

void model_push_button(PixelModel& m, ModelRect r, int groove, int raised, const FontSpec& f, const std::string& label,
                       int dy, int a, int b, int c) {
  // The groove goes first, the face is laid inside it and the label comes last, because each
  // covers what lies beneath. The label is centred without bold, and dy counts from the
  // rectangle's top.
  model_groove_box(m, r, groove);
  model_button_face(m, r, raised);
  m.engrave(f, label, a, b, c, model_center_x(f, label, r.x, r.w), r.y + dy);
}

}  // namespace kit
