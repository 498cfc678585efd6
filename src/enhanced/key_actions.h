// Key codes and the table of remappable key actions of the flight program,
// shared by the game program and the launcher.
//
// A key code is 16 bits: the set-1 make code in bits 0-6, 100h for keys sent
// with the E0h prefix, 1000h Shift, 2000h Ctrl, 4000h Alt; 0 is no key.
#pragma once

#include <cstdint>

inline constexpr uint16_t KEY_E0 = 0x0100;
inline constexpr uint16_t KEY_SHIFT = 0x1000;
inline constexpr uint16_t KEY_CTRL = 0x2000;
inline constexpr uint16_t KEY_ALT = 0x4000;
inline constexpr uint16_t KEY_VALID_BITS = 0x717F;
// The code sent by the action that cycles the enhanced view's wire mode.
inline constexpr uint16_t KEY_SEND_WIRE = 0x8000;

struct key_modifier {
  uint16_t bit;
  uint16_t left, right;
};
inline constexpr int KEY_MODIFIER_COUNT = 3;
extern const key_modifier key_modifiers[KEY_MODIFIER_COUNT];  // Shift, Ctrl, Alt

struct key_action {
  const char* id;
  uint16_t default_key;
  uint16_t code_sent;
};
inline constexpr int KEY_ACTION_COUNT = 36;
extern const key_action key_actions[KEY_ACTION_COUNT];
