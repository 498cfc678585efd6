// Kit for the shell's aces: the file names and the mini campaign's hook.
#include "kit/kit_lm_aces.h"

#include "campaign/aces.h"
#include "core/mem.h"

namespace kit {

namespace {
// Writes the closing NUL as well, so the field at off needs one byte more than the text.
void lmace_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}
}  // namespace

void plant_lm_ace_file_names() {
  lmace_put_str(LM_ACEFILE_BASE, LMA_ACEFILE);
  lmace_put_str(LM_ACEFILE_EXT, LMC_EXT);
  lmace_put_str(LM_ACE_BASE, LMA_ACE);
  lmace_put_str(LM_ACE_EXT, LMC_EXT);
  lmace_put_str(LM_ACETXT_BASE, LMA_ACETXT);
  lmace_put_str(LM_ACETXT_EXT, LMC_EXT);
}

// Appends to the campaign's lists and plants nothing yet: the file names go in when the added fact
// is called.
void add_aces(MiniCampaign& mc) {
  const auto as = lma_aces();
  for (int k = 0; k < 9; ++k) {
    // A module without aces gets neither file. With lma_aces only modules 0 and 2 are filled,
    // which makes four module files, and the ace file is the fifth.
    if (as[static_cast<size_t>(k)].empty()) continue;
    mc.more_files.emplace_back(lmc_file_name(LMA_ACE, k), ace_module_file(as[static_cast<size_t>(k)]));
    mc.more_files.emplace_back(lmc_file_name(LMA_ACETXT, k), acetxt_module_file(as[static_cast<size_t>(k)]));
  }
  mc.more_files.emplace_back(lma_ace_file_name(), ace_file(LMA_SPARE_COUNT, lma_posting_table()));
  mc.more_facts.emplace_back([] { plant_lm_ace_file_names(); });
}

}  // namespace kit
