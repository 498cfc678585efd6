// The weather records.
#include "sim/weather.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "dos/volume.h"

namespace {

// Copies the string at src to at and moves at along, leaving it on the closing zero so that the
// next call writes over that zero and joins on. end is the first byte past the buffer: with four
// bytes left, three characters and the zero fit and the rest is cut off.
void append(uint16_t& at, uint16_t end, uint16_t src) {
  for (uint16_t i = 0;; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(src + i));
    if (c == 0 || static_cast<uint16_t>(at + 1) >= end) break;
    ds_wr8(at++, c);
  }
  ds_wr8(at, 0);
}

// The record's file: its name with the records' extension, under the
// records' kind folder unless the data is flat.
uint16_t weather_path(uint8_t index) {
  const uint16_t file = make_filename(ds_rd16(static_cast<uint16_t>(KV_WEATHER_NAMES + 2 * index)), KV_WEATHER_EXT);
  if (ds_rd16(KV_DATA_FLAT) != 0) return file;
  uint16_t at = KV_RES_PATH_BUF;
  append(at, KV_RES_PATH_END, KV_KIND_WEATHER);
  append(at, KV_RES_PATH_END, KV_KIND_SEPARATOR);
  append(at, KV_RES_PATH_END, file);
  return KV_RES_PATH_BUF;
}

void load_one(uint8_t index, uint32_t lin) {
  const uint16_t path = weather_path(index);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) host_fatal("scenario_scan: weather record %s is missing (the module name is not ported)", dos_path_copy(path).c_str());
  // The linear address is split so that the offset stays below 16: 3AADEh becomes 3AADh:000Eh, and
  // the 74 bytes cannot run past the segment's end.
  const uint16_t got = my_hread(make_far(static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 15)), 1, WEATHER_REC_SIZE, h);
  my_fclose(h);
  if (got < WEATHER_REC_SIZE)
    host_fatal("scenario_scan: weather record %s is shorter than %u bytes", dos_path_copy(path).c_str(), WEATHER_REC_SIZE);
}

}  // namespace

// Index 0 puts record 0 in both places.
void weather_records_load(uint8_t index) {
  load_one(0, WEATHER_DEFAULT_LIN);
  load_one(index, WEATHER_MISSION_LIN);
}

void wind_apply() {
  const auto which = static_cast<int8_t>(ds_rd8(KV_REALISM_WEATHER));
  ds_wr16(KV_WEATHER_WHICH, static_cast<uint16_t>(int16_t{which}));
  const uint32_t from = which == 0 ? WEATHER_DEFAULT_LIN : WEATHER_MISSION_LIN;
  // A copy, not a pointer: a later weather_records_load shows up here only after another
  // wind_apply.
  for (uint16_t i = 0; i < WEATHER_REC_SIZE; ++i)
    ds_wr8(static_cast<uint16_t>(KV_WEATHER_ACTIVE + i), lin_rd8(from + i));
}
