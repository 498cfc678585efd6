// Kit: the writers of the station, ordnance and ordnance-name module files
// from their stored layouts alone, and the mini campaign's stations and
// ordnance (no product code and no other kit source, so that the fuzz
// target links this file alone).
#include "kit/kit_bytes.h"
#include "kit/kit_lm_stations.h"

namespace kit {

namespace {
// s32 text size, u16 count, the records, the texts.
std::string lms_module(size_t count, const std::string& records, const std::string& texts) {
  std::string b;
  push32(b, static_cast<uint32_t>(texts.size()));
  push16(b, static_cast<uint16_t>(count));
  return b + records + texts;
}
}  // namespace

std::string station_module_file(const std::vector<StationEntry>& ss) {
  std::string records;
  for (const StationEntry& s : ss) {
    push16(records, static_cast<uint16_t>(s.area));
    push16(records, static_cast<uint16_t>(s.place));
    push16(records, static_cast<uint16_t>(s.carrier));
  }
  return lms_module(ss.size(), records, "");
}

std::string ord_element_bytes(const OrdEntry& e, int override_list, uint16_t override_count) {
  std::string b;
  push16(b, e.first);
  push16(b, override_list == 0 ? override_count : static_cast<uint16_t>(e.guns.size()));
  for (const OrdGun& g : e.guns) {
    push16(b, static_cast<uint16_t>(g.quantity));
    push16(b, static_cast<uint16_t>(g.code));
    push16(b, static_cast<uint16_t>(g.rounds));
  }
  for (int k = 1; k <= 10; ++k) {
    const auto& items = e.loadouts[static_cast<size_t>(k - 1)];
    push16(b, override_list == k ? override_count : static_cast<uint16_t>(items.size()));
    for (const OrdItem& it : items) {
      push16(b, static_cast<uint16_t>(it.quantity));
      push16(b, static_cast<uint16_t>(it.code));
    }
  }
  return b;
}

std::string ord_module_file(const std::vector<OrdEntry>& es) {
  std::string records;
  for (const OrdEntry& e : es) records += ord_element_bytes(e);
  return lms_module(es.size(), records, "");
}

std::string ordtxt_module_file(const std::vector<std::pair<std::string, std::string>>& names) {
  std::string records, texts;
  for (const auto& [one, many] : names) {
    push16(records, static_cast<uint16_t>(texts.size()));
    push16(records, 0);
    texts += one + std::string(1, '\0') + many + std::string(1, '\0');
  }
  return lms_module(names.size(), records, texts);
}

std::array<std::vector<StationEntry>, 9> lms_stations() {
  std::array<std::vector<StationEntry>, 9> s;
  s[0] = {{LMC_AREA, LMS_PLACE, 0, "Field"}, {LMC_AREA, LMS_PLACE, 1, "Flattop"}, {LMC_AREA + 1, 41, 0, "Strip"}};
  s[2] = {{LMC_AREA + 1, 42, 0, "Outpost"}};
  return s;
}

std::vector<OrdEntry> lms_ordnance() {
  OrdEntry a;
  a.first = 7;
  a.guns = {{4, 30, 300}, {2, 31, 150}};
  a.loadouts[0] = {{2, 5}};              // loadout 1: bombs
  a.loadouts[7] = {{2, 5}, {1, 0}};      // loadout 8: bombs and a drop tank
  a.loadouts[1] = {{0, -2}};             // loadout 2: available without items
  OrdEntry b;
  b.guns = {{2, 30, 200}};
  b.loadouts[0] = {{4, 6}};
  b.loadouts[7] = {{4, 6}};
  return {a, b};
}

std::vector<std::pair<std::string, std::string>> lms_ordnance_names() {
  return {{"drop tank", "drop tanks"}, {"gun", "guns"}, {"bomb", "bombs"}};
}

}  // namespace kit
