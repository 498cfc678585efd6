// The per-frame palette effects as recorded effect calls: the mission
// start, the cloud deck by altitude, the weather switch, the darkness
// levels, the sun and glare; the palette trick file; the overcast test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/pal_fx.h"
#include "kit/kit.h"
#include "kit/kit_pages.h"
#include "kit/kit_paltrick.h"
#include "world/horizon.h"
#include "world/palfx.h"

namespace test_world_palfx {

namespace {

using kit::PalFxRecorder;
using Calls = std::vector<std::string>;

// Member order matters only in that the recorder is in place before SetUp runs. SetUp ends with
// palette_effects_init, so a test that reads rec.calls before its first frame sees the mission
// start's calls. The eye starts at 30000, well above the deck, with glare, weather and overcast
// all on; a test changes just the switch it is about.
struct PaletteEffects : ::testing::Test {
  kit::SynthFlight f;
  PalFxRecorder rec;
  void SetUp() override {
    ds_wr8(KV_REALISM_GLARE, 1);
    ds_wr8(KV_REALISM_WEATHER, 1);
    ds_wr8(KV_OVERCAST, 1);
    kit::plant_eye_altitude(f, 30000);
    palette_effects_init();
  }
  // One frame at altitude a; the calls it made.
  Calls frame(int32_t a) {
    // The altitude is planted first and the record cleared next, so rec.calls and rec.sets
    // afterwards describe this one frame. The effect state in the data segment is kept between
    // frames, which the tests of unchanged values depend on.
    kit::plant_eye_altitude(f, a);
    rec.calls.clear();
    palfx_frame();
    return rec.calls;
  }
  int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
};

TEST_F(PaletteEffects, MissionStartResetsEveryEffectAndWord) {
  // Each entry is a recorded call: the effect number, then the two values that rec.sets later
  // returns without the number. The comparison fixes the order too. Effects 1 to 4 get no call
  // here.
  const Calls want = {"set 0 0 0",  "set 9 1 16384", "set 10 1 14336", "set 5 0 0",   "set 6 0 -1",
                      "set 7 0 -1", "set 8 0 0",     "set 11 0 0",     "set 12 0 -1", "reset"};
  EXPECT_EQ(rec.calls, want);
  EXPECT_EQ(ds_rd8(DECK_BELOW_MID), 0);
  EXPECT_EQ(i16(DECK_SKY_ARG1), 112);
  EXPECT_EQ(i16(DECK_SKY_ARG2), 128);
  EXPECT_EQ(i16(SKY_BANDS_ON), 1);
  EXPECT_EQ(i16(DECK_POSITION), 2);
  // A switch of 0 or 1 cannot match FFh, and the darkness levels used below cannot match FFFFh, so
  // the first frame finds both changed.
  EXPECT_EQ(ds_rd8(PFX_LAST_WEATHER), 0xFF);
  EXPECT_EQ(ds_rd16(PFX_LAST_DARKNESS), 0xFFFF);
}

TEST_F(PaletteEffects, TheDeckByAltitude) {
  // At 14000 the distance from 16000 is 2000, so w = 8 x 500 = 4000. At 16000 it would be 20000
  // and is capped to 15616. At both edges w is 0 but the position is still 1, and one unit further
  // out the position changes. Exactly 16000 does not count as below the middle.
  struct Case {
    int32_t alt;
    int16_t position;
    std::string deck;  // effect 5
    uint8_t below_mid;
    int16_t arg1, arg2, bands;
  };
  // w = 8 (2500 - |A - 16000|), at most 3D00h, inside 13500..18500.
  const Case cases[] = {
      {16000, 1, "1 15616", 0, 112, 112, 1}, {14000, 1, "1 4000", 1, 97, 128, 0},
      {13500, 1, "1 0", 1, 97, 128, 0},      {18500, 1, "1 0", 0, 112, 112, 1},
      {18501, 2, "0 0", 0, 112, 112, 1},     {13499, 0, "0 0", 1, 97, 128, 0},
  };
  rec.glare = 300;
  // The cases run on one continuing state, without a new mission start, so each also checks the
  // step from the altitude before it.
  for (const Case& c : cases) {
    const Calls calls = frame(c.alt);
    EXPECT_EQ(i16(DECK_POSITION), c.position) << c.alt;
    EXPECT_EQ(rec.sets(PFX_IN_DECK), Calls{c.deck}) << c.alt;
    EXPECT_EQ(ds_rd8(DECK_BELOW_MID), c.below_mid) << c.alt;
    EXPECT_EQ(i16(DECK_SKY_ARG1), c.arg1) << c.alt;
    EXPECT_EQ(i16(DECK_SKY_ARG2), c.arg2) << c.alt;
    EXPECT_EQ(i16(SKY_BANDS_ON), c.bands) << c.alt;
    EXPECT_EQ(rec.cloud_range, 84512);
    // Inside the deck the glare is off and effect 7 left alone; below it
    // the glare is 0; above it the glare shows.
    const std::string glare = c.position == 1 || c.alt <= 13499 ? "1 0" : "1 300";
    // Of the six altitudes only 18501 expects 300. Elsewhere the call is still made, with level 0.
    EXPECT_EQ(rec.sets(PFX_GLARE), Calls{glare}) << c.alt;
    EXPECT_TRUE(rec.sets(PFX_SUN_HIDDEN).empty()) << c.alt;
    EXPECT_EQ(calls.front(), "set 11 1 0");
    EXPECT_EQ(calls.back(), "update 0");
  }
}

TEST_F(PaletteEffects, SunBehindACloudAndGlareSwitch) {
  rec.glare = 300;
  rec.sun_hidden = 1;
  frame(30000);
  EXPECT_EQ(rec.sets(PFX_SUN_HIDDEN), Calls{"1 4096"});
  EXPECT_EQ(i16(PFX_SUN_LEVEL), 4096);
  EXPECT_EQ(rec.sets(PFX_GLARE), Calls{"1 0"});
  frame(30000);  // unchanged: effect 7 not called again
  // The two effects differ here: the sun effect is called on a change, while the glare is set
  // again in each of these frames.
  EXPECT_TRUE(rec.sets(PFX_SUN_HIDDEN).empty());
  rec.sun_hidden = 0;
  frame(30000);
  EXPECT_EQ(rec.sets(PFX_SUN_HIDDEN), Calls{"0 0"});
  EXPECT_EQ(rec.sets(PFX_GLARE), Calls{"1 300"});
  ds_wr8(KV_REALISM_GLARE, 0);
  frame(30000);
  EXPECT_EQ(rec.sets(PFX_GLARE), Calls{"1 0"});
}

TEST_F(PaletteEffects, WeatherOffResetsTheSkyAndForcesTheDarkness) {
  rec.darkness = 0x1140;
  // This frame moves the deck words away from their mission start values; without it the resets
  // checked below would pass even if nothing had been reset.
  frame(14000);
  ASSERT_EQ(i16(DECK_SKY_ARG1), 97);
  ds_wr8(KV_REALISM_WEATHER, 0);
  // The altitude is still inside the deck, where effect 5 would get 4000 with the weather on.
  const Calls calls = frame(14000);
  EXPECT_EQ(i16(DECK_SKY_ARG1), 112);
  EXPECT_EQ(i16(DECK_SKY_ARG2), 128);
  EXPECT_EQ(i16(SKY_BANDS_ON), 1);
  EXPECT_EQ(ds_rd8(DECK_BELOW_MID), 0);
  EXPECT_EQ(rec.sets(PFX_IN_DECK), Calls{"0 0"});
  // The same darkness recomputed, now without the deck (f = 2000h).
  EXPECT_EQ(rec.sets(PFX_DARK), Calls{"1 4416"});
  EXPECT_EQ(rec.sets(PFX_DARK_CLEAR), Calls{"1 8192"});
  EXPECT_EQ(rec.sets(PFX_DARK_OVERCAST_F), Calls{"0 0"});
  EXPECT_EQ(rec.sets(PFX_DARK_OVERCAST_D), Calls{"0 0"});
  EXPECT_EQ(ds_rd8(PFX_LAST_WEATHER), 0);
}

TEST_F(PaletteEffects, DarknessLevelsAndAnUnchangedLevel) {
  // d = 1140h: f = d x 4000h / 2280h = 2000h; day 4000h - f.
  rec.darkness = 0x1140;
  // With d = 4416 and full darkness 8832, f = 4416 x 16384 / 8832 = 8192, and the daylight is
  // 16384 - 8192 = 8192. The weather and the deck are both on, so the overcast pair carries the
  // levels and the clear effect is off.
  frame(30000);
  EXPECT_EQ(rec.sets(PFX_DARK), Calls{"1 4416"});
  EXPECT_EQ(rec.sets(PFX_DARK_HALF), Calls{"1 2208"});
  EXPECT_EQ(rec.sets(PFX_DAY_A), Calls{"1 8192"});
  EXPECT_EQ(rec.sets(PFX_DAY_B), Calls{"1 8192"});
  EXPECT_EQ(rec.sets(PFX_DARK_OVERCAST_F), Calls{"1 8192"});
  EXPECT_EQ(rec.sets(PFX_DARK_OVERCAST_D), Calls{"1 4416"});
  EXPECT_EQ(rec.sets(PFX_DARK_CLEAR), Calls{"0 0"});
  frame(30000);
  for (const uint16_t i : {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{9}, uint16_t{10}})
    EXPECT_TRUE(rec.sets(i).empty()) << i;
  // The darkness has not changed, so only the forced recomputation can bring the calls back.
  palfx_force();
  frame(30000);
  EXPECT_EQ(rec.sets(PFX_DARK), Calls{"1 4416"});
  // Full darkness: the daylight effects at 0, not below.
  rec.darkness = 0x2280;
  frame(30000);
  EXPECT_EQ(rec.sets(PFX_DAY_A), Calls{"1 0"});
  EXPECT_EQ(rec.sets(PFX_DARK_OVERCAST_F), Calls{"1 16384"});
}

TEST_F(PaletteEffects, InCloudSwitchWithoutTheDeck) {
  ds_wr8(KV_OVERCAST, 0);
  ds_wr8(KV_IN_CLOUD, 1);
  frame(500);
  EXPECT_EQ(rec.sets(PFX_IN_CLOUD), Calls{"1 -1"});
  // The in-cloud effect is also called on a change only, so a second frame with the same switch
  // makes no call.
  frame(500);
  EXPECT_TRUE(rec.sets(PFX_IN_CLOUD).empty());
  EXPECT_TRUE(rec.sets(PFX_IN_DECK).empty());
  // Effect 11 takes its level from this word, and its call comes first in the frame: 1234h is
  // 4660.
  ds_wr16(KV_GLOAD_LEVEL, 0x1234);
  EXPECT_EQ(frame(500).front(), "set 11 1 4660");
}

TEST(Overcast, NeedsTheDeckAndTheWeather) {
  kit::SynthFlight f;
  // Any nonzero byte counts as on, and the result is 1 whatever the bytes were, as 2 and 7 show.
  for (const auto& [deck, weather, want] : {std::tuple{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 7, 1}}) {
    ds_wr8(KV_OVERCAST, static_cast<uint8_t>(deck));
    ds_wr8(KV_REALISM_WEATHER, static_cast<uint8_t>(weather));
    EXPECT_EQ(overcast(), want) << deck << " " << weather;
  }
}

struct PalTrick : ::testing::Test {
  kit::SynthFlight f;
  PalFxRecorder rec;
  // The base palette has to be in place before paltrick_load runs. Red repeats every 64 colours to
  // stay in six bits, so colour 70 has red 6.
  void SetUp() override { ds_wr32(KV_BASE_PAL, kit::pal_block([](int i) { return kit::Rgb6{uint8_t(i % 64), 1, 2}; })); }
};

TEST_F(PalTrick, LoadsThirteenDescriptionsIntoTheirSlots) {
  const auto effects = kit::paltrick_effects();
  const std::string file = kit::paltrick_file(effects);
  kit::plant_paltrick(f, &file);
  const kit::Stop s = f.run(paltrick_load);
  ASSERT_EQ(s.fatal, "");
  EXPECT_TRUE(s.sp_kept);
  // One create and thirteen adds; the assertion also guards the indexing below.
  ASSERT_EQ(rec.calls.size(), 14u);
  EXPECT_EQ(rec.calls[0], "create 13");
  const uint16_t blk = ds_rd16(KV_PAL_FX_BLOCK);
  for (uint16_t i = 0; i < 13; ++i) {
    EXPECT_EQ(rec.calls[1u + i], "add " + std::to_string(i));
    const kit::Bytes want = kit::palette_effect_bytes(effects[i]);
    // The comparison covers the bytes before PE_ENABLED; those from there on are left out.
    for (uint16_t k = 0; k < PE_ENABLED; ++k)
      ASSERT_EQ(ds_rd8(static_cast<uint16_t>(blk + PFX_RECORDS + PALETTE_EFFECT_BYTES * i + k)), want[k]) << i << ":" << k;
  }
}

TEST_F(PalTrick, AMissingOrShortFileStopsAtLine85) {
  const std::string msg = "paltrick_load: assertion at line 85 for TRICKS.PAL (the module name is not ported)";
  kit::plant_paltrick(f, nullptr);
  EXPECT_EQ(f.run(paltrick_load).fatal, msg);
  const std::string short_file = kit::paltrick_file(kit::paltrick_effects(), 480);
  kit::plant_paltrick(f, &short_file);
  // Clearing here drops the calls of the missing-file run, so the last check speaks for the short
  // file alone.
  rec.calls.clear();
  EXPECT_EQ(f.run(paltrick_load).fatal, msg);
  EXPECT_EQ(rec.calls, Calls{"create 13"});  // no description reached the effects
}

}  // namespace

}  // namespace test_world_palfx
