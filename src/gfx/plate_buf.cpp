// The mission shell's plate buffer.
#include "gfx/plate_buf.h"

#include "core/mem.h"
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"

void plate_buf_alloc() {
  const uint16_t bytes = gfx_rect_size(PLATE_BUF_SIDE, PLATE_BUF_SIDE);
  ds_wr32(LM_PLATE_BUF, dos_alloc(bytes, 0, 0));
}

void plate_buf_free() {
  const far_ptr p = ds_rd32(LM_PLATE_BUF);
  if (p != 0) dos_free(p);
}
