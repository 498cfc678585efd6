// The realism kit (kit_realism.h).
#include "kit/kit_realism.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "dos/kv_memory.h"

namespace kit {

namespace {

inline constexpr uint8_t KR_MASK_BUTTON = 0x74, KR_MASK_DRAW = 0x40, KR_FOCUS = 0x02, KR_ORIGIN = 0x01;

// A zero `cb` makes an item without a callback: the flag is false and the pointer stays 0, so
// `codeptr_far` is not asked about address 0.
DlgItemSpec kr_item(int16_t x, int16_t y, int16_t w, int16_t h, uint32_t cb, uint8_t mask, uint8_t flags = 0,
                    uint16_t extra = 0) {
  DlgItemSpec s;
  s.x = x, s.y = y, s.w = w, s.h = h;
  s.mask = mask;
  s.flags = flags;
  s.extra = extra;
  s.callback = cb != 0;
  s.callback_ptr = cb != 0 ? codeptr_far(cb) : 0;
  return s;
}

// Writes all 16 settings as raw bytes, so a negative value is stored in two's complement and
// `rl_read` gets the same number back: -1 goes in as FFh and comes out as -1.
void kr_put(uint16_t at, const RlOpts& v) {
  for (uint16_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(v[i]));
}

}  // namespace

// The result is an item number, since the buttons follow six other items in `realism_layout`.
// Option 12 stands at index 10 and gives item 16. Options 10 and 11 are not in the list, having
// cycle buttons instead, and throw like any unknown option.
int rl_button_of(uint16_t option) {
  for (size_t k = 0; k < RL_BUTTON_OPTIONS.size(); ++k)
    if (RL_BUTTON_OPTIONS[k] == option) return static_cast<int>(k) + 6;
  throw std::invalid_argument("rl_button_of: no button for that option");
}

std::vector<DlgItemSpec> realism_layout() {
  // The order of the `push_back` calls is the item numbering that `rl_button_of` and the
  // `RL_ITEM_` constants rely on, so an item inserted or moved here shifts them.
  std::vector<DlgItemSpec> v;
  v.push_back(kr_item(RL_ORIGIN_X, RL_ORIGIN_Y, 300, 186, RL_CB_D, KR_MASK_DRAW, KR_ORIGIN));
  v.push_back(kr_item(4, 4, 140, 12, RL_CB_PANEL, KR_MASK_DRAW));
  v.push_back(kr_item(4, 20, 292, 120, RL_CB_BAR, KR_MASK_DRAW));
  v.push_back(kr_item(0, 150, 10, 20, RL_CB_A, KR_MASK_DRAW));
  v.push_back(kr_item(20, 150, 10, 20, RL_CB_B, KR_MASK_DRAW));
  v.push_back(kr_item(40, 150, 10, 20, RL_CB_C, KR_MASK_DRAW));
  // Six buttons to a column, by integer division and remainder: k = 7 gives x = 10 + 140 = 150 and
  // y = 24 + 18 = 42.
  auto bx = [](size_t k) { return static_cast<int16_t>(10 + (k / 6) * 140); };
  auto by = [](size_t k) { return static_cast<int16_t>(24 + (k % 6) * 18); };
  for (size_t k = 0; k < RL_BUTTON_OPTIONS.size(); ++k)
    v.push_back(kr_item(bx(k), by(k), 90, 14, RL_CB_TOGGLE, KR_MASK_BUTTON, KR_FOCUS, RL_BUTTON_OPTIONS[k]));
  // Item 18 + k sits on the row of button 6 + k, 6 pixels past its 90-pixel width. Only the first
  // ten buttons get one; those of options 12 and 13 have none.
  for (size_t k = 0; k < 10; ++k)
    v.push_back(kr_item(static_cast<int16_t>(bx(k) + 96), by(k), 20, 14, RL_CB_FRAME, KR_MASK_DRAW));
  v.push_back(kr_item(200, 170, 40, 10, 0, 0));  // 28
  v.push_back(kr_item(250, 170, 40, 10, 0, 0));  // 29
  DlgItemSpec title = kr_item(150, 4, 60, 12, RL_CB_TITLE, KR_MASK_DRAW);
  title.param = -1;
  v.push_back(title);
  v.push_back(kr_item(60, 150, 50, 14, RL_CB_CYCLE_FM, KR_MASK_BUTTON, KR_FOCUS));
  v.push_back(kr_item(115, 150, 50, 14, RL_CB_CYCLE_COMBAT, KR_MASK_BUTTON, KR_FOCUS));
  v.push_back(kr_item(170, 150, 40, 14, RL_CB_PRESET, KR_MASK_BUTTON, KR_FOCUS, RL_PRESET_ROW));
  v.push_back(kr_item(215, 150, 40, 14, RL_CB_RESTORE, KR_MASK_BUTTON, KR_FOCUS));
  v.push_back(kr_item(260, 150, 36, 14, RL_CB_ACCEPT, KR_MASK_BUTTON, KR_FOCUS));
  if (v.size() != RL_ITEM_COUNT) throw std::logic_error("realism_layout: not 36 items");
  return v;
}

void plant_realism_items(const std::vector<DlgItemSpec>& items) {
  // `dlg_items` builds the array in a far block of its own, which is copied byte by byte to the
  // fixed address and then freed. A shorter list leaves the bytes after its last item as they
  // were.
  const far_ptr block = dlg_items(items);
  for (uint32_t k = 0; k < items.size() * DLG_ITEM_BYTES; ++k)
    lin_wr8(far_lin(RL_ITEMS_AT) + k, lin_rd8(far_lin(block) + k));
  mem_far_delete(block);
}

far_ptr rl_item(int i) { return dlg_item_at(RL_ITEMS_AT, i); }
uint16_t rl_item_word(int i, uint16_t off) { return far_rd16(far_add(rl_item(i), off)); }
uint8_t rl_item_mask(int i) { return far_rd8(far_add(rl_item(i), 12)); }

std::string rl_click_script(const std::vector<int>& items) {
  // Coordinates come from the items in memory, not from the layout, so `plant_realism_items` has
  // to run first. The signed cast keeps a negative coordinate negative.
  const auto word = [](int i, uint16_t off) { return static_cast<int16_t>(rl_item_word(i, off)); };
  std::string script;
  for (size_t k = 0; k < items.size(); ++k) {
    const int i = items[k];
    const int ox = i == 0 ? 0 : word(0, 0), oy = i == 0 ? 0 : word(0, 2);
    // With the kit's layout, item 6 (10, 24, 90 by 14) and the origin (8, 6) give x = 8 + 10 + 45
    // = 63 and y = 6 + 24 + 7 = 37.
    const int x = ox + word(i, 0) + word(i, 4) / 2, y = oy + word(i, 2) + word(i, 6) / 2;
    script += std::to_string(static_cast<double>(k) + 0.5) + ":" + std::to_string(x) + "," + std::to_string(y) +
              ",0.2;";
  }
  return script;
}

void plant_realism(const RealismState& s) {
  kr_put(RL_BLOCK_AT, s.block);
  kr_put(RL_CREDITED_AT, s.credited);
  kr_put(RL_FIXED_AT, s.fixed);
  kr_put(RL_LOCKED_AT, s.locked);
  kr_put(RL_WEIGHTS_AT, s.weights);
  ds_wr32(RL_GRACE_AT, static_cast<uint32_t>(s.grace));
  ds_wr8(RL_KIND_AT, s.kind);
  // This cell holds an offset, not settings: it points at the block written above.
  ds_wr16(RL_EDITED_AT, RL_BLOCK_AT);
}

void plant_realism_preset(uint16_t row, const RlOpts& values) {
  // Rows lie 16 bytes apart and `row` is not checked. Row 1 starts at 121Eh; a row 3 would start
  // at 123Eh, which is `RL_BOX_NAME_AT`, so rows 0 to 2 fit.
  kr_put(static_cast<uint16_t>(RL_PRESETS_AT + 16 * row), values);
}

void rl_write(uint16_t at, const RlOpts& values) { kr_put(at, values); }

RlOpts rl_read(uint16_t at) {
  RlOpts v{};
  for (uint16_t i = 0; i < 16; ++i) v[i] = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(at + i)));
  return v;
}

}  // namespace kit
