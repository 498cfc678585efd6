// The debriefing text after a flight: the summary sentence of what became
// of the player (from the fate record, with string-pool group 8's texts and
// formats), wrapped into lines that the alert shows through line_table as
// ids 1..20, closed by the debriefing's closing line. Every buffer is 256
// bytes and every copy into one is bounded by it.
#include <algorithm>

#include "core/mem.h"
#include "dos/rtl_printf.h"
#include "flight/alerts.h"
#include "flight/kv_seam.h"
#include "flight/str_pool.h"
#include "sim/goal_state.h"

namespace {

// Fate kinds and causes (fate code bits 0-3 and 4-7).
constexpr uint16_t SUMT_KIND_MASK = 0x0F, SUMT_CAUSE_MASK = 0xF0;

inline uint16_t sumt_at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }

// Length of the near text at s, at most max.
uint16_t sumt_len(uint16_t s, uint16_t max) {
  uint16_t n = 0;
  while (n < max && ds_rd8(sumt_at(s, n)) != 0) ++n;
  return n;
}

// Copies the far text (0: empty) into the near buffer dst of size bytes,
// cut to fit with its NUL.
void sumt_copy(uint16_t dst, far_ptr src, uint16_t size) {
  uint16_t n = 0;
  if (src != 0)
    for (uint8_t c; n + 1 < size && (c = far_rd8(far_add(src, n))) != 0; ++n) ds_wr8(sumt_at(dst, n), c);
  ds_wr8(sumt_at(dst, n), 0);
}

// The summary being written: its text is kept below SUMMARY_BYTES - 1, so
// the closing pair of NULs always fits.
class SummaryOut {
 public:
  explicit SummaryOut(uint16_t out) : out_(out) { ds_wr8(out_, 0); }
  void add(far_ptr text) {
    for (uint32_t i = 0; len_ + 2 < SUMMARY_BYTES; ++i) {
      const uint8_t c = far_rd8(far_add(text, i));
      if (c == 0) break;
      ds_wr8(sumt_at(out_, len_++), c);
    }
  }
  void add_near(uint16_t text) { add(make_far(cur_dgroup, text)); }
  void add_char(char c) {
    if (len_ + 2 < SUMMARY_BYTES) ds_wr8(sumt_at(out_, len_++), static_cast<uint8_t>(c));
  }
  void close() {
    ds_wr8(sumt_at(out_, len_), 0);
    ds_wr8(sumt_at(out_, len_ + 1u), 0);
  }

 private:
  uint16_t out_;
  uint16_t len_ = 0;
};

}  // namespace

void fate_sprintf(uint16_t out, uint16_t rec, int16_t format_id, uint16_t name_off, uint16_t format_buf,
                  uint16_t name_buf) {
  sumt_copy(format_buf, str(STR_GROUP_SUMMARY, format_id), SUMMARY_BYTES);
  sumt_copy(name_buf, ds_rd32(sumt_at(rec, name_off)), SUMMARY_BYTES);
  rtl_sprintf_bounded(out, SUMMARY_BYTES, format_buf, {name_buf});
}

void summary_text(uint16_t out, uint16_t rec) {
  StackMark mark;
  const uint16_t format_buf = stk_alloc(SUMMARY_BYTES);
  const uint16_t name_buf = stk_alloc(SUMMARY_BYTES);
  const uint16_t sentence = stk_alloc(SUMMARY_BYTES);
  const uint16_t code = ds_rd16(sumt_at(rec, FR_CODE));
  const uint16_t kind = code & SUMT_KIND_MASK, cause = code & SUMT_CAUSE_MASK;
  SummaryOut s(out);
  auto text = [&](int16_t k) { s.add(str(STR_GROUP_SUMMARY, k)); };
  auto formatted = [&](int16_t k, uint16_t name_off) {
    fate_sprintf(sentence, rec, k, name_off, format_buf, name_buf);
    s.add_near(sentence);
  };
  if (kind == 3) {
    text(7);
    s.add_char(' ');
    switch (cause) {
      case 0x20: text(8); break;
      case 0x30: text(9); break;
      case 0x40: text(13); break;
      case 0x50:
      case 0x60:
        text(10);
        s.add_char(' ');
        text(cause == 0x50 ? 11 : 12);
        break;
      default: break;
    }
  } else if (kind == 1) {
    text(0);
    if (cause == 0x10) {
      s.add_char('\n');
      formatted(1, FR_VICTOR_NAME);
    }
  } else if (kind == 2) {
    formatted(2, FR_AIRCRAFT_NAME);
    s.add_char('\n');
    switch (cause) {
      case 0x20: text(3); break;
      case 0x40: text(4); break;
      case 0x50: text(5); break;
      case 0x60: text(6); break;
      default: text(2); break;
    }
  } else if (kind == 4) {
    switch (cause) {
      case 0x40: formatted(14, FR_AIRCRAFT_NAME); break;
      case 0x50: formatted(15, FR_AIRCRAFT_NAME); break;
      case 0x60: formatted(16, FR_AIRCRAFT_NAME); break;
      case 0x70: text(17); break;
      case 0x80: text(18); break;
      default: break;
    }
  }
  s.close();
}

void results_text(uint16_t ids, uint16_t text) {
  StackMark mark;
  const uint16_t rec = stk_alloc(FATE_REC_SIZE);
  kv_seam().fate_record(rec);
  summary_text(text, rec);
  // A summary of more than line_table's 20 lines keeps its first 20.
  const int16_t n = std::min<int16_t>(word_wrap(text, SUMMARY_WRAP_W), LINE_TABLE_ENTRIES);
  uint16_t used = 0;  // bytes of the buffer before line i
  for (int16_t i = 0; i < n; ++i) {
    ds_wr16(sumt_at(ids, 2u * i), static_cast<uint16_t>(i + 1));
    ds_wr32(sumt_at(KV_LINE_TABLE, 4u * i), make_far(cur_dgroup, sumt_at(text, used)));
    used = static_cast<uint16_t>(used + sumt_len(sumt_at(text, used), static_cast<uint16_t>(SUMMARY_BYTES - 1 - used)) + 1);
    used = std::min<uint16_t>(used, SUMMARY_BYTES - 1);  // the buffer's last NUL
  }
  ds_wr16(sumt_at(ids, 2u * n), RESULTS_CLOSING_ID);
  ds_wr16(sumt_at(ids, 2u * n + 2), 0);
}
