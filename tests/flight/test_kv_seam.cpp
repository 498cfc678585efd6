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

// Calls a lambda with value-initialised arguments of its parameter types.
template <class F, class R, class... Args>
void ks_call_zeros(const F& f, R (F::*)(Args...) const) {
  f(Args{}...);
}

// The stand-ins still in the table: each routine's name and a call of it
// through the table with zero arguments. Routines get built as work goes
// on, so the tests take whichever stand-ins are left.
struct KsStandIn {
  const char* name;
  void (*call)();
};
const KsStandIn ks_stand_ins[] = {
#define KV_SEAM(name, R, P, A)
#define KV_SEAM_TODO(name, R, P, A)                                 \
  {#name, [] {                                                      \
     const auto f = [] P { kv_seam().name A; };                     \
     ks_call_zeros(f, &decltype(f)::operator());                    \
   }},
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
    {nullptr, nullptr}};

}  // namespace

TEST(KvSeam, AStandInStopsNamingItsRoutine) {
  kit::catch_fatal_and_exit();
  if (ks_stand_ins[0].name == nullptr) GTEST_SKIP() << "every routine is built";
  for (const KsStandIn& s : ks_stand_ins) {
    if (s.name == nullptr) break;
    try {
      s.call();
      ADD_FAILURE() << s.name << ": no stop";
    } catch (const kit::Fatal& f) {
      EXPECT_EQ(std::string(f.what()), std::string(s.name) + " is not ported");
    }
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
    const std::vector<std::string> want = {"gfx_rect 0 -1 320 200", "gfx_init 3 128 65535", "kv_fonts_load",
                                           "sx_enable -1"};
    std::vector<std::string> log = rec.log();
    if (const KsStandIn& s = ks_stand_ins[0]; s.name != nullptr) {
      // A stand-in passed through stops as it does without the recorder,
      // its call logged first.
      rec.pass(s.name);
      EXPECT_THROW(s.call(), kit::Fatal);
      log = rec.log();
      ASSERT_EQ(log.size(), want.size() + 1);
      EXPECT_EQ(log.back().substr(0, log.back().find(' ')), s.name);
      log.pop_back();
    }
    EXPECT_EQ(log, want);
    EXPECT_EQ(rec.find("gfx_init"), 1);
    EXPECT_EQ(rec.of("sx_enable").size(), 1u);
  }
  EXPECT_EQ(kv_seam().gfx_rect, kv_seam_default.gfx_rect);
}

}  // namespace test_flight_kv_seam
