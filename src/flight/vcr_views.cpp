// The player's views: applying view records, camera buttons, tracking views
// and edits.
#include "flight/vcr_views.h"

#include "core/mem.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/time_base.h"  // KV_REDRAW_PAGES
#include "flight/vcr_play.h"

namespace {

constexpr int16_t TAPE_VIEW_RECORD = 1;
constexpr int16_t VIEW_FREE_CAMERA = 24;

int16_t vv_rd(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }

// The two marks have different readers: KV_VIEWS_EDITED is handed to vcr_play_frame with each
// frame, while KV_TAPE_EDITED lets vcr_track_views do its work at all.
void edited() {
  ds_wr8(KV_VIEWS_EDITED, 1);
  ds_wr8(KV_TAPE_EDITED, 1);
}

// A copy of the scratch record in a temporary of the data-segment stack.
uint16_t scratch_copy() {
  // Allocated without a mark of its own, so the caller must already hold a StackMark, as both
  // callers here do.
  const uint16_t copy = stk_alloc(VIEW_REC_BYTES);
  for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(copy + i), ds_rd8(static_cast<uint16_t>(KV_SCRATCH_VIEW + i)));
  return copy;
}

void apply_command(int16_t command) {
  StackMark mark;
  const uint16_t copy = scratch_copy();
  ds_wr16(static_cast<uint16_t>(copy + VIEW_CMD), static_cast<uint16_t>(command));
  const uint16_t r = vcr_view(copy);
  edited();
  // Bit 0 of the result asks for a redraw; it is latched here until vcr_track_views consumes it.
  if ((r & 1) != 0) ds_wr8(KV_VIEW_REDRAW, 1);
}

void apply_tracking(uint16_t record) {
  StackMark mark;
  const uint16_t copy = scratch_copy();
  // The scratch record goes in first under the tracking record's look mode, then the tracking
  // record itself; either one may ask for the redraw.
  ds_wr16(static_cast<uint16_t>(copy + VIEW_LOOK_MODE), ds_rd16(static_cast<uint16_t>(record + VIEW_LOOK_MODE)));
  const uint16_t r1 = vcr_view(copy);
  const uint16_t r2 = vcr_view(record);
  // The record has just been applied, so the next vcr_track_views on an edited tape skips it once.
  ds_wr8(KV_TRACK_JUST_SET, 1);
  ds_wr16(KV_TRACK_VIEW, record);
  edited();
  if (((r1 | r2) & 1) != 0) ds_wr8(KV_VIEW_REDRAW, 1);
}

// One row of the camera-button table: the command with the view flag set;
// with it clear, a tracking record (0: the event's own command).
struct Button {
  int16_t item;
  int16_t command;
  uint16_t track;
};
constexpr Button VV_BUTTONS[] = {
    {24, 28, KV_TRACK_908}, {25, 30, KV_TRACK_8F8}, {26, 31, KV_TRACK_900}, {27, 29, KV_TRACK_910},
    {28, 32, KV_TRACK_8E8}, {29, 34, KV_TRACK_8D8}, {30, 35, KV_TRACK_8E0}, {31, 33, KV_TRACK_8F0},
};
constexpr int16_t FIRST_PLAIN_ITEM = 33, LAST_PLAIN_ITEM = 36, PLAIN_COMMAND_OFFSET = 4;
constexpr int16_t FIRST_CLEAR_ITEM = 38, LAST_CLEAR_ITEM = 45;

}  // namespace

uint16_t vcr_view(uint16_t view) {
  kv_seam_t& k = kv_seam();
  // Flag, view and target are read before view_update, which may change them; the comparison
  // afterwards refreshes only the panel texts affected.
  const int16_t flag = vv_rd(KV_VCR_VIEW_FLAG);
  const int16_t cur = vv_rd(KV_CUR_VIEW);
  const uint16_t target = ds_rd16(KV_VIEW_TARGET);
  if (k.view_input_pending(view) == 0) return 0;
  const uint16_t r = k.view_update(view);
  if (ds_rd8(KV_RECORD_VIEWS) != 0) k.vcr_put(TAPE_VIEW_RECORD, view);
  if (vv_rd(KV_VCR_VIEW_FLAG) != flag) k.panel_view_labels();
  if (vv_rd(KV_CUR_VIEW) != cur || ds_rd16(KV_VIEW_TARGET) != target) k.panel_view_name();
  return r;
}

void vcr_view_button(uint16_t event) {
  const int16_t item = vv_rd(static_cast<uint16_t>(event + PEV_ITEM));
  const int16_t own = vv_rd(static_cast<uint16_t>(event + PEV_VIEW_CMD));
  const bool flag = vv_rd(KV_VCR_VIEW_FLAG) != 0;
  for (const Button& b : VV_BUTTONS) {
    if (b.item != item) continue;
    if (flag) {
      apply_command(b.command);
    } else if ((item == 25 || item == 26) && vv_rd(KV_CUR_VIEW) != VIEW_FREE_CAMERA) {
      // Outside view 24, items 25 and 26 start no tracking: they send the event's own command, or
      // do nothing when it is 0.
      if (own != 0) apply_command(own);
    } else {
      apply_tracking(b.track);
    }
    return;
  }
  if (item >= FIRST_PLAIN_ITEM && item <= LAST_PLAIN_ITEM) {
    // Items 33 to 36 give commands 37 to 40.
    apply_command(static_cast<int16_t>(item + PLAIN_COMMAND_OFFSET));
    return;
  }
  // These items end tracking before their own command is applied; otherwise vcr_track_views would
  // keep applying the tracking record.
  if (item >= FIRST_CLEAR_ITEM && item <= LAST_CLEAR_ITEM) ds_wr16(KV_TRACK_VIEW, 0);
  if (own != 0) apply_command(own);
}

// Two answers: the word at out becomes 1 whenever the tape is edited, the return value only when a
// view needs drawing.
int16_t vcr_track_views(uint16_t out, int16_t reset) {
  ds_wr8(KV_VIEW_RESET, static_cast<uint8_t>(reset));
  ds_wr16(out, 0);
  if (ds_rd8(KV_TAPE_EDITED) == 0) return 0;
  int16_t result = 0;
  const uint16_t track = ds_rd16(KV_TRACK_VIEW);
  if (track != 0) {
    if (ds_rd8(KV_TRACK_JUST_SET) == 0 && vv_rd(KV_VCR_VIEW_FLAG) == 0) vcr_view(track);
    result = 1;
  } else if (reset != 0 && vv_rd(KV_CUR_VIEW) != 0) {
    // Without tracking, a reset outside view 0 clears the scratch record and applies it, so later
    // scratch copies start from zeros.
    for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_SCRATCH_VIEW + i), 0);
    vcr_view(KV_SCRATCH_VIEW);
  }
  if (ds_rd8(KV_VIEW_REDRAW) != 0) {
    ds_wr8(KV_VIEW_REDRAW, 0);
    result = 1;
  }
  ds_wr16(out, 1);
  ds_wr8(KV_TRACK_JUST_SET, 0);
  return result;
}

int16_t vcr_track_views_draw() {
  StackMark mark;
  const uint16_t out = stk_alloc(2);
  // Reset is 0 here, so idling in a waiting mode leaves the scratch record alone.
  const int16_t r = vcr_track_views(out, 0);
  if (r != 0) {
    ds_wr16(KV_VCR_REDRAW, ds_rd16(KV_REDRAW_PAGES));
    kv_seam().kv_draw_frame(vv_rd(KV_VCR_REDRAW), 1);
  }
  return r;
}

int16_t vcr_track_views_quiet() {
  StackMark mark;
  const uint16_t out = stk_alloc(2);
  const int16_t r = vcr_track_views(out, 1);
  // Only the redraw count is set; drawing is left to the caller.
  if (r != 0) ds_wr16(KV_VCR_REDRAW, ds_rd16(KV_REDRAW_PAGES));
  return r;
}

int16_t vcr_view_is_edit(uint16_t view) {
  const int16_t command = vv_rd(static_cast<uint16_t>(view + VIEW_CMD));
  const uint16_t mode = ds_rd16(static_cast<uint16_t>(view + VIEW_LOOK_MODE));
  const bool x = vv_rd(static_cast<uint16_t>(view + VIEW_LOOK_X)) != 0;
  const bool y = vv_rd(static_cast<uint16_t>(view + VIEW_LOOK_Y)) != 0;
  // With bit 1 of the look mode clear, only a command counts as an edit; with it set, only the
  // look offsets do.
  if ((mode & 2) == 0) return command != 0 ? 1 : 0;
  const bool held = (mode & 1) != 0;
  const int16_t v = vv_rd(KV_CUR_VIEW);
  if (v >= 0 && v <= 5) return !held && (x || y) ? 1 : 0;
  // In other views, x alone counts only while bit 0 is clear: x 5, y 0 gives 1 in mode 2 but 0 in
  // mode 3.
  return (held && y) || (!held && (x || y)) ? 1 : 0;
}
