// Kit for the dogfight generators: the duel's world (two duel aces of
// module 0 over the stations, aircraft, squadrons and bases of the mini
// campaign) and the squadron dogfight's (the quick-mission generator world
// with bases, module 0 offering service A four squadron dogfights), each
// with the maths tables and the altitude bands planted.
#pragma once

#include <cstdint>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// Aircraft of the mini campaign's aircraft kit: the Hawk flies in altitude
// band 3, the Kestrel in band 1.
inline constexpr int16_t LMDF_HAWK = 0, LMDF_KESTREL = 1;
// Module 0's land station.
inline constexpr int16_t LMDF_FIELD = 0;
// The duel aces of module 0 (service A, Kestrels, duel day LMDF_DUEL_DATE):
// one posted to the Field with Hawks, one whose status on that day is 2.
inline constexpr int16_t LMDF_ACE_POSTED = 0, LMDF_ACE_GONE = 1;
inline constexpr LmcDate LMDF_DUEL_DATE = {6, 1, 42};  // 1 July 1942
// Band b's altitude: 1000 x (b + 1).
int32_t lmdf_band_alt(int band);

// The duel's world, every table the duel reads open and the generator
// seeded with 1; lmdf_duel_close closes the tables again.
void lmdf_duel_world(LmGame& g, MiniCampaign& mc);
void lmdf_duel_close();
// The squadron dogfight's world after install and lmqm_prepare; the
// world-position file it leaves open is closed by wd_close.
void lmdf_squadron_world(LmGame& g, MiniCampaign& mc);

}  // namespace kit
