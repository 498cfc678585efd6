// Mission set-up: clearing the generated-mission model and fixing a new
// mission's seed, scenario, date, weather, area and time of day, and the
// enemy's service. The reports of this module name the routine and the
// line: the module's text is not ported.
#include <array>
#include <cstdint>

#include "campaign/calendar.h"
#include "campaign/generator_tables.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "dos/volume.h"

namespace {

// Lines of the reports.
constexpr uint16_t QUICK_COUNT_READ_LINE = 400;
constexpr uint16_t QUICK_SEEK_LINE = 403;
constexpr uint16_t QUICK_NO_FILE_LINE = 415;
constexpr uint16_t QUICK_BLOCK_SIZE_LINE = 451;
constexpr uint16_t QUICK_NO_RECORD_LINE = 459;

// A quick-mission record: {i16 mission type, i16 squadron, u16 game day};
// the reader takes at most 36 of them.
constexpr uint16_t QM_TYPE = 0, QM_SQUADRON = 2, QM_DAY = 4, QM_REC_BYTES = 6;
static_assert(QM_DAY + 2 == QM_REC_BYTES, "quick-mission record");
constexpr int16_t QM_MAX_RECORDS = 36;
constexpr uint16_t QM_SEEK_CUR = 1;
constexpr int QM_DRAW_PLACES = 4;   // the record position is drawn below 4
constexpr int TIME_OF_DAY_COUNT = 9;
constexpr int16_t QUICK_TIME_SUBSTITUTE = 1;  // times 5-7 are not flown in quick missions
constexpr int WEATHER_COUNT = 4;

void set_squadron(int side, int16_t squadron) {
  ds_wr16(static_cast<uint16_t>(mm_flight(side, 0) + FS_SQUADRON), static_cast<uint16_t>(squadron));
}

uint8_t header_type() { return ds_rd8(mm_header(MH_TYPE)); }

uint8_t draw_time_of_day() {
  return static_cast<uint8_t>(
      rng_pick_weighted(static_cast<uint16_t>(LM_TIME_WEIGHTS + header_type() * 2 * TIME_OF_DAY_COUNT),
                        TIME_OF_DAY_COUNT));
}

int16_t read_i16(uint16_t h) {
  StackMark mark;
  const uint16_t w = stk_alloc(2);
  if (my_fread(w, 2, 1, h) != 1) lm_stop_unported("mission_setup", QUICK_COUNT_READ_LINE);
  return static_cast<int16_t>(ds_rd16(w));
}

// Steps 2.2-2.5 of a quick mission: a data module with records for the
// service, and the drawn record of the mission type in its block.
void quick_scenario(int8_t service) {
  StackMark mark;
  const uint16_t set = stk_alloc(MODULE_FILE_SET_BYTES);
  open_module_files(set, LM_QUICK_BASE, LM_QUICK_EXT);
  std::array<int16_t, RT_MODULES> counts{};
  int n = 0;
  for (int m = 0; m < RT_MODULES; ++m) {
    const uint16_t h = ds_rd16(static_cast<uint16_t>(set + 2 * m));
    if (h == 0) continue;
    for (int s = 0; s < service; ++s) {
      const int32_t skip = int32_t{read_i16(h)} * QM_REC_BYTES;
      if (my_fseek(h, skip, QM_SEEK_CUR) != 0) lm_stop_unported("mission_setup", QUICK_SEEK_LINE);
    }
    counts[static_cast<size_t>(m)] = read_i16(h);
    if (counts[static_cast<size_t>(m)] != 0) ++n;
  }
  if (n == 0) lm_stop_unported("mission_setup", QUICK_NO_FILE_LINE);
  int k = rng_below(static_cast<int16_t>(n));
  int chosen = -1;
  for (int m = 0; m < RT_MODULES; ++m) {
    const uint16_t at = static_cast<uint16_t>(set + 2 * m);
    const uint16_t h = ds_rd16(at);
    if (h == 0) continue;
    if (counts[static_cast<size_t>(m)] != 0 && chosen < 0 && k-- == 0) {
      chosen = m;
      continue;
    }
    file_close_nz(h);
    ds_wr16(at, 0);
  }
  module_set_active(static_cast<uint8_t>(chosen));
  const uint16_t h = ds_rd16(static_cast<uint16_t>(set + 2 * chosen));
  const int16_t count = counts[static_cast<size_t>(chosen)];
  if (count > QM_MAX_RECORDS) lm_stop_unported("mission_setup", QUICK_BLOCK_SIZE_LINE);

  const int16_t m = rng_below(QM_DRAW_PLACES);
  const uint16_t recs = stk_alloc(uint32_t{QM_REC_BYTES} * QM_MAX_RECORDS);
  // Only the records the file holds are looked at: a block cut short ends
  // the search as a block with too few records does.
  const uint16_t got = count > 0 ? my_fread(recs, QM_REC_BYTES, static_cast<uint16_t>(count), h) : 0;
  int16_t seen = 0;
  uint16_t rec = 0;
  for (uint16_t i = 0; i < got && rec == 0; ++i) {
    const uint16_t r = static_cast<uint16_t>(recs + QM_REC_BYTES * i);
    if (ds_rd16(static_cast<uint16_t>(r + QM_TYPE)) == header_type() && seen++ == m) rec = r;
  }
  if (rec == 0) lm_stop_unported("mission_setup", QUICK_NO_RECORD_LINE);
  set_squadron(0, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + QM_SQUADRON))));
  ds_wr16(mm_header(MH_DAY), ds_rd16(static_cast<uint16_t>(rec + QM_DAY)));
  my_fclose(h);
  set_squadron(1, -1);
  set_squadron(2, -1);
}

}  // namespace

void mission_reset() {
  for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_GEN_STATE + i), 0);
  ds_wr8(LM_USED_TYPE_COUNT, 0);
  ds_wr8(LM_USED_TYPES, 0);
  ds_wr8(static_cast<uint16_t>(LM_USED_TYPES + 1), 0);
  // 132 bytes from the 120-byte defaults: the kamikaze row (10) takes the
  // first words of the skill weights that follow them.
  for (uint16_t i = 0; i < LM_TYPE_QUOTA_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(LM_TYPE_QUOTA + i), ds_rd8(static_cast<uint16_t>(LM_QUOTA_DEFAULTS + i)));
  ds_wr8(mm_header(MH_MODULES), 0);
  ds_wr8(mm_header(MH_AREA), 255);
}

uint8_t mission_setup(int8_t service) {
  const uint8_t mode = ds_rd8(mm_header(MH_MODE));
  int16_t squadron = 0;
  if (mode == MODE_CAREER) {
    ds_wr16(mm_header(MH_SEED), rng_count());
    ds_wr16(mm_header(MH_DAY), ds_rd16(LM_PILOT_CUR_DAY));
    set_squadron(0, static_cast<int16_t>(ds_rd16(LM_PILOT_SQUADRON)));
    set_squadron(1, -1);
    set_squadron(2, -1);
    ds_wr8(mm_header(MH_TIME), draw_time_of_day());
    squadron = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_SQUADRON)));
  } else if (mode == MODE_QUICK) {
    const auto seed = static_cast<int16_t>(ds_rd16(LM_SEED_WORD));
    ds_wr16(mm_header(MH_SEED), seed > 0 ? static_cast<uint16_t>(seed) : rng_count());
    quick_scenario(service);
    const uint8_t t = draw_time_of_day();
    ds_wr8(mm_header(MH_TIME), t < 5 || t == 8 ? t : static_cast<uint8_t>(QUICK_TIME_SUBSTITUTE));
    squadron = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_SQUADRON)));
  }

  lm_rng_seed(ds_rd16(mm_header(MH_SEED)));
  const uint16_t day = ds_rd16(mm_header(MH_DAY));
  uint8_t month = 0;
  {
    StackMark mark;
    const uint16_t split = stk_alloc(DAY_SPLIT_BYTES);
    lm_date_split(day, make_far(cur_dgroup, split));
    month = ds_rd8(static_cast<uint16_t>(split + DS_MONTH));
  }
  ds_wr8(mm_header(MH_WEATHER),
         static_cast<uint8_t>(rng_pick_weighted(static_cast<uint16_t>(LM_WEATHER_WEIGHTS + month * 2 * WEATHER_COUNT),
                                                WEATHER_COUNT)));
  const uint8_t area = station_area(static_cast<int16_t>(squad_station(squadron, day)));
  ds_wr8(mm_header(MH_AREA), area);
  return area;
}

int8_t enemy_service(int8_t service) {
  const int16_t rec = missinf_find(ds_rd8(mm_header(MH_AREA)));
  return static_cast<int8_t>(mi_enemy_service(rec, service_side(service), ds_rd16(mm_header(MH_DAY))));
}
