// The emulated mouse: the INT 33h driver (reset, show counter, ranges,
// host reports turned into handler events) and the programs' mouse library
// on their variables, with scripted clicks reaching a running program.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/mouse.h"
#include "dos/platform.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_input.h"
#include "kit/kit_prog.h"

namespace test_dos_mouse {

namespace {

using Calls = std::vector<kit::ProbeCall>;

// One reading of the driver. The defaulted comparison lets a whole reading be checked at once, and
// a default Pos, all zero, is what a driver that was never reset gives.
struct Pos {
  uint16_t buttons = 0, x = 0, y = 0;
  bool operator==(const Pos&) const = default;
};
// Coordinates come in the driver's own units, not pixels: in these tests one pixel is four units
// both ways, so host pixel 10, 20 reads as 40, 80.
Pos driver() {
  Pos p;
  int33_get(&p.buttons, &p.x, &p.y);
  return p;
}
// The pointer on the host's side, in pixels. Starting at -1 keeps an unfilled result from passing
// for the top left corner.
std::pair<int, int> host_pointer() {
  int x = -1, y = -1;
  host_mouse_read(&x, &y, nullptr);
  return {x, y};
}

// A program with the graphics driver's screen size planted (320x200), DOS 5,
// no mouse yet, and the library's handler registered for its layout.
class Mouse : public ::testing::Test {
 protected:
  // The members are built before this body runs, so prog's data segment is there for the variables
  // planted below. The driver starts anew for each test, still without a reset.
  Mouse() {
    kit::probes_reset();
    int33_init();
    ds_wr16(prog.var(G_drv_scr_w), 320);
    ds_wr16(prog.var(G_drv_scr_h), 200);
    ds_wr8(DS_DOS_MAJOR, 5);
    // Ties the handler's entry in this layout to the C++ function, so that a driver report that
    // calls it by code pointer reaches the library.
    kit::register_shared_for(prog.layout(), PROG_LM, F_mouse_event_handler, codeptr_thunk<mouse_event_handler>);
  }
  // The driver is reached through free functions and is not a member, so its hook is taken out
  // here, while host and prog still exist.
  ~Mouse() override { int33_unhook(); }

  uint8_t present() const { return ds_rd8(prog.var(G_mouse_present)); }
  // mouse_get_pos into two words of the data segment.
  std::pair<int, int> lib_pos(bool dos3 = false) {
    // The two marker words show whether the call wrote anything. A refused call, which returns 0,
    // becomes -1, -1, which no real position can equal.
    const uint16_t out = prog.plant_words({0xAAAA, 0xBBBB});
    const int r = dos3 ? mouse_get_pos_dos3(out, static_cast<uint16_t>(out + 2))
                       : mouse_get_pos(out, static_cast<uint16_t>(out + 2));
    if (r == 0) return {-1, -1};
    return {ds_rd16(out), ds_rd16(static_cast<uint16_t>(out + 2))};
  }

  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::SynthProgram prog{kit::SynthSpec{.id = PROG_LM}};
};

// ---- Driver -----------------------------------------------------------------------

TEST_F(Mouse, ReportsBeforeAnyResetAreIgnored) {
  // A handler alone is not enough: until int33_reset runs, a report changes neither the position
  // nor the buttons and calls nobody.
  int33_set_handler(MOUSE_EV_ALL, kit::probe_far(0));
  int33_host_event(10, 10, 1);
  EXPECT_EQ(driver(), Pos{});
  EXPECT_TRUE(kit::probe_calls().empty());
}

TEST_F(Mouse, ResetShowCounterRangesAndPosition) {
  // The first reset makes the driver accept the report with button 2. The second then has a state
  // to keep: the button stays, while the position goes from 40, 40 to 320, 100.
  int33_reset(nullptr);
  int33_host_event(10, 10, 2);
  uint16_t buttons = 0;
  EXPECT_EQ(int33_reset(&buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(driver(), (Pos{2, 320, 100})) << "the button state survives a reset";
  EXPECT_EQ(int33_shown(), -1);
  // The counter is -1 after a reset. One show brings it to 0 and the second leaves it there, so a
  // single hide is enough to make it negative again.
  int33_show();
  int33_show();
  EXPECT_EQ(int33_shown(), 0) << "the counter stops at 0";
  int33_hide();
  EXPECT_EQ(int33_shown(), -1);

  int33_set_xrange(600, 100);  // the smaller is the minimum
  EXPECT_EQ(driver().x, 320);
  // The old position 320 lies outside 0-40 and is pulled to 40. The Y range below, given
  // backwards, becomes 120-150 and lifts Y from 100 to 120.
  int33_set_xrange(0, 40);
  EXPECT_EQ(driver().x, 40) << "the position is clamped into a new range";
  int33_set_yrange(150, 120);
  EXPECT_EQ(driver().y, 120);

  // Both values are above their maximums, 40 and 150, and stop there. The host pointer gets a
  // quarter of that, rounded down: 10 and 37.
  int33_set_pos(0x7FFF, 0x7FFF);
  EXPECT_EQ(driver(), (Pos{2, 40, 150}));
  EXPECT_EQ(host_pointer(), std::make_pair(10, 37)) << "the host pointer follows, in pixels";
  int33_set_pos(0x8000, 3);  // compared signed: below the minimum
  EXPECT_EQ(driver(), (Pos{2, 0, 120}));
}

// The events are bits: 1 moved, 2 left pressed, 4 left released, 8 right pressed, 16 right
// released. A report may carry several, and one without any makes no call.
TEST_F(Mouse, HostReportsCallTheHandlerWithTheirEvents) {
  int33_reset(nullptr);
  int33_set_handler(MOUSE_EV_ALL, kit::probe_far(0));
  struct row {
    int x, y, buttons;
    std::vector<uint16_t> call;  // events, buttons, X, Y; empty: no call
  };
  // The order of the rows matters, since each report is compared with the state the row before
  // left. Going from left held to right held while moving gives 1 + 4 + 8 = 13 in one call.
  const row rows[] = {
      {80, 25, 0, {}},                  // the reset position 320, 100: no event
      {10, 20, 0, {1, 0, 40, 80}},
      {10, 20, 1, {2, 1, 40, 80}},     // left pressed
      {12, 20, 1, {1, 1, 48, 80}},     // moved while held
      {15, 21, 2, {1 | 4 | 8, 2, 60, 84}},
      {15, 21, 0, {16, 0, 60, 84}},
      {-3, 500, 0, {1, 0, 0, 199}},    // clamped into 0-639, 0-199
      {15, 21, 0x7C, {1, 0, 60, 84}},  // only the two buttons count
  };
  for (const row& r : rows) {
    int33_host_event(r.x, r.y, r.buttons);
    // Taking the calls also clears them, so each row sees only its own.
    const Calls got = kit::probe_take();
    if (r.call.empty()) {
      EXPECT_TRUE(got.empty()) << r.x << "," << r.y;
    } else {
      EXPECT_EQ(got, (Calls{{0, r.call}})) << r.x << "," << r.y;
    }
  }
}

TEST_F(Mouse, TheMaskSelectsReportsAndTheHandlerGoesWithTheProgram) {
  int33_reset(nullptr);
  // The first report only moves the mouse, which this mask leaves out. The second moves and
  // presses left, so it passes the mask, and the handler gets 1 + 2 = 3 and not just the bit it
  // asked for.
  int33_set_handler(MOUSE_EV_LEFT_DOWN, kit::probe_far(0));
  int33_host_event(1, 1, 0);
  EXPECT_TRUE(kit::probe_take().empty());
  int33_host_event(2, 2, 1);
  EXPECT_EQ(kit::probe_take(), (Calls{{0, {3, 1, 8, 8}}})) << "called with every event of the report";

  int33_set_handler(MOUSE_EV_ALL, kit::probe_far(0));
  // Leaving the program silences the handler but not the driver: the report still moves the
  // position to 12, 12. Entering again makes the same handler answer without a new registration,
  // while platform_prog_start drops it for good.
  prog_leave();
  int33_host_event(3, 3, 0);
  EXPECT_EQ(driver(), (Pos{0, 12, 12}));
  EXPECT_TRUE(kit::probe_take().empty()) << "no handler runs between programs";

  prog_enter(prog.row(), 0);
  int33_host_event(4, 4, 0);
  EXPECT_EQ(kit::probe_take(), (Calls{{0, {1, 0, 16, 16}}}));
  platform_prog_start();
  int33_host_event(5, 5, 1);
  EXPECT_TRUE(kit::probe_take().empty()) << "a program start removes the handler";
}

// ---- Library ------------------------------------------------------------------------

TEST_F(Mouse, LibraryDoesNothingBeforeInit) {
  // The marker words must still be there after both position calls. Read as one little-endian
  // value they give BBBBAAAAh.
  const uint16_t out = prog.plant_words({0xAAAA, 0xBBBB});
  EXPECT_EQ(mouse_shutdown(), 0);
  EXPECT_EQ(mouse_set_callback(0x12345678), 0);
  EXPECT_EQ(mouse_get_pos(out, static_cast<uint16_t>(out + 2)), 0);
  EXPECT_EQ(mouse_get_pos_dos3(out, static_cast<uint16_t>(out + 2)), 0);
  EXPECT_EQ(mouse_set_pos(5, 5), 0);
  EXPECT_EQ(mouse_button(0), 0);
  EXPECT_EQ(mouse_button_dos3(1), 0);
  EXPECT_EQ(mouse_vga_save(), 0);
  EXPECT_EQ(mouse_vga_restore(), 0);
  EXPECT_EQ(ds_rd32(out), 0xBBBBAAAAu);
  EXPECT_EQ(ds_rd32(prog.var(G_mouse_callback)), 0u);
  EXPECT_EQ(driver(), Pos{}) << "the driver was never reset";

  // With DOS major version 2 mouse_init_dos3 refuses and leaves the mouse absent, so mouse_move_to
  // has nothing to move.
  ds_wr8(DS_DOS_MAJOR, 2);
  EXPECT_EQ(mouse_init_dos3(), 0);
  EXPECT_EQ(present(), 0);
  EXPECT_EQ(mouse_move_to(5, 5), 0);
}

TEST_F(Mouse, InitSetsTheScreenRangesAndTheHandler) {
  ASSERT_EQ(mouse_init(), 1);
  EXPECT_EQ(present(), 1);
  // A second init while the mouse is present returns 0, so a caller must not take 0 to mean that
  // there is no mouse.
  EXPECT_EQ(mouse_init(), 0);
  EXPECT_EQ(int33_shown(), -1);
  EXPECT_EQ(driver(), (Pos{0, 0, 0}));
  EXPECT_EQ(host_pointer(), std::make_pair(0, 0));

  const far_ptr callback = kit::probe_far(0);
  ASSERT_EQ(mouse_set_callback(callback), 1);
  uint16_t x4_at_call = 0;
  // Reads the library's X during the callback itself. Read afterwards, it could not show whether
  // the position was stored before the call.
  kit::probe_action(0, [&] { x4_at_call = ds_rd16(prog.var(G_mouse_x4)); });
  int33_host_event(319, 199, 0);
  EXPECT_EQ(driver(), (Pos{0, 1276, 796}));
  EXPECT_EQ(lib_pos(), std::make_pair(319, 199));
  EXPECT_EQ(lib_pos(true), std::make_pair(319, 199));
  EXPECT_EQ(kit::probe_take(), (Calls{{0, {}}})) << "the program's callback, with no arguments";
  EXPECT_EQ(x4_at_call, 1276) << "called after the position was stored";

  // The screen of 320x200 gives ranges up to 319 * 4 = 1276 and 199 * 4 = 796, so this report is
  // clamped. Button number 0 means left; 1 and 7 both give the right one.
  int33_host_event(400, 300, 2);
  EXPECT_EQ(driver(), (Pos{2, 1276, 796}));
  EXPECT_EQ(mouse_button(1), 1);
  EXPECT_EQ(mouse_button(7), 1);
  EXPECT_EQ(mouse_button(0), 0);
  int33_host_event(0, 0, 1);
  EXPECT_EQ(mouse_button_dos3(0), 1);
  EXPECT_EQ(mouse_button(1), 0);
}

TEST_F(Mouse, InitOnVgaMovesTwoBytesOfTheMouseStack) {
  const uint16_t stack = prog.var(G_mouse_stack_top);
  for (int adapter : {0, 8}) {
    // Clears the present flag, because otherwise the second round's mouse_init would return 0 and
    // do nothing.
    ds_wr8(prog.var(G_mouse_present), 0);
    ds_wr8(prog.var(G_drv_adapter), static_cast<uint8_t>(adapter));
    // Each byte holds its own offset, so the result shows where a value came from: on adapter 8
    // bytes 14 and 16 hold what was at 15 and 17; on adapter 0 nothing moves.
    for (uint16_t i = 14; i < 18; ++i) ds_wr8(static_cast<uint16_t>(stack + i), static_cast<uint8_t>(i));
    ASSERT_EQ(mouse_init(), 1);
    std::vector<uint8_t> got;
    for (uint16_t i = 14; i < 18; ++i) got.push_back(ds_rd8(static_cast<uint16_t>(stack + i)));
    EXPECT_EQ(got, adapter == 8 ? (std::vector<uint8_t>{15, 15, 17, 17}) : (std::vector<uint8_t>{14, 15, 16, 17}));
  }
}

TEST_F(Mouse, SetPosRangeAndMoveTo) {
  ASSERT_EQ(mouse_init(), 1);
  EXPECT_EQ(mouse_set_pos(100, 50), 1);
  EXPECT_EQ(ds_rd16(prog.var(G_mouse_x4)), 400);
  EXPECT_EQ(driver(), (Pos{0, 400, 200}));
  EXPECT_EQ(host_pointer(), std::make_pair(100, 50));

  // The pointer is elsewhere, but the library still has 100, 50: moving
  // there does not touch the pointer; moving anywhere else does.
  host_mouse_warp(7, 8);
  EXPECT_EQ(mouse_move_to(100, 50), 1);
  EXPECT_EQ(host_pointer(), std::make_pair(7, 8));
  EXPECT_EQ(mouse_move_to(101, 50), 1);
  EXPECT_EQ(host_pointer(), std::make_pair(101, 50));

  // The last two arguments are a size, not a corner: Y runs from 20 to 20 + 50 - 1 = 69, so 300
  // stops at 69 * 4 = 276. X 0 is raised to 10, which is 40 in driver units.
  EXPECT_EQ(mouse_set_range(10, 20, 100, 50), 1);
  int33_host_event(0, 300, 0);
  EXPECT_EQ(driver(), (Pos{0, 40, 276}));
  EXPECT_EQ(lib_pos(), std::make_pair(10, 69));
}

TEST_F(Mouse, ShutdownRemovesTheHandler) {
  ASSERT_EQ(mouse_init(), 1);
  ASSERT_EQ(mouse_set_callback(kit::probe_far(0)), 1);
  EXPECT_EQ(mouse_shutdown(), 1);
  EXPECT_EQ(present(), 0);
  // This report both moves and presses, so a handler left in place would have called the callback.
  int33_host_event(50, 50, 1);
  EXPECT_TRUE(kit::probe_calls().empty());
  EXPECT_EQ(mouse_shutdown(), 0);
  EXPECT_EQ(mouse_init(), 1) << "a later init sets the mouse up again";
}

TEST_F(Mouse, UnknownLibraryVariableStopsAsNotPorted) {
  kit::catch_fatal_and_exit();
  // A second program whose layout lacks the offset of G_mouse_present. The library must stop with
  // a message that names the variable rather than use a wrong address.
  kit::SynthSpec setup{.id = PROG_KV};
  setup.layout.unknown_vars = {G_mouse_present};
  kit::SynthProgram p(setup);
  EXPECT_EQ(kit::fatal_message([] { mouse_init(); }),
            "shared global mouse_present of synth is not ported (its offset is unknown)");
}

// ---- Scripted clicks ---------------------------------------------------------------------

struct Seen {
  std::pair<int, int> pos{-1, -1};
  uint64_t pressed_ns = 0, released_ns = 0;
  int callbacks = 0;
};
Seen g_seen;
// Must be set before the program runs, since its main dereferences it first thing.
const layout_table* g_layout = nullptr;

// Waits for a left press and its release as a real program would, by polling. Each way to fail has
// its own exit code, 1 to 4, so the test's one check of the result tells which step went wrong.
int main_waits_for_a_click(int, uint16_t) {
  kit::register_shared_for(*g_layout, prog_current_id(), F_mouse_event_handler, codeptr_thunk<mouse_event_handler>);
  ds_wr16(layout_var(G_drv_scr_w), 320);
  ds_wr16(layout_var(G_drv_scr_h), 200);
  if (mouse_init_dos3() != 1) return 1;
  if (mouse_set_callback(kit::probe_far(0)) != 1) return 2;
  // Ends the run if no click comes. The count goes on through the second loop, hence the higher
  // limit there.
  int guard = 0;
  while (!mouse_button_dos3(0)) {
    host_pump();
    if (++guard > 100000) return 3;
  }
  g_seen.pressed_ns = host_ns();
  // The library writes to offsets in the data segment, so the two words come from the program's
  // stack there and not from C++ locals.
  const uint16_t out = stk_alloc(4);
  mouse_get_pos_dos3(out, static_cast<uint16_t>(out + 2));
  g_seen.pos = {ds_rd16(out), ds_rd16(static_cast<uint16_t>(out + 2))};
  while (mouse_button_dos3(0)) {
    host_pump();
    if (++guard > 200000) return 4;
  }
  g_seen.released_ns = host_ns();
  g_seen.callbacks = kit::probe_count(0);
  return 0;
}

TEST(MouseHost, ScriptedClicksReachARunningProgram) {
  // The time in seconds, then X and Y in pixels. The press is expected within 10 ms after 0.25 s
  // and the release within 10 ms after 0.45 s, so the button is held for about 0.2 s.
  kit::ScopedEnv clicks("VRNH_CLICKS", "0.25:160:100");
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::probes_reset();
  mem_init_machine();
  platform_init();
  kit::DevProgramFile file(host.game_dir(), PROG_LM, main_waits_for_a_click);
  g_layout = &file.layout();
  EXPECT_EQ(file.run(), 0);
  EXPECT_EQ(g_seen.pos, std::make_pair(160, 100));
  EXPECT_GE(g_seen.pressed_ns, 250'000'000u);
  EXPECT_LT(g_seen.pressed_ns, 260'000'000u);
  EXPECT_GE(g_seen.released_ns, 450'000'000u);
  EXPECT_LT(g_seen.released_ns, 460'000'000u);
  EXPECT_EQ(g_seen.callbacks, 2) << "one report for the press (and the move), one for the release";
}

}  // namespace

}  // namespace test_dos_mouse
