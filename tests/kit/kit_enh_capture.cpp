// The enhanced-capture kit.
#include "kit/kit_enh_capture.h"

#include <cstring>
#include <stdexcept>

#include "core/ems.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/ems_pool.h"
#include "dos/vga.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_maths.h"

namespace kit {

namespace {

// The state block's fields, by their distance from its start.
constexpr int KSB_MODEL_OFF = -14, KSB_MODEL_SEG = -12, KSB_EXP_A = -4, KSB_EXP_B = -2;
constexpr int KSB_EYE_MAT = 6, KSB_EYE_VALID = 24, KSB_OBJ_VIEW = 25, KSB_OBJ_VIEW_VALID = 43;
constexpr int KSB_OBJ_MAT = 44, KSB_OBJ_KIND = 62, KSB_OBJ_REL = 63, KSB_EYE = 99;
constexpr int KSB_SCALE = 151, KSB_CENTRE_X = 155, KSB_CENTRE_Y = 157, KSB_POLY_N = 159, KSB_POLY_REFS = 161;
// Each coordinate array spans 510 bytes, or 255 words. The high halves of 32-bit vertices lie in
// arrays of their own, not beside the low halves.
constexpr int KSB_VX = 871, KSB_VY = 1381, KSB_VZ = 1891, KSB_VX_HI = 3581, KSB_VY_HI = 4091, KSB_VZ_HI = 4601;

// The kit's heap stops at E000h, which leaves 1FF0h bytes below this for the stack.
constexpr uint16_t KEC_STACK_TOP = 0xFFF0;

// Where the hit-box world lives in the flight program's data.
constexpr uint16_t KHW_OBJECT_LIST = 0x475D, KHW_OBJECT_COUNT = 0x4778, KHW_AIRCRAFT = 0x4776;
constexpr uint16_t KHW_PLAYER = 0x3B09, KHW_REALISM = 0x42D2;
constexpr uint16_t KHW_NEAR_LIST = 0x18B0, KHW_NEAR_COUNT = 0x18BA;
constexpr uint16_t KHW_DIR = 0x2294, KHW_SLOT_OF = 0x2298, KHW_SLOTS = 0x647C, KHW_TYPE_COUNT = 0x647E;
constexpr uint16_t KHW_HEAP = 0x8000;  // the kit's own records from here
constexpr uint16_t KHW_OBJ_BYTES = 98, KHW_ORIENT_BYTES = 42, KHW_HITBOX_BYTES = 8;

// Next free offset in the data segment. Records are never freed one by one; enh_capture_machine
// moves this back to the start, so offsets from an earlier machine are stale.
uint16_t g_heap = KHW_HEAP;
// Hands out n zeroed bytes and throws rather than run into the stack area. Callers rely on the
// zeroes: a field or near pointer they do not write reads as 0. The sum is made in int, so the
// limit test cannot wrap at 16 bits.
uint16_t heap(uint16_t n) {
  const uint16_t at = g_heap;
  if (at + n > 0xE000) throw std::runtime_error("enhanced capture kit: heap full");
  g_heap = static_cast<uint16_t>(at + n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(at + i), 0);
  return at;
}

void wr_i32(uint16_t off, int32_t v) { ds_wr32(off, static_cast<uint32_t>(v)); }
void wr_i16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

}  // namespace

void enh_capture_machine(int prog, bool view_on) {
  catch_fatal_and_exit();
  mem_init_machine();
  ems_test_fail_host_alloc_after(-1);
  ems_init();
  vga_init();
  enh_start(view_on);
  // Must follow enh_start, which always makes the flight program current. The cosine table and
  // drawing variables below then land in the data of the program asked for.
  prog_test_set_current(prog);
  plant_cos_table(prog);
  dg_sp = KEC_STACK_TOP;
  g_heap = KHW_HEAP;
  enh_drawing({});
}

// Addresses come from the running program's layout, so call this again after a change of program.
// The clip array holds both x limits and then both y limits, not two corner points.
void enh_drawing(const EnhDrawing& d) {
  ds_wr16(layout_var(G_drv_page_write), d.page);
  ds_wr16(layout_var(G_drv_clip_x1), static_cast<uint16_t>(d.clip[0]));
  ds_wr16(layout_var(G_drv_clip_x2), static_cast<uint16_t>(d.clip[1]));
  ds_wr16(layout_var(G_drv_clip_y1), static_cast<uint16_t>(d.clip[2]));
  ds_wr16(layout_var(G_drv_clip_y2), static_cast<uint16_t>(d.clip[3]));
  ds_wr8(layout_var(G_drv_fill_on), d.fill_on);
  ds_wr8(layout_var(G_drv_fill_col), d.fill_col);
  ds_wr8(layout_var(G_drv_draw_col), d.line_col);
}

// The address is picked once, from the program current at construction. Build the block after
// enh_capture_machine, and build a new one if the program changes; any program but PROG_LM gets
// the flight program's address.
EnhStateBlock::EnhStateBlock() {
  if (prog_current_id() == PROG_LM) {
    seg_ = 0x3F50;
    off_ = 0x3DF6;
  } else {
    seg_ = 0x297A;
    off_ = 0x09B0;
  }
}

void EnhStateBlock::eye(int32_t x, int32_t y, int32_t z) const {
  const int32_t v[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) fp_wr32(seg_, at(KSB_EYE + 4 * i), static_cast<uint32_t>(v[i]));
}

namespace {
// Writes nine consecutive words and one separate byte. That byte is a validity mark for the eye
// and view matrices, but the kind for the object matrix.
void put_mat(uint16_t seg, uint16_t at, const Mat16& m, int8_t valid, uint16_t valid_at) {
  for (int i = 0; i < 9; ++i) fp_wr16(seg, static_cast<uint16_t>(at + 2 * i), static_cast<uint16_t>(m[i]));
  fp_wr8(seg, valid_at, static_cast<uint8_t>(valid));
}
}  // namespace

void EnhStateBlock::eye_matrix(const Mat16& m, int8_t valid) const { put_mat(seg_, at(KSB_EYE_MAT), m, valid, at(KSB_EYE_VALID)); }
void EnhStateBlock::object_view(const Mat16& m, int8_t valid) const {
  put_mat(seg_, at(KSB_OBJ_VIEW), m, valid, at(KSB_OBJ_VIEW_VALID));
}
void EnhStateBlock::object_matrix(const Mat16& m, int8_t kind) const {
  put_mat(seg_, at(KSB_OBJ_MAT), m, kind, at(KSB_OBJ_KIND));
}
void EnhStateBlock::object_rel(int32_t x, int32_t y, int32_t z) const {
  const int32_t v[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) fp_wr32(seg_, at(KSB_OBJ_REL + 4 * i), static_cast<uint32_t>(v[i]));
}
void EnhStateBlock::projection(uint16_t scale, int16_t centre_x, int16_t centre_y) const {
  fp_wr16(seg_, at(KSB_SCALE), scale);
  fp_wr16(seg_, at(KSB_CENTRE_X), static_cast<uint16_t>(centre_x));
  fp_wr16(seg_, at(KSB_CENTRE_Y), static_cast<uint16_t>(centre_y));
}
void EnhStateBlock::polygon(const std::vector<uint16_t>& refs) const {
  poly_count(static_cast<uint16_t>(refs.size()));
  for (size_t i = 0; i < refs.size(); ++i) fp_wr16(seg_, at(KSB_POLY_REFS + 2 * static_cast<int>(i)), refs[i]);
}
// Separate from polygon() so that a test can plant a count that does not match the references.
void EnhStateBlock::poly_count(uint16_t n) const { fp_wr16(seg_, at(KSB_POLY_N), n); }
// Writes the low words only. High words left by an earlier vertex32 at the same reference stay in
// place.
void EnhStateBlock::vertex16(uint16_t ref, int16_t x, int16_t y, int16_t z) const {
  const int16_t v[3] = {x, y, z};
  const int lo[3] = {KSB_VX, KSB_VY, KSB_VZ};
  for (int k = 0; k < 3; ++k) fp_wr16(seg_, static_cast<uint16_t>(at(lo[k]) + ref), static_cast<uint16_t>(v[k]));
}
// Splits each coordinate over two arrays at the same reference: 70000 (11170h) stores 1170h low
// and 1 high, and -1 stores FFFFh in both.
void EnhStateBlock::vertex32(uint16_t ref, int32_t x, int32_t y, int32_t z) const {
  const int32_t v[3] = {x, y, z};
  const int lo[3] = {KSB_VX, KSB_VY, KSB_VZ}, hi[3] = {KSB_VX_HI, KSB_VY_HI, KSB_VZ_HI};
  for (int k = 0; k < 3; ++k) {
    fp_wr16(seg_, static_cast<uint16_t>(at(lo[k]) + ref), static_cast<uint16_t>(v[k]));
    fp_wr16(seg_, static_cast<uint16_t>(at(hi[k]) + ref), static_cast<uint16_t>(static_cast<uint32_t>(v[k]) >> 16));
  }
}
void EnhStateBlock::model(uint16_t seg, uint16_t off, int16_t exp_a, int16_t exp_b) const {
  // Remembered for model_vertex, which has no address of its own, so model() must be called first.
  // The members are mutable because the writers are const.
  model_seg_ = seg;
  model_off_ = off;
  fp_wr16(seg_, at(KSB_MODEL_OFF), off);
  fp_wr16(seg_, at(KSB_MODEL_SEG), seg);
  fp_wr16(seg_, at(KSB_EXP_A), static_cast<uint16_t>(exp_a));
  fp_wr16(seg_, at(KSB_EXP_B), static_cast<uint16_t>(exp_b));
}
void EnhStateBlock::model_vertex(uint16_t ref, int16_t x, int16_t y, int16_t z) const {
  const int16_t v[3] = {x, y, z};
  // References step by 2 while a model vertex takes 6 bytes, hence 3 * ref: the third vertex has
  // reference 4 and lies 12 bytes in.
  for (int k = 0; k < 3; ++k)
    fp_wr16(model_seg_, static_cast<uint16_t>(model_off_ + 3 * ref + 2 * k), static_cast<uint16_t>(v[k]));
}

// Plants the references before the first hook runs, and always calls the fill and done hooks. A
// bitmap part, which skips those two, has to be driven by hand. The vertices must already be in
// the block.
void enh_draw_poly(const EnhStateBlock& b, const std::vector<uint16_t>& refs, bool wide) {
  b.polygon(refs);
  enh_poly(wide ? 1 : 0);
  enh_poly_fill();
  enh_poly_done();
}

// The body runs once or twice, so it must stand being repeated, and any counter in it sees both
// runs. enh_pass_end is called only for a pass that began.
bool enh_drive_scene(const std::function<void()>& body) {
  body();
  if (enh_pass_begin() == 0) return false;
  body();
  enh_pass_end();
  return true;
}

// Does its damage between scene begin and scene end, so a test can check what survives it.
// Different seeds leave different patterns, which tells one run's bytes from another's.
void enh_scribbling_body(const EnhStateBlock& b, uint16_t ems_handle, uint8_t seed) {
  enh_scene_begin();
  // Three vertices at references 0, 2 and 4, with x 0, 100 and 200. They are drawn before the
  // loops below, since the state block lies in the memory these overwrite.
  for (uint16_t r = 0; r < 3; ++r) b.vertex16(static_cast<uint16_t>(2 * r), static_cast<int16_t>(100 * r), 500, seed);
  enh_draw_poly(b, {0, 2, 4});
  // All over the memory but the frame windows (which the EMS pages below
  // are written through).
  for (uint32_t a = 0; a < MEM_SIZE; a += 97)
    if (a < EMS_FRAME_LIN || a >= EMS_FRAME_LIN + EMS_PHYS_PAGES * EMS_PAGE_BYTES)
      if (a < VGA_WINDOW_LO || a > VGA_WINDOW_HI) mem[a] = static_cast<uint8_t>(a * 7 + seed);
  // The strides touch only a sample of bytes to keep the run short. Being odd, they still reach
  // every offset within a group of four or sixteen.
  uint8_t* vram = vga_vram();
  for (uint32_t a = 0; a < VGA_VRAM_BYTES; a += 13) vram[a] = static_cast<uint8_t>(a + seed);
  for (uint32_t a = 0; a < ENH_VTAG_BYTES; a += 11) enh_vtag[a] = static_cast<uint8_t>(seed & 3);
  // Moves the stack pointer down 1024 bytes and leaves it there on return.
  dg_sp = static_cast<uint16_t>(dg_sp - 0x400);
  // Sequencer register 2 is the VGA map mask, so the seed also changes which planes later writes
  // reach.
  vga_out(0x3C4, 2);
  vga_out(0x3C5, seed);
  uint16_t pages = 0;
  ems_handle_pages(ems_handle, &pages);
  // Pages take turns in the windows: with four windows, page 5 goes through window 1. Only the
  // first 64 bytes of each page are written. If the handle is unknown, pages stays 0 and nothing
  // is mapped.
  for (uint16_t p = 0; p < pages; ++p) {
    if (ems_map(static_cast<uint16_t>(p % EMS_PHYS_PAGES), p, ems_handle) != 0) throw std::runtime_error("ems_map");
    std::memset(mem_range(EMS_FRAME_LIN + (p % EMS_PHYS_PAGES) * EMS_PAGE_BYTES, 64), seed, 64);
  }
  enh_scene_end();
}

// ---- Hit-box world ----------------------------------------------------------------

std::vector<uint16_t> enh_plant_hit_world(const EnhHitWorld& w) {
  std::vector<uint16_t> objs;
  // The spare word gives an empty list an address of its own; a request for 0 bytes would return
  // the same offset as the next record. The other variable-sized blocks below are padded for the
  // same reason.
  const uint16_t list = heap(static_cast<uint16_t>(2 * w.objects.size() + 2));
  for (size_t i = 0; i < w.objects.size(); ++i) {
    const EnhWorldObject& o = w.objects[i];
    // The object record holds near pointers at +32 to its orientation and at +36 to its hit box.
    // The orientation in turn points to the angles at +40, which are planted whether or not the
    // matrix flag is set.
    const uint16_t p = heap(KHW_OBJ_BYTES);
    ds_wr8(static_cast<uint16_t>(p + 24), o.kind);
    ds_wr8(static_cast<uint16_t>(p + 25), o.flags25);
    ds_wr8(static_cast<uint16_t>(p + 26), o.flags26);
    ds_wr8(static_cast<uint16_t>(p + 27), o.flags27);
    ds_wr8(static_cast<uint16_t>(p + 38), o.side);
    for (int k = 0; k < 3; ++k) wr_i32(static_cast<uint16_t>(p + 4 + 4 * k), o.pos[k]);
    const uint16_t orient = heap(KHW_ORIENT_BYTES);
    for (int k = 0; k < 9; ++k) wr_i16(static_cast<uint16_t>(orient + 2 * k), o.matrix[k]);
    ds_wr8(static_cast<uint16_t>(orient + 18), static_cast<uint8_t>(o.matrix_valid));
    ds_wr8(static_cast<uint16_t>(orient + 38), o.matrix_flag ? 1 : 0);
    const uint16_t angles = heap(6);
    for (int k = 0; k < 3; ++k) wr_i16(static_cast<uint16_t>(angles + 2 * k), o.angles[k]);
    ds_wr16(static_cast<uint16_t>(orient + 40), angles);
    ds_wr16(static_cast<uint16_t>(p + 32), orient);
    // Without a hit box the pointer at +36 stays 0 from the heap's clearing. That differs from an
    // empty box list, which gives a real record with a count of 0.
    if (!o.no_hitbox) {
      const uint16_t hb = heap(KHW_HITBOX_BYTES);
      ds_wr8(hb, static_cast<uint8_t>(o.boxes.size()));
      ds_wr8(static_cast<uint16_t>(hb + 1), static_cast<uint8_t>(o.box_shift));
      const uint16_t boxes = heap(static_cast<uint16_t>(12 * o.boxes.size() + 2));
      for (size_t b = 0; b < o.boxes.size(); ++b)
        for (int k = 0; k < 3; ++k) {
          // A box is six words, the three minimums and then the three maximums: the maximum y of
          // box 1 is at 12 + 6 + 2 = 20.
          wr_i16(static_cast<uint16_t>(boxes + 12 * b + 2 * k), o.boxes[b].min[k]);
          wr_i16(static_cast<uint16_t>(boxes + 12 * b + 6 + 2 * k), o.boxes[b].max[k]);
        }
      ds_wr16(static_cast<uint16_t>(hb + 6), boxes);
      ds_wr16(static_cast<uint16_t>(p + 36), hb);
    }
    ds_wr16(static_cast<uint16_t>(list + 2 * i), p);
    objs.push_back(p);
  }
  ds_wr16(KHW_OBJECT_LIST, list);
  ds_wr16(KHW_OBJECT_COUNT, static_cast<uint16_t>(w.objects.size()));
  // Taken as given, not counted from the kinds, so the caller must put the aircraft first and
  // state how many there are.
  ds_wr16(KHW_AIRCRAFT, static_cast<uint16_t>(w.aircraft));
  uint16_t player = 0;
  if (w.player >= 0) {
    player = objs[static_cast<size_t>(w.player)];
  } else {
    // This record is zero apart from its side, and it is neither in the object list nor among the
    // returned offsets.
    player = heap(KHW_OBJ_BYTES);  // a player outside the list
    ds_wr8(static_cast<uint16_t>(player + 38), w.player_side);
  }
  ds_wr16(KHW_PLAYER, player);
  ds_wr8(KHW_REALISM, w.realism);

  // Target types: directory, slot bytes and slots (slot 0 in DOS memory,
  // slot 1 an EMS pool entry, slot 2 a pool without a handle).
  const auto ntypes = static_cast<uint16_t>(w.types.size());
  const uint16_t dir = heap(static_cast<uint16_t>(4 * ntypes + 4));
  const uint16_t slot_of = heap(static_cast<uint16_t>(ntypes + 2));
  const uint16_t slots = heap(36);
  ds_wr32(KHW_DIR, make_far(cur_dgroup, dir));
  ds_wr32(KHW_SLOT_OF, make_far(cur_dgroup, slot_of));
  ds_wr16(KHW_SLOTS, slots);
  // An override changes only the count the program sees; the directory still holds just the
  // planted types.
  ds_wr16(KHW_TYPE_COUNT, static_cast<uint16_t>(w.type_count >= 0 ? w.type_count : ntypes));
  // Three slots of 12 bytes each. The second word is the data segment for slot 0 and zero for the
  // two pool slots, whose first word is a pool entry id.
  ds_wr16(slots, 0);
  ds_wr16(static_cast<uint16_t>(slots + 2), cur_dgroup);
  ds_wr16(static_cast<uint16_t>(slots + 12), pool_entry_id(0, 1));
  ds_wr16(static_cast<uint16_t>(slots + 14), 0);
  ds_wr16(static_cast<uint16_t>(slots + 24), pool_entry_id(1, 1));
  ds_wr16(static_cast<uint16_t>(slots + 26), 0);
  uint16_t handle = 0;
  bool any_ems = false;
  for (const EnhTargetType& t : w.types) any_ems = any_ems || t.ems == 1;
  // One page is taken only when some type needs it. At 32 bytes per type its 16 KiB hold 512
  // types.
  if (any_ems) {
    if (ems_alloc(1, &handle) != 0) throw std::runtime_error("enhanced capture kit: no EMS page");
    ds_wr16(static_cast<uint16_t>(KV_POOLS + POOL_HANDLE), handle);  // pool 0
  }
  for (uint16_t i = 0; i < ntypes; ++i) {
    const EnhTargetType& t = w.types[i];
    // The 26-byte record is built in host memory first, so the same bytes can go to DOS memory or
    // to the EMS page.
    uint8_t r[26] = {};
    r[0] = t.flags;
    r[3] = t.shift;
    auto put = [&r](int off, int16_t v) {
      // Low byte first, as the program reads words: -2 is stored as FEh FFh.
      r[off] = static_cast<uint8_t>(v);
      r[off + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    };
    put(12, t.radius);
    for (int k = 0; k < 3; ++k) {
      put(14 + 2 * k, t.min[k]);
      put(20 + 2 * k, t.max[k]);
    }
    ds_wr8(static_cast<uint16_t>(slot_of + i), static_cast<uint8_t>(t.ems));
    if (t.ems == 0) {
      const uint16_t rec = heap(26);
      for (int k = 0; k < 26; ++k) ds_wr8(static_cast<uint16_t>(rec + k), r[k]);
      ds_wr32(static_cast<uint16_t>(dir + 4 * i), make_far(cur_dgroup, rec));
    } else {
      // In the pool's page at 32 bytes per type; the window is not mapped.
      const auto off = static_cast<uint16_t>(32 * i);
      // A type with ems 2 gets a directory address in the page frame but no record bytes anywhere,
      // so there is nothing for a lookup to find.
      if (t.ems == 1) {
        if (ems_map(0, 0, handle) != 0) throw std::runtime_error("ems_map");
        std::memcpy(mem_range(EMS_FRAME_LIN + off, 26), r, 26);
        // Unmap first, then clear: clearing while the page was still mapped would wipe the record
        // itself. Afterwards the frame reads as zeroes, so code that forgets to map the page
        // cannot find the record by luck.
        ems_map(0, EMS_LOGICAL_UNMAP, handle);
        std::memset(mem_range(EMS_FRAME_LIN, EMS_PAGE_BYTES), 0, EMS_PAGE_BYTES);
      }
      ds_wr32(static_cast<uint16_t>(dir + 4 * i), make_far(EMS_FRAME_SEG, off));
    }
  }
  const auto ntargets = static_cast<uint16_t>(w.targets.size());
  // This list holds 4-byte far pointers, unlike the object list above with its 2-byte near
  // offsets.
  const uint16_t near = heap(static_cast<uint16_t>(4 * ntargets + 4));
  for (uint16_t i = 0; i < ntargets; ++i) {
    const EnhGroundTarget& g = w.targets[i];
    const uint16_t t = heap(26);
    ds_wr16(t, g.cls);
    ds_wr16(static_cast<uint16_t>(t + 2), g.type_word);
    for (int k = 0; k < 3; ++k) wr_i32(static_cast<uint16_t>(t + 4 + 4 * k), g.pos[k]);
    wr_i16(static_cast<uint16_t>(t + 20), g.heading);
    // The owner is a single class word behind the far pointer at +22. Every target gets one, even
    // when bit 15 of its type word is clear.
    const uint16_t owner = heap(2);
    ds_wr16(owner, g.owner_class);
    ds_wr32(static_cast<uint16_t>(t + 22), make_far(cur_dgroup, owner));
    ds_wr32(static_cast<uint16_t>(near + 4 * i), make_far(cur_dgroup, t));
  }
  ds_wr16(KHW_NEAR_LIST, near);
  ds_wr16(KHW_NEAR_COUNT, ntargets);
  return objs;
}

}  // namespace kit
