// Placement on the generated mission's map: the base of a flight (an
// airfield or a carrier, from its squadron or station or from the
// world-position database) recorded as a place or a ship group; a ground
// target recorded as a place; a convoy recorded as a ship group.
#pragma once

#include <cstdint>

// Base names of the world-position files (the area number follows as a
// decimal suffix): carrier / land base of a squadron's station, land bases
// and carriers searched for a flight without squadron, carrier / land base
// of a station the caller gives.
inline constexpr uint16_t LM_PB_SQUAD_CARRIER = 0x2283, LM_PB_SQUAD_LAND = 0x228B;
inline constexpr uint16_t LM_PB_SEARCH_LAND = 0x2292, LM_PB_SEARCH_CARRIER = 0x2299;
inline constexpr uint16_t LM_PB_STATION_CARRIER = 0x22A1, LM_PB_STATION_LAND = 0x22A9;
// The escort file of a player's carrier: base name, extension, open mode.
// u16 n, then n records {i16 side, i16 class[4]}.
inline constexpr uint16_t LM_PB_ESCORT_BASE = 0x22B0, LM_PB_ESCORT_EXT = 0x22B9, LM_PB_ESCORT_MODE = 0x22BD;
inline constexpr uint16_t PBE_SIDE = 0, PBE_CLASSES = 2, PB_ESCORT_REC_BYTES = 10;
static_assert(PBE_CLASSES + 2 * 4 == PB_ESCORT_REC_BYTES, "escort record");
inline constexpr uint16_t PB_ESCORT_MAX = 6;
// The assertion line of the escort file that does not open.
inline constexpr uint16_t PB_ESCORT_MISSING_LINE = 1555;
// Reach radii: range x 40 / 100 x 21128 world units.
inline constexpr int32_t PB_RADIUS_PERCENT = 40;
// A carrier base's ship group: its formation, and the escorts of a
// player's carrier.
inline constexpr uint8_t PB_CARRIER_FORMATION = 24;
inline constexpr int PB_PLAYER_CARRIER_SHIPS = 4;
// A place's kind when its object has none.
inline constexpr uint8_t PB_KIND_NONE = 13;

// The base of flight j of the side, j = the flight count of the reference
// side (of the side itself when it is -1) less one. station: a station id
// or -1 (find one). out: a near 12-byte position, x = -1 when nothing was
// found. Returns out.
uint16_t pick_base(int16_t side, int16_t station, int16_t ref_side, uint16_t out);

// The extension of the world-position files (a data-segment string): the
// program image's own is not known, so it is 0 (pick_base stops, saying so)
// until someone sets it.
extern uint16_t pb_world_ext;

// ---- Ground targets and convoys ----------------------------------------------------
// Base names of the world-position files of ground targets and of the
// convoys' sea positions (the area number follows).
inline constexpr uint16_t LM_PB_GROUND_TARGETS = 0x227C, LM_PB_CONVOYS = 0x2273;
// The convoy search's three tried flags, one per ship class, as the
// image starts them (copied at every search).
inline constexpr uint16_t LM_PB_CONVOY_TRIED = 0x2254;
inline constexpr int PB_CONVOY_CLASSES = 3;
// Target radii: range x 45 / 100 x 21128; a target closer than the near
// distance counts twice its class weight.
inline constexpr int32_t PB_TARGET_PERCENT = 45;
inline constexpr int32_t PB_NEAR_DISTANCE = 3169200;
// Target classes: 0-3; -1 for a kind that is no target.
inline constexpr int PB_TARGET_CLASSES = 4;
inline constexpr int16_t PB_CLASS_SHIPS = 3;  // counted only for a flight of class 3

// A ground target on the side of the service for the last flight of the
// side, near the 12-byte position from, recorded as a place. Returns out
// (x = -1 when nothing was found).
uint16_t pick_ground_target(int16_t side, int8_t service, uint16_t from, uint16_t out);
// A convoy of the service for the last flight of the side, near from,
// recorded as a ship group. Returns out (x = -1 when nothing was found).
uint16_t pick_convoy(int16_t side, int16_t ship_kind, int8_t service, int16_t class_param, uint16_t from, uint16_t out);
// The target class of a world kind: 0..3, or -1 for none.
int16_t lm_target_class(int16_t kind);
