// Test kit for the enhanced view: its start-up with the command line's
// defaults and key events through the remapping. (Standard error captured
// inside the test process, once here, is kit.h's StderrCapture.)
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace kit {

// The enhanced view from process start, then set up by the game's own
// start-up (game_start_enhanced) with the command line's defaults (scale
// 4, aa 2, view distance 3, detail, haze and dots on, default dots values,
// plane and hit-box size 100), with the view on or off (--classic) and
// optionally wide. The running program is the flight
// program unless told otherwise.
void enh_start(bool on = true, bool wide = false, int res_scale = 4);
// The same set-up leaving the running program (and its layout) as it is,
// for a rig that has entered the mission shell its own way.
void enh_start_in_place(bool on = true, bool wide = false, int res_scale = 4);

// Row of a key action by its id in the key-action table; throws when absent.
int key_action_index(const char* id);

// One key event through the remapping, with the held modifiers first (as the
// host does before every event): result -1, 0 or n, and the n output codes.
struct KeyOut {
  int result = -2;
  std::vector<uint16_t> codes;
  bool operator==(const KeyOut&) const = default;
};
// Readable in test failures: "-1", "0" or "3: AA 55 2A".
void PrintTo(const KeyOut& k, std::ostream* os);
KeyOut key_event(int code, bool down, int shift = 0, int ctrl = 0, int alt = 0);
// Convenience for expectations.
KeyOut key_codes(std::vector<uint16_t> codes);  // result = codes.size()
KeyOut key_pass();                              // result -1
KeyOut key_swallowed();                         // result 0

}  // namespace kit
