// Channel remapping: placement by rank and voices, eviction, rollback,
// fixed channels, and the set-up and release messages.
#include <gtest/gtest.h>

#include "kit/kit_player.h"
#include "sound/adl_driver.h"
#include "sound/snd_player.h"

namespace test_sound_remap {

namespace {

using kit::Bytes;
using kit::PlayerRig;

// A track of channel byte `chan` wanting `voices` (low nibble) at channel
// priority (high nibble), waiting 247 ticks.
Bytes idle(uint8_t chan, uint8_t voices) {
  Bytes b = kit::track_header(chan, voices, static_cast<uint8_t>(chan & 0x0F), 100, 30, 0xF7);
  b.push_back(0xFC);
  return b;
}

far_ptr node_with(int i, const std::vector<std::pair<uint8_t, uint8_t>>& chans, uint8_t priority) {
  std::vector<Bytes> tracks;
  for (const auto& [c, v] : chans)
    tracks.push_back(idle(c, v));
  return PlayerRig::node(i, kit::device_list(tracks), priority);
}

// Driver channel holding virtual channel v, or -1.
int where(int v) {
  for (int k = 0; k < 16; ++k)
    if (pb_rd8(static_cast<uint16_t>(PB_MAP + k)) == v)
      return k;
  return -1;
}

TEST(Remap, SixChannelsOnTenToFifteenNineMessagesEach) {
  PlayerRig rig;
  const far_ptr n = node_with(0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 1);
  snd_node_play(n, 0);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(where(c), 10 + c) << c;
  const auto& m = PlayerRig::msgs();
  ASSERT_EQ(m.size(), 1u + 6 * 9);
  EXPECT_EQ(m[0].code, ADL_SET_REVERB);
  for (int i = 0; i < 6; ++i) {
    const int k = 15 - i, c = 5 - i;
    const PlayerRig::Msg* s = &m[1 + 9 * i];
    const std::vector<std::pair<uint16_t, uint16_t>> want = {
        {ADL_CONTROLLER, 0x7B00}, {ADL_CONTROLLER, 0x4B01}, {ADL_PROGRAM, static_cast<uint16_t>(c)},
        {ADL_CONTROLLER, 0x0700 + 99},  // 101 x 128 >> 8 = 50, 100 - 1
        {ADL_CONTROLLER, 0x0A00 + 30}, {ADL_CONTROLLER, 0x0100}, {ADL_CONTROLLER, 0x4000},
        {ADL_PITCH_BEND, 0x0040},        // 2000h: LSB 0, MSB 40h
        {ADL_CONTROLLER, 0x4EFF}};
    for (int j = 0; j < 9; ++j) {
      EXPECT_EQ(s[j].w0, k) << i << "," << j;
      EXPECT_EQ(std::make_pair(s[j].code, s[j].w1), want[j]) << i << "," << j;
    }
  }
  // Again without a change: the reverb only.
  PlayerRig::msgs().clear();
  p_remap();
  ASSERT_EQ(PlayerRig::msgs().size(), 1u);
  EXPECT_EQ(PlayerRig::msgs()[0].code, ADL_SET_REVERB);
  // Pausing frees them: sustain off, all notes off, no voices, from 15 down.
  PlayerRig::msgs().clear();
  snd_node_pause(n, 1);
  ASSERT_EQ(PlayerRig::msgs().size(), 1u + 6 * 3);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) {
      const auto& x = PlayerRig::msgs()[1 + 3 * i + j];
      EXPECT_EQ(x.w0, 15 - i);
      EXPECT_EQ(x.w1, (std::array<uint16_t, 3>{0x4000, 0x7B00, 0x4B00}[j]));
    }
}

TEST(Remap, EffectNotPlacedEvictsOrRollsBack) {
  struct Case { uint8_t music_prio, effect_prio; bool placed; };
  for (const Case& c : {Case{0x50, 0x32, false},   // ranked effect: skipped, music kept
                        Case{0x50, 0x02, true},    // essential effect: evicts a ranked one
                        Case{0x00, 0x02, false}}) {// nothing to evict: rolled back
    PlayerRig rig;
    std::vector<std::pair<uint8_t, uint8_t>> music;
    for (uint8_t ch = 0; ch < 8; ++ch)
      music.push_back({ch, static_cast<uint8_t>(c.music_prio | 1)});
    const far_ptr m = node_with(0, music, 9);
    const far_ptr e = node_with(1, {{0, c.effect_prio}, {1, 0}}, 1);
    snd_node_play(m, 0);
    snd_node_play(e, 0);
    int music_placed = 0;
    for (int ch = 0; ch < 8; ++ch)
      music_placed += where(ch) >= 0;
    EXPECT_EQ(where(16) >= 0, c.placed) << int(c.music_prio) << " " << int(c.effect_prio);
    EXPECT_EQ(music_placed, c.placed ? 7 : 8);
    if (c.placed) {
      EXPECT_EQ(where(7), -1) << "the first channel of greatest rank went";
    } else if (c.music_prio == 0) {
      EXPECT_EQ(where(17), -1) << "rolled back: none of the effect's channels";
    } else {
      EXPECT_GE(where(17), 0) << "only the ranked channel was skipped";
    }
  }
}

// With all 9 voices given, an essential effect channel wanting one voice
// evicts the placed channel of greatest rank, 16 x slot + 16 - channel
// priority: within a node the lower channel priority, across nodes the
// later slot.
TEST(Remap, EvictionTakesTheGreatestRank) {
  struct NodeDef {
    uint8_t priority;
    std::vector<std::pair<uint8_t, uint8_t>> chans;
  };
  struct Case {
    std::vector<NodeDef> nodes;  // slot order; the last one is the effect
    int evicted;                 // virtual channel that loses its place
    std::vector<int> kept;
  };
  const Case cases[] = {
      // Slot 0: channel 0 at priority 1 (rank 15), channel 1 at 5 (rank 11).
      {{{9, {{0, 0x14}, {1, 0x55}}}, {1, {{0, 0x01}}}}, 0, {1, 16}},
      // Slot 0 at priority 1 (rank 15), slot 1 at 15 (rank 16 + 1 = 17).
      {{{9, {{0, 0x14}}}, {5, {{0, 0xF5}}}, {1, {{0, 0x01}}}}, 16, {0, 32}},
      // Slot 0 at priority 15 holding all 9 voices: rank 16 - 15 = 1, the
      // lowest a ranked channel has, yet above the essential 0.
      {{{9, {{0, 0xF9}}}, {1, {{0, 0x01}}}}, 0, {16}},
  };
  for (const Case& c : cases) {
    PlayerRig rig;
    int i = 0;
    for (const NodeDef& d : c.nodes)
      snd_node_play(node_with(i++, d.chans, d.priority), 0);
    EXPECT_EQ(where(c.evicted), -1) << c.evicted;
    for (int v : c.kept)
      EXPECT_GE(where(v), 0) << v;
  }
}

// The work table keeps each placed channel's rank beside it: the first
// channel placed takes driver channel 15, the next 14.
TEST(Remap, RanksAreSixteenTimesSlotPlusSixteenLessPriority) {
  PlayerRig rig;
  snd_node_play(node_with(0, {{0, 0xF1}}, 9), 0);
  snd_node_play(node_with(1, {{0, 0x31}}, 1), 0);
  EXPECT_EQ(int{pb_rd8(PB_RANK + 15)}, 1);            // slot 0, priority 15
  EXPECT_EQ(int{pb_rd8(PB_RANK + 14)}, 16 + 16 - 3);  // slot 1, priority 3
}

TEST(Remap, FixedChannelSwapsWithNonFixed) {
  PlayerRig rig;
  std::vector<std::pair<uint8_t, uint8_t>> chans;
  for (uint8_t ch = 0; ch < 7; ++ch)
    chans.push_back({ch, 0});  // non-fixed, no voices: work channels 15..9
  chans.push_back({0x29, 1});  // fixed channel 9
  const far_ptr n = node_with(0, chans, 1);
  snd_node_play(n, 0);
  EXPECT_EQ(where(9), 9);
  for (int ch = 0; ch < 7; ++ch)
    EXPECT_GE(where(ch), 0);
}

TEST(Remap, FixedHolderEvictedNeedSubtractedTwice) {
  PlayerRig rig;
  // Node 0: fixed channel 3 (2 voices, rank 16 - 1 = 15) holds driver
  // channel 3. Node 1: fixed essential channel 3 wanting 2: 9 - 2 = 7 free.
  const far_ptr a = node_with(0, {{0x23, 0x12}}, 9);
  snd_node_play(a, 0);
  EXPECT_EQ(where(3), 3);
  const far_ptr b = node_with(1, {{0x23, 0x02}, {5, 0x16}}, 1);
  snd_node_play(b, 0);
  EXPECT_EQ(where(16 + 3), 3);
  EXPECT_EQ(where(3), -1);
  // F = 2 (holder) + (7 - 2) - 2 = 5: a ranked channel wanting 6 is skipped
  // (with the need taken once it would: 7 >= 6).
  EXPECT_EQ(where(16 + 5), -1);
}

TEST(Remap, MutedChannelFreedAtNextRemap) {
  PlayerRig rig;
  const far_ptr n = node_with(0, {{0, 1}, {1, 1}}, 1);
  snd_node_play(n, 0);
  EXPECT_GE(where(1), 0);
  snd_node_controller(n, 78, 1, 1);
  EXPECT_EQ(where(1), -1);
  EXPECT_GE(where(0), 0);
  snd_node_controller(n, 78, 0, 1);
  EXPECT_GE(where(1), 0);
}

}  // namespace

}  // namespace test_sound_remap
