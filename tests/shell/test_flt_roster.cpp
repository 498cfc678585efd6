// The flight roster dialog on the shell rig: the working table built from
// the template for the members shown (names from the loaded strings for
// codes 0-3 and from the ace table above), the frame's height, the answers
// (a member, the special choice, the closing entry, Esc), the name copies
// freed, and the stop for more than four members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "kit/kit_choose.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell.h"
#include "shell/dialogs.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/screen.h"

namespace test_shell_flt_roster {

namespace {

using Samples = std::vector<kit::ShellSample>;
using Kit = kit::FltRosterKit;

Samples operator+(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

size_t used_blocks() {
  size_t n = 0;
  for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
  return n;
}

struct FltRoster : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit ck{rig, menu.look};
  Kit fk{rig, menu.look};
  kit::MiniCampaign mc;
  // The member list in the shell's data.
  uint16_t list = rig.str(std::string(8, '\0'));

  // What the dialog showed while it ran, and what it answered.
  int16_t count_seen = -1;
  std::vector<std::string> labels_seen;
  std::string special_seen;
  int16_t result = -1;
  bool heap_kept = false;

  FltRoster() {
    kit::add_aces(mc);
    mc.install(rig.lm());
    ace_open();
    rig.script({});
    screen_show(MM_SCREEN, MM_STRINGS_BYTES, 1);
    ck.show_opener();
    menu_nav_on();
    rig.before_sample = [this](size_t i) {
      if (i != 1) return;
      count_seen = Kit::running_count();
      labels_seen = Kit::running_labels();
      special_seen = Kit::running_special_label();
    };
  }

  // The dialog opened from the opener's button with word +16 = n over the
  // codes, the samples scripted after one idle pump.
  void run(int16_t n, const std::vector<int8_t>& codes, uint8_t show_last, const Samples& s) {
    for (size_t i = 0; i < codes.size(); ++i) ds_wr8(static_cast<uint16_t>(list + i), static_cast<uint8_t>(codes[i]));
    ck.load_opener(1, n);
    rig.script(Samples{kit::idle()} + s);
    lm_strings_load_24e3(make_name(LM_MM_OTHER_BASE, 0, LM_MM_OTHER_EXT));
    const size_t used = used_blocks();
    result = flt_roster(ck.pick_routine(), list, show_last);
    heap_kept = used_blocks() == used && kit::heap_check().empty();
    strings_free();
  }
  static std::string generic(int code) { return "O" + std::to_string(code); }
  static std::string ace(int id) { return kit::far_cstr(ace_name(static_cast<int16_t>(id))); }
};

TEST_F(FltRoster, WithoutTheLastOfOneMemberOnlyTheSpecialChoiceAndCloseShow) {
  // The closing entry sits where the first member row would.
  run(1, {2}, 0, Kit::click(Kit::row(0)));
  EXPECT_EQ(count_seen, 3);
  EXPECT_EQ(labels_seen, std::vector<std::string>{fk.close_label});
  // The special choice is labelled with the text for the member count.
  EXPECT_EQ(special_seen, fk.count_texts[1]);
  EXPECT_EQ(Kit::template_height(), 50);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ck.picked.empty());
  EXPECT_TRUE(heap_kept);
}

TEST_F(FltRoster, EachMemberAnswersItsIndexAndShowsItsName) {
  // Generic codes beside aces: 0-3 name the loaded strings, 4 and up the
  // ace of code - 4. With the last member shown all rows are there.
  const std::vector<int8_t> codes = {0, 5, 3, 4 + 21};
  const std::vector<std::string> names = {generic(0), ace(1), generic(3), ace(21)};
  ASSERT_NE(names[1], names[3]);
  for (int k = 0; k <= 4; ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    ck.picked.clear();
    run(4, codes, 1, Kit::click(Kit::row(k)));
    EXPECT_EQ(count_seen, 7);
    std::vector<std::string> want = names;
    want.push_back(fk.close_label);
    EXPECT_EQ(labels_seen, want);
    EXPECT_EQ(Kit::template_height(), 20 * 4 + 50);
    EXPECT_EQ(special_seen, fk.count_texts[4]);
    // Row 4 is the closing entry: nothing called, 0.
    EXPECT_EQ(result, k < 4 ? 1 : 0);
    EXPECT_EQ(ck.picked, k < 4 ? std::vector<int16_t>{static_cast<int16_t>(k)} : std::vector<int16_t>{});
    EXPECT_TRUE(heap_kept);
  }
  // Without the last member: three rows, the frame 20 lower.
  ck.picked.clear();
  run(4, codes, 0, Kit::click(Kit::row(2)));
  EXPECT_EQ(labels_seen, (std::vector<std::string>{names[0], names[1], names[2], fk.close_label}));
  EXPECT_EQ(Kit::template_height(), 20 * 4 + 30);
  EXPECT_EQ(ck.picked, std::vector<int16_t>{2});
}

TEST_F(FltRoster, TheSpecialChoiceAnswersMinusTwoAndEscAnswersNothing) {
  const auto [x, y] = Kit::special_point();
  run(2, {1, 6}, 1, Kit::click_at(x, y));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ck.picked, std::vector<int16_t>{-2});

  ck.picked.clear();
  run(2, {1, 6}, 1, Samples{kit::key_tap(kit::SC_ESC), kit::idle()});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ck.picked.empty());
  EXPECT_TRUE(heap_kept);
}

TEST_F(FltRoster, MoreThanFourMembersStopAtLine242) {
  ck.load_opener(1, 5);
  lm_strings_load_24e3(make_name(LM_MM_OTHER_BASE, 0, LM_MM_OTHER_EXT));
  const std::string stop = kit::lm_stop_text([this] { flt_roster(ck.pick_routine(), list, 1); });
  EXPECT_NE(stop.find("242"), std::string::npos) << stop;
  EXPECT_NE(stop.find(kit::lm_module_text(0x4EE8)), std::string::npos) << stop;
}

}  // namespace

}  // namespace test_shell_flt_roster
