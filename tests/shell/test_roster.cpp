// The roster's record operations: storing the current pilot, seen career
// events and their full block, the backup copy of a career, the deletion
// step (every later slot and list one lower, no gap in the block), the
// services and sides on offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "campaign/pilot_rec.h"
#include "campaign/roster_files.h"
#include "campaign/shell_data.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "kit/kit_campsel.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_lm_campaign.h"
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "kit/kit_pages.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/once.h"
#include "shell/pilot_record.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace test_shell_roster {

namespace {

using kit::Bytes;
using kit::LmPilot;
using kit::LmRoster;
using kit::RosterPilot;

struct RosterOps : ::testing::Test {
  kit::LmGame g;
  RosterOps() {
    kit::plant_lm_data_file_names(g.dir());
    kit::plant_roster_module_text();
  }
  // The roster planted and written, slot `current` copied as the current
  // pilot.
  LmRoster plant(const std::vector<RosterPilot>& pilots, int current) {
    const LmRoster r = kit::roster_of(pilots);
    kit::put_roster(g.dir(), r);
    if (current >= 0) kit::put_current_pilot(r.pilots[static_cast<size_t>(current)]);
    return r;
  }
  std::string stop_of(const std::function<void()>& f) {
    const kit::LmStop s = kit::lm_stop(f);
    return s.asserted ? s.module + ":" + std::to_string(s.line) : s.fatal;
  }
};

Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

TEST_F(RosterOps, PilotStoreWritesOnlyIntoARosterSlot) {
  for (const int slot : {2, -1, 13, 0x7F}) {
    const LmRoster r = plant({{"ANN", {}}, {"BOB", {}}, {"CID", {}}}, -1);
    LmPilot p = kit::sample_pilot(9);
    p.slot = static_cast<int8_t>(slot);
    kit::put_current_pilot(p);
    const Bytes before = kit::event_block_in_mem(512);
    pilot_store();
    std::vector<LmPilot> want = r.pilots;
    if (slot == 2) want[2] = p;
    EXPECT_EQ(kit::roster_in_mem(), want) << slot;
    EXPECT_EQ(kit::event_block_in_mem(512), before) << slot;
  }
}

TEST_F(RosterOps, AnEventIdGoesFirstInTheCurrentListAndLaterListsMoveUp) {
  plant({{"ANN", {1, 2}}, {"BOB", {3}}, {"CID", {4, 5}}}, 1);
  EXPECT_EQ(pilot_event_seen(3), 1);
  EXPECT_EQ(pilot_event_seen(4), 0);
  pilot_event_add(9);
  const LmRoster now = kit::roster_now();
  EXPECT_EQ(kit::roster_fault(now), "");
  EXPECT_EQ(now.events, bytes({1, 2, 9, 3, 4, 5}));
  EXPECT_EQ(kit::current_pilot(), now.pilots[1]);
  EXPECT_EQ(now.pilots[1].event_count, 2);
  EXPECT_EQ(pilot_event_seen(9), 1);
  EXPECT_EQ(pilot_event_seen(4), 0);
}

TEST_F(RosterOps, AddingPastByte511StopsAtLine154) {
  // 3 + 4 x 127 bytes: the add that fills byte 511 is taken, the next one
  // stops.
  plant({{"ANN", {3, 3, 3}}, {"BOB", Bytes(127, 1)}, {"CID", Bytes(127, 2)}, {"DAN", Bytes(127, 3)},
         {"EVE", Bytes(127, 4)}},
        0);
  pilot_event_add(7);
  EXPECT_EQ(kit::roster_fault(kit::roster_now()), "");
  EXPECT_EQ(kit::event_block_in_mem(1)[0], 7);
  EXPECT_EQ(stop_of([] { pilot_event_add(8); }), kit::lm_module_text(0x4D4C) + ":154");
}

TEST_F(RosterOps, ABackupSavesTheCareerAsANewPilotAndTheOldRecordComesBack) {
  const LmRoster r = plant({{"ANN", {1, 2}}, {"BOB", {3, 4, 5}}, {"CID", {6}}}, 1);
  // The career has moved on since BOB was stored.
  LmPilot career = r.pilots[1];
  career.score = 123456;
  kit::put_current_pilot(career);
  const uint16_t label = g.str("A LABEL LONGER THAN FIFTEEN");
  pilot_backup(label);
  const std::optional<LmRoster> saved = kit::read_roster_file(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE));
  ASSERT_TRUE(saved);
  EXPECT_EQ(kit::roster_fault(*saved), "");
  ASSERT_EQ(saved->pilots.size(), 4u);
  LmPilot copy = career;
  copy.slot = 3;
  copy.label = "A LABEL LONGER ";
  copy.event_off = 6;
  EXPECT_EQ(saved->pilots[3], copy);
  EXPECT_EQ(saved->events, bytes({1, 2, 3, 4, 5, 6, 3, 4, 5}));
  EXPECT_EQ(kit::current_pilot(), r.pilots[1]);
  EXPECT_EQ(kit::roster_now().pilots, saved->pilots);
}

TEST_F(RosterOps, BackupRefusalsAndStops) {
  // 13 pilots: nothing changes and nothing is written.
  std::vector<RosterPilot> full;
  for (int i = 0; i < 13; ++i) full.push_back({"P" + std::to_string(i), {static_cast<uint8_t>(i)}});
  const LmRoster r = plant(full, 4);
  const Bytes file = kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE);
  pilot_backup(g.str("X"));
  EXPECT_EQ(kit::roster_now().pilots, r.pilots);
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), file);
  // The copy would end past byte 512: line 98.
  plant({{"ANN", Bytes(127, 1)}, {"BOB", Bytes(127, 2)}, {"CID", Bytes(127, 3)}, {"DAN", Bytes(127, 4)},
         {"EVE", Bytes(4, 5)}},
        1);
  EXPECT_EQ(stop_of([this] { pilot_backup(g.str("X")); }), kit::lm_module_text(0x4D4C) + ":98");
  // A slot out of order after the backup: line 121.
  LmRoster bad = kit::roster_of({{"ANN", {}}, {"BOB", {}}});
  bad.pilots[0].slot = 5;
  kit::put_roster(g.dir(), bad);
  kit::put_current_pilot(bad.pilots[1]);
  EXPECT_EQ(stop_of([this] { pilot_backup(g.str("X")); }), kit::lm_module_text(0x4D4C) + ":121");
}

TEST_F(RosterOps, DeletionLeavesLaterSlotsAndListsOneLowerWithoutAGap) {
  // Lists of 2, 5 and 1 bytes (and an empty one); the first, middle and
  // last deleted. The managed current slot follows a deletion below it.
  const std::vector<RosterPilot> pilots = {
      {"ANN", {1, 2}}, {"BOB", {3, 4, 5, 6, 7}}, {"CID", {8}}, {"DAN", {}}};
  struct Case {
    int16_t deleted;
    int8_t current, current_after;
    Bytes events;
  };
  const Case cases[] = {
      {0, 2, 1, bytes({3, 4, 5, 6, 7, 8})},
      {1, 0, 0, bytes({1, 2, 8})},
      {1, -1, -1, bytes({1, 2, 8})},
      {2, 3, 2, bytes({1, 2, 3, 4, 5, 6, 7})},
      {3, 1, 1, bytes({1, 2, 3, 4, 5, 6, 7, 8})},
  };
  for (const Case& c : cases) {
    const LmRoster r = plant(pilots, -1);
    ds_wr8(LM_RO_CURRENT, static_cast<uint8_t>(c.current));
    roster_delete(c.deleted);
    const LmRoster now = kit::roster_now();
    EXPECT_EQ(kit::roster_fault(now), "") << c.deleted;
    EXPECT_EQ(now.events, c.events) << c.deleted;
    std::vector<std::string> names;
    for (const LmPilot& p : now.pilots) names.push_back(p.name);
    std::vector<std::string> want;
    for (size_t i = 0; i < pilots.size(); ++i)
      if (static_cast<int16_t>(i) != c.deleted) want.push_back(pilots[i].name);
    EXPECT_EQ(names, want) << c.deleted;
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_RO_CURRENT)), c.current_after) << c.deleted;
  }
  // The only pilot: an empty roster.
  plant({{"ANN", {1}}}, -1);
  roster_delete(0);
  EXPECT_EQ(ds_rd16(LM_ROSTER_COUNT), 0);
}

// A list's length is a u8: lists of 128 to 255 ids are legal. A 127-,
// 128- and 255-id list between two short ones through adding (to its
// pilot and to the one before it), deleting (its pilot and the one before
// it), the backup of the first pilot and a save and load of the roster.
TEST_F(RosterOps, SeenEventListsOf127To255Ids) {
  for (const size_t len : {size_t{127}, size_t{128}, size_t{255}}) {
    const Bytes a = bytes({1, 2}), c = bytes({3, 4, 5});
    Bytes b(len);
    for (size_t i = 0; i < len; ++i) b[i] = static_cast<uint8_t>(7 * i + 6);
    const std::vector<RosterPilot> pilots = {{"ANN", a}, {"BOB", b}, {"CID", c}};
    for (const int cur : {0, 1}) {
      plant(pilots, cur);
      pilot_event_add(9);
      // A list of 255 has no room for one more id: it stays as it was.
      std::vector<Bytes> want = {a, b, c};
      if (cur == 0 || len < 255) want[static_cast<size_t>(cur)].insert(want[static_cast<size_t>(cur)].begin(), 9);
      const LmRoster now = kit::roster_now();
      EXPECT_EQ(kit::roster_fault(now), "") << len << " add " << cur;
      EXPECT_EQ(kit::event_lists(now), want) << len << " add " << cur;
      EXPECT_EQ(kit::current_pilot(), now.pilots[static_cast<size_t>(cur)]) << len << " add " << cur;
    }
    for (const int16_t deleted : {int16_t{0}, int16_t{1}}) {
      plant(pilots, -1);
      ds_wr8(LM_RO_CURRENT, static_cast<uint8_t>(RO_NO_PILOT));
      roster_delete(deleted);
      std::vector<Bytes> want = {a, b, c};
      want.erase(want.begin() + deleted);
      const LmRoster now = kit::roster_now();
      EXPECT_EQ(kit::roster_fault(now), "") << len << " delete " << deleted;
      EXPECT_EQ(kit::event_lists(now), want) << len << " delete " << deleted;
    }
    plant(pilots, 0);
    pilot_backup(g.str("COPY"));
    const std::optional<LmRoster> saved = kit::read_roster_file(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE));
    ASSERT_TRUE(saved) << len;
    EXPECT_EQ(kit::roster_fault(*saved), "") << len;
    EXPECT_EQ(kit::event_lists(*saved), (std::vector<Bytes>{a, b, c, a})) << len;

    const LmRoster r = kit::roster_of(pilots);
    kit::put_roster_in_mem(r);
    EXPECT_EQ(kit::lm_stop_text([] { roster_write(); }), "(no stop)") << len;
    EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), kit::roster_file(r)) << len;
    kit::put_roster_in_mem(kit::roster_of({{"DAN", {8}}}));
    EXPECT_EQ(kit::lm_stop_text([] { roster_read(); }), "(no stop)") << len;
    EXPECT_EQ(kit::roster_now().pilots, r.pilots) << len;
    EXPECT_EQ(kit::roster_now().events, r.events) << len;
  }
}

TEST_F(RosterOps, ServicesAndSidesOnOffer) {
  // The list 3, 9, -1 (FFFFh ends the walk of sides), then 6 behind it.
  const uint16_t list[SERVICE_ID_COUNT] = {3, 9, 0xFFFF, 6, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (int i = 0; i < SERVICE_ID_COUNT; ++i) ds_wr16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i), list[i]);
  struct Case {
    int8_t code;
    uint8_t available;
  };
  for (const Case& c : {Case{3, 1}, Case{9, 1}, Case{6, 1}, Case{-1, 1}, Case{4, 0}, Case{0, 0}}) {
    EXPECT_EQ(service_available(c.code), c.available) << int{c.code};
  }
  // Sides: 3 -> 0, 9 -> 4; 6 (side 2) lies behind the end.
  for (const Case& c : {Case{0, 1}, Case{4, 1}, Case{2, 0}, Case{1, 0}}) {
    EXPECT_EQ(nation_available(static_cast<uint8_t>(c.code)), c.available) << int{c.code};
  }
  // A full list without an end: every entry is walked.
  for (int i = 0; i < SERVICE_ID_COUNT; ++i) ds_wr16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i), 0);
  ds_wr16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * 10), 10);
  EXPECT_EQ(nation_available(5), 1);
  EXPECT_EQ(nation_available(0), 0);
}

TEST(RosterModule, TheShellReachesTheStoreAndDialogsInitTheRecordsLinks) {
  const shell_services services = shell_services_set({});
  shell_services_set(services);
  EXPECT_EQ(services.pilot_store, &pilot_store);
  EXPECT_EQ(shell_once_inits_get().pr_init, &pr_init);
}

// ---- The roster screen ----------------------------------------------------------------

using Form = kit::RequesterKit::Form;
using kit::RosterScreenKit;
using Samples = std::vector<kit::ShellSample>;

// Requester messages of the roster: one line each, letters only.
constexpr int16_t RQ_LINE_H = 8;

struct RosterScreen : ::testing::Test {
  kit::ShellRig rig;
  RosterScreenKit screens{rig};
  // Messages 11-15 of the roster: one line each.
  kit::RequesterKit req{rig, screens.look, 16};
  RosterScreen() {
    kit::plant_roster_module_text();
    rig.script({});
  }
  // No squadrons: the record screen shows none (their table is closed).
  LmRoster plant(const std::vector<RosterPilot>& pilots, int current) {
    LmRoster r = kit::roster_of(pilots);
    for (LmPilot& p : r.pilots) p.squadron = -1;
    kit::put_roster(rig.dir(), r);
    if (current >= 0) kit::put_current_pilot(r.pilots[static_cast<size_t>(current)]);
    return r;
  }
  static void add(Samples& s, const Samples& more) { s.insert(s.end(), more.begin(), more.end()); }
  static Samples row_click(int i) { return RosterScreenKit::click(RosterScreenKit::row(i)); }
  static Samples button(int entry, bool pick = false) {
    return RosterScreenKit::click(RosterScreenKit::button(entry, pick));
  }
  static Samples answer(Form form, int b) { return kit::RequesterKit::click(kit::RequesterKit::layout(form, RQ_LINE_H).btn[static_cast<size_t>(b)]); }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const LmPilot& p : kit::roster_in_mem()) v.push_back(p.name);
    return v;
  }
};

TEST_F(RosterScreen, ManagingLeaveReloadsTheCurrentPilotWithTheSelectButtonOff) {
  const LmRoster r = plant({{"ANN", {1}}, {"BOB", {2}}, {"CID", {3}}}, 2);
  LmPilot moved_on = r.pilots[2];
  moved_on.score = 77;
  kit::put_current_pilot(moved_on);
  // The managing mode's links: the low bytes of 20 words, four each for
  // entries 7, 8, 9, 11, 10.
  for (int k = 0; k < 20; ++k) ds_wr16(static_cast<uint16_t>(LM_RO_LINKS + 2 * k), static_cast<uint16_t>(0xAB00 + k % 12 + 1));
  Samples s = {kit::idle()};
  add(s, button(RO_LEAVE));
  rig.script(s);
  EXPECT_EQ(roster_manage(1), 0);
  const int linked[5] = {7, 8, 9, 11, 10};
  for (int k = 0; k < 20; ++k)
    EXPECT_EQ(far_rd8(far_add(hs_entry(LM_RO_TABLE, static_cast<int16_t>(linked[k / 4])), HS_LINKS + k % 4)), k % 12 + 1)
        << k;
  EXPECT_EQ(kit::current_pilot(), r.pilots[2]);
  EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_RO_CURRENT)), 2);
  const far_ptr select = hs_entry(LM_RO_TABLE, RO_SELECT);
  EXPECT_EQ(far_rd8(far_add(select, HS_MASK)), 0);
  EXPECT_EQ(far_rd8(far_add(select, HS_FLAGS)), 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<int16_t>(far_rd16(far_add(hs_entry(LM_RO_TABLE, static_cast<int16_t>(RO_LEAVE + i)), HS_X))),
              RO_MANAGE_X[i]);
  EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0);
  EXPECT_EQ(kit::roster_now().pilots, r.pilots);
}

TEST_F(RosterScreen, DeletingConfirmedRefusedAndTheCurrentPilot) {
  // No: nothing leaves; the current pilot (slot 2): message 14, nothing
  // leaves; yes on the middle one: it leaves and the screen returns 1,
  // the current pilot reloaded from its new slot 1.
  const LmRoster r = plant({{"ANN", {1, 2}}, {"BOB", {3, 4, 5}}, {"CID", {6}}}, 2);
  Samples s = {kit::idle()};
  add(s, row_click(1));
  add(s, button(RO_DELETE));
  add(s, answer(Form::YesNo, 0));
  add(s, row_click(2));
  add(s, button(RO_DELETE));
  add(s, answer(Form::Ok, 0));
  add(s, row_click(1));
  add(s, button(RO_DELETE));
  add(s, answer(Form::YesNo, 1));
  rig.script(s);
  EXPECT_EQ(roster_manage(1), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"ANN", "CID"}));
  const LmRoster now = kit::roster_now();
  EXPECT_EQ(kit::roster_fault(now), "");
  EXPECT_EQ(now.events, bytes({1, 2, 6}));
  EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_RO_CURRENT)), 1);
  EXPECT_EQ(kit::current_pilot(), now.pilots[1]);
  EXPECT_EQ(kit::current_pilot().name, "CID");
}

TEST_F(RosterScreen, DeletingTheOnlyPilotLeavesAnEmptyRoster) {
  plant({{"ANN", {1}}}, -1);
  Samples s = {kit::idle()};
  add(s, button(RO_DELETE));
  add(s, answer(Form::YesNo, 1));
  rig.script(s);
  EXPECT_EQ(roster_manage(0), 0);
  EXPECT_EQ(ds_rd16(LM_ROSTER_COUNT), 0);
}

TEST_F(RosterScreen, ViewingARecordShowsScreen12AndComesBack) {
  const LmRoster r = plant({{"ANN", {}}, {"BOB", {}}}, 0);
  Samples s = {kit::idle()};
  add(s, row_click(1));
  add(s, button(RO_VIEW));
  const size_t in_record = s.size() + 1;
  add(s, RosterScreenKit::click(RosterScreenKit::RECORD_LEAVE));
  add(s, button(RO_LEAVE));
  rig.script(s);
  std::vector<int16_t> shown;
  rig.before_sample = [&shown, in_record](size_t i) {
    if (i == in_record) shown.push_back(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)));
  };
  EXPECT_EQ(roster_manage(0), 0);
  EXPECT_EQ(shown, std::vector<int16_t>{12});
  // The roster came back on its own screen, with the strings of the
  // return; the record shown last stays the current pilot.
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), RO_SCREEN);
  EXPECT_EQ(kit::current_pilot(), r.pilots[1]);
}

TEST_F(RosterScreen, ARowShowsTheLabelOfAnActivePilotAndTheStateOfAnother) {
  // Four pilots alike but for the label or the state: two rows differ
  // only right of the column where what differs is drawn.
  LmRoster r = kit::roster_of({{"ANN", {}}, {"ANN", {}, PS_ACTIVE, "AB"}, {"ANN", {}, PS_DISMISSED}, {"ANN", {}, PS_KILLED}});
  for (LmPilot& p : r.pilots) {
    p.rank = 1;
    p.side = 0;
    p.cur_day = 40;
  }
  kit::put_roster(rig.dir(), r);
  lm_strings_load_24e3(make_name(LM_RO_STR_MANAGE_BASE, -1, LM_RO_STR_MANAGE_EXT));
  constexpr int Y = 100;
  auto draw = [](int16_t row) {
    write_back();
    lm_fill(0, 0, 0, 320, 200);
    lm_set_cur_rect({RosterScreenKit::LIST.x, RosterScreenKit::LIST.y, RosterScreenKit::LIST.w, RosterScreenKit::LIST.h});
    lm_font(LM_FONT_SMALL);
    drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
    drv_wr8(DRV_TEXT_FG, 0xCC);
    ro_draw_row(row, Y);
    return kit::page_pixels(drv_rd16(DRV_PAGE_WRITE));
  };
  // The columns where two rows differ: first and last.
  auto differ = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int first = 320, last = -1;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) {
        first = std::min(first, static_cast<int>(i % 320));
        last = std::max(last, static_cast<int>(i % 320));
      }
    return std::pair<int, int>{first - RosterScreenKit::LIST.x, last - RosterScreenKit::LIST.x};
  };
  const std::vector<uint8_t> plain = draw(0), labelled = draw(1), dismissed = draw(2), killed = draw(3);
  const auto [label_first, label_last] = differ(plain, labelled);
  EXPECT_GE(label_first, 175);
  EXPECT_LT(label_first, 200);
  const auto [state_first, state_last] = differ(dismissed, killed);
  EXPECT_GE(state_first, 200);
  EXPECT_GE(state_last, state_first);
  // An ended career shows its state, not its label.
  EXPECT_GE(differ(plain, dismissed).first, 200);
  strings_free();
}

TEST_F(RosterScreen, TheRequestersTextIsRankSeparatorAndName) {
  plant({{"ANN", {}}, {"BOB", {}}}, -1);
  // A damaged name: 16 characters, no NUL in its field.
  for (uint16_t i = 0; i < 16; ++i) far_wr8(far_add(ro_slot(1), PR_NAME + i), 'X');
  lm_strings_load_24e3(make_name(LM_RO_STR_MANAGE_BASE, -1, LM_RO_STR_MANAGE_EXT));
  lbox_setup(0, 0, 2, RO_ROWS, 0, 0);
  lbox_select(1, 1);
  ASSERT_EQ(ro_subst('N'), make_far(cur_dgroup, LM_RO_SUBST_BUF));
  // Rank 3 of sample pilot 1; the name cut to 15 characters.
  EXPECT_EQ(kit::far_cstr(ro_subst('N')), screens.ranks[3] + " " + std::string(15, 'X'));
  strings_free();
}

// Picking: the squadron table open, the campaign sets' picker on the
// mini campaign (its screen table standing for the roster's: 53 screens).
struct RosterPick : RosterScreen {
  kit::CampSelKit sets{rig, 53};
  RosterPick() {
    sets.install();
    module_set_active(2);
  }
};

TEST_F(RosterPick, AnActivePilotIsSelectedInItsCampaignSet) {
  LmRoster r = kit::roster_of({{"ANN", {1}}, {"BOB", {2, 3}}});
  for (LmPilot& p : r.pilots) p.squadron = -1;
  r.pilots[1].cset = 5;
  kit::put_roster(rig.dir(), r);
  Samples s = {kit::idle()};
  add(s, row_click(1));
  add(s, button(RO_SELECT, true));
  rig.script(s);
  EXPECT_EQ(roster_pick(), 1);
  EXPECT_EQ(module_active(), 5);
  EXPECT_EQ(kit::current_pilot(), r.pilots[1]);
  EXPECT_EQ(rig.stand_ins, std::vector<std::string>{});
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<int16_t>(far_rd16(far_add(hs_entry(LM_RO_TABLE, static_cast<int16_t>(RO_LEAVE + i)), HS_X))),
              RO_PICK_X[i]);
}

TEST_F(RosterPick, AnEndedCareerRestartsInAChosenSetOrNot) {
  // Pilot 1 (day 991 as sample pilot 1) out of the war, or dismissed: of a
  // service without campaigns, or of the mini campaign's service B, which
  // modules 0 and 2 offer; the requesters and the set picker are answered
  // by clicks; Esc leaves where the roster stays.
  struct Case {
    const char* what;
    uint8_t status, service;
    std::vector<int> answers;  // requester buttons clicked, in order
    Samples set_input;         // on the set picker
    uint8_t result, set;
  };
  const uint8_t svc_b = kit::LMC_SERVICE_B;
  const Samples second_set = [] {
    Samples v = kit::CampSelKit::click(kit::CampSelKit::row(1));
    for (const kit::ShellSample& k : kit::CampSelKit::click(kit::CampSelKit::OK_BTN)) v.push_back(k);
    return v;
  }();
  const Case cases[] = {
      {"no set", PS_OUT, 1, {0}, {}, 0, 0},
      {"kept", PS_OUT, svc_b, {0}, {}, 0, 0},
      {"restarted", PS_OUT, svc_b, {1}, second_set, 1, 2},
      {"set cancelled", PS_OUT, svc_b, {1}, kit::CampSelKit::click(kit::CampSelKit::CANCEL_BTN), 0, 0},
      {"dismissed", PS_DISMISSED, svc_b, {0}, {}, 0, 0},
      {"killed", PS_KILLED, svc_b, {0}, {}, 0, 0},
  };
  // Any module but the sets': a cancelled pick leaves it.
  constexpr uint8_t before = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LmRoster r = kit::roster_of({{"ANN", {1}}, {"BOB", {2, 3}, c.status}});
    for (LmPilot& p : r.pilots) p.squadron = -1;
    r.pilots[1].service = c.service;
    kit::put_roster(rig.dir(), r);
    // The pilot has a best career (which a restart takes away).
    kit::put_best_careers_in_mem({r.pilots[1]});
    module_set_active(before);
    Samples s = {kit::idle()};
    add(s, row_click(1));
    add(s, button(RO_SELECT, true));
    const bool offered = c.status == PS_OUT && c.service == svc_b;
    const Form form = offered ? Form::Wide : Form::Ok;
    for (const int a : c.answers) add(s, answer(form, a));
    if (!c.set_input.empty()) {
      for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
      add(s, c.set_input);
    }
    // Esc once the roster (opened again after a cancelled set) waits.
    if (c.result == 0) {
      for (int i = 0; i < 20; ++i) s.push_back(kit::idle());
      s.push_back(kit::key_tap(kit::SC_ESC));
    }
    rig.script(s);
    EXPECT_EQ(roster_pick(), c.result) << c.what;
    EXPECT_EQ(rig.stand_ins, std::vector<std::string>{}) << c.what;
    const LmPilot slot = kit::roster_in_mem()[1];
    if (c.result == 1) {
      LmPilot want = r.pilots[1];
      want.status = PS_ACTIVE;
      want.cset = c.set;
      want.campaign = -1;
      EXPECT_EQ(slot, want) << c.what;
      EXPECT_EQ(kit::current_pilot(), want) << c.what;
      EXPECT_EQ(module_active(), c.set) << c.what;
      EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), 0) << c.what;
    } else {
      EXPECT_EQ(slot, r.pilots[1]) << c.what;
      EXPECT_EQ(module_active(), before) << c.what;
      EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), 1) << c.what;
      EXPECT_EQ(ds_rd8(LM_RO_REOPEN), 0) << c.what;
      // The roster was still there for the Esc (opened again after a
      // cancelled set).
      EXPECT_EQ(rig.script_left(), 0u) << c.what;
    }
  }
}

TEST_F(RosterPick, AnEmptyRosterSelectsViewsAndDeletesNothing) {
  kit::put_roster(rig.dir(), kit::roster_of({}));
  const LmPilot before = kit::current_pilot();
  Samples s = {kit::idle()};
  add(s, button(RO_SELECT, true));
  add(s, button(RO_VIEW, true));
  add(s, button(RO_DELETE, true));
  for (int i = 0; i < 20; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ESC));
  rig.script(s);
  EXPECT_EQ(roster_pick(), 0);
  EXPECT_EQ(rig.script_left(), 0u);
  EXPECT_EQ(ds_rd16(LM_ROSTER_COUNT), 0);
  EXPECT_EQ(module_active(), 2);
  EXPECT_EQ(kit::current_pilot(), before);
}

}  // namespace

}  // namespace test_shell_roster
