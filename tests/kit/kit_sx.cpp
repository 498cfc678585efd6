/*
 * Builds a running sound program for the effects manager and reads its queued requests back as
 * plain structs. The SxGame constructor clears the manager's variables, then plants its limits and
 * writes the driver, table and bank files; start hands those files to sx_init, and the destructor
 * shuts the manager down. The queue readers work from fixed data-segment offsets rather than from
 * an SxGame, so they also serve a program prepared with sx_queue_only.
 */
#include "kit/kit_sx.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_layout.h"
#include "kit/kit_player.h"
#include "kit/kit_sng.h"
#include "dos/timer.h"
#include "sound/snd_api.h"
#include "sound/sx_manager.h"

namespace kit {

SxRequest sx_request_at(uint16_t off) {
  auto w = [&](uint16_t f) { return ds_rd16(static_cast<uint16_t>(off + f)); };
  auto b = [&](uint16_t f) { return ds_rd8(static_cast<uint16_t>(off + f)); };
  SxRequest r;
  r.pos = w(SXR_POS);
  r.vel = w(SXR_VEL);
  r.volume = static_cast<int16_t>(w(SXR_VOLUME));
  r.pitch = static_cast<int16_t>(w(SXR_PITCH));
  r.waited = static_cast<int16_t>(w(SXR_WAITED));
  r.type = static_cast<int8_t>(b(SXR_TYPE));
  r.priority = static_cast<int8_t>(b(SXR_PRIORITY));
  r.node = b(SXR_NODE);
  r.flags = b(SXR_FLAGS);
  return r;
}

namespace {
// The count is read as a signed word, so zero or a negative value gives an empty list. Record i
// lies SXR_SIZE * i bytes past base.
std::vector<SxRequest> queue(uint16_t base, uint16_t count_at) {
  std::vector<SxRequest> v;
  const auto n = static_cast<int16_t>(ds_rd16(count_at));
  for (int16_t i = 0; i < n; ++i) v.push_back(sx_request_at(static_cast<uint16_t>(base + SXR_SIZE * i)));
  return v;
}
}  // namespace

std::vector<SxRequest> sx_continuous() { return queue(KV_SX_CONT, KV_SX_CONT_COUNT); }
std::vector<SxRequest> sx_one_shots() { return queue(KV_SX_SHOTS, KV_SX_SHOT_COUNT); }

void sx_queue_only(uint16_t table_name) {
  sx_table_read(table_name);
  ds_wr8(KV_SX_STARTED, 1);
  ds_wr8(KV_SX_ON, 1);
  ds_wr16(KV_SX_CONT_COUNT, 0);
  ds_wr16(KV_SX_SHOT_COUNT, 0);
}

namespace {

Bytes idle_track(uint8_t ch) {
  Bytes b = track_header(ch, 1, 0, 127, 64, 0xF7);
  b.push_back(0xFC);
  return b;
}

}  // namespace

SxGame::SxGame(const SxTable& table, int sounds, const std::vector<int>& silent, const SxLimits& limits)
    : snd_(std::make_unique<SoundGame>(PROG_KV)) {
  // Keep what tests plant above the manager's variables.
  SynthProgram& p = snd_->game().prog();
  // A two-byte probe shows how far planting has come. The filler planted below is top - next bytes
  // long, so that later plants land past the manager's last one-shot record.
  const uint16_t next = p.plant(Bytes(2, 0).data(), 2);
  constexpr uint16_t top = KV_SX_SHOTS + SXR_SIZE * SX_MAX_SHOTS;
  if (next > KV_SX_BUDGET_OPEN) throw std::runtime_error("SxGame: the planting area reached the manager's variables");
  p.plant(Bytes(top - next, 0).data(), top - next);
  for (uint16_t off = KV_SX_BUDGET_OPEN; off < top; ++off) ds_wr8(off, 0);
  // This clearing has to come before the limits are written, since KV_SX_MAX_WAIT is the first
  // byte it covers.
  for (uint16_t off = KV_SX_MAX_WAIT; off < KV_SX_TABLE_MODE; ++off) ds_wr8(off, 0);
  ds_wr32(KV_SIM_TICKS, 1000);
  p.put_str(KV_SX_TABLE_MODE, "rb");
  ds_wr16(KV_SX_MAX_WAIT, static_cast<uint16_t>(limits.max_wait));
  ds_wr16(KV_SX_LIMIT1, static_cast<uint16_t>(limits.limit1));
  ds_wr16(KV_SX_LIMIT2, static_cast<uint16_t>(limits.limit2));
  ds_wr16(KV_SX_NODES, static_cast<uint16_t>(limits.nodes));
  ds_wr16(KV_SX_BEND_MODE, 0);
  plant_sng_paths();
  plant_far_jump(far_seg(KV_SX_CMP_STUB), far_off(KV_SX_CMP_STUB), codeptr_far(KV_SX_CMP));

  snd_->game().put_file("sx.drv", sound_chunk_file({}));
  snd_->game().put_file("sx.tab", sx_table_file(table));
  snd_->game().put_file("sx.sng", sx_bank_file(sounds, silent));
}

Bytes sx_bank_file(int sounds, const std::vector<int>& silent) {
  SngBank bank;
  for (int i = 0; i < sounds; ++i) {
    bool none = false;
    // An index in silent outside 0 to sounds - 1 matches no sound and has no effect.
    for (int s : silent) none = none || s == i;
    // A sound without a track for the AdLib driver loads as a null entry.
    const uint8_t device = none ? 19 : 0;
    // The channel numbers wrap after nine sounds: sound 8 gets channel 8, sound 9 channel 0 and
    // sound 37 channel 1.
    bank.sounds.push_back(sound_resource({{device, {{idle_track(static_cast<uint8_t>(i % 9))}}}}));
  }
  return sng_bank_file(bank);
}

SxGame::~SxGame() {
  // The routine goes first, so that the shutdown does not wait for ticks
  // that only a running host delivers.
  if (ds_rd8(KV_SX_STARTED)) timer_restore();
  // The shutdown still uses the running program, so snd_ is released last.
  sx_shutdown();
  snd_.reset();
}

int16_t SxGame::start() {
  const int16_t started = sx_init(str("sx.drv"), str("sx.tab"), str("sx.sng"), 2, 0);
  timer_slot_register_here();
  return started;
}

uint16_t SxGame::lvec(int32_t x, int32_t y, int32_t z) {
  const int32_t v[3] = {x, y, z};
  return snd_->game().prog().plant(v, sizeof v);
}

uint16_t SxGame::svec(int16_t x, int16_t y, int16_t z) {
  const int16_t v[3] = {x, y, z};
  return snd_->game().prog().plant(v, sizeof v);
}

// The pool is read as a table of 4-byte far pointers, so node 3 is found 12 bytes in. The index is
// not checked; the caller keeps it within the pool.
far_ptr SxGame::node(int i) { return ds_rd32(static_cast<uint16_t>(layout_var(G_snd_pool) + 4 * i)); }

void SxGame::tick(int n) {
  for (int i = 0; i < n; ++i) sim_tick_cb();
}

}  // namespace kit
