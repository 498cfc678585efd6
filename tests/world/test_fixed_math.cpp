// Sine and cosine: read from the running program's own quarter-wave table,
// which the test plants as a synthetic ramp so that every entry is told
// apart.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/mem.h"
#include "core/prog.h"
#include "world/fixed_math.h"

namespace {

// Entry i of a synthetic table: distinct, so a read of the wrong entry or
// the wrong table shows.
int16_t entry(int program, uint32_t i) { return static_cast<int16_t>(0x4000 - static_cast<int32_t>(i) * 16 + program); }

void plant(int program, uint32_t base, uint16_t table) {
  for (uint32_t i = 0; i <= 1024; ++i)
    lin_wr16(base + static_cast<uint16_t>(table + 2 * i), static_cast<uint16_t>(entry(program, i)));
}

struct Program {
  int id;
  uint32_t base;
  uint16_t table;
};

TEST(FixedMath, CosineAndSineReadTheRunningProgramsTable) {
  const Program programs[] = {{PROG_INTRO, INTRO_MATHS_BASE, INTRO_COS_TABLE},
                              {PROG_LM, LM_MATHS_BASE, LM_COS_TABLE},
                              {PROG_KV, KV_MATHS_BASE, KV_COS_TABLE}};
  for (const Program& p : programs) plant(p.id, p.base, p.table);
  struct Case {
    uint16_t angle;
    int32_t want_entry;  // negative: minus entry -want_entry - 1
  };
  const Case cases[] = {
      {0x0000, 0},     {0x3FF0, 1023},
      {0x4000, -1024 - 1},  // magnitude 1024: minus entry 1024
      {0x4010, -1023 - 1},  // 1025: minus entry 1023
      {0x8000, -0 - 1},     // magnitude 2048: minus entry 0
      {0xFFFF, 1},          // -1 >> 4 = -1: entry 1, not entry 0
      {0xC000, -1024 - 1},  // -4000h: magnitude 1024
  };
  for (const Program& p : programs) {
    prog_test_set_current(p.id);
    for (const Case& c : cases) {
      const int16_t want = c.want_entry >= 0 ? entry(p.id, static_cast<uint32_t>(c.want_entry))
                                             : static_cast<int16_t>(-entry(p.id, static_cast<uint32_t>(-c.want_entry - 1)));
      EXPECT_EQ(cos16(c.angle), want) << "program " << p.id << " angle " << c.angle;
    }
    EXPECT_EQ(sin16(0x4000), cos16(0));
    EXPECT_EQ(sin16(0x0000), cos16(0xC000));
  }
  // No program running: the flight program's table.
  prog_test_set_current(0);
  EXPECT_EQ(cos16(0), entry(PROG_KV, 0));
}

// With a true cosine table the functions give the cosine and sine.
TEST(FixedMath, TrueTableGivesCosineAndSine) {
  for (uint32_t i = 0; i <= 1024; ++i)
    lin_wr16(KV_MATHS_BASE + static_cast<uint16_t>(KV_COS_TABLE + 2 * i),
             static_cast<uint16_t>(static_cast<int16_t>(16384.0 * std::cos(i * std::numbers::pi / 2048.0))));
  prog_test_set_current(PROG_KV);
  for (uint32_t a = 0; a < 0x10000; a += 0x0400) {
    const double turn = a / 65536.0 * 2 * std::numbers::pi;
    EXPECT_NEAR(cos16(static_cast<uint16_t>(a)), 16384.0 * std::cos(turn), 30.0) << a;
    EXPECT_NEAR(sin16(static_cast<uint16_t>(a)), 16384.0 * std::sin(turn), 30.0) << a;
  }
  prog_test_set_current(0);
}

}  // namespace
