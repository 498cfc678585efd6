// The flight program's small shell and recorder services.
#include "dos/kv_shell_services.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/volume.h"

// These services keep no state of their own: every call reads or writes fixed places of the data
// segment. A timeout record is filled by timeout_start, polled by timeout_expired and forced by
// timeout_expire, with the shared tick counter as the clock.
uint16_t calib_ptr(uint16_t n) { return static_cast<uint16_t>(KV_CALIB_BLOCKS + CALIB_BLOCK_BYTES * n); }

void timeout_start(uint16_t rec, uint16_t duration) {
  ds_wr32(static_cast<uint16_t>(rec + TIMEOUT_START), ds_rd32(KV_SIM_TICKS));
  ds_wr16(static_cast<uint16_t>(rec + TIMEOUT_DURATION), duration);
}

int16_t timeout_expired(uint16_t rec) {
  if (ds_rd8(layout_var(G_timer_installed)) == 0) return 1;
  const uint32_t passed = ds_rd32(KV_SIM_TICKS) - ds_rd32(static_cast<uint16_t>(rec + TIMEOUT_START));
  // Strictly more: 10 ticks from tick 100 give 0 at 110 and 1 at 111.
  return ds_rd16(static_cast<uint16_t>(rec + TIMEOUT_DURATION)) < passed ? 1 : 0;
}

void timeout_expire(uint16_t rec) {
  ds_wr16(static_cast<uint16_t>(rec + TIMEOUT_DURATION), 0);
  // One tick back, since a start equal to now would give 0 < 0 and fail the test.
  ds_wr32(static_cast<uint16_t>(rec + TIMEOUT_START), ds_rd32(KV_SIM_TICKS) - 1);
}

void joy_flight_set(int16_t value) { ds_wr16(KV_JOY_FLIGHT, static_cast<uint16_t>(value)); }

void mouse_flag_set(int16_t value) { ds_wr16(KV_MOUSE_ON, static_cast<uint16_t>(value)); }

int16_t kv_file_exists(uint16_t name) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) return 0;
  my_fclose(h);
  return 1;
}
