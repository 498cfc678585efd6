// Fuzz target: the career screens' files from the game folder. Byte 0
// selects the file:
//   0 mod 2  a map label file through the station map's loader, then its
//            label pass over a sweep of pointer positions. Byte 1 bit 0
//            picks the view (left, right), bytes 2-3 part 1's width; the
//            rest is the file.
//   1 mod 2  a ceremony file through the ceremony table's load: byte 1
//            mod 4 + 1 data modules are installed (module 0 and the next
//            ones), bit m of byte 2 makes module m's file missing; each
//            present module reads the rest as its file.
//
// Checks for the label files: the loader stops only at line 186 (a count
// or a text size past the file's end, a label's text outside its block or
// too wide to save under) or when the harness's memory runs out (as the
// shell's allocators stop); an accepted file gives its count, each label's
// text pointer inside the text block and every text ending inside it; the
// pass draws only NUL-ended texts of the block, saves and restores
// backgrounds only through the label's own buffer at a size that fits it,
// marks labels shown or not and writes nothing of the data segment but the
// shown flags, the saved view, the driver's cells and the stack; the stack
// pointer and the blocks come back.
//
// Checks for the ceremony files: the load writes nothing of the data
// segment but the 204-byte table and the stack, the table holds what an
// independent walk of the 69-byte records gives (a side past the table
// skipped, a short tail read as nothing), the file is closed and the stack
// pointer comes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/rtl_printf.h"
#include "ds_guard.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "memfile.h"
#include "shell/bigmap.h"
#include "shell/draw.h"
#include "shell/newpilot.h"
#include "shell/once.h"

namespace {

constexpr uint16_t FZC_DGROUP = 0x1000;
constexpr uint16_t FZC_DRV = 0x0400;         // the driver's cells
constexpr uint16_t FZC_NAME = 0x0300;        // make_name's result
constexpr uint16_t FZC_SET = 0x0340;         // the map's bitmap set: frames 0 and 1
constexpr uint16_t FZC_NEAR_AT = 0x2000;     // the near blocks
constexpr uint16_t FZC_NEAR_END = 0xE000;
constexpr uint16_t FZC_FAR_SEG = 0x3000;     // the far blocks
constexpr uint32_t FZC_FAR_BYTES = 0x20000;
constexpr int16_t FZC_CHAR_W = 6;            // every character's width
constexpr uint16_t FZC_FRAME_BYTES = BMF_H + 2;  // a bitmap frame record

struct fzc_block {
  uint32_t at, bytes;  // linear for far blocks, near offset for near ones
  bool live;
};
std::vector<fzc_block> g_near, g_far;
uint16_t g_near_next = FZC_NEAR_AT;
uint32_t g_far_next = 0;

// The block that holds [at, at + n), or nullptr.
const fzc_block* fzc_in(const std::vector<fzc_block>& blocks, uint32_t at, uint32_t n) {
  for (const fzc_block& b : blocks)
    if (b.live && at >= b.at && at + n <= b.at + b.bytes) return &b;
  return nullptr;
}

// A near text that must end inside the label file's text block.
std::string fzc_text(uint16_t at) {
  const uint16_t block = ds_rd16(LM_BM_TEXT);
  const fzc_block* b = fzc_in(g_near, block, 1);
  fuzz_check(b != nullptr && at >= block && at < b->at + b->bytes, "a label's text lies in the text block");
  std::string s;
  for (uint32_t p = at; p < b->at + b->bytes; ++p) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(p));
    if (c == 0) return s;
    s += static_cast<char>(c);
  }
  fuzz_check(false, "a label's text ends inside the text block");
  return s;
}

void fzc_rect(far_ptr buf, int16_t w, int16_t h, bool write) {
  fuzz_check(h == BM_LABEL_H, "label backgrounds are 10 rows");
  fuzz_check(w >= 0, "a text's width is not negative");
  const uint32_t n = uint32_t(w) * uint32_t(h);
  const fzc_block* b = fzc_in(g_far, far_lin(buf), n == 0 ? 1 : n);
  fuzz_check(b != nullptr, "a background moves only through its own buffer");
  if (write)
    for (uint32_t i = 0; i < n; ++i) lin_wr8(far_lin(buf) + i, static_cast<uint8_t>(i));
}

}  // namespace

// ---- What the loader and the pass reach -------------------------------------------------

uint16_t drv_rec() { return FZC_DRV; }
int32_t my_filelength(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::size());
}
uint16_t make_name(uint16_t, int16_t, uint16_t) { return FZC_NAME; }
std::string dos_path_copy(uint16_t) { return "KMAPL.KDT"; }
void host_tracef(const char*, ...) {}
uint16_t xmalloc(uint16_t n) {
  fuzz_check(n != 0, "no empty near block is asked for");
  // Memory running out stops the shell, as its allocators do.
  if (uint32_t{g_near_next} + n > FZC_NEAR_END) host_fatal("xmalloc: no room");
  g_near.push_back({g_near_next, n, true});
  const uint16_t p = g_near_next;
  g_near_next = static_cast<uint16_t>((g_near_next + n + 1) & ~1u);
  return p;
}
void xfree(uint16_t p) {
  for (fzc_block& b : g_near)
    if (b.live && b.at == p) {
      b.live = false;
      return;
    }
  fuzz_check(false, "only a near block taken is freed");
}
far_ptr xfarmalloc(uint32_t n) {
  if (g_far_next + n + 16 > FZC_FAR_BYTES) host_fatal("far_alloc: no room");
  const uint32_t lin = seg_lin(FZC_FAR_SEG, 0) + g_far_next;
  g_far.push_back({lin, n, true});
  g_far_next = (g_far_next + n + 15) & ~15u;
  return make_far(static_cast<uint16_t>(lin >> 4), 0);
}
void xfarfree(far_ptr p) {
  for (fzc_block& b : g_far)
    if (b.live && b.at == far_lin(p)) {
      b.live = false;
      return;
    }
  fuzz_check(false, "only a far block taken is freed");
}
uint16_t memzero(uint16_t p, uint16_t n) {
  fuzz_check(fzc_in(g_near, p, n) != nullptr, "memzero clears a block");
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(p + i), 0);
  return p;
}
uint16_t lm_set_frame(uint16_t set, int n) {
  if (set == 0 || n < 0 || n > 1) return 0;
  return ds_rd16(static_cast<uint16_t>(set + 2 * n));
}
void lm_font(uint16_t) {}
int16_t gfx_text_width(uint16_t s) { return static_cast<int16_t>(FZC_CHAR_W * fzc_text(s).size()); }
void gfx_text(uint16_t s, int16_t, int16_t) { fzc_text(s); }
uint16_t gfx_rect_size(int16_t w, int16_t h) { return static_cast<uint16_t>(w * h); }
void gfx_get_rect(far_ptr dst, int16_t, int16_t, int16_t w, int16_t h) { fzc_rect(dst, w, h, true); }
void gfx_put_rect(far_ptr src, int16_t, int16_t, int16_t w, int16_t h) { fzc_rect(src, w, h, false); }
void write_front() { drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_FRONT)); }
void write_back() { drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK)); }
void read_back() { drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK)); }
void codeptr_register(int, uint32_t, codeptr_fn) {}
shell_once_inits shell_once_inits_set(const shell_once_inits& t) { return t; }

// The installed data modules of a ceremony input: module 0 and the next
// fzc_modules - 1.
uint8_t fzc_modules = 1, fzc_module_pos = 0;
void module_iter_reset() { fzc_module_pos = 0; }
uint8_t module_iter_next() { return ++fzc_module_pos < fzc_modules ? fzc_module_pos : uint8_t{9}; }
uint8_t module_highest() { return static_cast<uint8_t>(fzc_modules - 1); }

// Not reached by the loader and the pass.
namespace {
[[noreturn]] void fzc_unreached() {
  fuzz_check(false, "only the loader and the label pass run");
  std::abort();
}
}  // namespace
far_ptr codeptr_far(uint32_t) { fzc_unreached(); }
uint16_t bmp_load(uint16_t) { fzc_unreached(); }
void bmp_free(uint16_t) { fzc_unreached(); }
int16_t station_get(int16_t, uint16_t, uint16_t) { fzc_unreached(); }
uint8_t station_is_carrier(int16_t) { fzc_unreached(); }
uint16_t str_int(uint16_t, int16_t) { fzc_unreached(); }
uint16_t str_upper(uint16_t) { fzc_unreached(); }
void wd_load_database(uint16_t) { fzc_unreached(); }
void wd_position(int16_t, uint16_t, uint16_t, int16_t) { fzc_unreached(); }
void wd_close() { fzc_unreached(); }
void stattxt_open() { fzc_unreached(); }
void stattxt_close() { fzc_unreached(); }
far_ptr station_name(int16_t) { fzc_unreached(); }
uint16_t table_load(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, far_ptr, far_ptr, far_ptr) {
  fzc_unreached();
}
far_ptr table_rec(uint16_t, int16_t) { fzc_unreached(); }
void table_free(uint16_t) { fzc_unreached(); }
void screen_open(int16_t, far_ptr, uint16_t, uint16_t) { fzc_unreached(); }
void hs_set_table(far_ptr, int16_t) { fzc_unreached(); }
void hs_focus(int16_t) { fzc_unreached(); }
void hs_draw_all() { fzc_unreached(); }
uint16_t menu_run(far_ptr) { fzc_unreached(); }
void hs_default_links(far_ptr, int16_t) { fzc_unreached(); }
void lm_clip(int, int, int, int) { fzc_unreached(); }
void lm_clip_full() { fzc_unreached(); }
uint32_t gfx_sprite_opaque(uint16_t, int16_t, int16_t) { fzc_unreached(); }
uint32_t gfx_sprite_flip(uint16_t, int16_t, int16_t, uint16_t) { fzc_unreached(); }
void copy_front_to_back() { fzc_unreached(); }
void gfx_flip(uint16_t) { fzc_unreached(); }
int16_t btn_small_cb(int16_t) { fzc_unreached(); }
void menu_set_result(uint16_t) { fzc_unreached(); }
uint16_t menu_get_result() { fzc_unreached(); }
far_ptr scd_string(int16_t) { fzc_unreached(); }
lm_rect lm_cur_rect() { fzc_unreached(); }
void lm_set_cur_rect(const lm_rect&) { fzc_unreached(); }
void draw_popup_box() { fzc_unreached(); }
int16_t rtl_sprintf_bounded(uint16_t, uint16_t, uint16_t, const dos_args&) { fzc_unreached(); }
void text_engrave(uint16_t, uint8_t, uint8_t, uint8_t, int16_t, int16_t) { fzc_unreached(); }
uint16_t hs_dispatch(int16_t, int16_t, uint16_t, int16_t) { fzc_unreached(); }
void hs_present() { fzc_unreached(); }

// ---- The target ---------------------------------------------------------------------------

namespace {

std::string fzc_le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string fzc_label(int16_t l, int16_t t, int16_t r, int16_t b, uint16_t text, int16_t x, int16_t y) {
  std::string s;
  for (int16_t v : {l, t, r, b}) s += fzc_le16(static_cast<uint16_t>(v));
  s += fzc_le16(text) + fzc_le16(static_cast<uint16_t>(x)) + fzc_le16(static_cast<uint16_t>(y));
  return s + std::string(4, '\0');
}

void fzc_enter() {
  static const bool machine = [] {
    mem_init_machine();
    return true;
  }();
  (void)machine;
  cur_dgroup = FZC_DGROUP;
  dg_sp = 0xF000;
  std::memset(mem_range(seg_lin(FZC_DGROUP, 0), 0x10000), 0, 0x10000);
  std::memset(mem_range(seg_lin(FZC_FAR_SEG, 0), FZC_FAR_BYTES), 0xCD, FZC_FAR_BYTES);
  g_near.clear();
  g_far.clear();
  g_near_next = FZC_NEAR_AT;
  g_far_next = 0;
  drv_wr16(DRV_PAGE_FRONT, 0xA000);
  drv_wr16(DRV_PAGE_BACK, 0xA400);
}

// The far area outside live blocks keeps its fill.
void fzc_check_far() {
  const uint32_t base = seg_lin(FZC_FAR_SEG, 0);
  static const std::vector<uint8_t> filled(FZC_FAR_BYTES, 0xCD);
  fuzz_each_change(mem_range(base, FZC_FAR_BYTES), filled.data(), FZC_FAR_BYTES, [&](uint32_t i) {
    fuzz_check(fzc_in(g_far, base + i, 1) != nullptr, "nothing is written outside the background buffers");
  });
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  const std::string texts = std::string("ALPHA") + '\0' + "BETA";
  const std::string two = fzc_le16(2) + fzc_label(20, 30, 80, 50, 0, 30, 40) +
                          fzc_label(280, 90, 320, 110, 6, 290, 100) + fzc_le16(10) + texts;
  fuzz_write_seed(dir, "labels_left", std::string("\x00\x00\x28\x00", 4), two);
  fuzz_write_seed(dir, "labels_right", std::string("\x00\x01\x00\x01", 4), two);
  fuzz_write_seed(dir, "empty", std::string("\x00\x00\x00\x00", 4), fzc_le16(0) + fzc_le16(0));
  // Ceremony files: sides 0 and 1 with a named record each, and one with a
  // side past the table and a short tail, over three modules (one missing).
  std::string side0(AW_FILE_REC_BYTES, '\0'), side1(AW_FILE_REC_BYTES, '\0'), side7(AW_FILE_REC_BYTES, 'Z');
  side1[0] = 1;
  side7[0] = 7;
  side0.replace(1, 6, "CAPTUR");
  side1.replace(1 + AW_REC_BYTES * 2, 5, "MEDAL");
  fuzz_write_seed(dir, "ceremony", std::string("\x01\x00\x00\x00", 4), side0 + side1);
  fuzz_write_seed(dir, "ceremony_bad_side", std::string("\x01\x02\x02\x00", 4), side1 + side7 + "SHORT");
}

namespace {

// A ceremony input: the table against an independent walk of the file.
int fzc_ceremony(const uint8_t* data, size_t size) {
  fzc_enter();
  fzc_modules = static_cast<uint8_t>(data[1] % 4 + 1);
  const uint32_t missing = data[2];
  const uint8_t* file = data + 4;
  const size_t n = size - 4;
  for (uint16_t i = 0; i < AW_TABLE_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_AW_TABLE + i), static_cast<uint8_t>(0xA5 ^ i));
  std::vector<uint8_t> want(AW_TABLE_BYTES);
  for (uint16_t i = 0; i < AW_TABLE_BYTES; ++i) want[i] = static_cast<uint8_t>(0xA5 ^ i);
  for (uint8_t m = 0; m < fzc_modules; ++m) {
    if ((missing >> m & 1) != 0) continue;
    for (size_t r = 0; (r + 1) * AW_FILE_REC_BYTES <= n; ++r) {
      const uint8_t side = file[r * AW_FILE_REC_BYTES];
      if (side >= AW_SIDES) continue;
      for (size_t i = 0; i < AW_SIDE_BYTES; ++i) want[side * AW_SIDE_BYTES + i] = file[r * AW_FILE_REC_BYTES + 1 + i];
    }
  }
  memfile::load(file, n, false, missing);
  const uint16_t sp = dg_sp;
  const DsGuard guard;
  aw_load_ttms();
  guard.check({{LM_AW_TABLE, AW_TABLE_BYTES}, ds_stack_room()}, "the load writes only the table and the stack");
  for (uint16_t i = 0; i < AW_TABLE_BYTES; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(LM_AW_TABLE + i)) == want[i], "the table holds the files' records");
  fuzz_check(!memfile::is_open, "the ceremony file is closed");
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  if (data[0] % 2 != 0) return fzc_ceremony(data, size);
  fzc_enter();
  const uint8_t view = (data[1] & 1) ? BM_VIEW_RIGHT : BM_VIEW_LEFT;
  const auto part1_w = static_cast<uint16_t>(data[2] | data[3] << 8);
  ds_wr16(FZC_SET, static_cast<uint16_t>(FZC_SET + 8));
  ds_wr16(static_cast<uint16_t>(FZC_SET + 2), static_cast<uint16_t>(FZC_SET + 8 + FZC_FRAME_BYTES));
  ds_wr16(static_cast<uint16_t>(FZC_SET + 8 + FZC_FRAME_BYTES + BMF_W), part1_w);
  ds_wr16(LM_BM_BITMAP, FZC_SET);
  memfile::load(data + 4, size - 4, false);
  const uint16_t sp = dg_sp;
  fuzz_fatal_throws = true;
  try {
    bm_labels_load();
  } catch (const fuzz_fatal& f) {
    const bool room = f.message.find("no room") != std::string::npos;
    fuzz_check(room || f.message.find("bigmap_show: assertion at line 186") != std::string::npos,
               "a bad file stops at 186");
    if (room) return 0;
    fuzz_check(dg_sp == sp, "the stack pointer comes back");
    fuzz_check(!memfile::is_open, "a refused file is closed");
    return 0;
  }
  fuzz_fatal_throws = false;
  fuzz_check(!memfile::is_open, "the label file is closed");
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  const uint16_t count = ds_rd16(LM_BM_LABEL_COUNT);
  fuzz_check(size >= 6 && count == static_cast<uint16_t>(data[4] | data[5] << 8), "the file's count");
  for (uint16_t i = 0; i < count; ++i)
    fzc_text(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_BM_LABELS) + PLACE_LABEL_BYTES * i + PL_TEXT)));
  ds_wr8(LM_BM_VIEW, view);
  const uint16_t flags = ds_rd16(LM_BM_SHOWN);
  const DsGuard guard;
  for (int y = 0; y < 200; y += 9)
    for (int x = (y / 9) % 2 * 5; x < 320; x += 11) bm_labels_pass(static_cast<int16_t>(x), static_cast<int16_t>(y));
  guard.check({{flags, count}, {LM_BM_SAVED_VIEW, 1}, {FZC_DRV, DRV_REC_BYTES}, ds_stack_room()},
              "the label pass writes the shown flags, the saved view, the driver and the stack");
  for (uint16_t i = 0; i < count; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(flags + i)) <= 1, "a label is shown or not");
  fzc_check_far();
  bm_labels_free();
  for (const fzc_block& b : g_near) fuzz_check(!b.live, "every near block is freed");
  for (const fzc_block& b : g_far) fuzz_check(!b.live, "every far block is freed");
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  return 0;
}
