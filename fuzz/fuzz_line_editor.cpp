// Fuzz target: the line editor under key streams, blinks, redraws and new
// setups. The input is read in order (past its end every byte is 0):
//   byte     maximum (modulo 21)
//   byte     bit 0 blanks allowed, bit 1 insert mode
//   byte n   (modulo 26) and n bytes: the first text (any bytes)
//   then up to 300 steps of 3 bytes: operation, a, b:
//     0-3  a key: scan code (a modulo 24 picks one of the seven editing
//          keys, three dropped ones, no key, or a itself), character b;
//     4    a ticks pass, then a poll without a key;
//     5    the edit field drawn (b bit 6: the redraw event);
//     6    edit_set of a text of a modulo 26 letters and digits;
//     7    edit_setup with maximum a modulo 22 (21 stops on line 573),
//          blanks b bit 0, and a text (b bit 1) of b / 4 modulo 26 bytes.
//
// Invariants: the only stop is line 573 of a setup above 20 (never 309,
// 310, 311); after every step 0 <= cursor <= length <= maximum <= 20 and
// the text ends at its length inside its 21 bytes; text and cursor agree
// with a model of the editing rules written from them alone; typed
// characters are letters, digits, '_' or (when allowed) a blank; every
// text drawn or measured ends inside its block.
#include <string>

#include "common.h"
#include "listbox_stubs.h"

namespace {

constexpr uint16_t FZE_TEXT_AT = 0x9800;
constexpr int FZE_STEPS = 300;
constexpr uint8_t FZE_EDIT[7] = {14, 71, 79, 75, 77, 82, 83};
constexpr uint8_t FZE_DROP[10] = {0x0F, 0x1C, 0x01, 0x48, 0x50, 0x49, 0x51, 0x3B, 0x3C, 0x3D};

// The editor as its rules describe it.
struct FzeModel {
  std::string text;
  int cursor = 0, max = 0;
  bool blanks = false, insert = false;
};

bool fze_in(const uint8_t* list, int n, uint8_t scan) {
  for (int i = 0; i < n; ++i)
    if (list[i] == scan) return true;
  return false;
}

bool fze_word(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

void fze_key(FzeModel& m, uint8_t scan, uint8_t ch) {
  const int len = static_cast<int>(m.text.size());
  if (fze_in(FZE_DROP, 10, scan)) ch = 0;
  if (fze_in(FZE_EDIT, 7, scan)) {
    switch (scan) {
      case 14:
        if (m.cursor > 0) m.text.erase(static_cast<size_t>(--m.cursor), 1);
        break;
      case 71: m.cursor = 0; break;
      case 79: m.cursor = len; break;
      case 75: m.cursor = m.cursor > 0 ? m.cursor - 1 : 0; break;
      case 77: m.cursor = m.cursor < len ? m.cursor + 1 : len; break;
      case 82: m.insert = !m.insert; break;
      default:
        if (m.cursor < len) m.text.erase(static_cast<size_t>(m.cursor), 1);
        break;
    }
    return;
  }
  if (!(fze_word(ch) || (ch == ' ' && m.blanks))) return;
  if (m.insert) {
    if (len >= m.max) return;
    m.text.insert(static_cast<size_t>(m.cursor), 1, static_cast<char>(ch));
  } else {
    if (m.cursor >= m.max) return;
    if (m.cursor == len)
      m.text.push_back(static_cast<char>(ch));
    else
      m.text[static_cast<size_t>(m.cursor)] = static_cast<char>(ch);
  }
  ++m.cursor;
}

// edit_set as the rules give it: a text that fits replaces the line.
void fze_set(FzeModel& m, const std::string& t) {
  if (static_cast<int>(t.size()) > m.max) return;
  m.text = t;
  m.cursor = static_cast<int>(t.size());
}

std::string fze_plant(FuzzReader& in, int n, bool any_bytes) {
  std::string t;
  for (int k = 0; k < n; ++k) {
    uint8_t c = in.byte();
    if (!any_bytes) c = static_cast<uint8_t>("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[c % 36]);
    ds_wr8(static_cast<uint16_t>(FZE_TEXT_AT + k), c);
    if (c == 0) break;
    t.push_back(static_cast<char>(c));
  }
  ds_wr8(static_cast<uint16_t>(FZE_TEXT_AT + n), 0);
  return t;
}

void fze_check(const FzeModel& m) {
  const int cur = static_cast<int8_t>(ds_rd8(LM_ED_CURSOR)), len = static_cast<int8_t>(ds_rd8(LM_ED_LENGTH));
  const int max = static_cast<int8_t>(ds_rd8(LM_ED_MAX));
  fuzz_check(0 <= cur && cur <= len && len <= max && max <= ED_MAX_LIMIT, "0 <= cursor <= length <= maximum <= 20");
  fuzz_check(ds_rd8(static_cast<uint16_t>(LM_ED_TEXT + len)) == 0, "the text ends at its length");
  std::string t;
  for (int i = 0; i < len; ++i) t.push_back(static_cast<char>(ds_rd8(static_cast<uint16_t>(LM_ED_TEXT + i))));
  fuzz_check(t == m.text && cur == m.cursor && max == m.max, "text and cursor as the editing rules give them");
  fuzz_check((ds_rd8(LM_ED_INSERT) != 0) == m.insert, "the insert mode as toggled");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lbstub_enter();
  for (int i = 0; i < 7; ++i) ds_wr8(static_cast<uint16_t>(LM_ED_EDIT_KEYS + i), FZE_EDIT[i]);
  for (int i = 0; i < 10; ++i) ds_wr8(static_cast<uint16_t>(LM_ED_DROP_KEYS + i), FZE_DROP[i]);
  ds_wr16(LM_HS_RECT_X, 20);
  ds_wr16(LM_HS_RECT_Y, 30);
  FuzzReader in{data, size};
  FzeModel m;
  m.max = in.byte() % 21;
  const uint8_t flags = in.byte();
  m.blanks = (flags & 1) != 0;
  m.insert = (flags & 2) != 0;
  ds_wr8(LM_ED_INSERT, m.insert ? 1 : 0);
  const std::string first = fze_plant(in, in.byte() % 26, true);
  edit_setup(FZE_TEXT_AT, static_cast<int8_t>(m.max), m.blanks ? 1 : 0);
  fze_set(m, first);
  fze_check(m);

  const uint16_t sp = dg_sp;
  for (int k = 0; k < FZE_STEPS && in.n > 0; ++k) {
    const uint8_t op = static_cast<uint8_t>(in.byte() % 8), a = in.byte(), b = in.byte();
    try {
      switch (op) {
        case 4:
          lbstub::ticks += a;
          ds_wr8(LM_KEY_SCAN, 0);
          ds_wr8(LM_KEY_CHAR, 0);
          edit_poll();
          break;
        case 5:
          ds_wr16(LM_HS_EVENT, b & EV_REDRAW);
          lbox_edit_draw();
          break;
        case 6:
          fze_set(m, fze_plant(in, a % 26, false));
          edit_set(FZE_TEXT_AT);
          break;
        case 7: {
          const int max = a % 22;
          const bool with_text = (b & 2) != 0;
          const std::string t = with_text ? fze_plant(in, (b / 4) % 26, false) : std::string();
          edit_setup(with_text ? FZE_TEXT_AT : 0, static_cast<int8_t>(max), b & 1);
          fuzz_check(max <= ED_MAX_LIMIT, "a maximum above 20 stops");
          m.max = max;
          m.blanks = (b & 1) != 0;
          if (with_text) fze_set(m, t);
          if (static_cast<int>(m.text.size()) > m.max) m = FzeModel{"", 0, m.max, m.blanks, m.insert};
          break;
        }
        default: {
          const uint8_t pick = a % 24;
          const uint8_t scan = pick < 7 ? FZE_EDIT[pick] : pick < 10 ? FZE_DROP[pick - 7] : pick < 12 ? 0 : a;
          ds_wr8(LM_KEY_SCAN, scan);
          ds_wr8(LM_KEY_CHAR, b);
          edit_poll();
          fze_key(m, scan, b);
          break;
        }
      }
    } catch (const lbstub::Assert& e) {
      fuzz_check(e.line == LB_LINE_SETUP_MAX, "only a setup above 20 stops");
      return 0;
    }
    fuzz_check(dg_sp == sp, "the stack pointer comes back");
    fze_check(m);
  }
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  // Maximum 15, blanks, insert; "AB"; typing, a full line, the editing
  // keys, a blink, a redraw, a longer text and a smaller setup.
  std::string in = {15, 3, 2, 'A', 'B'};
  auto step = [&](int op, int a, int b) {
    in.push_back(static_cast<char>(op));
    in.push_back(static_cast<char>(a));
    in.push_back(static_cast<char>(b));
  };
  for (int i = 0; i < 16; ++i) step(0, 20, 'a' + i);
  for (int k = 0; k < 7; ++k) step(1, k, 0);
  step(4, 60, 0);
  step(5, 0, 0x40);
  step(6, 20, 0);
  step(7, 5, 0);
  step(0, 20, ' ');
  fuzz_write_seed(dir, "typing", "", in);
}
