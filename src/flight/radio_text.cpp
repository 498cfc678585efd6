// The placeholders of radio texts: an escape character and a selector are
// replaced by a count, an altitude, a clock position, an aircraft type's
// name, a rank, a text of the record or who speaks, and a quote character
// prints as a double quote. Placeholders may produce placeholders, so
// callers expand again while the result still holds one, a bounded number
// of times; every copy is bounded by the 150-byte text buffers.
#include <cctype>
#include <cstdio>

#include "core/wrap.h"
#include "flight/radio.h"
#include "flight/str_pool.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/scenario_scan.h"
#include "world/orient.h"

using namespace fields;

namespace {

// The work buffer: characters go in until RADIO_TEXT_MAX are written.
struct rtext_out {
  uint16_t buf;
  uint16_t n = 0;
  void put(uint8_t c) {
    if (c == 0 || n >= RADIO_TEXT_MAX) return;
    ds_wr8(at(buf, n), c);
    ++n;
  }
  // A far text, stopping at its 0 byte or after max bytes.
  void put_far(far_ptr s, uint32_t max = RADIO_TEXT_BYTES) {
    if (s == 0) return;
    for (uint32_t i = 0; i < max; ++i) {
      const uint8_t c = far_rd8(far_add(s, i));
      if (c == 0) return;
      put(c);
    }
  }
  void put_near(uint16_t s, uint32_t max) { put_far(make_far(cur_dgroup, s), max); }
  void put_pool(int16_t group, int16_t index) { put_far(str(group, index)); }
  void put_number(int32_t v) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(v));
    for (const char* p = digits; *p != 0; ++p) put(static_cast<uint8_t>(*p));
  }
  uint8_t last() const { return n == 0 ? 0 : ds_rd8(at(buf, n - 1u)); }
};

uint16_t rtext_player() { return ds_rd16(KV_PLAYER_PLANE); }

// The name of the aircraft type of the plane, from its type record.
far_ptr rtext_type_name(uint16_t plane) {
  const uint8_t slot = ds_rd8(at(KV_AIRCRAFT_SLOT, ds_rd8(at(plane, OBJ_TYPE))));
  const uint16_t rec = rdu(ds_rd16(KV_AIRCRAFT_RECS), 2u * slot);
  return make_far(cur_dgroup, at(rec, RADIO_AC_NAME));
}

// Who speaks: the player, his partner, a mate of his own pair, or a junior
// or senior mate by their partners' sequence bytes.
int16_t rtext_speaker_entry(uint16_t plane) {
  const uint16_t p = rtext_player();
  const uint16_t partner = rdu(p, PLANE_PAIR_LEADER);
  const uint16_t r = partner != 0 ? partner : p;
  if (plane == p) return RSTR_PLAYER;
  if (partner != 0 && plane == partner) return RSTR_PARTNER;
  const uint16_t own = rdu(plane, PLANE_PAIR_LEADER);
  if (own == r) return RSTR_OWN_PAIR;
  const uint16_t ref = own != 0 ? own : plane;
  return ds_rd8(at(ref, PLANE_SEQ)) < ds_rd8(at(r, PLANE_SEQ)) ? RSTR_JUNIOR : RSTR_SENIOR;
}

void rtext_selector(rtext_out& o, uint8_t sel, uint16_t rec, bool& count_written) {
  // Without a record every field reads as 0.
  auto r16 = [rec](uint16_t off) { return rec != 0 ? rd(rec, off) : int16_t{0}; };
  auto r32 = [rec](uint16_t off) { return rec != 0 ? rd32(rec, off) : int32_t{0}; };
  const uint8_t count = rec != 0 ? ds_rd8(at(rec, RREC_COUNT)) : 0;
  switch (sel) {
    case '#':
      if (count > RADIO_COUNT_WORDS_MAX) o.put_number(count);
      else o.put_pool(RSTR_NUMBERS, count);
      count_written = true;
      return;
    case 'a': {
      const int16_t n = per4000(r32(RREC_ALT));
      if (n > RADIO_ALT_WORDS_MAX) o.put_number(n);
      else o.put_pool(RSTR_NUMBERS, n);
      return;
    }
    case 'B':
      o.put_pool(RSTR_GROUP7, r32(RREC_ALT_DIFF) < 0 ? RSTR_BELOW : RSTR_ABOVE);
      return;
    case 'b':
      o.put_pool(RSTR_GROUP7, r16(RREC_BEARING) <= 0 ? RSTR_ABOVE : RSTR_BELOW);
      return;
    case 'd':
      o.put_number(r32(RREC_NUMBER));
      o.put_near(KV_RADIO_NUMBER_TAIL, RADIO_NUMBER_TAIL_BYTES);
      return;
    case 'E':
      o.put_pool(RSTR_GROUP7, ds_rd8(at(rtext_player(), OBJ_SIDE)) == 0 ? RSTR_SIDE0 : RSTR_SIDE1);
      return;
    case 'e': {
      const int32_t diff = r32(RREC_ALT_DIFF);
      if (diff > RADIO_ALT_NEAR || diff < -RADIO_ALT_NEAR) {
        o.put(' ');
        o.put_pool(RSTR_GROUP5, diff > RADIO_ALT_NEAR ? RSTR_HIGHER : RSTR_LOWER);
      }
      return;
    }
    case 'n': {
      const auto v = static_cast<uint16_t>(u16(0u - static_cast<uint16_t>(r16(RREC_BEARING))) - RADIO_CLOCK_HALF);
      o.put_pool(RSTR_NUMBERS, static_cast<int16_t>(v / RADIO_CLOCK_HOUR + 1));
      return;
    }
    case 'o':
      o.put_pool(RSTR_GROUP5, RSTR_O);
      return;
    case 'p': {
      const auto plane = static_cast<uint16_t>(r16(RREC_PLANE));
      if (plane == 0) return;
      o.put_far(rtext_type_name(plane), RADIO_AC_NAME_BYTES);
      if (count_written && count >= 2) o.put(o.last() == 's' ? '\'' : 's');
      return;
    }
    case 'R':
    case 'r': {
      const int16_t rank = player_rec7();
      const uint8_t b = ds_rd8(u16(KV_RADIO_RANK_BYTES + static_cast<uint16_t>(rank)));
      const uint16_t from = o.n;
      o.put_pool(RSTR_GROUP7, add16(RSTR_RANK, b));
      if (sel == 'R' && o.n > from) ds_wr8(at(o.buf, from), u8(std::toupper(ds_rd8(at(o.buf, from)))));
      return;
    }
    case 't':
      if (rec != 0) o.put_far(ds_rd32(at(rec, RREC_TEXT)));
      return;
    case 'w': {
      const auto plane = static_cast<uint16_t>(r16(RREC_SPEAKER));
      if (plane == 0) return;
      o.put_pool(RSTR_GROUP7, rtext_speaker_entry(plane));
      o.put_near(KV_RADIO_SPEAKER_TAIL, RADIO_SPEAKER_TAIL_BYTES);
      return;
    }
    default:
      return;
  }
}

}  // namespace

bool radio_expand(uint16_t text, uint16_t record) {
  const StackMark mark;
  const uint8_t esc = ds_rd8(KV_RADIO_ESC);
  const uint8_t quote = ds_rd8(KV_RADIO_QUOTE);
  rtext_out o{stk_alloc(RADIO_WORK_BYTES)};
  bool count_written = false;
  for (uint16_t i = 0; i < RADIO_TEXT_BYTES; ++i) {
    const uint8_t c = ds_rd8(at(text, i));
    if (c == 0) break;
    if (c == quote) {
      o.put('"');
    } else if (c == esc) {
      const uint8_t sel = i + 1u < RADIO_TEXT_BYTES ? ds_rd8(at(text, i + 1u)) : 0;
      if (sel == 0) break;
      ++i;
      rtext_selector(o, sel, record, count_written);
    } else {
      o.put(c);
    }
  }
  ds_wr8(at(o.buf, o.n), 0);
  bool again = false;
  for (uint16_t i = 0; i <= o.n; ++i) {
    const uint8_t c = ds_rd8(at(o.buf, i));
    ds_wr8(at(text, i), c);
    if (c != 0 && (c == esc || c == quote)) again = true;
  }
  return again;
}

void radio_expand_all(uint16_t text, uint16_t record) {
  for (int pass = 0; pass < RADIO_EXPAND_PASSES; ++pass)
    if (!radio_expand(text, record)) return;
}
