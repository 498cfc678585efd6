// The mission shell's preferences screen and joystick calibration: the
// screen loop over the preferences table, the on/off toggles with their
// value labels, the device choices with flight mode 3's limits and the
// resets it queues, the reset message's letters, the drawing callbacks, the
// calibration list and the capture of the axes into the control record's
// calibration blocks.
#include "shell/prefs.h"

#include <utility>

#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/mouse.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/listbox.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/simshell.h"

namespace {

// ---- Cells ----------------------------------------------------------------------------

uint16_t pref_setting_cell(int16_t s) { return static_cast<uint16_t>(LM_PREF_SETTINGS + s); }
uint8_t pref_setting(int16_t s) { return ds_rd8(pref_setting_cell(s)); }
// The signed read turns a stored FFFFh into -1, which the reset queue and the chosen option use
// for "none".
int16_t pref_s16(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }
int16_t pref_chosen() { return pref_s16(LM_PREF_CHOSEN); }
bool pref_mode3() { return ds_rd8(LM_PREF_FLIGHT) == PREF_FLIGHT_MODE3; }

far_ptr pref_entry(int16_t i) { return hs_entry(LM_PREF_TABLE, i); }

// The number of values setting s offers: 2 for the on/off settings, the
// device kind's option count for the others.
int16_t pref_value_count(int16_t s) {
  if (s < PREF_FLIGHT) return 2;
  // The count table starts at PREF_FLIGHT, while the label table in pref_label starts at setting
  // 0, so the two take different indexes for the same setting.
  return pref_s16(static_cast<uint16_t>(LM_PREF_COUNTS + 2 * (s - PREF_FLIGHT)));
}

// The label of value v of setting s. The control file is the player's: a
// value at or past the option count shows option 0's label, so that no
// read passes the end of a label table.
uint16_t pref_label(int16_t s, int v) {
  if (v < 0 || v >= pref_value_count(s)) v = 0;
  // There are two steps here: the setting's cell holds the near address of a label table, and that
  // table holds one near text pointer per value. pref_set_options swaps the first to change what a
  // setting shows.
  const uint16_t table = ds_rd16(static_cast<uint16_t>(LM_PREF_LABELS + 2 * s));
  return ds_rd16(static_cast<uint16_t>(table + 2 * v));
}

// The entry shows the label `text`, drawn at its next dispatch.
void pref_relabel(far_ptr entry, uint16_t text) {
  far_wr16(far_add(entry, HS_LABEL), text);
  far_wr8(far_add(entry, HS_MASK), PREF_REDRAW_MASK);
}

// ---- The label copies -------------------------------------------------------------------

// Where each of screen 46's strings is copied to, in the order made.
struct pref_copy {
  // Copy k of the run, made from string first + k, has its near pointer in the word at cell + 2 *
  // k.
  uint16_t cell;
  int16_t first, count;
};
// Both pref_labels_make and pref_labels_free walk this list, so a string added here is also
// released. Each cell may stand here once only: a second copy would overwrite the first pointer
// and leak its block.
constexpr pref_copy PREF_COPIES[] = {
    {LM_PREF_LBL_JOYSTICK, PREF_STR_JOYSTICK, 2},
    {LM_PREF_LBL_MOUSE, PREF_STR_MOUSE, 2},
    {LM_PREF_LBL_SFX, PREF_STR_SFX, 2},
    {LM_PREF_LBL_MUSIC, PREF_STR_MUSIC, 2},
    {LM_PREF_LBL_FLIGHT, PREF_STR_FLIGHT, PREF_FLIGHT_OPTIONS},
    {LM_PREF_LBL_RUDDER, PREF_STR_RUDDER, PREF_RUDDER_OPTIONS},
    {LM_PREF_LBL_THROTTLE, PREF_STR_THROTTLE, PREF_THROTTLE_OPTIONS},
    {LM_PREF_MSG_THROTTLE + 2, PREF_STR_VALUE_1, 1},
    {LM_PREF_MSG_THROTTLE + 4, PREF_STR_VALUE_2, 1},
    {LM_PREF_MSG_RUDDER + 2, PREF_STR_VALUE_1, 1},
    {LM_PREF_MSG_NO_VALUE, PREF_STR_NO_VALUE, 1},
    {LM_PREF_DEVICE_NAMES, PREF_STR_DEVICE_NAMES, PREF_DEVICE_NAMES},
};
// The message tables' values without a text.
constexpr uint16_t PREF_NO_TEXT[] = {LM_PREF_MSG_THROTTLE, LM_PREF_MSG_THROTTLE + 6, LM_PREF_MSG_RUDDER,
                                     LM_PREF_MSG_RUDDER + 4};

// The caller owns the returned near-heap block, which is one byte longer than the text for its
// terminator.
uint16_t pref_copy_string(int16_t i) {
  const far_ptr s = scd_string(i);
  const uint16_t p = xmalloc(static_cast<uint16_t>(rtl__fstrlen(s) + 1));
  strcpy_far_src(p, s);
  return p;
}

void pref_labels_make() {
  for (const pref_copy& c : PREF_COPIES)
    for (int16_t k = 0; k < c.count; ++k)
      ds_wr16(static_cast<uint16_t>(c.cell + 2 * k), pref_copy_string(static_cast<int16_t>(c.first + k)));
  // Flight mode 3 offers the first and the last of the normal options.
  ds_wr16(LM_PREF_LBL_RUDDER3, ds_rd16(LM_PREF_LBL_RUDDER));
  // Offset 4 is option 2 of the rudder, and offset 6 below is option 3 of the throttle. These
  // cells share the pointers of the normal tables and own nothing, which is why pref_labels_free
  // does not pass them to xfree.
  ds_wr16(LM_PREF_LBL_RUDDER3 + 2, ds_rd16(LM_PREF_LBL_RUDDER + 4));
  ds_wr16(LM_PREF_LBL_THROTTLE3, ds_rd16(LM_PREF_LBL_THROTTLE));
  ds_wr16(LM_PREF_LBL_THROTTLE3 + 2, ds_rd16(LM_PREF_LBL_THROTTLE + 6));
  for (uint16_t cell : PREF_NO_TEXT) ds_wr16(cell, 0);
}

// Call it only when nothing will draw the entries or the reset message again, since both point
// straight into these copies.
void pref_labels_free() {
  for (const pref_copy& c : PREF_COPIES)
    for (int16_t k = 0; k < c.count; ++k) {
      const auto cell = static_cast<uint16_t>(c.cell + 2 * k);
      xfree(ds_rd16(cell));
      ds_wr16(cell, 0);
    }
}

// ---- Devices ------------------------------------------------------------------------------

// The reset queue: two settings, -1 empty.
void pref_queue_clear() {
  ds_wr16(LM_PREF_QUEUE, 0xFFFF);
  ds_wr16(LM_PREF_QUEUE + 2, 0xFFFF);
}
void pref_queue_add(int16_t s) {
  // The first free slot is taken, and with the first one in use the second is written without a
  // look at what it holds. Callers therefore clear the queue first and add at most two settings.
  const uint16_t cell = pref_s16(LM_PREF_QUEUE) < 0 ? LM_PREF_QUEUE : static_cast<uint16_t>(LM_PREF_QUEUE + 2);
  ds_wr16(cell, static_cast<uint16_t>(s));
}

// Option k of setting s as stored: in flight mode 3 rudder and throttle go
// through their two-entry maps.
int16_t pref_device_value(int16_t s, int16_t k) {
  // The flight setting must already be stored when this runs, because pref_mode3 reads it. An
  // option outside the map, such as -1, comes back unchanged.
  if ((s != PREF_RUDDER && s != PREF_THROTTLE) || !pref_mode3() || k < 0 || k >= PREF_MODE3_OPTIONS) return k;
  const uint16_t map = s == PREF_RUDDER ? LM_PREF_MAP_RUDDER : LM_PREF_MAP_THROTTLE;
  return pref_s16(static_cast<uint16_t>(map + 2 * k));
}

// Here kind counts from PREF_FLIGHT: the label table needs PREF_FLIGHT added back, the count and
// first-id tables do not. The three must change together, or the label check and the dialog would
// work with different option lists.
void pref_set_options(int16_t kind, uint16_t labels, int16_t count, int16_t first_id) {
  ds_wr16(static_cast<uint16_t>(LM_PREF_LABELS + 2 * (PREF_FLIGHT + kind)), labels);
  ds_wr16(static_cast<uint16_t>(LM_PREF_COUNTS + 2 * kind), static_cast<uint16_t>(count));
  ds_wr16(static_cast<uint16_t>(LM_PREF_FIRST_IDS + 2 * kind), static_cast<uint16_t>(first_id));
}

constexpr int16_t PREF_KIND_RUDDER = PREF_RUDDER - PREF_FLIGHT, PREF_KIND_THROTTLE = PREF_THROTTLE - PREF_FLIGHT;

// ---- Calibration --------------------------------------------------------------------------

void cal_add(uint8_t c) {
  // No range check is made here. cal_build zeroes the count first and adds four choices at most:
  // two for flight value 3, one for the rudder and one for the throttle.
  const uint8_t n = ds_rd8(LM_CAL_COUNT);
  ds_wr8(static_cast<uint16_t>(LM_CAL_CHOICES + n), c);
  ds_wr8(LM_CAL_COUNT, static_cast<uint8_t>(n + 1));
}

// The prompt's box brought back from the background page.
void cal_restore_box() {
  // The box is copied twice, from the background to the back page and from there to the front, so
  // that the prompt disappears from both. It relies on the background copy that cal_run makes
  // before the first prompt.
  pages_bg_to_back();
  gfx_copy_rect(CAL_BOX_X, CAL_BOX_Y, CAL_BOX_W, CAL_BOX_H);
  pages_back_to_front();
  gfx_copy_rect(CAL_BOX_X, CAL_BOX_Y, CAL_BOX_W, CAL_BOX_H);
  read_back();
  write_back();
}

bool cal_stick_button() { return joy_button(0) != 0 || joy_button(1) != 0; }

// The calibration choice the player wants: the only one, or the list's;
// CAL_NONE for none.
uint8_t cal_pick() {
  // A result of 1 covers both a single choice and a list made ready for the dialog, so the count
  // cell has to be read to tell them apart. With a single choice cal_build opened no dialog, and
  // none may be run.
  if (cal_build() == 0) return CAL_NONE;
  const auto count = static_cast<int8_t>(ds_rd8(LM_CAL_COUNT));
  if (count == 1) return ds_rd8(LM_CAL_CHOICES);
  dlg_run(LM_CAL_TABLE, CAL_ENTRIES, codeptr_far(FA_CAL_FRAME));
  // cal_build clears this flag and cal_btn_cb sets it only for the accept button, so any other way
  // out of the dialog counts as no choice.
  if (ds_rd8(LM_CAL_ACCEPTED) == 0) return CAL_NONE;
  const int16_t sel = lbox_selected();
  if (sel < 0 || sel >= count || sel >= CAL_CHOICES_MAX) return CAL_NONE;
  return ds_rd8(static_cast<uint16_t>(LM_CAL_CHOICES + sel));
}

// Captures the axes of calibration choice c into its block: a prompt per
// point, each point read when its prompt is answered; Esc abandons it with
// the values captured so far left unsorted.
void cal_run(uint8_t c) {
  // Choice c indexes five parallel tables: points, axis bits and prompt group as words, the raw
  // flag and the block selector as bytes. The caller must have checked c against CAL_KINDS.
  int16_t n = pref_s16(static_cast<uint16_t>(LM_CAL_POINTS + 2 * c));
  const uint16_t axes = ds_rd16(static_cast<uint16_t>(LM_CAL_AXES + 2 * c));
  const int16_t group = pref_s16(static_cast<uint16_t>(LM_CAL_GROUPS + 2 * c));
  const bool raw = ds_rd8(static_cast<uint16_t>(LM_CAL_RAW + c)) != 0;
  const uint16_t a = ds_rd8(static_cast<uint16_t>(LM_CAL_FIRST_BLOCK + c)) != 0 ? LM_CAL_BLOCK_1 : LM_CAL_BLOCK_2;
  const auto b = static_cast<uint16_t>(a + CAL_TRIPLE_B);

  // This keeps the screen as it is before any prompt is drawn, for cal_restore_box to bring back
  // after each point.
  copy_back_to_bg();
  joy_calibrate();
  // The rectangle, font and text flow set here serve all the prompts of the run; cal_prompt relies
  // on them and sets none itself.
  lm_set_cur_rect({CAL_BOX_X, CAL_BOX_Y, CAL_BOX_W, CAL_BOX_H});
  lm_font(LM_FONT_SMALL);
  flow_setup(3, CAL_LINE_H, 1);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  if (n <= 0) return;
  // A triple holds three points: a larger count would write past it.
  if (n > CAL_TRIPLE_VALUES) n = CAL_TRIPLE_VALUES;

  // Esc at the first prompt returns before anything has been written to the calibration block.
  if (cal_prompt(0, group) == 0) return;
  joy_calibrate();
  // Prompt i has been answered when point i is read, and the next prompt goes up at the end of the
  // pass. With n = 3 the order is prompt 0, point 0, prompt 1, point 1, prompt 2, point 2, then
  // the break.
  for (int16_t i = 0; i < n; ++i) {
    const auto at_a = static_cast<uint16_t>(a + 2 * i), at_b = static_cast<uint16_t>(b + 2 * i);
    if (raw) {
      // Bit 0 of the axis mask puts axis 2 into the first triple and bit 1 puts axis 3 into the
      // second; a clear bit leaves its triple as it was.
      if (axes & 1) ds_wr16(at_a, joy_axis_raw(2));
      if (axes & 2) ds_wr16(at_b, joy_axis_raw(3));
    } else {
      // Both cell addresses are handed over whatever the axis mask says; the mask decides only
      // which triples are sorted at the end.
      joy_read(0, at_a, at_b);
    }
    cal_restore_box();
    if (i == n - 1) break;
    if (cal_prompt(static_cast<int16_t>(i + 1), group) == 0) {
      // Prompt 0 is shown once more when the capture did not read raw axes, and its answer is
      // ignored because the capture is over either way.
      if (!raw) cal_prompt(0, group);
      return;
    }
  }
  if (!raw && n != 1) cal_prompt(0, group);
  if (axes & 1) cal_sort(a, n, 0);
  // Only the second triple of choice 2 is stored in cal_sort's span form; the others stay as three
  // ascending values.
  if (axes & 2) cal_sort(b, n, c == 2 ? 1 : 0);
}

void pref_calibrate() {
  // These strings must be loaded before cal_pick, whose list rows read them, and they stay loaded
  // on every return from here. pref_frame frees them after the call.
  lm_strings_load_24e3(make_name(LM_CAL_STR_BASE, -1, LM_CAL_STR_EXT));
  const uint8_t c = cal_pick();
  if (c == CAL_NONE || c >= CAL_KINDS) return;
  cal_run(c);
  // The last prompt shown (prompt 0 again, or the one Esc answered) leaves
  // the screen as it was.
  cal_restore_box();
}

}  // namespace

// ---- The screen ---------------------------------------------------------------------------

void prefs_screen() {
  // While this is set, pref_toggle also updates the value label on the screen; with the screen
  // closed it changes the setting alone.
  ds_wr8(LM_PREF_OPEN, 1);
  // It has to be cleared before the flight mode 3 step below, which may set it again for the first
  // frame.
  ds_wr8(LM_PREF_RESET_DUE, 0);
  screen_show(PREF_SCREEN, PREF_STRINGS_BYTES, 1);
  // The copies need the strings that screen_show has just loaded, and the label lookups below need
  // the copies.
  pref_labels_make();
  for (int16_t t = 0; t < PREF_TOGGLES; ++t)
    far_wr16(far_add(pref_entry(static_cast<int16_t>(PREF_TOGGLE_VALUE_ENTRY + t)), HS_LABEL),
             pref_label(t, pref_setting(t)));
  for (int16_t s = PREF_FLIGHT; s < PREF_SETTINGS; ++s)
    far_wr16(far_add(pref_entry(static_cast<int16_t>(PREF_FLIGHT_ENTRY + s - PREF_FLIGHT)), HS_LABEL),
             pref_label(s, pref_setting(s)));
  // A stored flight mode 3 is treated as if the player had just chosen it: the option goes into
  // LM_PREF_CHOSEN, where pref_flight_chosen looks for it. That switches rudder and throttle to
  // their two-entry lists and queues resets for values the mode does not offer, which the first
  // pref_frame then carries out.
  if (pref_mode3()) {
    ds_wr16(LM_PREF_CHOSEN, PREF_FLIGHT_MODE3);
    pref_flight_chosen();
  }
  hs_set_table(LM_PREF_TABLE, PREF_ENTRIES);
  hs_draw_all();
  menu_run(codeptr_far(FA_PREF_FRAME));
  ui_busy();
  // The copies may go only after menu_run has returned, because its frames draw labels and reset
  // messages from them.
  pref_labels_free();
  ds_wr8(LM_PREF_OPEN, 0);
}

void pref_apply_all() {
  for (int16_t t = 0; t < PREF_TOGGLES; ++t) {
    // The cell is inverted before its toggle function runs, so that a function which flips the
    // cell and puts the new state into effect ends on the stored value: a stored 1 becomes 0 here
    // and the toggle brings it back to 1.
    ds_wr8(pref_setting_cell(t), pref_setting(t) == 0 ? 1 : 0);
    codeptr_call(ds_rd32(static_cast<uint16_t>(LM_PREF_TOGGLE_FNS + 4 * t)));
  }
  if (ds_rd8(LM_PREF_FLIGHT) == PREF_FLIGHT_STICK) {
    // The presence flag is cleared so that only this joy_calibrate can set it. If it is still 0
    // afterwards no stick answered, and the flight control falls back to value 0.
    const uint16_t present = layout_var(G_joy_present);
    ds_wr8(present, 0);
    joy_calibrate();
    if (ds_rd8(present) == 0) ds_wr8(LM_PREF_FLIGHT, 0);
  }
}

void pref_toggle(int16_t t) {
  if (t < 0 || t >= PREF_TOGGLES) return;
  // The function runs before the label is looked up below, so the label shows the new value.
  codeptr_call(ds_rd32(static_cast<uint16_t>(LM_PREF_TOGGLE_FNS + 4 * t)));
  if (ds_rd8(LM_PREF_OPEN) == 0) return;
  // This table gives the entry that shows the toggle's value; it is read as signed, so a negative
  // byte means that no entry does.
  const auto k = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(LM_PREF_VALUE_ENTRY + t)));
  if (k < 0 || k >= PREF_ENTRIES) return;
  const far_ptr entry = pref_entry(k);
  const auto s = static_cast<int16_t>(far_rd16(far_add(entry, HS_WORD)));
  if (s < 0 || s >= PREF_SETTINGS) return;
  pref_relabel(entry, pref_label(s, pref_setting(t)));
}

// This is the choice dialog's callback and it only records the option. pref_device_cb acts on it
// once the dialog has closed.
void pref_choice(int16_t option) { ds_wr16(LM_PREF_CHOSEN, static_cast<uint16_t>(option)); }

void pref_set_device(int16_t entry_index) {
  const far_ptr entry = pref_entry(entry_index);
  // The word of a value entry is a setting number, whereas the pressed entry in pref_device_cb
  // carries a kind counted from PREF_FLIGHT.
  const auto s = static_cast<int16_t>(far_rd16(far_add(entry, HS_WORD)));
  if (s < 0 || s >= PREF_SETTINGS) return;
  const int16_t k = pref_chosen();
  // The stored value and the label use different numbers in flight mode 3: the value goes through
  // the two-entry map, while the label is picked by the option itself, because the label table in
  // force then also has two entries.
  ds_wr8(pref_setting_cell(s), static_cast<uint8_t>(pref_device_value(s, k)));
  pref_relabel(entry, pref_label(s, k));
}

void pref_flight_chosen() {
  if (pref_chosen() == PREF_FLIGHT_MODE3) {
    // Storing the flight setting first makes pref_mode3 true for the resets queued below, whose
    // options then go through the mode's maps.
    pref_set_device(PREF_FLIGHT_ENTRY);
    pref_set_options(PREF_KIND_RUDDER, LM_PREF_LBL_RUDDER3, PREF_MODE3_OPTIONS, PREF_RUDDER3_FIRST_ID);
    pref_set_options(PREF_KIND_THROTTLE, LM_PREF_LBL_THROTTLE3, PREF_MODE3_OPTIONS, PREF_THROTTLE3_FIRST_ID);
    pref_queue_clear();
    // Mode 3 keeps only the first and last normal options, so throttle 1 or 2 and rudder 1 have to
    // be reset. With throttle 1 and rudder 1 the queue becomes throttle, rudder, and the player
    // gets one message for each.
    const uint8_t throttle = ds_rd8(LM_PREF_THROTTLE);
    if (throttle == 1 || throttle == 2) pref_queue_add(PREF_THROTTLE);
    if (ds_rd8(LM_PREF_RUDDER) == 1) pref_queue_add(PREF_RUDDER);
    if (pref_s16(LM_PREF_QUEUE) >= 0) ds_wr8(LM_PREF_RESET_DUE, 1);
    // Index 0 names the flight device itself as the conflict, which makes pref_msg_subst use the
    // text for "no value" for it.
    ds_wr16(LM_PREF_CONFLICT, 0);
  } else {
    pref_set_options(PREF_KIND_RUDDER, LM_PREF_LBL_RUDDER, PREF_RUDDER_OPTIONS, PREF_RUDDER_FIRST_ID);
    pref_set_options(PREF_KIND_THROTTLE, LM_PREF_LBL_THROTTLE, PREF_THROTTLE_OPTIONS, PREF_THROTTLE_FIRST_ID);
    pref_set_device(PREF_FLIGHT_ENTRY);
  }
}

namespace {

// Rudder value 1 and throttle value 2 exclude each other: a choice that
// makes both is stored, queued for a reset to option 0 and explained by the
// reset message with the other device as the conflict.
void pref_device_chosen(int16_t s, int16_t refused, int16_t other, int16_t other_value, int16_t entry) {
  // The comparison uses the value as it would be stored, after the mode 3 map, not the option's
  // place in the list.
  const int16_t v = pref_device_value(s, pref_chosen());
  if (v == refused && pref_setting(other) == other_value) {
    // The refused value is stored for the time being because pref_msg_subst reads the setting to
    // name it. If throttle is 2 and the player picks normal rudder option 1, rudder holds 1 until
    // the message is answered, and pref_frame then sets option 0.
    ds_wr8(pref_setting_cell(s), static_cast<uint8_t>(refused));
    pref_queue_clear();
    pref_queue_add(s);
    ds_wr16(LM_PREF_CONFLICT, static_cast<uint16_t>(other - PREF_FLIGHT));
    ds_wr8(LM_PREF_RESET_DUE, 1);
  } else {
    pref_set_device(entry);
  }
}

}  // namespace

void pref_rudder_chosen() { pref_device_chosen(PREF_RUDDER, 1, PREF_THROTTLE, 2, PREF_RUDDER_ENTRY); }

void pref_throttle_chosen() { pref_device_chosen(PREF_THROTTLE, 2, PREF_RUDDER, 1, PREF_THROTTLE_ENTRY); }

// Callbacks run inside hs_dispatch and only raise flags; the reset messages and the calibration,
// which take over the screen, wait until the frame has been presented.
void pref_frame() {
  hs_dispatch(pref_s16(LM_PTR_X), pref_s16(LM_PTR_Y), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (ds_rd8(LM_PREF_RESET_DUE) != 0) {
    while (pref_s16(LM_PREF_QUEUE) >= 0) {
      const int16_t head = pref_s16(LM_PREF_QUEUE);
      // Option 0 is what pref_set_device stores below. The message must come before that call,
      // since its text names the value still in the setting, and before the queue moves up, since
      // it takes the device from the head.
      ds_wr16(LM_PREF_CHOSEN, 0);
      req_ok(codeptr_far(FA_PREF_MSG_SUBST), PREF_MSG_RESET, PREF_MSG_RESET_LABEL);
      pref_set_device(head == PREF_THROTTLE ? PREF_THROTTLE_ENTRY : PREF_RUDDER_ENTRY);
      // The second slot moves to the head and is emptied, so the loop ends after two passes at
      // most.
      ds_wr16(LM_PREF_QUEUE, ds_rd16(LM_PREF_QUEUE + 2));
      ds_wr16(LM_PREF_QUEUE + 2, 0xFFFF);
    }
    ds_wr8(LM_PREF_RESET_DUE, 0);
  }
  if (ds_rd8(LM_PREF_CAL_DUE) != 0) {
    pref_calibrate();
    ds_wr8(LM_PREF_CAL_DUE, 0);
    // This releases the strings pref_calibrate loaded, whether or not a calibration was made.
    strings_free();
  }
}

// Answers the reset message's letters: t and k give the value and name of the device being reset,
// taken from the queue's head, u and l those of the device it conflicts with. A letter not listed
// gives no text.
far_ptr pref_msg_subst(int16_t code) {
  const int16_t s = pref_s16(LM_PREF_QUEUE);
  const int16_t u = pref_s16(LM_PREF_CONFLICT);
  const bool throttle = s == PREF_THROTTLE;
  uint16_t text = 0;
  switch (code) {
    case 't': {
      const int v = throttle ? pref_setting(PREF_THROTTLE) : pref_setting(PREF_RUDDER);
      const int values = throttle ? PREF_MSG_THROTTLE_VALUES : PREF_MSG_RUDDER_VALUES;
      const uint16_t table = throttle ? LM_PREF_MSG_THROTTLE : LM_PREF_MSG_RUDDER;
      if (v < values) text = ds_rd16(static_cast<uint16_t>(table + 2 * v));
      break;
    }
    case 'k':
      text = ds_rd16(throttle ? LM_PREF_DEVICE_NAMES + 4 : LM_PREF_DEVICE_NAMES + 2);
      break;
    case 'u':
      // The conflict's index doubles as its value here: rudder is index 1 and clashes at value 1,
      // throttle is index 2 and clashes at value 2, so one table indexed by device yields the
      // right value text.
      if (u == 0)
        text = ds_rd16(LM_PREF_MSG_NO_VALUE);
      else if (u > 0 && u < PREF_MSG_THROTTLE_VALUES)
        text = ds_rd16(static_cast<uint16_t>(LM_PREF_MSG_THROTTLE + 2 * u));
      break;
    case 'l':
      if (u >= 0 && u < PREF_DEVICE_NAMES) text = ds_rd16(static_cast<uint16_t>(LM_PREF_DEVICE_NAMES + 2 * u));
      break;
    default:
      break;
  }
  // A value without a text gives none rather than the data segment's start.
  return text != 0 ? make_far(cur_dgroup, text) : 0;
}

int16_t pref_device_cb() {
  const int16_t clicked = btn_cb();
  if (clicked == 0) return 0;
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  const uint16_t kind = far_rd16(far_add(entry, HS_WORD));
  // The comparison is unsigned, so a negative word is turned away as well, before it can index the
  // per-kind tables.
  if (kind >= PREF_DEVICES) return clicked;
  const auto s = static_cast<int16_t>(PREF_FLIGHT + kind);
  lm_strings_load_24e3(make_name(LM_PREF_STR_BASE, 0, LM_PREF_STR_EXT));
  const int16_t count = pref_value_count(s);
  // The entry's word holds the option count while the dialog is up. It must get its kind back
  // before the return, as the next press reads the kind from it.
  far_wr16(far_add(entry, HS_WORD), static_cast<uint16_t>(count));
  // FFFFh stays in place unless pref_choice records an option, so a cancelled dialog skips the
  // call below and changes no setting.
  ds_wr16(LM_PREF_CHOSEN, 0xFFFF);
  // A stored value past the options and their cancel row (a player's
  // control file) opens the dialog on option 0.
  int16_t initial = pref_setting(s);
  if (initial > count) initial = 0;
  choose_run(codeptr_far(FA_PREF_CHOICE), initial, pref_s16(static_cast<uint16_t>(LM_PREF_FIRST_IDS + 2 * kind)));
  hs_restart();
  // The kind's own function applies the option, since each has different rules: flight swaps the
  // option lists, rudder and throttle check for their clash.
  if (pref_chosen() != -1) codeptr_call(ds_rd32(static_cast<uint16_t>(LM_PREF_CHOSEN_FNS + 4 * kind)));
  far_wr16(far_add(entry, HS_WORD), kind);
  strings_free();
  return clicked;
}

int16_t pref_toggle_cb() {
  const int16_t clicked = btn_cb();
  // The toggle number is the pressed entry's distance from the first toggle entry; pref_toggle
  // rejects one out of range.
  if (clicked != 0) pref_toggle(static_cast<int16_t>(pref_s16(LM_HS_INDEX) - PREF_TOGGLE_ENTRY));
  return clicked;
}

int16_t pref_calibrate_cb() {
  const int16_t clicked = btn_cb();
  // The calibration is only flagged here, and only with the joystick setting on; pref_frame runs
  // it after the dispatch.
  if (clicked != 0 && pref_setting(PREF_JOYSTICK) != 0) ds_wr8(LM_PREF_CAL_DUE, 1);
  return clicked;
}

int16_t pref_accept_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) menu_set_result(1);
  return clicked;
}

void pref_draw_window() {
  draw_titled_panel();
  const lm_rect r = lm_cur_rect();
  draw_rivets(static_cast<int16_t>(r.x + PREF_RIVET_LEFT_DX), static_cast<int16_t>(r.y + PREF_RIVET_DY), PREF_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - PREF_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + PREF_RIVET_DY),
              PREF_RIVETS);
}

void pref_draw_group() {
  draw_bevel_box();
  draw_corner_rivets();
  lm_font(LM_FONT_SMALL);
  text_engrave_center(lm_loaded_label(), PREF_ENGRAVE_C1, PREF_ENGRAVE_C2, PREF_ENGRAVE_C3);
}

void pref_draw_label() {
  draw_inset_box2();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FG, PREF_LABEL_COL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const uint16_t label = lm_loaded_label();
  const lm_rect r = lm_cur_rect();
  if (label != 0) gfx_text(label, lm_text_center_x(label, r.x, r.w), static_cast<int16_t>(r.y + PREF_LABEL_DY));
  // Replacing the mask that pref_relabel set keeps the label from being redrawn until it changes
  // again.
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), PREF_LABEL_MASK);
}

// ---- Calibration ------------------------------------------------------------------------------

int16_t cal_build() {
  // Lists the calibrations that fit the current devices. Flight 3 with rudder 2 and throttle 2
  // gives the choices 1, 2, 4 and 5. The dialog is opened only for two or more.
  ds_wr8(LM_CAL_COUNT, 0);
  for (int16_t i = 0; i < CAL_CHOICES_MAX; ++i) ds_wr8(static_cast<uint16_t>(LM_CAL_CHOICES + i), CAL_NONE);
  const uint8_t flight = ds_rd8(LM_PREF_FLIGHT), rudder = ds_rd8(LM_PREF_RUDDER), throttle = ds_rd8(LM_PREF_THROTTLE);
  if (flight == 1) cal_add(0);
  if (flight == 3) {
    cal_add(1);
    cal_add(2);
  }
  if (flight == 2) cal_add(3);
  if (rudder == 1) cal_add(6);
  if (rudder == 2) cal_add(4);
  // Rudder 1 and throttle 1 share choice 6, so it is left out here when the rudder has already
  // added it.
  if (throttle == 1 && rudder != 1) cal_add(6);
  if (throttle == 2) cal_add(5);
  const uint8_t count = ds_rd8(LM_CAL_COUNT);
  if (count <= 1) return count;
  req_open(CAL_SCREEN, CAL_STRINGS_BYTES);
  lbox_setup(0, 0, count, CAL_LIST_ROWS, 0, codeptr_far(FA_CAL_DRAW_ROW));
  lbox_bind(LM_CAL_TABLE, CAL_LIST_ENTRY, CAL_UP_ENTRY);
  ds_wr8(LM_CAL_ACCEPTED, 0);
  return 1;
}

int16_t cal_prompt(int16_t i, int16_t g) {
  read_back();
  write_back();
  draw_popup_box();
  // The rectangle is shrunk for the text and grown back by the same amount, because the next
  // prompt draws its box from it.
  lm_rect_shrink(CAL_BOX_INSET);
  flow_text(strings_get(g, i), 1, 0);
  rect_grow(CAL_BOX_INSET);
  pages_back_to_front();
  gfx_copy_rect(CAL_BOX_X, CAL_BOX_Y, CAL_BOX_W, CAL_BOX_H);
  write_back();
  menu_flush();
  // Waits until the buttons are up, so that the press which answered the previous prompt or
  // clicked a button on the screen does not answer this one as well.
  for (;;) {
    const bool mouse = ds_rd8(LM_MOUSE_ON) != 0 && (mouse_button_dos3(0) || mouse_button_dos3(1));
    const bool stick = ds_rd8(LM_JOY_ON) != 0 && cal_stick_button();
    if (!mouse && !stick) break;
    host_pump();
  }
  for (;;) {
    // Only a stick button answers the prompt, and the return waits for its release; Esc gives 0.
    // Mouse buttons matter only in the wait above.
    if (cal_stick_button()) {
      while (cal_stick_button()) host_pump();
      return 1;
    }
    if (key_held(SCAN_ESC)) return 0;
    host_pump();
  }
}

void cal_sort(uint16_t triple, int16_t n, uint8_t span) {
  int16_t v[CAL_TRIPLE_VALUES];
  for (int k = 0; k < CAL_TRIPLE_VALUES; ++k) v[k] = pref_s16(static_cast<uint16_t>(triple + 2 * k));
  // Two points get their midpoint as the middle value: 10 and 50 become 10, 30, 50.
  if (n == 2) {
    v[2] = v[1];
    v[1] = static_cast<int16_t>((v[0] + v[1]) / 2);
  }
  // A plain insertion sort puts the three values in ascending order, so the points may be captured
  // in either direction.
  for (int i = 1; i < CAL_TRIPLE_VALUES; ++i)
    for (int k = i; k > 0 && v[k - 1] > v[k]; --k) std::swap(v[k - 1], v[k]);
  // The span form stores lowest, highest and their distance: 20, 60, 100 becomes 20, 100, 80.
  // CAL_SPAN_MIN is the least distance stored, so equal readings do not give a span of 0 as long
  // as that minimum is positive.
  if (span != 0) {
    const int d = v[2] - v[0];
    v[1] = v[2];
    v[2] = static_cast<int16_t>(d > CAL_SPAN_MIN ? d : CAL_SPAN_MIN);
  }
  for (int k = 0; k < CAL_TRIPLE_VALUES; ++k)
    ds_wr16(static_cast<uint16_t>(triple + 2 * k), static_cast<uint16_t>(v[k]));
}

int16_t cal_choose() {
  const uint8_t c = cal_pick();
  // The choice is moved up by one because choice 0 is a real one and 0 has to mean none.
  return c == CAL_NONE ? 0 : static_cast<int16_t>(c + 1);
}

void cal_draw_title() {
  lm_font(LM_FONT_BUTTON);
  const lm_rect r = lm_cur_rect();
  text_engrave(lm_loaded_label(), PREF_ENGRAVE_C1, PREF_ENGRAVE_C2, PREF_ENGRAVE_C3, r.x, r.y);
}

int16_t cal_btn_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) {
    // Both buttons close the dialog, and this flag is how cal_pick learns which one did.
    ds_wr8(LM_CAL_ACCEPTED, pref_s16(LM_HS_INDEX) == CAL_ACCEPT_ENTRY ? 1 : 0);
    menu_set_result(1);
  }
  return clicked;
}

void cal_draw_row(int16_t item, int16_t y) {
  if (item < 0 || item >= CAL_CHOICES_MAX) return;
  const uint8_t c = ds_rd8(static_cast<uint16_t>(LM_CAL_CHOICES + item));
  const far_ptr text = strings_get(0, c);
  StackMark mark;
  // gfx_text takes a near pointer, so the far string is copied to the data-segment stack first.
  // The loop stops one byte short of the buffer to leave room for the terminator, and a missing
  // string draws an empty row.
  const uint16_t row = stk_alloc(CAL_ROW_BYTES);
  uint16_t n = 0;
  if (text != 0)
    for (; n + 1 < CAL_ROW_BYTES; ++n) {
      const uint8_t ch = far_rd8(far_add(text, n));
      if (ch == 0) break;
      ds_wr8(static_cast<uint16_t>(row + n), ch);
    }
  ds_wr8(static_cast<uint16_t>(row + n), 0);
  gfx_text(row, static_cast<int16_t>(lm_cur_rect().x + CAL_ROW_DX), y);
}

void cal_frame() {
  hs_dispatch(pref_s16(LM_PTR_X), pref_s16(LM_PTR_Y), ds_rd16(LM_PRESS), 0);
  hs_present();
}

int prefs_codeptrs() {
  codeptr_register(PROG_LM, FA_PREF_MSG_SUBST, codeptr_thunk<pref_msg_subst>);
  codeptr_register(PROG_LM, FA_PREF_FLIGHT_CHOSEN, codeptr_thunk<pref_flight_chosen>);
  codeptr_register(PROG_LM, FA_PREF_RUDDER_CHOSEN, codeptr_thunk<pref_rudder_chosen>);
  codeptr_register(PROG_LM, FA_PREF_THROTTLE_CHOSEN, codeptr_thunk<pref_throttle_chosen>);
  codeptr_register(PROG_LM, FA_PREF_DRAW_WINDOW, codeptr_thunk<pref_draw_window>);
  codeptr_register(PROG_LM, FA_PREF_DRAW_GROUP, codeptr_thunk<pref_draw_group>);
  codeptr_register(PROG_LM, FA_PREF_TOGGLE_CB, codeptr_thunk<pref_toggle_cb>);
  codeptr_register(PROG_LM, FA_PREF_CHOICE, codeptr_thunk<pref_choice>);
  codeptr_register(PROG_LM, FA_PREF_DEVICE_CB, codeptr_thunk<pref_device_cb>);
  codeptr_register(PROG_LM, FA_PREF_DRAW_LABEL, codeptr_thunk<pref_draw_label>);
  codeptr_register(PROG_LM, FA_PREF_CALIBRATE_CB, codeptr_thunk<pref_calibrate_cb>);
  codeptr_register(PROG_LM, FA_PREF_ACCEPT_CB, codeptr_thunk<pref_accept_cb>);
  codeptr_register(PROG_LM, FA_PREF_FRAME, codeptr_thunk<pref_frame>);
  codeptr_register(PROG_LM, FA_CAL_DRAW_TITLE, codeptr_thunk<cal_draw_title>);
  codeptr_register(PROG_LM, FA_CAL_BTN_CB, codeptr_thunk<cal_btn_cb>);
  codeptr_register(PROG_LM, FA_CAL_DRAW_ROW, codeptr_thunk<cal_draw_row>);
  codeptr_register(PROG_LM, FA_CAL_FRAME, codeptr_thunk<cal_frame>);
  codeptr_register(PROG_LM, FA_SND_FX_TOGGLE, codeptr_thunk<snd_fx_toggle>);
  codeptr_register(PROG_LM, FA_SND_MUSIC_TOGGLE, codeptr_thunk<snd_music_toggle>);
  // The number is kept by hand and must match the registrations above.
  return 19;
}

namespace {

// The variable exists only for its initialiser, which registers the code pointers during static
// initialisation.
[[maybe_unused]] const int prefs_codeptrs_registered = prefs_codeptrs();

// The shell's start-up reaches pref_apply_all through the services table.
[[maybe_unused]] const bool prefs_services = [] {
  // Setting an empty table hands back the one in force, which is then put back with this one
  // member filled in, so services set by other modules survive.
  shell_services t = shell_services_set({});
  t.pref_apply_all = pref_apply_all;
  shell_services_set(t);
  return true;
}();

}  // namespace
