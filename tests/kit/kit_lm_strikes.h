// Kit for the strike generators: the quick-mission generator world with
// bases and targets, module 0 offering service A four strikes of a type
// with the bomber squadron and module 2 service B four with its fighter
// squadron, the maths tables, the class altitudes, the altitude bands and
// the escort chances planted.
#pragma once

#include <array>
#include <cstdint>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// Class altitudes of classes 0-3; every band's ceiling (each band's
// altitude is 1000 x (band + 1)); the escort chances of the anti-shipping
// strike and of the ground attack (class 0, class above 0).
inline constexpr std::array<int32_t, 4> LMST_CLASS_ALT = {4000, 6000, 8000, 9000};
inline constexpr int32_t LMST_CEILING = 100000;
inline constexpr std::array<int16_t, 2> LMST_ANTI_CHANCES = {30, 60}, LMST_GRND_CHANCES = {40, 70};

// The world of the mission type (8 or 9) after install and lmqm_prepare;
// the targets beyond every reach on request; the files loose in the game
// folder or in one volume. The world-position file left open is closed by
// wd_close.
void lmst_strike_world(LmGame& g, MiniCampaign& mc, int type, bool far_targets = false, bool in_volume = false);

}  // namespace kit
