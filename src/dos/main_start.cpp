// The install folder and the memory check of the intro's and the mission
// shell's mains.
#include "dos/main_start.h"

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/ems_lib.h"
#include "dos/main_devices.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_string.h"

uint16_t main_arg(uint16_t argv, int i) { return ds_rd16(static_cast<uint16_t>(argv + 2 * i)); }

// Two characters decide: an argument such as "-help" also counts, because nothing after the second
// one is read.
bool main_is_help(uint16_t arg) {
  const int16_t c = rtl_tolower(ds_rd8(static_cast<uint16_t>(arg + 1)));
  return ds_rd8(arg) == '-' && (c == '?' || c == 'h');
}

void main_work_dir(int argc, uint16_t argv, uint16_t buffer) {
  ds_wr8(buffer, 0);
  for (int i = 1; i < argc; ++i) {
    const uint16_t a = main_arg(argv, i);
    if (ds_rd8(a) == '-' && ds_rd8(static_cast<uint16_t>(a + 1)) == 'n')
      rtl_strcpy(buffer, static_cast<uint16_t>(a + 2));
  }
  uint16_t n = rtl_strlen(buffer);
  // The length is tested first because with an empty buffer the last character would be read from
  // before it. An empty folder thus becomes a lone backslash.
  if (n == 0 || ds_rd8(static_cast<uint16_t>(buffer + n - 1)) != '\\') {
    ds_wr8(static_cast<uint16_t>(buffer + n), '\\');
    ds_wr8(static_cast<uint16_t>(buffer + n + 1), 0);
    ++n;
  }
  // This cut applies only to text that came with its own two backslashes: "C:\G\\" (6 characters)
  // loses its last one, while "C:\G" has just become "C:\G\" and stays.
  if (n >= 2 && ds_rd8(static_cast<uint16_t>(buffer + n - 2)) == '\\') ds_wr8(static_cast<uint16_t>(buffer + n - 1), 0);
}

void mem_check() {
  if (ds_rd8(layout_var(G_mem_override)) != 0) return;
  const uint16_t figure = lin_rd16(MM_MEM_FIGURE);
  uint16_t lines = 0, format = 0;
  if (prog_current_id() == PROG_INTRO) {
    // The free pages are asked for only once the driver has been detected.
    if (figure >= INTRO_MEM_MIN && lib_ems_detect() && lib_ems_free_pages() >= INTRO_EMS_PAGES_MIN) return;
    lines = INTRO_MEM_LINES;
    format = INTRO_MEM_FORMAT;
  } else {
    if (figure >= LM_MEM_MIN) return;
    lines = LM_MEM_LINES;
    format = LM_MEM_FORMAT;
  }
  // The table holds near offsets of strings, each printed as the argument of the same format; the
  // 0 word ends it.
  for (uint16_t p = lines; ds_rd16(p) != 0; p = static_cast<uint16_t>(p + 2)) rtl_printf(format, {ds_rd16(p)});
  prog_exit(0);
}

void pages_to_text() {
  if (ds_rd16(layout_var(G_drv_page_front)) == 0xA000) return;
  ds_wr16(layout_var(G_drv_page_back), 0xA000);
  ds_wr16(layout_var(G_drv_page_read), ds_rd16(layout_var(G_drv_page_front)));
  // This reads the back page set two lines above, so the write page also ends as A000h; the order
  // matters.
  ds_wr16(layout_var(G_drv_page_write), ds_rd16(layout_var(G_drv_page_back)));
  dev_gfx_flip(0);
}
