// Parking and take-off of planes that start on a carrier deck or an
// airfield: the parking positions and the flight-model restart used when
// a parked plane begins to roll.
#pragma once

#include <cstdint>

// The airfield spot table: 6-byte rows whose first i16 is the spot's
// distance from the runway's first end along the runway.
inline constexpr uint16_t KV_FIELD_SPOTS = 0x128E;
inline constexpr uint16_t FIELD_SPOT_BYTES = 6;
inline constexpr uint16_t FIELD_SPOT_DIST = 0;  // i16

// Puts the plane on deck spot `spot` of its flight's carrier (the
// flight's base object): the spot raised by the gear height and turned
// with the carrier, the carrier's heading, the parked pitch.
void park_on_carrier(uint16_t plane, int16_t spot);
// Puts the plane on the runway of its flight's airfield (the flight's
// base object), `spot`'s distance along the runway from its first end,
// at the gear height, heading along the runway, at the parked pitch.
void park_on_airfield(uint16_t plane, int16_t spot);
// Restarts the plane's flight model from its current orientation at the
// given throttle, keeping the engine words +164..+168.
void fm_reinit(uint16_t plane, int16_t throttle);
