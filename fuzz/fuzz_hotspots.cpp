// Fuzz target: a hotspot table from random entries and layout files, then
// random samples through dispatch, navigation and present. The input is
// read in order (past its end every byte is 0):
//   byte     bit 0: there is no link file
//   byte     entry count 1-40 (taken modulo 40, plus 1)
//   3 bytes per entry: event mask, flags, label word's low byte
//   word n, n bytes: the rectangle file; word m, m bytes: the link file
//   then up to 200 steps of 6 bytes: operation (modulo 6: dispatch,
//     dispatch with redraw, navigate, present, redraw all, focus), pointer
//     x (0-319 from a word), pointer y (0-199 from a byte), press byte,
//     argument byte
//
// Only the module's own assertions may stop (the layout files' lines 503, 505,
// 521 while loading; 445 and 446 in present; 146 in hs_focus); anything
// else (a fatal, a call through an unknown code pointer) is a finding.
// Every callback runs for an entry of the table, with the loaded index and
// entry agreeing and an event word of the dispatch's bits with exactly one of
// "over" and "not over"; the focus stays on an entry of the table; far
// memory outside the table's rectangles, labels and links is never
// written; the stack pointer comes back.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_bytes.h"
#include "program.h"
#include "shell/alert.h"

namespace {

constexpr uint16_t TABLE_SEG = 0x3000, TABLE_OFF = 0x0010, GUARD = 0x10;
constexpr uint32_t TABLE_BYTES = HS_MAX * HS_BYTES;
constexpr far_ptr CALLBACK_PTR = make_far(0x0777, 0x0010);
constexpr int STEPS = 200;

struct FzAssert {
  uint16_t line;
};

struct FzHsState {
  FuzzReader in{nullptr, 0};
  kit::Bytes rects, links;
  bool has_link = false;
  int opens = 0;
  int open_file = 0;  // 1 rectangles, 2 links, 0 none
  size_t pos = 0;
  int16_t count = 0;
};
FzHsState g;

far_ptr fz_table() { return make_far(TABLE_SEG, TABLE_OFF); }
const kit::Bytes& fz_open_bytes() { return g.open_file == 1 ? g.rects : g.links; }

uint32_t fz_callback(const uint16_t*, unsigned) {
  const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  fuzz_check(i >= 0 && i < g.count, "a callback runs for an entry of the table");
  fuzz_check(ds_rd32(LM_HS_ENTRY) == hs_entry(fz_table(), i), "the loaded entry is entry index");
  const uint16_t ev = ds_rd16(LM_HS_EVENT);
  fuzz_check((ev & ~0x7Fu) == 0, "event bits 01h-40h");
  fuzz_check(((ev & EV_OVER) != 0) != ((ev & EV_OUT) != 0), "over or not over");
  return 0;
}

void fz_check_focus() {
  const auto f = static_cast<int16_t>(ds_rd16(LM_HS_FOCUS));
  fuzz_check(f >= 0 && f < g.count, "the focus is an entry of the table");
}

std::vector<uint8_t> fz_far_window() {
  const uint32_t at = seg_lin(TABLE_SEG, 0);
  const uint8_t* p = mem_range(at, TABLE_OFF + TABLE_BYTES + GUARD);
  return {p, p + TABLE_OFF + TABLE_BYTES + GUARD};
}

}  // namespace

// ---- What the module calls outside it ----------------------------------------------
codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  fuzz_check(p == CALLBACK_PTR, "a call through the table's own callback");
  return fz_callback;
}
void assert_fail0(far_ptr module, uint16_t line) {
  fuzz_check(module == LM_MOD_ALERT, "the module's own assertion");
  throw FzAssert{line};
}
uint16_t make_name(uint16_t base, int16_t, uint16_t) { return base; }
uint16_t my_fopen(uint16_t, uint16_t) {
  fuzz_check(g.open_file == 0, "one file open at a time");
  ++g.opens;
  if (g.opens == 2 && !g.has_link) return 0;
  fuzz_check(g.opens <= 2, "each layout file is opened once");
  g.open_file = g.opens;
  g.pos = 0;
  return 0x0777;
}
int32_t my_filelength(uint16_t h) {
  fuzz_check(h == 0x0777 && g.open_file != 0, "the length of the open file");
  return static_cast<int32_t>(fz_open_bytes().size());
}
int16_t my_fclose(uint16_t h) {
  fuzz_check(h == 0x0777 && g.open_file != 0, "an open file is closed");
  g.open_file = 0;
  return 0;
}
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  fuzz_check(h == 0x0777 && g.open_file != 0, "reads from the open file");
  const kit::Bytes& b = fz_open_bytes();
  uint16_t n = 0;
  while (n < count && size != 0 && b.size() - g.pos >= size) {
    for (uint16_t k = 0; k < size; ++k) ds_wr8(static_cast<uint16_t>(buf + n * size + k), b[g.pos + k]);
    g.pos += size;
    ++n;
  }
  return n;
}
far_ptr scd_string(int16_t) { return make_far(FUZZ_DGROUP, 0x6100); }
int mouse_move_to(uint16_t, uint16_t) { return 1; }
int16_t snd_play(int16_t id) {
  fuzz_check(id == SND_MISS, "the miss sound only");
  return 1;
}
uint16_t menu_get_result() { return 0; }
void menu_set_result(uint16_t) {}
far_ptr xfarmalloc(uint32_t) { return 0; }
void xfarfree(far_ptr) {}
void lm_clip_full() {}
uint16_t lm_part(int) { return 0; }
uint16_t gfx_rect_size(int16_t w, int16_t h) { return static_cast<uint16_t>(w * h); }
void gfx_get_rect(far_ptr, int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no pointer image here"); }
void gfx_put_rect(far_ptr, int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no pointer image here"); }
uint32_t gfx_sprite_flip(uint16_t, int16_t, int16_t, uint16_t) {
  fuzz_check(false, "no pointer image here");
  return 0;
}
void gfx_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h) {
  fuzz_check(x + w <= 320 && y + h <= 200, "copies stay on the screen's right and bottom");
}
void gfx_flip(uint16_t) {}
far_ptr pal_set(far_ptr p) { return p; }
void scr_pal_release(far_ptr) {}
void read_back() {}
void write_back() {}
void write_front() {}
void copy_front_to_back() {}
void copy_back_to_front() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_program([](layout_table&) {});
  g = FzHsState{};
  g.in = FuzzReader{data, size};
  g.has_link = (g.in.byte() & 1) == 0;
  g.count = static_cast<int16_t>(g.in.byte() % HS_MAX + 1);

  // The table with guard bytes around it; every entry's callback is the
  // checking one.
  std::memset(mem_range(seg_lin(TABLE_SEG, 0), TABLE_OFF + TABLE_BYTES + GUARD), 0xA5, TABLE_OFF + TABLE_BYTES + GUARD);
  for (int16_t i = 0; i < g.count; ++i) {
    const far_ptr e = hs_entry(fz_table(), i);
    far_wr32(far_add(e, HS_CALLBACK), CALLBACK_PTR);
    far_wr8(far_add(e, HS_MASK), g.in.byte());
    far_wr8(far_add(e, HS_FLAGS), g.in.byte());
    far_wr16(far_add(e, HS_LABEL), g.in.byte());
  }
  for (kit::Bytes* file : {&g.rects, &g.links}) {
    const uint16_t n = g.in.word();
    for (uint16_t k = 0; k < n && g.in.n > 0; ++k) file->push_back(g.in.byte());
  }
  ds_wr8(0x6100, 0);

  const uint16_t sp = dg_sp;
  const std::vector<uint8_t> before = fz_far_window();
  try {
    hs_load_layout(0x6100, fz_table(), g.count);
  } catch (const FzAssert& a) {
    fuzz_check(a.line == HS_LINE_RECT_COUNT || a.line == HS_LINE_LINK_COUNT, "a file of the wrong length stops");
    const bool rects_bad = g.rects.size() / HS_RECT_REC != static_cast<size_t>(g.count);
    fuzz_check(rects_bad || (g.has_link && g.links.size() / HS_LINK_REC != static_cast<size_t>(g.count)),
               "only a file of the wrong length stops");
    return 0;
  }
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  fuzz_check(g.open_file == 0, "no file left open");

  hs_set_table(fz_table(), g.count);
  ds_wr16(LM_HS_FOCUS, 0);
  for (int k = 0; k < STEPS && g.in.n > 0; ++k) {
    const uint8_t op = static_cast<uint8_t>(g.in.byte() % 6);
    const auto x = static_cast<int16_t>(g.in.word() % 320);
    const auto y = static_cast<int16_t>(g.in.byte() % 200);
    const uint8_t press = g.in.byte();
    const uint8_t arg = g.in.byte();
    ds_wr16(LM_PTR_X, static_cast<uint16_t>(x));
    ds_wr16(LM_PTR_Y, static_cast<uint16_t>(y));
    try {
      switch (op) {
        case 0: hs_dispatch(x, y, press & 1, 0); break;
        case 1: hs_dispatch(x, y, press & 1, 1); break;
        case 2: hs_navigate(static_cast<int16_t>(arg & 3)); break;
        case 3: hs_present(); break;
        case 4: hs_draw_all(); break;
        default: hs_focus(static_cast<int16_t>(arg % (g.count + 2)) - 1); break;
      }
    } catch (const FzAssert& a) {
      fuzz_check(a.line == HS_LINE_RIGHT_EDGE || a.line == HS_LINE_BOTTOM_EDGE || a.line == HS_LINE_NOT_FOCUSABLE,
                 "only the module's own assertions stop");
      return 0;
    }
    fz_check_focus();
  }

  // Far memory: only the entries' rectangles and links (the layout
  // files) and labels with their flag (the screen-string swap) changed.
  const std::vector<uint8_t> after = fz_far_window();
  for (size_t k = 0; k < after.size(); ++k) {
    if (after[k] == before[k]) continue;
    const bool in_table = k >= TABLE_OFF && k < TABLE_OFF + static_cast<size_t>(g.count) * HS_BYTES;
    const size_t field = (k - TABLE_OFF) % HS_BYTES;
    fuzz_check(in_table && (field < 8 || field >= HS_LINKS), "far memory is written only in the layout's fields");
  }
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  // Three entries (a frame, two focusable buttons), both files whole, then
  // a press and release on button 1, a navigation key, present, redraw.
  std::string in;
  auto byte = [&](int v) { in.push_back(static_cast<char>(v)); };
  auto word = [&](int v) {
    byte(v & 0xFF);
    byte(v >> 8 & 0xFF);
  };
  byte(0);
  byte(2);
  for (const int b : {0x40, 0x00, 0, 0x7F, 0x02, 1, 0x3F, 0x0A, 2}) byte(b);
  word(24);
  for (const int v : {10, 20, 200, 100, 5, 5, 40, 12, 5, 30, 40, 12}) word(v);
  word(12);
  for (const int v : {0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 1, 1}) byte(v);
  for (const int v : {0, 30, 0, 30, 1, 0, 0, 30, 0, 30, 0, 0, 2, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0})
    byte(v);
  fuzz_write_seed(dir, "three_entries", "", in);
}
