// The tape player's modes: play (paced, or one frame), fast forward (every
// 13th frame drawn), blank fast forward and seek (nothing drawn), paused,
// end of tape and full screen. Each mode disables its panel items, empties
// the event queue, plays frames through the playback and handles the
// panel's events in order; it returns the next mode, and vcr_ui dispatches
// until the pilot leaves or flies on.
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "flight/dialog_engine.h"
#include "flight/input_poll.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/sliders.h"
#include "flight/time_base.h"  // KV_REDRAW_PAGES
#include "flight/vcr_pace.h"
#include "flight/vcr_play.h"
#include "flight/vcr_ui.h"
#include "flight/vcr_views.h"

namespace {

constexpr uint8_t VU_ESC_SCAN = 1;
constexpr int16_t VU_KEPT = 0;          // tape_save_changes: cancelled
constexpr int16_t VU_REPLACED = 3;      // tape_save_changes: the edited tape replaced the played one

uint32_t vu_played() { return ds_rd32(KV_VCR_PLAY_FRAMES); }

// The common entry of a mode: its items disabled, the seek slider's
// state, the queue emptied.
void vu_enter(uint16_t list, int16_t slider) {
  panel_disable(list, PANEL_STYLE_MODE);
  panel_slider_enable(slider);
  vcr_queue_reset();
}

int16_t vu_frame() { return vcr_play_frame(ds_rd8(KV_VIEWS_EDITED), 0, 0, ds_rd8(KV_RERECORD)); }

struct vu_event {
  int16_t item = 0, command = 0, escape = 0;
};

// The next queued event (the 6-byte element on the data-segment stack for
// the routines that take it).
bool vu_pop(uint16_t at, vu_event& e) {
  if (q_pop(KV_PANEL_QUEUE, at) == 0) return false;
  e.item = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + PEV_ITEM)));
  e.command = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + PEV_VIEW_CMD)));
  e.escape = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + PEV_ESCAPE)));
  return true;
}

bool vu_no_track() { return ds_rd16(KV_TRACK_VIEW) == 0; }

// The waiting modes' idle: poll the panel, keep the quit key and the host
// served and the tracking views drawn until the panel queues an event.
vu_event vu_wait_event(uint16_t at) {
  kv_seam_t& k = kv_seam();
  for (;;) {
    vcr_poll_panel();
    k.quit_check();
    host_pump();
    vu_event e;
    if (vu_pop(at, e)) return e;
    vcr_track_views_draw();
  }
}

// The tape menu: paused when it loaded another tape, else no change.
int16_t vu_tape_menu() { return kv_seam().tape_menu() != 0 ? VM_PAUSED : 0; }

// The target frame of the seek slider.
uint32_t vu_seek_target() {
  const int16_t v = slider_value(SEEK_SLIDER);
  return static_cast<uint32_t>(v < 0 ? 0 : v) << ds_rd8(KV_SEEK_SHIFT);
}

// The still frame drawn again after playing without drawing.
void vu_redraw() { vcr_redraw_all(); }

}  // namespace

int16_t vcr_mode() { return static_cast<int16_t>(ds_rd16(KV_VCR_MODE)); }

int16_t vcr_fullscreen(int16_t play) {
  ds_wr8(KV_VCR_FS_PLAY, play != 0 ? 1 : 0);
  return VM_FULLSCREEN;
}

int16_t vcr_eject() {
  const int16_t answer = kv_seam().tape_save_changes();
  if (answer == VU_KEPT) return 0;
  if (answer != VU_REPLACED) kv_seam().play_close();
  return VM_LEAVE;
}

int16_t vcr_rewind_prompt() {
  const int16_t answer = kv_seam().tape_save_changes();
  if (answer == VU_KEPT) return 0;
  return kv_seam().vcr_rewind(answer == VU_REPLACED ? 1 : 0);
}

void vcr_sound_idle() {
  if (vcr_is_playing() != 0) kv_seam().sx_clear_continuous();
}

int16_t vcr_mode_play(int16_t paced) {
  vu_enter(KV_LIST_PLAY, 0);
  kv_seam_t& k = kv_seam();
  const StackMark mark;
  const uint16_t ev = stk_alloc(PANEL_EVENT_BYTES);
  const uint16_t out = stk_alloc(2);
  for (;;) {
    vcr_poll_panel();
    if (paced != 0) vcr_pace();
    k.quit_check();
    if (vu_frame() != 0) {
      q_pop(KV_PANEL_QUEUE, 0);  // the event that came with the end is dropped
      return VM_END;
    }
    int16_t next = 0;
    if (paced == 0) {
      next = VM_PAUSED;
    } else {
      vu_event e;
      while (next == 0 && vu_pop(ev, e)) {
        switch (e.item) {
          case PI_PAUSE: next = VM_PAUSED; break;
          case PI_FF: next = VM_FF; break;
          case PI_EJECT: next = vcr_eject(); break;
          case PI_TAPE_MENU: next = vu_tape_menu(); break;
          case PI_FLY_ON: next = VM_FLY_ON; break;
          default: vcr_view_button(ev); break;
        }
        if (next == 0 && e.escape != 0 && vu_no_track()) next = vcr_fullscreen(1);
      }
    }
    vcr_track_views(out, 1);
    if (ds_rd16(out) != 0) vu_redraw();
    vcr_draw();
    if (next != 0) return next;
  }
}

int16_t vcr_mode_ff() {
  vu_enter(KV_LIST_FF, 0);
  kv_seam_t& k = kv_seam();
  const StackMark mark;
  const uint16_t ev = stk_alloc(PANEL_EVENT_BYTES);
  int16_t skip = 0;
  for (;;) {
    vcr_poll_panel();
    k.quit_check();
    if (vu_frame() != 0) {
      vu_redraw();
      return VM_END;
    }
    int16_t next = 0;
    bool draw = false;
    vu_event e;
    while (next == 0 && vu_pop(ev, e)) {
      switch (e.item) {
        case PI_EJECT: next = vcr_eject(); break;
        case PI_FLY_ON: next = VM_FLY_ON; break;
        case PI_PAUSE:
          next = VM_PAUSED;
          draw = true;
          break;
        case PI_PLAY: next = VM_PLAY; break;
        default: break;
      }
    }
    if (draw || skip == 0) {
      vcr_draw();
      skip = FF_DRAW_EVERY - 1;
    } else {
      --skip;
    }
    if (next != 0) return next;
  }
}

int16_t vcr_mode_ff_blank() {
  vu_enter(KV_LIST_FF_BLANK, 0);
  kv_seam_t& k = kv_seam();
  k.banner_w(KV_FF_BANNER);
  const StackMark mark;
  const uint16_t ev = stk_alloc(PANEL_EVENT_BYTES);
  for (;;) {
    vcr_poll_panel();
    k.quit_check();
    if (vu_frame() != 0) {
      vu_redraw();
      return VM_END;
    }
    vu_event e;
    while (vu_pop(ev, e)) {
      if (e.item == PI_PAUSE || e.item == PI_PLAY) {
        vu_redraw();
        return e.item == PI_PAUSE ? VM_PAUSED : VM_PLAY;
      }
    }
  }
}

int16_t vcr_mode_paused() {
  vu_enter(vu_played() != 0 ? KV_LIST_PAUSED : KV_LIST_PAUSED_START, 1);
  kv_seam_t& k = kv_seam();
  k.sx_clear_continuous();
  k.vcr_sound_frame(0);
  vcr_poll_panel();
  vcr_draw_pending();
  const StackMark mark;
  const uint16_t ev = stk_alloc(PANEL_EVENT_BYTES);
  for (;;) {
    const vu_event e = vu_wait_event(ev);
    int16_t next = 0;
    switch (e.item) {
      case PI_REWIND:
        if (vu_played() != 0 && vcr_rewind_prompt() != 0) next = VM_PAUSED;
        break;
      case PI_PLAY: next = VM_PLAY; break;
      case PI_SINGLE: next = VM_SINGLE; break;
      case PI_FF: next = VM_FF_BLANK; break;
      case PI_SEEK:
        if (vu_seek_target() > vu_played() && vcr_seek_setup() != 0) next = VM_SEEK;
        break;
      case PI_EJECT: next = vcr_eject(); break;
      case PI_TAPE_MENU: next = vu_tape_menu(); break;
      case PI_FLY_ON: next = VM_FLY_ON; break;
      default: vcr_view_button(ev); break;
    }
    if (next == 0 && e.escape != 0 && vu_no_track()) next = vcr_fullscreen(0);
    if (next != 0) return next;
  }
}

int16_t vcr_mode_end() {
  vu_enter(KV_LIST_END, 1);
  kv_seam_t& k = kv_seam();
  const int16_t ended = k.player_ended();
  panel_end_label(ended);
  const StackMark mark;
  const uint16_t ev = stk_alloc(PANEL_EVENT_BYTES);
  for (;;) {
    const vu_event e = vu_wait_event(ev);
    int16_t next = 0;
    switch (e.item) {
      case PI_REWIND: next = vcr_rewind_prompt() != 0 ? VM_PAUSED : 0; break;
      case PI_SEEK:
        // Always to the seek mode, as the DOS player went: with the target
        // at or before the frames played (as it is at the end) it has none
        // and pauses there; on a tape whose records ended before its
        // header's count it plays on to the end.
        vcr_seek_setup();
        next = VM_SEEK;
        break;
      case PI_EJECT: next = vcr_eject(); break;
      case PI_TAPE_MENU: next = vu_tape_menu(); break;
      case PI_FLY_ON:
        if (ended != 0)
          k.alert_modal(codeptr_far(VCR_ALERT_ENDED), codeptr_far(VCR_ALERT_ENDED_BUTTONS));
        else
          next = VM_FLY_ON;
        break;
      default: vcr_view_button(ev); break;
    }
    if (next != 0) return next;
  }
}

int16_t vcr_mode_seek() {
  vu_enter(KV_LIST_SEEK, 0);
  kv_seam_t& k = kv_seam();
  const uint32_t target = ds_rd32(KV_SEEK_TARGET);
  if (target == 0) return VM_PAUSED;
  k.banner_w(KV_SEEK_BANNER);
  const StackMark mark;
  const uint16_t ev = stk_alloc(PANEL_EVENT_BYTES);
  int16_t shown = -1;
  int16_t next = 0;
  while (next == 0) {
    vcr_poll_panel();
    if (vu_played() >= target) {
      next = VM_PAUSED;
      break;
    }
    const int16_t cells = seek_progress();
    if (cells != shown) {
      seek_draw_bar(cells);
      shown = cells;
    }
    k.quit_check();
    if (vu_frame() != 0) {
      next = VM_END;
      break;
    }
    ds_wr32(KV_SEEK_STEPS, ds_rd32(KV_SEEK_STEPS) + 1u);
    vu_event e;
    while (next == 0 && vu_pop(ev, e)) {
      if (e.item == PI_PAUSE) next = VM_PAUSED;
      if (e.item == PI_PLAY) next = VM_PLAY;
    }
  }
  vu_redraw();
  return next;
}

int16_t vcr_mode_fullscreen() {
  kv_seam_t& k = kv_seam();
  vcr_panel_hide();
  vcr_panel_poll_off();
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  const uint16_t view = stk_alloc(VIEW_REC_BYTES);
  bool drawn = false;
  int16_t next = 0;
  while (next == 0) {
    k.quit_check();
    bool new_frame = false;
    if (ds_rd8(KV_VCR_FS_PLAY) != 0) {
      vcr_pace();
      k.quit_check();
      if (vu_frame() != 0) {
        ds_wr8(KV_VCR_FS_PLAY, 0);
        next = VM_END;
        break;
      }
      new_frame = true;
    }
    for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(view + i), 0);
    k.input_poll(raw);
    host_pump();
    k.view_input(view, raw, 1);
    if (ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN)) == VU_ESC_SCAN) {
      next = ds_rd8(KV_VCR_FS_PLAY) != 0 ? VM_PLAY : VM_PAUSED;
      break;
    }
    bool redraw = false;
    if (k.view_input_pending(view) != 0 && (ds_rd8(KV_TAPE_EDITED) != 0 || vcr_view_is_edit(view) != 0)) {
      vcr_mark_edited();
      redraw = (vcr_view(view) & 1) != 0;
    }
    if (redraw || new_frame) {
      if (redraw) vu_redraw();
      vcr_draw();
      drawn = true;
    }
  }
  if (drawn) {
    k.read_front();
    k.write_back();
    k.copy_screen();
  }
  vcr_panel_show();
  vcr_panel_poll_on();
  vu_redraw();
  return next;
}

int16_t vcr_ui(int16_t mode) {
  ds_wr8(KV_VCR_SESSION_MODE, VCR_MODE_PLAYER);
  ds_wr16(KV_VCR_MODE, static_cast<uint16_t>(mode));
  vcr_panel_show();
  vcr_panel_poll_on();
  int16_t m = mode;
  for (;;) {
    ds_wr16(KV_VCR_MODE, static_cast<uint16_t>(m));
    switch (m) {
      case VM_PLAY: m = vcr_mode_play(1); break;
      case VM_FF: m = vcr_mode_ff(); break;
      case VM_FF_BLANK: m = vcr_mode_ff_blank(); break;
      case VM_PAUSED: m = vcr_mode_paused(); break;
      case VM_END: m = vcr_mode_end(); break;
      case VM_SEEK: m = vcr_mode_seek(); break;
      case VM_FULLSCREEN: m = vcr_mode_fullscreen(); break;
      case VM_LEAVE: vcr_panel_poll_off(); return 0;
      case VM_FLY_ON:
        vcr_view(KV_FLY_ON_VIEW);
        vcr_panel_poll_off();
        return 1;
      case VM_SINGLE: m = vcr_mode_play(0); break;
      default:
        // No mode of the player: the host is pumped and the player pauses,
        // so that it never spins on a value it cannot leave.
        host_pump();
        m = VM_PAUSED;
        break;
    }
  }
}
