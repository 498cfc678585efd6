// Kit for the shell's stations and ordnance: the tables' synthetic file
// names, independent writers of the station, station-name, ordnance and
// ordnance-name module files (from their stored layouts alone), the
// loadout choice's data, a minimal aircraft-class table for the choice,
// and the mini campaign's land and carrier stations and its ordnance with
// and without drop tanks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// Base names of the four tables (extension LMC_EXT).
inline constexpr char LMS_STATION[] = "KST";
inline constexpr char LMS_STATTXT[] = "KSTTX";
inline constexpr char LMS_ORD[] = "KORD";
inline constexpr char LMS_ORDTXT[] = "KORTX";
void plant_lm_station_file_names();

struct StationEntry {
  int16_t area = 0;
  int16_t place = 0;
  int16_t carrier = 0;
  std::string name;  // for the station-name file
};
// Raw 6-byte records, no texts.
std::string station_module_file(const std::vector<StationEntry>& ss);
// The names as a text file (kit_lm_texts' layout).
std::string stattxt_module_file(const std::vector<StationEntry>& ss);

struct OrdGun {
  int16_t quantity = 0, code = 0, rounds = 0;
};
struct OrdItem {
  int16_t quantity = 0, code = 0;
};
struct OrdEntry {
  uint16_t first = 0;
  std::vector<OrdGun> guns;
  std::array<std::vector<OrdItem>, 10> loadouts;  // loadouts 1-10
};
// Elements as stored: the first word, the gun count and guns, then each
// loadout's count and items. A count override writes another count than
// the list holds (list k: 0 = guns).
std::string ord_element_bytes(const OrdEntry& e, int override_list = -1, uint16_t override_count = 0);
std::string ord_module_file(const std::vector<OrdEntry>& es);
// Raw 4-byte records {u16 text offset, u16 0}; each text is the singular
// name, a NUL, then the plural.
std::string ordtxt_module_file(const std::vector<std::pair<std::string, std::string>>& names);

// The loadout choice's data: variant bytes [type][side], three weights,
// three tried bytes, and the loadout words [class][variant][choice].
void plant_lm_ord_variant(int type, int side, uint8_t variant);
void plant_lm_ord_weights(uint16_t w0, uint16_t w1, uint16_t w2);
void plant_lm_ord_loadout(int cls, int variant, int choice, uint16_t word);
// The target kinds of side 1's and side 2's first flight.
void plant_lm_flight_target_kinds(int8_t side1, int8_t side2);

// A merged aircraft-type table whose id i has the class classes[i] (the
// other bytes 0), loaded under its own synthetic name and its handle set
// where the aircraft routines keep it.
void load_lm_aircraft_classes(LmGame& g, const std::vector<uint8_t>& classes);

// ---- The mini campaign ----------------------------------------------------------
// Module 0: a land station and a carrier with the same place in area
// LMC_AREA, and a land station in area LMC_AREA + 1; module 2: one land
// station. Ordnance of aircraft 0 (guns, loadout 1 bombs, loadout 8 the
// same with a drop tank) and aircraft 1 (no drop tanks anywhere).
inline constexpr int16_t LMS_PLACE = 40;
std::array<std::vector<StationEntry>, 9> lms_stations();
std::vector<OrdEntry> lms_ordnance();
std::vector<std::pair<std::string, std::string>> lms_ordnance_names();
// Adds the station, station-name, ordnance and ordnance-name files, the
// file names and the loadout choice's weights (choice 0 always; the
// loadout table stays zero: loadout 1 for every class) to the mini
// campaign.
void add_stations(MiniCampaign& mc);

}  // namespace kit
