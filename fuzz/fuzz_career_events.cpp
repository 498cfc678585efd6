// Fuzz target: the career events of two modules' files through events_run
// for a pilot and a flight the input describes. Input: byte 0 flags (bit 0
// catch-up, bit 1 the animations call the text hook, bit 2 module 2 is
// installed), byte 1 the role of the pilot's squadron (FFh: no squadron),
// bytes 2-3 side and service, then i16 missions, aircraft, targets, the
// hand-off byte +6, the rank and medal bytes, five result words (+6 to
// +14), u16 first and last day, u16 the pilot's current day and DS:4304h,
// byte: roster pilots (1-13) and the current slot, a list length for each
// pilot (their sum at most 512) and the block's bytes; then u16 length and
// bytes of module 0's event file, the rest module 2's.
//
// Checks: events_run ends; reads stay inside the files (the file layer
// reads whole items of the file only) and texts inside the text block (a
// flowed text starts in the block and meets a NUL by its end); copies and
// updates stay on the screen; the roster's
// lists stay in order within 512 bytes, or the roster module stops at line
// 154; every file is closed, every far block freed, the cached text block
// and the fonts of codes 7 and 8 let go.
//
// The shell's other routines are stand-ins: drawing, the animation player
// (which calls the text hook when asked), the wait, the squadron table (the
// role from the input) and the near and far blocks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/data_refuse.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/roster_files.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "common.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/file_replace.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ttm_update.h"
#include "kit/kit_bytes.h"
#include "program.h"
#include "read_fault_stubs.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/events.h"
#include "shell/events_after.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/simshell.h"
#include "shell_files.h"
#include "sound/snd_control.h"

namespace {

struct assertion {
  far_ptr module;
  uint16_t line;
};
constexpr uint16_t FZE_DRV = 0x9000;        // the driver block's fields
constexpr uint16_t FZE_NEAR = 0xA000;       // near blocks: a bump heap up to FZE_NEAR_END
constexpr uint16_t FZE_NEAR_END = 0xF000;
constexpr uint16_t FZE_SIM_OUT = 0x6000, FZE_SIM_IN = 0x6040;
constexpr int16_t FZE_FONT_SLOT = 7;
uint16_t fze_near_next = FZE_NEAR;
int fze_role = -1;
bool fze_squads_open = false, fze_hook = false;
uint8_t fze_highest = 0;
int fze_fonts_loaded = 0, fze_blocks = 0;
lm_rect fze_rect{};

bool fze_in_text_block(far_ptr p) {
  const far_ptr block = ds_rd32(LM_EV_TEXT_BLOCK);
  return block != 0 && far_seg(p) == far_seg(block) && far_off(p) >= far_off(block) &&
         uint32_t{far_off(p)} <= uint32_t{far_off(block)} + ds_rd16(LM_EV_TEXT_CAP);
}

}  // namespace

// ---- What the events' neighbours would supply --------------------------------------------
void data_file_refuse(const char*) {
  fuzz_check(false, "the roster is not read here");
  std::abort();
}
void assert_fail(far_ptr module, uint16_t line, uint16_t) { throw assertion{module, line}; }
void assert_fail0(far_ptr module, uint16_t line) { throw assertion{module, line}; }
void host_tracef(const char*, ...) {}
std::string dos_path_copy(uint16_t) { return "F"; }
uint16_t lit(const char*) { return LM_NAME_BUF; }
file_replace_result file_replace_write(uint16_t, uint16_t, std::initializer_list<file_part>) {
  return file_replace_result::done;
}
shell_once_inits shell_once_inits_set(const shell_once_inits& table) { return table; }
uint16_t drv_rec() { return FZE_DRV; }

int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  shellfiles::open_file& f = shellfiles::want(h);
  int64_t to = offset;
  if (whence == 1) to += static_cast<int64_t>(f.pos);
  if (whence == 2) to += static_cast<int64_t>(shellfiles::files[f.name].size());
  if (to < 0) return -1;
  f.pos = static_cast<size_t>(to);  // past the end: reads get nothing
  return 0;
}
uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h) {
  shellfiles::open_file& f = shellfiles::want(h);
  fuzz_check(size * count <= uint32_t{ds_rd16(LM_EV_TEXT_CAP)} && buf == ds_rd32(LM_EV_TEXT_BLOCK),
             "a text block is read into the cached block, within its capacity");
  const uint16_t n = shellfiles::items(f, size, count);
  const std::vector<uint8_t>& b = shellfiles::files[f.name];
  for (uint32_t i = 0; i < uint32_t{n} * size; ++i) far_wr8(far_add(buf, i), b[f.pos + i]);
  f.pos += size_t{n} * size;
  return n;
}

uint8_t open_module_files(uint16_t set, uint16_t base, uint16_t ext) {
  for (uint16_t m = 0; m < 9; ++m) {
    uint16_t h = 0;
    if (m <= module_highest()) h = my_fopen(make_name(base, static_cast<int16_t>(m), ext), 0);
    ds_wr16(static_cast<uint16_t>(set + 2 * m), h);
  }
  return 0;
}
void files_close(uint16_t set) {
  for (uint16_t m = 0; m < 9; ++m) {
    const uint16_t h = ds_rd16(static_cast<uint16_t>(set + 2 * m));
    if (h != 0) my_fclose(h);
  }
}
uint8_t module_highest() { return fze_highest; }

far_ptr xfarmalloc(uint32_t size) {
  const far_ptr p = dos_alloc(size, 0, 0);
  fuzz_check(p != 0, "far blocks fit the arena");
  fuzz_check(uint32_t{far_off(p)} + size <= 0x10000, "a far block within its segment");
  ++fze_blocks;
  return p;
}
void xfarfree(far_ptr p) {
  --fze_blocks;
  dos_free(p);
}
void fmemcpy(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) far_wr8(far_add(dst, i), far_rd8(far_add(src, i)));
}
uint16_t xmalloc(uint16_t n) {
  if (n == 0 || uint32_t{fze_near_next} + n > FZE_NEAR_END) throw assertion{LM_MOD_XMEM, LINE_XMALLOC_REFUSED};
  const uint16_t p = fze_near_next;
  fze_near_next = static_cast<uint16_t>(fze_near_next + n);
  return p;
}
void xfree(uint16_t) {}
void rtl_qsort(uint16_t base, uint16_t count, uint16_t width, far_ptr cmp) {
  fuzz_check(width == CAREER_EVENT_BYTES && cmp == codeptr_far(FA_EV_COMPARE), "records sorted by event_compare");
  std::vector<uint8_t> t(width);
  for (uint16_t i = 1; i < count; ++i)
    for (uint16_t j = i; j > 0; --j) {
      const auto a = static_cast<uint16_t>(base + width * (j - 1)), b = static_cast<uint16_t>(base + width * j);
      if (event_compare(a, b) <= 0) break;
      for (uint16_t k = 0; k < width; ++k) t[k] = ds_rd8(static_cast<uint16_t>(a + k));
      for (uint16_t k = 0; k < width; ++k) ds_wr8(static_cast<uint16_t>(a + k), ds_rd8(static_cast<uint16_t>(b + k)));
      for (uint16_t k = 0; k < width; ++k) ds_wr8(static_cast<uint16_t>(b + k), t[k]);
    }
}

void squad_open() { fze_squads_open = true; }
void squad_close() { fze_squads_open = false; }
int16_t squad_valid(int16_t squadron) { return squadron == 0 && fze_role >= 0 ? 1 : 0; }
uint8_t squad_role(int16_t squadron) {
  fuzz_check(fze_squads_open && squad_valid(squadron) != 0, "a role of a squadron the open table holds");
  return static_cast<uint8_t>(fze_role);
}
void career_squadron_day() {}

void ttm_play_file(uint16_t name, int16_t, int16_t, int16_t, int16_t, far_ptr) {
  const std::string n = shellfiles::ds_str(name);
  fuzz_check(n.size() <= 9 + 4 && n.find('.') != std::string::npos && n.find('.') <= 9,
             "a script name of at most nine bytes");
  if (fze_hook) event_ttm_text_hook();
}
void wait_ticks_or_key(uint16_t) {}
int16_t snd_stop(int16_t) { return 1; }
void pages_front_to_back() {}
void pages_back_to_front() {}
void screen_clear_black() {}
void wipe_rect(int16_t, int16_t, int16_t, int16_t) {}
void lm_font(uint16_t) {}
int16_t gfx_font_height(int16_t) { return 8; }
void flow_setup(uint16_t, uint16_t, uint8_t) {}
uint8_t flow_text(far_ptr text, int16_t count, far_ptr) {
  fuzz_check(count == 1 && fze_in_text_block(text), "a flowed text starts in the text block");
  const far_ptr block = ds_rd32(LM_EV_TEXT_BLOCK);
  const uint32_t end = uint32_t{far_off(block)} + ds_rd16(LM_EV_TEXT_CAP);
  uint32_t at = far_off(text);
  while (at <= end && far_rd8(make_far(far_seg(block), static_cast<uint16_t>(at))) != 0) ++at;
  fuzz_check(at <= end, "a text ends by the block's end");
  return 8;
}
lm_rect lm_cur_rect() { return fze_rect; }
void lm_set_cur_rect(const lm_rect& r) { fze_rect = r; }
void tile_fill_rect() {}
void lm_draw_frame() {}
void gfx_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h) {
  fuzz_check(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 320 && y + h <= 200, "copies stay on the screen");
}
void upd_add(int16_t x, int16_t y, int16_t w, int16_t h, int16_t, int16_t, int16_t, int16_t, far_ptr) {
  fuzz_check(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= 320 && y + h <= 200, "updates stay on the screen");
}
int16_t font_load(uint16_t) {
  ++fze_fonts_loaded;
  return FZE_FONT_SLOT;
}
void font_free(int16_t slot) {
  fuzz_check(slot == FZE_FONT_SLOT, "a loaded font is freed");
  --fze_fonts_loaded;
}

namespace {

int fze_count() { return static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)); }

bool fze_ordered() {
  int at = 0;
  for (int i = 0; i < fze_count(); ++i) {
    if (far_rd16(far_add(ro_slot(i), PR_EVENT_OFF)) != at) return false;
    at += far_rd8(far_add(ro_slot(i), PR_EVENT_COUNT));
  }
  return at <= EVENT_BLOCK_BYTES;
}

void fze_put(const std::string& name, const std::vector<uint8_t>& bytes) { shellfiles::files[name] = bytes; }

kit::Bytes fze_file(uint8_t kind, uint8_t id, uint16_t first, int16_t text1, const std::string& texts) {
  kit::Bytes f;
  kit::push16(f, 2);
  for (int i = 0; i < 2; ++i) {
    kit::Bytes r(CAREER_EVENT_BYTES, 0);
    r[CE_KIND] = static_cast<uint8_t>(i == 0 ? kind : 5);
    r[CE_FIRST_DAY] = static_cast<uint8_t>(first);
    r[CE_FIRST_DAY + 1] = static_cast<uint8_t>(first >> 8);
    for (uint16_t b = CE_MISSIONS_MIN; b < CE_ID; ++b) r[b] = 0xFF;
    r[CE_ID] = static_cast<uint8_t>(id + i);
    r[CE_SCRIPT] = 'S';
    r[CE_BOX1_TEXT] = static_cast<uint8_t>(text1);
    r[CE_BOX1_TEXT + 1] = static_cast<uint8_t>(text1 >> 8);
    r[CE_BOX2_TEXT] = r[CE_BOX2_TEXT + 1] = 0xFF;
    // Box 1 reaching past the screen's right and bottom edges.
    const uint16_t box[4] = {300, 190, 40, 30};
    for (int k = 0; k < 4; ++k) {
      r[CE_BOX1 + 2 * k] = static_cast<uint8_t>(box[k]);
      r[CE_BOX1 + 2 * k + 1] = static_cast<uint8_t>(box[k] >> 8);
    }
    f.insert(f.end(), r.begin(), r.end());
  }
  kit::push16(f, static_cast<uint32_t>(texts.size()));
  f.insert(f.end(), texts.begin(), texts.end());
  return f;
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  kit::Bytes in = {0x07, 0x03, 1, 3};
  for (const uint16_t w : {5, 2, 1}) kit::push16(in, w);
  in.insert(in.end(), {4, 0, 0});
  for (const uint16_t w : {31, 0xFFFF, 0, 0, 0}) kit::push16(in, w);
  for (const uint16_t w : {100, 110, 105, 98}) kit::push16(in, w);
  in.insert(in.end(), {2, 0, 1, 0, 1, 9, 8});
  const kit::Bytes m0 = fze_file(5, 1, 100, 0, std::string("HELLO") + '\0' + "TAIL");
  const kit::Bytes m2 = fze_file(3, 0x80 | 9, 104, 6, "X");
  kit::push16(in, static_cast<uint32_t>(m0.size()));
  in.insert(in.end(), m0.begin(), m0.end());
  in.insert(in.end(), m2.begin(), m2.end());
  fuzz_write_seed(dir, "two", "", fuzz_view(in));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{data, size};
  fuzz_enter_program([](layout_table& t) {
    layout_set_var(t, G_sim_out, FZE_SIM_OUT);
    layout_set_var(t, G_sim_in, FZE_SIM_IN);
  });
  shellfiles::reset();
  fze_near_next = FZE_NEAR;
  fze_squads_open = false;
  fze_fonts_loaded = fze_blocks = 0;
  const uint8_t flags = in.byte();
  fze_highest = (flags & 4) != 0 ? 2 : 0;
  const bool catch_up = (flags & 1) != 0;
  fze_hook = (flags & 2) != 0;
  const uint8_t role = in.byte();
  fze_role = role == 0xFF ? -1 : role;

  // The pilot and the flight.
  ds_wr8(LM_PILOT + PR_SIDE, in.byte());
  ds_wr8(LM_PILOT + PR_SERVICE, in.byte());
  for (const uint16_t f : {PR_MISSIONS, PR_OWN_PLANES, PR_OWN_TARGETS})
    ds_wr16(static_cast<uint16_t>(LM_PILOT + f), in.word());
  ds_wr16(LM_PILOT + PR_SQUADRON, fze_role >= 0 ? 0 : 0xFFFF);
  ds_wr8(static_cast<uint16_t>(FZE_SIM_IN + SIN_AREA), in.byte());
  ds_wr8(LM_EV_RANK, in.byte());
  ds_wr8(LM_EV_MEDAL, in.byte());
  for (uint16_t i = 0; i < 5; ++i) ds_wr16(static_cast<uint16_t>(FZE_SIM_OUT + 6 + 2 * i), in.word());
  const uint16_t first = in.word(), last = in.word();
  ds_wr16(LM_PILOT + PR_CUR_DAY, in.word());
  ds_wr16(LM_EV_DAY_NEXT, in.word());

  // The roster: its lists back to back, the current pilot a copy of a slot.
  const int n = 1 + in.byte() % ROSTER_MAX;
  const int cur = in.byte() % n;
  ds_wr16(LM_ROSTER_COUNT, static_cast<uint16_t>(n));
  int at = 0;
  for (int i = 0; i < n; ++i) {
    const int len = std::min<int>(in.byte() % 128, EVENT_BLOCK_BYTES - at);
    const far_ptr s = ro_slot(i);
    far_wr8(far_add(s, PR_SLOT), static_cast<uint8_t>(i));
    far_wr16(far_add(s, PR_EVENT_OFF), static_cast<uint16_t>(at));
    far_wr8(far_add(s, PR_EVENT_COUNT), static_cast<uint8_t>(len));
    at += len;
  }
  for (int i = 0; i < at; ++i) ds_wr8(static_cast<uint16_t>(LM_EVENT_BLOCK + i), in.byte());
  for (const uint16_t f : {PR_SLOT, PR_EVENT_OFF, static_cast<uint16_t>(PR_EVENT_OFF + 1), PR_EVENT_COUNT})
    ds_wr8(static_cast<uint16_t>(LM_PILOT + f), far_rd8(far_add(ro_slot(cur), f)));

  // The names and the two files.
  const auto put_str = [](uint16_t off, const char* s) {
    for (uint16_t i = 0;; ++i) {
      ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
      if (s[i] == 0) break;
    }
  };
  put_str(LM_EV_FILES_BASE, "EV");
  put_str(LM_EV_FILES_EXT, "DAT");
  put_str(LM_EV_FILE_BASE, "EV");
  put_str(LM_EV_FILE_EXT, "DAT");
  put_str(LM_EV_SCRIPT_EXT, "TTM");
  ds_wr8(LM_EV_TEXT_MODULE, EV_NO_MODULE);
  const uint16_t len0 = in.word();
  const size_t take0 = std::min<size_t>(len0, in.n);
  fze_put("EV0.DAT", std::vector<uint8_t>(in.p, in.p + take0));
  fze_put("EV2.DAT", std::vector<uint8_t>(in.p + take0, in.p + in.n));
  // Font codes 0-8 as the table gives them; codes 5-8 load.
  events_init_fonts();

  const fuzz_memory_state before = fuzz_memory();
  try {
    events_run(first, last, catch_up ? 1 : 0);
  } catch (const assertion& a) {
    const bool event_full = a.module == LM_MOD_ROSTER && a.line == RO_LINE_EVENT_FULL;
    const bool near_full = a.module == LM_MOD_XMEM && a.line == LINE_XMALLOC_REFUSED;
    fuzz_check(event_full || near_full, "only a full event block or a refused near block stops");
    return 0;
  }
  fuzz_check(fze_ordered(), "the roster's lists in order within 512 bytes");
  fuzz_check(shellfiles::opened.empty(), "every file is closed");
  fuzz_check(fze_blocks == 0 && fuzz_memory() == before, "every far block is freed");
  fuzz_check(ds_rd8(LM_EV_TEXT_MODULE) == EV_NO_MODULE && ds_rd32(LM_EV_TEXT_BLOCK) == 0, "the text block let go");
  fuzz_check(ds_rd16(0x0687) == 0 && ds_rd16(0x0685) == 0, "the fonts of codes 7 and 8 let go");
  fuzz_check(!fze_squads_open, "the squadron table the events opened is closed");
  return 0;
}
