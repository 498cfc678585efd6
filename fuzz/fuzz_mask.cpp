// Fuzz target: the cockpit window mask. The input: byte 0 the arena's room
// (832 + 64 x byte bytes), a word n, n bytes of mask file, then drawing
// operations of 10 bytes each (kind, then words) made with the mask on:
// span lists, pixels, lines, flipped sprites and rotated sprites.
//
// edge_load either refuses the file with a report naming it (and then
// allocates nothing) or loads exactly the mask the kit's own reader finds
// in it, when it fits the arena. With the mask on, every pixel the draws
// change on the write page lies where the kit's window model lets it
// through; the loaded mask stays as it was and the software stack comes
// back.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few
// inputs into DIR as a starting corpus and ends.
#define GFXSTUB_OWN_DRV_ENTRY
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "flight/window_mask.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx_stubs.h"
#include "codeptr_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_window_mask.h"
#include "sim/type_data_file.h"

// The jump table's entries are swapped by the mask and the clip hooks:
// every slot call goes through the table.
codeptr_fn drv_entry(int n) {
  return codeptr_lookup(ds_rd32(static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n)));
}
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}
void gfx_ega_restore() {}
// The driver's thunks, as gfx_driver.cpp has them.
void gfx_span_copy(far_ptr list) { drv_call(23, list); }
void gfx_poly_spans(far_ptr list) { drv_call(27, list); }
uint32_t gfx_sprite_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags) { return drv_call(29, frame, x, y, flags); }
void gfx_sprite_rotated_ind(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                            int16_t py) {
  codeptr_call(ds_rd32(layout_var(G_rot_fn)), frame, x, y, angle, w, h, px, py);
}

// The mask file comes from the input: one file, one name.
namespace {
std::vector<uint8_t> fm_file;
constexpr uint16_t FM_NAME_AT = 0x0300;
}  // namespace
uint16_t res_name(uint16_t name, uint16_t) { return name; }
uint16_t my_fopen(uint16_t, uint16_t) { return 1; }
int16_t my_fclose(uint16_t) { return 0; }
std::vector<uint8_t> type_file_bytes(uint16_t) { return fm_file; }
std::string type_ds_text(uint16_t) { return "FUZZ.MSK"; }
uint16_t type_le16(const std::vector<uint8_t>& b, size_t at) {
  const uint16_t lo = at < b.size() ? b[at] : 0, hi = at + 1 < b.size() ? b[at + 1] : 0;
  return static_cast<uint16_t>(lo | hi << 8);
}

namespace {

constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t COLS_AT = 0x5000;
constexpr uint16_t ROWS_AT = 0x6000;
constexpr uint16_t SHIFT_AT = 0x6400;
constexpr uint32_t ROT_ADDR = 0x0900'0000;  // the rotated-sprite routine's stand-in address
constexpr uint16_t PAGE = 0xA400;

int16_t fm_cos(uint16_t a) { return static_cast<int16_t>(std::lround(16384 * std::cos(a * (M_PI / 32768)))); }
int16_t fm_sin(uint16_t a) { return static_cast<int16_t>(std::lround(16384 * std::sin(a * (M_PI / 32768)))); }

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
    layout_set_var(t, G_scale_cols, COLS_AT);
    layout_set_var(t, G_scale_rows, ROWS_AT);
    layout_set_var(t, G_adapter_pix_shift, SHIFT_AT);
    ptr_stub_place(t);
  });
  gfx_stub_init();
  ptr_stub_jump_table();
  gfx_trig = {fm_cos, fm_sin};
  codeptr_register(PROG_KV, ROT_ADDR, codeptr_thunk<gfx_sprite_rotated>);
  ds_wr32(layout_var(G_rot_fn), codeptr_far(ROT_ADDR));
  const far_ptr span = dos_alloc(SPAN_BUF_BYTES, 0, 0);
  fuzz_check(span != 0, "span buffer");
  drv_wr16(DRV_SPAN_SEG, far_seg(span));
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, 0);
  drv_wr16(DRV_CLIP_Y1, 0);
  drv_wr16(DRV_CLIP_X2, 319);
  drv_wr16(DRV_CLIP_Y2, 199);
  drv_wr8(DRV_FILL_COL, 9);
  drv_wr8(DRV_DRAW_COL, 10);
}

uint16_t frame_of_pixels(int w, int h) {
  const uint16_t hd = FM_NAME_AT + 0x40;
  const far_ptr px = dos_alloc(static_cast<uint32_t>(w * h), 0, 0);
  fuzz_check(px != 0, "room for the frame");
  for (int i = 0; i < w * h; ++i) lin_wr8(far_lin(px) + static_cast<uint32_t>(i), static_cast<uint8_t>(1 + i % 250));
  ds_wr16(hd, far_seg(px));
  ds_wr16(static_cast<uint16_t>(hd + 2), 0);
  ds_wr16(static_cast<uint16_t>(hd + 4), 0);
  ds_wr16(static_cast<uint16_t>(hd + 6), static_cast<uint16_t>(w));
  ds_wr16(static_cast<uint16_t>(hd + 8), static_cast<uint16_t>(h));
  return hd;
}

int16_t ranged(uint16_t w, int lo, int span) { return static_cast<int16_t>(lo + w % span); }

void draw(FuzzReader& r, uint16_t frame, far_ptr list_buf) {
  const uint8_t kind = r.byte() % 5;
  // FUZZ_MASK_TRACE in the environment lists the operations of a finding.
  static const bool trace = std::getenv("FUZZ_MASK_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "op %d\n", kind);
  const uint16_t a = r.word(), b = r.word(), c = r.word(), d = r.word();
  switch (kind) {
    case 0: {  // a span list inside the screen (x 0-319; x1 > x2 an empty row)
      const int first = a % 230 - 15, rows = b % 60;
      fp_wr16(far_seg(list_buf), 0, static_cast<uint16_t>(first));
      fp_wr16(far_seg(list_buf), 2, static_cast<uint16_t>(rows));
      for (int k = 0; k < rows; ++k) {
        const int x1 = (c + 13 * k) % 320, x2 = (d + 7 * k) % 330;
        fp_wr16(far_seg(list_buf), static_cast<uint16_t>(4 + 4 * k), static_cast<uint16_t>(x1));
        fp_wr16(far_seg(list_buf), static_cast<uint16_t>(6 + 4 * k), static_cast<uint16_t>(std::min(x2, 319)));
      }
      if (rows > 0 && first >= 0 && first + rows <= 200) gfx_poly_spans(list_buf);
      break;
    }
    case 1:
      drv_call(22, ranged(a, 0, 320), ranged(b, 0, 200), static_cast<uint16_t>(c & 0xFF));
      break;
    case 2:
      drv_call(2, ranged(a, 0, 320), static_cast<int16_t>(b), ranged(c, 0, 320), static_cast<int16_t>(d));
      break;
    case 3:
      gfx_sprite_flip(frame, ranged(a, -40, 400), ranged(b, -30, 260), static_cast<uint16_t>(c & 3));
      break;
    default:
      gfx_sprite_rotated_ind(frame, ranged(a, -40, 400), ranged(b, -30, 260), static_cast<int16_t>(c), ranged(d, 1, 80),
                             ranged(static_cast<uint16_t>(d >> 7), 1, 60), 8, 6);
      break;
  }
}

void write_seeds(const std::string& dir) {
  kit::MaskSpec m;
  m.bands = {{0, 19}, {120, 129}};
  m.windows = {kit::MaskPoly{30, std::vector<std::pair<int, int>>(40, {50, 200})},
               kit::MaskPoly{80, {{10, 20}, {1, 0}, {15, 300}}}};
  m.overlays = {kit::MaskPoly{150, {{0, 319}}}};
  const kit::Bytes file = kit::mask_file(m);
  std::string in(1, '\x40');
  in.push_back(static_cast<char>(file.size()));
  in.push_back(static_cast<char>(file.size() >> 8));
  in.append(file.begin(), file.end());
  const std::string ops[] = {
      std::string("\x00\x05\x00\x30\x00\x00\x00\x40\x01", 9),
      std::string("\x02\x0A\x00\x05\x00\x30\x01\xC0\x00", 9),
      std::string("\x03\x20\x00\x10\x00\x00\x00\x00\x00", 9),
      std::string("\x04\x80\x00\x40\x00\x00\x10\x30\x08", 9),
  };
  for (const std::string& o : ops) in += std::string(1, '\x00') + o;
  fuzz_write_seed(dir, "cockpit", "", in);
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader r{data, size};
  enter();
  const uint32_t arena = MASK_SPAN_BUF_BYTES + 64u * r.byte();
  const uint16_t n = r.word();
  fm_file.assign(r.p, r.p + std::min<size_t>(n, r.n));
  r.p += fm_file.size();
  r.n -= fm_file.size();
  edge_arena_init(arena);
  const std::optional<kit::MaskSpec> want = kit::mask_parse(fm_file);
  const uint16_t used = ds_rd16(KV_MASK_USED);
  fuzz_fatal_throws = true;
  bool loaded = true;
  try {
    edge_load(FM_NAME_AT);
  } catch (const fuzz_fatal& f) {
    loaded = false;
    fuzz_check(f.message.rfind("edge_load: FUZZ.MSK: ", 0) == 0, "a refusal names the file");
  }
  fuzz_fatal_throws = false;
  const bool fits = want && kit::mask_need(*want) <= arena - used;
  fuzz_check(loaded == fits, "edge_load takes exactly the files the reader finds whole and that fit");
  if (!loaded) {
    fuzz_check(ds_rd16(KV_MASK_USED) == used, "a refused file allocates nothing");
    return 0;
  }
  fuzz_check(ds_rd16(KV_MASK_USED) == used + kit::mask_need(*want), "the mask takes what it needs");
  const far_ptr base = ds_rd32(KV_MASK_ARENA);
  const std::vector<uint8_t> mask_bytes(mem + far_lin(base) + MASK_SPAN_BUF_BYTES,
                                        mem + far_lin(base) + ds_rd16(KV_MASK_USED));
  const uint16_t frame = frame_of_pixels(16, 12);
  const far_ptr list_buf = dos_alloc(4 + 4 * 64, 0, 0);
  fuzz_check(list_buf != 0, "room for a span list");
  static std::vector<uint8_t> before(VGA_VRAM_BYTES);  // one buffer for every input
  std::memcpy(before.data(), gfxstub::vram, VGA_VRAM_BYTES);
  const uint16_t sp = dg_sp;
  mask_on();
  while (r.n > 0) draw(r, frame, list_buf);
  mask_off();
  fuzz_check(dg_sp == sp, "the stack comes back");
  fuzz_check(mask_bytes.empty() ||
                 std::memcmp(mask_bytes.data(), mem + far_lin(base) + MASK_SPAN_BUF_BYTES, mask_bytes.size()) == 0,
             "the loaded mask stays as it was");
  const uint32_t page = (uint32_t{PAGE} - 0xA000u) * 64u;
  fuzz_each_change(gfxstub::vram, before.data(), VGA_VRAM_BYTES, [&](uint32_t i) {
    fuzz_check(i >= page && i < page + 64000, "pixels on the write page");
    const int x = static_cast<int>((i - page) % 320), y = static_cast<int>((i - page) / 320);
    if (!kit::mask_visible(*want, x, y)) std::fprintf(stderr, "pixel (%d, %d) changed\n", x, y);
    fuzz_check(kit::mask_visible(*want, x, y), "pixels only where the window model lets them through");
  });
  return 0;
}
