// Composition of the shown page into the host frame: golden frames of a
// synthetic program against the independent model, the change test, and
// the hand-over to the enhanced view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "dos/vga.h"
#include "dos/vga_test.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_vga.h"

namespace test_dos_vga_compose {

namespace {

// Every pixel of a page, its colour (below `colours`) from the page, x and y.
void fill_planar(kit::VgaProgram& p, uint16_t seg, int salt, int colours = 256) {
  // The salt makes two pages differ at the same place, so showing the wrong page is noticed. With
  // 255 colours, entry FFh stays unused.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p.put_planar(seg, x, y, static_cast<uint8_t>((x * 3 + y * 5 + salt) % colours));
}

// 256 distinct DAC entries, components above 63 among them.
std::vector<uint8_t> test_palette() {
  // The first entry is 11, 48, 85; the last of these is above 63 and so also tests the masking to
  // six bits.
  std::vector<uint8_t> c(768);
  for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(i * 37 + i / 3 + 11);
  return c;
}

// Empty when the presented frame equals the model's. A frame that is not presented is a failure
// too, so each step before a call must change the picture.
std::string shown_diff(const kit::VgaModel& m) {
  if (!kit::vga_pump_frame()) return "not presented";
  return kit::frame_diff(kit::host_frame(), kit::vga_expected_frame(m));
}

}  // namespace

TEST(VgaCompose, GoldenFramesOfASyntheticProgram) {
  kit::VgaCard card;
  kit::VgaProgram& p = card.draw;
  p.set_mode13();
  p.load_dac(0, test_palette());
  // Chained, one address is one pixel: 320 x 200 gives 64,000 of them. The o / 320 term adds one
  // to the colour for each row.
  for (uint32_t o = 0; o < 64000; ++o) p.put_chained(static_cast<uint16_t>(o), static_cast<uint8_t>(o * 7 + o / 320));
  EXPECT_EQ(shown_diff(p.model), "") << "mode 13h, chained";

  p.set_unchained();
  EXPECT_EQ(shown_diff(p.model), "") << "cleared";
  fill_planar(p, 0xA000, 0);
  fill_planar(p, 0xA400, 101);
  EXPECT_EQ(shown_diff(p.model), "") << "unchained, page A000h";
  p.set_start(0x4000);
  EXPECT_EQ(shown_diff(p.model), "") << "page A400h";
  for (int pan = 1; pan <= 3; ++pan) {
    p.set_pan(pan);
    EXPECT_EQ(shown_diff(p.model), "") << "pan " << pan;
  }
  // FFF0h leaves 16 addresses, or 64 pixels less the pan, before the first row wraps.
  p.set_start(0xFFF0);
  EXPECT_EQ(shown_diff(p.model), "") << "start FFF0h with pan 3: rows wrap to address 0";
  p.set_pan(0);
  // An offset of 41 is 82 addresses a row, or 328 pixels, so each row starts 8 pixels further on
  // than the 320 shown would need.
  p.set_offset(41);
  EXPECT_EQ(shown_diff(p.model), "") << "pitch 82";
  p.set_offset(40);
  // Eight addresses before page A400h: the first row takes 32 pixels from the unfilled gap between
  // the pages and then runs into that page.
  p.set_start(0x3FF8);
  p.load_dac(5, {0x3F, 0x20, 0x00, 0x41, 0x7F, 0x80});
  EXPECT_EQ(shown_diff(p.model), "") << "DAC entries 5 and 6 changed";
}

TEST(VgaCompose, AnchorsOfTheDisplayRules) {
  kit::VgaCard card;
  std::vector<uint32_t> frame(320 * 200);
  vga_set_mode(0x13);
  vga_set_unchained();
  // DAC 5 = (3Fh, 20h, 00h) shows FF8200h.
  vga_out(0x3C8, 5);
  for (int c : {0x3F, 0x20, 0x00}) vga_out(0x3C9, static_cast<uint8_t>(c));
  uint8_t* v = vga_vram();
  v[0 * 4 + 0] = 5;       // address 0, plane 0
  v[0xFFF0 * 4 + 1] = 5;  // address FFF0h, plane 1
  // The start address goes out in two halves, FFh to register 0Ch and F0h to 0Dh.
  rtl_outport(0x3D4, 0xFF0C);
  rtl_outport(0x3D4, 0xF00D);
  ASSERT_TRUE(compose(frame.data()));
  EXPECT_EQ(frame[1], 0xFF8200u) << "start FFF0h: pixel 1 is plane 1 of FFF0h";
  EXPECT_EQ(frame[64], 0xFF8200u) << "pixel 64 wraps to address 0";
  EXPECT_EQ(frame[0], 0u);
  // Pan by one pixel (attribute 13h = 2): pixel 0 shows plane 1.
  vga_in(0x3DA);
  vga_out(0x3C0, 0x13);
  vga_out(0x3C0, 0x02);
  ASSERT_TRUE(compose(frame.data()));
  EXPECT_EQ(frame[0], 0xFF8200u);
  // The pan moves the whole row left by one, so the wrapped pixel goes from 64 to 63.
  EXPECT_EQ(frame[63], 0xFF8200u);
}

TEST(VgaCompose, AnUnchangedPictureIsReportedAsSuchAndNotPresented) {
  kit::VgaCard card;
  kit::VgaProgram& p = card.draw;
  p.set_mode13();
  p.set_unchained();
  p.load_dac(0, test_palette());
  fill_planar(p, 0xA000, 7, 255);  // entry FFh unused
  ASSERT_TRUE(kit::vga_pump_frame());
  // The count of composed frames separates a frame that was composed and found unchanged from one
  // that was skipped.
  const uint64_t composed = host_test_composed();
  EXPECT_FALSE(kit::vga_pump_frame());
  EXPECT_EQ(host_test_composed(), composed + 1) << "composed, found unchanged";

  struct Step {
    const char* what;
    std::function<void()> change;
    bool shown;
  };
  // The steps build on each other and must keep their order: entry FFh is unused at first, then a
  // shown pixel takes that colour, and after that a change of the entry counts. Start 80 moves the
  // picture by one row. The second text mode set is presented although the picture stays black.
  const Step steps[] = {
      {"a pixel of a page not shown", [&] { p.put_planar(0xA400, 5, 5, 1); }, false},
      {"a DAC entry no pixel uses", [&] { vga_dac_set(0xFF, 1, 1, 1); }, false},
      {"a tag", [&] { p.vclass = 2; }, false},
      {"a shown pixel", [&] { p.put_planar(0xA000, 5, 5, 0xFF); }, true},
      {"a used DAC entry", [&] { vga_dac_set(0xFF, 2, 2, 2); }, true},
      {"the start address", [&] { p.set_start(80); }, true},
      {"nothing", [] {}, false},
      {"a text mode", [&] { vga_set_mode(3); }, true},
      {"a mode set that keeps the black picture", [&] { vga_set_mode(3); }, true},
      {"nothing in text mode", [] {}, false},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(kit::vga_pump_frame(), s.shown) << s.what;
  }
}

TEST(VgaCompose, TextModeIsBlackAndCountsAsChangedOnlyOnce) {
  kit::VgaCard card;
  std::vector<uint32_t> dest(320 * 200, 0xDEADBEEF);
  // A pixel and its colour are set to show that text mode ignores both and comes out black.
  vga_vram()[0] = 1;
  vga_dac_set(1, 63, 63, 63);
  EXPECT_TRUE(compose(dest.data()));
  EXPECT_EQ(dest, std::vector<uint32_t>(320 * 200, 0));
  std::fill(dest.begin(), dest.end(), 0xDEADBEEF);
  EXPECT_FALSE(compose(dest.data()));
  EXPECT_EQ(dest[0], 0xDEADBEEFu) << "an unchanged picture is not copied";
}

// ---- The enhanced view -----------------------------------------------------------

namespace {

// Holds copies of the buffers, so that earlier calls can still be checked after later frames. The
// initial -1 in changed is neither of the two values a call is expected to pass.
struct EnhCall {
  std::vector<uint32_t> frame, palette;
  std::vector<uint8_t> tags;
  uint16_t page = 0;
  int changed = -1;
};
// The hook is a plain function with no context argument, so its record and its answer live in
// globals.
std::vector<EnhCall> g_calls;
int g_result = 1;

int record_enh_compose(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette, uint16_t page,
                       int changed, uint32_t*) {
  g_calls.push_back({std::vector<uint32_t>(frame, frame + 64000), std::vector<uint32_t>(palette, palette + 256),
                     std::vector<uint8_t>(tags, tags + 64000), page, changed});
  return g_result;
}

// Installs the recorder for one test and takes it out on leaving, even when an ASSERT returns
// early. It empties the record but leaves g_result alone, so a test sets the answer itself.
struct RecordEnhCompose {
  RecordEnhCompose() {
    g_calls.clear();
    vga_test_set_enh_compose(record_enh_compose);
  }
  ~RecordEnhCompose() { vga_test_set_enh_compose(nullptr); }
};

}  // namespace

TEST(VgaComposeEnhanced, HandsPictureTagsPaletteAndPageToTheEnhancedView) {
  kit::VgaCard card(true);
  RecordEnhCompose rec;
  kit::VgaProgram& p = card.draw;
  p.set_mode13();
  p.set_unchained();
  p.load_dac(0, test_palette());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The tag class is set before the pixel because put_planar stores the two together. Tags 0
      // to 2 run in steps 8 pixels wide, shifted by one class from row to row.
      p.vclass = static_cast<uint8_t>((x / 8 + y) % 3);
      p.put_planar(0xA400, x, y, static_cast<uint8_t>(x + y));
    }
  }
  p.set_start(0x4000 + 2 * 80);
  p.set_pan(2);

  g_result = 1;
  EXPECT_TRUE(kit::vga_pump_frame());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(kit::frame_diff(g_calls[0].frame, kit::vga_expected_frame(p.model)), "");
  EXPECT_EQ(g_calls[0].tags, kit::vga_expected_tags(p.model));
  EXPECT_EQ(g_calls[0].palette, kit::vga_expected_palette(p.model));
  // Two rows are 160 addresses, or 0Ah segments, past A400h. The pan is not part of the page.
  EXPECT_EQ(g_calls[0].page, 0xA40A);
  EXPECT_EQ(g_calls[0].changed, 1);

  // Unchanged: the enhanced view is still asked (its own rendering may have
  // changed) and its answer decides.
  g_result = 0;
  EXPECT_FALSE(kit::vga_pump_frame());
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].changed, 0);
  g_result = 1;
  EXPECT_TRUE(kit::vga_pump_frame());
  EXPECT_EQ(g_calls[2].changed, 0);

  // A tag alone does not change the picture, but travels with it.
  p.vclass = 1;
  p.put_planar(0xA400, 0, 2, static_cast<uint8_t>(0 + 0));
  g_result = 0;
  kit::vga_pump_frame();
  EXPECT_EQ(g_calls.back().changed, 0);
  EXPECT_EQ(g_calls.back().tags, kit::vga_expected_tags(p.model));

  vga_set_mode(3);
  kit::vga_pump_frame();
  EXPECT_EQ(g_calls.back().changed, 1);
  // Text mode has no page to name, so the view gets page 0 with a black frame and zero tags, and
  // the switch counts as a change.
  EXPECT_EQ(g_calls.back().page, 0);
  EXPECT_EQ(g_calls.back().frame, std::vector<uint32_t>(64000, 0));
  EXPECT_EQ(g_calls.back().tags, std::vector<uint8_t>(64000, 0));
}

TEST(VgaComposeEnhanced, TheHostFrameIsTheEnhancedViewsOutput) {
  kit::VgaCard card(true, true, 2);
  kit::VgaProgram& p = card.draw;
  int w = 0, h = 0;
  kit::host_frame(&w, &h);
  // At scale 2 the wide view is 426 x 200 game pixels doubled: 320 of picture and 53 on each side.
  EXPECT_EQ(w, 852);
  EXPECT_EQ(h, 400);
  p.set_mode13();
  p.load_dac(0, test_palette());
  for (uint32_t o = 0; o < 64000; o += 3) p.put_chained(static_cast<uint16_t>(o), static_cast<uint8_t>(o / 3));
  ASSERT_TRUE(kit::vga_pump_frame());

  // The same inputs, given to the enhanced view directly.
  std::vector<uint32_t> want(852 * 400);
  // Clears what the view kept from the pumped frame, so that the direct call starts afresh and
  // renders in full.
  enh_compose_reset();
  ASSERT_EQ(enh_compose(kit::vga_expected_frame(p.model).data(), kit::vga_expected_tags(p.model).data(),
                        kit::vga_expected_palette(p.model).data(), 0xA000, 1, want.data()),
            1);
  EXPECT_EQ(kit::frame_diff(kit::host_frame(), want, 852), "");
}

TEST(VgaInit, SizesTheHostFrameAndMapsTheMouseToThePicture) {
  struct Case {
    bool enhanced, wide;
    int scale, w, h;
  };
  // Without the enhanced view, width and scale have no effect and the frame stays 320 x 200. With
  // it, scale 3 without the wide view gives 960 x 600.
  for (const Case c : {Case{false, false, 1, 320, 200}, Case{false, true, 4, 320, 200}, Case{true, true, 2, 852, 400},
                       Case{true, false, 3, 960, 600}}) {
    SCOPED_TRACE(c.w);
    kit::VgaCard card(c.enhanced, c.wide, c.scale);
    int w = 0, h = 0;
    kit::host_frame(&w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    // The picture's centre in the 4:3 presentation (height x 6/5) is game
    // (160, 100), beside the side bars of the wide view.
    host_test_push_mouse_motion(w / 2, h * 6 / 5 / 2);
    host_pump();
    int x = -1, y = -1;
    host_mouse_read(&x, &y, nullptr);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    // The wide view's left bar is 53 game pixels, or 106 at scale 2, so the picture begins there;
    // without bars it begins at 0.
    host_test_push_mouse_motion(c.wide && c.enhanced ? 53 * c.scale : 0, 0);
    host_pump();
    host_mouse_read(&x, &y, nullptr);
    EXPECT_EQ(x, 0) << "left edge of the picture";
  }
}

}  // namespace test_dos_vga_compose
