// The flight program's frame drawing: the fixed order of one frame's
// layers, the stop by the step count, the present pacing, the cockpit mask;
// the closing picture; the camera that follows the player and the main view
// built on it; the recorder's small services.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "flight/director.h"
#include "flight/flight_camera.h"
#include "flight/frame_draw.h"
#include "flight/sim_runtime.h"
#include "flight/vcr_frame.h"
#include "flight/vcr_session.h"
#include "gfx/pal_fx.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_frame_script.h"
#include "kit/kit_maths.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/render_view.h"

namespace test_flight_frame_draw {

namespace {

using kit::SeamRecorder;
using kit::V3;

// An arbitrary place for the camera reference. LayersInTheirOrder expects it back as the argument
// of fx_update_ref, logged in decimal as 8738.
constexpr uint16_t CAMERA_AT = 0x2222;

// World coordinates are signed, so the raw 32-bit word has to be reinterpreted before it is
// compared with values such as -1980.
int32_t rd32s(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }
// A position lies in memory as three consecutive 32-bit words, x, y and z at offsets 0, 4 and 8.
V3 lvec_at(uint16_t at) {
  return {rd32s(at), rd32s(static_cast<uint16_t>(at + 4)), rd32s(static_cast<uint16_t>(at + 8))};
}

// The recorder logs call arguments in decimal, so addresses in the expected lines have to be
// written the same way.
std::string n(uint16_t v) { return std::to_string(v); }

}  // namespace

// ---- One frame ------------------------------------------------------------------

TEST(KvDrawFrame, LayersInTheirOrderMaskedOnlyInCockpitViews) {
  // Views 0 and 3 draw the scene under the mask; 4, 7 and -1 draw it without. The other columns
  // each drop or add one layer, so the five rows also cover those choices in both directions.
  struct Case {
    int16_t view;
    uint8_t overcast, radio_menu;
    uint16_t pal_pending;
    bool masked;
  } cases[] = {
      {0, 0, 0, 0, true}, {3, 1, 1, 0, true}, {4, 0, 1, 0x3000, false}, {7, 1, 0, 0x3000, false},
      {-1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view);
    kit::SynthFlight f;
    kit::point_camera(f, CAMERA_AT);
    // Any count that is not negative lets the frame be drawn; the next test covers the negative
    // ones.
    ds_wr32(KV_STEP_COUNT, 5);
    ds_wr8(KV_RADIO_MENU_SHOWN, c.radio_menu);
    ds_wr16(KV_PAL_PENDING, c.pal_pending);
    SeamRecorder rec;
    rec.result("view_get", c.view);
    rec.result("overcast", c.overcast);
    EXPECT_EQ(kv_draw_frame(2, 1), 1);
    // The expected log is built from the case, in drawing order. For view 3, overcast 1 leaves out
    // shadows_spawn, the mask calls surround render_scene, the open radio menu adds its draw, and
    // the zero pending word keeps palfx_frame.
    std::vector<std::string> want{"quit_check", "read_back", "write_back", "fx_update_ref " + n(CAMERA_AT), "overcast"};
    if (c.overcast == 0) want.emplace_back("shadows_spawn");
    for (const char* s : {"gun_flashes", "cockpit_frame_bg 2", "msg_erase", "lso_erase", "view_get"}) want.emplace_back(s);
    if (c.masked) {
      for (const char* s : {"mask_on", "render_scene", "mask_off"}) want.emplace_back(s);
    } else {
      want.emplace_back("render_scene");
    }
    // The 2 is the first argument of kv_draw_frame, handed on to the cockpit, message and radio
    // menu layers; the second argument ends up in frame_present.
    for (const char* s : {"cockpit_frame_fg 2", "msg_draw 2", "lso_draw"}) want.emplace_back(s);
    if (c.radio_menu != 0) want.emplace_back("radio_menu_draw 2");
    // A pending palette suppresses the palette effects for this frame, whatever the view.
    if (c.pal_pending == 0) want.emplace_back("palfx_frame");
    want.emplace_back("frame_present 1");
    EXPECT_EQ(rec.log(), want);
  }
}

TEST(KvDrawFrame, NegativeStepCountDrawsNothing) {
  kit::SynthFlight f;
  // The count is judged as a signed number: these are -1 and the lowest 32-bit value, the two ends
  // of the negative range. The quit check still runs before the frame is given up.
  for (const uint32_t count : {0xFFFF'FFFFu, 0x8000'0000u}) {
    ds_wr32(KV_STEP_COUNT, count);
    SeamRecorder rec;
    EXPECT_EQ(kv_draw_frame(0, 1), 0);
    EXPECT_EQ(rec.log(), std::vector<std::string>{"quit_check"});
  }
  // frames_stop stops drawing, frame_reset lets it go on.
  ds_wr32(KV_STEP_COUNT, 9);
  frames_stop();
  {
    SeamRecorder rec;
    EXPECT_EQ(kv_draw_frame(0, 0), 0);
  }
  // The reset sets the step count to 0 (see FrameReset below), which is no longer negative, so the
  // next frame is drawn.
  frame_reset();
  {
    SeamRecorder rec;
    rec.result("view_get", 5);
    EXPECT_EQ(kv_draw_frame(0, 0), 1);
    EXPECT_EQ(rec.of("frame_present"), std::vector<std::string>{"frame_present 0"});
  }
}

TEST(KvDrawFrame, PresentsAtLeastFourTicksApart) {
  kit::DrawGame g;
  ds_wr32(KV_STEP_COUNT, 0);
  SeamRecorder rec;
  rec.result("view_get", 4);
  std::vector<uint32_t> at;
  // What the graphics present does: note the time and start the timeout.
  rec.on("frame_present", [&] {
    at.push_back(kit::DrawGame::sim_ticks());
    // The recorder stands in for the real present, so the timeout must be started here; otherwise
    // it would stay expired and the later frames would not wait.
    timeout_start(KV_FRAME_TIMEOUT, FRAME_TIMEOUT_TICKS);
  });
  // One tick per pump, then pumps without ticks: the wait goes on pumping.
  std::vector<int> ticks(12, 1);
  for (int i = 0; i < 4; ++i) ticks.push_back(0);
  ticks.insert(ticks.end(), 4, 1);
  kit::FrameScript script(kit::frames_of_ticks(ticks));
  // With the timeout already expired the first frame presents at once and uses up no pump.
  timeout_expire(KV_FRAME_TIMEOUT);
  EXPECT_EQ(kv_draw_frame(0, 1), 1);  // no wait
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kv_draw_frame(0, 1), 1);
  EXPECT_TRUE(script.done());
  ASSERT_EQ(at.size(), 5u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 4u) << "present " << i;
  // The first three waits take 4 pumps of one tick each, 12 in all; the last goes through 4 pumps
  // without a tick and then 4 with one, 8 more.
  EXPECT_EQ(script.pumps(), 20);
}

TEST(KvDrawFrame, NoWaitWhenTheTimeoutHasRunOut) {
  kit::DrawGame g;
  ds_wr32(KV_STEP_COUNT, 0);
  timeout_start(KV_FRAME_TIMEOUT, FRAME_TIMEOUT_TICKS);
  kit::FrameScript script(kit::frames_of_ticks({9}));
  host_pump();  // the rest of the frame took 9 ticks
  SeamRecorder rec;
  rec.result("view_get", 4);
  EXPECT_EQ(kv_draw_frame(0, 1), 1);
  // The one pump is the explicit host_pump above; the draw itself added none.
  EXPECT_EQ(script.pumps(), 1);
}

// ---- The closing picture ---------------------------------------------------------

TEST(EndScreen, ClearsCopiesLoadsAndWipesIn) {
  kit::SynthFlight f;
  const far_ptr pal = 0x1234'0010;
  ds_wr32(KV_END_PALETTE, pal);
  SeamRecorder rec;
  // A recognisable answer from res_name, which must come back as the argument of scr_load_planes.
  rec.result("res_name", 0x4321);
  end_screen();
  // The order matters: the front page is cleared before it becomes the source of the copy to the
  // back page, and picture and palette are loaded before the wipe shows them.
  EXPECT_EQ(rec.log(), (std::vector<std::string>{
                           "write_front", "gfx_rect 0 0 320 200", "read_front", "write_back",
                           "gfx_copy_rect 0 0 319 199", "res_name " + n(KV_END_PIC_NAME) + " " + n(KV_END_PIC_KIND),
                           "scr_load_planes " + n(0x4321), "pal_set " + std::to_string(pal), "wipe_in 4",
                           "pal_fx_show_base"}));
}

// ---- The camera and the main view ----------------------------------------------

TEST(CameraFollow, EyeOffsetTurnedWithThePlaneOnlyInViewZero) {
  // In view 0 the eye offset is turned by the plane's angles and added: 1000 + 10, -2000 + 20,
  // 470000 - 30. Heading 0x8000 is half of the 16-bit circle, so x and y are subtracted instead
  // and z stays the same.
  struct Case {
    int16_t view;
    std::array<uint16_t, 3> angles;  // pitch, roll, heading
    V3 camera;
  } cases[] = {
      {0, {0, 0, 0}, {1010, -1980, 469970}},            // eye (10, 20, -30) as it is
      {0, {0, 0, 0x8000}, {990, -2020, 469970}},        // turned half round: x and y reversed
      {4, {0x0100, 0x0200, 0x8000}, {1000, -2000, 470000}},  // outside: the plane's position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " heading " << c.angles[2]);
    kit::SynthFlight f;
    const uint16_t p = kit::plant_eye_plane(f, {1000, -2000, 470000}, c.angles, {10, 20, -30});
    SeamRecorder rec;
    rec.result("view_get", c.view);
    camera_follow(p);
    EXPECT_EQ(lvec_at(KV_CAMERA_POS), c.camera);
    // The angles are copied unchanged in every case, even where the eye offset is left out.
    for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(KV_CAMERA_ANGLES + 2 * i)), c.angles[i]);
  }
}

TEST(ViewSetup, BuildsTheMainViewOnTheCamera) {
  kit::SynthFlight f;
  const uint16_t p = kit::plant_eye_plane(f, {7, 8, 9000}, {0, 0, 0}, {1, 2, 3});
  ds_wr16(KV_PLAYER_PLANE, p);
  const std::array<uint16_t, 4> window{4, 6, 312, 140};
  for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(KV_VIEW_WINDOW + 2 * i), window[i]);
  // The step's jam flags, motor sounds, unjam chance, jam timer and gear motion.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(0x435C + i), 0x5A);
  // Planted non-zero, like the twelve bytes before it, so that the zeros checked at the end can
  // only come from view_setup.
  ds_wr16(0x06B5, 1);
  SeamRecorder rec;
  // view_new has to run for real while being logged, because the test reads the fields of the view
  // it makes.
  rec.pass("view_new");
  // Outside view 0 the eye offset is ignored, so the camera is expected at 7, 8, 9000 and not at
  // 8, 10, 9003.
  rec.result("view_get", 6);
  view_setup();
  const uint16_t view = ds_rd16(KV_MAIN_VIEW);
  ASSERT_NE(view, 0);
  EXPECT_EQ(ds_rd16(KV_MAIN_VIEW_COPY), view);
  EXPECT_EQ(rec.log(), (std::vector<std::string>{"view_new " + n(KV_CAMERA_REC), "view_get", "scene_begin " + n(view),
                                                  "scene_force_rebuild", "scene_gather_static 0"}));
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(view + VIEW_SHADES)), MAIN_VIEW_SHADES);
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(view + VIEW_WIN_X + 2 * i)), window[i]);
  EXPECT_EQ(lvec_at(KV_CAMERA_POS), (V3{7, 8, 9000}));
  EXPECT_EQ(lvec_at(KV_VIEW_START_POS), (V3{7, 8, 9000}));
  // The object reference of the view is the camera's position.
  EXPECT_EQ(camera_obj_ref(), KV_CAMERA_POS);
  for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(0x435C + i)), 0) << i;
  EXPECT_EQ(ds_rd16(0x06B5), 0);
  rec.clear();
  kv_view_free();
  EXPECT_EQ(rec.log(), std::vector<std::string>{"view_free " + n(view)});
}

TEST(FrameReset, ClearsTheFrameState) {
  kit::SynthFlight f;
  const std::vector<std::pair<uint16_t, int>> fields{
      {KV_STEP_COUNT, 4}, {KV_AUTOPILOT_STATE, 1}, {KV_VIEW_OVERRIDE_COUNT, 1}, {KV_FRAME_RESET_4380, 4},
      {KV_RADIO_MENU_SHOWN, 1}, {KV_PAL_PENDING, 6}, {KV_AUTOPILOT_BLOCK, 2}};
  // Each field is filled over its full width, so a reset that clears too few bytes leaves an 0xA5
  // behind.
  for (const auto& [at, bytes] : fields)
    for (int i = 0; i < bytes; ++i) ds_wr8(static_cast<uint16_t>(at + i), 0xA5);
  frame_reset();
  for (const auto& [at, bytes] : fields)
    for (int i = 0; i < bytes; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + i)), 0) << at << "+" << i;
}

// ---- The recorder's services --------------------------------------------------

TEST(VcrFrame, CountsThePlayedOrTheRecordedTape) {
  kit::SynthFlight f;
  flight_calls_reset();
  // 70000 does not fit in 16 bits; a count cut to a word would come back as 4464.
  ds_wr32(KV_VCR_PLAY_FRAMES, 70000);
  ds_wr32(KV_VCR_REC_FRAMES, 123);
  // Only mode 2 answers with the played tape's count; the other modes give the recorded one. The
  // same answer must come through the flight_calls table.
  for (const auto& [mode, want] : std::vector<std::pair<uint8_t, int32_t>>{{2, 70000}, {0, 123}, {1, 123}, {3, 123}}) {
    ds_wr8(KV_VCR_SESSION_MODE, mode);
    EXPECT_EQ(vcr_frame(), want) << int{mode};
    EXPECT_EQ(flight_calls().vcr_frame(), want) << int{mode};
  }
}

TEST(VcrSoundFrame, ListenerOfTheKeptViewSubstituteOutsideTheCockpit) {
  kit::SynthFlight f;
  const uint16_t view = f.plant(std::vector<uint8_t>(RENDER_VIEW_SIZE, 0));
  ds_wr16(static_cast<uint16_t>(view + VIEW_EYE), 0x3000);
  ds_wr16(KV_MAIN_VIEW_COPY, view);
  ds_wr16(KV_MAIN_VIEW, 0);  // the copy is what counts
  // The substitute is 1 only when the flag is non-zero and the view mode is 0. The flag -2 shows
  // that any non-zero value is passed on as plain 1.
  struct Case {
    int16_t flag, view_mode, substitute;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {-2, 0, 1}};
  for (const Case& c : cases) {
    ds_wr16(KV_VIEW_MODE, static_cast<uint16_t>(c.view_mode));
    SeamRecorder rec;
    vcr_sound_frame(c.flag);
    // The listener reference is the view's eye word plus 2, here 0x3000 + 2.
    EXPECT_EQ(rec.log(), std::vector<std::string>{"sx_update " + n(0x3002) + " " + std::to_string(c.substitute)});
  }
}

TEST(VcrSetDirector, StoresTheFlagInTheFourBytes) {
  kit::SynthFlight f;
  // The 7 shows that the value is stored as given, not reduced to 0 or 1.
  for (const uint8_t v : {uint8_t{1}, uint8_t{0}, uint8_t{7}}) {
    vcr_set_director(v);
    for (const uint16_t at : {KV_DIRECTOR_RERECORD, KV_DIRECTOR_92E, KV_DIRECTOR_92D, KV_DIRECTOR})
      EXPECT_EQ(ds_rd8(at), v) << at;
  }
}

TEST(VcrPanelMouse, PointerOverTheShownPanelOnly) {
  kit::SynthFlight f;
  {
    // With the panel not shown, both calls must leave the page and the mouse alone, so the log
    // stays empty.
    ds_wr8(KV_VCR_PANEL_SHOWN, 0);
    SeamRecorder rec;
    EXPECT_EQ(vcr_panel_mouse_show(), 0);
    vcr_panel_mouse_hide();
    EXPECT_TRUE(rec.log().empty());
  }
  ds_wr8(KV_VCR_PANEL_SHOWN, 1);
  SeamRecorder rec;
  // Called through the service table this time, which also proves that its entries are connected
  // to the recorder's functions.
  EXPECT_EQ(pal_fx_svc.vcr_panel_mouse_show(), 1);
  pal_fx_svc.vcr_panel_mouse_hide();
  EXPECT_EQ(rec.log(), (std::vector<std::string>{"write_back", "vcr_clip_full", "mouse_show_over", "write_back",
                                                  "mouse_over_panel"}));
}

}  // namespace test_flight_frame_draw
