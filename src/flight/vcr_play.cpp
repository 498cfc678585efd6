// Playback of a tape: one frame at a time, re-recording, priming, rewind,
// drawing and snapshots.
#include "flight/vcr_play.h"

#include <cstdio>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"  // KV_REALISM_BLOCK
#include "flight/tape_format.h"
#include "flight/time_base.h"  // KV_REDRAW_PAGES, KV_MISSION_CLOCK
#include "flight/vcr_trace.h"
#include "flight/vcr_views.h"
#include "flight/vcr_world.h"  // KV_VCR_4E1A: the variable after the tape name
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"

namespace {

constexpr uint16_t KV_END_STATE_BYTE = 0x4E74;  // u8: why the flight ends
// Slot size with its terminator, measured as the distance to the next variable, so it follows if
// either offset moves.
constexpr uint16_t TAPE_NAME_BYTES = KV_VCR_4E1A - KV_VCR_TAPE_NAME;  // up to the next variable
constexpr uint16_t TICKS_PER_FRAME_UNIT = 4;

// The byte count of each data subtype, -1 for a subtype the player does
// not know.
int data_size(int16_t subtype) {
  switch (subtype) {
    case DATA_REALISM: return REALISM_BLOCK_BYTES;
    case DATA_TIME_SCALE: return 2;
    case DATA_MAP_TARGET: return 12;
    case DATA_MAP_CLEARED: return 0;
    default: return -1;
  }
}

// bytes is the near offset of a payload whose length play_data has already checked against
// data_size; nothing here checks it again.
void apply_data(int16_t subtype, uint16_t bytes) {
  kv_seam_t& k = kv_seam();
  switch (subtype) {
    case DATA_REALISM:
      // The whole block is in place before the change call below.
      for (uint16_t i = 0; i < REALISM_BLOCK_BYTES; ++i)
        ds_wr8(static_cast<uint16_t>(KV_REALISM_BLOCK + i), ds_rd8(static_cast<uint16_t>(bytes + i)));
      k.kv_realism_changed_606e();
      break;
    case DATA_TIME_SCALE:
      k.slider_set(SLIDER_TIME_SCALE, static_cast<int16_t>(ds_rd16(bytes)));
      k.time_scale_apply();
      break;
    case DATA_MAP_TARGET: k.map_set_target(bytes); break;
    case DATA_MAP_CLEARED: k.map_set_target(0); break;
    default: break;
  }
}

// A data record as vcr_get left it: taken, applied and copied when it is
// whole, else skipped.
void play_data(uint16_t subtype_at, uint16_t count_at, uint16_t buffer, int16_t no_sim, int16_t rerecord) {
  const auto subtype = static_cast<int16_t>(ds_rd16(subtype_at));
  const auto count = static_cast<int16_t>(ds_rd16(count_at));
  // The size is compared first, so a record of the wrong length never reaches the buffer: a time
  // scale record of 4 bytes fails 4 != 2 and is neither taken, applied nor copied.
  if (count != data_size(subtype) || kv_seam().vcr_take(buffer, count) == 0) {
    // The DOS player applied whatever its buffer held: skip the record.
    host_tracef("[vcr] data record %d of %d bytes skipped at frame %lu\n", subtype, count,
                static_cast<unsigned long>(ds_rd32(KV_VCR_PLAY_FRAMES)));
    return;
  }
  // no_sim holds back only the effect on the flight; a re-recording still gets its copy.
  if (no_sim == 0) apply_data(subtype, buffer);
  if (rerecord != 0) kv_seam().vcr_put_data(subtype, count, buffer);
}

void play_end() {
  if (vcr_log_enabled()) {
    char name[TAPE_NAME_BYTES + 1] = {};
    for (uint16_t i = 0; i < TAPE_NAME_BYTES; ++i) {
      // The array is zeroed and one byte longer than the slot, so the text ends even if the slot
      // holds no terminator.
      name[i] = static_cast<char>(ds_rd8(static_cast<uint16_t>(KV_VCR_TAPE_NAME + i)));
      if (name[i] == 0) break;
    }
    std::fprintf(stderr, "[vcr] END of %s: frames %lu/%lu clock %ld/%ld end_state %u player_ended %d\n", name,
                 static_cast<unsigned long>(ds_rd32(KV_VCR_PLAY_FRAMES)),
                 static_cast<unsigned long>(ds_rd32(KV_PLAY_HEADER + TH_FRAMES)),
                 static_cast<long>(static_cast<int32_t>(kv_seam().clock_get())),
                 static_cast<long>(static_cast<int32_t>(ds_rd32(KV_PLAY_HEADER + TH_CLOCK))),
                 unsigned{ds_rd8(KV_END_STATE_BYTE)}, int{kv_seam().player_ended()});
  }
  kv_seam().vcr_sound_frame(1);
}

// The value of VRNH_VCR_SNAP (0: none), read once.
bool g_snap_read = false;
long g_snap_every = 0;

// The flag, not the value, marks the variable as read, so an unset variable is not looked up at
// every draw. Unset or non-numeric text gives 0, which turns snapshots off.
long snap_every() {
  if (!g_snap_read) {
    g_snap_read = true;
    const char* v = std::getenv("VRNH_VCR_SNAP");
    g_snap_every = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
  }
  return g_snap_every;
}

void snapshot_test() {
  const long n = snap_every();
  // Leaving on zero or less also keeps the modulo below from dividing by zero.
  if (n <= 0 || ds_rd8(KV_VCR_SESSION_MODE) != VCR_MODE_PLAYER) return;
  const uint32_t frames = ds_rd32(KV_VCR_PLAY_FRAMES);
  // With a value of 50, frames 0, 50, 100 and so on match. A frame drawn for several pages matches
  // at each draw and yields the same tag.
  if (frames % static_cast<unsigned long>(n) != 0) return;
  char name[9] = {};
  for (uint16_t i = 0; i < 8; ++i) {
    name[i] = static_cast<char>(ds_rd8(static_cast<uint16_t>(KV_VCR_TAPE_NAME + i)));
    if (name[i] == 0) break;
  }
  char tag[32];
  // At most 8 name characters, "_f" and 10 digits, so 20 characters fit the 32 bytes; frame 7 ends
  // in "_f0007".
  std::snprintf(tag, sizeof tag, "%.8s_f%04lu", name, static_cast<unsigned long>(frames));
  host_snapshot_now(tag);
}

// The count is set, not added to, so repeated requests before a draw do not pile up.
void redraw_request() { ds_wr16(KV_VCR_REDRAW, ds_rd16(KV_REDRAW_PAGES)); }

}  // namespace

// Works on the controls record that an earlier vcr_play_frame or vcr_prime left in
// KV_LIVE_CONTROLS, so it must run before the next one is read over it.
void vcr_step_recorded(int16_t no_sim, int16_t rerecord) {
  if (ds_rd16(KV_VCR_HOLD) != 0) return;
  kv_seam_t& k = kv_seam();
  if (no_sim == 0) k.sim_step(KV_LIVE_CONTROLS);
  if (rerecord != 0) k.vcr_put(REC_CONTROLS, KV_LIVE_CONTROLS);
  const uint32_t frames = ds_rd32(KV_VCR_PLAY_FRAMES) + 1u;
  ds_wr32(KV_VCR_PLAY_FRAMES, frames);
  vcr_debug_log("P", frames);
  // The frame length is the last word of the live controls record, so this is the length of the
  // frame just stepped; 5 units give 20 ticks.
  k.timebase_frame(static_cast<int16_t>(static_cast<uint16_t>(ds_rd16(KV_LIVE_FRAME_LEN) * TICKS_PER_FRAME_UNIT)));
}

// Runs one controls record behind the tape: the step uses the record loaded by the previous call,
// then the loop reads ahead to the next one. Data and view records lying between two controls
// records therefore take effect after the first step and before the second.
int16_t vcr_play_frame(int16_t skip_views, int16_t unused, int16_t no_sim, int16_t rerecord) {
  (void)unused;
  vcr_step_recorded(no_sim, rerecord);
  kv_seam_t& k = kv_seam();
  StackMark mark;
  const uint16_t subtype_at = stk_alloc(2);
  const uint16_t count_at = stk_alloc(2);
  const uint16_t buffer = stk_alloc(DECODE_BUFFER_MIN);
  for (;;) {
    // Cleared for each record so that no subtype or count is left over from the one before.
    ds_wr16(subtype_at, 0);
    ds_wr16(count_at, 0);
    switch (k.vcr_get(subtype_at, count_at)) {
      case REC_DATA:
        play_data(subtype_at, count_at, buffer, no_sim, rerecord);
        break;
      case REC_VIEW:
        // Leaves only the switch; the loop goes on to the next record.
        if (skip_views != 0) break;  // the pilot's own views replace the tape's
        // Bit 0 of the view's result asks for a redraw of the pages.
        if (k.vcr_take(buffer, VIEW_REC_BYTES) != 0 && (vcr_view(buffer) & 1) != 0) redraw_request();
        break;
      case REC_CONTROLS:
        // Kept for the next call's step; nothing is simulated with it here.
        k.vcr_take(KV_LIVE_CONTROLS, CONTROLS_REC_BYTES);
        k.vcr_sound_frame(1);
        return 0;
      case REC_END:
        play_end();
        return 1;
      default:
        break;  // a record without payload
    }
  }
}

int16_t vcr_play() {
  kv_seam().quit_check();
  return vcr_play_frame(ds_rd8(KV_VIEWS_EDITED), 0, 0, ds_rd8(KV_RERECORD));
}

// The hold makes vcr_step_recorded return at once, so the frame below only reads: leading data and
// view records are applied, the first controls record is loaded and the frame count stays 0.
void vcr_prime() {
  redraw_request();
  ds_wr32(KV_VCR_PLAY_FRAMES, 0);
  ds_wr8(KV_TAPE_EDITED, 0);
  ds_wr16(KV_TRACK_VIEW, 0);
  // The range stops at KV_VIEWS_EDITED, short of the director bytes from 92Ch on, so the re-record
  // flag read below survives.
  for (uint16_t at = KV_VIEW_REDRAW; at <= KV_VIEWS_EDITED; ++at) ds_wr8(at, 0);
  for (uint16_t i = 0; i < CONTROLS_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_LIVE_CONTROLS + i), 0);
  ds_wr16(KV_VCR_HOLD, 1);
  vcr_play_frame(0, 0, 0, ds_rd8(KV_RERECORD));
  ds_wr16(KV_VCR_HOLD, 0);
  kv_seam().panel_end_label(0);
}

// The order matters: the mission ends before the tape goes back and starts again after it, and
// vcr_prime comes last because it reads from the tape and applies records to the new mission.
int16_t vcr_rewind(int16_t reopen) {
  kv_seam_t& k = kv_seam();
  drv_wr8(DRV_CLIP_ON, 0);
  drv_wr8(DRV_FILL_COL, 0);
  k.write_back();
  k.gfx_rect(0, 0, PAGE_W, PAGE_H);
  k.write_front();
  k.gfx_rect(0, 0, PAGE_W, PAGE_H);
  vcr_queue_reset();
  vcr_apply_director_request();
  k.mission_end();
  if (reopen != 0)
    k.play_open(KV_VCR_TAPE_NAME);
  else
    k.play_rewind();
  k.mission_start();
  k.vcr_panel_show();
  // Must precede vcr_prime, which already copies the leading data records when the re-record flag
  // is set.
  if (ds_rd8(KV_DIRECTOR_RERECORD) != 0) k.rec_begin(k.tape_tmp_name());
  vcr_prime();
  return VCR_MODE_PAUSED;
}

// The frame is drawn with the count before it is lowered, and the snapshot is taken after the
// drawing.
void vcr_draw() {
  kv_seam().kv_draw_frame(static_cast<int16_t>(ds_rd16(KV_VCR_REDRAW)), 1);
  dec_floor(KV_VCR_REDRAW);
  snapshot_test();
}

void vcr_draw_pending() {
  while (ds_rd16(KV_VCR_REDRAW) != 0) vcr_draw();
}

// A zero result from the frame drawing means there was no mission to draw. The dialog redraw is
// forced a second time before the panel, which is drawn over the frame in the back page.
void vcr_refresh_screen(int16_t end_screen) {
  kv_seam_t& k = kv_seam();
  k.dlg_force_redraw();
  if (k.kv_draw_frame(static_cast<int16_t>(ds_rd16(KV_REDRAW_PAGES)), 0) == 0) {
    // No mission in progress: a blank screen.
    k.write_back();
    k.kv_clip_full();
    drv_wr8(DRV_FILL_COL, 0);
    k.gfx_rect(0, 0, drv_rdi16(DRV_SCR_W), drv_rdi16(DRV_SCR_H));
    if (end_screen != 0) k.end_screen();
  }
  if (ds_rd8(KV_VCR_PANEL_SHOWN) == 0) return;
  k.read_back();
  k.write_back();
  vcr_clip_full();
  k.dlg_force_redraw();
  k.dlg_key_filter(codeptr_far(VCR_PANEL_DIALOG), VCR_PANEL_ITEMS);
}

void vcr_redraw_all() { redraw_request(); }

// The first flag makes vcr_play skip the tape's view records from the next frame on; vcr_prime
// clears both.
void vcr_mark_edited() {
  ds_wr8(KV_VIEWS_EDITED, 1);
  ds_wr8(KV_TAPE_EDITED, 1);
}

// The request is used up: it is cleared once director mode has been entered, so later calls do
// nothing until it is set again.
void vcr_apply_director_request() {
  if (ds_rd8(KV_DIRECTOR_REQUEST) == 0) return;
  kv_seam().director_mode(1);
  ds_wr8(KV_DIRECTOR_REQUEST, 0);
}

// Both results are stored before they are combined, so the recording is finished even when the end
// record could not be written.
int16_t vcr_finish_recording() {
  kv_seam_t& k = kv_seam();
  const bool put = k.vcr_put(REC_END, 0) != 0;
  const bool finished = k.rec_finish() != 0;
  return put && finished ? 1 : 0;
}

// Copies at most TAPE_NAME_BYTES - 1 characters and keeps the last byte for the terminator. A name
// of exactly that length is whole, since the next source byte is its zero, and leaves no trace
// line.
void vcr_set_name(uint16_t name) {
  uint16_t i = 0;
  for (; i + 1u < TAPE_NAME_BYTES; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(name + i));
    ds_wr8(static_cast<uint16_t>(KV_VCR_TAPE_NAME + i), c);
    if (c == 0) return;
  }
  ds_wr8(static_cast<uint16_t>(KV_VCR_TAPE_NAME + i), 0);
  if (ds_rd8(static_cast<uint16_t>(name + i)) != 0) host_tracef("[vcr] tape name cut to %u characters\n", i);
}

int16_t vcr_is_playing() { return ds_rd8(KV_VCR_SESSION_MODE) == VCR_MODE_PLAYER ? 1 : 0; }

void vcr_queue_reset() { ds_wr16(KV_PLAY_EVENT_INDEX, 0); }

// The limits are inclusive, hence the - 1: a screen 320 by 200 gives columns 0 to 319 and rows 121
// to 199.
void vcr_clip_full() {
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, 0);
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(drv_rd16(DRV_SCR_W) - 1u));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(VCR_PANEL_TOP));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(drv_rd16(DRV_SCR_H) - 1u));
}

void vcr_snap_reset() {
  g_snap_read = false;
  g_snap_every = 0;
}
