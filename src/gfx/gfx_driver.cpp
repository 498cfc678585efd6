// The graphics driver block, its jump table and start-up, the lookup cache
// of the slot calls, the thunks, the drawing-state save and the recorder's
// slot sets.
#include "gfx/gfx_driver.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "dos/platform.h"
#include "dos/res_bitmap.h"
#include "dos/vga.h"
#include "gfx/gfx_text.h"
#include "gfx/vga_drv.h"

namespace {

// Sets up the graphics driver and routes calls to it. gfx_init chooses by adapter whether to
// install; install_vga then builds an image block of entry offsets, registers a native routine at
// each resulting address and fills the running program's jump table. Later calls name a slot
// number: drv_entry reads the slot's far pointer and vid_lookup resolves it through a small cache,
// so rewriting a slot changes what runs next. The recorder sets swap four of those slots, and the
// state routines copy drawing settings between the driver record and a caller's record.
template <auto F>
constexpr codeptr_fn T = codeptr_thunk<F>;

}  // namespace

// clang-format off
const drv_slot_row drv_table[DRV_SLOTS] = {
    {0x0000, T<drv_init>, "drv_init"},                 {0x0E72, T<drv_glyph1>, "drv_glyph1"},
    {0x0753, T<drv_line>, "drv_line"},                 {0x0E58, T<drv_sprite>, "drv_sprite"},
    {0x1103, T<drv_copy_rect>, "drv_copy_rect"},       {0x0F67, T<drv_get_rect>, "drv_get_rect"},
    {0x0FCA, T<drv_rect_size>, "drv_rect_size"},       {0x0FD6, T<drv_put_rect>, "drv_put_rect"},
    {0x10AD, T<drv_flip>, "drv_flip"},                 {0x01EE, T<drv_nop>, "drv_nop"},
    {0x02B1, drv_hspan_entry, "drv_hspan"},            {0x0205, drv_hspan_dither_entry, "drv_hspan_dither"},
    {0x064D, T<drv_nop>, "drv_nop"},                   {0x0CD6, T<drv_bm_size>, "drv_bm_size"},
    {0x0D09, T<drv_bm_layout>, "drv_bm_layout"},       {0x0E04, T<drv_bm_merge_hi>, "drv_bm_merge_hi"},
    {0x064C, T<drv_nop>, "drv_nop"},                   {0x126D, T<drv_nib_put>, "drv_nib_put"},
    {0x131C, T<drv_nib_or_hi>, "drv_nib_or_hi"},       {0x050E, T<drv_cols_xlat>, "drv_cols_xlat"},
    {0x0C16, T<drv_set_palette>, "drv_set_palette"},   {0x103F, T<drv_get_pixel>, "drv_get_pixel"},
    {0x1075, T<drv_put_pixel>, "drv_put_pixel"},       {0x1173, T<drv_span_copy>, "drv_span_copy"},
    {0x1252, T<drv_span_copy_ofs>, "drv_span_copy_ofs"}, {0x01EE, T<drv_nop>, "drv_nop"},
    {0x01EE, T<drv_nop>, "drv_nop"},                   {0x0932, T<drv_poly_spans>, "drv_poly_spans"},
    {0x01EE, T<drv_nop>, "drv_nop"},                   {0x1412, T<drv_sprite_flip>, "drv_sprite_flip"},
    {0x1FCC, T<drv_cache_blit>, "drv_cache_blit"},     {0x2067, T<drv_cache_upload>, "drv_cache_upload"},
    {0x2113, T<drv_cache_reset>, "drv_cache_reset"},   {0x2128, T<drv_sprite_opaque>, "drv_sprite_opaque"},
    {0x0C58, T<drv_fade_step>, "drv_fade_step"},       {0x0BC2, T<drv_dac_upload>, "drv_dac_upload"},
    {0x0334, T<drv_span_tex>, "drv_span_tex"},         {0x0438, T<drv_span_cols>, "drv_span_cols"},
    {0x064E, T<drv_row_copy>, "drv_row_copy"},         {0x24CF, T<drv_nop>, "drv_nop"},
    {0x01EE, T<drv_nop>, "drv_nop"}, {0x01EE, T<drv_nop>, "drv_nop"}, {0x01EE, T<drv_nop>, "drv_nop"},
    {0x01EE, T<drv_nop>, "drv_nop"}, {0x01EE, T<drv_nop>, "drv_nop"}, {0x01EE, T<drv_nop>, "drv_nop"},
    {0x01EE, T<drv_nop>, "drv_nop"}, {0x01EE, T<drv_nop>, "drv_nop"}, {0x01EE, T<drv_nop>, "drv_nop"},
    {0x0000, T<drv_init>, "drv_init"},
};
// clang-format on

namespace {

// The lookup cache of the slot calls: 32 entries filled round robin, for
// one program and one state of the absolute registrations.
constexpr int CACHE_ENTRIES = 32;
// An entry is in use only when fn is set; vid_lookup tests fn before it compares the pointer.
struct cache_entry {
  far_ptr p;
  codeptr_fn fn;
};
cache_entry cache[CACHE_ENTRIES];
// Counts on past 32 and is reduced modulo CACHE_ENTRIES on use, so the 33rd insertion since a
// clear replaces entry 0.
unsigned cache_next;
// The program the entries belong to; routines are registered per program, so a change of program
// empties the cache.
int cache_owner = -1;
// The registration generation at the last clear; a different number means that cached routines may
// be out of date.
uint32_t cache_abs_gen;
// Set when gfx_init registered the entry points anew.
bool regen;

void cache_clear() {
  for (auto& e : cache) e = {0, nullptr};
  cache_next = 0;
}

// Marks the saved mode as used up, so that a second gfx_restore_text does nothing.
constexpr uint8_t BIOS_MODE_NONE = 0xFF;
// Bits 4 and 5 of the BIOS equipment byte hold the initial video mode; 10b stands for 80-column
// colour.
constexpr uint8_t EQUIP_VIDEO_BITS = 0x30;
constexpr uint8_t EQUIP_COLOUR_80 = 0x20;

// A slot is a 4-byte far pointer, so slot 10 lies 40 bytes into the table.
uint16_t gd_jump_slot(int n) { return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n); }

// The four slots of the recorder's sets, in their stored order.
constexpr int SET_SLOTS[4] = {22, 10, 2, 27};

// In both directions `to` is the address of the set, 16 bytes in SET_SLOTS order; the flag decides
// whether the set or the jump table is overwritten.
void set_copy(uint16_t to, bool from_table_to_set) {
  for (int i = 0; i < 4; ++i) {
    const uint16_t slot = gd_jump_slot(SET_SLOTS[i]);
    const auto at = static_cast<uint16_t>(to + 4 * i);
    if (from_table_to_set)
      ds_wr32(at, ds_rd32(slot));
    else
      ds_wr32(slot, ds_rd32(at));
  }
}

// Gives both font slots the 8 x 8 BIOS font. The glyph pointers are 4 bytes apart, while width,
// height, first character and count are byte arrays indexed by the same slot.
void fonts_to_bios_set() {
  const uint16_t glyphs = layout_var(G_font_glyphs);
  for (uint16_t s = 0; s < 2; ++s) {
    ds_wr32(static_cast<uint16_t>(glyphs + 4 * s), BIOS_FONT_8X8);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_W + s), 8);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_H + s), 8);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_FIRST + s), 0);
    drv_wr8(static_cast<uint16_t>(DRV_FONT_COUNT + s), 255);
  }
}

// Step 5 of gfx_init: the image, its registrations and the driver's set-up.
void install_vga() {
  // Set ahead of the allocation and taken back to 0 if that fails; gfx_init reads this byte
  // afterwards to learn the outcome.
  drv_wr8(DRV_ADAPTER, ADAPTER_VGA);
  const uint16_t block_var = layout_var(G_gfx_driver_block);
  const far_ptr old = ds_rd32(block_var);
  // The old image goes before the new one is requested. The variable is then overwritten even by a
  // failed allocation, so the freed block is not freed again by the next gfx_init.
  if (old) dos_free(old);
  const far_ptr img = dos_alloc(IMG_BYTES, 0, 0);
  ds_wr32(block_var, img);
  if (!img) {
    drv_wr8(DRV_ADAPTER, 0);
    return;
  }
  const uint16_t seg = far_seg(img);
  for (int n = 0; n < DRV_SLOTS; ++n) {
    // Each entry is an offset word followed by a zero word.
    fp_wr16(seg, static_cast<uint16_t>(far_off(img) + IMG_ENTRIES + 4 * n), drv_table[n].entry);
    fp_wr16(seg, static_cast<uint16_t>(far_off(img) + IMG_ENTRIES + 4 * n + 2), 0);
  }
  if (seg == 0) return;
  ds_wr32(layout_var(G_gfx_driver_ptr), img);
  // The addresses must be registered before the call below, which goes through one of them. Rows
  // that share an offset, such as 01EEh, also share their routine, so a repeated registration
  // names the same function.
  for (const drv_slot_row& row : drv_table) codeptr_register_abs(make_far(seg, row.entry), row.fn);
  // The new image may land on the segment of the old one, where equal far pointers would still
  // match cached entries; the flag makes vid_lookup drop them.
  regen = true;
  // Entry 0 is drv_init. It gets the driver record and the callbacks, and returns the far address
  // of the table that the loop below reads.
  const uint32_t table = codeptr_call(make_far(seg, drv_table[0].entry), drv_rec(),
                                      make_far(cur_dgroup, layout_var(G_drv_callbacks)));
  // The number of slots copied depends on the program, as the flight program's jump table has its
  // own length. Only the offset word of each entry is read; the segment is that of the returned
  // table.
  const int slots = prog_current_id() == PROG_KV ? DRV_SLOTS_KV : DRV_SLOTS;
  const uint16_t s = far_seg(table);
  for (int n = 0; n < slots; ++n)
    ds_wr32(gd_jump_slot(n), make_far(s, fp_rd16(s, static_cast<uint16_t>(far_off(table) + 4 * n))));
}

}  // namespace

// The driver record begins at the text foreground variable, and this near offset is what drv_init
// receives.
uint16_t drv_rec() { return layout_var(G_drv_text_fg); }

uint16_t drv_image_seg() { return far_seg(ds_rd32(layout_var(G_gfx_driver_ptr))); }

// Returns the installed adapter, or 0 when no driver went in. The last two arguments are ignored.
// It can be called again: the palette block, the driver image and the span buffer of an earlier
// call are released on the way.
int16_t gfx_init(uint8_t adapter, uint16_t, uint16_t) {
  ds_wr8(layout_var(G_gfx_req_adapter), adapter);
  drv_wr8(DRV_YSHIFT, 0);
  drv_wr8(DRV_DAC_FLAG, 0);
  drv_wr16(DRV_SCR_W, 320);
  drv_wr16(DRV_SCR_H, 200);
  // The far pointer is stored as two words, offset first; both are cleared after the release so
  // that a later call does not free the block twice.
  const far_ptr pal = drv_rd16(DRV_PAL_SLOT) | uint32_t{drv_rd16(DRV_PAL_SLOT + 2)} << 16;
  if (pal) {
    dos_free(pal);
    drv_wr16(DRV_PAL_SLOT, 0);
    drv_wr16(DRV_PAL_SLOT + 2, 0);
  }
  // Must come before the switch, where adapter 9 alters the same byte. The masked value is at most
  // 30h and so never equals BIOS_MODE_NONE, which arms gfx_restore_text again.
  ds_wr8(layout_var(G_gfx_bios_mode), lin_rd8(MM_EQUIPMENT) & EQUIP_VIDEO_BITS);

  // With the hardware present a request of 0 installs the driver too; without it only an explicit
  // ADAPTER_VGA does.
  const bool vga = drv_rd8(DRV_HW_PRESENT) != 0;
  bool install = false;
  if (vga) {
    switch (adapter) {
      case 0:
      case ADAPTER_VGA: install = true; break;
      case 9:
        // Selects 80-column colour in the equipment byte before mode 3 is set and leaves the other
        // bits alone: 3Dh becomes 2Dh. No driver is installed for this request.
        lin_wr8(MM_EQUIPMENT, static_cast<uint8_t>((lin_rd8(MM_EQUIPMENT) & ~EQUIP_VIDEO_BITS) | EQUIP_COLOUR_80));
        vga_set_mode(3);
        break;
      // Requests like this one change only the recorded screen size; the adapter still ends up as
      // 0.
      case 12: drv_wr16(DRV_SCR_H, 350); break;
      case 13: drv_wr16(DRV_SCR_H, 480); break;
      default: break;
    }
  } else {
    switch (adapter) {
      case ADAPTER_VGA: install = true; break;
      case 4: drv_wr16(DRV_SCR_W, 640); break;
      case 12: drv_wr16(DRV_SCR_H, 350); break;
      case 13: drv_wr16(DRV_SCR_H, 480); break;
      default: break;
    }
  }
  if (install)
    install_vga();
  else
    drv_wr8(DRV_ADAPTER, 0);

  // This store and the two page words are written even when no driver was installed, since the
  // early return comes after them.
  lin_wr16(MM_INTER_APP, cur_dgroup);
  // Reads start on the front page and writes on the back page.
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_FRONT));
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
  const uint8_t installed = drv_rd8(DRV_ADAPTER);
  if (installed == 0) return 0;

  // The span buffer, with 16 bytes in front of row 0 for a list header. A
  // failed allocation leaves no buffer (segment 0), so that nothing fills
  // spans into the block just freed.
  const uint16_t span = drv_rd16(DRV_SPAN_SEG);
  // The stored segment is one paragraph past the start of the block: a block at 3000h is kept as
  // 3001h, so 3000h is what has to be freed.
  if (span != 0) dos_free(make_far(static_cast<uint16_t>(span - 1), 0));
  drv_wr16(DRV_SPAN_SEG, 0);
  // The size doubles with each step of DRV_YSHIFT.
  const far_ptr buf = dos_alloc(uint32_t{SPAN_BUF_BYTES} << drv_rd8(DRV_YSHIFT), 0, 0);
  if (!buf) return installed;
  drv_wr16(DRV_SPAN_SEG, static_cast<uint16_t>(far_seg(buf) + 1));
  fonts_to_bios_set();
  return installed;
}

// Returns the mode it restored, or BIOS_MODE_NONE when there was nothing to restore. The saved
// mode is consumed, so repeated calls on the way out set the text mode once.
int gfx_restore_text() {
  const uint16_t at = layout_var(G_gfx_bios_mode);
  const uint8_t mode = ds_rd8(at);
  if (mode == BIOS_MODE_NONE) return BIOS_MODE_NONE;
  bios_set_text_mode(mode);
  ds_wr8(at, BIOS_MODE_NONE);
  return mode;
}

void gfx_ega_restore() {
  if (drv_rd8(DRV_EGA_MODE) != 16) return;
  // Each word carries the register index in its low byte and the value in its high byte: 0205h
  // writes 2 to graphics register 5, FF08h opens the whole bit mask, and 0F02h enables all four
  // planes.
  vga_outw(0x3CE, 0x0205);
  vga_outw(0x3CE, 0xFF08);
  vga_outw(0x3C4, 0x0F02);
}

// The record is a near offset in the data segment and belongs to the caller, so saves can nest
// when each uses its own record. A field added here needs its counterpart in gfx_state_restore.
void gfx_state_save(uint16_t rec) {
  auto at = [rec](uint16_t f) { return static_cast<uint16_t>(rec + f); };
  ds_wr16(at(DS_CLIP_X1), drv_rd16(DRV_CLIP_X1));
  ds_wr16(at(DS_CLIP_X2), drv_rd16(DRV_CLIP_X2));
  ds_wr16(at(DS_CLIP_Y1), drv_rd16(DRV_CLIP_Y1));
  ds_wr16(at(DS_CLIP_Y2), drv_rd16(DRV_CLIP_Y2));
  ds_wr8(at(DS_CLIP_ON), drv_rd8(DRV_CLIP_ON));
  ds_wr8(at(DS_BYTE32), drv_rd8(DRV_STATE_BYTE));
  // The font is not copied from the driver record: gfx_font_select supplies the value, and
  // gfx_state_restore hands it back to the same routine.
  ds_wr16(at(DS_FONT), static_cast<uint16_t>(gfx_font_select(0)));
  ds_wr16(at(DS_PAGE_BACK), drv_rd16(DRV_PAGE_BACK));
  ds_wr16(at(DS_PAGE_FRONT), drv_rd16(DRV_PAGE_FRONT));
  ds_wr16(at(DS_PAGE_BG), drv_rd16(DRV_PAGE_BG));
  ds_wr16(at(DS_PAGE_READ), drv_rd16(DRV_PAGE_READ));
  ds_wr16(at(DS_PAGE_WRITE), drv_rd16(DRV_PAGE_WRITE));
  ds_wr8(at(DS_TEXT_FG), drv_rd8(DRV_TEXT_FG));
  ds_wr8(at(DS_TEXT_BG), drv_rd8(DRV_TEXT_BG));
  ds_wr8(at(DS_TEXT_FLAGS), drv_rd8(DRV_TEXT_FLAGS));
  ds_wr8(at(DS_DRAW_COL), drv_rd8(DRV_DRAW_COL));
  ds_wr8(at(DS_FILL_COL), drv_rd8(DRV_FILL_COL));
  ds_wr8(at(DS_FILL_ON), drv_rd8(DRV_FILL_ON));
}

int16_t gfx_state_restore(uint16_t rec) {
  auto at = [rec](uint16_t f) { return static_cast<uint16_t>(rec + f); };
  drv_wr16(DRV_CLIP_X1, ds_rd16(at(DS_CLIP_X1)));
  drv_wr16(DRV_CLIP_X2, ds_rd16(at(DS_CLIP_X2)));
  drv_wr16(DRV_CLIP_Y1, ds_rd16(at(DS_CLIP_Y1)));
  drv_wr16(DRV_CLIP_Y2, ds_rd16(at(DS_CLIP_Y2)));
  drv_wr8(DRV_CLIP_ON, ds_rd8(at(DS_CLIP_ON)));
  drv_wr8(DRV_STATE_BYTE, ds_rd8(at(DS_BYTE32)));
  drv_wr16(DRV_PAGE_BACK, ds_rd16(at(DS_PAGE_BACK)));
  drv_wr16(DRV_PAGE_FRONT, ds_rd16(at(DS_PAGE_FRONT)));
  drv_wr16(DRV_PAGE_BG, ds_rd16(at(DS_PAGE_BG)));
  drv_wr16(DRV_PAGE_READ, ds_rd16(at(DS_PAGE_READ)));
  drv_wr16(DRV_PAGE_WRITE, ds_rd16(at(DS_PAGE_WRITE)));
  drv_wr8(DRV_TEXT_FG, ds_rd8(at(DS_TEXT_FG)));
  drv_wr8(DRV_TEXT_BG, ds_rd8(at(DS_TEXT_BG)));
  drv_wr8(DRV_TEXT_FLAGS, ds_rd8(at(DS_TEXT_FLAGS)));
  drv_wr8(DRV_DRAW_COL, ds_rd8(at(DS_DRAW_COL)));
  drv_wr8(DRV_FILL_COL, ds_rd8(at(DS_FILL_COL)));
  drv_wr8(DRV_FILL_ON, ds_rd8(at(DS_FILL_ON)));
  return gfx_font_select(static_cast<int16_t>(ds_rd16(at(DS_FONT))));
}

// Reading clears the flag. vid_lookup relies on it to notice a new driver image, so another caller
// would take that signal away.
int gfx_init_generation() {
  const int r = regen ? 1 : 0;
  regen = false;
  return r;
}

// Resolves a far pointer to its routine, or null when the pointer is 0 or nothing is registered
// there.
codeptr_fn vid_lookup(far_ptr p) {
  const int owner = prog_current_id();
  const uint32_t gen = codeptr_abs_generation();
  // When the program has changed, the flag is not read and stays set; the next lookup then clears
  // the cache once more, which costs only speed.
  if (owner != cache_owner || gfx_init_generation() != 0 || gen != cache_abs_gen) {
    cache_clear();
    cache_owner = owner;
    cache_abs_gen = gen;
  }
  if (p == 0) return nullptr;
  for (const cache_entry& e : cache)
    if (e.fn && e.p == p) return e.fn;
  const codeptr_fn fn = codeptr_lookup(p);
  // Failed lookups are not cached, so a routine registered later is still found.
  if (fn) {
    cache[cache_next % CACHE_ENTRIES] = {p, fn};
    ++cache_next;
  }
  return fn;
}

// The slot is read anew on each call, so a hook or a selected set takes effect at once. The number
// n is not checked against the table's length; an empty or unregistered slot stops the game.
codeptr_fn drv_entry(int n) {
  const codeptr_fn fn = vid_lookup(ds_rd32(gd_jump_slot(n)));
  if (!fn) host_fatal("graphics driver slot %d is empty", n);
  return fn;
}

// The number given to drv_call is the position in drv_table, as 4 is drv_copy_rect and 8 is
// drv_flip.
void gfx_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h) { drv_call(4, x, y, w, h); }
void gfx_get_rect(far_ptr dst, int16_t x, int16_t y, int16_t w, int16_t h) { drv_call(5, dst, x, y, w, h); }
uint16_t gfx_rect_size(int16_t w, int16_t h) { return static_cast<uint16_t>(drv_call(6, w, h)); }
void gfx_put_rect(far_ptr src, int16_t x, int16_t y, int16_t w, int16_t h) { drv_call(7, src, x, y, w, h); }
void gfx_flip(uint16_t wait) { drv_call(8, wait); }
void gfx_nib_put(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows) {
  drv_call(17, src, column, y, width, rows);
}
void gfx_nib_or_hi(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows) {
  drv_call(18, src, column, y, width, rows);
}
void gfx_span_copy(far_ptr list) { drv_call(23, list); }
// The driver's own table has drv_nop in slot 25.
void gfx_entry25(uint16_t w) { drv_call(25, w); }
void gfx_poly_spans(far_ptr list) { drv_call(27, list); }
uint32_t gfx_sprite_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags) { return drv_call(29, frame, x, y, flags); }
void gfx_cache_blit(uint16_t frame, int16_t x, int16_t y) { drv_call(30, frame, x, y); }
uint16_t gfx_cache_upload(uint16_t set) { return static_cast<uint16_t>(drv_call(31, set)); }
void gfx_cache_reset(uint16_t set) {
  // The driver gets the set first, while its table still exists; bmp_free_table releases that
  // afterwards.
  drv_call(32, set);
  bmp_free_table(set);
}
uint32_t gfx_sprite_opaque(uint16_t frame, int16_t x, int16_t y) { return drv_call(33, frame, x, y); }

uint32_t gfx_sprite_scn_ind(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  // Goes through a far pointer variable instead of a jump table slot, so drv_entry's check for an
  // empty slot does not apply.
  return codeptr_call(ds_rd32(layout_var(G_scn_draw_fn)), frame, x, y, flags);
}
void gfx_sprite_rotated_ind(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                            int16_t py) {
  codeptr_call(ds_rd32(layout_var(G_rot_fn)), frame, x, y, angle, w, h, px, py);
}

// Only gives the host its turn; the result is always 0.
int vid_present() {
  host_pump();
  return 0;
}

uint16_t ds_pal_slot() { return layout_var(G_pal_slot); }
uint16_t ds_font_glyphs() { return layout_var(G_font_glyphs); }

// Snapshots the four slots as they stand now; drv_set_select later puts this snapshot into the
// jump table.
void drv_set_record() { set_copy(KV_SET_RECORDED, true); }

// Needs an earlier drv_set_record. The live slots are saved before they are overwritten, so a
// second select without drv_set_unselect between would save the recorded routines as the live
// ones.
void drv_set_select() {
  ds_wr8(KV_SET_SELECTED, 1);
  set_copy(KV_SET_LIVE, true);
  set_copy(KV_SET_RECORDED, false);
}

// Valid only after drv_set_select, which fills the live set that is copied back here.
void drv_set_unselect() {
  ds_wr8(KV_SET_SELECTED, 0);
  set_copy(KV_SET_LIVE, false);
}

// Returns the cache state to its values at program start; the jump table and the driver image are
// untouched.
void gfx_driver_reset() {
  cache_clear();
  cache_owner = -1;
  cache_abs_gen = 0;
  regen = false;
}

namespace {

// Runs during static initialisation, so these entry points can be looked up before gfx_init is
// called.
[[maybe_unused]] const bool gfx_driver_codeptrs = [] {
  codeptr_register_shared(F_gfx_copy_rect, T<gfx_copy_rect>);
  codeptr_register_shared(F_gfx_get_rect, T<gfx_get_rect>);
  codeptr_register_shared(F_gfx_rect_size, T<gfx_rect_size>);
  codeptr_register_shared(F_gfx_put_rect, T<gfx_put_rect>);
  codeptr_register_shared(F_gfx_flip, T<gfx_flip>);
  codeptr_register_shared(F_gfx_nib_put, T<gfx_nib_put>);
  codeptr_register_shared(F_gfx_nib_or_hi, T<gfx_nib_or_hi>);
  codeptr_register_shared(F_gfx_span_copy, T<gfx_span_copy>);
  codeptr_register_shared(F_gfx_entry25, T<gfx_entry25>);
  codeptr_register_shared(F_gfx_poly_spans, T<gfx_poly_spans>);
  codeptr_register_shared(F_gfx_sprite_flip, T<gfx_sprite_flip>);
  codeptr_register_shared(F_gfx_cache_blit, T<gfx_cache_blit>);
  codeptr_register_shared(F_gfx_cache_upload, T<gfx_cache_upload>);
  codeptr_register_shared(F_gfx_cache_reset, T<gfx_cache_reset>);
  codeptr_register_shared(F_gfx_sprite_opaque, T<gfx_sprite_opaque>);
  codeptr_register_shared(F_gfx_restore_text, T<gfx_restore_text>);
  codeptr_register_shared(F_gfx_ega_restore, T<gfx_ega_restore>);
  return true;
}();

// The DOS layer's exits restore text mode through this.
[[maybe_unused]] const bool gfx_driver_devices = [] {
  platform_devs.gfx_restore_text = gfx_restore_text;
  return true;
}();

}  // namespace
