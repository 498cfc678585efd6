// The flight deck's table file and its name parts.
#include "kit/kit_fltdeck.h"

#include "core/codeptr.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/fltdeck.h"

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

void plant_flight_deck(ShellRig& rig, int module, int service, int screen) {
  plant_fltdeck_names(rig.lm());
  std::vector<FdRow> rows(static_cast<size_t>(service + 1), FdRow{0, 0, 0});
  rows.back() = {30, 20, static_cast<uint16_t>(screen)};
  rig.dir().write(fltdeck_path(module), fltdeck_table_file(rows));
  rig.dir().write("SCD/S" + std::to_string(screen) + ".SCD", lm_scd_file({"DECK", "COPY"}));
  std::vector<HotspotSpec> e(FD_ENTRIES);
  e[0] = hs_spec(0, 0, 200, 150, codeptr_far(FA_FD_DRAW_WINDOW), EV_REDRAW, 0);
  for (int b = 1; b < FD_ENTRIES; ++b)
    e[static_cast<size_t>(b)] =
        hs_spec(20, static_cast<int16_t>(20 + 16 * (b - 1)), 100, 12, codeptr_far(FA_FD_BTN_CB), 0x7F, HSF_FOCUS);
  rig.hotspot_table_at(LM_FD_TABLE, e);
  fd_init();
}

}  // namespace kit
