/*
 * Records synthetic flights to tapes and plays them back, returning trace lines that a test can
 * compare. Recording plants known settings, flies the input script and reads back the trace;
 * replaying first spoils some of those settings, so that they have to come from the tape. A replay
 * can also write a second tape while it reads the first. Both directions share the game, the rig
 * and a run counter that names the trace files, and each closes its trace before reading it.
 */
#include "kit/kit_vcr_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/host/host.h"
#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/sliders.h"
#include "flight/tape_files.h"
#include "flight/tape_reader.h"
#include "flight/tape_writer.h"
#include "flight/time_base.h"
#include "flight/vcr_pace.h"
#include "flight/vcr_play.h"
#include "flight/vcr_session.h"
#include "flight/vcr_trace.h"

namespace kit {

namespace {

// A replay that has not ended after this many frames is a hang.
constexpr int VH_MAX_FRAMES = 200000;

}  // namespace

void vcr_pass_recorder(SeamRecorder& rec) {
  for (const char* name : {"rec_begin", "vcr_put", "vcr_put_data", "rec_finish", "play_open", "play_rewind",
                           "play_close", "vcr_get", "vcr_take", "tape_path", "vcr_debug_log", "vcr_prime",
                           "vcr_finish_recording", "timebase_frame", "clock_get", "slider_set", "time_scale_apply"})
    rec.pass(name);
}

// The order matters: the rig is built on the game's flight, and the world on the rig. The mission
// script and the environment switch are in place before a test can record or replay.
VcrHarness::VcrHarness(uint32_t world_seed) : game_(std::make_unique<TapeGame>()) {
  rig_ = std::make_unique<LoopRig>(game_->f());
  world_ = std::make_unique<VcrWorld>(*rig_, world_seed);
  vcr_pass_recorder(rig_->rec());
  game_->script(std::string("synthetic mission script"));
  setenv_for_test("VRNH_VCR_FAST", "1");
}

VcrHarness::~VcrHarness() {
  // The trace file is closed before its folder goes.
  vcr_switches_reset();
}

// An empty name passes null for the variable in place of a path. The reset comes after the change
// and also closes a trace file still open from an earlier run.
void VcrHarness::log_to(const std::string& file) {
  setenv_for_test("VRNH_VCR_LOG", file.empty() ? nullptr : (logs_.path() / file).string().c_str());
  vcr_switches_reset();
}

std::vector<TraceLine> VcrHarness::record(const std::string& tape, const std::vector<VcrInput>& script) {
  const std::string log = "run" + std::to_string(++runs_) + ".log";
  log_to(log);
  kv_seam().mission_start();
  // Consecutive byte values make a shifted or partly restored block visible. They and the sliders
  // are planted before rec_begin, so the recording starts with them in place.
  for (uint16_t i = 0; i < REALISM_BLOCK_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(KV_REALISM_BLOCK + i), static_cast<uint8_t>(VCR_HARNESS_REALISM0 + i));
  world_->plant_sliders(VW_TIME_SCALE_START);
  ds_wr8(KV_VCR_RECORDING, 1);
  EXPECT_EQ(rec_begin(game_->name(tape)), 1);
  world_->fly(script);
  EXPECT_EQ(rec_finish(), 1);
  vcr_switches_reset();  // the trace file closed
  return trace_of(trace_read((logs_.path() / log).string()), 'R');
}

VcrReplay VcrHarness::replay(const std::string& tape, const std::string& rerecord) {
  // The counter gives each traced run a file of its own; without tracing the name stays empty and
  // log_to gets no path.
  const std::string log = trace ? "run" + std::to_string(++runs_) + ".log" : "";
  log_to(log);
  // Settings a tape's header must restore.
  ds_wr8(KV_REALISM_BLOCK, 0xEE);
  slider_set(SLIDER_TIME_SCALE, 77);
  time_scale_apply();
  kv_seam().mission_start();

  const uint16_t name = game_->name(tape);
  ds_wr8(KV_VCR_SESSION_MODE, VCR_MODE_PLAYER);
  vcr_set_name(name);
  VcrReplay out;
  EXPECT_EQ(play_open(name), 1) << tape;
  const bool again = !rerecord.empty();
  // The flags are set before the second tape is begun, and the source tape is already open by
  // then. Priming comes last, once both tapes are ready.
  ds_wr8(KV_VIEWS_EDITED, 0);
  ds_wr8(KV_RECORD_VIEWS, again ? 1 : 0);
  ds_wr8(KV_RERECORD, again ? 1 : 0);
  if (again) {
    EXPECT_EQ(rec_begin(game_->name(rerecord)), 1);
  }
  vcr_prime();
  {
    StderrCapture err;
    // The limit is tested first, so a hang stops with frames at exactly VH_MAX_FRAMES and fails
    // the check below. Only steps where vcr_play returns 0 are paced, drawn and counted: three
    // zeros and then a nonzero give 3 frames.
    while (out.frames < VH_MAX_FRAMES && vcr_play() == 0) {
      vcr_pace();
      vcr_draw();
      ++out.frames;
    }
    // Read while the capture still lives, since the end of the replay is taken from the text on
    // stderr.
    out.end = trace_end(err.text());
  }
  EXPECT_LT(out.frames, VH_MAX_FRAMES) << "the tape never ended";
  if (again) {
    EXPECT_EQ(vcr_finish_recording(), 1);
  }
  play_close();
  // Cleared so that a later record or replay on this harness does not start with the flags of this
  // one.
  ds_wr8(KV_RECORD_VIEWS, 0);
  ds_wr8(KV_RERECORD, 0);
  ds_wr8(KV_VCR_SESSION_MODE, 0);
  vcr_switches_reset();
  if (trace) out.trace = trace_of(trace_read((logs_.path() / log).string()), 'P');
  return out;
}

// Tapes live in the folder of the host the loop rig started.
std::string VcrHarness::tape_bytes(const std::string& tape) {
  // Binary mode keeps each byte as stored. A tape that cannot be opened gives an empty string, not
  // an error.
  std::ifstream in(std::filesystem::path(host_game_dir()) / tape, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the tape
// can be replayed right after.
void VcrHarness::write_tape(const std::string& tape, const std::string& bytes) {
  std::ofstream(std::filesystem::path(host_game_dir()) / tape, std::ios::binary) << bytes;
}

}  // namespace kit
