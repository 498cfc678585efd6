// The sim preferences file's read at the flight program's start-up (apart
// from the run time, so that it can be exercised on its own).
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/volume.h"
#include "flight/sim_runtime.h"

namespace {

void copy_bytes(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(dst + i), ds_rd8(static_cast<uint16_t>(src + i)));
}

}  // namespace

int16_t simprefs_read() {
  StackMark mark;
  const uint16_t buf = stk_alloc(SIMPREFS_FILE_BYTES);
  uint16_t got = 0;
  // The file is written back when the flight ends: a read that failed is
  // no short file whose defaults could be saved over it.
  const dos_read_watch watch;
  const uint16_t h = my_fopen(KV_SIMPREFS_NAME, KV_SIMPREFS_READ_MODE);
  if (h != 0) {
    got = my_fread(buf, 1, SIMPREFS_FILE_BYTES, h);
    my_fclose(h);
  }
  if (watch.failed()) file_read_stop("simprefs_read", KV_SIMPREFS_NAME);
  if (got == SIMPREFS_FILE_BYTES) {
    copy_bytes(KV_SIM_PREFS, buf, SIMPREFS_BYTES);
    copy_bytes(KV_VIEW_PRESETS, static_cast<uint16_t>(buf + SIMPREFS_BYTES), VIEW_PRESETS_BYTES);
    return 1;
  }
  // A short file is taken as none: its bytes are not trusted.
  if (h != 0) host_tracef("[prefs] sim preferences of %u bytes ignored, defaults taken\n", got);
  copy_bytes(KV_SIM_PREFS, KV_SIMPREFS_DEFAULTS, SIMPREFS_BYTES);
  return 0;
}
