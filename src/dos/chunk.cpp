// Tagged chunk files: four slots in the running program's data segment and
// the depth-first walk that finds a chunk by tag path and occurrence.
#include "dos/chunk.h"

#include <cstring>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/volume.h"

namespace {

uint16_t slot_at(int i) { return static_cast<uint16_t>(layout_var(G_chunk_slots) + i * CHUNK_SLOT_BYTES); }
uint16_t field(uint16_t slot, uint16_t off) { return static_cast<uint16_t>(slot + off); }
uint16_t end_at(uint16_t slot, int level) { return field(slot, static_cast<uint16_t>(CHUNK_OFF_ENDS + 4 * level)); }

// The slot whose handle is h, searched from slot 3 down; 0 when none (or h
// is 0: free slots hold handle 0).
uint16_t slot_of(uint16_t h) {
  if (h == 0) return 0;
  for (int i = CHUNK_SLOTS - 1; i >= 0; --i)
    if (ds_rd16(field(slot_at(i), CHUNK_OFF_HANDLE)) == h) return slot_at(i);
  return 0;
}

void copy_ds(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(dst + i), ds_rd8(static_cast<uint16_t>(src + i)));
}

// Clears a slot as a fresh open leaves it; the handle and level 0's end
// stay.
void slot_reset(uint16_t slot) {
  ds_wr16(field(slot, CHUNK_OFF_DEPTH), 0);
  ds_wr16(field(slot, CHUNK_OFF_OCCURRENCE), 0);
  ds_wr32(field(slot, CHUNK_OFF_DATA), 0);
  ds_wr32(field(slot, CHUNK_OFF_SIZE), 0);
  ds_wr8(field(slot, CHUNK_OFF_PATH), 0);
  ds_wr8(field(slot, offsetof(chunk_slot, end_mark)), 0);
}

// A DOS mode string on the data-segment stack for the duration of one call.
struct DsText {
  uint16_t saved = dg_sp;
  uint16_t off;
  explicit DsText(const char* s) {
    const auto n = static_cast<uint16_t>(std::strlen(s) + 1);
    off = stk_alloc(n);
    for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  }
  ~DsText() { dg_sp = saved; }
  DsText(const DsText&) = delete;
  DsText& operator=(const DsText&) = delete;
};

// The length of the data-segment string at s, stopping at `limit`.
uint16_t ds_strlen(uint16_t s, uint16_t limit) {
  uint16_t n = 0;
  while (n < limit && ds_rd8(static_cast<uint16_t>(s + n)) != 0) ++n;
  return n;
}

// Whether the slot's path is the requested path (depth bytes, terminated).
bool path_is(uint16_t slot, uint16_t path, uint16_t len) {
  for (uint16_t i = 0; i < len; ++i)
    if (ds_rd8(field(slot, static_cast<uint16_t>(CHUNK_OFF_PATH + i))) != ds_rd8(static_cast<uint16_t>(path + i)))
      return false;
  return ds_rd8(field(slot, static_cast<uint16_t>(CHUNK_OFF_PATH + len))) == 0;
}

// The slot's current path compared with the requested one as strings. The
// slot's path ends at its terminator, at the latest at the end mark.
bool same_path(uint16_t slot, uint16_t path) {
  constexpr uint16_t room = sizeof(chunk_slot::path) + 1;
  const uint16_t n = ds_strlen(field(slot, CHUNK_OFF_PATH), room);
  return path_is(slot, path, n) && ds_rd8(static_cast<uint16_t>(path + n)) == 0;
}

// A depth that a walk can have left: a multiple of 4 up to five tags deep.
// Anything else (a slot put back from a damaged copy) is never walked from.
bool depth_ok(int16_t depth) { return depth >= 0 && depth <= CHUNK_MAX_DEPTH - 3 && depth % 4 == 0; }

// Restores the slot from the backup and puts the file back at its data.
int32_t walk_fail(uint16_t slot) {
  copy_ds(slot, layout_var(G_chunk_backup), CHUNK_SLOT_BYTES);
  const auto h = ds_rd16(field(slot, CHUNK_OFF_HANDLE));
  my_fseek(h, static_cast<int32_t>(ds_rd32(field(slot, CHUNK_OFF_DATA))), 0);
  return -1;
}

// The walk from the slot's current chunk for `matches` matches of path
// (len bytes); the last match's body offset with the file there, or -1
// with the slot and the file as they were. On success the occurrence
// becomes `occurrence`.
int32_t walk(uint16_t slot, uint16_t path, uint16_t len, int matches, int16_t occurrence) {
  const uint16_t h = ds_rd16(field(slot, CHUNK_OFF_HANDLE));
  int16_t depth = static_cast<int16_t>(ds_rd16(field(slot, CHUNK_OFF_DEPTH)));
  if (!depth_ok(depth)) return walk_fail(slot);
  const uint32_t file_size = ds_rd32(end_at(slot, 0)) & CHUNK_SIZE_MASK;
  uint32_t pos = ds_rd32(field(slot, CHUNK_OFF_DATA));
  // A leaf's body is skipped, a container's children are visited.
  if (!(ds_rd32(end_at(slot, depth / 4)) & CHUNK_CONTAINER)) pos += ds_rd32(field(slot, CHUNK_OFF_SIZE));
  my_fseek(h, static_cast<int32_t>(pos), 0);
  for (;;) {
    const uint32_t end = ds_rd32(end_at(slot, depth / 4));
    if (pos == (end & CHUNK_SIZE_MASK)) {
      if (depth == 0) return walk_fail(slot);  // the file is exhausted
      depth = static_cast<int16_t>(depth - 4);
      ds_wr16(field(slot, CHUNK_OFF_DEPTH), static_cast<uint16_t>(depth));
      continue;
    }
    if (!(end & CHUNK_CONTAINER)) {  // a leaf whose body was not skipped yet
      pos += ds_rd32(field(slot, CHUNK_OFF_SIZE));
      my_fseek(h, static_cast<int32_t>(pos), 0);
      continue;
    }
    // A header: its tag goes into the path at the current depth.
    if (my_fread(field(slot, static_cast<uint16_t>(CHUNK_OFF_PATH + depth)), 1, 4, h) != 4)
      return walk_fail(slot);
    depth = static_cast<int16_t>(depth + 4);
    if (depth > CHUNK_MAX_DEPTH) return walk_fail(slot);  // a sixth nesting level
    ds_wr16(field(slot, CHUNK_OFF_DEPTH), static_cast<uint16_t>(depth));
    ds_wr8(field(slot, static_cast<uint16_t>(CHUNK_OFF_PATH + depth)), 0);
    pos += CHUNK_HDR_BYTES;
    if (my_fread(field(slot, CHUNK_OFF_SIZE), 4, 1, h) != 1) return walk_fail(slot);
    const uint32_t raw = ds_rd32(field(slot, CHUNK_OFF_SIZE));
    const uint32_t size = raw & CHUNK_SIZE_MASK;
    ds_wr32(end_at(slot, depth / 4), pos + raw);
    ds_wr32(field(slot, CHUNK_OFF_SIZE), size);
    ds_wr32(field(slot, CHUNK_OFF_DATA), pos);
    if (size >= file_size) return walk_fail(slot);  // a damaged file
    if (depth == static_cast<int16_t>(len) && path_is(slot, path, len) && --matches == 0) {
      ds_wr16(field(slot, CHUNK_OFF_OCCURRENCE), static_cast<uint16_t>(occurrence));
      return static_cast<int32_t>(pos);
    }
  }
}

}  // namespace

uint16_t chunk_open(uint16_t name) {
  uint16_t slot = 0;
  for (int i = CHUNK_SLOTS - 1; i >= 0 && !slot; --i)
    if (ds_rd16(field(slot_at(i), CHUNK_OFF_HANDLE)) == 0) slot = slot_at(i);
  if (!slot) return 0;
  uint16_t h;
  {
    const DsText rb("rb");
    h = my_fopen(name, rb.off);
  }
  if (!h) return 0;
  my_fseek(h, 0, 2);
  const auto size = static_cast<uint32_t>(my_ftell(h));
  ds_wr16(field(slot, CHUNK_OFF_HANDLE), h);
  slot_reset(slot);
  ds_wr32(end_at(slot, 0), size | CHUNK_CONTAINER);
  my_rewind(h);
  return h;
}

int32_t chunk_find(uint16_t h, uint16_t path, int16_t n) {
  const uint16_t slot = slot_of(h);
  if (!slot) return -1;
  const uint16_t len = ds_strlen(path, 0xFFFF);
  if (len == 0 || len % 4 != 0) return -1;
  copy_ds(layout_var(G_chunk_backup), slot, CHUNK_SLOT_BYTES);
  const auto occurrence = static_cast<int16_t>(ds_rd16(field(slot, CHUNK_OFF_OCCURRENCE)));
  const auto data = static_cast<int32_t>(ds_rd32(field(slot, CHUNK_OFF_DATA)));

  if (same_path(slot, path)) {
    if (n == CHUNK_AGAIN) {
      my_fseek(h, data, 0);
      return data;
    }
    if (n == CHUNK_NEXT) {
      // Nothing of the current chunk was read: it is still the next one.
      if (my_ftell(h) == data) return data;
      return walk(slot, path, len, 1, occurrence ? static_cast<int16_t>(occurrence + 1) : 0);
    }
    if (n > 0) {
      if (occurrence == n) {
        my_fseek(h, data, 0);
        return data;
      }
      if (occurrence > 0 && occurrence < n) return walk(slot, path, len, n - occurrence, n);
    }
  } else if (n <= 0) {
    return walk(slot, path, len, 1, 0);
  }
  if (n < 0) return walk(slot, path, len, 1, 0);
  // From the top of the file for n matches.
  slot_reset(slot);
  my_rewind(h);
  return walk(slot, path, len, n, n);
}

int32_t chunk_size(uint16_t h) {
  const uint16_t slot = slot_of(h);
  if (!slot) return -1;
  return static_cast<int32_t>(ds_rd32(field(slot, CHUNK_OFF_SIZE)));
}

int16_t chunk_close(uint16_t h) {
  const uint16_t slot = slot_of(h);
  if (!slot) return 0;
  ds_wr16(field(slot, CHUNK_OFF_HANDLE), 0);
  my_fclose(h);
  return 1;
}

int16_t chunk_is_open(uint16_t h) { return slot_of(h) ? 1 : 0; }

uint16_t chunk_save(uint16_t buf, uint16_t h) {
  const uint16_t slot = slot_of(h);
  if (!slot || !buf) return 0;
  copy_ds(buf, slot, CHUNK_SLOT_BYTES);
  return buf;
}

int16_t chunk_restore(uint16_t buf) {
  if (!buf) return 0;
  const uint16_t h = ds_rd16(field(buf, CHUNK_OFF_HANDLE));
  const uint16_t slot = slot_of(h);
  if (!slot) return 0;
  copy_ds(slot, buf, CHUNK_SLOT_BYTES);
  my_fseek(h, static_cast<int32_t>(ds_rd32(field(slot, CHUNK_OFF_DATA))), 0);
  return 1;
}
