// Flight plans: one line of text per waypoint of the player's flight, made
// from the templates of a grouped string table and the generated mission.
// The script writer builds them with the mission-script set of templates
// and stores them as waypoint messages; the shell's flight map builds them
// with the shell's set for its own display.
#pragma once

#include <cstdint>

#include "core/mem.h"

// State in the shell's data segment.
inline constexpr uint16_t LM_FP_BUILT = 0x0B50;    // u8: 1 while a flight plan is built
inline constexpr uint16_t LM_FP_SIM_SET = 0x0B51;  // u8: 1 the mission-script set, 0 the shell's
inline constexpr uint16_t LM_FP_LINE = 0x4B40;     // i16: the line being made (the value of %d)
inline constexpr uint16_t LM_FP_LINES = 0x4B42;    // i16: waypoints of the player's flight
inline constexpr uint16_t LM_FP_GROUP = 0x4B44;    // i8: mission type, + 11 for the script set
inline constexpr uint16_t LM_FP_CARRIER = 0x4B45;  // far pointer: string 0 of group 24
inline constexpr uint16_t LM_FP_TEXTS = 0x4B49;    // far pointer per line
// The line array ends where make_name's buffer begins: ten lines.
inline constexpr uint16_t LM_FP_TEXTS_END = 0x4B72;
inline constexpr int16_t FP_LINES_MAX = (LM_FP_TEXTS_END - LM_FP_TEXTS) / 4;

// Image data: the base-name format (a far prefix, then the far station
// name), the text that stands for an unknown placeholder and for the
// prefix of a land base, the aircraft-name format (one far string), and
// the template file's base name and extension.
inline constexpr uint16_t LM_FP_BASE_FORMAT = 0x0B52;
inline constexpr uint16_t LM_FP_OTHER_TEXT = 0x0B59;
inline constexpr uint16_t LM_FP_TYPE_FORMAT = 0x0B5A;
inline constexpr uint16_t LM_FP_FILE_BASE = 0x0B5F, LM_FP_FILE_EXT = 0x0B67;

// Template groups: 0-10 the shell's per mission type, 11-21 the script's,
// then the names of place kinds, of convoy kinds and the carrier prefix.
inline constexpr int16_t FP_SCRIPT_GROUPS = 11;
inline constexpr int16_t FP_GROUP_PLACE_KINDS = 22, FP_GROUP_CONVOY_KINDS = 23, FP_GROUP_CARRIER = 24;

// The work buffer of one line: longer expansions are cut at 499
// characters.
inline constexpr uint16_t FP_WORK_BYTES = 500;

inline constexpr char FP_MSG_TOO_MANY[] =
    "fltplan_build: the player's flight has %d waypoints; a flight plan holds at most %d lines";
inline constexpr char FP_MSG_BAD_LINE[] = "fltplan_add: line %d is outside the flight plan's %d lines";

void fltplan_build();
void fltplan_add(int16_t group, int16_t tmpl, int16_t line);
uint16_t fltplan_messages();
void fltplan_free();
void fltplan_sim_on();
void fltplan_sim_off();
