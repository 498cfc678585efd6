// Kit for the flight plans: the template file (a grouped string table of 25
// groups) with texts that tell every group and template apart, planted
// where make_name finds it with its formats and texts, and a flight of the
// generated mission planted with its waypoints.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"

namespace kit {

inline constexpr int LMFP_GROUPS = 25;
inline constexpr int LMFP_TEMPLATES = 10;  // per mission-type group
using LmFpGroups = std::vector<std::vector<std::string>>;

// Groups 0-21: template k of group g is "G<g>T<k>#%d" (the line number
// after '#'); group 22: place-kind names "place<k>", 23: convoy-kind names
// "convoy<k>" (eight of each); group 24: the carrier prefix LMFP_CARRIER.
LmFpGroups lmfp_templates();
inline constexpr char LMFP_CARRIER[] = "CV-";
// The formats: the base's prefix and station name run together, the
// aircraft type's name behind a '*'; the text for an unknown placeholder
// and a land base's prefix is empty (one NUL between the two formats
// leaves it no room).
inline constexpr char LMFP_BASE_FORMAT[] = "%Fs%Fs";
inline constexpr char LMFP_TYPE_FORMAT[] = "*%Fs";

// Writes the template file (FPLAN.TXT) and plants its name, the formats,
// the text and the string table's mode string.
void plant_lm_flight_plans(const LmGame& g, const LmFpGroups& groups = lmfp_templates());

// A flight slot of the model: service, type, planes 1 and the waypoints
// ({x, y, altitude} each) in a block planted for them; the rest of the
// slot as it was.
struct LmFpWaypoint {
  int32_t x = 0, y = 0, alt = 0;
};
void plant_lmfp_flight(LmGame& g, int side, int slot, int16_t type, const std::vector<LmFpWaypoint>& wps);

// The flight plan's lines as built (the texts at the line array).
std::vector<std::string> lmfp_lines(int n);

}  // namespace kit
