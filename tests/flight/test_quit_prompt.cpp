// The quit prompt: Y leaves the game, N and Esc go back to the flight, a
// request to quit at once leaves without asking, and a blocked prompt
// waits until it is unblocked and the next frame is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kbd.h"
#include "flight/input_records.h"
#include "flight/quit_prompt.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "kit/kit_view_input.h"

namespace test_flight_quit_prompt {

namespace {

constexpr uint8_t ESC = 0x01, Y = 0x15, N = 0x31;
constexpr int64_t BOX = 0x4A000010;

// The synthetic flight program with the seam recorder; each input poll
// hands out the next scan code of a script (0 once it is spent).
class QuitPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_.result("quit_box", BOX);
    rec_.on("input_poll", [this] {
      const auto raw = static_cast<uint16_t>(kit::seam_last_arg(rec_, "input_poll", 0));
      kit::RawIn r;
      if (next_ < keys_.size()) r.scan = keys_[next_++];
      kit::write_raw(raw, r);
    });
  }
  void request(uint8_t r) { ds_wr8(KV_QUIT_REQUEST, r); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const std::string& line : rec_.log()) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }

  kit::SynthFlight f_;
  kit::SeamRecorder rec_;
  std::vector<uint8_t> keys_;
  size_t next_ = 0;
};

TEST_F(QuitPromptTest, YesLeavesTheGameNoAndEscClose) {
  for (uint8_t answer : {Y, N, ESC}) {
    rec_.clear();
    keys_ = {0, 0x10, answer, Y};  // other keys keep the box open
    next_ = 0;
    request(1);
    const uint16_t sp = dg_sp;
    quit_check();
    const std::string last = answer == Y ? "sim_exit 0 1" : "quit_box_close " + std::to_string(BOX);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"gfx_state_save", "vcr_sound_idle", "quit_box", "input_poll", "input_poll",
                                        "input_poll", last.substr(0, last.find(' ')), "gfx_state_restore"}))
        << int{answer};
    EXPECT_EQ(rec_.log()[6], last);
    EXPECT_EQ(rec_.of("quit_box"), (std::vector<std::string>{"quit_box " + std::to_string(KV_QUIT_QUESTION)}));
    // The graphics state is saved and restored in one 28-byte temporary.
    const int64_t state = kit::seam_last_arg(rec_, "gfx_state_save", 0);
    EXPECT_EQ(kit::seam_last_arg(rec_, "gfx_state_restore", 0), state);
    EXPECT_EQ(state,
              static_cast<uint16_t>(sp - 28));  // dg_sp 0 is the top, 10000h
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(ds_rd8(KV_QUIT_REQUEST), 0);
    EXPECT_EQ(ds_rd16(KV_QUIT_PROMPT_ACTIVE), 0);
  }
}

TEST_F(QuitPromptTest, QuitAtOnceAndNoBox) {
  request(2);
  quit_check();
  const std::string state = std::to_string(static_cast<uint16_t>(dg_sp - 28));
  EXPECT_EQ(rec_.log(), (std::vector<std::string>{"gfx_state_save " + state, "vcr_sound_idle", "sim_exit 0 1",
                                                  "gfx_state_restore " + state}));

  // A box that could not be opened asks nothing; the request is dropped.
  rec_.clear();
  rec_.result("quit_box", 0);
  request(1);
  quit_check();
  EXPECT_EQ(names(), (std::vector<std::string>{"gfx_state_save", "vcr_sound_idle", "quit_box", "gfx_state_restore"}));
  EXPECT_EQ(ds_rd8(KV_QUIT_REQUEST), 0);
}

TEST_F(QuitPromptTest, BlockedPromptWaitsForUnblockAndTheNextFrame) {
  keys_ = {N};
  quit_check();  // no request
  quit_block();
  request(1);
  quit_check();
  EXPECT_EQ(quit_pending(), 0);
  quit_unblock();
  EXPECT_TRUE(rec_.log().empty());
  EXPECT_EQ(ds_rd8(KV_QUIT_REQUEST), 1);
  quit_check();  // the next frame's drawing
  EXPECT_EQ(rec_.find("quit_box"), 2);
  EXPECT_EQ(ds_rd8(KV_QUIT_REQUEST), 0);

  // An open prompt is not opened again, and a claimed request stays claimed.
  ds_wr16(KV_QUIT_PROMPT_ACTIVE, 1);
  request(1);
  rec_.clear();
  quit_check();
  EXPECT_EQ(quit_pending(), 0);
  EXPECT_TRUE(rec_.log().empty());
  ds_wr16(KV_QUIT_PROMPT_ACTIVE, 0);
  request(2);
  EXPECT_EQ(quit_pending(), 2);
  EXPECT_EQ(ds_rd16(KV_QUIT_PROMPT_ACTIVE), 1);
  EXPECT_EQ(quit_pending(), 0);
  EXPECT_TRUE(rec_.log().empty());
}

}  // namespace

}  // namespace test_flight_quit_prompt
