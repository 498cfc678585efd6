// The list dialog's one-line name editor: letters, digits and '_' typed at
// the cursor, Backspace, Delete and the two cursor keys; the text never
// passes the 11 bytes before the changed flag, so a typed name is always a
// plain 8-character name under the tape directory. A name taken from the
// tape list may hold any character the directory search returns.
#include "flight/tape_list.h"

#include "dos/rtl_string.h"
#include "flight/dialog_engine.h"

namespace {

uint16_t tn_at(int16_t i) { return static_cast<uint16_t>(KV_EDIT_TEXT + i); }

// The longest text the field takes: its maximum, never past its bytes.
int16_t tn_room() {
  const auto max = static_cast<int16_t>(ds_rd16(KV_EDIT_MAX));
  const int16_t bytes = EDIT_TEXT_BYTES - 1;
  return max < 0 ? 0 : (max < bytes ? max : bytes);
}

bool tn_in(uint16_t table, uint16_t n, int16_t key) {
  for (uint16_t i = 0; i < n; ++i)
    if (ds_rd8(static_cast<uint16_t>(table + i)) == key) return true;
  return false;
}

// Length and cursor brought back inside the text (they are plain words).
void tn_clamp(int16_t& len, int16_t& cur) {
  const int16_t room = tn_room();
  if (len < 0 || len > room) len = 0;
  while (len > 0 && ds_rd8(tn_at(len - 1)) == 0) --len;
  if (cur < 0) cur = 0;
  if (cur > len) cur = len;
}

bool tn_has_star(int16_t len) {
  for (int16_t i = 0; i < len; ++i)
    if (ds_rd8(tn_at(i)) == TLE_MARK) return true;
  return false;
}

}  // namespace

int16_t is_name_char(int16_t ch) {
  if (ch >= 'A' && ch <= 'Z') return 1;
  if (ch >= 'a' && ch <= 'z') return 1;
  if (ch >= '0' && ch <= '9') return 1;
  return ch == '_' ? 1 : 0;
}

int16_t is_listed_name_char(int16_t ch) {
  // The directory search lists only names of printable characters without
  // blanks; of these, separators, ':' and wildcards would make the name a
  // path or a pattern, and '.' never stands in a listed name (the list
  // keeps what comes before it).
  if (ch <= ' ' || ch > '~') return 0;
  switch (ch) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '.':
      return 0;
    default:
      return 1;
  }
}

int16_t edit_key_body(int16_t key, int16_t ch) {
  auto len = static_cast<int16_t>(ds_rd16(KV_EDIT_LENGTH));
  auto cur = static_cast<int16_t>(ds_rd16(KV_EDIT_CURSOR));
  tn_clamp(len, cur);
  bool changed = false;
  if (tn_in(KV_EDIT_CONTROL_KEYS, EDIT_CONTROL_KEY_COUNT, key)) {
    if (key == EDIT_SCAN_BACKSPACE && cur > 0) {
      for (int16_t i = cur - 1; i < len; ++i) ds_wr8(tn_at(i), ds_rd8(tn_at(i + 1)));
      --cur;
      --len;
      changed = true;
    } else if (key == EDIT_SCAN_DELETE && cur < len) {
      for (int16_t i = cur; i < len; ++i) ds_wr8(tn_at(i), ds_rd8(tn_at(i + 1)));
      --len;
      changed = true;
    } else if (key == EDIT_SCAN_LEFT && cur > 0) {
      --cur;
      changed = true;
    } else if (key == EDIT_SCAN_RIGHT && cur < len) {
      ++cur;
      changed = true;
    }
  } else if (!tn_in(KV_EDIT_SILENT_KEYS, EDIT_SILENT_KEY_COUNT, key) && is_name_char(ch) != 0) {
    const int16_t limit = tn_has_star(len) ? EDIT_NAME_CHARS + 1 : EDIT_NAME_CHARS;
    if (len < limit && len < tn_room()) {
      for (int16_t i = len; i > cur; --i) ds_wr8(tn_at(i), ds_rd8(tn_at(i - 1)));
      ds_wr8(tn_at(cur), static_cast<uint8_t>(ch));
      ++cur;
      ++len;
      changed = true;
    }
  }
  ds_wr8(tn_at(len), 0);
  ds_wr16(KV_EDIT_LENGTH, static_cast<uint16_t>(len));
  ds_wr16(KV_EDIT_CURSOR, static_cast<uint16_t>(cur));
  if (changed) ds_wr8(KV_EDIT_CHANGED, 1);
  return changed ? 1 : 0;
}

int16_t kv_edit_key(int16_t key, int16_t ch) {
  const int16_t changed = edit_key_body(key, ch);
  if (changed != 0) dlg_force_redraw();
  return changed;
}

void list_set_edit(uint16_t text) {
  const int16_t room = tn_room();
  int16_t n = 0;
  for (; n < room && ds_rd8(static_cast<uint16_t>(text + n)) != 0; ++n)
    ds_wr8(tn_at(n), ds_rd8(static_cast<uint16_t>(text + n)));
  ds_wr8(tn_at(n), 0);
  ds_wr16(KV_EDIT_LENGTH, static_cast<uint16_t>(n));
  ds_wr16(KV_EDIT_CURSOR, static_cast<uint16_t>(n));
  ds_wr8(KV_EDIT_CHANGED, 1);
}

uint16_t list_edit_text() { return KV_EDIT_TEXT; }
