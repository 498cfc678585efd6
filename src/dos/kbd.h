// The emulated keyboard and the programs' keyboard routine.
//
// The programs read the keyboard through their own table-driven handler:
// a held bit per scan code, the BIOS shift flags, the latest direction key
// of two groups, and key words queued into the BIOS keyboard buffer (intro
// and mission shell) or the flight program's own key queue. The handler
// works on the tables in the running program's data segment. Without an
// installed handler a plain BIOS keyboard (US layout) fills the BIOS buffer.
// The host hands over PC set-1 scan-code bytes one at a time.
#pragma once

#include <cstdint>

// Scan codes 0-88 are the ones the handler's tables cover.
inline constexpr int KBD_SCAN_LAST = 88;

// BIOS shift flags (byte 0417h).
inline constexpr uint8_t SHIFT_RIGHT = 0x01;
inline constexpr uint8_t SHIFT_LEFT = 0x02;
inline constexpr uint8_t SHIFT_CTRL = 0x04;
inline constexpr uint8_t SHIFT_ALT = 0x08;
inline constexpr uint8_t SHIFT_NUM_LOCK = 0x20;
inline constexpr uint8_t SHIFT_CAPS_LOCK = 0x40;

// The flight program's key queue and quit request, at fixed offsets of its
// data segment: mode byte (non-zero: key words, else scan code and shift
// flags), capacity, count, 32 words, write and read indices (byte offsets
// 0-62 into the words).
inline constexpr uint16_t KV_KEYQ_MODE = 0x1B66;
inline constexpr uint16_t KV_KEYQ_CAPACITY = 0x1B6D;
inline constexpr uint16_t KV_KEYQ_COUNT = 0x1B6F;
inline constexpr uint16_t KV_KEYQ_WORDS = 0x1B71;
inline constexpr uint16_t KV_KEYQ_WRITE = 0x1BB1;
inline constexpr uint16_t KV_KEYQ_READ = 0x1BB3;
inline constexpr uint16_t KV_KEYQ_BYTES = 64;
// 1 asks the flight program to quit, 2 quits at once.
inline constexpr uint16_t KV_QUIT_REQUEST = 0x0B80;
// The flight program's character tables, as its key-name display reads them.
inline constexpr uint16_t KV_KEY_ASCII = 0x1BB5;
inline constexpr uint16_t KV_KEY_SHIFTED = 0x1C0E;

// The keyboard-break hooks the handler calls on Ctrl+Esc (file-relative
// addresses): the intro's and the mission shell's.
inline constexpr uint32_t INTRO_KBD_BREAK_HOOK = 0x05BB0006;
inline constexpr uint32_t LM_KBD_BREAK_HOOK = 0x227C0034;

// Installs the program's handler; flag must be 0. Returns kbd_installed.
int kbd_install(uint16_t flag);
// Removes the program's handler and empties the BIOS buffer: 1 when it was
// installed, else 0.
int kbd_restore();
// The handler's logic for one scan-code byte.
void kbd_isr(uint8_t byte);
// The host's callbacks: one scan-code byte, and the loss of keyboard focus.
void kbd_host_byte(uint8_t byte);
void kbd_host_focus_lost();
// Forgets the installed handler on the host side (program start and end).
void kbd_unhook();

// Next key word of the BIOS buffer (scan code high, character low), 0 when
// it is empty.
uint16_t key_read();
// Pumps the host once; whether the BIOS buffer holds a key.
bool bios_key_available();
// Pumps the host until the BIOS buffer holds a key; removes and returns it.
uint16_t bios_key_get();
// The library's kbhit: 1 for a pushed-back character, FFFFh for a key in
// the BIOS buffer, else 0.
uint16_t rtl_kbhit();
// Next key word of the flight program's queue, 0 when it is empty.
uint16_t key_queue_read();
// 1 while the key of this scan code is held down.
int key_held(uint16_t scan);
// The flight program's display character of a key.
uint8_t key_name_char(uint16_t scan);
// Direction bits (1 up, 2 down, 4 left, 8 right) of group 0 or of group 1
// (any non-zero argument).
uint8_t kbd_dir_bits(uint16_t group);
