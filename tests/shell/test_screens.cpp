// The screen table and screens on kit files: the table read and refused,
// palettes chosen per screen (plain, shared picture, own file), the cache
// page of the shared picture, and what opening and showing a screen draws,
// loads and keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_chunk.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/screen.h"

namespace test_shell_screens {

namespace {

// Screen numbers of the kit table and its pictures.
constexpr int16_t SCR_A = 0, SCR_B = 1, SCR_PLAIN = 10, SCR_SHARED = 11, SCR_SHARED2 = 12;
// The highest screen number above is 12, so 13 entries cover 0 to 12, and 13 itself is the first
// number outside the table.
constexpr int SCR_COUNT = 13;
constexpr int PIC_A = 0, PIC_B = 1, PIC_SHARED = 2;  // row_marker pictures

const std::vector<std::string> STRINGS_A = {"FLY", "QUIT"};
const std::vector<std::string> STRINGS_S2 = {"BACK"};

// 256 colours of three components, kept below 64 because the VGA DAC holds six bits for each. The
// seed shifts the whole ramp by 13: seeds 1, 2, 3, 4, 7 and 9 begin with 13, 26, 39, 52, 27 and
// 53, so the first byte alone tells these palettes apart.
kit::Bytes pal_bytes(int seed) {
  kit::Bytes b(768);
  for (int i = 0; i < 768; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + seed * 13) % 64);
  return b;
}
std::string as_string(const kit::Bytes& b) { return {b.begin(), b.end()}; }

// Row by row, 320 bytes to a row. The same pixels go into the SCR file through write_picture, so a
// page read back can be compared with picture(p) directly.
std::vector<uint8_t> picture(int p) {
  std::vector<uint8_t> px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[static_cast<size_t>(y * 320 + x)] = kit::row_marker(x, y, p);
  return px;
}

// SetUp plants data and files but loads nothing: a test that changes the table file or the modules
// has to do it before screens_load, which is why start() is a separate step.
struct Screens : ::testing::Test {
  kit::ShellRig r;

  void SetUp() override {
    kit::plant_lm_string_modes(r.lm());
    ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
    ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), r.str("PAL:VGA:"));
    ds_wr16(layout_var(G_pal_tag_amg), r.str("PAL:AMG:"));
    kit::plant_pk_methods(layout_var(G_pk_methods));
    drv_wr8(DRV_DAC_FLAG, 1);
    // A std::string's length leaves its terminator out, so the NUL is added as a character of its
    // own and planted with the name.
    r.lm().put(LM_SCR_PLAIN_NAME, std::string("NONE") + '\0');
    r.lm().put(LM_SCR_SHARED_NAME, std::string("SHARED") + '\0');
    r.lm().put(LM_SCR_PAL_EXT, std::string("PAL") + '\0');
    r.lm().put(LM_SCR_TABLE_BASE, std::string("SCRTAB") + '\0');
    r.lm().put(LM_SCR_TABLE_EXT, std::string("TAB") + '\0');
    r.lm().put(LM_SCR_TABLE_MODE, std::string("rb") + '\0');
    r.lm().put(LM_SCR_PIC_EXT, std::string("SCR") + '\0');
    r.lm().put(LM_SCR_PIC_MODE, std::string("rb") + '\0');
    r.lm().put(LM_SCR_OPEN_SCD_EXT, std::string("SCD") + '\0');
    r.lm().put(LM_SCR_LOAD_SCD_EXT, std::string("SCX") + '\0');
    // 0xFFFF reads back as -1, which is no entry of the table, so the first screen opened cannot
    // pass for the current or the cached one.
    ds_wr16(LM_SCR_CURRENT, 0xFFFF);
    ds_wr16(LM_SCR_CACHED, 0xFFFF);
    // The second fixed palette starts as the one of screen 11. Screen 12 names the same picture
    // but is another number, so opening it has to reload the palette and leave 12 in this word.
    ds_wr16(LM_SCR_PAL2_SCREEN, SCR_SHARED);

    // Each entry starts with picture PICB and no strings, and SCR_B stays that way. The entries
    // set below differ; 11 and 12 share a picture name, but 12 also has strings.
    std::vector<kit::ScreenNames> names(SCR_COUNT, kit::ScreenNames{"PICB", ""});
    names[SCR_A] = {"PICA", "SA"};
    names[SCR_PLAIN] = {"NONE", ""};
    names[SCR_SHARED] = {"SHARED", ""};
    names[SCR_SHARED2] = {"SHARED", "S2"};
    write_table(kit::screen_table_file(names));
    // The seed identifies the palette in dac_is: 1 plain, 2 shared, 3 PICA, 4 PICB. Tests later
    // write seed 7 or 9 over a file, so a second read would show in the DAC.
    r.dir().write("PAL/NONE.PAL", as_string(kit::pal_file(pal_bytes(1), {})));
    r.dir().write("PAL/SHARED.PAL", as_string(kit::pal_file(pal_bytes(2), {})));
    r.dir().write("PAL/PICA.PAL", as_string(kit::pal_file(pal_bytes(3), {})));
    r.dir().write("PAL/PICB.PAL", as_string(kit::pal_file(pal_bytes(4), {})));
    write_picture("PICA", PIC_A);
    write_picture("PICB", PIC_B);
    write_picture("SHARED", PIC_SHARED);
    r.dir().write("SCD/SA.SCD", kit::lm_scd_file(STRINGS_A));
    r.dir().write("SCD/S2.SCD", kit::lm_scd_file(STRINGS_S2));
    r.dir().write("SCX/S2.SCX", kit::lm_scd_file(STRINGS_S2));
  }

  void write_table(const kit::Bytes& b) const { r.dir().write("TAB/SCRTAB0.TAB", as_string(b)); }
  void write_picture(const std::string& name, int p) const {
    r.dir().write("SCR/" + name + ".SCR", as_string(kit::scr_plane_file(320, 200, picture(p), kit::HiPlane::Vga)));
  }
  // The table has to be in memory first, because scr_init opens screen 10 and looks it up there.
  void start() {
    screens_load();
    scr_init();
  }
  // This background value asks for the screen's own picture. Zero draws nothing, and another
  // pointer is called as a drawing routine.
  static far_ptr sentinel() { return codeptr_far(FA_SCREEN_BG_SENTINEL); }
  // The page word is read at each call, so after a flip front() and back() follow the pages as
  // they then stand.
  static std::vector<uint8_t> front() { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); }
  static std::vector<uint8_t> back() { return kit::page_pixels(drv_rd16(DRV_PAGE_BACK)); }
  static bool dac_is(int seed) {
    const kit::Bytes want = pal_bytes(seed);
    for (int i = 0; i < 256; ++i) {
      const kit::Rgb6 c = kit::dac_at(i);
      for (int k = 0; k < 3; ++k)
        if (c[static_cast<size_t>(k)] != want[static_cast<size_t>(3 * i + k)]) return false;
    }
    return true;
  }
  // x ^ y, cut to a byte, is unlike the test pictures, so both a redraw and an untouched page can
  // be recognised afterwards.
  void scribble_back() {
    kit::paint_page(model, drv_rd16(DRV_PAGE_BACK), [](int x, int y) { return static_cast<uint8_t>(x ^ y); });
  }
  kit::VgaModel model;
};

// An entry is 4 bytes, two near pointers into the data group, and field picks one of them. Entry
// 12, for example, starts 48 bytes into the table.
std::string name_at(uint16_t table, int i, uint16_t field) {
  return kit::far_cstr(make_far(cur_dgroup, ds_rd16(static_cast<uint16_t>(table + 4 * i + field))));
}

TEST_F(Screens, ScreensLoadPointsEveryNameIntoTheStringBlock) {
  screens_load();
  const uint16_t table = ds_rd16(LM_SCR_TABLE);
  EXPECT_EQ(name_at(table, SCR_A, SCR_PIC_NAME), "PICA");
  EXPECT_EQ(name_at(table, SCR_A, SCR_STRINGS_NAME), "SA");
  EXPECT_EQ(name_at(table, SCR_SHARED2, SCR_PIC_NAME), "SHARED");
  EXPECT_EQ(name_at(table, SCR_SHARED2, SCR_STRINGS_NAME), "S2");
  EXPECT_EQ(name_at(table, SCR_B, SCR_STRINGS_NAME), "");
  // The answer follows from the picture name: screen 10 carries NONE, the plain name planted in
  // SetUp, while SHARED is a picture.
  EXPECT_EQ(scr_is_parts(SCR_PLAIN), 1);
  EXPECT_EQ(scr_is_parts(SCR_SHARED), 0);
}

TEST_F(Screens, TheTableFileIsTheLatestModules) {
  r.lm().modules(0x09, 3);
  // SCRTAB0 from SetUp still exists and has 13 entries. Finding LATEST, and a table where screen 1
  // is already outside, shows that the digit 3 was used.
  r.dir().write("TAB/SCRTAB3.TAB", as_string(kit::screen_table_file({{"LATEST", ""}})));
  screens_load();
  EXPECT_EQ(name_at(ds_rd16(LM_SCR_TABLE), 0, SCR_PIC_NAME), "LATEST");
  EXPECT_EQ(kit::lm_stop_text([] { scr_is_parts(1); }), "screen 1 is not in the screen table (1 screens)");
}

TEST_F(Screens, ScrInitLoadsTheFixedPalettesAndOpensScreen10PaletteOnly) {
  scribble_back();
  // The background page gets a pattern of its own, different from the scribbled back page, so the
  // copy from one to the other can be seen.
  kit::paint_page(model, drv_rd16(DRV_PAGE_BG), [](int x, int y) { return kit::row_marker(x, y, 3); });
  start();
  EXPECT_NE(ds_rd32(LM_SCR_PAL1), 0u);
  EXPECT_NE(ds_rd32(LM_SCR_PAL2), 0u);
  EXPECT_NE(ds_rd32(LM_SCR_PAL1), ds_rd32(LM_SCR_PAL2));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), SCR_PLAIN);
  EXPECT_TRUE(dac_is(1));
  // The background page reaches the back page; no picture was drawn.
  std::vector<uint8_t> bg(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) bg[static_cast<size_t>(y * 320 + x)] = kit::row_marker(x, y, 3);
  EXPECT_EQ(back(), bg);
}

TEST_F(Screens, OpeningAScreenLoadsStringsPaletteAndBackgroundAndFlips) {
  start();
  // The 100 is the size given for the strings block. The last argument, keep, is 0, so the
  // finished page is flipped to the front.
  screen_open(SCR_A, sentinel(), 100, 0);
  EXPECT_EQ(front(), picture(PIC_A));
  EXPECT_TRUE(dac_is(3));
  EXPECT_EQ(kit::far_cstr(scd_string(1)), "QUIT");
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), SCR_A);
}

TEST_F(Screens, ShowingTheCurrentScreenRedrawsOnlyItsBackground) {
  start();
  screen_open(SCR_A, sentinel(), 100, 0);
  // The pointer is kept to show that the strings block is not allocated anew; the changed files
  // below show that nothing is read again.
  const far_ptr strings = ds_rd32(LM_SCD_CURRENT);
  // Neither the strings nor the palette may be read again.
  r.dir().write("PAL/PICA.PAL", as_string(kit::pal_file(pal_bytes(9), {})));
  r.dir().write("SCD/SA.SCD", kit::lm_scd_file({"OTHER"}));
  scribble_back();
  screen_show(SCR_A, 100, 0);
  EXPECT_EQ(front(), picture(PIC_A));
  EXPECT_TRUE(dac_is(3));
  EXPECT_EQ(ds_rd32(LM_SCD_CURRENT), strings);
  EXPECT_EQ(kit::far_cstr(scd_string(0)), "FLY");
  // keep set: drawn on the back page, no flip.
  scribble_back();
  const std::vector<uint8_t> shown = front();
  screen_show(SCR_A, 0, 1);
  EXPECT_EQ(back(), picture(PIC_A));
  EXPECT_EQ(front(), shown);
}

TEST_F(Screens, MinusOneReshowsTheSharedPictureScreen) {
  start();
  screen_open(SCR_SHARED, sentinel(), 0, 0);
  EXPECT_EQ(front(), picture(PIC_SHARED));
  EXPECT_EQ(kit::page_pixels(SCR_CACHE_PAGE), picture(PIC_SHARED));
  // Screen A becomes current in between, so the next call has to bring screen 11 back with its
  // palette and cannot merely redraw the current background.
  screen_open(SCR_A, sentinel(), 100, 0);
  // The shared picture comes from the cache page: its file is not read.
  write_picture("SHARED", PIC_B);
  screen_show(SCR_CACHE_SHOWN, 0, 0);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), SCR_SHARED);
  EXPECT_EQ(front(), picture(PIC_SHARED));
  EXPECT_TRUE(dac_is(2));
}

TEST_F(Screens, ASecondSharedPictureScreenRedrawsTheCacheAndReloadsThePalette) {
  start();
  screen_open(SCR_SHARED, sentinel(), 0, 0);
  write_picture("SHARED", PIC_B);
  r.dir().write("PAL/SHARED.PAL", as_string(kit::pal_file(pal_bytes(7), {})));
  screen_open(SCR_SHARED2, sentinel(), 100, 0);
  // The cache is tied to the screen number and not to the picture's name. Going from 11 to 12
  // therefore reads SHARED.SCR again, and the new content PIC_B reaches both the cache page and
  // the front.
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CACHED)), SCR_SHARED2);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_PAL2_SCREEN)), SCR_SHARED2);
  EXPECT_EQ(kit::page_pixels(SCR_CACHE_PAGE), picture(PIC_B));
  EXPECT_EQ(front(), picture(PIC_B));
  EXPECT_TRUE(dac_is(7));
  EXPECT_EQ(kit::far_cstr(scd_string(0)), "BACK");
  // The fixed palettes are never freed by a release.
  scr_pal_release(ds_rd32(LM_SCR_PAL2));
  scr_pal_release(ds_rd32(LM_SCR_PAL1));
  EXPECT_TRUE(dac_is(7));
}

TEST_F(Screens, AZeroBackgroundOnlyChangesThePaletteAnotherIsCalled) {
  start();
  // Screen B names no strings: none are loaded, whatever the size.
  screen_open(SCR_B, sentinel(), 100, 0);
  EXPECT_EQ(front(), picture(PIC_B));
  scribble_back();
  const std::vector<uint8_t> scribbled = back();
  // Background 0 with keep set: the DAC still holds screen B's colours (seed 4), and A's palette
  // is left pending until the next open presents the page and brings in seed 3.
  screen_open(SCR_A, 0, 0, 1);
  // Deferred: nothing drawn or flipped, the palette waits for the next
  // full present.
  EXPECT_EQ(back(), scribbled);
  EXPECT_TRUE(dac_is(4));
  EXPECT_NE(ds_rd32(LM_PENDING_PAL), 0u);
  // Any other background is a routine to call.
  screen_open(SCR_A, r.callback(3), 0, 0);
  EXPECT_EQ(r.calls_of(3).size(), 1u);
  EXPECT_TRUE(dac_is(3));
}

TEST_F(Screens, ThePlainScreenIsBlack) {
  start();
  scribble_back();
  // Screen 10 is already current after start(), so this is a background redraw, and keep leaves
  // the result on the back page where it is compared.
  screen_show(SCR_PLAIN, 0, 1);
  EXPECT_EQ(back(), std::vector<uint8_t>(320 * 200, 0));
}

TEST_F(Screens, ScrLoadScdLoadsIntoANewBlock) {
  start();
  screen_open(SCR_A, sentinel(), 100, 0);
  const far_ptr first = ds_rd32(LM_SCD_CURRENT);
  scr_load_scd(SCR_SHARED2, 40);
  EXPECT_NE(ds_rd32(LM_SCD_CURRENT), first);
  EXPECT_EQ(kit::far_cstr(scd_string(0)), "BACK");
}

TEST_F(Screens, AScreenOutsideTheTableStops) {
  start();
  EXPECT_EQ(kit::lm_stop_text([] { scr_palette(SCR_COUNT); }), "screen 13 is not in the screen table (13 screens)");
  // -2 is used because -1 has a meaning of its own as the request to show the cached screen again.
  EXPECT_EQ(kit::lm_stop_text([] { scr_draw_bg(-2); }), "screen -2 is not in the screen table (13 screens)");
}

// Files that cannot be a screen table stop as a missing one does.
TEST_F(Screens, BadTableFilesStopLikeAMissingOne) {
  const kit::Bytes good = kit::screen_table_file({{"PICA", "SA"}, {"NONE", ""}});
  struct Case {
    const char* what;
    kit::Bytes file;
  };
  // The block is 4 bytes long and the name fills all of them, so reading the name would run past
  // the end of the block.
  kit::Bytes no_nul = kit::screen_table_raw(4, 1, {0, 0}, {'P', 'I', 'C', 'A'});
  // Each file breaks one rule. In "count wraps", 0x4000 entries of 4 bytes make 0x10000, which is
  // 0 in 16 bits, so a size check on a word would pass. In "offset at the end", a block of 5 bytes
  // allows offsets 0 to 4, and 5 points just behind it.
  const std::vector<Case> cases = {
      {"header cut", kit::Bytes(good.begin(), good.begin() + 5)},
      {"entries cut", kit::Bytes(good.begin(), good.begin() + 9)},
      {"block cut", kit::Bytes(good.begin(), good.end() - 1)},
      {"count wraps", kit::screen_table_raw(5, 0x4000, {0, 0}, {'A', 0, 'B', 0, 0})},
      {"offset at the end", kit::screen_table_raw(5, 1, {0, 5}, {'A', 0, 'B', 0, 0})},
      {"name without NUL", no_nul},
      {"empty block", kit::screen_table_raw(0, 1, {0, 0}, {})},
  };
  // The stop for a missing file is recorded first as the pattern for the others; write_table
  // creates the file again in the loop.
  std::filesystem::remove(r.dir().path() / "TAB" / "SCRTAB0.TAB");
  const kit::LmStop gone = kit::lm_stop([] { screens_load(); });
  ASSERT_TRUE(gone.asserted);
  EXPECT_EQ(gone.line, SCR_LINE_NO_TABLE);
  EXPECT_EQ(gone.module, kit::lm_module_text(0x4EAF));
  for (const Case& c : cases) {
    write_table(c.file);
    const kit::LmStop s = kit::lm_stop([] { screens_load(); });
    EXPECT_TRUE(s.asserted) << c.what;
    EXPECT_EQ(s.line, SCR_LINE_NO_TABLE) << c.what;
    EXPECT_EQ(s.module, gone.module) << c.what;
  }
}

}  // namespace

}  // namespace test_shell_screens
