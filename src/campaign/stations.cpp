// The station table (land bases and carriers, each in a map area) and the
// station names.
#include "campaign/stations.h"

#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/text_table.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/shell_services.h"

namespace {

// The station routines' assertions: their module text is not ported.
constexpr uint16_t STAT_LINE_NOT_LOADED = 62;
constexpr uint16_t LINE_COUNT_AREA = 104;
constexpr uint16_t STAT_LINE_NAMES_TWICE = 260;
constexpr uint16_t LINE_NAMES_NOT_LOADED = 273;

uint16_t stat_handle() { return ds_rd16(LM_STATION_HANDLE); }

// The accessors that read a station's record without asking whether it is
// there: a missing record (a gap in the id space, an id out of range)
// stops here instead of reading through a null pointer.
far_ptr rec_checked(const char* routine, int16_t station) {
  const far_ptr r = table_rec(stat_handle(), station);
  if (r == 0) host_fatal("%s: station %d has no record", routine, station);
  return r;
}

}  // namespace

void station_open() {
  if (ds_rd8(LM_STATION_OPEN) != 0) return;
  const uint16_t h = table_load(LM_STATION_BASE, LM_STATION_EXT, STATION_REC_BYTES, STATION_ID_BLOCK,
                                TL_FAR | TL_ALL, TC_RAW, 0, 0, 0);
  if (h == 0) lm_stop_unported("station_open", STAT_LINE_NOT_LOADED);
  ds_wr16(LM_STATION_HANDLE, h);
  ds_wr16(LM_STATION_COUNT, static_cast<uint16_t>(table_count(h)));
  ds_wr8(LM_STATION_OPEN, 1);
}

namespace {

// station_close is the mains' entry of the service table: handed down here.
void station_close_table() {
  if (ds_rd8(LM_STATION_OPEN) != 0) table_free(stat_handle());
  ds_wr8(LM_STATION_OPEN, 0);
}

[[maybe_unused]] const bool station_services = [] {
  shell_services t = shell_services_set({});
  t.station_close = station_close_table;
  shell_services_set(t);
  return true;
}();

}  // namespace

int16_t lm_station_count() { return static_cast<int16_t>(ds_rd16(LM_STATION_COUNT)); }

int16_t station_count_area(uint8_t area) {
  const int16_t count = lm_station_count();
  int16_t n = 0;
  for (int16_t i = 0; i < count; ++i) {
    const far_ptr r = table_rec(stat_handle(), i);
    if (r == 0) lm_stop_unported("station_count_area", LINE_COUNT_AREA);
    if (far_rd16(far_add(r, ST_AREA)) == area) ++n;
  }
  return n;
}

int16_t station_get(int16_t station, uint16_t id_out, uint16_t area_out) {
  const far_ptr r = rec_checked("station_get", station);
  ds_wr16(area_out, far_rd16(far_add(r, ST_AREA)));
  const uint16_t id = far_rd16(far_add(r, ST_PLACE));
  ds_wr16(id_out, id);
  return static_cast<int16_t>(id);
}

uint8_t station_area(int16_t station) { return far_rd8(far_add(rec_checked("station_area", station), ST_AREA)); }

int16_t station_in_area(int16_t station, uint8_t area) {
  return far_rd16(far_add(rec_checked("station_in_area", station), ST_AREA)) == area ? 1 : 0;
}

uint8_t station_is_carrier(int16_t station) {
  return far_rd8(far_add(rec_checked("station_is_carrier", station), ST_CARRIER));
}

// The ids of a merged table have gaps between the modules' id blocks; a
// gap holds no station and matches nothing.
int16_t station_find(int16_t id, uint8_t area, uint8_t carrier) {
  const int16_t count = lm_station_count();
  for (int16_t i = 0; i < count; ++i) {
    const far_ptr r = table_rec(stat_handle(), i);
    if (r == 0) continue;
    if (static_cast<int16_t>(far_rd16(far_add(r, ST_PLACE))) != id) continue;
    if (far_rd16(far_add(r, ST_AREA)) != area) continue;
    const bool is_carrier = far_rd16(far_add(r, ST_CARRIER)) != 0;
    if (is_carrier == (carrier != 0)) return i;
  }
  return -1;
}

void stattxt_open() {
  if (ds_rd32(LM_STATION_NAMES) != 0) lm_stop_unported("stattxt_open", STAT_LINE_NAMES_TWICE);
  ds_wr32(LM_STATION_NAMES, text_load(LM_STATTXT_BASE, LM_STATTXT_EXT, STATTXT_ID_BLOCK));
}

void stattxt_close() {
  const far_ptr block = ds_rd32(LM_STATION_NAMES);
  if (block != 0) text_free(block);
  ds_wr32(LM_STATION_NAMES, 0);
}

far_ptr station_name(int16_t station) {
  const far_ptr block = ds_rd32(LM_STATION_NAMES);
  if (block == 0) lm_stop_unported("station_name", LINE_NAMES_NOT_LOADED);
  return text_get(block, station);
}
