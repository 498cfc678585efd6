// Kit for the shell's stations and ordnance: the file names, the station
// names' file, the loadout choice's data, the aircraft classes and the
// mini campaign's hook.
#include "kit/kit_lm_stations.h"

#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_texts.h"

namespace kit {

namespace {
// The aircraft-type record (24 bytes, the class byte at 4) and the table
// handle's place; written here from the layout, as the shared aircraft
// header clashes with the campaign header in one batch.
constexpr uint16_t LMS_AC_REC_BYTES = 24, LMS_AC_CLASS = 4, LMS_AIR_HANDLE = 0x5ECA;

// The string takes s.size() + 1 bytes at the offset, its NUL included.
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

// The names keep the order of the stations, so name i belongs to record i of the station file
// written from the same list.
std::string stattxt_module_file(const std::vector<StationEntry>& ss) {
  std::vector<std::string> names;
  for (const StationEntry& s : ss) names.push_back(s.name);
  return lm_text_file(names);
}

void plant_lm_ord_variant(int type, int side, uint8_t variant) {
  // Each type has three bytes, one per side value 0 to 2: type 2, side 1 is byte 7.
  ds_wr8(static_cast<uint16_t>(LM_ORD_VARIANTS + 3 * type + side), variant);
}

void plant_lm_ord_weights(uint16_t w0, uint16_t w1, uint16_t w2) {
  ds_wr16(LM_ORD_WEIGHTS, w0);
  ds_wr16(LM_ORD_WEIGHTS + 2, w1);
  ds_wr16(LM_ORD_WEIGHTS + 4, w2);
  // Clearing the tried bytes along with the weights keeps marks from an earlier choice out of the
  // next one.
  for (uint16_t i = 0; i < 3; ++i) ds_wr8(static_cast<uint16_t>(LM_ORD_TRIED + i), 0);
}

void plant_lm_ord_loadout(int cls, int variant, int choice, uint16_t word) {
  // A class has four variants of three choices, 12 words in all. Class 1, variant 2, choice 1 is
  // word 12 + 6 + 1 = 19, at byte 38. A choice above 2 would land in the next variant's words.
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
    // Each record starts zeroed and gets only its class byte, so an aircraft's id is its position
    // in `classes`.
    std::string rec(LMS_AC_REC_BYTES, '\0');
    rec[LMS_AC_CLASS] = static_cast<char>(c);
    f.records += rec;
  }
  // The file has to exist before table_load asks for it, and both calls must use the same base
  // name and extension.
  write_lm_module(g.dir(), "KACLS", LMC_EXT, 0, f.bytes());
  const uint16_t h = table_load(g.str("KACLS"), g.str(LMC_EXT), LMS_AC_REC_BYTES, 15, TL_FAR | TL_ALL,
                                TC_RAW, 0, 0, 0);
  ds_wr16(LMS_AIR_HANDLE, h);
}

void add_stations(MiniCampaign& mc) {
  const auto st = lms_stations();
  for (int k = 0; k < 9; ++k) {
    // Station and name files are built from one list and added as a pair; a module without
    // stations gets neither.
    if (st[static_cast<size_t>(k)].empty()) continue;
    mc.more_files.emplace_back(lmc_file_name(LMS_STATION, k), station_module_file(st[static_cast<size_t>(k)]));
    mc.more_files.emplace_back(lmc_file_name(LMS_STATTXT, k), stattxt_module_file(st[static_cast<size_t>(k)]));
  }
  // Ordnance is written for module 0 only, outside the loop.
  mc.more_files.emplace_back(lmc_file_name(LMS_ORD, 0), ord_module_file(lms_ordnance()));
  mc.more_files.emplace_back(lmc_file_name(LMS_ORDTXT, 0), ordtxt_module_file(lms_ordnance_names()));
  mc.more_facts.emplace_back([] {
    plant_lm_station_file_names();
    // Running this fact also clears the tried bytes, so each planting starts the loadout choice
    // afresh.
    plant_lm_ord_weights(100, 0, 0);
  });
}

}  // namespace kit
