// Fuzz target: the viewer's and the flight deck's files. Byte 0 selects:
//   0 mod 3  a scene file through view3d_load_scene and view3d_sort_scene.
//            Byte 1 gives the shapes' priorities (shape id k has priority
//            byte 1 if bit k mod 8 is set, else 0, times byte 2), byte 3
//            the scene kind (mod 2); the rest is the objects file.
//   1 mod 3  a view table through vw_select both ways: bytes 1-2 the type
//            count, 3 the current type, 4 the last one, 5 force, 6 the
//            mode (bit 0 aircraft); then 32 bytes of "the type exists"
//            bits; the rest is the table's 6-byte records.
//   2 mod 3  a flight-deck table through fd_read_table: byte 1 the
//            pilot's service; the rest is the table file.
//
// Checks: a scene of n = length / 20 objects gives n instances in blocks
// of 2n and 22n bytes (none for n = 0), each instance the file's record,
// an order that is a permutation of them with the prioritized objects
// first (priority never rising), 0-priority objects after them, and after
// the sort those farthest first; every distance is measured to an
// instance. vw_select ends, and (for types that fit its signed-byte
// cells) leaves the current type at its start, at
// the type shown last or at a valid type. fd_read_table copies at most 11
// rows, exactly the file's, leaves the choice and the seed alone, and
// stops (line 86) only when the service has no row. Every file is closed.
//
// The shell's other routines are stand-ins here: rtl_qsort is an insertion
// sort calling cmp_priority, the shape queries answer from the selector's
// bytes, dist sums the coordinates' absolute differences.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "common.h"
#include "core/mem.h"
#include "shell/draw.h"
#include "shell/fltdeck.h"
#include "shell/once.h"
#include "shell/threed.h"
#include "shell/view.h"
#include "shell_files.h"
#include "shell_tables.h"
#include "world/shape_table.h"

namespace {

uint8_t fzv_prio_bits = 0, fzv_prio_value = 0;
uint8_t fzv_exists[32] = {};
far_ptr fzv_view_table = 0;
uint32_t fzv_view_records = 0;
constexpr uint16_t FZV_SLOT = 0x7800;  // the shape slot ts_slot answers
constexpr uint16_t FZV_EYE = 0x7840;   // the eye's instance

}  // namespace

// ---- What the shell's other parts would supply ---------------------------------
uint8_t shape_subclass(int16_t id) {
  return (fzv_prio_bits >> (static_cast<uint16_t>(id) & 7) & 1) != 0 ? fzv_prio_value : 0;
}
uint16_t ts_slot(int16_t) { return FZV_SLOT; }
far_ptr ts_load_table_far(int16_t, uint16_t) { return make_far(0x9000, 0); }
void ts_free_table(int16_t) {}
void shadow_set_colour(uint8_t) {}
uint32_t dist(far_ptr a, far_ptr b) {
  fuzz_check(far_lin(a) == seg_lin(shelltables::DGROUP, FZV_EYE + SINST_POS), "distances are measured from the eye");
  fuzz_check(shelltables::in_block(far_lin(b), 12), "a distance is measured to an instance");
  uint32_t d = 0;
  for (uint32_t k = 0; k < 12; k += 4) {
    const auto p = static_cast<int64_t>(static_cast<int32_t>(far_rd32(far_add(a, k))));
    const auto q = static_cast<int64_t>(static_cast<int32_t>(far_rd32(far_add(b, k))));
    d += static_cast<uint32_t>(std::llabs(p - q) >> 2);
  }
  return d & 0x7FFFFFFF;
}
void rtl_qsort(uint16_t base, uint16_t count, uint16_t width, far_ptr) {
  fuzz_check(width == 2, "the order holds near pointers");
  for (uint16_t i = 1; i < count; ++i)
    for (uint16_t j = i; j > 0; --j) {
      const auto a = static_cast<uint16_t>(base + 2 * (j - 1)), b = static_cast<uint16_t>(base + 2 * j);
      if (cmp_priority(a, b) <= 0) break;
      const uint16_t t = ds_rd16(a);
      ds_wr16(a, ds_rd16(b));
      ds_wr16(b, t);
    }
}
uint16_t memzero(uint16_t p, uint16_t n) {
  std::memset(mem_range(seg_lin(shelltables::DGROUP, p), n), 0, n);
  return p;
}
uint16_t rtl__fstrlen(far_ptr s) {
  uint16_t n = 0;
  while (far_rd8(far_add(s, n)) != 0) ++n;
  return n;
}
far_ptr strcpy_far_src(uint16_t dst, far_ptr src) {
  for (uint16_t i = 0;; ++i) {
    const uint8_t c = far_rd8(far_add(src, i));
    ds_wr8(static_cast<uint16_t>(dst + i), c);
    if (c == 0) break;
  }
  return make_far(cur_dgroup, dst);
}
uint16_t str_upper(uint16_t s) { return s; }
int16_t ac_count() { return 0; }
int16_t ac_exists(int16_t id) {
  return id >= 0 && id < 256 && (fzv_exists[id >> 3] >> (id & 7) & 1) != 0 && id < ds_rd16(LM_VW_COUNT) ? 1 : 0;
}
int16_t ac_has_service(int16_t, int16_t) { return 1; }
far_ptr ac_name(int16_t) { return 0; }
far_ptr pltxt_text(int16_t) { return 0; }
int16_t shiptxt_is_nation(int16_t id, uint8_t) {
  return id >= 0 && id < 256 && (fzv_exists[id >> 3] >> (id & 7) & 1) != 0 ? 1 : 0;
}
far_ptr shiptxt_name(int16_t) { return 0; }
far_ptr shiptxt_text(int16_t) { return 0; }
far_ptr table_rec(uint16_t, int16_t id) {
  if (id < 0 || static_cast<uint32_t>(id) >= fzv_view_records) return 0;
  return far_add(fzv_view_table, uint32_t{VWR_BYTES} * static_cast<uint32_t>(id));
}
uint8_t module_active() { return 0; }
shell_once_inits shell_once_inits_set(const shell_once_inits& table) { return table; }
void codeptr_stub_unreached(const char* what) { fuzz_check(false, what); }

// Never reached by the routines under test.
#define FZV_NEVER(sig, ...)                  \
  sig {                                      \
    codeptr_stub_unreached(#sig);            \
    __VA_ARGS__                              \
  }
FZV_NEVER(void air_close())
FZV_NEVER(void air_open())
FZV_NEVER(void bigmap_show())
FZV_NEVER(void briefing(int16_t))
FZV_NEVER(int16_t btn_cb(), return 0;)
FZV_NEVER(void cam_begin_frame(uint16_t))
FZV_NEVER(int16_t career_pick_mission(), return 0;)
FZV_NEVER(void cursor_draw(int16_t, int16_t))
FZV_NEVER(void cursor_flush(int16_t, int16_t))
FZV_NEVER(void draw_bottom_bar())
FZV_NEVER(void draw_diamond_down())
FZV_NEVER(void draw_diamond_up())
FZV_NEVER(void draw_inset_box())
FZV_NEVER(void draw_rivets(int16_t, int16_t, int16_t))
FZV_NEVER(void draw_title_bar_for(int16_t, uint16_t, uint16_t))
FZV_NEVER(void draw_titled_panel())
FZV_NEVER(uint16_t drv_rec(), return 0;)
FZV_NEVER(uint16_t file_read_n(uint16_t, uint16_t, uint16_t, uint16_t), return 0;)
FZV_NEVER(void flow_setup(uint16_t, uint16_t, uint8_t))
FZV_NEVER(uint8_t flow_text(far_ptr, int16_t, far_ptr), return 0;)
FZV_NEVER(void gfx_copy_rect(int16_t, int16_t, int16_t, int16_t))
FZV_NEVER(void gfx_flip(uint16_t))
FZV_NEVER(uint16_t gfx_polygon(int16_t, uint16_t, uint16_t), return 0;)
FZV_NEVER(uint16_t heading(far_ptr, far_ptr), return 0;)
FZV_NEVER(void hs_default_links(far_ptr, int16_t))
FZV_NEVER(uint16_t hs_dispatch(int16_t, int16_t, uint16_t, int16_t), return 0;)
FZV_NEVER(void hs_draw_all())
FZV_NEVER(void hs_focus(int16_t))
FZV_NEVER(int16_t hs_hit(int16_t, int16_t), return 0;)
FZV_NEVER(void hs_load(far_ptr, int16_t))
FZV_NEVER(void hs_present())
FZV_NEVER(void hs_set_table(far_ptr, int16_t))
FZV_NEVER(void lm_clip(int, int, int, int))
FZV_NEVER(lm_rect lm_cur_rect(), return {};)
FZV_NEVER(void lm_draw_frame())
FZV_NEVER(void lm_font(uint16_t))
FZV_NEVER(void lm_mission_free_3164())
FZV_NEVER(uint16_t lm_namelist_load(uint16_t, uint16_t, int16_t, int16_t), return 0;)
FZV_NEVER(void lm_rect_shrink(int16_t))
FZV_NEVER(void lm_rng_seed(uint16_t))
FZV_NEVER(void lm_set_cur_rect(const lm_rect&))
FZV_NEVER(uint16_t menu_get_result(), return 0;)
FZV_NEVER(void menu_poll())
FZV_NEVER(uint16_t menu_run(far_ptr), return 0;)
FZV_NEVER(void menu_set_result(uint16_t))
FZV_NEVER(void mission_build(int16_t, int16_t, int16_t))
FZV_NEVER(void namelist_free(uint16_t))
FZV_NEVER(void pages_back_to_bg())
FZV_NEVER(void pages_back_to_front())
FZV_NEVER(void pages_bg_to_back())
FZV_NEVER(void pilot_backup(uint16_t))
FZV_NEVER(void pilot_record())
FZV_NEVER(uint16_t pitch(far_ptr, far_ptr), return 0;)
FZV_NEVER(void pltxt_close())
FZV_NEVER(void pltxt_open())
FZV_NEVER(void project(far_ptr, uint16_t, int32_t, uint16_t))
FZV_NEVER(void read_back())
FZV_NEVER(uint8_t roster_manage(uint8_t), return 0;)
FZV_NEVER(void screen_open(int16_t, far_ptr, uint16_t, uint16_t))
FZV_NEVER(void screen_show(int16_t, uint16_t, uint16_t))
FZV_NEVER(uint8_t service_side(int8_t), return 0;)
FZV_NEVER(void set_light(uint16_t, uint16_t))
FZV_NEVER(int16_t shadow_pos(uint16_t, uint16_t), return 0;)
FZV_NEVER(uint16_t shape_nslots(int16_t), return 0;)
FZV_NEVER(uint8_t shape_nvariants(int16_t, int16_t), return 0;)
FZV_NEVER(int16_t shape_radius(int16_t), return 0;)
FZV_NEVER(void shell_viewer_begin())
FZV_NEVER(void shell_viewer_end())
FZV_NEVER(void shiptxt_close())
FZV_NEVER(int16_t shiptxt_count(), return 0;)
FZV_NEVER(void shiptxt_open())
FZV_NEVER(int16_t snd_play(int16_t), return 0;)
FZV_NEVER(uint8_t squadinf(uint8_t), return 0;)
FZV_NEVER(far_ptr strings_get(int16_t, int16_t), return 0;)
FZV_NEVER(void table_free(uint16_t))
FZV_NEVER(uint16_t table_load(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, far_ptr, far_ptr, far_ptr),
          return 0;)
FZV_NEVER(void tbox_titled3(far_ptr))
FZV_NEVER(int16_t text_entry(int16_t, uint16_t, int16_t, uint8_t), return 0;)
FZV_NEVER(void tile_fill_rect())
FZV_NEVER(void ts_done())
FZV_NEVER(int16_t ts_draw(uint16_t), return 0;)
FZV_NEVER(void ts_init(int16_t, int16_t))
FZV_NEVER(void ui_busy())
FZV_NEVER(void view_free(uint16_t))
FZV_NEVER(uint16_t view_new(uint16_t), return 0;)
FZV_NEVER(void write_back())

// ---- The target -------------------------------------------------------------------
namespace {

void fzv_enter() {
  cur_dgroup = shelltables::DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(cur_dgroup, 0), 0x10000), 0, 0x10000);
  shellfiles::reset();
  shelltables::reset_heaps();
}

void fzv_put(uint16_t at, const char* s) {
  for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
}

void fzv_scene(FuzzReader& in) {
  fzv_prio_bits = in.byte();
  fzv_prio_value = in.byte();
  const uint8_t kind = in.byte() & 1;
  const std::vector<uint8_t> file(in.p, in.p + in.n);
  for (const uint16_t at : {LM_V3_SHAPES_DECK1, LM_V3_SHAPES_DECK, LM_V3_SHAPES_FIELD}) fzv_put(at, "SH");
  fzv_put(LM_V3_OBJECTS_DECK, "OD");
  fzv_put(LM_V3_OBJECTS_FIELD, "OF");
  fzv_put(LM_V3_SHAPES_EXT, "S");
  fzv_put(LM_V3_OBJECTS_EXT, "O");
  shellfiles::files[kind == V3_SCENE_DECK ? "OD.O" : "OF.O"] = file;
  ds_wr16(LM_V3_EYE, FZV_EYE);
  for (uint16_t k = 0; k < 12; ++k) ds_wr8(static_cast<uint16_t>(FZV_EYE + SINST_POS + k), in.n != 0 ? in.p[k % in.n] : uint8_t{0});
  try {
    view3d_load_scene(kind);
  } catch (const shelltables::refused&) {
    return;  // a scene too large for the near heap: the allocator's stop
  }
  fuzz_check(shellfiles::opened.empty(), "the objects file is closed");
  const uint32_t n = static_cast<uint32_t>(file.size()) / V3R_BYTES;
  fuzz_check(ds_rd16(LM_V3_COUNT) == n, "one object per whole record");
  const uint16_t inst = ds_rd16(LM_V3_INSTANCES), order = ds_rd16(LM_V3_ORDER);
  if (n == 0) {
    fuzz_check(inst == 0 && order == 0 && ds_rd32(LM_V3_DISTANCES) == 0, "no objects, no blocks");
    return;
  }
  const uint32_t base = seg_lin(shelltables::DGROUP, 0);
  fuzz_check(shelltables::in_block(base + inst, SINST_SIZE * n), "the instances' block");
  fuzz_check(shelltables::in_block(base + order, 2 * n), "the order's block");
  std::vector<bool> seen(n);
  const auto lead = static_cast<uint16_t>(ds_rd16(LM_V3_PRIORITIZED));
  fuzz_check(lead <= n, "the prioritized objects are objects");
  int last_prio = 256;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(static_cast<uint16_t>(order + 2 * i));
    fuzz_check(p >= inst && (p - inst) % SINST_SIZE == 0 && (p - inst) / SINST_SIZE < n, "the order points at instances");
    const uint32_t k = static_cast<uint32_t>(p - inst) / SINST_SIZE;
    fuzz_check(!seen[k], "each instance once");
    seen[k] = true;
    const uint8_t* rec = file.data() + V3R_BYTES * k;
    fuzz_check(ds_rd16(p) == static_cast<uint16_t>((rec[0] | rec[1] << 8) + 1), "the instance's shape");
    fuzz_check(std::memcmp(mem_range(base + p + SINST_POS, 12), rec + V3R_POS, 12) == 0, "the instance's place");
    const uint8_t prio = shape_subclass(static_cast<int16_t>(ds_rd16(p)));
    fuzz_check(prio <= last_prio, "priority never rises");
    fuzz_check((i < lead) == (prio != 0), "the prioritized objects lead");
    last_prio = prio;
  }
  view3d_sort_scene();
  const far_ptr d = ds_rd32(LM_V3_DISTANCES);
  fuzz_check(shelltables::in_block(far_lin(d), 4 * n), "the distances' block");
  if (n - lead >= 2) {
    for (uint32_t i = lead; i < n; ++i) {
      const uint16_t p = ds_rd16(static_cast<uint16_t>(order + 2 * i));
      const uint32_t di = far_rd32(far_add(d, 4 * (i - lead)));
      fuzz_check(di == dist(make_far(cur_dgroup, FZV_EYE + SINST_POS), make_far(cur_dgroup, static_cast<uint16_t>(p + SINST_POS))),
                 "each distance belongs to its object");
      if (i > lead) fuzz_check(static_cast<int32_t>(far_rd32(far_add(d, 4 * (i - lead - 1)))) >= static_cast<int32_t>(di),
                               "farthest first");
    }
  }
  view3d_unload_scene();
  fuzz_check(shelltables::blocks.empty(), "every block is given back");
}

void fzv_select(FuzzReader& in) {
  const uint16_t n = in.word();
  const uint8_t cur = in.byte(), last = in.byte(), force = in.byte(), mode = in.byte() & 1;
  for (uint8_t& b : fzv_exists) b = in.byte();
  const uint32_t records = static_cast<uint32_t>(in.n) / VWR_BYTES;
  if (records > 0) {
    fzv_view_table = xfarmalloc(records * VWR_BYTES);
    for (uint32_t i = 0; i < records * VWR_BYTES; ++i) lin_wr8(far_lin(fzv_view_table) + i, in.p[i]);
  }
  fzv_view_records = records;
  ds_wr16(LM_VW_COUNT, n);
  ds_wr8(LM_VW_AIRCRAFT, mode);
  ds_wr16(LM_VW_NAME_BUF, 0x7900);
  ds_wr16(LM_VW_NAMES, 0x7A00);
  const auto signed_n = static_cast<int16_t>(n);
  // Forward from cur, then the other way from the same distance below last.
  for (const uint8_t start : {cur, static_cast<uint8_t>(2 * last - cur)}) {
    ds_wr8(LM_V3_MODEL_LOADED, 0);
    ds_wr8(LM_VW_CUR, start);
    ds_wr8(LM_VW_LAST, last);
    vw_select(force);
    const auto now = static_cast<int16_t>(static_cast<int8_t>(ds_rd8(LM_VW_CUR)));
    const auto s = static_cast<int16_t>(static_cast<int8_t>(start));
    const auto l = static_cast<int16_t>(static_cast<int8_t>(last));
    // The cells are signed bytes: with more than 128 types a type past
    // 127 does not fit them, so only the walk's end is checked there.
    if (signed_n > 128) continue;
    if (signed_n <= 0 || s == l) {
      fuzz_check(now == s, "nothing to walk: the selection stays");
      continue;
    }
    // The walk starts from cur mod n (forward) or its non-negative residue (back).
    const auto from = static_cast<int16_t>(s > l ? s % signed_n : ((s % signed_n) + signed_n) % signed_n);
    const bool at_start = now == from;
    fuzz_check(at_start || now == l || vw_valid(now) != 0, "the walk stops at a valid type, the last one or its start");
  }
}

void fzv_deck(FuzzReader& in) {
  const uint8_t service = in.byte();
  const std::vector<uint8_t> file(in.p, in.p + in.n);
  fzv_put(LM_FD_TABLE_BASE, "FD");
  fzv_put(LM_FD_TABLE_EXT, "T");
  fzv_put(LM_FD_TABLE_MODE, "rb");
  shellfiles::files["FD0.T"] = file;
  ds_wr8(LM_FD_SERVICE, service);
  ds_wr8(LM_FD_CHOICE, 0xA5);
  ds_wr16(LM_FD_SEED, 0x5A5A);
  const uint32_t claimed = file.size() >= 2 ? static_cast<uint32_t>(file[0] | file[1] << 8) : 0;
  const uint32_t held = file.size() >= 2 ? static_cast<uint32_t>(file.size() - 2) / FD_ROW_BYTES : 0;
  const uint32_t rows = std::min({claimed, held, uint32_t{FD_MAX_ROWS}});
  fuzz_fatal_throws = true;
  bool stopped = false;
  try {
    fd_read_table();
  } catch (const fuzz_fatal& f) {
    fuzz_check(f.message == "flight_deck: assertion at line 86 (the module name is not ported)", "only line 86 stops");
    stopped = true;
  }
  fuzz_fatal_throws = false;
  fuzz_check(stopped == (service >= rows), "a stop exactly when the service has no row");
  fuzz_check(shellfiles::opened.empty(), "the table is closed");
  fuzz_check(ds_rd8(LM_FD_CHOICE) == 0xA5 && ds_rd16(LM_FD_SEED) == 0x5A5A, "the choice and the seed are kept");
  for (uint32_t i = 0; i < FD_ROW_BYTES * FD_MAX_ROWS; ++i) {
    const uint8_t want = i < FD_ROW_BYTES * rows ? file[2 + i] : 0;
    fuzz_check(ds_rd8(static_cast<uint16_t>(LM_FD_ROWS + i)) == want, "the rows are the file's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xC000) return 0;
  fzv_enter();
  FuzzReader in{data, size};
  switch (in.byte() % 3) {
    case 0:
      fzv_scene(in);
      break;
    case 1:
      fzv_select(in);
      break;
    default:
      fzv_deck(in);
      break;
  }
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  std::string scene;
  for (int i = 0; i < 5; ++i) {
    char rec[V3R_BYTES] = {};
    rec[0] = static_cast<char>(i);
    rec[V3R_POS] = static_cast<char>(10 * i);
    rec[V3R_POS + 8] = static_cast<char>(-7 * i);
    scene.append(rec, sizeof rec);
  }
  fuzz_write_seed(dir, "scene", std::string("\0\x05\x03\x00", 4), scene);
  std::string sel("\x01\x0A\x00\x03\x02\x00\x01", 7);
  sel += std::string(32, '\x55');
  fuzz_write_seed(dir, "select", sel, std::string(60, '\x01'));
  std::string deck("\x02\x01", 2);
  fuzz_write_seed(dir, "deck", deck, std::string("\x02\x00\x0A\x00\x14\x00\x28\x00\x1E\x00\x32\x00\x38\x00", 14));
}
