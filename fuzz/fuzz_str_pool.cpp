// Fuzz target: string-pool files of arbitrary bytes. The input is the whole
// file (a u16 count, then the pool). The loader either takes it or stops
// with its report for a short file (line 101); a pool whose count wraps
// the entry's 16-bit size stops through host_fatal. Then every group and
// index up to 40 each (and a few far outside) goes through str, but for
// the keys further past the pool's end than the first two groups or
// indices past it (offsets grow with the key, so those name no text as the
// first ones past do; the grid's work follows the pool's size): each text
// equals the one an independent reading of the loaded entry (the file's
// bytes, then zeros up to its 16-byte rounding) gives (empty outside it,
// cut at its end), lies in the near ring, and nothing of the data
// segment but the ring and its position word changes. Each text is
// wrapped at 200 and at 316 pixels (a word too wide stops with line 219),
// and the first texts are shown in message boxes of both slots.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// pools into DIR as a starting corpus and ends.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/ems_pool.h"
#include "dos/kv_memory.h"
#include "dos/error_exits.h"
#include "dos/res_bitmap.h"
#include "dos/res_name.h"
#include "ds_guard.h"
#include "flight/kv_seam.h"
#include "flight/messages.h"
#include "flight/str_pool.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/pal_fx.h"
#include "gfx_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_str_pool.h"
#include "memfile.h"
#include "program.h"
#include "world/flight_services.h"

namespace {

// The pool lives in conventional memory at its own segment here.
constexpr uint16_t POOL_SEG = 0x6000;
constexpr uint16_t POOL_ID = 0x0101;
constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t GLYPHS_AT = 0x5000;
constexpr uint16_t TEXT_AT = 0x6000;
constexpr uint16_t FONT_SLOT = 3;

uint16_t g_pool_size = 0;  // the entry's rounded 16-bit size
bool g_pool_live = false;

struct report_stop {
  uint16_t line;
};

[[noreturn]] void not_here(const char* what) {
  fuzz_check(false, what);
  std::abort();
}

}  // namespace

// ---- What the code under test calls outside the sources it links -------------
void host_tracef(const char*, ...) {}
void assert_fail0(far_ptr, uint16_t line) { throw report_stop{line}; }
void assert_fail(far_ptr, uint16_t line, uint16_t) { throw report_stop{line}; }
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>((file_addr >> 16) + 0x200), static_cast<uint16_t>(file_addr));
}
uint16_t res_name(uint16_t name, uint16_t) { return name; }
uint32_t kv_fread_far_4bb7(far_ptr dst, uint16_t size, uint16_t count, uint16_t h) {
  memfile::want(h);
  const uint32_t want = uint32_t{size} * count;
  uint32_t n = 0;
  while (n < want && memfile::pos < memfile::size()) {
    far_wr8(far_add(dst, n), memfile::bytes[static_cast<size_t>(memfile::pos)]);
    ++memfile::pos;
    ++n;
  }
  return n;
}
// One entry of pool 1, as the pools round it (to 16, in 16 bits).
uint16_t kv_pool_alloc_1d32(int16_t pool, uint16_t bytes) {
  fuzz_check(pool == 1 && !g_pool_live, "one entry of pool 1");
  g_pool_size = static_cast<uint16_t>((bytes + 15u) & ~15u);
  g_pool_live = true;
  return POOL_ID;
}
uint16_t pool_entry_size(uint16_t id) { return id == POOL_ID && g_pool_live ? g_pool_size : 0; }
far_ptr pool_map_save(uint16_t id) { return id == POOL_ID && g_pool_live ? make_far(POOL_SEG, 0) : 0; }
void pool_unmap(uint16_t) {}
// The near ring of the flight program (512 bytes, a copy per call that
// does not fit goes back to its start).
uint16_t far_to_near_str(far_ptr s) {
  if (far_seg(s) == cur_dgroup) return far_off(s);
  // The text as its segment holds it (offsets wrap at 64 KiB), copied
  // whole: this runs for every one of the target's look-ups.
  char text[KV_NEAR_RING_BYTES];
  uint32_t len = 0;
  if (far_off(s) + KV_NEAR_RING_BYTES <= 0x10000u) {
    std::memcpy(text, mem_range(far_lin(s), KV_NEAR_RING_BYTES - 1u), KV_NEAR_RING_BYTES - 1u);
    len = static_cast<uint32_t>(strnlen(text, KV_NEAR_RING_BYTES - 1u));
  } else {
    while (len < KV_NEAR_RING_BYTES - 1u && (text[len] = static_cast<char>(far_rd8(far_add(s, len)))) != 0) ++len;
  }
  text[len] = 0;
  uint32_t pos = ds_rd16(KV_NEAR_RING_POS);
  if (pos + len + 1 > KV_NEAR_RING_BYTES) pos = 0;
  const auto dst = static_cast<uint16_t>(KV_NEAR_RING + pos);
  std::memcpy(mem_range(seg_lin(cur_dgroup, dst), len + 1), text, len + 1);
  ds_wr16(KV_NEAR_RING_POS, static_cast<uint16_t>(pos + len + 1));
  return dst;
}
kv_seam_t& kv_seam() {
  static kv_seam_t t{};
  t.gauges_dirty = [] {};
  return t;
}
int16_t timer16_dec(uint16_t) { not_here("msg_tick is not fuzzed"); }
void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t) { not_here("no box is restored"); }
void write_back() { not_here("msg_draw is not fuzzed"); }
void pages_bg_to_back() { not_here("msg_unbox is not fuzzed"); }
void pages_front_to_back() { not_here("msg_draw is not fuzzed"); }
// The rest of the dialog kit (linked for its rectangle routines) is never
// reached.
uint16_t gfx_rect_size(int16_t, int16_t) { not_here("dialog kit"); }
void gfx_sprite(uint16_t, int16_t, int16_t) { not_here("dialog kit"); }
uint32_t gfx_sprite_flip(uint16_t, int16_t, int16_t, uint16_t) { not_here("dialog kit"); }
far_ptr mem_far_new(uint32_t, uint16_t) { not_here("dialog kit"); }
void mem_far_delete(far_ptr) { not_here("dialog kit"); }
pal_fx_services pal_fx_svc{};

namespace {

// The text (group, index) as an independent reading of the entry's bytes
// gives it: empty outside the pool, cut at its end and at 511 characters.
std::string_view expected_text(const std::vector<uint8_t>& pool, int group, int index) {
  const size_t n = pool.size();
  auto rd = [&](size_t at) { return static_cast<size_t>(pool[at] | pool[at + 1] << 8); };
  if (group < 0 || index < 0) return {};
  const size_t g = 2 * static_cast<size_t>(group);
  if (g + 2 > n) return {};
  const size_t e = 2 * rd(g) + 2 * static_cast<size_t>(index);
  if (e + 2 > n) return {};
  const size_t t = rd(e);
  if (t >= n) return {};
  size_t end = t;
  while (end < n && pool[end] != 0 && end - t < 511) ++end;
  return {reinterpret_cast<const char*>(pool.data()) + t, end - t};
}

// Whether a key of the grid lies further past the pool's end than the
// first two groups past it, or (in a group inside) than the first two
// indices past it: those name no text, as every key past them does, the
// offsets growing with the key (the far keys stand for the rest too).
bool beyond_pool(const std::vector<uint8_t>& pool, int group, int index) {
  if (group < 0 || index < 0 || group >= 40 || index >= 40) return false;
  const size_t n = pool.size();
  const size_t g = 2 * static_cast<size_t>(group);
  if (g + 2 > n) return g > n + 2;
  return 2 * static_cast<size_t>(pool[g] | pool[g + 1] << 8) + 2 * static_cast<size_t>(index) > n + 2;
}

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  dg_sp = 0xF000;
  gfx_stub_init();
  kit::plant_sp_font_with_glyphs(FONT_SLOT, GLYPHS_AT);
  ds_wr16(KV_MSG_FONT, FONT_SLOT);
  ds_wr16(KV_MSG_TIME, 100);
  g_pool_live = false;
  std::memset(mem_range(seg_lin(POOL_SEG, 0), 0x10000), 0xCC, 0x10000);
}

// Wraps a copy of the text at width: the count, or -1 for the stop.
int wrap(const std::string& text, int16_t width) {
  for (size_t i = 0; i <= text.size(); ++i)
    ds_wr8(static_cast<uint16_t>(TEXT_AT + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  try {
    const int16_t lines = word_wrap(TEXT_AT, width);
    int pieces = 1;
    for (size_t i = 0; i < text.size(); ++i) pieces += ds_rd8(static_cast<uint16_t>(TEXT_AT + i)) == 0;
    fuzz_check(lines == (text.empty() ? 0 : pieces), "the wrap counts its lines");
    return lines;
  } catch (const report_stop& r) {
    fuzz_check(r.line == WORD_WRAP_LINE, "the wrap stops only for a word too wide");
    return -1;
  }
}

void write_seeds(const std::string& dir) {
  const kit::Bytes a = kit::str_pool_file(kit::str_pool_bytes({{"Continue", "Quit"}, {"Out of fuel", "", "Guns jammed"}}));
  fuzz_write_seed(dir, "two-groups", "", fuzz_view(a));
  const kit::Bytes b = kit::str_pool_file(kit::str_pool_bytes(
      {{"A rather long message that needs more than one line of the box to be shown in full at all"}, {"x\ny z"}}));
  fuzz_write_seed(dir, "wrap", "", fuzz_view(b));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter();
  memfile::load(data, size, false);
  fuzz_fatal_throws = true;
  try {
    str_pool_load();
  } catch (const report_stop& r) {
    fuzz_check(r.line == STR_POOL_LINE_SHORT && (size < 2 || size - 2 < static_cast<size_t>(data[0] | data[1] << 8)),
               "only a short file is reported");
    return 0;
  } catch (const fuzz_fatal&) {
    fuzz_check(size >= 2 && (data[0] | data[1] << 8) > 0xFFF0, "only a wrapped size is refused");
    return 0;
  }
  fuzz_fatal_throws = false;
  fuzz_check(!memfile::is_open, "the file is closed");
  const size_t n = static_cast<size_t>(data[0] | data[1] << 8);
  // The loaded entry: the file's bytes and the zeroed rounding.
  std::vector<uint8_t> pool(data + 2, data + 2 + n);
  pool.resize(g_pool_size, 0);
  // The entry's rounding is cleared.
  for (size_t i = n; i < g_pool_size; ++i) fuzz_check(fp_rd8(POOL_SEG, static_cast<uint16_t>(i)) == 0, "rounding cleared");

  std::vector<std::string> shown;
  const DsGuard guard;
  // The keys, made once.
  static const std::vector<std::pair<int, int>> keys = [] {
    std::vector<std::pair<int, int>> k;
    for (int g = 0; g < 40; ++g)
      for (int i = 0; i < 40; ++i) k.emplace_back(g, i);
    for (const auto& x : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{32767, 0}, std::pair{0, 32767}}) k.push_back(x);
    return k;
  }();
  for (const auto& [g, i] : keys) {
    if (beyond_pool(pool, g, i)) continue;
    const far_ptr t = str(static_cast<int16_t>(g), static_cast<int16_t>(i));
    fuzz_check(far_seg(t) == cur_dgroup, "a near text");
    const uint16_t off = far_off(t);
    fuzz_check(off >= KV_NEAR_RING && off < KV_NEAR_RING + KV_NEAR_RING_BYTES, "in the ring");
    const uint32_t room = KV_NEAR_RING + KV_NEAR_RING_BYTES - off;
    const char* at = reinterpret_cast<const char*>(mem_range(seg_lin(cur_dgroup, off), room));
    const std::string_view s(at, strnlen(at, room));
    fuzz_check(s.size() < room, "closed inside the ring");
    fuzz_check(s == expected_text(pool, g, i), "the text the pool holds");
    if (!s.empty() && shown.size() < 4) shown.emplace_back(s);
  }
  guard.check({{KV_NEAR_RING, KV_NEAR_RING_BYTES}, {KV_NEAR_RING_POS, 2}}, "str writes only its ring");

  for (const std::string& s : shown) {
    wrap(s, 200);
    wrap(s, 316);
  }
  // Message boxes of both slots, with and without a second text.
  drv_wr16(DRV_PAGE_WRITE, 0xA400);
  for (size_t k = 0; k < shown.size(); ++k) {
    const std::string& s = shown[k];
    for (size_t i = 0; i <= s.size(); ++i)
      ds_wr8(static_cast<uint16_t>(TEXT_AT + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    msg_show(make_far(cur_dgroup, TEXT_AT), k % 2 == 0 ? 3 : 5, k >= 2 ? make_far(cur_dgroup, TEXT_AT) : 0);
    try {
      msg_box(k % 2 == 0 ? KV_MSG_TOP : KV_MSG_BOTTOM);
    } catch (const report_stop& r) {
      fuzz_check(r.line == WORD_WRAP_LINE, "a box stops only for a word too wide");
    }
    fuzz_check(drv_rd16(DRV_PAGE_WRITE) == 0xA400, "the box draws on the back page");
  }
  return 0;
}
