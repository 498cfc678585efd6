// Hit-box capture for the wire mode 1 overlay: at the end of a captured
// flight-program scene, the boxes that the hit detection tests (aircraft,
// ships and the ground targets near the player) are stored as 8 world
// corners each in the snapshot, green for the player's side, red for the
// others. Aircraft boxes are drawn as large as the hit detection makes them
// (the realism level's enlargement and --hitbox-size). Main thread only.
//
// The world data is outside data: every pointer is followed only inside the
// emulated memory, a target whose record cannot be read is skipped.
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"

namespace {

// The flight program's world data.
constexpr uint16_t BX_OBJECT_LIST = 0x475D;  // u16: near list of objects, aircraft first
constexpr uint16_t BX_OBJECT_COUNT = 0x4778;  // i16
constexpr uint16_t BX_AIRCRAFT_COUNT = 0x4776;  // i16: the first entries of the list
constexpr uint16_t BX_PLAYER = 0x3B09;        // u16: the player's aircraft
constexpr uint16_t BX_REALISM = 0x42D2;       // i8: realism byte of the enlargement
constexpr uint16_t BX_NEAR_LIST = 0x18B0;     // u16: near block of far pointers to ground targets
constexpr uint16_t BX_NEAR_COUNT = 0x18BA;    // i16
constexpr int BX_NEAR_MAX = 200;              // the block's room
constexpr uint16_t BX_SHAPE_DIR = 0x2294;     // far: one far pointer per type
constexpr uint16_t BX_SHAPE_SLOT_OF = 0x2298; // far: one pool (slot) byte per type
constexpr uint16_t BX_SLOTS = 0x647C;         // u16: near array of 12-byte slot records
constexpr uint16_t BX_TYPE_COUNT = 0x647E;    // i16

// World object fields.
constexpr uint16_t OB_CLASS = 0, OB_POS = 4, OB_HEADING = 20, OB_KIND = 24, OB_FLAGS25 = 25, OB_FLAGS26 = 26,
                   OB_FLAGS27 = 27, OB_ORIENT = 32, OB_HITBOX = 36, OB_SIDE = 38;
constexpr uint8_t KIND_AIRCRAFT = 0, KIND_SHIP = 1;
// Orientation block: matrix at +0 (valid byte +18), flags +38, angles +40.
constexpr uint16_t OR_FLAGS = 38, OR_ANGLES = 40, OR_MAT_VALID = 18;
constexpr uint8_t OR_MAT_VALID_BIT = 0x01;
constexpr uint32_t MAT_BYTES = 19;
// Hit-box record: i8 count, i8 scale exponent, u16 near pointer at +6 to
// 12-byte boxes (min x, y, z, max x, y, z as i16).
constexpr uint16_t HB_COUNT = 0, HB_SHIFT = 1, HB_BOXES = 6, HB_BOX_BYTES = 12;
// Ground targets: +0 class word, +2 type word (low 13 bits; bit 15 the
// class comes from the object named at +22), +4 position, +20 heading.
constexpr uint16_t GT_TYPE = 2, GT_OWNER = 22;
constexpr uint16_t GT_TYPE_MASK = 0x1FFF, GT_CLASS_FROM_OWNER = 0x8000, GT_CLASS_MASK = 0x1F;
constexpr uint16_t GT_CLASS_SIDE0 = 2, GT_CLASS_SIDE1 = 16;
constexpr uint32_t GT_BYTES = 26;
// Slot record: +0 handle (pool entry when +2 is 0), +2 segment (0: in EMS).
constexpr uint16_t SLOT_BYTES = 12, SLOT_SEG = 2;
// Shape record of a target type: byte 0 flags (20h: a cube of the radius),
// byte 3 scale exponent, +12 radius, +14 minimum, +20 maximum.
constexpr uint32_t SH_BYTES = 26;
constexpr uint8_t SH_CUBE = 0x20;
constexpr uint16_t SH_SHIFT = 3, SH_RADIUS = 12, SH_MIN = 14, SH_MAX = 20;
constexpr int CUBE_NUM = 148, CUBE_SHIFT = 8;

constexpr int BX_EXP_LIMIT = 60;
constexpr double BX_FIX_2_14 = 16384.0;

double bx_pow2(int e) { return std::ldexp(1.0, e > BX_EXP_LIMIT ? BX_EXP_LIMIT : e < -BX_EXP_LIMIT ? -BX_EXP_LIMIT : e); }
int16_t ds_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int32_t ds_i32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
uint16_t at(uint16_t base, uint32_t n) { return static_cast<uint16_t>(base + n); }

bool far_ok(far_ptr p, uint32_t n) { return enh_far_readable(far_seg(p), far_off(p), n); }

// The aircraft enlargement of the hit detection for an enemy: by the level
// 2 minus the realism byte.
double enemy_factor() {
  switch (2 - static_cast<int8_t>(ds_rd8(BX_REALISM))) {
    case 1: return 1.5;
    case 2: return 2.0;
    case 3: return 4.0;
    default: return 1.0;
  }
}

// The object's orientation: its matrix when valid, else one made from its
// angles in a scratch of the data-segment stack.
void object_matrix(uint16_t orient, double m[9]) {
  uint16_t mat = orient;
  const uint16_t sp = dg_sp;
  if ((ds_rd8(at(orient, OR_FLAGS)) & OR_MAT_VALID_BIT) == 0) {
    mat = stk_alloc(MAT_BYTES);
    enh_links.mat_from_angles(seg_lin(cur_dgroup, ds_rd16(at(orient, OR_ANGLES))), seg_lin(cur_dgroup, mat));
  }
  if (static_cast<int8_t>(ds_rd8(at(mat, OR_MAT_VALID))) <= 0) {
    for (int i = 0; i < 9; ++i) m[i] = i % 4 == 0 ? 1 : 0;
  } else {
    for (int i = 0; i < 9; ++i) m[i] = ds_i16(at(mat, 2u * i)) / BX_FIX_2_14;
  }
  dg_sp = sp;
  enh_orthonormalize(m);
}

int16_t record_of(const enh_snapshot& s, uint32_t key) {
  for (uint32_t i = 0; i < s.objects.count && i < 0x8000; ++i)
    if (s.objects.data[i].key == key) return static_cast<int16_t>(i);
  return -1;
}

void aircraft_and_ships(uint8_t player_side) {
  const enh_snapshot& s = *enh_snap_cur;
  const uint16_t list = ds_rd16(BX_OBJECT_LIST);
  const int count = ds_i16(BX_OBJECT_COUNT);
  const int aircraft = ds_i16(BX_AIRCRAFT_COUNT);
  const uint16_t player = ds_rd16(BX_PLAYER);
  for (int i = 0; i < count; ++i) {
    const uint16_t o = ds_rd16(at(list, 2u * static_cast<uint32_t>(i)));
    const uint16_t hb = ds_rd16(at(o, OB_HITBOX));
    if (hb == 0) continue;
    const uint8_t kind = ds_rd8(at(o, OB_KIND));
    if (kind == KIND_SHIP) {
      if (ds_rd8(at(o, OB_FLAGS25)) == 0) continue;
    } else if (kind == KIND_AIRCRAFT) {
      if ((ds_rd8(at(o, OB_FLAGS26)) | ds_rd8(at(o, OB_FLAGS27))) & 1) continue;
    } else {
      continue;
    }
    const int16_t rec = record_of(s, seg_lin(cur_dgroup, o));
    if (o == player && rec < 0) continue;  // the cockpit view
    const bool friendly = ds_rd8(at(o, OB_SIDE)) == player_side;
    double scale = bx_pow2(static_cast<int8_t>(ds_rd8(at(hb, HB_SHIFT))));
    if (i < aircraft) scale *= (friendly ? 4.0 : enemy_factor()) * enh_hitbox_size / 100.0;
    double m[9];
    object_matrix(ds_rd16(at(o, OB_ORIENT)), m);
    const double pos[3] = {static_cast<double>(ds_i32(at(o, OB_POS))), static_cast<double>(ds_i32(at(o, OB_POS + 4))),
                           static_cast<double>(ds_i32(at(o, OB_POS + 8)))};
    const int n = static_cast<int8_t>(ds_rd8(at(hb, HB_COUNT)));
    const uint16_t boxes = ds_rd16(at(hb, HB_BOXES));
    for (int b = 0; b < n; ++b) {
      const uint16_t box = at(boxes, static_cast<uint32_t>(HB_BOX_BYTES * b));
      double lo[3], hi[3];
      for (int k = 0; k < 3; ++k) {
        lo[k] = ds_i16(at(box, 2u * k)) * scale;
        hi[k] = ds_i16(at(box, 6u + 2u * k)) * scale;
      }
      box_add(rec, friendly ? 1 : 0, lo, hi, m, pos);
    }
  }
}

// The 26-byte record of a target type, read directly or from its pool in
// EMS; false when it cannot be read.
bool type_record(uint16_t type, uint8_t out[SH_BYTES]) {
  const far_ptr dir = ds_rd32(BX_SHAPE_DIR);
  const far_ptr slot_of = ds_rd32(BX_SHAPE_SLOT_OF);
  const far_ptr dir_entry = far_add(dir, 4u * type);
  const far_ptr slot_entry = far_add(slot_of, type);
  if (!far_ok(dir_entry, 4) || !far_ok(slot_entry, 1)) return false;
  const far_ptr rec = far_rd32(dir_entry);
  const uint16_t slot = at(ds_rd16(BX_SLOTS), uint32_t{SLOT_BYTES} * far_rd8(slot_entry));
  if (!far_ok(rec, SH_BYTES)) return false;
  if (ds_rd16(at(slot, SLOT_SEG)) == 0)
    return enh_links.pool_peek(ds_rd16(slot), rec, out, SH_BYTES) != 0;
  for (uint32_t i = 0; i < SH_BYTES; ++i) out[i] = far_rd8(far_add(rec, i));
  return true;
}

int16_t rec_i16(const uint8_t* r, int off) { return static_cast<int16_t>(r[off] | r[off + 1] << 8); }

void ground_targets(uint8_t player_side) {
  const uint16_t list = ds_rd16(BX_NEAR_LIST);
  int n = ds_i16(BX_NEAR_COUNT);
  if (n > BX_NEAR_MAX) n = BX_NEAR_MAX;
  const int types = ds_i16(BX_TYPE_COUNT);
  for (int i = 0; i < n; ++i) {
    const far_ptr t = ds_rd32(at(list, 4u * static_cast<uint32_t>(i)));
    if (!far_ok(t, GT_BYTES)) continue;
    const uint16_t type_word = far_rd16(far_add(t, GT_TYPE));
    const uint16_t type = type_word & GT_TYPE_MASK;
    if (type >= types) continue;
    uint8_t r[SH_BYTES];
    if (!type_record(type, r)) continue;
    double lo[3], hi[3];
    if (r[0] & SH_CUBE) {
      const int32_t h = (int32_t{rec_i16(r, SH_RADIUS)} * CUBE_NUM) >> CUBE_SHIFT;
      for (int k = 0; k < 3; ++k) {
        lo[k] = -h;
        hi[k] = h;
      }
    } else {
      for (int k = 0; k < 3; ++k) {
        lo[k] = rec_i16(r, SH_MIN + 2 * k);
        hi[k] = rec_i16(r, SH_MAX + 2 * k);
      }
    }
    const double s = bx_pow2(r[SH_SHIFT]);
    for (int k = 0; k < 3; ++k) {
      lo[k] *= s;
      hi[k] *= s;
    }
    // Turned by the heading: x' = x cos + y sin, y' = y cos - x sin; the
    // box record applies the matrix transposed.
    const uint16_t heading = far_rd16(far_add(t, OB_HEADING));
    const double c = enh_links.cos(heading) / BX_FIX_2_14;
    const double sn = enh_links.cos(static_cast<uint16_t>(heading - 0x4000)) / BX_FIX_2_14;
    const double m[9] = {c, -sn, 0, sn, c, 0, 0, 0, 1};
    double pos[3];
    for (int k = 0; k < 3; ++k)
      pos[k] = static_cast<int32_t>(far_rd32(far_add(t, OB_POS + 4u * k))) * s;
    uint16_t cls = far_rd16(far_add(t, OB_CLASS));
    if (type_word & GT_CLASS_FROM_OWNER) {
      const far_ptr owner = far_rd32(far_add(t, GT_OWNER));
      cls = far_ok(owner, 2) ? far_rd16(owner) : 0;
    }
    cls &= GT_CLASS_MASK;
    const bool friendly = (cls == GT_CLASS_SIDE0 && player_side == 0) || (cls == GT_CLASS_SIDE1 && player_side == 1);
    box_add(-1, friendly ? 1 : 0, lo, hi, m, pos);
  }
}

}  // namespace

void box_add(int16_t object, uint8_t friendly, const double min[3], const double max[3], const double matrix[9],
             const double position[3]) {
  enh_snapshot& s = *enh_snap_cur;
  enh_array_reserve(s.boxes, 1);
  enh_box_rec& b = s.boxes.data[s.boxes.count++];
  for (int i = 0; i < 8; ++i) {
    const double c[3] = {(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1], (i & 4) ? max[2] : min[2]};
    for (int r = 0; r < 3; ++r) {
      const double w = matrix[r] * c[0] + matrix[3 + r] * c[1] + matrix[6 + r] * c[2];
      b.corner[i][r] = static_cast<float>(position[r] - s.eye[r] + w);
    }
  }
  b.object = object;
  b.friendly = friendly;
}

void capture_boxes() {
  if (!enh_snap_cur || prog_current_id() != PROG_KV) return;
  const uint16_t player = ds_rd16(BX_PLAYER);
  const uint8_t side = ds_rd8(at(player, OB_SIDE));
  aircraft_and_ships(side);
  ground_targets(side);
}
