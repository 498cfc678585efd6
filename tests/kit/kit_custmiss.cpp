// The custom missions' files and screen (see kit_custmiss.h).
#include "kit/kit_custmiss.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

// The screen's far table, the cells the kit plants and the callbacks
// (file-relative) of the module and of the list box: independent of the
// product's constants.
constexpr far_ptr CUK_TABLE = make_far(0x4E32, 0x0011);
// The module's text starts at offset 0 of this segment and the table at 11h, which leaves the text
// 17 bytes with its terminator.
constexpr uint16_t CUK_MODULE_SEG = 0x4E32;
constexpr int CUK_ENTRIES = 11;
constexpr uint16_t CUK_PATTERN_PTR = 0x0EF8, CUK_EXT_PTR = 0x0EFA, CUK_TITLE_TPL = 0x0EFC, CUK_DESC_TPL = 0x0F10;
constexpr uint16_t CUK_TPL_BYTES = 20;
constexpr uint32_t CUK_DRAW_WINDOW = 0x147E0424, CUK_DRAW_LABEL = 0x147E0450, CUK_DRAW_SCROLL = 0x147E048E,
                   CUK_DRAW_DESC = 0x147E0560, CUK_BTN_CB = 0x147E05F6;
constexpr uint32_t CUK_LB_ARROW_CB = 0x2FA5006B, CUK_LB_DRAW = 0x2FA50153;
constexpr int CUK_ROW_H = 6;

int16_t cuk_i(int v) { return static_cast<int16_t>(v); }

// An entry at an absolute rectangle, placed relative to the window.
HotspotSpec cuk_at(ShellRect r, uint32_t callback, uint8_t mask, uint8_t flags = 0) {
  // Subtracting the window's corner turns a screen position into the entry's own: WINDOW.x + 14 is
  // stored as 14.
  return hs_spec(cuk_i(r.x - CustMissKit::WINDOW.x), cuk_i(r.y - CustMissKit::WINDOW.y), cuk_i(r.w), cuk_i(r.h),
                 codeptr_far(callback), mask, flags);
}

// Cuts the text to 19 characters and fills up with zeros, so the field is terminated and nothing
// old remains. The title field at 0EFCh ends where the description's begins, at 0F10h, so a longer
// text would spill over.
void cuk_template(uint16_t at, const std::string& text) {
  std::string field = text.substr(0, CUK_TPL_BYTES - 1);
  field.resize(CUK_TPL_BYTES, '\0');
  for (size_t k = 0; k < field.size(); ++k) ds_wr8(static_cast<uint16_t>(at + k), static_cast<uint8_t>(field[k]));
}

}  // namespace

std::string custom_mission_file(int16_t aircraft, const std::string& title, const std::string& desc) {
  std::string b;
  // The aircraft number is stored low byte first: 5 becomes 05 00 and -1 becomes FF FF. The cast
  // to unsigned keeps the shift free of sign bits.
  b.push_back(static_cast<char>(static_cast<uint16_t>(aircraft) & 0xFF));
  b.push_back(static_cast<char>(static_cast<uint16_t>(aircraft) >> 8));
  b += title;
  b.push_back('\0');
  b += desc;
  b.push_back('\0');
  return b;
}

CustMissKit::CustMissKit(ShellRig& rig) : rig_(rig) {
  // The label ids below are positions in this list: 3 is CANCEL, 4 REALISM and 5 FLY, so
  // reordering it changes the buttons' texts.
  strings = {"CUSTOM MISSIONS", "MISSION", "AIRCRAFT", "CANCEL", "REALISM", "FLY", "NOT READABLE", "S7", "S8"};
  rig.dir().write("SCD/S60.SCD", lm_scd_file(strings));
  ds_wr16(CUK_PATTERN_PTR, rig.str(std::string(FIND_FOLDER) + "\\*" + EXT));
  ds_wr16(CUK_EXT_PTR, rig.str(EXT));
  // Only the first four characters of a template count.
  cuk_template(CUK_TITLE_TPL, std::string(READ_FOLDER) + "\\TITLE%s");
  cuk_template(CUK_DESC_TPL, std::string(READ_FOLDER) + "\\DESC%s");
  put_far_str(make_far(CUK_MODULE_SEG, 0), lm_module_text(CUK_MODULE_SEG));

  std::vector<HotspotSpec> e(CUK_ENTRIES);
  e[0] = cuk_at(WINDOW, CUK_DRAW_WINDOW, 0x40);
  // The window is the origin for the other entries and keeps its absolute corner; cuk_at would
  // have made it 0, 0.
  e[0].x = cuk_i(WINDOW.x);
  e[0].y = cuk_i(WINDOW.y);
  e[0].label_id = 0;
  e[1] = cuk_at({WINDOW.x + 14, WINDOW.y + 30, 100, 8}, CUK_DRAW_LABEL, 0x40);
  e[1].label_id = 1;
  e[2] = cuk_at({WINDOW.x + 160, WINDOW.y + 30, 100, 8}, CUK_DRAW_LABEL, 0x40);
  e[2].label_id = 2;
  e[3] = cuk_at(LIST, CUK_LB_DRAW, 0x5C, 0x02);
  e[4] = cuk_at({WINDOW.x + 266, LIST.y, 26, LIST.h}, CUK_DRAW_SCROLL, 0x40);
  e[5] = cuk_at(UP, CUK_LB_ARROW_CB, 0x7F);
  e[6] = cuk_at(DOWN, CUK_LB_ARROW_CB, 0x7F);
  e[7] = cuk_at(DESC, CUK_DRAW_DESC, 0x40);
  e[8] = cuk_at(CANCEL, CUK_BTN_CB, 0x7F, 0x02);
  e[8].label_id = 3;
  e[9] = cuk_at(REALISM, CUK_BTN_CB, 0x7F, 0x02);
  e[9].label_id = 4;
  e[10] = cuk_at(ACCEPT, CUK_BTN_CB, 0x7F, 0x02);
  e[10].label_id = 5;
  rig.hotspot_table_at(CUK_TABLE, e);
}

void CustMissKit::add(const std::string& base, const std::string& bytes) const {
  // The search looks in one folder and the reading in another, so a usable mission needs both
  // copies.
  rig_.dir().write(std::string(FIND_FOLDER) + "/" + base + EXT, bytes);
  rig_.dir().write(std::string(READ_FOLDER) + "/" + base + EXT, bytes);
}

void CustMissKit::add_unreadable(const std::string& base) const {
  // Only the search folder gets the file, so it is found but cannot be opened. Its contents are
  // valid on purpose: HIDDEN on the screen would mean the wrong folder was read.
  rig_.dir().write(std::string(FIND_FOLDER) + "/" + base + EXT, custom_mission_file(0, "HIDDEN", "HIDDEN"));
}

void CustMissKit::add_under(const std::string& rel_folder, const std::string& base, const std::string& bytes) const {
  rig_.dir().write(rel_folder + "/" + READ_FOLDER + "/" + base + EXT, bytes);
}

std::vector<std::string> CustMissKit::scrambled_names() {
  // Written in an order of their own; the search lists them by 8.3 name.
  std::vector<std::string> v;
  for (int k : {7, 2, 9, 0, 5, 3, 8, 1, 6, 4}) {
    // In padded 8.3 form M7 comes before M7-, as a space (20h) is below a hyphen (2Dh). Comparing
    // whole file names would reverse them, because the dot is 2Eh.
    v.push_back("M" + std::to_string(k) + "-");
    v.push_back("M" + std::to_string(k));
  }
  return v;
}

std::vector<ShellSample> CustMissKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  // The pointer arrives and rests before the button goes down, stays down for two samples and is
  // released on the same spot, the middle of the rectangle.
  return {mouse_at(x, y), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

std::vector<ShellSample> CustMissKit::click_row(int k) {
  // Counts rows from the top of the list box, not missions, so scrolling changes what row k holds.
  // Row 2 starts 13 pixels below LIST.y and is clicked at 16.
  return click({LIST.x + 10, LIST.y + 1 + CUK_ROW_H * k, 40, CUK_ROW_H});
}

}  // namespace kit
