// Kit for the shell's stations and ordnance: writers from the stored
// layouts, the loadout choice's data and the mini campaign's stations.
#include "kit/kit_lm_stations.h"

#include "campaign/aircraft.h"
#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_texts.h"

namespace kit {

namespace {
void lms_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}
}  // namespace

void plant_lm_station_file_names() {
  lms_put_str(LM_STATION_BASE, LMS_STATION);
  lms_put_str(LM_STATION_EXT, LMC_EXT);
  lms_put_str(LM_STATTXT_BASE, LMS_STATTXT);
  lms_put_str(LM_STATTXT_EXT, LMC_EXT);
  lms_put_str(LM_ORD_BASE, LMS_ORD);
  lms_put_str(LM_ORD_EXT, LMC_EXT);
  lms_put_str(LM_ORDTXT_BASE, LMS_ORDTXT);
  lms_put_str(LM_ORDTXT_EXT, LMC_EXT);
}

std::string station_module_file(const std::vector<StationEntry>& ss) {
  LmModuleFile f;
  f.count = static_cast<uint16_t>(ss.size());
  for (const StationEntry& s : ss) {
    push16(f.records, static_cast<uint16_t>(s.area));
    push16(f.records, static_cast<uint16_t>(s.place));
    push16(f.records, static_cast<uint16_t>(s.carrier));
  }
  return f.bytes();
}

std::string stattxt_module_file(const std::vector<StationEntry>& ss) {
  std::vector<std::string> names;
  for (const StationEntry& s : ss) names.push_back(s.name);
  return lm_text_file(names);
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
  LmModuleFile f;
  f.count = static_cast<uint16_t>(es.size());
  for (const OrdEntry& e : es) f.records += ord_element_bytes(e);
  return f.bytes();
}

std::string ordtxt_module_file(const std::vector<std::pair<std::string, std::string>>& names) {
  LmModuleFile f;
  f.count = static_cast<uint16_t>(names.size());
  for (const auto& [one, many] : names) {
    push16(f.records, static_cast<uint16_t>(f.texts.size()));
    push16(f.records, 0);
    f.texts += one + std::string(1, '\0') + many + std::string(1, '\0');
  }
  return f.bytes();
}

void plant_lm_ord_variant(int type, int side, uint8_t variant) {
  ds_wr8(static_cast<uint16_t>(LM_ORD_VARIANTS + 3 * type + side), variant);
}

void plant_lm_ord_weights(uint16_t w0, uint16_t w1, uint16_t w2) {
  ds_wr16(LM_ORD_WEIGHTS, w0);
  ds_wr16(LM_ORD_WEIGHTS + 2, w1);
  ds_wr16(LM_ORD_WEIGHTS + 4, w2);
  for (uint16_t i = 0; i < 3; ++i) ds_wr8(static_cast<uint16_t>(LM_ORD_TRIED + i), 0);
}

void plant_lm_ord_loadout(int cls, int variant, int choice, uint16_t word) {
  ds_wr16(static_cast<uint16_t>(LM_ORD_LOADOUTS + 2 * (12 * cls + 3 * variant + choice)), word);
}

void plant_lm_flight_target_kinds(int8_t side1, int8_t side2) {
  ds_wr8(LM_FLIGHT_S1_TARGET_KIND, static_cast<uint8_t>(side1));
  ds_wr8(LM_FLIGHT_S2_TARGET_KIND, static_cast<uint8_t>(side2));
}

void load_lm_aircraft_classes(LmGame& g, const std::vector<uint8_t>& classes) {
  LmModuleFile f;
  f.count = static_cast<uint16_t>(classes.size());
  for (uint8_t c : classes) {
    std::string rec(AC_TYPE_REC_BYTES, '\0');
    rec[AC_CLASS] = static_cast<char>(c);
    f.records += rec;
  }
  write_lm_module(g.dir(), "KACLS", LMC_EXT, 0, f.bytes());
  const uint16_t h = table_load(g.str("KACLS"), g.str(LMC_EXT), AC_TYPE_REC_BYTES, 15, TL_FAR | TL_ALL,
                                TC_RAW, 0, 0, 0);
  ds_wr16(LM_AIR_HANDLE, h);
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
  a.loadouts[1] = {{1, -2}};             // loadout 2: available without items
  OrdEntry b;
  b.guns = {{2, 30, 200}};
  b.loadouts[0] = {{4, 6}};
  b.loadouts[7] = {{4, 6}};
  return {a, b};
}

std::vector<std::pair<std::string, std::string>> lms_ordnance_names() {
  return {{"drop tank", "drop tanks"}, {"gun", "guns"}, {"bomb", "bombs"}};
}

void add_stations(MiniCampaign& mc) {
  const auto st = lms_stations();
  for (int k = 0; k < 9; ++k) {
    if (st[static_cast<size_t>(k)].empty()) continue;
    mc.more_files.emplace_back(lmc_file_name(LMS_STATION, k), station_module_file(st[static_cast<size_t>(k)]));
    mc.more_files.emplace_back(lmc_file_name(LMS_STATTXT, k), stattxt_module_file(st[static_cast<size_t>(k)]));
  }
  mc.more_files.emplace_back(lmc_file_name(LMS_ORD, 0), ord_module_file(lms_ordnance()));
  mc.more_files.emplace_back(lmc_file_name(LMS_ORDTXT, 0), ordtxt_module_file(lms_ordnance_names()));
  mc.more_facts.emplace_back([] { plant_lm_station_file_names(); });
}

}  // namespace kit
