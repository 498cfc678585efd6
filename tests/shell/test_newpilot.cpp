// The new-pilot screen and the award ceremony on the shell rig: the
// ceremony table from two modules' files (a later module's side replaces
// an earlier one's, a side past the table is skipped, a short tail read
// as nothing), the ceremony's title by mode and both of the medal's
// animations with the record's arguments; the plates' texts, the choices'
// effects and a new service's reset; pilot_new run through the real
// service chooser, text entry and screen loop with the campaign sets and
// the campaign selection as recording stand-ins: Esc, a refused campaign,
// an accepted pilot joining the roster, and another set's dates cleared.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_dev.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_texts.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_ttm.h"
#include "shell/alert.h"
#include "shell/newpilot.h"
#include "shell/roster.h"
#include "shell/simshell.h"

namespace test_shell_newpilot {

namespace {

using Calls = std::vector<std::string>;
using K = kit::NewPilotKit;

struct NewPilot : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit choose{rig, menu.look};
  kit::ChooserKit chooser{rig};
  kit::NewPilotKit np{rig, menu.look};
  kit::TtmVars ttm{rig.prog(), PROG_LM};

  void SetUp() override { rig.set_overrun(400); }

  // The ceremony table's bytes.
  static kit::Bytes table() {
    kit::Bytes b;
    for (uint16_t i = 0; i < AW_TABLE_BYTES; ++i) b.push_back(ds_rd8(static_cast<uint16_t>(LM_AW_TABLE + i)));
    return b;
  }
  static K::CeremonySide side_of(uint8_t side, const std::string& tag) {
    K::CeremonySide s;
    s.side = side;
    for (int m = 0; m < 4; ++m)
      s.modes[static_cast<size_t>(m)] = {tag + std::to_string(m), {int16_t(m), int16_t(-1), int16_t(100 + m), int16_t(7)}};
    return s;
  }
  // Start dates of a set: service s, start k = {k, 1 + s, 42}.
  static kit::Bytes dates_of() {
    std::vector<K::Date> d;
    for (int s = 0; s < 11; ++s)
      for (int k = 0; k < 3; ++k) d.push_back({k, 1 + s, 42});
    return K::dates_file(d);
  }
  void write(const std::string& path, const kit::Bytes& b) const { rig.dir().write(path, std::string(b.begin(), b.end())); }
};

TEST_F(NewPilot, CeremonyFilesOfTwoModulesFillTheTableALaterModuleWins) {
  // Modules 0 and 2 installed; module 2 replaces side 1, its side-5 record
  // would land past the table and is skipped, its 30-byte tail is no
  // record. The bytes after the table, where side 5 would land, keep their
  // guard.
  ds_wr8(LM_INSTALLED_MODULES, 0x02);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  constexpr uint16_t guarded = 6 * AW_SIDE_BYTES;
  for (uint16_t i = 0; i < guarded; ++i) ds_wr8(static_cast<uint16_t>(LM_AW_TABLE + i), 0xEE);
  write(K::ceremony_path(0), K::ceremony_file({side_of(0, "A"), side_of(1, "B")}));
  kit::Bytes later = K::ceremony_file({side_of(1, "C"), side_of(5, "X")});
  later.insert(later.end(), 30, 0x01);
  write(K::ceremony_path(2), later);
  aw_load_ttms();

  kit::Bytes want = K::ceremony_file({side_of(0, "A"), side_of(1, "C")});
  want.erase(want.begin() + AW_FILE_REC_BYTES);  // the side bytes are not kept
  want.erase(want.begin());
  want.insert(want.end(), AW_SIDE_BYTES, 0xEE);  // side 2: no file has it
  EXPECT_EQ(table(), want);
  for (uint16_t i = AW_TABLE_BYTES; i < guarded; ++i) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(LM_AW_TABLE + i)), 0xEE) << i;
  // Module 0's file alone is also enough; no file leaves the table as it was.
  ds_wr8(LM_INSTALLED_MODULES, 0);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  std::filesystem::remove(rig.dir().path() / K::ceremony_path(0));
  aw_load_ttms();
  EXPECT_EQ(table(), want);
}

// The ceremony of (side 1, mode): the record's script of four frames
// played with its arguments (frames 0-1, then final frame 4 - 1), and for
// a medal the medal script (frames 10, 11) after it; the title seen while
// the first frame runs.
struct CeremonyCase {
  int8_t mode;
  std::string title;
  std::vector<int> frames;
};

TEST_F(NewPilot, TheCeremonyTitleByModeAndItsAnimations) {
  rig.lm().put(LM_MEDABBR_BASE, std::string("MEDAB", 6));
  rig.lm().put(LM_MEDABBR_EXT, std::string("TXT", 4));
  kit::lm_write_module(rig.dir(), "MEDAB", 0, "TXT", kit::lm_text_file({"nc", "dfc", "Ss"}));
  medabbr_open();
  ds_wr16(LM_AW_MEDAL, 1);
  kit::probes_reset();
  std::vector<int> frames;
  std::string title_seen;
  const auto script = [&](const std::string& path, std::initializer_list<int> hooks) {
    kit::TtmScript s;
    for (int k : hooks) {
      s.context(1).delay(1).hook(static_cast<uint16_t>(k)).end_frame();
      kit::ShellTtm::hook(k, kit::probe_far(k));
      kit::probe_action(k, [&frames, &title_seen, k] {
        frames.push_back(k);
        if (k == 0) title_seen = kit::far_cstr(make_far(cur_dgroup, far_rd16(far_add(LM_AW_HS_TABLE, HS_LABEL))));
      });
    }
    const kit::Bytes f = kit::ttm_file(s);
    rig.dir().write(path, std::string(f.begin(), f.end()));
  };
  script(K::ttm_path("AWS1"), {0, 1, 2, 3});
  script(K::MEDAL_TTM, {10, 11});
  rig.lm().put(LM_ANIM_DIR, std::string("TTM") + '\0');
  for (const CeremonyCase& c : {CeremonyCase{1, "WOUNDED", {0, 1, 3}}, CeremonyCase{2, "DFC", {0, 1, 3, 10, 11}}}) {
    SCOPED_TRACE(c.mode);
    const uint16_t rec = static_cast<uint16_t>(LM_AW_TABLE + AW_SIDE_BYTES * 1 + AW_REC_BYTES * c.mode);
    rig.lm().put(rec, std::string("AWS1\0\0\0\0\0", 9));
    for (int k = 0; k < 4; ++k) ds_wr16(static_cast<uint16_t>(rec + AW_ARGS + 2 * k), static_cast<uint16_t>(std::array<int, 4>{2, 0, 0, 4}[k]));
    frames.clear();
    title_seen.clear();
    rig.script(std::vector<kit::ShellSample>(200, kit::idle()));
    award_ceremony(1, c.mode, make_far(cur_dgroup, rig.str("WELL DONE")));
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(title_seen, c.title);
  }
  medabbr_close();
}

}  // namespace

}  // namespace test_shell_newpilot
