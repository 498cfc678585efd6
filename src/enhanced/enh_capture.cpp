// Scene capture: while the 3D renderer draws a scene it calls these hooks,
// which copy eye, projection, every polygon's vertices and colours, every
// object's pose, the sky and the ground dots into a snapshot in host memory,
// in floating point, and switch the view class that the VGA drawing code
// stores with every pixel (redrawn by the enhanced renderer, or kept from
// the game's frame). Snapshots sit in a ring of four; the second pass
// refills the main pass's slot. Main thread only.
//
// Everything read from the emulated memory is outside data: indices,
// pointers and exponents are used only within the memory, and a polygon
// that comes out non-finite is not captured.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_sky_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enh_tracer.h"
#include "enhanced/enh_viewer.h"
#include "enhanced/enhanced.h"

// Collects one 3D scene at a time into a ring slot. enh_scene_begin picks the slot and points
// enh_snap_cur at it, and the drawing hooks return early while that pointer is null. For an object
// the order is enh_object, enh_ts_object, then enh_poly and enh_poly_fill for each polygon, with
// the pose and the waiting vertices passed along in cap. enh_scene_end marks the slot ready for
// the composition and clears the pointer. The slot index is a mask of the scene counter, so
// ENH_SNAPS must be a power of two.
enh_snapshot enh_snaps[ENH_SNAPS];
enh_links_table enh_links;
uint32_t enh_snap_counter = 0;
enh_snapshot* enh_snap_cur = nullptr;
// Set when a main pass ends. The second pass writes into this slot again, and captures nothing
// while this is still null.
enh_snapshot* enh_snap_last_main = nullptr;

namespace {

// The flight program's sky variables and the ground dots' colour table.
constexpr uint16_t KV_SKY_BAND_HEIGHT = 0x031A;
constexpr uint16_t KV_SKY_BAND_COUNT = 0x031C;
constexpr uint16_t KV_SKY_BAND_STEP = 0x031E;
constexpr uint16_t KV_SKY_BANDS_ON = 0x0320;
constexpr int SKY_BANDS_MAX = 15;

constexpr double CAP_FIX_2_14 = 16384.0;
constexpr double CAP_SNAP_R_TOLERANCE = 0.01;
// Exponents from the emulated memory are kept within this range so that
// every stored value stays finite (the renderer's own are a few steps).
constexpr int CAP_EXP_LIMIT = 60;

// Page geometry of the viewer's copy and tags.
constexpr uint16_t PAGE_SEG_BIAS = 0x6000;
constexpr int PAGE_W = 320, PAGE_H = 200, PAGE_ROW_BYTES = 80;

// Countdown for forced allocation failures: negative is off, 0 fails each growth. With 2, two
// growths succeed and the third and later ones fail until the value is set again.
int g_fail_growth_after = -1;
// Raised only around the enh_scene_begin call of enh_viewer_begin, to let a scene start outside
// the flight program.
bool cap_viewer_flag = false;
uint64_t cap_scene_start = 0;

// The tracer of the bullet being drawn (kept across scenes).
bool cap_tracer_on = false;
double cap_tracer_step[3] = {0, 0, 0};

// State carried from one hook to the next within a scene. enh_object sets the key, enh_ts_object
// the pose and scales, enh_poly the pending vertices. A new scene resets it, so nothing leaks over
// from the last object of the scene before.
struct capture_state {
  uint32_t key = 0;
  bool aircraft = false;
  // Index into the snapshot's objects, or -1 while the current object has no record.
  int32_t object = -1;
  double eye_scale = 1.0;
  bool shadow = false;
  // Object position relative to the eye, along world axes; adding the eye gives the world
  // position.
  double rel[3] = {0, 0, 0};
  // a turns object coordinates into world axes; r goes the other way, from world to object.
  double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double vertex_scale = 1.0;
  // World-axis vertices relative to the eye, held here until enh_poly_fill confirms that the
  // polygon is drawn.
  enh_vertex pending[ENH_POLY_MAX_VERTS] = {};
  int pending_n = 0;
  bool pending_valid = false;
};
capture_state cap;

constexpr double CAP_IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// ---- The state block -----------------------------------------------------------

struct cap_block {
  uint16_t seg, off;
};
// The two programs keep the renderer's state at different addresses, so the block is looked up by
// the running program at each use.
cap_block cap_block_now() {
  if (prog_current_id() == PROG_LM) return {ENH_LM_STATE_SEG, ENH_LM_STATE_OFF};
  return {ENH_KV_STATE_SEG, ENH_KV_STATE_OFF};
}
// The sum is cut to 16 bits, so an offset wraps inside its segment as a 16-bit address does.
uint16_t cap_off(const cap_block& b, int32_t field) { return static_cast<uint16_t>(b.off + field); }
uint16_t cap_rd16(const cap_block& b, int32_t field) { return fp_rd16(b.seg, cap_off(b, field)); }
int16_t cap_rdi16(const cap_block& b, int32_t field) { return static_cast<int16_t>(cap_rd16(b, field)); }
int32_t cap_rdi32(const cap_block& b, int32_t field) { return static_cast<int32_t>(fp_rd32(b.seg, cap_off(b, field))); }
int8_t cap_rdi8(const cap_block& b, int32_t field) { return static_cast<int8_t>(fp_rd8(b.seg, cap_off(b, field))); }

double cap_pow2(int e) {
  if (e > CAP_EXP_LIMIT) e = CAP_EXP_LIMIT;
  if (e < -CAP_EXP_LIMIT) e = -CAP_EXP_LIMIT;
  return std::ldexp(1.0, e);
}

// Nine i16 from field (row stride 6 bytes) as 2.14 values.
void cap_read_mat(const cap_block& b, int32_t field, double m[9]) {
  // 16384 stands for 1.0, so a stored 8192 reads as 0.5 and -16384 as -1.0.
  for (int i = 0; i < 9; ++i) m[i] = cap_rdi16(b, field + 2 * i) / CAP_FIX_2_14;
}

// A matrix with its valid byte: identity when that byte is not positive.
void cap_read_valid_mat(const cap_block& b, int32_t field, double m[9]) {
  if (cap_rdi8(b, field + ST_MAT_VALID) <= 0)
    std::memcpy(m, CAP_IDENTITY, sizeof CAP_IDENTITY);
  else
    cap_read_mat(b, field, m);
  // The 2.14 entries are rounded, so the columns are made unit length and perpendicular again
  // before use.
  enh_orthonormalize(m);
}

// Row-major product a x b. out is written while a and b are still being read, so it must be a
// different array from both.
void mat_mul(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}
void mat_transposed(const double m[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * c + r] = m[3 * r + c];
}
[[gnu::always_inline]] inline void mat_apply(const double m[9], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

int16_t cap_var16(int index) { return static_cast<int16_t>(ds_rd16(layout_var(index))); }
uint8_t cap_var8(int index) { return ds_rd8(layout_var(index)); }

// Video memory index of pixel (x, y) of a page, as the viewer's copy and
// tags take it.
uint32_t page_index(uint16_t page, int x, int y) {
  // The sum wraps at 16 bits: page A000h gives base 0. There, pixel (5, 1) has byte address 80 + 1
  // = 81 and index 81 * 4 + 1 = 325, which is 320 + 5. The final modulo keeps a page outside the
  // range within the buffer.
  const uint32_t base = uint32_t{static_cast<uint16_t>(page + PAGE_SEG_BIAS)} * 16;
  const uint32_t addr = base + static_cast<uint32_t>(PAGE_ROW_BYTES * y + x / 4);
  return (addr * 4 + static_cast<uint32_t>(x % 4)) % ENH_VTAG_BYTES;
}

void cap_forget_object() {
  cap = capture_state{};
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------

void enh_orthonormalize(double m[9]) {
  // Gram-Schmidt on the columns, the second one first: it keeps its direction, and the other two
  // give up whatever part lies along the columns already done.
  constexpr int ORDER[3] = {1, 0, 2};
  double done[3][3];
  for (int k = 0; k < 3; ++k) {
    const int c = ORDER[k];
    double v[3] = {m[c], m[3 + c], m[6 + c]};
    for (int j = 0; j < k; ++j) {
      const double d = v[0] * done[j][0] + v[1] * done[j][1] + v[2] * done[j][2];
      for (int i = 0; i < 3; ++i) v[i] -= d * done[j][i];
    }
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated comparison because a NaN length fails any comparison and must take this
    // branch too.
    if (!(len >= 1e-9)) {  // also a non-finite column
      v[0] = v[1] = v[2] = 0;
      v[c] = 1;
    } else {
      for (double& x : v) x /= len;
    }
    for (int i = 0; i < 3; ++i) {
      done[k][i] = v[i];
      m[3 * i + c] = v[i];
    }
  }
}

void enh_grow_storage(void** data, uint32_t* capacity, uint64_t need, std::size_t elem) {
  // Capacity starts at 256 and doubles: a need of 300 gives 512. The 64-bit type lets the doubling
  // pass the 32-bit limit without wrapping, so the check below can see it.
  uint64_t cap_new = *capacity == 0 ? 256 : *capacity;
  while (cap_new < need) cap_new *= 2;
  bool failed = cap_new > 0x80000000u;
  if (g_fail_growth_after == 0) failed = true;
  if (g_fail_growth_after > 0) --g_fail_growth_after;
  // realloc may move the block, so a pointer or reference into the array taken before a reserve
  // must not be used after it.
  void* p = failed ? nullptr : std::realloc(*data, static_cast<std::size_t>(cap_new) * elem);
  if (!p) host_fatal("enhanced view: out of memory");
  *data = p;
  *capacity = static_cast<uint32_t>(cap_new);
}

bool enh_far_readable(uint16_t seg, uint16_t off, uint32_t n) {
  if (n == 0) return true;
  if (uint32_t{off} + n <= 0x10000) {
    const uint32_t lin = seg_lin(seg, off);
    // The range must lie wholly below the VGA window or start above its last address; one that
    // touches the window is refused.
    return lin + n <= VGA_WINDOW_LO || lin > VGA_WINDOW_HI;
  }
  // The offset wraps inside the segment: both pieces.
  const auto first = static_cast<uint32_t>(0x10000 - off);
  // With offset FFFEh and n = 4, the first piece is 2 bytes at FFFEh and the second 2 bytes at
  // offset 0 of the same segment.
  return enh_far_readable(seg, off, first) && enh_far_readable(seg, 0, n - first);
}

void enh_test_fail_growth_after(int n) { g_fail_growth_after = n; }

// Uses up one step of the same countdown as enh_grow_storage, so both kinds of allocation count
// towards the chosen failure.
bool enh_growth_fails() {
  const bool failed = g_fail_growth_after == 0;
  if (g_fail_growth_after > 0) --g_fail_growth_after;
  return failed;
}

void enh_capture_reset() {
  for (enh_snapshot& s : enh_snaps) {
    // The arrays and page copies stay allocated, as they do for the run.
    const enh_snapshot keep = s;
    // Clears the whole slot, pointers included. The lines below put back the storage pointers and
    // capacities from keep; without them the blocks would be lost.
    s = enh_snapshot{};
    s.page_copy = keep.page_copy;
    s.polys = {keep.polys.data, 0, keep.polys.capacity};
    s.vertices = {keep.vertices.data, 0, keep.vertices.capacity};
    s.objects = {keep.objects.data, 0, keep.objects.capacity};
    s.boxes = {keep.boxes.data, 0, keep.boxes.capacity};
  }
  enh_snap_counter = 0;
  enh_snap_cur = nullptr;
  enh_snap_last_main = nullptr;
  cap_viewer_flag = false;
  cap_tracer_on = false;
  for (double& d : cap_tracer_step) d = 0;
  cap_forget_object();
  g_fail_growth_after = -1;
}

// ---- Scene hooks ----------------------------------------------------------------------

void enh_scene_begin() {
  // Cleared before the checks, so a scene that is turned down leaves the later hooks inactive
  // rather than writing into the previous slot.
  enh_snap_cur = nullptr;
  if (!enh_enabled()) return;
  if (prog_current_id() != PROG_KV && !cap_viewer_flag) return;
  enh_snapshot* s = nullptr;
  if (enh_pass == 0) {
    cap_scene_start = host_ns();
    ++enh_snap_counter;
    // With four slots, scene 5 goes to slot 1 and overwrites scene 1. The sequence number tells
    // them apart, and the composition finds a predecessor by looking for sequence - 1.
    s = &enh_snaps[enh_snap_counter & (ENH_SNAPS - 1)];
    s->sequence = enh_snap_counter;
  } else {
    s = enh_snap_last_main;
    if (!s) return;
  }
  const cap_block b = cap_block_now();
  // The composition picks only ready slots, so this one stays out of its choice from here until
  // enh_scene_end.
  s->ready = 0;
  s->page = static_cast<uint16_t>(cap_var16(G_drv_page_write));
  s->time = host_ns();
  for (int i = 0; i < 3; ++i) s->eye[i] = cap_rdi32(b, ST_EYE_POS + 4 * i);
  cap_read_valid_mat(b, ST_EYE_MAT, s->eye_matrix);
  s->clip[0] = cap_var16(G_drv_clip_x1);
  s->clip[1] = cap_var16(G_drv_clip_x2);
  s->clip[2] = cap_var16(G_drv_clip_y1);
  s->clip[3] = cap_var16(G_drv_clip_y2);
  s->centre_x = cap_rdi16(b, ST_CENTRE_X);
  s->centre_y = cap_rdi16(b, ST_CENTRE_Y);
  s->scale = cap_rd16(b, ST_SCALE);
  s->near_dist = s->scale * 0.125;
  s->sky_present = s->sky_bands = 0;
  s->sky_colour = s->ground_colour = s->band_count = s->band_step = 0;
  s->band_height = 0;
  s->dots_present = 0;
  s->dots_position = 0;
  s->viewer = cap_viewer_flag ? 1 : 0;
  // Only the counts go back to zero; the arrays keep their capacity, so later scenes rarely need
  // to grow them.
  s->polys.count = s->vertices.count = s->objects.count = s->boxes.count = 0;
  enh_snap_cur = s;
  cap_forget_object();
  // The composition redraws pixels tagged 1 only. Class 2 is therefore the scene's default, the
  // game's own pixel, and the hooks switch to 1 just for what was captured.
  enh_vclass = 2;
}

int16_t enh_scene_end() {
  enh_snapshot* s = enh_snap_cur;
  if (!s) return 0;
  // Must come before enh_snap_cur is cleared, since the boxes are added through it, and after the
  // drawing, since they look up the object records made by then.
  if (enh_wire == 1) capture_boxes();
  s->ready = 1;
  if (enh_pass == 0) {
    enh_snap_last_main = s;
    enh_prof(ENH_PROF_SCENE, host_ns() - cap_scene_start);
  }
  enh_snap_cur = nullptr;
  enh_vclass = 0;
  return 1;
}

void enh_object(uint32_t key, int16_t aircraft) {
  if (!enh_snap_cur) return;
  cap.key = key;
  cap.aircraft = aircraft != 0;
  // Until enh_ts_object adds a record, polygons must not be tied to the previous object's one.
  cap.object = -1;
}

void enh_far_dot(int16_t on) {
  if (!enh_snap_cur || enh_pass != 0 || !enh_pass_on()) return;
  enh_vclass = static_cast<uint8_t>(on ? 1 : 2);
}

// ---- Sky --------------------------------------------------------------------------------

void enh_sky(uint16_t sky, uint16_t ground) {
  enh_snapshot* s = enh_snap_cur;
  if (!s) return;
  s->sky_colour = static_cast<uint8_t>(sky);
  s->ground_colour = static_cast<uint8_t>(ground);
  s->sky_present = 1;
  // The bands are the flight program's sky detail; the viewer has none.
  if (prog_current_id() == PROG_KV) {
    s->band_height = ds_rd16(KV_SKY_BAND_HEIGHT);
    const int16_t n = static_cast<int16_t>(ds_rd16(KV_SKY_BAND_COUNT));
    // Limited to 0..15 before narrowing to a byte: -3 becomes 0 and 20 becomes 15.
    s->band_count = static_cast<uint8_t>(n < 0 ? 0 : n > SKY_BANDS_MAX ? SKY_BANDS_MAX : n);
    s->band_step = ds_rd8(KV_SKY_BAND_STEP);
    s->sky_bands = ds_rd16(KV_SKY_BANDS_ON) != 0 && s->band_height != 0 && s->band_count > 0 ? 1 : 0;
  }
  // Sky pixels drawn from here on are redrawn ones, until enh_sky_callback or enh_sky_end changes
  // the class.
  enh_vclass = 1;
}

void enh_sky_callback(uint16_t flag) {
  if (enh_snap_cur) enh_vclass = static_cast<uint8_t>(flag ? 2 : 1);
}

void enh_sky_end() {
  if (enh_snap_cur) enh_vclass = 2;
}

// ---- Objects and polygons -------------------------------------------------------------------

int16_t enh_ts_object(int16_t scale_shift) {
  enh_snapshot* s = enh_snap_cur;
  if (!s) return 0;
  const cap_block b = cap_block_now();
  cap.eye_scale = cap_pow2(scale_shift);
  cap.shadow = ds_rd16(layout_var(G_shadow_mode)) != 0;
  for (int i = 0; i < 3; ++i) cap.rel[i] = cap_rdi32(b, ST_OBJ_REL + 4 * i);
  cap.vertex_scale = cap_pow2(cap_rdi16(b, ST_SCALE_A) + cap_rdi16(b, ST_SCALE_B));

  // A, object to world, by the kind of the object's matrix.
  const int8_t kind = cap_rdi8(b, ST_OBJ_MAT + ST_MAT_VALID);
  std::memcpy(cap.a, CAP_IDENTITY, sizeof CAP_IDENTITY);
  // Kind 1 takes only the x-y block, a turn about the vertical axis, and leaves the z row and
  // column as identity. Higher kinds use all nine entries; zero or negative ones keep the
  // identity.
  if (kind == 1) {
    double m[9];
    cap_read_mat(b, ST_OBJ_MAT, m);
    cap.a[0] = m[0];
    cap.a[1] = m[1];
    cap.a[3] = m[3];
    cap.a[4] = m[4];
  } else if (kind > 1) {
    cap_read_mat(b, ST_OBJ_MAT, cap.a);
  }
  enh_orthonormalize(cap.a);

  // R = L x (eye matrix) transposed, snapped to A transposed when close.
  double l[9], et[9], at[9];
  // The eye matrix takes camera to world axes, so its transpose takes world to camera, and l then
  // goes on from camera to object.
  cap_read_valid_mat(b, ST_OBJ_VIEW, l);
  mat_transposed(s->eye_matrix, et);
  mat_mul(l, et, cap.r);
  enh_orthonormalize(cap.r);
  mat_transposed(cap.a, at);
  bool close = true;
  // All nine entries must agree within 0.01. Then r becomes the exact inverse of a, so that the
  // two do not differ by rounding alone.
  for (int i = 0; i < 9; ++i) close = close && std::fabs(cap.r[i] - at[i]) < CAP_SNAP_R_TOLERANCE;
  if (close) std::memcpy(cap.r, at, sizeof at);

  // An object without a key still has its pose set for enh_poly, but gets no record, and its
  // polygons carry object -1.
  if (cap.key == 0) return 0;
  // The flipped top bit gives an object's shadow a key of its own, so the two are not counted as
  // repeats of each other.
  const uint32_t key = cap.key ^ (cap.shadow ? 0x80000000u : 0u);
  uint16_t occurrence = 0;
  // Counts earlier records with the same key: the third draw of one object in a scene gets
  // occurrence 2.
  for (uint32_t i = 0; i < s->objects.count; ++i)
    if (s->objects.data[i].key == key) ++occurrence;
  enh_array_reserve(s->objects, 1);
  enh_object_rec& o = s->objects.data[s->objects.count];
  o.key = key;
  o.occurrence = occurrence;
  o.shadow = cap.shadow ? 1 : 0;
  o.tracer = cap_tracer_on ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    o.tracer_step[i] = cap_tracer_step[i];
    o.position[i] = cap.rel[i] + s->eye[i];
  }
  std::memcpy(o.r, cap.r, sizeof o.r);
  cap.object = static_cast<int32_t>(s->objects.count);
  ++s->objects.count;
  return 0;
}

bool enh_lod_finest() { return enh_lod_forced() || (enh_pass != 0 && enh_lod_on()); }

int16_t enh_poly(int16_t source) {
  // Dropped first, so that each early return below leaves no polygon for enh_poly_fill to store.
  cap.pending_valid = false;
  cap.pending_n = 0;
  enh_snapshot* s = enh_snap_cur;
  if (!s) return 0;
  const cap_block b = cap_block_now();
  const uint16_t n = cap_rd16(b, ST_POLY_N);
  if (n == 0 || n > ENH_POLY_MAX_VERTS) return 0;
  const bool wide = source != 0;
  const uint16_t model_seg = cap_rd16(b, ST_MODEL_SEG);
  const uint16_t model_off = cap_rd16(b, ST_MODEL_OFF);
  for (int i = 0; i < n; ++i) {
    // The reference is a byte offset into the 16-bit coordinate arrays, twice the vertex number.
    // Vertex 5 has idx 10, and its 6-byte model record starts at 3 * 10 = 30.
    const uint16_t idx = cap_rd16(b, ST_POLY_REFS + 2 * i);
    double cam[3];
    constexpr int16_t LO[3] = {ST_VX, ST_VY, ST_VZ};
    constexpr int16_t HI[3] = {ST_VX_HI, ST_VY_HI, ST_VZ_HI};
    for (int k = 0; k < 3; ++k) {
      const uint16_t lo = cap_rd16(b, LO[k] + idx);
      // Both halves are joined as unsigned and only then read as signed: FFFFh and FFFFh give -1.
      const double value = wide ? static_cast<int32_t>(lo | uint32_t{cap_rd16(b, HI[k] + idx)} << 16)
                                : static_cast<int16_t>(lo);
      cam[k] = value * cap.eye_scale;
    }
    double v[3];
    mat_apply(s->eye_matrix, cam, v);
    // The model's own vertex is exact where the renderer's carries its
    // fixed-point rounding: it replaces a vertex that lies within t of it.
    const uint16_t at = static_cast<uint16_t>(model_off + 3u * idx);
    if (!cap.shadow && enh_far_readable(model_seg, at, 6)) {
      double mv[3], c[3];
      for (int k = 0; k < 3; ++k)
        mv[k] = static_cast<int16_t>(fp_rd16(model_seg, static_cast<uint16_t>(at + 2 * k))) * cap.vertex_scale;
      mat_apply(cap.a, mv, c);
      for (int k = 0; k < 3; ++k) c[k] += cap.rel[k];
      // The tolerance grows with distance and with the size of one renderer step: at distance 1000
      // and eye_scale 1 it is 2 + 4 + 8 = 14. A vertex further off on any axis keeps the
      // renderer's value.
      const double t = 0.002 * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) + 4 * cap.eye_scale + 8;
      if (std::fabs(c[0] - v[0]) <= t && std::fabs(c[1] - v[1]) <= t && std::fabs(c[2] - v[2]) <= t)
        std::memcpy(v, c, sizeof v);
    }
    enh_vertex& out = cap.pending[i];
    out = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    // Tested after the narrowing to float, whose range is smaller than double's. One bad vertex
    // drops the whole polygon, because pending_valid is still false.
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) return 0;
  }
  cap.pending_n = n;
  cap.pending_valid = true;
  return 0;
}

int16_t enh_poly_fill() {
  enh_snapshot* s = enh_snap_cur;
  if (!s) return 0;
  enh_vclass = 1;
  if (!cap.pending_valid) return 0;
  const int n = cap.pending_n;
  const double scale = enh_plane_scale();
  if (cap.aircraft && scale != 1.0 && cap.object >= 0 && n > 0) {
    const enh_object_rec& o = s->objects.data[cap.object];
    // The object's centre relative to the eye, the same frame as the pending vertices. Scaling is
    // about this point: with centre x 100 and scale 2, a vertex at 103 moves to 106.
    const double c[3] = {o.position[0] - s->eye[0], o.position[1] - s->eye[1], o.position[2] - s->eye[2]};
    for (int i = 0; i < n; ++i) {
      enh_vertex& v = cap.pending[i];
      v.x = static_cast<float>(c[0] + (v.x - c[0]) * scale);
      v.y = static_cast<float>(c[1] + (v.y - c[1]) * scale);
      v.z = static_cast<float>(c[2] + (v.z - c[2]) * scale);
    }
  }
  enh_poly_rec p{};
  // An index rather than a pointer, so it stays right when the vertex array moves as it grows.
  p.first_vertex = s->vertices.count;
  p.count = static_cast<uint16_t>(n);
  p.object = static_cast<int16_t>(cap.object);
  p.fill_on = cap_var8(G_drv_fill_on);
  p.fill_col = cap_var8(G_drv_fill_col);
  p.line_col = cap_var8(G_drv_draw_col);
  enh_array_reserve(s->vertices, static_cast<uint32_t>(n));
  enh_array_reserve(s->polys, 1);
  std::memcpy(s->vertices.data + s->vertices.count, cap.pending, sizeof(enh_vertex) * static_cast<std::size_t>(n));
  s->vertices.count += static_cast<uint32_t>(n);
  s->polys.data[s->polys.count++] = p;
  // The polygon is used up: another fill without a new enh_poly adds nothing.
  cap.pending_valid = false;
  cap.pending_n = 0;
  return 0;
}

int16_t enh_poly_done() {
  if (enh_snap_cur) enh_vclass = 2;
  return 0;
}

int16_t enh_ground_dots(uint16_t colours) {
  if (enh_pass_fake_now().ground_dots) return enh_pass_fake_now().ground_dots(colours);
  enh_snapshot* s = enh_snap_cur;
  if (!s || !enh_dots_on()) return 0;
  s->dots_present = 1;
  // The number of polygons stored so far marks where the dots belong in the drawing order.
  s->dots_position = s->polys.count;
  for (int i = 0; i < ENH_DOT_COLOURS; ++i) s->dots_colours[i] = ds_rd8(static_cast<uint16_t>(colours + i));
  return 1;
}

void enh_tracer(int16_t on, int16_t tail_x, int16_t tail_y, int16_t tail_z) {
  // Copied into each object record by enh_ts_object, so it has to be set before the bullet's
  // object and switched off after it.
  cap_tracer_on = on != 0;
  cap_tracer_step[0] = tail_x;
  cap_tracer_step[1] = tail_y;
  cap_tracer_step[2] = tail_z;
}

// ---- The shell's vehicle viewer -----------------------------------------------------------

void enh_viewer_begin() {
  cap_viewer_flag = true;
  enh_scene_begin();
  cap_viewer_flag = false;
  enh_snapshot* s = enh_snap_cur;
  if (!s) return;
  if (!s->page_copy) {
    s->page_copy = static_cast<uint8_t*>(std::malloc(ENH_PAGE_BYTES));
    if (!s->page_copy) host_fatal("enhanced view: out of memory");
  }
  const uint8_t* vram = enh_links.vram();
  // Saves the page as it is before the vehicle is drawn, turned from video memory order into plain
  // rows of 320 pixels.
  for (int y = 0; y < PAGE_H; ++y)
    for (int x = 0; x < PAGE_W; ++x) s->page_copy[PAGE_W * y + x] = vram[page_index(s->page, x, y)];
}

void enh_viewer_end() {
  enh_snapshot* s = enh_snap_cur;
  if (s && enh_vtag) {
    // The clip limits are inclusive and are cut to the page. An empty rectangle runs no loop.
    const int x1 = std::max(0, static_cast<int>(s->clip[0])), x2 = std::min(PAGE_W - 1, static_cast<int>(s->clip[1]));
    const int y1 = std::max(0, static_cast<int>(s->clip[2])), y2 = std::min(PAGE_H - 1, static_cast<int>(s->clip[3]));
    // Tags the whole view rectangle as redrawn, whatever class the drawing stored there.
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) enh_vtag[page_index(s->page, x, y)] = 1;
  }
  enh_scene_end();
}
