// Fuzz target: VQT bit streams of arbitrary bytes through both decoders.
// The input starts with 17 bytes of settings, the rest is the coded data:
//   byte 0   bits 0-1: 0 a memory frame (vqt_mem_frame), 1 the unpacking
//            decoder onto the write page (vqt_scr_node), 2-3 the drawing
//            decoder (vqt_draw); bits 2-3: the flips of vqt_draw; bit 4:
//            the driver's clip-on flag; bit 5: the decoder is busy; bit 6:
//            the screen picture of the screen loader (0, 0, 320 wide)
//   1-8      width, height, x, y (16-bit words)
//   9-16     the clip rectangle x1, y1, x2, y2, taken modulo the screen
//
// A picture that a decoder takes has at most 320 pixels, a row of the
// screen: a larger one's height is cut to fit (the screen loader's is the
// first row of its 200). A decoder costs microseconds a pixel in the
// sanitizer build, and nothing depends on the size but the leaves' rule,
// which reads every leaf of 256 pixels or more alike, the halving of odd
// sides and the positions, all of which the input still chooses. A
// memory frame that does not fit is passed as given.
//
// Every input ends. A memory frame is written inside its w x h pixels, or
// (over 217 rows or past its segment) not at all; the unpacking decoder
// writes the pixels of its rectangle on the write page, the drawing
// decoder those of its frame inside the clip rectangle (colour 0 left
// through). Besides, only the decoder's own variables, the data-segment
// stack, the span buffer and the unpacking record change, and a busy
// decoder changes nothing. The unpacking decoders give the picture the
// kit's decoder gives for the unpacking reading, the drawing decoder the
// one for the drawing reading (flipped as asked).
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few
// pictures the kit encodes into DIR as a starting corpus and ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/res_bitmap.h"
#include "dos/vqt_unpack.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "gfx/vqt.h"
#include "gfx_stubs.h"
#include "codeptr_stubs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_vqt.h"
#include "kit/kit_vqt_prog.h"

// The screen loader's EGA reset, which the drawing decoder's file hands to
// the loaders; no loader runs here.
void (*scr_ega_restore)() = nullptr;
void gfx_ega_restore() {}

namespace {

constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t FRAME_AT = 0x3000;  // the drawing decoder's frame header
constexpr uint16_t STACK_FROM = 0xF000;  // the data-segment stack grows down from the top
constexpr size_t SETTINGS = 17;
constexpr uint8_t BACKGROUND = 0xEE;
constexpr int SCR_W = 320, SCR_H = 200;
constexpr uint32_t MAX_PIXELS = SCR_W;

// The height of a w-wide picture cut to at most MAX_PIXELS pixels.
uint16_t cut_height(uint32_t w, uint32_t h) { return static_cast<uint16_t>(w * h <= MAX_PIXELS ? h : MAX_PIXELS / w); }

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
    ptr_stub_place(t);
  });
  gfx_stub_init();
  ptr_stub_jump_table();
  kit::vqt_install();
  const far_ptr span = dos_alloc(SPAN_BUF_BYTES, 0, 0);
  fuzz_check(span != 0, "span buffer");
  drv_wr16(DRV_SPAN_SEG, static_cast<uint16_t>(far_seg(span) + 1));
}

int16_t word(const uint8_t* d, int i) { return static_cast<int16_t>(d[1 + 2 * i] | d[2 + 2 * i] << 8); }

// The vram index of a pixel of the write page (four planes of 80 bytes a row).
uint32_t vram_at(int x, int y) {
  return static_cast<uint32_t>((drv_rd16(DRV_PAGE_WRITE) - VID_SEG_LO) * 64 + SCR_W * y + x);
}

struct box {
  int x1, y1, x2, y2;  // inclusive; empty when x1 > x2 or y1 > y2
  bool has(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The memory and video bytes before a decoder runs (one copy, kept
// between inputs: allocating it anew would cost more than the decoding).
struct snapshot {
  std::vector<uint8_t> ram = std::vector<uint8_t>(MEM_SIZE);
  std::vector<uint8_t> vram = std::vector<uint8_t>(VGA_VRAM_BYTES);
  std::vector<uint8_t> tags = std::vector<uint8_t>(VGA_VRAM_BYTES);
};
const snapshot& take_snapshot() {
  static snapshot s;
  std::memcpy(s.ram.data(), mem, MEM_SIZE);
  std::memcpy(s.vram.data(), gfxstub::vram, VGA_VRAM_BYTES);
  std::memcpy(s.tags.data(), gfxstub::tags, VGA_VRAM_BYTES);
  return s;
}

bool var_has(int index, uint32_t lin, uint16_t bytes) {
  const uint32_t at = seg_lin(FUZZ_DGROUP, layout_var(index));
  return lin >= at && lin < at + bytes;
}

// Memory a decoder may change besides its pixels: its variables, the
// data-segment stack, the span buffer; `extra` a range of its own.
bool decoder_owns(uint32_t lin, uint32_t extra_from, uint32_t extra_to) {
  if (lin >= extra_from && lin < extra_to) return true;
  static const int vars[] = {G_vqt_ctx,  G_vqt_draw_zero, G_vqt_fill_fn, G_vqt_flip,  G_vqt_hflip, G_vqt_nbits,
                             G_vqt_putpix, G_vqt_src_fn,  G_vqt_tab,     G_vqt_vflip, G_vqt_busy};
  for (int v : vars)
    if (var_has(v, lin, 4)) return true;
  if (var_has(G_vqt_ctx0, lin, VQT_CTX0_BYTES)) return true;
  const uint32_t dg = seg_lin(FUZZ_DGROUP, 0);
  if (lin >= dg + STACK_FROM && lin < dg + 0x10000) return true;
  const uint32_t span = seg_lin(static_cast<uint16_t>(drv_rd16(DRV_SPAN_SEG) - 1), 0);
  return lin >= span && lin < span + SPAN_BUF_BYTES;
}

void check_ram(const snapshot& s, uint32_t own_from, uint32_t own_to, uint32_t px_from, uint32_t px_to) {
  constexpr uint32_t STEP = 4096;
  for (uint32_t a = 0; a < MEM_SIZE; a += STEP) {
    const uint32_t n = std::min<uint32_t>(STEP, MEM_SIZE - a);
    if (std::memcmp(mem + a, s.ram.data() + a, n) == 0) continue;
    for (uint32_t i = a; i < a + n; ++i)
      if (mem[i] != s.ram[i])
        fuzz_check((i >= px_from && i < px_to) || decoder_owns(i, own_from, own_to),
                   "nothing outside the frame and the decoder's own memory changes");
  }
}

// Video bytes change only at pixels of the write page inside `b`
// (compared a row piece at a time).
void check_vram(const snapshot& s, const box& b) {
  auto same = [&](uint32_t from, uint32_t to) {
    return to <= from || (std::memcmp(gfxstub::vram + from, s.vram.data() + from, to - from) == 0 &&
                          std::memcmp(gfxstub::tags + from, s.tags.data() + from, to - from) == 0);
  };
  const uint32_t page = vram_at(0, 0);
  bool ok = same(0, page) && same(page + SCR_W * SCR_H, VGA_VRAM_BYTES);
  for (int y = 0; ok && y < SCR_H; ++y) {
    const uint32_t row = page + static_cast<uint32_t>(SCR_W * y);
    if (y < b.y1 || y > b.y2 || b.x1 > b.x2)
      ok = same(row, row + SCR_W);
    else
      ok = same(row, row + static_cast<uint32_t>(std::max(b.x1, 0))) &&
           same(row + static_cast<uint32_t>(std::min(b.x2 + 1, SCR_W)), row + SCR_W);
  }
  fuzz_check(ok, "video writes stay inside the rectangle on the write page");
}

// The picture of the data at `data` by the kit's decoder for the reader
// given: bytes read as the decoders read them, within the data's segment.
std::vector<uint8_t> model(far_ptr data, uint16_t w, uint16_t h, kit::VqtReader reader) {
  const auto byte = [data](uint32_t i) {
    return fp_rd8(far_seg(data), static_cast<uint16_t>(far_off(data) + i));
  };
  return kit::vqt_decode(byte, w, h, reader, VQT_MAX_DEPTH);
}

// The picture of the data at `data` by the memory decoder: w x h pixels,
// row major; empty when it does not fit a memory frame. It is the kit's
// picture for the unpacking reading.
std::vector<uint8_t> reference(far_ptr data, far_ptr pixels, uint16_t w, uint16_t h) {
  const uint16_t saved = dg_sp;
  const uint16_t rec = stk_alloc(VQT_MEM_REC_BYTES);
  ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0);
  ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), data);
  // Unwritten pixels read 0, as the write page holds before a decoder.
  const uint32_t size = uint32_t{w} * h;
  if (h <= VQT_MEM_ROWS && size <= 0x10000) std::memset(mem_range(far_lin(pixels), size), 0, size);
  const bool ok = vqt_mem_frame(rec, pixels, w, h);
  dg_sp = saved;
  if (!ok) return {};
  const uint8_t* p = mem_range(far_lin(pixels), uint32_t{w} * h);
  std::vector<uint8_t> pic(p, p + uint32_t{w} * h);
  fuzz_check(pic == model(data, w, h, kit::VqtReader::Unpacking), "the memory decoder reads as the kit's model");
  return pic;
}

void memory_frame(const uint8_t* d, far_ptr data, far_ptr block) {
  const auto w = static_cast<uint16_t>(word(d, 0)), off = static_cast<uint16_t>(word(d, 2));
  auto h = static_cast<uint16_t>(word(d, 1));
  if (h <= VQT_MEM_ROWS && off + uint32_t{w} * h <= 0x10000) h = cut_height(w, h);
  const far_ptr pixels = make_far(far_seg(block), off);
  const uint32_t size = uint32_t{w} * h;
  const bool fits = h <= VQT_MEM_ROWS && off + size <= 0x10000;
  const uint16_t saved = dg_sp;
  const uint16_t rec = stk_alloc(VQT_MEM_REC_BYTES);
  ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0);
  ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), data);
  const snapshot& s = take_snapshot();
  const bool ok = vqt_mem_frame(rec, pixels, w, h);
  fuzz_check(ok == fits, "a frame is decoded exactly when it fits the record and its segment");
  const uint32_t rec_lin = seg_lin(FUZZ_DGROUP, rec);
  if (ok)
    check_ram(s, rec_lin, rec_lin + VQT_MEM_REC_BYTES, far_lin(pixels), far_lin(pixels) + size);
  else
    fuzz_check(std::memcmp(mem, s.ram.data(), MEM_SIZE) == 0, "a frame that does not fit stays unwritten");
  dg_sp = saved;
}

void screen(const uint8_t* d, far_ptr data, far_ptr ref_px) {
  int w = SCR_W, h = cut_height(SCR_W, SCR_H), x = 0, y = 0;
  if ((d[0] & 0x40) == 0) {
    w = static_cast<uint16_t>(word(d, 0)) % (SCR_W + 1);
    h = cut_height(static_cast<uint32_t>(w), static_cast<uint16_t>(word(d, 1)) % (SCR_H + 1));
    x = static_cast<uint16_t>(word(d, 2)) % (SCR_W + 1 - w);
    y = static_cast<uint16_t>(word(d, 3)) % (SCR_H + 1 - h);
  }
  const snapshot& s = take_snapshot();
  const uint16_t rec = vqt_begin(data);
  fuzz_check(rec == layout_var(G_vqt_ctx0), "a free decoder is claimed");
  ds_wr16(layout_var(G_vqt_ctx), rec);
  vqt_scr_node(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h));
  vqt_end();
  check_ram(s, 0, 0, 0, 0);
  check_vram(s, {x, y, x + w - 1, y + h - 1});
  const auto ref = reference(data, ref_px, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  for (size_t i = 0; i < ref.size(); ++i) {
    const int px = x + static_cast<int>(i) % w, py = y + static_cast<int>(i) / w;
    fuzz_check(gfxstub::vram[vram_at(px, py)] == ref[i], "the unpacking decoders agree");
  }
}

void draw(const uint8_t* d, far_ptr data, far_ptr ref_px) {
  // Frames as the loaders take them, cut to MAX_PIXELS.
  static_assert(MAX_PIXELS <= BMP_FRAME_MAX);
  const auto w = static_cast<uint16_t>(static_cast<uint16_t>(word(d, 0)) & 0x7FFF);
  const auto h = cut_height(w, static_cast<uint16_t>(word(d, 1)) & 0x7FFF);
  const int16_t x = word(d, 2), y = word(d, 3);
  int cx1 = static_cast<uint16_t>(word(d, 4)) % SCR_W, cy1 = static_cast<uint16_t>(word(d, 5)) % SCR_H;
  int cx2 = static_cast<uint16_t>(word(d, 6)) % SCR_W, cy2 = static_cast<uint16_t>(word(d, 7)) % SCR_H;
  if (cx1 > cx2) std::swap(cx1, cx2);
  if (cy1 > cy2) std::swap(cy1, cy2);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(cx1));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(cy1));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(cx2));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(cy2));
  drv_wr8(DRV_CLIP_ON, (d[0] & 0x10) ? 1 : 0);
  drv_wr8(DRV_DRAW_COL, 3);
  drv_wr8(DRV_FILL_COL, 5);
  std::memset(gfxstub::vram + vram_at(0, 0), BACKGROUND, SCR_W * SCR_H);
  ds_wr16(FRAME_AT + BMF_SEG, far_seg(data));
  ds_wr16(FRAME_AT + BMF_OFF, far_off(data));
  ds_wr16(FRAME_AT + BMF_TYPE, 0xFFFF);
  ds_wr16(FRAME_AT + BMF_W, w);
  ds_wr16(FRAME_AT + BMF_H, h);
  const bool busy = (d[0] & 0x20) != 0;
  if (busy) ds_wr16(layout_var(G_vqt_busy), 1);
  const uint16_t flags = (d[0] >> 2) & 3;
  const snapshot& s = take_snapshot();
  vqt_draw(FRAME_AT, x, y, flags);
  if (busy) {
    fuzz_check(std::memcmp(mem, s.ram.data(), MEM_SIZE) == 0 &&
                   std::memcmp(gfxstub::vram, s.vram.data(), VGA_VRAM_BYTES) == 0,
               "a busy decoder changes nothing");
    return;
  }
  check_ram(s, 0, 0, 0, 0);
  const box b{std::max<int>(x, cx1), std::max<int>(y, cy1), std::min<int>(x + w - 1, cx2),
              std::min<int>(y + h - 1, cy2)};
  check_vram(s, b);
  // The drawing decoder reads nothing for a node of a zero width or
  // height, the unpacking decoder reads its 4 bits: the two agree exactly
  // on streams without such nodes, so each is held to the kit's reading.
  reference(data, ref_px, w, h);
  const auto ref = model(data, w, h, kit::VqtReader::Drawing);
  for (size_t i = 0; i < ref.size(); ++i) {
    const int c = static_cast<int>(i % w), r = static_cast<int>(i / w);
    const int px = x + ((flags & VQT_FLIP_H) ? w - 1 - c : c), py = y + ((flags & VQT_FLIP_V) ? h - 1 - r : r);
    if (!b.has(px, py)) continue;
    fuzz_check(gfxstub::vram[vram_at(px, py)] == (ref[i] != 0 ? ref[i] : BACKGROUND),
               "the drawing decoder draws the unpacked picture, colour 0 transparent");
  }
}

void write_seed(const std::string& dir, const std::string& name, uint8_t mode, std::vector<int16_t> words,
                const kit::Bytes& coded) {
  std::string sel(1, static_cast<char>(mode));
  words.resize(8, 0);
  for (int16_t v : words) {
    sel.push_back(static_cast<char>(v & 0xFF));
    sel.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  fuzz_write_seed(dir, name, sel, fuzz_view(coded));
}

void write_seeds(const std::string& dir) {
  const kit::Bytes small = kit::vqt_encode(kit::vqt_random_tree(13, 7, 1), 13, 7);
  write_seed(dir, "mem", 0, {13, 7, 5}, small);
  write_seed(dir, "mem-wide", 0, {300, 1}, kit::vqt_encode(kit::vqt_random_tree(300, 1, 2), 300, 1));
  write_seed(dir, "scr", 0x41, {}, kit::vqt_encode(kit::vqt_random_tree(SCR_W, 1, 3), SCR_W, 1));
  write_seed(dir, "scr-part", 1, {40, 8, 100, 50}, kit::vqt_encode(kit::vqt_random_tree(40, 8, 4), 40, 8));
  const kit::Bytes mid = kit::vqt_encode(kit::vqt_random_tree(32, 10, 5), 32, 10);
  write_seed(dir, "draw", 2, {32, 10, 10, 10, 0, 0, 319, 199}, mid);
  write_seed(dir, "draw-flip-clip", 2 | 0x0C | 0x10, {32, 10, -5, 190, 0, 0, 100, 199}, mid);
  write_seed(dir, "draw-h", 2 | 0x08, {32, 10, 300, 3, 0, 0, 319, 199}, mid);
  write_seed(dir, "draw-busy", 2 | 0x20, {32, 10, 10, 10, 0, 0, 319, 199}, mid);
  std::vector<uint8_t> pic(16 * 16);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i % 23);
  write_seed(dir, "draw-picture", 3 | 0x04, {16, 16, 100, 100, 90, 90, 140, 120}, kit::vqt_encode_picture(pic, 16, 16));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  enter();
  const size_t n = size - SETTINGS;
  // The reference frame's segment first, then the data: reads past the
  // end of the data run upwards into free memory, which no decoder writes.
  const far_ptr ref_px = dos_alloc(0x10000, 0, 0);
  const far_ptr coded = dos_alloc(n ? static_cast<uint32_t>(n) : 1, 0, 0);
  fuzz_check(ref_px != 0 && coded != 0 && far_lin(coded) > far_lin(ref_px), "data blocks");
  for (size_t i = 0; i < n; ++i) lin_wr8(far_lin(coded) + static_cast<uint32_t>(i), data[SETTINGS + i]);
  switch (data[0] & 3) {
    case 0: memory_frame(data, coded, ref_px); break;
    case 1: screen(data, coded, ref_px); break;
    default: draw(data, coded, ref_px); break;
  }
  fuzz_check(ds_rd16(layout_var(G_vqt_busy)) == ((data[0] & 3) >= 2 && (data[0] & 0x20) ? 1 : 0),
             "the decoder is released");
  return 0;
}
