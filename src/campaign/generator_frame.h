// What the mission-type generators share: the frame's opening (model
// cleared, header mode and type, set-up, the three tables opened), a
// flight's waypoint list and target, and 12-byte positions copied.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "campaign/mission_model.h"
#include "core/mem.h"

// The generators' readers of the shell's data segment: a field of a
// record, a near offset as a far pointer, signed words, a flight's service.
inline uint16_t gen_at(uint16_t base, uint32_t field) { return static_cast<uint16_t>(base + field); }
inline far_ptr gen_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
inline int16_t gen_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
inline int32_t gen_i32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
inline int8_t gen_service_of(uint16_t flight) { return static_cast<int8_t>(ds_rd8(gen_at(flight, FS_SERVICE))); }

// A waypoint of a list being made: a 12-byte position in the data segment,
// at its own altitude or at the one given.
struct GenWaypoint {
  uint16_t pos;
  bool own_alt;
  int32_t alt;
};
inline GenWaypoint gen_own(uint16_t pos) { return {pos, true, 0}; }
inline GenWaypoint gen_at_alt(uint16_t pos, int32_t alt) { return {pos, false, alt}; }

// mission_reset; header byte 0 = mode, byte 1 = type; mission_setup of the
// service; the world-generation, mission-information and flight tables
// opened.
void gen_frame_open(uint8_t type, int16_t service, int16_t mode);
// The flight's waypoint list, new from the near heap; a list the flight
// had is released first.
void gen_set_waypoints(uint16_t flight, const GenWaypoint* wps, int n);
void gen_set_waypoints(uint16_t flight, std::initializer_list<GenWaypoint> wps);
// The flight's target kind and index.
void gen_set_target(uint16_t flight, uint8_t kind, int16_t index);
// A 12-byte position copied.
void gen_copy_pos(uint16_t dst, uint16_t src);
// Whether a target search found its point: pick_ground_target and
// pick_convoy leave (-1, -1) and record nothing when they find none.
bool gen_found(uint16_t pos);
// A target kind and index of a flight record.
struct GenTarget {
  uint8_t kind;
  int16_t index;
};
// The base that pick_base recorded for a flight, as a target: its place,
// or its carrier's ship group.
GenTarget gen_base_of(uint16_t flight);
// The one fallback of a target search that found nothing: the attacker
// goes for the base that pick_base recorded for `home`, a flight of the
// other side; the target point t becomes that base's position (home_pos,
// whole).
void gen_target_base(uint16_t attacker, uint16_t home, uint16_t home_pos, uint16_t t);
// The class altitude of a flight's aircraft class 0-3 (the i32 table of
// the shell's data). The class byte is a signed index, as everywhere in
// the generator: a flight without class (-1) reads the four bytes before
// the table, inside the data segment, as the shell does.
int32_t gen_class_altitude(int8_t cls);
