// The top level's tape operations: load, reopen, unload, switch, choose a
// tape and offer to save the recording.
#include "flight/vcr_tape_ops.h"

#include <cstdio>
#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/rtl_string.h"
#include "flight/director.h"
#include "flight/kv_seam.h"
#include "flight/tape_files.h"
#include "flight/tape_list.h"
#include "flight/tape_format.h"
#include "flight/time_base.h"
#include "flight/vcr_script.h"

namespace {

far_ptr vto_kv_far(uint32_t file_addr) { return codeptr_far(file_addr); }

// Whether the near string at name has fewer than room bytes.
bool name_fits(uint16_t name, uint16_t room) {
  for (uint16_t i = 0; i < room; ++i)
    if (ds_rd8(static_cast<uint16_t>(name + i)) == 0) return true;
  return false;
}

void name_copy(uint16_t to, uint16_t from) {
  if (to != from) rtl_strcpy(to, from);
}

// A tape the player could not play, or a name without room, is refused
// with a message naming it; 1 when the tape may be loaded.
bool tape_acceptable(uint16_t name) {
  const std::string shown = dos_path_copy(name);
  char line[256];
  if (!name_fits(name, VCR_TAPE_NAME_ROOM)) {
    std::snprintf(line, sizeof line, VCR_MSG_TAPE_REFUSED, shown.c_str(), VCR_MSG_NAME_TOO_LONG);
    vcr_tell(line);
    return false;
  }
  const int16_t problem = kv_seam().tape_check(name);
  if (problem == TAPE_OK) return true;
  std::snprintf(line, sizeof line, VCR_MSG_TAPE_REFUSED, shown.c_str(), kv_seam().tape_problem_text(problem));
  vcr_tell(line);
  return false;
}

// With every load re-recorded, a new recording starts on the temporary tape.
bool rerecord_begin() {
  if (ds_rd8(KV_DIRECTOR_RERECORD) == 0) return true;
  return kv_seam().rec_begin(kv_seam().tape_tmp_name()) != 0;
}

bool g_offer_finished = false;
bool g_offer_dropped = false;

}  // namespace

void vcr_take_director_request() {
  if (ds_rd8(KV_DIRECTOR_REQUEST) == 0) return;
  vcr_set_director(1);
  ds_wr8(KV_DIRECTOR_REQUEST, 0);
}

bool vcr_load_rerecords() {
  return ds_rd8(KV_DIRECTOR_RERECORD) != 0 || ds_rd8(KV_DIRECTOR_REQUEST) != 0;
}

void vcr_tell(const std::string& text) {
  host_tracef("[vcr] %s\n", text.c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
}

int16_t vcr_load(uint16_t name) {
  if (!tape_acceptable(name)) return 0;
  vcr_take_director_request();
  kv_seam().panel_set_title(name);
  if (kv_seam().tape_read_script(name, KV_SCRIPT_IMAGE, KV_SCRIPT_LENGTH) == 0)
    assert_fail0(vto_kv_far(VCR_SIMIN_MODULE), VCR_LINE_LOAD_SCRIPT);
  kv_seam().kv_mission_load(ds_rd32(KV_SCRIPT_IMAGE), ds_rd16(KV_SCRIPT_LENGTH));
  if (kv_seam().play_open(name) == 0) assert_fail0(vto_kv_far(VCR_SIMIN_MODULE), VCR_LINE_LOAD_OPEN);
  kv_seam().mission_start();
  kv_seam().vcr_panel_show();
  if (!rerecord_begin()) assert_fail0(vto_kv_far(VCR_SIMIN_MODULE), VCR_LINE_LOAD_RERECORD);
  kv_seam().vcr_prime();
  name_copy(KV_VCR_TAPE_NAME, name);
  return 1;
}

int16_t vcr_reopen(uint16_t name) {
  vcr_take_director_request();
  kv_seam().panel_set_title(name);
  kv_seam().mission_end();
  // The tape is the one just played or just saved: one that no longer
  // opens would leave the player reading a closed stream.
  if (kv_seam().play_open(name) == 0) host_fatal("vcr_reopen: the tape %s does not open", dos_path_copy(name).c_str());
  name_copy(KV_VCR_TAPE_NAME, name);
  kv_seam().mission_start();
  kv_seam().vcr_panel_show();
  if (!rerecord_begin()) host_fatal("vcr_reopen: the re-recording of %s does not start", dos_path_copy(name).c_str());
  kv_seam().vcr_prime();
  return VCR_UI_PAUSED;
}

int16_t vcr_unload(int16_t close) {
  if (close != 0) kv_seam().play_close();
  kv_seam().mission_end();
  kv_seam().mission_unload();
  free_script2(KV_SCRIPT_IMAGE, KV_SCRIPT_LENGTH);
  return 1;
}

int16_t vcr_switch(uint16_t name, int16_t close) {
  if (!tape_acceptable(name)) return 0;
  vcr_unload(close);
  return vcr_load(name) != 0 ? 1 : 0;
}

uint16_t vcr_offer_save() {
  g_offer_finished = false;
  g_offer_dropped = false;
  kv_seam().sx_stop_all();
  kv_seam().kv_draw_frame(static_cast<int16_t>(ds_rd16(KV_REDRAW_PAGES)), 0);
  kv_seam().wipe_in(VCR_WIPE_DELAY);
  const uint16_t tmp = kv_seam().tape_tmp_name();
  if (ds_rd32(KV_VCR_REC_FRAMES) < VCR_MIN_SAVE_FRAMES) {
    // The stream goes before its file: deleted under an open stream, the
    // recording would be written on into a file that is gone (and, after a
    // flight flown on from a tape, finished there, which cannot be done).
    if (tape_being_written(tmp)) tape_wclose(0);
    g_offer_dropped = true;
    uint16_t r = 0;
    const uint16_t path = kv_seam().tape_path(tmp);
    if (path != 0) dos_unlink(path, &r);
    return 0;
  }
  const uint16_t name = kv_seam().tape_ask_name();
  if (name == 0) return 0;
  // The recording first leaves the temporary tape for a free name of its
  // own, still open (no later recording can start over it there; when it
  // cannot leave, nothing is finished and the box may offer the save
  // again), is finished there, then takes the chosen name's place in one
  // rename that replaces a tape of that name: a failure leaves that tape as
  // it was and the recording where it went.
  StackMark mark;
  const uint16_t kept = stk_alloc(TAPE_NAME_SLOT_BYTES);
  if (tape_set_aside_or_refuse(name, kept) == 0) return 0;
  if (kv_seam().vcr_put(REC_END, 0) == 0 || kv_seam().rec_finish() == 0)
    assert_fail0(vto_kv_far(VCR_SIMIN_MODULE), VCR_LINE_SAVE_FINISH);
  g_offer_finished = true;
  if (tape_put_in_place(kept, name) != 0) return name;
  char line[256];
  std::snprintf(line, sizeof line, VCR_MSG_SAVE_FAILED, dos_path_copy(name).c_str(), dos_path_copy(kept).c_str());
  tape_alert(line);
  return 0;
}

bool vcr_offer_save_finished() { return g_offer_finished; }

bool vcr_offer_save_dropped() { return g_offer_dropped; }

void vcr_offer_save_reset() {
  g_offer_finished = false;
  g_offer_dropped = false;
}

uint16_t vcr_choose_tape() {
  if (kv_seam().disk_free(0) <= VCR_LOW_DISK)
    kv_seam().alert_modal(vto_kv_far(VCR_ALERT_LOW_DISK_LIST), vto_kv_far(VCR_BUTTONS_OK));
  const uint16_t name = kv_seam().tape_pick(VCR_PICK_TITLE, VCR_PICK_PROMPT);
  if (name == 0) return 0;
  // The name goes to vcr_pick_name and vcr_tape_name: it must fit both.
  if (!name_fits(name, VCR_TAPE_NAME_ROOM)) {
    char line[256];
    std::snprintf(line, sizeof line, VCR_MSG_TAPE_REFUSED, dos_path_copy(name).c_str(), VCR_MSG_NAME_TOO_LONG);
    vcr_tell(line);
    return 0;
  }
  name_copy(KV_VCR_PICK_NAME, name);
  return KV_VCR_PICK_NAME;
}
