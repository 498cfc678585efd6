// Kit for the shell's convoy, ship-area and formation tables: the tables'
// synthetic file names, independent writers of their module files (from
// the stored layouts alone), and the mini campaign's convoys, ship areas
// and formations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm_campaign.h"

namespace kit {

// Base names of the three tables (extension LMC_EXT).
inline constexpr char LMSH_CONVOY[] = "KCV";
inline constexpr char LMSH_SHIP[] = "KSA";
inline constexpr char LMSH_FORM[] = "KFM";
void plant_lm_ship_file_names();

// A convoy record as stored (13 raw bytes).
struct ConvoyEntry {
  uint8_t b0 = 0, group_b2 = 0;
  int8_t ships = 0;
  std::array<uint8_t, 8> classes{};
  uint8_t group_b1 = 0, weight = 0;
};
std::string convoy_module_file(const std::vector<ConvoyEntry>& cs);

// Ship-area elements: category weights per aircraft class, convoy choices
// per category, each a dated list.
struct ShipWeightsElem {
  LmcDate date;
  std::array<int8_t, 3> weights{};
};
struct ShipConvoysElem {
  LmcDate date;
  std::array<uint8_t, 3> ids{};
  uint8_t key = 0;
};
struct ShipAreaEntry {
  uint8_t area = 0, service = 0;
  std::array<std::vector<ShipWeightsElem>, 3> class_weights;
  std::array<std::vector<ShipConvoysElem>, 3> convoys;
};
// One element as stored: area, service, six lists (a u16 count, then per
// element its 3 date bytes and the rest).
std::string ship_area_element_bytes(const ShipAreaEntry& s);
std::string ship_area_module_file(const std::vector<ShipAreaEntry>& ss);

// Formations: a name (in the file's text block) and layouts of plane
// positions by kind.
struct FormLayout {
  uint8_t kind = 0;
  std::vector<uint8_t> positions;
};
struct FormationEntry {
  std::string name;
  std::vector<FormLayout> layouts;
};
// A record as stored: its i16 text offset, the layout count, each layout's
// kind, position count and positions.
std::string formation_record_bytes(uint16_t text_offset, const std::vector<FormLayout>& ls);
std::string formation_module_file(const std::vector<FormationEntry>& fs);

// ---- The mini campaign ----------------------------------------------------------
// Convoys 0-2 (module 0). Two ship areas (module 0): LMC_AREA with service
// LMC_SERVICE_A, whose category weights pick category 0 for class 0 (2 from
// 1 January 1943), 1 for class 1 and 2 for class 2, and whose convoy
// choices (all from 1 May 1942 unless said) are, by side key: 0 and 3 in
// category 0 only; 1 in category 0 from 1 June 1942, in 1, and in 2 from
// 15 May 1942; 4 in 0 and 2; 5 in 0 and 1; 2 nowhere. LMC_AREA + 1 with
// service LMC_SERVICE_B and empty lists. Formations: two in module 0, one
// in module 2.
std::vector<ConvoyEntry> lmsh_convoys();
std::vector<ShipAreaEntry> lmsh_ship_areas();
std::array<std::vector<FormationEntry>, 9> lmsh_formations();
// Adds the three tables' files and their file names to the mini campaign.
void add_ships(MiniCampaign& mc);

}  // namespace kit
