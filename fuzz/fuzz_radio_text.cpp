// Fuzz target: radio texts through the placeholder expansion. The input:
//   byte 0     the escape character, byte 1 the quote character
//   byte 2     bit 0: the record's text pointer is a data-segment pointer
//              whose offset comes from the record bytes, else it points
//              at the record text below
//   bytes 3-28 the 26-byte placeholder record
//   bytes 29-30 the player's rank word
//   the rest   texts separated by 0 bytes: the text to expand, the
//              record's text, then the string pool's texts (entry (g, i)
//              is text (31 g + i) modulo their number, empty when none)
// The expansion, repeated as callers repeat it, ends; the text stays a
// NUL-terminated string of at most 149 characters in its 150-byte buffer,
// and nothing of the data segment changes but that buffer and the
// software stack's temporaries below the stack pointer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "ds_guard.h"
#include "flight/radio.h"
#include "flight/str_pool.h"
#include "sim/scenario_scan.h"
#include "world/orient.h"

namespace {

constexpr uint16_t RT_DGROUP = 0x1000;
constexpr uint16_t RT_STACK = 0xF000;
constexpr uint16_t RT_TEXT_AT = 0x9000;    // the 150-byte buffer
constexpr uint16_t RT_REC_AT = 0x9200;     // the record
constexpr uint16_t RT_RTEXT_AT = 0x9300;   // the record's text
constexpr uint16_t RT_POOL_AT = 0xA000;    // where str's copies go
constexpr uint16_t RT_POOL_BYTES = 0x1000;
constexpr uint16_t RT_RANK = 0x44F8;

std::vector<std::string> g_pool;

void rt_put(uint16_t at, const std::string& s, size_t max) {
  size_t i = 0;
  for (; i < s.size() && i + 1 < max; ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(at + i), 0);
}

}  // namespace

// ---- What the code under test calls outside the sources it links -------------
void host_tracef(const char*, ...) {}
far_ptr str(int16_t group, int16_t index) {
  std::string s;
  if (!g_pool.empty()) {
    const int64_t k = (int64_t{group} * 31 + index) % static_cast<int64_t>(g_pool.size());
    s = g_pool[static_cast<size_t>(k < 0 ? k + static_cast<int64_t>(g_pool.size()) : k)];
  }
  rt_put(RT_POOL_AT, s, RT_POOL_BYTES);
  return make_far(cur_dgroup, RT_POOL_AT);
}
int16_t per4000(int32_t v) {
  const int32_t q = v / 4000;
  return q > 32767 ? int16_t{32767} : q < -32768 ? int16_t{-32768} : static_cast<int16_t>(q);
}
int16_t player_rec7() { return static_cast<int16_t>(ds_rd16(RT_RANK)); }

void fuzz_write_seeds(const std::string& dir) {
  std::string rec(26, '\0');
  rec[12] = 3;
  rec[6] = static_cast<char>(0x20);
  rec[7] = static_cast<char>(0xCB);  // altitude 52000
  const std::string selector = std::string("~^") + '\0' + rec + std::string(2, '\0');
  fuzz_write_seed(dir, "every", selector,
                  std::string("~#~a~B~b~d~E~e~n~o~p~R~r~t~w ^q^ ~x~") + '\0' + "~t~#" + '\0' + "one" + '\0' + "~w" +
                      '\0');
  fuzz_write_seed(dir, "self", selector, std::string("~t~t~t") + '\0' + "~t" + '\0');
  fuzz_write_seed(dir, "long", selector, std::string(140, 'a') + "~t~t" + '\0' + std::string(40, 'b') + '\0');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool machine = false;
  if (!machine) {
    mem_init_machine();
    machine = true;
  }
  cur_dgroup = RT_DGROUP;
  std::memset(mem_range(seg_lin(RT_DGROUP, 0), 0x10000), 0, 0x10000);
  dg_sp = RT_STACK;
  FuzzReader in{data, size};
  ds_wr8(KV_RADIO_ESC, in.byte());
  ds_wr8(KV_RADIO_QUOTE, in.byte());
  const uint8_t flags = in.byte();
  for (uint16_t i = 0; i < RREC_SIZE; ++i) ds_wr8(static_cast<uint16_t>(RT_REC_AT + i), in.byte());
  ds_wr16(RT_RANK, in.word());
  std::vector<std::string> texts(1);
  while (in.n > 0) {
    const uint8_t c = in.byte();
    if (c == 0) texts.emplace_back();
    else texts.back() += static_cast<char>(c);
  }
  rt_put(RT_TEXT_AT, texts[0], RADIO_TEXT_BYTES);
  rt_put(RT_RTEXT_AT, texts.size() > 1 ? texts[1] : "", 0x100);
  const uint16_t text_off = (flags & 1) != 0 ? ds_rd16(RT_REC_AT + RREC_TEXT) : RT_RTEXT_AT;
  ds_wr32(RT_REC_AT + RREC_TEXT, make_far(cur_dgroup, text_off));
  g_pool.assign(texts.size() > 2 ? texts.begin() + 2 : texts.end(), texts.end());
  // Whatever the text, the record or the pool: the bytes past the buffer
  // stay as they are.
  ds_wr8(RT_TEXT_AT + RADIO_TEXT_BYTES, 0xA5);

  const DsGuard guard;
  for (int pass = 0; pass < RADIO_EXPAND_PASSES; ++pass) {
    const bool again = radio_expand(RT_TEXT_AT, RT_REC_AT);
    uint16_t len = 0;
    while (len < RADIO_TEXT_BYTES && ds_rd8(static_cast<uint16_t>(RT_TEXT_AT + len)) != 0) ++len;
    fuzz_check(len <= RADIO_TEXT_MAX, "the text ends within 149 characters");
    fuzz_check(dg_sp == RT_STACK, "the stack pointer comes back");
    bool holds = false;
    for (uint16_t i = 0; i < len; ++i) {
      const uint8_t c = ds_rd8(static_cast<uint16_t>(RT_TEXT_AT + i));
      holds = holds || c == ds_rd8(KV_RADIO_ESC) || c == ds_rd8(KV_RADIO_QUOTE);
    }
    fuzz_check(again == holds, "true exactly when an escape or quote is left");
    if (!again) break;
  }
  radio_expand_all(RT_TEXT_AT, RT_REC_AT);
  guard.check({{RT_TEXT_AT, RADIO_TEXT_BYTES}, {RT_POOL_AT, RT_POOL_BYTES}, {RT_STACK - 0x400u, 0x400u}},
              "only the text, str's copy and the stack change");
  fuzz_check(ds_rd8(RT_TEXT_AT + RADIO_TEXT_BYTES) == 0xA5, "nothing written past the buffer");
  return 0;
}
