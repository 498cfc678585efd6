// Kit for the computer pilots' brains: state descriptors planted at chosen
// data-segment offsets, test handlers registered at synthetic far
// addresses that log every call and may act, recording fakes of the
// routines the executive calls outside the brain module, a small world of
// flights, planes and ships on SynthFlight, and an independent model of
// the game random generator written from its definition.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "sim/ai_outside.h"

namespace kit {

// ---- Calls seen ------------------------------------------------------------------

// Every handler call and every fake's call, in order: "name a b" with
// the arguments in hex (ev("act0", obj) gives the same text).
std::vector<std::string>& brain_log();
std::string ev(const std::string& name, uint32_t a);
std::string ev(const std::string& name, uint32_t a, uint32_t b);

// ---- State descriptors and handlers ----------------------------------------------

struct StateSpec {
  int32_t period = 0;
  uint16_t scratch = 0;
  uint16_t flags = 0;
  far_ptr steer = 0, act = 0, think = 0;
};
// The 20-byte state_class at data-segment offset at.
void plant_state(uint16_t at, const StateSpec& s);

// Handler i (0..BRAIN_HANDLERS-1), registered for the running program at
// a synthetic file-relative address: each call is logged as "h<i> obj"
// and then runs fn, whose value is the handler's result (0 without fn).
inline constexpr int BRAIN_HANDLERS = 12;
far_ptr brain_handler(int i, std::function<uint32_t(uint16_t obj)> fn = {});

// ---- Recording fakes of the executive's outside calls ---------------------------

// A table of outside routines that do nothing and answer 0 (the
// executive's own cost, in benchmarks).
ai_outside quiet_outside();

// While alive, the executive calls these fakes. Each logs its call:
// "launch flight pos", "gunnery", "threat_update obj", "targets flight",
// "threat_check obj", "down obj", "clamp obj", "wp_advance obj",
// "wp_pos cursor", "wp_next cursor n", "avoid obj"; the answers come from
// the members below. plane_is_down answers by the down rule (+26 bit 0
// or 6) on whatever the word names; the swb hooks are null again at the end.
class BrainFakes {
 public:
  BrainFakes();
  ~BrainFakes();
  std::set<uint16_t> leaders;                   // plane_in_formation true
  std::map<uint16_t, uint16_t> threat_state;    // threat check: enter this state, answer 1
  uint16_t wp_pos = 0;                          // wp_current_pos
  int16_t wp_next = 1;                          // wp_cursor_advance
  BrainFakes(const BrainFakes&) = delete;
  BrainFakes& operator=(const BrainFakes&) = delete;

 private:
  ai_outside saved_;
};

// ---- A small world ---------------------------------------------------------------

struct FlightPlan {
  uint8_t kind = 0;  // 0 planes, 1 ship group (with a lead ship at +46)
  int members = 1;
  uint8_t side = 0;
  bool held = false;
};

// Flights in one array (DGROUP 4753h), their members zeroed plane (263
// bytes) or ship (136) records from the mission arena with kind, side,
// flight, an orientation block, an 8-byte object block and a scratch
// block from class_alloc, each brain in the state idle (no handlers);
// plane_list holds every plane in flight order, flight_order the flights
// in array order. Lists and counts are written to their DGROUP places.
class BrainWorld {
 public:
  BrainWorld(SynthFlight& f, const std::vector<FlightPlan>& plans);
  uint16_t flight(int i) const { return flights_.at(static_cast<size_t>(i)); }
  uint16_t member(int f, int i) const { return members_.at(static_cast<size_t>(f)).at(static_cast<size_t>(i)); }
  uint16_t lead(int f) const;
  uint16_t idle() const { return idle_; }
  void set_order(const std::vector<int>& order);
  static void place(uint16_t obj, int32_t x, int32_t y, int32_t alt = 0);

 private:
  uint16_t idle_ = 0;
  std::vector<uint16_t> flights_;
  std::vector<std::vector<uint16_t>> members_;
  uint16_t order_ = 0;
};

// ---- The generator, modelled ----------------------------------------------------

// The additive lagged generator as its definition gives it.
struct RngModel {
  std::array<uint16_t, 56> lag{};
  int k = 55, j = 24;
  explicit RngModel(const std::array<uint16_t, 56>& seeds) : lag(seeds) {}
  uint16_t next() {
    const int jj = j++, kk = k++;
    const auto v = static_cast<uint16_t>(lag[static_cast<size_t>(kk)] + lag[static_cast<size_t>(jj)]);
    lag[static_cast<size_t>(kk)] = v;
    if (k == 56)
      k = 0;
    else if (j == 56)
      j = 0;
    return v;
  }
};
// Synthetic seed words (distinct, odd and even mixed), planted at the
// table's linear address by plant_rng_seeds.
std::array<uint16_t, 56> rng_seeds();
void plant_rng_seeds();

}  // namespace kit
