// Kit for the squadron card: the mini campaign's squadrons with a second
// carrier squadron, and its aces with a squadron of five qualifying aces
// (one more, succeeded, and one of another squadron), written by the
// squadron and ace kits' own writers; the campaign of module 2 listing
// squadrons of both services.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_squads.h"

namespace kit {

// Module 2's squadrons: the squadron kit's two, then a second carrier
// squadron of LMC_SERVICE_B flying aircraft 1 from station 1 with
// missions from lmq_carrier_day0() + 5.
inline constexpr int16_t LMSC_SECOND_SQUAD = LMQ_CARRIER_SQUAD + 1;
inline constexpr int16_t LMSC_RESERVE_SQUAD = LMQ_CARRIER_SQUAD - 1;  // service A, flying in 1901
std::array<std::vector<SquadEntry>, 9> lmsc_squadrons();
// Module 2's aces after the ace kit's KAY LOVE (id LMA_ID_M2, with the
// carrier squadron from 21 February 1944): from lmq_carrier_day0() on
// ACE ONE, ACE TWO, ACE THREE (succeeded by ACE SIX), ACE FIVE and ACE SIX
// with the carrier squadron, ACE FOUR with the second squadron.
inline constexpr int16_t LMSC_ACE_ONE = LMA_ID_M2 + 1;
std::array<std::vector<AceEntry>, 9> lmsc_aces();
// The squadron and ace files of the card's kit, and ISLAND WAR listing
// the squadrons 0, 1, LMSC_RESERVE_SQUAD, LMQ_CARRIER_SQUAD and
// LMSC_SECOND_SQUAD. (Stations and aircraft come from their own kits.)
void add_squad_card(MiniCampaign& mc);

}  // namespace kit
