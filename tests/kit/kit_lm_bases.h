// Kit for the placement of bases: the synthetic base names of the six
// world-position files and of the escort file (planted where the shell's
// data has them), an object builder, an independent writer of the escort
// file from its stored layout, and the mini campaign's bases of its area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_worldpos.h"

namespace kit {

// Base names (the area follows; extension LMC_EXT).
inline constexpr char LMB_SQUAD_CARRIER[] = "KBQC";
inline constexpr char LMB_SQUAD_LAND[] = "KBQL";
inline constexpr char LMB_SEARCH_LAND[] = "KBSL";
inline constexpr char LMB_SEARCH_CARRIER[] = "KBSC";
inline constexpr char LMB_STATION_CARRIER[] = "KBTC";
inline constexpr char LMB_STATION_LAND[] = "KBTL";
inline constexpr char LMB_ESCORT[] = "KESC";
// Plants the names, the escort file's extension and mode, and points the
// world-position files' extension at the planted LMC_EXT.
void plant_lm_base_file_names();
// The escort file's 8.3 name.
std::string lmb_escort_name();

// An object with one position from day 0 and one kind, side and service.
WpObject lmb_object(uint16_t id, int32_t x, int32_t y, int16_t kind, int16_t side, int16_t service, int32_t alt = 0);

struct EscortRec {
  int16_t side = 0;
  std::array<int16_t, 4> classes{};
};
// u16 count (the records' number unless given), then 10-byte records.
Bytes escort_file(const std::vector<EscortRec>& rs, int32_t count = -1);

// ---- The mini campaign ----------------------------------------------------------
// Area LMC_AREA, one point per position, everything from day 0:
// search land file: 60 an airfield of LMC_SERVICE_B on side 0 at (0, 0);
// 61 of kind, side and service 99 at (2,000,000, 0); 62 of kind 4 (no
// base) for LMC_SERVICE_B at (500,000, 0); 63 an airfield of
// LMC_SERVICE_A on side 1 at (7,000,000, 0).
// search carrier file: 70 a carrier (kind 3) of LMC_SERVICE_B on side 0 at
// (0, 3,000,000); 71 a carrier of LMC_SERVICE_A on side 1 at (9,000,000, 0).
// The station and squadron files hold kit_lm_worldpos' land and carrier
// objects (the stations' place LMS_PLACE).
inline constexpr int32_t LMB_ANY_X = 2000000, LMB_ENEMY_X = 7000000;
inline constexpr uint16_t LMB_OWN = 60, LMB_ANY = 61, LMB_NO_BASE = 62, LMB_ENEMY = 63;
inline constexpr uint16_t LMB_OWN_CARRIER = 70, LMB_ENEMY_CARRIER = 71;
inline constexpr int16_t LMB_CARRIER_KIND = 3;
WpFile lmb_search_land();
WpFile lmb_search_carriers();
// Side 0: classes 5, the carrier's kind, 6, the carrier's kind; side 1: 7 each.
std::vector<EscortRec> lmb_escorts();
// Adds the files and the names to the mini campaign.
void add_bases(MiniCampaign& mc);

}  // namespace kit
