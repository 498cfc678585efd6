// The top level's tape operations: offering to save the recording, loading
// a tape into the player (and refusing one it could not play), reopening,
// unloading and switching tapes, and choosing a tape at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/vcr_script.h"
#include "flight/vcr_tape_ops.h"
#include "kit/kit_seam.h"
#include "kit/kit_vcr_session.h"

namespace test_flight_vcr_tape_ops {

namespace {

// Data segment offsets that the tests plant and read directly. The recorded frame count is a
// 32-bit value, and the pick buffer's offset doubles as the successful result of vcr_choose_tape.
constexpr uint16_t REC_FRAMES_AT = 0x0887, TAPE_NAME_AT = 0x4E04, PICK_AT = 0x4E40;
constexpr uint16_t DIRECTOR_AT = 0x088B, DIRECTOR_REQUEST_AT = 0x092C, RERECORD_AT = 0x092F;
// A 32-bit far pointer to the script and, four bytes on, its 16-bit length. The load test meets
// these offsets in decimal, 20496 and 20500, because that is how the call log writes arguments.
constexpr uint16_t SCRIPT_AT = 0x5010, SCRIPT_LENGTH_AT = 0x5014;

// Collects bytes up to the first zero, which is left out. There is no length limit, so the offset
// must hold a terminated string.
std::string ds_str(uint16_t off) {
  std::string s;
  for (uint8_t c; (c = ds_rd8(off)) != 0; ++off) s += static_cast<char>(c);
  return s;
}

// The decimal text under which a far pointer to this file address appears in the call log, for
// comparing logged arguments.
std::string far_arg(uint32_t file_addr) { return std::to_string(codeptr_far(file_addr)); }

// The first word of each log line.
std::vector<std::string> names(const kit::SeamRecorder& rec) {
  // A line without arguments has no space: find then gives npos and substr keeps the whole line.
  std::vector<std::string> out;
  for (const std::string& line : rec.log()) out.push_back(line.substr(0, line.find(' ')));
  return out;
}

// Members are built in declaration order, and tmp must come after rec because it is made from it.
// The value kept in tmp is the argument that rec_begin is expected to get when a load starts
// re-recording.
struct TapeOps : ::testing::Test {
  kit::VcrGame g;
  kit::SeamRecorder rec;
  uint16_t tmp = kit::seam_tapes_in_folder(rec);

  bool exists(const std::string& name) { return std::filesystem::exists(g.f().dir().path() / name); }
};

// ---- Offering to save ------------------------------------------------------------

TEST_F(TapeOps, OfferSaveUnder3FramesDeletesTheTemporaryTape) {
  // 0 is the empty recording and 2 the longest that is still thrown away; the tests below use 3,
  // the first count for which the pilot is asked.
  for (uint32_t frames : {0u, 2u}) {
    g.write(kit::VCR_TMP_TAPE, "RECORDED");
    ds_wr32(REC_FRAMES_AT, frames);
    ds_wr16(0x4090, 2);  // redraw pages
    rec.clear();
    EXPECT_EQ(vcr_offer_save(), 0) << frames;
    EXPECT_FALSE(exists(kit::VCR_TMP_TAPE)) << frames;
    // The exact list also proves that tape_ask_name was not called: the tape goes without a
    // question.
    EXPECT_EQ(names(rec), (std::vector<std::string>{"sx_stop_all", "kv_draw_frame", "wipe_in", "tape_tmp_name",
                                                    "tape_path"}));
    // The first argument is the 2 planted at 0x4090 above.
    EXPECT_EQ(rec.of("kv_draw_frame"), std::vector<std::string>{"kv_draw_frame 2 0"});
    EXPECT_FALSE(vcr_offer_save_finished());
  }
}

// A cancelled question returns 0 just as the short recording does. The difference is on disk: the
// temporary tape stays as it was, and neither vcr_put nor rec_finish has run on it.
TEST_F(TapeOps, OfferSaveCancelledKeepsTheTemporaryTapeUnfinished) {
  g.write(kit::VCR_TMP_TAPE, "RECORDED");
  ds_wr32(REC_FRAMES_AT, 3);
  rec.result("tape_ask_name", 0);
  EXPECT_EQ(vcr_offer_save(), 0);
  EXPECT_EQ(g.f().dir().read(kit::VCR_TMP_TAPE), "RECORDED");
  EXPECT_TRUE(rec.of("vcr_put").empty());
  EXPECT_TRUE(rec.of("rec_finish").empty());
  EXPECT_FALSE(vcr_offer_save_finished());
}

TEST_F(TapeOps, OfferSaveFinishesAndPutsTheTapeInTheNamesPlace) {
  // The second round has an older tape under the chosen name, which must be replaced rather than
  // make the save fail.
  for (bool existing : {false, true}) {
    g.write(kit::VCR_TMP_TAPE, "RECORDED");
    if (existing) g.write("SAVED.TAP", "AN OLDER TAPE");
    ds_wr32(REC_FRAMES_AT, 3);
    const uint16_t name = g.f().str("SAVED.TAP");
    rec.result("tape_ask_name", name);
    // Clearing empties the log but keeps the planned answers: tape_ask_name still returns the name
    // set just before.
    rec.clear();
    EXPECT_EQ(vcr_offer_save(), name) << existing;
    EXPECT_EQ(g.f().dir().read("SAVED.TAP"), "RECORDED") << existing;
    EXPECT_FALSE(exists(kit::VCR_TMP_TAPE)) << existing;
    // The order matters: the name is asked first, then the closing vcr_put goes to the tape, and
    // rec_finish comes after it. Finishing before the put would leave that last entry out.
    EXPECT_LT(rec.find("vcr_put 4 0"), rec.find("rec_finish"));
    EXPECT_LT(rec.find("tape_ask_name"), rec.find("vcr_put"));
    EXPECT_TRUE(vcr_offer_save_finished());
  }
}

// The finished recording is kept under a free name of its own (SAVED1.TAP
// is taken, so SAVED2.TAP), off the temporary tape that the player's
// re-recording or the next flight starts over.
TEST_F(TapeOps, OfferSaveWhoseReplaceFailsKeepsBothTapesAndTellsThePilot) {
  g.write(kit::VCR_TMP_TAPE, "RECORDED");
  // Occupies the first fallback name, so the search has to go on to SAVED2.TAP and must leave this
  // tape's content alone.
  g.write("SAVED1.TAP", "KEPT EARLIER");
  g.make_folder("SAVED.TAP");  // a folder cannot be replaced by a file
  ds_wr32(REC_FRAMES_AT, 500);
  rec.result("tape_ask_name", g.f().str("SAVED.TAP"));
  // The result is 0 although the recording survives, since no tape exists under the name the pilot
  // chose. The inner expectation runs while stderr is being captured.
  EXPECT_EQ(kit::stderr_of([] { EXPECT_EQ(vcr_offer_save(), 0); }),
            "The recording could not be saved as SAVED.TAP; it is kept as SAVED2.TAP.\n");
  EXPECT_EQ(g.f().dir().read("SAVED2.TAP"), "RECORDED");
  EXPECT_EQ(g.f().dir().read("SAVED1.TAP"), "KEPT EARLIER");
  EXPECT_FALSE(exists(kit::VCR_TMP_TAPE));
  EXPECT_TRUE(std::filesystem::is_directory(g.f().dir().path() / "SAVED.TAP"));
  // The recording was finished once, before the replace failed, so the finished flag is true here.
  // With a result of 0 in both cases, that flag is what tells this outcome from a cancelled
  // question.
  EXPECT_EQ(rec.of("rec_finish").size(), 1u);
  EXPECT_TRUE(vcr_offer_save_finished());
}

// Uses plain TEST with a game and recorder built inside the loop, because each round ends in a
// stop and the next must start from fresh state.
TEST(VcrTapeOps, OfferSaveFinishFailureStopsWithLine189) {
  for (const char* failing : {"vcr_put", "rec_finish"}) {
    kit::VcrGame g;
    kit::SeamRecorder rec;
    kit::seam_tapes_in_folder(rec);
    g.write(kit::VCR_TMP_TAPE, "RECORDED");
    ds_wr32(REC_FRAMES_AT, 3);
    rec.result("tape_ask_name", g.f().str("SAVED.TAP"));
    rec.result(failing, 0);
    const kit::Stop s = g.f().run([] { vcr_offer_save(); });
    EXPECT_EQ(s.console, std::string("VSI:189 ") + kit::SYNTH_ASSERT_DEFAULT + "\n") << failing;
  }
}

// ---- Loading, reopening, unloading, switching ----------------------------------------

const std::vector<std::string> LOAD = {"tape_check", "panel_set_title", "tape_read_script", "kv_mission_load",
                                       "play_open",  "mission_start",   "vcr_panel_show",   "tape_tmp_name",
                                       "rec_begin",  "vcr_prime"};

TEST_F(TapeOps, LoadPutsTheTapeIntoThePlayer) {
  // The round with the request runs first and expects the full LOAD list; the second has no
  // request and expects no re-recording.
  for (const uint8_t rerecord : {uint8_t{1}, uint8_t{0}}) {
    const uint16_t name = g.f().str("FLIGHT.TAP");
    // A pending request turns director mode on, which re-records: only
    // the first round has one.
    ds_wr8(DIRECTOR_REQUEST_AT, rerecord);
    // Director mode and re-recording both start at 0, so a rec_begin in the log can come from
    // nothing but the pending request.
    ds_wr8(DIRECTOR_AT, 0);
    ds_wr8(RERECORD_AT, 0);
    rec.result("tape_check", 0);
    // Plays the part of a successful read by filling in the script's pointer and length. The
    // values are arbitrary; what counts is that kv_mission_load receives the same two below.
    rec.on("tape_read_script", [] {
      ds_wr32(SCRIPT_AT, 0x1234'0000);
      ds_wr16(SCRIPT_LENGTH_AT, 77);
    });
    // Checks at the moment of the call that the request is already used up by the time the title
    // is set, not merely at the end of the load.
    rec.on("panel_set_title", [] { EXPECT_EQ(ds_rd8(DIRECTOR_REQUEST_AT), 0); });
    rec.clear();
    EXPECT_EQ(vcr_load(name), 1);
    std::vector<std::string> expected = LOAD;
    // Removes tape_tmp_name and rec_begin, the two entries before the last. vcr_prime stays,
    // because the player is primed with or without re-recording.
    if (rerecord == 0) expected.erase(expected.end() - 3, expected.end() - 1);
    EXPECT_EQ(names(rec), expected) << int{rerecord};
    EXPECT_EQ(rec.of("tape_read_script"),
              std::vector<std::string>{"tape_read_script " + std::to_string(name) + " 20496 20500"});
    EXPECT_EQ(rec.of("kv_mission_load"), std::vector<std::string>{"kv_mission_load " + std::to_string(0x1234'0000) + " 77"});
    if (rerecord) {
      EXPECT_EQ(rec.of("rec_begin"), std::vector<std::string>{"rec_begin " + std::to_string(tmp)});
    }
    EXPECT_EQ(ds_str(TAPE_NAME_AT), "FLIGHT.TAP");
    EXPECT_EQ(ds_rd8(DIRECTOR_AT), rerecord);  // the request became director mode
  }
}

// A refused load returns 0 and must leave the current tape's name in place. The two cases are a
// tape that tape_check reports a problem with, and a name one character too long.
TEST_F(TapeOps, LoadRefusesATapeThePlayerCouldNotPlay) {
  g.f().prog().put_str(TAPE_NAME_AT, "OLD.TAP");
  struct Case {
    std::string name;
    int64_t problem;
    std::string told;
    // For the long name the list is empty: the length is tested before tape_check, so the tape is
    // not looked at.
    std::vector<std::string> calls;
  } const cases[] = {
      {"BAD.TAP", 3, "The tape BAD.TAP cannot be played: tape_problem_text\n", {"tape_check", "tape_problem_text"}},
      {std::string(22, 'N'), 0, "The tape " + std::string(22, 'N') + " cannot be played: the name is too long\n", {}},
  };
  for (const Case& c : cases) {
    rec.result("tape_check", c.problem);
    rec.clear();
    EXPECT_EQ(kit::stderr_of([&] { EXPECT_EQ(vcr_load(g.f().str(c.name.c_str())), 0) << c.name; }), c.told);
    EXPECT_EQ(names(rec), c.calls);
    EXPECT_EQ(ds_str(TAPE_NAME_AT), "OLD.TAP");
  }
  // 21 characters and the terminating zero take 22 bytes. The accepted name is read back whole, so
  // nothing was cut off.
  rec.result("tape_check", 0);
  EXPECT_EQ(vcr_load(g.f().str(std::string(21, 'N').c_str())), 1);  // the longest that fits
  EXPECT_EQ(ds_str(TAPE_NAME_AT), std::string(21, 'N'));
}

// Each of these calls returning 0 stops the program at a line of its own, so the console text
// tells which step of the load failed.
TEST(VcrTapeOps, LoadFailuresStopWithTheirLines) {
  struct Case {
    const char* failing;
    const char* line;
  } const cases[] = {{"tape_read_script", "257"}, {"play_open", "261"}, {"rec_begin", "267"}};
  for (const Case& c : cases) {
    kit::VcrGame g;
    kit::SeamRecorder rec;
    kit::seam_tapes_in_folder(rec);
    // Without re-recording the load would skip rec_begin, and the third case could not fail.
    ds_wr8(RERECORD_AT, 1);
    rec.result("tape_check", 0);
    rec.result(c.failing, 0);
    const uint16_t name = g.f().str("FLIGHT.TAP");
    const kit::Stop s = g.f().run([name] { vcr_load(name); });
    EXPECT_EQ(s.console, std::string("VSI:") + c.line + " " + kit::SYNTH_ASSERT_DEFAULT + "\n") << c.failing;
  }
}

// Reopening works on the mission already in memory, so the log has no tape_check, tape_read_script
// or kv_mission_load. The running mission is ended before the tape is opened and the mission
// started again. The result 4 is the paused mode of the player's tests.
TEST_F(TapeOps, ReopenPlaysTheTapeAgainForTheLoadedMission) {
  const uint16_t name = g.f().str("FLIGHT.TAP");
  ds_wr8(RERECORD_AT, 1);
  EXPECT_EQ(vcr_reopen(name), 4);
  EXPECT_EQ(names(rec), (std::vector<std::string>{"panel_set_title", "mission_end", "play_open", "mission_start",
                                                  "vcr_panel_show", "tape_tmp_name", "rec_begin", "vcr_prime"}));
  EXPECT_EQ(ds_str(TAPE_NAME_AT), "FLIGHT.TAP");
  kit::catch_fatal_and_exit();
  // A tape that fails to open here ends in a fatal message naming it, unlike vcr_load, which stops
  // with a VSI line.
  rec.result("play_open", 0);
  EXPECT_EQ(g.f().run([name] { vcr_reopen(name); }).fatal, "vcr_reopen: the tape FLIGHT.TAP does not open");
}

TEST_F(TapeOps, UnloadClosesWhenAskedAndFreesTheScript) {
  const uint16_t script = g.f().str("S.DAT");
  g.write("S.DAT", "SCRIPT");
  for (const int16_t close : {int16_t{1}, int16_t{0}}) {
    // Loaded again in each round, since the unload of the round before freed the script.
    load_script_file(script, SCRIPT_AT, SCRIPT_LENGTH_AT);
    // Guards the check at the end of the round: a pointer that was 0 from the start would make it
    // pass without anything being freed.
    ASSERT_NE(ds_rd32(SCRIPT_AT), 0u);
    rec.clear();
    EXPECT_EQ(vcr_unload(close), 1);
    std::vector<std::string> expected = {"play_close", "mission_end", "mission_unload"};
    // With close 0 the tape is left open and just play_close, the first entry, drops out; the
    // mission is still ended and unloaded.
    if (close == 0) expected.erase(expected.begin());
    EXPECT_EQ(names(rec), expected);
    // Pointer and length are both zeroed, so no later code can find the freed script through them.
    EXPECT_EQ(ds_rd32(SCRIPT_AT), 0u);
    EXPECT_EQ(ds_rd16(SCRIPT_LENGTH_AT), 0);
  }
}

// The new tape is checked before anything of the old one is torn down, so a refusal leaves the
// loaded mission and the open tape running. Once it is accepted, the switch unloads and then loads
// as vcr_load does.
TEST_F(TapeOps, SwitchKeepsTheLoadedTapeWhenTheNewOneIsRefused) {
  ds_wr8(RERECORD_AT, 0);
  const uint16_t name = g.f().str("NEXT.TAP");
  rec.result("tape_check", 1);
  EXPECT_NE(kit::stderr_of([&] { EXPECT_EQ(vcr_switch(name, 1), 0); }).find("NEXT.TAP"), std::string::npos);
  EXPECT_TRUE(rec.of("mission_end").empty());
  EXPECT_TRUE(rec.of("play_close").empty());

  rec.result("tape_check", 0);
  rec.clear();
  // The close argument is passed as 0 this time, so the unload part shows no play_close.
  EXPECT_EQ(vcr_switch(name, 0), 1);
  std::vector<std::string> expected = {"tape_check", "mission_end", "mission_unload"};
  // Appends LOAD without its last three entries, then vcr_prime again, as re-recording is off.
  // LOAD itself begins with tape_check, so an accepted tape is checked twice: by the switch, and
  // again by the load.
  expected.insert(expected.end(), LOAD.begin(), LOAD.end() - 3);
  expected.push_back("vcr_prime");
  EXPECT_EQ(names(rec), expected);
  EXPECT_EQ(ds_str(TAPE_NAME_AT), "NEXT.TAP");
}

// ---- Choosing a tape at start ----------------------------------------------------------

TEST_F(TapeOps, ChooseWarnsBelow30000BytesThenPicks) {
  struct Case {
    int32_t free_bytes;
    std::string picked;  // "" cancels
    uint16_t result;
    bool warned;
  } const cases[] = {
      {29999, "A.TAP", PICK_AT, true},
      {30000, "A.TAP", PICK_AT, false},
      {30000, "", 0, false},
      {30000, std::string(22, 'L'), 0, false},  // does not fit vcr_tape_name: refused
  };
  for (const Case& c : cases) {
    // A known text in the buffer shows whether a cancelled or refused pick wrote to it; it must
    // still read BEFORE afterwards.
    g.f().prog().put_str(PICK_AT, "BEFORE");
    rec.result("disk_free", c.free_bytes);
    rec.result("tape_pick", c.picked.empty() ? 0 : g.f().str(c.picked.c_str()));
    rec.clear();
    const bool told =
        !kit::stderr_of([&] { EXPECT_EQ(vcr_choose_tape(), c.result) << c.free_bytes << " " << c.picked; }).empty();
    // Only the refused name of 22 characters writes to stderr. The low disk warning goes through
    // alert_modal, which is counted separately, and does not keep the pick from going ahead.
    EXPECT_EQ(told, c.picked.size() > 21) << c.picked;
    EXPECT_EQ(rec.of("alert_modal").size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(rec.of("alert_modal")[0], "alert_modal " + far_arg(0x3B67'0000) + " " + far_arg(0x3B57'0000));
    }
    EXPECT_EQ(rec.of("tape_pick"), std::vector<std::string>{"tape_pick 150 151"});
    EXPECT_EQ(ds_str(PICK_AT), c.result != 0 ? c.picked : "BEFORE");
  }
}

}  // namespace

}  // namespace test_flight_vcr_tape_ops
