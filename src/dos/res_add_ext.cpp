// The mission shell's file naming.
#include "dos/res_add_ext.h"

#include "core/mem.h"
#include "dos/rtl_string.h"

// Extends name in place, so its buffer needs room; while LM_VOLUMES_USED is 0 the result is a
// shared buffer, overwritten by the next such call.
uint16_t res_add_ext(uint16_t name, uint16_t ext) {
  rtl_strcat(name, LM_EXT_SEPARATOR);
  rtl_strcat(name, ext);
  if (ds_rd16(LM_VOLUMES_USED) != 0) return name;
  rtl_strcpy(LM_KIND_PATH_BUF, ext);
  rtl_strcat(LM_KIND_PATH_BUF, LM_FOLDER_SEPARATOR);
  rtl_strcat(LM_KIND_PATH_BUF, name);
  return LM_KIND_PATH_BUF;
}
