// The kit's BMD helpers that work on the running program: the tags, an
// installed record, sprite slots and frames.
#include <stdexcept>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_bmd.h"
#include "world/shape_access.h"

namespace kit {

namespace {

// The terminating zero is written too.
void put_str(uint16_t off, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

}  // namespace

void plant_bmd_tags() {
  // Each tag takes 5 bytes with its zero, which is just the distance between these offsets.
  put_str(0x1D64, BMD_TAG_VERSION);
  put_str(0x1D69, BMD_TAG_TILT);
  put_str(0x1D6E, BMD_TAG_DATA);
}

uint32_t install_bmd_record(int16_t id, const Bytes& record) {
  const far_ptr p = dos_alloc(static_cast<uint32_t>(record.size()), 0, 0);
  if (p == 0) throw std::runtime_error("install_bmd_record: no DOS memory");
  // The block stays allocated after the return, since the shape pointer refers to it.
  for (size_t k = 0; k < record.size(); ++k) lin_wr8(far_lin(p) + static_cast<uint32_t>(k), record[k]);
  shape_set_ptr(id, p);
  return p;
}

void set_sprite_slot(int i, uint16_t set, int16_t frames) {
  // The slot table is reached through a pointer word whose place depends on the current program,
  // so that program must be running and the pointer set.
  const uint16_t slots = ds_rd16(prog_current_id() == PROG_LM ? 0x76CE : 0x6498);
  ds_wr16(static_cast<uint16_t>(slots + 4 * i), set);
  ds_wr16(static_cast<uint16_t>(slots + 4 * i + 2), static_cast<uint16_t>(frames));
}

uint16_t plant_frames(const std::vector<std::array<int, 2>>& sizes, uint8_t colour) {
  std::vector<Picture> pics;
  // picture() keeps the low byte: colour 250 at x + y = 6 becomes 0, which expect_sprite treats as
  // transparent.
  for (const auto& s : sizes) pics.push_back(picture(s[0], s[1], [&](int x, int y) { return colour + x + y; }));
  return plant_raw_set(pics);
}

}  // namespace kit
