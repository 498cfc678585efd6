// Kit for the tape player's modes and panel: on the dialogs' game (its
// graphics driver started), a synthetic tape of n frames fed through the
// playback (the step faked by the seam recorder), the
// panel's 37 items, its item lists, event queue, clock template and seek
// slider planted, pacing unpaced (VRNH_VCR_FAST), and scripted panel
// events: one is queued at each quit_check once the frame it names was
// played (with the ones marked to come with it), as the panel poll would
// have queued it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "kit/kit_dialogs.h"
#include "kit/kit_vcr_play.h"

namespace kit {

// Flight-program offsets of the player, written by hand from the rules.
inline constexpr uint16_t VP_MODE_AT = 0x4DE6, VP_FS_PLAY_AT = 0x4DE8, VP_SHIFT_AT = 0x088D, VP_QUEUE_AT = 0x088F;
inline constexpr uint16_t VP_SHOWN_AT = 0x08D5, VP_POLL_ON_AT = 0x19EE, VP_FORCE_AT = 0x19EF;
inline constexpr uint16_t VP_PLAYED_AT = 0x4E3B, VP_HEADER_FRAMES_AT = 0x508C + 22, VP_TRACK_AT = 0x08D6;
inline constexpr uint16_t VP_SEEK_TARGET_AT = 0x4E82, VP_SEEK_TEXT_AT = 0x0AA0, VP_CLOCK_AT = 0x0ACB;
inline constexpr uint16_t VP_VIEW_NAME_AT = 0x0AE0, VP_TITLE_AT = 0x4EC8, VP_EDITED_AT = 0x0930;
inline constexpr uint16_t VP_SLIDER3_AT = 0x073C + 3 * 32;
inline constexpr uint32_t VP_ITEMS_FAR = 0x3AE6'0015;

// Item lists the kit plants: the controllable items, and per mode.
inline constexpr uint16_t VP_LIST_CONTROLS_AT = 0x09B2, VP_LIST_PLAY_AT = 0x09FE, VP_LIST_PAUSED_AT = 0x0A07,
                          VP_LIST_PAUSED_START_AT = 0x0A09, VP_LIST_END_AT = 0x0A02, VP_LIST_FF_AT = 0x09DB,
                          VP_LIST_FF_BLANK_AT = 0x09D9, VP_LIST_SEEK_AT = 0x09EB;

struct PanelEvent {
  uint32_t frame = 0;  // queued once this many frames were played
  int16_t item = 0, command = 0, escape = 0;
  bool with_previous = false;  // queued in the same poll as the event before it
};

class PanelRig {
 public:
  // A tape of `frames` controls records (the end after them; the header's
  // frame count says `header_frames`, or `frames` when 0) and an event
  // queue of `capacity`.
  explicit PanelRig(int frames, uint8_t capacity = 8, uint32_t header_frames = 0);
  ~PanelRig();
  PanelRig(const PanelRig&) = delete;
  PanelRig& operator=(const PanelRig&) = delete;

  SynthFlight& flight() { return game_->f(); }
  SeamRecorder& rec() { return rec_; }
  // The seam log with only the named routines.
  std::vector<std::string> calls(const std::vector<std::string>& names) const;
  void script(std::vector<PanelEvent> events);
  // String-pool texts of group 0 (the seam's str answers them; others "?").
  void texts(const std::vector<std::pair<int, std::string>>& id_texts);
  // Frames played, frames drawn (kv_draw_frame calls), the steps taken.
  uint32_t played() const;
  int draws() const;
  int steps() const;
  // The style word (+16), event mask (+12) and flags (+13) of a panel item.
  static uint16_t style(int item);
  static uint8_t mask(int item);
  static uint8_t flags(int item);
  static void set_style(int item, uint16_t v);
  // A near string at the offset.
  static std::string text(uint16_t at);
  static void put_text(uint16_t at, const std::string& s);

 private:
  std::unique_ptr<DialogGame> game_;  // the running program, its graphics driver started
  SeamRecorder rec_;
  TapeCapture put_{rec_};
  TapeFeed feed_;
  std::vector<PanelEvent> events_;
  size_t next_ = 0;
  std::string fast_before_;
  bool had_fast_ = false;
};

}  // namespace kit
