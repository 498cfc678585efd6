// DAC access and palettes (pal_set, pal_fade, colour cycling) and the
// chunky-to-planar row converter.
#include "gfx/pal.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"

namespace {

// Moves colours between near buffers and the DAC, sets and fades the current palette through the
// driver, and rotates colour blocks inside the palette shadow. pal_set provides the shadow,
// pal_fade records its level and colour, and pal_cycle_block fills a table of blocks.
// pal_cycle_step then rotates those blocks in the shadow and repeats the fade step with the
// recorded state, so cycling keeps the fade level in force. A separate converter turns one row of
// byte pixels into bit-planes.
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr int SLOT_SET_PALETTE = 20;
constexpr int SLOT_FADE_STEP = 34;

uint16_t cyc_entry(int array, int16_t i) {
  return static_cast<uint16_t>(layout_var(array) + 2 * static_cast<uint16_t>(i));
}

}  // namespace

void dac_write(uint16_t buf, uint16_t first, uint16_t count) {
  vga_wait_vretrace_active();
  // One index write is enough, since the DAC moves on to the next colour after three data bytes.
  vga_out(PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(first));
  for (uint32_t i = 0; i < 3u * count; ++i) vga_out(PORT_DAC_DATA, ds_rd8(static_cast<uint16_t>(buf + i)));
}

void dac_read(uint16_t buf, uint16_t first, uint16_t count) {
  vga_wait_vretrace_active();
  vga_out(PORT_DAC_READ_INDEX, static_cast<uint8_t>(first));
  for (uint32_t i = 0; i < 3u * count; ++i) ds_wr8(static_cast<uint16_t>(buf + i), vga_in(PORT_DAC_DATA));
}

void dac_set_regs(uint16_t buf, uint16_t first, uint16_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const auto at = static_cast<uint16_t>(buf + 3 * i);
    // The register number wraps at 256: first 250 with count 10 sets 250 to 255 and then 0 to 3.
    vga_dac_set(static_cast<uint8_t>(first + i), ds_rd8(at), ds_rd8(static_cast<uint16_t>(at + 1)),
                ds_rd8(static_cast<uint16_t>(at + 2)));
  }
}

void dac_get_regs(uint16_t buf, uint16_t first, uint16_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t rgb[3];
    vga_dac_get(static_cast<uint8_t>(first + i), &rgb[0], &rgb[1], &rgb[2]);
    for (uint32_t k = 0; k < 3; ++k) ds_wr8(static_cast<uint16_t>(buf + 3 * i + k), rgb[k]);
  }
}

// Derived from the index alone, without touching a port: 9 gives 1.
uint16_t atc_get_reg(uint16_t i) { return i & 7; }

void c2p_row(uint16_t src, uint16_t dst) {
  for (uint16_t g = 0; g < C2P_PIXELS / 8; ++g) {
    uint8_t px[8];
    for (uint16_t k = 0; k < 8; ++k) px[k] = ds_rd8(static_cast<uint16_t>(src + 8 * g + k));
    for (uint16_t p = 0; p < C2P_PLANES; ++p) {
      uint8_t b = 0;
      // The leftmost pixel is shifted in first and ends in bit 7; if only the first and last of
      // the eight have bit p set, the byte is 81h.
      for (uint16_t k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | ((px[k] >> p) & 1));
      // Planes lie one after another, so group 2 of plane 3 goes to dst + 122.
      ds_wr8(static_cast<uint16_t>(dst + p * C2P_PLANE_BYTES + g), b);
    }
  }
}

far_ptr pal_set(far_ptr pal) {
  const uint16_t adapter = drv_rd8(DRV_ADAPTER);
  const uint16_t size = ds_rd16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * adapter));
  ds_wr16(layout_var(G_pal_size), size);
  const uint16_t shadow = ds_pal_slot();
  // Room for two palettes, so a size of 768 takes 1536 bytes. An existing shadow is kept even if
  // the size word has just changed.
  if (ds_rd32(shadow) == 0 && size != 0) ds_wr32(shadow, dos_alloc(uint32_t{size} * 2, 0, 0));
  const uint16_t current = layout_var(G_pal_current);
  // Tested only after the shadow is set up, so a plain query can allocate it too.
  if (pal == 0) return ds_rd32(current);
  // Keeps the pointer and not the colours; a later call with 0 returns this same address.
  ds_wr32(current, pal);
  drv_call(SLOT_SET_PALETTE, pal);
  return pal;
}

uint16_t pal_fade(uint16_t first, uint16_t count, uint16_t colour, uint16_t level) {
  // Recorded for pal_cycle_step, which repeats the fade over all 256 colours; first and count are
  // not kept.
  ds_wr16(layout_var(G_fade_level), level);
  ds_wr16(layout_var(G_fade_colour), colour);
  return static_cast<uint16_t>(drv_call(SLOT_FADE_STEP, first, count, colour, level));
}

int16_t pal_cycle_block(int16_t first, int16_t count, int16_t step) {
  const uint16_t count_at = layout_var(G_cyc_count);
  // Only the count is cleared; the old entries stay in the table until new blocks overwrite them.
  if (first < 0) {
    ds_wr16(count_at, 0);
    return 0;
  }
  const auto n = static_cast<int16_t>(ds_rd16(count_at));
  if (drv_rd8(DRV_DAC_FLAG) == 0 || count < 2 || n > CYC_MAX - 1) return 0;
  // Turning backwards is the same as turning forwards by the rest of the block: step -1 in a block
  // of 16 becomes 15.
  if (step < 0) step = static_cast<int16_t>(step + count);
  // A block past colour 255, or a rotation by less than nothing or by more
  // than the block, would make pal_cycle_step write outside the block (and
  // past the palette): refused like any other block that cannot be added.
  if (int32_t{first} + count > 256 || step < 0 || step > count) return 0;
  const int16_t slot = n < 0 ? int16_t{0} : n;
  // The table holds byte offsets, three per colour: first 32, count 16 and step 1 are stored as
  // 96, 144 and 3.
  ds_wr16(cyc_entry(G_cyc_start3, slot), static_cast<uint16_t>(first * 3));
  ds_wr16(cyc_entry(G_cyc_end3, slot), static_cast<uint16_t>((first + count) * 3));
  ds_wr16(cyc_entry(G_cyc_step3, slot), static_cast<uint16_t>(step * 3));
  ds_wr16(count_at, static_cast<uint16_t>(slot + 1));
  return static_cast<int16_t>(slot + 1);
}

void pal_cycle_step() {
  if (drv_rd8(DRV_DAC_FLAG) == 0) return;
  const far_ptr shadow = ds_rd32(ds_pal_slot());
  // Without a shadow (segment 0 holds the vectors) there is nothing to
  // rotate; the fade step then only sets the DAC index, as it does there.
  if (far_seg(shadow) != 0) {
    const uint32_t work = far_lin(shadow), as_set = work + PAL_BYTES;
    uint8_t* first = mem_range(work, PAL_BYTES);
    uint8_t* second = mem_range(as_set, PAL_BYTES);
    // The working half serves as an unrotated source, because moving colours within one buffer
    // would overwrite some before they were read.
    for (uint16_t i = 0; i < PAL_BYTES; ++i) first[i] = second[i];
    const auto n = static_cast<int16_t>(ds_rd16(layout_var(G_cyc_count)));
    for (int16_t b = 0; b < n && b < CYC_ROOM; ++b) {
      const int32_t start = static_cast<int16_t>(ds_rd16(cyc_entry(G_cyc_start3, b)));
      const int32_t end = static_cast<int16_t>(ds_rd16(cyc_entry(G_cyc_end3, b)));
      const int32_t step = static_cast<int16_t>(ds_rd16(cyc_entry(G_cyc_step3, b)));
      // Blocks come from pal_cycle_block; a table changed behind its back
      // that reaches outside the palette is left alone.
      if (start < 0 || step < 0 || start + step > end || end > PAL_BYTES) continue;
      // With 96, 144 and 3, bytes 96 to 140 move up to 99 to 143, and the next loop brings the old
      // 141 to 143 round to 96. The result stays in the shadow, so successive steps add up.
      for (int32_t i = start; i < end - step; ++i) second[i + step] = first[i];
      for (int32_t i = 0; i < step; ++i) second[start + i] = first[end - step + i];
    }
  }
  drv_call(SLOT_FADE_STEP, uint16_t{0}, uint16_t{256}, ds_rd16(layout_var(G_fade_colour)),
           ds_rd16(layout_var(G_fade_level)));
}

namespace {

template <auto F>
constexpr codeptr_fn pal_thunk = codeptr_thunk<F>;

// Registration is a side effect of initialising this constant; its value is not used.
[[maybe_unused]] const bool pal_codeptrs = [] {
  codeptr_register_shared(F_pal_set, pal_thunk<pal_set>);
  codeptr_register_shared(F_pal_fade, pal_thunk<pal_fade>);
  codeptr_register_shared(F_pal_cycle_block, pal_thunk<pal_cycle_block>);
  codeptr_register_shared(F_pal_cycle_step, pal_thunk<pal_cycle_step>);
  return true;
}();

}  // namespace
