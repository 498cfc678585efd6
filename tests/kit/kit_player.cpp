/*
 * Builds sound resources as byte vectors and runs the sound player on them, keeping a log of what
 * it sends to the driver. A test joins its tracks with device_list, plants the result through
 * node, then calls tick and reads the log with of. The log and the tick count are static, so a new
 * rig clears them and two rigs cannot be used side by side.
 */
#include "kit/kit_player.h"

#include "core/prog.h"
#include "sound/adl_driver.h"
#include "sound/player_test.h"
#include "sound/snd_player.h"

namespace kit {

Bytes track_header(uint8_t chan, uint8_t voices, uint8_t program, uint8_t volume, uint8_t pan,
                   uint8_t first_delta) {
  Bytes b(13, 0);
  b[0] = chan;
  b[1] = voices;
  b[4] = program;
  b[8] = volume;
  b[11] = pan;
  b[12] = first_delta;
  return b;
}

Bytes device_list(const std::vector<Bytes>& tracks, int priority, uint8_t device, uint16_t data_at) {
  Bytes b;
  if (priority >= 0) {
    b = {0xF0, static_cast<uint8_t>(priority), 0, 0, 0, 0, 0, 0};
  }
  b.push_back(device);
  const size_t entries = b.size();
  b.resize(entries + 6 * tracks.size(), 0);
  b.push_back(0xFF);
  b.push_back(0xFF);
  // The tracks start at data_at only if the head is shorter: without a prefix, five tracks need 1
  // + 30 + 2 = 33 bytes and start at 36, six need 39 and start at 39.
  if (b.size() < data_at)
    b.resize(data_at, 0);
  for (size_t i = 0; i < tracks.size(); ++i) {
    put16(b, entries + 6 * i + 2, static_cast<uint16_t>(b.size()));
    put16(b, entries + 6 * i + 4, static_cast<uint16_t>(tracks[i].size()));
    b.insert(b.end(), tracks[i].begin(), tracks[i].end());
  }
  return b;
}

uint32_t PlayerRig::now = 0;

std::vector<PlayerRig::Msg>& PlayerRig::msgs() {
  static std::vector<Msg> m;
  return m;
}

static void record_drv_call(uint16_t code, const drv_args& a) {
  PlayerRig::msgs().push_back({PlayerRig::now, code, a.w[0], a.w[1]});
}

PlayerRig::PlayerRig(const std::vector<Patch>& patches) {
  mem_init_machine();
  player_test_reset();  // the capture (a member) has set the register writer
  prog_test_set_current(0);
  for (uint16_t i = 0; i < 0x400; ++i)
    fp_wr8(BLOCK, i, 0);
  for (int base : {527, 591, 655, 815})
    for (int k = 0; k < 16; ++k)
      fp_wr8(BLOCK, static_cast<uint16_t>(base + k), 0xFF);
  fp_wr8(BLOCK, 886, 0xFF);
  for (uint16_t i = 0; i < 16; ++i)
    fp_wr8(BLOCK, static_cast<uint16_t>(735 + i), 0x0F);
  fp_wr8(BLOCK, 894, 15);
  plant(make_far(DRIVER, 0), adl_image());
  plant(make_far(BANK, 0), patch_bank(patches));
  player_set_test_base(BLOCK, 0);
  player_attach(make_far(DRIVER, 0));
  player_init(make_far(BANK, 0));
  // The log is emptied and the hook set only after the player is initialised, so recording starts
  // from an empty log at tick 0.
  msgs().clear();
  now = 0;
  OplCapture::clear();
  player_test_set_drv_hook(record_drv_call);
}

PlayerRig::~PlayerRig() { player_test_reset(); }

far_ptr PlayerRig::node(int i, const Bytes& t_bytes, uint8_t priority) {
  const far_ptr n = node_addr(i);
  const far_ptr t = t_addr(i);
  // Nodes lie 512 bytes apart, so the 378 cleared here do not reach the next one.
  for (uint16_t k = 0; k < 378; ++k)
    far_wr8(n + k, 0);
  plant(t, t_bytes);
  far_wr32(n + 8, n + 362);
  far_wr32(n + 362, t);
  far_wr8(n + 350, 127);
  far_wr8(n + 348, priority);
  return n;
}

void PlayerRig::tick(int n) {
  for (int i = 0; i < n; ++i) {
    // Counted before the service call, so the first call's messages carry tick 1.
    ++now;
    OplCapture::tick = now;
    player_service();
  }
}

std::vector<PlayerRig::Msg> PlayerRig::of(uint16_t code, int64_t tick) {
  std::vector<Msg> out;
  for (const Msg& m : msgs())
    if (m.code == code && (tick < 0 || m.tick == tick))
      out.push_back(m);
  return out;
}

}  // namespace kit
