// The mission shell's drawing toolkit against the kit's model of its
// drawing rules: the toolkit row of each program, boxes and frames, tiled
// panels, rivets, the title bar, the title plate, text, the
// registered callbacks, and the pop-up boxes that two screens draw around
// their entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_synth.h"
#include "shell/dogace.h"
#include "shell/draw.h"
#include "shell/flyhist.h"

namespace test_shell_shell_draw {

using kit::ShellModel;
using kit::ShellRect;

// The shell's cells as the toolkit's description gives them.
constexpr uint16_t RECT_X = 0x5FDA, RECT_Y = 0x5FD8, RECT_W = 0x5FD6, RECT_H = 0x5FD4;
// Both rectangles lie in memory in reverse order, height at the lowest address and x at the
// highest, one word each.
constexpr uint16_t SAVED_X = 0x5FFE, SAVED_Y = 0x5FFC, SAVED_W = 0x5FFA, SAVED_H = 0x5FF8;
// Two colour words shared by the text routines: glyph_edge takes its colours from them, and
// text_engrave overwrites them with its first and third colour.
constexpr uint16_t CELL_A = 0x201E, CELL_B = 0x201C;
// The first two are far pointers of 4 bytes, the loaded hotspot entry and the plate's buffer.
// TODAY is three single bytes: month counted from 0, day, year.
constexpr uint16_t LOADED_ENTRY = 0x5FE0, PLATE_BUF = 0x6000, TODAY = 0x2020;
// These words hold the number of a loaded font and not the font itself, so font() reads the word
// before it selects.
constexpr uint16_t FONT_TEXT = 0x421A, FONT_BUTTON = 0x421C, FONT_PLATE = 0x4220, FONT_BAR = 0x4222;

// The cast keeps a negative coordinate as its 16-bit pattern, and cur_rect turns it back through
// int16_t.
void set_rect(ShellRect r) {
  ds_wr16(RECT_X, static_cast<uint16_t>(r.x));
  ds_wr16(RECT_Y, static_cast<uint16_t>(r.y));
  ds_wr16(RECT_W, static_cast<uint16_t>(r.w));
  ds_wr16(RECT_H, static_cast<uint16_t>(r.h));
}

ShellRect cur_rect() {
  return {static_cast<int16_t>(ds_rd16(RECT_X)), static_cast<int16_t>(ds_rd16(RECT_Y)),
          static_cast<int16_t>(ds_rd16(RECT_W)), static_cast<int16_t>(ds_rd16(RECT_H))};
}

bool same(ShellRect a, ShellRect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

void font(uint16_t word) { gfx_font_select(static_cast<int16_t>(ds_rd16(word))); }

// The shell with its look: fonts, parts, insignia and a plate buffer; the
// back page painted with the kit's pattern and every page the back page.
struct Shell {
  // rig has to stay in front of look: members are built in the order they are declared, and look
  // takes rig.lm() in its initialiser.
  kit::ShellRig rig;
  kit::ShellLook look{rig.lm()};
  Shell() { kit::dialog_page_reset(); }
  // A one-entry hotspot table with this label made the loaded entry.
  void loaded_label(const std::string& text) {
    kit::HotspotSpec e;
    e.label_text = text;
    ds_wr32(LOADED_ENTRY, rig.hotspot_table({e}));
  }
  // A default entry has no label, which is the case where the title plate has nothing to show.
  void loaded_no_label() { ds_wr32(LOADED_ENTRY, rig.hotspot_table({kit::HotspotSpec{}})); }
  // The model starts from a copy of the back page as it is now. It must be taken after the page
  // reset and before the routine under test draws; the expected shapes are then drawn into the
  // copy, and an empty diff means that both pages agree.
  ShellModel model() const { return ShellModel(kit::dialog_back_page()); }
};

// A text of the font whose width is exactly w (w >= 2), from its glyphs.
std::string text_of_width(const kit::FontSpec& f, int w) {
  // A font without a width table is a fixed one, and each glyph is then f.w wide.
  auto width_of = [&f](int g) { return f.widths.empty() ? int{f.w} : int{f.widths[static_cast<size_t>(g)]}; };
  std::string s;
  int left = w;
  while (left > 0) {
    int pick = -1;
    for (int g = 1; g < f.count; ++g) {
      const int gw = width_of(g);
      // Take a glyph that fills the rest exactly, or else the widest that leaves at least 2
      // pixels, since a rest of 1 might fit no glyph. With 7 left, for example, a glyph of 6 is
      // passed over and one of 5 may be taken.
      if (gw == left || (gw <= left - 2 && (pick < 0 || gw > width_of(pick)))) pick = g;
      if (gw == left) break;
    }
    // Without this stop a font with no fitting glyph would index the tables with -1.
    if (pick < 0) throw std::logic_error("text_of_width: no glyph fits");
    s.push_back(static_cast<char>(f.first + pick));
    left -= width_of(pick);
  }
  return s;
}

// ---- The toolkit row of each program ----------------------------------------------

TEST(ShellDraw, ToolkitRowOfTheShell) {
  Shell s;
  EXPECT_EQ(&ui_cells_running(), &ui_lm);
  set_rect({11, 22, 33, 44});
  rect_save();
  EXPECT_EQ(ds_rd16(SAVED_X), 11);
  EXPECT_EQ(ds_rd16(SAVED_Y), 22);
  EXPECT_EQ(ds_rd16(SAVED_W), 33);
  EXPECT_EQ(ds_rd16(SAVED_H), 44);
  // Growing by 3 moves x and y back by 3 and adds 6 to each size: 11, 22, 33, 44 becomes 8, 19,
  // 39, 50. The shrink by 3 undoes exactly that.
  rect_grow(3);
  EXPECT_TRUE(same(cur_rect(), {8, 19, 39, 50}));
  lm_rect_shrink(3);
  EXPECT_TRUE(same(cur_rect(), {11, 22, 33, 44}));
  // A negative shrink takes the rectangle away from the saved values, so the restore after it has
  // something to bring back.
  lm_rect_shrink(-7);
  lm_rect_restore();
  EXPECT_TRUE(same(cur_rect(), {11, 22, 33, 44}));
  // Engraving leaves its first colour in cell A, its third in cell B.
  font(FONT_BUTTON);
  text_engrave(s.rig.str("AB"), 0xC4, 0xC9, 0xC6, 5, 5);
  EXPECT_EQ(ds_rd16(CELL_A), 0xC4);
  EXPECT_EQ(ds_rd16(CELL_B), 0xC6);

  // rect_copy: the current rectangle from the read page to the write page.
  kit::dialog_page_reset();
  const uint16_t back = drv_rd16(DRV_PAGE_BACK), front = drv_rd16(DRV_PAGE_FRONT);
  // The whole front page becomes colour 33h and is then made the read page, with the back page as
  // the write page. Only the pixels inside the rectangle may turn to 33h on the back page.
  drv_wr16(DRV_PAGE_WRITE, front);
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, 0x33);
  drv_wr8(DRV_DRAW_COL, 0x33);
  gfx_rect(0, 0, 320, 200);
  drv_wr16(DRV_PAGE_READ, front);
  drv_wr16(DRV_PAGE_WRITE, back);
  // (The driver copies whole 4-pixel columns: an aligned rectangle.)
  ShellModel m = s.model();
  m.fill(0x33, 32, 40, 16, 9);
  set_rect({32, 40, 16, 9});
  rect_copy();
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
}

TEST(ShellDraw, ToolkitRowOfTheOtherPrograms) {
  {
    // The flight program's save slot is its own: nothing else of its data
    // segment changes.
    kit::SynthFlight f;
    // The flight program's current rectangle, in the order height, width, y, x, gets 100 to 103,
    // so each word can be recognised in the save slot.
    for (uint16_t k = 0; k < 4; ++k) ds_wr16(static_cast<uint16_t>(0x3BC3 + 2 * k), static_cast<uint16_t>(100 + k));
    std::vector<uint8_t> before(0x10000);
    // The counter is wider than 16 bits on purpose: a uint16_t would wrap to 0 after 0xFFFF and
    // the loop would not end.
    for (uint32_t i = 0; i < 0x10000; ++i) before[i] = ds_rd8(static_cast<uint16_t>(i));
    rect_save();
    for (uint32_t i = 0; i < 0x10000; ++i) {
      const uint8_t now = ds_rd8(static_cast<uint16_t>(i));
      // Eight bytes, four words from 3BDAh to 3BE1h, are the save slot and may change.
      if (i >= 0x3BDA && i < 0x3BE2)
        continue;
      ASSERT_EQ(now, before[i]) << "DS:" << std::hex << i;
    }
    // The order is kept in the copy: the lowest word is the height, and x follows 6 bytes higher.
    EXPECT_EQ(ds_rd16(0x3BDA), 100);  // height
    EXPECT_EQ(ds_rd16(0x3BE0), 103);  // x
    EXPECT_EQ(&ui_cells_running(), &ui_kv);
  }
  kit::FlightSpec intro;
  intro.id = PROG_INTRO;
  // The flight program above ended with its block, so the two synthetic programs are not alive at
  // the same time.
  kit::SynthFlight f(intro);
  // The intro has no toolkit row, so each call has to end in the same fatal text and not touch
  // cells of some other program.
  for (const auto& call : std::vector<std::function<void()>>{[] { rect_save(); }, [] { lm_rect_shrink(1); },
                                                             [] { rect_copy(); }, [] { glyph_edge('A', 0, 0); }})
    EXPECT_EQ(f.run(call).fatal, "shell_ui draw: toolkit function called from INTRO");
}

// ---- Boxes and frames ----------------------------------------------------------------

TEST(ShellDraw, BoxesAndFramesFollowTheirTables) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::function<void(ShellModel&, ShellRect)> model;
  };
  // Each row pairs a toolkit routine with the model's version of it. The two inset routines share
  // one model, so they must draw the same pixels.
  const Case cases[] = {
      {"popup", draw_popup_box, [](ShellModel& m, ShellRect r) { m.popup_box(r); }},
      {"inset", draw_inset_box, [](ShellModel& m, ShellRect r) { m.inset_box(r); }},
      {"inset2", draw_inset_box2, [](ShellModel& m, ShellRect r) { m.inset_box(r); }},
      {"bevel", draw_bevel_box, [](ShellModel& m, ShellRect r) { m.bevel_box(r); }},
      {"groove 0", [] { draw_groove(0); }, [](ShellModel& m, ShellRect r) { m.groove(r, 0); }},
      {"groove 1", [] { draw_groove(1); }, [](ShellModel& m, ShellRect r) { m.groove(r, 1); }},
      {"frame", lm_draw_frame, [](ShellModel& m, ShellRect r) { m.frame(r); }},
      {"frame inset", [] { draw_frame_inset(6, 12); }, [](ShellModel& m, ShellRect r) { m.frame_inset(r, 6, 12); }},
      {"panel fill frame", panel_fill_frame, [](ShellModel& m, ShellRect r) { m.panel_fill_frame(r); }},
      {"fill c1", rect_fill_c1, [](ShellModel& m, ShellRect r) { m.fill(0xC1, r.x, r.y, r.w, r.h); }},
  };
  Shell s;
  // x and width are not multiples of 4, so the edges fall inside the driver's 4-pixel columns.
  const ShellRect r{37, 29, 121, 63};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::dialog_page_reset();
    set_rect(r);
    ShellModel m = s.model();
    c.model(m, r);
    c.draw();
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
    // Besides the pixels, each routine has to hand back the current rectangle unchanged and leave
    // clipping off, because callers go on drawing with both.
    EXPECT_TRUE(same(cur_rect(), r));
    EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
  }
}

TEST(ShellDraw, ScreenClearsFillTheBackPage) {
  Shell s;
  const std::pair<std::function<void()>, int> cases[] = {
      {screen_clear_black, 0x00}, {screen_clear_panel, 0xB8}, {[] { screen_clear(0x5A); }, 0x5A}};
  for (const auto& [clear, colour] : cases) {
    kit::dialog_page_reset();
    // The front page is selected and a small clip is set beforehand. A clear that did not choose
    // the back page and switch clipping off itself would leave the back page unfilled.
    drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_FRONT));
    kit::set_clip(10, 10, 20, 20);
    ShellModel m = s.model();
    m.fill(colour, 0, 0, 320, 200);
    clear();
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << colour;
    EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
  }
}

// ---- Tiles and rivets --------------------------------------------------------------------

TEST(ShellDraw, TiledPanels) {
  Shell s;
  // An unaligned panel with cut tiles, the whole screen, and a single row ending exactly at the
  // right edge (250 + 70 = 320).
  for (const ShellRect r : {ShellRect{13, 21, 97, 40}, ShellRect{0, 0, 320, 200}, ShellRect{250, 190, 70, 1}}) {
    kit::dialog_page_reset();
    ShellModel m = s.model();
    m.tiles(s.look.parts, r.x, r.y, r.w, r.h);
    lm_tile_fill(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                 static_cast<int16_t>(r.h));
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << r.x << "," << r.y;
    EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
  }
  // The current rectangle's panel.
  kit::dialog_page_reset();
  set_rect({40, 50, 60, 30});
  ShellModel m = s.model();
  m.tiles(s.look.parts, 40, 50, 60, 30);
  tile_fill_rect();
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");

  // No height: nothing but clipping off. A tile of 2 columns or fewer
  // would never advance: nothing, clipping off (it never ended before).
  for (const int tile_w : {1, 2, 12}) {
    // A copy is changed, so s.look.parts keeps the normal tile. Part 1 is the tile, here replaced
    // by one that is 1 or 2 columns wide and 5 rows high.
    std::vector<kit::FrameSpec> parts = s.look.parts;
    if (tile_w != 12) parts[1] = kit::FrameSpec{tile_w, 5, std::vector<uint8_t>(static_cast<size_t>(tile_w) * 5, 7)};
    ds_wr16(LM_PARTS_SET, kit::make_set(parts));
    for (const int h : {0, -3, 20}) {
      // The normal 12-column tile with height 20 would really draw, so that pair is left out; the
      // narrow tiles have to draw nothing at this height too.
      if (tile_w == 12 && h > 0) continue;
      kit::dialog_page_reset();
      // Clipping is switched on first, so finding it off afterwards shows that the early way out
      // does it as well.
      kit::set_clip(0, 0, 100, 100);
      const std::vector<uint8_t> before = kit::dialog_back_page();
      lm_tile_fill(30, 30, 80, static_cast<int16_t>(h));
      EXPECT_EQ(kit::dialog_back_page(), before) << tile_w << " " << h;
      EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
    }
  }
}

TEST(ShellDraw, RivetsAndRivetedPanels) {
  Shell s;
  const ShellRect r{60, 40, 90, 52};
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::function<void(ShellModel&)> model;
  };
  const auto& parts = s.look.parts;
  // A rivet count of 0 or below draws nothing, so those models stay empty. The bottom bar takes
  // just the y of the current rectangle.
  const Case cases[] = {
      {"corners", draw_corner_rivets, [&](ShellModel& m) { m.corner_rivets(parts, r); }},
      {"riveted", draw_riveted_panel, [&](ShellModel& m) { m.riveted_panel(parts, r); }},
      {"side riveted", draw_side_riveted_panel, [&](ShellModel& m) { m.side_riveted_panel(parts, r); }},
      {"three", [] { draw_rivets(5, 6, 3); }, [&](ShellModel& m) { m.rivets(parts, 5, 6, 3); }},
      {"none", [] { draw_rivets(5, 6, 0); }, [](ShellModel&) {}},
      {"negative", [] { draw_rivets(5, 6, -2); }, [](ShellModel&) {}},
      {"bottom bar", draw_bottom_bar, [&](ShellModel& m) { m.bottom_bar(parts, r.y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::dialog_page_reset();
    set_rect(r);
    ShellModel m = s.model();
    c.model(m);
    c.draw();
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  }
}

// ---- The title bar --------------------------------------------------------------------------

TEST(ShellDraw, TitleBarRivetColumnsBesideTheText) {
  Shell s;
  const kit::FontSpec& f = s.look.font(FONT_BAR);
  // d: the text's centred x less the bar's x; the columns that follow.
  const std::pair<int, int> cases[] = {{6, 0}, {7, 1}, {13, 1}, {14, 2}, {34, 4}, {35, 4}, {80, 4}};
  // One rivet column fits for each full 7 pixels of d, up to four: 6 gives 0, 7 and 13 give 1, 14
  // gives 2, 34 gives 4, and 80 would give 11 but stays at 4.
  for (const auto& [d, cols] : cases) {
    // Centring puts the text at half the free width plus 1. For d = 7 the text is 219 - 12 = 207
    // wide, the free 12 pixels halve to 6, and 6 + 1 is 7 again.
    const std::string text = text_of_width(f, 219 - 2 * (d - 1));
    ASSERT_EQ(ShellModel::center_x(f, text, 49, 219) - 49, d);
    kit::dialog_page_reset();
    // A rectangle unrelated to the bar: the bar is drawn at its own fixed place, and the caller's
    // rectangle has to come back.
    const ShellRect caller{1, 2, 3, 4};
    set_rect(caller);
    ShellModel m = s.model();
    m.title_bar(s.look.parts, &s.look.insignia[2], f, text, cols);
    draw_title_bar(2, s.rig.str(text));
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << "d " << d;
    EXPECT_TRUE(same(cur_rect(), caller));
  }
  // No text: a text 0 pixels wide, centred far from the edge: four columns.
  kit::dialog_page_reset();
  ShellModel m = s.model();
  m.title_bar(s.look.parts, &s.look.insignia[0], f, "", 4);
  // A null text pointer is allowed. With width 0 the centred x lies 219 / 2 + 1 = 110 pixels into
  // the bar, well past the limit for four columns.
  draw_title_bar(0, 0);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
}

TEST(ShellDraw, TitleBarOfAServiceChoosesItsInsignia) {
  Shell s;
  kit::plant_lm_month_days();
  kit::plant_lm_epoch(0);
  const uint8_t date[3] = {4, 17, 43};  // 17 May 1943
  // The date goes in as three bytes because the title bar routine finds today's date there; the
  // same date as a day number is the base for the days in the table.
  for (uint16_t k = 0; k < 3; ++k) ds_wr8(static_cast<uint16_t>(TODAY + k), date[k]);
  const uint16_t today = kit::lm_cal_day(4, 17, 43);
  const uint16_t text = s.rig.str("SQUADRON");
  struct Case {
    int16_t service;
    uint16_t day;
    int insignia;  // -1 none
  };
  // The days cover today, the day after, 0 and 0xFFFF. An insignia of -1 means that the bar is
  // drawn with its text but without a picture, for services 11 and 7Fh here.
  const Case cases[] = {
      {0, today, 1},         {2, static_cast<uint16_t>(today + 1), 6}, {1, 0, 1}, {3, 0xFFFF, 0},
      {6, 0xFFFF, 7},        {7, 0, 2},                                {9, 0, 4}, {11, 0, -1},
      {0x7F, 0xFFFF, -1},
  };
  for (const Case& c : cases) {
    kit::dialog_page_reset();
    // As with the screen clears, a wrong write page and a tiny clip are set first, because this
    // routine has to choose the back page and drop the clip itself.
    drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_FRONT));
    kit::set_clip(0, 0, 5, 5);
    ShellModel m = s.model();
    m.title_bar(s.look.parts, c.insignia < 0 ? nullptr : &s.look.insignia[static_cast<size_t>(c.insignia)],
                s.look.font(FONT_BAR), "SQUADRON");
    draw_title_bar_for(c.service, c.day, text);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << "service " << c.service << " day " << c.day;
  }
  // An insignia outside the set draws none.
  for (const int16_t insignia : {int16_t{8}, int16_t{255}, int16_t{-1}}) {
    kit::dialog_page_reset();
    ShellModel m = s.model();
    m.title_bar(s.look.parts, nullptr, s.look.font(FONT_BAR), "SQUADRON");
    // 7 is a valid number, as service 6 shows above, so 8 is the first one outside. 255 and -1
    // cover a byte-sized "none" and a negative index.
    draw_title_bar(insignia, text);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << insignia;
  }
}

// ---- The title plate ------------------------------------------------------------------------

TEST(ShellDraw, TitlePlateAndItsBottom) {
  Shell s;
  const ShellRect r{40, 30, 200, 90};
  const kit::FontSpec& f = s.look.font(FONT_PLATE);
  // The plate takes its title from the label of the loaded entry and not from an argument, so the
  // entry must be set before the draw.
  s.loaded_label("PLATE TITLE");
  for (const bool panel : {false, true}) {
    kit::dialog_page_reset();
    set_rect(r);
    ShellModel m = s.model();
    m.title_plate(s.look.parts, f, "PLATE TITLE", r);
    if (panel) m.plate_bottom(r);
    const uint16_t read = drv_rd16(DRV_PAGE_FRONT);
    // The read page is set to the front, which differs from the page being drawn. The plate's
    // block copies need a read page too, so the check below shows that the caller's choice is put
    // back.
    drv_wr16(DRV_PAGE_READ, read);
    // The titled panel is the plate with the bottom added, which is how the model builds it above.
    panel ? draw_titled_panel() : draw_title_plate();
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << panel;
    EXPECT_EQ(drv_rd16(DRV_PAGE_READ), read);
    EXPECT_TRUE(same(cur_rect(), r));
  }
  // No label: nothing at all.
  s.loaded_no_label();
  kit::dialog_page_reset();
  const std::vector<uint8_t> before = kit::dialog_back_page();
  draw_titled_panel();
  // The bottom does not depend on a label, so the panel still draws it. The current rectangle is
  // still r, left unchanged by the loop above.
  ShellModel bottom_only(before);
  bottom_only.plate_bottom(r);
  EXPECT_EQ(bottom_only.diff(kit::dialog_back_page()), "");
  kit::dialog_page_reset();
  draw_title_plate();
  EXPECT_EQ(kit::dialog_back_page(), before);
}

TEST(ShellDraw, TitlePlateWithoutItsBufferSkipsTheBlockCopies) {
  Shell s;
  const ShellRect r{20, 60, 180, 70};
  s.loaded_label("NO BUFFER");
  ds_wr32(PLATE_BUF, 0);
  // A null far pointer is address 0, and the first 400h bytes there are the interrupt vectors.
  // They are copied so that a block copy through the missing buffer would show up as a change.
  std::vector<uint8_t> low(0x400);
  for (uint32_t i = 0; i < low.size(); ++i) low[i] = lin_rd8(i);
  set_rect(r);
  ShellModel m = s.model();
  // The last argument tells the model to leave the block copies out, while the rest of the plate
  // is still expected.
  m.title_plate(s.look.parts, s.look.font(FONT_PLATE), "NO BUFFER", r, false);
  draw_title_plate();
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  for (uint32_t i = 0; i < low.size(); ++i) ASSERT_EQ(lin_rd8(i), low[i]) << i;
}

TEST(ShellDraw, PlateCornersAndBottomOnTheirOwn) {
  Shell s;
  const ShellRect r{70, 40, 120, 60};
  set_rect(r);
  // The argument moves the upper corners down from the top of the rectangle; 0 puts them right at
  // its edge.
  for (const int top : {0, 16}) {
    kit::dialog_page_reset();
    ShellModel m = s.model();
    m.plate_corners(r, top);
    draw_plate_corners(static_cast<int16_t>(top));
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << top;
  }
  kit::dialog_page_reset();
  ShellModel m = s.model();
  m.plate_bottom(r);
  draw_plate_bottom();
  const std::vector<uint8_t> page = kit::dialog_back_page();
  EXPECT_EQ(m.diff(page), "");
  // The slanted lines, where the straight ones drawn after them leave them
  // visible: rows yb + 2 (both) and yb + 3 (the outer one), left and right.
  const int yb = r.y + r.h;
  // Both ends of the range count. It asks whether the colour occurs at all between x1 and x2, as
  // the exact pixels of the slant are already covered by the diff.
  auto row_has = [&page](int colour, int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x)
      if (page[static_cast<size_t>(y * 320 + x)] == colour) return true;
    return false;
  };
  // The right side mirrors the left: with r at 70 and 120 wide, columns 85 to 87 on the left
  // answer to 173 to 175 on the right, on row 102.
  const int xl = r.x, xr = r.x + r.w;
  EXPECT_TRUE(row_has(0xC1, xl + 15, xl + 17, yb + 2));
  EXPECT_TRUE(row_has(0xC0, xl + 16, xl + 17, yb + 2));
  EXPECT_TRUE(row_has(0xC1, xl + 15, xl + 18, yb + 3));
  EXPECT_TRUE(row_has(0xC1, xr - 17, xr - 15, yb + 2));
  EXPECT_TRUE(row_has(0xC0, xr - 17, xr - 16, yb + 2));
  EXPECT_TRUE(row_has(0xC1, xr - 18, xr - 15, yb + 3));
}

// ---- Text ------------------------------------------------------------------------------------

TEST(ShellDraw, EngravedEmbossedAndCentredText) {
  Shell s;
  const kit::FontSpec& f = s.look.font(FONT_BUTTON);
  const ShellRect r{50, 60, 150, 30};
  const std::string text = "ENGRAVE ME";
  const uint16_t t = s.rig.str(text);

  // Null texts draw nothing.
  font(FONT_BUTTON);
  const std::vector<uint8_t> blank = kit::dialog_back_page();
  set_rect(r);
  // The page still has its reset pattern, so equality with the copy taken above shows that no
  // pixel was written by the four calls.
  text_engrave(0, 1, 2, 3, 10, 10);
  text_engrave_center(0, 1, 2, 3);
  lm_text_emboss(0, -1, -1, 1, 2, 3);
  text_edge(0, 10, 10);
  EXPECT_EQ(kit::dialog_back_page(), blank);

  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold);
    // Engraved at a point: with flag 02h every character one pixel further.
    kit::dialog_page_reset();
    font(FONT_BUTTON);
    drv_wr8(DRV_TEXT_FLAGS, bold ? 0x02 : 0x00);
    ShellModel m = s.model();
    m.engrave(f, text, 0xC4, 0xC9, 0xC6, 20, 30, bold);
    text_engrave(t, 0xC4, 0xC9, 0xC6, 20, 30);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "");

    // Centred in the rectangle at y + 4.
    kit::dialog_page_reset();
    font(FONT_BUTTON);
    drv_wr8(DRV_TEXT_FLAGS, bold ? 0x02 : 0x00);
    set_rect(r);
    m = s.model();
    // The centring needs the bold setting too, because the extra pixel for each character counts
    // as part of the text's width.
    const int cx = ShellModel::center_x(f, text, r.x, r.w, bold);
    m.engrave(f, text, 0xC1, 0xB1, 0xC0, cx, r.y + 4, bold);
    text_engrave_center(t, 0xC1, 0xB1, 0xC0);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  }
  // With flag 02h a centred label sits half its length further left.
  font(FONT_BUTTON);
  const int w = kit::model_text_width(f, text);
  const int16_t plain_x = [&] {
    drv_wr8(DRV_TEXT_FLAGS, 0);
    return lm_text_center_x(t, 50, 150);
  }();
  drv_wr8(DRV_TEXT_FLAGS, 0x02);
  const int16_t bold_x = lm_text_center_x(t, 50, 150);
  // The result is the left edge plus half the free width plus 1, the same rule that the title bar
  // test uses to build its texts.
  EXPECT_EQ(plain_x, 50 + (150 - w) / 2 + 1);
  // The text has 10 characters, so with the flag it counts as 10 pixels wider, and half of that
  // moves it 5 to the left.
  EXPECT_EQ(plain_x - bold_x, ((150 - w) / 2) - ((150 - w - 10) / 2));
  EXPECT_EQ(lm_text_center_x(t, 50, static_cast<int16_t>(w)), 50);  // no room: the given x
  // Flag 02h is still set here, so the text needs w + 10. A width of w + 9 is one too small, and
  // the given x comes back without the added 1.
  EXPECT_EQ(lm_text_center_x(t, 50, static_cast<int16_t>(w + 9)), 50);

  // Embossed: -1 centres in the rectangle and puts it at y + 5; flags := 1.
  kit::dialog_page_reset();
  font(FONT_BUTTON);
  set_rect(r);
  ShellModel m = s.model();
  m.emboss(f, text, ShellModel::center_x(f, text, r.x, r.w), r.y + 5, 0xC1, 0xC0, 0xB1);
  // Modelled without bold although the flag is set before the call: the routine sets the flags to
  // 1 itself, which drops 02h.
  m.emboss(f, text, 7, 9, 0x11, 0x12, 0x13);
  lm_text_emboss(t, -1, -1, 0xC1, 0xC0, 0xB1);
  drv_wr8(DRV_TEXT_FLAGS, 0x02);
  lm_text_emboss(t, 7, 9, 0x11, 0x12, 0x13);
  EXPECT_EQ(drv_rd8(DRV_TEXT_FLAGS), 0x01);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");

  // The edge pass of a whole text, and the header panel's label.
  kit::dialog_page_reset();
  font(FONT_BUTTON);
  drv_wr8(DRV_TEXT_FLAGS, 0x03);
  ds_wr16(CELL_A, 0x44);
  ds_wr16(CELL_B, 0x55);
  m = s.model();
  int x = 10;
  // edge returns the glyph's width, and the added 1 is the wider step of flag 02h. The two true
  // arguments stand for flags 02h and 01h, both set above.
  for (const char ch : text) x += m.edge(f, ch, x, 100, 0x44, 0x55, true, true, 0) + 1;
  text_edge(t, 10, 100);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");

  kit::dialog_page_reset();
  set_rect(r);
  s.loaded_label(text);
  // The header panel in drawing order: bevelled box, corner rivets, then the engraved label,
  // centred and 4 rows below the top.
  m = s.model();
  m.bevel_box(r);
  m.corner_rivets(s.look.parts, r);
  m.engrave(f, text, 0xC1, 0xB1, 0xC0, ShellModel::center_x(f, text, r.x, r.w), r.y + 4);
  draw_header_panel();
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
}

TEST(ShellDraw, GlyphEdgeOnFixedAndProportionalFonts) {
  Shell s;
  // One font with a single width for all characters and one with a width table, since the width
  // comes from a different place in each.
  for (const uint16_t word : {FONT_TEXT, FONT_BUTTON}) {
    const kit::FontSpec& f = s.look.font(word);
    // All four combinations of the two flag bits that the model's edge call takes apart below.
    for (const int flags : {0x00, 0x01, 0x02, 0x03}) {
      SCOPED_TRACE(std::to_string(word) + " flags " + std::to_string(flags));
      kit::dialog_page_reset();
      font(word);
      drv_wr8(DRV_TEXT_FLAGS, static_cast<uint8_t>(flags));
      drv_wr8(DRV_TEXT_BG, 0x66);
      ds_wr16(CELL_A, 0x44);
      ds_wr16(CELL_B, 0x55);
      // Some pixels under the glyph already have cell A's colour.
      drv_wr8(DRV_DRAW_COL, 0x44);
      // The line crosses the glyph's second row and is drawn before the model copies the page, so
      // both sides start with the same pixels of cell A's colour.
      gfx_line(100, 51, 106, 51);
      ShellModel m = s.model();
      const int want = m.edge(f, 'K', 100, 50, 0x44, 0x55, (flags & 2) != 0, (flags & 1) != 0, 0x66);
      EXPECT_EQ(glyph_edge('K', 100, 50), want);
      EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
    }
    // Characters outside the font: nothing drawn, no width.
    kit::dialog_page_reset();
    font(word);
    const std::vector<uint8_t> before = kit::dialog_back_page();
    // 31 lies below the font's first character, the other two above its last. 0xFF would also
    // become -1 if the character were taken as signed.
    for (const uint8_t ch : {uint8_t{31}, uint8_t{96}, uint8_t{0xFF}}) EXPECT_EQ(glyph_edge(ch, 10, 10), 0);
    EXPECT_EQ(kit::dialog_back_page(), before);
  }
  // A font of height 0 answers the width and draws nothing; a glyph of
  // width 0 answers 0.
  kit::FontSpec thin = s.look.font(FONT_BUTTON);
  // Both tables are indexed by the character less the font's first one. The glyph keeps its rows
  // but has no pixels, to match the width of 0.
  thin.widths['K' - thin.first] = 0;
  thin.glyphs['K' - thin.first] = kit::Bytes(thin.h, 0);
  const int16_t slot = kit::ShellLook::load_font(s.rig.lm(), thin, "THIN.FNT");
  kit::dialog_page_reset();
  const std::vector<uint8_t> before = kit::dialog_back_page();
  gfx_font_select(slot);
  EXPECT_EQ(glyph_edge('K', 10, 10), 0);
  // The height is changed in the driver after the font was selected, so the width table is still
  // in place and 'L' can answer its normal width.
  drv_wr8(DRV_FONT_H, 0);
  EXPECT_EQ(glyph_edge('L', 10, 10), thin.widths['L' - thin.first]);
  EXPECT_EQ(kit::dialog_back_page(), before);
}

// ---- Code pointers ----------------------------------------------------------------------------

TEST(ShellDraw, CallbacksAreRegisteredAtTheirAddresses) {
  Shell s;
  s.loaded_label("REGISTERED");
  // The upper half of each number is the segment 2C11h, the lower half the offset in it. Code
  // pointers kept in data name these addresses, so each must lead to the same routine as the
  // direct call.
  const std::pair<uint32_t, std::function<void()>> cases[] = {
      {0x2C11006C, rect_save},          {0x2C110089, lm_rect_restore},     {0x2C1100A6, rect_copy},
      {0x2C11042C, draw_bevel_box},     {0x2C11069A, draw_inset_box},      {0x2C1107DE, draw_inset_box2},
      {0x2C1108B4, tile_fill_rect},     {0x2C110902, screen_clear_black},  {0x2C11090F, screen_clear_panel},
      {0x2C11091C, rect_fill_c1},       {0x2C110946, draw_bottom_bar},     {0x2C110C46, lm_draw_frame},
      {0x2C110ED6, draw_title_plate},   {0x2C11136A, draw_titled_panel},   {0x2C111633, draw_popup_box},
      {0x2C111746, draw_corner_rivets}, {0x2C1117DB, draw_riveted_panel},  {0x2C1117EC, draw_header_panel},
      {0x2C11181E, draw_side_riveted_panel}, {0x2C111BE7, panel_fill_frame},
  };
  const ShellRect r{30, 45, 140, 80};
  // The result is the page followed by the low bytes of the eight rectangle words. Saving and
  // restoring draw nothing, so without those bytes they would look alike; the values used stay
  // below 256, so a byte is enough.
  auto run = [&](const std::function<void()>& draw) {
    kit::dialog_page_reset();
    set_rect(r);
    // A saved x of 1 differs from the current 30. A save turns the saved x into 30, and a restore
    // turns the current x into 1, so each leaves a trace.
    ds_wr16(SAVED_X, 1);
    draw();
    std::vector<uint8_t> page = kit::dialog_back_page();
    for (const uint16_t cell : {RECT_X, RECT_Y, RECT_W, RECT_H, SAVED_X, SAVED_Y, SAVED_W, SAVED_H})
      page.push_back(static_cast<uint8_t>(ds_rd16(cell)));
    return page;
  };
  for (const auto& [at, direct] : cases) {
    const codeptr_fn fn = codeptr_lookup(codeptr_far(at));
    // The lookup has to succeed before the pointer is called on the next line, so a miss ends the
    // test here.
    ASSERT_NE(fn, nullptr) << std::hex << at;
    EXPECT_EQ(run([fn] { fn(nullptr, 0); }), run(direct)) << std::hex << at;
  }
  // The plate buffer's routines are the existing ones.
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x2C110001)), &codeptr_thunk<plate_buf_alloc>);
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x2C11002E)), &codeptr_thunk<plate_buf_free>);
}

// The pop-up boxes of the ace biography and the historical synopsis are 4
// pixels larger than their entry, 2 on every side (no ace, no campaign:
// the box alone); the current rectangle is the entry's again afterwards.
TEST(EntryPopUpBoxes, FourPixelsLargerThanTheEntry) {
  kit::ShellRig rig;
  // With no ace and no campaign chosen there is no text to draw, so the model needs the bare box
  // and nothing else.
  ds_wr8(LM_DG_ACE, DG_NONE);
  ds_wr8(LM_FH_CAMPAIGN, 0xFF);
  const struct {
    const char* what;
    void (*draw)();
  } boxes[] = {{"biography", dg_draw_bio}, {"synopsis", flyhist_draw_synopsis}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    // Returns the page as it was before the draw, which is the model's starting point. The entry's
    // rectangle is the one given here.
    const std::vector<uint8_t> before = kit::draw_loaded_entry(rig, {100, 50, 60, 40}, b.draw);
    kit::ShellModel m(before);
    // Two pixels out on each side: 100 - 2 = 98, 50 - 2 = 48, 60 + 4 = 64, 40 + 4 = 44.
    m.popup_box({98, 48, 64, 44});
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
    const lm_rect r = lm_cur_rect();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{100, 50, 60, 40}));
  }
}

}  // namespace test_shell_shell_draw
