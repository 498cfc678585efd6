// The cockpit window mask's arena and the loading of a view's mask file.
// The file is read whole and checked before anything is allocated, so a
// short file, a count that runs past its end, rows off the screen, a
// negative x or a mask larger than the arena's room stop the game with a
// report naming the file instead of writing through a null allocation.
#include "flight/window_mask.h"

#include <string>
#include <vector>

#include "core/host/host.h"
#include "dos/far_heap.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "sim/type_data_file.h"

namespace {

int16_t wm_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// One pass over a mask file's bytes: the arena bytes it needs (as far as
// its counts are held) and its first fault, if any.
struct wm_scan {
  uint32_t need = 0;
  const char* fault = nullptr;
};

int32_t wm_word(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(type_le16(b, at)); }

// A span-list section (windows or overlays) from `at`: the count, then the
// lists; `at` moves past it. The pointer array costs 4 per list, the bounds
// array (windows only) 4 more.
void wm_scan_lists(const std::vector<uint8_t>& b, size_t& at, bool bounds, wm_scan& s) {
  if (s.fault) return;
  if (at + 2 > b.size()) {
    s.fault = "short: no polygon count";
    return;
  }
  const int32_t n = wm_word(b, at);
  at += 2;
  if (n < 0) {
    s.fault = "negative polygon count";
    return;
  }
  s.need += static_cast<uint32_t>(n) * (bounds ? 8u : 4u);
  for (int32_t i = 0; i < n; ++i) {
    if (at + 4 > b.size()) {
      s.fault = "short: a polygon header is missing";
      return;
    }
    const int32_t first = wm_word(b, at), rows = wm_word(b, at + 2);
    if (rows < 0) {
      s.fault = "negative polygon row count";
      return;
    }
    s.need += 4 + 4 * static_cast<uint32_t>(rows);
    if (first < 0 || first > MASK_ROW_LAST || first + rows - 1 > MASK_ROW_LAST) {
      s.fault = "a polygon's rows lie outside rows 0-199";
      return;
    }
    at += 4;
    if (at + 4 * static_cast<size_t>(rows) > b.size()) {
      s.fault = "short: a polygon has fewer spans than its row count";
      return;
    }
    // The intersection compares x as unsigned and the clip hooks as signed:
    // a negative x would make the two disagree about what is inside.
    for (int32_t k = 0; k < 2 * rows; ++k)
      if (wm_word(b, at + 2 * static_cast<size_t>(k)) < 0) {
        s.fault = "a polygon's span has a negative x";
        return;
      }
    at += 4 * static_cast<size_t>(rows);
  }
}

wm_scan wm_scan_file(const std::vector<uint8_t>& b) {
  wm_scan s;
  if (b.size() < 2) {
    s.fault = "short: no band count";
    return s;
  }
  const int32_t bands = wm_word(b, 0);
  if (bands < 0) {
    s.fault = "negative band count";
    return s;
  }
  s.need += 4 * static_cast<uint32_t>(bands);
  size_t at = 2;
  if (at + 4 * static_cast<size_t>(bands) > b.size()) {
    s.fault = "short: fewer bands than its count";
    return s;
  }
  for (int32_t i = 0; i < bands; ++i, at += 4) {
    const int32_t first = wm_word(b, at), last = wm_word(b, at + 2);
    if (first < 0 || first > MASK_ROW_LAST || last < 0 || last > MASK_ROW_LAST) {
      s.fault = "a band's rows lie outside rows 0-199";
      return s;
    }
  }
  wm_scan_lists(b, at, true, s);
  wm_scan_lists(b, at, false, s);
  return s;
}

// The file's bytes; false when it does not open.
bool wm_read(uint16_t path, std::vector<uint8_t>& out) {
  const uint16_t h = my_fopen(path, KV_MASK_OPEN_MODE);
  if (h == 0) return false;
  out = type_file_bytes(h);
  my_fclose(h);
  return true;
}

far_ptr wm_alloc_checked(uint32_t n) {
  // The file was checked against the room left, so this always fits.
  const far_ptr p = edge_alloc(static_cast<uint16_t>(n));
  if (p == 0) host_fatal("edge_load: the cockpit mask arena ran out");
  return p;
}

// Section `at` of a checked file: count into count_var, the pointer array
// into ptrs_var, the bounds array (windows) into bounds_var.
void wm_load_lists(const std::vector<uint8_t>& b, size_t& at, uint16_t count_var, uint16_t ptrs_var,
                   uint16_t bounds_var) {
  const auto n = static_cast<uint16_t>(wm_word(b, at));
  at += 2;
  ds_wr16(count_var, n);
  if (n == 0) return;
  const far_ptr ptrs = wm_alloc_checked(4u * n);
  ds_wr32(ptrs_var, ptrs);
  far_ptr bounds = 0;
  if (bounds_var != 0) {
    bounds = wm_alloc_checked(4u * n);
    ds_wr32(bounds_var, bounds);
  }
  const int16_t scr_w = drv_rdi16(DRV_SCR_W);
  for (uint16_t i = 0; i < n; ++i) {
    const auto rows = static_cast<uint16_t>(wm_word(b, at + 2));
    const uint32_t bytes = 4u + 4u * rows;
    const far_ptr list = wm_alloc_checked(bytes);
    far_wr32(far_add(ptrs, 4u * i), list);
    int16_t lo = scr_w, hi = 0;
    for (uint32_t k = 0; k < bytes; k += 2) {
      const uint16_t w = type_le16(b, at + k);
      fp_wr16(far_seg(list), static_cast<uint16_t>(far_off(list) + k), w);
      if (k >= SPAN_LIST_ROWS) {
        const auto v = static_cast<int16_t>(w);
        if (k % 4 == 0 && v < lo) lo = v;
        if (k % 4 == 2 && v > hi) hi = v;
      }
    }
    if (bounds != 0) {
      far_wr16(far_add(bounds, 4u * i), static_cast<uint16_t>(lo));
      far_wr16(far_add(bounds, 4u * i + 2), static_cast<uint16_t>(hi));
    }
    at += bytes;
  }
}

}  // namespace

void edge_arena_init(uint32_t n) {
  if (n < MASK_SPAN_BUF_BYTES || n > MASK_ARENA_MAX)
    host_fatal("edge_arena_init: a cockpit mask arena of %u bytes is outside %u-%u", n, MASK_SPAN_BUF_BYTES,
               MASK_ARENA_MAX);
  const far_ptr block = dos_alloc(n, 0, 0);
  if (block == 0) host_fatal("edge_arena_init: no DOS memory for the %u-byte cockpit mask arena", n);
  ds_wr32(KV_MASK_ARENA, block);
  ds_wr16(KV_MASK_ARENA_SIZE, static_cast<uint16_t>(n));
  ds_wr32(KV_MASK_CURSOR, block);
  ds_wr16(KV_MASK_USED, 0);
  ds_wr32(KV_MASK_PRIVATE, edge_alloc(MASK_SPAN_BUF_BYTES));
  ds_wr32(KV_MASK_OUT, make_far(drv_rd16(DRV_SPAN_SEG), 0));
  edge_mark();
}

void edge_arena_free() {
  const far_ptr block = ds_rd32(KV_MASK_ARENA);
  if (block != 0) dos_free(block);
  ds_wr32(KV_MASK_ARENA, 0);
  ds_wr16(KV_MASK_ARENA_SIZE, 0);
  ds_wr32(KV_MASK_CURSOR, 0);
  ds_wr16(KV_MASK_USED, 0);
}

far_ptr edge_alloc(uint16_t n) {
  const int32_t used = wm_i16(KV_MASK_USED);
  if (used + n > wm_i16(KV_MASK_ARENA_SIZE)) return 0;
  const far_ptr at = ds_rd32(KV_MASK_CURSOR);
  ds_wr32(KV_MASK_CURSOR, make_far(far_seg(at), static_cast<uint16_t>(far_off(at) + n)));
  ds_wr16(KV_MASK_USED, static_cast<uint16_t>(used + n));
  return at;
}

void edge_mark() {
  ds_wr32(KV_MASK_MARK, ds_rd32(KV_MASK_CURSOR));
  ds_wr16(KV_MASK_MARK_USED, ds_rd16(KV_MASK_USED));
}

void edge_release() {
  ds_wr32(KV_MASK_CURSOR, ds_rd32(KV_MASK_MARK));
  ds_wr16(KV_MASK_USED, ds_rd16(KV_MASK_MARK_USED));
}

void edge_load(uint16_t name) {
  edge_mark();
  const uint16_t path = res_name(name, KV_MASK_KIND);
  const std::string shown = type_ds_text(path);
  std::vector<uint8_t> b;
  if (!wm_read(path, b)) host_fatal("edge_load: %s: the cockpit mask does not open", shown.c_str());
  const wm_scan s = wm_scan_file(b);
  if (s.fault) host_fatal("edge_load: %s: %s", shown.c_str(), s.fault);
  const int32_t room = int32_t{wm_i16(KV_MASK_ARENA_SIZE)} - wm_i16(KV_MASK_USED);
  if (ds_rd32(KV_MASK_ARENA) == 0 || static_cast<int64_t>(s.need) > room)
    host_fatal("edge_load: %s: the mask needs %u bytes, the cockpit mask arena has %d", shown.c_str(), s.need,
               room > 0 ? room : 0);
  const auto bands = static_cast<uint16_t>(wm_word(b, 0));
  ds_wr16(KV_MASK_BAND_N, bands);
  if (bands != 0) {
    const far_ptr p = wm_alloc_checked(4u * bands);
    ds_wr32(KV_MASK_BANDS, p);
    for (uint32_t k = 0; k < 4u * bands; k += 2)
      fp_wr16(far_seg(p), static_cast<uint16_t>(far_off(p) + k), type_le16(b, 2 + k));
  }
  size_t at = 2 + 4 * size_t{bands};
  wm_load_lists(b, at, KV_MASK_WINDOW_N, KV_MASK_WINDOWS, KV_MASK_BOUNDS);
  wm_load_lists(b, at, KV_MASK_OVERLAY_N, KV_MASK_OVERLAYS, 0);
}

void edge_unload() { edge_release(); }

uint32_t file_size(uint16_t name) {
  std::vector<uint8_t> b;
  if (!wm_read(res_name(name, KV_MASK_KIND), b)) return 0;
  return wm_scan_file(b).need;
}
