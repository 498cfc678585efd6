// The preferences dialog: its start-up, its command loop, the item
// callbacks, the toggles (also reached from the keyboard), the device menus
// with their conflicts and the application of the device settings.
#include "flight/prefs_dialog.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kv_flight_hooks.h"
#include "flight/alerts.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/dialog_kit_draw.h"
#include "flight/input_devices.h"
#include "flight/kv_seam.h"
#include "flight/quit_prompt.h"
#include "flight/sliders.h"
#include "flight/str_pool.h"
#include "flight/time_base.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "sound/sx_manager.h"

namespace {

// prefs_cb_b's engraved label.
constexpr uint8_t PD_ENGRAVE_A = 193, PD_ENGRAVE_B = 177, PD_ENGRAVE_C = 192;
// Label offsets of the callbacks.
constexpr int16_t PD_LABEL_Y = 4, PD_DEVICE_X = 4, PD_DEVICE_LABEL_Y = 10, PD_DEVICE_CAPTION_Y = 3;
// Measured inwards from the left and right edges of the button.
constexpr int16_t PD_RIVET_LEFT = 3, PD_RIVET_RIGHT = 6;

// The index is not checked: i must be from 0 to PREFS_ITEM_COUNT - 1.
far_ptr pd_item(int16_t i) { return far_add(PREFS_ITEMS, static_cast<uint32_t>(i) * ITEM_SIZE); }
void pd_set(int16_t i, uint16_t field, int16_t v) { far_wr16(far_add(pd_item(i), field), static_cast<uint16_t>(v)); }
void pd_mask(int16_t i, uint8_t mask) { far_wr8(far_add(pd_item(i), ITEM_MASK), mask); }
// Item callbacks return 0 and hand their command over through this word; prefs_dialog acts on the
// codes in its switch.
void pd_result(int16_t command) { ds_wr16(KV_DLG_RESULT, static_cast<uint16_t>(command)); }

bool pd_joystick_present() { return ds_rd8(layout_var(G_joy_present)) != 0; }

// The flight picture as the dialog draws it behind itself.
void pd_draw_frame() { kv_seam().kv_draw_frame(static_cast<int16_t>(ds_rd16(KV_REDRAW_PAGES)), 0); }

// The dialogs' title look (font and colour of dlg_title_text) for the
// labels drawn next.
void pd_title_look() {
  kit_font(ds_rd16(KV_TITLE_LARGE) != 0 ? KV_FONT_LARGE : KV_FONT_ALERT);
  // The flag is ORed in so that the driver's other text flags survive.
  drv_wr8(DRV_TEXT_FLAGS, static_cast<uint8_t>(drv_rd8(DRV_TEXT_FLAGS) | TEXT_NO_BG));
  drv_wr8(DRV_TEXT_FG, ds_rd8(KV_TITLE_COLOUR));
}

// The device settings' conflicts: the setting and choice refused while the
// other setting has its choice, and the message's two ids. Rows of one
// setting and choice are tried in order.
struct pd_conflict {
  // a names the refused choice and b the one that blocks it.
  int16_t item, choice, other, other_choice, a, b;
};
// Each conflict is listed from both sides, so it is refused whichever setting is chosen first; a
// new one needs two rows. Order shows when two rows apply: with DEVICE2 and DEVICE3 both at 1,
// choice 3 of DEVICE1 reports ids 39 and 40.
constexpr pd_conflict PD_CONFLICTS[] = {
    {PREFS_DEVICE1, 3, PREFS_DEVICE2, 1, 39, 40}, {PREFS_DEVICE1, 3, PREFS_DEVICE3, 1, 39, 41},
    {PREFS_DEVICE1, 3, PREFS_DEVICE3, 2, 39, 42}, {PREFS_DEVICE2, 1, PREFS_DEVICE1, 3, 40, 39},
    {PREFS_DEVICE2, 1, PREFS_DEVICE3, 2, 40, 42}, {PREFS_DEVICE2, 2, PREFS_DEVICE3, 1, 43, 41},
    {PREFS_DEVICE3, 1, PREFS_DEVICE1, 3, 41, 39}, {PREFS_DEVICE3, 1, PREFS_DEVICE2, 2, 41, 43},
    {PREFS_DEVICE3, 2, PREFS_DEVICE1, 3, 42, 39}, {PREFS_DEVICE3, 2, PREFS_DEVICE2, 1, 42, 40},
};

// The four toggles: value item, label item, base label id.
struct pd_toggle {
  int16_t item, label, base;
};
// prefs_init walks this table, while the flips below name the same constants directly, so a
// changed item or base must reach both.
constexpr pd_toggle PD_TOGGLES[] = {
    {PREFS_JOYSTICK, PREFS_JOYSTICK_LABEL, PREFS_JOYSTICK_BASE},
    {PREFS_MOUSE, PREFS_MOUSE_LABEL, PREFS_MOUSE_BASE},
    {PREFS_SOUND, PREFS_SOUND_LABEL, PREFS_SOUND_BASE},
    {PREFS_GROUND, PREFS_GROUND_LABEL, PREFS_GROUND_BASE},
};
// The device settings: item, menu title (choices follow it), choice count.
struct pd_device {
  int16_t item, title, count;
};
// The label of choice 0 is title + 1: DEVICE1 has title 23 and the labels 24 to 28 for its values
// 0 to 4.
constexpr pd_device PD_DEVICES[] = {
    {PREFS_DEVICE1, DEVICE1_TITLE, DEVICE1_CHOICES},
    {PREFS_DEVICE2, DEVICE2_TITLE, DEVICE2_CHOICES},
    {PREFS_DEVICE3, DEVICE3_TITLE, DEVICE3_CHOICES},
};

// The flips the toggles share with the keyboard.
void pd_flip_joystick() {
  // The setting and the flight flag are flipped separately, and joy_flight_toggle is given no
  // value, so the two must agree before the call.
  toggle(PREFS_JOYSTICK, PREFS_JOYSTICK_LABEL, PREFS_JOYSTICK_BASE);
  joy_flight_toggle();
  pd_result(PREFS_CMD_JOYSTICK);
}
void pd_flip_mouse() {
  toggle(PREFS_MOUSE, PREFS_MOUSE_LABEL, PREFS_MOUSE_BASE);
  mouse_flag_toggle();
  pd_result(PREFS_CMD_MOUSE);
}
int16_t pd_flip_sound() {
  // Read before the toggle, which overwrites it.
  const bool was_on = prefs_value(PREFS_SOUND) != 0;
  toggle(PREFS_SOUND, PREFS_SOUND_LABEL, PREFS_SOUND_BASE);
  if (was_on)
    sx_off();
  else
    sx_on();
  return prefs_value(PREFS_SOUND);
}

}  // namespace

int16_t prefs_value(int16_t item) { return static_cast<int16_t>(far_rd16(far_add(pd_item(item), ITEM_EXTRA))); }
int16_t prefs_label(int16_t item) { return static_cast<int16_t>(far_rd16(far_add(pd_item(item), ITEM_PARAM))); }

void prefs_redraw_behind() {
  // The block and unblock must stay paired, so no return may be put between them.
  quit_block();
  pd_draw_frame();
  kv_seam().wipe_in(DLG_WIPE_DELAY);
  quit_unblock();
}

// ---- Settings -------------------------------------------------------------------------

void toggle_body(int16_t value_item, int16_t label_item, int16_t base) {
  // This relies on the value being 0 or 1, which prefs_init ensures; a 2 would give -1 and a label
  // id below the base. For the mouse, 0 becomes 1 and the label id 11 + 1 = 12.
  const auto value = static_cast<int16_t>(1 - prefs_value(value_item));
  pd_set(value_item, ITEM_EXTRA, value);
  pd_set(label_item, ITEM_PARAM, static_cast<int16_t>(base + value));
  pd_mask(label_item, PREFS_MASK_CHANGED);
}
void toggle(int16_t value_item, int16_t label_item, int16_t base) { toggle_body(value_item, label_item, base); }

// base is the id of choice 0, not the menu title. For DEVICE2, base 30 and value 2 give label 32.
// Only the item changes here; the input devices follow when controls_apply runs.
void device_label_body(int16_t item, int16_t base, int16_t value) {
  pd_set(item, ITEM_EXTRA, value);
  pd_set(item, ITEM_PARAM, static_cast<int16_t>(base + value));
  pd_mask(item, PREFS_MASK_CHANGED);
}
void device_label(int16_t item, int16_t base, int16_t value) { device_label_body(item, base, value); }

void toggle_joystick() {
  // Without a joystick neither the setting nor the dialog result is touched.
  if (pd_joystick_present()) pd_flip_joystick();
}
void toggle_mouse() {
  if (mouse_active() != 0) pd_flip_mouse();
}
int16_t toggle_sound() { return pd_flip_sound(); }

// Everything is derived anew from the three settings, and zeros are written as well, so leaving a
// choice also switches off what it had enabled. DEVICE1 at 4 disables device 0 and turns mouse
// flight on; at 3 it enables device 0 together with the hat views. DEVICE3 at 2 enables device 2
// with the absolute throttle.
void controls_apply() {
  const int16_t a = prefs_value(PREFS_DEVICE1), b = prefs_value(PREFS_DEVICE2), c = prefs_value(PREFS_DEVICE3);
  device_enable_set(0, a >= 1 && a <= 3 ? 1 : 0);
  device_enable_set(1, b >= 1 && b <= 2 ? 1 : 0);
  device_enable_set(2, c >= 1 && c <= 2 ? 1 : 0);
  hat_views_set(a == 3 ? 1 : 0);
  abs_throttle_set(c == 2 ? 1 : 0);
  mouse_flight_set(a == 4 ? 1 : 0);
}

void prefs_init() {
  kv_seam_t& k = kv_seam();
  // The box is loaded first because the labels and masks are then written into its items.
  k.box_load(PREFS_ITEMS, k.res_name(KV_PREFS_BOX_NAME, KV_PREFS_BOX_KIND), PREFS_ITEM_COUNT);
  for (const pd_toggle& t : PD_TOGGLES) {
    // Any nonzero stored value becomes 1, as toggle_body needs.
    const int16_t v = prefs_value(t.item) != 0 ? 1 : 0;
    pd_set(t.item, ITEM_EXTRA, v);
    pd_set(t.label, ITEM_PARAM, static_cast<int16_t>(t.base + v));
    pd_mask(t.label, PREFS_MASK_CHANGED);
  }
  // The value is written back unchanged; the call serves to derive the label id and set the mask.
  // The devices themselves are not applied here.
  for (const pd_device& d : PD_DEVICES)
    device_label(d.item, static_cast<int16_t>(d.title + 1), prefs_value(d.item));
}

// ---- The device menus ------------------------------------------------------------------

int16_t device_check(int16_t item, int16_t choice) {
  // The choice is compared with what the other two settings hold now. With DEVICE2 at 0 and
  // DEVICE3 at 2, choice 3 of DEVICE1 passes the first two rows and is refused by the third, with
  // ids 39 and 42.
  for (const pd_conflict& c : PD_CONFLICTS) {
    if (c.item != item || c.choice != choice || prefs_value(c.other) != c.other_choice) continue;
    calib_slider(c.a, c.b);
    return 0;
  }
  return 1;
}

// Runs the menu as a dialog of its own on ALERT_ITEMS, which takes the place of the active
// preferences items; the caller must activate those again afterwards. On cancel the setting is
// left as it was and -1 is returned.
int16_t device_select(int16_t title, int16_t count, int16_t item) {
  const StackMark mark;
  // Title; the choices and cancel, with their codes.
  const uint16_t texts = stk_alloc(8);
  ds_wr32(texts, str0(title));
  ds_wr32(static_cast<uint16_t>(texts + 4), 0);
  const auto n = static_cast<uint16_t>(count);
  // Room for the choices, cancel and a closing 0; the codes have no closing entry. A count of 5
  // needs 7 pointers (28 bytes) and 6 codes (12 bytes).
  const uint16_t buttons = stk_alloc(static_cast<uint16_t>(4 * (n + 2)));
  const uint16_t codes = stk_alloc(static_cast<uint16_t>(2 * (n + 1)));
  for (uint16_t c = 0; c < n; ++c) {
    ds_wr32(static_cast<uint16_t>(buttons + 4 * c), str0(static_cast<int16_t>(title + 1 + c)));
    ds_wr16(static_cast<uint16_t>(codes + 2 * c), static_cast<uint16_t>(MENU_FIRST_CHOICE + c));
  }
  // Cancel is the last button although its code, 100, lies below those of the choices.
  ds_wr32(static_cast<uint16_t>(buttons + 4 * n), str0(STR_CANCEL));
  ds_wr32(static_cast<uint16_t>(buttons + 4 * (n + 1)), 0);
  ds_wr16(static_cast<uint16_t>(codes + 2 * n), static_cast<uint16_t>(MENU_CANCEL));

  prefs_redraw_behind();
  dlg_activate(ALERT_ITEMS, alert_build(texts, buttons, codes));
  int16_t taken = -1;
  bool done = false;
  while (!done) {
    // Shown (again after a refused choice, whose message covered it).
    ds_wr8(KV_DLG_WIPE, 1);
    kv_seam().dlg_force_redraw();
    for (;;) {
      const int16_t r = dlg_poll();
      if (r == DLG_DONE || r == MENU_CANCEL) {
        done = true;
        break;
      }
      // Other results are ignored and polling goes on. A count of 3 accepts 101 to 103, which
      // become choices 0 to 2.
      if (r < MENU_FIRST_CHOICE || r >= MENU_FIRST_CHOICE + count) continue;
      const auto choice = static_cast<int16_t>(r - MENU_FIRST_CHOICE);
      // This leaves only the inner loop; done is still false, so the menu is shown again for
      // another choice.
      if (device_check(item, choice) == 0) break;
      // The setting must be stored first, because controls_apply reads it back from the item.
      device_label(item, static_cast<int16_t>(title + 1), choice);
      controls_apply();
      taken = choice;
      done = true;
      break;
    }
  }
  prefs_redraw_behind();
  return taken;
}

// ---- The dialog -------------------------------------------------------------------------

int16_t prefs_dialog() {
  kv_seam_t& k = kv_seam();
  const int16_t t0 = k.slider_value(SLIDER_TIME_SCALE);
  k.joy_detect();
  int16_t focus = PREFS_FOCUS_FIRST;
  for (;;) {
    // Repeated after every sub-dialog, since device_select has made other items active.
    dlg_activate(PREFS_ITEMS, PREFS_ITEM_COUNT);
    dlg_select(focus);
    ds_wr8(KV_DLG_WIPE, 1);
    k.dlg_force_redraw();
    int16_t next = -1;
    // next stays -1 while the dialog remains on screen; a sub-dialog sets it to the item to focus,
    // which ends this loop and shows the dialog again.
    while (next < 0) {
      switch (dlg_poll()) {
        case PREFS_CMD_TIME_SCALE: k.time_scale_apply(); break;
        case PREFS_CMD_WORLD:
        // The ground toggle shares this path, so flipping it applies the world detail again with
        // the slider unchanged. The picture is drawn after the detail is applied so that it shows
        // the new level.
        case PREFS_CMD_GROUND:
          k.dlg_force_redraw();
          k.world_detail_apply(k.slider_value(SLIDER_WORLD_DETAIL));
          pd_draw_frame();
          break;
        case PREFS_CMD_AIRCRAFT:
          k.dlg_force_redraw();
          k.aircraft_detail_apply(k.slider_value(SLIDER_AIRCRAFT_DETAIL));
          pd_draw_frame();
          break;
        case PREFS_CMD_DONE:
          pd_draw_frame();
          k.wipe_in(DLG_WIPE_DELAY);
          // Only the start and end values count: moving the slider away and back again returns 0.
          return k.slider_value(SLIDER_TIME_SCALE) != t0 ? 1 : 0;
        case PREFS_CMD_DEVICE1:
          // The result is not needed, because device_select has already stored and applied the
          // choice.
          device_select(DEVICE1_TITLE, DEVICE1_CHOICES, PREFS_DEVICE1);
          next = PREFS_FOCUS_DEVICE1;
          break;
        case PREFS_CMD_DEVICE2:
          device_select(DEVICE2_TITLE, DEVICE2_CHOICES, PREFS_DEVICE2);
          next = PREFS_FOCUS_DEVICE2;
          break;
        case PREFS_CMD_DEVICE3:
          device_select(DEVICE3_TITLE, DEVICE3_CHOICES, PREFS_DEVICE3);
          next = PREFS_FOCUS_DEVICE3;
          break;
        case PREFS_CMD_CALIBRATE:
          devices_dialog();
          next = PREFS_FOCUS_CALIBRATE;
          break;
        // The joystick, mouse and sound commands end here, as their callbacks have already done
        // the work.
        default: break;
      }
    }
    focus = next;
  }
}

// ---- Item callbacks ----------------------------------------------------------------------

int16_t prefs_cb_labels() {
  inset_box();
  // Narrowed before the label test, so an item without a label also stops reacting to the in and
  // out events until a change sets PREFS_MASK_CHANGED again.
  far_wr8(far_add(kit_item(), ITEM_MASK), PREFS_MASK_DRAW);
  const uint16_t label = kit_label();
  if (label == 0) return 0;
  const kit_rect r = kit_cur_rect();
  // Set after inset_box and just before the text, since font and colour are shared drawing state.
  pd_title_look();
  gfx_text(label, kv_text_center_x(label, r.x, r.w), kit_at(r.y, PD_LABEL_Y));
  return 0;
}

int16_t prefs_cb_devices() {
  inset_box();
  far_wr8(far_add(kit_item(), ITEM_MASK), PREFS_MASK_DRAW);
  const kit_rect r = kit_cur_rect();
  const uint16_t label = kit_label();
  pd_title_look();
  // The setting's label is the lower line: for an item at y 50 the caption goes to 53 and this to
  // 60.
  if (label != 0) gfx_text(label, kit_at(r.x, PD_DEVICE_X), kit_at(r.y, PD_DEVICE_LABEL_Y));
  const far_ptr caption = str0(STR_DEVICE_CAPTION);
  // Only the offset is passed on, so the caption must lie in the data segment like the item
  // labels.
  if (caption != 0) gfx_text(far_off(caption), kit_at(r.x, PD_DEVICE_X), kit_at(r.y, PD_DEVICE_CAPTION_Y));
  return 0;
}

int16_t prefs_cb_button() {
  const kit_rect r = kit_cur_rect();
  // The frame comes first so that the rivets are drawn over it.
  dlg_frame();
  item_frame_bitmap(kit_at(r.x, PD_RIVET_LEFT), kit_at(r.y, PREFS_RIVET_Y), PREFS_RIVETS);
  item_frame_bitmap(kit_at(r.x + r.w, -PD_RIVET_RIGHT), kit_at(r.y, PREFS_RIVET_Y), PREFS_RIVETS);
  return 0;
}

int16_t prefs_slider0() { return slider_draw(SLIDER_TIME_SCALE); }
// The numbers in these names don't follow the order of the commands: slider 1 is the aircraft
// detail and slider 2 the world detail.
int16_t prefs_slider1() { return slider_draw(SLIDER_AIRCRAFT_DETAIL); }
int16_t prefs_slider2() { return slider_draw(SLIDER_WORLD_DETAIL); }

int16_t prefs_cb_a() {
  // Nothing is closed here; prefs_dialog leaves when it receives the command.
  if (toggle_press() != 0) pd_result(PREFS_CMD_DONE);
  return 0;
}

int16_t prefs_cb_b() {
  const kit_rect r = kit_cur_rect();
  // This label doesn't go through pd_title_look, so it has to choose its own font.
  kit_font(KV_FONT_ALERT);
  text_engrave(kit_label(), PD_ENGRAVE_A, PD_ENGRAVE_B, PD_ENGRAVE_C, r.x, r.y);
  return 0;
}

int16_t toggle_joystick_cb() {
  // toggle_press comes first so that it runs on each call, even with no joystick present; swapping
  // the tests would skip it.
  if (toggle_press() != 0 && pd_joystick_present()) pd_flip_joystick();
  return 0;
}

int16_t toggle_mouse_cb() {
  // The same order as for the joystick: the press is handled even when no mouse is active.
  if (toggle_press() != 0 && mouse_active() != 0) pd_flip_mouse();
  return 0;
}

int16_t toggle_sound_cb() {
  if (toggle_press() != 0) {
    pd_flip_sound();
    // The command is posted here and not in pd_flip_sound, so the keyboard's toggle_sound leaves
    // the dialog result alone.
    pd_result(PREFS_CMD_SOUND);
  }
  return 0;
}

int16_t toggle_ground() {
  if (toggle_press() != 0) {
    // Only the setting and its label change here; the command makes prefs_dialog apply the detail
    // and redraw the picture.
    toggle(PREFS_GROUND, PREFS_GROUND_LABEL, PREFS_GROUND_BASE);
    pd_result(PREFS_CMD_GROUND);
  }
  return 0;
}

int16_t prefs_cb_c() {
  // The menu is opened by prefs_dialog and not from here, so no second dialog runs inside an item
  // callback. The next three callbacks work the same way.
  if (button_press(0) != 0) pd_result(PREFS_CMD_DEVICE1);
  return 0;
}
int16_t prefs_cb_d() {
  if (button_press(0) != 0) pd_result(PREFS_CMD_DEVICE2);
  return 0;
}
int16_t prefs_cb_e() {
  if (button_press(0) != 0) pd_result(PREFS_CMD_DEVICE3);
  return 0;
}
int16_t prefs_cb_f() {
  if (button_press(0) != 0) pd_result(PREFS_CMD_CALIBRATE);
  return 0;
}

// ---- Registration -------------------------------------------------------------------------

namespace {

// Registration happens as this constant is initialized, with no call from elsewhere. Each row ties
// a far address to the function that stands for it, so a new item callback needs both its address
// constant and a row here.
[[maybe_unused]] const bool prefs_codeptrs = [] {
  const struct {
    uint32_t at;
    codeptr_fn fn;
  } rows[] = {
      {CB_PREFS_LABELS, codeptr_thunk<prefs_cb_labels>},
      {CB_PREFS_DEVICES, codeptr_thunk<prefs_cb_devices>},
      {CB_PREFS_BUTTON, codeptr_thunk<prefs_cb_button>},
      {CB_PREFS_SLIDER0, codeptr_thunk<prefs_slider0>},
      {CB_PREFS_SLIDER1, codeptr_thunk<prefs_slider1>},
      {CB_PREFS_SLIDER2, codeptr_thunk<prefs_slider2>},
      {CB_PREFS_A, codeptr_thunk<prefs_cb_a>},
      {CB_PREFS_B, codeptr_thunk<prefs_cb_b>},
      {CB_TOGGLE_JOYSTICK, codeptr_thunk<toggle_joystick_cb>},
      {CB_TOGGLE_MOUSE, codeptr_thunk<toggle_mouse_cb>},
      {CB_TOGGLE_SOUND, codeptr_thunk<toggle_sound_cb>},
      {CB_TOGGLE_GROUND, codeptr_thunk<toggle_ground>},
      {CB_PREFS_C, codeptr_thunk<prefs_cb_c>},
      {CB_PREFS_D, codeptr_thunk<prefs_cb_d>},
      {CB_PREFS_E, codeptr_thunk<prefs_cb_e>},
      {CB_PREFS_F, codeptr_thunk<prefs_cb_f>},
  };
  for (const auto& row : rows) codeptr_register(PROG_KV, row.at, row.fn);
  // The flight program's main routine applies the devices after loading
  // the preferences.
  kv_flight.controls_apply = controls_apply;
  return true;
}();

}  // namespace
