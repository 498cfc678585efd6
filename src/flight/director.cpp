// Director mode switch.
#include "flight/director.h"

#include <initializer_list>

#include "core/mem.h"

int16_t director_mode(int16_t on) {
  if (on == 0 || on == 1) {
    const auto v = static_cast<uint8_t>(on);
    // KV_DIRECTOR is written last and is the byte read back below, so 1 returns 1, while 2 returns
    // whatever was stored before.
    for (uint16_t at : {KV_DIRECTOR_RERECORD, KV_DIRECTOR_92E, KV_DIRECTOR_92D, KV_DIRECTOR}) ds_wr8(at, v);
  }
  return ds_rd8(KV_DIRECTOR);
}

void vcr_set_director(uint8_t flag) {
  for (uint16_t at : {KV_DIRECTOR_RERECORD, KV_DIRECTOR_92E, KV_DIRECTOR_92D, KV_DIRECTOR}) ds_wr8(at, flag);
}
