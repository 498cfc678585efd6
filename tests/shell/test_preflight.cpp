// The service, nation and module chooser on the shell rig: the list of
// each kind (available services and nations in code order without the
// empty names, the caller's string table for kinds 1 and 5, modules in
// module order), Esc, a picked row, and OK on an empty list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_chooser.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_shell.h"
#include "shell/preflight.h"

namespace test_shell_preflight {

namespace {

using K = kit::ChooserKit;
using Codes = std::vector<uint16_t>;
using Names = std::vector<std::string>;

struct Chooser : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooserKit chooser{rig};
  // The list as the running chooser holds it.
  Codes codes;
  Names texts;

  Chooser() {
    // Services 0, 2, 3, 5, 7 and 10 (sides 1, 1, 0, 2, 2 and 5); service
    // 3 and nation 2 have empty names.
    chooser.write_names({"SA", "SB", "SC", "", "SE", "SF", "SG", "SH", "SI", "SJ", "SK"},
                        {"NA", "NB", "", "ND", "NE", "NF"});
    K::service_list({7, 0, 3, 10, 5, 2});
    rig.before_sample = [this](size_t) {
      codes.clear();
      texts.clear();
      const uint16_t n = ds_rd16(LM_FF_COUNT);
      for (uint16_t i = 0; i < n && i < FF_MAX; ++i) {
        codes.push_back(ds_rd16(static_cast<uint16_t>(LM_FF_CODES + 2 * i)));
        texts.push_back(rig.prog().str_at(ds_rd16(static_cast<uint16_t>(LM_FF_TEXTS + 2 * i))));
      }
    };
  }
  uint8_t run(int16_t kind, const std::vector<kit::ShellSample>& s) {
    rig.script(K::after_opening(s));
    return fly_for_choose(kind);
  }
};

TEST_F(Chooser, EachKindListsItsEntriesAndEscAnswersFF) {
  chooser.modules(0x25, {"", "MA", "MB", "MC", "MD", "ME", "MF"});  // modules 1, 3 and 6
  // Kinds 1 and 5 read the caller's table: names "C<code>" of group 0.
  Names caller = K::names_group({"CA", "CB", "CC", "CD", "CE", "CF", "CG", "CH", "CI", "CJ", "CK"}, {});
  rig.dir().write("STR/CALLER0.STR", kit::lm_string_table({caller}));
  const struct Case {
    int16_t kind;
    Codes codes;
    Names texts;
  } cases[] = {
      {FF_SERVICES, {0, 2, 5, 7, 10}, {"SA", "SC", "SF", "SH", "SK"}},
      {FF_SERVICES_LOADED, {0, 2, 3, 5, 7, 10}, {"CA", "CC", "CD", "CF", "CH", "CK"}},
      {FF_SERVICES_VIEW, {0, 2, 5, 7, 10}, {"SA", "SC", "SF", "SH", "SK"}},
      {FF_NATIONS, {0, 1, 5}, {"NA", "NB", "NF"}},
      {FF_MODULES, {1, 3, 6}, {"MA", "MC", "MF"}},
      {FF_SERVICES_LOADED2, {0, 2, 3, 5, 7, 10}, {"CA", "CC", "CD", "CF", "CH", "CK"}},
  };
  for (const Case& c : cases) {
    const bool callers = c.kind == FF_SERVICES_LOADED || c.kind == FF_SERVICES_LOADED2;
    if (callers) lm_strings_load_24e3(rig.str("STR\\CALLER0.STR"));
    ds_wr8(LM_FF_RESULT, 0);
    EXPECT_EQ(run(c.kind, {kit::key_tap(kit::SC_ESC)}), FF_CANCELLED) << c.kind;
    EXPECT_EQ(ds_rd8(LM_FF_RESULT), FF_CANCELLED);
    EXPECT_EQ(codes, c.codes) << c.kind;
    EXPECT_EQ(texts, c.texts) << c.kind;
    EXPECT_EQ(ds_rd8(LM_FF_KIND), c.kind);
    // The chooser's own table is loaded for the list only; the caller's
    // stays loaded.
    EXPECT_EQ(ds_rd16(LM_STRINGS_INDEX) != 0, callers) << c.kind;
    if (callers) strings_free();
  }
}

TEST_F(Chooser, KindsThatLoadNothingNeedNoNamesFile) {
  std::filesystem::remove(rig.dir().path() / K::NAMES_FILE);
  rig.dir().write("STR/CALLER0.STR", kit::lm_string_table({K::names_group({"CA", "CB", "CC"}, {})}));
  lm_strings_load_24e3(rig.str("STR\\CALLER0.STR"));
  EXPECT_EQ(run(FF_SERVICES_LOADED, K::pick_row(1)), 2);
  strings_free();
  chooser.modules(0x02, {"", "", "MB"});
  EXPECT_EQ(run(FF_MODULES, K::pick_row(0)), 2);
}

TEST_F(Chooser, ThePickedRowAnswersItsCode) {
  struct Case {
    std::vector<kit::ShellSample> input;
    uint8_t want;
  };
  std::vector<kit::ShellSample> arrows = K::click(K::E_DOWN);
  for (const kit::ShellSample& s : K::click(K::E_DOWN)) arrows.push_back(s);
  for (const kit::ShellSample& s : K::click(K::E_DOWN)) arrows.push_back(s);
  for (const kit::ShellSample& s : K::click(K::E_UP)) arrows.push_back(s);
  for (const kit::ShellSample& s : K::click(K::E_OK)) arrows.push_back(s);
  const Case cases[] = {
      {K::pick_row(0), 0},
      {K::pick_row(3), 7},
      {arrows, 5},                      // down, down, down, up: row 2
      {K::click(K::E_OK), 0},           // the first entry is selected on opening
      {K::click(K::E_CANCEL), 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(FF_SERVICES, c.input), c.want);
    EXPECT_EQ(ds_rd8(LM_FF_RESULT), c.want);
  }
}

TEST_F(Chooser, TheTitleShowsTheKindsStringsWithRivetsBesideTheServiceTitles) {
  chooser.modules(0x01, {"", "MA"});
  const struct {
    int16_t kind;
    int first, second;
    bool rivets;
  } cases[] = {{0, 6, 7, true}, {2, 0, 2, false}, {3, 1, 3, false}, {4, 4, 5, true}};
  const kit::ShellRect t = K::rect(K::E_TITLE);
  const kit::FontSpec& f = menu.look.font(0x421C);
  const std::vector<uint8_t> bg = kit::MainMenuKit::background();
  for (const auto& c : cases) {
    std::vector<uint8_t> page;
    rig.before_sample = [&page](size_t i) {
      if (i == K::OPENING_PUMPS) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
    run(c.kind, {kit::key_tap(kit::SC_ESC)});
    ASSERT_FALSE(page.empty());
    // The title entry over the screen's background: the two strings
    // engraved with extra spacing, centred 4 and 14 below its top.
    kit::ShellModel m(page);
    for (int y = t.y; y < t.y + t.h; ++y)
      for (int x = t.x; x < t.x + t.w; ++x) m.put(x, y, bg[static_cast<size_t>(y * 320 + x)]);
    const std::string& a = chooser.strings[static_cast<size_t>(c.first)];
    const std::string& b = chooser.strings[static_cast<size_t>(c.second)];
    m.engrave(f, a, 0xC1, 0xB1, 0xC0, kit::ShellModel::center_x(f, a, t.x, t.w, true), t.y + 4, true);
    m.engrave(f, b, 0xC1, 0xB1, 0xC0, kit::ShellModel::center_x(f, b, t.x, t.w, true), t.y + 14, true);
    if (c.rivets) {
      m.rivets(menu.look.parts, t.x + 24, t.y + 5, 3);
      m.rivets(menu.look.parts, t.x + 16, t.y + 12, 2);
      m.rivets(menu.look.parts, t.x + t.w - 24, t.y + 5, 3);
      m.rivets(menu.look.parts, t.x + t.w - 16, t.y + 12, 2);
    }
    EXPECT_EQ(m.diff(page), "") << c.kind;
  }
}

TEST_F(Chooser, ANameLongerThanItsBufferIsCutThere) {
  const std::string long_name(40, 'Q');
  chooser.write_names({long_name, "SB", "SC"}, {});
  K::service_list({0, 2});
  EXPECT_EQ(run(FF_SERVICES, K::pick_row(1)), 2);
  EXPECT_EQ(texts, (Names{long_name.substr(0, FF_TEXT_BYTES - 1), "SC"}));
}

TEST_F(Chooser, OKOnAnEmptyListAnswersFFLikeCancel) {
  K::service_list({});
  // OK at once, and OK after a press on the empty list (which leaves no
  // entry selected).
  EXPECT_EQ(run(FF_SERVICES, K::click(K::E_OK)), FF_CANCELLED);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(run(FF_SERVICES, K::pick_row(0)), FF_CANCELLED);
  EXPECT_EQ(ds_rd8(LM_FF_RESULT), FF_CANCELLED);
}

}  // namespace

}  // namespace test_shell_preflight
