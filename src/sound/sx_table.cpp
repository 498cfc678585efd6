// The effect table of the sound-effects manager: the file read into the
// flight program's near heap, and the per-driver set-ups of spacing,
// pitch-bend mode and the rows' costs.
#include "core/host/host.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "sound/sx_manager.h"

namespace {

// Rows of the table in memory. The program's own set-up rewrote rows 0..37
// whatever the file held; rows beyond a short table are never touched and
// their types are refused.
int g_rows = 0;

void row_wr8(int type, uint16_t field, uint8_t v) {
  ds_wr8(static_cast<uint16_t>(ds_rd16(KV_SX_ROWS) + SXROW_SIZE * type + field), v);
}

// Costs 1 and 2 and the hold time of every row the table has.
void set_costs(uint8_t c1, uint8_t c2, uint8_t hold) {
  for (int t = 0; t < SX_TYPES && t < g_rows; ++t) {
    row_wr8(t, SXROW_COST1, c1);
    row_wr8(t, SXROW_COST2, c2);
    row_wr8(t, SXROW_HOLD, hold);
  }
}

void set_spacing(uint16_t after_stop, uint16_t after_end) {
  ds_wr16(KV_SX_GAP_STOP, after_stop);
  ds_wr16(KV_SX_GAP_END, after_end);
}

}  // namespace

void sx_table_read(uint16_t table_file) {
  g_rows = 0;
  const uint16_t h = my_fopen(table_file, KV_SX_TABLE_MODE);
  if (h == 0) assert_fail(KV_SX_MODULE, SX_LINE_OPEN, 0);
  const auto n = static_cast<uint16_t>(my_filelength(h) / SX_TABLE_BYTES_PER_TYPE);
  const uint16_t ranges = mem_new(static_cast<uint16_t>(2 * n), 0, KV_SX_MODULE, SX_LINE_RANGES);
  if (ranges == 0) assert_fail(KV_SX_MODULE, SX_LINE_RANGES, 0);
  ds_wr16(KV_SX_RANGES, ranges);
  my_fread(ranges, 2, n, h);
  const uint16_t rows = mem_new(static_cast<uint16_t>(SXROW_SIZE * n), 0, KV_SX_MODULE, SX_LINE_ROWS);
  if (rows == 0) assert_fail(KV_SX_MODULE, SX_LINE_ROWS, 0);
  ds_wr16(KV_SX_ROWS, rows);
  my_fread(rows, SXROW_SIZE, n, h);
  my_fclose(h);
  g_rows = n;
}

int sx_table_rows() { return g_rows; }

// Which eighteen priority bytes the standard driver's set-up raises to 40
// is not known, so it stops before changing anything.
void sx_setup_std() { host_fatal("sx_setup_std: the priority bytes it sets are not ported"); }

void sx_setup_m32() {
  set_spacing(10, 10);
  ds_wr16(KV_SX_BEND_MODE, 1);
}

void sx_setup_adl() {
  set_spacing(8, 8);
  set_costs(1, 2, 4);
}

void sx_setup_tan() {
  set_spacing(8, 8);
  ds_wr16(KV_SX_BEND_MODE, 0);
}
