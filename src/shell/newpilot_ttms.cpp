// The ceremony table's load at start-up (module newpilot): every data
// module's ceremony file, read record by record into the table. Kept apart
// from the screens so that the file reader stands alone.
#include "campaign/handoff_files.h"
#include "campaign/record_table.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "shell/newpilot.h"

void aw_load_ttms() {
  const StackMark mark;
  const uint16_t rec = stk_alloc(AW_FILE_REC_BYTES);
  module_iter_reset();
  for (uint8_t m = 0; m <= module_highest(); m = module_iter_next()) {
    const uint16_t h = my_fopen(make_name(LM_AW_FILE_BASE, m, LM_AW_FILE_EXT), LM_FILE_READ_N_MODE);
    if (h == 0) continue;
    while (my_fread(rec, AW_FILE_REC_BYTES, 1, h) == 1) {
      // A side the table has no row for would land past its end: skipped.
      const uint8_t side = ds_rd8(rec);
      if (side >= AW_SIDES) continue;
      for (uint16_t i = 0; i < AW_SIDE_BYTES; ++i)
        ds_wr8(static_cast<uint16_t>(LM_AW_TABLE + AW_SIDE_BYTES * side + i), ds_rd8(static_cast<uint16_t>(rec + 1 + i)));
    }
    my_fclose(h);
  }
}
