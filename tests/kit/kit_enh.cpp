/*
 * Starts the enhanced view through the game's own start-up and sends single key events through the
 * remapping. key_event returns a KeyOut that tests compare with one made by key_codes, key_pass or
 * key_swallowed.
 */
#include "kit/kit_enh.h"

#include <cstdio>
#include <stdexcept>

#include "core/prog.h"
#include "enhanced/enhanced.h"
#include "enhanced/key_actions.h"
#include "startup.h"

namespace kit {

void enh_start_in_place(bool on, bool wide, int res_scale) {
  enh_reset();
  game_options o;
  o.classic = !on;
  o.widescreen = wide;
  o.res_scale = res_scale;
  game_start_enhanced(o);
}

void enh_start(bool on, bool wide, int res_scale) {
  enh_start_in_place(on, wide, res_scale);
  // Set last, so the flight program is current on return whatever ran before.
  prog_test_set_current(PROG_KV);
}

int key_action_index(const char* id) {
  for (int i = 0; i < KEY_ACTION_COUNT; ++i)
    if (std::string(key_actions[i].id) == id) return i;
  throw std::runtime_error(std::string("no key action ") + id);
}

KeyOut key_event(int code, bool down, int shift, int ctrl, int alt) {
  // All three modifiers are stated for every event, so none stays held from an earlier call.
  enh_keys_held(shift, ctrl, alt);
  uint16_t out[ENH_KEY_MAP_MAX] = {};
  KeyOut r;
  r.result = enh_key_map(code, down ? 1 : 0, out);
  // A result of -1 or 0 skips the loop and leaves codes empty, which is what key_pass and
  // key_swallowed compare equal to.
  for (int i = 0; i < r.result; ++i) r.codes.push_back(out[i]);
  return r;
}

void PrintTo(const KeyOut& k, std::ostream* os) {
  *os << k.result;
  if (!k.codes.empty()) *os << ":";
  for (uint16_t c : k.codes) {
    char b[8];
    std::snprintf(b, sizeof b, " %X", c);
    *os << b;
  }
}

KeyOut key_codes(std::vector<uint16_t> codes) {
  KeyOut r;
  r.result = static_cast<int>(codes.size());
  r.codes = std::move(codes);
  return r;
}
KeyOut key_pass() { return KeyOut{-1, {}}; }
KeyOut key_swallowed() { return KeyOut{0, {}}; }

}  // namespace kit
