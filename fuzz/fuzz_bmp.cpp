// Fuzz target: BMP and SCR files of arbitrary bytes through the picture
// loaders. The input starts with 4 bytes of settings, the rest is the file:
//   byte 0   bits 0-2: the loader (modulo 5): bmp_load, bmp_load_planes,
//            scr_load, scr_load_planes, bmp_mtx_load; bit 3: the file is
//            read as a volume entry; bits 4-5: the program (0 and 3 the
//            flight program, 1 the mission shell, 2 the intro); bit 6: the
//            driver has a DAC; bit 7: a shared unpacking scratch is lent
//   byte 1   DOS memory left free (512-byte units; 0: all of it)
//   byte 2   near heap taken before the load (128-byte units)
//   byte 3   the driver's adapter for the tile matrix (modulo 5)
//
// A set loader gives 0, with the DOS arena and the near heap as before, or
// a set whose list, headers and pixels lie inside their blocks (the first
// frame at the start of the pixel block), and freeing it gives every
// block back. The screen loaders leave nothing allocated and give one of
// their results. The tile matrix loader leaves only its map rows, its
// offsets and the tile pixels. No chunk file stays open; the guard blocks
// of DOS memory and of the near heap stay intact.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a file of
// every form the kit builds into DIR as a starting corpus and ends.
//
// The file stand-in copies a read whole. A screen picture is drawn whole
// through the driver's slots: its size is the loaders' own (320x200 unless
// a plane picture names a smaller one), so most of this target's time goes
// to the inputs that reach a screen's drawing. The screen seeds are short
// files of mostly one colour (drawn as spans) with small patches that make
// every kind of leaf, so that the fuzzer's inputs start short and cheap
// without losing a path.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/dos_file.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"
#include "dos/res_bitmap.h"
#include "dos/res_screen.h"
#include "dos/res_screen_test.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/scn_encode.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "gfx_stubs.h"
#include "codeptr_stubs.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_chunk.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_vqt.h"
#include "memfile.h"
#include "lib_file_stubs.h"

// Whole items up to the end of the file, into far memory.
uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h) {
  memfile::want(h);
  if (size == 0) return 0;
  const int64_t left = std::max<int64_t>(0, memfile::size() - memfile::pos);
  const auto n = static_cast<uint16_t>(std::min<int64_t>(count, left / size));
  const uint64_t bytes = uint64_t{n} * size;
  const uint8_t* from = memfile::bytes.data() + memfile::pos;
  // Below 1 MiB the huge pointer's bytes follow one another: one copy.
  const uint32_t start = far_lin(huge_norm(buf));
  if (uint64_t{start} + bytes <= 0x100000) {
    if (bytes > 0) std::memcpy(mem_range(start, static_cast<uint32_t>(bytes)), from, static_cast<size_t>(bytes));
  } else {
    for (uint64_t i = 0; i < bytes; ++i) lin_wr8(far_lin(huge_norm(huge_add(buf, static_cast<uint32_t>(i)))), from[i]);
  }
  memfile::pos += static_cast<int64_t>(bytes);
  return n;
}

// Text temporaries on the data-segment stack, as the error exits keep them.
uint16_t ds_lit(const char* s) {
  const auto n = static_cast<uint16_t>(std::strlen(s) + 1);
  const uint16_t p = stk_alloc(n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(p + i), static_cast<uint8_t>(s[i]));
  return p;
}

namespace {

constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t MTX_ROWS_AT = 0x5000;
constexpr uint16_t MTX_ROW_ROOM = 64;
constexpr uint16_t HEAP_AT = 0x6000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t GUARD_BYTES = 64;
constexpr size_t SETTINGS = 4;
const uint8_t adapters[5] = {ADAPTER_VGA, 1, 2, 3, 8};
const int progs[4] = {PROG_KV, PROG_LM, PROG_INTRO, PROG_KV};

void enter(const uint8_t* d) {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
    layout_set_var(t, G_mtx_rows, MTX_ROWS_AT);
    ptr_stub_place(t);
  });
  gfxstub::prog_id = progs[(d[0] >> 4) & 3];
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  kit::plant_pk_methods(layout_var(G_pk_methods));
  ds_wr8(NAME_AT, 'F');
  gfx_stub_init();
  ptr_stub_jump_table();
  drv_wr8(DRV_DAC_FLAG, (d[0] & 0x40) ? 1 : 0);
  drv_wr8(DRV_ADAPTER, adapters[d[3] % 5]);
  const far_ptr image = dos_alloc(IMG_BYTES, 0, DOS_ALLOC_ZERO);
  fuzz_check(image != 0, "driver image");
  gfxstub::image_seg = far_seg(image);
  mtx_test_set_row_room(MTX_ROW_ROOM);
}

// The blocks in use: DOS blocks by their arena control blocks, near blocks
// by the heap's headers from its first block to the break.
using blocks = std::vector<std::pair<uint32_t, uint32_t>>;  // start (linear or near), bytes
blocks dos_used() {
  blocks out;
  uint16_t seg = SEG_ENV_MCB;
  for (int guard = 0; guard < 0x10000; ++guard) {
    const uint32_t at = uint32_t{seg} * 16;
    const uint8_t type = lin_rd8(at + MCB_TYPE);
    fuzz_check(type == 'M' || type == 'Z', "the DOS arena is intact");
    const uint16_t size = lin_rd16(at + MCB_SIZE);
    if (lin_rd16(at + MCB_OWNER) != 0) out.emplace_back(at + MCB_BYTES, uint32_t{size} * 16);
    if (type == 'Z') return out;
    seg = static_cast<uint16_t>(seg + size + 1);
  }
  fuzz_check(false, "the DOS arena ends");
  return out;
}
blocks near_used() {
  blocks out;
  const uint16_t first = ds_rd16(layout_var(G_UUfirst));
  const uint16_t brk = ds_rd16(HEAP_BRK_OFF);
  if (first == 0) return out;
  for (uint32_t b = first; b < brk;) {
    const uint16_t size = ds_rd16(static_cast<uint16_t>(b));
    fuzz_check((size & ~HEAP_USED) >= HEAP_MIN_BLOCK, "the near heap is intact");
    if (size & HEAP_USED) out.emplace_back(b + HEAP_HDR, (size & ~HEAP_USED) - HEAP_HDR);
    b += size & ~HEAP_USED;
  }
  return out;
}
struct memory_state {
  blocks dos, near;
  uint16_t brk;
  bool operator==(const memory_state&) const = default;
};
memory_state memory() { return {dos_used(), near_used(), ds_rd16(HEAP_BRK_OFF)}; }

// The block of `list` holding [at, at + n), or null.
const std::pair<uint32_t, uint32_t>* holder(const blocks& list, uint32_t at, uint32_t n) {
  for (const auto& b : list)
    if (at >= b.first && at + n <= b.first + b.second) return &b;
  return nullptr;
}

// A set loader's result: list and headers in the near heap, each frame's
// pixels starting inside the first frame's block (plain frames ending
// there too), the first frame at the block's start.
void check_set(uint16_t set) {
  const memory_state m = memory();
  const int16_t n = bmp_count(set);
  fuzz_check(n >= 1 && holder(m.near, set, 2u * (static_cast<uint32_t>(n) + 1)), "the list lies in a near block");
  const uint16_t first = ds_rd16(set);
  fuzz_check(holder(m.near, first, BMP_HDR_BYTES * static_cast<uint32_t>(n)) != nullptr,
             "the headers lie in a near block");
  const uint32_t block = seg_lin(ds_rd16(static_cast<uint16_t>(first + BMF_SEG)), 0);
  const auto* pix = holder(m.dos, block, 1);
  fuzz_check(pix && pix->first == block, "the first frame names its pixel block");
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t f = ds_rd16(static_cast<uint16_t>(set + 2 * i));
    fuzz_check(f == first + BMP_HDR_BYTES * static_cast<uint16_t>(i), "frame headers follow one another");
    const uint32_t at = far_lin(make_far(ds_rd16(static_cast<uint16_t>(f + BMF_SEG)),
                                         ds_rd16(static_cast<uint16_t>(f + BMF_OFF))));
    const auto type = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + BMF_TYPE)));
    // Plain pixels (unpacked or planes) as many as the frame has; coded
    // and opaque frames (any form) their start.
    const bool plain = type == BMP_TYPE_UNPACKED || type == 0;
    const uint32_t bytes = plain ? uint32_t{ds_rd16(static_cast<uint16_t>(f + BMF_W))} *
                                       ds_rd16(static_cast<uint16_t>(f + BMF_H))
                                 : 1;
    fuzz_check(bytes == 0 ? at >= block && at <= block + pix->second : holder({*pix}, at, bytes) != nullptr,
               "a frame's pixels lie inside the pixel block");
  }
}

// What the tile matrix loader may leave: its map rows and offsets table in
// the near heap, and one DOS block of tile pixels.
void check_mtx_left(const memory_state& before) {
  const memory_state now = memory();
  std::vector<uint32_t> mine = {ds_rd16(layout_var(G_mtx_offsets))};
  const uint16_t rows = ds_rd16(layout_var(G_mtx_nrows));
  fuzz_check(rows <= MTX_ROW_ROOM, "the map rows fit their room");
  for (uint16_t r = 0; r < rows; ++r) mine.push_back(ds_rd16(static_cast<uint16_t>(MTX_ROWS_AT + 2 * r)));
  for (const auto& b : now.near)
    if (std::find(before.near.begin(), before.near.end(), b) == before.near.end())
      fuzz_check(std::find(mine.begin(), mine.end(), b.first) != mine.end(),
                 "a near block left by the tile loader is a map row or the offsets");
  int new_dos = 0;
  for (const auto& b : now.dos) new_dos += std::find(before.dos.begin(), before.dos.end(), b) == before.dos.end();
  fuzz_check(new_dos <= 1, "the tile loader leaves at most the tile pixels in DOS memory");
}

void write_seed(const std::string& dir, const std::string& name, uint8_t sel, const kit::Bytes& file,
                uint8_t dos_free = 0, uint8_t near_taken = 0) {
  const std::string s = {static_cast<char>(sel), static_cast<char>(dos_free), static_cast<char>(near_taken), 0};
  fuzz_write_seed(dir, name, s, fuzz_view(file));
}

void write_seeds(const std::string& dir) {
  using kit::Size;
  const std::vector<Size> sizes = {{13, 7}, {32, 20}, {5, 5}};
  std::vector<kit::Bytes> coded;
  for (size_t i = 0; i < sizes.size(); ++i)
    coded.push_back(kit::vqt_encode(kit::vqt_random_tree(sizes[i].first, sizes[i].second, static_cast<uint32_t>(i)),
                                    sizes[i].first, sizes[i].second));
  write_seed(dir, "scn", 0, kit::bmp_scn_file(sizes, {{1, 2, 3}, {4, 5, 6, 7, 8}, {9}}));
  write_seed(dir, "scn-rle-lm", 0x10, kit::bmp_scn_file(sizes, {{1, 2, 3}, {4, 5}, {9}}, true, true));
  write_seed(dir, "vqt-kept", 0, kit::bmp_vqt_file(sizes, coded, true));
  write_seed(dir, "vqt-unpacked", 0x20, kit::bmp_vqt_file(sizes, coded, false));
  write_seed(dir, "vqt-sliding", 0x80, kit::bmp_vqt_file(sizes, coded, false), 4);
  kit::Bytes px;
  for (int i = 0; i < 13 * 7 + 32 * 20 + 25; ++i) px.push_back(static_cast<uint8_t>(i * 7 % 32));
  write_seed(dir, "planes", 1, kit::bmp_plane_file(sizes, px, kit::HiPlane::None));
  write_seed(dir, "planes-vga", 0x41, kit::bmp_plane_file(sizes, px, kit::HiPlane::Vga, 1));
  write_seed(dir, "planes-amg", 0x40, kit::bmp_plane_file(sizes, px, kit::HiPlane::Amg, 2));
  // A screen of one colour but for a patch of many colours and one of two:
  // every kind of leaf, most of the screen drawn as spans, a short file.
  kit::Bytes screen(320 * 200, 4);
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) screen[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>((x * 7 + y * 3) % 31);
  for (int y = 50; y < 58; ++y)
    for (int x = 100; x < 116; ++x) screen[static_cast<size_t>(y * 320 + x)] = (x + y) % 2 ? 5 : 9;
  write_seed(dir, "scr-vqt", 2, kit::scr_vqt_file(kit::vqt_encode_picture(screen, 320, 200)));
  write_seed(dir, "scr-planes", 0x42, kit::scr_plane_file(320, 200, screen, kit::HiPlane::Vga, 1));
  kit::Bytes small(40 * 30);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(i % 17);
  write_seed(dir, "scr-dim-amg", 0x43, kit::scr_plane_file(40, 30, small, kit::HiPlane::Amg, 0, true), 0, 200);
  const std::vector<kit::Chunk> tiles = {
      kit::chunk_leaf("INF:", kit::bmp_inf({{16, 16}, {16, 16}})),
      kit::chunk_leaf("BIN:", kit::packed(kit::nibble_plane(kit::Bytes(512, 3), false), 0)),
      kit::chunk_leaf("MTX:", kit::bmp_mtx({{0, 1, 0}, {1, 0, 1}})),
  };
  write_seed(dir, "mtx", 4, kit::bmp_file(tiles));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  enter(data);
  const uint8_t sel = data[0];
  memfile::load(data + SETTINGS, size - SETTINGS, (sel & 8) != 0);
  if (sel & 0x80) {
    const far_ptr scratch = dos_alloc(PK_SCRATCH_BYTES, 0, 0);
    fuzz_check(scratch != 0, "shared scratch");
    ds_wr32(layout_var(G_pk_shared_scratch), scratch);
  }
  if (data[1] != 0) {
    const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
    const uint32_t keep = uint32_t{data[1]} * 512;
    if (largest > keep + 64) fuzz_check(dos_alloc(largest - keep - 64, 0, 0) != 0, "DOS filler");
  }
  if (data[2] != 0) rtl_malloc(static_cast<uint16_t>(data[2] * 128));

  const uint16_t near_guard = rtl_malloc(GUARD_BYTES);
  const far_ptr dos_guard = dos_alloc(GUARD_BYTES, 0, 0);
  fuzz_check(near_guard != 0 && dos_guard != 0, "guards");
  std::memset(mem_range(seg_lin(FUZZ_DGROUP, near_guard), GUARD_BYTES), 0xA5, GUARD_BYTES);
  std::memset(mem_range(far_lin(dos_guard), GUARD_BYTES), 0x5A, GUARD_BYTES);
  const memory_state before = memory();
  const uint16_t sp = dg_sp;

  switch ((sel & 7) % 5) {
    case 0:
    case 1: {
      const uint16_t set = (sel & 7) == 0 ? bmp_load(NAME_AT) : bmp_load_planes(NAME_AT);
      fuzz_check(fuzz_no_chunk_open(), "no chunk file stays open");
      if (set == 0) {
        fuzz_check(memory() == before, "a failed load leaves nothing allocated");
      } else {
        check_set(set);
        bmp_free(set);
        fuzz_check(memory() == before, "freeing the set gives its memory back");
      }
      break;
    }
    case 2:
      scr_load(NAME_AT);
      fuzz_check(memory() == before, "a screen picture leaves nothing allocated");
      fuzz_check(ds_rd16(layout_var(G_vqt_busy)) == 0, "the decoder is released");
      break;
    case 3: {
      const int16_t r = scr_load_planes(NAME_AT);
      fuzz_check(r == SCR_FAILED || r == SCR_LOW_NIBBLES || r == SCR_WITH_VGA || r == SCR_WITH_AMG,
                 "a screen load gives one of its results");
      fuzz_check(memory() == before, "a screen picture leaves nothing allocated");
      break;
    }
    default: {
      const int16_t r = bmp_mtx_load(NAME_AT);
      fuzz_check(r == 0 || r == 1, "the tile loader gives 0 or 1");
      check_mtx_left(before);
      break;
    }
  }
  fuzz_check(fuzz_no_chunk_open(), "no chunk file stays open");
  fuzz_check(dg_sp == sp, "the data-segment stack is given back");
  const uint8_t* ng = mem_range(seg_lin(FUZZ_DGROUP, near_guard), GUARD_BYTES);
  const uint8_t* dg = mem_range(far_lin(dos_guard), GUARD_BYTES);
  for (uint16_t i = 0; i < GUARD_BYTES; ++i) {
    fuzz_check(ng[i] == 0xA5, "the near guard block is intact");
    fuzz_check(dg[i] == 0x5A, "the DOS guard block is intact");
  }
  return 0;
}
