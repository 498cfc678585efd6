// Kit for the shell's world-position database: image facts, the chunk-file
// writer, the fatal error's capture and the mini campaign's positions.
#include "kit/kit_lm_worldpos.h"

#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_enh.h"
#include "kit/kit_mz.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

void lmw_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

}  // namespace

void plant_lm_worldpos_facts(int16_t anchor_id) {
  lmw_put_str(LM_WD_TAG_HEADER, LMW_TAG_HEADER);
  lmw_put_str(LM_WD_TAG_OBJECTS, LMW_TAG_OBJECTS);
  lmw_put_str(LM_WD_TAG_NAMES, LMW_TAG_NAMES);
  lmw_put_str(LM_WD_NO_HEADER_TEXT, LMW_NO_HEADER);
  const uint32_t anchor = far_lin(LM_WD_NAME_ANCHOR);
  for (uint32_t i = 0; i < WDN_BYTES; ++i) lin_wr8(anchor + i, 0);
  lin_wr16(anchor + WDN_ID, static_cast<uint16_t>(anchor_id));
}

void write_lm_file(const LmGame& g, const std::string& name, const Bytes& bytes) {
  g.dir().write(lmc_loose_path(name), as_string(bytes));
}

// The console text is taken inside lm_stop's own capture, which drops
// what is not an assertion report.
std::string lm_fatal_error_text(const std::function<void()>& f) {
  std::string text;
  const LmStop s = lm_stop([&] {
    StderrCapture err;
    try {
      f();
    } catch (...) {
      text = err.text();
      throw;
    }
  });
  return s.stopped() ? std::string() : text;
}

// ---- The mini campaign ----------------------------------------------------------

std::string lmw_file_name(const std::string& base, int area) { return base + std::to_string(area) + "." + LMC_EXT; }
std::string lmw_dos_name(const std::string& name) { return std::string(LMC_EXT) + "\\" + name; }

void add_world_positions(MiniCampaign& mc) {
  mc.more_files.emplace_back(lmw_file_name(LMW_LAND, LMC_AREA), as_string(worldpos_file(lmw_land())));
  mc.more_files.emplace_back(lmw_file_name(LMW_CARRIER, LMC_AREA), as_string(worldpos_file(lmw_carriers())));
  mc.more_facts.emplace_back([] { plant_lm_worldpos_facts(); });
}

}  // namespace kit
