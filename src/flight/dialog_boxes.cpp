// The dialogs' box and link files: the rectangles of a dialog's items (8
// bytes each: x, y, w, h) and, in the file of the same name with the
// flight program's link extension, their neighbour links (4 bytes each).
// The DOS program did not check its reads; a file shorter than the
// dialog's items stops the game naming it, so no item keeps half a
// rectangle or stale links.
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_engine_internal.h"

namespace {

constexpr uint16_t DB_BOX_BYTES = 8;
constexpr uint16_t DB_LINK_BYTES = 4;

// count records of `bytes` from the open file into item +at of each item;
// a short file is closed and stops the game naming it.
void db_read_records(uint16_t h, uint16_t name, far_ptr items, int16_t count, uint16_t bytes, uint16_t at) {
  const StackMark mark;
  const uint16_t buf = stk_alloc(bytes);
  for (int16_t i = 0; i < count; ++i) {
    if (my_fread(buf, bytes, 1, h) != 1) {
      my_fclose(h);
      host_fatal(DLG_MSG_SHORT_FILE, dos_path_copy(name).c_str(), int{count}, int{bytes});
    }
    const far_ptr item = dlg_item_of(items, i);
    for (uint16_t k = 0; k < bytes; ++k)
      fp_wr8(far_seg(item), static_cast<uint16_t>(far_off(item) + at + k), ds_rd8(static_cast<uint16_t>(buf + k)));
  }
}

}  // namespace

void box_load(far_ptr items, uint16_t name, int16_t count) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) assert_fail(codeptr_far(BOX_LOAD_MODULE), BOX_LOAD_LINE_OPEN, name);
  if (count >= 1) db_read_records(h, name, items, count, DB_BOX_BYTES, ITEM_X);
  my_fclose(h);
  const uint16_t links = make_filename(name, KV_LINK_FILE_EXT);
  const uint16_t hl = my_fopen(links, KV_READ_MODE);
  if (hl == 0) return;
  if (count >= 1) db_read_records(hl, links, items, count, DB_LINK_BYTES, ITEM_LINKS);
  my_fclose(hl);
}
