// The flight program's table of outside routines: stand-ins of routines not
// built yet stop the game by name, and the kit's recorder logs calls in
// order with their arguments, answers as told and can run the real routine.
#include <gtest/gtest.h>

#include "flight/kv_seam.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"

namespace test_flight_kv_seam {

TEST(KvSeam, AStandInStopsNamingItsRoutine) {
  kit::catch_fatal_and_exit();
  try {
    kv_seam().vcr_sound_idle();
    FAIL() << "no stop";
  } catch (const kit::Fatal& f) {
    EXPECT_STREQ(f.what(), "vcr_sound_idle is not ported");
  }
}

TEST(KvSeam, RecorderLogsAnswersAndPassesThrough) {
  kit::catch_fatal_and_exit();
  {
    kit::SeamRecorder rec;
    rec.result("kv_fonts_load", 0);
    rec.on("sx_enable", [&] { rec.result("sx_enable", -7); });
    kv_seam().gfx_rect(0, -1, 320, 200);
    EXPECT_EQ(kv_seam().gfx_init(3, 128, 0xFFFF), 1);
    EXPECT_EQ(kv_seam().kv_fonts_load(), 0);
    EXPECT_EQ(kv_seam().sx_enable(-1), -7);
    rec.pass("vcr_sound_idle");
    EXPECT_THROW(kv_seam().vcr_sound_idle(), kit::Fatal);
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"gfx_rect 0 -1 320 200", "gfx_init 3 128 65535", "kv_fonts_load",
                                                    "sx_enable -1", "vcr_sound_idle"}));
    EXPECT_EQ(rec.find("gfx_init"), 1);
    EXPECT_EQ(rec.of("sx_enable").size(), 1u);
  }
  EXPECT_EQ(kv_seam().gfx_rect, kv_seam_default.gfx_rect);
}

}  // namespace test_flight_kv_seam
