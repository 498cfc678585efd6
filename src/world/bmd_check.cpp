// bmd_data_ok: the shape data D of a BMD file checked whole.
#include <vector>

#include "world/bm_shape.h"
#include "world/bmd_file.h"

namespace {

uint16_t bc_rd16(const uint8_t* d, uint32_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }

// The D checker: each list once (lists may be shared), every count and
// offset inside the n bytes.
struct data_check {
  const uint8_t* d;
  uint32_t n;
  uint16_t pivots;
  std::vector<uint8_t> seen;  // per offset: 1 azimuth list checked, 2 variant list checked

  bool list(uint32_t at, uint8_t kind) {
    if (at + 2 > n) return false;
    if (seen[at] & kind) return true;
    seen[at] |= kind;
    const uint32_t count = bc_rd16(d, at);
    if (at + 2 + count * BML_ENTRY > n) return false;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t next = bc_rd16(d, at + 2 + k * BML_ENTRY + 2);
      if (kind == 1 ? !variants(next) : !list(next, 1)) return false;
    }
    return true;
  }

  bool variants(uint32_t at) {
    if (at + 2 > n) return false;
    if (seen[at] & 2) return true;
    seen[at] |= 2;
    const uint32_t g = bc_rd16(d, at);
    uint32_t pos = at + 2;
    for (uint32_t v = 0; v < g; ++v) {
      if (pos + 2 > n) return false;
      const uint32_t items = bc_rd16(d, pos);
      pos += 2;
      if (pos + items * BMI_SIZE > n) return false;
      for (uint32_t i = 0; i < items; ++i) {
        const auto frame = static_cast<int8_t>(d[pos + i * BMI_SIZE + BMI_FRAME]);
        if (frame < 0 || frame >= pivots) return false;
      }
      pos += items * BMI_SIZE;
    }
    return true;
  }
};


}  // namespace

bool bmd_data_ok(const uint8_t* d, uint32_t n) {
  if (n < BMD_PIVOTS) return false;
  const uint16_t c = bc_rd16(d, BMD_NPIVOTS);
  const uint32_t elev = BMD_PIVOTS + 2u * c;
  data_check k{d, n, c, std::vector<uint8_t>(n, 0)};
  // The elevation list's entries lead to azimuth lists (kind 1 marks those).
  if (elev + 2 > n) return false;
  const uint32_t count = bc_rd16(d, elev);
  if (elev + 2 + count * BML_ENTRY > n) return false;
  for (uint32_t e = 0; e < count; ++e)
    if (!k.list(bc_rd16(d, elev + 2 + e * BML_ENTRY + 2), 1)) return false;
  return true;
}

