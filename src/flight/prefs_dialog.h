// The in-flight preferences dialog (F10) and the control devices: three
// sliders (time scale, world detail, aircraft detail), the on/off toggles
// (joystick, mouse, sound, ground detail), three device settings chosen from
// small menus with their conflicts, the calibration menu for the devices
// chosen and the calibration sequences that sample the axes through the
// quit box. Every setting lives in word +16 of an item of the program's own
// preferences item array (the control-option words the preference files
// load and save, dos/kv_shell_services.h), its label in the string-pool id
// word +14 of its label item. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/kv_shell_services.h"

// ---- The item array ----------------------------------------------------------------
// 25 items in the program's far data (run-time address, linear LIN_PREFS_ITEMS).
inline constexpr far_ptr PREFS_ITEMS = make_far(0x3B74, 0x0015);
static_assert(far_seg(PREFS_ITEMS) * 16u + far_off(PREFS_ITEMS) == LIN_PREFS_ITEMS);
inline constexpr int16_t PREFS_ITEM_COUNT = 25;
// The box file: the near name and the resource kind.
inline constexpr uint16_t KV_PREFS_BOX_NAME = 0x1168;
inline constexpr uint16_t KV_PREFS_BOX_KIND = 0x05C0;

// Items: the toggles' value and label items, the device settings (value and
// label in one item).
inline constexpr int16_t PREFS_JOYSTICK = 12, PREFS_JOYSTICK_LABEL = 13;
inline constexpr int16_t PREFS_MOUSE = 14, PREFS_MOUSE_LABEL = 15;
inline constexpr int16_t PREFS_SOUND = 16, PREFS_SOUND_LABEL = 17;
inline constexpr int16_t PREFS_GROUND = 22, PREFS_GROUND_LABEL = 23;
inline constexpr int16_t PREFS_DEVICE1 = 4, PREFS_DEVICE2 = 6, PREFS_DEVICE3 = 8;
static_assert(prefs_setting_lin(PREFS_DEVICE1) == LIN_PREFS_DEVICE1 &&
              prefs_setting_lin(PREFS_DEVICE2) == LIN_PREFS_DEVICE2 &&
              prefs_setting_lin(PREFS_DEVICE3) == LIN_PREFS_DEVICE3 &&
              prefs_setting_lin(PREFS_JOYSTICK) == LIN_PREFS_JOYSTICK &&
              prefs_setting_lin(PREFS_MOUSE) == LIN_PREFS_MOUSE && prefs_setting_lin(PREFS_SOUND) == LIN_PREFS_SOUND &&
              prefs_setting_lin(PREFS_GROUND) == LIN_PREFS_GROUND);

// Label ids (string-pool group 0) of a toggle: base + value.
inline constexpr int16_t PREFS_JOYSTICK_BASE = 13, PREFS_MOUSE_BASE = 11, PREFS_SOUND_BASE = 9,
                         PREFS_GROUND_BASE = 16;
// The label event mask a change sets (in, out, draw) and the one the label
// callbacks leave (draw).
inline constexpr uint8_t PREFS_MASK_CHANGED = 0x43;
inline constexpr uint8_t PREFS_MASK_DRAW = 0x40;

// The device settings: menu title id (its choices are the ids after it,
// the label is first choice + choice), choice count.
inline constexpr int16_t DEVICE1_TITLE = 23, DEVICE1_CHOICES = 5;
inline constexpr int16_t DEVICE2_TITLE = 29, DEVICE2_CHOICES = 3;
inline constexpr int16_t DEVICE3_TITLE = 33, DEVICE3_CHOICES = 4;
// The device menu's cancel button, its code, and the first choice's code.
inline constexpr int16_t STR_CANCEL = 22;
inline constexpr int16_t MENU_CANCEL = 100, MENU_FIRST_CHOICE = 101;
// The conflict message's middle line.
inline constexpr int16_t STR_CONFLICT_MIDDLE = 38;
// prefs_cb_devices's second line.
inline constexpr int16_t STR_DEVICE_CAPTION = 15;
// The calibration menu's title.
inline constexpr int16_t STR_CALIB_TITLE = 44;

// Commands of the dialog (dlg_result).
inline constexpr int16_t PREFS_CMD_JOYSTICK = 1, PREFS_CMD_MOUSE = 2, PREFS_CMD_SOUND = 4;
inline constexpr int16_t PREFS_CMD_TIME_SCALE = 5, PREFS_CMD_WORLD = 6, PREFS_CMD_AIRCRAFT = 8;
inline constexpr int16_t PREFS_CMD_DONE = 9, PREFS_CMD_GROUND = 17;
inline constexpr int16_t PREFS_CMD_DEVICE1 = 18, PREFS_CMD_DEVICE2 = 19, PREFS_CMD_DEVICE3 = 20,
                         PREFS_CMD_CALIBRATE = 21;
// Items focused on entry and after each sub-dialog.
inline constexpr int16_t PREFS_FOCUS_FIRST = 3, PREFS_FOCUS_DEVICE1 = 3, PREFS_FOCUS_DEVICE2 = 5,
                         PREFS_FOCUS_DEVICE3 = 7, PREFS_FOCUS_CALIBRATE = 9;

// ---- Item callbacks (file-relative far addresses, program 3) ------------------------
inline constexpr uint32_t CB_PREFS_LABELS = 0x6B4D'0174;
inline constexpr uint32_t CB_PREFS_DEVICES = 0x6B4D'01E2;
inline constexpr uint32_t CB_PREFS_BUTTON = 0x6B4D'0257;
inline constexpr uint32_t CB_PREFS_SLIDER0 = 0x6B4D'0295;
inline constexpr uint32_t CB_PREFS_SLIDER1 = 0x6B4D'02A4;
inline constexpr uint32_t CB_PREFS_SLIDER2 = 0x6B4D'02B3;
inline constexpr uint32_t CB_PREFS_A = 0x6B4D'02C2;
inline constexpr uint32_t CB_PREFS_B = 0x6B4D'02D6;
inline constexpr uint32_t CB_TOGGLE_JOYSTICK = 0x6B4D'0431;
inline constexpr uint32_t CB_TOGGLE_MOUSE = 0x6B4D'046E;
inline constexpr uint32_t CB_TOGGLE_SOUND = 0x6B4D'04A8;
inline constexpr uint32_t CB_TOGGLE_GROUND = 0x6B4D'04C0;
inline constexpr uint32_t CB_PREFS_C = 0x6B4D'04E2;
inline constexpr uint32_t CB_PREFS_D = 0x6B4D'04FB;
inline constexpr uint32_t CB_PREFS_E = 0x6B4D'0514;
inline constexpr uint32_t CB_PREFS_F = 0x6B4D'052D;

// prefs_cb_button's rivet columns.
inline constexpr int16_t PREFS_RIVETS = 18, PREFS_RIVET_Y = 24;

// ---- Calibration ------------------------------------------------------------------
// The codes of the calibration menu and the sequence each runs.
inline constexpr int16_t CALIB_CODE_FIRST = 101, CALIB_CODE_LAST = 106;
struct calib_run {
  int16_t text, steps, mode, axes;
};
inline constexpr calib_run CALIB_RUNS[] = {
    {45, 3, 0, 3}, {51, 3, 0, 3}, {57, 3, 1, 1}, {63, 2, 1, 2}, {45, 3, 1, 3}, {68, 2, 2, 2},
};
static_assert(sizeof(CALIB_RUNS) / sizeof(CALIB_RUNS[0]) == CALIB_CODE_LAST - CALIB_CODE_FIRST + 1);
// Calibration samples: three i16 per axis.
inline constexpr int16_t CALIB_SAMPLES = 3;
// The sound of a button taken in a prompt, and the pause after it.
inline constexpr int16_t CALIB_SOUND = 15;
inline constexpr uint64_t CALIB_PAUSE_NS = 100'000'000;
// Raw input bits calib_center and calib_corners wait for.
inline constexpr uint8_t CALIB_RAW36_PRESS_BUTTON0 = 0x02;  // bits 1-4: a press of logical button 0-3
inline constexpr uint8_t CALIB_RAW36_BUTTON3 = 0x01;        // logical button 3 held
inline constexpr uint8_t CALIB_RAW35_HELD_ABOVE = 31;       // byte +35 above this: a button held

// ---- Routines -----------------------------------------------------------------------
void prefs_init();
// Runs the dialog; 1 when the time scale changed.
int16_t prefs_dialog();
// The calibration menu for the devices chosen.
void devices_dialog();
// One calibration sequence.
void kv_calibrate(int16_t text, int16_t steps, int16_t mode, int16_t axes);
// 1 when the setting item (4, 6, 8) may take the choice; else the conflict
// message is shown and 0 returned.
int16_t device_check(int16_t item, int16_t choice);
// The conflict message of the two ids over the flight picture, until a
// button or Esc.
void calib_slider(int16_t a, int16_t b);
// Wait for a latched joystick button press: 1; Esc or a quit request: 0.
int16_t calib_center();
// Wait for a held button (then sound 15 and a pause): 1; Esc or a quit
// request: 0.
int16_t calib_corners();
int16_t calib_msg();
// The device menu of one setting; the choice taken or -1.
int16_t device_select(int16_t title, int16_t count, int16_t item);
// The three device settings applied to the flight input.
void controls_apply();
// The keyboard's toggles (no drawing): joystick and mouse set dlg_result
// to 1 and 2 when they flip; sound returns its new value.
void toggle_joystick();
void toggle_mouse();
int16_t toggle_sound();
// Flips the value item's word +16; the label item's id becomes base +
// value and its mask 43h.
void toggle(int16_t value_item, int16_t label_item, int16_t base);
void toggle_body(int16_t value_item, int16_t label_item, int16_t base);
// The item's word +16 = value, its id base + value, its mask 43h.
void device_label(int16_t item, int16_t base, int16_t value);
void device_label_body(int16_t item, int16_t base, int16_t value);

// Item callbacks.
int16_t prefs_cb_labels();
int16_t prefs_cb_devices();
int16_t prefs_cb_button();
int16_t prefs_slider0();
int16_t prefs_slider1();
int16_t prefs_slider2();
int16_t prefs_cb_a();
int16_t prefs_cb_b();
int16_t toggle_joystick_cb();
int16_t toggle_mouse_cb();
int16_t toggle_sound_cb();
int16_t toggle_ground();
int16_t prefs_cb_c();
int16_t prefs_cb_d();
int16_t prefs_cb_e();
int16_t prefs_cb_f();

// The item's word +16 and +14 (the setting and its label id).
int16_t prefs_value(int16_t item);
int16_t prefs_label(int16_t item);
// The flight picture drawn and wiped in, the quit prompt blocked meanwhile.
void prefs_redraw_behind();
