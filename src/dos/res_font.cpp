// The palette and font loaders.
#include "dos/res_font.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "dos/res_internal.h"
#include "dos/volume.h"

namespace {

uint16_t pal_entry(int i) { return static_cast<uint16_t>(layout_var(G_pal_slot) + 4 * i); }

// A read of n bytes into the data segment; false when fewer came.
bool rf_read_near(uint16_t buf, uint16_t n, uint16_t h) { return n == 0 || my_fread(buf, 1, n, h) == n; }

far_ptr pal_read(uint16_t h) {
  const uint16_t adapter = ds_rd8(layout_var(G_drv_adapter));
  const uint16_t size = ds_rd16(layout_var(G_pal_size));
  const uint16_t tag = ds_rd16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * adapter));
  // The temporary holds 768 bytes: a larger palette is refused.
  if (size > PAL_TEMP) return 0;
  const uint16_t saved = dg_sp;
  const uint16_t tmp = stk_alloc(PAL_TEMP);
  far_ptr block = 0;
  if (chunk_find(h, tag, 0) >= 0) {
    block = dos_alloc(size, 0, 0);
    if (block && rf_read_near(tmp, size, h)) {
      for (uint16_t i = 0; i < size; ++i)
        far_wr8(make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + i)), ds_rd8(static_cast<uint16_t>(tmp + i)));
    } else if (block) {
      dos_free(block);
      block = 0;
    }
  } else if (ds_rd8(layout_var(G_drv_dac_flag)) != 0 &&
             chunk_find(h, ds_rd16(layout_var(G_pal_tag_amg)), 0) >= 0 && rf_read_near(tmp, PAL_AMG_BYTES, h)) {
    block = dos_alloc(size, 0, 0);
    // 32 colours of 4-bit components (red bits 8-11, green 4-7, blue 0-3),
    // each widened to 6 bits as 4 c; the rest black, up to pal_size bytes.
    for (uint16_t i = 0; block && i < size; ++i) {
      uint8_t v = 0;
      if (i < 96) {
        const uint16_t c = ds_rd16(static_cast<uint16_t>(tmp + 2 * (i / 3)));
        v = static_cast<uint8_t>(4 * ((c >> (8 - 4 * (i % 3))) & 0x0F));
      }
      far_wr8(make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + i)), v);
    }
  }
  dg_sp = saved;
  return block;
}

uint16_t font_var8(int index, int slot) { return static_cast<uint16_t>(layout_var(index) + slot); }
uint16_t font_var32(int index, int slot) { return static_cast<uint16_t>(layout_var(index) + 4 * slot); }

// The program's own near allocator.
uint16_t near_alloc(uint16_t n) {
  switch (prog_current_id()) {
    case PROG_INTRO: return rtl_malloc(n);
    case PROG_LM: return lib_realloc(n);
    default: return safe_malloc(n);
  }
}

uint8_t read_byte(uint16_t h, bool* ok) {
  const uint16_t saved = dg_sp;
  const uint16_t b = stk_alloc(2);
  if (!rf_read_near(b, 1, h)) *ok = false;
  const uint8_t v = ds_rd8(b);
  dg_sp = saved;
  return v;
}

// Kinds 0 and 2: the glyphs into the near heap.
bool font_plain(uint16_t h, int slot, uint8_t kind) {
  bool ok = true;
  if (kind == 2) ds_wr8(font_var8(G_font_w, slot), read_byte(h, &ok));
  const uint8_t height = read_byte(h, &ok), first = read_byte(h, &ok), count = read_byte(h, &ok);
  if (!ok) return false;
  const uint8_t w = ds_rd8(font_var8(G_font_w, slot));
  const uint32_t row = kind == 2 ? w : (w + 7u) / 8;
  const uint32_t size = row * height * count;
  // The product must fit the 16-bit allocation.
  if (size == 0 || size > 0xFFFF) return false;
  const uint16_t block = near_alloc(static_cast<uint16_t>(size));
  if (!block) return false;
  if (!rf_read_near(block, static_cast<uint16_t>(size), h)) {
    rtl_free(block);
    return false;
  }
  ds_wr8(font_var8(G_font_h, slot), height);
  ds_wr8(font_var8(G_font_first, slot), first);
  ds_wr8(font_var8(G_font_count, slot), count);
  ds_wr32(font_var32(G_font_glyphs, slot), make_far(cur_dgroup, block));
  ds_wr32(font_var32(G_font_ofs, slot), 0);
  ds_wr32(font_var32(G_font_wid, slot), 0);
  return true;
}

// Kinds 1 and 3: offsets, widths and glyphs unpacked into one DOS block.
bool font_packed(uint16_t h, int slot) {
  bool ok = true;
  const uint8_t w = read_byte(h, &ok), height = read_byte(h, &ok), uline = read_byte(h, &ok);
  const uint8_t first = read_byte(h, &ok), count = read_byte(h, &ok);
  const uint8_t lo = read_byte(h, &ok), hi = read_byte(h, &ok);
  if (!ok) return false;
  const uint16_t length = static_cast<uint16_t>(lo | hi << 8);
  // The offsets and widths alone take 3 bytes a glyph.
  if (length < 3u * count) return false;
  // The stream is bounded by the packed body, the chunk less the 8 bytes
  // read above. The DOS program gave it the whole chunk's size, 8 bytes
  // more, so a body cut short went on into whatever follows the chunk; a
  // whole body unpacks the same either way.
  const int32_t rest = chunk_size(h) - 8;
  const uint16_t saved = dg_sp;
  const int16_t s = pk_open(0, h, ds_lit("r"), rest);
  dg_sp = saved;
  if (s < 0) return false;
  far_ptr block = 0;
  bool good = pk_size(s) == length && (block = dos_alloc(length, 0, 0)) != 0;
  if (good) {
    uint32_t got = 0;
    while (got < length) {
      const int16_t n = pk_read(s, make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + got)),
                                static_cast<uint16_t>(length - got));
      if (n <= 0) break;
      got += static_cast<uint32_t>(n);
    }
    good = got == length;
    if (!good) dos_free(block);
  }
  pk_close(s);
  if (!good) return false;
  ds_wr8(font_var8(G_font_w, slot), w);
  ds_wr8(font_var8(G_font_h, slot), height);
  ds_wr8(font_var8(G_font_uline, slot), uline);
  ds_wr8(font_var8(G_font_first, slot), first);
  ds_wr8(font_var8(G_font_count, slot), count);
  ds_wr32(font_var32(G_font_ofs, slot), block);
  ds_wr32(font_var32(G_font_wid, slot), make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + 2 * count)));
  ds_wr32(font_var32(G_font_glyphs, slot), make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + 3 * count)));
  return true;
}

void font_clear(int slot) {
  ds_wr8(font_var8(G_font_kind, slot), 0);
  ds_wr32(font_var32(G_font_glyphs, slot), 0);
  ds_wr32(font_var32(G_font_ofs, slot), 0);
  ds_wr32(font_var32(G_font_wid, slot), 0);
}

}  // namespace

far_ptr pal_load(uint16_t file_or_handle) {
  const uint16_t adapter = ds_rd8(layout_var(G_drv_adapter));
  ds_wr16(layout_var(G_pal_size), ds_rd16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * adapter)));
  int slot = 0;
  for (int i = 1; i < PAL_SLOTS && !slot; ++i)
    if (ds_rd32(pal_entry(i)) == 0) slot = i;
  if (!slot) return 0;
  far_ptr result = 0;
  {
    const res::chunk_file f(file_or_handle);
    if (f.h) result = pal_read(f.h);
  }
  ds_wr32(pal_entry(slot), result);
  return result;
}

void pal_free(far_ptr pal) {
  if (pal == 0) return;
  for (int i = 1; i < PAL_SLOTS; ++i)
    if (ds_rd32(pal_entry(i)) == pal) {
      dos_free(pal);
      ds_wr32(pal_entry(i), 0);
      return;
    }
}

int16_t font_load(uint16_t file_or_handle) {
  int slot = 0;
  for (int i = FONT_FIRST_LOADED; i < FONT_SLOT_COUNT && !slot; ++i)
    if (ds_rd32(font_var32(G_font_glyphs, i)) == 0) slot = i;
  if (!slot) return 0;
  // Every way out closes what was opened here (the stream closes inside).
  const res::chunk_file f(file_or_handle);
  if (!f.h) return 0;
  const uint16_t saved = dg_sp;
  const int32_t found = chunk_find(f.h, ds_lit("FNT:"), 0);
  dg_sp = saved;
  if (found < 0) return 0;
  bool ok = true;
  const uint8_t h = read_byte(f.h, &ok);
  if (!ok) return 0;
  // FFh, FEh and FDh give kinds 1, 2 and 3 (100h - h); any other value is a
  // bit-per-pixel font h pixels wide.
  const uint8_t kind = h >= FNT_PROP_BYTES ? static_cast<uint8_t>(0x100 - h) : 0;
  ds_wr8(font_var8(G_font_w, slot), h);
  ds_wr8(font_var8(G_font_kind, slot), kind);
  const bool loaded = (kind & 1) ? font_packed(f.h, slot) : font_plain(f.h, slot, kind);
  if (!loaded) {
    font_clear(slot);
    return 0;
  }
  return static_cast<int16_t>(slot);
}

void font_free(int16_t slot) {
  // Only loaded slots: slot 1 holds the BIOS set, which no heap owns.
  if (slot < FONT_FIRST_LOADED || slot >= FONT_SLOT_COUNT) return;
  const far_ptr glyphs = ds_rd32(font_var32(G_font_glyphs, slot));
  if (glyphs == 0) return;
  if (glyphs == ds_rd32(font_var32(G_font_glyphs, 0))) {
    font_clear(0);
    for (int index : {G_font_count, G_font_first, G_font_uline, G_font_h, G_font_w})
      ds_wr8(font_var8(index, 0), 0);
  }
  const far_ptr ofs = ds_rd32(font_var32(G_font_ofs, slot));
  if (ofs)
    dos_free(ofs);
  else
    rtl_free(far_off(glyphs));
  font_clear(slot);
}

namespace {

[[maybe_unused]] const bool res_font_codeptrs = [] {
  codeptr_register_shared(F_pal_load, codeptr_thunk<pal_load>);
  codeptr_register_shared(F_pal_free, codeptr_thunk<pal_free>);
  codeptr_register_shared(F_font_load, codeptr_thunk<font_load>);
  codeptr_register_shared(F_font_free, codeptr_thunk<font_free>);
  return true;
}();

}  // namespace
