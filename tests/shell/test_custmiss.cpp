// The custom missions on the shell rig: the search, the list in strcmp
// order whatever the folder order, the title and description windows as
// the list scrolls, the rows' texts, files that do not open, name no
// aircraft type or end early, the folder prefix tried first, the realism
// screen and the ways out (accept, cancel, Esc), and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_custmiss.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_realism_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/custmiss.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/realism.h"

namespace test_shell_custmiss {

namespace {

using K = kit::CustMissKit;

constexpr int CUT_TEXT = 204, CUT_TEXT_CURSOR = 205;  // the list box's row colours

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string ds_cstr(uint16_t at) { return kit::far_cstr(make_far(cur_dgroup, at)); }

// The screen's windows as the cells show them.
std::vector<std::string> sorted_names() {
  std::vector<std::string> v;
  for (int i = 0; i < static_cast<int16_t>(ds_rd16(LM_CU_COUNT)); ++i)
    v.push_back(ds_cstr(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_CU_SORTED) + 2 * i))));
  return v;
}
int16_t header(int k) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_CU_HEADERS) + 2 * k))); }
std::string title(int k) { return ds_cstr(static_cast<uint16_t>(ds_rd16(LM_CU_TITLES) + CU_TITLE_BYTES * k)); }
std::string desc(int k) { return ds_cstr(static_cast<uint16_t>(ds_rd16(LM_CU_DESCS) + CU_DESC_BYTES * k)); }

struct CustomMissions : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  K cm{rig};
  kit::MiniCampaign mc;
  const std::string hawk = kit::lma_aircraft()[0][0].name, kestrel = kit::lma_aircraft()[0][1].name;

  CustomMissions() {
    kit::plant_lm_calendar(rig.lm());
    rig.lm().put(LM_TODAY, kit::lm_day_split(0, 1, 42));
    kit::add_aircraft(mc);
    mc.install(rig.lm());
    rig.script({});
  }

  // Opening the screen takes a few pumps before the loop reads input.
  static std::vector<kit::ShellSample> opening() { return std::vector<kit::ShellSample>(8, kit::idle()); }
  static void then(std::vector<kit::ShellSample>& s, const std::vector<kit::ShellSample>& more) {
    s.insert(s.end(), more.begin(), more.end());
  }
  // Runs the screen on the script; `probe` runs on the screen before
  // sample `at` (the cells are live then).
  std::string run(const std::vector<kit::ShellSample>& s, size_t at = 0, const std::function<void()>& probe = {}) {
    rig.script(s);
    rig.before_sample = [&](size_t i) {
      if (i == at && probe) probe();
    };
    const uint16_t r = custom_missions();
    rig.before_sample = {};
    return r == 0 ? "(none)" : ds_cstr(r);
  }
};

TEST_F(CustomMissions, TheSearchFindsOnlyFilesOfThePattern) {
  EXPECT_EQ(custmiss_exist(), 0);
  rig.dir().write(std::string(K::FIND_FOLDER) + "/OTHER.TXT", "x");
  rig.dir().write(std::string(K::READ_FOLDER) + "/READ.CMS", "x");
  EXPECT_EQ(custmiss_exist(), 0) << "another extension, another folder";
  cm.add("ONE", kit::custom_mission_file(0, "T", "D"));
  EXPECT_EQ(custmiss_exist(), 1);
}

TEST_F(CustomMissions, NamesAreListedInStrcmpOrderWhateverTheFolderOrderAndAcceptReturnsTheSelectedOne) {
  std::vector<std::string> names = K::scrambled_names();
  for (const std::string& n : names) cm.add(n, kit::custom_mission_file(0, "T" + n, "D" + n));
  std::vector<std::string> folder = names, want = names;
  for (std::string& n : folder) n += K::EXT;
  std::sort(folder.begin(), folder.end());
  std::sort(want.begin(), want.end());
  ASSERT_NE(folder.front(), want.front() + K::EXT) << "the fixture's folder order differs from strcmp order";

  std::vector<kit::ShellSample> s = opening();
  then(s, K::click_row(3));
  then(s, K::click(K::ACCEPT));
  std::vector<std::string> listed;
  const std::string chosen = run(s, 4, [&] { listed = sorted_names(); });
  EXPECT_EQ(listed, want);
  EXPECT_EQ(chosen, want[3]);
}

TEST_F(CustomMissions, ScrollingToRow16ReloadsTheTitlesOf16To19AndEveryRowShowsItsOwn) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("N" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    const auto aircraft = static_cast<int16_t>(i % 2);
    cm.add(names[static_cast<size_t>(i)], kit::custom_mission_file(aircraft, "title " + n, "desc " + n));
  }
  // Nineteen clicks down: the cursor to the last row, then the list to its
  // end (rows 12-19 visible, 19 selected).
  std::vector<kit::ShellSample> s = opening();
  for (int k = 0; k < 19; ++k) then(s, K::click(K::DOWN));
  s.push_back(kit::idle());
  s.push_back(kit::idle());
  int16_t title_first = -1, desc_first = -1;
  std::vector<std::string> titles, descs;
  std::vector<int16_t> headers;
  std::vector<uint8_t> page;
  const size_t at = s.size() - 1;
  then(s, {kit::key_tap(kit::SC_ESC)});
  run(s, at, [&] {
    title_first = static_cast<int16_t>(ds_rd16(LM_CU_TITLE_FIRST));
    desc_first = static_cast<int16_t>(ds_rd16(LM_CU_DESC_FIRST));
    for (int k = 0; k < 4; ++k) {
      titles.push_back(title(k));
      headers.push_back(header(k));
    }
    for (int k = 0; k < 5; ++k) descs.push_back(desc(k));
    page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  });
  EXPECT_EQ(title_first, 16);
  EXPECT_EQ(titles, (std::vector<std::string>{"title 16", "title 17", "title 18", "title 19"}));
  EXPECT_EQ(headers, (std::vector<int16_t>{0, 1, 0, 1}));
  EXPECT_EQ(desc_first, 15);
  EXPECT_EQ(descs, (std::vector<std::string>{"desc 15", "desc 16", "desc 17", "desc 18", "desc 19"}));
  // Rows 12 (first visible, window 0) and 19 (the cursor's, window 16):
  // title and aircraft in upper case.
  ASSERT_FALSE(page.empty());
  const kit::FontSpec& f = menu.look.font(LM_FONT_SMALL);
  kit::ShellModel model(page);
  model.text(f, "TITLE 12", K::LIST.x + 3, K::row_y(0), CUT_TEXT);
  model.text(f, upper(hawk), K::LIST.x + 150, K::row_y(0), CUT_TEXT);
  model.text(f, "TITLE 19", K::LIST.x + 3, K::row_y(7), CUT_TEXT_CURSOR);
  model.text(f, upper(kestrel), K::LIST.x + 150, K::row_y(7), CUT_TEXT_CURSOR);
  EXPECT_EQ(model.diff(page), "");
}

TEST_F(CustomMissions, ADescriptionReadsItsOwnRowsHeaderWhenTheListLastDrewAnotherBlock) {
  // Rows 9-16 visible: drawing them leaves the title window at 16; row 12
  // (which does not open) is then selected.
  for (int i = 0; i < 20; ++i) {
    const std::string n = (i < 10 ? "N0" : "N") + std::to_string(i);
    if (i == 12)
      cm.add_unreadable(n);
    else
      cm.add(n, kit::custom_mission_file(0, "t", i == 0 ? "NOT READABLE" : "desc " + n));
  }
  const auto area = [] {
    const std::vector<uint8_t> p = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    std::vector<uint8_t> a;
    for (int y = K::DESC.y; y < K::DESC.y + K::DESC.h; ++y)
      for (int x = K::DESC.x; x < K::DESC.x + K::DESC.w; ++x) a.push_back(p[static_cast<size_t>(320 * y + x)]);
    return a;
  };
  std::vector<kit::ShellSample> s = opening();
  then(s, {kit::idle()});
  const size_t first = s.size() - 1;
  for (int k = 0; k < 16; ++k) then(s, K::click(K::DOWN));
  for (int k = 0; k < 4; ++k) then(s, K::click(K::UP));
  then(s, {kit::idle(), kit::idle()});
  const size_t at = s.size() - 1;
  then(s, {kit::key_tap(kit::SC_ESC)});
  std::vector<uint8_t> string6, shown;
  int16_t selected = -1, top = -1;
  rig.script(s);
  rig.before_sample = [&](size_t i) {
    if (i == first) string6 = area();
    if (i == at) {
      shown = area();
      selected = static_cast<int16_t>(ds_rd16(LM_LB_SELECTED));
      top = static_cast<int16_t>(ds_rd16(LM_LB_TOP));
    }
  };
  EXPECT_EQ(custom_missions(), 0);
  EXPECT_EQ(selected, 12);
  EXPECT_EQ(top, 9);
  EXPECT_EQ(shown, string6) << "row 12's own header word: the not-readable text";
}

TEST_F(CustomMissions, TitlesAndDescriptionsStayInTheirWindowsAndShortFilesLeaveNoStaleText) {
  const std::string long_title(30, 't'), long_desc(600, 'd');
  struct File {
    std::string name, bytes;
  };
  // Rows 0-4 fill the description window with long texts; row 5's file
  // ends early and reuses slot 0 when the window moves.
  const std::vector<File> files = {
      {"A0", kit::custom_mission_file(0, long_title, long_desc)},
      {"A1", kit::custom_mission_file(0, "short", long_desc)},
      {"A2", kit::custom_mission_file(0, "x", long_desc)},
      {"A3", kit::custom_mission_file(0, "x", long_desc)},
      {"A4", kit::custom_mission_file(0, "x", long_desc)},
      {"A5", std::string("\1\0T5\0ab", 7)},
  };
  for (const File& f : files) cm.add(f.name, f.bytes);
  std::string t0, d0, d1, t5, d5;
  std::vector<kit::ShellSample> s = opening();
  then(s, {kit::idle()});
  const size_t at_top = s.size() - 1;
  for (int k = 0; k < 5; ++k) then(s, K::click(K::DOWN));
  then(s, {kit::idle(), kit::key_tap(kit::SC_ESC)});
  rig.script(s);
  rig.before_sample = [&](size_t i) {
    if (i == at_top) {
      t0 = title(0);
      d0 = desc(0);
      d1 = desc(1);
    }
    if (i == s.size() - 1) {
      t5 = title(5);
      d5 = desc(0);
    }
  };
  EXPECT_EQ(custom_missions(), 0);
  // The title cut to 24; the description after the title's NUL, cut where
  // the 527 bytes read end (2 + 31 bytes of title before it).
  EXPECT_EQ(t0, long_title.substr(0, 24));
  EXPECT_EQ(d0, long_desc.substr(0, 527 - 33));
  EXPECT_EQ(d1, long_desc.substr(0, 499)) << "at most 499 characters";
  EXPECT_EQ(t5, "T5");
  EXPECT_EQ(d5, "ab") << "nothing of row 0's description is left in the slot";
}

TEST_F(CustomMissions, FilesThatDoNotOpenNameNoTypeOrEndBeforeTheHeaderShowTheBaseNameAndString6) {
  cm.add("GOOD", kit::custom_mission_file(1, "good one", "NOT READABLE"));
  cm.add_unreadable("LOCKED");
  cm.add("NOTYPE", kit::custom_mission_file(5, "no such type", "never shown"));
  cm.add("ONEBYTE", std::string(1, '\1'));
  cm.add("ZOTHER", kit::custom_mission_file(0, "other", "another text"));
  // Sorted: GOOD, LOCKED, NOTYPE, ONEBYTE, ZOTHER. The description area
  // is captured with each row selected (string 6 is fetched each time:
  // the labels drawn in between reuse the string pool), the rows with the
  // cursor on row 0.
  std::vector<std::vector<uint8_t>> desc_areas;
  std::vector<int16_t> headers;
  std::vector<uint8_t> page;
  const auto area = [] {
    const std::vector<uint8_t> p = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    std::vector<uint8_t> a;
    for (int y = K::DESC.y; y < K::DESC.y + K::DESC.h; ++y)
      for (int x = K::DESC.x; x < K::DESC.x + K::DESC.w; ++x) a.push_back(p[static_cast<size_t>(320 * y + x)]);
    return a;
  };
  std::vector<kit::ShellSample> s = opening();
  std::vector<size_t> marks;
  for (int row = 0; row < 5; ++row) {
    then(s, K::click_row(row));
    then(s, {kit::idle(), kit::idle()});
    marks.push_back(s.size() - 1);
  }
  then(s, K::click(K::CANCEL));
  rig.script(s);
  rig.before_sample = [&](size_t i) {
    if (std::find(marks.begin(), marks.end(), i) != marks.end()) desc_areas.push_back(area());
    if (i == marks.front()) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    if (i == marks.back())
      for (int k = 0; k < 5; ++k) headers.push_back(header(k));
  };
  EXPECT_EQ(custom_missions(), 0);
  EXPECT_EQ(headers, (std::vector<int16_t>{1, -1, -1, -1, 0}));
  ASSERT_EQ(desc_areas.size(), 5u);
  // GOOD's description is string 6's text: the same picture.
  for (int row : {1, 2, 3}) EXPECT_EQ(desc_areas[static_cast<size_t>(row)], desc_areas[0]) << row;
  EXPECT_NE(desc_areas[4], desc_areas[0]);
  const kit::FontSpec& f = menu.look.font(LM_FONT_SMALL);
  kit::ShellModel model(page);
  model.text(f, "LOCKED", K::LIST.x + 3, K::row_y(1), CUT_TEXT);
  model.text(f, "NOTYPE", K::LIST.x + 3, K::row_y(2), CUT_TEXT);
  model.text(f, "ONEBYTE", K::LIST.x + 3, K::row_y(3), CUT_TEXT);
  EXPECT_EQ(model.diff(page), "");
}

TEST_F(CustomMissions, TheFolderPrefixIsTriedFirst) {
  cm.add("BOTH", kit::custom_mission_file(0, "plain", "plain"));
  cm.add_under("PRE", "BOTH", kit::custom_mission_file(1, "prefixed", "prefixed text"));
  cm.add("PLAIN", kit::custom_mission_file(0, "only plain", "only plain"));
  rig.prog().put_str(layout_var(G_data_prefix), "PRE\\");
  std::vector<std::string> titles, descs;
  std::vector<kit::ShellSample> s = opening();
 then(s, {kit::idle(), kit::key_tap(kit::SC_ESC)});
  run(s, 4, [&] {
    titles = {title(0), title(1)};
    descs = {desc(0), desc(1)};
  });
  EXPECT_EQ(titles, (std::vector<std::string>{"prefixed", "only plain"}));
  EXPECT_EQ(descs, (std::vector<std::string>{"prefixed text", "only plain"}));
}

TEST_F(CustomMissions, TheRealismScreenReturnsToTheListAndEscOrCancelLeaveWithNoMission) {
  kit::RealismScreenKit real{rig, std::vector<int8_t>(16, 5), std::vector<kit::RealBlock>(4, kit::RealBlock{})};
  ds_wr8(LM_MISSION_HEADER, 2);
  ds_wr8(LM_REAL_IN_CAREER, 0);
  cm.add("ONE", kit::custom_mission_file(0, "one", "one"));
  cm.add("TWO", kit::custom_mission_file(0, "two", "two"));
  // Realism, accepted there; back on the list Esc leaves (it does not
  // open the realism screen again nor accept).
  std::vector<kit::ShellSample> s = opening();
  then(s, K::click(K::REALISM));
  then(s, std::vector<kit::ShellSample>(8, kit::idle()));
  const size_t in_realism = s.size() - 1;
  then(s, kit::RealismScreenKit::click(kit::RealismScreenKit::E_ACCEPT));
  then(s, opening());
  const size_t back = s.size() - 1;
  then(s, {kit::key_tap(kit::SC_ESC)});
  far_ptr table_in_realism = 0, table_back = 0;
  rig.script(s);
  rig.before_sample = [&](size_t i) {
    if (i == in_realism) table_in_realism = ds_rd32(LM_HS_TABLE);
    if (i == back) table_back = ds_rd32(LM_HS_TABLE);
  };
  EXPECT_EQ(custom_missions(), 0);
  EXPECT_EQ(table_in_realism, LM_REAL_TABLE);
  EXPECT_EQ(table_back, LM_CU_TABLE);

  // Esc at once, and the cancel button after choosing a row.
  std::vector<kit::ShellSample> esc = opening();
  then(esc, {kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(run(esc), "(none)");
  std::vector<kit::ShellSample> cancel = opening();
  then(cancel, K::click_row(1));
  then(cancel, K::click(K::CANCEL));
  EXPECT_EQ(run(cancel), "(none)");
}

TEST_F(CustomMissions, TheScrollBoxAndAnEmptyDescriptionAreDrawnInTheirColours) {
  cm.add("EMPTY", kit::custom_mission_file(0, "empty", ""));
  std::vector<kit::ShellSample> s = opening();
  const size_t at = s.size() - 1;
  then(s, {kit::key_tap(kit::SC_ESC)});
  std::vector<uint8_t> page;
  run(s, at, [&] { page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); });
  ASSERT_FALSE(page.empty());
  kit::ShellModel model(page);
  const kit::ShellRect scroll{K::WINDOW.x + 266, K::LIST.y, 26, K::LIST.h};
  model.bevel_box(scroll);
  model.fill(0xC0, scroll.x + 3, scroll.y + 23, 19, 11);
  model.fill(0xB8, K::DESC.x, K::DESC.y, K::DESC.w, K::DESC.h);
  for (const kit::ShellRect& arrow : {K::UP, K::DOWN})  // drawn over the box
    model.fill(kit::DONT_CARE, arrow.x - 1, arrow.y - 1, arrow.w + 2, arrow.h + 2);
  EXPECT_EQ(model.diff(page), "");
}

TEST_F(CustomMissions, TheStops) {
  const std::string mod = kit::lm_module_text(0x4E32);
  EXPECT_EQ(kit::lm_stop_text([] { custom_missions(); }), mod + ":637") << "no file at all";
  // Rows outside the list, and a description without a selected row.
  ds_wr16(LM_CU_COUNT, 3);
  for (int16_t row : {int16_t{-1}, int16_t{3}})
    EXPECT_EQ(kit::lm_stop_text([row] { cm_draw_row(row, 50); }), mod + ":255") << row;
  lbox_setup(0, 0, 0, CU_ROWS, 0, 0);
  EXPECT_EQ(kit::lm_stop_text([] { cm_draw_desc(); }), mod + ":273");
}

}  // namespace

}  // namespace test_shell_custmiss
