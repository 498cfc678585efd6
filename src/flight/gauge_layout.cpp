// A cockpit's gauge layout file, read whole and checked before anything is
// written, and the two load-time pictures it names: the panel tiles and
// the gauge faces.
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/file_bytes.h"
#include "dos/kv_memory.h"
#include "dos/res_bitmap.h"
#include "dos/res_name.h"
#include "dos/rtl_stdlib.h"
#include "dos/volume.h"
#include "flight/gauges.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/vga_drv.h"

namespace {

// The records are reached by offset from one far pointer.
constexpr uint32_t GAUGE_RECS_MAX_BYTES = 0xFFF0;

// Low byte first. Does no bounds check: the caller must know that at + 1 lies inside the file.
uint16_t gl_le16(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

// Needs GAUGE_NAME_BYTES bytes from at; the size checks in gauge_layout_fault come first for that
// reason.
bool gl_name_ends(const std::vector<uint8_t>& f, size_t at) {
  for (size_t i = 0; i < GAUGE_NAME_BYTES; ++i)
    if (f[at + i] == 0) return true;
  return false;
}

// A 14-byte name copied to a data-segment temporary (the caller keeps the
// stack mark).
uint16_t gl_near_name(far_ptr name) {
  const uint16_t buf = stk_alloc(GAUGE_NAME_BYTES);
  for (uint16_t i = 0; i < GAUGE_NAME_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(buf + i), far_rd8(make_far(far_seg(name), static_cast<uint16_t>(far_off(name) + i))));
  return buf;
}

// The bitmap set of the near name in the gauges' kind; a set that does
// not load stops with a report naming the file.
uint16_t gl_load_set(const char* who, uint16_t name) {
  const uint16_t path = res_name(name, KV_GAUGE_KIND);
  const uint16_t set = bmp_load(path);
  if (set == 0) host_fatal("%s: the bitmap set %s does not load", who, dos_path_copy(path).c_str());
  return set;
}

int16_t gl_frame_field(uint16_t frame, uint16_t field) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + field)));
}

}  // namespace

// Returns null for a sound file, else the text for the report. The order matters: the header size
// is checked before the count is read, and the count before the record area is measured, so no
// check reads past the end.
const char* gauge_layout_fault(const std::vector<uint8_t>& file) {
  if (file.size() < GLF_HEADER_BYTES) return "the header is short";
  // Read as signed, so a count of 8000h or more is refused as negative.
  const auto n = static_cast<int16_t>(gl_le16(file, GLF_COUNT));
  if (n < 0) return "the gauge count is negative";
  if (uint32_t{GREC_BYTES} * static_cast<uint32_t>(n) > GAUGE_RECS_MAX_BYTES) return "the gauge count is too large";
  if (file.size() < GLF_HEADER_BYTES + size_t{GLF_REC_BYTES} * static_cast<size_t>(n)) return "the gauge records are short";
  if (!gl_name_ends(file, GLF_TILE_NAME)) return "the panel tile name has no end";
  if (!gl_name_ends(file, GLF_SET_NAME)) return "the gauge sprite set name has no end";
  // The 2 steps over the id in front of the name.
  for (int16_t i = 0; i < n; ++i)
    if (!gl_name_ends(file, GLF_HEADER_BYTES + size_t{GLF_REC_BYTES} * static_cast<size_t>(i) + 2))
      return "a gauge face name has no end";
  return nullptr;
}

// Expects a file that gauge_layout_fault has passed, as it indexes without checks. The allocation
// comes before the first write, so on false the old layout variables are untouched.
bool gauge_layout_take(const std::vector<uint8_t>& file) {
  const auto n = static_cast<int16_t>(gl_le16(file, GLF_COUNT));
  // No gauges means no allocation and a null pointer, which gauge_faces takes as an empty list.
  const far_ptr recs = n == 0 ? far_ptr{0} : mem_far_new(uint32_t{GREC_BYTES} * static_cast<uint32_t>(n), 0);
  if (n != 0 && recs == 0) return false;
  for (uint16_t i = 0; i < GAUGE_NAME_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_GAUGE_TILE_NAME + i), file[GLF_TILE_NAME + i]);
  ds_wr16(KV_GAUGE_TILE_ROW, gl_le16(file, GLF_TILE_ROW));
  ds_wr16(KV_GAUGE_COUNT, static_cast<uint16_t>(n));
  ds_wr32(KV_GAUGE_RECS, recs);
  // Must come before the records are read: the id set lies inside the live block, and clearing it
  // later would lose the bits set below.
  for (uint16_t i = 0; i < GV_BYTES; ++i) {
    ds_wr8(static_cast<uint16_t>(KV_GAUGE_DRAWN0 + i), 0);
    ds_wr8(static_cast<uint16_t>(KV_GAUGE_DRAWN1 + i), 0);
    ds_wr8(static_cast<uint16_t>(KV_GAUGE_LIVE + i), 0);
  }
  const uint32_t base = far_lin(recs);
  for (int16_t k = 0; k < n; ++k) {
    const size_t src = GLF_HEADER_BYTES + size_t{GLF_REC_BYTES} * static_cast<size_t>(k);
    const uint32_t dst = base + uint32_t{GREC_BYTES} * static_cast<uint32_t>(k);
    const uint16_t id = gl_le16(file, src);
    // Only ids of the twenty drawers have a bit in the 3-byte id set.
    if (id < GAUGE_IDS) {
      // Id 11 sets bit 3 of byte 1 of the set.
      const auto at = static_cast<uint16_t>(KV_GAUGE_LIVE + GV_IDS + id / 8);
      ds_wr8(at, static_cast<uint8_t>(ds_rd8(at) | (1u << (id % 8))));
    }
    // The record in memory has fields that the file does not supply, such as the page rectangles;
    // these start at zero.
    for (uint32_t i = 0; i < GREC_BYTES; ++i) lin_wr8(dst + i, 0);
    // The id and name keep their file order at the front, while the next 12 file bytes go to
    // GREC_FRAME, wherever the record places it.
    for (uint32_t i = 0; i < 2u + GAUGE_NAME_BYTES; ++i) lin_wr8(dst + i, file[src + i]);
    for (uint32_t i = 0; i < 12; ++i) lin_wr8(dst + GREC_FRAME + i, file[src + 2 + GAUGE_NAME_BYTES + i]);
  }
  return true;
}

// Reads and closes the file, checks it, stores it, and then loads the sprite set it names. The set
// stays loaded in KV_GAUGE_SET for the drawers, unlike the sets of panel_tiles and gauge_faces,
// which are freed after use.
void gauge_layout_load(uint16_t name) {
  const uint16_t path = res_name(name, KV_GAUGE_KIND);
  const std::string shown = dos_path_copy(path);
  const uint16_t h = my_fopen(path, KV_GAUGE_LAYOUT_MODE);
  if (h == 0) host_fatal("gauge layout %s: the file does not open", shown.c_str());
  // No sound layout is longer than its largest count allows.
  const std::vector<uint8_t> file = file_read_bytes(h, GLF_HEADER_BYTES + uint32_t{GLF_REC_BYTES} * 0x7FFF);
  my_fclose(h);
  if (const char* fault = gauge_layout_fault(file)) host_fatal("gauge layout %s: %s", shown.c_str(), fault);

  if (!gauge_layout_take(file)) host_fatal("gauge layout %s: no DOS memory for its gauge records", shown.c_str());
  const StackMark mark;
  // res_name takes a near offset, so the name is copied out of the file bytes into the data
  // segment.
  const uint16_t set_name = stk_alloc(GAUGE_NAME_BYTES);
  for (uint16_t i = 0; i < GAUGE_NAME_BYTES; ++i) ds_wr8(static_cast<uint16_t>(set_name + i), file[GLF_SET_NAME + i]);
  ds_wr16(KV_GAUGE_SET, gl_load_set("gauge layout", set_name));
}

// Needs the tile name and row that gauge_layout_take stores. Covers the screen from that row down
// with the set's first frame, and draws a random number from 0 to 3 per tile for the last argument
// of bmp_draw.
void panel_tiles() {
  const uint16_t set = gl_load_set("panel_tiles", KV_GAUGE_TILE_NAME);
  const uint16_t frame = ds_rd16(set);
  const int32_t th = gl_frame_field(frame, BMF_H), tw = gl_frame_field(frame, BMF_W);
  const int32_t w = drv_rdi16(DRV_SCR_W), h = drv_rdi16(DRV_SCR_H);
  // Signed, so a negative row starts the tiling above the screen.
  const int32_t y0 = static_cast<int16_t>(ds_rd16(KV_GAUGE_TILE_ROW));
  // A frame without size would never leave the screen: nothing is tiled.
  if (th > 0 && tw > 0 && y0 <= h + th)
    for (int32_t y = y0; y <= h + th; y += th)
      for (int32_t x = 0; x <= w + tw; x += tw)
        bmp_draw(frame, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(rtl_rand() & 3));
  bmp_free(set);
}

void gauge_faces() {
  const far_ptr recs = ds_rd32(KV_GAUGE_RECS);
  const int16_t n = recs == 0 ? int16_t{0} : static_cast<int16_t>(ds_rd16(KV_GAUGE_COUNT));
  for (int16_t k = 0; k < n; ++k) {
    // Steps the offset and leaves the segment alone; the size limit on the records keeps this sum
    // from running past 64 KB of records.
    const far_ptr rec = make_far(far_seg(recs), static_cast<uint16_t>(far_off(recs) + k * GREC_BYTES));
    // Inside the loop, so the name's stack space is released on each pass and does not grow with
    // the number of gauges.
    const StackMark mark;
    const uint16_t set = gl_load_set("gauge_faces", gl_near_name(make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + GREC_FACE))));
    const auto x = static_cast<int16_t>(far_rd16(make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + GREC_X))));
    const auto y = static_cast<int16_t>(far_rd16(make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + GREC_Y))));
    // The face stands at X and Y themselves; DX and DY shift the moving parts drawn over it.
    bmp_draw(ds_rd16(set), x, y, 0);
    bmp_free(set);
  }
}
