// The ready-made missions' files in the mini campaign.
#include "kit/kit_lm_ready.h"

#include "kit/kit_lm_campaign.h"

namespace kit {

std::string lmr_loose_path(int n) { return lmc_loose_path(std::string(LMR_BASE) + std::to_string(n) + "." + LMR_EXT); }

void add_ready_missions(MiniCampaign& c) {
  const Bytes whole = ready_bytes(ready_sample());
  c.more_files.emplace_back(std::string(LMR_BASE) + "1." + LMR_EXT, std::string(whole.begin(), whole.end()));
  // Cut inside the group section: the fourth group lacks its last 8 bytes.
  const Bytes cut = ready_bytes([] {
    ReadyMission m = ready_sample();
    m.order = {0, 7, 1, 2, 4, 5};
    return m;
  }());
  c.more_files.emplace_back(std::string(LMR_BASE) + "2." + LMR_EXT,
                            std::string(cut.begin(), cut.end() - 58 - 8));
  c.more_facts.emplace_back([] { plant_lm_ready(); });
}

}  // namespace kit
