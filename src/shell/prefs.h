// The mission shell's preferences screen and the joystick calibration
// (module prefs): the four on/off preferences (joystick, mouse, sound
// effects, music), the three control devices (flight controls, rudder,
// throttle) with the flight mode that limits the other two, and the
// capture of the game-port axes the chosen devices use. Every setting is a
// byte of the control record, which the platform loads at the shell's
// start and saves at its end; the screen's tables, label tables, counts,
// maps and texts are the DOS program's own data, read where it keeps them.
// Main thread only; every wait pumps the host.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Settings: bytes of the control record ----------------------------------------
// Setting s is the byte LM_PREF_SETTINGS + s.
inline constexpr uint16_t LM_PREF_SETTINGS = 0x43B6;
inline constexpr int16_t PREF_JOYSTICK = 0, PREF_MOUSE = 1, PREF_SFX = 2, PREF_MUSIC = 3;
inline constexpr int16_t PREF_FLIGHT = 4, PREF_RUDDER = 5, PREF_THROTTLE = 6;
inline constexpr int16_t PREF_SETTINGS = 7;
inline constexpr int16_t PREF_TOGGLES = 4;  // settings 0-3 are on/off
inline constexpr int16_t PREF_DEVICES = 3;  // device kinds 0 flight, 1 rudder, 2 throttle = settings 4-6
inline constexpr uint16_t LM_PREF_FLIGHT = LM_PREF_SETTINGS + PREF_FLIGHT;
inline constexpr uint16_t LM_PREF_RUDDER = LM_PREF_SETTINGS + PREF_RUDDER;
inline constexpr uint16_t LM_PREF_THROTTLE = LM_PREF_SETTINGS + PREF_THROTTLE;
// The flight mode that limits rudder and throttle to two options each.
inline constexpr uint8_t PREF_FLIGHT_MODE3 = 3;
// The flight device that is the joystick, calibrated at start-up.
inline constexpr uint8_t PREF_FLIGHT_STICK = 1;

// Axis calibration: two blocks of the control record, each two triples of
// i16 (the first triple at +0, the second at +6).
inline constexpr uint16_t LM_CAL_BLOCK_1 = 0x43BD, LM_CAL_BLOCK_2 = 0x43C9;
inline constexpr uint16_t CAL_TRIPLE_A = 0, CAL_TRIPLE_B = 6, CAL_BLOCK_BYTES = 12;
inline constexpr int16_t CAL_TRIPLE_VALUES = 3;
static_assert(CAL_TRIPLE_B + 2 * CAL_TRIPLE_VALUES == CAL_BLOCK_BYTES);
static_assert(LM_CAL_BLOCK_1 + CAL_BLOCK_BYTES == LM_CAL_BLOCK_2);
static_assert(LM_PREF_SETTINGS + PREF_SETTINGS == LM_CAL_BLOCK_1);

// ---- Screen cells (shell data segment) -------------------------------------------------
inline constexpr uint16_t LM_PREF_OPEN = 0x085A;          // u8: the screen is open
inline constexpr uint16_t LM_PREF_RESET_DUE = 0x085B;     // u8: a device reset is pending
inline constexpr uint16_t LM_PREF_CAL_DUE = 0x085C;       // u8: calibration requested
inline constexpr uint16_t LM_PREF_LABELS = 0x085D;        // u16 x 7: per setting, near label table
inline constexpr uint16_t LM_PREF_COUNTS = 0x086B;        // i16 x 3: per device kind, option count
inline constexpr uint16_t LM_PREF_FIRST_IDS = 0x0871;     // i16 x 3: per device kind, first option's string
inline constexpr uint16_t LM_PREF_CHOSEN = 0x0877;        // i16: option of the choice dialog, -1 none
inline constexpr uint16_t LM_PREF_QUEUE = 0x0879;         // i16 x 2: settings to reset, -1 empty
inline constexpr uint16_t LM_PREF_CONFLICT = 0x087D;      // i16: value named by the reset message
inline constexpr uint16_t LM_PREF_TOGGLE_FNS = 0x087F;    // far x 4: toggle routine of settings 0-3
inline constexpr uint16_t LM_PREF_CHOSEN_FNS = 0x088F;    // far x 3: after a device kind's choice
inline constexpr uint16_t LM_PREF_VALUE_ENTRY = 0x089B;   // i8 x 4: value-label entry of settings 0-3
inline constexpr uint16_t LM_PREF_MAP_THROTTLE = 0x089F;  // i16 x 2: mode 3, throttle option -> value
inline constexpr uint16_t LM_PREF_MAP_RUDDER = 0x08A3;    // i16 x 2: mode 3, rudder option -> value
inline constexpr uint16_t LM_CAL_GROUPS = 0x08A7;         // i16 x 7: per calibration choice, prompt group
inline constexpr uint16_t LM_CAL_POINTS = 0x08B5;         // i16 x 7: number of points
inline constexpr uint16_t LM_CAL_AXES = 0x08C3;           // i16 x 7: bit 0 first triple, bit 1 second
inline constexpr uint16_t LM_CAL_RAW = 0x08D1;            // u8 x 7: raw-count mode
inline constexpr uint16_t LM_CAL_FIRST_BLOCK = 0x08D8;    // u8 x 7: non-zero LM_CAL_BLOCK_1, else _2
inline constexpr uint16_t LM_PREF_STR_BASE = 0x08DF, LM_PREF_STR_EXT = 0x08E7;  // device-option strings
inline constexpr uint16_t LM_CAL_STR_BASE = 0x08EB, LM_CAL_STR_EXT = 0x08F4;    // calibration strings
inline constexpr int16_t CAL_KINDS = 7;
static_assert(LM_PREF_LABELS + 2 * PREF_SETTINGS == LM_PREF_COUNTS);
static_assert(LM_PREF_COUNTS + 2 * PREF_DEVICES == LM_PREF_FIRST_IDS);
static_assert(LM_PREF_FIRST_IDS + 2 * PREF_DEVICES == LM_PREF_CHOSEN);
static_assert(LM_PREF_QUEUE + 4 == LM_PREF_CONFLICT);
static_assert(LM_PREF_TOGGLE_FNS + 4 * PREF_TOGGLES == LM_PREF_CHOSEN_FNS);
static_assert(LM_PREF_CHOSEN_FNS + 4 * PREF_DEVICES == LM_PREF_VALUE_ENTRY);
static_assert(LM_PREF_VALUE_ENTRY + PREF_TOGGLES == LM_PREF_MAP_THROTTLE);
static_assert(LM_PREF_MAP_RUDDER + 4 == LM_CAL_GROUPS);
static_assert(LM_CAL_GROUPS + 2 * CAL_KINDS == LM_CAL_POINTS && LM_CAL_POINTS + 2 * CAL_KINDS == LM_CAL_AXES);
static_assert(LM_CAL_AXES + 2 * CAL_KINDS == LM_CAL_RAW && LM_CAL_RAW + CAL_KINDS == LM_CAL_FIRST_BLOCK);
static_assert(LM_CAL_FIRST_BLOCK + CAL_KINDS == LM_PREF_STR_BASE);

// Near copies of screen 46's label strings, made while the screen is open.
// Each label table holds one near text per value.
inline constexpr uint16_t LM_PREF_DEVICE_NAMES = 0x436A;   // 3: flight, rudder, throttle (message)
inline constexpr uint16_t LM_PREF_MSG_THROTTLE = 0x4370;   // 4: throttle values in the message
inline constexpr uint16_t LM_PREF_LBL_THROTTLE3 = 0x4378;  // 2: throttle options in flight mode 3
inline constexpr uint16_t LM_PREF_LBL_THROTTLE = 0x437C;   // 4: throttle options
inline constexpr uint16_t LM_PREF_MSG_RUDDER = 0x4384;     // 3: rudder values in the message
inline constexpr uint16_t LM_PREF_LBL_RUDDER3 = 0x438A;    // 2: rudder options in flight mode 3
inline constexpr uint16_t LM_PREF_LBL_RUDDER = 0x438E;     // 3: rudder options
inline constexpr uint16_t LM_PREF_MSG_NO_VALUE = 0x4394;   // 1: the message's conflicting value 0
inline constexpr uint16_t LM_PREF_LBL_FLIGHT = 0x4396;     // 5: flight-device options
inline constexpr uint16_t LM_PREF_LBL_MUSIC = 0x43A0;      // 2 each: off, on
inline constexpr uint16_t LM_PREF_LBL_SFX = 0x43A4;
inline constexpr uint16_t LM_PREF_LBL_MOUSE = 0x43A8;
inline constexpr uint16_t LM_PREF_LBL_JOYSTICK = 0x43AC;
inline constexpr int16_t PREF_MSG_THROTTLE_VALUES = 4, PREF_MSG_RUDDER_VALUES = 3, PREF_DEVICE_NAMES = 3;
static_assert(LM_PREF_DEVICE_NAMES + 2 * PREF_DEVICE_NAMES == LM_PREF_MSG_THROTTLE);
static_assert(LM_PREF_MSG_THROTTLE + 2 * PREF_MSG_THROTTLE_VALUES == LM_PREF_LBL_THROTTLE3);
static_assert(LM_PREF_MSG_RUDDER + 2 * PREF_MSG_RUDDER_VALUES == LM_PREF_LBL_RUDDER3);

// The calibration list.
inline constexpr uint16_t LM_CAL_COUNT = 0x4472;     // i8: number of choices
inline constexpr uint16_t LM_CAL_CHOICES = 0x4473;   // i8 x 4: the choices, FFh none
inline constexpr uint16_t LM_CAL_ACCEPTED = 0x4477;  // u8: the list was accepted
inline constexpr int16_t CAL_CHOICES_MAX = 4;
inline constexpr uint8_t CAL_NONE = 0xFF;
static_assert(LM_CAL_CHOICES + CAL_CHOICES_MAX == LM_CAL_ACCEPTED);

// ---- Tables, screens and texts ------------------------------------------------------------
// The preferences: 3-6 the on/off buttons (setting = index - 3), 7-10 their
// value labels, 14-16 the devices' value labels (word +16 the setting); the
// device buttons carry their kind in word +16.
inline constexpr far_ptr LM_PREF_TABLE = make_far(0x4CD6, 0x0000);
inline constexpr int16_t PREF_ENTRIES = 19;
inline constexpr int16_t PREF_TOGGLE_ENTRY = 3, PREF_TOGGLE_VALUE_ENTRY = 7;
inline constexpr int16_t PREF_FLIGHT_ENTRY = 14, PREF_RUDDER_ENTRY = 15, PREF_THROTTLE_ENTRY = 16;
// The calibration list: 2 the list, 4 its up arrow, 7 accept.
inline constexpr far_ptr LM_CAL_TABLE = make_far(0x4D2E, 0x0000);
inline constexpr int16_t CAL_ENTRIES = 8, CAL_LIST_ENTRY = 2, CAL_UP_ENTRY = 4, CAL_ACCEPT_ENTRY = 7;
inline constexpr int16_t CAL_LIST_ROWS = 5;

inline constexpr int16_t PREF_SCREEN = 46;
inline constexpr uint16_t PREF_STRINGS_BYTES = 918;
inline constexpr int16_t CAL_SCREEN = 61;
inline constexpr int16_t CAL_STRINGS_BYTES = 70;
// Screen 46's strings copied as labels: the first string of each table.
inline constexpr int16_t PREF_STR_DEVICE_NAMES = 7, PREF_STR_JOYSTICK = 10, PREF_STR_MOUSE = 12, PREF_STR_SFX = 14,
                         PREF_STR_MUSIC = 16, PREF_STR_FLIGHT = 18, PREF_STR_RUDDER = 23, PREF_STR_THROTTLE = 26,
                         PREF_STR_VALUE_1 = 30, PREF_STR_VALUE_2 = 31, PREF_STR_NO_VALUE = 32;
// The reset message and its button label (requester strings).
inline constexpr int16_t PREF_MSG_RESET = 17, PREF_MSG_RESET_LABEL = 8;
// Option counts (the flight device's: its labels) and first string ids of
// rudder and throttle, normal and in flight mode 3.
inline constexpr int16_t PREF_FLIGHT_OPTIONS = 5, PREF_RUDDER_OPTIONS = 3, PREF_THROTTLE_OPTIONS = 4;
inline constexpr int16_t PREF_RUDDER_FIRST_ID = 0x9E, PREF_THROTTLE_FIRST_ID = 0xA5;
inline constexpr int16_t PREF_MODE3_OPTIONS = 2;
inline constexpr int16_t PREF_RUDDER3_FIRST_ID = 0xA2, PREF_THROTTLE3_FIRST_ID = 0xAA;

// Drawing: the window's rivet columns, the label colours, the prompt box.
inline constexpr int16_t PREF_RIVETS = 22, PREF_RIVET_DY = 20, PREF_RIVET_LEFT_DX = 4, PREF_RIVET_RIGHT_DX = 6;
inline constexpr uint8_t PREF_ENGRAVE_C1 = 193, PREF_ENGRAVE_C2 = 177, PREF_ENGRAVE_C3 = 192;
inline constexpr uint8_t PREF_LABEL_COL = 204;
inline constexpr int16_t PREF_LABEL_DY = 4;
inline constexpr uint8_t PREF_LABEL_MASK = 0x40, PREF_REDRAW_MASK = 0x03;
inline constexpr int16_t CAL_BOX_X = 80, CAL_BOX_Y = 50, CAL_BOX_W = 160, CAL_BOX_H = 30, CAL_BOX_INSET = 6;
inline constexpr uint16_t CAL_LINE_H = 8;
inline constexpr int16_t CAL_ROW_DX = 5;
inline constexpr uint16_t CAL_ROW_BYTES = 20;  // the row text's copy, NUL included
inline constexpr int16_t CAL_SPAN_MIN = 20;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_PREF_MSG_SUBST = 0x0B480043, FA_PREF_FLIGHT_CHOSEN = 0x0B480133,
                          FA_PREF_RUDDER_CHOSEN = 0x0B480201, FA_PREF_THROTTLE_CHOSEN = 0x0B480261,
                          FA_PREF_DRAW_WINDOW = 0x0B4802C1, FA_PREF_DRAW_GROUP = 0x0B480307,
                          FA_PREF_TOGGLE_CB = 0x0B48044E, FA_PREF_CHOICE = 0x0B480467, FA_PREF_DEVICE_CB = 0x0B480472,
                          FA_PREF_DRAW_LABEL = 0x0B480510, FA_PREF_CALIBRATE_CB = 0x0B480902,
                          FA_PREF_ACCEPT_CB = 0x0B480920, FA_PREF_FRAME = 0x0B480C22;
inline constexpr uint32_t FA_CAL_DRAW_TITLE = 0x0EB4000C, FA_CAL_BTN_CB = 0x0EB4004A, FA_CAL_DRAW_ROW = 0x0EB40076,
                          FA_CAL_FRAME = 0x0EB401E4;
// The sound switches as toggle routines of settings 2 and 3.
inline constexpr uint32_t FA_SND_FX_TOGGLE = 0x315C004F, FA_SND_MUSIC_TOGGLE = 0x315C000E;

// ---- The screen -------------------------------------------------------------------------
// Runs the preferences screen until accept or Esc.
void prefs_screen();
// Start-up: re-applies the four on/off settings; with the joystick as
// flight device the stick is calibrated, and without one the flight device
// becomes 0.
void pref_apply_all();
// Calls setting t's toggle routine (t 0-3); while the screen is open its
// value label shows the new value.
void pref_toggle(int16_t t);
// The choice dialog's pick routine: the option chosen.
void pref_choice(int16_t option);
// Stores the chosen option into the setting of value-label entry `entry`
// (in flight mode 3 rudder and throttle through their maps) and labels it.
void pref_set_device(int16_t entry);
void pref_flight_chosen();
void pref_rudder_chosen();
void pref_throttle_chosen();
void pref_frame();
// The reset message's letters: t the reset device's value, k its name, u
// the conflicting value, l the conflicting device; a far text, 0 none.
far_ptr pref_msg_subst(int16_t code);
int16_t pref_device_cb();
int16_t pref_toggle_cb();
int16_t pref_calibrate_cb();
int16_t pref_accept_cb();
void pref_draw_window();
void pref_draw_group();
void pref_draw_label();

// ---- Calibration ---------------------------------------------------------------------------
// The calibration choices of the chosen devices: 0 none, else 1 (the list
// dialog is opened when there are two or more).
int16_t cal_build();
// Shows prompt i of group g and waits for joystick button 0 or 1 (1, after
// its release) or Esc (0).
int16_t cal_prompt(int16_t i, int16_t g);
// Orders the triple at the near address: n = 2 first makes (first, mean,
// second); then ascending; with the span flag (low, high, max(high - low,
// 20)).
void cal_sort(uint16_t triple, int16_t n, uint8_t span);
// Runs the calibration list built by cal_build: the chosen calibration
// choice + 1, 0 when cancelled.
int16_t cal_choose();
void cal_draw_title();
int16_t cal_btn_cb();
void cal_draw_row(int16_t item, int16_t y);
void cal_frame();

// The module's code pointers; returns how many were registered.
int prefs_codeptrs();
