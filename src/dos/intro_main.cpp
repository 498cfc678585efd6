// The intro's main routine: the install folder, the volumes, the control
// file and the add-on modules, the options, the memory check, the system
// set-up and the animations, then the way on to the mission shell.
#include "dos/intro_main.h"

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/kbd.h"
#include "dos/main_devices.h"
#include "dos/main_start.h"
#include "dos/mains.h"
#include "dos/mouse.h"
#include "dos/platform.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_file.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdlib.h"
#include "dos/rtl_string.h"
#include "dos/rtl_time.h"
#include "dos/volume.h"

namespace {

uint16_t im_rec() { return layout_var(G_control_prf); }

// The second byte is read only when the first matches, so an empty string ends the test at its
// terminator.
bool starts_with(uint16_t s, char a, char b) {
  return ds_rd8(s) == static_cast<uint8_t>(a) && ds_rd8(static_cast<uint16_t>(s + 1)) == static_cast<uint8_t>(b);
}

}  // namespace

int intro_main(int argc, uint16_t argv) {
  main_work_dir(argc, argv, layout_var(G_data_prefix));
  ds_wr16(INTRO_WORD_264A, 0);
  vol_init(0, 0x4000, 1);
  // The control record is loaded before the module scan and the options, because both write into
  // it and loading later would undo them.
  ds_wr8(INTRO_CTRL_LOADED, static_cast<uint8_t>(control_load()));
  intro_modules_detect();

  for (int i = 1; i < argc; ++i) {
    const uint16_t a = main_arg(argv, i);
    if (main_is_help(a)) {
      for (uint16_t line : INTRO_HELP_LINES) rtl_printf(line);
      prog_exit(0);
    }
    if (starts_with(a, '-', 'p') && ds_rd8(static_cast<uint16_t>(a + 2)) == 'i') ds_wr8(INTRO_PLAY_FLAG, 1);
    // The number follows directly: "-s5" stores 5 and a bare "-s" stores 0. The value goes into
    // the record, so control_save keeps it.
    if (starts_with(a, '-', 's'))
      ds_wr16(static_cast<uint16_t>(im_rec() + CTRL_SOUND_DRV),
              static_cast<uint16_t>(rtl_atol(static_cast<uint16_t>(a + 2))));
    if (rtl_stricmp(a, INTRO_MEM_WORD) == 0) ds_wr8(layout_var(G_mem_override), 1);
  }

  // Runs after the option loop, so that an override given on the command line is already set.
  mem_check();
  if (ds_rd8(INTRO_PLAY_FLAG) == 0) {
    sys_init();
    intro_sequence();
  }
  // From here on both paths meet: the shutdown calls also run when the play flag skipped sys_init.
  dev_snd_shutdown();
  sys_shutdown();
  pages_to_text();
  control_save();
  // The normal end leaves with 2; the help text and a failed set-up leave with 0.
  prog_exit(2);
}

void intro_modules_detect() {
  const uint16_t r = im_rec();
  // Bits are only added below, so a module removed since the last save would otherwise stay in the
  // mask. The last module is not cleared and keeps its loaded value when no module file opens.
  ds_wr8(static_cast<uint16_t>(r + CTRL_MODULES), 0);
  for (int16_t j = 1; j <= INTRO_MODULES; ++j) {
    uint16_t h = my_fopen(make_name_n(INTRO_MOD_BASE, j, INTRO_MOD_EXT), INTRO_MOD_MODE);
    if (h) {
      // Module j owns bit j - 1: modules 1 and 3 give mask 5, and the last module becomes 3.
      ds_wr8(static_cast<uint16_t>(r + CTRL_MODULES),
             static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(r + CTRL_MODULES)) | (1u << (j - 1))));
      ds_wr8(static_cast<uint16_t>(r + CTRL_LAST_MODULE), static_cast<uint8_t>(j));
      my_fclose(h);
    }
    // The request file: its mode text is the module file's.
    h = my_fopen(make_name_n(INTRO_REQ_BASE, j, INTRO_REQ_EXT), INTRO_MOD_MODE);
    if (h) {
      const uint16_t saved = dg_sp;
      const uint16_t b = stk_alloc(2);
      // Cleared first, so a read that delivers nothing counts as no request.
      ds_wr8(b, 0);
      my_fread(b, 1, 1, h);
      // With several requests the highest number wins, as later passes overwrite earlier ones.
      if (ds_rd8(b) != 0) ds_wr16(INTRO_FORCED, static_cast<uint16_t>(j));
      dg_sp = saved;
      my_fclose(h);
    }
  }
  const auto forced = static_cast<int16_t>(ds_rd16(INTRO_FORCED));
  if (forced == 0) return;
  // The request is served once: its byte becomes 0.
  const uint16_t h = my_fopen(make_name_n(INTRO_REQW_BASE, forced, INTRO_REQW_EXT), INTRO_REQW_MODE);
  // If the file cannot be opened for writing, the forced module still holds for this run, but the
  // request byte stays set.
  if (!h) return;
  const uint16_t saved = dg_sp;
  const uint16_t b = stk_alloc(2);
  ds_wr8(b, 0);
  my_fwrite(b, 1, 1, h);
  dg_sp = saved;
  my_fclose(h);
}

int16_t module_pick(uint16_t mask) {
  int16_t cand[INTRO_MODULES + 1];
  int count = 0;
  // Bit 0 admits both 0, the unnumbered scripts, and module 1. Mask 5 gives the candidates 0, 1
  // and 3; a full mask fills all eight places.
  if (mask & 1) {
    cand[count++] = 0;
    cand[count++] = 1;
  }
  for (int j = 1; j < INTRO_MODULES; ++j)
    if (mask & (1u << j)) cand[count++] = static_cast<int16_t>(j + 1);
  rtl_srand(static_cast<uint16_t>(rtl_time(0)));
  // Scales a random number below 0x8000 to an index below count: with 3 candidates, 20000 gives
  // 60000 / 32768 = 1. With count 0 the index is not used.
  const uint32_t pick = (static_cast<uint32_t>(count) * rtl_rand()) / 0x8000u;
  return count == 0 ? 0 : cand[pick];
}

// The result lies in one fixed buffer, so a caller must use or copy it before the next call.
uint16_t make_name_n(uint16_t base, int16_t n, uint16_t ext) {
  const uint16_t saved = dg_sp;
  const uint16_t buf = INTRO_NAME_BUF;
  rtl_strcpy(buf, base);
  if (n >= 0) rtl_itoa(n, static_cast<uint16_t>(buf + rtl_strlen(buf)), 10);
  rtl_strcat(buf, INTRO_EXT_SEP);
  rtl_strcat(buf, ext);
  // For base "ab", n 3 and extension "xy", the name is ab3, separator, xy; without volumes the
  // folder xy goes in front. The copy is needed because buf is both source and target.
  if (ds_rd16(layout_var(G_vol_active)) == 0) {
    // The file in the folder of its kind: ext, separator, name.
    const uint16_t tmp = stk_alloc(uint32_t{rtl_strlen(buf)} + 1);
    rtl_strcpy(tmp, buf);
    rtl_strcpy(buf, ext);
    rtl_strcat(buf, INTRO_DIR_SEP);
    rtl_strcat(buf, tmp);
  }
  dg_sp = saved;
  return buf;
}

bool chdir_unless(uint16_t dir) { return ds_rd16(layout_var(G_vol_active)) != 0 || rtl_chdir(dir) == 0; }

void sys_init() {
  const uint16_t r = im_rec();
  int16_t a = dev_gfx_init(static_cast<uint8_t>(ds_rd16(r)), 255, INTRO_GFX_NAME);
  ds_wr16(r, static_cast<uint16_t>(a));
  // A result of 0 is a failure. The stored choice is then replaced by 0 for a second try, and
  // whatever that returns stays in the record.
  if (a == 0) {
    a = dev_gfx_init(0, 255, INTRO_GFX_NAME);
    ds_wr16(r, static_cast<uint16_t>(a));
  }
  if (a == 0) {
    rtl_printf(INTRO_GFX_FAIL);
    prog_exit(0);
  }
  const auto drv_at = static_cast<uint16_t>(r + CTRL_SOUND_DRV);
  // The replacement is written to the record, so control_save stores 2 as well.
  if (ds_rd16(drv_at) == 7 || ds_rd16(drv_at) == 4) ds_wr16(drv_at, 2);
  if (dev_snd_init(static_cast<int16_t>(ds_rd16(drv_at)), INTRO_SND_FILE) == 0) {
    rtl_printf(INTRO_SND_FAIL);
    prog_exit(0);
  }
  divzero_install();
  // intro_skip_check depends on this handler, which maintains the key states that key_held reads.
  // It is installed only after graphics and sound have started, so the failure exits above leave
  // no handler behind.
  kbd_install(0);
  mouse_init_dos3();
  const bool vols = ds_rd16(layout_var(G_vol_active)) != 0;
  if (!vols) rtl_chdir(INTRO_SND_DIR);
  dev_snd_load_resource(INTRO_SND_RES, 0);
  if (!vols) rtl_chdir(INTRO_HOME_DIR);
  if (ds_rd8(static_cast<uint16_t>(r + CTRL_SFX)) == 0) dev_snd_disable(-2);
  if (ds_rd8(static_cast<uint16_t>(r + CTRL_MUSIC)) == 0) dev_snd_disable(-1);
}
