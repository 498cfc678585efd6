// The emulated EMS board: page storage in host memory, copy-mapped frame
// windows in `mem`, the LIM functions the DOS programs' EMS library calls,
// and the journal of the enhanced view's second pass.
#include "core/ems.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"

namespace {

constexpr int32_t UNMAPPED = -1;

struct phys_map {
  int32_t handle = UNMAPPED;
  int32_t page = 0;
};

// What the journal compares and restores of a handle: everything but the
// page contents. `storage` changes whenever the handle's pages are
// allocated, released or resized, so that a journal can tell that the
// storage it saw is no longer there.
struct handle_meta {
  bool used = false;
  uint16_t pages = 0;
  bool saved = false;
  phys_map saved_map[EMS_PHYS_PAGES];
  uint32_t storage = 0;
};

struct handle_rec {
  handle_meta m;
  std::vector<uint8_t> data;  // pages x 16 KiB (one page's worth after a resize to 0)
};

struct journal_page {
  int32_t handle = 0;
  int32_t page = 0;
  std::unique_ptr<uint8_t[]> copy;  // 16 KiB, kept for reuse by later journals
};

handle_rec g_rec[EMS_HANDLE_COUNT];
phys_map g_phys[EMS_PHYS_PAGES];
uint16_t g_pages_used = 0;
uint32_t g_storage_serial = 0;

bool j_on = false;
handle_meta j_handles[EMS_HANDLE_COUNT];
phys_map j_phys[EMS_PHYS_PAGES];
uint16_t j_used = 0;
std::vector<journal_page> j_pages;  // j_pages.size() is the capacity (8 at first, doubling)
size_t j_n = 0;
// Which (handle, page) pairs have a journal entry: handle x 256 + page.
std::bitset<EMS_HANDLE_COUNT * EMS_TOTAL_PAGES> j_seen;

int g_fail_after = -1;

// Runs an allocation of host memory; exhaustion stops the game with msg.
template <class F>
void host_alloc(const char* msg, F&& f) {
  try {
    if (g_fail_after == 0) throw std::bad_alloc();
    f();
    if (g_fail_after > 0) --g_fail_after;
  } catch (const std::bad_alloc&) {
    host_fatal("%s", msg);
  }
}

uint8_t* window(int p) { return mem_range(EMS_FRAME_LIN + static_cast<uint32_t>(p) * EMS_PAGE_BYTES, EMS_PAGE_BYTES); }

// Mappings always name a used handle and one of its pages (every change of
// a handle's pages unmaps what it removes).
uint8_t* page_data(int32_t handle, int32_t page) {
  return g_rec[handle].data.data() + static_cast<size_t>(page) * EMS_PAGE_BYTES;
}

bool handle_ok(uint16_t h) { return h < EMS_HANDLE_COUNT && g_rec[h].m.used; }

void journal_keep(int32_t handle, int32_t page) {
  const size_t key = static_cast<size_t>(handle) * EMS_TOTAL_PAGES + static_cast<size_t>(page);
  if (j_seen.test(key)) return;
  if (j_n == j_pages.size())
    host_alloc(EMS_MSG_JOURNAL_OUT_OF_MEMORY, [] { j_pages.resize(j_pages.empty() ? 8 : j_pages.size() * 2); });
  journal_page& e = j_pages[j_n];
  if (!e.copy) host_alloc(EMS_MSG_JOURNAL_OUT_OF_MEMORY, [&e] { e.copy.reset(new uint8_t[EMS_PAGE_BYTES]); });
  e.handle = handle;
  e.page = page;
  std::memcpy(e.copy.get(), page_data(handle, page), EMS_PAGE_BYTES);
  j_seen.set(key);
  ++j_n;
}

// Copies every mapped window back into its page (keeping the page's first
// previous contents while a journal runs).
void write_back() {
  for (int p = 0; p < EMS_PHYS_PAGES; ++p) {
    const phys_map m = g_phys[p];
    if (m.handle == UNMAPPED) continue;
    if (j_on) journal_keep(m.handle, m.page);
    std::memcpy(page_data(m.handle, m.page), window(p), EMS_PAGE_BYTES);
  }
}

// Copies every mapped page into its window.
void refresh() {
  for (int p = 0; p < EMS_PHYS_PAGES; ++p) {
    const phys_map m = g_phys[p];
    if (m.handle != UNMAPPED) std::memcpy(window(p), page_data(m.handle, m.page), EMS_PAGE_BYTES);
  }
}

void unmap_handle(uint16_t h, uint16_t from_page) {
  for (phys_map& m : g_phys)
    if (m.handle == h && m.page >= from_page) m = phys_map{};
}

}  // namespace

void ems_init() {
  for (handle_rec& r : g_rec) r = handle_rec{};
  g_rec[0].m.used = true;
  for (phys_map& m : g_phys) m = phys_map{};
  g_pages_used = 0;
  j_on = false;
  j_n = 0;
  // The journal's page copies go too: a fresh board holds no host memory.
  j_pages.clear();
  j_pages.shrink_to_fit();

  lin_wr8(EMS_DRIVER_LIN, EMS_IRET);
  std::memcpy(mem_range(EMS_DRIVER_LIN + EMS_DEVICE_NAME_OFF, 8), EMS_DEVICE_NAME, 8);
  lin_wr16(uint32_t{EMS_INT} * 4, 0x0000);
  lin_wr16(uint32_t{EMS_INT} * 4 + 2, EMS_DRIVER_SEG);
}

int ems_status() { return EMS_OK; }

int ems_get_frame(uint16_t* segment) {
  *segment = EMS_FRAME_SEG;
  return EMS_OK;
}

int ems_get_page_counts(uint16_t* free_pages, uint16_t* total_pages) {
  if (free_pages) *free_pages = static_cast<uint16_t>(EMS_TOTAL_PAGES - g_pages_used);
  if (total_pages) *total_pages = EMS_TOTAL_PAGES;
  return EMS_OK;
}

int ems_alloc(uint16_t n, uint16_t* handle) {
  if (n > EMS_TOTAL_PAGES) return EMS_ERR_TOO_MANY;
  if (n > EMS_TOTAL_PAGES - g_pages_used) return EMS_ERR_NOT_FREE;
  if (n == 0) return EMS_ERR_ZERO_PAGES;
  uint16_t h = 1;
  while (h < EMS_HANDLE_COUNT && g_rec[h].m.used) ++h;
  if (h == EMS_HANDLE_COUNT) return EMS_ERR_NO_HANDLE;

  handle_rec& r = g_rec[h];
  host_alloc(EMS_MSG_OUT_OF_MEMORY, [&r, n] { r.data.assign(size_t{n} * EMS_PAGE_BYTES, 0); });
  r.m = handle_meta{};
  r.m.used = true;
  r.m.pages = n;
  r.m.storage = ++g_storage_serial;
  g_pages_used = static_cast<uint16_t>(g_pages_used + n);
  *handle = h;
  return EMS_OK;
}

int ems_map(uint16_t physical, uint16_t logical, uint16_t handle) {
  if (!handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  if (physical >= EMS_PHYS_PAGES) return EMS_ERR_PHYSICAL;
  if (logical == EMS_LOGICAL_UNMAP) {
    write_back();
    g_phys[physical] = phys_map{};
    return EMS_OK;
  }
  if (logical >= g_rec[handle].m.pages) return EMS_ERR_LOGICAL;
  write_back();
  g_phys[physical] = phys_map{handle, logical};
  refresh();
  return EMS_OK;
}

int ems_dealloc(uint16_t handle) {
  if (handle == 0 || !handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  handle_rec& r = g_rec[handle];
  if (r.m.saved) return EMS_ERR_MAP_SAVED;
  write_back();
  unmap_handle(handle, 0);
  g_pages_used = static_cast<uint16_t>(g_pages_used - r.m.pages);
  r = handle_rec{};
  r.m.storage = ++g_storage_serial;
  return EMS_OK;
}

int ems_version(uint8_t* version) {
  *version = EMS_VERSION;
  return EMS_OK;
}

int ems_save_map(uint16_t handle) {
  if (!handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  handle_meta& m = g_rec[handle].m;
  if (m.saved) return EMS_ERR_ALREADY_SAVED;
  std::copy(g_phys, g_phys + EMS_PHYS_PAGES, m.saved_map);
  m.saved = true;
  return EMS_OK;
}

int ems_restore_map(uint16_t handle) {
  if (!handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  handle_meta& m = g_rec[handle].m;
  if (!m.saved) return EMS_ERR_NOT_SAVED;
  write_back();
  for (int p = 0; p < EMS_PHYS_PAGES; ++p) {
    const phys_map s = m.saved_map[p];
    const bool valid = s.handle >= 0 && s.handle < EMS_HANDLE_COUNT && g_rec[s.handle].m.used && s.page >= 0 &&
                       s.page < g_rec[s.handle].m.pages;
    g_phys[p] = valid ? s : phys_map{};
  }
  m.saved = false;
  refresh();
  return EMS_OK;
}

int ems_handle_count(uint16_t* count) {
  uint16_t n = 0;
  for (const handle_rec& r : g_rec) n = static_cast<uint16_t>(n + (r.m.used ? 1 : 0));
  *count = n;
  return EMS_OK;
}

int ems_handle_pages(uint16_t handle, uint16_t* pages) {
  if (!handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  *pages = g_rec[handle].m.pages;
  return EMS_OK;
}

int ems_map_multiple(uint16_t handle, const ems_map_pair* pairs, int count) {
  if (!handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  if (count <= 0) {
    write_back();
    refresh();
    return EMS_OK;
  }
  const uint16_t pages = g_rec[handle].m.pages;
  for (int i = 0; i < count; ++i) {
    if (pairs[i].physical >= EMS_PHYS_PAGES) return EMS_ERR_PHYSICAL;
    if (pairs[i].logical != EMS_LOGICAL_UNMAP && pairs[i].logical >= pages) return EMS_ERR_LOGICAL;
  }
  write_back();
  for (int i = 0; i < count; ++i)
    g_phys[pairs[i].physical] =
        pairs[i].logical == EMS_LOGICAL_UNMAP ? phys_map{} : phys_map{handle, pairs[i].logical};
  refresh();
  return EMS_OK;
}

int ems_realloc(uint16_t handle, uint16_t n) {
  if (!handle_ok(handle)) return EMS_ERR_BAD_HANDLE;
  handle_rec& r = g_rec[handle];
  const uint16_t old = r.m.pages;
  if (n > old && n - old > EMS_TOTAL_PAGES - g_pages_used) return EMS_ERR_NOT_FREE;
  write_back();
  const size_t keep = size_t{std::max<uint16_t>(n, 1)} * EMS_PAGE_BYTES;
  host_alloc(EMS_MSG_OUT_OF_MEMORY, [&r, keep] { r.data.resize(keep); });
  // Storage kept from a resize to 0 pages holds stale bytes: new pages are zero.
  if (n > old)
    std::memset(r.data.data() + size_t{old} * EMS_PAGE_BYTES, 0, static_cast<size_t>(n - old) * EMS_PAGE_BYTES);
  g_pages_used = static_cast<uint16_t>(g_pages_used + n - old);
  r.m.pages = n;
  r.m.storage = ++g_storage_serial;
  unmap_handle(handle, n);
  return EMS_OK;
}

bool ems_peek(uint16_t handle, uint32_t offset, void* buffer, uint32_t length) {
  if (!handle_ok(handle)) return false;
  const uint64_t end = uint64_t{offset} + length;
  if (end > 0x10000 || end > uint64_t{g_rec[handle].m.pages} * EMS_PAGE_BYTES) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    const auto page = static_cast<int32_t>(offset / EMS_PAGE_BYTES);
    const uint32_t in_page = offset % EMS_PAGE_BYTES;
    const uint32_t n = std::min(length, EMS_PAGE_BYTES - in_page);
    const uint8_t* src = page_data(handle, page);
    for (int p = EMS_PHYS_PAGES - 1; p >= 0; --p)
      if (g_phys[p].handle == handle && g_phys[p].page == page) {
        src = window(p);
        break;
      }
    std::memcpy(out, src + in_page, n);
    out += n;
    offset += n;
    length -= n;
  }
  return true;
}

void ems_sync() { write_back(); }

uint16_t ems_journal_begin() {
  j_on = true;
  j_n = 0;
  j_seen.reset();
  for (int h = 0; h < EMS_HANDLE_COUNT; ++h) j_handles[h] = g_rec[h].m;
  std::copy(g_phys, g_phys + EMS_PHYS_PAGES, j_phys);
  j_used = g_pages_used;
  return g_pages_used;
}

bool ems_journal_end() {
  if (!j_on) return false;
  j_on = false;
  // A handle whose storage is the one the journal saw: its journaled pages
  // and its state can go back.
  bool unchanged[EMS_HANDLE_COUNT];
  bool same = g_pages_used == j_used;
  for (int h = 0; h < EMS_HANDLE_COUNT; ++h) {
    unchanged[h] = g_rec[h].m.used == j_handles[h].used && g_rec[h].m.storage == j_handles[h].storage;
    same = same && unchanged[h];
  }
  // The caller puts the frame windows back as they were, so every page
  // written meanwhile gets its old contents back and every window its old
  // page: otherwise the next write back would copy the old window bytes
  // into whatever page the run mapped last. When allocations changed, the
  // handles that changed (and the new ones) keep their new state, and a
  // window whose old page is gone is unmapped.
  for (size_t i = 0; i < j_n; ++i)
    if (unchanged[j_pages[i].handle])
      std::memcpy(page_data(j_pages[i].handle, j_pages[i].page), j_pages[i].copy.get(), EMS_PAGE_BYTES);
  j_n = 0;
  for (int h = 0; h < EMS_HANDLE_COUNT; ++h)
    if (unchanged[h]) g_rec[h].m = j_handles[h];
  for (int p = 0; p < EMS_PHYS_PAGES; ++p) {
    const phys_map m = j_phys[p];
    g_phys[p] = m.handle != UNMAPPED && unchanged[m.handle] ? m : phys_map{};
  }
  return same;
}

void ems_test_fail_host_alloc_after(int n) { g_fail_after = n; }
