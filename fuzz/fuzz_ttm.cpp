// Fuzz target: TTM script bytes through the loader, the frame index and the
// interpreter. The first input byte chooses the program whose loader
// strings name the chunks (bits 0-1: intro, mission shell, flight program),
// whether the file has a frame-count chunk (bit 2), whether it is read as a
// volume entry (bit 3), whether the script chunk is LZW-packed by the kit's
// encoder (bit 4) instead of stored, and whether the frames run with a
// context whose skip word is set (bit 5) and with the driver's DAC flag
// (bit 6); bytes 1-2 are the frame count;
// the rest is the script.
//
// The load succeeds and closes its file; the index gives -1, 0 or 1, and
// the scan never passes the script's end: every frame-table entry is 0 or
// lies inside the script, in increasing order, entry `count` stays 0, and
// every context names a frame below the count (tables of up to 16383
// frames, which fit the segment their far pointer addresses). Then every
// indexed frame runs (at most 64): each run returns 0 or 1, gosubs come
// back to depth 0, the data-segment stack is given back, drawing opcodes
// reach the drawing routine and sound opcodes the sound routine with the
// argument buffer, and the engine queues only copies. The drawing, sound,
// palette, loading, timer, hook and page routines are recording stand-ins;
// the resource frees see only empty slots, as no load gives anything.
// Freeing everything gives all memory back and leaves the guard blocks
// intact.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// inputs into DIR as a starting corpus and ends.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common.h"
#include "program.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/res_screen.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/hw_scroll.h"
#include "gfx/mtx.h"
#include "gfx/pal.h"
#include "gfx/shell_timer.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_fx.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_rand.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "kit/kit_chunk.h"
#include "memfile.h"

namespace {

constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t TTM_AT = 0x3800;   // the engine's own arrays
constexpr uint16_t DRV_AT = 0x3A00;   // the driver block
constexpr uint16_t STACK_TOP = 0xF000;
constexpr int MAX_FRAMES_RUN = 64;
constexpr uint16_t HEAP_AT = 0x8000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t GUARD_BYTES = 64;
constexpr const char* COUNT_TAG = "KFC:";
constexpr const char* SCRIPT_TAG = "KSC:";

int program = PROG_INTRO;

// The resources of a loaded record: none is ever planted.
void empty_slot(bool empty) { fuzz_check(empty, "only empty resource slots are freed"); }

void put_str(uint16_t off, const char* s) {
  for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
}

void enter(int id) {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
    uint16_t at = TTM_AT;
    for (const auto& [index, n] : {std::pair{G_ttm_argbuf, 100}, std::pair{G_ttm_str_slot, 2 * 9},
                                   std::pair{G_ttm_fade_speed_tab, 2 * 256}, std::pair{G_ttm_cyc_first, 2 * 3},
                                   std::pair{G_ttm_cyc_last, 2 * 3}}) {
      layout_set_var(t, index, at);
      at = static_cast<uint16_t>(at + n);
    }
  });
  dg_sp = STACK_TOP;
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  kit::plant_pk_methods(layout_var(G_pk_methods));
  ds_wr8(NAME_AT, 'T');
  program = id;
  const uint16_t tags = id == PROG_INTRO ? INTRO_TTM_COUNT_TAG : id == PROG_LM ? LM_TTM_COUNT_TAG : KV_TTM_COUNT_TAG;
  put_str(tags, COUNT_TAG);
  put_str(static_cast<uint16_t>(tags + 5), SCRIPT_TAG);
  put_str(static_cast<uint16_t>(tags + 10), "r");
}

kit::Bytes file_of(uint8_t sel, uint16_t count, const kit::Bytes& script) {
  std::vector<kit::Chunk> top;
  if (sel & 4) top.push_back(kit::chunk_leaf(COUNT_TAG, kit::Bytes{static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)}));
  const bool lzw = (sel & 0x10) != 0;
  top.push_back(kit::chunk_leaf(SCRIPT_TAG, kit::packed_body(lzw ? PK_LZW : PK_STORED, static_cast<uint32_t>(script.size()),
                                                           lzw ? kit::lzw_encode(script) : script)));
  return kit::chunk_file(top);
}

// ---- The running frames -------------------------------------------------------

// What the interpreter handed on to the stand-ins.
long handed_on = 0;
void handed(bool ok, const char* what) {
  ++handed_on;
  fuzz_check(ok, what);
}

void enter_frames(uint8_t sel) {
  drv_wr16(DRV_SCR_W, 320);
  drv_wr16(DRV_SCR_H, 200);
  drv_wr16(DRV_PAGE_FRONT, 0xA000);
  drv_wr16(DRV_PAGE_BACK, 0xA400);
  drv_wr16(DRV_PAGE_BG, 0xA800);
  drv_wr8(DRV_DAC_FLAG, (sel & 0x40) != 0 ? 1 : 0);
  for (int i = 0; i < 256; ++i)
    ds_wr16(static_cast<uint16_t>(layout_var(G_ttm_fade_speed_tab) + 2 * i), static_cast<uint16_t>(i * 7));
  if (sel & 0x20) {
    ttm_new_ctx(0, 0, 0);
    if (const uint16_t ctx = ds_rd16(layout_var(G_ttm_ctx))) ds_wr16(static_cast<uint16_t>(ctx + TTM_CTX_SKIP), 1);
  }
}

void run_frames() {
  const uint16_t count = RW(TTM_REC_FRAMES);
  const int n = count < MAX_FRAMES_RUN ? count : MAX_FRAMES_RUN;
  for (int f = 0; f < n; ++f) {
    const int16_t ran = ttm_run(static_cast<int16_t>(f));
    fuzz_check(ran == 0 || ran == 1, "ttm_run gives 0 or 1");
    fuzz_check(ds_rd16(layout_var(G_ttm_gosub_depth)) == 0, "gosubs come back to depth 0");
    fuzz_check(dg_sp == STACK_TOP, "the data-segment stack is given back");
  }
}

void check_index(int16_t result) {
  fuzz_check(result >= -1 && result <= 1, "ttm_index gives -1, 0 or 1");
  const far_ptr start = RF(TTM_REC_START), end = RF(TTM_REC_END), table = RF(TTM_REC_TABLE);
  const uint16_t count = RW(TTM_REC_FRAMES);
  uint32_t last = 0;
  bool seen_zero = false;
  // The table is addressed as the DOS far pointers address it, within one
  // segment: past 16383 frames its entries share places, so only smaller
  // tables are checked entry by entry.
  const uint32_t checked = count <= 16383 ? count : 0;
  for (uint32_t i = 0; i < checked; ++i) {
    const far_ptr e = far_rd32(make_far(far_seg(table), static_cast<uint16_t>(far_off(table) + 4 * i)));
    if (e == 0) {
      seen_zero = true;
      continue;
    }
    fuzz_check(!seen_zero, "frame entries are set from frame 0 on without a gap");
    fuzz_check(far_seg(e) == far_seg(start) && far_off(e) >= far_off(start) && far_off(e) <= far_off(end),
               "a frame starts inside the script");
    fuzz_check(i == 0 || far_off(e) > last, "frames start in script order");
    last = far_off(e);
  }
  if (checked == count)
    fuzz_check(far_rd32(make_far(far_seg(table), static_cast<uint16_t>(far_off(table) + 4u * count))) == 0,
               "the entry after the last frame stays 0");
  for (uint16_t c = ds_rd16(layout_var(G_ttm_ctx_list)); c != 0; c = ds_rd16(static_cast<uint16_t>(c + TTM_CTX_NEXT)))
    fuzz_check(ds_rd16(static_cast<uint16_t>(c + TTM_CTX_FRAME)) < count, "a context names an indexed frame");
}

}  // namespace

// Stand-ins for what the loader and the interpreter reach besides
// loading, indexing and running: they record, and no load gives anything.
int prog_current_id() { return program; }
void bmp_free(uint16_t set) { empty_slot(set == 0); }
void font_free(int16_t slot) { empty_slot(slot == 0); }
void pal_free(far_ptr pal) { empty_slot(pal == 0); }
void mtx_close() { fuzz_check(false, "no tile matrix is open"); }
int16_t upd_alloc_nodes(int16_t) { return 1; }
void upd_free_all() {}

uint16_t drv_rec() { return DRV_AT; }
int16_t ttm_draw_op(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, uint16_t text) {
  handed((ds_rd16(layout_var(G_ttm_op)) & 0xF000) == 0xA000 && text == layout_var(G_ttm_argbuf),
         "a drawing opcode with the argument buffer");
  return 0;
}
void ttm_update_rect(int16_t, int16_t, int16_t, int16_t) { ++handed_on; }
void upd_add(int16_t, int16_t, int16_t, int16_t, int16_t type, int16_t, int16_t, int16_t, far_ptr) {
  handed(type == UPD_COPY, "the engine queues copies");
}
void ttm_save_bg() { ds_wr16(layout_var(G_ttm_full_dirty), 1); }
void ttm_scroll(int16_t, int16_t, int16_t) { ++handed_on; }
int16_t scroller_init() { return 0; }
void scroller_step(int16_t, int16_t, int16_t) { ++handed_on; }
void mtx_scroll(int16_t, int16_t) { fuzz_check(false, "no tile matrix is open"); }
int16_t bmp_mtx_load(uint16_t) { return 0; }
uint16_t bmp_load(uint16_t) { return 0; }
int16_t bmp_count(uint16_t) { return 0; }
int16_t font_load(uint16_t) { return 0; }
far_ptr pal_load(uint16_t) { return 0; }
void scr_load(uint16_t, uint16_t) {}
far_ptr pal_set(far_ptr) { return 0; }
uint16_t pal_fade(uint16_t, uint16_t, uint16_t, uint16_t) {
  ++handed_on;
  return 0;
}
int16_t pal_cycle_block(int16_t, int16_t, int16_t) { return 0; }
void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t) { ++handed_on; }
uint16_t gfx_rect_size(int16_t, int16_t) { return 0; }
void gfx_get_rect(far_ptr, int16_t, int16_t, int16_t, int16_t) { fuzz_check(false, "no region block is taken"); }
void gfx_last_bbox(uint16_t, uint16_t, uint16_t, uint16_t) {}
int16_t gfx_font_select(int16_t) { return 0; }
void gfx_entry25(uint16_t) {}
uint16_t ttm_rand() { return 12345; }
void host_pump() {}
void ttm_timer_start(uint16_t, uint16_t) {}
int16_t ttm_timer_done(uint16_t) { return 1; }
int16_t ttm_timer_value(uint16_t, int16_t from, int16_t) { return from; }
int16_t tmr_expired(uint16_t) { return 1; }
int16_t ttm_hook(int16_t) { return 0; }
// The sound operations, reached through the running program's routine.
far_ptr codeptr_far_shared(int index) {
  fuzz_check(index == F_ttm_sound_op, "only the sound operations are called through a code pointer");
  return make_far(0x7E00, 0x0010);
}
codeptr_fn codeptr_lookup(far_ptr p) {
  fuzz_check(p == make_far(0x7E00, 0x0010), "the sound operations' pointer");
  return [](const uint16_t* a, unsigned n) -> uint32_t {
    handed(n == 5 && a[4] == layout_var(G_ttm_argbuf) && (ds_rd16(layout_var(G_ttm_op)) & 0xF000) == 0xC000,
           "a sound opcode with four operands and the argument buffer");
    return 0;
  };
}

void fuzz_write_seeds(const std::string& dir) {
  kit::Bytes script;
  auto w = [&](std::initializer_list<uint16_t> words) {
    for (uint16_t v : words) {
      script.push_back(static_cast<uint8_t>(v));
      script.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  w({0x1111, 1, 0x2002, 5, 6, 0x0FF0, 0x1101, 9});
  for (char c : std::string("PIC\0", 4)) script.push_back(static_cast<uint8_t>(c));
  w({0xAF1F, 2, 1, 2, 3, 4, 0x0FF0, 0xA064, 1, 2, 3, 4, 0x0FF0});
  // Gosubs, a fade, a timed fade, a sound, a hook and a go-to.
  w({0x1101, 7, 0x3003, 1, 2, 7, 0xA104, 1, 2, 3, 4, 0x4114, 0, 16, 0, 3, 0x0FF0});
  w({0x4136, 0, 16, 0, 10, 90, 5, 0xC051, 2, 0x2012, 1, 0x1201, 7, 0x2022, 3, 9, 0x0FF0});
  for (uint8_t sel : {uint8_t{4}, uint8_t{0x0D}, uint8_t{0x16}, uint8_t{0x44}, uint8_t{0x65}}) {
    std::string head(1, static_cast<char>(sel));
    head += std::string("\x05\x00", 2);
    fuzz_write_seed(dir, "script-" + std::to_string(sel), head, fuzz_view(script));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 0x8000) return 0;
  const uint8_t sel = data[0];
  const int id = (sel & 3) == 0 ? PROG_INTRO : (sel & 3) == 1 ? PROG_LM : PROG_KV;
  enter(id);
  const auto count = static_cast<uint16_t>(data[1] | data[2] << 8);
  const kit::Bytes script(data + 3, data + size);
  const kit::Bytes file = file_of(sel, count, script);
  memfile::load(file.data(), file.size(), (sel & 8) != 0);

  const uint16_t near_guard = rtl_malloc(GUARD_BYTES);
  const far_ptr dos_guard = dos_alloc(GUARD_BYTES, 0, 0);
  fuzz_check(near_guard != 0 && dos_guard != 0, "guards");
  std::memset(mem_range(seg_lin(FUZZ_DGROUP, near_guard), GUARD_BYTES), 0xA5, GUARD_BYTES);
  std::memset(mem_range(far_lin(dos_guard), GUARD_BYTES), 0x5A, GUARD_BYTES);
  const fuzz_memory_state before = fuzz_memory();

  const int16_t loaded = ttm_load(NAME_AT);
  fuzz_check(fuzz_no_chunk_open(), "no chunk file stays open");
  if (loaded == 1) {
    fuzz_check(RW(TTM_REC_FRAMES) == ((sel & 4) ? count : TTM_DEFAULT_FRAMES), "the frame count");
    check_index(ttm_index(0));
    // A second index appends the contexts again and finds the same frames.
    check_index(ttm_index(0));
    enter_frames(sel);
    run_frames();
  } else {
    fuzz_check(loaded == -1, "a failed load gives -1");
  }
  ttm_free_all();
  fuzz_check(fuzz_memory() == before, "freeing everything gives all memory back");
  fuzz_check(ds_rd32(layout_var(G_ttm_rec_list)) == 0 && ds_rd16(layout_var(G_ttm_ctx_list)) == 0,
             "no record or context is left");
  const uint8_t* ng = mem_range(seg_lin(FUZZ_DGROUP, near_guard), GUARD_BYTES);
  const uint8_t* dg = mem_range(far_lin(dos_guard), GUARD_BYTES);
  for (uint16_t i = 0; i < GUARD_BYTES; ++i) {
    fuzz_check(ng[i] == 0xA5, "the near guard block is intact");
    fuzz_check(dg[i] == 0x5A, "the DOS guard block is intact");
  }
  return 0;
}
