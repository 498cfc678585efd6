// The recorder's playback: frames played through the step with the tape
// read up to the next controls record, re-recording, priming, rewinding,
// the skipped damaged data records, the end of a tape, pacing, drawing and
// snapshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "flight/vcr_pace.h"
#include "flight/vcr_play.h"
#include "kit/kit.h"
#include "kit/kit_png.h"
#include "kit/kit_vcr_play.h"

namespace test_flight_vcr_play {

namespace {

// These tests drive the player against a planted tape and check three things: the ordered log of
// calls it makes, the data segment variables it leaves, and the records it copies to a second
// tape. A tape is a row of records of type 0 controls, 1 view, 2 data and 4 end. The controls lie
// ready in the live record before a frame. The frame steps with them, then reads on until the next
// controls record has replaced them. Priming therefore has to come first, to fill the live record.
// Both sides share the data segment, so the offsets below must match the player's.
constexpr uint16_t LIVE_AT = 0x4DE9, HOLD_AT = 0x4DFD, REDRAW_AT = 0x4DFF, PLAYED_AT = 0x4E3B;
constexpr uint16_t VIEWS_EDITED_AT = 0x092B, DIRECTOR_REQUEST_AT = 0x092C, RECORD_VIEWS_AT = 0x092D;
constexpr uint16_t RERECORD_AT = 0x092E, REC_ON_LOAD_AT = 0x092F, EDITED_AT = 0x0930;
constexpr uint16_t TRACK_AT = 0x08D6, VIEW_REDRAW_AT = 0x0928, REALISM_AT = 0x42C8, EVENTS_AT = 0x0891;
constexpr uint16_t PLAY_HEADER_AT = 0x508C, END_STATE_AT = 0x4E74, MODE_AT = 0x4E20, TAPE_NAME_AT = 0x4E04;
constexpr uint16_t PANEL_SHOWN_AT = 0x08D5;

using kit::play_controls;
using kit::play_rec;
using kit::play_view;
using kit::TapeRec;
using Strings = std::vector<std::string>;

// The call log prints offsets in decimal, so the live record at 0x4DE9 shows up as 19945.
std::string live() { return std::to_string(LIVE_AT); }

// The records of a tape as the codec gives them and the recorder writes them.
bool same(const std::vector<TapeRec>& a, const std::vector<TapeRec>& b) {
  // Order and count matter as well as content. The subtype is compared for data records (type 2)
  // alone, so a difference in that field on another type does not fail the match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].bytes != b[i].bytes || (a[i].type == 2 && a[i].subtype != b[i].subtype))
      return false;
  return true;
}

// Sets three neighbouring bytes, 0x092D to 0x092F, which the player reads when it decides what to
// record again. Tests that pass the copy argument themselves still call this, because copying
// views also depends on these bytes.
void director(uint8_t on) {
  for (uint16_t at : {RECORD_VIEWS_AT, RERECORD_AT, REC_ON_LOAD_AT}) ds_wr8(at, on);
}

// The log is filtered to these names before it is indexed, so a call outside the list does not
// shift the positions. A name added here changes the indexes and the count of 16 in the test
// below.
const Strings PLAY_CALLS = {"sim_step",  "vcr_put",         "vcr_put_data",    "timebase_frame", "vcr_get",
                            "vcr_take",  "slider_set",      "time_scale_apply", "view_input_pending",
                            "view_update", "vcr_sound_frame", "map_set_target", "kv_realism_changed_606e"};

// The live record (length 5) must be stepped and copied before the tape is read, because the read
// overwrites it with the next controls (length 6). Each record read costs a vcr_get: the data
// record takes entries 3 to 7, the view 8 to 12 and the controls 13 and 14. The data bytes 2C 01
// are the little-endian word 300 given to the slider.
TEST(VcrPlayFrame, StepsThenAppliesRecordsUpToTheNextControls) {
  kit::PlayRig p({play_rec(2, {0x2C, 0x01}, 1), play_rec(1, play_view(7)), play_rec(0, play_controls(6, 3))});
  director(1);
  kit::play_ds_put(LIVE_AT, play_controls(5, -2));
  ds_wr32(PLAYED_AT, 41);
  EXPECT_EQ(vcr_play_frame(0, 0, 0, 1), 0);
  const Strings calls = p.calls(PLAY_CALLS);
  ASSERT_EQ(calls.size(), 16u);
  EXPECT_EQ(calls[0], "sim_step " + live());
  EXPECT_EQ(calls[1], "vcr_put 0 " + live());
  EXPECT_EQ(calls[2], "timebase_frame 20");  // 5 units of 4 ticks
  EXPECT_EQ(calls[3].substr(0, 8), "vcr_get ");
  EXPECT_EQ(calls[5], "slider_set 0 300");
  EXPECT_EQ(calls[6], "time_scale_apply");
  EXPECT_EQ(calls[7].substr(0, 15), "vcr_put_data 1 ");
  EXPECT_EQ(calls[10].substr(0, 19), "view_input_pending ");
  EXPECT_EQ(calls[12].substr(0, 10), "vcr_put 1 ");  // the view recorded too
  EXPECT_EQ(calls[14], "vcr_take " + live() + " 20");
  EXPECT_EQ(calls[15], "vcr_sound_frame 1");
  EXPECT_EQ(ds_rd32(PLAYED_AT), 42u);
  EXPECT_EQ(kit::play_ds_bytes(LIVE_AT, 20), play_controls(6, 3));
  EXPECT_EQ(ds_rd16(REDRAW_AT), 2);  // view_update answered bit 0
  // The copy holds the old controls first, then the data and view that followed them. The controls
  // just read (6, 3) are absent, since the next frame writes them when it steps with them.
  EXPECT_TRUE(same(p.put.records(), {play_rec(0, play_controls(5, -2)), play_rec(2, {0x2C, 0x01}, 1),
                                     play_rec(1, play_view(7))}));
}

// The director bytes are on, so the missing copies come from the arguments of the call and not
// from those bytes. The time base still advances and the played count still goes from 0 to 1,
// although no simulation step ran.
TEST(VcrPlayFrame, FlagsSkipTheStepTheCopiesAndTheTapesViews) {
  kit::PlayRig p({play_rec(1, play_view(7)), play_rec(2, {1, 0}, 1), play_rec(0, play_controls(6))});
  director(1);
  EXPECT_EQ(vcr_play_frame(1, 0, 1, 0), 0);
  EXPECT_EQ(p.calls({"sim_step", "vcr_put", "vcr_put_data", "view_update", "slider_set"}), Strings{});
  EXPECT_EQ(p.rec.of("timebase_frame").size(), 1u);
  // The view was read and dropped, the data taken only.
  EXPECT_EQ(p.rec.of("vcr_take").size(), 2u);
  EXPECT_EQ(ds_rd32(PLAYED_AT), 1u);
}

// Each subtype fixes the size and the effect of its payload: 0 is 16 bytes copied over the realism
// settings, 1 a signed word (F6 FF is -10), 2 a target of 12 bytes passed by offset, and 3 an
// empty payload that clears the target by passing 0.
TEST(VcrPlayFrame, DataRecordsAreApplied) {
  struct Case {
    int subtype;
    std::vector<uint8_t> bytes;
    std::string call;  // with the buffer's offset cut off for the map target
  };
  std::vector<uint8_t> realism(16), target(12);
  for (uint8_t i = 0; i < 16; ++i) realism[i] = static_cast<uint8_t>(0xA0 + i);
  for (uint8_t i = 0; i < 12; ++i) target[i] = static_cast<uint8_t>(i + 1);
  const Case cases[] = {{0, realism, "kv_realism_changed_606e"},
                        {1, {0xF6, 0xFF}, "slider_set 0 -10"},
                        {2, target, "map_set_target"},
                        {3, {}, "map_set_target 0"}};
  for (const Case& c : cases) {
    kit::PlayRig p({play_rec(2, c.bytes, c.subtype), play_rec(0, play_controls(1))});
    uint16_t target_at = 0;
    // The target bytes are compared while the call is running, because the offset points into the
    // player's own buffer, whose content need not outlast the call.
    p.rec.on("map_set_target", [&] {
      const std::string line = p.rec.log().back();
      target_at = static_cast<uint16_t>(std::stoi(line.substr(line.find(' ') + 1)));
      if (target_at != 0) {
        EXPECT_EQ(kit::play_ds_bytes(target_at, 12), target);
      }
    });
    EXPECT_EQ(vcr_play_frame(0, 0, 0, 0), 0);
    const Strings applied = p.calls({"kv_realism_changed_606e", "slider_set", "map_set_target"});
    ASSERT_EQ(applied.size(), 1u) << c.subtype;
    EXPECT_EQ(applied[0].substr(0, c.call.size()), c.call);
    if (c.subtype == 2) {
      EXPECT_NE(target_at, 0);
    }
    if (c.subtype == 0) {
      EXPECT_EQ(kit::play_ds_bytes(REALISM_AT, 16), realism);
    }
  }
}

// A damaged data record must cost nothing but itself: it is neither applied nor copied, and
// playback still reaches the controls behind it. The realism area is filled with 0x55 first, so
// that even a partial write would show.
TEST(VcrPlayFrame, DataRecordsOfTheWrongSizeAreSkipped) {
  kit::catch_fatal_and_exit();
  const std::vector<TapeRec> bad = {
      play_rec(2, std::vector<uint8_t>(3, 7), 1),        // time scale of 3 bytes
      play_rec(2, std::vector<uint8_t>(15, 7), 0),       // realism of 15
      play_rec(2, std::vector<uint8_t>(2, 7), 3),        // a cleared target with bytes
      play_rec(2, std::vector<uint8_t>(2, 7), 9),        // a subtype the player does not know
      play_rec(2, std::vector<uint8_t>(24, 7), 0),       // above the decode buffer: the codec's take refuses
  };
  for (const TapeRec& r : bad) {
    kit::PlayRig p({r, play_rec(0, play_controls(3))});
    director(1);
    for (uint16_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(REALISM_AT + i), 0x55);
    EXPECT_EQ(vcr_play_frame(0, 0, 1, 1), 0);
    // The tape has no end record, so running out of data must give the same result 1 as an end
    // record, and the live controls keep the last values read.
    EXPECT_EQ(vcr_play_frame(0, 0, 0, 1), 1);  // the tape's data ends: the end
    EXPECT_EQ(p.calls({"kv_realism_changed_606e", "slider_set", "map_set_target", "vcr_put_data"}), Strings{})
        << r.subtype << " " << r.bytes.size();
    EXPECT_EQ(kit::play_ds_bytes(REALISM_AT, 16), std::vector<uint8_t>(16, 0x55));
    EXPECT_EQ(kit::play_ds_bytes(LIVE_AT, 20), play_controls(3));
  }
}

// The first frame steps with the live record and reads the controls, the second meets the end
// record and returns 1. That last frame counts too, hence 2 played against the 3 planted in the
// header. The clock pair is likewise the current 777 against the header's 900.
TEST(VcrPlayFrame, EndOfTapeReportsWithTheLog) {
  kit::TempDir dir;
  kit::setenv_for_test("VRNH_VCR_LOG", (dir.str() + "/trace.txt").c_str());
  kit::PlayRig p({play_rec(0, play_controls(2)), play_rec(4)});
  ds_wr32(PLAY_HEADER_AT + 22, 3);
  ds_wr32(PLAY_HEADER_AT + 26, 900);
  ds_wr8(END_STATE_AT, 2);
  p.rec.result("clock_get", 777);
  p.rec.result("player_ended", 0);
  EXPECT_EQ(vcr_play_frame(0, 0, 0, 0), 0);
  const std::string err = kit::stderr_of([] { EXPECT_EQ(vcr_play_frame(0, 0, 0, 0), 1); });
  EXPECT_EQ(err, "[vcr] END of REPLAYTAPE: frames 2/3 clock 777/900 end_state 2 player_ended 0\n");
  EXPECT_EQ(p.rec.of("vcr_sound_frame"), (Strings{"vcr_sound_frame 1", "vcr_sound_frame 1"}));
}

TEST(VcrPlayFrame, EndOfTapeWithoutTheLogIsQuiet) {
  kit::setenv_for_test("VRNH_VCR_LOG", nullptr);
  kit::PlayRig quiet({play_rec(4)});
  EXPECT_EQ(kit::stderr_of([] { EXPECT_EQ(vcr_play_frame(0, 0, 0, 0), 1); }), "");
}

// vcr_play turns the stored bytes into the arguments of a frame: the edited flag makes it skip the
// tape's views, and the re-record flag makes it copy the controls. The quit check has to come
// before anything else.
TEST(VcrPlay, QuitCheckThenTheTapesFlags) {
  kit::PlayRig p({play_rec(1, play_view(4)), play_rec(0, play_controls(2))});
  ds_wr8(VIEWS_EDITED_AT, 1);
  ds_wr8(RERECORD_AT, 1);
  EXPECT_EQ(vcr_play(), 0);
  EXPECT_EQ(p.rec.log().front(), "quit_check");
  EXPECT_EQ(p.rec.of("view_update").size(), 0u);     // edited: the tape's views skipped
  EXPECT_EQ(p.rec.of("vcr_put"), Strings{"vcr_put 0 " + live()});  // re-recorded
}

// Priming reads two records here, the data and the first controls, and leaves the second controls
// on the tape. It copies the data but not the controls, which the first played frame writes;
// copying them here as well would put them on the new tape twice.
TEST(VcrPrime, ReadsToTheFirstControlsWithoutAStep) {
  kit::PlayRig p({play_rec(2, {3, 0}, 1), play_rec(0, play_controls(9)), play_rec(0, play_controls(4))});
  ds_wr8(RERECORD_AT, 1);
  kit::play_ds_put(LIVE_AT, play_controls(7, 5));
  ds_wr32(PLAYED_AT, 99);
  ds_wr16(TRACK_AT, 0x08E0);
  // The loop covers the four bytes 0x0928 to 0x092B, which priming must clear. The re-record byte
  // at 0x092E lies outside that range and stays set, as the copy made by the first frame depends
  // on it.
  for (uint16_t at = VIEW_REDRAW_AT; at <= VIEWS_EDITED_AT; ++at) ds_wr8(at, 1);
  ds_wr8(EDITED_AT, 1);
  vcr_prime();
  EXPECT_EQ(p.calls({"sim_step", "timebase_frame", "vcr_put"}), Strings{});
  EXPECT_EQ(p.rec.of("vcr_put_data").size(), 1u);  // the data before the first frame is copied
  EXPECT_EQ(p.feed.read(), 2u);
  EXPECT_EQ(p.rec.log().back(), "panel_end_label 0");
  EXPECT_EQ(kit::play_ds_bytes(LIVE_AT, 20), play_controls(9));
  EXPECT_EQ(ds_rd32(PLAYED_AT), 0u);
  EXPECT_EQ(ds_rd16(HOLD_AT), 0);
  EXPECT_EQ(ds_rd16(REDRAW_AT), 2);
  EXPECT_EQ(ds_rd16(TRACK_AT), 0);
  EXPECT_EQ(kit::play_ds_bytes(VIEW_REDRAW_AT, 4), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(ds_rd8(EDITED_AT), 0);
  // The first played frame steps with the primed record.
  EXPECT_EQ(vcr_play_frame(0, 0, 0, 1), 0);
  EXPECT_EQ(p.rec.of("vcr_put"), Strings{"vcr_put 0 " + live()});
  EXPECT_EQ(p.put.records().back().bytes, play_controls(9));
  // The primed record has length 9, and 9 units of 4 ticks make 36. The stale live record of
  // length 7 would have given 28.
  EXPECT_EQ(p.rec.of("timebase_frame"), Strings{"timebase_frame 36"});
}

// Priming copies the first data record and loads the first controls. The frames then write the
// three controls records, but the third frame meets the end and returns 1, so the loop counts 2.
// The end record is not copied by playback: vcr_finish_recording writes it, which completes the
// eight records.
TEST(VcrPlayFrame, ReRecordingCopiesTheTapeRecordForRecord) {
  const std::vector<TapeRec> tape = {
      play_rec(2, {0x10, 0}, 1),       play_rec(0, play_controls(4, 1)), play_rec(1, play_view(9, 2, 3, -4)),
      play_rec(0, play_controls(5, 2)), play_rec(2, {}, 3),                play_rec(1, play_view(0, 3)),
      play_rec(0, play_controls(5, 0, 97)), play_rec(4)};
  kit::PlayRig p(tape);
  director(1);
  vcr_prime();
  int frames = 0;
  while (vcr_play_frame(0, 0, 0, 1) == 0) ++frames;
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(vcr_finish_recording(), 1);
  EXPECT_TRUE(same(p.put.records(), tape));
}

// Both pages are blanked before the mission ends, and the mission ends before the tape is reopened
// or rewound. Recording begins after the mission start, on the name that tape_tmp_name gave
// (0x0B74 is 2932). The first 11 calls are compared exactly; what follows belongs to priming,
// which finishes with the end label. The result is 4 whichever way the tape is reset.
TEST(VcrRewind, ClearsReloadsAndPrimes) {
  for (int reopen : {0, 1}) {
    kit::PlayRig p({play_rec(0, play_controls(1))});
    director(1);
    ds_wr8(DIRECTOR_REQUEST_AT, 1);
    ds_wr16(EVENTS_AT, 0x0303);
    p.rec.result("tape_tmp_name", 0x0B74);
    EXPECT_EQ(vcr_rewind(static_cast<int16_t>(reopen)), 4);
    const Strings order = {"write_back",     "gfx_rect 0 0 320 200",
                           "write_front",    "gfx_rect 0 0 320 200",
                           "director_mode 1", "mission_end",
                           reopen != 0 ? "play_open " + std::to_string(TAPE_NAME_AT) : "play_rewind",
                           "mission_start",  "vcr_panel_show",
                           "tape_tmp_name",  "rec_begin 2932"};
    EXPECT_EQ(Strings(p.rec.log().begin(), p.rec.log().begin() + 11), order);
    EXPECT_EQ(p.rec.log().back(), "panel_end_label 0");
    EXPECT_EQ(ds_rd16(EVENTS_AT), 0);
    EXPECT_EQ(ds_rd8(DIRECTOR_REQUEST_AT), 0);
  }
  // Without re-recording on load no recording starts.
  kit::PlayRig p({play_rec(0, play_controls(1))});
  vcr_rewind(0);
  EXPECT_EQ(p.calls({"rec_begin", "director_mode"}), Strings{});
}

// The end record (type 4, no data) is written before the file is finished. rec_finish is still
// called when that write fails, so the log is the same in the three cases and only the result
// differs.
TEST(VcrFinishRecording, BothStepsMustSucceed) {
  const int cases[][3] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    kit::PlayRig p;
    p.rec.result("vcr_put", c[0]);
    p.rec.result("rec_finish", c[1]);
    EXPECT_EQ(vcr_finish_recording(), c[2]);
    EXPECT_EQ(p.rec.log(), (Strings{"vcr_put 4 0", "rec_finish"}));
  }
}

TEST(VcrServices, NameModeQueueDirectorAndRedraw) {
  kit::PlayRig p;
  vcr_set_name(p.flight.str("T2"));
  EXPECT_EQ(kit::play_ds_bytes(TAPE_NAME_AT, 3), (std::vector<uint8_t>{'T', '2', 0}));
  // A name longer than the 22-byte slot is cut: the variable after it kept.
  ds_wr16(0x4E1A, 0xBEEF);
  vcr_set_name(p.flight.str(std::string(40, 'N')));
  EXPECT_EQ(kit::play_ds_bytes(TAPE_NAME_AT, 22), [] {
    std::vector<uint8_t> v(21, 'N');
    v.push_back(0);
    return v;
  }());
  EXPECT_EQ(ds_rd16(0x4E1A), 0xBEEF);
  EXPECT_EQ(vcr_is_playing(), 1);
  ds_wr8(MODE_AT, 1);
  EXPECT_EQ(vcr_is_playing(), 0);
  ds_wr16(EVENTS_AT, 0x0201);
  vcr_queue_reset();
  EXPECT_EQ(ds_rd16(EVENTS_AT), 0);
  vcr_apply_director_request();
  EXPECT_EQ(p.rec.log(), Strings{});  // nothing requested
  ds_wr16(REDRAW_AT, 0);
  vcr_redraw_all();
  EXPECT_EQ(ds_rd16(REDRAW_AT), 2);
  vcr_mark_edited();
  EXPECT_EQ(ds_rd8(VIEWS_EDITED_AT), 1);
  EXPECT_EQ(ds_rd8(EDITED_AT), 1);
}

// When kv_draw_frame answers 0 there is no picture, so the back page is cleared and the end screen
// drawn there. The inner block destroys the first rig before the second one is built.
TEST(VcrRefreshScreen, BlankScreenEndScreenAndPanel) {
  {
  kit::PlayRig p;
  p.rec.result("kv_draw_frame", 0);  // no mission in progress
  ds_wr8(PANEL_SHOWN_AT, 1);
  vcr_refresh_screen(1);
  const Strings log = p.rec.log();
  ASSERT_EQ(log.size(), 10u);
  // Entries 4 and 9 are compared with themselves because their leading arguments are not fixed
  // here. The checks below test their names and the final 37 instead.
  EXPECT_EQ(Strings(log.begin(), log.begin() + 10),
            (Strings{"dlg_force_redraw", "kv_draw_frame 2 0", "write_back", "kv_clip_full", log[4], "end_screen",
                     "read_back", "write_back", "dlg_force_redraw", log[9]}));
  EXPECT_EQ(log[4].substr(0, 9), "gfx_rect ");
  EXPECT_EQ(log[9].substr(0, 15), "dlg_key_filter ");
  EXPECT_TRUE(log[9].ends_with(" 37"));
  }
  // A drawn frame and no panel: nothing more.
  kit::PlayRig q;
  vcr_refresh_screen(1);
  EXPECT_EQ(q.rec.log(), (Strings{"dlg_force_redraw", "kv_draw_frame 2 0"}));
}

// The counter is passed to the draw before it is lowered, giving 2 and then 1. A draw at 0 must
// leave it at 0: an unsigned word lowered further would become 65535 pending pages.
TEST(VcrDraw, PendingPagesAreDrawnDownToZero) {
  kit::PlayRig p;
  ds_wr16(REDRAW_AT, 2);
  vcr_draw_pending();
  EXPECT_EQ(p.rec.of("kv_draw_frame"), (Strings{"kv_draw_frame 2 1", "kv_draw_frame 1 1"}));
  EXPECT_EQ(ds_rd16(REDRAW_AT), 0);
  vcr_draw();  // not below 0
  EXPECT_EQ(ds_rd16(REDRAW_AT), 0);
  EXPECT_EQ(p.rec.of("kv_draw_frame").back(), "kv_draw_frame 0 1");
}

// Snapshots every n played frames while a tape plays.
struct Snaps {
  kit::TempDir out;
  kit::FakeClock clock;
  kit::HeadlessHost host;
  Snaps() {
    kit::setenv_for_test("VRNH_SNAPSHOT_DIR", out.str().c_str());
    kit::install_test_picture(4, 2);
  }
  Strings play(int frames) {
    // One record more than the frames wanted, because priming uses up the first. With 120 frames
    // there are 121 records: call 120 reads the last one, and call 121 finds no more data and ends
    // the loop before another draw.
    std::vector<TapeRec> tape(static_cast<size_t>(frames) + 1, play_rec(0, play_controls(1)));
    kit::PlayRig p(tape);
    vcr_prime();
    while (vcr_play_frame(0, 0, 0, 0) == 0) vcr_draw();
    return kit::list_dir(out.str());
  }
};

// With an interval of 50, the 120 frames give pictures at 50 and 100. The file name carries a
// running number, the first eight letters of the tape's name and the frame number. Zero, a
// negative number and an empty value turn snapshots off.
TEST(VcrDraw, SnapshotsEveryNPlayedFrames) {
  {
    Snaps s;
    kit::setenv_for_test("VRNH_VCR_SNAP", "50");
    const Strings files = s.play(120);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].starts_with("snap0000_REPLAYTA_f0050.")) << files[0];
    EXPECT_TRUE(files[1].starts_with("snap0001_REPLAYTA_f0100.")) << files[1];
  }
  for (const char* v : {"0", "-5", ""}) {
    vcr_snap_reset();
    Snaps s;
    kit::setenv_for_test("VRNH_VCR_SNAP", v);
    EXPECT_EQ(s.play(10), Strings{}) << v;
  }
}

// Pacing: each frame due d = f x 20,164,000,000,000 / 1,193,182 ns after
// the one before.
TEST(VcrPace, WaitsForEachFrameAndRebasesAfterAStall) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::SynthFlight f;
  // The due times are truncated from the whole product: one unit is 16899349.8 ns and three are
  // 50698049.4 ns. Three times the truncated D1 would be 2 ns short of D3, so the multiplication
  // has to come before the division.
  constexpr uint64_t S = 1'000'000'000ull, D1 = 16899349, D3 = 50698049;
  // The frames' due times by the rule, on the host's clock: the reference
  // starts at 0 and is rebased to now when now - reference (unsigned)
  // exceeds one second.
  uint64_t reference = 0;
  auto pace = [&](uint16_t f_units, uint64_t d, bool rebase) {
    // 0x4DFB is the last word of the 20-byte live controls record, the frame length in units that
    // the pacing reads.
    ds_wr16(0x4DFB, f_units);
    const uint64_t now = host_ns();
    EXPECT_EQ(now - reference > S, rebase) << now << " " << reference;
    if (rebase) reference = now;
    vcr_pace();
    reference += d;
    if (reference > now) {
      EXPECT_GE(host_ns(), reference);
      EXPECT_LT(host_ns(), reference + 2'000'000);  // the first pump at or past it
    } else {
      EXPECT_EQ(host_ns(), now);  // late: no wait, the missed time made up
    }
  };
  kit::FakeClock::advance(3 * S);
  pace(1, D1, true);  // the reference (0) is far behind
  pace(3, D3, false);
  // Half a second is below the one second limit, so the reference is kept and moves on by 51 ms.
  // It is still behind the clock, so this frame does not wait. The 2 s stall that follows brings
  // the gap to about 2.45 s, which forces a rebase and a full wait.
  kit::FakeClock::advance(S / 2);  // half a second late: made up
  pace(3, D3, false);
  kit::FakeClock::advance(2 * S);  // a 2 s stall: rebased
  pace(3, D3, true);
}

// A frame of 120 units lasts about 2.03 s, so the limit of one second clearly separates a pumped
// frame from a waited one. The clock is first moved 3 s on, which makes the pacing rebase to the
// present; a due time counted from 0 would already have passed, and the slow cases would not wait.
TEST(VcrPace, FastPlaybackOnlyPumps) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
  for (const auto& [value, fast] : cases) {
    vcr_pace_reset();
    kit::setenv_for_test("VRNH_VCR_FAST", value);
    kit::FakeClock clock;
    kit::HeadlessHost host;
    kit::SynthFlight f;
    ds_wr16(0x4DFB, 120);  // about 2 s
    kit::FakeClock::advance(3'000'000'000ull);
    host_pump();
    const uint64_t before = host_ns();
    vcr_pace();
    EXPECT_EQ(host_ns() - before < 1'000'000'000ull, fast) << value;
  }
}

}  // namespace

}  // namespace test_flight_vcr_play
