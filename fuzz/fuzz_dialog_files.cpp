// Fuzz target: a dialog's box and link files and a run of its modal poll.
// The input is read in order (past its end every byte is 0):
//   byte     bit 0: there is no link file
//   byte     item count 1-40 (taken modulo 40, plus 1)
//   3 bytes per item: event mask, flags, parameter (FFh: -1)
//   word n, n bytes: the box file; word m, m bytes: the link file
//   then polls of 6 bytes: scan code (1 is Esc), character, pointer x,
//   pointer y, button, click code (modulo 5), while the input lasts (at
//   most 200), and 4 polls of nothing after it (more of them would only
//   repeat the same poll)
//
// The files are read into a 40-item array in far memory with guard bytes
// on both sides; a short file must stop with the box loader's message.
// Then the dialog is activated and polled: every callback runs for an item
// of the array with cur_index and cur_item agreeing and only state bits
// 01h-40h; the focus list holds focusable items of the dialog and the focus
// position lies in it; no byte of the data segment outside the engine's
// variables and the stack, and none of far memory outside the item array,
// is written; the stack pointer comes back.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/flight_input.h"
#include "dos/kv_memory.h"
#include "ds_guard.h"
#include "flight/dialog_engine.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/pointer_input.h"
#include "flight/quit_prompt.h"
#include "flight/vcr_trace.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/pages.h"
#include "gfx/pal_fx.h"
#include "kit/kit_bytes.h"
#include "program.h"

namespace {

constexpr uint16_t ITEMS_SEG = 0x3000, ITEMS_OFF = 0x0010, GUARD = 0x10;
constexpr uint32_t ITEMS_BYTES = DLG_MAX_ITEMS * ITEM_SIZE;
constexpr uint32_t CALLBACK_FILE_ADDR = 0x0777'0010;
constexpr uint16_t POOL_TEXT = 0x6000;  // where the pool stand-in's texts lie
constexpr int POLLS = 200, IDLE_POLLS = 4;

struct FzState {
  FuzzReader in{nullptr, 0};
  kit::Bytes box, link;
  bool has_link = false;
  int opens = 0;
  int open_file = 0;  // 1 box, 2 link, 0 none
  size_t pos = 0;
  int16_t count = 0;
  int16_t ptr_x = 0, ptr_y = 0;
};
FzState g;

far_ptr items() { return make_far(ITEMS_SEG, ITEMS_OFF); }

const kit::Bytes& open_bytes() { return g.open_file == 1 ? g.box : g.link; }

// ---- Stand-ins of the routines around the engine -------------------------------

void fz_input_poll(uint16_t raw) {
  for (uint16_t i = 0; i < RAW_INPUT_BYTES; ++i) ds_wr8(static_cast<uint16_t>(raw + i), 0);
  ds_wr8(static_cast<uint16_t>(raw + RAW_SCAN), g.in.byte());
  ds_wr8(static_cast<uint16_t>(raw + RAW_CHAR), g.in.byte());
}
void fz_sound_frame(int16_t) {}
int16_t fz_sx_play(int16_t, uint16_t, uint16_t, int16_t) { return 0; }
void fz_wipe_in(uint16_t) {}
void fz_refresh(int16_t) {}
far_ptr fz_str(int16_t group, int16_t) {
  fuzz_check(group == 0, "labels come from group 0");
  return make_far(cur_dgroup, POOL_TEXT);
}
int16_t fz_draw_frame(int16_t, int16_t) { return 0; }
void fz_redraw_all() {}

kv_seam_t make_seam() {
  kv_seam_t t{};
  t.input_poll = fz_input_poll;
  t.vcr_sound_frame = fz_sound_frame;
  t.sx_play = fz_sx_play;
  t.wipe_in = fz_wipe_in;
  t.vcr_refresh_screen = fz_refresh;
  t.str = fz_str;
  t.kv_draw_frame = fz_draw_frame;
  t.redraw_all = fz_redraw_all;
  return t;
}

// The item callback: it runs for an item of the dialog, as the engine says.
uint32_t fz_callback(const uint16_t*, unsigned) {
  const int16_t i = static_cast<int16_t>(ds_rd16(KV_CUR_INDEX));
  fuzz_check(i >= 0 && i < g.count, "a callback runs for an item of the dialog");
  const far_ptr item = ds_rd32(KV_CUR_ITEM);
  fuzz_check(item == make_far(ITEMS_SEG, static_cast<uint16_t>(ITEMS_OFF + i * ITEM_SIZE)), "cur_item is item cur_index");
  fuzz_check((ds_rd16(KV_CUR_STATE) & ~0x7Fu) == 0 && ds_rd16(KV_CUR_STATE) != 0, "state bits 01h-40h");
  const uint8_t flags = fp_rd8(far_seg(item), static_cast<uint16_t>(far_off(item) + ITEM_FLAGS));
  const uint16_t param = fp_rd16(far_seg(item), static_cast<uint16_t>(far_off(item) + ITEM_PARAM));
  if ((flags & ITEM_F_POOL_ID) != 0 && param != 0xFFFF) fuzz_check(param == POOL_TEXT, "a pool label in place of its id");
  return 0;
}

void check_focus() {
  const int16_t n = static_cast<int16_t>(ds_rd16(KV_FOCUS_N));
  const int16_t pos = static_cast<int16_t>(ds_rd16(KV_FOCUS_POS));
  fuzz_check(n >= 0 && n <= g.count, "the focus list fits the dialog");
  fuzz_check(n == 0 ? pos == -1 : pos >= 0 && pos < n, "the focus position lies in the list");
  for (int16_t k = 0; k < n; ++k) {
    const int16_t i = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_FOCUS_LIST + 2 * k)));
    fuzz_check(i >= 0 && i < g.count, "a focus entry is an item of the dialog");
    fuzz_check((fp_rd8(ITEMS_SEG, static_cast<uint16_t>(ITEMS_OFF + i * ITEM_SIZE + ITEM_FLAGS)) & ITEM_F_FOCUS) != 0,
               "a focus entry is focusable");
  }
  const far_ptr hover = ds_rd32(KV_HOVER_ITEM);
  fuzz_check(hover == 0 || (far_seg(hover) == ITEMS_SEG && far_off(hover) >= ITEMS_OFF &&
                            (far_off(hover) - ITEMS_OFF) % ITEM_SIZE == 0 &&
                            (far_off(hover) - ITEMS_OFF) / ITEM_SIZE < static_cast<unsigned>(g.count)),
             "the hovered item is an item of the dialog");
}

std::vector<uint8_t> far_window() {
  const uint32_t at = seg_lin(ITEMS_SEG, 0);
  const uint8_t* p = mem_range(at, ITEMS_OFF + ITEMS_BYTES + GUARD);
  return {p, p + ITEMS_OFF + ITEMS_BYTES + GUARD};
}

}  // namespace

// ---- What the engine's files call outside it -------------------------------------
kv_seam_t& kv_seam() {
  static kv_seam_t table = make_seam();
  return table;
}
flight_input_hooks flight_input_set(const flight_input_hooks& hooks) { return hooks; }
void host_pump() {}
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}
codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  fuzz_check(p == codeptr_far(CALLBACK_FILE_ADDR), "a call through the dialog's own callback");
  return fz_callback;
}
uint16_t my_fopen(uint16_t, uint16_t) {
  fuzz_check(g.open_file == 0, "one file open at a time");
  ++g.opens;
  if (g.opens == 2 && !g.has_link) return 0;
  fuzz_check(g.opens <= 2, "the box file and the link file are opened once each");
  g.open_file = g.opens;
  g.pos = 0;
  return 0x0777;
}
int16_t my_fclose(uint16_t h) {
  fuzz_check(h == 0x0777 && g.open_file != 0, "an open file is closed");
  g.open_file = 0;
  return 0;
}
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  fuzz_check(h == 0x0777 && g.open_file != 0, "reads from the open file");
  const kit::Bytes& b = open_bytes();
  uint16_t n = 0;
  while (n < count && size != 0 && b.size() - g.pos >= size) {
    for (uint16_t k = 0; k < size; ++k) ds_wr8(static_cast<uint16_t>(buf + n * size + k), b[g.pos + k]);
    g.pos += size;
    ++n;
  }
  return n;
}
uint16_t make_filename(uint16_t name, uint16_t) { return name; }
std::string dos_path_copy(uint16_t) { return "DLG"; }
far_ptr mem_far_new(uint32_t, uint16_t) { return 0; }
void mem_far_delete(far_ptr) {}
uint16_t gfx_rect_size(int16_t w, int16_t h) { return static_cast<uint16_t>(w * h); }
void gfx_get_rect(far_ptr, int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no pointer sprite here"); }
void gfx_put_rect(far_ptr, int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no pointer sprite here"); }
void gfx_sprite(uint16_t, int16_t, int16_t) { fuzz_check(false, "no pointer sprite here"); }
uint32_t gfx_sprite_flip(uint16_t, int16_t, int16_t, uint16_t) {
  fuzz_check(false, "no pointer sprite here");
  return 0;
}
void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t) {}
void read_back() {}
void write_back() {}
void write_front() {}
void pages_back_to_front() {}
void copy_screen() {}
void kv_clip_full() {}
int16_t delay18(uint16_t) { return 0; }
void vcr_message(uint16_t) {}
// The banner's text is drawn by no routine these files reach.
uint16_t drv_rec() {
  fuzz_check(false, "no banner here");
  return 0;
}
int16_t gfx_font_select(int16_t) {
  fuzz_check(false, "no banner here");
  return 0;
}
int16_t gfx_text_width(uint16_t) {
  fuzz_check(false, "no banner here");
  return 0;
}
void gfx_text(uint16_t, int16_t, int16_t) { fuzz_check(false, "no banner here"); }
int16_t quit_pending() { return 0; }
void quit_block() {}
void quit_unblock() {}
void quit_prompt() {}
void vcr_debug_mouse(uint16_t) {}
void pointer_store(int16_t x, int16_t y) {
  g.ptr_x = x;
  g.ptr_y = y;
}
uint16_t pointer_input(uint16_t pointer, uint16_t) {
  ds_wr16(static_cast<uint16_t>(pointer + PTR_X), static_cast<uint16_t>(g.in.byte() * 5 / 4));
  ds_wr16(static_cast<uint16_t>(pointer + PTR_Y), g.in.byte());
  ds_wr16(static_cast<uint16_t>(pointer + PTR_BUTTON), g.in.byte() & 3u);
  ds_wr16(static_cast<uint16_t>(pointer + PTR_CLICK), static_cast<uint16_t>(g.in.byte() % 5));
  return pointer;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_program([](layout_table&) {});
  g = FzState{};
  g.in = FuzzReader{data, size};
  g.has_link = (g.in.byte() & 1) == 0;
  g.count = static_cast<int16_t>(g.in.byte() % DLG_MAX_ITEMS + 1);

  // The item array with guard bytes around it; every item's callback is the
  // checking one.
  std::memset(mem_range(seg_lin(ITEMS_SEG, 0), ITEMS_OFF + ITEMS_BYTES + GUARD), 0xA5, ITEMS_OFF + ITEMS_BYTES + GUARD);
  for (int16_t i = 0; i < DLG_MAX_ITEMS; ++i) {
    const auto at = static_cast<uint16_t>(ITEMS_OFF + i * ITEM_SIZE);
    fp_wr32(ITEMS_SEG, static_cast<uint16_t>(at + ITEM_CALLBACK), codeptr_far(CALLBACK_FILE_ADDR));
    if (i >= g.count) continue;
    fp_wr8(ITEMS_SEG, static_cast<uint16_t>(at + ITEM_MASK), g.in.byte());
    fp_wr8(ITEMS_SEG, static_cast<uint16_t>(at + ITEM_FLAGS), g.in.byte());
    const uint8_t p = g.in.byte();
    fp_wr16(ITEMS_SEG, static_cast<uint16_t>(at + ITEM_PARAM), p == 0xFF ? 0xFFFF : p);
  }
  for (kit::Bytes* file : {&g.box, &g.link}) {
    const uint16_t n = g.in.word();
    for (uint16_t k = 0; k < n && g.in.n > 0; ++k) file->push_back(g.in.byte());
  }
  ds_wr8(POOL_TEXT, 0);

  const uint16_t sp = dg_sp;
  const std::vector<uint8_t> before = far_window();
  const DsGuard guard;
  fuzz_fatal_throws = true;
  try {
    box_load(items(), 0x5000, g.count);
  } catch (const fuzz_fatal& f) {
    fuzz_check(f.message.rfind("box_load: DLG holds fewer than ", 0) == 0, "a short file stops naming it");
    const bool box_short = g.box.size() < static_cast<size_t>(g.count) * 8;
    fuzz_check(box_short || (g.has_link && g.link.size() < static_cast<size_t>(g.count) * 4), "only a short file stops");
    return 0;
  }
  fuzz_fatal_throws = false;
  fuzz_check(g.box.size() >= static_cast<size_t>(g.count) * 8, "a short box file stops");

  dlg_activate(items(), g.count);
  check_focus();
  int idle = 0;
  for (int k = 0; k < POLLS && (g.in.n > 0 || idle++ < IDLE_POLLS); ++k) {
    const int16_t r = dlg_poll();
    (void)r;
    check_focus();
    fuzz_check(dg_sp == sp, "the stack pointer comes back");
  }
  fuzz_check(g.open_file == 0, "no file left open");

  // Far memory: only the items' rectangles and links (the box loader) were
  // written, and only inside the dialog's items.
  const std::vector<uint8_t> after = far_window();
  for (size_t k = 0; k < after.size(); ++k) {
    if (after[k] == before[k]) continue;
    const bool in_items = k >= ITEMS_OFF && k < ITEMS_OFF + static_cast<size_t>(g.count) * ITEM_SIZE;
    const size_t field = (k - ITEMS_OFF) % ITEM_SIZE;
    fuzz_check(in_items && (field < 8 || field >= ITEM_LINKS), "far memory is written only in the items' boxes and links");
  }
  guard.check({{KV_DLG_ITEM_PTR, 0x00E6 - KV_DLG_ITEM_PTR},
               {KV_DLG_FULL_PASS, 0x3BE2 - KV_DLG_FULL_PASS},
               {KV_FOCUS_PT_Y, KV_FOCUS_LIST + 2 * DLG_MAX_ITEMS - KV_FOCUS_PT_Y},
               {KV_DLG_REDRAW_REQ, 1},
               ds_stack_room()},
              "only the engine's variables and the stack are written");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  // Three items (a frame, two focusable buttons with links), both files
  // whole, then a few polls: press and release on button 1, down, Esc.
  std::string in;
  auto byte = [&](int v) { in.push_back(static_cast<char>(v)); };
  auto word = [&](int v) {
    byte(v & 0xFF);
    byte(v >> 8 & 0xFF);
  };
  byte(0);
  byte(2);
  for (const int b : {0x40, 0x00, 0, 0xFF, 0x02, 0x85, 0x3F, 0x02, 7}) byte(b);
  word(24);
  for (const int v : {10, 20, 200, 100, 5, 5, 40, 12, 5, 30, 40, 12}) word(v);
  word(12);
  for (const int v : {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0}) byte(v);
  for (const int v : {0, 0, 30, 30, 1, 0, 0, 0, 30, 30, 0, 0, 0x51, 0, 30, 30, 0, 4, 1, 0, 0, 0, 0, 0}) byte(v);
  fuzz_write_seed(dir, "three_items", "", in);
}
