// The shell rig itself: scripted input reaches the shell's devices.
#include <gtest/gtest.h>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kbd.h"
#include "dos/mouse.h"
#include "gfx/shell_timer.h"
#include "kit/kit_shell.h"

namespace test_shell_shell_rig {

TEST(ShellRig, ScriptedInputReachesTheDevices) {
  kit::ShellRig rig;
  const uint32_t t0 = ds_rd32(LM_SHELL_TICKS);
  rig.script({kit::key_tap(kit::SC_ENTER), kit::mouse_at(100, 50, 1), kit::idle(45)});
  // Each pump delivers one sample, so every check must follow its own pump.
  host_pump();
  EXPECT_EQ(key_read() >> 8, 0x1C);
  host_pump();
  // The two-letter strings serve only as room in the data segment for the 16-bit coordinates
  // written back.
  const uint16_t x = rig.str("xx"), y = rig.str("yy");
  mouse_get_pos_dos3(x, y);
  EXPECT_EQ(ds_rd16(x), 100);
  EXPECT_EQ(ds_rd16(y), 50);
  EXPECT_EQ(mouse_button_dos3(0), 1);
  host_pump();
  // 45 ticks from the idle sample and 2 from the pumps before it.
  EXPECT_EQ(ds_rd32(LM_SHELL_TICKS) - t0, 47u);
  // The script's three samples are used up, so pumping on throws instead of idling.
  EXPECT_THROW(rig.pump(60), kit::ScriptOverrun);
}

}  // namespace test_shell_shell_rig
