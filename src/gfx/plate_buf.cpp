// The mission shell's plate buffer, handed to the shell's mains through
// their service table.
#include "gfx/plate_buf.h"

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"

namespace {

void plate_alloc() {
  const uint16_t bytes = gfx_rect_size(PLATE_BUF_SIDE, PLATE_BUF_SIDE);
  ds_wr32(LM_PLATE_BUF, dos_alloc(bytes, 0, 0));
}

void plate_free() {
  const far_ptr p = ds_rd32(LM_PLATE_BUF);
  if (p != 0) dos_free(p);
}

[[maybe_unused]] const bool plate_buf_services = [] {
  shell_services t = shell_services_set({});
  t.plate_buf_alloc = plate_alloc;
  t.plate_buf_free = plate_free;
  shell_services_set(t);
  return true;
}();

}  // namespace
