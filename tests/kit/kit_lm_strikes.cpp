// Kit for the strike generators: their generator world.
#include "kit/kit_lm_strikes.h"

#include <string>
#include <vector>

#include "campaign/generator_tables.h"
#include "campaign/strikes.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_targets.h"
#include "kit/kit_maths.h"

namespace kit {

void lmst_strike_world(LmGame& g, MiniCampaign& mc, int type, bool far_targets, bool in_volume) {
  add_quick_missions(mc);
  add_bases(mc);
  add_targets(mc, far_targets);
  const auto type16 = static_cast<int16_t>(type);
  for (int module : {0, 2}) {
    auto blocks = lmqm_quick_blocks(module);
    // Emptying each block first leaves the four strikes assigned below as the only entries,
    // whatever lmqm_quick_blocks put there.
    for (auto& b : blocks) b.clear();
    if (module == 0)
      blocks[static_cast<size_t>(LMC_SERVICE_A)].assign(4, {type16, LMQM_SQ_A_BOMBERS, lmqm_day()});
    else
      blocks[static_cast<size_t>(LMC_SERVICE_B)].assign(4, {type16, LMQM_SQ_B_FIGHTERS, lmqm_day()});
    // The new blocks reach the campaign by file name, so add_quick_missions must run first; a name
    // without a match changes nothing. The swap comes before mc.install so that the installed game
    // has these strikes.
    for (auto& [name, bytes] : mc.more_files)
      if (name == lmc_file_name(LMQM_QUICK, module)) bytes = quick_mission_file(blocks);
  }
  mc.install(g, in_volume);
  lmqm_prepare(g);
  plant_maths_tables(PROG_LM);
  for (uint16_t c = 0; c < 4; ++c)
    ds_wr32(static_cast<uint16_t>(LM_CLASS_ALTITUDES + 4 * c), static_cast<uint32_t>(LMST_CLASS_ALT[c]));
  // A band takes 8 bytes, its altitude first and its ceiling at +4: band 2 gets 3000 at +16 and
  // 100000 at +20.
  for (uint16_t b = 0; b < 5; ++b) {
    ds_wr32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 8 * b), 1000u * (b + 1u));
    ds_wr32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 8 * b + 4), static_cast<uint32_t>(LMST_CEILING));
  }
  for (uint16_t k = 0; k < 2; ++k) {
    ds_wr16(static_cast<uint16_t>(LM_ANTI_ESCORT_PCT + 2 * k), static_cast<uint16_t>(LMST_ANTI_CHANCES[k]));
    ds_wr16(static_cast<uint16_t>(LM_GRND_ESCORT_PCT + 2 * k), static_cast<uint16_t>(LMST_GRND_CHANCES[k]));
  }
}

}  // namespace kit
