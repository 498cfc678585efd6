// The campaign selection and the campaign pickers on the shell rig (see
// kit_campsel.h).
#include "kit/kit_campsel.h"
#include "kit/kit_main_menu.h"

#include <algorithm>

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_historic.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "shell/alert.h"
#include "shell/campsel.h"
#include "shell/campset.h"
#include "shell/listbox.h"
#include "shell/screen.h"

namespace kit {

namespace {

// Builds the disk files and data-segment contents that the campaign selection and its two pickers
// work from. The constructor writes the screen table, pictures, palettes and strings, has the
// table loaded, then plants file names, fonts, rank pointers and the three hotspot tables. The
// csk_ helpers compute contents from small formulas, so that a test can work out the same pixels
// and widths again. Campaign data waits in `mc` and `descriptions` until install writes it, so
// changes to either must come before that call.
constexpr int CSK_SCREENS = 62;
constexpr uint8_t CSK_CLICK = 0x7F, CSK_DRAW = EV_REDRAW;
// The selection's buttons when shown (the code restores these).
constexpr uint8_t CSK_BTN_MASK = 0x74;

std::string csk_text(const Bytes& b) { return {b.begin(), b.end()}; }

// Picture k's colours, each component kept to the VGA's six bits by the modulo: with k 3, colour
// 10's green is (10 * 6 + 5) % 64 = 1.
Bytes csk_palette(int k) {
  Bytes b(768);
  for (int c = 0; c < 256; ++c)
    for (int j = 0; j < 3; ++j) b[static_cast<size_t>(3 * c + j)] = static_cast<uint8_t>((c * (j + 2 + k) + 5 * j) % 64);
  return b;
}

Bytes csk_background(int picture) {
  Bytes px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[static_cast<size_t>(y * 320 + x)] = row_marker(x, y, picture);
  return px;
}

// Rectangles are given absolute and stored relative to origin, so values may be negative: HEADER
// against PROMPT becomes x 20, y -130.
HotspotSpec csk_hs(ShellRect r, ShellRect origin, far_ptr callback, uint8_t mask, uint8_t flags = 0) {
  return hs_spec(static_cast<int16_t>(r.x - origin.x), static_cast<int16_t>(r.y - origin.y), static_cast<int16_t>(r.w),
                 static_cast<int16_t>(r.h), callback, mask, flags);
}

// A font of its own glyph widths: k varies them.
FontSpec csk_font(int k) {
  FontSpec f;
  f.kind = 1;
  // Codes 32 to 95 only, which has no small letters; the kit's own strings are in capitals.
  f.first = 32;
  f.count = 64;
  f.h = static_cast<uint8_t>(6 + k);
  f.w = 6;
  for (int g = 0; g < f.count; ++g) {
    // The space is 3 wide, the others 2 to 5: glyph 1 is 3 wide in font 0 and 4 in font 1.
    const int w = g == 0 ? 3 : 2 + (g * 5 + k) % 4;
    f.widths.push_back(static_cast<uint8_t>(w));
    Bytes rows;
    for (int r = 0; r < f.h; ++r) {
      // Keeps the leftmost w bits of the row. Glyph 1 of font 0 starts with 29 (1Dh), which masked
      // with E0h leaves 0, so the next line gives it one pixel at the left.
      int v = (g * 29 + r * 13 + k * 7) & 0xFF & (0xFF << (8 - w));
      if (v == 0) v = 0x80;
      rows.push_back(g == 0 ? uint8_t{0} : static_cast<uint8_t>(v));
    }
    f.glyphs.push_back(rows);
  }
  return f;
}

// The picker's table: nothing at 0 (the frame), the prompt or title at 1,
// the list at 2, nothing at 3, the arrows at 4 and 5, cancel 6, OK 7.
std::vector<HotspotSpec> csk_picker(far_ptr top, uint8_t top_mask, far_ptr button, uint16_t cancel_label,
                                    uint16_t ok_label, int top_label) {
  const ShellRect o{0, 0, 320, 200};
  std::vector<HotspotSpec> e(CSET_ENTRIES);
  e[0] = csk_hs(o, o, 0, 0);
  // The callback picks the rectangle: any other than the set prompt's gets the campaign title's.
  e[1] = csk_hs(top == codeptr_far(FA_CSET_DRAW_PROMPT) ? CampSelKit::SET_PROMPT : CampSelKit::CAMP_TITLE, o, top,
                top_mask);
  if (top_label >= 0) e[1].label_id = static_cast<uint16_t>(top_label);
  e[2] = csk_hs(CampSelKit::LIST, o, codeptr_far(FA_LB_DRAW), 0x5C);
  // A one-pixel entry without callback holds the place, so that the arrows and buttons keep their
  // indexes.
  e[3] = csk_hs({0, 0, 1, 1}, o, 0, 0);
  e[4] = csk_hs(CampSelKit::UP, o, codeptr_far(FA_LB_ARROW_CB), CSK_CLICK);
  e[5] = csk_hs(CampSelKit::DOWN, o, codeptr_far(FA_LB_ARROW_CB), CSK_CLICK);
  e[6] = csk_hs(CampSelKit::CANCEL_BTN, o, button, CSK_CLICK, HSF_FOCUS);
  e[6].label_id = cancel_label;
  e[7] = csk_hs(CampSelKit::OK_BTN, o, button, CSK_CLICK, HSF_FOCUS);
  e[7].label_id = ok_label;
  return e;
}

}  // namespace

// Rows are 6 high and start one pixel below the list's top: row 2 is at y 73. Six fit in the
// list's 40 lines; i is not checked.
ShellRect CampSelKit::row(int i) { return {LIST.x, LIST.y + 1 + 6 * i, LIST.w, 6}; }

// The press lasts two samples and the release comes at the same point. CHOOSE, for one, is clicked
// at 270, 184.
std::vector<ShellSample> CampSelKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

CampSelKit::CampSelKit(ShellRig& r, int table_screens) : rig(r), look(r.lm()) {
  LmGame& g = rig.lm();
  plant_screen_layer(rig);
  plant_lm_data_file_names(rig.dir());

  // The screen table; pictures, palettes and strings of 15, 16, 43, 44.
  std::vector<ScreenNames> screens;
  // 62 screens at least, even for the default request of 45; only a larger request lengthens the
  // table.
  for (int i = 0; i < std::max(CSK_SCREENS, table_screens); ++i) screens.push_back({"P" + std::to_string(i), "S" + std::to_string(i)});
  rig.dir().write("TAB/SCRTAB0.TAB", csk_text(screen_table_file(screens)));
  for (const int s : {CS_SCREEN_SIDE1, CS_SCREEN_SIDE0, CAMP_SCREEN, CSET_SCREEN}) {
    // The remainder by 4 selects the look: 15 and 43 share number 3, 16 and 44 number 0.
    rig.dir().write("PAL/P" + std::to_string(s) + ".PAL", csk_text(pal_file(csk_palette(s % 4), {})));
    rig.dir().write("SCR/P" + std::to_string(s) + ".SCR",
                    csk_text(scr_plane_file(320, 200, csk_background(s % 4), HiPlane::Vga)));
  }
  cs_strings = {"PICK A CAMPAIGN", "THE CAMPAIGN ENDS", "BACK", "ON", "QUIT", "GO", "DONE", "LATER"};
  set_strings = {"PICKS A SET", "LINE ONE", "LINE TWO", "PLAIN ONE", "PLAIN TWO", "CANCEL", "OK"};
  camp_strings = {"CAMPAIGNS", "CANCEL", "OK"};
  for (const int s : {CS_SCREEN_SIDE1, CS_SCREEN_SIDE0})
    rig.dir().write("SCD/S" + std::to_string(s) + ".SCD", lm_scd_file(cs_strings));
  rig.dir().write("SCD/S44.SCD", lm_scd_file(set_strings));
  rig.dir().write("SCD/S43.SCD", lm_scd_file(camp_strings));
  // Must follow the writing of the table; a kit that rewrites the table calls this again.
  screens_load();

  // The selection's fonts and the text screen's, the description files'
  // names, the prompt's format.
  const std::pair<uint16_t, const char*> names[] = {
      {LM_CS_FONT_DATE_BASE, "CSDATE"},     {LM_CS_FONT_DATE_EXT, "FNT"},     {LM_CS_FONT_NAME_BASE, "CSNAME"},
      {LM_CS_FONT_NAME_EXT, "FNT"},         {LM_CS_TXT_FONT_DATE_BASE, "CTDATE"}, {LM_CS_TXT_FONT_DATE_EXT, "FNT"},
      {LM_CS_TXT_FONT_NAME_BASE, "CTNAME"}, {LM_CS_TXT_FONT_NAME_EXT, "FNT"}, {LM_CSET_DESC_BASE, "CSET"},
      {LM_CSET_DESC_EXT, "TXT"},            {LM_CSET_DESC_MODE, "rb"},        {LM_CSET_PROMPT_FMT, "%Fs%Fs%Fs"},
  };
  // The terminating zero is added by hand, since a std::string's length leaves it out.
  for (const auto& [at, s] : names) g.put(at, s + std::string(1, '\0'));
  const char* font_files[4] = {"FNT/CSDATE.FNT", "FNT/CSNAME.FNT", "FNT/CTDATE.FNT", "FNT/CTNAME.FNT"};
  for (int k = 0; k < 4; ++k) {
    fonts[static_cast<size_t>(k)] = csk_font(k);
    rig.dir().write(font_files[k], csk_text(fnt_file(fonts[static_cast<size_t>(k)])));
  }
  for (int i = 0; i < 42; ++i) {
    ranks.push_back("RANK" + std::to_string(i));
    // Far pointers of 4 bytes each, so RANK10's is 40 bytes into the table.
    ds_wr32(static_cast<uint16_t>(LM_RANK_NAMES + 4 * i), make_far(cur_dgroup, rig.str(ranks.back())));
  }

  // The selection's table: the prompt, the four buttons, header and text
  // of side 1 (5, 6) and side 0 (7, 8).
  const auto cb = [](uint32_t fa) { return codeptr_far(fa); };
  std::vector<HotspotSpec> e(CS_ENTRIES);
  // The prompt box is stored absolute, with a zero origin; the entries after it are relative to
  // it.
  e[CS_E_FRAME] = csk_hs(PROMPT, {0, 0, 0, 0}, cb(FA_CS_DRAW_PROMPT), CSK_DRAW);
  e[CS_E_FRAME].label_id = 0;
  const ShellRect buttons[4] = {PREV, NEXT, {PROMPT.x + CS_CANCEL_X, CANCEL_Y, CANCEL_W, CANCEL_H}, CHOOSE};
  for (int i = 0; i < 4; ++i) {
    HotspotSpec& s = e[static_cast<size_t>(CS_E_PREV + i)];
    s = csk_hs(buttons[i], PROMPT, cb(FA_CS_BTN_CB), CSK_BTN_MASK, HSF_FOCUS);
    // Labels index the screen's strings: with the previous button at entry 1, the four take 2 to
    // 5, BACK, ON, QUIT and GO.
    s.label_id = static_cast<uint16_t>(CS_E_PREV + 1 + i);
  }
  for (const int first : {CS_E_SIDE1_FIRST, CS_E_SIDE0_FIRST}) {
    e[static_cast<size_t>(first)] = csk_hs(HEADER, PROMPT, cb(FA_CS_DRAW_HEADER), CSK_DRAW);
    e[static_cast<size_t>(first + 1)] = csk_hs(TEXT, PROMPT, cb(FA_CS_DRAW_TEXT), CSK_DRAW);
  }
  rig.hotspot_table_at(LM_CS_TABLE, e);
  // Labels 5 and 6 are CANCEL and OK in set_strings; the campaign picker's shorter list has them
  // at 1 and 2, its title at 0. The -1 leaves the prompt's label as hs_spec made it.
  rig.hotspot_table_at(LM_CSET_TABLE, csk_picker(cb(FA_CSET_DRAW_PROMPT), CSK_DRAW, cb(FA_CSET_BTN_CB), 5, 6, -1));
  rig.hotspot_table_at(LM_CAMP_TABLE, csk_picker(cb(FA_CAMP_DRAW_TITLE), CSK_DRAW, cb(FA_CAMP_BTN_CB), 1, 2, 0));
  // Works on the table at its address, so it comes after the planting.
  hs_default_links(LM_CSET_TABLE, CSET_ENTRIES);
  camp_init();

  descriptions[0] = "THE FIRST SET";
  descriptions[2] = "THE ISLAND SET";
}

void CampSelKit::install(bool squad_card) {
  // The add_ calls only gather data in `mc`; mc.install has to come last to take them all in.
  add_historic(mc);
  if (squad_card) {
    add_squad_card(mc);
  } else {
    add_squadrons(mc);
    add_aces(mc);
  }
  add_stations(mc);
  add_aircraft(mc);
  for (const auto& [module, bytes] : descriptions)
    rig.dir().write("TXT/CSET" + std::to_string(module) + ".TXT", bytes);
  mc.install(rig.lm());
}

}  // namespace kit
