// Target queries.
#include "sim/targets.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/object_rec.h"

namespace {

// +26 bits 0 (out of the fight) and 6 (down).
constexpr uint8_t OBJ26_DOWN_MASK = 0x41;

}  // namespace

int16_t plane_is_down(uint16_t plane) { return (ds_rd8(u16(plane + OBJ_FLAGS26)) & OBJ26_DOWN_MASK) != 0 ? 1 : 0; }
