// Helpers shared by the scene's files (scene, sort_tree, draw_object) only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "core/wrap.h"

namespace scene_detail {

// The shared helpers, the same for the files that take this namespace in.
using ::u16;
using ::s32;
inline far_ptr ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
// The data-segment offset of a far pointer into the data segment.
inline uint16_t near_of(far_ptr p) { return u16(far_lin(p) - seg_lin(cur_dgroup, 0)); }
inline uint16_t shape_of(far_ptr obj) { return far_rd16(far_add(obj, 2)) & 0x1FFF; }
inline uint16_t class_word(far_ptr obj) { return far_rd16(obj); }
// The eye instance of the view (near) and its position.
inline uint16_t view_eye(uint16_t view) { return ds_rd16(u16(view + 2)); }

}  // namespace scene_detail
