// The cockpit's life with a mission: loading (panel script, window-mask
// arena, gauge layout, the panel picture on the spare page and the
// pictures of views 1-3 in EMS or in the view cache file), the two frame
// routines around the 3D scene (the background rebuild on a view change
// and the window copy before it; the moving parts, the overlays and the
// gauges after it), the exhaust puffs, leaving and unloading.
#include <cctype>
#include <string>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/ems_lib.h"
#include "dos/lib_calls.h"
#include "dos/res_font.h"
#include "dos/res_name.h"
#include "dos/rtl_file.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_stdlib.h"
#include "flight/cockpit.h"
#include "flight/data_files.h"
#include "flight/gauges.h"
#include "flight/kv_seam.h"
#include "flight/window_mask.h"
#include "gfx/bmp_ems.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/pal.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"

namespace {

// State is kept in fixed words of the emulated data segment, so the routines pass results through
// memory rather than arguments. cockpit_load sets the cockpit name, the extra-variant byte and the
// picture cache. From these cockpit_frame_bg builds a view on the background page and records its
// number in KV_CP_BUILT_VIEW, which the foreground, puff and leaving code switch on, so the
// background step has to come first. Most drawing is a numbered scene run through ttm_run after
// the page and clip have been set. cockpit_unload clears the name, and an empty name means that
// nothing is loaded.
int16_t cpf_rdi(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void cpf_wr(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t cpf_at(uint16_t base, int delta) { return static_cast<uint16_t>(base + delta); }

// Reading stops at max bytes, so a fixed field filled to its end without a terminator is still
// read correctly.
std::string cpf_near_str(uint16_t s, size_t max) {
  std::string out;
  for (size_t i = 0; i < max; ++i) {
    const uint8_t c = ds_rd8(cpf_at(s, static_cast<int>(i)));
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

bool cpf_ieq(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

uint16_t cpf_stack_str(const std::string& text) {
  const uint16_t p = stk_alloc(static_cast<uint32_t>(text.size() + 1));
  for (size_t i = 0; i < text.size(); ++i) ds_wr8(cpf_at(p, static_cast<int>(i)), static_cast<uint8_t>(text[i]));
  ds_wr8(cpf_at(p, static_cast<int>(text.size())), 0);
  return p;
}

uint16_t cpf_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t cpf_aircraft() { return plane_aircraft_rec(cpf_player()); }

// A scene that builds a picture runs in the panel script's resource folder.
void cpf_build(int16_t scene) {
  res_chdir(KV_PANEL_KIND);
  ttm_run(scene);
  res_chdir_up();
}

// Only the sign counts, not the size: with scenes 87, 86, 85 a value of -5 runs 87, 0 runs 86 and
// 5 runs 85.
void cpf_by_sign(int16_t value, int16_t neg, int16_t zero, int16_t pos) {
  ttm_run(value < 0 ? neg : value == 0 ? zero : pos);
}

// The name pattern formatted with the cockpit's name in dst (size bytes).
void cpf_format(uint16_t dst, uint16_t size, uint16_t pattern) {
  rtl_sprintf_bounded(dst, size, pattern, {KV_CP_NAME});
}

uint16_t cpf_spare_page() { return static_cast<uint16_t>(drv_rd16(DRV_PAGE_BG) + 0x400); }

// Reading and writing are set to the same page because a view's scene draws there and gfx_get_rect
// then takes the finished picture from it.
void cpf_pages_bg() {
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BG));
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BG));
}

// Scenes 10, 45 and 33 draw views 1, 2 and 3 on the background page.
constexpr int16_t CPF_VIEW_SCENES[3] = {10, 45, 33};

// The cache is all or nothing. If the third allocation returns 0, the flag is cleared and the
// first two handles are freed; the handle words keep old values, so they may be used only while
// the flag is set.
void cpf_ems_cache() {
  ds_wr8(KV_CP_EMS_CACHED, 1);
  for (int k = 0; k < 3; ++k) {
    const uint16_t h = lib_ems_alloc(VIEW_PICTURE_BYTES);
    cpf_wr(cpf_at(KV_CP_EMS_HANDLES, 2 * k), h);
    if (h != 0) continue;
    ds_wr8(KV_CP_EMS_CACHED, 0);
    for (int j = 0; j < k; ++j) lib_ems_free(ds_rd16(cpf_at(KV_CP_EMS_HANDLES, 2 * j)));
    return;
  }
}

}  // namespace

// The file is accepted only if its leading name matches this cockpit and its length is exact, so a
// cache of another aircraft or a truncated one is written anew.
bool view_cache_valid() {
  const std::string name = cpf_near_str(KV_CP_NAME, KV_CP_NAME_BYTES);
  const StackMark mark;
  const uint16_t fp = rtl_fopen(KV_VIEW_CACHE_NAME, KV_VIEW_CACHE_READ);
  if (fp == 0) return false;
  const uint16_t buf = stk_alloc(VIEW_CACHE_NAME_BYTES + 1);
  const bool got = rtl_fread(buf, 1, VIEW_CACHE_NAME_BYTES, fp) == VIEW_CACHE_NAME_BYTES;
  ds_wr8(cpf_at(buf, VIEW_CACHE_NAME_BYTES), 0);
  const bool whole = rtl_fseek(fp, 0, 2) == 0 && rtl_ftell(fp) == static_cast<int32_t>(VIEW_CACHE_BYTES);
  rtl_fclose(fp);
  // The file holds only VIEW_CACHE_NAME_BYTES of the name, so the current name is cut to the same
  // length before the comparison.
  return got && whole && cpf_ieq(cpf_near_str(buf, VIEW_CACHE_NAME_BYTES), name.substr(0, VIEW_CACHE_NAME_BYTES));
}

namespace {

// The temporary the cache is written to before it takes the cache's place.
std::string cpf_cache_temp() {
  std::string n = cpf_near_str(KV_VIEW_CACHE_NAME, 64);
  // Only the part after the last dot is replaced, so A.DAT becomes A.$$$; a name without a dot
  // just gets the extension added.
  const size_t dot = n.rfind('.');
  if (dot != std::string::npos) n.resize(dot);
  return n + ".$$$";
}

}  // namespace

// Everything goes to the temporary first, so a failed write leaves the previous cache file
// untouched.
void view_cache_write() {
  const std::string name = cpf_near_str(KV_CP_NAME, KV_CP_NAME_BYTES);
  const StackMark mark;
  const uint16_t temp = cpf_stack_str(cpf_cache_temp());
  const uint16_t fp = rtl_fopen(temp, KV_VIEW_CACHE_WRITE);
  const uint16_t row = stk_alloc(PAGE_W);
  bool ok = fp != 0;
  if (ok) {
    for (uint16_t i = 0; i < VIEW_CACHE_NAME_BYTES; ++i)
      ds_wr8(cpf_at(row, i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    ok = rtl_fwrite(row, 1, VIEW_CACHE_NAME_BYTES, fp) == VIEW_CACHE_NAME_BYTES;
  }
  // The three scenes run even when the file has failed; only the row copying depends on ok. One
  // row buffer serves the name and then each picture row.
  for (int k = 0; k < 3; ++k) {
    cpf_pages_bg();
    kv_clip_full();
    cpf_build(CPF_VIEW_SCENES[k]);
    for (int16_t y = 0; ok && y < PAGE_H; ++y) {
      gfx_get_rect(make_far(cur_dgroup, row), 0, y, PAGE_W, 1);
      ok = rtl_fwrite(row, 1, PAGE_W, fp) == PAGE_W;
    }
  }
  // Closing flushes the last buffered bytes, so a failed close counts as a failed write and must
  // be known before the replacement.
  if (fp != 0 && rtl_fclose(fp) != 0) ok = false;
  uint16_t result = 0;
  if (ok && dos_replace(temp, KV_VIEW_CACHE_NAME, &result)) return;
  host_tracef("cockpit: the view cache file %s could not be written", cpf_near_str(KV_VIEW_CACHE_NAME, 64).c_str());
  if (fp != 0) rtl_unlink(temp);
}

namespace {

// Leaves the built view: its mask and its leaving scene.
void cpf_leave_view(bool rebuild, bool forced) {
  // The switch uses the view built last, so this must run before KV_CP_BUILT_VIEW takes the new
  // number. Outside views loaded no mask and need nothing undone.
  switch (cpf_rdi(KV_CP_BUILT_VIEW)) {
    case 0: edge_unload(), ttm_run(7); break;
    case 1:
      edge_unload();
      ttm_run(21);
      if (ds_rd8(KV_CP_EXTRA_VARIANT) == 0) break;
      if (rebuild) {
        // A forced rebuild skips this palette change, and cpf_build_view skips its
        // cockpit_pal_copy under the same flag, so the two must stay paired.
        if (!forced) cockpit_pal_korv();
      } else if (const far_ptr pal = pal_load(KV_PAL_LEAVE)) {
        // Leaving without a rebuild overwrites the base palette in place; if the palette does not
        // load, the base stays as it was.
        const far_ptr base = ds_rd32(KV_BASE_PAL);
        for (uint16_t i = 0; i < PAL_BYTES; ++i) far_wr8(base + i, far_rd8(pal + i));
        pal_free(pal);
      }
      break;
    case 2: edge_unload(), ttm_run(54); break;
    case 3: edge_unload(), ttm_run(42); break;
    default: break;
  }
}

// Builds view v on the background page; false for outside views.
bool cpf_build_view(int16_t v, bool forced) {
  uint16_t pattern = 0;
  const bool drop = cpf_rdi(KV_CP_STORE_DROP) == 1;
  switch (v) {
    case 0:
      // View 0 is not in the picture cache: it starts from the panel that cockpit_load drew on the
      // spare page, copied to the write page the caller has set.
      drv_wr16(DRV_PAGE_READ, cpf_spare_page());
      copy_screen();
      cpf_build(5);
      pattern = KV_MASK_VIEW0;
      break;
    case 1:
      if (ds_rd8(KV_CP_EXTRA_VARIANT) != 0) {
        if (!forced) cockpit_pal_copy(KV_PAL_EXTRA);
        cockpit_view_background(1);
        // The drop state matters only in the extra variant, where it selects both this scene and
        // the mask file. Scene 11 follows in either variant.
        cpf_build(drop ? 20 : 19);
        cpf_build(11);
        pattern = drop ? KV_MASK_VIEW1_DROP : KV_MASK_VIEW1_EXTRA;
      } else {
        cockpit_view_background(1);
        cpf_build(11);
        pattern = KV_MASK_VIEW1;
      }
      break;
    case 2: cockpit_view_background(2), cpf_build(46), pattern = KV_MASK_VIEW2; break;
    case 3: cockpit_view_background(3), cpf_build(34), pattern = KV_MASK_VIEW3; break;
    // Returning before edge_load leaves no mask behind, which matches the empty default case of
    // cpf_leave_view.
    default: return false;
  }
  const StackMark mark;
  const uint16_t buf = stk_alloc(COCKPIT_PATTERN_BYTES);
  cpf_format(buf, COCKPIT_PATTERN_BYTES, pattern);
  edge_load(buf);
  return true;
}

void cpf_window_copy() {
  const int16_t v = cpf_rdi(KV_CP_BUILT_VIEW);
  if (v < 0 || v > 3) return;
  pages_bg_to_back();
  kv_clip_full();
  clip_to_view();
  const int16_t x1 = drv_rdi16(DRV_CLIP_X1), y1 = drv_rdi16(DRV_CLIP_Y1);
  // The clip bounds are inclusive, hence the + 1: x from 0 to 319 is a width of 320.
  gfx_copy_rect(x1, y1, static_cast<int16_t>(drv_rdi16(DRV_CLIP_X2) - x1 + 1),
                static_cast<int16_t>(drv_rdi16(DRV_CLIP_Y2) - y1 + 1));
}

void cpf_smoke(const int16_t (&scenes)[3]) {
  const int16_t level = cpf_rdi(KV_CP_SMOKE);
  // Scenes run from the highest down to the first: level 2 with {24, 25, 26} runs 25, then 24.
  // Level 0 and levels above 3 draw nothing.
  for (int i = level - 1; i >= 0 && level <= 3; --i) ttm_run(scenes[i]);
}

// Repeats for phase 0 or 2 drawn with the run-time library's generator.
void cpf_exhaust_restart() {
  const int16_t state = cpf_rdi(KV_CP_EXHAUST_STATE);
  // The state is recorded before the switch, so an unknown state is not retried on each frame and
  // keeps the old counts.
  cpf_wr(KV_CP_EXHAUST_SEEN_STATE, state);
  ds_wr8(KV_CP_EXHAUST_RESTART, 0);
  int r0 = 0, r2 = 0;
  switch (state) {
    // A count of -1 repeats without end, so state 0 stays in phase 0 and state 3 stays in phase 2.
    // State 1 draws 1 to 16 repeats for phase 0 and 1 to 4 for phase 2; state 2 swaps the ranges.
    // The phase itself is not reset, so a new state takes effect as the running sequence moves on.
    case 0: r0 = -1, r2 = 0; break;
    case 1: r0 = (rtl_rand() & 15) + 1, r2 = (rtl_rand() & 3) + 1; break;
    case 2: r0 = (rtl_rand() & 3) + 1, r2 = (rtl_rand() & 15) + 1; break;
    case 3: r0 = 0, r2 = -1; break;
    default: return;
  }
  cpf_wr(KV_CP_PHASE0_REPEATS, r0);
  cpf_wr(KV_CP_PHASE2_REPEATS, r2);
}

// The frame list of the current exhaust entry; the phase moves on when the
// entry's frames are used up.
uint16_t cpf_exhaust_list(uint16_t table) {
  int16_t phase = cpf_rdi(KV_CP_PHASE);
  const int16_t f = cpf_rdi(KV_CP_FRAME);
  // A table has four 4-byte entries, each a frame count followed by the near offset of its frame
  // list; the & 3 keeps the index inside it.
  uint16_t entry = cpf_at(table, 4 * (phase & 3));
  if (f < cpf_rdi(entry)) return ds_rd16(cpf_at(entry, 2));
  cpf_wr(KV_CP_FRAME, 0);
  // A positive count replays the entry and drops by one, and 0 moves on. A count of 2 therefore
  // plays the entry three times in all.
  const auto repeat_or_next = [&](uint16_t repeats_at) {
    const int16_t r = cpf_rdi(repeats_at);
    if (r == -1) return;
    if (r > 0) {
      cpf_wr(repeats_at, r - 1);
      return;
    }
    phase = static_cast<int16_t>(phase + 1);
    entry = cpf_at(entry, 4);
  };
  switch (phase) {
    case 0: repeat_or_next(KV_CP_PHASE0_REPEATS); break;
    case 1: phase = 2, entry = cpf_at(entry, 4); break;
    case 2: repeat_or_next(KV_CP_PHASE2_REPEATS); break;
    default:
      phase = 0;
      // After the last phase the flag makes the next engine_puffs call draw new repeat counts,
      // since the old ones have been counted down to 0.
      ds_wr8(KV_CP_EXHAUST_RESTART, 1);
      entry = KV_EXHAUST_VIEW0;
      break;
  }
  cpf_wr(KV_CP_PHASE, phase);
  return ds_rd16(cpf_at(entry, 2));
}

}  // namespace

void cockpit_load(far_ptr name) {
  if (name == 0) return;  // no player aircraft, no cockpit
  const StackMark mark;
  stk_alloc(32);
  // The name is kept within its field, before cockpit_state.
  std::string n;
  // The bound leaves the last byte of the field for the terminator, so a longer name is cut.
  for (uint16_t i = 0; i + 1 < KV_CP_NAME_BYTES; ++i) {
    const uint8_t c = far_rd8(name + i);
    if (c == 0) break;
    n.push_back(static_cast<char>(c));
  }
  for (uint16_t i = 0; i < KV_CP_NAME_BYTES; ++i)
    ds_wr8(cpf_at(KV_CP_NAME, i), i < n.size() ? static_cast<uint8_t>(n[i]) : 0);
  // The three comparisons give flags used later: the first turns the exhaust puffs off, the second
  // adds the pitch scenes in view 0, and the third makes the side scene depend on a plane flag.
  const uint16_t names[3] = {KV_CP_NAME_A, KV_CP_NAME_B, KV_CP_NAME_C};
  for (int i = 0; i < 3; ++i)
    ds_wr8(cpf_at(KV_CP_NAME_FLAGS, i), cpf_ieq(n, cpf_near_str(names[i], 16)) ? 1 : 0);
  ds_wr8(KV_CP_EXTRA_VARIANT, 0);

  ttm_init();
  if (ttm_load(res_name(KV_CP_NAME, KV_PANEL_KIND)) == -1)
    host_fatal("cockpit: assertion at line %u, %s (the module name is not ported)", COCKPIT_ASSERT_LINE, n.c_str());
  ttm_index(0);
  cpf_build(1);

  // One mask is loaded at a time, so the arena needs room only for the largest file plus the
  // slack.
  uint32_t largest = 0;
  const uint16_t buf = stk_alloc(COCKPIT_PATTERN_BYTES);
  for (int i = 0; i < 4; ++i) {
    cpf_format(buf, COCKPIT_PATTERN_BYTES, cpf_at(KV_MASK_SIZE_PATTERNS, 4 * i));
    largest = std::max(largest, file_size(buf));
  }
  cpf_format(buf, COCKPIT_PATTERN_BYTES, KV_MASK_EXTRA_PATTERN);
  // A non-zero length of this mask file is also the test for the extra variant, which changes how
  // view 1 is built and left.
  if (const uint32_t extra = file_size(buf); extra != 0) {
    ds_wr8(KV_CP_EXTRA_VARIANT, 1);
    largest = std::max(largest, extra);
  }
  edge_arena_init(largest + COCKPIT_MASK_SLACK);

  gauge_layout_load(KV_CP_NAME);

  if (ds_rd8(KV_EMS_LEVEL) > EMS_LEVEL_VIEW_CACHE)
    cpf_ems_cache();
  else
    ds_wr8(KV_CP_EMS_CACHED, 0);

  kv_clip_full();
  drv_wr16(DRV_PAGE_WRITE, cpf_spare_page());
  kv_clip_full();
  // The order is back to front on the spare page: tiles, then scene 4, then the gauge faces. Every
  // later build of view 0 starts from this result.
  panel_tiles();
  cpf_build(4);
  gauge_faces();

  if (ds_rd8(KV_CP_EMS_CACHED) != 0) {
    cpf_pages_bg();
    kv_clip_full();
    for (int k = 0; k < 3; ++k) {
      if (k > 0) kv_clip_full();
      cpf_build(CPF_VIEW_SCENES[k]);
      const uint16_t h = ds_rd16(cpf_at(KV_CP_EMS_HANDLES, 2 * k));
      gfx_get_rect(lib_ems_map(h, 0), 0, 0, drv_rdi16(DRV_SCR_W), drv_rdi16(DRV_SCR_H));
      // The mapping is put back before the next scene is built, so the picture's pages stay mapped
      // only for the copy.
      lib_ems_restore_map(h);
    }
  } else if (!view_cache_valid()) {
    view_cache_write();
  }
}

void cockpit_unload() {
  if (ds_rd8(KV_CP_EMS_CACHED) != 0) {
    // The flag is cleared before the handles are freed, so a second call cannot free them again.
    // This part precedes the name check and does not depend on it.
    ds_wr8(KV_CP_EMS_CACHED, 0);
    for (int k = 0; k < 3; ++k) lib_ems_free(ds_rd16(cpf_at(KV_CP_EMS_HANDLES, 2 * k)));
  }
  if (ds_rd8(KV_CP_NAME) == 0) return;  // nothing was loaded
  gauges_free();
  edge_arena_free();
  // Scene 84 belongs to the loaded script, so it has to run before ttm_shutdown.
  ttm_run(84);
  ttm_shutdown();
  ds_wr8(KV_CP_NAME, 0);
}

void cockpit_leave() { cpf_leave_view(false, false); }

void cockpit_view_background(int16_t view) {
  if (view < 1 || view > 3) return;
  if (ds_rd8(KV_CP_EMS_CACHED) != 0) {
    const uint16_t h = ds_rd16(cpf_at(KV_CP_EMS_HANDLES, 2 * (view - 1)));
    gfx_put_rect(lib_ems_map(h, 0), 0, 0, drv_rdi16(DRV_SCR_W), drv_rdi16(DRV_SCR_H));
    lib_ems_restore_map(h);
    return;
  }
  const StackMark mark;
  const uint16_t fp = rtl_fopen(KV_VIEW_CACHE_NAME, KV_VIEW_CACHE_READ2);
  // With no file the page keeps its contents, and the view's scenes are still drawn over it by the
  // caller.
  if (fp == 0) return;
  const uint16_t row = stk_alloc(PAGE_W);
  // The pictures follow the name in view order, so view 3 skips the name and two whole pictures. A
  // short read ends the loop, and the rows already put stay on the page.
  if (rtl_fseek(fp, static_cast<int32_t>(VIEW_CACHE_NAME_BYTES + VIEW_PICTURE_BYTES * static_cast<uint32_t>(view - 1)),
                0) == 0) {
    for (int16_t y = 0; y < PAGE_H; ++y) {
      if (rtl_fread(row, 1, PAGE_W, fp) != PAGE_W) break;
      gfx_put_rect(make_far(cur_dgroup, row), 0, y, PAGE_W, 1);
    }
  }
  rtl_fclose(fp);
}

void cockpit_frame_bg(int16_t mode) {
  // Only view 1 has pictures that depend on the drop state, so a change seen in another view is
  // left pending until view 1 is the built one.
  if (cpf_rdi(KV_CP_BUILT_VIEW) == 1 && cpf_rdi(KV_CP_STORE_DROP) != cpf_rdi(KV_CP_LAST_DROP)) {
    cpf_wr(KV_CP_LAST_DROP, cpf_rdi(KV_CP_STORE_DROP));
    cockpit_force_rebuild();
  }
  const int16_t c = cpf_rdi(KV_CP_REBUILD_COUNT);
  bool check = false;
  if (c != 0) {
    cpf_wr(KV_CP_REBUILD_COUNT, c - 1);
    // The check falls on the frame that reads 2. From a count of 3, the frames read 3 (copy only),
    // 2 (rebuild) and 1 (copy only); the next reads 0 and clears the forced flag, which must last
    // until the check.
    check = c == 2;
  } else {
    ds_wr8(KV_CP_FORCED_REBUILD, 0);
    if (mode == 0) return;
    check = mode == 2;
  }
  if (check) {
    const int16_t v = kv_seam().view_get();
    const bool forced = ds_rd8(KV_CP_FORCED_REBUILD) != 0;
    if (v != cpf_rdi(KV_CP_BUILT_VIEW) || forced) {
      cpf_leave_view(true, forced);
      cpf_wr(KV_CP_BUILT_VIEW, v);
      drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BG));
      kv_clip_full();
      // An outside view has no cockpit window, so the copy below is skipped.
      if (!cpf_build_view(v, forced)) return;
    }
  }
  cpf_window_copy();
}

void cockpit_frame_fg(int16_t mode) {
  pages_bg_to_back();
  kv_clip_full();
  clip_to_view();
  const uint16_t p = cpf_player();
  const auto roll = cpf_rdi(cpf_at(p, PL_ROLL_IN)), pitch = cpf_rdi(cpf_at(p, PL_PITCH_IN)),
             yaw = cpf_rdi(cpf_at(p, PL_YAW_IN));
  const bool stores = (ds_rd8(cpf_at(p, PL_STORES186)) & 3) != 0;
  const bool side_scene = ds_rd8(cpf_at(KV_CP_NAME_FLAGS, 2)) == 0 || (ds_rd8(cpf_at(p, PL_FLAGS26)) & 4) != 0;
  const bool engine = ds_rd8(KV_CP_ENGINE_DAMAGE) != 0;
  const int16_t v = cpf_rdi(KV_CP_BUILT_VIEW);
  if (v >= 0 && v <= 3) {
    // The moving parts are drawn between mask_on and mask_off, while the glass overlay and the
    // smoke come afterwards, without the mask.
    mask_on();
    switch (v) {
      case 0:
        engine_puffs();
        if (ds_rd8(cpf_at(KV_CP_NAME_FLAGS, 1)) != 0) cpf_by_sign(pitch, 87, 86, 85);
        break;
      case 1: cpf_by_sign(yaw, 15, 14, 13), cpf_by_sign(pitch, 18, 17, 16), ttm_run(12); break;
      case 2:
        engine_puffs();
        cpf_by_sign(roll, 48, 49, 50);
        ttm_run(stores ? 52 : 51);
        if (side_scene) ttm_run(47);
        break;
      default:
        engine_puffs();
        cpf_by_sign(roll, 38, 37, 36);
        ttm_run(stores ? 40 : 39);
        if (side_scene) ttm_run(35);
        break;
    }
    mask_off();
    glass_overlay();
    switch (v) {
      case 0: cpf_smoke({24, 25, 26}), ttm_run(6); break;
      case 1: cpf_smoke({27, 28, 29}); break;
      case 2:
        if (engine) ttm_run(66);
        cpf_smoke({60, 61, 62});
        break;
      default:
        if (engine) ttm_run(65);
        cpf_smoke({57, 58, 59});
        break;
    }
  }
  gauges_draw(mode);
  if (ds_rd8(KV_CP_COCKPIT_DAMAGE) != 0) {
    gauges_freeze();
    const int16_t s = cpf_rdi(KV_CP_OVERLAY_STEP);
    if (v == 0)
      for (int16_t i = 0; i < s; ++i) ttm_run(static_cast<int16_t>(77 + i));
    // The step grows in all views but is drawn only in view 0, so the damage seen on return has
    // moved on. It stops at 7, which runs scenes 77 to 83.
    if (s <= 6) cpf_wr(KV_CP_OVERLAY_STEP, s + 1);
  }
}

void engine_puffs() {
  const int16_t v = cpf_rdi(KV_CP_BUILT_VIEW);
  const uint16_t p = cpf_player();
  const uint8_t flags = ds_rd8(cpf_at(cpf_aircraft(), AC_EXHAUST));
  // Each view has its own conditions: bit 0 of the aircraft's flags or an engine word above 1
  // stops view 0, and bit 1 stops views 2 and 3. A return here also leaves the animation counters
  // unchanged.
  if (v == 0 && (cpf_rdi(cpf_at(ds_rd16(cpf_at(p, PL_FM)), FMD_ENGINE_144)) > 1 || (flags & 1))) return;
  if ((v == 2 || v == 3) && (flags & 2)) return;
  if ((v == 0 || v == 2 || v == 3) && ds_rd8(KV_CP_NAME_FLAGS) != 0) return;
  if (v != 0 && v != 2 && v != 3) return;
  if (cpf_rdi(KV_CP_EXHAUST_STATE) != cpf_rdi(KV_CP_EXHAUST_SEEN_STATE) || ds_rd8(KV_CP_EXHAUST_RESTART) != 0)
    cpf_exhaust_restart();
  const uint16_t list = cpf_exhaust_list(v == 0 ? KV_EXHAUST_VIEW0 : KV_EXHAUST_SIDE);
  if (list == 0) return;
  // The frame number is read only now because cpf_exhaust_list may just have reset it to 0.
  const int16_t f = cpf_rdi(KV_CP_FRAME);
  const uint16_t entry = cpf_at(list, 4 * f);
  const int16_t count = cpf_rdi(entry);
  const uint16_t recs = ds_rd16(cpf_at(entry, 2));
  const uint16_t source = ds_rd16(KV_EXHAUST_SOURCE);
  // Without a source picture nothing is drawn, but the frame counter below still advances, so the
  // animation keeps its pace.
  const uint16_t frame = source ? ds_rd16(cpf_at(source, EXHAUST_FRAME_PTR)) : 0;
  for (int16_t i = 0; frame != 0 && i < count; ++i) {
    const uint16_t r = cpf_at(recs, 6 * i);
    const int16_t x = cpf_rdi(r), y = cpf_rdi(cpf_at(r, 2));
    const uint16_t fl = ds_rd16(cpf_at(r, 4));
    const int16_t w = cpf_rdi(cpf_at(frame, FRAME_W));
    if (v == 2) {
      bmp_draw_ems_flip(frame, x, y, fl);
    } else if (v == 3) {
      // View 3 uses the records of view 2 mirrored across the screen: x 100 with width 20 gives
      // 199. The exclusive or toggles the flip bit, so a picture already flipped turns back.
      bmp_draw_ems_flip(frame, static_cast<int16_t>(319 - x - w), y, static_cast<uint16_t>(fl ^ 2));
    } else {
      // View 0 shows each puff twice, once as recorded and once mirrored, both 7 rows lower than
      // the record says.
      bmp_draw_ems_flip(frame, x, static_cast<int16_t>(y + 7), fl);
      bmp_draw_ems_flip(frame, static_cast<int16_t>(319 - w - x), static_cast<int16_t>(y + 7),
                        static_cast<uint16_t>(fl ^ 2));
    }
  }
  cpf_wr(KV_CP_FRAME, f + 1);
}
