// Threat reactions of computer pilots: the threat check that runs after
// every think pass of a plane, the help call of a bomber flight under
// attack and the jettison of ordnance. Planes and flights are near
// offsets of their records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

// Alert levels the check reacts to.
inline constexpr int8_t ALERT_DIVERT = 1;        // pursue the alerting plane
inline constexpr int8_t ALERT_ATTACKED = 6;      // under attack by the threat
// Plane fields.
inline constexpr uint16_t PLANE_NOTICED = 67;    // u8: bit 0 the attackers are known
inline constexpr uint8_t NOTICED_ATTACKERS = 0x01;
inline constexpr uint8_t OBJ27_ANSWERED = 0x04;  // set on an attacker when its victim reacts
inline constexpr uint8_t BITS69_ATTACK_RUN = 0x20; // +69 bit 5: flying an attack approach
inline constexpr uint16_t PP_PURSUE_ONLY = 70;   // pilot_profile i16: 0 pursues instead of dogfighting
// State flag bits.
inline constexpr uint16_t SC_REACTS = 0x0002;    // bit 1: reacts to attacks
inline constexpr uint16_t SC_DIVERTS = 0x0004;   // bit 2: a level-1 alert diverts
// Distances.
inline constexpr int32_t HELP_NEAR = 19999;      // within this of the flight's leader
inline constexpr int32_t HELP_FAR_TARGET = 60000; // beyond this from the covered target
inline constexpr int16_t JETTISON_AHEAD = 3000;
inline constexpr int32_t FASTER_IGNORES = 199;   // a fighter this much faster ignores its attacker
inline constexpr int16_t RADIO_JETTISON = 85;

// 1 when it changed the plane's state or handed the plane to target
// choice, else 0.
int16_t brain_threat_check(uint16_t plane);
// Every live member of the flight within 19999 of the leader that still
// carries ordnance jettisons it and chooses a target; the player hears
// message 85 instead.
void ai_call_help(uint16_t leader, uint16_t flight);
// Releases all ordnance at the point 3000 ahead of the plane.
void ai_break_toward(uint16_t plane);
