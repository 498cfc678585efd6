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
#include "kit/kit_textbox.h"

namespace kit {

// Module 2's squadrons: the squadron kit's two, then a second carrier
// squadron of LMC_SERVICE_B flying aircraft 1 from station 1 with
// missions from lmq_carrier_day0() + 5.
inline constexpr int16_t LMSC_SECOND_SQUAD = LMQ_CARRIER_SQUAD + 1;
inline constexpr int16_t LMSC_RESERVE_SQUAD = LMQ_CARRIER_SQUAD - 1;  // service A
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

// ---- The card on the shell rig ----------------------------------------------------
// On the text boxes' kit (its screen 56 and look): the screen table again
// with screens 19 and 20 drawn with the kit's picture and given `strings`
// (string 1 the role format, 2 the service format, 3-7 the buttons); the squadron strings
// (group 4 roles, 5 services, 7 qualities) and mode 2's message (group 2,
// string 0) as data files where make_name finds them; the card's fonts
// (the look's fonts of these words); the emblems' name leading to no file;
// the card's hotspot table at its fixed address with the module's
// callbacks: entry 0 (10, 20, 300, 170), buttons i of 50 x 12 at
// (60 (i - 1), 150), in each layout the header (6, 5, 284, 60), the fields
// (6, 55 + 16 k, 284, 14) and the aces (6, 120, 284, 28).
inline constexpr uint16_t LMSC_FONT_LINES_WORD = 0x421E, LMSC_FONT_NAMES_WORD = 0x421C;
struct LmscCard {
  // Buttons 1-5 are labelled with screen strings 3-7.
  static constexpr uint16_t BUTTON_STRING = 3;
  static constexpr int BUTTON_W = 50, BUTTON_H = 12;
  // The centre of button i (1-5) on the screen.
  static int button_x(int i);
  static int button_y(int i);
};
void lmsc_card(TextBoxKit& tb, const std::vector<std::string>& strings, const std::string& message);
// The samples of a click on button i.
std::vector<ShellSample> lmsc_click(int i);

}  // namespace kit
