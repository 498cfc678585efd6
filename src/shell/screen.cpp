// The mission shell's screen table and screens: the table file read into
// the near heap, the palettes chosen per screen (two fixed, one of them
// following the shared-picture screens), backgrounds drawn from the picture
// files or copied from the cache page, and the opening and showing of a
// screen. The table's names are read from the file; the marker names,
// extensions and file modes from the DOS program's data.
#include "shell/screen.h"

#include <string>

#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/prog.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/res_font.h"
#include "dos/res_screen.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/pal.h"
#include "shell/alert.h"
#include "shell/draw.h"

namespace {

// The number of screens is not a cell of the DOS program (it lived on the
// stack of the loader); it is kept here with the table it belongs to, so
// that a number outside the table is refused instead of read past it.
struct screen_table_count {
  uint16_t dgroup = 0;
  uint16_t table = 0;
  uint16_t count = 0;
};
screen_table_count g_screen_count;

uint16_t screens_known() {
  const screen_table_count& c = g_screen_count;
  if (c.dgroup != cur_dgroup || c.table == 0 || ds_rd16(LM_SCR_TABLE) != c.table) return 0;
  return c.count;
}

// The entry of screen i; a number outside the table stops the game.
uint16_t scr_entry(int16_t i) {
  const uint16_t n = screens_known();
  if (i < 0 || static_cast<uint16_t>(i) >= n) host_fatal(SCR_MSG_OUTSIDE, i, n);
  return static_cast<uint16_t>(ds_rd16(LM_SCR_TABLE) + SCR_ENTRY_BYTES * static_cast<uint16_t>(i));
}
uint16_t scr_pic_name(int16_t i) { return ds_rd16(static_cast<uint16_t>(scr_entry(i) + SCR_PIC_NAME)); }
uint16_t scr_strings_name(int16_t i) { return ds_rd16(static_cast<uint16_t>(scr_entry(i) + SCR_STRINGS_NAME)); }

bool is_plain(uint16_t name) { return rtl_strcmp(name, LM_SCR_PLAIN_NAME) == 0; }
bool is_shared(uint16_t name) { return rtl_strcmp(name, LM_SCR_SHARED_NAME) == 0; }

far_ptr sentinel() { return codeptr_far(FA_SCREEN_BG_SENTINEL); }

// A table file that cannot be used stops as a missing one would, after a
// trace line naming the file and the fault.
[[noreturn]] void screens_refuse(uint16_t file, const std::string& name, const char* fault) {
  host_tracef("[screens] %s: %s; refused as a missing screen table\n", name.c_str(), fault);
  if (file != 0) my_fclose(file);
  assert_fail0(LM_MOD_SCREEN, SCR_LINE_NO_TABLE);
}

}  // namespace

void screens_load() {
  StackMark mark;
  const uint16_t size_buf = stk_alloc(4);
  const uint16_t count_buf = stk_alloc(2);
  const uint16_t name = make_name(LM_SCR_TABLE_BASE, static_cast<int16_t>(module_latest()), LM_SCR_TABLE_EXT);
  const std::string shown = dos_path_copy(name);
  const uint16_t file = my_fopen(name, LM_SCR_TABLE_MODE);
  if (file == 0) assert_fail0(LM_MOD_SCREEN, SCR_LINE_NO_TABLE);
  if (my_fread(size_buf, 4, 1, file) != 1 || my_fread(count_buf, 2, 1, file) != 1)
    screens_refuse(file, shown, "the file ends inside its header");
  const uint16_t size = ds_rd16(size_buf);  // only the low word counts
  const uint16_t count = ds_rd16(count_buf);
  if (count >= 0x4000) screens_refuse(file, shown, "its count of entries does not fit 16 bits");
  if (size == 0) screens_refuse(file, shown, "its string block is empty");
  if (count == 0) screens_refuse(file, shown, "it holds no screen");
  const auto entry_bytes = static_cast<uint16_t>(count * SCRF_ENTRY_BYTES);

  const uint16_t block = xmalloc(size);
  const uint16_t table = xmalloc(entry_bytes);
  const uint16_t offsets = xmalloc(entry_bytes);
  if (my_fread(offsets, SCRF_ENTRY_BYTES, count, file) != count)
    screens_refuse(file, shown, "the file ends inside its entries");
  if (my_fread(block, size, 1, file) != 1) screens_refuse(file, shown, "the file ends inside its string block");
  my_fclose(file);

  // Every name starts inside the block and ends there: its offset is
  // below the block's last NUL.
  int32_t last_nul = -1;
  for (uint16_t k = 0; k < size; ++k)
    if (ds_rd8(static_cast<uint16_t>(block + k)) == 0) last_nul = k;
  for (uint16_t k = 0; k < 2 * count; ++k) {
    const uint16_t off = ds_rd16(static_cast<uint16_t>(offsets + 2 * k));
    if (off >= size) screens_refuse(0, shown, "a name's offset lies at or past the end of the string block");
    if (off > last_nul) screens_refuse(0, shown, "a name has no NUL inside the string block");
    ds_wr16(static_cast<uint16_t>(table + 2 * k), static_cast<uint16_t>(block + off));
  }
  xfree(offsets);
  ds_wr16(LM_SCR_TABLE, table);
  g_screen_count = {cur_dgroup, table, count};
}

void scr_init() {
  const uint16_t second = make_name(scr_pic_name(SCR_FIXED_PAL2_SCREEN), -1, LM_SCR_PAL_EXT);
  ds_wr32(LM_SCR_PAL2, pal_load(second));
  const uint16_t first = make_name(scr_pic_name(SCR_FIXED_PAL1_SCREEN), -1, LM_SCR_PAL_EXT);
  ds_wr32(LM_SCR_PAL1, pal_load(first));
  screen_open(SCR_FIXED_PAL1_SCREEN, 0, 0, 0);
  copy_bg_to_back();
}

far_ptr scr_palette(int16_t i) {
  const uint16_t name = scr_pic_name(i);
  ds_wr16(LM_SCR_CURRENT, static_cast<uint16_t>(i));
  if (is_plain(name)) return ds_rd32(LM_SCR_PAL1);
  if (is_shared(name)) {
    if (static_cast<int16_t>(ds_rd16(LM_SCR_PAL2_SCREEN)) == i) return ds_rd32(LM_SCR_PAL2);
    const far_ptr old = ds_rd32(LM_SCR_PAL2);
    if (old != 0) pal_free(old);
    ds_wr16(LM_SCR_PAL2_SCREEN, static_cast<uint16_t>(i));
    const far_ptr pal = pal_load(make_name(name, -1, LM_SCR_PAL_EXT));
    ds_wr32(LM_SCR_PAL2, pal);
    return pal;
  }
  return pal_load(make_name(name, -1, LM_SCR_PAL_EXT));
}

void scr_pal_release(far_ptr pal) {
  if (pal == ds_rd32(LM_SCR_PAL1) || pal == ds_rd32(LM_SCR_PAL2)) return;
  pal_free(pal);
}

void scr_draw_bg(int16_t i) {
  const uint16_t name = scr_pic_name(i);
  if (is_plain(name)) {
    screen_clear_black();
    return;
  }
  write_back();
  const uint8_t adapter = drv_rd8(DRV_ADAPTER);
  if (is_shared(name) && (adapter == SCR_ADAPTER_MCGA || adapter == SCR_ADAPTER_VGA)) {
    drv_wr16(DRV_PAGE_READ, SCR_CACHE_PAGE);
    drv_wr16(DRV_PAGE_WRITE, SCR_CACHE_PAGE);
    if (static_cast<int16_t>(ds_rd16(LM_SCR_CACHED)) != i) {
      ds_wr16(LM_SCR_CACHED, static_cast<uint16_t>(i));
      drv_wr8(DRV_TEXT_FLAGS, 0);
      scr_load(make_name(name, -1, LM_SCR_PIC_EXT), 0);
    }
    write_back();
    page_copy_full();
    return;
  }
  drv_wr8(DRV_TEXT_FLAGS, 0);
  scr_load(make_name(name, -1, LM_SCR_PIC_EXT), 0);
}

void screen_open(int16_t i, far_ptr background, uint16_t strings_size, uint16_t defer) {
  if (strings_size != 0) {
    const uint16_t strings = scr_strings_name(i);
    if (ds_rd8(strings) != 0) scd_load(make_name(strings, -1, LM_SCR_OPEN_SCD_EXT), strings_size);
  }
  far_ptr pal = 0;
  if (background == sentinel()) {
    const uint16_t name = scr_pic_name(i);
    const bool cached = is_shared(name) && static_cast<int16_t>(ds_rd16(LM_SCR_CACHED)) == i;
    if (!is_plain(name) && !cached) {
      // The DOS program opens the picture once and closes it again before
      // choosing the palette; kept, as it reaches the file layer first.
      const uint16_t f = my_fopen(make_name(name, -1, LM_SCR_PIC_EXT), LM_SCR_PIC_MODE);
      if (f != 0) my_fclose(f);
    }
    pal = scr_palette(i);
    scr_draw_bg(i);
  } else {
    pal = scr_palette(i);
    if (background != 0) codeptr_call(background);
  }
  if ((defer & 0xFF) != 0) {
    ui_set_pending_palette(pal);
    return;
  }
  gfx_flip(0);
  pal_set(pal);
  scr_pal_release(pal);
}

void screen_show(int16_t i, uint16_t strings_size, uint16_t keep) {
  if (i == SCR_CACHE_SHOWN) i = static_cast<int16_t>(ds_rd16(LM_SCR_CACHED));
  if (i != static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT))) {
    screen_open(i, sentinel(), strings_size, keep);
    return;
  }
  scr_draw_bg(i);  // black for the plain marker, as scr_draw_bg draws it
  if ((keep & 0xFF) == 0) gfx_flip(0);
}

int16_t scr_is_parts(int16_t i) { return is_plain(scr_pic_name(i)) ? 1 : 0; }

void scr_load_scd(int16_t i, uint16_t size) {
  scd_load_new(make_name(scr_strings_name(i), -1, LM_SCR_LOAD_SCD_EXT), size);
}

void screen_draw_bg_sentinel() {}

int screen_codeptrs() {
  codeptr_register(PROG_LM, FA_SCREEN_BG_SENTINEL, codeptr_thunk<screen_draw_bg_sentinel>);
  return 1;
}

namespace {

[[maybe_unused]] const int screen_codeptrs_registered = screen_codeptrs();

[[maybe_unused]] const bool screen_services = [] {
  shell_services t = shell_services_set({});
  t.screens_load = screens_load;
  t.scr_init = scr_init;
  t.screen_show = [](int16_t i, int16_t strings_size, int16_t keep) {
    screen_show(i, static_cast<uint16_t>(strings_size), static_cast<uint16_t>(keep));
  };
  shell_services_set(t);
  return true;
}();

}  // namespace
