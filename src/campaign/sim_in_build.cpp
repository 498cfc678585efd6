// sim_in_build_write: the 13-byte hand-off record that tells the flight
// program which pilot flies which kind of mission, built from the mission
// header and the first flights of sides 0 and 1.
#include "campaign/handoff_files.h"
#include "campaign/mission_model.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/script_writer.h"
#include "campaign/shell_data.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"

namespace {

// Launch kinds by header mode 0-4; other modes are copied.
constexpr uint8_t SIB_LAUNCH_BY_MODE[] = {0, 1, 0, 2, 3};
constexpr uint8_t SIB_NO_PILOT = 255;

}  // namespace

void lm_sim_in_build_write() {
  const uint16_t rec = layout_var(G_sim_in);
  auto put8 = [&](uint16_t field, uint8_t v) { ds_wr8(static_cast<uint16_t>(rec + field), v); };
  const uint8_t mode = ds_rd8(mm_header(MH_MODE));
  put8(SIN_CAREER_SLOT, mode == MODE_CAREER ? ds_rd8(LM_PILOT_ROSTER_SLOT) : SIB_NO_PILOT);
  put8(SIN_LAUNCH, mode < sizeof SIB_LAUNCH_BY_MODE ? SIB_LAUNCH_BY_MODE[mode] : mode);
  put8(SIN_TYPE, ds_rd8(mm_header(MH_TYPE)));
  ds_wr16(static_cast<uint16_t>(rec + SIN_HEADER_8), ds_rd16(mm_header(MH_WORD_8)));
  put8(SIN_AREA, ds_rd8(mm_header(MH_AREA)));
  if (mode == MODE_CAREER || mode == MODE_READY)
    put8(SIN_FLAGS, static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(rec + SIN_FLAGS)) |
                                         ds_rd8(static_cast<uint16_t>(LM_MODULE_FLAG_BYTES + module_active()))));
  else
    put8(SIN_FLAGS, ds_rd8(mm_header(MH_MODULES)));
  put8(SIN_SERVICE, ds_rd8(static_cast<uint16_t>(mm_flight(0, 0) + FS_SERVICE)));
  put8(SIN_ENEMY, ds_rd8(static_cast<uint16_t>(mm_flight(1, 0) + FS_SERVICE)));
  ds_wr16(static_cast<uint16_t>(rec + SIN_AIRCRAFT), ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_TYPE)));
  // A record that cannot be saved whole stops here, naming the file, and
  // the previous record stays: not later at the flight program's start,
  // on a cut record.
  file_write(LM_SIM_IN_WRITE_NAME, rec, SIM_IN_REC_BYTES);
}

namespace {

[[maybe_unused]] const bool sim_in_build_services = [] {
  shell_services t = shell_services_set({});
  t.sim_in_build_write = lm_sim_in_build_write;
  shell_services_set(t);
  return true;
}();

}  // namespace
