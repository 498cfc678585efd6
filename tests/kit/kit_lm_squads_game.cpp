// Kit for the shell's squadrons: the file names and the mission types
// planted in the image, and the mini campaign's hook.
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "kit/kit_lm_squads.h"

namespace kit {

namespace {
void lmq_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}
}  // namespace

void plant_lm_squad_file_names() {
  lmq_put_str(LM_SQ_BASE, LMQ_SQUAD);
  lmq_put_str(LM_SQ_EXT, LMC_EXT);
  lmq_put_str(LM_SQW_BASE, LMQ_WEIGHTS);
  lmq_put_str(LM_SQW_EXT, LMC_EXT);
}

void plant_lm_mission_types(const std::array<uint8_t, 7>& types) {
  for (size_t i = 0; i < types.size(); ++i) lin_wr8(static_cast<uint32_t>(LM_SQ_MISSION_TYPES + i), types[i]);
}

void add_squadrons(MiniCampaign& mc) {
  const auto sq = lmq_squadrons();
  for (int k = 0; k < 9; ++k)
    if (!sq[static_cast<size_t>(k)].empty())
      mc.more_files.emplace_back(lmc_file_name(LMQ_SQUAD, k), squad_module_file(sq[static_cast<size_t>(k)]));
  mc.more_files.emplace_back(lmq_weights_file_name(), squad_weights_file({{1, 2, 3, 4}}, lmq_weight_rows(), "tail"));
  mc.more_facts.emplace_back([] {
    plant_lm_squad_file_names();
    plant_lm_mission_types(LMQ_MISSION_TYPES);
  });
}

}  // namespace kit
