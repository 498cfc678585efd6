// Why a marked tape cannot be played, in an alert of the string pool's
// texts and the tape's own module descriptions; and the alert of ready
// texts the tape dialogs use.
#include <cstddef>

#include "flight/alerts.h"
#include "flight/data_files.h"
#include "flight/dialog_engine.h"
#include "flight/kv_seam.h"
#include "flight/str_pool.h"
#include "flight/tape_format.h"
#include "flight/tape_list.h"

namespace {

uint16_t te_at(uint16_t base, size_t i) { return static_cast<uint16_t>(base + i); }

}  // namespace

void explain_tape(uint16_t name) {
  StackMark mark;
  const uint16_t buf = stk_alloc(MODULE_BLOCK_SIZE);
  const uint16_t texts = stk_alloc(ALERT_TEXT_LIST_BYTES);
  uint16_t flags = 0;
  const int16_t version = tape_head_read(buf, name, &flags);
  int16_t n = 0;
  auto add = [&](far_ptr text) {
    if (n < ALERT_MAX_LINES) ds_wr32(te_at(texts, size_t(n++) * 4), text);
  };
  if (version == static_cast<int16_t>(TAPE_VERSION) && (flags & TH_FINISHED) != 0) {
    for (int16_t id = EXPLAIN_MODULES_FIRST; id <= EXPLAIN_MODULES_LAST; ++id) add(kv_seam().str(0, id));
    const uint8_t missing = static_cast<uint8_t>(ds_rd8(te_at(buf, MB_MASK)) & ~modules_mask());
    for (uint16_t k = 0; k < 8 && k < MB_ENTRIES; ++k) {
      if ((missing >> k & 1) == 0) continue;
      const uint16_t desc = te_at(buf, k * MB_ENTRY_BYTES);
      ds_wr8(te_at(desc, MB_ENTRY_BYTES - 1), 0);  // a foreign description stays in its 40 bytes
      add(make_far(cur_dgroup, desc));
    }
  } else {
    for (int16_t id = EXPLAIN_OTHER_FIRST; id <= EXPLAIN_OTHER_LAST; ++id) add(kv_seam().str(0, id));
  }
  ds_wr32(te_at(texts, size_t(n) * 4), 0);
  kv_seam().alert_lines(texts, KV_EXPLAIN_BUTTONS);
}

int16_t alert_lines(uint16_t texts, uint16_t button_ids) {
  StackMark mark;
  const uint16_t buttons = stk_alloc(ALERT_BUTTON_LIST_BYTES);
  str_list(buttons, button_ids, list_room(ALERT_BUTTON_LIST_BYTES));
  dlg_activate(ALERT_ITEMS, alert_build(texts, buttons, KV_ALERT_CODES));
  dlg_force_redraw();
  for (;;) {
    const int16_t r = kv_seam().dlg_poll();
    if (r >= 1 && r <= 5) return r;
    if (r == DLG_ESC_RESULT) return 0;
  }
}

