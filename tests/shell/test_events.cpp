// The career events on the shell rig with kit event files of two modules
// (the base game's and module 2's): the filters of every kind, the order
// with its wrapping compare, once per pilot, files cut short or too large,
// the capacity growth, the catch-up counter, the texts (drawn after the
// animation or by its hook, the wait only with a text, offsets outside the
// block) and the cleanup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "campaign/pilot_rec.h"
#include "campaign/squadrons.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/shell_timer.h"
#include "gfx/ttm_update.h"
#include "kit/kit_events.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_pages.h"
#include "kit/kit_dev.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_ttm.h"
#include "kit/kit_vga.h"
#include "shell/events.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/simshell.h"

namespace test_shell_events {

namespace {

using kit::CareerEvent;
using kit::CareerEventFile;

constexpr uint16_t FIRST = 1000, LAST = 1010;  // the range most cases play
constexpr uint8_t SIDE = 1, SERVICE = 3;
constexpr int16_t MISSIONS = 5, PLANES = 2, TARGETS = 1;
constexpr uint8_t AREA = 4;  // hand-off byte +6

// A dated event inside the range that every pilot passes.
CareerEvent dated(const std::string& script, uint8_t id, uint16_t first = FIRST, uint16_t last = 0) {
  CareerEvent e;
  e.kind = CE_DATED;
  e.script = script;
  e.id = id;
  e.first_day = first;
  e.last_day = last;
  return e;
}

CareerEvent keyed(uint8_t kind, int16_t key, const std::string& script) {
  CareerEvent e;
  e.kind = kind;
  e.key = key;
  e.script = script;
  return e;
}

struct Events : ::testing::Test {
  kit::ShellRig rig;
  kit::EventsKit ev{rig};
  std::vector<std::string> log;  // squadron day steps ("day <DS:4304h>") and plays

  Events() {
    rig.lm().modules(0x02, 2);
    events_init_fonts();
    ds_wr8(LM_EV_TEXT_MODULE, EV_NO_MODULE);
    ds_wr16(LM_EV_TEXT_CAP, 0);
    // One pilot in the roster, the current one, no event seen.
    ds_wr16(LM_ROSTER_COUNT, 1);
    pilot(0, 0);
    // Nothing reached by the flight: rank and medal none, no event ids.
    ds_wr8(LM_EV_RANK, 0x7F);
    ds_wr8(LM_EV_MEDAL, 0x7F);
    for (int i = 0; i < 5; ++i) result_word(static_cast<uint16_t>(6 + 2 * i), i < 4 ? -1 : 0);
    ds_wr8(static_cast<uint16_t>(layout_var(G_sim_in) + SIN_AREA), AREA);
    events_set_day_step([] {});
  }
  ~Events() override { events_set_day_step(nullptr); }

  // Roster slot `slot` with its seen list at `offset`, made current.
  static void pilot(int slot, uint16_t offset) {
    for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + i), 0);
    ds_wr8(LM_PILOT + PR_SLOT, static_cast<uint8_t>(slot));
    ds_wr8(LM_PILOT + PR_SIDE, SIDE);
    ds_wr8(LM_PILOT + PR_SERVICE, SERVICE);
    ds_wr16(LM_PILOT + PR_MISSIONS, MISSIONS);
    ds_wr16(LM_PILOT + PR_OWN_PLANES, PLANES);
    ds_wr16(LM_PILOT + PR_OWN_TARGETS, TARGETS);
    ds_wr16(LM_PILOT + PR_SQUADRON, 0xFFFF);
    ds_wr16(LM_PILOT + PR_EVENT_OFF, offset);
    ds_wr8(LM_PILOT + PR_EVENT_COUNT, 0);
    pilot_store();
  }
  static void result_word(uint16_t at, int16_t v) {
    ds_wr16(static_cast<uint16_t>(layout_var(G_sim_out) + at), static_cast<uint16_t>(v));
  }
  static std::vector<uint8_t> seen() {
    std::vector<uint8_t> out;
    for (int i = 0; i < ds_rd8(LM_PILOT + PR_EVENT_COUNT); ++i)
      out.push_back(ds_rd8(static_cast<uint16_t>(LM_EVENT_BLOCK + ds_rd16(LM_PILOT + PR_EVENT_OFF) + i)));
    return out;
  }
  // Module 0's file of the events, with scripts for them.
  void events0(const std::vector<CareerEvent>& es) {
    CareerEventFile f;
    f.events = es;
    for (const CareerEvent& e : es) ev.script(e.script);
    ev.file(0, f);
  }
  std::vector<std::string> run(uint16_t first = FIRST, uint16_t last = LAST, uint8_t catch_up = 0) {
    ev.played.clear();
    events_run(first, last, catch_up);
    return ev.scripts_played();
  }
};

using Names = std::vector<std::string>;

// ---- Filters ---------------------------------------------------------------------------

TEST_F(Events, DatedFiltersKeepOnlyWhatFitsThePilotAndTheRange) {
  struct Case {
    const char* what;
    void (*edit)(CareerEvent&);
    bool shown;
  };
  const Case cases[] = {
      {"first day = the range's last", [](CareerEvent& e) { e.first_day = LAST; }, true},
      {"first day past the range", [](CareerEvent& e) { e.first_day = LAST + 1; }, false},
      {"last day the day before the range", [](CareerEvent& e) { e.first_day = 900, e.last_day = FIRST - 1; }, false},
      {"last day = the range's first", [](CareerEvent& e) { e.first_day = 900, e.last_day = FIRST; }, true},
      {"last day 0 never excludes", [](CareerEvent& e) { e.first_day = 1, e.last_day = 0; }, true},
      {"the pilot's side bit", [](CareerEvent& e) { e.key = 1 << SIDE; }, true},
      {"another side", [](CareerEvent& e) { e.key = 1 << (SIDE + 1); }, false},
      {"the pilot's service bit", [](CareerEvent& e) { e.services = 1 << SERVICE; }, true},
      {"another service", [](CareerEvent& e) { e.services = 1; }, false},
      {"missions within the bounds", [](CareerEvent& e) { e.missions_min = MISSIONS, e.missions_max = MISSIONS; }, true},
      {"too few missions", [](CareerEvent& e) { e.missions_min = MISSIONS + 1; }, false},
      {"too many missions", [](CareerEvent& e) { e.missions_max = MISSIONS - 1; }, false},
      {"too few aircraft", [](CareerEvent& e) { e.planes_min = PLANES + 1; }, false},
      {"too many aircraft", [](CareerEvent& e) { e.planes_max = PLANES - 1; }, false},
      {"too few targets", [](CareerEvent& e) { e.targets_min = TARGETS + 1; }, false},
      {"too many targets", [](CareerEvent& e) { e.targets_max = TARGETS - 1; }, false},
      {"-1 bounds never exclude",
       [](CareerEvent& e) {
         e.missions_min = e.missions_max = e.planes_min = e.planes_max = e.targets_min = e.targets_max = -1;
       },
       true},
      {"a bound below -1 is a bound", [](CareerEvent& e) { e.targets_max = -2; }, false},
      {"the flight's hand-off byte", [](CareerEvent& e) { e.handoff6 = AREA; }, true},
      {"another hand-off byte", [](CareerEvent& e) { e.handoff6 = AREA + 1; }, false},
  };
  for (const Case& c : cases) {
    pilot(0, 0);
    CareerEvent e = dated("EV", 9);
    c.edit(e);
    events0({e});
    EXPECT_EQ(run(), c.shown ? Names{"EV"} : Names{}) << c.what;
    EXPECT_EQ(seen(), c.shown ? std::vector<uint8_t>{9} : std::vector<uint8_t>{}) << c.what;
  }
}

TEST_F(Events, KeyedKindsMatchWhatTheFlightBrought) {
  ds_wr8(LM_EV_RANK, 0xFE);  // sign-extended: -2
  ds_wr8(LM_EV_MEDAL, 200);
  result_word(6, 31);
  result_word(8, 32);
  result_word(10, -1);
  result_word(12, 34);  // after the -1: not looked at
  result_word(14, 7);
  events0({keyed(CE_PROMOTION, -2, "RANK"), keyed(CE_PROMOTION, 254, "RANKU"), keyed(CE_MEDAL, 200, "MEDAL"),
           keyed(CE_MEDAL, -56, "MEDALS"), keyed(CE_MISSION_EVENT, 32, "MEV32"), keyed(CE_MISSION_EVENT, 34, "MEV34"),
           keyed(CE_RESULT_WORD, 7, "RES7"), keyed(CE_RESULT_WORD, 8, "RES8"), keyed(0, 0, "KIND0"),
           keyed(6, 0, "KIND6")});
  EXPECT_EQ(run(), (Names{"RANK", "MEDAL", "MEV32", "RES7"}));
  EXPECT_TRUE(seen().empty());
}

TEST_F(Events, RolesAskTheSquadronTableOpenedForTheCareerAndClosedAfter) {
  kit::MiniCampaign mc;
  kit::add_squadrons(mc);
  mc.install(rig.lm());
  kit::SquadEntry s = kit::lmq_squadrons()[0][0];
  s.role = 3;
  kit::write_lm_module(rig.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, 0, kit::squad_module_file({s}));
  CareerEvent mine = dated("MINE", 1), other = dated("OTHER", 2);
  mine.roles = 1 << 3;
  other.roles = 1 << 4;
  events0({mine, other});
  ds_wr16(LM_PILOT + PR_SQUADRON, 0);
  EXPECT_EQ(run(), Names{"MINE"});
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
  EXPECT_EQ(ds_rd8(LM_EV_SQUADS_OPEN), 0);
  // Opened by someone else, the table stays open.
  pilot(0, 0);
  ds_wr16(LM_PILOT + PR_SQUADRON, 0);
  squad_open();
  EXPECT_EQ(run(), Names{"MINE"});
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 1);
  squad_close();
  // Without a squadron (the career clears it for a move's events) a role
  // mask keeps nothing, and nothing stops.
  pilot(0, 0);
  EXPECT_EQ(run(), Names{});
}

// ---- Order -----------------------------------------------------------------------------

TEST(EventsCompare, KindsThenDaysOrKeysAsWrappingDifferences) {
  kit::ShellRig rig;
  struct Case {
    CareerEvent a, b;
    int sign;
  };
  const auto d = [](uint16_t first, uint16_t last) {
    CareerEvent e;
    e.first_day = first;
    e.last_day = last;
    return e;
  };
  const Case cases[] = {
      {keyed(1, 9, ""), keyed(2, 0, ""), -1},
      {keyed(5, 0, ""), keyed(4, 0, ""), 1},
      {keyed(2, 3, ""), keyed(2, 5, ""), -1},
      {keyed(3, -1, ""), keyed(3, 1, ""), -1},
      {keyed(4, 0x7FFF, ""), keyed(4, -2, ""), -1},  // 7FFFh - FFFEh wraps to 8001h
      {d(10, 0), d(11, 0), -1},
      {d(10, 30), d(10, 20), 1},
      {d(10, 20), d(10, 20), 0},
      {d(0x9000, 0), d(0x0010, 0), -1},  // 9000h - 0010h is negative on 16 bits
  };
  for (const Case& c : cases) {
    const uint16_t a = rig.prog().plant(kit::career_event_bytes(c.a).data(), CAREER_EVENT_BYTES);
    const uint16_t b = rig.prog().plant(kit::career_event_bytes(c.b).data(), CAREER_EVENT_BYTES);
    const int16_t r = event_compare(a, b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << int{c.a.kind} << "/" << c.a.key << "/" << c.a.first_day;
  }
}

TEST_F(Events, KeyedEventsFirstInKeyOrderThenDatedByDayFromBothModules) {
  ds_wr8(LM_EV_RANK, 4);
  ds_wr8(LM_EV_MEDAL, 2);
  result_word(6, 8);
  result_word(8, 6);
  CareerEvent late = dated("LATE", 3, 1008), early = dated("EARLY", 4, 1002, 1009), early2 = dated("EARLY2", 5, 1002, 1003);
  events0({late, keyed(CE_MISSION_EVENT, 8, "MEV8"), early, keyed(CE_MEDAL, 2, "MEDAL"),
           keyed(CE_MISSION_EVENT, 6, "MEV6")});
  CareerEventFile m2;
  m2.events = {dated("M2", 0x80 | 6, 1005), keyed(CE_PROMOTION, 4, "RANK"), early2};
  for (const CareerEvent& e : m2.events) ev.script(e.script);
  ev.file(2, m2);
  EXPECT_EQ(run(), (Names{"RANK", "MEDAL", "MEV6", "MEV8", "EARLY2", "EARLY", "M2", "LATE"}));
  EXPECT_EQ(ds_rd16(LM_EV_COUNT), 8);
  // Dated events enter the seen list as they are gathered (each at its
  // front).
  EXPECT_EQ(seen(), (std::vector<uint8_t>{5, 0x86, 4, 3}));
}

// ---- Once per pilot --------------------------------------------------------------------

TEST_F(Events, ADatedEventIsShownOncePerPilot) {
  ds_wr16(LM_ROSTER_COUNT, 2);
  pilot(1, 0);
  pilot(0, 0);
  events0({dated("ONCE", 7, FIRST, 0), keyed(CE_MEDAL, 1, "MEDAL")});
  ds_wr8(LM_EV_MEDAL, 1);
  EXPECT_EQ(run(), (Names{"MEDAL", "ONCE"}));
  EXPECT_EQ(run(LAST + 1, LAST + 20), Names{"MEDAL"});  // a later range
  // The other pilot, whose list moved up behind the first one's.
  const far_ptr slot1 = ro_slot(1);
  EXPECT_EQ(far_rd16(far_add(slot1, PR_EVENT_OFF)), 1);
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + i), far_rd8(far_add(slot1, i)));
  EXPECT_EQ(run(), (Names{"MEDAL", "ONCE"}));
  EXPECT_EQ(seen(), std::vector<uint8_t>{7});
}

TEST_F(Events, AKeptDatedEventWithTheSeenBlockFullStopsAtTheRostersAssertion) {
  // Three pilots' lists fill the 512 bytes; the current one is the last.
  ds_wr16(LM_ROSTER_COUNT, 3);
  const uint8_t lengths[3] = {200, 200, 112};
  uint16_t at = 0;
  for (int i = 0; i < 3; ++i) {
    pilot(i, at);
    ds_wr8(LM_PILOT + PR_EVENT_COUNT, lengths[i]);
    pilot_store();
    at = static_cast<uint16_t>(at + lengths[i]);
  }
  for (uint16_t i = 0; i < at; ++i) ds_wr8(static_cast<uint16_t>(LM_EVENT_BLOCK + i), 200);
  events0({dated("FULL", 9)});
  const kit::LmStop stop = kit::lm_stop([] { events_run(FIRST, LAST, 0); });
  EXPECT_TRUE(stop.asserted);
  EXPECT_EQ(stop.line, 154);  // the roster module's "event block full"
}

// ---- Damaged and missing files, capacity -----------------------------------------------

TEST_F(Events, AMissingModuleAndAShortRecordAreSkipped) {
  CareerEventFile f;
  f.events = {dated("A", 1), dated("B", 2), dated("CUT", 3)};
  f.cut_last = 40;
  for (const char* s : {"A", "B", "CUT"}) ev.script(s);
  ev.file(0, f);
  // No file of module 2.
  EXPECT_EQ(run(), (Names{"A", "B"}));
  EXPECT_EQ(seen(), (std::vector<uint8_t>{2, 1}));
}

TEST_F(Events, TheBufferGrowsInStepsOfTenAndAFileBeyondOneFarBlockIsSkipped) {
  std::vector<CareerEvent> many(12, dated("MANY", 0, LAST + 5));  // none kept
  many[3] = dated("KEPT", 1);
  events0(many);
  CareerEventFile m2;
  m2.events = {dated("M2", 0x82)};
  ev.script("M2");
  ev.file(2, m2);
  EXPECT_EQ(run(), (Names{"KEPT", "M2"}));
  // 0 + 12 records: 20; then 1 kept + 1 fit.
  EXPECT_EQ(ds_rd16(LM_EV_CAPACITY), 20);
  // 989 records: a buffer of 990, 65,340 bytes; 990 would need 1000 records
  // of 66 bytes, more than one far block: that file is skipped, not wrapped.
  pilot(0, 0);
  CareerEventFile big;
  big.events = std::vector<CareerEvent>(989, dated("MANY", 0, LAST + 5));
  big.events[0] = dated("BIG", 3);
  ev.script("BIG");
  ev.file(0, big);
  EXPECT_EQ(run(), (Names{"BIG", "M2"}));
  EXPECT_EQ(ds_rd16(LM_EV_CAPACITY), 990);
  pilot(0, 0);
  big.events.resize(990);
  ev.file(0, big);
  EXPECT_EQ(run(), Names{"M2"});
  EXPECT_EQ(seen(), std::vector<uint8_t>{0x82});
}

// ---- Catch-up ------------------------------------------------------------------------------

Events* g_events = nullptr;
size_t g_logged = 0;  // plays already in the log

// The plays since the last step (frame 0 of each script), then the step.
void events_log_plays() {
  for (; g_logged < g_events->ev.played.size(); ++g_logged)
    if (g_events->ev.played[g_logged].second == 0) g_events->log.push_back("play " + g_events->ev.played[g_logged].first);
}

TEST_F(Events, CatchUpStepsBeforeEachDatedEventWithACounterCarriedOverThenToTheCurrentDay) {
  g_events = this;
  g_logged = 0;
  events_set_day_step([] {
    events_log_plays();
    g_events->log.push_back("day " + std::to_string(ds_rd16(LM_EV_DAY_NEXT)));
  });
  ds_wr8(LM_EV_MEDAL, 1);
  events0({dated("D3", 1, FIRST + 3), keyed(CE_MEDAL, 1, "MEDAL"), dated("D1", 2, FIRST + 1),
           dated("D1B", 3, FIRST + 1, 2000), dated("OLD", 4, 900, FIRST)});
  ds_wr16(LM_EV_DAY_NEXT, 998);
  ds_wr16(LM_PILOT + PR_CUR_DAY, 1001);
  run(FIRST, LAST, 1);
  // The step works on DS:4304h's day while the counter runs from the
  // range's first day to each event's; an event from before the range
  // takes none; then the days up to the pilot's current one.
  EXPECT_EQ(log, (std::vector<std::string>{"play MEDAL", "play OLD", "day 998", "play D1", "play D1B", "day 998",
                                           "day 998", "play D3", "day 998", "day 999", "day 1000", "day 1001"}));
  EXPECT_EQ(ds_rd16(LM_EV_DAY_NEXT), 1002);
  // Without catch-up no step runs.
  log.clear();
  pilot(0, 0);
  run(FIRST, LAST, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ds_rd16(LM_EV_DAY_NEXT), 1002);
  g_events = nullptr;
}

// ---- Playing ---------------------------------------------------------------------------------

struct EventsPlay : Events {
  static constexpr kit::EvBox BOX1{20, 30, 120, 40}, BOX2{160, 100, 120, 30};
  CareerEventFile f;
  EventsPlay() {
    f.texts = {"HELLO", "WORLD"};
    f.raw_block = "TAIL";  // the block's last text has no NUL
  }
  CareerEvent texted(int16_t t1, int16_t t2) {
    CareerEvent e = dated("TX", 1);
    e.box1 = BOX1;
    e.box2 = BOX2;
    e.text1 = t1;
    e.text2 = t2;
    e.colour1 = 0x31;
    e.colour2 = 0x32;
    e.font1 = 5;
    e.font2 = 6;
    return e;
  }
  void play(const CareerEvent& e, int text_at = -1) {
    f.events = {e};
    ev.script("TX", 2, text_at);
    ev.file(0, f);
    run();
  }
  static int count(const std::vector<uint8_t>& page, kit::EvBox r, uint8_t colour) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += page[static_cast<size_t>(y * 320 + x)] == colour;
    return n;
  }
  static std::vector<uint8_t> front() { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); }
};

TEST_F(EventsPlay, BoxTextsAreFlowedAfterTheAnimationAndWaitedOn) {
  rig.script({});
  const uint32_t t0 = shell_ticks();
  play(texted(f.text(0), f.text(1)));
  EXPECT_GE(shell_ticks() - t0, EV_TEXT_WAIT_TICKS);  // no key: the whole wait
  const std::vector<uint8_t> page = front();
  EXPECT_GT(count(page, BOX1, 0x31), 0);
  EXPECT_GT(count(page, BOX2, 0x32), 0);
  EXPECT_EQ(count(page, BOX1, 0x32) + count(page, BOX2, 0x31), 0);
  EXPECT_EQ(ds_rd8(LM_EV_MUSIC_STOPPED), 1);
  EXPECT_EQ(ev.played, (std::vector<std::pair<std::string, int>>{{"TX", 0}, {"TX", 1}}));
}

TEST_F(EventsPlay, WithoutATextOrWithOffsetsOutsideTheBlockNothingIsDrawnOrWaitedFor) {
  for (const auto& [t1, t2] : {std::pair<int16_t, int16_t>{-1, -1}, {16, -1}, {-1, 500}, {-2, 0x7FFF}}) {
    pilot(0, 0);
    rig.script({});
    const uint32_t t0 = shell_ticks();
    play(texted(t1, t2));
    EXPECT_LT(shell_ticks() - t0, 100u) << t1 << " " << t2;
    const std::vector<uint8_t> page = front();
    EXPECT_EQ(count(page, BOX1, 0x31) + count(page, BOX2, 0x32), 0) << t1 << " " << t2;
  }
}

TEST_F(EventsPlay, BoxesOutsideTheScreenAreCutToIt) {
  // Framed boxes reaching past every edge, with texts: drawn within the
  // screen, the copies cut to it: video memory past the two pages the
  // event draws on is untouched by rows past the screen's end.
  CareerEvent e = texted(f.text(0), f.text(1));
  e.framed = 1;
  e.box1 = {-40, 150, 500, 300};
  e.box2 = {300, -20, 32767, 32767};
  rig.script({kit::key_down(kit::SC_ENTER)});
  std::vector<std::vector<uint8_t>> video;
  for (uint16_t seg = 0xA000; seg < 0xB000; seg += 0x0400) video.push_back(kit::page_pixels(seg));
  play(e);
  for (uint16_t seg = 0xA000, k = 0; seg < 0xB000; seg += 0x0400, ++k)
    if (seg != drv_rd16(DRV_PAGE_BACK) && seg != drv_rd16(DRV_PAGE_FRONT)) {
      EXPECT_EQ(kit::page_pixels(seg), video[k]) << std::hex << seg;
    }
  const std::vector<uint8_t> page = front();
  EXPECT_GT(count(page, {0, 150, 320, 50}, 0x31), 0);
  EXPECT_GT(count(page, {300, 0, 20, 200}, 0x32), 0);
}

TEST_F(EventsPlay, TheIdsTopBitsChooseTheModuleWhoseTextsAreShown) {
  // Module 0's file holds both events; the second one's id names module 2,
  // whose larger block replaces the cached one. Box 1 shows "AB" (12
  // pixels wide) from module 0 and "ABCDEFGH" (48) from module 2.
  CareerEvent own = texted(0, -1), other = texted(0, -1);
  own.script = "OWN";
  other.script = "OTHER";
  other.id = 0x80 | 2;
  other.first_day = FIRST + 1;
  for (const char* n : {"OWN", "OTHER"}) ev.script(n);
  CareerEventFile m0;
  m0.events = {own, other};
  m0.texts = {"AB"};
  ev.file(0, m0);
  CareerEventFile m2;
  m2.texts = {"ABCDEFGH"};
  ev.file(2, m2);
  std::vector<int> widths;
  kit::probe_action(20, [&] {
    const std::vector<uint8_t> page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    int right = 0;
    for (int y = BOX1.y; y < BOX1.y + BOX1.h; ++y)
      for (int x = BOX1.x; x < BOX1.x + BOX1.w; ++x)
        if (page[static_cast<size_t>(y * 320 + x)] == 0x31) right = std::max(right, x - BOX1.x - EV_INSET_X + 1);
    widths.push_back(right);
  });
  // The wait of each event ends on a key; the probe looks at the screen
  // then.
  rig.script({});
  rig.before_sample = [&](size_t) {
    if (ds_rd16(layout_var(G_timer_countdown)) > EV_TEXT_WAIT_TICKS - 5 && widths.size() < ev.scripts_played().size()) {
      codeptr_call(kit::probe_far(20));
      ds_wr16(layout_var(G_timer_countdown), 0);
    }
  };
  run();
  rig.before_sample = nullptr;
  kit::probe_action(20, nullptr);
  EXPECT_EQ(ev.scripts_played(), (Names{"OWN", "OTHER"}));
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_GT(widths[0], 6);
  EXPECT_LE(widths[0], 12);
  EXPECT_GT(widths[1], 42);
  EXPECT_LE(widths[1], 48);
}

TEST_F(EventsPlay, ATextWithoutItsNulEndsAtTheBlocksEnd) {
  // "TAIL" (4 letters of 6 pixels) in box 2: its pixels end by x + 24.
  rig.script({kit::key_down(kit::SC_ENTER)});
  play(texted(-1, f.text(2)));
  const std::vector<uint8_t> page = front();
  EXPECT_GT(count(page, {BOX2.x, BOX2.y, 24, BOX2.h}, 0x32), 0);
  EXPECT_EQ(count(page, {static_cast<int16_t>(BOX2.x + 24), BOX2.y, static_cast<int16_t>(BOX2.w - 24), BOX2.h}, 0x32),
            0);
}

TEST_F(EventsPlay, TheHookDrawsTheTextsDuringTheAnimation) {
  // The hook's boxes go to the back page; after it the texts are not
  // drawn again, but waited on.
  int drawn = -1;
  kit::probe_action(20, [&] { drawn = count(kit::page_pixels(drv_rd16(DRV_PAGE_BACK)), BOX1, 0x31); });
  kit::ShellTtm::hook(0, kit::probe_far(20));
  f.events = {texted(f.text(0), -1)};
  kit::TtmScript s;
  s.context(1).hook(1).hook(0).end_frame();
  ev.ttm().put("TTM/TX.TTM", kit::ttm_file(s));
  ev.file(0, f);
  rig.script({});
  const uint32_t t0 = shell_ticks();
  run();
  kit::probe_action(20, nullptr);
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(ds_rd8(LM_EV_DRAWN), 0);  // cleared after the animation
  EXPECT_GE(shell_ticks() - t0, EV_TEXT_WAIT_TICKS);
}

TEST_F(EventsPlay, TheHookLeavesTheAnimationOnItsBackgroundPageWithBox1Queued) {
  const CareerEvent e = texted(-1, -1);
  const kit::Bytes b = kit::career_event_bytes(e);
  ds_wr32(LM_EV_PLAYING, rig.far_plant(b));
  ds_wr8(LM_EV_DRAWN, 0);
  const int16_t bg = static_cast<int16_t>(drv_rd16(DRV_PAGE_BG)), front = static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT));
  event_ttm_text_hook();
  EXPECT_EQ(drv_rd16(DRV_PAGE_READ), static_cast<uint16_t>(bg));
  EXPECT_EQ(drv_rd16(DRV_PAGE_WRITE), static_cast<uint16_t>(bg));
  EXPECT_EQ(upd_query(BOX1.x, BOX1.y, BOX1.w, static_cast<int16_t>(BOX1.h + 1), front, 0), 1);
  EXPECT_EQ(ds_rd8(LM_EV_DRAWN), 1);
}

TEST_F(EventsPlay, TheScriptNameIsBoundedAndTheArgumentIsTheFinalFrame) {
  CareerEvent e = dated("NINELONGX", 1);  // nine bytes, no NUL
  e.arg = 3;
  f.events = {e};
  ev.script("NINELONGX", 5);
  ev.file(0, f);
  rig.script({kit::key_down(kit::SC_ESC)});  // skips at frame 0
  run();
  EXPECT_EQ(ev.played, (std::vector<std::pair<std::string, int>>{{"NINELONGX", 0}, {"NINELONGX", 2}}));
}

// ---- End to end: a dated event of module 2 with both boxes ------------------------------

// A synthetic palette for the golden picture: every index its own colour.
std::vector<uint8_t> events_palette() {
  std::vector<uint8_t> b(768);
  for (int c = 0; c < 256; ++c) {
    b[static_cast<size_t>(3 * c)] = static_cast<uint8_t>((c * 11) % 64);
    b[static_cast<size_t>(3 * c + 1)] = static_cast<uint8_t>((c * 3 + 17) % 64);
    b[static_cast<size_t>(3 * c + 2)] = static_cast<uint8_t>((c * 5 + 7) % 64);
  }
  return b;
}

TEST_F(EventsPlay, AFramedEventOfModule2AgainstTheModelAndTheGoldenPicture) {
  // Module 2's file: its event names module 2's texts; the screen is
  // cleared, box 1 a tiled, framed panel with "HELLO" in font 5 and box 2
  // "WORLD" in font 6, each in its colour from the box's inset corner.
  CareerEvent e = texted(f.text(0), f.text(1));
  e.id = 0x80 | 5;
  e.framed = 1;
  f.events = {e};
  ev.script("TX");
  ev.file(2, f);
  rig.script({kit::key_down(kit::SC_ENTER)});
  run();
  EXPECT_EQ(ev.scripts_played(), Names{"TX"});
  EXPECT_EQ(seen(), std::vector<uint8_t>{0x85});
  const std::vector<uint8_t> page = front();

  kit::ShellModel m(std::vector<uint8_t>(320 * 200, 0));
  const kit::ShellRect b1{BOX1.x, BOX1.y, BOX1.w, BOX1.h};
  m.tiles(ev.look().parts, b1.x, b1.y, b1.w, b1.h);
  m.frame(b1);
  m.clip_off();
  // The frame's right and bottom lines lie just past the box: on the back
  // page, not in the copy of the box.
  m.fill(0, b1.x + b1.w, b1.y, 1, b1.h + 1);
  m.fill(0, b1.x, b1.y + b1.h, b1.w + 1, 1);
  m.text(kit::EventsKit::event_font_spec(5), "HELLO", BOX1.x + 7, BOX1.y + 4, 0x31);
  m.text(kit::EventsKit::event_font_spec(6), "WORLD", BOX2.x, BOX2.y, 0x32);
  const std::string off_model = m.diff(page);
  EXPECT_EQ(off_model, "");
  // The golden picture is written again only from a page that agrees with
  // the model (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/career_event.png";
  const std::vector<uint32_t> frame = kit::frame_through_palette(page, events_palette());
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "career_event"), "");
}

// ---- Fonts and cleanup -------------------------------------------------------------------

TEST_F(Events, FontCodesGiveTheShellsFontsOrLoadTheEventFontsOnce) {
  for (int c = 0; c < 5; ++c) EXPECT_EQ(event_font(static_cast<int16_t>(c)), ds_rd16(LM_EV_SHELL_FONTS[c])) << c;
  EXPECT_EQ(event_font(9), ds_rd16(LM_EV_SHELL_FONTS[0]));   // codes above 8 wrap
  EXPECT_EQ(event_font(13), ds_rd16(LM_EV_SHELL_FONTS[4]));
  EXPECT_EQ(event_font(14), 0);                               // code 5's table word
  std::vector<uint16_t> slots;
  for (int16_t c = 5; c <= 8; ++c) {
    const uint16_t s = event_font(c);
    EXPECT_NE(s, 0);
    EXPECT_EQ(event_font(c), s);  // cached
    EXPECT_EQ(gfx_font_height(static_cast<int16_t>(s)), c);
    slots.push_back(s);
  }
  // A run frees codes 7 and 8 and keeps 5 and 6.
  run();
  EXPECT_EQ(event_font(5), slots[0]);
  EXPECT_EQ(event_font(6), slots[1]);
  EXPECT_EQ(gfx_font_height(static_cast<int16_t>(slots[2])), 0);
  EXPECT_EQ(gfx_font_height(static_cast<int16_t>(slots[3])), 0);
}

TEST_F(Events, DialogsInitFillsTheFontTable) {
  EXPECT_EQ(shell_once_inits_get().events_init_fonts, &events_init_fonts);
}

}  // namespace

}  // namespace test_shell_events
