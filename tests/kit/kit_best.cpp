// The lists of honour's files and screen (see kit_best.h).
#include "kit/kit_best.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

// The screen's far table, the cells the kit plants and the callbacks
// (file-relative) of the lists' module and of the list box: independent
// of the product's constants.
constexpr far_ptr BSK_TABLE = make_far(0x4C08, 0x000D);
constexpr int BSK_ENTRIES = 12;
// The end of the best careers (4C08:033B + 10 x 122): the lists follow the table.
constexpr uint32_t BSK_LISTS_END = 0x4C3BB + 1220;
constexpr uint16_t BSK_COLHEADS = 0x0700, BSK_DEFAULT_NAME = 0x0706, BSK_HEADER_FMT = 0x071A,
                   BSK_ROW_FMT = 0x0728, BSK_STR_BASE = 0x0734, BSK_STR_EXT = 0x073D;
constexpr uint32_t BSK_DRAW_WINDOW = 0x09A90002, BSK_DRAW_SCROLL = 0x09A9000C, BSK_BTN_CB = 0x09A90039,
                   BSK_DRAW_COLHEAD = 0x09A90057, BSK_DRAW_HEADER = 0x09A900C4;
constexpr uint32_t BSK_LB_ARROW_CB = 0x2FA5006B, BSK_LB_DRAW = 0x2FA50153;
constexpr int BSK_ROW_H = 6;

int16_t bsk_i(int v) { return static_cast<int16_t>(v); }

}  // namespace

void plant_table_at(ShellRig& rig, far_ptr at, const std::vector<HotspotSpec>& entries, uint32_t keep_clear_to) {
  const uint32_t bytes = static_cast<uint32_t>(entries.size()) * HS_ENTRY_BYTES;
  keep_clear_to = std::max(keep_clear_to, far_lin(at) + bytes);
  // Where the rig plants next (a paragraph is taken to learn it), then a
  // pad up to the end of the room kept clear.
  const uint32_t next = far_lin(rig.far_plant(Bytes(1, 0)));
  if (next < keep_clear_to) rig.far_plant(Bytes(keep_clear_to - next, 0));
  // Written in place: a copy staged in the planting area would land on
  // whatever fixed table another kit keeps there.
  rig.hotspot_table_at(at, entries);
}

BestScreenKit::BestScreenKit(ShellRig& rig) {
  LmGame& g = rig.lm();
  for (int i = 0; i <= 10; ++i) screen_strings.push_back("B" + std::to_string(i));
  rig.dir().write("SCD/S42.SCD", lm_scd_file(screen_strings));
  for (int i = 0; i < 12; ++i) ranks.push_back("RK" + std::to_string(i));
  for (int i = 0; i <= 10; ++i) services.push_back("SV" + std::to_string(i));
  game_ = &g;
  plant_strings();
  g.put(BSK_HEADER_FMT, std::string("%Fs %ld", 8));
  g.put(BSK_ROW_FMT, std::string("%Fs %Fs", 8));
  // Column heads: screen strings 1, 2, 3 at the table's three words; the
  // entries name heads 1 and 2 (the careers list reads one word lower, the
  // missions list's third word would be the default name's).
  for (int k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(BSK_COLHEADS + 2 * k), static_cast<uint16_t>(k + 1));
  set_default_name(default_name);

  std::vector<HotspotSpec> e(BSK_ENTRIES);
  e[0] = hs_spec(bsk_i(WINDOW.x), bsk_i(WINDOW.y), bsk_i(WINDOW.w), bsk_i(WINDOW.h), codeptr_far(BSK_DRAW_WINDOW),
                 0x40);
  e[1] = hs_spec(bsk_i(HEADER.x - WINDOW.x), bsk_i(HEADER.y - WINDOW.y), bsk_i(HEADER.w), bsk_i(HEADER.h),
                 codeptr_far(BSK_DRAW_HEADER), 0x40);
  const int16_t heads[4] = {20, 128, 216, 0};
  for (int k = 0; k < 4; ++k) {
    HotspotSpec& h = e[static_cast<size_t>(2 + k)];
    h = hs_spec(heads[k], 30, k < 3 ? 60 : 1, 8, codeptr_far(BSK_DRAW_COLHEAD), 0x40);
    h.word16 = static_cast<uint16_t>(k < 2 ? k + 1 : 0);
  }
  e[6] = hs_spec(bsk_i(LIST.x - WINDOW.x), bsk_i(LIST.y - WINDOW.y), bsk_i(LIST.w), bsk_i(LIST.h),
                 codeptr_far(BSK_LB_DRAW), 0x5C, 0x02);
  e[7] = hs_spec(266, 40, 26, 64, codeptr_far(BSK_DRAW_SCROLL), 0x40);
  e[8] = hs_spec(270, 42, 18, 10, codeptr_far(BSK_LB_ARROW_CB), 0x7F);
  e[9] = hs_spec(bsk_i(DOWN.x - WINDOW.x), bsk_i(DOWN.y - WINDOW.y), bsk_i(DOWN.w), bsk_i(DOWN.h),
                 codeptr_far(BSK_LB_ARROW_CB), 0x7F);
  e[10] = hs_spec(bsk_i(VIEW.x - WINDOW.x), bsk_i(VIEW.y - WINDOW.y), bsk_i(VIEW.w), bsk_i(VIEW.h),
                  codeptr_far(BSK_BTN_CB), 0x7F, 0x02);
  e[10].label_text = "VIEW";
  e[11] = hs_spec(bsk_i(LEAVE.x - WINDOW.x), bsk_i(LEAVE.y - WINDOW.y), bsk_i(LEAVE.w), bsk_i(LEAVE.h),
                  codeptr_far(BSK_BTN_CB), 0x7F, 0x02);
  e[11].label_text = "LEAVE";
  // The table lies at its fixed address, the two lists right after it.
  plant_table_at(rig, BSK_TABLE, e, BSK_LISTS_END);
  // The module text of the lists' assertion.
  put_far_str(make_far(0x4C08, 0), lm_module_text(0x4C08));
}

void BestScreenKit::plant_strings() const {
  lm_plant_data_file(*game_, BSK_STR_BASE, BSK_STR_EXT, "BEST", "STR",
                     lm_string_table({{"G0"}, {"G1"}, {"G2"}, ranks, {"G4"}, {"G5"}, services}));
}

void BestScreenKit::set_default_name(const std::string& name) {
  default_name = name;
  std::string field = name.substr(0, 19);
  field.resize(20, '\0');
  for (size_t k = 0; k < field.size(); ++k)
    ds_wr8(static_cast<uint16_t>(BSK_DEFAULT_NAME + k), static_cast<uint8_t>(field[k]));
}

std::vector<ShellSample> BestScreenKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

std::vector<ShellSample> BestScreenKit::click_row(int k) {
  return click({LIST.x + 10, LIST.y + 1 + BSK_ROW_H * k, 40, BSK_ROW_H});
}

}  // namespace kit
