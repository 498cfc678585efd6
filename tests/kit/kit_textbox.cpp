// The text boxes' fixtures on the shell rig (see kit_textbox.h).
#include "kit/kit_textbox.h"
#include "kit/kit_main_menu.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/screen.h"
#include "shell/textbox.h"

namespace kit {

namespace {

std::string tbk_text(const Bytes& b) { return {b.begin(), b.end()}; }

// Gives entries B0h to CFh a ramp of their own, so neighbouring interface shades stay distinct:
// C7h is step 23, making red 63 - 46 = 17, green 46 and blue 23. The other entries are scattered
// by multiplication, with % 64 keeping them in the VGA's 0 to 63 range.
Bytes tbk_palette() {
  Bytes b(768);
  for (int c = 0; c < 256; ++c) {
    const bool ui = c >= 0xB0 && c <= 0xCF;
    const auto at = static_cast<size_t>(3 * c);
    b[at] = static_cast<uint8_t>(ui ? 63 - (c - 0xB0) * 2 : (c * 11) % 64);
    b[at + 1] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 3 + 17) % 64);
    b[at + 2] = static_cast<uint8_t>(ui ? (c - 0xB0) : (c * 5 + 7) % 64);
  }
  return b;
}

}  // namespace

// Entry 0 is the box and entry 1 the title bar, which starts at 0, 0 and takes the box's width.
// Their order matters, since both are copied as one block to the fixed address.
TextBoxKit::TextBoxKit(ShellRig& r, ShellRect templ, int title_h) : rig(r), look(r.lm()) {
  std::vector<HotspotSpec> e(2);
  e[0] = hs_spec(static_cast<int16_t>(templ.x), static_cast<int16_t>(templ.y), static_cast<int16_t>(templ.w),
                 static_cast<int16_t>(templ.h), codeptr_far(FA_TB_DRAW), EV_REDRAW);
  e[1] = hs_spec(0, 0, static_cast<int16_t>(templ.w), static_cast<int16_t>(title_h), codeptr_far(FA_TB_DRAW_TITLE),
                 EV_REDRAW);
  // The rig plants where it has room; the template lives at its own place.
  const far_ptr planted = rig.hotspot_table(e);
  for (uint16_t i = 0; i < 2 * HS_BYTES; ++i) far_wr8(far_add(LM_TB_TABLE, i), far_rd8(far_add(planted, i)));
}

// The pointer is built on the data segment current at the call.
far_ptr TextBoxKit::text(const std::string& s) { return make_far(cur_dgroup, rig.str(s)); }

std::vector<uint8_t> TextBoxKit::background() {
  std::vector<uint8_t> px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[static_cast<size_t>(y * 320 + x)] = row_marker(x, y, 1);
  return px;
}

std::vector<uint32_t> TextBoxKit::as_frame(const std::vector<uint8_t>& page) {
  return frame_through_palette(page, tbk_palette());
}

// A screen's number is its position in the table, so TB_SCREEN placeholder names are pushed first
// to put TBOX at that index. The files are written before screens_load runs, so that the table is
// there to be loaded.
void TextBoxKit::screen56(const std::vector<std::string>& strings) {
  plant_screen_layer(rig);
  std::vector<ScreenNames> screens;
  for (int i = 0; i < TB_SCREEN; ++i) screens.push_back({"P" + std::to_string(i), "S" + std::to_string(i)});
  screens.push_back({"TBOX", "TB"});
  rig.dir().write("TAB/SCRTAB0.TAB", tbk_text(screen_table_file(screens)));
  rig.dir().write("PAL/TBOX.PAL", tbk_text(pal_file(tbk_palette(), {})));
  rig.dir().write("SCR/TBOX.SCR", tbk_text(scr_plane_file(320, 200, background(), HiPlane::Vga)));
  rig.dir().write("SCD/TB.SCD", lm_scd_file(strings));
  screens_load();
}

// Paints in layers from back to front: panel and frame, body text, title bar, rivets, then the
// title. Later layers cover earlier ones where they overlap, so reordering them can change the
// expected pixels.
ShellModel TextBoxKit::model(const std::vector<uint8_t>& page, ShellRect box, int title_h, const std::string& title,
                             uint16_t title_font_word, const std::vector<std::string>& lines,
                             uint16_t body_font_word) const {
  ShellModel m(page);
  m.tiles(look.parts, box.x, box.y, box.w, box.h);
  m.frame(box);
  const FontSpec& bf = look.font(body_font_word);
  for (size_t i = 0; i < lines.size(); ++i) {
    // With box.y 41 and a title bar of 14, the first line is at 41 + 14 + 4 = 59 and the second at
    // 66.
    const int y = box.y + title_h + 4 + 7 * static_cast<int>(i);
    int x = box.x + 11;
    const std::string& line = lines[i];
    size_t at = 0;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      // A word keeps its trailing space, so the space's width moves x on to the next word: "AB CD"
      // is drawn as "AB " and then "CD".
      end = end == std::string::npos ? line.size() : end + 1;
      const std::string word = line.substr(at, end - at);
      m.engrave(bf, word, 0xC7, 0xB3, 0xC0, x, y);
      x += model_text_width(bf, word);
      at = end;
    }
  }
  m.bevel_box({box.x, box.y, box.w, title_h});
  // For a box at y 41 and 100 high, the rows run from 46 in steps of 7 up to the limit of 135, the
  // last one at 130.
  for (int ry = box.y + 5; ry <= box.y + box.h - 6; ry += 7) {
    m.rivets(look.parts, box.x + 4, ry, 1);
    m.rivets(look.parts, box.x + box.w - 7, ry, 1);
  }
  if (!title.empty()) {
    const FontSpec& tf = look.font(title_font_word);
    m.emboss(tf, title, ShellModel::center_x(tf, title, box.x, box.w), box.y + 4, 193, 192, 177);
  }
  return m;
}

}  // namespace kit
