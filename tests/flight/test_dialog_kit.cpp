// The dialog drawing kit against the pixel model of its line tables: every
// box, each push button raised and sunken, the diamond, the tiles, the
// title bar and the textured window frame; the callbacks reached through
// their registered far addresses; clicks and their sound; centring of wide
// and bold labels; and the toolkit cells shared with the mission shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kv_memory.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pal_fx.h"
#include "gfx/ui_toolkit.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_seam.h"

namespace test_flight_dialog_kit {

namespace {

using kit::KitItem;
using kit::ModelRect;
using kit::PixelModel;

// Shared by the tests that do not pick their own rectangle. Its right edge is at 130 and its
// bottom edge at 70, the sums that the expected drawings below keep forming from R.
constexpr ModelRect R{40, 30, 90, 40};

// Goes through the code pointer table instead of calling the function by name, so a callback
// registered under the wrong far address fails the test as surely as one that draws wrongly. The
// result is narrowed to a signed 16-bit value.
int16_t call_cb(uint32_t at) { return static_cast<int16_t>(codeptr_call(codeptr_far(at))); }

// Reads the four cells of the current rectangle back. The tests call it after a callback to show
// that a routine which moves or grows the rectangle while it draws has put it back.
ModelRect cur_rect() {
  return {static_cast<int16_t>(ds_rd16(KV_CUR_RECT_X)), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_Y)),
          static_cast<int16_t>(ds_rd16(KV_CUR_RECT_W)), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_H))};
}

// Places one rivet, frame 8 of the kit set, with its corner at x, y. Rows and columns of rivets
// are made by the callers' loops.
void model_rivets(PixelModel& m, const kit::DialogKitGame& g, int x, int y) { m.sprite(g.kit_frames()[8], x, y); }

// For each callback the page is reset, the item installed and the callback run. The same picture
// is then built in a fresh PixelModel, whose diff against the back page is an empty string when
// they match.
TEST(DialogKit, BoxesMatchTheirLineTables) {
  kit::DialogKitGame g;
  const uint16_t title = g.str("RADIO");
  struct Case {
    const char* name;
    uint32_t at;
    void (*model)(PixelModel&, const kit::DialogKitGame&);
  };
  // The lambdas are stored as plain function pointers, so they cannot capture anything. That is
  // why the game object is passed in for its fonts and frames, and why R has to be a namespace
  // constant.
  const Case cases[] = {
      {"bevel_box", CB_BEVEL_BOX, [](PixelModel& m, const kit::DialogKitGame&) { kit::model_bevel_box(m, R); }},
      {"inset_box_item", CB_INSET_BOX_ITEM, [](PixelModel& m, const kit::DialogKitGame&) { kit::model_inset_box(m, R); }},
      {"framed_panel", CB_FRAMED_PANEL,
       [](PixelModel& m, const kit::DialogKitGame&) { kit::model_framed_panel(m, R); }},
      {"clear_26c3", CB_CLEAR_26C3, [](PixelModel& m, const kit::DialogKitGame&) { m.fill(193, R.x, R.y, R.w, R.h); }},
      {"hline", CB_HLINE,
       [](PixelModel& m, const kit::DialogKitGame&) { m.fill(193, R.x + 1, R.y + 1, R.w - 2, R.h - 2); }},
      {"frame_lines_item", CB_FRAME_LINES_ITEM,
       [](PixelModel& m, const kit::DialogKitGame&) {
         // The clip edges are the same numbers as the corners given to model_frame_lines: 40 to
         // 130 across and 30 to 70 down.
         m.clip = true;
         m.cx1 = R.x, m.cx2 = R.x + R.w, m.cy1 = R.y, m.cy2 = R.y + R.h;
         kit::model_frame_lines(m, R.x, R.y, R.x + R.w, R.y, R.x, R.y + R.h, R.x + R.w, R.y + R.h);
       }},
      {"fill_item", CB_FILL_ITEM,
       [](PixelModel& m, const kit::DialogKitGame& k) { kit::model_tiles(m, k.kit_frames()[7], R); }},
      {"item_draw_dispatch", CB_ITEM_DRAW_DISPATCH,
       [](PixelModel& m, const kit::DialogKitGame& k) {
         // The order matters because later steps paint over earlier ones: tiles first, then the
         // frame lines, then the rivets.
         kit::model_tiles(m, k.kit_frames()[7], R);
         m.clip = true;
         m.cx1 = R.x, m.cx2 = R.x + R.w, m.cy1 = R.y, m.cy2 = R.y + R.h;
         kit::model_frame_lines(m, R.x, R.y, R.x + R.w, R.y, R.x, R.y + R.h, R.x + R.w, R.y + R.h);
         // With R the rows run 35, 42, 49, 56 and 63, since 70 is no longer below the limit of 65.
         // That gives five rivets at x 44 and five at x 124.
         for (int ry = R.y + 5; ry < R.y + R.h - 5; ry += 7) {
           model_rivets(m, k, R.x + 4, ry);
           model_rivets(m, k, R.x + R.w - 6, ry);
         }
       }},
      {"window_frame_title", CB_WINDOW_FRAME_TITLE,
       [](PixelModel& m, const kit::DialogKitGame& k) {
         // The rivets land at (42, 32), (42, 64), (125, 32) and (125, 64), on top of the bevel
         // box. The title is engraved last, 4 pixels below the top edge.
         kit::model_bevel_box(m, R);
         model_rivets(m, k, R.x + 2, R.y + 2);
         model_rivets(m, k, R.x + 2, R.y + R.h - 6);
         model_rivets(m, k, R.x + R.w - 5, R.y + 2);
         model_rivets(m, k, R.x + R.w - 5, R.y + R.h - 6);
         m.engrave(k.font(0), "RADIO", 193, 177, 192, kit::model_center_x(k.font(0), "RADIO", R.x, R.w), R.y + 4);
       }},
      {"textbox_init", CB_TEXTBOX_INIT,
       [](PixelModel& m, const kit::DialogKitGame& k) {
         // Only the item's y is used: both ornaments stand at 30 - 25 = 5, at the fixed columns 0
         // and 296, whatever the item's x and width are.
         m.sprite(k.kit_frames()[11], 0, R.y - 25);
         m.sprite(k.kit_frames()[11], 296, R.y - 25, true);
       }},
  };
  for (const Case& c : cases) {
    g.reset_page();
    g.set_item(kit::item_at(R, title));
    EXPECT_EQ(call_cb(c.at), 0) << c.name;
    PixelModel m;
    c.model(m, g);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.name;
    // Clipping must be off again when a callback returns; left on, it would cut whatever is drawn
    // next to this item's rectangle.
    EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0) << c.name;
    const ModelRect after = cur_rect();
    EXPECT_TRUE(after.x == R.x && after.y == R.y && after.w == R.w && after.h == R.h) << c.name;
  }
}

// Covers the look of the push buttons and their click together, because the same state word
// decides the face that is drawn, the value returned and whether a sound is played.
TEST(DialogKit, PushButtonsRaisedAndSunkenWithTheirClick) {
  kit::DialogKitGame g;
  kit::SeamRecorder seam;
  const uint16_t label = g.str("OK GO");
  const ModelRect r{60, 50, 70, 20};
  // Groove and raised choose the box and face of the model, font is an index into the game's
  // fonts, dy is the label's distance below the item's top, and a, b, c are the three engraving
  // colours.
  struct Case {
    const char* name;
    uint32_t at;
    uint16_t state;
    int groove, raised, font, dy, a, b, c;
  };
  // A sunken face moves its label one pixel down and, except for button_bitmap, takes 199 instead
  // of 198 as its third colour. The names do not tell the face: button_down_a is raised and
  // button_up_a sunken, while in the c pair button_up_c is the raised one.
  const Case cases[] = {
      {"button_down_a", CB_BUTTON_DOWN_A, 0, 0, 1, 0, 4, 196, 201, 198},
      {"button_up_a", CB_BUTTON_UP_A, 0, 0, 0, 0, 5, 196, 201, 199},
      {"button_up_c", CB_BUTTON_UP_C, 0, 1, 1, 1, 4, 196, 201, 198},
      {"button_down_c", CB_BUTTON_DOWN_C, 0, 1, 0, 1, 5, 196, 201, 199},
      {"button_style_b released", CB_BUTTON_STYLE_B, 0, 0, 1, 0, 4, 196, 201, 198},
      {"button_style_b pressed", CB_BUTTON_STYLE_B, ITEM_S_PRESSED | ITEM_S_IN, 0, 0, 0, 5, 196, 201, 199},
      {"button_style_b held", CB_BUTTON_STYLE_B, ITEM_S_HELD, 0, 0, 0, 5, 196, 201, 199},
      {"toggle_press up", CB_TOGGLE_PRESS, ITEM_S_IN, 0, 1, 0, 5, 196, 201, 198},
      {"toggle_press down", CB_TOGGLE_PRESS, ITEM_S_HELD, 0, 0, 0, 6, 196, 201, 199},
      {"button_bitmap raised", CB_BUTTON_BITMAP, ITEM_S_RELEASED, 1, 1, 1, 4, 198, 201, 200},
      {"button_bitmap sunken", CB_BUTTON_BITMAP, ITEM_S_PRESSED, 1, 0, 1, 5, 198, 201, 200},
      {"toggle_press click", CB_TOGGLE_PRESS, ITEM_S_RELEASED | ITEM_S_IN, 0, 1, 0, 5, 196, 201, 198},
  };
  for (const Case& c : cases) {
    g.reset_page();
    seam.clear();
    g.set_item(kit::item_at(r, label, c.state));
    const int16_t got = call_cb(c.at);
    PixelModel m;
    kit::model_push_button(m, r, c.groove, c.raised, g.font(c.font), "OK GO", c.dy, c.a, c.b, c.c);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.name;
    // The released bit alone makes a click here: the two cases that carry it return 1 and play one
    // sound, and the others return 0 in silence. The recorder is cleared for each case, so the
    // list compared holds that case's calls only.
    const bool click = (c.state & ITEM_S_RELEASED) != 0;
    EXPECT_EQ(got, click ? 1 : 0) << c.name;
    EXPECT_EQ(seam.of("sx_play"), click ? std::vector<std::string>{"sx_play 15 0 0 0"} : std::vector<std::string>{})
        << c.name;
  }
}

// The third label colour is built from 198, plus 1 when the button is neither pressed nor held,
// plus 1 when one of the extra bits is set. Held with 0x1000 gives 198 + 0 + 1 = 199, and raised
// with 0x4000 gives 198 + 1 + 1 = 200.
TEST(DialogKit, RaisedBoxButtonFollowsPressedAndDisabled) {
  kit::DialogKitGame g;
  kit::SeamRecorder seam;
  const uint16_t label = g.str("AB");
  const ModelRect r{100, 100, 40, 14};
  struct Case {
    uint16_t state, extra;
    int flag, dy, c;
  };
  const Case cases[] = {
      {ITEM_S_PRESSED, 0, 1, 2, 198},
      {ITEM_S_HELD, 0x1000, 1, 2, 199},
      {0, 0, 0, 3, 199},
      {ITEM_S_IN, 0x4000, 0, 3, 200},
  };
  for (const Case& c : cases) {
    g.reset_page();
    g.set_item(kit::item_at(r, label, c.state, c.extra));
    EXPECT_EQ(call_cb(CB_BUTTON_STYLE_A), 0);
    PixelModel m;
    kit::model_arrow_button(m, r, c.flag);
    m.engrave(g.font(0), "AB", 196, 201, c.c, kit::model_center_x(g.font(0), "AB", r.x, r.w), r.y + c.dy);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.state << " " << c.extra;
  }
  // The recorder is not cleared between the cases, so this single check covers all four of them.
  EXPECT_TRUE(seam.of("sx_play").empty());
}

// Argument 1 asks for a second frame outside the button. The item's rectangle must be the same
// afterwards, although the drawing reaches beyond it.
TEST(DialogKit, ButtonPressWithOuterFrameKeepsTheRectangle) {
  kit::DialogKitGame g;
  kit::SeamRecorder seam;
  const uint16_t label = g.str("YES");
  const ModelRect r{80, 60, 50, 16};
  for (const uint16_t state : {uint16_t{0}, uint16_t{ITEM_S_HELD | ITEM_S_RELEASED}}) {
    g.reset_page();
    seam.clear();
    g.set_item(kit::item_at(r, label, state));
    const int16_t got = button_press(1);
    PixelModel m;
    // For the item at (80, 60), 50 x 16, this gives X 78, Y 58, W 54 and H 20. The outer frame
    // then spans x 77 to 132 and y 58 to 78. The bottom line comes last and covers the lower ends
    // of both sides.
    const int X = r.x - 2, Y = r.y - 2, W = r.w + 4, H = r.h + 4;
    m.line(194, X - 1, Y, X + W, Y);
    m.line(191, X - 1, Y + 1, X - 1, Y + H);
    m.line(191, X + W, Y + 1, X + W, Y + H);
    m.line(192, X - 1, Y + H, X + W, Y + H);
    // The second state is held and released at once, so it must draw the sunken face with the
    // label one pixel lower and also count as a click.
    const bool down = state != 0;
    kit::model_push_button(m, r, 1, down ? 0 : 1, g.font(1), "YES", down ? 5 : 4, 196, 201, down ? 199 : 198);
    EXPECT_EQ(m.diff(g.back_page()), "") << state;
    EXPECT_EQ(got, down ? 1 : 0);
    EXPECT_EQ(seam.of("sx_play").size(), down ? 1u : 0u);
    const ModelRect after = cur_rect();
    EXPECT_TRUE(after.x == r.x && after.y == r.y && after.w == r.w && after.h == r.h);
  }
}

// The low two bits of the extra word shift the label to the right, and bits in 0x7000 raise its
// colour by one.
TEST(DialogKit, DiamondButtonReleasedAndPressed) {
  kit::DialogKitGame g;
  const uint16_t label = g.str("D");
  const ModelRect r{150, 80, 21, 21};
  struct Case {
    uint16_t state, extra;
    int colour, start, pressed;
  };
  for (const Case c : {Case{0, 2, 199, 1, 0}, Case{ITEM_S_PRESSED, 0x1003, 200, 3, 1}}) {
    g.reset_page();
    g.set_item(kit::item_at(r, label, c.state, c.extra));
    EXPECT_EQ(call_cb(CB_LIB2_CB_C), 0);
    PixelModel m;
    kit::model_diamond(m, r, c.colour, c.start);
    // The first case puts the label at x 150 + 2 + 4 = 156, y 84 in colour 198. The second,
    // pressed and with 0x1003, puts it at x 157, y 85 in colour 198 + 1 + 1 = 200.
    const int dx = c.extra & 3;
    const int label_c = 198 + c.pressed + ((c.extra & 0x7000) ? 1 : 0);
    m.engrave(g.font(0), "D", 196, 201, label_c, r.x + dx + 4, r.y + c.pressed + 4);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.state;
    // The corner arrays: top, right, bottom, left.
    const int16_t xs[4] = {160, 170, 160, 150}, ys[4] = {80, 90, 100, 90};
    // Each array holds four words, the y values directly before the x values (0x514A + 8 =
    // 0x5152). For 21 x 21 at (150, 80) the last column is 170 and the last row 100, so the points
    // sit on the middle column 160 and the middle row 90.
    for (uint16_t k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(0x5152 + 2 * k))), xs[k]);
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(0x514A + 2 * k))), ys[k]);
    }
  }
}

TEST(DialogKit, CentringOfWideAndBoldLabels) {
  kit::DialogKitGame g;
  g.set_item(kit::item_at(R));
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_BUTTON)));
  const std::string wide = "A LABEL MUCH WIDER THAN ITS ITEM";
  const uint16_t t = g.str(wide);
  // Stops the test if the font makes the label narrower than 30 pixels, as the next check would
  // then no longer exercise a label that does not fit.
  ASSERT_GT(kit::model_text_width(g.font(0), wide), 30);
  // Plain centring would give a start left of the item; the result is held at the left edge, 17.
  EXPECT_EQ(kv_text_center_x(t, 17, 30), 17);
  const uint16_t s = g.str("OK");
  const int plain = kit::model_center_x(g.font(0), "OK", 10, 41);
  EXPECT_EQ(kv_text_center_x(s, 10, 41), plain);
  drv_wr8(DRV_TEXT_FLAGS, 2);
  EXPECT_EQ(kv_text_center_x(s, 10, 41), kit::model_center_x(g.font(0), "OK", 10, 41, true));
  // Bold adds one pixel for each of the two characters. The text is 2 pixels wider, and half of
  // that moves its start 1 pixel to the left.
  EXPECT_EQ(kv_text_center_x(s, 10, 41), plain - 1);

  // A wide label of a push button starts at the item's left edge; a bold
  // engraved label advances one more pixel per character.
  const ModelRect small{30, 120, 24, 16};
  // button_up_c is called directly here, and its expected picture is put together from the groove,
  // the raised face and the engraved label, because the label starts at small.x and is not
  // centred.
  for (const bool bold : {false, true}) {
    g.reset_page();
    drv_wr8(DRV_TEXT_FLAGS, bold ? 2 : 0);
    g.set_item(kit::item_at(small, t));
    button_up_c();
    PixelModel m;
    kit::model_groove_box(m, small, 1);
    kit::model_button_face(m, small, 1);
    m.engrave(g.font(1), wide, 196, 201, 198, small.x, small.y + 4, bold);
    EXPECT_EQ(m.diff(g.back_page()), "") << bold;
  }
}

// Heights of zero and below must leave the page untouched. Clipping is switched on beforehand, so
// the check for 0 proves that the fill turns it off even when it has no row to draw.
TEST(DialogKit, TileFillBelowOneRowDrawsNothing) {
  kit::DialogKitGame g;
  for (const int16_t h : {int16_t{0}, int16_t{-3}}) {
    g.reset_page();
    drv_wr8(DRV_CLIP_ON, 1);
    kv_tile_fill(10, 10, 50, h);
    EXPECT_EQ(PixelModel().diff(g.back_page()), "") << h;
    EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
  }
  // Tiles clipped at the rectangle's edges, rows shifted 4 right, 3 down.
  g.reset_page();
  // Neither 37 nor 11 is chosen to suit a tile pattern that starts at the corner (3, 5), so the
  // cut at the right and lower edges is compared too.
  kv_tile_fill(3, 5, 37, 11);
  PixelModel m;
  kit::model_tiles(m, g.kit_frames()[7], {3, 5, 37, 11});
  EXPECT_EQ(m.diff(g.back_page()), "");
}

TEST(DialogKit, TitleTextOfNullAndRealLabels) {
  kit::DialogKitGame g;
  const ModelRect r{20, 20, 120, 18};
  // A null label: the inset box only, and the event mask narrowed to 40h.
  g.set_item(kit::item_at(r, 0));
  // set_item returns the item's offset in the data segment, which lets the test read byte 12 of
  // the record after the callback has changed it.
  const uint16_t at = g.set_item(kit::item_at(r, 0));
  EXPECT_EQ(call_cb(CB_DLG_TITLE_TEXT), 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + 12)), 0x40);
  PixelModel m0;
  kit::model_inset_box(m0, r);
  EXPECT_EQ(m0.diff(g.back_page()), "");

  const uint16_t label = g.str("TITLE");
  struct Case {
    uint16_t large;
    int font;
  };
  // The large switch only changes the font, from 1 to 3. Both titles are centred in the item, 3
  // pixels below its top, and take their colour from the title colour cell.
  for (const Case c : {Case{0, 1}, Case{1, 3}}) {
    g.reset_page();
    ds_wr8(KV_TITLE_COLOUR, 205);
    ds_wr16(KV_TITLE_LARGE, c.large);
    g.set_item(kit::item_at(r, label));
    call_cb(CB_DLG_TITLE_TEXT);
    PixelModel m;
    kit::model_inset_box(m, r);
    m.text(g.font(c.font), "TITLE", kit::model_center_x(g.font(c.font), "TITLE", r.x, r.w), r.y + 3, 205);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.large;
  }
  // The shadowed title: engraved, centred at y + 1 in the alert font.
  g.reset_page();
  g.set_item(kit::item_at(r, label));
  // Unlike the plain title this one draws no box, so the model holds the engraved text alone.
  call_cb(CB_DLG_TITLE_SHADOW);
  PixelModel m;
  m.engrave(g.font(1), "TITLE", 199, 179, 192, kit::model_center_x(g.font(1), "TITLE", r.x, r.w), r.y + 1);
  EXPECT_EQ(m.diff(g.back_page()), "");
}

TEST(DialogKit, EmbossedTextAndNullTexts) {
  kit::DialogKitGame g;
  const ModelRect r{50, 40, 100, 30};
  g.set_item(kit::item_at(r));
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_ALERT)));
  const uint16_t t = g.str("EMBOSS");
  // The two -1 arguments leave the place to the routine, which centres the text across the item
  // and sets its middle copy 6 pixels below the top. The colours are given as upper, middle and
  // lower copy.
  kv_text_emboss(t, -1, -1, 193, 192, 177);
  PixelModel m;
  const int x = kit::model_center_x(g.font(1), "EMBOSS", r.x, r.w);
  m.text(g.font(1), "EMBOSS", x, r.y + 5, 193);
  m.text(g.font(1), "EMBOSS", x, r.y + 7, 177);
  // The middle copy is drawn last, over the copies one pixel above and below it, which leaves only
  // their edges showing.
  m.text(g.font(1), "EMBOSS", x, r.y + 6, 192);
  EXPECT_EQ(m.diff(g.back_page()), "");
  g.reset_page();
  // A null text has to be skipped by each of the three routines, even with a valid position and
  // colours.
  kv_text_emboss(0, 5, 5, 1, 2, 3);
  text_title(0, 1, 2, 3);
  text_engrave(0, 1, 2, 3, 5, 5);
  EXPECT_EQ(PixelModel().diff(g.back_page()), "");
}

// The bar has a fixed place on the screen, 219 x 23 at (49, 0). The item is set to R only to show
// that its rectangle survives the call.
TEST(DialogKit, TitleBarWithRivetColumns) {
  kit::DialogKitGame g;
  struct Case {
    const char* text;
    int16_t c;
  };
  for (const Case c : {Case{"MISSION", 1}, Case{"A VERY LONG TITLE OF A SCREEN FOR TESTS", 3}}) {
    g.reset_page();
    g.set_item(kit::item_at(R));
    textbox_cb(c.c, g.str(c.text));
    PixelModel m;
    const ModelRect b{49, 0, 219, 23};
    kit::model_tiles(m, g.kit_frames()[7], b);
    m.clip = true;
    m.cx1 = b.x, m.cx2 = b.x + b.w, m.cy1 = b.y, m.cy2 = b.y + b.h;
    kit::model_frame_lines(m, b.x, b.y, b.x + b.w, b.y, b.x, b.y + b.h, b.x + b.w, b.y + b.h);
    m.sprite(g.kit_frames()[9], 0, 0);
    m.sprite(g.kit_frames()[9], 295, 0, true);
    m.sprite(g.kit_frames()[10], 21, 0);
    m.sprite(g.kit_frames()[10], 266, 0, true);
    // The number passed to textbox_cb picks the end caps: frame 1 below 3, frame 0 from 3 up. The
    // two cases take one of each.
    const kit::FrameSpec& cap = g.kit_frames()[c.c < 3 ? 1 : 0];
    m.sprite(cap, 24, 0, true);
    m.sprite(cap, 272, 0);
    const kit::FontSpec& f = g.font(3);
    const int tx = kit::model_center_x(f, c.text, b.x, b.w);
    m.text(f, c.text, tx, 3, 193);
    m.text(f, c.text, tx, 5, 177);
    m.text(f, c.text, tx, 4, 192);
    // The free space left of the title decides how many rivet columns fit on each side, 7 pixels
    // apart and at most 4. A room of 20 gives 20 / 7 = 2 columns, and a room under 7 gives none.
    const int room = tx - b.x;
    const int count = room >= 35 ? 4 : room / 7;
    for (int k = 1; k <= count; ++k)
      for (int j = 0; j < 3; ++j) {
        // Columns count inwards from both ends: x 53, 60, 67, 74 on the left and 261, 254, 247,
        // 240 on the right, in rows 3, 10 and 17.
        model_rivets(m, g, b.x - 3 + 7 * k, 3 + 7 * j);
        model_rivets(m, g, b.x + b.w - 7 * k, 3 + 7 * j);
      }
    EXPECT_EQ(m.diff(g.back_page()), "") << c.text;
    const ModelRect after = cur_rect();
    EXPECT_TRUE(after.x == R.x && after.y == R.y && after.w == R.w && after.h == R.h);
  }
}

// The window frame's steps in order, on a copy of the page: the patches
// read what the steps before them drew.
void model_frame_panel(PixelModel& m, const kit::DialogKitGame& g, ModelRect r, const std::string& title) {
  // The layout hangs on four values: tx and e, where the title starts and ends, and E and cw, the
  // height and width of the cap frame. The top border is E pixels high and leaves a gap for the
  // title.
  const kit::FontSpec& f = g.font(2);
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  const int tx = kit::model_center_x(f, title, x, w);
  const int e = tx + kit::model_text_width(f, title);
  const kit::FrameSpec& cap = g.kit_frames()[6];
  const int E = cap.h, cw = cap.w;
  // One 10 x 10 buffer is shared by get and put, so a put writes whatever the latest get read.
  // Moving either call changes the picture.
  std::vector<int> patch(100);
  auto get = [&](int a, int b) {
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) patch[static_cast<size_t>(j * 10 + i)] = m.at(a + i, b + j);
  };
  auto put = [&](int c, int d) {
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) m.put(c + i, d + j, patch[static_cast<size_t>(j * 10 + i)]);
  };
  kit::model_tiles(m, g.kit_frames()[7], {x, y + E, w, h - 5 - E});
  kit::model_tiles(m, g.kit_frames()[7], {x + 6, y + E - 7, w - 12, 7});
  m.clip = true;
  m.cx1 = x, m.cx2 = x + w, m.cy1 = y + 2, m.cy2 = y + h;
  kit::model_frame_lines(m, x, y, x + w, y + E, x + 6, y + h - 6, x + w - 6, y + h);
  m.line(194, tx - 6, y, e + 1, y);
  m.line(181, tx - 6, y + 1, e + 1, y + 1);
  m.line(194, x + 7, y + E - 7, tx - 14, y + E - 7);
  m.line(194, e + 11, y + E - 7, x + w - 7, y + E - 7);
  m.line(181, x + 6, y + E - 6, tx - 15, y + E - 6);
  m.line(181, e + 11, y + E - 6, x + w - 6, y + E - 6);
  get(tx - 17, y + E);
  put(tx - 17, y + 4);
  // Read after the patch has been put down, so this is the patch's own pixel in its first column
  // and second row. The loop below continues that colour to the left in columns that shorten from
  // 9 pixels to 2, which makes a slope.
  int c = m.at(tx - 17, y + 5);
  for (int j = 0; j <= 7; ++j) m.line(c, tx - 18 - j, y + 5 + j, tx - 18 - j, y + 13);
  for (int a = tx - 7; a < e + 1; a += 10) {
    get(a, y + E);
    // Each piece of texture taken below the border is laid down twice, once behind the title and
    // once at the border's lower edge. The steps of 10 match the patch width.
    put(a, y + 2);
    put(a, y + E - 8);
  }
  // There is no get before these two: they reuse the last patch of the loop to close the remainder
  // at the title's right end, which the steps of 10 may not meet exactly.
  put(e - 3, y + 2);
  put(e - 3, y + E - 8);
  get(e + 7, y + E);
  put(e + 7, y + 4);
  // The mirror of the left slope: e + 16 is the last column of the patch put at e + 7, and its
  // colour is carried on to the right.
  c = m.at(e + 16, y + 5);
  for (int j = 0; j <= 7; ++j) m.line(c, e + 17 + j, y + 5 + j, e + 17 + j, y + 13);
  for (int a = x + 5; a < x + w - 9; a += 10) {
    get(a, y + h - 20);
    // Covers the bottom ten rows with texture from the ten rows above them, which also paints over
    // frame lines drawn there earlier.
    put(a, y + h - 10);
  }
  m.text(f, title, tx, y + 5, 193);
  m.text(f, title, tx, y + 7, 177);
  m.text(f, title, tx, y + 6, 192);
  m.sprite(cap, tx - cw - 2, y, true);
  m.sprite(cap, e + 1, y);
  const int x2 = x + w;
  // Sets one edge pixel, then fills len pixels beside it with the colour found just past them. For
  // p = 36, dir 1 and len 8 it reads column 45 and fills 37 to 44, so the texture appears to run
  // up to the slanted edge.
  auto step = [&](int p, int row, int edge, int dir, int len) {
    m.put(p, row, edge);
    const int col = m.at(p + dir * (len + 1), row);
    m.line(col, p + dir, row, p + dir * len, row);
  };
  // The four loops draw the slanted corners, moving one row per column. The upper ones use colour
  // 194 and a run of 8, the lower ones 192 and a run of 7. The upper right has seven steps where
  // the upper left has six.
  for (int p = x + 6; p >= x + 1; --p) step(p, y + E + x - p, 194, 1, 8);
  for (int p = x2 - 7; p <= x2 - 1; ++p) step(p, y + E - x2 + p, 194, -1, 8);
  for (int p = x + 1; p <= x + 5; ++p) step(p, y + h - 6 - x + p, 192, 1, 7);
  for (int p = x2 - 1; p >= x2 - 5; --p) step(p, y + h - 6 + x2 - p, 192, -1, 7);
}

TEST(DialogKit, WindowFrameMatchesItsSteps) {
  kit::DialogKitGame g;
  const ModelRect r{30, 40, 200, 110};
  g.set_item(kit::item_at(r, g.str("SETTINGS")));
  frame_panel();
  PixelModel m;
  model_frame_panel(m, g, r, "SETTINGS");
  EXPECT_EQ(m.diff(g.back_page()), "");
  // No title: nothing at all.
  g.reset_page();
  g.set_item(kit::item_at(r, 0));
  frame_panel();
  EXPECT_EQ(PixelModel().diff(g.back_page()), "");
  // The registered frame callback adds the lower tab below the frame only.
  g.reset_page();
  g.set_item(kit::item_at(r, g.str("SETTINGS")));
  EXPECT_EQ(call_cb(CB_DLG_FRAME), 0);
  // Rows from 151 down are marked as not compared, because the tab belongs there and is not
  // modelled. The single pixel at (45, 151) then proves that the tab was drawn at all.
  const std::vector<uint8_t> page = g.back_page();
  PixelModel upper;
  model_frame_panel(upper, g, r, "SETTINGS");
  for (int y = r.y + r.h + 1; y < 200; ++y)
    for (int x = 0; x < 320; ++x) upper.px[static_cast<size_t>(y * 320 + x)] = kit::DONT_CARE;
  EXPECT_EQ(upper.diff(page), "");
  EXPECT_EQ(page[static_cast<size_t>((r.y + r.h + 1) * 320 + r.x + 15)], 193);
}

TEST(DialogKit, ToolkitCellsOfTheFlightProgram) {
  kit::DialogKitGame g;
  g.set_item(kit::item_at({11, 22, 33, 44}));
  rect_save();
  // The saved rectangle lies in descending cells: x at 0x3BE0, then y, width and height, each two
  // bytes lower.
  EXPECT_EQ(ds_rd16(0x3BE0), 11);
  EXPECT_EQ(ds_rd16(0x3BDE), 22);
  EXPECT_EQ(ds_rd16(0x3BDC), 33);
  EXPECT_EQ(ds_rd16(0x3BDA), 44);
  // Growing by 3 moves the corner out by 3 and adds 6 to each size: (11, 22, 33, 44) becomes (8,
  // 19, 39, 50). Shrinking by the same amount undoes it.
  rect_grow(3);
  ModelRect r = cur_rect();
  EXPECT_TRUE(r.x == 8 && r.y == 19 && r.w == 39 && r.h == 50);
  kv_rect_shrink(3);
  r = cur_rect();
  EXPECT_TRUE(r.x == 11 && r.y == 22 && r.w == 33 && r.h == 44);
  // A negative amount makes the rectangle differ from the saved one, so the match after the
  // restore can only come from the saved cells.
  rect_grow(-5);
  kv_rect_restore();
  r = cur_rect();
  EXPECT_TRUE(r.x == 11 && r.y == 22 && r.w == 33 && r.h == 44);
  // Engraving leaves its colours in the cells: A the first, B the third.
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_BUTTON)));
  text_engrave(g.str("Z"), 190, 191, 192, 5, 5);
  EXPECT_EQ(ds_rd16(0x0658), 190);
  EXPECT_EQ(ds_rd16(0x0656), 192);
  EXPECT_EQ(&ui_cells_running(), &ui_kv);
}

TEST(DialogKit, ToolkitFromAnotherProgramStops) {
  for (const int id : {PROG_INTRO, PROG_LM}) {
    kit::FlightSpec setup;
    setup.id = id;
    kit::SynthFlight f(setup);
    // run catches the fatal stop and hands back its text, so the test can compare the message for
    // each program and carry on.
    const kit::Stop s = f.run([] { rect_save(); });
    EXPECT_EQ(s.fatal, id == PROG_INTRO ? "shell_ui draw: toolkit function called from INTRO"
                                        : "shell_ui draw: the mission shell's toolkit cells are not ported");
  }
}

TEST(DialogKit, PatchBufferLifeAndTheCallbackTable) {
  kit::DialogKitGame g;
  // Cleared first, so that the value found afterwards comes from this allocation. savebuf_free
  // writes zero back, and that zero is what lets the second free find nothing to do.
  ds_wr32(KV_PATCH_BUF, 0);
  savebuf_alloc();
  EXPECT_NE(ds_rd32(KV_PATCH_BUF), 0u);
  savebuf_free();
  EXPECT_EQ(ds_rd32(KV_PATCH_BUF), 0u);
  savebuf_free();  // nothing to free
  // Each constant packs the segment in its upper 16 bits and the offset in its lower 16. The
  // lookup must find a function for each one, including those that no test here calls by address.
  for (const uint32_t at :
       {CB_DLG_TITLE_TEXT, CB_DLG_TITLE_SHADOW, CB_CLEAR_26C3, CB_HLINE, CB_BUTTON_STYLE_A, CB_BUTTON_STYLE_B,
        CB_LIB2_CB_C, CB_TEXTBOX_INIT, CB_BEVEL_BOX, CB_INSET_BOX_ITEM, CB_FILL_ITEM, CB_FRAME_LINES_ITEM,
        CB_BUTTON_UP_A, CB_BUTTON_DOWN_A, CB_FRAMED_PANEL, CB_WINDOW_FRAME_TITLE, CB_ITEM_DRAW_DISPATCH,
        CB_BUTTON_UP_C, CB_BUTTON_DOWN_C, CB_TOGGLE_PRESS, CB_BUTTON_BITMAP, CB_DLG_FRAME})
    EXPECT_NE(codeptr_lookup_near(static_cast<uint16_t>(at >> 16), static_cast<uint16_t>(at)), nullptr) << std::hex << at;
}

TEST(DialogKit, ScreenFillsRivetRunsAndFarTexts) {
  kit::DialogKitGame g;
  struct Case {
    void (*fill)();
    int colour;
  };
  for (const Case c : {Case{fill_rect, 0}, Case{fill_rect2, 184}}) {
    g.reset_page();
    // Starts from the wrong state on purpose, writing to the front page with clipping on. The
    // checks below then show that the fill itself selects the back page and switches clipping off.
    drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_FRONT));
    drv_wr8(DRV_CLIP_ON, 1);
    c.fill();
    PixelModel m;
    m.fill(c.colour, 0, 0, 320, 200);
    EXPECT_EQ(m.diff(g.back_page()), "") << c.colour;
    EXPECT_EQ(drv_rd16(DRV_PAGE_WRITE), drv_rd16(DRV_PAGE_BACK));
    EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
  }
  g.reset_page();
  item_frame_bitmap(10, 10, 0);
  item_frame_bitmap(10, 10, -2);
  EXPECT_EQ(PixelModel().diff(g.back_page()), "");
  // The third argument is a count: 3 rivets go down from y 10 in steps of 7, to 17 and 24. The
  // counts 0 and -2 above draw nothing.
  item_frame_bitmap(10, 10, 3);
  PixelModel m;
  for (int k = 0; k < 3; ++k) model_rivets(m, g, 10, 10 + 7 * k);
  EXPECT_EQ(m.diff(g.back_page()), "");
  // A far text outside the data segment, through the near string ring.
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_ALERT)));
  const far_ptr far_text = mem_far_new(16, 0);
  const char text[] = "FAR TEXT";
  // sizeof counts the closing NUL, so 9 of the 16 bytes are written and the text is terminated.
  for (uint32_t k = 0; k < sizeof text; ++k) far_wr8(far_add(far_text, k), static_cast<uint8_t>(text[k]));
  EXPECT_EQ(far_text_width(far_text), kit::model_text_width(g.font(1), "FAR TEXT"));
  g.reset_page();
  drv_wr8(DRV_TEXT_FLAGS, 1);
  drv_wr8(DRV_TEXT_FG, 150);
  far_text_draw(far_text, 20, 30);
  PixelModel t;
  t.text(g.font(1), "FAR TEXT", 20, 30, 150);
  EXPECT_EQ(t.diff(g.back_page()), "");
  EXPECT_EQ(pal_fx_svc.item_center, &item_center);
}

TEST(DialogKit, ShortKitSetDrawsWhatItHas) {
  kit::DialogKitGame g;
  // A set of frames 0-6 only: no tile, rivet, corner pieces or ornament.
  std::vector<kit::FrameSpec> frames(g.kit_frames().begin(), g.kit_frames().begin() + 7);
  ds_wr16(KV_KIT_SET, kit::make_set(frames));
  g.set_item(kit::item_at(R, g.str("RADIO")));
  call_cb(CB_WINDOW_FRAME_TITLE);
  PixelModel m;
  // The box and the title need no frame of the set and still appear; only the four rivets are left
  // out.
  kit::model_bevel_box(m, R);
  m.engrave(g.font(0), "RADIO", 193, 177, 192, kit::model_center_x(g.font(0), "RADIO", R.x, R.w), R.y + 4);
  EXPECT_EQ(m.diff(g.back_page()), "");
  g.reset_page();
  call_cb(CB_FILL_ITEM);
  call_cb(CB_TEXTBOX_INIT);
  EXPECT_EQ(PixelModel().diff(g.back_page()), "");
  EXPECT_EQ(drv_rd8(DRV_CLIP_ON), 0);
  // No set at all.
  ds_wr16(KV_KIT_SET, 0);
  g.reset_page();
  // Tiles and rivets both come from the set, so without one the dispatch callback is left with its
  // frame lines.
  call_cb(CB_ITEM_DRAW_DISPATCH);
  PixelModel lines;
  lines.clip = true;
  lines.cx1 = R.x, lines.cx2 = R.x + R.w, lines.cy1 = R.y, lines.cy2 = R.y + R.h;
  kit::model_frame_lines(lines, R.x, R.y, R.x + R.w, R.y, R.x, R.y + R.h, R.x + R.w, R.y + R.h);
  EXPECT_EQ(lines.diff(g.back_page()), "");
}

TEST(DialogKit, EdgePassAndBevelRuns) {
  kit::DialogKitGame g;
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_BUTTON)));
  // The edge pass recolours the glyph pixels (with bold also a clear one
  // right after a set one, inside the glyph's width) that are not cell A's
  // colour to cell B's; bold advances one more pixel per character.
  // Transparent: clear pixels stay.
  const int keep = kit::DialogKitGame::pattern(10, 10);
  for (const bool bold : {false, true}) {
    g.reset_page();
    ds_wr16(0x0658, static_cast<uint16_t>(keep));
    ds_wr16(0x0656, 160);
    drv_wr8(DRV_TEXT_FLAGS, bold ? 3 : 1);
    text_shadow(g.str("AB"), 10, 10);
    PixelModel m;
    const kit::FontSpec& f = g.font(0);
    int x = 10;
    for (const char ch : std::string("AB")) {
      const auto gi = static_cast<size_t>(ch - f.first);
      const int w = f.widths[gi];
      for (int r = 0; r < f.h; ++r) {
        // A glyph row is one byte with the leftmost pixel in the highest bit.
        auto bit = [&](int col) { return (f.glyphs[gi][static_cast<size_t>(r)] & (0x80 >> col)) != 0; };
        for (int j = 0; j < w; ++j) {
          // Bold also sets the pixel to the right of a set one. As j stays below w, the thickening
          // never leaves the glyph, even when its last column is set.
          const bool on = bit(j) || (bold && j > 0 && bit(j - 1));
          if (on && m.at(x + j, 10 + r) != keep) m.put(x + j, 10 + r, 160);
        }
      }
      x += w + (bold ? 1 : 0);
    }
    EXPECT_EQ(m.diff(g.back_page()), "") << bold;
  }
  EXPECT_EQ(text_edge_pass(static_cast<uint8_t>(200), 0, 0), 0);
  // A bevel run: an edge pixel per row at b (moving by step), the line
  // beside it away from a in the colour read past its end; none where b
  // equals a.
  g.reset_page();
  // From b = 52 towards a = 50, four rows down from 100. Row 100 fills 53 to 60 with the colour at
  // 61, row 101 fills 52 to 59, row 102 has b equal to a and is skipped, and row 103 turns round
  // and fills 48 down to 41 with the colour at 40.
  frame_corners(50, 52, 100, 4, -1, 194);
  PixelModel m;
  for (int i = 0; i < 4; ++i) {
    const int b = 52 - i, row = 100 + i;
    if (b == 50) continue;
    const int dir = b > 50 ? 1 : -1;
    m.put(b, row, 194);
    m.line(m.at(b + 9 * dir, row), b + dir, row, b + 8 * dir, row);
  }
  EXPECT_EQ(m.diff(g.back_page()), "");
}

}  // namespace

}  // namespace test_flight_dialog_kit
