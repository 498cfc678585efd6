// Stand-in for the dated lists and the counted stream until their own file
// lands (delete at merge): the few calls the record tables make, without
// the stream's length checks.
#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/volume.h"

namespace {
// Shared by emd_read_far and list_read, so emd_set_stream has to run before either of them.
uint16_t g_standin_stream = 0;
// Only the offset moves and it wraps at 16 bits, the segment staying put: FFF0h plus 20h gives
// 0010h.
far_ptr standin_at(far_ptr p, uint32_t n) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + n)); }
}  // namespace

void emd_set_stream(uint16_t file) { g_standin_stream = file; }
uint16_t emd_read_far(far_ptr dst, uint16_t size, uint16_t n) {
  my_hread(dst, size, n, g_standin_stream);
  return 0;
}
void emd_read_date(far_ptr) { host_fatal("emd_read_date is not ported"); }
far_ptr list_dated_marker_far() { return 0xFFFFFFFF; }
void list_read(far_ptr list, uint16_t size, far_ptr read_cb) {
  // Clearing overwrites an old element pointer without freeing it; a list that still owns elements
  // must go through list_free first.
  for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) far_wr8(standin_at(list, i), 0);
  far_wr16(standin_at(list, DL_SIZE), size);
  const uint16_t count = static_cast<uint16_t>(my_fgetc(g_standin_stream) | my_fgetc(g_standin_stream) << 8);
  far_wr16(standin_at(list, DL_COUNT), count);
  // An empty list keeps the null element pointer from the clearing, which list_free takes as
  // nothing to free.
  if (count == 0) return;
  const far_ptr e = xfarmalloc(uint32_t{count} * size);
  far_wr32(standin_at(list, DL_ELEMS), e);
  if (read_cb != 0) host_fatal("list_read with a reader is not ported");
  my_hread(e, size, count, g_standin_stream);
}
void list_free(far_ptr list, far_ptr) {
  const far_ptr e = far_rd32(standin_at(list, DL_ELEMS));
  if (e == 0) return;
  xfarfree(e);
  // With pointer and count zeroed, a second list_free returns early and list_at refuses every
  // index.
  for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) far_wr8(standin_at(list, i), 0);
}
far_ptr list_at(far_ptr list, int16_t index) {
  if (index < 0 || index >= static_cast<int16_t>(far_rd16(standin_at(list, DL_COUNT)))) host_fatal("list_at out of range");
  // The stride is the header's first word, so DL_SIZE must be 0; index 2 of 23-byte elements lies
  // 46 bytes in.
  return standin_at(far_rd32(standin_at(list, DL_ELEMS)), uint32_t{static_cast<uint16_t>(index)} * far_rd16(list));
}
