// Reading the hand-off and result records back after a flight, and
// file_read_n.
#include "campaign/handoff_files.h"

#include "campaign/data_files.h"
#include "campaign/pilot_rec.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

// The file's first `bytes` bytes into dst; fewer stop at line, dst as it
// was.
uint16_t read_whole(uint16_t name, uint16_t dst, uint16_t bytes, uint16_t line) {
  StackMark mark;
  const uint16_t tmp = stk_alloc(bytes);
  const uint16_t got = file_read(name, tmp, bytes);
  if (got != bytes) {
    if (got != 0)
      host_tracef("[shell data] %s: %u bytes, %u wanted\n", dos_path_copy(name).c_str(), got, bytes);
    assert_fail(LM_MOD_DATAFILE, line, name);
  }
  for (uint16_t i = 0; i < bytes; ++i)
    ds_wr8(static_cast<uint16_t>(dst + i), ds_rd8(static_cast<uint16_t>(tmp + i)));
  return got;
}

}  // namespace

uint16_t file_read_n(uint16_t dst, uint16_t size, uint16_t n, uint16_t name) {
  const uint16_t h = my_fopen(name, LM_FILE_READ_N_MODE);
  if (h == 0) return 0;
  const uint16_t got = my_fread(dst, size, n, h);
  my_fclose(h);
  return got;
}

uint16_t sim_in_read() {
  // A short record would leave stale fields behind the bytes it holds: it
  // stops like a missing one.
  return read_whole(LM_SIM_IN_READ_NAME, layout_var(G_sim_in), SIM_IN_REC_BYTES, SIM_IN_LINE_MISSING);
}

uint16_t sim_out_read() {
  return read_whole(LM_SIM_OUT_NAME, layout_var(G_sim_out), LM_SIM_OUT_BYTES, SIM_OUT_LINE_LENGTH);
}
