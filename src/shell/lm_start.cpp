// The mission shell's start-up and its small services: the five fonts, the
// UI parts and insignia, the please-wait box shown before a mission is
// handed to the flight program, the screenshot of the visible page and the
// two sound switches. The start-up routines are handed to the mains
// through their services table, the screenshot through the shell's
// stand-in seam.
#include "shell/lm_start.h"

#include "core/codeptr.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/snap_ilbm.h"
#include "gfx/ui_toolkit.h"
#include "shell/draw.h"
#include "shell/stand_ins.h"
#include "sound/snd_control.h"

void lm_fonts_load() {
  for (int i = 0; i < 5; ++i) {
    const int16_t slot = font_load(make_name(LM_FONT_FILE_NAMES[i], -1, LM_FONT_FILE_EXTS[i]));
    ds_wr16(LM_FONT_SLOT_ORDER[i], static_cast<uint16_t>(slot));
  }
  for (const uint16_t word : LM_FONT_SLOT_ORDER)
    if (ds_rd16(word) == 0) assert_fail0(LM_MOD_LM_START, START_LINE_NO_FONT);
  lm_font(LM_FONT_SLOT_ORDER[0]);
}

namespace {

// A set the screens can use: loaded, with frames 0-7 (the arrow and busy
// pointers are frames 6 and 7). A shorter set stops as a missing one.
uint16_t lm_start_load_set(uint16_t name, uint16_t ext) {
  const uint16_t set = bmp_load_planes(make_name(name, -1, ext));
  if (set == 0 || lm_set_frame(set, LM_PARTS_MIN_FRAMES - 1) == 0)
    assert_fail0(LM_MOD_LM_START, START_LINE_NO_PARTS);
  return set;
}

}  // namespace

void parts_load() {
  ds_wr16(LM_PARTS_SET, lm_start_load_set(LM_PARTS_NAME, LM_PARTS_EXT));
  ds_wr16(LM_INSIGNIA_SET, lm_start_load_set(LM_INSIGNIA_NAME, LM_INSIGNIA_EXT));
}

void please_wait() {
  lm_clip_off();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const auto w = static_cast<int16_t>(gfx_text_width(LM_WAIT_TEXT) + WAIT_MARGIN);
  lm_set_cur_rect({static_cast<int16_t>(PAGE_W / 2 - w / 2), WAIT_Y, w, WAIT_H});
  read_back();
  write_front();
  draw_popup_box();
  drv_wr8(DRV_TEXT_FG, WAIT_TEXT_COL);
  const lm_rect r = lm_cur_rect();
  text_engrave(LM_WAIT_TEXT, WAIT_ENGRAVE_C1, WAIT_ENGRAVE_C2, WAIT_ENGRAVE_C3, lm_text_center_x(LM_WAIT_TEXT, r.x, r.w),
               static_cast<int16_t>(r.y + WAIT_TEXT_DY));
  copy_front_to_back();
}

void snapshot() {
  const uint16_t read = drv_rd16(DRV_PAGE_READ);
  read_front();
  snap_save(LM_SNAP_NAME);
  drv_wr16(DRV_PAGE_READ, read);
}

namespace {

int16_t lm_start_toggle(uint16_t cell, int16_t sound_class) {
  int16_t now = 0;
  if (ds_rd8(cell) != 0)
    snd_disable(sound_class);
  else
    now = snd_enable(sound_class);
  ds_wr8(cell, static_cast<uint8_t>(now));
  return now;
}

}  // namespace

int16_t snd_music_toggle() { return lm_start_toggle(LM_CFG_MUSIC_ON, SND_CLASS_MUSIC); }
int16_t snd_fx_toggle() { return lm_start_toggle(LM_CFG_SFX_ON, SND_CLASS_FX); }

int lm_start_codeptrs() {
  codeptr_register(PROG_LM, FA_PLEASE_WAIT, codeptr_thunk<please_wait>);
  codeptr_register(PROG_LM, FA_DISPLAY_SUBST, codeptr_thunk<display_subst>);
  return 1;
}

namespace {

[[maybe_unused]] const int lm_start_codeptrs_registered = lm_start_codeptrs();

[[maybe_unused]] const bool lm_start_services = [] {
  shell_services t = shell_services_set({});
  t.lm_fonts_load = lm_fonts_load;
  t.parts_load = parts_load;
  t.dialogs_init = dialogs_init;
  t.please_wait = please_wait;
  shell_services_set(t);
  shell_stand_ins s = shell_stand_ins_set({});
  s.snapshot = snapshot;
  shell_stand_ins_set(s);
  return true;
}();

}  // namespace
