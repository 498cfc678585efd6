// The flight program's top level: the session of one launch mode, and the
// hand-off record it reads at the start and may write back at the end.
#include "flight/vcr_session.h"

#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_main.h"
#include "dos/res_name.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "flight/director.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/tape_format.h"
#include "flight/time_base.h"
#include "flight/vcr_tape_ops.h"
#include "flight/vcr_script.h"
#include "sim/flight_calls.h"

namespace {

far_ptr ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
far_ptr kv_far(uint32_t file_addr) { return codeptr_far(file_addr); }

void ds_copy(uint16_t to, uint16_t from, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(to + i), ds_rd8(static_cast<uint16_t>(from + i)));
}

// The temporaries of the session (preparation step 1).
struct session_temps {
  uint16_t script;  // a loaded script's far pointer and length: taken, as the
  uint16_t length;  // stack's layout has them, but the script lives in the codec's image
  uint16_t ids;     // the results box's id list
  uint16_t text;    // the results text
};

// Action 1: fly the mission of the mission script and record it, flight
// after flight until the pilot leaves. 1 when every flight gave non-zero.
int16_t fly_and_record(const session_temps& t) {
  int16_t result = 1;
  int16_t saved = 0;
  ds_wr16(KV_VCR_FLYING, 1);
  // The script goes to the tape codec's script image: the recording copies
  // it from there, so a tape saved from this flight plays its own mission.
  load_script_file(ds_rd16(KV_SCRIPT_NAME), KV_SCRIPT_IMAGE, KV_SCRIPT_LENGTH);
  kv_seam().kv_mission_load(ds_rd32(KV_SCRIPT_IMAGE), ds_rd16(KV_SCRIPT_LENGTH));
  for (;;) {
    if (kv_seam().disk_free(0) <= VCR_LOW_DISK) kv_seam().alert_modal(kv_far(VCR_ALERT_LOW_DISK), kv_far(VCR_BUTTONS_OK));
    ds_wr8(KV_VCR_RECORDING, 1);
    if (kv_seam().rec_begin(kv_seam().tape_tmp_name()) == 0)
      assert_fail0(kv_far(VCR_SESSION_MODULE), VCR_LINE_REC_BEGIN);
    kv_seam().mission_start();
    kv_seam().demo_fade_once();
    if (kv_seam().flight_loop() == 0) result = 0;
    ds_copy(KV_REC_LAUNCH_REC, KV_VCR_LAUNCH_REC, SIM_IN_SIZE);
    kv_seam().kv_draw_frame(static_cast<int16_t>(ds_rd16(KV_REDRAW_PAGES)), 0);
    kv_seam().wipe_in(VCR_WIPE_DELAY);
    kv_seam().results_text(t.ids, t.text);
    bool fly_again = false;
    for (;;) {
      const int16_t a = kv_seam().alert_modal(
          ds_far(t.ids), kv_far(saved != 0 ? VCR_BUTTONS_RESULTS_SAVED : VCR_BUTTONS_RESULTS));
      const int t_answer = a + saved;
      if (a == 0) {
        fly_again = saved == 0;
        break;
      }
      if (t_answer == 1) {
        // A save whose replace failed has finished the recording and kept
        // it under a name of its own (the pilot was told): nothing is left
        // to save, so the box goes on as after a save, without Save.
        if (kv_seam().vcr_offer_save() != 0 || vcr_offer_save_finished()) saved = 1;
        continue;  // the box again, its text not rebuilt
      }
      if (t_answer == 2) {
        fly_again = true;
        break;
      }
      if (t_answer == 3) break;
      // An answer beyond the three buttons: the box again rather than a
      // flight on the unaborted temporary tape.
    }
    if (!fly_again) break;
    ds_wr8(KV_PLAY_EVENT_INDEX, 0);
    ds_wr8(static_cast<uint16_t>(KV_PLAY_EVENT_INDEX + 1), 0);
    vcr_take_director_request();
    kv_seam().rec_abort();
    kv_seam().mission_end();
    ds_wr16(KV_VCR_FLYING, 1);
  }
  kv_seam().results_write();
  kv_seam().mission_end();
  kv_seam().mission_unload();
  free_script(KV_SCRIPT_IMAGE, KV_SCRIPT_LENGTH);
  return result;
}

// Removes the last id of the results box's id list (zero-ended words).
void id_list_drop_last(uint16_t ids) {
  const uint16_t n = VCR_ID_LIST_BYTES / 2;
  for (uint16_t i = 0; i < n; ++i) {
    if (ds_rd16(static_cast<uint16_t>(ids + 2 * i)) != 0) continue;
    if (i > 0) ds_wr16(static_cast<uint16_t>(ids + 2 * (i - 1)), 0);
    return;
  }
}

// The player's end, when the pilot leaves it: the mission ends, result 0.
int16_t player_left() {
  kv_seam().mission_end();
  kv_seam().mission_unload();
  return 0;
}

// Action 2: the player, starting paused. 1 when the pilot flies on from
// its position (action 3 follows), else the player has ended (0).
bool player_flies_on() {
  kv_seam().demo_fade_once();
  return kv_seam().vcr_ui(VCR_UI_PAUSED) != 0;
}

// Action 3: fly on from the player's position, recorded behind the
// re-recorded frames of the played part; then save, leave or go back to
// the player, as often as the pilot flies on. The last flight's result
// (1 when non-zero), 0 when the pilot left the player.
int16_t fly_on(const session_temps& t) {
  for (;;) {
    ds_wr16(KV_VCR_FLYING, 1);
    // The name's whole place, closed: a place never filled cannot run on.
    ds_copy(KV_VCR_RETURN_NAME, KV_VCR_TAPE_NAME, VCR_TAPE_NAME_ROOM);
    ds_wr8(static_cast<uint16_t>(KV_VCR_RETURN_NAME + VCR_TAPE_NAME_ROOM - 1), 0);
    ds_copy(KV_VCR_SIMIN_OUT, KV_PLAY_LAUNCH_REC, SIM_IN_SIZE);
    ds_wr8(KV_VCR_RECORDING, ds_rd8(KV_DIRECTOR_RERECORD));
    ds_wr32(KV_VCR_REC_FRAMES, ds_rd32(KV_VCR_PLAY_FRAMES));
    kv_seam().play_close();
    kv_seam().vcr_panel_hide();
    kv_seam().redraw_all();
    kv_seam().kv_draw_frame(static_cast<int16_t>(ds_rd16(KV_REDRAW_PAGES)), 0);
    kv_seam().wipe_in(VCR_WIPE_DELAY);
    const int16_t flown = kv_seam().flight_loop();

    ds_copy(KV_REC_LAUNCH_REC, KV_VCR_SIMIN_OUT, SIM_IN_SIZE);
    kv_seam().results_text(t.ids, t.text);
    id_list_drop_last(t.ids);
    kv_seam().vcr_refresh_screen(1);
    kv_seam().alert_modal(ds_far(t.ids), kv_far(VCR_BUTTONS_OK));

    uint16_t reopen = kv_seam().vcr_offer_save();
    if (reopen == 0) {
      // Not saved: the flight stays finished on the temporary tape (a save
      // whose replace failed has finished it already; a recording under 3
      // frames was dropped, its tape deleted), and the player goes back to
      // the tape that was playing.
      const bool settled = vcr_offer_save_finished() || vcr_offer_save_dropped();
      if (!settled && (kv_seam().vcr_put(REC_END, 0) == 0 || kv_seam().rec_finish() == 0))
        assert_fail0(kv_far(VCR_SESSION_MODULE), VCR_LINE_FLY_ON_FINISH);
      kv_seam().vcr_refresh_screen(1);
      reopen = KV_VCR_RETURN_NAME;
    }

    if (kv_seam().alert_modal(kv_far(VCR_ALERT_LEAVE), kv_far(VCR_BUTTONS_LEAVE)) == 1) {
      ds_wr8(KV_SIMIN_WRITE_BACK, 1);
      ds_wr8(static_cast<uint16_t>(KV_VCR_SIMIN_OUT + SIM_IN_LAUNCH_MODE), 0);
      kv_seam().results_write();
      kv_seam().mission_end();
      kv_seam().mission_unload();
      free_script2(KV_SCRIPT_IMAGE, KV_SCRIPT_LENGTH);
      return flown != 0 ? 1 : 0;
    }
    vcr_reopen(reopen);
    ds_wr16(KV_VCR_FLYING, 0);
    if (!player_flies_on()) return player_left();
  }
}

// The flying word is the one the flight program's exit consults.
static_assert(KV_VCR_FLYING == KV_SAVE_AT_EXIT);

void vcr_session_hook(int16_t mode) { vcr_session(mode); }  // the caller ignores the result

[[maybe_unused]] const bool g_session_registered = (kv_flight.vcr_session = vcr_session_hook, true);

}  // namespace

int16_t vcr_session(int16_t mode) {
  StackMark mark;
  const session_temps t{.script = stk_alloc(4), .length = stk_alloc(2), .ids = stk_alloc(VCR_ID_LIST_BYTES),
                        .text = stk_alloc(VCR_TEXT_BYTES)};
  ds_wr32(t.script, 0);
  ds_wr16(t.length, 0);
  ds_wr16(KV_VCR_FLYING, 0);
  const uint8_t action = ds_rd8(static_cast<uint16_t>(KV_VCR_ACTION_TABLE + static_cast<uint16_t>(mode)));
  ds_wr8(KV_VCR_SESSION_MODE, static_cast<uint8_t>(mode));
  ds_wr8(KV_SIMIN_WRITE_BACK, 0);
  vcr_offer_save_reset();
  if (static_cast<uint16_t>(mode) < 2) vcr_read_simin();
  kv_seam().load_huff_tables();
  vcr_gfx_init();
  if (kv_seam().alloc_bit_buffers() == 0) assert_fail0(kv_far(VCR_SESSION_MODULE), VCR_LINE_BIT_BUFFERS);

  int16_t result = 1;
  switch (action) {
    case 1:
      result = fly_and_record(t);
      break;
    case 0: {
      // Pick a tape and load it; a cancelled pick or a refused tape ends
      // the session.
      const uint16_t name = vcr_choose_tape();
      if (name == 0) {
        result = 0;
        break;
      }
      rtl_strcpy(KV_VCR_TAPE_NAME, name);
      if (vcr_load(name) == 0) {
        result = 0;
        break;
      }
      result = player_flies_on() ? fly_on(t) : player_left();
      break;
    }
    case 2:
      result = player_flies_on() ? fly_on(t) : player_left();
      break;
    case 3:
      result = fly_on(t);
      break;
    case 4:
      kv_seam().demo_loop();
      break;
    default:
      break;
  }

  vcr_tape_exit();
  vcr_exit_gfx();
  vcr_write_simin();
  return result;
}

int16_t vcr_read_simin() {
  file_load(KV_VCR_LAUNCH_REC, SIM_IN_SIZE, 1, KV_SIMIN_NAME);
  const int16_t addon1 = ds_rd8(static_cast<uint16_t>(KV_VCR_LAUNCH_REC + SIM_IN_MODULES)) & 1;
  ds_wr16(KV_ADDON1_USED, static_cast<uint16_t>(addon1));
  return addon1;
}

void vcr_write_simin() {
  if (ds_rd8(KV_SIMIN_WRITE_BACK) == 0) return;
  const uint16_t h = my_fopen(KV_SIMIN_NAME, KV_SIMIN_MODE);
  if (h == 0) assert_fail0(kv_far(VCR_SIMIN_MODULE), VCR_LINE_SIMIN_WRITE);
  const uint16_t written = my_fwrite(KV_VCR_SIMIN_OUT, 1, SIM_IN_SIZE, h);
  const int16_t closed = my_fclose(h);
  // A record that did not reach the file would hand the shell a stale or
  // cut launch record: stop as for a file that does not open.
  if (written != SIM_IN_SIZE || closed != 0) {
    const std::string text = dos_path_copy(KV_SIMIN_NAME) + ": the hand-off record was not written";
    assert_fail(kv_far(VCR_SIMIN_MODULE), VCR_LINE_SIMIN_WRITE, lit(text.c_str()));
  }
}

void vcr_gfx_init() {
  kv_seam().drv_set_record();
  kv_seam().box_load(kv_far(VCR_PANEL_DIALOG), res_name(KV_VCR_PANEL_BOX_NAME, KV_VCR_PANEL_BOX_KIND),
                     VCR_PANEL_ITEMS);
  kv_seam().list_boxes_load();
  kv_seam().alloc_decode_buffer(VCR_DECODE_BUFFER);
  kv_seam().panel_init_lamp();
}

void vcr_exit_gfx() { kv_seam().write_front(); }

void vcr_tape_exit() {}
