// The mission shell's data files (module 4DE1): each data module's end date.
#include "campaign/data_files.h"

#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

inline constexpr uint16_t ENDDATE_MISSING_LINE = 115;

}  // namespace

uint16_t enddate_get(int16_t module, int16_t force) {
  const uint16_t cached = ds_rd16(LM_MODULE_END_DAY);
  if (cached != 0 && force == 0) return cached;
  const uint16_t name = make_name(LM_ENDDATE_BASE, module, LM_ENDDATE_EXT);
  const uint16_t h = my_fopen(name, LM_ENDDATE_MODE);
  if (h == 0) assert_fail(LM_MOD_DATAFILE, ENDDATE_MISSING_LINE, name);
  uint16_t got = 0, day = 0;
  {
    StackMark mark;
    const uint16_t word = stk_alloc(2);
    got = my_fread(word, 2, 1, h);
    day = ds_rd16(word);
  }
  my_fclose(h);
  // A file too short for its word stops as a missing one does, rather than
  // leaving a part-read day in the cache.
  if (got != 1) assert_fail(LM_MOD_DATAFILE, ENDDATE_MISSING_LINE, name);
  ds_wr16(LM_MODULE_END_DAY, day);
  return day;
}
