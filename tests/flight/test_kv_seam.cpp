// The flight program's table of outside routines: stand-ins of routines not
// built yet stop the game by name, and the kit's recorder logs calls in
// order with their arguments, answers as told and can run the real routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight/kv_seam.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"

namespace test_flight_kv_seam {

namespace {

// A routine of the table called with zero arguments.
template <class R, class... Ts>
void ks_call_zero(R (*fn)(Ts...)) {
  fn(Ts{}...);
}

// The routines still stand-ins, in the list's order (closed by a null
// name), each called through the table.
struct ks_stand_in {
  const char* name;
  void (*call)();
};
const ks_stand_in KS_STAND_INS[] = {
#define KV_SEAM(name, R, P, A)
#define KV_SEAM_TODO(name, R, P, A) {#name, [] { ks_call_zero(kv_seam().name); }},
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
    {nullptr, nullptr}};

}  // namespace

TEST(KvSeam, AStandInStopsNamingItsRoutine) {
  const ks_stand_in& s = KS_STAND_INS[0];
  if (s.name == nullptr) GTEST_SKIP() << "every routine is built";
  kit::catch_fatal_and_exit();
  try {
    s.call();
    FAIL() << "no stop";
  } catch (const kit::Fatal& f) {
    EXPECT_EQ(std::string(f.what()), std::string(s.name) + " is not ported");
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
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"gfx_rect 0 -1 320 200", "gfx_init 3 128 65535", "kv_fonts_load",
                                                    "sx_enable -1"}));
    // Passing a stand-in through runs it: it stops.
    if (const ks_stand_in& s = KS_STAND_INS[0]; s.name != nullptr) {
      rec.pass(s.name);
      EXPECT_THROW(s.call(), kit::Fatal);
      EXPECT_EQ(rec.find(s.name), 4);
    }
    EXPECT_EQ(rec.find("gfx_init"), 1);
    EXPECT_EQ(rec.of("sx_enable").size(), 1u);
  }
  EXPECT_EQ(kv_seam().gfx_rect, kv_seam_default.gfx_rect);
}

}  // namespace test_flight_kv_seam
