// The computer pilots' self-test in a synthetic flight program on the
// kit's files: a clean 400-frame run of two fighters that take each other
// on, the same twice; the choice of the
// test, the run hint, the environment (interval, types, quiet), missing
// and short files, and the failures it reports (an unregistered state, a
// timer that does not start at its period, a think with the timer running).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test_entries.h"
#include "kit/kit.h"
#include "kit/kit_ai_test.h"
#include "kit/kit_brains.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "sim/ai_test.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/flight_tasks.h"
#include "sim/object_rec.h"

namespace test_sim_ai_selftest {

namespace {

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

std::string frame_tag(int frame) {
  char b[16];
  std::snprintf(b, sizeof b, "  f%-4d ", frame);
  return b;
}

// The environment of one run; null unsets.
struct Env {
  const char* test = "ai";
  const char* frames = nullptr;
  const char* every = nullptr;
  const char* types = nullptr;
  const char* quiet = "1";
};

struct AiRun {
  kit::SynthFlight f;
  kit::Stop stop;
  int status = -99;
  explicit AiRun(const Env& e = {}, const std::array<kit::AiType, 2>& types = kit::ai_types()) {
    kit::setenv_for_test("VRNH_TEST", e.test);
    kit::setenv_for_test("VRNH_AI_FRAMES", e.frames);
    kit::setenv_for_test("VRNH_AI_EVERY", e.every);
    kit::setenv_for_test("VRNH_AI_TYPES", e.types);
    kit::setenv_for_test("VRNH_AI_QUIET", e.quiet);
    kit::write_ai_test_files(f.dir(), types);
    kit::plant_ai_test_image(f);
  }
  const std::string& run() {
    stop = f.run([&] { status = dev_test_entries.sim_world_b(); });
    return stop.console;
  }
  // The waypoints state of both fighters acts (and thinks) through the
  // kit's handlers instead of its routines.
  void waypoints_handlers(std::function<uint32_t(uint16_t)> act, bool think = false) {
    const far_ptr a = kit::brain_handler(0, std::move(act));
    const far_ptr t = think ? kit::brain_handler(1) : far_ptr{0};
    kit::plant_state(KV_STATE_WAYPOINTS, {.period = kit::AI_KIT_PERIOD, .scratch = kit::AI_KIT_SCRATCH, .act = a, .think = t});
  }
};

int status_lines(const std::string& out) { return count(out, " pos "); }

bool is_a(uint16_t plane) { return ds_rd8(static_cast<uint16_t>(plane + PLANE_SEQ)) == 0; }

TEST(AiSelfTest, FourHundredFramesRunCleanAndAlikeTwice) {
  std::string first;
  for (int pass = 0; pass < 2; ++pass) {
    AiRun r({.quiet = nullptr}, kit::ai_fighter_types());
    const uint16_t objects = ds_rd16(KV_OBJECT_COUNT);
    const std::string& out = r.run();
    // One dword write: ship count 0, plane count 2; the object count after
    // them is left alone.
    EXPECT_EQ(ds_rd16(KV_SHIP_COUNT), 0);
    EXPECT_EQ(ds_rd16(KV_PLANE_COUNT), 2);
    EXPECT_EQ(ds_rd16(KV_OBJECT_COUNT), objects);
    ASSERT_EQ(r.stop.fatal, "") << out.substr(0, 3000);
    EXPECT_EQ(r.status, 0) << out.substr(0, 3000);
    EXPECT_EQ(count(out, "  FAIL:"), 0);
    EXPECT_EQ(status_lines(out), 32);
    for (int k = 25; k <= 400; k += 25) {
      EXPECT_EQ(count(out, frame_tag(k) + "A "), 1) << k;
      EXPECT_EQ(count(out, frame_tag(k) + "B "), 1) << k;
    }
    EXPECT_NE(out.find("  F4U: class 0, energy 3, dive pitch -6000, climb modes 1/2\n"
                       "  ZERO_22: class 0, energy 2, dive pitch -5000, climb modes 0/3\n"
                       "  descriptors: 57 registered, scratch max 24\n"
                       "  f0    plane A: ? (0000) -> waypoints (041C)  tgt -\n"
                       "  f0    plane B: ? (0000) -> waypoints (041C)  tgt -\n"
                       "--- 400 frames ---\n"),
              std::string::npos)
        << out.substr(0, 2000);
    EXPECT_TRUE(out.ends_with("VRNH_TEST=ai: 0 failure(s)\n"));
    // The two fighters took each other on: some state line enters a
    // dogfight state.
    int fights = 0;
    for (int i = 0; i < DF_STATE_COUNT; ++i) {
      const auto d = static_cast<uint16_t>(KV_DF_CLIMB + 20 * i);
      char entry[32];
      std::snprintf(entry, sizeof entry, "-> %s (%04X)", ai_state_name(d), d);
      fights += count(out, entry);
    }
    EXPECT_GT(fights, 0);
    EXPECT_TRUE(r.stop.sp_kept);
    EXPECT_EQ(swb_state_hook, nullptr);
    EXPECT_EQ(swb_rng_hook, nullptr);
    if (pass == 0)
      first = out;
    else
      EXPECT_EQ(out, first);
  }
}

TEST(AiSelfTest, OnlyExactlyAiIsChosen) {
  kit::SynthFlight f;
  for (const char* v : {"ai ", "AI", "", "fm"}) {
    kit::setenv_for_test("VRNH_TEST", v);
    int status = 0;
    const kit::Stop s = f.run([&] { status = sim_world_b_dev_test(); });
    EXPECT_EQ(status, -1) << v;
    EXPECT_EQ(s.console, "") << v;
  }
  kit::setenv_for_test("VRNH_TEST", nullptr);
  EXPECT_EQ(sim_world_b_dev_test(), -1);
}

TEST(AiSelfTest, OutsideTheFlightProgramOnlyTheRunHint) {
  kit::setenv_for_test("VRNH_TEST", "ai");
  kit::FlightSpec setup;
  setup.id = PROG_LM;
  kit::SynthFlight f(setup);
  int status = -99;
  const kit::Stop s = f.run([&] { status = sim_world_b_dev_test(); });
  EXPECT_EQ(status, 4);
  EXPECT_EQ(s.console, "VRNH_TEST=ai: run KV (--start 3)\n");
  EXPECT_TRUE(s.sp_kept);
}

TEST(AiSelfTest, StatusInterval) {
  struct Case {
    const char* frames;
    const char* every;
    int count;  // as the program's 16-bit atoi reads it
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"5", "0", 5, {1, 2, 3, 4, 5}},  // below 1: every frame
      {"4", "-3", 4, {1, 2, 3, 4}},
      {"30", nullptr, 30, {25, 30}},   // the last frame too
      {"7", "3", 7, {3, 6, 7}},
      {"65561", nullptr, 25, {25}},
      {"0", nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    AiRun r({.frames = c.frames, .every = c.every});
    const std::string& out = r.run();
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_EQ(status_lines(out), 2 * static_cast<int>(c.shown.size())) << c.frames << " " << (c.every ? c.every : "-");
    for (int k : c.shown) EXPECT_EQ(count(out, frame_tag(k) + "A "), 1) << k;
    EXPECT_NE(out.find("--- " + std::to_string(c.count) + " frames ---\n"), std::string::npos) << c.frames;
  }
}

TEST(AiSelfTest, TypeNames) {
  // No comma: only the usage line.
  {
    AiRun r({.types = "F4U"});
    EXPECT_EQ(r.run(), "VRNH_AI_TYPES: two names\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.stop.sp_kept);
  }
  // Empty: the default pair.
  {
    AiRun r({.frames = "1", .types = ""});
    const std::string& out = r.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(out.find("  F4U: class 1,"), std::string::npos);
    EXPECT_NE(out.find("  ZERO_22: class 2,"), std::string::npos);
  }
  // The pair reversed; and only 63 characters are used, so a long second
  // name is cut before its file is looked for.
  {
    AiRun r({.frames = "1", .types = "ZERO_22,F4U"});
    const std::string& out = r.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(out.find("  ZERO_22: class 2,"), out.find("  F4U: class 1,"));
  }
  {
    const std::string second(70, 'X');
    AiRun r({.types = ("F4U," + second).c_str()});
    const std::string& out = r.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(out.find("  F4U: class 1,"), std::string::npos);
    EXPECT_NE(out.find("  cannot open " + std::string(59, 'X') + ".DAT\n"), std::string::npos) << out;
    EXPECT_TRUE(r.stop.sp_kept);
  }
}

TEST(AiSelfTest, MissingOrShortFilesEndWithOne) {
  struct Case {
    const char* file;
    bool missing;  // else one byte short
    const char* line;
  };
  const Case cases[] = {
      {"VEDRA1.PLT", true, "  cannot open VEDRA1.PLT\n"},
      {"BELMAR1.PLT", true, "  cannot open BELMAR1.PLT\n"},
      {"ZERO_22.FMD", true, "  cannot open ZERO_22.FMD\n"},
      {"SDEF.DAT", true, "  cannot open SDEF.DAT\n"},
      {"F4U.DAT", false, nullptr},
      {"SDEF.DAT", false, nullptr},
  };
  for (const Case& c : cases) {
    AiRun r;
    const std::string name = r.f.dir().str() + "/" + c.file;
    if (c.missing) {
      std::remove(name.c_str());
    } else {
      const std::string bytes = r.f.dir().read(c.file);
      r.f.dir().write(c.file, bytes.substr(0, bytes.size() - 1));
    }
    const std::string& out = r.run();
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(out.find("--- "), std::string::npos) << c.file;
    EXPECT_EQ(count(out, "cannot open"), c.line ? 1 : 0) << out;
    if (c.line) {
      EXPECT_TRUE(out.ends_with(c.line)) << out;
    }
    EXPECT_TRUE(r.stop.sp_kept);
  }
}

TEST(AiSelfTest, DrawsArePrintedUnlessQuiet) {
  // A's first act draws range(7), then a raw word: the first draws of the
  // generator seeded from the image's table with k 55 and j 24.
  kit::RngModel model(kit::rng_seeds());
  const uint16_t v1 = model.next(), v2 = model.next();
  char want[96];
  std::snprintf(want, sizeof want, "    rng f1    range(7) = %d\n    rng f1    next = %04X\n", (v1 & 0x7FFF) % 7, v2);
  for (const char* quiet : {static_cast<const char*>(nullptr), ""}) {
    AiRun r({.frames = "1", .quiet = quiet});
    bool drawn = false;
    r.waypoints_handlers([&](uint16_t) -> uint32_t {
      if (!drawn) {
        drawn = true;
        swb_rng_range(7);
        swb_rng();
      }
      return 0;
    });
    const std::string& out = r.run();
    EXPECT_EQ(r.status, 0);
    if (quiet) {
      EXPECT_EQ(count(out, "    rng "), 0) << out;
    } else {
      // A's two draws come first; the spotting pass's looks draw after them.
      EXPECT_NE(out.find(want), std::string::npos) << out;
      EXPECT_EQ(out.find("    rng "), out.find(want)) << out;
    }
  }
}

TEST(AiSelfTest, TargetMarks) {
  // A targets the stand-in player's plane and then enters `climb`; B
  // targets A. Another object is '?' in a state line, '@' in a status line.
  AiRun r({.frames = "1"});
  // `climb` without routines: A stays in it for its status line.
  kit::plant_state(KV_DF_CLIMB, {.period = kit::AI_KIT_PERIOD, .scratch = kit::AI_KIT_SCRATCH});
  r.waypoints_handlers([](uint16_t obj) -> uint32_t {
    if (is_a(obj)) {
      ds_wr16(static_cast<uint16_t>(obj + PLANE_TARGET), ds_rd16(KV_PLAYER_PLANE));
      brain_set_state(static_cast<uint16_t>(obj + OBJ_BRAIN), KV_DF_CLIMB);
    } else {
      ds_wr16(static_cast<uint16_t>(obj + PLANE_TARGET), ds_rd16(ds_rd16(KV_PLANE_LIST)));
    }
    return 0;
  });
  const std::string& out = r.run();
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_NE(out.find("  f1    plane A: waypoints (041C) -> climb (16B5)  tgt ?\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  f1    A climb        pos "), std::string::npos) << out;
  EXPECT_NE(out.find("  tgt @  rng "), std::string::npos) << out;
  EXPECT_NE(out.find("  f1    B waypoints    pos "), std::string::npos) << out;
  EXPECT_NE(out.find("  tgt A  rng "), std::string::npos) << out;
}

TEST(AiSelfTest, EnteringAnUnregisteredStateFails) {
  AiRun r({.frames = "3"});
  constexpr uint16_t STRAY = 0x1900;
  kit::plant_state(STRAY, {.period = 512, .scratch = 4});
  r.waypoints_handlers([](uint16_t obj) -> uint32_t {
    brain_set_state(static_cast<uint16_t>(obj + OBJ_BRAIN), STRAY);
    return 0;
  });
  const std::string& out = r.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(out.find("  f1    plane A: waypoints (041C) -> ? (1900)  tgt -\n"
                     "  FAIL: descriptor 1900 is not registered\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("VRNH_TEST=ai: 2 failure(s)\n")) << out;  // A and B
}

TEST(AiSelfTest, ANewStatesTimerMustStartAtItsPeriod) {
  // Only A enters the state, in its act pass, and the think pass counts it
  // down once: period + jitter (the third entry since the reset: 7) - 256.
  // `level` and `extend` take their period from the pilot's word +6 (raw
  // skill 512: 60, x 256 = 15360), not from the descriptor.
  struct Case {
    uint16_t state;
    int32_t period;
    const char* fail;
  };
  const Case cases[] = {
      {KV_DF_CLIMB, 512, nullptr},
      {KV_DF_CLIMB, 1000, nullptr},
      {KV_DF_LEVEL, 15360, nullptr},
      {KV_DF_LEVEL, 512, "  FAIL: plane A timer 263 after entering level (period 15360)\n"},
      {KV_DF_EXTEND, 300, "  FAIL: plane A timer 51 after entering extend (period 15360)\n"},
  };
  for (const Case& c : cases) {
    AiRun r({.frames = "1"});
    kit::plant_state(c.state, {.period = c.period, .scratch = 4});
    r.waypoints_handlers([&](uint16_t obj) -> uint32_t {
      if (is_a(obj)) brain_set_state(static_cast<uint16_t>(obj + OBJ_BRAIN), c.state);
      return 0;
    });
    const std::string& out = r.run();
    EXPECT_EQ(count(out, "  FAIL:"), c.fail ? 1 : 0) << out;
    if (c.fail) {
      EXPECT_NE(out.find(c.fail), std::string::npos) << out;
    }
    EXPECT_EQ(r.status, c.fail ? 1 : 0);
  }
}

TEST(AiSelfTest, AThinkWithTheTimerRunningFails) {
  // A's act raises its own timer in frame 2 while the state has a think
  // routine: to the test the state thought before its time.
  AiRun r({.frames = "3"});
  int calls = 0;
  r.waypoints_handlers(
      [&](uint16_t obj) -> uint32_t {
        if (++calls == 3) ds_wr32(static_cast<uint16_t>(obj + OBJ_BRAIN + BRAIN_TIMER), 5000);
        return 0;
      },
      true);
  const std::string& out = r.run();
  EXPECT_EQ(r.status, 1);
  // Entered at frame 0 with 512 + 13, counted down once: 269; then 5000 - 256.
  EXPECT_NE(out.find("  FAIL: plane A thought with its timer running (269 -> 4744)\n"), std::string::npos) << out;
  EXPECT_EQ(count(out, "  FAIL:"), 1);
}

}  // namespace

}  // namespace test_sim_ai_selftest
