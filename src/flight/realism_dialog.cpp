// The in-flight realism dialog (realism.h): its modal run, the opening
// that marks the uncredited options, the state items and graded labels,
// and its item callbacks (option buttons, graded buttons, presets,
// restore, accept, the title with the percent, and the panel's frames).
// The dialog edits the block bound at mission start; everything it keeps
// is in the flight program's data.
#include "core/codeptr.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/kv_strings.h"
#include "flight/advice.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/dialog_kit_draw.h"
#include "flight/gauges.h"
#include "flight/kv_seam.h"
#include "flight/realism.h"
#include "flight/sliders.h"
#include "flight/str_pool.h"
#include "flight/vcr_views.h"
#include "gfx/ui_toolkit.h"

namespace {

// Palette indices of the options panel and of the caption.
constexpr uint8_t RD_PANEL_BG = 184;
constexpr uint8_t RD_TOP = 194, RD_TOP_IN = 181, RD_SIDE = 192, RD_SIDE_IN = 191;
constexpr uint8_t RD_BOTTOM = 196, RD_BOTTOM_IN = 193, RD_BOTTOM_IN2 = 192;
constexpr uint8_t RD_CAPTION_A = 193, RD_CAPTION_B = 177, RD_CAPTION_C = 192;

// The index must lie inside the item table, since nothing here checks it.
far_ptr rd_item(int16_t i) { return far_add(REALISM_ITEMS, static_cast<uint32_t>(i) * ITEM_SIZE); }
uint16_t rd_edited() { return ds_rd16(KV_REALISM_EDITED); }
// Options are signed bytes. Reading them with their sign lets the exit comparison and the graded
// labels use them as ordinary small numbers.
int8_t rd_option(uint16_t i) { return s8(ds_rd8(u16(rd_edited() + i))); }
void rd_set_option(uint16_t i, int8_t v) { ds_wr8(u16(rd_edited() + i), u8(static_cast<uint32_t>(v))); }
// The button's extra word holds the option index in its low bits and flag bits such as plain and
// uncredited beside it, so the index has to be masked out before it addresses a table.
uint16_t rd_button_option(far_ptr button) { return far_rd16(far_add(button, ITEM_EXTRA)) & REALISM_BTN_OPTION; }
void rd_mark(int16_t i) { far_wr8(far_add(rd_item(i), ITEM_MASK), REALISM_MASK_REDRAW); }
// Item callbacks run for drawing as well as for input. They draw first and then change state only
// when this is true, so that one click acts once.
bool rd_released() { return (kit_state() & ITEM_S_RELEASED) != 0; }
void rd_result(int16_t r) { ds_wr16(KV_DLG_RESULT, u16(static_cast<uint32_t>(r))); }
bool rd_flag(uint16_t table, uint16_t option) { return ds_rd8(u16(table + option)) != 0; }

// An option button or a preset-like one: the alternate colours for a
// fixed option unless the word says plain, else the closed-groove button.
int16_t rd_option_button(uint16_t word) {
  const uint16_t option = word & REALISM_BTN_OPTION;
  if ((word & REALISM_BTN_PLAIN) == 0 && rd_flag(KV_REALISM_FIXED, option)) return button_bitmap();
  return button_press(0);
}

// A change shown at once while the outside view is up.
void rd_changed_in_view0() {
  if (ds_rd16(KV_CUR_VIEW) == 0) rd_result(REALISM_RESULT_CHANGED);
}

// Two columns of rivets at x and x + 7 from the item's top.
void rd_rivets(int16_t left, int16_t right) {
  const kit_rect r = kit_cur_rect();
  item_frame_bitmap(r.x, r.y, left);
  item_frame_bitmap(kit_at(r.x, REALISM_RIVET_DX), r.y, right);
}

// A filled rectangle with the item rectangle saved and put back around it.
void rd_fill(int x, int y, int w, int h) {
  rect_save();
  kit_fill(RD_PANEL_BG, x, y, w, h);
  kv_rect_restore();
}

// The lambda runs during static initialization for its side effect of registering each callback
// under its code pointer. The bool itself is not read. A new callback in this dialog needs a row
// in this table.
[[maybe_unused]] const bool realism_codeptrs = [] {
  const struct {
    uint32_t at;
    codeptr_fn fn;
  } rows[] = {
      {CB_REALISM_PRESET, codeptr_thunk<realism_preset>},
      {CB_REALISM_TOGGLE, codeptr_thunk<realism_toggle>},
      {CB_REALISM_CYCLE_FM, codeptr_thunk<realism_cycle_fm>},
      {CB_REALISM_CYCLE_COMBAT, codeptr_thunk<realism_cycle_combat>},
      {CB_REALISM_ACCEPT, codeptr_thunk<realism_accept>},
      {CB_REALISM_RESTORE, codeptr_thunk<realism_restore>},
      {CB_REALISM_FRAME, codeptr_thunk<realism_cb_frame>},
      {CB_REALISM_TITLE, codeptr_thunk<realism_title>},
      {CB_REALISM_PANEL, codeptr_thunk<realism_cb_panel>},
      {CB_REALISM_A, codeptr_thunk<realism_cb_a>},
      {CB_REALISM_B, codeptr_thunk<realism_cb_b>},
      {CB_REALISM_C, codeptr_thunk<realism_cb_c>},
      {CB_REALISM_BAR, codeptr_thunk<realism_bar>},
      {CB_REALISM_D, codeptr_thunk<realism_cb_d>},
  };
  for (const auto& row : rows) codeptr_register(PROG_KV, row.at, row.fn);
  return true;
}();

}  // namespace

// ---- The modal run -------------------------------------------------------------------

int16_t realism_dialog_in_flight() {
  const StackMark mark;
  // This copy is separate from the one realism_open makes for the restore button. It is what the
  // exit code compares with to find out which options really changed.
  const uint16_t kept = stk_alloc(REALISM_OPTIONS);
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) ds_wr8(u16(kept + i), u8(static_cast<uint32_t>(rd_option(i))));
  // The marks, states and labels are written into the items before they are activated, so the
  // first draw already shows the current options.
  realism_open();
  dlg_activate(REALISM_ITEMS, REALISM_ITEM_COUNT);
  ds_wr8(KV_DLG_REDRAW_REQ, 1);
  // Only DLG_DONE leaves the loop. A redraw result raises the request again for the next poll, and
  // other results are simply polled past, because the buttons have already edited the block.
  for (;;) {
    const int16_t r = dlg_poll();
    if (r == DLG_DONE) break;
    if (r == REALISM_RESULT_REDRAW) ds_wr8(KV_DLG_REDRAW_REQ, 1);
  }
  const auto was = [kept](uint16_t i) { return s8(ds_rd8(u16(kept + i))); };
  bool clear_top = false;
  // A change to one of these four options clears the message area at the top. The test compares
  // values, so an option switched off and on again does not count as changed.
  for (const uint16_t i : {REALISM_OPT_GUNS, REALISM_OPT_ENGINE, REALISM_OPT_ADVICE, REALISM_RANGE})
    clear_top = clear_top || was(i) != rd_option(i);
  if (clear_top) kv_seam().msg_clear_top();
  // This depends on the current value, not on a change: with advice off, the condition bytes are
  // zeroed at each exit. KV_ADVICE_END itself is not cleared.
  if (rd_option(REALISM_OPT_ADVICE) == 0) {
    for (uint16_t a = KV_ADVICE_COND_FIRST; a < KV_ADVICE_END; ++a) ds_wr8(a, 0);
    ds_wr16(KV_LSO_SHOWN, 0xFFFF);
  }
  kv_realism_changed_522c();
  kv_seam().redraw_all();
  // The result is the old value minus the new one for the lowest-numbered option that differs. If
  // option 3 is the first to differ and went from 1 to 0, the caller gets 1; from 0 to 1 it gets
  // -1. Later differences do not add to it, and 0 means that nothing changed.
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i)
    if (was(i) != rd_option(i)) return sub16(was(i), rd_option(i));
  return 0;
}

// Takes the snapshot that realism_restore puts back, brings states and labels up to date, then
// renews the uncredited mark on each option button. It must run before any edit, or the snapshot
// would hold edited values.
void realism_open() {
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i)
    ds_wr8(u16(KV_REALISM_OPENED + i), u8(static_cast<uint32_t>(rd_option(i))));
  realism_label_cb();
  for (int16_t k = REALISM_ITEM_BUTTON_FIRST; k <= REALISM_ITEM_BUTTON_LAST; ++k) {
    const far_ptr word = far_add(rd_item(k), ITEM_EXTRA);
    const uint16_t w = far_rd16(word);
    const bool uncredited = realism_uncredited(static_cast<int16_t>(w & REALISM_BTN_OPTION)) != 0;
    // The flag is cleared as well as set, because the items persist between openings and an old
    // mark would otherwise remain.
    far_wr16(word, uncredited ? u16(w | REALISM_BTN_UNCREDITED) : u16(w & ~REALISM_BTN_UNCREDITED));
  }
}

void realism_label_cb() { realism_label_cb_body(); }

// Each button at index k has its state item at k + REALISM_ITEM_STATE_STEP. The state's extra word
// becomes 1 for any nonzero option and 0 otherwise, and the item is marked for redraw. The presets
// and restore come through here because they can change many options at once.
void realism_label_cb_body() {
  for (int16_t k = REALISM_ITEM_BUTTON_FIRST; k <= REALISM_ITEM_STATE_LAST; ++k) {
    const far_ptr state = rd_item(static_cast<int16_t>(k + REALISM_ITEM_STATE_STEP));
    far_wr16(far_add(state, ITEM_EXTRA), rd_option(rd_button_option(rd_item(k))) != 0 ? 1 : 0);
    far_wr8(far_add(state, ITEM_MASK), REALISM_MASK_REDRAW);
  }
  realism_labels();
}

// A graded label's text is the first string of its group plus the grade, so grade 2 shows the
// string two places after the first. The strings of a group must therefore stay consecutive and in
// grade order.
void realism_labels() {
  const auto label = [](int16_t item, int16_t first, uint16_t option) {
    far_wr16(far_add(rd_item(item), ITEM_PARAM), u16(static_cast<uint32_t>(add16(first, rd_option(option)))));
  };
  label(REALISM_ITEM_LABEL_FM, REALISM_STR_FM, REALISM_GRADED2);
  label(REALISM_ITEM_LABEL_COMBAT, REALISM_STR_COMBAT, REALISM_GRADED1);
  for (int16_t i = REALISM_ITEM_LABEL_COMBAT; i <= REALISM_ITEM_SUMMARY; ++i) rd_mark(i);
}

// ---- Buttons ---------------------------------------------------------------------------

int16_t realism_toggle() {
  // The button is drawn on each call, and the option flips only on release. A locked option keeps
  // its value.
  const uint16_t word = kit_item_word(ITEM_EXTRA);
  rd_option_button(word);
  if (!rd_released()) return 0;
  const uint16_t option = word & REALISM_BTN_OPTION;
  // The state item is found from the engine's current index, so this is valid only while the
  // engine is running the callback of that very button.
  const auto state = static_cast<int16_t>(static_cast<int16_t>(ds_rd16(KV_CUR_INDEX)) + REALISM_ITEM_STATE_STEP);
  if (!rd_flag(KV_REALISM_LOCKED, option)) {
    // Any nonzero value turns to 0 and 0 turns to 1, so the stored result is a plain on or off.
    const int8_t now = rd_option(option) == 0 ? int8_t{1} : int8_t{0};
    rd_set_option(option, now);
    far_wr16(far_add(rd_item(state), ITEM_EXTRA), static_cast<uint16_t>(now));
    // The palette option reports its change whatever view is up, unlike the presets and restore,
    // which report only in view 0.
    if (option == REALISM_OPT_PALETTE) rd_result(REALISM_RESULT_CHANGED);
    rd_mark(REALISM_ITEM_SUMMARY);
  }
  // This redraw is outside the lock test, so the state item is also refreshed after a click on a
  // locked option.
  rd_mark(state);
  return 0;
}

namespace {

// A graded option's button: the next grade, then the labels.
int16_t rd_cycle(uint16_t option) {
  button_press(0);
  if (!rd_released()) return 0;
  // The next grade comes from realism_cb, given the present grade and the number of grades. Only
  // the labels need refreshing afterwards, as a graded option shows its value as text.
  rd_set_option(option, static_cast<int8_t>(realism_cb(rd_option(option), REALISM_GRADES)));
  realism_labels();
  return 0;
}

}  // namespace

// The flight model uses the second graded option and combat the first, the same pairing as in
// realism_labels. Both places must agree or a button would change the other's label.
int16_t realism_cycle_fm() { return rd_cycle(REALISM_GRADED2); }
int16_t realism_cycle_combat() { return rd_cycle(REALISM_GRADED1); }

int16_t realism_preset() {
  toggle_press();
  if (!rd_released()) return 0;
  // For a preset button the extra word is a row number, not an option with flags. Rows are
  // REALISM_OPTIONS bytes long, so preset 2 starts 32 bytes into the table.
  const uint16_t row = u16(KV_REALISM_PRESETS + static_cast<uint32_t>(kit_item_word(ITEM_EXTRA)) * REALISM_OPTIONS);
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i)
    if (!rd_flag(KV_REALISM_LOCKED, i)) rd_set_option(i, s8(ds_rd8(u16(row + i))));
  realism_label_cb();
  rd_changed_in_view0();
  return 0;
}

int16_t realism_restore() {
  toggle_press();
  if (!rd_released()) return 0;
  // All sixteen values go back without a look at the lock table, since they are the ones that were
  // in force when the dialog opened.
  for (uint16_t i = 0; i < REALISM_OPTIONS; ++i) rd_set_option(i, s8(ds_rd8(u16(KV_REALISM_OPENED + i))));
  realism_label_cb();
  rd_changed_in_view0();
  return 0;
}

// There is nothing to copy on accept, because the buttons edit the bound block directly. It only
// posts the result.
int16_t realism_accept() {
  toggle_press();
  if (rd_released()) rd_result(REALISM_RESULT_ACCEPT);
  return 0;
}

int16_t realism_preset_cb(uint16_t word) { return realism_preset_cb_body(word); }

// Draws the button for the given word and returns the masked release bit as it is, so a caller
// should test for nonzero and not for 1.
int16_t realism_preset_cb_body(uint16_t word) {
  rd_option_button(word);
  return static_cast<int16_t>(kit_state() & ITEM_S_RELEASED);
}

// ---- Drawing ---------------------------------------------------------------------------

int16_t realism_title() {
  const far_ptr param = far_add(kit_item(), ITEM_PARAM);
  // The percent is worked out again at each draw. Its text is lent to the item only while the
  // title is drawn, and the parameter is then set to 0xFFFF.
  far_wr16(param, itoa_static(kv_seam().kv_realism_percent()));
  dlg_title_text();
  far_wr16(param, 0xFFFF);
  return 0;
}

int16_t realism_cb_panel() {
  // The panel goes down first so that the caption, centred across its width and 3 below its top,
  // lands on top of it.
  framed_panel();
  const kit_rect r = kit_cur_rect();
  kit_font(KV_GAUGE_FONT);
  const uint16_t text = far_off(str0(REALISM_STR_PANEL));
  text_engrave(text, RD_CAPTION_A, RD_CAPTION_B, RD_CAPTION_C, kv_text_center_x(text, r.x, r.w), kit_at(r.y, 3));
  return 0;
}

int16_t realism_cb_frame() {
  inset_box();
  const kit_rect r = kit_cur_rect();
  // A nonzero extra word asks for the knob, drawn 2 in from the corner. A bitmap handle of 0 is
  // skipped, leaving just the inset box.
  if (kit_item_word(ITEM_EXTRA) != 0) {
    const uint16_t knob = slider_bitmaps();
    if (knob != 0) gfx_sprite(knob, kit_at(r.x, 2), kit_at(r.y, 2));
  }
  far_wr8(far_add(kit_item(), ITEM_MASK), REALISM_MASK_DRAW);
  return 0;
}

// This callback and the next two differ only in which rivet bitmap goes left and which goes right.
int16_t realism_cb_a() {
  rd_rivets(1, 2);
  return 0;
}

int16_t realism_cb_b() {
  rd_rivets(2, 2);
  return 0;
}

int16_t realism_cb_c() {
  rd_rivets(2, 1);
  return 0;
}

int16_t realism_cb_d() {
  const kit_rect r = kit_cur_rect();
  dlg_frame();
  item_frame_bitmap(kit_at(r.x, 2), kit_at(r.y, REALISM_FRAME_RIVET_DY), REALISM_FRAME_RIVETS);
  // The right rivets mirror the left ones: with x = 100 and w = 50 they stand at 145, and the left
  // ones at 102.
  item_frame_bitmap(kit_at(r.x, r.w - 5), kit_at(r.y, REALISM_FRAME_RIVET_DY), REALISM_FRAME_RIVETS);
  return 0;
}

// Draws a wide body on a narrower foot, whose sides stand 11 in from the body's. The fills come
// first so that the lines stay visible. Where lines meet, the later one wins, so their order
// settles the corner colours.
int16_t realism_bar() {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h, b = y + h, rt = x + w;
  // With x = y = 0 and w = h = 100, the body fill starts at (2, 2) and is 97 by 67, while the foot
  // fill starts at (13, 68) and is 75 by 31. Both share the numbers used by the outline below, so
  // they must change together.
  rd_fill(x + 2, y + 2, w - 3, h - 33);
  rd_fill(x + 13, b - 32, w - 25, 31);
  kit_line(RD_TOP, x, y, rt, y);
  kit_line(RD_TOP_IN, x + 1, y + 1, rt - 1, y + 1);
  kit_line(RD_SIDE, x, y + 1, x, b - 31);
  kit_line(RD_SIDE, rt, y + 1, rt, b - 31);
  kit_line(RD_SIDE, x + 11, b - 30, x + 11, b);
  kit_line(RD_SIDE, rt - 11, b - 30, rt - 11, b);
  kit_line(RD_SIDE_IN, x + 1, y + 2, x + 1, b - 31);
  kit_line(RD_SIDE_IN, rt - 1, y + 2, rt - 1, b - 31);
  kit_line(RD_SIDE_IN, x + 12, b - 30, x + 12, b);
  kit_line(RD_SIDE_IN, rt - 12, b - 30, rt - 12, b);
  kit_line(RD_BOTTOM, x + 11, b, rt - 11, b);
  // These short lines are the shoulders where the body steps in to the foot, drawn outwards-in
  // from each side. The two inner shades repeat them one and two rows higher.
  kit_line(RD_BOTTOM, x, b - 29, x + 10, b - 29);
  kit_line(RD_BOTTOM, rt, b - 29, rt - 10, b - 29);
  kit_line(RD_BOTTOM_IN, x + 11, b - 1, rt - 11, b - 1);
  kit_line(RD_BOTTOM_IN, x, b - 30, x + 11, b - 30);
  kit_line(RD_BOTTOM_IN, rt, b - 30, rt - 11, b - 30);
  kit_line(RD_BOTTOM_IN2, x + 11, b - 2, rt - 11, b - 2);
  kit_line(RD_BOTTOM_IN2, x + 2, b - 31, x + 12, b - 31);
  kit_line(RD_BOTTOM_IN2, rt - 2, b - 31, rt - 12, b - 31);
  return 0;
}
