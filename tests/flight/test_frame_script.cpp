// The kit's frame script: each host_pump delivers its scripted timer ticks
// to the program's timer routine and its device state to the keyboard, the
// game port and the mouse driver; a wait that outlives the script stops.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/joy.h"
#include "dos/mouse.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_frame_script.h"
#include "kit/kit_prog.h"

namespace test_flight_frame_script {

namespace {

constexpr uint16_t COUNTDOWN_START = 511;

class FrameScriptTest : public ::testing::Test {
 protected:
  FrameScriptTest() {
    platform_init();  // the host's ticks, keys and mouse reach the machine
    platform_prog_start();
    EXPECT_EQ(timer_install(TIMER_RATE), 1);
    ds_wr16(layout_var(G_timer_countdown), COUNTDOWN_START);
  }
  ~FrameScriptTest() override { platform_prog_start(); }
  // Ticks the program's routine has counted since the countdown was set.
  static int counted() { return COUNTDOWN_START - ds_rd16(layout_var(G_timer_countdown)); }

  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::SynthProgram prog{kit::SynthSpec{.id = PROG_KV}};
};

TEST_F(FrameScriptTest, EachPumpRunsItsTicksThroughTheTimerRoutine) {
  const std::vector<int> ticks{3, 0, 0, 0, 0, 0, 0, 7, 1, kit::FRAME_SCRIPT_MAX_TICKS, 0};
  kit::FrameScript script(kit::frames_of_ticks(ticks));
  int sum = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    host_pump();
    sum += ticks[i];
    // A run of empty pumps must not let the host's sleeps add a tick.
    EXPECT_EQ(counted(), sum) << "after pump " << i;
  }
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.ticks_run(), static_cast<uint64_t>(sum));
}

TEST_F(FrameScriptTest, PacingLoopMeasuresTheScriptedFrame) {
  // The shape of a frame wait: pump until 16 ticks have passed.
  kit::FrameScript script(kit::frames_of_ticks({5, 0, 5, 5, 4}));
  while (counted() < 16) host_pump();
  EXPECT_EQ(script.pumps(), 5);
  EXPECT_EQ(counted(), 19);
}

TEST_F(FrameScriptTest, WaitOutlivingTheScriptStops) {
  kit::FrameScript script(kit::frames_of_ticks({1, 1}));
  const std::string msg = kit::fatal_message([] {
    for (;;) host_pump();
  });
  EXPECT_NE(msg.find("ran out after 2 frames"), std::string::npos) << msg;
}

TEST_F(FrameScriptTest, DeviceStateArrivesWithItsPump) {
  ASSERT_NE(int33_reset(nullptr), 0);
  kit::ScriptFrame keys;
  keys.keys = {kit::SC_A, static_cast<uint8_t>(kit::SC_A | 0x80)};
  kit::ScriptFrame move;
  move.mouse = kit::ScriptMouse{300, 190, 1};
  move.joy_axes = std::array<int16_t, 4>{32767, -32768, 0, 0};
  move.joy_buttons = 1;
  kit::ScriptFrame still;
  kit::ScriptFrame back;
  back.mouse = kit::ScriptMouse{0, 0, 0};
  back.joy_buttons = 0;
  kit::FrameScript script({kit::ScriptFrame{}, keys, move, still, back});

  auto mouse = [] {
    uint16_t b = 0, x = 0, y = 0;
    int33_get(&b, &x, &y);
    return std::array<int, 3>{b, x, y};
  };
  host_pump();
  EXPECT_TRUE(kit::bios_buffer().empty());
  const std::array<int, 3> m0 = mouse();

  host_pump();
  const std::vector<uint16_t> buf = kit::bios_buffer();
  ASSERT_EQ(buf.size(), 1u) << "one press, one release";
  EXPECT_EQ(buf[0] >> 8, kit::SC_A);
  EXPECT_EQ(mouse(), m0);

  host_pump();
  const std::array<int, 3> m1 = mouse();
  EXPECT_EQ(m1[0], 1);
  ASSERT_TRUE(host_joy_present());
  EXPECT_EQ(gameport_axis(0), JOY_COUNT_MAX);
  EXPECT_LT(gameport_axis(1), JOY_COUNT_CENTRE);
  EXPECT_EQ(gameport_in() & 0x10, 0) << "button 0 pressed reads 0";

  host_pump();
  EXPECT_EQ(mouse(), m1) << "a frame without state changes nothing";
  EXPECT_EQ(gameport_in() & 0x10, 0);

  host_pump();
  const std::array<int, 3> m2 = mouse();
  EXPECT_EQ(m2[0], 0);
  EXPECT_GT(m1[1], m2[1]);
  EXPECT_GT(m1[2], m2[2]);
  EXPECT_EQ(gameport_in() & 0x10, 0x10);
  EXPECT_TRUE(script.done());
}

}  // namespace

}  // namespace test_flight_frame_script
