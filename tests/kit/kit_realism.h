// Kit for the flight program's realism settings and its realism dialog:
// the state planted and read by the offsets of the realism description
// (block, credited settings, fixed and locked marks, the copy taken at
// opening, the bound block, option 7's word, weights, preset rows, grace
// timer, mission kind), and a synthetic 36-item realism dialog at the
// program's fixed item address whose items lead to the dialog's registered
// callbacks, laid out so that a scripted pointer can click every button.
// Offsets and addresses are the description's, not the product's
// constants.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_dialogs.h"

namespace kit {

using RlOpts = std::array<int8_t, 16>;

// KV data-segment offsets.
inline constexpr uint16_t RL_BLOCK_AT = 0x42C8, RL_CREDITED_AT = 0x4298, RL_GRACE_AT = 0x4294;
inline constexpr uint16_t RL_FIXED_AT = 0x42A8, RL_LOCKED_AT = 0x42B8, RL_OPENED_AT = 0x5478;
inline constexpr uint16_t RL_EDITED_AT = 0x5488, RL_OPTION7_AT = 0x576B;
inline constexpr uint16_t RL_WEIGHTS_AT = 0x0636, RL_PRESETS_AT = 0x120E;
inline constexpr uint16_t RL_KIND_AT = 0x477B;
inline constexpr uint16_t RL_BOX_NAME_AT = 0x123E, RL_BOX_KIND_AT = 0x05C0;
inline constexpr uint16_t RL_CUR_VIEW_AT = 0x5EBB;
// The advice conditions the dialog clears when option 9 goes off, and the
// landing-signal word it sets to -1.
inline constexpr uint16_t RL_ADVICE_AT = 0x57DD, RL_ADVICE_BYTES = 13, RL_LSO_AT = 0x57E8;

// The dialog's item array (run-time far address, linear 3BA55h).
inline constexpr far_ptr RL_ITEMS_AT = make_far(0x3BA4, 0x0015);
inline constexpr int RL_ITEM_COUNT = 36;
// Its callbacks (file-relative far addresses, program 3).
inline constexpr uint32_t RL_CB_PRESET = 0x709F'00BA, RL_CB_TOGGLE = 0x709F'0141, RL_CB_CYCLE_FM = 0x709F'01C6,
                          RL_CB_CYCLE_COMBAT = 0x709F'01F2, RL_CB_ACCEPT = 0x709F'021E, RL_CB_RESTORE = 0x709F'023D,
                          RL_CB_FRAME = 0x709F'026F, RL_CB_TITLE = 0x709F'02AB, RL_CB_PANEL = 0x709F'033C,
                          RL_CB_A = 0x709F'0394, RL_CB_B = 0x709F'03C0, RL_CB_C = 0x709F'03EC,
                          RL_CB_BAR = 0x709F'0418, RL_CB_D = 0x709F'078A;

// The synthetic dialog: item 0 the window (at RL_ORIGIN, the origin of the
// rest), 1 the caption panel, 2 the options panel, 3-5 rivet columns, 6-17
// the option buttons (options RL_BUTTON_OPTIONS in turn), 18-27 the state
// items of buttons 6-15, 28 and 29 the graded labels (no callback), 30 the
// title, 31 and 32 the graded buttons (11 and 10), 33 the preset button
// (row RL_PRESET_ROW), 34 restore, 35 accept.
inline constexpr std::array<uint16_t, 12> RL_BUTTON_OPTIONS = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
inline constexpr int RL_ITEM_CYCLE_FM = 31, RL_ITEM_CYCLE_COMBAT = 32, RL_ITEM_PRESET = 33, RL_ITEM_RESTORE = 34,
                     RL_ITEM_ACCEPT = 35, RL_ITEM_TITLE = 30;
inline constexpr uint16_t RL_PRESET_ROW = 1;
inline constexpr int16_t RL_ORIGIN_X = 8, RL_ORIGIN_Y = 6;
// The item of the button of option o (its index in RL_BUTTON_OPTIONS + 6).
int rl_button_of(uint16_t option);
std::vector<DlgItemSpec> realism_layout();

// The items written at the dialog's fixed address.
void plant_realism_items(const std::vector<DlgItemSpec>& items);
far_ptr rl_item(int i);
uint16_t rl_item_word(int i, uint16_t off);
uint8_t rl_item_mask(int i);
// A VRNH_MOUSE script clicking the items' screen centres in turn (item 0
// absolute, the others from it): item k pressed at 0.5 + k s, held 0.2 s.
std::string rl_click_script(const std::vector<int>& items);

// The whole state: every field written; grace as given.
struct RealismState {
  RlOpts block{}, credited{}, fixed{}, locked{}, weights{};
  int32_t grace = 0;
  uint8_t kind = 1;
};
void plant_realism(const RealismState& s);
// Preset row r's 16 bytes.
void plant_realism_preset(uint16_t row, const RlOpts& values);
RlOpts rl_read(uint16_t at);
// 16 bytes written at a data-segment offset (rl_read's counterpart).
void rl_write(uint16_t at, const RlOpts& values);

}  // namespace kit
