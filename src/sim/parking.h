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

// A plane may start its take-off roll from this recorder frame on.
inline constexpr int32_t TAKEOFF_FIRST_FRAME = 3;
// The player's plane rolls only above this throttle; take-off states
// raise it to TAKEOFF_PLAYER_THROTTLE.
inline constexpr int16_t TAKEOFF_PLAYER_MIN = 75;
inline constexpr int16_t TAKEOFF_PLAYER_THROTTLE = 240;
inline constexpr int16_t FULL_THROTTLE_AI = 256;
// The plane ahead in the flight must be farther than this (ldist2).
inline constexpr int32_t TAKEOFF_GAP = 1000;
// Height above the gear (deck) height at which a computer pilot is airborne.
inline constexpr int32_t AIRBORNE_MARGIN = 200;
// Wrecks on a sunk carrier explode after 6400 less this per deck spot.
inline constexpr int32_t WRECK_FUSE = 6400;
inline constexpr int32_t WRECK_FUSE_STEP = 1280;
// The deck test's reach from the ship's centre in x and in y.
inline constexpr int32_t DECK_REACH = 5000;
inline constexpr int16_t ROTATE_PITCH = 1000;
inline constexpr int16_t CARRIER_LOOK_AHEAD = 1000;

// True (1) when the plane may start its take-off roll; a computer pilot's
// throttle is set to full on the way.
int16_t takeoff_clear(uint16_t plane);
// 1 when the point lies over the ship's deck.
int16_t on_carrier_deck(uint16_t ship, uint16_t point);

// Act routines of `park_cv`, `park_field`, `rw_takeoff` and `cv_takeoff`.
int16_t st_parked_carrier_act(uint16_t plane);
int16_t st_parked_airfield_act(uint16_t plane);
int16_t st_runway_takeoff_act(uint16_t plane);
int16_t st_carrier_takeoff_act(uint16_t plane);
