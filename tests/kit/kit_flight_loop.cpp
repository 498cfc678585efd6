/*
 * Captures what the flight loop puts on the tape and drives that loop under a test's control. The
 * capture hooks the recorder's tape calls and copies the record bytes out of the data segment at
 * the moment of each call. The rig plants the loop's variables and quiet answers once at
 * construction; a run then turns tick counts into a frame script and enters the loop. The loop's
 * polls and steps come back through the rig's hooks, which count them and hand control to the
 * test's callbacks, so those callbacks must be set before a run.
 */
#include "kit/kit_flight_loop.h"

#include <string>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "flight/flight_loop.h"
#include "flight/frame_time.h"
#include "flight/input_records.h"
#include "flight/sim_runtime.h"
#include "flight/time_base.h"
#include "flight/vcr_session.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"

namespace kit {

namespace {

std::vector<uint8_t> loop_ds_bytes(uint16_t at, uint16_t n) {
  std::vector<uint8_t> out;
  for (uint16_t i = 0; i < n; ++i) out.push_back(ds_rd8(static_cast<uint16_t>(at + i)));
  return out;
}

}  // namespace

TapeCapture::TapeCapture(SeamRecorder& rec) {
  rec.on("vcr_put", [this, &rec] {
    const std::vector<int64_t> a = rec.last_args();
    TapeRec r;
    r.type = static_cast<int>(a.at(0));
    const uint16_t at = static_cast<uint16_t>(a.at(1));
    // The call passes only an address, so the length comes from the type. Types other than
    // controls and view keep an empty byte list but are still recorded in order.
    if (r.type == TAPE_CONTROLS) r.bytes = loop_ds_bytes(at, CONTROLS_BYTES);
    if (r.type == TAPE_VIEW) r.bytes = loop_ds_bytes(at, VIEW_REC_BYTES);
    recs_.push_back(r);
  });
  rec.on("vcr_put_data", [this, &rec] {
    const std::vector<int64_t> a = rec.last_args();
    TapeRec r;
    r.type = 2;
    r.subtype = static_cast<int>(a.at(0));
    // The arguments are subtype, length, address, so the address is argument 2 and the length
    // argument 1.
    r.bytes = loop_ds_bytes(static_cast<uint16_t>(a.at(2)), static_cast<uint16_t>(a.at(1)));
    recs_.push_back(r);
  });
}

std::vector<TapeRec> TapeCapture::of_type(int type) const {
  std::vector<TapeRec> out;
  for (const TapeRec& r : recs_)
    if (r.type == type) out.push_back(r);
  return out;
}

LoopRig::LoopRig() : own_flight_(std::make_unique<SynthFlight>()), flight_(own_flight_.get()) { setup(); }

LoopRig::LoopRig(SynthFlight& world) : flight_(&world) { setup(); }

void LoopRig::setup() {
  platform_init();  // the host's ticks reach the timer routine
  platform_prog_start();
  timer_install(TIMER_RATE);
  rec_ = std::make_unique<SeamRecorder>();
  // The capture's hooks hold a reference to the recorder, so the recorder must exist first.
  tape_ = std::make_unique<TapeCapture>(*rec_);

  ds_wr16(KV_TIME_SCALE, 16);
  ds_wr16(KV_TIME_SCALE_NOMINAL, 16);
  ds_wr16(KV_DT, 256);
  ds_wr16(KV_DT_REAL, 256);
  ds_wr16(KV_REDRAW_PAGES, 2);
  ds_wr16(KV_REDRAW_COUNT, 0);
  ds_wr32(KV_MISSION_CLOCK, LOOP_CLOCK);
  ds_wr8(KV_VCR_RECORDING, 1);
  ds_wr32(KV_VCR_REC_FRAMES, 0);
  ds_wr16(KV_PLAYER_PLANE, LOOP_PLAYER_PLANE);
  ds_wr16(KV_TIMING_SWITCH, 0);
  for (const uint16_t at : {KV_END_STATE, KV_END_COUNTDOWN_ON, KV_END_PROMPT_DONE, KV_PLAYER_DONE, KV_RADIO_MENU_SHOWN})
    ds_wr8(at, 0);
  ds_wr16(KV_END_DELAY_SUM, 0);
  ds_wr32(KV_END_COUNTDOWN, 0);
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(KV_DOWN_VIEW_REC + i), LOOP_DOWN_VIEW[i]);
  const uint16_t texts[6] = {LOOP_MSG_JOY_OFF,   LOOP_MSG_JOY_ON,   LOOP_MSG_SOUND_OFF,
                             LOOP_MSG_SOUND_ON, LOOP_MSG_MOUSE_OFF, LOOP_MSG_MOUSE_ON};
  // Texts go in off/on pairs of words: sound on is entry 3, at table offset 6.
  for (uint16_t i = 0; i < 6; ++i) ds_wr16(static_cast<uint16_t>(KV_STATE_MSG_TABLE + 2 * i), texts[i]);

  rec_->result("sim_step", 0);
  rec_->result("view_input_pending", 0);
  rec_->result("view_update", 0);
  rec_->result("end_danger", 0);
  rec_->result("map_target", 0);
  rec_->result("end_prompt", 6);
  rec_->result("prefs_dialog", 0);
  rec_->result("realism_dialog_in_flight", 0);
  rec_->result("sx_is_on", 0);
  rec_->result("mouse_flag_get", 0);
  rec_->result("joy_flight_get", 0);
  rec_->on("input_poll", [this] {
    const uint16_t raw = static_cast<uint16_t>(rec_->last_args().at(0));
    // Clearing comes before on_poll; the other way round would wipe the input the test has just
    // planted.
    for (uint16_t i = 0; i < RAW_CLEARED_BYTES; ++i) ds_wr8(static_cast<uint16_t>(raw + i), 0);
    ++polls_;
    if (on_poll) on_poll(polls_, raw);
  });
  rec_->on("sim_step", [this] {
    ++steps_;
    // The answer is set afresh at each step, so without on_step it goes back to 0.
    rec_->result("sim_step", on_step ? on_step(steps_) : 0);
  });
}

LoopRig::~LoopRig() {
  // The recorder's hooks point into the capture and this rig, so all three go before the program
  // state is restarted.
  script_.reset();
  tape_.reset();
  rec_.reset();
  platform_prog_start();
}

int16_t LoopRig::run(int ticks, int pumps) {
  return run_script(frames_of_ticks(std::vector<int>(static_cast<size_t>(pumps), ticks)));
}

int16_t LoopRig::run_script(std::vector<ScriptFrame> frames) {
  // The poll and step counts are not reset here, so a second run on the same rig continues the
  // numbering the callbacks see.
  script_ = std::make_unique<FrameScript>(std::move(frames));
  return flight_loop();
}

void loop_key(uint16_t raw, uint8_t scan, bool ctrl, bool alt) {
  ds_wr8(static_cast<uint16_t>(raw + RAW_SCAN), scan);
  // Ctrl and Alt are merged into their flag bytes, keeping bits planted earlier, while the scan
  // code replaces the old one.
  if (ctrl) ds_wr8(static_cast<uint16_t>(raw + RAW_FLAGS33), ds_rd8(static_cast<uint16_t>(raw + RAW_FLAGS33)) | 0x80);
  if (alt) ds_wr8(static_cast<uint16_t>(raw + RAW_FLAGS34), ds_rd8(static_cast<uint16_t>(raw + RAW_FLAGS34)) | 0x01);
}

}  // namespace kit
