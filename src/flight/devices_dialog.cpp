// The calibration menu: one button per calibration the chosen devices
// need (read from the device settings' labels), run at once when there is
// only one, else chosen from an alert over the flight picture.
#include "core/mem.h"
#include "flight/alerts.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/kv_seam.h"
#include "flight/prefs_dialog.h"
#include "flight/str_pool.h"

namespace {

// The labels (first choice id + choice) that ask for a calibration, and
// the buttons they give: text id and code.
constexpr int16_t DV_STICK_A = 25, DV_STICK_B = 26, DV_STICK_HAT = 27, DV_STICK_HAT_VIEWS = 67;
constexpr int16_t DV_SECOND_TWO = 32, DV_THIRD_TWO = 36, DV_SECOND_ONE = 31, DV_THIRD_ONE = 35;
constexpr int16_t DV_MAX_BUTTONS = 6;

struct dv_button {
  int16_t id, code;
};

}  // namespace

void devices_dialog() {
  dv_button list[DV_MAX_BUTTONS + 1];
  int16_t n = 0;
  const auto add = [&](int16_t id, int16_t code) { list[n++] = {id, code}; };
  const int16_t first = prefs_label(PREFS_DEVICE1), second = prefs_label(PREFS_DEVICE2),
                third = prefs_label(PREFS_DEVICE3);
  if (first == DV_STICK_A) {
    add(DV_STICK_A, 101);
  } else if (first == DV_STICK_B) {
    add(DV_STICK_B, 102);
  } else if (first == DV_STICK_HAT) {
    add(DV_STICK_HAT, 101);
    add(DV_STICK_HAT_VIEWS, 106);
  }
  if (second == DV_SECOND_TWO) add(DV_SECOND_TWO, 103);
  if (third == DV_THIRD_TWO) add(DV_THIRD_TWO, 104);
  if (second == DV_SECOND_ONE || third == DV_THIRD_ONE) add(DV_SECOND_ONE, 105);
  if (n == 0) return;

  int16_t code = list[0].code;
  if (n > 1) {
    add(STR_CANCEL, MENU_CANCEL);
    const StackMark mark;
    const uint16_t texts = stk_alloc(8);
    ds_wr32(texts, str0(STR_CALIB_TITLE));
    ds_wr32(static_cast<uint16_t>(texts + 4), 0);
    const auto count = static_cast<uint16_t>(n);
    const uint16_t buttons = stk_alloc(static_cast<uint16_t>(4 * (count + 1)));
    const uint16_t codes = stk_alloc(static_cast<uint16_t>(2 * count));
    for (uint16_t k = 0; k < count; ++k) {
      ds_wr32(static_cast<uint16_t>(buttons + 4 * k), str0(list[k].id));
      ds_wr16(static_cast<uint16_t>(codes + 2 * k), static_cast<uint16_t>(list[k].code));
    }
    ds_wr32(static_cast<uint16_t>(buttons + 4 * count), 0);
    kv_dlg_redraw_all_606e();
    dlg_activate(ALERT_ITEMS, alert_build(texts, buttons, codes));
    ds_wr8(KV_DLG_WIPE, 1);
    kv_seam().dlg_force_redraw();
    for (;;) {
      code = dlg_poll();
      if (code == DLG_DONE || code == MENU_CANCEL || (code >= CALIB_CODE_FIRST && code <= CALIB_CODE_LAST)) break;
    }
  }
  if (code >= CALIB_CODE_FIRST && code <= CALIB_CODE_LAST) {
    const calib_run& run = CALIB_RUNS[code - CALIB_CODE_FIRST];
    kv_calibrate(run.text, run.steps, run.mode, run.axes);
  }
  kv_dlg_redraw_all_606e();
}
