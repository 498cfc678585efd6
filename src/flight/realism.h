// The realism settings of a flight: the 16 option bytes the mission shell
// hands over (KV_REALISM_BLOCK) and the state around them: the grace period
// at the start of a mission during which changes are free, the credited
// settings that afterwards only go down, the options whose credit is fixed
// or which are locked, and the in-flight realism dialog that edits the
// block (its 36 items in the program's own data, its item callbacks and
// its modal run). The percent lives in realism_percent.h. All state is in
// the flight program's data segment, so playback, the score and the
// simulation read the same bytes. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "flight/realism_percent.h"  // KV_REALISM_GRACE, KV_REALISM_CREDITED, KV_REALISM_WEIGHTS
#include "sim/fm_state.h"            // KV_REALISM_SET: option 7 as a signed word (576Bh)

// ---- State (KV data-segment offsets) ---------------------------------------------
inline constexpr uint16_t KV_REALISM_FIXED = 0x42A8;    // 16 x u8: 1 = the option's credit is fixed
inline constexpr uint16_t KV_REALISM_LOCKED = 0x42B8;   // 16 x u8: 1 = the option cannot be changed
inline constexpr uint16_t KV_REALISM_OPENED = 0x5478;   // 16 x i8: the edited block as the dialog opened
inline constexpr uint16_t KV_REALISM_EDITED = 0x5488;   // u16: near pointer to the block the dialog edits
inline constexpr uint16_t KV_REALISM_OPTION7 = KV_REALISM_SET;  // i16: option 7, sign-extended
inline constexpr uint16_t KV_REALISM_PRESETS = 0x120E;  // rows of 16 x i8: one per preset button
static_assert(KV_REALISM_FIXED + REALISM_OPTIONS == KV_REALISM_LOCKED);
static_assert(KV_REALISM_LOCKED + REALISM_OPTIONS == KV_REALISM_BLOCK);

// The grace timer at mission start, in frame-step units (counted down by
// the frame time).
inline constexpr int32_t REALISM_GRACE_TIME = 39000;
// Option 6 (fuel) is forced off and locked in missions of kind 0.
inline constexpr uint8_t REALISM_KIND_FUEL_LOCKED = 0;
// The options whose change clears the top message line, and the one whose
// switching off clears the advice state.
inline constexpr uint16_t REALISM_OPT_PALETTE = 0;
inline constexpr uint16_t REALISM_OPT_GUNS = 2;
inline constexpr uint16_t REALISM_OPT_ENGINE = 3;
inline constexpr uint16_t REALISM_OPT_ADVICE = 9;
// The graded options cycle through 0, 1, 2.
inline constexpr int16_t REALISM_GRADES = 3;

// ---- The dialog ---------------------------------------------------------------------
// Its 36 items in the program's far data (run-time address, linear 3BA55h)
// and their box file (name and kind).
inline constexpr far_ptr REALISM_ITEMS = make_far(0x3BA4, 0x0015);
inline constexpr int16_t REALISM_ITEM_COUNT = 36;
inline constexpr uint16_t KV_REALISM_BOX_NAME = 0x123E;
inline constexpr uint16_t KV_REALISM_BOX_KIND = 0x05C0;
// Items: the option buttons (6-17; the state items are set for 6-16), the
// state item of button k is k + 12, the graded labels and the item redrawn
// with them.
inline constexpr int16_t REALISM_ITEM_BUTTON_FIRST = 6;
inline constexpr int16_t REALISM_ITEM_BUTTON_LAST = 17;
inline constexpr int16_t REALISM_ITEM_STATE_LAST = 16;
inline constexpr int16_t REALISM_ITEM_STATE_STEP = 12;
inline constexpr int16_t REALISM_ITEM_LABEL_COMBAT = 28;  // option 10
inline constexpr int16_t REALISM_ITEM_LABEL_FM = 29;      // option 11
inline constexpr int16_t REALISM_ITEM_SUMMARY = 30;
// Word +16 of an option button: the option in its low bits, a mark while
// the option is uncredited, and buttons that never take the alternate
// colours.
inline constexpr uint16_t REALISM_BTN_OPTION = 0x000F;
inline constexpr uint16_t REALISM_BTN_UNCREDITED = 0x2000;
inline constexpr uint16_t REALISM_BTN_PLAIN = 0x8000;
// Event masks: a state or label item marked for redraw (it runs in every
// dispatch until its drawing sets the mask back to draw only).
inline constexpr uint8_t REALISM_MASK_REDRAW = 0x43;
inline constexpr uint8_t REALISM_MASK_DRAW = 0x40;
// String-pool ids (group 0): the graded labels are these plus the grade;
// the options panel's caption.
inline constexpr int16_t REALISM_STR_FM = 73;
inline constexpr int16_t REALISM_STR_COMBAT = 76;
inline constexpr int16_t REALISM_STR_PANEL = 79;
// Dialog results: the accept button (as Esc), a change to be shown at once
// (option 0, a preset or the restore in view 0), a full redraw request.
inline constexpr int16_t REALISM_RESULT_ACCEPT = 9;
inline constexpr int16_t REALISM_RESULT_CHANGED = 14;
inline constexpr int16_t REALISM_RESULT_REDRAW = 15;
// Rivets of the frame callbacks.
inline constexpr int16_t REALISM_RIVET_DX = 7;
inline constexpr int16_t REALISM_FRAME_RIVETS = 22;
inline constexpr int16_t REALISM_FRAME_RIVET_DY = 24;

// The item callbacks (file-relative far addresses, program 3).
inline constexpr uint32_t CB_REALISM_PRESET = 0x709F'00BA;
inline constexpr uint32_t CB_REALISM_TOGGLE = 0x709F'0141;
inline constexpr uint32_t CB_REALISM_CYCLE_FM = 0x709F'01C6;
inline constexpr uint32_t CB_REALISM_CYCLE_COMBAT = 0x709F'01F2;
inline constexpr uint32_t CB_REALISM_ACCEPT = 0x709F'021E;
inline constexpr uint32_t CB_REALISM_RESTORE = 0x709F'023D;
inline constexpr uint32_t CB_REALISM_FRAME = 0x709F'026F;
inline constexpr uint32_t CB_REALISM_TITLE = 0x709F'02AB;
inline constexpr uint32_t CB_REALISM_PANEL = 0x709F'033C;
inline constexpr uint32_t CB_REALISM_A = 0x709F'0394;
inline constexpr uint32_t CB_REALISM_B = 0x709F'03C0;
inline constexpr uint32_t CB_REALISM_C = 0x709F'03EC;
inline constexpr uint32_t CB_REALISM_BAR = 0x709F'0418;
inline constexpr uint32_t CB_REALISM_D = 0x709F'078A;

// ---- The settings (realism.cpp) ----------------------------------------------------
// Program start: the dialog's 36 items from their box file.
void realism_dlg_init();
// The dialog edits the block at the near offset.
void realism_bind(uint16_t block);
// Mission start: grace timer 39000, no credit fixed, nothing locked,
// option 7 copied; in a kind-0 mission option 6 off, fixed and locked.
void realism_init();
// Each simulation step: when the grace timer runs out, the credited
// settings become the block and every option's credit is fixed.
void realism_timer();
// After a change (in the dialog; replayed from a tape): once the grace
// period is over the credited settings become their element-wise signed
// minimum with the block; option 7 copied. One body under both names.
void kv_realism_changed_522c();
void kv_realism_changed_606e();
// 1 when the grace period is over and the option's credited value is 0.
int16_t realism_uncredited(int16_t option);
// The sum of the 16 weights, in 16 bits.
int16_t realism_weight_sum();
// out[i] = min(a[i], b[i]) as signed bytes, over 16 bytes (near offsets).
void min16(uint16_t out, uint16_t a, uint16_t b);
// (a + 1) mod n (0 for n = 0 through the guarded division).
int16_t realism_cb(int16_t a, int16_t n);
int16_t realism_cb_body(int16_t a, int16_t n);

// ---- The dialog (realism_dialog.cpp) ---------------------------------------------
// Runs the dialog until Esc or the accept button; 0 when no option
// changed, else the kept value minus the new value of the first option
// that differs.
int16_t realism_dialog_in_flight();
// The dialog opens: the edited block kept for the restore button, the
// state items set, the uncredited marks of the option buttons.
void realism_open();
// The state items of buttons 6-16 and the graded labels.
void realism_label_cb();
void realism_label_cb_body();
// The graded labels (items 28, 29) and the masks of items 28-30.
void realism_labels();

// Item callbacks (no arguments; cur_item, cur_rect and cur_state describe
// the item).
int16_t realism_preset();
int16_t realism_toggle();
int16_t realism_cycle_fm();
int16_t realism_cycle_combat();
int16_t realism_accept();
int16_t realism_restore();
int16_t realism_cb_frame();
int16_t realism_title();
int16_t realism_cb_panel();
int16_t realism_cb_a();
int16_t realism_cb_b();
int16_t realism_cb_c();
int16_t realism_bar();
int16_t realism_cb_d();
// A preset-like button drawn as realism_toggle draws; 1 in the poll that
// releases it inside (nothing calls it).
int16_t realism_preset_cb(uint16_t word);
int16_t realism_preset_cb_body(uint16_t word);
