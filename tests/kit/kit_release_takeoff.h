// Kit for a generated mission whose planes start parked, flown for real
// by kit::ReleaseMission: the facts of the flight program's image that a
// take-off needs and the release leaves open, given synthetic values (the
// take-off advice's priority through the product's setter while a
// ReleaseTakeoffFacts lives; the take-off states, the airfield spots and
// a runway planted by release_takeoff), and the player's throttle lever.
#pragma once

#include <cstdint>

#include "kit/kit_bytes.h"

namespace kit {

class ReleaseMission;

// The priority of the take-off advice's messages: 2, below the stall and
// fuel messages (3), above the weapon notices (1), so that a take-off
// message never hides a warning that matters more.
inline constexpr int16_t RT_TAKEOFF_PRIORITY = 2;

class ReleaseTakeoffFacts {
 public:
  explicit ReleaseTakeoffFacts(int16_t priority = RT_TAKEOFF_PRIORITY);
  ~ReleaseTakeoffFacts();
  ReleaseTakeoffFacts(const ReleaseTakeoffFacts&) = delete;
  ReleaseTakeoffFacts& operator=(const ReleaseTakeoffFacts&) = delete;
};

// The airfield spots lie this far apart along the runway; the runway runs
// from RT_RUNWAY_FROM to RT_RUNWAY_TO (y, relative to the airfield).
inline constexpr int16_t RT_SPOT_STEP = 600;
inline constexpr int32_t RT_RUNWAY_FROM = -3000, RT_RUNWAY_TO = 3000;

struct ReleaseTakeoff {
  // The frame (1 the first) from which the player's throttle lever stands
  // full, and for how many frames from then the stick is held back a
  // little (the mission kit's stick sweep after); 0: the player stays
  // parked with the lever closed.
  int roll_frame = 0;
  int pull_frames = 80;
  // The player's type has retractable gear (its feature byte), so that
  // the take-off advice has its gear stage.
  bool retracts = true;
};

// Plants, on a ReleaseMission not yet run:
// - the four parking and take-off states with the routines the flight
//   program names for them; their flags (image data) say that a parked or
//   rolling plane picks no target, joins no fight and is not pulled up by
//   the ground-avoidance rule;
// - the player's type's feature byte: retractable gear when t.retracts;
// - the airfield spot table: spot n lies RT_SPOT_STEP x n along the runway;
// - the runway: the area's data file gains the misc record of group id 0,
//   the id of an airfield place that took no area object group (the
//   synthetic area has none at its airfields);
// - unless the mission runs the real start-up (whose release pool tells
//   its messages apart: rf_message_text, kit_release_flight.h), the
//   string pool's group 1 as texts "1.<index>", so that each message
//   shown can be told by its text (group 0 as the mission kit's);
// - the player's throttle lever, an absolute one, put into the input
//   poll's raw record by a hook on controls_map in every frame (its axis
//   enabled and absolute, as the preferences' device words would have
//   it); from t.roll_frame on it stands full.
// The script is the one the mission flies (its area names the data file).
void release_takeoff(ReleaseMission& m, const Bytes& script, const ReleaseTakeoff& t = {});

}  // namespace kit
