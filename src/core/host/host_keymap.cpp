// Platform key (USB HID usage number, which is SDL's scan code) to the PC
// keyboard's scan-code set 1, as the DOS programs read it from port 60h.
#include <array>
#include <cstdint>

#include "core/host/host_internal.h"

namespace {

constexpr int USAGE_PRINT_SCREEN = 70;
constexpr int USAGE_PAUSE = 72;
constexpr int USAGE_COUNT = 232;  // up to right GUI
constexpr int E0 = 0x100;

constexpr std::array<int16_t, USAGE_COUNT> build_map() {
  std::array<int16_t, USAGE_COUNT> m{};
  for (auto& v : m) v = -1;
  // Letters A-Z: US layout positions.
  constexpr int16_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) m[static_cast<size_t>(4 + i)] = letters[i];
  for (int u = 30; u <= 39; ++u) m[static_cast<size_t>(u)] = static_cast<int16_t>(u - 28);  // 1-9, 0
  for (int u = 58; u <= 67; ++u) m[static_cast<size_t>(u)] = static_cast<int16_t>(u + 1);   // F1-F10
  struct pair {
    int usage;
    int code;
  };
  constexpr pair named[] = {
      {40, 0x1C},       {41, 0x01},       {42, 0x0E},       {43, 0x0F},  // Return Esc Bksp Tab
      {44, 0x39},       {45, 0x0C},       {46, 0x0D},       {47, 0x1A},  // Space - = [
      {48, 0x1B},       {49, 0x2B},       {51, 0x27},       {52, 0x28},  // ] \ ; '
      {53, 0x29},       {54, 0x33},       {55, 0x34},       {56, 0x35},  // ` , . /
      {57, 0x3A},       {68, 0x57},       {69, 0x58},       {71, 0x46},  // Caps F11 F12 Scroll
      {83, 0x45},                                                        // Num Lock
      {73, E0 | 0x52},  {74, E0 | 0x47},  {75, E0 | 0x49},               // Ins Home PgUp
      {76, E0 | 0x53},  {77, E0 | 0x4F},  {78, E0 | 0x51},               // Del End PgDn
      {79, E0 | 0x4D},  {80, E0 | 0x4B},  {81, E0 | 0x50},  {82, E0 | 0x48},  // arrows R L D U
      {84, E0 | 0x35},  {85, 0x37},       {86, 0x4A},       {87, 0x4E},  // keypad / * - +
      {88, E0 | 0x1C},  {89, 0x4F},       {90, 0x50},       {91, 0x51},  // keypad Enter 1 2 3
      {92, 0x4B},       {93, 0x4C},       {94, 0x4D},       {95, 0x47},  // keypad 4 5 6 7
      {96, 0x48},       {97, 0x49},       {98, 0x52},       {99, 0x53},  // keypad 8 9 0 .
      {224, 0x1D},      {225, 0x2A},      {226, 0x38},                   // left Ctrl Shift Alt
      {228, E0 | 0x1D}, {229, 0x36},      {230, E0 | 0x38},              // right Ctrl Shift Alt
  };
  for (const pair& p : named) m[static_cast<size_t>(p.usage)] = static_cast<int16_t>(p.code);
  return m;
}

constexpr std::array<int16_t, USAGE_COUNT> KEYMAP = build_map();

constexpr uint8_t PAUSE_SEQ[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
constexpr uint8_t PRTSC_DOWN[4] = {0xE0, 0x2A, 0xE0, 0x37};
constexpr uint8_t PRTSC_UP[4] = {0xE0, 0xB7, 0xE0, 0xAA};

}  // namespace

int host_keymap_code(int usage) {
  if (usage < 0 || usage >= USAGE_COUNT) return -1;
  return KEYMAP[static_cast<size_t>(usage)];
}

int host_keymap_sequence(int usage, bool down, uint8_t out[HOST_KEY_SEQ_MAX]) {
  const uint8_t* seq = nullptr;
  int n = 0;
  if (usage == USAGE_PAUSE) {
    if (!down) return 0;  // the key sends nothing on release
    seq = PAUSE_SEQ;
    n = 6;
  } else if (usage == USAGE_PRINT_SCREEN) {
    seq = down ? PRTSC_DOWN : PRTSC_UP;
    n = 4;
  } else {
    return -1;
  }
  for (int i = 0; i < n; ++i) out[i] = seq[i];
  return n;
}
