// The view update (commands, looking around, presets, set-up), the
// weapon camera, the lost-target fallback and the next-object choice, on
// a small synthetic world.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "flight/flight_camera.h"
#include "flight/flight_loop.h"
#include "flight/time_base.h"
#include "flight/sim_runtime.h"
#include "flight/vcr_views.h"
#include "flight/views.h"
#include "kit/kit_flight_loop.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "kit/kit_views.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/orient.h"
#include "world/render_view.h"

namespace test_flight_views {

namespace {

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int32_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t at(uint16_t base, uint32_t n) { return static_cast<uint16_t>(base + n); }

class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = w_.add({});
    ship_ = w_.add({.kind = KIND_SHIP, .type = 3, .pilot = 0, .shape = 2, .pos = {20000, 0, 0}});
    w_.lists();
    views_init();
  }
  uint16_t update(int16_t cmd, int16_t mode = 0, int16_t x = 0, int16_t y = 0) {
    w_.set_rec(cmd, mode, x, y);
    return view_update(w_.view_rec());
  }
  int16_t view() const { return rd(KV_CUR_VIEW); }
  uint16_t target() const { return ds_rd16(KV_VIEW_TARGET); }

  kit::SynthFlight f_;
  kit::SeamRecorder rec_;
  kit::ViewWorld w_{f_};
  uint16_t player_ = 0, ship_ = 0;
};

TEST_F(Views, CommandsPickViews) {
  struct Case {
    int16_t from_cmd, cmd, view, outside;
  };
  std::vector<Case> cases;
  // From the front cockpit view (inside).
  cases.push_back({0, 0, 0, 0});
  for (int16_t c = 1; c <= 10; ++c) cases.push_back({0, c, 0, 0});
  for (int16_t c = 11; c <= 20; ++c) cases.push_back({0, c, static_cast<int16_t>(c + 1), 1});
  const int16_t inside_row[7] = {1, 2, 3, 4, 5, 0, 6};
  for (int16_t c = 21; c <= 27; ++c) cases.push_back({0, c, inside_row[c - 21], 0});
  for (int16_t c = 28; c <= 31; ++c) cases.push_back({0, c, static_cast<int16_t>(c - 28), 0});
  for (int16_t c = 32; c <= 35; ++c) cases.push_back({0, c, static_cast<int16_t>(c - 26), 1});
  cases.push_back({0, 36, 25, 1});
  cases.push_back({0, 37, 0, 0});
  cases.push_back({0, 38, 7, 1});
  for (int16_t c = 39; c <= 42; ++c) cases.push_back({0, c, 0, 0});  // inside, no weapon: nothing
  for (int16_t c = 43; c <= 63; ++c) cases.push_back({0, c, 0, 0});
  // From view 8 (outside).
  const int16_t outside_row[7] = {8, 9, 10, 11, 23, 24, 7};
  for (int16_t c = 21; c <= 27; ++c) cases.push_back({34, c, outside_row[c - 21], 1});
  cases.push_back({34, 37, 0, 0});
  cases.push_back({34, 40, 24, 1});
  cases.push_back({34, 41, 22, 1});  // view 8 stored the orbit around the player
  cases.push_back({34, 42, 8, 1});   // no weapon noted
  for (int16_t c = 43; c <= 63; ++c) cases.push_back({34, c, 8, 1});
  for (const Case& c : cases) {
    views_init();
    if (c.from_cmd != 0) update(c.from_cmd);
    update(c.cmd);
    update(0);
    EXPECT_EQ(view(), c.view) << c.from_cmd << " then " << c.cmd;
    EXPECT_EQ(rd(VW_OUTSIDE), c.outside) << c.from_cmd << " then " << c.cmd;
    EXPECT_EQ(rd(VW_INSIDE), c.view <= 5 ? 1 : 0) << c.from_cmd << " then " << c.cmd;
    EXPECT_EQ(rd(VW_KIND), c.view == 0 ? 0 : c.view == 1 ? 2 : c.view <= 5 ? 1 : 3) << c.cmd;
  }
}

TEST_F(Views, SetUpReportsANewViewAndCameraMotion) {
  EXPECT_EQ(update(0), 0);                 // nothing asked
  EXPECT_EQ(update(34) & VIEW_NEW, VIEW_NEW);
  EXPECT_EQ(target(), player_);            // an outside view from the cockpit watches the player
  EXPECT_EQ(ds_rd16(at(w_.main_view, VIEW_EYE)), VW_CAM);
  EXPECT_EQ(view_outside_target(), player_);
  EXPECT_EQ(flight_calls().view_outside_target(), player_);
  EXPECT_EQ(update(0), 0);  // snapped: the camera stays put
  // Each view's camera routine, a registered far code pointer.
  struct FnCase {
    int16_t cmd;
    uint32_t fn;
  };
  for (const FnCase& c : {FnCase{38, VW_FN_ORBIT_REL}, FnCase{34, VW_FN_ORBIT_ABS}, FnCase{11, VW_FN_ORBIT_ABS},
                          FnCase{36, VW_FN_ORBIT_ABS}, FnCase{25, VW_FN_TRAIL}, FnCase{40, VW_FN_FREECAM}}) {
    update(c.cmd);
    EXPECT_EQ(ds_rd32(VW_CAM_FN), codeptr_far(c.fn)) << c.cmd;
    EXPECT_TRUE(codeptr_known(ds_rd32(VW_CAM_FN))) << c.cmd;
  }
  update(30);  // a cockpit view rides the cockpit's eye again
  EXPECT_EQ(ds_rd32(VW_CAM_FN), codeptr_far(VW_FN_ATTACH));
  EXPECT_EQ(ds_rd16(at(w_.main_view, VIEW_EYE)), KV_CAMERA_REC);
  update(34);
  update(37);
  EXPECT_EQ(ds_rd16(at(w_.main_view, VIEW_EYE)), KV_CAMERA_REC);  // attached as before
  EXPECT_EQ(view_outside_target(), 0);
  // Views 24 and 25 are set up at every update; the free camera moves by
  // its base vector each frame.
  update(34);
  EXPECT_EQ(update(40), VIEW_NEW | VIEW_MOVED);
  const int32_t x = static_cast<int32_t>(ds_rd32(VW_CAM_POS));
  EXPECT_EQ(update(0), VIEW_NEW | VIEW_MOVED);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(VW_CAM_POS)), x + 3);
}

TEST_F(Views, LookPressAndReleaseTogglesInsideAndOutside) {
  update(0);  // the first update after the start toggles nothing
  EXPECT_EQ(view(), 0);
  update(0, 2);
  EXPECT_EQ(view(), 0);
  update(0, 0);
  EXPECT_EQ(view(), 7);
  EXPECT_EQ(rd(VW_OUTSIDE), 1);
  update(0, 2);
  update(0, 0);
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(rd(VW_OUTSIDE), 0);
  // Looking in the cockpit picks the view of the look table; a release
  // after moving keeps it.
  struct Case {
    int16_t x, y, view;
  };
  const Case cases[] = {{6, 0, 5}, {-5, -5, 2}, {0, 5, 1}, {4, -4, 0}, {5, 5, 3}};
  for (const Case& c : cases) {
    update(28);
    update(0, 2, c.x, c.y);
    update(0, 0);
    EXPECT_EQ(view(), c.view) << c.x << "," << c.y;
  }
  update(28);
  update(0, 3, 6, 0);  // button 0 held: no cockpit look
  EXPECT_EQ(view(), 0);
}

TEST_F(Views, FreePanFollowsTheLookAtOnce) {
  update(34);  // view 8
  const int16_t dist = rd(VW_ORBIT_DIST);
  update(0, 2, 2, 0);
  EXPECT_EQ(rd(VW_PAN), 1);
  update(0, 2, 2, 0);
  // 256 per unit, heading turned against x.
  const int16_t heading = rd(VW_ORBIT_HEADING);
  update(0, 2, 2, 0);
  EXPECT_EQ(rd(VW_ORBIT_HEADING), static_cast<int16_t>(heading - 512));
  EXPECT_EQ(rd(VW_CAM_HEADING), static_cast<int16_t>(heading - 512));  // player heading 0
  update(0, 3, 0, 7);  // button 0: the distance, 32 per unit
  EXPECT_EQ(rd(VW_ORBIT_DIST), dist + 224);
  for (int i = 0; i < 60; ++i) update(0, 3, 0, 7);
  EXPECT_EQ(rd(VW_ORBIT_DIST), 10000);  // at most 10000
  for (int i = 0; i < 60; ++i) update(0, 3, 0, -8);
  EXPECT_EQ(rd(VW_ORBIT_DIST), 400);  // at least the orbit minimum
  update(0, 0);  // released: the pan ends, the view is set up again
  EXPECT_EQ(rd(VW_PAN), 0);
  EXPECT_EQ(view(), 8);
}

TEST_F(Views, PresetsAreStoredOutsideOnlyAndRaisedTo400) {
  const uint16_t p3 = at(VW_PRESETS_BY_VIEW, 6u * 14);
  wr(p3, -500);
  wr(at(p3, 2), 100);
  wr(at(p3, 4), 50);
  update(3);  // in the cockpit: the message, nothing stored
  EXPECT_EQ(rd(at(p3, 4)), 50);
  ASSERT_EQ(rec_.of("msg_show").size(), 1u);
  update(13);  // preset 3 is view 14
  EXPECT_EQ(view(), 14);
  EXPECT_EQ(rd(VW_ORBIT_PITCH), -500);
  EXPECT_EQ(rd(VW_ORBIT_HEADING), 100);
  EXPECT_EQ(rd(VW_ORBIT_DIST), 400);  // a small object: never below 400
  EXPECT_EQ(rd(at(p3, 4)), 400);      // written back
  wr(VW_ORBIT_DIST, 777);
  wr(VW_ORBIT_PITCH, -1234);
  update(5);
  const uint16_t p5 = at(VW_PRESETS_BY_VIEW, 6u * 16);
  EXPECT_EQ(rd(p5), -1234);
  EXPECT_EQ(rd(at(p5, 4)), 777);
  EXPECT_EQ(rec_.of("msg_show").size(), 2u);
}

TEST_F(Views, ForcedCommandsUnderTheOverride) {
  view_override_set(1);
  view_force_cmd(38);
  update(11);
  EXPECT_EQ(view(), 7);
  EXPECT_EQ(rd(VW_FORCED_CMD), -1);  // consumed
  update(11);                        // the record is ignored while the override is on
  EXPECT_EQ(view(), 7);
  view_force_cmd(37);
  view_override_set(0);
  EXPECT_EQ(rd(VW_FORCED_CMD), -1);
  update(11);
  EXPECT_EQ(view(), 12);
}

TEST_F(Views, CockpitDirectionsByView) {
  const kit::ViewTables t;
  for (int16_t v = 0; v <= 5; ++v) {
    update(v <= 3 ? static_cast<int16_t>(28 + v) : static_cast<int16_t>(21 + v - 1));
    ASSERT_EQ(view(), v);
    EXPECT_EQ(rd(at(w_.main_view, VIEW_DIR + 2)), 0);
    EXPECT_EQ(rd(at(w_.main_view, VIEW_DIR)), v == 0 ? 0 : t.head[v - 1][0]) << v;
    EXPECT_EQ(rd(at(w_.main_view, VIEW_DIR + 4)), v == 0 ? 0 : t.head[v - 1][1]) << v;
  }
  update(34);
  EXPECT_EQ(rd(at(w_.main_view, VIEW_DIR)), 0);
  EXPECT_EQ(rd(at(w_.main_view, VIEW_DIR + 4)), 0);
}

TEST_F(Views, InputPending) {
  struct Case {
    const char* what;
    int16_t held, moved, view, cmd, mode, x;
    uint8_t hit, down;
    int16_t pending;
  };
  const Case cases[] = {
      {"idle", 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {"command", 0, 1, 0, 5, 0, 0, 0, 0, 1},
      {"look starts", 0, 1, 0, 0, 2, 0, 0, 0, 1},
      {"held still", 1, 0, 0, 0, 2, 0, 0, 0, 0},
      {"held moving", 1, 1, 0, 0, 2, 3, 0, 0, 1},
      {"held moving in 23", 1, 1, 23, 0, 2, 3, 0, 0, 0},
      {"held moving in 24", 1, 1, 24, 0, 2, 3, 0, 0, 1},
      {"release", 1, 1, 0, 0, 0, 0, 0, 0, 1},
      {"not moved", 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {"weapon hit", 0, 1, 0, 0, 0, 0, 1, 0, 1},
      {"player down", 0, 1, 0, 0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    wr(VW_LOOK_HELD, c.held);
    wr(VW_LOOK_MOVED, c.moved);
    wr(KV_CUR_VIEW, c.view);
    ds_wr8(VW_HIT_REQUEST, c.hit);
    ds_wr8(VW_DOWN_REQUEST, c.down);
    ds_wr32(VW_LAST_FRAME, 0);  // the recording frame is 0
    w_.set_rec(c.cmd, c.mode, c.x, 0);
    EXPECT_EQ(view_input_pending(w_.view_rec()), c.pending) << c.what;
    EXPECT_EQ(rd(at(w_.view_rec(), 0)), c.down != 0 ? 36 : c.cmd) << c.what;
  }
  ds_wr8(VW_DOWN_REQUEST, 0);
  ds_wr8(VW_HIT_REQUEST, 0);
  w_.set_rec(0);
  // A new recording frame matters outside views 0 and 24.
  wr(VW_LOOK_HELD, 0);
  wr(VW_LOOK_MOVED, 1);
  ds_wr32(VW_LAST_FRAME, 0xFFFFFFFFu);
  for (const int v : {0, 8, 24}) {
    wr(KV_CUR_VIEW, v);
    EXPECT_EQ(view_input_pending(w_.view_rec()), v == 8 ? 1 : 0) << v;
  }
  view_force_cmd(3);
  wr(KV_CUR_VIEW, 0);
  EXPECT_EQ(view_input_pending(w_.view_rec()), 1);
}

class WeaponCamera : public Views {
 protected:
  void SetUp() override {
    Views::SetUp();
    item_ = w_.item(111, 222, 3333, 1000);
    ds_wr32(KV_SIM_TIME, 1000);
    wcam_note_weapon(item_);
  }
  bool watched(far_ptr item) const { return (far_rd16(far_add(item, WITEM_FLAGS)) & WITEM_WATCHED) != 0; }
  far_ptr item_ = 0;
};

TEST_F(WeaponCamera, GivesUpAWeaponReleasedMoreThan3200Ago) {
  EXPECT_EQ(ds_rd32(KV_WCAM_RELEASE_TIME), 1000u);
  ds_wr32(KV_SIM_TIME, 4201);
  update(34);
  update(42);
  EXPECT_EQ(view(), 8);
  EXPECT_EQ(wcam_is_active(), 0);
  EXPECT_FALSE(watched(item_));
  ds_wr32(KV_SIM_TIME, 4200);
  update(42);
  EXPECT_EQ(view(), 7);
  EXPECT_EQ(wcam_is_active(), 1);
}

TEST_F(WeaponCamera, RidesTheWeaponAndReturns) {
  update(34);  // view 8 around the player
  ds_wr32(at(VW_WCOPY, OBJ_BITS_LAST), 0xFF);
  ds_wr32(at(VW_WCOPY, OBJ_BITS_NOW), 0x0F);
  update(42);
  EXPECT_EQ(view(), 7);
  EXPECT_EQ(target(), VW_WCOPY);
  EXPECT_TRUE(watched(item_));
  EXPECT_EQ(ds_rd32(KV_WCAM_FOLLOWED), item_);
  EXPECT_EQ(ds_rd32(at(VW_WCOPY, OBJ_X)), 111u);
  EXPECT_EQ(ds_rd32(at(VW_WCOPY, OBJ_ALT)), 3333u);
  EXPECT_EQ(ds_rd16(at(VW_WCOPY, OBJ_VIEW)), VW_WCOPY_ORBIT);
  EXPECT_EQ(ds_rd32(at(VW_WCOPY, OBJ_BITS_LAST)), 0x0Fu);
  EXPECT_EQ(ds_rd32(at(VW_WCOPY, OBJ_BITS_NOW)), 0u);
  EXPECT_EQ(rd(VW_WCAM_RET_VIEW), -1);
  EXPECT_EQ(ds_rd16(VW_WCAM_RET_TARGET), player_);
  EXPECT_GT(rd(at(w_.orbit_rec(player_), VIEW_DISTANCE)), 0);  // the orbit was stored first
  // The same weapon is not taken twice.
  EXPECT_EQ(wcam_object(), 0);
  update(42);  // ends: view 22 around the remembered target
  EXPECT_EQ(wcam_is_active(), 0);
  EXPECT_FALSE(watched(item_));
  EXPECT_EQ(ds_rd32(KV_WCAM_FOLLOWED), 0u);
  EXPECT_EQ(view(), 22);
  EXPECT_EQ(target(), player_);
}

TEST_F(WeaponCamera, HitShowsTheEventViewAndTheLostWeaponReturns) {
  update(23);  // view 3, inside: remembered
  update(42);
  ASSERT_EQ(wcam_is_active(), 1);
  EXPECT_EQ(rd(VW_WCAM_RET_VIEW), 3);
  ds_wr8(VW_HIT_REQUEST, 1);
  update(0);
  EXPECT_EQ(view(), 25);
  EXPECT_EQ(target(), VW_WCOPY);
  EXPECT_EQ(ds_rd32(at(VW_WCOPY, OBJ_ALT)), 100u);
  EXPECT_EQ(ds_rd8(VW_HIT_REQUEST), 0);
  EXPECT_EQ(wcam_is_active(), 1);
  ds_wr32(at(VW_WCOPY, OBJ_BITS_LAST), 4);  // the weapon has left the world
  update(0);
  EXPECT_EQ(wcam_is_active(), 0);
  EXPECT_FALSE(watched(item_));
  EXPECT_EQ(view(), 3);
}

TEST_F(WeaponCamera, AnotherViewEndsItWithoutGivingTheWeaponBack) {
  update(42);
  ASSERT_EQ(wcam_is_active(), 1);
  update(37);
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(wcam_is_active(), 0);
  EXPECT_TRUE(watched(item_));
}

TEST_F(Views, AnOutsideTargetThatLeavesTheWorldFallsBackToThePlayer) {
  update(34);
  update(39);  // the player first (pilot byte 2Ch), then the ship
  EXPECT_EQ(target(), player_);
  EXPECT_EQ(view(), 22);
  update(39);
  EXPECT_EQ(target(), ship_);
  EXPECT_EQ(view(), 7);  // the ship's orbit record holds no distance yet
  update(25);  // the trail camera keeps its target
  EXPECT_EQ(view(), 23);
  ds_wr32(at(ship_, OBJ_BITS_LAST), 4);
  update(0);
  EXPECT_EQ(target(), ship_);
  update(41);  // view 22 around the ship (view 7 stored its orbit) ...
  EXPECT_EQ(view(), 22);
  EXPECT_EQ(target(), ship_);
  update(0);  // ... which has left the world
  EXPECT_EQ(target(), player_);
  EXPECT_EQ(view(), 22);
}

TEST_F(Views, OrbitCamerasPlaceTheCameraBehindTheObject) {
  wr(at(player_, OBJ_PITCH), 2000);
  wr(at(player_, OBJ_HEADING), 1000);
  update(38);  // view 7: follows pitch and heading; preset pitch -1000, heading 8000
  update(0);
  EXPECT_EQ(rd(VW_ORBIT_DIST), 400);  // the preset's 900 replaced by the object's minimum
  EXPECT_EQ(rd(at(VW_ORBIT_PRESETS, OPRE_BYTES * 7u + OPRE_DIST)), 400);
  EXPECT_EQ(rd(VW_CAM_PITCH), 1000);
  EXPECT_EQ(rd(VW_CAM_HEADING), 9000);
  EXPECT_EQ(rd(VW_CAM_ROLL), 0);
  // Expected: the object's position moved back by the distance.
  const uint16_t want = f_.plant(std::vector<uint8_t>(12, 0));
  for (uint16_t k = 0; k < 12; ++k) ds_wr8(at(want, k), ds_rd8(at(player_, OBJ_POS + k)));
  dir_scaled(want, VW_CAM_ANGLES, -400);
  for (uint16_t k = 0; k < 12; k += 4) EXPECT_EQ(ds_rd32(at(VW_CAM_POS, k)), ds_rd32(at(want, k))) << k;
  // The orbit was stored in the object's record.
  EXPECT_EQ(rd(at(w_.orbit_rec(player_), VIEW_DISTANCE)), 400);
  EXPECT_EQ(rd(at(w_.orbit_rec(player_), VIEW_HEADING)), 8000);
  // View 8 keeps the preset's fixed pitch.
  update(34);
  EXPECT_EQ(rd(VW_CAM_PITCH), -1000);
  EXPECT_EQ(rd(VW_CAM_HEADING), 9000);
}

TEST_F(Views, EventViewUsesItsFirstRecordOnceAndGlides) {
  update(36);
  const kit::ViewTables t;
  EXPECT_EQ(view(), 25);
  EXPECT_EQ(rd(VW_ORBIT_DIST), t.event_first.dist);
  EXPECT_EQ(rd(VW_FIRST_EVENT), 0);
  // Not snapped: the servos still move toward their targets.
  EXPECT_NE(rd(at(VW_SERVO_PITCH, SERVO_VALUE)), rd(at(VW_SERVO_PITCH, SERVO_TARGET)));
  update(0);
  EXPECT_EQ(rd(VW_ORBIT_DIST), t.event_after.dist);
  EXPECT_EQ(rd(at(VW_SERVO_DIST, SERVO_SPEED)), t.event_after.speed[3]);
}

TEST(ViewsFile, PresetsFromAndToAnOpenFile) {
  kit::SynthFlight f;
  std::vector<char> bytes(60);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 3 + 1);
  std::ofstream(f.dir().path() / "VIEWS.DAT", std::ios::binary).write(bytes.data(), 60);
  uint16_t h = my_fopen(f.str("VIEWS.DAT"), f.str("rb"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(views_save(h), 6);  // reads, as named
  my_fclose(h);
  for (uint16_t i = 0; i < 60; ++i) EXPECT_EQ(ds_rd8(at(KV_VIEW_PRESETS, i)), static_cast<uint8_t>(bytes[i])) << i;
  ds_wr8(KV_VIEW_PRESETS, 0x5A);
  bytes[0] = 0x5A;
  h = my_fopen(f.str("OUT.DAT"), f.str("wb"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(views_load(h), 6);  // writes
  my_fclose(h);
  std::ifstream in(f.dir().path() / "OUT.DAT", std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), bytes);
}

// End to end: the flight loop runs frame after frame on the synthetic
// world, its view input planting a script of view records; the views and
// the full redraws they ask for follow the script.
TEST(ViewsInTheLoop, ViewRecordsDriveTheViewsFrameByFrame) {
  kit::SynthFlight f;
  kit::ViewWorld w(f);
  const uint16_t player = w.add({});
  w.add({.kind = KIND_SHIP, .type = 3, .pilot = 0, .shape = 2, .pos = {20000, 0, 0}});
  w.lists();
  kit::LoopRig rig(f);
  ds_wr16(KV_PLAYER_PLANE, player);
  rig.rec().pass("view_input_pending");
  rig.rec().pass("view_update");
  views_init();
  struct In {
    int16_t cmd, mode, x;
  };
  // Frames: nothing, view 8, nothing, look pressed and released (back to
  // the cockpit), nothing, view 7, next object (the player, then the
  // ship), the free camera.
  const std::vector<In> script = {{0, 0, 0}, {34, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 0},
                                  {38, 0, 0}, {39, 0, 0}, {39, 0, 0}, {40, 0, 0}, {0, 0, 0}};
  int frame = 0;
  rig.on_poll = [&](int n, uint16_t) {
    frame = n;
    if (n == static_cast<int>(script.size()) + 1) ds_wr8(KV_END_STATE, 1);
  };
  rig.rec().on("view_input", [&] {
    const auto rec = static_cast<uint16_t>(rig.rec().last_args().at(0));
    const In& in = script.at(static_cast<size_t>(frame - 1));
    wr(at(rec, 0), in.cmd);
    wr(at(rec, 2), in.mode);
    wr(at(rec, 4), in.x);
    wr(at(rec, 6), 0);
  });
  std::vector<std::pair<int, int>> seen;  // view and redraw pages at each frame's drawing
  std::vector<uint16_t> targets;
  rig.rec().on("kv_draw_frame", [&] {
    seen.emplace_back(view_get(), rd(KV_REDRAW_COUNT));
    targets.push_back(ds_rd16(KV_VIEW_TARGET));
  });
  rig.run();
  ASSERT_EQ(seen.size(), script.size());
  const std::vector<std::pair<int, int>> want = {{8, 2}, {8, 1}, {8, 0}, {0, 2}, {0, 1}, {7, 2},
                                                 {22, 2}, {7, 2}, {24, 2}, {24, 2}};
  const std::vector<std::pair<int, int>> after_first(seen.begin() + 1, seen.end());
  EXPECT_EQ(after_first, want);
  EXPECT_EQ(targets.at(7), player);
  EXPECT_EQ(targets.at(8), w.objects[1]);
}

TEST(ViewsNext, NextObjectAndItsFallbacks) {
  kit::SynthFlight f;
  kit::ViewWorld w(f);
  const uint16_t player = w.add({});
  w.add({.kind = KIND_SHIP, .type = 2, .pilot = 0, .held = true});
  w.add({.pilot = 5});
  w.add({.kind = KIND_SHIP, .type = 4, .pilot = 0, .out = true});
  const uint16_t ship = w.add({.kind = KIND_SHIP, .type = 4, .pilot = 0});
  w.lists();
  EXPECT_EQ(next_view_object(), player);
  EXPECT_EQ(next_view_object(), ship);
  EXPECT_EQ(rd(KV_OBJ_3B01), 4);
  EXPECT_EQ(next_view_object(), player);  // wraps
  // No candidate: the first object after the position, or the player
  // when that one's flight is held.
  ds_wr8(at(player, OBJ_FLAGS26), OBJ26_OUT);
  ds_wr8(at(ship, OBJ_TYPE), 0);
  wr(KV_OBJ_3B01, 1);
  EXPECT_EQ(next_view_object(), w.objects[2]);
  EXPECT_EQ(rd(KV_OBJ_3B01), 2);
  wr(KV_OBJ_3B01, 0);
  EXPECT_EQ(next_view_object(), player);  // object 1 is held
  EXPECT_EQ(rd(KV_OBJ_3B01), 0);
}

}  // namespace

}  // namespace test_flight_views
