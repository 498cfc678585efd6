/*
 * Makes a seeded run of pilot input, cuts it into host pumps, and answers the flight program's
 * outside routines from it while the real loop flies. Each poll of the loop makes the next script
 * frame current, and the hooked routines take their answers from that frame. The step then turns
 * controls, dt, target, realism byte and random draws into the player's motion, so that an input
 * lost in a replay can show in the position. Mission start has to run before the steps, as it
 * resets the state they build on.
 */
#include "kit/kit_vcr_world.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/host/host.h"
#include "core/mem.h"
#include "flight/flight_loop.h"
#include "flight/frame_time.h"
#include "flight/input_records.h"
#include "flight/sim_runtime.h"
#include "flight/sim_step.h"
#include "flight/sliders.h"
#include "flight/time_base.h"
#include "flight/vcr_session.h"
#include "sim/game_rng.h"
#include "sim/goal_state.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"

namespace kit {

namespace {

// The script's own generator (xorshift32): the same numbers on every host.
struct VwRand {
  uint32_t s;
  // Xorshift never leaves a zero state, so a zero seed is replaced by a fixed nonzero word.
  explicit VwRand(uint32_t seed) : s(seed != 0 ? seed : 0x9E3779B9u) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // lo..hi inclusive.
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

uint16_t vw_u16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v)); }
uint32_t vw_u32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }
int16_t vw_i16(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
int32_t vw_i32(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }
uint16_t vw_at(uint16_t base, uint16_t off) { return static_cast<uint16_t>(base + off); }

void vw_slider(int16_t i, int16_t lo, int16_t hi, int16_t range, int16_t value) {
  const uint16_t r = slider_rec(i);
  ds_wr16(vw_at(r, SLIDER_LO), static_cast<uint16_t>(lo));
  ds_wr16(vw_at(r, SLIDER_HI), static_cast<uint16_t>(hi));
  ds_wr16(vw_at(r, SLIDER_RANGE), static_cast<uint16_t>(range));
  slider_set(i, value);
}

}  // namespace

// The draws come from one generator in a fixed order, and some are made only when an earlier one
// allows them. A draw added, dropped or moved therefore changes what follows it for the same seed.
std::vector<VcrInput> vcr_input_script(uint32_t seed, int frames) {
  // With 40 frames end_at is 28, so the fixed places up to 27 all lie before the end command and
  // none of them coincide.
  frames = std::max(frames, 40);
  VwRand r(seed);
  std::vector<VcrInput> out(static_cast<size_t>(frames));
  const int end_at = frames - 12;
  for (int i = 0; i < end_at; ++i) {
    VcrInput& in = out[static_cast<size_t>(i)];
    const int k = r.in(0, 9);
    in.ticks = k < 7 ? r.in(16, 40) : r.in(16, 600);
    if (r.in(0, 2) != 0) {
      in.stick_x = static_cast<int16_t>(r.in(-31, 31));
      in.stick_y = static_cast<int16_t>(r.in(-31, 31));
    }
    if (r.in(0, 2) == 0) in.rudder = static_cast<int16_t>(r.in(-15, 15));
    // One draw decides for both throttles, so no frame carries an absolute value and a step
    // together.
    const int t = r.in(0, 5);
    if (t == 0) in.throttle_abs = static_cast<uint8_t>(r.in(0, 64));
    if (t == 1) in.throttle_step = static_cast<int8_t>(r.in(0, 1) != 0 ? r.in(1, 8) : r.in(-8, -1));
    if (r.in(0, 3) == 0) in.buttons = static_cast<uint16_t>(r.in(1, 3));
    if (r.in(0, 7) == 0) in.command = static_cast<int16_t>(r.in(1, 127));
    // A random 99 would end the flight early, so it is turned into another command.
    if (in.command == VW_END_COMMAND) in.command = 1;
    if (r.in(0, 5) == 0) {
      // A view key: F1 to F9 alone, with Ctrl or with Alt, and look axes.
      in.scan = static_cast<uint8_t>(VW_SC_F1 + r.in(0, 8));
      // One draw for both modifiers: at most one of them is held here, so Ctrl with Alt occurs
      // only at frame 25 below.
      const int m = r.in(0, 2);
      in.ctrl = m == 1;
      in.alt = m == 2;
      in.look_x = static_cast<int16_t>(r.in(-8, 7));
      in.look_y = static_cast<int16_t>(r.in(-8, 7));
      in.look_mode = static_cast<int16_t>(r.in(0, 3));
    }
  }
  // The keys with a dialog, at fixed places.
  auto at = [&](int i) -> VcrInput& { return out[static_cast<size_t>(std::min(i, end_at - 1))]; };
  // The dialog frames replace the key, its modifiers and the answer, and keep the random sticks,
  // throttle and length they already have.
  VcrInput& scale = at(5);
  scale.scan = VW_SC_F10;
  scale.ctrl = scale.alt = false;
  scale.time_scale = static_cast<int16_t>(r.in(20, 35));
  VcrInput& realism = at(9);
  realism.scan = VW_SC_R;
  realism.alt = true;
  realism.ctrl = false;
  realism.realism = static_cast<uint8_t>(r.in(1, 200));
  VcrInput& target = at(13);
  target.scan = VW_SC_M;
  target.ctrl = target.alt = false;
  target.target = 1;
  VcrInput& pause = at(17);
  pause.scan = VW_SC_P;
  pause.ctrl = pause.alt = false;
  pause.pause_pumps = 5;
  VcrInput& cleared = at(21);
  cleared.scan = VW_SC_M;
  cleared.ctrl = cleared.alt = false;
  cleared.target = -1;
  VcrInput& view = at(25);  // a view key with Ctrl and Alt both
  view.scan = VW_SC_F1 + 2;
  view.ctrl = view.alt = true;
  VcrInput& slow = at(27);  // a frame past the loop's measure
  slow.ticks = 600;
  out[static_cast<size_t>(end_at)].command = VW_END_COMMAND;
  return out;
}

std::vector<ScriptFrame> vcr_script_pumps(const std::vector<VcrInput>& script) {
  std::vector<ScriptFrame> pumps;
  auto pump = [&](int ticks) {
    ScriptFrame f;
    f.ticks = ticks;
    pumps.push_back(f);
  };
  for (const VcrInput& in : script) {
    for (int i = 0; i < in.pause_pumps; ++i) pump(FRAME_SCRIPT_MAX_TICKS);
    // The loop waits until min(ticks, 511) have passed: every pump but the
    // last stays below that, the last brings the frame's whole length.
    const int want = std::min(in.ticks, static_cast<int>(FRAME_COUNTDOWN_START));
    // Looks for the smallest number of pumps that keeps the last within the limit and the earlier
    // ones together short of the awaited ticks; otherwise the loop would go on before the whole
    // frame had arrived. If the limit were 40, 100 ticks would need three pumps: two would be 50
    // each, three are 33, 33 and 34.
    int n = 1;
    for (;;) {
      const int part = in.ticks / n;
      if (in.ticks - part * (n - 1) <= FRAME_SCRIPT_MAX_TICKS && part * (n - 1) < want) break;
      ++n;
    }
    const int part = in.ticks / n;
    for (int i = 0; i + 1 < n; ++i) pump(part);
    pump(in.ticks - part * (n - 1));
  }
  return pumps;
}

VcrWorld::VcrWorld(LoopRig& rig, uint32_t seed)
    : rig_(&rig), rec_(rig.rec()), seed_(seed), host_ticks_before_(host_frame_ticks()) {
  player_ = rig_->flight().plant(std::vector<uint8_t>(OBJ_SIZE, 0));
  target_ = rig_->flight().plant(std::vector<uint8_t>(MAP_TARGET_BYTES, 0));
  // The rig counts polls over all its runs: the world counts its flight's.
  rig_->on_poll = [this](int, uint16_t raw) {
    // fly() sets polls_ back to 0, so poll n picks script frame n; polls past the end of the
    // script get no input.
    const size_t i = static_cast<size_t>(polls_++);
    input_ = i < script_.size() ? &script_[i] : nullptr;
    static const VcrInput neutral;
    const VcrInput& in = input_ != nullptr ? *input_ : neutral;
    host_set_frame_ticks(std::min(in.ticks, static_cast<int>(FRAME_COUNTDOWN_START)));
    if (in.scan != 0) loop_key(raw, in.scan, in.ctrl, in.alt);
  };
  rig_->on_step = [this](int) {
    step(static_cast<uint16_t>(rec_.last_args().at(0)));
    return int16_t{0};
  };
  hook();
}

// Without a rig nothing polls the script, so input_ stays null and the hooked routines answer as
// for a frame without input: neutral controls, no view, dialogs cancelled.
VcrWorld::VcrWorld(SeamRecorder& rec, uint16_t player_at, uint16_t target_at, uint32_t seed)
    : rig_(nullptr), rec_(rec), seed_(seed), player_(player_at), target_(target_at),
      host_ticks_before_(host_frame_ticks()) {
  rec_.on("sim_step", [this] {
    step(static_cast<uint16_t>(rec_.last_args().at(0)));
    rec_.result("sim_step", 0);
  });
  hook();
}

// Shared by both constructors. The handlers hold this, so the world has to live for as long as the
// recorder may call them.
void VcrWorld::hook() {
  SeamRecorder& rec = rec_;
  rec.on("mission_start", [this] { start(); });
  rec.on("controls_map", [this] {
    const uint16_t c = static_cast<uint16_t>(rec_.last_args().at(0));
    for (uint16_t i = 0; i < CONTROLS_BYTES; ++i) ds_wr8(vw_at(c, i), 0);
    // After the clearing the absolute throttle would read 0, which step() takes as a real setting,
    // so the mark for none is written out.
    ds_wr8(vw_at(c, CTL_THROTTLE_ABS), CTL_THROTTLE_NONE);
    if (input_ == nullptr) return;
    ds_wr16(vw_at(c, CTL_STICK_X), static_cast<uint16_t>(input_->stick_x));
    ds_wr16(vw_at(c, CTL_STICK_Y), static_cast<uint16_t>(input_->stick_y));
    ds_wr16(vw_at(c, CTL_RUDDER), static_cast<uint16_t>(input_->rudder));
    ds_wr8(vw_at(c, CTL_THROTTLE_ABS), input_->throttle_abs);
    if (input_->throttle_abs == CTL_THROTTLE_NONE)
      ds_wr8(vw_at(c, CTL_THROTTLE_STEP), static_cast<uint8_t>(input_->throttle_step));
    ds_wr16(vw_at(c, CTL_BUTTONS), input_->buttons);
    ds_wr16(vw_at(c, CTL_COMMAND), static_cast<uint16_t>(input_->command));
  });
  rec.on("view_input", [this] {
    const uint16_t v = static_cast<uint16_t>(rec_.last_args().at(0));
    for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(vw_at(v, i), 0);
    if (input_ == nullptr || input_->scan < VW_SC_F1 || input_->scan > VW_SC_F10) return;
    // F1 to F10 give 1 to 10, Ctrl adds 10 and Alt 20: F3 with both gives 3 + 10 + 20 = 33. The
    // script's P, R and M codes lie below F1 and leave the record zero.
    const int cmd = input_->scan - VW_SC_F1 + 1 + (input_->ctrl ? 10 : 0) + (input_->alt ? 20 : 0);
    ds_wr16(vw_at(v, 0), static_cast<uint16_t>(cmd));
    ds_wr16(vw_at(v, 2), static_cast<uint16_t>(input_->look_mode));
    ds_wr16(vw_at(v, 4), static_cast<uint16_t>(input_->look_x));
    ds_wr16(vw_at(v, 6), static_cast<uint16_t>(input_->look_y));
  });
  rec.on("view_input_pending", [this] {
    const uint16_t v = static_cast<uint16_t>(rec_.last_args().at(0));
    bool any = false;
    for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) any = any || ds_rd8(vw_at(v, i)) != 0;
    rec_.result("view_input_pending", any ? 1 : 0);
  });
  rec.on("view_update", [this] {
    const uint16_t v = static_cast<uint16_t>(rec_.last_args().at(0));
    const int cmd = vw_i16(v);
    views_.push_back(cmd);
    rec_.result("view_update", cmd != 0 ? 1 : 0);
  });
  rec.on("kv_draw_frame", [this] {
    // Drawing draws from the general generator, and here, when asked, from
    // the locked simulation generator too.
    rng_mod(KV_RNG_GENERAL, 5);
    if (draw_rng_sim) rng_chance(KV_RNG_SIM, 50);
  });
  rec.on("map_target", [this] { rec_.result("map_target", has_target_ ? target_ : 0); });
  rec.on("fltmap", [this] {
    if (input_ == nullptr || input_->target == 0) return;
    has_target_ = input_->target > 0;
    // The bytes depend on the step count as well as the index: after 3 steps the first two are 22
    // and 35. step() steers by the first one.
    if (has_target_)
      for (uint16_t i = 0; i < MAP_TARGET_BYTES; ++i)
        ds_wr8(vw_at(target_, i), static_cast<uint8_t>(steps_ * 7 + i * 13 + 1));
  });
  // The replayed target: the 12 bytes, or none.
  rec.on("map_set_target", [this] {
    const uint16_t t = static_cast<uint16_t>(rec_.last_args().at(0));
    has_target_ = t != 0;
    if (has_target_)
      for (uint16_t i = 0; i < MAP_TARGET_BYTES; ++i) ds_wr8(vw_at(target_, i), ds_rd8(vw_at(t, i)));
  });
  rec.on("realism_dialog_in_flight", [this] {
    const bool chosen = input_ != nullptr && input_->realism != 0;
    if (chosen) ds_wr8(KV_REALISM_BLOCK, input_->realism);
    rec_.result("realism_dialog_in_flight", chosen ? 1 : 0);
  });
  rec.on("prefs_dialog", [this] {
    const bool chosen = input_ != nullptr && input_->time_scale != 0;
    if (chosen) {
      slider_set(SLIDER_TIME_SCALE, input_->time_scale);
      time_scale_apply();
    }
    rec_.result("prefs_dialog", chosen ? 1 : 0);
  });
  // The pause ends after the frame's pumps.
  rec.on("flight_wait_key_release", [this] { pause_polls_ = 0; });
  rec.on("flight_key_or_click", [this] {
    // Counts the calls since the key's release: with 5 pause pumps the fifth call ends the pause,
    // and with none the first does.
    const int want = input_ != nullptr ? input_->pause_pumps : 0;
    rec_.result("flight_key_or_click", ++pause_polls_ >= want ? 1 : 0);
  });
  ds_wr16(KV_PLAYER_PLANE, player_);
}

VcrWorld::~VcrWorld() { host_set_frame_ticks(host_ticks_before_); }

void VcrWorld::plant_sliders(int16_t time_scale) {
  vw_slider(SLIDER_TIME_SCALE, SLIDER0_LO, SLIDER0_HI, SLIDER0_LO - SLIDER0_HI, time_scale);
  vw_slider(SLIDER_WORLD_DETAIL, 0, 255, 255, VW_WORLD_DETAIL);
  vw_slider(SLIDER_AIRCRAFT_DETAIL, 0, 255, 255, VW_AIRCRAFT_DETAIL);
  time_scale_apply();
}

void VcrWorld::start() {
  // Seed words of the world's own.
  VwRand r(seed_);
  for (uint32_t i = 0; i < RNG_LAGS; ++i) lin_wr16(LIN_RNG_SEEDS + 2 * i, static_cast<uint16_t>(r.next()));
  kv_rng_seed(KV_RNG_SIM);
  kv_rng_seed(KV_RNG_GENERAL);
  ds_wr8(KV_RNG_SIM_LOCK, static_cast<uint8_t>(ds_rd8(KV_RNG_SIM_LOCK) | RNG_LOCK));

  for (uint16_t i = 0; i < OBJ_SIZE; ++i) ds_wr8(vw_at(player_, i), 0);
  ds_wr32(vw_at(player_, OBJ_X), 100000);
  ds_wr32(vw_at(player_, OBJ_Y), vw_u32(-50000));
  ds_wr32(vw_at(player_, OBJ_ALT), 3000);
  ds_wr16(vw_at(player_, OBJ_HEADING), 0x4000);
  ds_wr16(KV_PLAYER_PLANE, player_);
  has_target_ = false;
  throttle_ = 32;
  steps_ = 0;
  views_.clear();

  dt_set(DT_NOMINAL);
  ds_wr16(KV_DT_REAL, static_cast<uint16_t>(DT_NOMINAL));
  clock_reset();
  // step() takes the end command only while the end state is 0, so a second flight needs it
  // cleared here.
  for (const uint16_t at : {KV_END_STATE, KV_END_COUNTDOWN_ON, KV_END_PROMPT_DONE, KV_PLAYER_DONE}) ds_wr8(at, 0);
  ds_wr16(KV_END_DELAY_SUM, 0);
  ds_wr32(KV_END_COUNTDOWN, 0);
  ds_wr32(KV_VCR_REC_FRAMES, 0);
}

void VcrWorld::step(uint16_t c) {
  ++steps_;
  // Opens the simulation generator for this step's draws. The last line locks it again, so an
  // early return in between would leave it open for the drawing code.
  ds_wr8(KV_RNG_SIM_LOCK, static_cast<uint8_t>(ds_rd8(KV_RNG_SIM_LOCK) & ~RNG_LOCK));
  const int64_t dt = vw_i16(KV_DT);
  const int64_t sx = vw_i16(vw_at(c, CTL_STICK_X)), sy = vw_i16(vw_at(c, CTL_STICK_Y));
  const int64_t rudder = vw_i16(vw_at(c, CTL_RUDDER));
  const uint8_t abs_throttle = ds_rd8(vw_at(c, CTL_THROTTLE_ABS));
  const auto step_throttle = static_cast<int8_t>(ds_rd8(vw_at(c, CTL_THROTTLE_STEP)));
  const uint16_t buttons = ds_rd16(vw_at(c, CTL_BUTTONS));
  const int16_t command = vw_i16(vw_at(c, CTL_COMMAND));
  // 0 to 64 sets the throttle outright; anything above, such as the 255 for none, adds the signed
  // step and clamps. From 60, a step of 8 ends at 64.
  if (abs_throttle <= 64)
    throttle_ = abs_throttle;
  else
    throttle_ = std::clamp(throttle_ + step_throttle, 0, 64);

  // Every step draws from the simulation generator.
  const int64_t gust = rng_mod(KV_RNG_SIM, 100);
  const int64_t lucky = rng_chance(KV_RNG_SIM, 30);
  // This draw happens only while button bit 0 is held, so the generator's position depends on the
  // input: a replay that loses a button drifts from here on.
  const int64_t fire = (buttons & 1) != 0 ? rng_mod(KV_RNG_SIM, 9) : 0;

  const int64_t pitch = int64_t{vw_i16(vw_at(player_, OBJ_PITCH))} + sy * dt / 16;
  const int64_t roll = int64_t{vw_i16(vw_at(player_, OBJ_ROLL))} + sx * dt / 16;
  const int64_t steer = has_target_ ? static_cast<int8_t>(ds_rd8(target_)) : 0;
  const int64_t heading = int64_t{ds_rd16(vw_at(player_, OBJ_HEADING))} + rudder * dt / 8 + roll / 64 + steer +
                          command * 7 + (lucky != 0 ? gust : -gust);
  const int64_t realism = ds_rd8(KV_REALISM_BLOCK);
  // The realism byte enters the speed, so a wrong one shows in the position. Throttle 32 at dt 16
  // gives 64 before the byte and the fire draw are added.
  const int64_t speed = throttle_ * dt / 8 + realism + fire;
  // The heading's top six bits less 32 give -32 to 31. A heading of 4000h gives 16 - 32 = -16,
  // which moves x by -4 and y by 4 for each unit of speed.
  const int64_t dir = (static_cast<int64_t>(static_cast<uint16_t>(heading)) >> 10) - 32;
  ds_wr16(vw_at(player_, OBJ_PITCH), vw_u16(pitch));
  ds_wr16(vw_at(player_, OBJ_ROLL), vw_u16(roll));
  ds_wr16(vw_at(player_, OBJ_HEADING), vw_u16(heading));
  ds_wr32(vw_at(player_, OBJ_X), vw_u32(int64_t{vw_i32(vw_at(player_, OBJ_X))} + speed * dir / 4));
  ds_wr32(vw_at(player_, OBJ_Y), vw_u32(int64_t{vw_i32(vw_at(player_, OBJ_Y))} + speed * (32 - std::abs(dir)) / 4));
  // Reads back the pitch written above, so it must stay behind that write. A pitch of 512 gives 2,
  // which at speed 64 is a climb of 8.
  ds_wr32(vw_at(player_, OBJ_ALT),
          vw_u32(int64_t{vw_i32(vw_at(player_, OBJ_ALT))} + (int64_t{vw_i16(vw_at(player_, OBJ_PITCH))} >> 8) * speed / 16));
  clock_tick();
  if (command == VW_END_COMMAND && ds_rd8(KV_END_STATE) == 0) ds_wr8(KV_END_STATE, END_COMMAND);
  ds_wr8(KV_RNG_SIM_LOCK, static_cast<uint8_t>(ds_rd8(KV_RNG_SIM_LOCK) | RNG_LOCK));
}

int16_t VcrWorld::fly(const std::vector<VcrInput>& script) {
  script_ = script;
  input_ = nullptr;
  polls_ = 0;
  if (rig_ == nullptr) throw std::logic_error("VcrWorld::fly needs the loop rig");
  const int16_t result = rig_->run_script(vcr_script_pumps(script));
  rig_->end_script();
  // Drops the last frame, so that a replay which follows finds no pilot input in the hooked
  // routines.
  input_ = nullptr;
  return result;
}

}  // namespace kit
