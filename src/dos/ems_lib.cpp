// The DOS programs' EMS library over the emulated EMS board.
#include "dos/ems_lib.h"

#include <algorithm>

#include "core/ems.h"
#include "core/layout.h"
#include "core/prog.h"

namespace {

constexpr uint32_t PAGE_ROUND = EMS_PAGE_BYTES - 1;
constexpr int ALLOC_ENTRIES = EMS_LIB_HANDLE_ENTRIES - 1;  // entries 0-30; 31 is never handed out
constexpr int LAST_ENTRY = EMS_LIB_HANDLE_ENTRIES - 1;
constexpr int FRAME_WINDOWS = EMS_PHYS_PAGES;

bool is_kv() { return prog_current_id() == PROG_KV; }

uint16_t entry_off(int i) { return static_cast<uint16_t>(layout_var(G_ems_handles) + 2 * i); }
uint16_t entry_get(int i) { return ds_rd16(entry_off(i)); }
void entry_set(int i, uint16_t handle) { ds_wr16(entry_off(i), handle); }

uint16_t kv_count_off(int i) { return static_cast<uint16_t>(KV_EMS_PAGE_COUNTS + 2 * i); }

// Pages for a byte count. A count so large that it does not fit the page
// argument asks for FFFFh pages, which the board refuses as more than it
// has, instead of wrapping to a small request.
uint16_t pages_for(uint32_t bytes) {
  const uint64_t pages = (uint64_t{bytes} + PAGE_ROUND) / EMS_PAGE_BYTES;
  return static_cast<uint16_t>(std::min<uint64_t>(pages, 0xFFFF));
}

// The last EMS status byte (the low byte of the negative result).
void set_error(int result) { ds_wr8(layout_var(G_ems_error), static_cast<uint8_t>(result)); }

// The flight program's entry for a handle: the first of entries 0-30 that
// holds it, else entry 31.
int kv_entry_of(uint16_t handle) {
  for (int i = 0; i < ALLOC_ENTRIES; ++i)
    if (entry_get(i) == handle) return i;
  return LAST_ENTRY;
}

// Maps up to four pages of the handle, first_page on, into windows 0-3;
// the frame as segment:0000, or 0 after an error.
far_ptr map_first_pages(uint16_t handle, uint16_t first_page) {
  if (is_kv()) {
    // The flight program maps by its own page count, all pairs at once,
    // and keeps the pairs.
    const int count = std::min<int>(ds_rd16(kv_count_off(kv_entry_of(handle))), FRAME_WINDOWS);
    ems_map_pair pairs[FRAME_WINDOWS];
    for (int i = 0; i < count; ++i) {
      pairs[i] = {static_cast<uint16_t>(first_page + i), static_cast<uint16_t>(i)};
      ds_wr16(static_cast<uint16_t>(KV_EMS_LAST_MAP + KV_EMS_LAST_MAP_PAIR * i), pairs[i].logical);
      ds_wr16(static_cast<uint16_t>(KV_EMS_LAST_MAP + KV_EMS_LAST_MAP_PAIR * i + 2), pairs[i].physical);
    }
    if (int r = ems_map_multiple(handle, pairs, count); r != EMS_OK) {
      set_error(r);
      return 0;
    }
    return make_far(ds_rd16(KV_EMS_FRAME_SEG), 0);
  }
  // The intro asks the board for the page count and maps window by window,
  // the highest first.
  uint16_t pages = 0;
  if (int r = ems_handle_pages(handle, &pages); r != EMS_OK) {
    set_error(r);
    return 0;
  }
  for (int n = std::min<int>(pages - 1, FRAME_WINDOWS - 1); n >= 0; --n) {
    if (int r = ems_map(static_cast<uint16_t>(n), static_cast<uint16_t>(first_page + n), handle); r != EMS_OK) {
      set_error(r);
      return 0;
    }
  }
  uint16_t seg = 0;
  ems_get_frame(&seg);
  return make_far(seg, 0);
}

}  // namespace

int lib_ems_detect() {
  const uint16_t present = layout_var(G_ems_present);
  ds_wr8(present, 0);
  const uint16_t driver_seg = lin_rd16(uint32_t{EMS_INT} * 4 + 2);
  const uint16_t sig = layout_var(G_ems_signature);
  bool equal = true;
  for (uint16_t i = 0; i < 8 && equal; ++i)
    equal = fp_rd8(driver_seg, static_cast<uint16_t>(EMS_DEVICE_NAME_OFF + i)) == ds_rd8(static_cast<uint16_t>(sig + i));
  if (equal) {
    ds_wr8(present, 1);
    if (is_kv()) {
      uint16_t seg = 0;
      ems_get_frame(&seg);
      ds_wr16(KV_EMS_FRAME_SEG, seg);
    }
  }
  return ds_rd8(present);
}

uint16_t lib_ems_free_pages() {
  uint16_t free_pages = 0;
  ems_get_page_counts(&free_pages, nullptr);
  return free_pages;
}

uint16_t lib_ems_alloc(uint32_t bytes) {
  const uint16_t pages = pages_for(bytes);
  int entry = -1;
  for (int i = 0; i < ALLOC_ENTRIES && entry < 0; ++i)
    if (entry_get(i) == 0) entry = i;
  if (entry < 0) return 0;
  uint16_t handle = 0;
  if (int r = ems_alloc(pages, &handle); r != EMS_OK) {
    set_error(r);
    return 0;
  }
  entry_set(entry, handle);
  if (is_kv()) ds_wr16(kv_count_off(entry), pages);
  return handle;
}

uint16_t lib_ems_realloc(uint16_t handle, uint32_t bytes) {
  const uint16_t pages = pages_for(bytes);
  if (int r = ems_realloc(handle, pages); r != EMS_OK) {
    set_error(r);
    return 0;
  }
  // The page count follows the board only when the resize happened: a
  // count raised by a refused resize would make the next mapping of the
  // handle fail and leave another handle's pages in the frame.
  if (is_kv()) ds_wr16(kv_count_off(kv_entry_of(handle)), pages);
  return handle;
}

void lib_ems_free(uint16_t handle) {
  if (handle == 0) return;
  int entry = LAST_ENTRY;
  for (int i = 0; i < EMS_LIB_HANDLE_ENTRIES; ++i)
    if (entry_get(i) == handle) {
      entry = i;
      break;
    }
  entry_set(entry, 0);
  if (int r = ems_dealloc(handle); r != EMS_OK) set_error(r);
}

void lib_ems_free_all() {
  for (int i = 0; i < EMS_LIB_HANDLE_ENTRIES; ++i) {
    const uint16_t handle = entry_get(i);
    if (handle == 0) continue;
    if (int r = ems_dealloc(handle); r != EMS_OK) set_error(r);
    entry_set(i, 0);
  }
}

far_ptr lib_ems_map(uint16_t handle, uint16_t first_page) {
  if (int r = ems_save_map(handle); r != EMS_OK) {
    set_error(r);
    return 0;
  }
  return map_first_pages(handle, first_page);
}

void lib_ems_restore_map(uint16_t handle) {
  if (int r = ems_restore_map(handle); r != EMS_OK) set_error(r);
}

far_ptr lib_ems_map_nosave(uint16_t handle) { return map_first_pages(handle, 0); }
