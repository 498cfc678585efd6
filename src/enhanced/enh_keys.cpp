// In-game key remapping: the current key of each key action, the --keys
// list that sets them, and the translation of key events while a mission is
// flown. A translation is decided at a key's press and kept until its
// release, so modifiers pressed in between do not change what a held key
// means.
#include <cstddef>
#include <cstring>

#include "core/prog.h"
#include "enhanced/enhanced.h"
#include "enhanced/key_actions.h"

namespace {

// Entries of the translation cache.
constexpr uint16_t SENT_UNDECIDED = 0xFFFF;
constexpr uint16_t SENT_PASS = 0xFFFE;
constexpr uint16_t SENT_SWALLOW = 0;
constexpr int SENT_ENTRIES = 512;  // scan code plus the E0 flag
constexpr uint16_t SCAN_MASK = 0x1FF;
constexpr uint16_t CODE_MASK = 0x17F;  // make code with its E0 flag
constexpr uint16_t RELEASE_BIT = 0x80;

constexpr std::size_t KEYS_TEXT_MAX = 1023;

bool g_ready = false;
uint16_t g_current[KEY_ACTION_COUNT];
uint16_t g_sent[SENT_ENTRIES];
// Per modifier: bit 0 the left key held, bit 1 the right one.
uint8_t g_held[KEY_MODIFIER_COUNT];  // Shift, Ctrl, Alt
uint16_t g_mods = 0;

void forget_translations() {
  for (uint16_t& e : g_sent) e = SENT_UNDECIDED;
}

void first_use() {
  if (g_ready) return;
  g_ready = true;
  for (int i = 0; i < KEY_ACTION_COUNT; ++i) g_current[i] = key_actions[i].default_key;
  forget_translations();
}

void recompute_mods() {
  g_mods = 0;
  for (int m = 0; m < KEY_MODIFIER_COUNT; ++m)
    if (g_held[m]) g_mods = static_cast<uint16_t>(g_mods | key_modifiers[m].bit);
}

// Unsigned number: 0x/0X hexadecimal, leading 0 octal, else decimal; the
// whole text must be digits of its base. Empty reads as 0. Values above
// FFFFh are refused (also guards against overflow of long inputs).
bool parse_key_value(const char* s, uint32_t* out) {
  uint32_t base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
    if (!*s) return false;  // "0x" with no digits
  } else if (s[0] == '0') {
    base = 8;
  }
  uint32_t v = 0;
  for (; *s; ++s) {
    uint32_t d;
    const char c = *s;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      return false;
    if (d >= base) return false;
    v = v * base + d;
    if (v > 0xFFFF) return false;
  }
  *out = v;
  return true;
}

bool apply_item(char* item) {
  char* eq = std::strchr(item, '=');
  if (!eq) return false;
  *eq = '\0';
  uint32_t v = 0;
  if (!parse_key_value(eq + 1, &v)) return false;
  if (v & ~uint32_t{KEY_VALID_BITS}) return false;
  for (int i = 0; i < KEY_ACTION_COUNT; ++i) {
    if (std::strcmp(item, key_actions[i].id) == 0) {
      g_current[i] = static_cast<uint16_t>(v);
      return true;
    }
  }
  return false;
}

// Output codes of one translated press: modifiers pressed or released
// around the key so that the flight program sees exactly the modifiers
// that the sent code asks for, then restored as the player holds them.
int press(uint16_t* out, uint16_t c) {
  const uint16_t wanted = c & (KEY_SHIFT | KEY_CTRL | KEY_ALT);
  int n = 0;
  for (int m = 0; m < KEY_MODIFIER_COUNT; ++m) {
    const key_modifier& k = key_modifiers[m];
    if (wanted & k.bit) {
      if (!g_held[m]) out[n++] = k.left;
    } else {
      if (g_held[m] & 1) out[n++] = static_cast<uint16_t>(k.left | RELEASE_BIT);
      if (g_held[m] & 2) out[n++] = static_cast<uint16_t>((k.right & CODE_MASK) | RELEASE_BIT);
    }
  }
  out[n++] = c & CODE_MASK;
  for (int m = 0; m < KEY_MODIFIER_COUNT; ++m) {
    const key_modifier& k = key_modifiers[m];
    if (wanted & k.bit) {
      if (!g_held[m]) out[n++] = static_cast<uint16_t>(k.left | RELEASE_BIT);
    } else {
      if (g_held[m] & 1) out[n++] = k.left;
      if (g_held[m] & 2) out[n++] = k.right & CODE_MASK;
    }
  }
  return n;
}

// The modifier row and side bit of a modifier key, or -1.
int modifier_of(int code, uint8_t* side) {
  for (int m = 0; m < KEY_MODIFIER_COUNT; ++m) {
    if (code == key_modifiers[m].left) {
      *side = 1;
      return m;
    }
    if (code == key_modifiers[m].right) {
      *side = 2;
      return m;
    }
  }
  return -1;
}

// A new press in flight: look the key up among the actions.
int decide_press(uint16_t idx, uint16_t* out) {
  const uint16_t full = static_cast<uint16_t>(idx | g_mods);
  for (int i = 0; i < KEY_ACTION_COUNT; ++i) {
    // A disabled action (key 0) never matches, whatever the event.
    if (g_current[i] == 0 || g_current[i] != full) continue;
    if (key_actions[i].code_sent == KEY_SEND_WIRE) {
      enh_wire = (enh_wire + 1) % 3;
      g_sent[idx] = SENT_SWALLOW;
      return 0;
    }
    g_sent[idx] = key_actions[i].code_sent;
    return press(out, key_actions[i].code_sent);
  }
  // The default key of an action that was moved elsewhere no longer
  // triggers the flight program's own command.
  for (int i = 0; i < KEY_ACTION_COUNT; ++i) {
    if (key_actions[i].default_key == full && g_current[i] != full) {
      g_sent[idx] = SENT_SWALLOW;
      return 0;
    }
  }
  g_sent[idx] = SENT_PASS;
  return -1;
}

}  // namespace

bool enh_keys_parse(const char* list) {
  first_use();
  if (!list) return true;
  char buf[KEYS_TEXT_MAX + 1];
  std::size_t len = 0;
  while (len < KEYS_TEXT_MAX && list[len]) ++len;
  std::memcpy(buf, list, len);
  buf[len] = '\0';
  char* p = buf;
  while (*p) {
    char* end = std::strchr(p, ',');
    if (end) *end = '\0';
    if (*p && !apply_item(p)) return false;
    if (!end) break;
    p = end + 1;
  }
  return true;
}

void enh_keys_held(int shift, int ctrl, int alt) {
  g_held[0] = static_cast<uint8_t>(shift & 3);
  g_held[1] = static_cast<uint8_t>(ctrl & 3);
  g_held[2] = static_cast<uint8_t>(alt & 3);
  recompute_mods();
}

int enh_key_map(int code, int down, uint16_t out[ENH_KEY_MAP_MAX]) {
  first_use();
  if (!enh_enabled()) return -1;

  uint8_t side = 0;
  const int m = modifier_of(code, &side);
  if (m >= 0) {
    if (down)
      g_held[m] = static_cast<uint8_t>(g_held[m] | side);
    else
      g_held[m] = static_cast<uint8_t>(g_held[m] & ~side);
    recompute_mods();
    return -1;
  }

  const uint16_t idx = static_cast<uint16_t>(code & SCAN_MASK);
  uint16_t& entry = g_sent[idx];
  if (!down) {
    const uint16_t v = entry;
    entry = SENT_UNDECIDED;
    if (v == SENT_PASS || v == SENT_UNDECIDED) return -1;
    if (v == SENT_SWALLOW) return 0;
    out[0] = static_cast<uint16_t>((v & CODE_MASK) | RELEASE_BIT);
    return 1;
  }
  if (entry == SENT_PASS) return -1;
  if (entry == SENT_SWALLOW) return 0;
  if (entry != SENT_UNDECIDED) return press(out, entry);  // auto-repeat

  // Keys pressed outside the flight program are never cached.
  if (prog_current_id() != PROG_KV) return -1;
  return decide_press(idx, out);
}

void enh_keys_focus_lost() {
  first_use();
  for (uint8_t& h : g_held) h = 0;
  g_mods = 0;
  forget_translations();
}

uint16_t enh_key_current(int action) {
  if (action < 0 || action >= KEY_ACTION_COUNT) return 0;
  return g_ready ? g_current[action] : key_actions[action].default_key;
}

void enh_keys_reset() {
  g_ready = false;
  std::memset(g_current, 0, sizeof g_current);
  forget_translations();
  for (uint8_t& h : g_held) h = 0;
  g_mods = 0;
}
