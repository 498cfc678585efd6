// The flight deck's table file and its name parts.
#include "kit/kit_fltdeck.h"

#include "kit/kit_lm_campaign.h"

namespace kit {

namespace {

void fdk_le16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::string fltdeck_table_file(uint16_t count, const std::vector<FdRow>& rows) {
  std::string out;
  fdk_le16(out, count);
  for (const FdRow& r : rows) {
    fdk_le16(out, r.x);
    fdk_le16(out, r.y);
    fdk_le16(out, r.screen);
  }
  return out;
}

std::string fltdeck_table_file(const std::vector<FdRow>& rows) {
  return fltdeck_table_file(static_cast<uint16_t>(rows.size()), rows);
}

void plant_fltdeck_names(LmGame& g) {
  g.put(0x0615, std::string(LMFD_BASE) + '\0');
  g.put(0x061D, std::string(LMC_EXT) + '\0');
  g.put(0x0621, std::string("rb") + '\0');
}

std::string fltdeck_path(int module) { return lmc_loose_path(lmc_file_name(LMFD_BASE, module)); }

}  // namespace kit
