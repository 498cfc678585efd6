// Sequencing: track tables, delta times, running status, control events,
// loop marks, ends and restarts.
#include <gtest/gtest.h>

#include "kit/kit_player.h"
#include "sound/adl_driver.h"
#include "sound/snd_player.h"

namespace test_sound_seq {

namespace {

using kit::Bytes;
using kit::PlayerRig;

// A channel-0 track (one voice) with events after its header: `body`
// starts with the first delta.
Bytes track(const Bytes& body, uint8_t chan = 0) {
  // The first delta is part of the header, so it is taken out of the body and only the rest is
  // appended. An empty body throws at at(0).
  Bytes b = kit::track_header(chan, 1, 0, 127, 64, body.at(0));
  b.insert(b.end(), body.begin() + 1, body.end());
  return b;
}

void append(Bytes& b, std::initializer_list<int> more) {
  for (int x : more)
    b.push_back(static_cast<uint8_t>(x));
}

// The loop flag goes in before the play call and the hold value after it. The messages of channel
// set-up are cleared last, so tests see only what the ticks send.
far_ptr play(const std::vector<Bytes>& tracks, uint8_t loop = 0, uint8_t hold = 0) {
  const far_ptr n = PlayerRig::node(0, kit::device_list(tracks));
  nd_wr8(n, N_LOOP, loop);
  snd_node_play(n, 0);
  nd_wr8(n, N_HOLD, hold);
  PlayerRig::msgs().clear();
  return n;
}

// Tick numbers start at 1 with the first tick of the rig, and clearing the messages does not
// restart them.
std::vector<uint32_t> ticks_of(uint16_t code) {
  std::vector<uint32_t> t;
  for (const auto& m : PlayerRig::of(code))
    t.push_back(m.tick);
  return t;
}

TEST(Sequencing, NoteOffSixteenTicksLaterAndEndInSameTick) {
  PlayerRig rig;
  const far_ptr n = play({track({0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C, 0x00, 0x00, 0xFC})});
  // Stops one tick short of the note off: the note on comes in tick 1 and 10h ticks later is tick
  // 17.
  PlayerRig::tick(16);
  const auto on = PlayerRig::of(ADL_NOTE_ON);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].tick, 1u);
  EXPECT_EQ(on[0].w0, 15);  // the channel's driver channel
  EXPECT_EQ(on[0].w1, 0x3C40);
  EXPECT_TRUE(PlayerRig::of(ADL_NOTE_OFF).empty());
  EXPECT_EQ(nd_rd8(n, N_LAST_NOTE), 0x3C);
  PlayerRig::tick();
  EXPECT_EQ(ticks_of(ADL_NOTE_OFF), std::vector<uint32_t>{17});
  // FFh means that no note is sounding. The delta of 0 behind the note off lets the FCh run in
  // tick 17 too, which unlinks the node.
  EXPECT_EQ(nd_rd8(n, N_LAST_NOTE), 0xFF);
  EXPECT_EQ(player_test_listed(n), 0);
}

TEST(Sequencing, ExtendedDeltas) {
  struct Case { Bytes delta; uint32_t wait; };
  // Each F8h adds 240 and reads another byte: F8h 05h is 240 + 5 = 245, and F8h F8h 00h is 240 +
  // 240 + 0 = 480.
  for (const Case& c : {Case{{0xF8, 0x05}, 245}, Case{{0xF8, 0xF8, 0x00}, 480}, Case{{0x01}, 1}}) {
    PlayerRig rig;
    Bytes body = {0x00, 0x90, 0x3C, 0x40};
    body.insert(body.end(), c.delta.begin(), c.delta.end());
    append(body, {0x80, 0x3C, 0x00, 0x00, 0xFC});
    play({track(body)});
    // The note on takes tick 1 and the note off comes at 1 + wait; the extra tick would show a
    // second one.
    PlayerRig::tick(static_cast<int>(c.wait) + 2);
    EXPECT_EQ(ticks_of(ADL_NOTE_OFF), std::vector<uint32_t>{1 + c.wait}) << c.wait;
  }
  PlayerRig rig;  // F8h as the first delta: 240 ticks after the first
  // Here the F8h sits in the header, so the count has to carry on into the first byte of the event
  // data.
  play({track({0xF8, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xFC})});
  PlayerRig::tick(242);
  EXPECT_EQ(ticks_of(ADL_NOTE_ON), std::vector<uint32_t>{241});
}

TEST(Sequencing, RunningStatusAndFirstDataByte) {
  PlayerRig rig;
  // 07h 64h under B0h (the channel byte OR B0h), then 90h, then a note under
  // the running status.
  play({track({0x00, 0x07, 0x64, 0x00, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0x40, 0x00, 0xFC})});
  // All deltas are 0, so one tick runs the whole track.
  PlayerRig::tick();
  const auto ctl = PlayerRig::of(ADL_CONTROLLER);
  ASSERT_EQ(ctl.size(), 1u);
  // The value goes out as it stands, 64h = 100. Scaling it by a node volume of 127 would give 101
  // x 128 >> 8 = 50, then 99.
  EXPECT_EQ(ctl[0].w1, 0x0764);
  const auto on = PlayerRig::of(ADL_NOTE_ON);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[1].w1, 0x3E40);
}

TEST(Sequencing, ProgramOfUnmappedChannelStoredNotSent) {
  PlayerRig rig;
  Bytes t = kit::track_header(0, 0x30, 0, 127, 64, 0);  // essential? no: priority 3
  append(t, {0xC0, 0x07, 0x00, 0xFC});
  const far_ptr n = PlayerRig::node(0, kit::device_list({t}));
  pb_wr16(PB_HI, 0xFFFF);  // no driver channel in range: nothing is placed
  pb_wr16(PB_LO, 0xFFFF);
  snd_node_play(n, 0);
  PlayerRig::msgs().clear();
  PlayerRig::tick();
  EXPECT_TRUE(PlayerRig::of(ADL_PROGRAM).empty());
  // The node keeps the program although nothing was sent, so the set-up messages of a later
  // placement can carry it.
  EXPECT_EQ(nd_rd8(n, N_PROGRAM), 7);
}

TEST(Sequencing, LoopMarkResumesWithDeltaPending) {
  PlayerRig rig;
  // CFh 7Fh in tick 1 sets the mark. The note follows 10h ticks later in tick 17, and the FCh 5
  // ticks after that in tick 22, where the node goes back to the mark.
  const far_ptr n = play({track({0x00, 0xCF, 0x7F, 0x10, 0x90, 0x3C, 0x40, 0x05, 0xFC})}, 1);
  PlayerRig::tick(22);
  EXPECT_EQ(ticks_of(ADL_NOTE_ON), std::vector<uint32_t>{17});
  EXPECT_EQ(snd_dbg_restarts, 1u);
  EXPECT_EQ(nd_rd16(n, N_TICKS), 1) << "the tick count at the mark";
  // The whole delta is pending again, and tick 22 has not counted against it.
  EXPECT_EQ(nd_rd16(n, N_DELAY), 0x10);
  PlayerRig::tick(17);
  // The second note comes at 39, not 22 + 16 = 38. A delta read during a tick is counted down once
  // in that same tick, but the one restored from the mark starts counting only in tick 23.
  EXPECT_EQ(ticks_of(ADL_NOTE_ON), (std::vector<uint32_t>{17, 39}));
  EXPECT_EQ(player_test_listed(n), 1);
}

TEST(Sequencing, LoopWithoutMarkRestartsAtPositionThree) {
  PlayerRig rig;
  // data[3] is 0: as a data byte under running status 0 the track ends.
  const far_ptr n = play({track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFC})}, 1);
  PlayerRig::tick(3);
  EXPECT_EQ(ticks_of(ADL_NOTE_ON), std::vector<uint32_t>{1});
  // Tick 1 plays the note, meets the FCh and restarts; ticks 2 and 3 each end at position 3
  // without a note.
  EXPECT_EQ(snd_dbg_restarts, 3u) << "ended and restarted in every tick";
  EXPECT_EQ(nd_rd16(n, N_POS), 3);
}

TEST(Sequencing, HoldReleaseEndsOrRestarts) {
  struct Case { uint8_t hold, value, loop; bool listed; uint32_t restarts; };
  // A value equal to the hold releases the node. With hold 0 and no loop it ends; with a hold set,
  // or with the loop flag, it restarts. Value 4 against hold 5 does not match, so the node plays
  // on.
  for (const Case& c : {Case{0, 0, 0, false, 0}, Case{5, 5, 0, true, 1}, Case{0, 0, 1, true, 1},
                        Case{5, 4, 0, true, 0}}) {
    PlayerRig rig;
    // Both tracks still have long waits ahead in tick 1, so a node that is gone after it was ended
    // by the release and not by running out of tracks.
    const far_ptr n = play({track({0x00, 0xBF, 0x52, c.value, 0x20, 0xFC}),
                            track({0x00, 0x90, 0x3C, 0x40, 0x30, 0xFC})},
                           c.loop, c.hold);
    PlayerRig::tick();
    EXPECT_EQ(player_test_listed(n), c.listed ? 1 : 0) << int(c.hold) << int(c.value);
    EXPECT_EQ(snd_dbg_restarts, c.restarts);
  }
}

TEST(Sequencing, ControlChannelSignalsCueAndReverb) {
  PlayerRig rig;
  Bytes ctl = kit::track_header(0x0F, 0, 0, 3, 0, 0);  // reverb 3 from the volume byte
  // On channel 15 a program change sets the node's state (9), controller 60h raises the cue and
  // 50h sets the reverb. The 8Fh, FFh and DFh events have no effect here but must be skipped by
  // their exact lengths: two bytes, up to F7h, and one byte.
  append(ctl, {0xCF, 0x09, 0x00, 0xBF, 0x60, 0x00, 0x00, 0xBF, 0x50, 0x7F, 0x00, 0x8F, 1, 2,
                    0x00, 0xFF, 5, 6, 0xF7, 0x00, 0xDF, 1, 0x40, 0xFC});
  const far_ptr n = PlayerRig::node(0, kit::device_list({ctl}));
  pb_wr8(PB_DEFAULT_REVERB, 4);
  snd_node_play(n, 0);
  EXPECT_EQ(nd_rd8(n, N_REVERB), 3);
  PlayerRig::msgs().clear();
  PlayerRig::tick();
  EXPECT_EQ(nd_rd8(n, N_STATE), 9);
  EXPECT_EQ(nd_rd16(n, N_CUE), 1);
  // 7Fh makes the node use the default reverb, so the message below carries the 4 stored in the
  // player block.
  EXPECT_EQ(nd_rd8(n, N_REVERB), 0x7F);
  const auto rev = PlayerRig::of(ADL_SET_REVERB);
  ASSERT_EQ(rev.size(), 1u);
  EXPECT_EQ(rev[0].w1, 4);
  // The 40h was read in this tick and already counted once. Finding it here also shows that the
  // skipped events used up just their own bytes.
  EXPECT_EQ(nd_rd16(n, N_DELAY + 2 * 0), 0x3F);
}

TEST(Sequencing, TableConvertedOnceWithPriorityAndDevice) {
  PlayerRig rig;
  const Bytes t0 = track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFC});
  // Prefix with priority 7; device 5 listed first, then device 0.
  Bytes list = {0xF0, 7, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0x11, 0x11, 0, 0, 0xFF, 0};
  const size_t entry = list.size();
  list.resize(entry + 6, 0);
  list.push_back(0xFF);
  list.push_back(0xFF);
  list.resize(40, 0);
  // The track data goes at offset 40, clear of the 36-byte table that replaces the list at its
  // start.
  kit::put16(list, entry + 2, static_cast<uint16_t>(list.size()));
  list.insert(list.end(), t0.begin(), t0.end());
  const far_ptr n = PlayerRig::node(0, list, 1);
  snd_node_play(n, 0);
  const far_ptr t = PlayerRig::t_addr(0);
  // One track offset followed by a zero word, which ends the table.
  EXPECT_EQ(far_rd16(t), 40);
  EXPECT_EQ(far_rd16(t + 2), 0);
  EXPECT_EQ(far_rd8(t + 32), 7);
  EXPECT_EQ(far_rd8(t + 33), 0xFC);
  EXPECT_EQ(far_rd8(t + 35), 0xFE);
  // The node was made with priority 1; the 7 from the list's prefix replaces it.
  EXPECT_EQ(nd_rd8(n, N_PRIORITY), 7);
  // Replayed: the table is read as it is.
  const Bytes before = [&] { Bytes b; for (uint16_t i = 0; i < 36; ++i) b.push_back(far_rd8(t + i)); return b; }();
  // A second conversion would take the finished table for a device list, so playing again must
  // leave all 36 bytes alone.
  snd_node_stop(n);
  snd_node_play(n, 0);
  for (uint16_t i = 0; i < 36; ++i)
    EXPECT_EQ(far_rd8(t + i), before[i]) << i;
  PlayerRig::msgs().clear();
  PlayerRig::tick();
  EXPECT_EQ(PlayerRig::of(ADL_NOTE_ON).size(), 1u);
}

TEST(Sequencing, NoMatchingDeviceGivesEmptyTable) {
  PlayerRig rig;
  // The list is for device 3 while the driver reports device 0, so no entry matches.
  const far_ptr n = PlayerRig::node(0, kit::device_list({track({0x00, 0xFC})}, -1, 3));
  snd_node_play(n, 0);
  EXPECT_EQ(far_rd16(PlayerRig::t_addr(0)), 0);
  // FFh in the first channel entry means there is no track to run.
  EXPECT_EQ(nd_rd8(n, N_CHAN), 0xFF);
  PlayerRig::tick();
  EXPECT_EQ(player_test_listed(n), 0) << "no tracks: ended at the first tick";
}

TEST(Sequencing, TrackReadingASegmentInOneTickEnds) {
  PlayerRig rig;
  // Zero deltas and control events without end: the data repeats through
  // the whole segment (offsets wrap).
  Bytes t = kit::track_header(0, 1, 0, 127, 64, 0);
  const far_ptr n = PlayerRig::node(0, kit::device_list({t}));
  const far_ptr tt = PlayerRig::t_addr(0);
  const uint16_t data = 36 + 13;
  for (uint32_t i = data; i < 0x10000; i += 4) {
    far_wr8(make_far(far_seg(tt), static_cast<uint16_t>(i)), 0xDF);
    far_wr8(make_far(far_seg(tt), static_cast<uint16_t>(i + 1)), 0x01);
    far_wr8(make_far(far_seg(tt), static_cast<uint16_t>(i + 2)), 0x00);
    far_wr8(make_far(far_seg(tt), static_cast<uint16_t>(i + 3)), 0xDF);
  }
  snd_node_play(n, 0);
  PlayerRig::tick();
  EXPECT_EQ(player_test_listed(n), 0);
}

TEST(Sequencing, RestoreFastForwardsSilently) {
  PlayerRig rig;
  const far_ptr n = play({track({0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C, 0x00, 0x30, 0xFC})});
  PlayerRig::tick(10);
  // After tick 10 the track waits for its note off: the delta of 16 stood at 15 after tick 1 and
  // is down to 6.
  const uint16_t pos = nd_rd16(n, N_POS), delay = nd_rd16(n, N_DELAY);
  PlayerRig::msgs().clear();
  // Runs the track again from its start up to the saved tick count, which must bring back the same
  // position and remaining delay.
  snd_node_restore(n);
  EXPECT_EQ(nd_rd16(n, N_TICKS), 10);
  EXPECT_EQ(nd_rd16(n, N_POS), pos);
  EXPECT_EQ(nd_rd16(n, N_DELAY), delay);
  // The replay passes the note on of tick 1 again but must not sound it.
  EXPECT_TRUE(PlayerRig::of(ADL_NOTE_ON).empty());
  EXPECT_EQ(pb_rd8(PB_FAST_FORWARD), 0);
  EXPECT_EQ(player_test_listed(n), 1);
}

}  // namespace

}  // namespace test_sound_seq
