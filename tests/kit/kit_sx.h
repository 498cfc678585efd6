// Kit for the flight program's sound-effects manager: a synthetic flight
// program with the sound API (kit_snd_prog.h) whose planting area keeps
// clear of the manager's fixed variables, with a driver file, an effect
// table (kit_sx_table.h), a bank of effect sounds and the overlay stub of
// the ranking's comparison; and a reader of the queued request records for
// other subsystems' tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_snd_prog.h"
#include "kit/kit_sx_table.h"

namespace kit {

// A decoded request record.
struct SxRequest {
  uint16_t pos = 0, vel = 0;
  int16_t volume = 0, pitch = 0, waited = 0;
  int8_t type = 0, priority = 0;
  uint8_t node = 0, flags = 0;
};
SxRequest sx_request_at(uint16_t off);
// The queued continuous and one-shot requests, in queue order.
std::vector<SxRequest> sx_continuous();
std::vector<SxRequest> sx_one_shots();
// For other subsystems' tests: the table file read (its name planted by
// the caller) and the manager marked started and on without a driver, so
// that requests queue and can be read back; no frame is ever run.
void sx_queue_only(uint16_t table_name);

// A bank of n effect sounds, one idle AdLib track each (the ones `silent`
// names without a track for the AdLib driver, so that they load as null).
Bytes sx_bank_file(int sounds = 38, const std::vector<int>& silent = {});

// The flight program's initial data that the manager reads.
struct SxLimits {
  int16_t max_wait = 5, limit1 = 10, limit2 = 30, nodes = 7;
};

// The sound program of the flight program with the manager's files in its
// folder: "sx.drv" (driver and patches), "sx.tab" (the table) and "sx.sng"
// (one sound per effect type, entries null where `silent` says so).
class SxGame {
 public:
  explicit SxGame(const SxTable& table = sx_table_38(), int sounds = 38, const std::vector<int>& silent = {},
                  const SxLimits& limits = {});
  ~SxGame();
  SoundGame& snd() { return *snd_; }
  uint16_t str(const std::string& s) { return snd_->str(s); }
  // sx_init on the three files with the AdLib driver number; the timer
  // slot it registers at the release's address is registered at this
  // layout's too (timer_slot_register_here, kit_snd_prog.h).
  int16_t start();
  // An lvec (x, y, z) and an svec planted in the data segment.
  uint16_t lvec(int32_t x, int32_t y, int32_t z);
  uint16_t svec(int16_t x, int16_t y, int16_t z);
  // Effect node i of the pool.
  static far_ptr node(int i);
  // Ticks of the flight program's counter.
  static void tick(int n = 1);
  SxGame(const SxGame&) = delete;
  SxGame& operator=(const SxGame&) = delete;

 private:
  std::unique_ptr<SoundGame> snd_;
};

}  // namespace kit
