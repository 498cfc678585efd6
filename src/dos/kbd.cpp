// The emulated keyboard and the programs' keyboard routine.
#include "dos/kbd.h"

#include <array>
#include <cstring>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/timer.h"
#include "enhanced/enhanced.h"

namespace {

// A program's handler is installed (host side).
bool int9_hooked = false;
// Per scan code: a press reached the handler and its release is still due.
std::array<uint8_t, KBD_SCAN_LAST + 1> key_made{};

constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t SCAN_MASK = 0x7F;

// key_state bits: held, letter key, direction group, direction code.
constexpr uint8_t KS_HELD = 0x01;
constexpr uint8_t KS_LETTER = 0x04;
constexpr uint8_t KS_GROUP = 0x08;
constexpr int KS_DIR_SHIFT = 4;

// kbd_ascii codes 80h-8Fh: shift keys; 90h-FFh: toggle keys.
constexpr uint8_t KA_SHIFT_KEY = 0x80;
constexpr uint8_t KA_TOGGLE_KEY = 0x90;

constexpr uint8_t SHIFT_EITHER = SHIFT_LEFT | SHIFT_RIGHT;
constexpr uint8_t CTRL_CHARS = 0x1F;  // Ctrl keeps the low five bits
constexpr uint8_t CTRL_ABOVE = 0x3F;  // of characters above this
constexpr uint8_t CASE_BIT = 0x20;

constexpr uint8_t SC_CTRL = 0x1D;
constexpr uint8_t SC_LSHIFT = 0x2A;
constexpr uint8_t SC_RSHIFT = 0x36;
constexpr uint8_t SC_ALT = 0x38;
constexpr uint8_t SC_CAPS = 0x3A;
constexpr uint8_t SC_DEL = 0x53;
// Esc with Ctrl, as the handler makes it: scan code 1, character 1Bh | 80h.
constexpr uint16_t CTRL_ESC_WORD = 0x019B;
constexpr uint8_t QUIT_ASK = 1;
constexpr uint8_t QUIT_NOW = 2;

// The BIOS buffer: head and tail are offsets from 0400h.
constexpr uint32_t BDA = 0x400;
// The wrap the handler uses (the plain BIOS reads the start and end words).
constexpr uint16_t KBD_BUF_FIRST = 0x1E;
constexpr uint16_t KBD_BUF_LAST = 0x3C;

// The plain BIOS keyboard's US layout, by scan code.
constexpr int BIOS_TABLE = 96;
struct bios_tables {
  std::array<uint8_t, BIOS_TABLE> plain{}, shifted{};
};
constexpr bios_tables make_bios_tables() {
  bios_tables t;
  auto put = [&t](int sc, const char* plain, const char* shifted) {
    for (int i = 0; plain[i]; ++i) t.plain[sc + i] = static_cast<uint8_t>(plain[i]);
    for (int i = 0; shifted[i]; ++i) t.shifted[sc + i] = static_cast<uint8_t>(shifted[i]);
  };
  put(0x02, "1234567890-=", "!@#$%^&*()_+");
  put(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
  put(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
  put(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
  t.plain[0x01] = t.shifted[0x01] = 0x1B;
  t.plain[0x0E] = t.shifted[0x0E] = 0x08;
  t.plain[0x0F] = 0x09;
  t.plain[0x1C] = t.shifted[0x1C] = 0x0D;
  t.plain[0x37] = '*';
  t.plain[0x39] = t.shifted[0x39] = ' ';
  return t;
}
constexpr bios_tables bios = make_bios_tables();
static_assert(bios.plain[0x27] == 0x3B && bios.shifted[0x28] == 0x22 && bios.shifted[0x29] == 0x7E);
static_assert(bios.plain[0x2B] == 0x5C && bios.shifted[0x35] == '?' && bios.plain[0x0D] == '=');

uint8_t shift_flags() { return lin_rd8(MM_SHIFT_FLAGS); }
void set_shift_flags(uint8_t f) { lin_wr8(MM_SHIFT_FLAGS, f); }

uint16_t buf_head() { return lin_rd16(MM_KBD_HEAD); }
uint16_t buf_tail() { return lin_rd16(MM_KBD_TAIL); }

// Queues a word at the tail of the BIOS buffer; the next tail comes from
// next_tail. A full buffer (the next tail is the head) drops the word.
template <class Next>
void buf_put(uint16_t word, Next next_tail) {
  const uint16_t tail = buf_tail();
  const uint16_t next = next_tail(tail);
  if (next == buf_head()) return;
  lin_wr16(BDA + tail, word);
  lin_wr16(MM_KBD_TAIL, next);
}

// The plain BIOS keyboard's tail step: by the start and end words.
uint16_t bios_next(uint16_t tail) {
  const auto next = static_cast<uint16_t>(tail + 2);
  return next == lin_rd16(MM_KBD_END) ? lin_rd16(MM_KBD_START) : next;
}

// The handler's tail step: 003Ch wraps to 001Eh.
uint16_t handler_next(uint16_t tail) {
  return tail == KBD_BUF_LAST ? KBD_BUF_FIRST : static_cast<uint16_t>(tail + 2);
}

uint8_t bios_shift_bit(uint8_t sc) {
  switch (sc) {
    case SC_RSHIFT: return SHIFT_RIGHT;
    case SC_LSHIFT: return SHIFT_LEFT;
    case SC_CTRL: return SHIFT_CTRL;
    case SC_ALT: return SHIFT_ALT;
    default: return 0;
  }
}

// The plain BIOS keyboard: shift keys, Caps Lock and characters into the
// BIOS buffer.
void bios_kbd_byte(uint8_t byte) {
  const uint8_t sc = byte & SCAN_MASK;
  const bool release = (byte & BREAK_BIT) != 0;
  const uint8_t flags = shift_flags();
  if (const uint8_t bit = bios_shift_bit(sc)) {
    set_shift_flags(release ? static_cast<uint8_t>(flags & ~bit) : static_cast<uint8_t>(flags | bit));
    return;
  }
  if (release || sc > KBD_SCAN_LAST) return;
  if (sc == SC_CAPS) {
    set_shift_flags(static_cast<uint8_t>(flags ^ SHIFT_CAPS_LOCK));
    return;
  }
  const bool ctrl = (flags & SHIFT_CTRL) != 0;
  uint8_t ch = 0;
  if (flags & SHIFT_EITHER) {
    ch = bios.shifted[sc];
  } else {
    ch = bios.plain[sc];
    if ((flags & SHIFT_CAPS_LOCK) && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - CASE_BIT);
  }
  if (ctrl && ch > CTRL_ABOVE) ch &= CTRL_CHARS;
  buf_put(static_cast<uint16_t>(sc << 8 | ch), bios_next);
}

uint8_t key_state_at(uint8_t sc) { return ds_rd8(static_cast<uint16_t>(layout_var(G_key_state) + sc)); }

// The keyboard-break hook of the running program, called with 0.
void call_break_hook() {
  const int id = prog_current_id();
  const uint32_t addr = id == PROG_INTRO ? INTRO_KBD_BREAK_HOOK : LM_KBD_BREAK_HOOK;
  codeptr_call(codeptr_far(addr), uint16_t{0});
}

// A key word into the flight program's queue, and its quit requests.
void kv_queue_key(uint16_t word, uint8_t sc) {
  const uint8_t flags = shift_flags();
  const uint16_t count = ds_rd16(KV_KEYQ_COUNT);
  if (static_cast<int16_t>(count) < static_cast<int16_t>(ds_rd16(KV_KEYQ_CAPACITY))) {
    const uint16_t entry = ds_rd8(KV_KEYQ_MODE) ? word : static_cast<uint16_t>(sc << 8 | flags);
    const uint16_t w = ds_rd16(KV_KEYQ_WRITE);
    ds_wr16(static_cast<uint16_t>(KV_KEYQ_WORDS + w), entry);
    ds_wr16(KV_KEYQ_WRITE, static_cast<uint16_t>((w + 2) % KV_KEYQ_BYTES));
    ds_wr16(KV_KEYQ_COUNT, static_cast<uint16_t>(count + 1));
  }
  if (!(flags & SHIFT_CTRL)) return;
  if (word == CTRL_ESC_WORD)
    ds_wr8(KV_QUIT_REQUEST, QUIT_ASK);
  else if ((flags & SHIFT_ALT) && sc == SC_DEL)
    ds_wr8(KV_QUIT_REQUEST, QUIT_NOW);
}

// A key word into the BIOS buffer; Ctrl+Esc empties it and calls the
// program's keyboard-break hook.
void bios_queue_key(uint16_t word) {
  buf_put(word, handler_next);
  if (word == CTRL_ESC_WORD && (shift_flags() & SHIFT_CTRL)) {
    lin_wr16(MM_KBD_HEAD, buf_tail());
    call_break_hook();
  }
}

}  // namespace

// ---- Installing ---------------------------------------------------------------

int kbd_install(uint16_t flag) {
  const uint16_t installed = layout_var(G_kbd_installed);
  if (ds_rd8(installed) == 0) {
    int9_hooked = true;
    key_made.fill(0);
    if (flag != 0) host_fatal("kbd_install(1): the INT 1Ch ramp handler is not ported (never used, 3.3.7)");
    ds_wr8(layout_var(G_kbd_enhanced), 0);
    if (is_tandy() != 0) host_fatal("kbd_install: Tandy keyboard paths are not ported");
    ds_wr8(installed, 1);
  }
  uint8_t flags = shift_flags() & static_cast<uint8_t>(~SHIFT_NUM_LOCK);
  if (ds_rd8(layout_var(G_kbd_caps_forced)) != 0) flags |= SHIFT_CAPS_LOCK;
  set_shift_flags(flags);
  return ds_rd8(installed);
}

int kbd_restore() {
  const uint16_t installed = layout_var(G_kbd_installed);
  if (ds_rd8(installed) == 0) return 0;
  ds_wr8(installed, 0);
  int9_hooked = false;
  lin_wr16(MM_KBD_HEAD, buf_tail());
  return 1;
}

void kbd_unhook() { int9_hooked = false; }

namespace {
// Every program starts and ends with the plain BIOS keyboard.
[[maybe_unused]] const bool kbd_prog_hooks = [] {
  prog_hook_register(PROG_AT_LOAD, PROG_HOOK_KBD, kbd_unhook);
  prog_hook_register(PROG_AT_END, PROG_HOOK_KBD, kbd_unhook);
  return true;
}();
}  // namespace

// ---- The handler ------------------------------------------------------------------

void kbd_isr(uint8_t byte) {
  const uint8_t sc = byte & SCAN_MASK;
  if (sc > KBD_SCAN_LAST) return;  // the E0h and E1h prefixes among them
  const bool release = (byte & BREAK_BIT) != 0;
  const auto state_at = static_cast<uint16_t>(layout_var(G_key_state) + sc);
  const uint8_t old = ds_rd8(state_at);
  ds_wr8(state_at, static_cast<uint8_t>(release ? old ^ KS_HELD : old | KS_HELD));

  const uint16_t dir_at = layout_var(G_kbd_dir);
  const auto group_at = static_cast<uint16_t>(dir_at + ((old & KS_GROUP) ? 1 : 0));
  const auto dir_code = static_cast<uint8_t>(old >> KS_DIR_SHIFT);
  const uint8_t c = ds_rd8(static_cast<uint16_t>(layout_var(G_kbd_ascii) + sc));

  if (release) {
    if (old > 7 && ds_rd8(group_at) == dir_code) ds_wr8(group_at, 0);
    ds_wr16(layout_var(G_kbd_last_key), 0);
    if (c >= KA_SHIFT_KEY && c < KA_TOGGLE_KEY) set_shift_flags(shift_flags() & static_cast<uint8_t>(~(c & 0x0F)));
    return;
  }

  if (old > 7) ds_wr8(group_at, dir_code);
  if (c >= KA_TOGGLE_KEY) {
    const bool caps_forced = (c & SHIFT_CAPS_LOCK) && ds_rd8(layout_var(G_kbd_caps_forced)) != 0;
    if (!caps_forced && !(old & KS_HELD)) set_shift_flags(static_cast<uint8_t>(shift_flags() ^ (c & SCAN_MASK)));
    return;
  }
  if (c >= KA_SHIFT_KEY) {
    set_shift_flags(static_cast<uint8_t>(shift_flags() | (c & SCAN_MASK)));
    return;
  }

  const uint8_t flags = shift_flags();
  uint8_t ch = c;
  if (flags & SHIFT_CTRL) {
    ch |= 0x80;
    if (old & KS_LETTER) ch = static_cast<uint8_t>(ch - CASE_BIT);
  } else if ((flags & SHIFT_CAPS_LOCK) && (old & KS_LETTER)) {
    ch = static_cast<uint8_t>(ch - CASE_BIT);
  } else if (flags & SHIFT_EITHER) {
    ch = ds_rd8(static_cast<uint16_t>(layout_var(G_kbd_shifted) + sc));
  }
  const auto word = static_cast<uint16_t>(sc << 8 | ch);
  ds_wr16(layout_var(G_kbd_last_key), word);

  if (prog_current_id() == PROG_KV)
    kv_queue_key(word, sc);
  else
    bios_queue_key(word);
}

// ---- Host entries -------------------------------------------------------------------

void kbd_host_byte(uint8_t byte) {
  if (!int9_hooked || !prog_layout) {
    bios_kbd_byte(byte);
    return;
  }
  const uint8_t sc = byte & SCAN_MASK;
  if (sc <= KBD_SCAN_LAST) {
    if (!(byte & BREAK_BIT)) {
      key_made[sc] = 1;
    } else {
      // A release the handler never saw the press of (or whose key the
      // focus loss released already) would toggle the held bit back on.
      if (!key_made[sc]) return;
      key_made[sc] = 0;
    }
  }
  kbd_isr(byte);
}

void kbd_host_focus_lost() {
  enh_keys_focus_lost();
  if (!int9_hooked || !prog_layout) return;
  key_made.fill(0);
  for (uint8_t sc = 1; sc <= KBD_SCAN_LAST; ++sc)
    if (key_state_at(sc) & KS_HELD) kbd_isr(sc | BREAK_BIT);
}

// ---- Reading keys -----------------------------------------------------------------

uint16_t key_read() {
  const uint16_t head = buf_head();
  if (head == buf_tail()) return 0;
  const uint16_t word = lin_rd16(BDA + head);
  auto next = static_cast<uint16_t>(head + 2);
  if (next == lin_rd16(MM_KBD_END)) next = lin_rd16(MM_KBD_START);
  lin_wr16(MM_KBD_HEAD, next);
  return word;
}

bool bios_key_available() {
  host_pump();
  return buf_head() != buf_tail();
}

uint16_t bios_key_get() {
  while (!bios_key_available()) {
  }
  return key_read();
}

uint16_t rtl_kbhit() {
  if (ds_rd8(layout_var(G_UcFlag)) != 0) return 1;
  return bios_key_available() ? 0xFFFF : 0;
}

uint16_t key_queue_read() {
  const uint16_t count = ds_rd16(KV_KEYQ_COUNT);
  if (count == 0) return 0;
  const uint16_t r = ds_rd16(KV_KEYQ_READ);
  const uint16_t word = ds_rd16(static_cast<uint16_t>(KV_KEYQ_WORDS + r));
  ds_wr16(KV_KEYQ_READ, static_cast<uint16_t>((r + 2) % KV_KEYQ_BYTES));
  ds_wr16(KV_KEYQ_COUNT, static_cast<uint16_t>(count - 1));
  return word;
}

int key_held(uint16_t scan) { return ds_rd8(static_cast<uint16_t>(layout_var(G_key_state) + scan)) & KS_HELD; }

uint8_t key_name_char(uint16_t scan) {
  const bool digit_row = scan >= 2 && scan <= 11;
  return ds_rd8(static_cast<uint16_t>((digit_row ? KV_KEY_ASCII : KV_KEY_SHIFTED) + scan));
}

uint8_t kbd_dir_bits(uint16_t group) {
  constexpr uint8_t UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8;
  const uint8_t g = group != 0 ? KS_GROUP : 0;
  const uint16_t tab = layout_var(G_dir_bits_tab);
  if (!enh_enabled())
    return ds_rd8(static_cast<uint16_t>(tab + ds_rd8(static_cast<uint16_t>(layout_var(G_kbd_dir) + (g ? 1 : 0)))));
  // Every held key of the group counts; opposite directions cancel.
  const uint16_t states = layout_var(G_key_state);
  uint8_t bits = 0;
  for (uint16_t sc = 0; sc <= KBD_SCAN_LAST; ++sc) {
    const uint8_t s = ds_rd8(static_cast<uint16_t>(states + sc));
    if ((s & KS_HELD) && (s >> KS_DIR_SHIFT) != 0 && (s & KS_GROUP) == g)
      bits |= ds_rd8(static_cast<uint16_t>(tab + (s >> KS_DIR_SHIFT)));
  }
  if ((bits & (UP | DOWN)) == (UP | DOWN)) bits &= static_cast<uint8_t>(~(UP | DOWN));
  if ((bits & (LEFT | RIGHT)) == (LEFT | RIGHT)) bits &= static_cast<uint8_t>(~(LEFT | RIGHT));
  return bits;
}
