// Carrier landing guidance of the flight program: the player asks the
// landing signal officer for clearance from the radio menu; once cleared,
// every frame a signal is worked out from the plane's place in the
// carrier's axes, its glide, speed and stall state, and shown by the
// cockpit. A wave-off holds its signal and then ends the clearance; a
// trap holds the throttle at 0. Main thread only.
#pragma once

#include <cstdint>

// ---- Variables of the data segment --------------------------------------------
inline constexpr uint16_t KV_LSO_WAVEOFF = 0x5236;  // i16: countdown of a held wave-off
inline constexpr uint16_t KV_LSO_CLEAR = 0x5239;    // i16: countdown from the request to the clearance
inline constexpr uint16_t KV_LSO_SIGNAL = 0x523B;   // i16: current signal
inline constexpr uint16_t KV_LSO_SHOWN = 0x57E8;    // i16: the signal shown, written every frame

inline constexpr int16_t LSO_WAVEOFF_HOLD = 3840;
inline constexpr int16_t LSO_CLEAR_WAIT = 1280;
// The clearance message: message 53 of string group 1.
inline constexpr int16_t LSO_MSG_GROUP = 1;
inline constexpr int16_t LSO_MSG_INDEX = 53;
inline constexpr int16_t LSO_MSG_PRIORITY = 2;

// Signals.
inline constexpr int16_t LSO_TRAPPED = -2;
inline constexpr int16_t LSO_NONE = -1;
inline constexpr int16_t LSO_WAVE_OFF = 0;
inline constexpr int16_t LSO_TOO_FAST = 1;
inline constexpr int16_t LSO_NEAR_STALL = 2;
inline constexpr int16_t LSO_TOO_LOW = 3;
inline constexpr int16_t LSO_OFF_CENTRE_POS = 4;  // lateral offset positive
inline constexpr int16_t LSO_ON_PATH = 5;
inline constexpr int16_t LSO_OVER_DECK = 6;
inline constexpr int16_t LSO_OFF_CENTRE_NEG = 7;  // lateral offset zero or negative

// Player's plane and carrier fields.
inline constexpr uint8_t PLANE28_LANDING = 0x08;  // +28: landing requested and cleared
inline constexpr uint8_t PLANE28_TRAPPED = 0x10;  // +28: trapped on the deck
inline constexpr uint8_t CONFIG_ON_DECK = 0x08;   // +186
inline constexpr uint8_t CONFIG_PARKED = 0x10;    // +186: started parked
inline constexpr uint8_t FM_NEAR_STALL = 0x02;    // fm_state flags (+170)
inline constexpr uint8_t SHIP27_OUT = 0x02;       // +27: out of action
// ship_type_rec deck fields (ship axes).
inline constexpr uint16_t SHIP_DECK_HEIGHT = 4;    // i16: z of the first parking spot
inline constexpr uint16_t SHIP_DECK_START = 102;   // i16: longitudinal
inline constexpr uint16_t SHIP_DECK_LENGTH = 104;  // i16
inline constexpr uint16_t SHIP_DECK_WIDTH = 106;   // i16
static_assert(SHIP_DECK_WIDTH + 2 <= 154);

// Rules.
inline constexpr uint32_t LSO_REACH = 59999;       // ldist3 from the carrier
inline constexpr int16_t LSO_CONE_BEHIND = 25000;  // before the deck start
inline constexpr int32_t LSO_CLOSE_BEHIND = -8999;  // H at or past this: close behind
inline constexpr int16_t LSO_HEADING_DIFF = 0x3000;
inline constexpr int32_t LSO_LINEUP_SLACK = 74;
inline constexpr int32_t LSO_TRAP_HEIGHT = 20;
inline constexpr int16_t LSO_FAST = 1500;
inline constexpr int16_t LSO_QUICK = 1200;
inline constexpr int32_t LSO_DECK_LEAD = 400;

// 1 when the player may ask for landing clearance.
int16_t lso_can_request();
// The request: +28 bit 3 set, the clearance countdown started.
void lso_request();
// This frame's signal, also stored at KV_LSO_SHOWN.
int16_t lso_frame();
