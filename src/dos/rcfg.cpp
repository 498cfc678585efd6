// The configuration readers: the intro's dead stubs and the mission shell's
// resource-configuration lines.
#include "dos/rcfg.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"

// Keeps a text file's lines as near-heap strings, their pointers and count in the data segment.
// rcfg_load fills the table, rcfg_find searches it and rcfg_free empties it, which must come
// before another load because rcfg_load overwrites the pointers. The three stubs only end in
// host_fatal.
void cfg_lookup() { host_fatal("%s", CFG_MSG_LOOKUP); }
void config_read() { host_fatal("%s", CFG_MSG_READ); }
void config_write() { host_fatal("%s", CFG_MSG_WRITE); }

namespace {

uint16_t line_at(uint16_t i) { return static_cast<uint16_t>(LM_RCFG_LINES + 2 * i); }

}  // namespace

int16_t rcfg_load(uint16_t name, uint16_t mode) {
  ds_wr16(LM_RCFG_COUNT, 0);
  const uint16_t fp = rtl_fopen(name, mode);
  if (!fp) return 0;
  const uint16_t saved = dg_sp;
  const uint16_t buf = stk_alloc(RCFG_MAX_CHARS + 2);
  uint16_t n = 0;
  // A longer line spreads over several entries: 60 characters give one of 50 and one of 10.
  while (n < RCFG_MAX_LINES && rtl_fgets(buf, RCFG_MAX_CHARS + 1, fp) != 0) {
    const uint16_t nl = rtl_strchr(buf, '\n');
    if (nl) ds_wr8(nl, 0);
    const uint16_t copy = rtl_malloc(static_cast<uint16_t>(rtl_strlen(buf) + 1));
    if (!copy) break;
    rtl_strcpy(copy, buf);
    ds_wr16(line_at(n), copy);
    ++n;
  }
  dg_sp = saved;
  rtl_fclose(fp);
  ds_wr16(LM_RCFG_COUNT, n);
  return static_cast<int16_t>(n);
}

uint16_t rcfg_find(uint16_t text) {
  const uint16_t n = ds_rd16(LM_RCFG_COUNT);
  // The last line is not searched, as nothing follows it; i + 1 < n also holds for a count of 0,
  // where n - 1 would not.
  for (uint16_t i = 0; i + 1 < n; ++i)
    if (rtl_strstr(ds_rd16(line_at(i)), text)) return ds_rd16(line_at(static_cast<uint16_t>(i + 1)));
  return 0;
}

void rcfg_free() {
  const uint16_t n = ds_rd16(LM_RCFG_COUNT);
  for (uint16_t i = 0; i < n; ++i) {
    rtl_free(ds_rd16(line_at(i)));
    ds_wr16(line_at(i), 0);
  }
  ds_wr16(LM_RCFG_COUNT, 0);
}
