// The squadron card's mini campaign: squadrons and aces.
#include "kit/kit_lm_squadcard.h"

#include <string>

namespace kit {

std::array<std::vector<SquadEntry>, 9> lmsc_squadrons() {
  auto s = lmq_squadrons();
  const auto d0 = static_cast<uint16_t>(lmq_carrier_day0() + 5);
  SquadEntry second;
  second.name = "Second Group";
  second.name2 = "Two";
  second.service = LMC_SERVICE_B;
  second.role = 2;
  second.quality = 1;
  second.status = {{d0, 0}};
  second.aircraft = {{d0, 1}};
  second.station = {{d0, 1}};
  second.schedule = {{d0, 3, 2, -1}};
  s[2].push_back(second);
  return s;
}

std::array<std::vector<AceEntry>, 9> lmsc_aces() {
  auto a = lma_aces();
  const LmcDate from = lmq_date(lmq_carrier_day0());
  const auto carrier = static_cast<uint16_t>(LMQ_CARRIER_SQUAD), second = static_cast<uint16_t>(LMSC_SECOND_SQUAD);
  const auto ace = [&from](const std::string& name, uint16_t squad, int16_t link) {
    AceEntry e;
    e.name = name;
    e.short_name = name.substr(4);
    e.link = link;
    e.kills = 5;
    e.service = LMC_SERVICE_B;
    e.postings = {{from, 0, squad}};
    e.bio = "Bio";
    e.duel_text = "Duel";
    return e;
  };
  const auto three = static_cast<int16_t>(LMSC_ACE_ONE + 2);
  a[2].push_back(ace("ACE ONE", carrier, -1));
  a[2].push_back(ace("ACE TWO", carrier, -1));
  a[2].push_back(ace("ACE THREE", carrier, -1));
  a[2].push_back(ace("ACE FOUR", second, -1));
  a[2].push_back(ace("ACE FIVE", carrier, -1));
  a[2].push_back(ace("ACE SIX", carrier, three));
  return a;
}

void add_squad_card(MiniCampaign& mc) {
  const auto sq = lmsc_squadrons();
  const auto as = lmsc_aces();
  for (size_t k = 0; k < 9; ++k) {
    if (!sq[k].empty()) mc.more_files.emplace_back(lmc_file_name(LMQ_SQUAD, static_cast<int>(k)), squad_module_file(sq[k]));
    if (as[k].empty()) continue;
    mc.more_files.emplace_back(lmc_file_name(LMA_ACE, static_cast<int>(k)), ace_module_file(as[k]));
    mc.more_files.emplace_back(lmc_file_name(LMA_ACETXT, static_cast<int>(k)), acetxt_module_file(as[k]));
  }
  mc.more_files.emplace_back(lmq_weights_file_name(), squad_weights_file({{1, 2, 3, 4}}, lmq_weight_rows(), "tail"));
  mc.more_files.emplace_back(lma_ace_file_name(), ace_file(LMA_SPARE_COUNT, lma_posting_table()));
  mc.more_facts.emplace_back([] {
    plant_lm_squad_file_names();
    plant_lm_mission_types(LMQ_MISSION_TYPES);
    plant_lm_ace_file_names();
  });
  mc.campaigns[2][0].squads = {0, 1, static_cast<uint16_t>(LMSC_RESERVE_SQUAD), static_cast<uint16_t>(LMQ_CARRIER_SQUAD),
                               static_cast<uint16_t>(LMSC_SECOND_SQUAD)};
}

}  // namespace kit
