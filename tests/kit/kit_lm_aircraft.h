// Kit for the shell's aircraft data: the synthetic file names and image
// facts (service bits, class bits, the medals' service bytes), independent
// writers of the aircraft-type module file, the medals file and the flight
// file (from their stored layouts alone), and the mini campaign's
// aircraft, medals and flight types.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// Base names of the aircraft-type table, the medals file and the flight
// files (extension LMC_EXT); the medals file's mode.
inline constexpr char LMA_AIR[] = "KAC";
inline constexpr char LMA_MEDALS[] = "KMDL";
inline constexpr char LMA_FLIGHT[] = "KFLT";
inline constexpr char LMA_MEDAL_MODE[] = "rb";
void plant_lm_aircraft_file_names();
// The medals file's DOS name and host path in the game folder (base
// alone, no module digit).
std::string lma_medals_name();

// Service bits of the aircraft-type masks (1E08h), one u16 per service.
void plant_lm_air_service_bits(const std::vector<uint16_t>& bits);
// The class bits (1E1Fh), one byte per aircraft class.
void plant_lm_class_bits(const std::vector<uint8_t>& bits);
// The medals' service bytes (1E2Ch), one per service.
void plant_lm_medal_service_bits(const std::vector<uint8_t>& bits);
// The kit's choices: service s has bit 1 << s, class c has bit 4 << c
// (mask bits 0 and 1 pick the service filter). The class table has room
// for classes 0-3 before the file names at 1E23h.
inline uint16_t lma_service_bit(int s) { return static_cast<uint16_t>(1u << s); }
inline uint8_t lma_class_bit(int c) { return static_cast<uint8_t>(4u << c); }
inline constexpr int LMA_CLASSES = 4;
inline constexpr uint8_t LMA_ALL_CLASSES = 0x3C;
// Plants those for services 0-10 and classes 0-3.
void plant_lm_aircraft_facts();

struct AircraftEntry {
  std::string name, plural;
  uint16_t services = 0;  // mask of service bits
  uint8_t cls = 0, selfid = 0;
  LmcDate date;
  uint8_t alt_band = 0, multiseat = 0, b0b = 0;
  int32_t range = 0, range_ext = 0, cruise_alt_div4 = 0;
};
// Raw 24-byte records; each name, a NUL, its plural and a NUL in the texts.
std::string aircraft_module_file(const std::vector<AircraftEntry>& as);
// n records of the given class and service mask, named "A<i>"/"A<i>s".
std::vector<AircraftEntry> lma_plain_aircraft(size_t n, uint8_t cls = 0, uint16_t services = 0);

struct MedalEntry {
  std::string name;
  uint8_t services = 0;
  std::array<uint16_t, 4> req{};
};
// u16 count, 11-byte records, u16 text size, the names.
std::string medals_file(const std::vector<MedalEntry>& ms);

struct PlanesElem {
  LmcDate date;
  uint8_t cls = 0, planes = 0;
};
struct FormationElem {
  LmcDate date;
  uint8_t formation = 0, cls = 0;
};
struct FlightTypeEntry {
  uint8_t b0 = 0;
  std::vector<PlanesElem> planes;
  std::vector<FormationElem> formations;
};
// u16 count, then per service its byte and the two dated lists.
std::string flight_file(const std::vector<FlightTypeEntry>& fs);

// ---- The mini campaign ----------------------------------------------------------
// Aircraft module 0: id 0 of service A (class 0), id 1 of service B
// (class 1); module 2 (ids from 2 + 15): one type of both services
// (class 2). Medals: four, 0 a wound medal. Flight files of modules 0
// and 2: elements for services 0-3, service A with plane counts and
// formations for class 0.
std::array<std::vector<AircraftEntry>, 9> lma_aircraft();
inline constexpr int16_t LMA_MODULE2_FIRST_ID = 2 + 15;
std::vector<MedalEntry> lma_medals();
std::vector<FlightTypeEntry> lma_flight_types();
// Adds the files and the image facts to the mini campaign.
void add_aircraft(MiniCampaign& mc);

}  // namespace kit
