// The enhanced view's captured 3D frames, private to the enhanced view: the
// snapshot records in host memory, their ring of four, the renderer state
// block's fields the capture reads, the matrix orthonormalisation shared with
// the high-resolution renderer, the hit-box capture and the second pass's
// view of the capture. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>


// ---- Records ----------------------------------------------------------------

struct enh_poly_rec {
  uint32_t first_vertex;
  uint16_t count;    // 1..64
  int16_t object;    // index of its object record, -1 none
  uint8_t fill_on;   // drv_fill_on
  uint8_t fill_col;  // drv_fill_col
  uint8_t line_col;  // drv_draw_col
};
static_assert(sizeof(enh_poly_rec) == 12);

struct enh_object_rec {
  uint32_t key;         // bit 31 flipped for a shadow
  uint16_t occurrence;  // earlier records of the snapshot with the same key
  uint8_t shadow;
  uint8_t tracer;
  double tracer_step[3];
  double position[3];  // world
  double r[9];         // world to object, row-major: rows are the object's axes
};
static_assert(sizeof(enh_object_rec) == 128);

struct enh_box_rec {
  float corner[8][3];  // world offset from the eye; bit 0/1/2 of i: x/y/z from the maximum
  int16_t object;      // -1 none
  uint8_t friendly;
};
static_assert(sizeof(enh_box_rec) == 100);

struct enh_vertex {
  float x, y, z;  // world offset from the snapshot's eye
};
static_assert(sizeof(enh_vertex) == 12);

// A growable array: capacity 0 becomes 256 (or the first power-of-two
// multiple of 256 that fits), any other doubles until the count fits. Never
// freed; a failed growth stops the game.
template <class T>
struct enh_array {
  T* data;
  uint32_t count;
  uint32_t capacity;
};

inline constexpr int ENH_POLY_MAX_VERTS = 64;
inline constexpr int ENH_DOT_COLOURS = 136;
inline constexpr int ENH_PAGE_BYTES = 64000;

struct enh_snapshot {
  uint8_t ready;
  uint32_t sequence;
  uint16_t page;   // segment of the page the scene was drawn into
  uint64_t time;   // host clock at the scene's start, ns
  double eye[3];
  double eye_matrix[9];  // camera to world, row-major: columns right, forward, up
  int16_t clip[4];       // x1, x2, y1, y2, inclusive
  double centre_x, centre_y;
  double scale;  // projection scale, game pixels
  double near_dist;
  uint8_t sky_present;
  uint8_t sky_bands;
  uint8_t viewer;
  uint8_t* page_copy;  // viewer only: the page before the model, 320 x 200
  uint8_t sky_colour;
  uint8_t ground_colour;
  uint8_t band_count;  // 0..15
  uint8_t band_step;
  uint16_t band_height;
  uint8_t dots_present;
  uint32_t dots_position;  // polygons captured before the dots
  uint8_t dots_colours[ENH_DOT_COLOURS];
  enh_array<enh_poly_rec> polys;
  enh_array<enh_vertex> vertices;
  enh_array<enh_object_rec> objects;
  enh_array<enh_box_rec> boxes;
};

inline constexpr int ENH_SNAPS = 4;
extern enh_snapshot enh_snaps[ENH_SNAPS];
// Counter of main-pass scenes (slot = counter & 3).
extern uint32_t enh_snap_counter;
// The open snapshot (null between scenes) and the newest one completed by
// a main pass (null when none, cleared at the end of the second pass).
extern enh_snapshot* enh_snap_cur;
extern enh_snapshot* enh_snap_last_main;

// ---- The renderer's state block ----------------------------------------------
// Segment and offset of the block's start in the flight program and the
// mission shell; fields are read segment:offset, the offset wrapping at 16
// bits. The program's top level checks them against the renderer's own
// field constants.
inline constexpr uint16_t ENH_KV_STATE_SEG = 0x297A, ENH_KV_STATE_OFF = 0x09B0;
inline constexpr uint16_t ENH_LM_STATE_SEG = 0x3F50, ENH_LM_STATE_OFF = 0x3DF6;

// Field offsets from the block's start.
inline constexpr int16_t ST_MODEL_OFF = -14;   // u16: offset of the shape's model vertex list (6 bytes a vertex)
inline constexpr int16_t ST_MODEL_SEG = -12;   // u16: its segment
inline constexpr int16_t ST_SCALE_A = -4;      // i16: exponent; with the next, the model vertices' scale
inline constexpr int16_t ST_SCALE_B = -2;      // i16: exponent
inline constexpr int16_t ST_EYE_MAT = 6;       // 9 x i16 2.14, valid byte +24
inline constexpr int16_t ST_OBJ_VIEW = 25;     // 9 x i16 2.14 object to view, valid byte +43
inline constexpr int16_t ST_OBJ_MAT = 44;      // 9 x i16 2.14 (row stride 6), kind byte +62
inline constexpr int16_t ST_OBJ_REL = 63;      // 3 x i32: object relative to the eye
inline constexpr int16_t ST_EYE_POS = 99;      // 3 x i32
inline constexpr int16_t ST_SCALE = 151;       // u16: projection scale, 1 << zoom shift
inline constexpr int16_t ST_CENTRE_X = 155;    // i16
inline constexpr int16_t ST_CENTRE_Y = 157;    // i16
inline constexpr int16_t ST_POLY_N = 159;      // u16: vertex count of the polygon being drawn
inline constexpr int16_t ST_POLY_REFS = 161;   // u16 each: byte offsets into the vertex arrays
inline constexpr int16_t ST_VX = 871;          // camera-space x, y, z (i16, or low words)
inline constexpr int16_t ST_VY = 1381;
inline constexpr int16_t ST_VZ = 1891;
inline constexpr int16_t ST_VX_HI = 3581;      // high words of the 32-bit vertices
inline constexpr int16_t ST_VY_HI = 4091;
inline constexpr int16_t ST_VZ_HI = 4601;
inline constexpr int16_t ST_MAT_VALID = 18;    // matrix + 18: its valid or kind byte
static_assert(ST_EYE_MAT + ST_MAT_VALID == 24 && ST_OBJ_VIEW + ST_MAT_VALID == 43 && ST_OBJ_MAT + ST_MAT_VALID == 62);

// ---- What the enhanced view needs of the layers above it -----------------------
// The VGA card, the flight program's pools and the renderer's maths, handed
// down by the program's top level.
inline constexpr std::size_t ENH_CARD_REGS_BYTES = 128;
struct enh_links_table {
  uint8_t* (*vram)() = nullptr;                       // the video memory, 40000h bytes
  void (*card_regs_save)(uint8_t* out) = nullptr;     // ENH_CARD_REGS_BYTES at most
  void (*card_regs_restore)(const uint8_t* in) = nullptr;
  int (*pool_peek)(uint16_t id, uint32_t far_addr, void* buffer, uint32_t n) = nullptr;
  void (*mat_from_angles)(uint32_t angles_lin, uint32_t mat_lin) = nullptr;
  int16_t (*cos)(uint16_t angle) = nullptr;           // 2.14
};
extern enh_links_table enh_links;

// ---- Shared helpers ------------------------------------------------------------------

// Orthonormalises the columns of a row-major 3x3 matrix in the order 1, 0,
// 2; a column shorter than 1e-9 becomes the unit vector of its own axis.
void enh_orthonormalize(double m[9]);

// Grows an array's storage to hold need entries of elem bytes by the rule
// above; a failed growth stops the game with "enhanced view: out of memory".
void enh_grow_storage(void** data, uint32_t* capacity, uint64_t need, std::size_t elem);
// Makes room for more entries.
template <class T>
void enh_array_reserve(enh_array<T>& a, uint32_t more) {
  const uint64_t need = uint64_t{a.count} + more;
  if (need <= a.capacity) return;
  void* d = a.data;
  enh_grow_storage(&d, &a.capacity, need, sizeof(T));
  a.data = static_cast<T*>(d);
}

// True when n bytes at seg:off lie in readable emulated memory (outside the
// VGA window, which is never read through the memory).
bool enh_far_readable(uint16_t seg, uint16_t off, uint32_t n);

// Hit boxes of the scene into the open snapshot (wire mode 1).
void capture_boxes();
// One box record; min and max in the object's frame, matrix row-major
// object to world as stored (applied transposed), position in world units.
void box_add(int16_t object, uint8_t friendly, const double min[3], const double max[3], const double matrix[9],
             const double position[3]);

// The tests' fake second pass (enh_pass_hooks_set) and finest-detail
// answer (enh_render_hooks_set_lod_finest), when installed.
struct enh_pass_fake;
const enh_pass_fake& enh_pass_fake_now();
bool enh_lod_forced();

// Test seams: the n-th growth from now fails (0: the next one; -1 never).
void enh_test_fail_growth_after(int n);
// Counts one growth of the enhanced view's other storage against that seam:
// true when it is to fail.
bool enh_growth_fails();
// The ring, the counter, the capture state, the pass and the warned flag as
// at process start (the arrays keep their storage).
void enh_capture_reset();
void enh_pass_reset();
