// The ace-pilot screen on the shell rig over the mini campaign's aces: the
// data module by ace id, the service chooser's cancel, the accepted ace
// with its portrait (the face table's frame of it) and its module made
// active, the service change (the list rebuilt, entry 2 focused, the old
// service's portraits freed), Esc, a service without aces (no face, FFh),
// everything freed at the end, and the four stops.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_chooser.h"
#include "kit/kit_dogace.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/dogace.h"

namespace test_shell_dogace {

namespace {

using Samples = std::vector<kit::ShellSample>;
using K = kit::ChooserKit;
using D = kit::DogAceKit;

Samples operator+(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

size_t used_blocks() {
  size_t n = 0;
  for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
  return n;
}

// The ace screen as a pump inside its loop saw it.
struct Seen {
  std::vector<uint16_t> faces;  // portrait handles per face record
  int16_t focus = -1;
  uint8_t probe = 0;            // the pixel inside the portrait
};

// Services offered: 0 (no aces), 1 and 3, listed by code: rows 0, 1, 2.
constexpr int ROW_NO_ACES = 0, ROW_SERVICE1 = 1, ROW_SERVICE3 = 2;

// The shell with the chooser, the ace screen and the mini campaign's aces.
struct World {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooserKit chooser{rig};
  D dk{rig};
  kit::MiniCampaign mc;
  std::map<uint8_t, Seen> seen;  // by listed service
  bool heap_kept = false;

  World() {
    kit::add_aces(mc);
    mc.install(rig.lm());
    ace_open();
    K::service_list({1, 3, 0});
    // Service 1's aces 0-5 in a set of six; service 3's 20-22 in a set of
    // one frame (ace 21's frame is beyond it); service 2's ace 4.
    dk.write_faces({{1, 7, 0, 5}, {3, 8, 20, 22}, {2, 9, 4, 4}});
    dk.write_portrait(7, 6);
    dk.write_portrait(8, 1);
    dk.write_portrait(9, 1);
    rig.before_sample = [this](size_t) {
      if (ds_rd32(LM_HS_TABLE) != LM_DG_SCREEN_TABLE || ds_rd8(LM_DG_LOADED) == 0) return;
      Seen& s = seen[ds_rd8(LM_DG_SERVICE)];
      s.faces.clear();
      for (int16_t i = 0; i < static_cast<int16_t>(ds_rd16(LM_DG_RECORDS)); ++i)
        s.faces.push_back(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_DG_FACES) + 2 * i)));
      s.focus = static_cast<int16_t>(ds_rd16(LM_HS_FOCUS));
      const Pt f = probe_point();
      s.probe = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT))[static_cast<size_t>(f.second * 320 + f.first)];
    };
  }
  using Pt = std::pair<int, int>;
  static Pt probe_point() {
    const kit::ShellRect f = D::rect(D::E_FACE);
    return {f.x + 2 + 3, f.y + 2 + 3};
  }
  uint8_t run(const Samples& s) {
    rig.script(s);
    const size_t used = used_blocks();
    const uint8_t r = dogace_choose();
    heap_kept = used_blocks() == used && kit::heap_check().empty();
    return r;
  }
  static Samples pick_service(int row) { return K::after_opening(K::pick_row(row)); }
  // The ids of a service's list, as the screen builds it.
  static std::vector<int16_t> list_of(int16_t service) {
    acelist_build(service, 0, 0, 1);
    acelist_select(0);
    std::vector<int16_t> ids;
    for (int16_t r = 0; r < acelist_enabled_count(); ++r) ids.push_back(acelist_id(r));
    return ids;
  }
  // What dogace_choose leaves closed and freed.
  void expect_released() const {
    EXPECT_EQ(ds_rd8(LM_DG_LOADED), 0);
    EXPECT_EQ(ds_rd16(LM_ACETXT_HANDLE), 0);
    EXPECT_EQ(ds_rd16(LM_STRINGS_INDEX), 0);
    EXPECT_TRUE(heap_kept);
  }
};

struct DogAce : ::testing::Test, World {};

TEST(DogAceModule, AcesBelongToTheirDataModuleByIdRange) {
  const struct {
    int id, module;
  } cases[] = {{0, -1}, {13, -1}, {14, 0}, {28, 0}, {29, 1}, {43, 1}, {44, 2},  {73, 3},   {88, 4},
               {89, 5}, {103, 5}, {104, 6}, {118, 6}, {119, 7}, {127, 7}, {128, -1}, {255, -1}};
  for (const auto& c : cases) EXPECT_EQ(dg_ace_module(c.id), c.module) << c.id;
}

TEST_F(DogAce, ACancelledServiceAnswersFFAtOnce) {
  // Nothing of the screen is loaded: without a face table it still ends.
  dk.remove_faces();
  module_set_active(4);
  EXPECT_EQ(run(K::after_opening(K::click(K::E_CANCEL))), DG_NONE);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(module_active(), 4);
  expect_released();
}

TEST_F(DogAce, TheAcceptedAceIsTheSelectedRowsWithItsPortrait) {
  const std::vector<int16_t> ids = list_of(1);
  ASSERT_GE(ids.size(), 2u);
  module_set_active(4);
  const uint8_t got = run(pick_service(ROW_SERVICE1) + D::opening() + D::click(D::E_DOWN) + D::click(D::E_ACCEPT));
  EXPECT_EQ(got, ids[1]);
  // Ids below 14 belong to no module: the active one stays.
  EXPECT_EQ(module_active(), 4);
  ASSERT_EQ(seen.count(1), 1u);
  const Seen& s = seen[1];
  ASSERT_EQ(s.faces.size(), 3u);
  EXPECT_NE(s.faces[0], 0);  // service 1's set
  EXPECT_EQ(s.faces[1], 0);
  EXPECT_EQ(s.faces[2], 0);
  // The selected ace's frame of its set: id - first id.
  EXPECT_EQ(s.probe, D::FRAME_COLOUR + ids[1]);
  expect_released();
}

TEST_F(DogAce, AServiceChangeRebuildsTheListFocusesTheButtonAndSwapsThePortraits) {
  module_set_active(4);
  const Samples s = pick_service(ROW_SERVICE1) + D::opening() + D::click_service() + pick_service(ROW_SERVICE3) +
                    D::opening() + D::click(D::E_ACCEPT);
  EXPECT_EQ(run(s), 21);
  // Ace 21 belongs to module 0.
  EXPECT_EQ(module_active(), 0);
  ASSERT_EQ(seen.count(1), 1u);
  ASSERT_EQ(seen.count(3), 1u);
  EXPECT_NE(seen[1].faces[0], 0);
  EXPECT_EQ(seen[3].faces[0], 0);  // the old service's set freed
  EXPECT_NE(seen[3].faces[1], 0);
  EXPECT_EQ(seen[3].focus, DG_E_SERVICE);
  // Ace 21 is frame 1 of a one-frame set: no portrait is drawn.
  EXPECT_NE(seen[3].probe, D::FRAME_COLOUR);
  EXPECT_NE(seen[3].probe, D::FRAME_COLOUR + 1);
  expect_released();
}

TEST_F(DogAce, ACancelledServiceChangeKeepsTheServiceAndItsPortraitsOnce) {
  // The chooser cancelled on the screen: the same service's list again,
  // its portraits kept rather than loaded a second time (which would leave
  // the first sets allocated).
  const std::vector<int16_t> ids = list_of(1);
  const Samples s = pick_service(ROW_SERVICE1) + D::opening() + D::click_service() +
                    K::after_opening(K::click(K::E_CANCEL)) + D::opening() + D::click(D::E_ACCEPT);
  std::vector<uint16_t> first_faces;
  rig.before_sample = [&](size_t) {
    if (ds_rd32(LM_HS_TABLE) != LM_DG_SCREEN_TABLE || ds_rd8(LM_DG_LOADED) == 0) return;
    const uint16_t h = ds_rd16(ds_rd16(LM_DG_FACES));
    if (first_faces.empty()) first_faces.push_back(h);
    seen[ds_rd8(LM_DG_SERVICE)].faces = {h};
    seen[ds_rd8(LM_DG_SERVICE)].focus = static_cast<int16_t>(ds_rd16(LM_HS_FOCUS));
  };
  EXPECT_EQ(run(s), ids[0]);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[1].focus, DG_E_SERVICE);
  EXPECT_EQ(seen[1].faces, first_faces);
  expect_released();
}

TEST_F(DogAce, EscAndAListWithoutAcesAnswerFF) {
  module_set_active(4);
  EXPECT_EQ(run(pick_service(ROW_SERVICE1) + D::opening() + Samples{kit::key_tap(kit::SC_ESC), kit::idle()}), DG_NONE);
  EXPECT_EQ(module_active(), 4);
  expect_released();
  // Service 0 has no aces: nothing to draw a face for, and accept answers
  // none rather than an id from before the list.
  ASSERT_TRUE(list_of(0).empty());
  seen.clear();
  EXPECT_EQ(run(pick_service(ROW_NO_ACES) + D::opening() + D::click(D::E_ACCEPT)), DG_NONE);
  EXPECT_EQ(seen.count(0), 1u);
  EXPECT_EQ(module_active(), 4);
  expect_released();
}

TEST(DogAceStops, MissingFacesAndPortraitsStop) {
  // The first row of service 1 is the ace the face is looked up for.
  const struct Case {
    const char* what;
    std::vector<kit::DogAceFace> faces;  // empty: no face table
    bool portrait7;
    long line;
  } cases[] = {
      {"no face table", {}, true, 102},
      {"portrait file missing", {{1, 7, 0, 5}}, false, 122},
      {"no record for the ace", {{1, 7, 0, 5}}, true, 298},
      {"the first record's portrait not loaded", {{2, 9, 0, 5}, {1, 7, 0, 5}}, true, 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    const std::vector<int16_t> ids = World::list_of(1);
    ASSERT_FALSE(ids.empty());
    std::vector<kit::DogAceFace> faces = c.faces;
    // A record that starts past the first row's ace covers none of it.
    if (c.line == 298) faces[0].first = static_cast<int16_t>(ids[0] + 1);
    if (faces.empty())
      w.dk.remove_faces();
    else
      w.dk.write_faces(faces);
    if (!c.portrait7) w.dk.remove_portrait(7);
    w.rig.script(World::pick_service(ROW_SERVICE1) + D::opening());
    const kit::LmStop stop = kit::lm_stop([] { dogace_choose(); });
    EXPECT_TRUE(stop.asserted);
    EXPECT_EQ(stop.line, c.line);
    EXPECT_EQ(stop.module, kit::lm_module_text(0x4D01));
    // The missing portrait's report names its file.
    if (c.line == 122) {
      EXPECT_NE(stop.note.find("FAC7"), std::string::npos) << stop.note;
    }
  }
}

}  // namespace

}  // namespace test_shell_dogace
