// Kit for the shell's convoy, ship-area and formation tables: the file
// names and the mini campaign's hook.
#include "kit/kit_lm_ships.h"

#include "campaign/convoys.h"
#include "campaign/formations.h"
#include "campaign/ship_areas.h"
#include "core/mem.h"

namespace kit {

namespace {
// Takes s.size() + 1 bytes at off, so "KCV" fills four; an empty text writes just the NUL.
void lmsh_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}
}  // namespace

void plant_lm_ship_file_names() {
  lmsh_put_str(LM_CONVOY_BASE, LMSH_CONVOY);
  lmsh_put_str(LM_CONVOY_EXT, LMC_EXT);
  lmsh_put_str(LM_SHIP_BASE, LMSH_SHIP);
  lmsh_put_str(LM_SHIP_EXT, LMC_EXT);
  lmsh_put_str(LM_FORM_BASE, LMSH_FORM);
  lmsh_put_str(LM_FORM_EXT, LMC_EXT);
}

// Only appends to mc's lists. The names are planted later, when the hook added last is run.
void add_ships(MiniCampaign& mc) {
  mc.more_files.emplace_back(lmc_file_name(LMSH_CONVOY, 0), convoy_module_file(lmsh_convoys()));
  mc.more_files.emplace_back(lmc_file_name(LMSH_SHIP, 0), ship_area_module_file(lmsh_ship_areas()));
  const auto fs = lmsh_formations();
  // k is the module number in the file name. Empty modules get no file, so with formations in
  // modules 0 and 2 just those two are added.
  for (int k = 0; k < 9; ++k)
    if (!fs[static_cast<size_t>(k)].empty())
      mc.more_files.emplace_back(lmc_file_name(LMSH_FORM, k), formation_module_file(fs[static_cast<size_t>(k)]));
  mc.more_facts.emplace_back([] { plant_lm_ship_file_names(); });
}

}  // namespace kit
