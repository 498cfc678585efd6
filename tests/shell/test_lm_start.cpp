// The mission shell's start-up on kit files in a temp game folder: fonts,
// parts and insignia loaded (and refused), the once-only set-up's order and
// realism block, the folder changes with and without volumes, the
// please-wait box, the screenshot's read page and the sound switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/snap_ilbm.h"
#include "kit/kit.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_shell_start.h"
#include "shell/draw.h"
#include "shell/lm_start.h"
#include "shell/once.h"

namespace test_shell_lm_start {

namespace {

// Exercises the shell's start-up routines against a kit rig that supplies the game's memory and a
// folder of loose files. The tests plant files or memory cells, call one routine, then read its
// effect back from the same cells, the display pages or the rig's logs. The fixture leaves volumes
// switched off, so a test that wants them must set the flag itself. Routines expected to stop run
// inside kit::lm_stop, which reports the module and line instead of ending the test.
struct LmStart : ::testing::Test {
  kit::ShellRig r;
  kit::ShellLook look{r.lm()};

  void SetUp() override {
    drv_wr8(DRV_DAC_FLAG, 1);
    kit::plant_shell_start_names(r.lm());
    ds_wr16(layout_var(G_vol_active), 0);
  }
};

TEST_F(LmStart, FontsFillTheSlotsInOrderAndSelectFontZero) {
  const kit::ShellStartFiles files = kit::write_shell_start_files(r.lm());
  // Cleared first, so a nonzero slot afterwards can only come from this load.
  for (const uint16_t w : LM_FONT_SLOT_ORDER) ds_wr16(w, 0);
  lm_fonts_load();
  std::vector<int16_t> slots;
  for (int i = 0; i < 5; ++i) {
    const auto slot = static_cast<int16_t>(ds_rd16(LM_FONT_SLOT_ORDER[i]));
    // Fatal on failure, because the slot is used as an offset into the driver's font heights just
    // below.
    ASSERT_GT(slot, 0) << i;
    // Each slot holds its own file's font (heights differ per file).
    EXPECT_EQ(drv_rd8(static_cast<uint16_t>(DRV_FONT_H + slot)), files.fonts[static_cast<size_t>(i)].h) << i;
    slots.push_back(slot);
  }
  EXPECT_EQ(gfx_font_select(0), slots[0]);
}

TEST_F(LmStart, MissingFontsAndPartsStopTheStartUp) {
  struct Case {
    const char* what;
    int skip_font;
    bool skip_parts;
    int frames;
    bool fonts;  // else parts
    long line;
  };
  const Case cases[] = {
      {"font 0 missing", 0, false, 8, true, START_LINE_NO_FONT},
      {"font 4 missing", 4, false, 8, true, START_LINE_NO_FONT},
      {"parts missing", -1, true, 8, false, START_LINE_NO_PARTS},
      {"parts of 7 frames", -1, false, 7, false, START_LINE_NO_PARTS},
  };
  for (const Case& c : cases) {
    // Files of the previous case would hide the next gap: case 0 writes font 4, which case 1 needs
    // to be absent.
    std::filesystem::remove_all(r.dir().path() / "FNT");
    std::filesystem::remove_all(r.dir().path() / "BMP");
    kit::write_shell_start_files(r.lm(), c.skip_font, c.skip_parts, c.frames);
    const kit::LmStop stop = kit::lm_stop([&] { c.fonts ? lm_fonts_load() : parts_load(); });
    EXPECT_TRUE(stop.asserted) << c.what;
    EXPECT_EQ(stop.module, kit::lm_module_text(0x4C94)) << c.what;
    EXPECT_EQ(stop.line, c.line) << c.what;
  }
}

TEST_F(LmStart, PartsAndInsigniaSetsAreLoaded) {
  kit::write_shell_start_files(r.lm());
  ds_wr16(LM_PARTS_SET, 0);
  ds_wr16(LM_INSIGNIA_SET, 0);
  parts_load();
  ASSERT_NE(ds_rd16(LM_PARTS_SET), 0);
  ASSERT_NE(ds_rd16(LM_INSIGNIA_SET), 0);
  EXPECT_NE(ds_rd16(LM_PARTS_SET), ds_rd16(LM_INSIGNIA_SET));
  // Frame 7 gives 8 + 4 * 1 = 12 for the width and 5 + 7 = 12 for the height.
  EXPECT_EQ(lm_part_w(7), 8 + 4 * (7 % 3));
  EXPECT_EQ(lm_part_h(7), 5 + 7);
}

// The set-up hooks are plain function pointers and cannot capture a log, so they reach it through
// this pointer. It must be set before any hook runs.
std::vector<std::string>* g_once_log = nullptr;
template <const char* N>
void once_record() {
  g_once_log->push_back(N);
}
// String literals cannot be template arguments, so each name is an array with static storage. Each
// one then gives once_record a separate function that logs its own name.
constexpr char N_CHOOSE[] = "choose_init", N_ENTRY[] = "entry_init", N_LBOX[] = "lbox_init", N_PICK[] = "pick_init",
               N_CAMP[] = "camp_init", N_AW[] = "aw_load_ttms", N_MM[] = "mm_init", N_CAREER[] = "career_init",
               N_NW[] = "nw_init", N_PR[] = "pr_init", N_BEST[] = "best_init", N_EV[] = "events_init_fonts",
               N_FM2[] = "fm2_links_init", N_BRIEF[] = "brief_init", N_BM[] = "bm_init", N_PF[] = "pf_init",
               N_FD[] = "fd_init";

TEST_F(LmStart, DialogsInitReadsTheDefaultRealismThenRunsEveryInitInOrder) {
  kit::Bytes realism;
  // Sixteen different bytes, 0x40 to 0x4F, so a block read from the wrong offset or cut short
  // shows up.
  for (int i = 0; i < 16; ++i) realism.push_back(static_cast<uint8_t>(0x40 + i));
  kit::write_shell_start_files(r.lm(), -1, false, 8, realism);
  std::vector<std::string> log;
  g_once_log = &log;
  shell_once_inits t;
  t.choose_init = once_record<N_CHOOSE>;
  t.entry_init = once_record<N_ENTRY>;
  t.lbox_init = once_record<N_LBOX>;
  t.pick_init = once_record<N_PICK>;
  t.camp_init = once_record<N_CAMP>;
  t.aw_load_ttms = once_record<N_AW>;
  t.mm_init = once_record<N_MM>;
  t.career_init = once_record<N_CAREER>;
  t.nw_init = once_record<N_NW>;
  t.pr_init = once_record<N_PR>;
  t.best_init = once_record<N_BEST>;
  t.events_init_fonts = once_record<N_EV>;
  t.fm2_links_init = once_record<N_FM2>;
  t.brief_init = once_record<N_BRIEF>;
  t.bm_init = once_record<N_BM>;
  t.pf_init = once_record<N_PF>;
  t.fd_init = once_record<N_FD>;
  {
    // The capture's initialiser already installs the recording hooks and keeps the previous table
    // in old. Leaving the block puts that table back and drops the pointer to the local log, so
    // later tests don't call into a dead vector.
    const kit::OnLeave back([old = shell_once_inits_set(t)] {
      shell_once_inits_set(old);
      g_once_log = nullptr;
    });
    dialogs_init();
  }
  // Comparing whole vectors catches a missing, repeated or swapped call alike.
  EXPECT_EQ(log, (std::vector<std::string>{"choose_init", "entry_init", "lbox_init", "pick_init", "camp_init",
                                           "aw_load_ttms", "mm_init", "career_init", "nw_init", "pr_init",
                                           "best_init", "events_init_fonts", "fm2_links_init", "brief_init",
                                           "bm_init", "pf_init", "fd_init"}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_REAL_SINGLE + i)), 0x40 + i) << i;
}

TEST_F(LmStart, FolderChangesOnlyWithLooseFiles) {
  std::filesystem::create_directories(r.dir().path() / "FNT");
  const uint16_t fnt = r.str("FNT"), none = r.str("NOWHERE");
  ds_wr16(layout_var(G_vol_active), 1);
  // NOWHERE does not exist, so this passes only if the change is skipped altogether.
  EXPECT_FALSE(kit::lm_stop([&] {  // volumes: nothing changes
                 dev_chdir(none);
                 dev_chdir_up();
               }).stopped());
  // The name is extended in place, as the DOS program's buffers are: it
  // gets room of its own.
  const auto named = [this] {
    const uint16_t ext = r.str("E");
    // The eight zero bytes after N leave room for the longest result, E/N.E, which takes five
    // characters and a terminator. Each call builds a fresh buffer, so the second result does not
    // start from the first.
    return kit::far_cstr(make_far(cur_dgroup, res_add_ext(r.str(std::string("N") + std::string(8, '\0')), ext)));
  };
  EXPECT_EQ(named(), "N.E");
  ds_wr16(layout_var(G_vol_active), 0);
  // With loose files the extension also serves as the folder name in front.
  EXPECT_EQ(named(), "E/N.E");
  // Into a folder and back, as the animations do with loose files.
  EXPECT_FALSE(kit::lm_stop([&] {
                 dev_chdir(fnt);
                 dev_chdir_up();
               }).stopped());
  // The same call that was ignored with volumes active now stops, because the folder is really
  // looked for.
  const kit::LmStop stop = kit::lm_stop([&] { dev_chdir(none); });
  EXPECT_TRUE(stop.asserted);
  EXPECT_EQ(stop.module, kit::lm_module_text(0x4DE2));
  EXPECT_EQ(stop.line, GLUE_LINE_CHDIR);
}

TEST_F(LmStart, PleaseWaitDrawsItsBoxOnTheFrontPageAndCopiesItBack) {
  // The terminator is added explicitly because a std::string made from a literal does not count it
  // in its length.
  r.lm().put(LM_WAIT_TEXT, std::string("PLEASE WAIT") + '\0');
  const std::vector<uint8_t> before = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  please_wait();
  // The width depends on the selected font, so the small font is chosen before measuring.
  lm_font(LM_FONT_SMALL);
  const int w = gfx_text_width(LM_WAIT_TEXT) + WAIT_MARGIN;
  const lm_rect rc = lm_cur_rect();
  // Centred on a 320-pixel line with integer division: a width of 101 would start at 160 - 50 =
  // 110.
  EXPECT_EQ(rc.x, 160 - w / 2);
  EXPECT_EQ(rc.y, WAIT_Y);
  EXPECT_EQ(rc.w, w);
  EXPECT_EQ(rc.h, WAIT_H);
  const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  EXPECT_EQ(front, kit::page_pixels(drv_rd16(DRV_PAGE_BACK)));
  int changed_inside = 0, changed_outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const size_t i = static_cast<size_t>(y * 320 + x);
      if (front[i] == before[i]) continue;
      // The margin of two pixels allows for a border drawn just outside the rectangle.
      const bool inside = x >= rc.x - 2 && x <= rc.x + rc.w + 2 && y >= rc.y - 2 && y <= rc.y + rc.h + 2;
      ++(inside ? changed_inside : changed_outside);
    }
  // Both counts matter: a routine that drew nothing would still pass the check on the outside.
  EXPECT_GT(changed_inside, 0);
  EXPECT_EQ(changed_outside, 0);
}

TEST_F(LmStart, SnapshotReadsTheFrontPageAndPutsTheReadPageBack) {
  r.lm().put(LM_SNAP_NAME, std::string("SHOT.LBM") + '\0');
  r.lm().put(LM_SNAP_MODE, std::string("wb") + '\0');
  // The read page starts on the back page, so a snapshot that left it on the front page would be
  // noticed.
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK));
  snapshot();
  EXPECT_EQ(drv_rd16(DRV_PAGE_READ), drv_rd16(DRV_PAGE_BACK));
  EXPECT_TRUE(std::filesystem::exists(r.dir().path() / "SHOT.LBM"));
}

TEST_F(LmStart, SoundSwitchesFlipTheirSettingThroughDisableAndEnable) {
  // The two settings start in opposite states, so both directions are tried first once. Each
  // toggle returns the new state.
  ds_wr8(LM_CFG_MUSIC_ON, 1);
  ds_wr8(LM_CFG_SFX_ON, 0);
  EXPECT_EQ(snd_music_toggle(), 0);
  EXPECT_EQ(ds_rd8(LM_CFG_MUSIC_ON), 0);
  EXPECT_EQ(snd_music_toggle(), 1);
  EXPECT_EQ(ds_rd8(LM_CFG_MUSIC_ON), 1);
  EXPECT_EQ(snd_fx_toggle(), 1);
  EXPECT_EQ(snd_fx_toggle(), 0);
  // Music is logged as -1 and effects as -2. Effects began switched off, so their enable comes
  // before their disable.
  EXPECT_EQ(r.sounds, (std::vector<std::string>{"disable -1", "enable -1", "enable -2", "disable -2"}));
}

}  // namespace

}  // namespace test_shell_lm_start
