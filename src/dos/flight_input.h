// The two input polls of the flight program that the graphics waits use
// (key_or_click, wait_key_release). They belong to the flight program's
// input, which lives above the graphics: it hands them down through this
// pair of pointers when it is built in; until then each stops the game
// with "... is not ported". Tests put fakes in the same way.
#pragma once

#include <cstdint>

using key_or_click_fn = int16_t (*)();
using wait_key_release_fn = void (*)();

struct flight_input_hooks {
  key_or_click_fn key_or_click = nullptr;        // 1 when a key is down or a click is present
  wait_key_release_fn wait_key_release = nullptr;  // returns once no key is down
};

// Installs the pair (a null member stops with "... is not ported" when
// called); returns the pair it replaced, for putting back.
flight_input_hooks flight_input_set(const flight_input_hooks& hooks);

int16_t flight_key_or_click();
void flight_wait_key_release();
