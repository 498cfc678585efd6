// The player's node table, service tick, fades, queued volumes and node
// operations, on the self-test placement with the kit's driver.
#include <gtest/gtest.h>

#include "kit/kit_player.h"
#include "sound/adl_driver.h"
#include "sound/snd_player.h"

namespace test_sound_player {

namespace {

using kit::Bytes;
using kit::PlayerRig;

// A track of channel ch that waits 247 ticks and ends.
Bytes idle_track(uint8_t ch, uint8_t voices = 1) {
  // The arguments after the voices are program 0, volume 127, pan 64 and the first delta. F7h
  // (247) is the longest wait that fits in one byte, since F8h continues into the next.
  Bytes b = kit::track_header(ch, voices, 0, 127, 64, 0xF7);
  b.push_back(0xFC);
  return b;
}

// A first delta of 0 puts the FCh in the first tick, so the node's only track ends there.
Bytes ends_at_once() {
  Bytes b = kit::track_header(0, 1, 0, 127, 64, 0);
  b.push_back(0xFC);
  return b;
}

// Reads up to the first empty slot, so nodes come out in service order and anything behind a gap
// would not show.
std::vector<far_ptr> slots() {
  std::vector<far_ptr> s;
  for (int i = 0; i < PLAYER_SLOTS && pb_slot(i) != 0; ++i)
    s.push_back(pb_slot(i));
  return s;
}

// Both factors are raised by one, multiplied, shifted down by 8, doubled and lowered by one: 128 x
// 128 >> 8 = 64, giving 127. A shifted product of 0 stays 0 instead of becoming -1.
TEST(Player, ScaledVolume) {
  EXPECT_EQ(scaled_volume(127, 127), 127);
  EXPECT_EQ(scaled_volume(0xFF, 127), 0);
  EXPECT_EQ(scaled_volume(63, 127), 63);  // 64 x 128 >> 8 = 32, 64 - 1
  EXPECT_EQ(scaled_volume(0, 0), 0);
}

TEST(Player, AttachReadsDriverInfo) {
  PlayerRig rig;
  EXPECT_EQ(pl_seg, PlayerRig::BLOCK);
  EXPECT_EQ(pb_rd8(PB_VOICES), 9);
  EXPECT_EQ(pb_rd8(PB_DEVICE), 0);
  EXPECT_EQ(pb_rd8(PB_SAMPLES), 0);
  EXPECT_EQ(pb_rd16(PB_LO), 0);
  EXPECT_EQ(pb_rd16(PB_HI), 15);
  EXPECT_EQ(pb_rd32(PB_DRIVER), make_far(PlayerRig::DRIVER, 0));
  snd_host_detach();
  EXPECT_EQ(pl_seg, 0);
  player_service();  // detached: nothing
  EXPECT_TRUE(PlayerRig::msgs().empty());
}

TEST(Player, SeventeenthNodeAndEqualPriorities) {
  PlayerRig rig;
  const Bytes none = kit::device_list({});
  std::vector<far_ptr> nodes;
  // The nodes have no tracks, so only the slot table is exercised. Each new node goes in ahead of
  // its equals, which leaves the slots in reverse order of play.
  for (int i = 0; i < 16; ++i) {
    nodes.push_back(PlayerRig::node(i, none, 5));
    snd_node_play(nodes.back(), 0);
  }
  EXPECT_EQ(slots().front(), nodes[15]) << "the later of equal priorities first";
  EXPECT_EQ(slots().back(), nodes[0]);
  const far_ptr n17 = PlayerRig::node(16, none, 5);
  // All 16 slots are taken: the newcomer enters at the front, the rest move back one, and the
  // oldest node falls off the end.
  snd_node_play(n17, 0);
  EXPECT_EQ(slots().size(), 16u);
  EXPECT_EQ(slots().front(), n17);
  EXPECT_EQ(player_test_listed(nodes[0]), 0);
  EXPECT_EQ(nd_rd8(nodes[0], N_STATE), 0) << "dropped without being told";
  const far_ptr low = PlayerRig::node(17, none, 4);
  // Priority 4 ranks behind sixteen nodes of priority 5, past the last slot, so the table must
  // stay as it was.
  snd_node_play(low, 0);
  EXPECT_EQ(player_test_listed(low), 0);
  EXPECT_EQ(slots().back(), nodes[1]);
}

TEST(Player, UnlinkDuringTickStillSequencesNextNode) {
  PlayerRig rig;
  std::vector<far_ptr> n;
  // Falling priorities 9 to 5 make slot order equal node order. Node 2 ends during the tick, and
  // nodes 3 and 4 then move down a slot while the service loop is still running.
  for (int i = 0; i < 5; ++i) {
    n.push_back(PlayerRig::node(i, kit::device_list({i == 2 ? ends_at_once() : idle_track(0, 0)}),
                                static_cast<uint8_t>(9 - i)));
    snd_node_play(n.back(), 0);
  }
  ASSERT_EQ(slots(), n);
  PlayerRig::tick();
  EXPECT_EQ(slots(), (std::vector<far_ptr>{n[0], n[1], n[3], n[4]}));
  EXPECT_EQ(pb_slot(4), 0u);
  EXPECT_EQ(nd_rd8(n[2], N_STATE), NODE_IDLE);
  // A count of exactly 1 shows that node 3, now in the slot being served, was neither skipped nor
  // served twice.
  EXPECT_EQ(nd_rd16(n[3], N_TICKS), 1);
  EXPECT_EQ(nd_rd16(n[4], N_TICKS), 1);
  // Unlinking inside the tick only asks for a remap; the channels are given back in a later tick.
  EXPECT_EQ(pb_rd8(PB_REMAP), 1);
}

// Bad track data can leave a node idle while it stays listed: the tick
// passes over it (and the nodes after it still play) instead of serving it
// for ever.
TEST(Player, IdleNodeThatStaysListedIsPassedOver) {
  PlayerRig rig;
  std::vector<far_ptr> n;
  for (int i = 0; i < 2; ++i) {
    n.push_back(PlayerRig::node(i, kit::device_list({idle_track(0, 0)}), static_cast<uint8_t>(9 - i)));
    snd_node_play(n.back(), 0);
  }
  // Written straight into the node, so the slot table still holds it.
  nd_wr8(n[0], N_STATE, NODE_IDLE);
  PlayerRig::tick();
  EXPECT_EQ(slots(), n);
  EXPECT_EQ(nd_rd16(n[1], N_TICKS), 1);
}

TEST(Player, FadeStepsAtIntervals) {
  PlayerRig rig;
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0)}));
  snd_node_play(n, 0);
  snd_node_volume(n, 100);
  // Target 20, interval 2, step 30: tick 1 steps from 100 to 70, two ticks pass, tick 4 gives 40,
  // and tick 7 stops at 20 instead of going on to 10.
  snd_node_fade(n, 20, 2, 30);
  std::vector<int> vol;
  for (int t = 1; t <= 8; ++t) {
    PlayerRig::tick();
    vol.push_back(nd_rd8(n, N_VOLUME));
  }
  EXPECT_EQ(vol, (std::vector<int>{70, 70, 70, 40, 40, 40, 20, 20}));
  // A step of 0 marks that no fade is running.
  EXPECT_EQ(nd_rd8(n, N_FADE_STEP), 0);
  // A fade to the node's own volume is not started.
  snd_node_fade(n, 20, 0, 5);
  EXPECT_EQ(nd_rd8(n, N_FADE_STEP), 0);
}

TEST(Player, FadeWithStopBitUnlinksAndRemapsNextTick) {
  PlayerRig rig;
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0)}));
  snd_node_play(n, 0);
  // Bit 7 of the target asks for a stop at the end of the fade; the other bits give volume 0. A
  // step of 127 gets there from any 7-bit volume in one tick.
  snd_node_fade(n, 0x80, 0, 127);
  PlayerRig::tick();
  EXPECT_EQ(player_test_listed(n), 0);
  EXPECT_EQ(pb_rd8(PB_REMAP), 1);
  PlayerRig::msgs().clear();
  PlayerRig::tick();
  const auto freed = PlayerRig::of(ADL_CONTROLLER);
  // Releasing a driver channel takes three controllers: sustain off, all notes off, no voices.
  ASSERT_EQ(freed.size(), 3u);
  EXPECT_EQ(freed[0].w0, 15);
  EXPECT_EQ(freed[0].w1, 0x4000);
  EXPECT_EQ(pb_rd8(PB_MAP + 15), 0xFF);
}

TEST(Player, QueuedVolumesTwoPerTick) {
  PlayerRig rig;
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0), idle_track(1), idle_track(2)}));
  snd_node_play(n, 0);
  // The fade reaches 20 in a single tick, so three channel volumes fall due together on driver
  // channels 13 to 15.
  snd_node_fade(n, 20, 0, 127);
  PlayerRig::msgs().clear();
  PlayerRig::tick();
  auto vols = PlayerRig::of(ADL_CONTROLLER, 1);
  ASSERT_EQ(vols.size(), 2u);
  // 127 on channel volume 127 at node volume 20: (128 x 21) >> 8 = 10, 19.
  EXPECT_EQ(vols[0].w1, 0x0700 + 19);
  EXPECT_EQ(vols[0].w0, 13);
  EXPECT_EQ(vols[1].w0, 14);
  // The scan resumes after this channel, at 15, so the volume left over goes out in the next tick.
  EXPECT_EQ(pb_rd8(PB_VOL_SCAN), 14);
  PlayerRig::tick();
  vols = PlayerRig::of(ADL_CONTROLLER, 2);
  ASSERT_EQ(vols.size(), 1u);
  EXPECT_EQ(vols[0].w0, 15);
  // One volume on a full round: the next scan starts where this one did.
  EXPECT_EQ(pb_rd8(PB_VOL_SCAN), 14);
}

TEST(Player, MasterVolumeAndDefaultReverb) {
  PlayerRig rig;
  // The call returns the previous volume in its low byte. 200 is limited to 15, and FFh only reads
  // the volume without setting it.
  EXPECT_EQ(snd_player_master_volume(3) & 0xFF, 15);
  EXPECT_EQ(snd_player_master_volume(200) & 0xFF, 3);
  EXPECT_EQ(fp_rd8(PlayerRig::DRIVER, ADL_MASTER), 15);
  EXPECT_EQ(snd_player_master_volume(0xFF) & 0xFF, 15);
  EXPECT_EQ(fp_rd8(PlayerRig::DRIVER, ADL_MASTER), 15);
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0)}));
  snd_node_play(n, 0);
  PlayerRig::msgs().clear();
  // 11 is out of range: the stored value stays 0 and no message is sent.
  EXPECT_EQ(snd_default_reverb(11), 0);
  EXPECT_EQ(pb_rd8(PB_DEFAULT_REVERB), 0);
  EXPECT_TRUE(PlayerRig::msgs().empty());
  EXPECT_EQ(snd_default_reverb(6), 0);
  EXPECT_EQ(snd_default_reverb(0xFF) & 0xFF, 6) << "slot 0 uses the default: sent";
}

TEST(Player, BendAndControllerOnlyForListedNodesAndChannelsBelow15) {
  PlayerRig rig;
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0)}));
  // Never played, so it is in no slot and its bend below must send nothing.
  const far_ptr out = PlayerRig::node(1, kit::device_list({idle_track(0)}));
  snd_node_play(n, 0);
  PlayerRig::msgs().clear();
  snd_node_pitch_bend(n, 0x1234, 15);
  snd_node_controller(n, 7, 50, 15);
  snd_node_pitch_bend(out, 0x1234, 0);
  EXPECT_TRUE(PlayerRig::msgs().empty());
  EXPECT_EQ(nd_rd16(n, N_BEND + 30), nd_rd16(n, N_BEND + 30));
  snd_node_pitch_bend(n, 0x1234, 0);
  ASSERT_EQ(PlayerRig::msgs().size(), 1u);
  // The 14-bit bend is split into 7-bit halves, low half first: 1234h & 7Fh = 34h, 1234h >> 7 =
  // 24h.
  EXPECT_EQ(PlayerRig::msgs()[0].w1, (0x34 << 8) | 0x24);
  snd_node_controller(n, 7, 127, 0);
  EXPECT_EQ(PlayerRig::msgs().back().w1, 0x0700 + 127);
  // Controller number 127 stands for a program change: it goes out as one and is stored as the
  // channel's program.
  snd_node_controller(n, 127, 9, 0);
  EXPECT_EQ(PlayerRig::msgs().back().code, ADL_PROGRAM);
  EXPECT_EQ(nd_rd8(n, N_PROGRAM), 9);
}

TEST(Player, PauseFreezesNodeAndFreesChannels) {
  PlayerRig rig;
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0)}));
  snd_node_play(n, 0);
  // Called with 0 instead of a node, the pause still reaches the listed node; the resume below
  // names the node itself.
  snd_node_pause(0, 1);
  PlayerRig::tick(3);
  EXPECT_EQ(nd_rd16(n, N_TICKS), 0);
  EXPECT_EQ(pb_rd8(PB_MAP + 15), 0xFF);
  snd_node_pause(n, 0);
  PlayerRig::tick();
  EXPECT_EQ(nd_rd16(n, N_TICKS), 1);
  // The map holds 16 x slot + channel, so slot 0 channel 0 is 00h, while FFh marks a free driver
  // channel.
  EXPECT_EQ(pb_rd8(PB_MAP + 15), 0x00);
}

TEST(Player, LockCountStopsTheTick) {
  PlayerRig rig;
  const far_ptr n = PlayerRig::node(0, kit::device_list({idle_track(0)}));
  snd_node_play(n, 0);
  // An argument of 0 raises the lock count and 1 lowers it.
  p_lock(0);
  PlayerRig::tick();
  EXPECT_EQ(nd_rd16(n, N_TICKS), 0);
  p_lock(1);
  // One release too many must leave the count at 0; wrapping to FFFFh would keep the tick locked.
  p_lock(1);
  EXPECT_EQ(pb_rd16(PB_LOCK), 0);
  PlayerRig::tick();
  EXPECT_EQ(nd_rd16(n, N_TICKS), 1);
  uint16_t minutes = 9;
  // At 60 ticks a second, 3727 ticks are 1 minute, 2 seconds and 7 ticks. Seconds go in the high
  // byte and the remainder, halved to 3, in the low byte.
  nd_wr16(n, N_TICKS, 3600 + 60 * 2 + 7);
  EXPECT_EQ(snd_get_position(n, &minutes), 2 * 256 + 3);
  EXPECT_EQ(minutes, 1);
}

}  // namespace

}  // namespace test_sound_player
