// The mission shell's 3D support: the name buffers, the curve drawers as
// recorded lines, the fatal and stack reports in the shell's own formats
// with the failure they now mark, and the stack measures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_bmd.h"
#include "kit/kit_gfx.h"
#include "kit/kit_horizon.h"
#include "kit/kit_r3d.h"
#include "kit/kit_stdlib.h"
#include "world/r3d_assert.h"
#include "world/r3d_state.h"
#include "world/shape_table.h"
#include "world/shell_3d.h"
#include "world/shell_report.h"

namespace test_world_shell_3d {

namespace {

using Calls = std::vector<std::string>;

// Builds the text a recorded line call has, so that whole call lists can be compared.
std::string line(int x1, int y1, int x2, int y2) {
  return "line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " + std::to_string(y2);
}

struct Shell3d : ::testing::Test {
  kit::SynthFlight f{[] {
    kit::FlightSpec s;
    s.id = PROG_LM;
    return s;
  }()};
  // Plants the string in the data segment and pairs its offset with that segment, for the
  // functions that take far pointers.
  far_ptr far_str(const std::string& s) { return make_far(cur_dgroup, f.str(s)); }
};

TEST_F(Shell3d, SrcNameAndTheTwoBuffers) {
  struct Case {
    std::string path, name;
  };
  // The name runs from after the last backslash to the first dot after it, in upper case, and is
  // cut to 79 characters.
  const Case cases[] = {{"X:\\DIR\\FILE.C", "FILE"},
                        {"plain", "PLAIN"},
                        {"a\\b.c.d", "B"},
                        {"dir\\", ""},
                        {std::string(100, 'q'), std::string(79, 'Q')}};
  for (const Case& c : cases) EXPECT_EQ(f.prog().str_at(src_name(far_str(c.path))), c.name) << c.path;
  const uint16_t a = src_name(far_str("one.c")), b = src_name(far_str("two.c"));
  EXPECT_NE(a, b);
  EXPECT_EQ(f.prog().str_at(a), "ONE");
  EXPECT_EQ(f.prog().str_at(b), "TWO");
  // A result therefore lasts only until the second call after it; using three names at once would
  // overwrite the first.
  EXPECT_EQ(src_name(far_str("x")), a);  // the buffers alternate
  // str_rotbuf copies without changing case or cutting the path. It takes turns in the same pair
  // of buffers as src_name, so it gets the one that a does not occupy.
  const uint16_t r = str_rotbuf(far_str("Keep.Me\\As.is"));
  EXPECT_EQ(f.prog().str_at(r), "Keep.Me\\As.is");
  EXPECT_NE(r, a);
}

TEST_F(Shell3d, Bezier2DrawsTwoToTheNLinesOnTheCurve) {
  kit::ShellDrawRecorder rec;
  // With n = 0 there is one line, straight from the first point to the last; the middle point (50,
  // -20) has no effect.
  bezier2_draw(0, 3, 50, 9, 4, -20, 7);
  EXPECT_EQ(rec.calls, Calls{line(3, 4, 9, 7)});
  // n = 2: four lines through the curve's points i / 4, each floored.
  rec.calls.clear();
  const int x0 = 0, x1 = 40, x2 = 80, y0 = 0, y1 = 64, y2 = 0;
  bezier2_draw(2, x0, x1, x2, y0, y1, y2);
  Calls want;
  // The quadratic curve at t = i / 4 with everything scaled by 16. For i = 1, x = (2 * 40 * 3 +
  // 80) / 16 = 20 and y = 2 * 64 * 3 / 16 = 24, so the first line goes from (0, 0) to (20, 24).
  auto pt = [](int a, int b, int c, int i) {
    return static_cast<int>(std::floor((a * (4 - i) * (4 - i) + 2 * b * i * (4 - i) + c * i * i) / 16.0));
  };
  for (int i = 0; i < 4; ++i)
    want.push_back(line(pt(x0, x1, x2, i), pt(y0, y1, y2, i), pt(x0, x1, x2, i + 1), pt(y0, y1, y2, i + 1)));
  EXPECT_EQ(rec.calls, want);
  rec.calls.clear();
  bezier2_draw(4, 5, 5, 5, 6, 6, 6);  // every point the same: no line
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Shell3d, Curve4OfASquareIsClosedThroughTheSideMidpoints) {
  kit::ShellDrawRecorder rec;
  const uint16_t xs = f.prog().plant_words({0, 64, 64, 0});
  const uint16_t ys = f.prog().plant_words({0, 0, 64, 64});
  curve4_draw(xs, ys);
  ASSERT_FALSE(rec.calls.empty());
  ASSERT_LE(rec.calls.size(), 32u);
  std::vector<std::array<int, 4>> seg;
  for (const std::string& c : rec.calls) {
    std::array<int, 4> s{};
    ASSERT_EQ(std::sscanf(c.c_str(), "line %d %d %d %d", &s[0], &s[1], &s[2], &s[3]), 4) << c;
    // Lines whose ends coincide must have been dropped.
    EXPECT_FALSE(s[0] == s[2] && s[1] == s[3]) << c;
    seg.push_back(s);
  }
  for (size_t i = 0; i < seg.size(); ++i) {
    const auto& a = seg[i];
    // The index wraps, so the last line's end is also checked against the first line's start,
    // which is what closes the curve.
    const auto& b = seg[(i + 1) % seg.size()];
    EXPECT_TRUE(a[2] == b[0] && a[3] == b[1]) << "gap after line " << i;
  }
  // The arcs start at the midpoints of the edges (3, 0), (0, 1), (1, 2), (2, 3).
  EXPECT_EQ(seg.front()[0], 0);
  EXPECT_EQ(seg.front()[1], 32);
  for (const auto& m : {std::array<int, 2>{32, 0}, {64, 32}, {32, 64}}) {
    bool found = false;
    for (const auto& s : seg) found = found || (s[0] == m[0] && s[1] == m[1]);
    EXPECT_TRUE(found) << m[0] << "," << m[1];
  }
}

// Flat bitmap items: two frames in sprite slot 0, the item's number offset
// by the sprite base, the centre from the state block, the hotspots by the
// item's number divided by the scale divisor.
struct FlatItems : Shell3d {
  kit::GfxCapture cap;
  uint16_t set = 0;
  FlatItems() {
    // Frame 0 is 20 x 10 and frame 1 is 16 x 12. The sizes differ so that picking the wrong frame
    // shows in the drawn width and height.
    set = kit::plant_frames({{20, 10}, {16, 12}});
    const ts_vars& v = ts_vars_now();
    // The slot array and its count must exist before set_sprite_slot fills slot 0.
    ds_wr16(v.sprite_slots, f.plant(std::vector<uint8_t>(4, 0)));
    ds_wr16(v.sprite_count, 1);
    kit::set_sprite_slot(0, set, 2);
    ds_wr16(LM_SPRITE_BASE, 1);
    // Item positions are relative to this centre: x = -3 and y = 4 draw at 150 - 3 = 147 and 90 +
    // 4 = 94.
    lin_wr16(r3d_state() + R3D_CENTRE_X, 150);
    lin_wr16(r3d_state() + R3D_CENTRE_Y, 90);
    // Hotspot pairs of numbers 0 and 1.
    const uint16_t pairs = f.plant({9, static_cast<uint8_t>(-6), 0, 0});
    ds_wr32(LM_HOTSPOTS, make_far(cur_dgroup, pairs));
  }
  // Lays out the nine-byte item: number, x and y as signed bytes, then the two scales and the
  // angle as words, low byte first.
  uint32_t item(int8_t n, int8_t x, int8_t y, uint16_t sx, uint16_t sy, uint16_t angle) {
    const std::vector<uint8_t> b = {static_cast<uint8_t>(n), static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                    static_cast<uint8_t>(sx), static_cast<uint8_t>(sx >> 8), static_cast<uint8_t>(sy),
                                    static_cast<uint8_t>(sy >> 8), static_cast<uint8_t>(angle),
                                    static_cast<uint8_t>(angle >> 8)};
    return make_far(cur_dgroup, f.plant(b));
  }
  uint16_t frame(int k) const { return ds_rd16(static_cast<uint16_t>(set + 2 * k)); }
};

TEST_F(FlatItems, SizePositionAndHotspot) {
  struct Case {
    uint16_t divisor, sx, sy;
    std::vector<int32_t> args;  // frame, x, y, angle, w x C, h x C, hx, hy
  };
  // Number 0 + base 1 = frame 1 (16 x 12); scale 0 means 400h.
  const Case cases[] = {
      {1, 0, 0, {frame(1), 147, 94, 0x1234, 16, 12, 9, -6}},
      {3, 0x200, 0x800, {frame(1), 147, 94, 0x1234, 24, 72, 3, -2}},  // 8 x 3, 24 x 3
      {0, 0, 0, {frame(1), 147, 94, 0x1234, 0, 0, 0, 0}},            // the division guard
  };
  // In the second case the scales are in 400h units: 16 * 200h / 400h = 8 wide, times the divisor
  // 3 is 24. The hotspot is divided instead, 9 / 3 = 3 and -6 / 3 = -2. A divisor of 0 gives zeros
  // and still makes one call.
  for (const Case& c : cases) {
    cap.clear();
    ds_wr16(LM_BM_SCALE_DIV, c.divisor);
    // Cleared before the call, so the 1 found in the capture was set by the drawing itself.
    kit::set_blk8(DRV_CLIP_ON, 0);
    const kit::Stop s = f.run([&] { bm_draw_item_flat(item(0, -3, 4, c.sx, c.sy, 0x1234)); });
    ASSERT_EQ(s.fatal, "");
    ASSERT_EQ(cap.calls().size(), 1u) << c.divisor;
    EXPECT_EQ(cap.calls()[0].args, c.args) << c.divisor;
    EXPECT_EQ(cap.calls()[0].clip_on, 1);
  }
  cap.clear();
  bm_draw_item_flat(item(0, 0, 0, 0x10, 0, 0));  // 16 x 10h >> 10 = 0: nothing
  EXPECT_TRUE(cap.calls().empty());
}

TEST_F(FlatItems, AMissingBitmapStopsAtLine95) {
  // Only the assert line gets a visible format; the heading and the state lines are planted empty,
  // so the console holds just the name, line number and default text.
  f.prog().put_str(LM_BM_ASSERT_NAME, "lm_ts.c");
  f.prog().put_str(LM_ASSERT_HEAD, "");
  f.prog().put_str(LM_ASSERT_LINE, "%s:%u %s|");
  f.prog().put_str(LM_ASSERT_DEFAULT, "d");
  for (const lm_state_line& l : LM_ASSERT_STATE) f.prog().put_str(l.format, "");
  error_exit_clear();
  // Number 5 plus the base 1 asks for frame 6, and the slot has only two.
  const kit::Stop s = f.run([&] { bm_draw_item_flat(item(5, 0, 0, 0, 0, 0)); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, "lm_ts.c:95 d|");
  EXPECT_TRUE(error_exit_taken());
}

TEST_F(Shell3d, FatalReportInTheShellsFormatsEndsAsAFailure) {
  kit::plant_shell_reports(f);
  // Use is counted down from FFFFh, so a lowest stack pointer of F000h is reported as FFFFh -
  // F000h = 4095 bytes.
  ds_wr32(LM_STACK_LOWEST, 0xF000);
  ds_wr32(LM_STACK_SOURCE, far_str("C:\\SRC\\DEEP.C"));
  ds_wr16(LM_STACK_LINE, 7);
  error_exit_clear();
  const uint16_t text = f.str("boom");
  const kit::Stop s = f.run([&] { ts_fatal(far_str("x:\\lib\\shape.cpp"), 12, text); });
  EXPECT_EQ(s.console, "H1|H2|SHAPE:12:boom|ST|by DEEP|ln 7|used 4095|");
  // The exit code stays 0 for a fatal report. The failure shows only in error_exit_taken, which is
  // why the mark is cleared before the run.
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_TRUE(error_exit_taken());
  EXPECT_TRUE(s.sp_kept);
}

TEST_F(Shell3d, FatalReportWithoutTextPrintsTheDefault) {
  kit::plant_shell_reports(f);
  ds_wr32(LM_STACK_LOWEST, 0xFFFF);
  ds_wr32(LM_STACK_SOURCE, far_str("q.c"));
  ds_wr16(LM_STACK_LINE, 1);
  // A text offset of 0 means no text, and the planted default d is printed in its place.
  const kit::Stop s = f.run([&] { ts_fatal(far_str("a.c"), 2, 0); });
  EXPECT_EQ(s.console, "H1|H2|A:2:d|ST|by Q|ln 1|used 0|");
}

TEST_F(Shell3d, StackCheckRecordsTheDeepestUseAndReportsAnOverflow) {
  kit::plant_shell_reports(f);
  ds_wr16(layout_var(G_Ustklen), 0x1000);  // the stack's lower end at F000h; overflow below F12Bh
  // One above the highest 16-bit stack pointer, so the first check is sure to count as deeper and
  // be recorded.
  ds_wr32(LM_STACK_LOWEST, 0x10000);
  const kit::Keep<uint16_t> stack(dg_sp, 0xF800);
  stack_check(far_str("a\\first.c"), 3);
  EXPECT_EQ(ds_rd32(LM_STACK_LOWEST), 0xF800u);
  EXPECT_EQ(ds_rd16(LM_STACK_LINE), 3);
  dg_sp = 0xFA00;
  stack_check(far_str("b\\higher.c"), 4);  // not deeper: kept
  EXPECT_EQ(ds_rd16(LM_STACK_LINE), 3);
  dg_sp = 0xF12B;
  stack_check(far_str("c\\edge.c"), 5);  // exactly at the margin: no report
  EXPECT_EQ(ds_rd16(LM_STACK_LINE), 5);
  error_exit_clear();
  dg_sp = 0xF12A;
  const kit::Stop s = f.run([&] { stack_check(far_str("d\\over.c"), 6); });
  EXPECT_EQ(s.console, "OV|in OVER|at 6|ST|by OVER|ln 6|used 3797|");
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_TRUE(error_exit_taken());
}

TEST_F(Shell3d, StackFreeByTheRule) {
  ds_wr16(layout_var(G_Ustklen), 0x1000);
  // Restores the stack pointer when the test ends, since the loop overwrites it.
  const kit::Keep<uint16_t> stack(dg_sp);
  struct Case {
    uint16_t sp, free;
  };
  // dg_sp + _stklen - 3 - 10000h, 0 once (dg_sp - 4) + _stklen <= FFFFh.
  for (const Case c : {Case{0xF800, 0x07FD}, Case{0xF004, 1}, Case{0xF003, 0}, Case{0x8000, 0}}) {
    // F800h + 1000h - 3 - 10000h = 7FDh. At 8000h the same sum would wrap to 8FFDh in 16 bits, so
    // the zero case has to be decided first.
    dg_sp = c.sp;
    EXPECT_EQ(stack_free(), c.free) << c.sp;
  }
}

}  // namespace

}  // namespace test_world_shell_3d
