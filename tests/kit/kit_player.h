// Kit for the sound player: tracks and the device lists and built images
// that hold them (written from the sound data format, independently of the
// player), and a player rig at the sound self-test's placement with the
// driver messages recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_mz.h"
#include "kit/kit_snd.h"

namespace kit {

// A normal track's 13 leading bytes: channel byte, voices | priority << 4,
// program at 4, volume at 8, pan at 11, the first delta at 12.
Bytes track_header(uint8_t chan, uint8_t voices, uint8_t program = 0, uint8_t volume = 127,
                   uint8_t pan = 64, uint8_t first_delta = 0);
// The device list the player reads at T before its first play: an optional
// F0h prefix with the priority, the device's 6-byte entries (offsets from
// T), FFh, a further FFh, zeros up to data_at, then the tracks.
Bytes device_list(const std::vector<Bytes>& tracks, int priority = -1, uint8_t device = 0,
                  uint16_t data_at = 36);

// The player at 3000h:0000h with the block prepared as the self-test does,
// the kit's driver image at 3100h, its patch bank at 3400h, attached and
// initialised; every driver message and register write is recorded with
// the tick.
class PlayerRig {
 public:
  static constexpr uint16_t BLOCK = 0x3000, DRIVER = 0x3100, BANK = 0x3400;
  explicit PlayerRig(const std::vector<Patch>& patches = {Patch{}});
  ~PlayerRig();
  // Node i (up to 31) at 4000h + 20h i with its resource T at 5000h + 100h i:
  // zeroed, field 8 -> field 362 -> T, volume 127, the given priority.
  static far_ptr node(int i, const Bytes& t_bytes, uint8_t priority = 0);
  static far_ptr node_addr(int i) { return make_far(static_cast<uint16_t>(0x4000 + 0x20 * i), 0); }
  static far_ptr t_addr(int i) { return make_far(static_cast<uint16_t>(0x5000 + 0x100 * i), 0); }

  struct Msg {
    uint32_t tick;
    uint16_t code, w0, w1;
    bool operator==(const Msg&) const = default;
  };
  static std::vector<Msg>& msgs();
  static uint32_t now;  // ticks run so far
  // Runs player_service n times.
  static void tick(int n = 1);
  // Messages of one code (and one tick when given).
  static std::vector<Msg> of(uint16_t code, int64_t tick = -1);

  PlayerRig(const PlayerRig&) = delete;
  PlayerRig& operator=(const PlayerRig&) = delete;

  OplCapture opl;  // the driver's register writes (stamped with the tick)
};

}  // namespace kit
