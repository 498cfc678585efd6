// The guns-and-bombs self-test run inside a synthetic flight program on the
// kit's MEC files and F4U.FMD: every check passes with its exact line; a
// missing MEC file or type file ends it with its message and status 4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/dev_test_entries.h"
#include "dos/kv_memory.h"
#include "kit/kit.h"
#include "kit/kit_bombs.h"
#include "kit/kit_fmd.h"
#include "kit/kit_guns.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "sim/fm_state.h"
#include "sim/fm_test.h"
#include "sim/object_rec.h"

namespace test_sim_ballistics_test {

namespace {

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Bullet type 0: damage 5, refire 256, speed 300, life 2000, range 70000;
// six bomb types, type 5 with weight 0130h.
std::vector<kit::BulletRec> bullets() { return {{.damage = 5, .refire = 256, .speed = 300, .life = 2000, .range = 70000}}; }
std::vector<kit::BombRec> bombs() {
  std::vector<kit::BombRec> b(6, kit::BombRec{.shape = 1, .weight = 0x20, .damage = 50, .blast = 30, .radius = 400});
  b[5].weight = 0x0130;
  return b;
}

struct Ballistics {
  kit::SynthFlight f;
  int status = -99;
  kit::Stop stop;
  explicit Ballistics(bool bullet_file = true, bool bomb_file = true, bool fmd = true) {
    if (bullet_file) f.dir().write("BULLETS.MEC", kit::bullet_table_file(bullets()));
    if (bomb_file) f.dir().write("BOMBS.MEC", kit::bomb_table_file(bombs()));
    if (fmd) kit::write_fmd_files(f.dir());
    kit::set_bullet_use(0, 1, 0);
    fm_reset_globals();
    // The self-test runs before anything else: no mission arena yet.
    arena_done();
  }
  void run() {
    stop = f.run([&] { status = dev_test_entries.sim_world_a(); });
  }
};

TEST(BallisticsSelfTest, EveryCheckPassesWithItsLine) {
  kit::setenv_for_test("VRNH_TEST", "ballistics");
  kit::setenv_for_test("VRNH_FM_EVERY", "1000");
  Ballistics t;
  t.run();
  const std::string& out = t.stop.console;
  EXPECT_EQ(t.stop.fatal, "");
  EXPECT_EQ(t.status, 0) << out;
  EXPECT_EQ(count(out, "  FAIL: "), 0) << out;
  EXPECT_EQ(count(out, "  ok: "), 14) << out;
  const char* const lines[] = {
      "BULLETS.MEC: 1 records of 16 bytes\n",
      "BOMBS.MEC: 6 records of 10 bytes\n",
      "--- guns ---\n",
      "bullet type 0: damage 5, refire 256, speed 300, life 2000, range 70000\n",
      "  ok: gun_fire: one bullet spawned (fired 1, alive 1)\n",
      "  ok: rounds 100 -> 99 (DS:134E[0] = 1 per burst)\n",
      "  ok: side toggled (st+0A 4000), DS:1360 = 1\n",
      "  ok: refire interval: a second shot at the same clock is refused\n",
      "  ok: dir points at heading 45 (x<0, y>0), pitch up\n",
      "  ok: bullet steps = dir*dt(speed)>>14, timer -= DS:711E, +1C = old - new (8 frames, 0 mismatches)\n",
      // Life 2000 less 4 x 256 and 4 x 192: 208 left, one step to 0 and one
      // more that finds it out.
      "  ok: bullet deleted when its timer runs out: 2 more frames (expected 2)\n",
      "  ok: second shot from side 1 (DS:1360 = 2)\n",
      "--- bombs (player) ---\n",
      "  ok: flags: first frame 2000h + lead 4000h; +1A = MEC weight | 0Fh\n",
      "  ok: first frame skipped\n",
      "VRNH_TEST=ballistics: 0 failure(s)\n",
  };
  size_t from = 0;
  for (const char* line : lines) {
    const size_t at = out.find(line, from);
    EXPECT_NE(at, std::string::npos) << line << out;
    if (at != std::string::npos) from = at;
  }
  // The bomb: flags 5, shape 0 + 7 + 1, class word 6051h (class 1, type 5),
  // eviction word 013Fh, at the test plane's place with vz turned down.
  EXPECT_NE(out.find("bomb: kind 0005 shape 8 flags 6051 weight 013F  pos 0 0 20000  v -120 200 -25  g "),
            std::string::npos)
      << out;
  EXPECT_EQ(count(out, "  ok: release: velocity = plane velocity with vz = -|vz|, g = (rng & 7) + 0Dh = "), 1);
  EXPECT_EQ(count(out, "  ok: horizontal: vx -2 decayed (negative), vy 200 kept (sign quirk); g capped "), 1) << out;
  EXPECT_EQ(ds_rd16(KV_PLAYER_PLANE), 0);
  EXPECT_TRUE(t.stop.sp_kept);
}

// Every frame of the bomb's fall is traced with an interval of 1.
TEST(BallisticsSelfTest, TraceIntervalOneShowsEveryFrame) {
  kit::setenv_for_test("VRNH_TEST", "ballistics");
  kit::setenv_for_test("VRNH_FM_EVERY", "0");
  Ballistics t;
  t.run();
  EXPECT_EQ(t.status, 0);
  EXPECT_NE(t.stop.console.find("  frame   0 dt 100: pos "), std::string::npos);
  EXPECT_NE(t.stop.console.find("  frame  17 dt 080: pos "), std::string::npos);
  EXPECT_NE(t.stop.console.find("  frame  30 dt 080: pos "), std::string::npos);
}

TEST(BallisticsSelfTest, AMissingFileEndsWithItsMessage) {
  kit::setenv_for_test("VRNH_TEST", "ballistics");
  struct Case {
    bool bullets, bombs, fmd;
    std::string out;
  } cases[] = {
      {false, true, true, "BOMBS.MEC: 6 records of 10 bytes\nMEC files not found\n"},
      {true, false, true, "BULLETS.MEC: 1 records of 16 bytes\nMEC files not found\n"},
      {true, true, false, "BULLETS.MEC: 1 records of 16 bytes\nBOMBS.MEC: 6 records of 10 bytes\nF4U.FMD not found\n"},
  };
  for (const Case& c : cases) {
    Ballistics t(c.bullets, c.bombs, c.fmd);
    t.run();
    EXPECT_EQ(t.status, 4);
    EXPECT_EQ(t.stop.console, c.out);
    EXPECT_TRUE(t.stop.sp_kept);
  }
}

}  // namespace

}  // namespace test_sim_ballistics_test
