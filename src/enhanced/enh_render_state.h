// The high-resolution renderer's state, private to the enhanced view: the
// per-sample byte planes that the renderer fills and the composition
// resolves, the render region, the primitive and wire-line lists, the haze
// tables, the wire-mode-2 debug record, the per-thread band scratch and the
// replaceable parallel-for through which both run their bands.
//
// The planes hold palette indices and blend weights, never colours, so that
// a palette change recolours the picture without rendering it again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/host/host.h"
#include "enhanced/enh_snapshot.h"

// ---- Lists ------------------------------------------------------------------------

// One primitive of the band drawer: count 1 is a single sample at the
// vertex, count >= 3 a polygon of count vertices from pu/pv/pa[first].
struct enh_prim {
  uint32_t first;
  int16_t count;
  uint8_t colour;
};
static_assert(sizeof(enh_prim) == 8);

// A hit-box edge of wire mode 1, in output pixels.
struct enh_wire_line {
  double x0, y0, x1, y1;
  uint32_t colour;  // 00RRGGBBh
};
static_assert(sizeof(enh_wire_line) == 40);

// What the wire-mode-2 terrain overlay needs of the rendered camera.
struct enh_debug_rec {
  uint8_t on;
  double eye[3];
  double cam[9];  // camera to world, row-major (columns right, forward, up)
  double off;     // left side bar, game pixels
  double cx, cy;
  double scale;   // projection scale F, game pixels
  double fade_radius, range_radius;
};

inline constexpr int ENH_ROW_SPANS = 24;    // spans per game-picture row
inline constexpr int ENH_ROW_RUNS = 161;    // tag-1 runs collected per row
inline constexpr int ENH_BAND_ROWS = 32;    // sample rows per band
inline constexpr int ENH_CROSSINGS = 127;   // polygon edge crossings per sample row
inline constexpr int ENH_HZ_LUT = 2050;     // entries of the haze table

// Where a dot of the list stands: its ground point, level and grid cell.
struct enh_dot_world {
  double x, y;
  int64_t c, r;
  int32_t level;
};

// ---- The renderer's state ------------------------------------------------------------
struct enh_render_state {
  // Samples per game pixel (enh_scale x enh_aa), left bar in game pixels,
  // plane width and height in samples.
  int run_sai;
  int off;
  int sw, sh;
  // Planes, each sw x sh bytes, row-major.
  uint8_t* sbuf;  // base palette index
  uint8_t* ibuf;  // dot weight (zero-filled when allocated)
  uint8_t* dbuf;  // dot colour
  uint8_t* abuf;  // second blend weight (haze, sky shade fraction)
  uint8_t* tbuf;  // second blend's palette index
  std::size_t plane_bytes;
  // Render rectangle in samples, half-open; empty when rx0 >= rx1 or ry0 >= ry1.
  int rx0, rx1, ry0, ry1;
  // Per sample row: the redrawn area [rlo, rhi).
  int* rlo;
  int* rhi;
  uint32_t rows_cap;
  // Per game-picture row: background spans [lo, hi) in samples.
  int runs[200][ENH_ROW_SPANS][2];
  uint8_t nruns[200];
  // Primitives of this frame.
  enh_prim* prim;
  uint32_t nprim, prim_cap;
  double* pu;  // x, samples
  double* pv;  // y, samples
  double* pa;  // 1 / depth
  uint32_t nvert, vert_cap;
  // Index of the first primitive drawn after the ground dots.
  uint32_t dots_at;
  // Per-object transforms: 9 rotation then 3 translation.
  double* xf;
  uint32_t xf_cap;
  // Wire lines of this frame.
  enh_wire_line* wl;
  uint32_t nwl, wl_cap;
  // Haze.
  uint8_t fog_on;
  uint8_t fog_col;
  double fog_k;
  double hz_lut_k;  // fog_k the table was built for (0: never built)
  uint8_t hz_lut[ENH_HZ_LUT];
  double* hz_col;   // per sample column
  uint32_t hz_col_cap;
  double hz_cy, hz_F;
  // Wire mode 2.
  enh_debug_rec dbg;
  // Ground dots of this frame: centre and half size in samples, weight.
  double* du;
  double* dv;
  double* dh;
  uint8_t* dI;
  enh_dot_world* dworld;  // where each dot stands on the ground (tests)
  uint32_t ndot, dot_cap;
  uint32_t dot_cells;  // candidate cells looked at this frame
  // The dots' per-frame values: range radius, fade start, speckle share,
  // far brightness 0..255, speckle on; the eye they were placed from.
  double far_rmax, far_r0, far_p;
  int far_i;
  uint8_t far_on;
  double dot_eye[3];
};
extern enh_render_state enh_rs;

// Per-thread scratch: the band being drawn and the composition's colour cache.
struct enh_thread_scratch {
  int band_y0, band_y1;
  uint32_t cache_key, cache_colour;
};
extern thread_local enh_thread_scratch enh_tls;

// ---- Entry points ------------------------------------------------------------------

// Draws snap again into the planes (prev: the snapshot before it, or null;
// t: 0..1 from prev's pose to snap's, >= 1 draws snap as captured); width x
// height the output frame, off the left bar in game pixels, tags the 64000
// tags of the displayed page.
void render(const enh_snapshot* snap, const enh_snapshot* prev, double t, int width, int height,
            int off, const uint8_t* tags);

// The parallel-for body: band b of 32 sample rows from ry0.
void draw_band(int band, void* ctx);
// A primitive into the list (n <= 128 vertices in samples, ws their
// inverse depths): nothing outside the render rectangle, a single sample at
// the vertex average when no sample centre can lie inside.
void prim_fill(const double* xs, const double* ys, int n, uint8_t colour, const double* ws);
// A segment of the given width in samples, as a rectangle through prim_fill.
void stroke(double x0, double y0, double x1, double y1, double w0, double w1, uint8_t colour, double width);
// Even-odd fill of a polygon (n >= 3) into the current band's rows.
void fill_poly(const double* xs, const double* ys, int n, uint8_t colour, const double* ws);

// The haze weight 0..255 of a sample at (x, y) with inverse depth w.
uint8_t enh_haze_weight(double w, int x, int y);

// The parallel-for that render and the resolve run their bands through:
// host_parallel unless a test installs another (bands in order, in reverse
// order); null restores host_parallel.
using enh_parallel_fn = void (*)(int count, host_parallel_fn fn, void* ctx);
extern enh_parallel_fn enh_parallel;
void enh_set_parallel(enh_parallel_fn fn);

// ---- Ground dots ---------------------------------------------------------------------

// Builds this frame's dot list and speckle set-up (render step 8) for the
// camera at eye with matrix m (camera to world); off in game pixels, k
// samples per game pixel. Empty list and speckle off unless the snapshot
// recorded dots and the eye is at most enh_dots_alt high.
void enh_dots_build(const enh_snapshot& s, const double eye[3], const double m[9], double off, int k);
// Draws the speckle and the dots into rows [y0, y1) of the current band,
// at the dots' place in the primitive order.
void enh_dots_draw(const enh_snapshot& s, const double m[9], double off, int k, int y0, int y1);
// The most samples the speckle takes at a time (1, 4 or 8; the processor
// may allow fewer), each way with the same bits as one at a time: the
// tests compare them.
extern int enh_dots_lanes;

// The dots' hashes (64-bit, wrapping): the cell key of grid indices, the
// mixer, the uniform [0, 1) of a seed and key, the speckle hash (32 bits).
uint64_t enh_dot_key(int64_t c, int64_t r);
uint64_t enh_dot_mix(uint64_t z);
double enh_dot_u(uint64_t seed, uint64_t key);
uint32_t enh_speckle_hash(uint64_t z);

// The renderer's growth rule (from first, doubling; a failure stops the
// game with "enhanced view: out of memory") for the dots' arrays.
void enh_render_grow(void** data, uint32_t* capacity, uint64_t need, std::size_t elem, uint32_t first);

// ---- Pieces the tests reach ------------------------------------------------------------

// Fills abuf[x0..x1) of one sample row with the ground haze: the weight
// evaluated by weight(x, ctx) at the ends of steps of 32 samples (shortened
// to 8 when the ends differ by more than 3), linear in 8.8 between.
using enh_haze_weight_fn = int (*)(int x, void* ctx);
void enh_haze_span(uint8_t* abuf_row, int x0, int x1, enh_haze_weight_fn weight, void* ctx);

// The renderer's state as at process start (storage kept), the parallel-for
// back to host_parallel.
void enh_render_reset();
