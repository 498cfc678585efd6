// The bitmap library's plain, scaled and SCN frame draws, its DDA, and the
// programs' sine and cosine.
#include "gfx/gfx_sprite.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"

// Turns bitmap_frame headers in the data segment into calls on the driver's span slots. The scaled
// draw fills two tables by DDA, one of source columns and one of source row offsets, then clips
// and sends one span per row. The SCN draw instead walks a code stream, moving a pen and sending
// each run or literal as it is decoded. Cosine and sine come from the intro's table or from
// gfx_trig, which is constant-initialised, so a static initialiser elsewhere can fill it without
// being overwritten.
gfx_trig_fns gfx_trig{};

namespace {

constexpr int SLOT_SPRITE = 3, SLOT_SPAN = 10, SLOT_ENTRY28 = 28, SLOT_SCALED_SPAN = 37, SLOT_ROW_COPY = 38;

uint16_t hdr(uint16_t frame, uint16_t field) { return ds_rd16(static_cast<uint16_t>(frame + field)); }

// A byte of DOS memory at a linear address; 0 past the end of memory and in
// the VGA window, which is not memory here.
uint8_t lin_byte(uint32_t a) {
  if (a >= MEM_SIZE || (a >= VGA_WINDOW_LO && a <= VGA_WINDOW_HI)) return 0;
  return mem[a];
}

// Step 5 of the scaled sprite: the EGA graphics controller prepared for
// the spans (the VGA driver never sets EGA mode 16).
void ega_prepare() {
  // A word write puts its low byte in the index port and its high byte in the data port: registers
  // 1 (enable set/reset) and 5 (mode) become 0. The last write only selects register 8, the bit
  // mask, for later data writes.
  vga_outw(0x3CE, 0x0001);
  vga_outw(0x3CE, 0x0005);
  vga_out(0x3CE, 8);
}

}  // namespace

// ---- The DDA ------------------------------------------------------------------

gfx_dda dda_make(int16_t a, int32_t step) {
  // Negating as unsigned keeps the most negative step defined.
  const uint32_t mag = step < 0 ? 0u - static_cast<uint32_t>(step) : static_cast<uint32_t>(step);
  gfx_dda d{};
  d.acc = mag < 0x8000 ? uint16_t{0x8000} : static_cast<uint16_t>(mag);
  d.value = a;
  d.lo = static_cast<uint16_t>(static_cast<uint32_t>(step));
  d.hi = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(step) >> 16));
  return d;
}

gfx_dda dda_from_to(int16_t a, int16_t b, int32_t divisor) {
  // Dividing in 64 bits avoids the overflow of the most negative span over -1. Example: 0 to 9
  // with divisor 19 gives step 31043, and the half-unit starting fraction makes the value 9 after
  // 19 steps.
  const int32_t span = shl32(int32_t{b} - int32_t{a}, 16);
  return dda_make(a, divisor == 0 ? 0 : s32(static_cast<uint64_t>(int64_t{span} / divisor)));
}

int16_t gfx_dda_init(uint16_t rec, int16_t n) {
  auto at = [rec](uint16_t k) { return static_cast<uint16_t>(rec + 2 * k); };
  // The value word is left as it was.
  if (n <= 0) {
    ds_wr16(at(0), 0);
    ds_wr16(at(2), 0);
    ds_wr16(at(3), 0);
    return 0;
  }
  // The end is read from word 3 before the step's high word replaces it, so a record must get its
  // end value again before each new set-up.
  const gfx_dda d = dda_from_to(static_cast<int16_t>(ds_rd16(at(1))), static_cast<int16_t>(ds_rd16(at(3))), n);
  ds_wr16(at(0), d.acc);
  ds_wr16(at(1), static_cast<uint16_t>(d.value));
  ds_wr16(at(2), d.lo);
  ds_wr16(at(3), static_cast<uint16_t>(d.hi));
  return 1;
}

int16_t scaled_size(int16_t s, int16_t a, int16_t b) {
  if (b == 0) return static_cast<int16_t>(div_unreachable("IDIV by zero"));
  int32_t p = int32_t{s} * int32_t{a};
  for (;;) {
    // Halving changes the result, not just its precision: 300 x 400 / 2 would be 60000, so the
    // product drops to 60000 and 30000 is returned.
    const int32_t q = p / b;
    if (q >= INT16_MIN && q <= INT16_MAX) return static_cast<int16_t>(q);
    p /= 2;
  }
}

// ---- Plain and scaled frames ------------------------------------------------------

void gfx_sprite(uint16_t frame, int16_t x, int16_t y) { drv_call(SLOT_SPRITE, frame, x, y); }

void gfx_sprite_scaled(uint16_t frame, int16_t x, int16_t y, uint16_t flags, int16_t w, int16_t h) {
  int32_t W = w, H = h;
  // Widening to 32 bits first lets -32768 be negated.
  if (W < 0) {
    flags |= SPRITE_HFLIP;
    W = -W;
  }
  if (H < 0) {
    flags |= SPRITE_VFLIP;
    H = -H;
  }
  const int16_t width = static_cast<int16_t>(hdr(frame, BMF_W));
  const int16_t height = static_cast<int16_t>(hdr(frame, BMF_H));
  const bool hf = (flags & SPRITE_HFLIP) != 0;
  const bool vf = (flags & SPRITE_VFLIP) != 0;

  const uint16_t cols = layout_var(G_scale_cols);
  const int32_t count = std::min<int32_t>(W, SCALE_COLS);
  // Dividing by W - 1 puts the last source column on the last drawn one; W = 1 gives a zero
  // divisor and so a constant column. The step uses the full W even when count is capped to the
  // table size.
  gfx_dda c = hf ? dda_from_to(sub16(width, 1), 0, W - 1) : dda_from_to(0, sub16(width, 1), W - 1);
  for (int32_t j = 0; j < count; ++j) {
    ds_wr16(static_cast<uint16_t>(cols + 2 * j), static_cast<uint16_t>(c.value));
    dda_step(c);
  }
  const uint16_t rows = layout_var(G_scale_rows);
  const int32_t n = std::min<int32_t>(H, SCALE_ROWS);
  const uint8_t shift = ds_rd8(static_cast<uint16_t>(layout_var(G_adapter_pix_shift) + drv_rd8(DRV_ADAPTER)));
  // Row entries are byte offsets into the bitmap, so the pixel width is shifted down by the
  // adapter's entry: width 64 with shift 1 gives 32 bytes a row.
  const auto stride = static_cast<uint16_t>(static_cast<uint16_t>(width) >> (shift & 15));
  gfx_dda r = dda_from_to(0, sub16(height, 1), H - 1);
  for (int32_t k = 0; k < n; ++k) {
    // A vertical flip fills the same values from the last used entry backwards, leaving the DDA
    // itself unchanged.
    const int32_t at = vf ? n - 1 - k : k;
    ds_wr16(static_cast<uint16_t>(rows + 2 * at), static_cast<uint16_t>(static_cast<uint16_t>(r.value) * stride));
    dda_step(r);
  }

  // r1 and right are exclusive, while the clip rectangle's x2 and y2 are inclusive, hence the + 1
  // below.
  int32_t r0 = y, r1 = int32_t{y} + n, skip = 0, left = x, right = int32_t{x} + count;
  if (drv_rd8(DRV_CLIP_ON)) {
    r0 = std::max<int32_t>(y, drv_rdi16(DRV_CLIP_Y1));
    r1 = std::min<int32_t>(r1, int32_t{drv_rdi16(DRV_CLIP_Y2)} + 1);
    // Columns cut off at the left must also be skipped in the column table: x = -5 with clip x1 =
    // 0 gives skip 5, and the offsets start 10 bytes in.
    skip = std::max<int32_t>(0, int32_t{drv_rdi16(DRV_CLIP_X1)} - x);
    left = std::max<int32_t>(x, drv_rdi16(DRV_CLIP_X1));
    right = std::min<int32_t>(right, int32_t{drv_rdi16(DRV_CLIP_X2)} + 1);
  }
  // Spans narrower than two pixels are not drawn. Leaving here is before any EGA register change,
  // so no restore is due.
  if (r1 <= r0 || right - left < 2) return;

  if (drv_rd8(DRV_EGA_MODE) == 16) ega_prepare();
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  if (drv_rd16(DRV_USE_ENTRY28)) drv_call(SLOT_ENTRY28, page);
  const uint16_t seg = hdr(frame, BMF_SEG), off = hdr(frame, BMF_OFF);
  const auto offsets = static_cast<uint16_t>(cols + 2 * skip);
  for (int32_t row = r0; row < r1; ++row) {
    // Indexing by row - y keeps source rows aligned when the top is clipped.
    const uint16_t src_row = ds_rd16(static_cast<uint16_t>(rows + 2 * (row - y)));
    drv_call(SLOT_SCALED_SPAN, page, drv_row(row), static_cast<int16_t>(left), static_cast<int16_t>(right - left),
             make_far(seg, static_cast<uint16_t>(off + src_row)), offsets, static_cast<uint16_t>(row));
  }
  gfx_ega_restore();
}

void gfx_sprite_scaled_centered(uint16_t frame, int16_t x, int16_t y, uint16_t flags, int16_t scale) {
  // Width 100 at scale 512 gives 50, so the left edge lies 25 pixels before x.
  const int32_t w = (int32_t{static_cast<int16_t>(hdr(frame, BMF_W))} * scale) >> 10;
  const int32_t h = (int32_t{static_cast<int16_t>(hdr(frame, BMF_H))} * scale) >> 10;
  const int16_t ws = s16(static_cast<uint32_t>(w)), hs = s16(static_cast<uint32_t>(h));
  gfx_sprite_scaled(frame, sub16(x, sar16(ws, 1)), sub16(y, sar16(hs, 1)), flags, ws, hs);
}

// ---- SCN frames ---------------------------------------------------------------------

void gfx_sprite_scn(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  const uint32_t lin = seg_lin(hdr(frame, BMF_SEG), hdr(frame, BMF_OFF));
  const auto width = static_cast<int16_t>(hdr(frame, BMF_W));
  const auto height = static_cast<int16_t>(hdr(frame, BMF_H));
  const bool mirrored = (flags & SPRITE_HFLIP) != 0;
  const bool up = (flags & SPRITE_VFLIP) != 0;
  // The frame's first byte is added to every pixel value, wrapping at 8 bits; the codes start at
  // the byte after it.
  const uint8_t offset = lin_byte(lin);
  int16_t col = mirrored ? add16(x, width - 1) : x;
  int16_t row = up ? add16(y, height - 1) : y;

  const int16_t cx1 = drv_rdi16(DRV_CLIP_X1), cx2 = drv_rdi16(DRV_CLIP_X2);
  const int16_t cy1 = drv_rdi16(DRV_CLIP_Y1), cy2 = drv_rdi16(DRV_CLIP_Y2);
  // Clipping is dropped only for a frame wholly inside. The test is one pixel strict at right and
  // bottom, so a frame ending exactly on x2 still goes through cut, which then removes nothing.
  const bool clip = drv_rd8(DRV_CLIP_ON) != 0 && !(x >= cx1 && int32_t{x} + width <= cx2 && y >= cy1 &&
                                                   int32_t{y} + height <= cy2);
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  const uint16_t saved_sp = dg_sp;
  // Temporary space on the data-segment stack, since the row copy takes a far pointer into that
  // segment. Both exits must put dg_sp back.
  const uint16_t temp = stk_alloc(SCN_TEMP_BYTES);

  // The pixels [lo, hi] of the current row, cut to the clip columns; false
  // when nothing is left.
  auto cut = [&](int32_t& lo, int32_t& hi) {
    if (!clip) return true;
    if (row < cy1 || row > cy2) return false;
    lo = std::max<int32_t>(lo, cx1);
    hi = std::min<int32_t>(hi, cx2);
    return hi >= lo;
  };

  uint32_t pos = 1;
  // The limit stops a stream that has no end code.
  while (pos < SCN_MAX_CODES) {
    // The top two bits choose the operation and the low six hold a count of 0 to 63.
    const uint8_t code = lin_byte(lin + pos++);
    const int16_t n = code & 63;
    switch (code >> 6) {
      case 2: {  // run
        // The colour byte is consumed even when the run is clipped away, or the following codes
        // would be misread. Mirrored, the pen is the run's right end: col 10 with n = 5 covers 6
        // to 10 and leaves the pen at 5.
        const auto colour = static_cast<uint8_t>(lin_byte(lin + pos++) + offset);
        int32_t lo = mirrored ? col - n + 1 : col, hi = mirrored ? col : col + n - 1;
        if (n > 0 && cut(lo, hi))
          drv_call(SLOT_SPAN, page, drv_row(row), static_cast<int16_t>(lo), static_cast<int16_t>(hi - lo + 1), colour,
                   uint8_t{0}, static_cast<uint16_t>(row));
        col = mirrored ? sub16(col, n) : add16(col, n);
        break;
      }
      case 3: {  // literal
        for (int16_t j = 0; j < n; ++j) {
          // Two pixels per byte, high nibble first.
          const uint8_t pair = lin_byte(lin + pos + static_cast<uint32_t>(j / 2));
          const uint8_t v = (j & 1) ? (pair & 15) : (pair >> 4);
          ds_wr8(static_cast<uint16_t>(temp + j), static_cast<uint8_t>(v + offset));
        }
        // An odd count leaves the last low nibble unused: 5 pixels take 3 bytes.
        pos += static_cast<uint32_t>((n + 1) / 2);
        int32_t lo = mirrored ? col - n + 1 : col, hi = mirrored ? col : col + n - 1;
        if (n > 0 && cut(lo, hi)) {
          // Pixel j lies at col + j (col - j mirrored): the first one kept.
          const int32_t s = mirrored ? col - hi : lo - col;
          const int32_t start = mirrored ? hi : lo;
          drv_call(SLOT_ROW_COPY, page, drv_row(row), static_cast<int16_t>(start), static_cast<int16_t>(hi - lo + 1),
                   make_far(cur_dgroup, static_cast<uint16_t>(temp + s)), static_cast<uint16_t>(mirrored ? 1 : 0));
        }
        col = mirrored ? sub16(col, n) : add16(col, n);
        break;
      }
      case 1:  // skip, or the end
        if (n == 0) {
          dg_sp = saved_sp;
          return;
        }
        col = mirrored ? sub16(col, n) : add16(col, n);
        break;
      default: {  // next row
        // The count moves the pen back from where the row ended, so it must cover the pixels and
        // skips of that row. A following byte of 1 to 63 extends it: 5 then 2 means 5 + 128 = 133.
        // Any other byte, zero included, is left as the next code.
        int32_t back = n;
        const uint8_t high = lin_byte(lin + pos);
        if (high >= 1 && high <= 63) {
          back += 64 * high;
          ++pos;
        }
        row = up ? sub16(row, 1) : add16(row, 1);
        col = mirrored ? add16(col, back) : sub16(col, back);
        break;
      }
    }
  }
  dg_sp = saved_sp;
}

// ---- Sine and cosine ------------------------------------------------------------

int16_t vid_cos(uint16_t angle) {
  if (prog_current_id() == PROG_INTRO) {
    // The signed shift leaves 4096 steps a turn, and taking the magnitude uses cos(-a) = cos(a).
    const int32_t shifted = static_cast<int16_t>(angle) >> 4;
    const int32_t c = shifted < 0 ? -shifted : shifted;
    auto entry = [](int32_t i) {
      return static_cast<int16_t>(fp_rd16(INTRO_COS_SEG, static_cast<uint16_t>(INTRO_COS_OFF + 2 * i)));
    };
    // The second quarter mirrors the first with its sign changed: angle 8000h gives c = 2048,
    // hence minus entry 0. The case c = 1024 reads entry 1024, which is why the table has 1025
    // entries.
    return c <= 1023 ? entry(c) : neg16(entry(2048 - c));
  }
  if (!gfx_trig.cos16) host_fatal("vid_cos is not ported");
  return gfx_trig.cos16(angle);
}

int16_t vid_sin(uint16_t angle) {
  // Sine is cosine a quarter turn earlier; the cast wraps angles below 4000h.
  if (prog_current_id() == PROG_INTRO) return vid_cos(static_cast<uint16_t>(angle - 0x4000));
  if (!gfx_trig.sin16) host_fatal("vid_sin is not ported");
  return gfx_trig.sin16(angle);
}

namespace {

template <auto F>
constexpr codeptr_fn gs_thunk = codeptr_thunk<F>;

// The constant exists only so that its initialiser runs at start-up, registering these routines
// under their code pointer identifiers. The rotated draw is registered here too, though its body
// lives with the other rotation code.
[[maybe_unused]] const bool gfx_sprite_codeptrs = [] {
  codeptr_register_shared(F_gfx_sprite_scn, gs_thunk<gfx_sprite_scn>);
  codeptr_register_shared(F_gfx_sprite_rotated, gs_thunk<gfx_sprite_rotated>);
  codeptr_register_shared(F_gfx_sprite_scaled, gs_thunk<gfx_sprite_scaled>);
  codeptr_register_shared(F_gfx_sprite_scaled_centered, gs_thunk<gfx_sprite_scaled_centered>);
  codeptr_register_shared(F_gfx_dda_init, gs_thunk<gfx_dda_init>);
  return true;
}();

}  // namespace
