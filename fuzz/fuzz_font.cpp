// Fuzz target: FNT and PAL chunk bodies of arbitrary bytes through the
// loaders, then every character through both text paths. The first input
// byte chooses what the body is (bits 0-1: a font, an adapter palette, a
// 32-colour palette), reading the file as a volume entry (bit 2) and the
// palette size (bits 3-7: 768, else 24 x that value); the rest is the
// chunk's body.
//
// A font load gives 0 or a slot 2-19, a palette load 0 or a block; a
// failure leaves nothing allocated and no chunk file open; the guard
// blocks of the near heap and of DOS memory stay intact, and freeing what
// loaded gives all memory back.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// bodies into DIR as a starting corpus and ends.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx_stubs.h"
#include "kit/kit_chunk.h"
#include "kit/kit_gfx_data.h"
#include "memfile.h"

uint16_t ds_lit(const char* s) {
  const auto n = static_cast<uint16_t>(std::strlen(s) + 1);
  const uint16_t p = stk_alloc(n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(p + i), static_cast<uint8_t>(s[i]));
  return p;
}
uint16_t safe_malloc(uint16_t n) { return n == 0xFFFF ? 0 : rtl_malloc(n); }
uint16_t lib_realloc(uint16_t n) { return rtl_malloc(n); }

namespace {

constexpr uint16_t DGROUP = FUZZ_DGROUP;
constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t GFX_AT = 0x4000;
constexpr uint16_t TEXT_AT = 0x5000;
constexpr uint16_t HEAP_AT = 0x8000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t GUARD_BYTES = 64;

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
    for (const auto& [index, off] : kit::gfx_var_places(GFX_AT)) layout_set_var(t, index, off);
  });
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  kit::plant_pk_methods(layout_var(G_pk_methods));
  ds_wr8(NAME_AT, 'F');
  gfx_stub_init();
  const far_ptr span = dos_alloc(SPAN_BUF_BYTES, 0, 0);
  drv_wr16(DRV_SPAN_SEG, static_cast<uint16_t>(far_seg(span) + 1));
  drv_wr8(DRV_DAC_FLAG, 1);
  // Slots 0 and 1 on the (empty) BIOS set, as gfx_init leaves them.
  for (uint16_t s = 0; s < 2; ++s) {
    ds_wr32(static_cast<uint16_t>(layout_var(G_font_glyphs) + 4 * s), BIOS_FONT_8X8);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_W + s), 8);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_H + s), 8);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_COUNT + s), 255);
  }
  for (uint16_t i = 1; i <= 4; ++i) ds_wr8(static_cast<uint16_t>(layout_var(G_font_aa_map) + i), static_cast<uint8_t>(i + 100));
}

void text_paths() {
  for (uint16_t c = 1; c < 256; ++c) ds_wr8(static_cast<uint16_t>(TEXT_AT + c - 1), static_cast<uint8_t>(c));
  ds_wr8(static_cast<uint16_t>(TEXT_AT + 255), 0);
  drv_wr8(DRV_CLIP_ON, 0);
  drv_wr8(DRV_TEXT_FLAGS, 0);
  gfx_text(TEXT_AT, -20, 30);
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, 0);
  drv_wr16(DRV_CLIP_Y1, 0);
  drv_wr16(DRV_CLIP_X2, 319);
  drv_wr16(DRV_CLIP_Y2, 199);
  drv_wr8(DRV_TEXT_FLAGS, 0x1E);
  gfx_text(TEXT_AT, 5, 100);
  gfx_text_width(TEXT_AT);
}

void write_seed(const std::string& dir, const char* name, uint8_t sel, const kit::Bytes& body) {
  fuzz_write_seed(dir, name, std::string(1, static_cast<char>(sel)), fuzz_view(body));
}

void write_seeds(const std::string& dir) {
  kit::FontSpec bits;
  bits.w = 9;
  bits.h = 3;
  bits.count = 2;
  bits.glyphs = {kit::sample_bytes(6, 1), kit::sample_bytes(6, 2)};
  write_seed(dir, "font-bits", 0, kit::fnt_body(bits));
  kit::FontSpec prop;
  prop.kind = 3;
  prop.method = 2;
  prop.h = 2;
  prop.count = 3;
  prop.widths = {2, 9, 4};
  prop.glyphs = {{0, 3}, kit::sample_bytes(18, 3), {1, 2, 3, 4, 5, 6, 7, 8}};
  write_seed(dir, "font-lzw", 0, kit::fnt_body(prop));
  prop.kind = 1;
  prop.method = 1;
  prop.glyphs = {{0x80, 0x40}, {0xFF, 0x80, 0x7F, 0x80}, {0xF0, 0x90}};
  write_seed(dir, "font-rle", 4, kit::fnt_body(prop));
  write_seed(dir, "pal-vga", 1, kit::sample_bytes(768, 4));
  write_seed(dir, "pal-amg", 2 | 4 << 3, kit::pal_amg_body(std::vector<uint16_t>(32, 0x0FA5)));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  enter();
  const uint8_t sel = data[0];
  const kit::Bytes body(data + 1, data + size);
  const int what = sel & 3;
  kit::Bytes file;
  if (what == 0)
    file = kit::chunk_file({kit::chunk_leaf("FNT:", body)});
  else
    file = kit::pal_file(what == 1 ? body : kit::Bytes{}, what == 1 ? kit::Bytes{} : body);
  if (what != 0 && body.empty()) file = kit::pal_file({}, {1});
  memfile::load(file.data(), file.size(), (sel & 4) != 0);
  const uint16_t pal_size = (sel >> 3) == 0 ? 768 : static_cast<uint16_t>(24 * (sel >> 3));
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), pal_size);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), ds_lit("PAL:VGA:"));
  ds_wr16(layout_var(G_pal_tag_amg), ds_lit("PAL:AMG:"));

  const uint16_t near_guard = rtl_malloc(GUARD_BYTES);
  const far_ptr dos_guard = dos_alloc(GUARD_BYTES, 0, 0);
  fuzz_check(near_guard != 0 && dos_guard != 0, "guards");
  std::memset(mem_range(seg_lin(DGROUP, near_guard), GUARD_BYTES), 0xA5, GUARD_BYTES);
  std::memset(mem_range(far_lin(dos_guard), GUARD_BYTES), 0x5A, GUARD_BYTES);
  const fuzz_memory_state before = fuzz_memory();

  if (what == 0) {
    const int16_t slot = font_load(NAME_AT);
    fuzz_check(slot == 0 || (slot >= 2 && slot <= 19), "a font gives 0 or a slot 2-19");
    fuzz_check(fuzz_no_chunk_open(), "no chunk file stays open");
    if (slot == 0) {
      fuzz_check(fuzz_memory() == before, "a failed font load leaves nothing allocated");
    } else {
      fuzz_check(gfx_font_select(slot) == slot, "the loaded font selects");
      text_paths();
      font_free(slot);
      fuzz_check(fuzz_memory() == before, "freeing the font gives its memory back");
    }
  } else {
    const far_ptr pal = pal_load(NAME_AT);
    fuzz_check(fuzz_no_chunk_open(), "no chunk file stays open");
    if (pal == 0) {
      fuzz_check(fuzz_memory() == before, "a failed palette load leaves nothing allocated");
    } else {
      pal_free(pal);
      fuzz_check(fuzz_memory() == before, "freeing the palette gives its memory back");
    }
  }
  const uint8_t* ng = mem_range(seg_lin(DGROUP, near_guard), GUARD_BYTES);
  const uint8_t* dg = mem_range(far_lin(dos_guard), GUARD_BYTES);
  for (uint16_t i = 0; i < GUARD_BYTES; ++i) {
    fuzz_check(ng[i] == 0xA5, "the near guard block is intact");
    fuzz_check(dg[i] == 0x5A, "the DOS guard block is intact");
  }
  return 0;
}
