// Kit for the ordnance pool: a mission's pool and damage-event queue under
// a SynthFlight, test ordnance classes registered at test far addresses
// (their update and draw routines record what they are called with), items
// placed in the pool, and a weapon view record.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"

namespace kit {

// One ordnance class of the test: which routines its row names.
struct TestOrdnanceClass {
  bool update = true;
  bool draw = false;
};

class OrdnanceMission {
 public:
  // weapons_init(n) on the running program, the class rows registered in
  // order, a weapon view record planted at 3C90h.
  OrdnanceMission(SynthFlight& f, const std::vector<TestOrdnanceClass>& classes, uint16_t n = 40);
  ~OrdnanceMission();  // weapons_free
  // A new item (pool_alloc_zero) of class number cls with this eviction
  // byte; 0 when the pool is full.
  far_ptr spawn(uint16_t cls, uint8_t priority, uint16_t shape = 0);
  // The live items, newest first.
  std::vector<far_ptr> live() const;
  // A damage event naming item (0 when the queue is full).
  uint16_t event(far_ptr item, uint16_t object = 0, int16_t amount = 1);
  uint16_t view_rec() const { return view_rec_; }

  // What the test classes' routines saw, in call order, and what they do:
  // an update retires the items in `retire` (through the removal list); a
  // draw answers draw_answer.
  static std::vector<far_ptr>& updated();
  static std::vector<far_ptr>& drawn();
  static std::set<far_ptr>& retire();
  static uint8_t& draw_answer();

  OrdnanceMission(const OrdnanceMission&) = delete;
  OrdnanceMission& operator=(const OrdnanceMission&) = delete;

 private:
  SynthFlight& f_;
  uint16_t view_rec_ = 0;
};

}  // namespace kit
