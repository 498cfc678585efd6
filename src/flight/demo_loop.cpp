// The demonstration (module 3ADC): every playable tape of the tape
// directory, one after another, each after a title picture, until a key or
// a click; and the one-time fade before the flight program's first
// picture. The tapes to play are copied into the demo list file, which is
// deleted at the end; every read of it stays inside the file.
#include "flight/tape_list.h"

#include <cstdlib>
#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/kv_main.h"
#include "dos/res_font.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/tape_format.h"
#include "flight/vcr_pace.h"
#include "flight/vcr_play.h"
#include "flight/vcr_script.h"
#include "flight/vcr_tape_ops.h"
#include "gfx/pages.h"

namespace {

far_ptr dl_far(uint32_t file_addr) { return codeptr_far(file_addr); }

// The fade and the palette, unless done, in debug runs or without a DAC.
void dl_fade() {
  if (ds_rd8(KV_DEMO_FADED) != 0) return;
  ds_wr8(KV_DEMO_FADED, 1);
  if (is_debug() != 0 || ds_rd8(KV_DAC_FLAG) == 0) return;
  kv_seam().wipe_black();
  // The front page (the screen) copied to the back page.
  kv_seam().read_front();
  kv_seam().write_back();
  kv_seam().copy_screen();
  const far_ptr pal = ds_rd32(KV_RESTORE_PALETTE);
  if (pal != 0) kv_seam().pal_set(pal);
}

}  // namespace

int16_t demo_start_index(int16_t n) {
  if (n <= 0) return 0;
  const char* v = std::getenv("VRNH_VCR_DEMO");
  if (v == nullptr || *v == '\0') return 0;
  // atoi's reading: leading blanks, a sign, digits; anything else counts 0.
  const long value = std::strtol(v, nullptr, 10);
  const long r = value % n;
  return static_cast<int16_t>(r < 0 ? r + n : r);
}

void demo_fade_once() { dl_fade(); }

int16_t demo_title() {
  kv_seam().write_back();
  heap_hook();
  if (kv_seam().scr_load_planes(res_name(KV_DEMO_TITLE, KV_SCREEN_KIND)) == 0) {
    const std::string shown = dos_path_copy(res_name(KV_DEMO_TITLE, KV_SCREEN_KIND));
    assert_fail(dl_far(DEMO_MODULE), DEMO_LINE_TITLE, lit(shown.c_str()));
  }
  const far_ptr pal = kv_seam().pal_load(res_name(KV_DEMO_TITLE, KV_PALETTE_KIND));
  kv_seam().wipe_black();
  if (pal != 0) kv_seam().pal_set(pal);
  kv_seam().wipe_in(DEMO_WIPE_DELAY);
  ds_wr16(layout_var(G_timer_countdown), DEMO_TITLE_TICKS);
  int16_t ran_out = 1;
  while (countdown_get() != 0) {
    if (kv_seam().flight_key_or_click() != 0) {
      ran_out = 0;
      break;
    }
    host_pump();
  }
  if (ran_out != 0 && kv_seam().flight_key_or_click() != 0) ran_out = 0;
  if (pal != 0) pal_free(pal);
  return ran_out;
}

int16_t demo_play(uint16_t name) {
  heap_hook();
  mission_request_dissolve();
  ds_wr8(KV_VCR_SESSION_MODE, VCR_MODE_PLAYER);
  vcr_set_director(0);
  heap_hook();
  if (vcr_load(name) == 0) return 1;  // a tape refused is passed over
  kv_seam().vcr_panel_hide();
  dl_fade();
  bool interrupted = false;
  for (;;) {
    vcr_pace();
    kv_seam().quit_check();
    const int16_t ended = vcr_play_frame(ds_rd8(KV_VIEWS_EDITED), 0, 0, ds_rd8(KV_RERECORD));
    vcr_draw();
    if (kv_seam().flight_key_or_click() != 0) {
      interrupted = true;
      break;
    }
    if (ended != 0) break;
  }
  kv_seam().sx_stop_all();
  kv_seam().play_close();
  kv_seam().mission_end();
  kv_seam().mission_unload();
  free_script2(KV_SCRIPT_IMAGE, KV_SCRIPT_LENGTH);
  heap_hook();
  return interrupted ? 0 : 1;
}

void demo_loop() {
  list_files_all(KV_DEMO_PATTERN);
  const int16_t n = validate_tape_list();
  if (n <= 0) return;
  const int16_t copied = demo_list_copy();
  if (copied < 0) assert_fail0(dl_far(DEMO_MODULE), DEMO_LINE_OPEN);
  if (copied != n) assert_fail0(dl_far(DEMO_MODULE), DEMO_LINE_COUNT);
  int16_t i = demo_start_index(n);
  for (;;) {
    StackMark mark;
    const uint16_t e = stk_alloc(TLE_SIZE + 1);
    const int16_t got = demo_list_read(i, e);
    if (got < 0) assert_fail0(dl_far(DEMO_MODULE), DEMO_LINE_REOPEN);
    if (got == 0) break;  // the list changed under the loop
    ds_wr8(static_cast<uint16_t>(e + TLE_NAME_BYTES - 1), 0);
    const uint16_t name = make_filename(e, KV_TAPE_EXT);
    const uint16_t tape = stk_alloc(TAPE_NAME_SLOT_BYTES);
    uint16_t k = 0;
    for (; k < TAPE_NAME_SLOT_BYTES - 1 && ds_rd8(static_cast<uint16_t>(name + k)) != 0; ++k)
      ds_wr8(static_cast<uint16_t>(tape + k), ds_rd8(static_cast<uint16_t>(name + k)));
    ds_wr8(static_cast<uint16_t>(tape + k), 0);
    if (demo_title() == 0) break;
    if (demo_play(tape) == 0) break;
    i = static_cast<int16_t>((i + 1) % n);
  }
  // Deleted where it was made: in the install path, else the current folder.
  uint16_t r = 0;
  {
    StackMark mark;
    std::string path;
    for (uint16_t k = 0; k < 128 && ds_rd8(static_cast<uint16_t>(KV_INSTALL_DIR + k)) != 0; ++k)
      path += static_cast<char>(ds_rd8(static_cast<uint16_t>(KV_INSTALL_DIR + k)));
    for (uint16_t k = 0; k < 64 && ds_rd8(static_cast<uint16_t>(KV_DEMO_LIST_NAME + k)) != 0; ++k)
      path += static_cast<char>(ds_rd8(static_cast<uint16_t>(KV_DEMO_LIST_NAME + k)));
    dos_unlink(lit(path.c_str()), &r);
  }
  dos_unlink(KV_DEMO_LIST_NAME, &r);
}
