// Near-plane and 2D clipping of the polygon being built, 16-bit and
// 32-bit, and the centring of its screen coordinates.
//
// The polygon and clip arrays hold 20 entries. A clip adds vertices; one
// whose result would not fit writes nothing past the arrays and leaves an
// empty polygon, which draws nothing.
#include "world/r3d_clip.h"

#include "core/layout.h"
#include "core/prog.h"
#include "world/r3d_internal.h"

using namespace r3d;

namespace {

// Cuts the polygon in the state block down to its visible part, in steps that hand over through
// the screen arrays and the count at R3D_POLY_N. near_walk turns vertex references into projected
// coordinates, using one of three routines for edges that cross the near plane. Centring has to
// come next, because the 2D clip compares with the driver's rectangle in screen coordinates.
// clip2d cuts x from the polygon arrays into the clip arrays and y back again, so its result ends
// where it began.
bool shell() { return prog_current_id() == PROG_LM; }

// Output of a clip step: at most R3D_MAX_POLY entries, then overflow.
struct Out {
  int n = 0;
  bool over = false;
  bool room() {
    if (n < R3D_MAX_POLY) return true;
    over = true;
    return false;
  }
  int16_t count() const { return over ? int16_t{0} : static_cast<int16_t>(n); }
};

// The polygon's vertex count as the clips read it: a count below 1 (as
// 8000h) or beyond the arrays gives an empty polygon.
int poly_count(uint32_t s) {
  const int n = rd16(s, R3D_POLY_N);
  return n < 1 || n > R3D_MAX_POLY ? 0 : n;
}

// ---- Near plane --------------------------------------------------------------

using isect_fn = void (*)(uint32_t, uint16_t, uint16_t);

// Walks the edges from prev to cur, starting at the last vertex so that the closing edge is
// covered. Vertices in front must already have their projected slots filled. With A behind and B
// and C in front, it emits the C-A crossing, the A-B crossing, B and C: four vertices from three.
void near_walk(isect_fn isect, bool wide) {
  const uint32_t s = r3d_state();
  const int n = poly_count(s);
  Out out;
  auto emit = [&](uint16_t ref) {
    if (!out.room()) return;
    const int e = ref / 2;
    put16(s, R3D_POLY_X, out.n, at16(s, R3D_PX, e));
    put16(s, R3D_POLY_Y, out.n, at16(s, R3D_PY, e));
    if (wide) {
      put16(s, R3D_POLY_X_HI, out.n, at16(s, R3D_PX_HI, e));
      put16(s, R3D_POLY_Y_HI, out.n, at16(s, R3D_PY_HI, e));
    }
    ++out.n;
  };
  if (n > 0) {
    uint16_t prev = lin_rd16(s + R3D_POLY_REFS + 2u * static_cast<uint32_t>(n - 1));
    for (int i = 0; i < n; ++i) {
      const uint16_t cur = lin_rd16(s + R3D_POLY_REFS + 2u * static_cast<uint32_t>(i));
      const bool cur_behind = vstate(s, cur / 2) == R3D_V_BEHIND;
      const bool prev_behind = vstate(s, prev / 2) == R3D_V_BEHIND;
      if (cur_behind && !prev_behind) {
        // The crossing goes into the slot of the vertex behind and is copied out at once, because
        // that vertex's other edge may overwrite the slot on the next step. The vertex keeps its
        // R3D_V_BEHIND state.
        isect(s, cur, prev);
        emit(cur);
      } else if (!cur_behind && prev_behind) {
        isect(s, prev, cur);
        emit(prev);
        emit(cur);
      } else if (!cur_behind) {
        emit(cur);
      }
      prev = cur;
    }
  }
  wr16(s, R3D_POLY_N, out.count());
}

// ---- 2D clip -------------------------------------------------------------------

struct Edges {
  int32_t lo, hi;      // inclusive range of the pass's coordinate
  uint16_t out_lo, out_hi;
};

Edges pass_edges(int pass) {
  if (pass == 1)
    return {s16(ds_rd16(layout_var(G_drv_clip_x1))), s16(ds_rd16(layout_var(G_drv_clip_x2))), CLIP_LEFT, CLIP_RIGHT};
  return {s16(ds_rd16(layout_var(G_drv_clip_y1))), s16(ds_rd16(layout_var(G_drv_clip_y2))), CLIP_ABOVE, CLIP_BELOW};
}

// The pass's arrays: d the clipped coordinate, c the other, in and out.
struct PassArrays {
  uint32_t d_in, c_in, d_out, c_out;
  uint32_t d_in_hi, c_in_hi, d_out_hi, c_out_hi;
};
PassArrays pass_arrays(int pass) {
  if (pass == 1)
    return {R3D_POLY_X, R3D_POLY_Y, R3D_CLIP_X, R3D_CLIP_Y, R3D_POLY_X_HI, R3D_POLY_Y_HI, R3D_CLIP_X_HI, R3D_CLIP_Y_HI};
  return {R3D_CLIP_Y, R3D_CLIP_X, R3D_POLY_Y, R3D_POLY_X, R3D_CLIP_Y_HI, R3D_CLIP_X_HI, R3D_POLY_Y_HI, R3D_POLY_X_HI};
}

uint16_t outcode16(int16_t v, const Edges& e) {
  if (v < e.lo) return e.out_lo;
  if (v > e.hi) return e.out_hi;
  return 0;
}

// The 32-bit outcode: the high word's sign decides, and with a high word
// of 0 the low word is compared unsigned with the edges.
uint16_t outcode32(int32_t v, const Edges& e) {
  const int16_t hi = s16(static_cast<uint32_t>(v) >> 16);
  if (hi < 0) return e.out_lo;
  if (hi > 0) return e.out_hi;
  // With a right edge of 319, x = 40000 counts as right: its high word is 0 and its low word is
  // compared unsigned. A signed 16-bit test would read -25536 and report left. The edges are cast
  // the same way, so they have to be 0 or more.
  const auto lo = static_cast<uint16_t>(v);
  if (lo < static_cast<uint16_t>(e.lo)) return e.out_lo;
  if (lo > static_cast<uint16_t>(e.hi)) return e.out_hi;
  return 0;
}

// One pass over n vertices of the pass's input; returns the output count
// (0 when it would not fit).
template <bool Wide>
int clip_pass(uint32_t s, int pass, int n, int16_t interp) {
  const Edges e = pass_edges(pass);
  const PassArrays a = pass_arrays(pass);
  Out out;
  auto code = [&](int i) {
    return Wide ? outcode32(at32(s, a.d_in, a.d_in_hi, i), e) : outcode16(at16(s, a.d_in, i), e);
  };
  auto copy = [&](int i) {
    if (!out.room()) return;
    put16(s, a.d_out, out.n, at16(s, a.d_in, i));
    put16(s, a.c_out, out.n, at16(s, a.c_in, i));
    if (Wide) {
      put16(s, a.d_out_hi, out.n, at16(s, a.d_in_hi, i));
      put16(s, a.c_out_hi, out.n, at16(s, a.c_in_hi, i));
    }
    ++out.n;
  };
  // The crossing of the edge of outcode oc, interpolated from vertex o
  // (outside that edge) toward vertex other.
  auto cross = [&](int o, int other, uint16_t oc) {
    if (!out.room()) return;
    if (Wide) {
      edge32(s, o, other, oc, out.n, pass, interp);
    } else {
      const int16_t edge = static_cast<int16_t>(oc == e.out_lo ? e.lo : e.hi);
      const int16_t d_o = at16(s, a.d_in, o), d_i = at16(s, a.d_in, other);
      const int16_t c_o = at16(s, a.c_in, o), c_i = at16(s, a.c_in, other);
      // With a left edge of 0, o at (-10, 20) and other at (30, 60), num is 10 x 40 = 400 and the
      // divisor 40, so y becomes 20 + 10 = 30. The divisor is not 0, because o lies outside this
      // edge and other does not.
      const int32_t num = int32_t{s16(static_cast<uint32_t>(edge - d_o))} * s16(static_cast<uint32_t>(c_i - c_o));
      put16(s, a.d_out, out.n, edge);
      put16(s, a.c_out, out.n, c_o + div16_halving(num, s16(static_cast<uint32_t>(d_i - d_o))));
    }
    ++out.n;
  };
  int prev = n - 1;
  uint16_t pc = code(prev);
  for (int i = 0; i < n; ++i) {
    const uint16_t cc = code(i);
    if (cc == 0) {
      if (pc != 0) cross(prev, i, pc);
      copy(i);
    } else if (pc == 0) {
      cross(i, prev, cc);
    } else if (pc != cc) {
      // The side spans the whole range, so it has two crossings, and the one nearer prev goes
      // first to keep the outline in order. From x = -10 to 400 in a range of 0 to 319, this emits
      // x = 0, then x = 319. Two vertices beyond the same edge emit nothing.
      cross(prev, i, pc);
      cross(i, prev, cc);
    }
    prev = i;
    pc = cc;
  }
  return out.count();
}

template <bool Wide>
void clip2d(int16_t interp) {
  const uint32_t s = r3d_state();
  const int n = rd16(s, R3D_POLY_N);
  if (n < 2) return;
  if (n > R3D_MAX_POLY) {
    wr16(s, R3D_POLY_N, 0);
    return;
  }
  const int m = clip_pass<Wide>(s, 1, n, interp);
  if (m < 2) {
    // The y pass is skipped here, so a lone vertex has to be copied back from the clip arrays,
    // where the x pass left it.
    if (m == 1) {
      put16(s, R3D_POLY_X, 0, at16(s, R3D_CLIP_X, 0));
      put16(s, R3D_POLY_Y, 0, at16(s, R3D_CLIP_Y, 0));
      if (Wide) {
        put16(s, R3D_POLY_X_HI, 0, at16(s, R3D_CLIP_X_HI, 0));
        put16(s, R3D_POLY_Y_HI, 0, at16(s, R3D_CLIP_Y_HI, 0));
      }
    }
    wr16(s, R3D_POLY_N, m);
    return;
  }
  wr16(s, R3D_POLY_N, clip_pass<Wide>(s, 2, m, interp));
}

}  // namespace

// ---- Near-plane intersections ---------------------------------------------------

void near_isect16(uint32_t s, uint16_t a, uint16_t b) {
  const int ea = a / 2, eb = b / 2;
  const int16_t ya = at16(s, R3D_VY, ea), yb = at16(s, R3D_VY, eb);
  const int16_t d = s16(static_cast<uint32_t>(yb - ya));
  const int16_t m = s16(static_cast<uint32_t>(near_dist() - ya));
  const int shift = near_shift();
  auto one = [&](uint32_t arr) {
    const int16_t va = at16(s, arr, ea), vb = at16(s, arr, eb);
    const int16_t q = div16_halving(int32_t{m} * s16(static_cast<uint32_t>(vb - va)), d);
    return shift32(s16(static_cast<uint32_t>(va + q)), shift);
  };
  put16(s, R3D_PX, ea, one(R3D_VX));
  put16(s, R3D_PY, ea, one(R3D_VZ));
}

void near_isect32a(uint32_t s, uint16_t a, uint16_t b) {
  const int ea = a / 2, eb = b / 2;
  const bool lm = shell();
  // The shell's near plane lies at 1 << zoom, where the zoom factor and the divide by depth cancel
  // out, so its shift is 0.
  const int16_t near = lm ? rd16(s, R3D_DEFAULT_NEAR) : near_dist();
  const int shift = lm ? 0 : near_shift();
  const int16_t ya = at16(s, R3D_VY, ea), yb = at16(s, R3D_VY, eb);
  const int16_t d = s16(static_cast<uint32_t>(yb - ya));
  const int16_t m = s16(static_cast<uint32_t>(near - ya));
  auto one = [&](uint32_t lo, uint32_t hi) {
    // Only low words enter the differences, so they must fit 16 bits along the edge; the starting
    // value is still taken in full 32 bits.
    const int16_t q = div16_halving(int32_t{m} * s16(static_cast<uint32_t>(at16(s, lo, eb) - at16(s, lo, ea))), d);
    return shift32(s32(static_cast<uint32_t>(at32(s, lo, hi, ea)) + static_cast<uint32_t>(int32_t{q})), shift);
  };
  put32(s, R3D_PX, R3D_PX_HI, ea, one(R3D_VX, R3D_VX_HI));
  put32(s, R3D_PY, R3D_PY_HI, ea, one(R3D_VZ, R3D_VZ_HI));
}

void near_isect32b(uint32_t s, uint16_t a, uint16_t b) {
  const int ea = a / 2, eb = b / 2;
  const bool lm = shell();
  const int32_t near = lm ? rd16(s, R3D_DEFAULT_NEAR) : near_dist();
  const int shift = lm ? 0 : near_shift();
  const int32_t ya = at32(s, R3D_VY, R3D_VY_HI, ea), yb = at32(s, R3D_VY, R3D_VY_HI, eb);
  const int32_t d = s32(static_cast<uint32_t>(yb) - static_cast<uint32_t>(ya));
  const int32_t m = s32(static_cast<uint32_t>(near) - static_cast<uint32_t>(ya));
  auto one = [&](uint32_t lo, uint32_t hi) {
    const int32_t va = at32(s, lo, hi, ea);
    const int32_t diff = s32(static_cast<uint32_t>(at32(s, lo, hi, eb)) - static_cast<uint32_t>(va));
    const int32_t q = lm ? proj32_one(diff, d, m) : div32_or0(int64_t{m} * diff, d);
    return shift32(s32(static_cast<uint32_t>(va) + static_cast<uint32_t>(q)), shift);
  };
  put32(s, R3D_PX, R3D_PX_HI, ea, one(R3D_VX, R3D_VX_HI));
  put32(s, R3D_PY, R3D_PY_HI, ea, one(R3D_VZ, R3D_VZ_HI));
}

// The flag has to match the routine: near_isect16 writes low words only, and a wide walk would
// then copy high words it had not set.
void near_clip16() { near_walk(near_isect16, false); }
void near_clip32a() { near_walk(near_isect32a, true); }
void near_clip32b() { near_walk(near_isect32b, true); }

// ---- Centring ------------------------------------------------------------------

void poly_add_centre16() {
  const uint32_t s = r3d_state();
  const int n = poly_count(s);
  const int16_t cx = rd16(s, R3D_CENTRE_X), cy = rd16(s, R3D_CENTRE_Y);
  for (int i = 0; i < n; ++i) {
    put16(s, R3D_POLY_X, i, at16(s, R3D_POLY_X, i) + cx);
    // Eye z points up while screen y grows downward, hence the subtraction: with a centre of 100,
    // a height of 30 lands on row 70. This works in place, so it must run once per polygon.
    put16(s, R3D_POLY_Y, i, cy - at16(s, R3D_POLY_Y, i));
  }
}

void poly_add_centre32() {
  const uint32_t s = r3d_state();
  const int n = poly_count(s);
  const int32_t cx = rd16(s, R3D_CENTRE_X), cy = rd16(s, R3D_CENTRE_Y);
  for (int i = 0; i < n; ++i) {
    put32(s, R3D_POLY_X, R3D_POLY_X_HI, i, int64_t{at32(s, R3D_POLY_X, R3D_POLY_X_HI, i)} + cx);
    put32(s, R3D_POLY_Y, R3D_POLY_Y_HI, i, cy - int64_t{at32(s, R3D_POLY_Y, R3D_POLY_Y_HI, i)});
  }
}

// ---- 2D clip --------------------------------------------------------------------

void clip2d16() { clip2d<false>(0); }
void clip2d32(int16_t interp) { clip2d<true>(interp); }
void clip2d32a() { clip2d32(0); }
void clip2d32b() { clip2d32(1); }

void edge32(uint32_t s, int i, int prev, uint16_t outcode, int out, int pass, int16_t interp) {
  if (out < 0 || out >= R3D_MAX_POLY) return;
  const Edges e = pass_edges(pass);
  const PassArrays a = pass_arrays(pass);
  const int32_t edge = (outcode == e.out_lo) ? e.lo : e.hi;
  const int32_t d_o = at32(s, a.d_in, a.d_in_hi, i), d_i = at32(s, a.d_in, a.d_in_hi, prev);
  const int32_t c_o = at32(s, a.c_in, a.c_in_hi, i), c_i = at32(s, a.c_in, a.c_in_hi, prev);
  int32_t q;
  if (interp == 0) {
    auto diff16 = [](int32_t u, int32_t v) { return s16(static_cast<uint32_t>(u) - static_cast<uint32_t>(v)); };
    // diff16 keeps the low 16 bits, so a difference of 70000 would count as 4464; this form is for
    // coordinates whose differences fit 16 bits.
    q = div16_halving(int32_t{diff16(edge, d_o)} * diff16(c_i, c_o), diff16(d_i, d_o));
  } else {
    const int32_t dc = s32(static_cast<uint32_t>(c_i) - static_cast<uint32_t>(c_o));
    const int32_t dd = s32(static_cast<uint32_t>(d_i) - static_cast<uint32_t>(d_o));
    const int32_t de = s32(static_cast<uint32_t>(edge) - static_cast<uint32_t>(d_o));
    q = shell() ? (dd == 0 ? 0 : proj32_one(dc, dd, de)) : div32_or0(int64_t{de} * dc, dd);
  }
  put32(s, a.d_out, a.d_out_hi, out, edge);
  put32(s, a.c_out, a.c_out_hi, out, int64_t{c_o} + q);
}
