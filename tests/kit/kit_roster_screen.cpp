// The roster and pilot-record screens on the shell rig (see
// kit_roster_screen.h).
#include "kit/kit_roster_screen.h"
#include "kit/kit_main_menu.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "shell/alert.h"
#include "shell/listbox.h"
#include "shell/pilot_record.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace kit {

namespace {

// The screen loop's navigation keys and their directions (2024h, 202Ah).
constexpr uint16_t RSK_NAV_SCANS_AT = 0x2024, RSK_NAV_DIRS_AT = 0x202A;
constexpr uint8_t RSK_NAV_SCANS[6] = {0x48, 0x50, 0x4B, 0x4D, 0x0F, 0x29};
constexpr uint8_t RSK_NAV_DIRS[6] = {0, 1, 2, 3, 1, 0};
constexpr int RSK_SCREENS = 62;  // up to the text entry's screen 57 and beyond
constexpr uint8_t RSK_CLICK = 0x7F, RSK_DRAW = EV_REDRAW;
// The roster screen's strings: titles 1-3, headers 4-6, buttons 7-10,
// string 11 the title bar.
constexpr uint16_t RSK_TITLES_MANAGE[2] = {1, 2}, RSK_TITLES_PICK[2] = {3, 0}, RSK_HEADERS[3] = {4, 5, 6};
constexpr uint16_t RSK_BUTTON_LABELS[4] = {7, 8, 9, 10};

HotspotSpec rsk_hs(int x, int y, int w, int h, far_ptr callback = 0, uint8_t mask = 0, uint8_t flags = 0) {
  return hs_spec(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h),
                 callback, mask, flags);
}

std::string rsk_text(const Bytes& b) { return {b.begin(), b.end()}; }

Bytes rsk_palette() {
  Bytes b(768);
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 3; ++k) b[static_cast<size_t>(3 * c + k)] = static_cast<uint8_t>((c * (k + 3) + 7 * k) % 64);
  return b;
}

Bytes rsk_background(int picture) {
  Bytes px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[static_cast<size_t>(y * 320 + x)] = row_marker(x, y, picture);
  return px;
}

// A bitmap file of frames of one colour each.
Bytes rsk_bitmap(const std::vector<std::array<int, 3>>& frames) {
  std::vector<Size> sizes;
  std::vector<Bytes> pixels;
  for (const auto& [w, h, colour] : frames) {
    sizes.push_back({w, h});
    pixels.push_back(Bytes(static_cast<size_t>(w * h), static_cast<uint8_t>(colour)));
  }
  return bmp_plane_file(sizes, frames_pixels(pixels), HiPlane::Vga);
}

}  // namespace

ShellRect RosterScreenKit::button(int entry, bool pick) {
  const int16_t* x = pick ? RO_PICK_X : RO_MANAGE_X;
  const int bx = entry == RO_SELECT ? SELECT_X : x[entry - RO_LEAVE];
  return {WINDOW.x + bx, BTN_Y, BTN_W, BTN_H};
}

ShellRect RosterScreenKit::row(int i) { return {LIST.x, LIST.y + 1 + 6 * i, LIST.w, 6}; }

std::vector<ShellSample> RosterScreenKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

RosterScreenKit::RosterScreenKit(ShellRig& rig) : look(rig.lm()) {
  LmGame& g = rig.lm();
  plant_screen_layer(rig);
  plant_lm_data_file_names(rig.dir());
  for (int k = 0; k < 6; ++k) {
    ds_wr8(static_cast<uint16_t>(RSK_NAV_SCANS_AT + k), RSK_NAV_SCANS[k]);
    ds_wr8(static_cast<uint16_t>(RSK_NAV_DIRS_AT + k), RSK_NAV_DIRS[k]);
  }

  // The screen table; the pictures and strings of screens 50 and 12.
  std::vector<ScreenNames> screens;
  for (int i = 0; i < RSK_SCREENS; ++i) screens.push_back({"P" + std::to_string(i), "S" + std::to_string(i)});
  rig.dir().write("TAB/SCRTAB0.TAB", rsk_text(screen_table_file(screens)));
  for (const int s : {RO_SCREEN, PR_SCREEN}) {
    rig.dir().write("PAL/P" + std::to_string(s) + ".PAL", rsk_text(pal_file(rsk_palette(), {})));
    rig.dir().write("SCR/P" + std::to_string(s) + ".SCR",
                    rsk_text(scr_plane_file(320, 200, rsk_background(s == RO_SCREEN ? 1 : 2), HiPlane::Vga)));
  }
  std::vector<std::string> ro_strings;
  for (int i = 0; i < 12; ++i) ro_strings.push_back("R" + std::to_string(i));
  rig.dir().write("SCD/S50.SCD", lm_scd_file(ro_strings));
  std::vector<std::string> pr_strings;
  for (int i = 0; i < 14; ++i) pr_strings.push_back("Q" + std::to_string(i));
  rig.dir().write("SCD/S12.SCD", lm_scd_file(pr_strings));
  screens_load();

  // The roster's string tables: group 1 the career states, group 3 the
  // ranks; under the names of the managing mode, the picking mode and the
  // return from the record screen.
  for (int i = 0; i < 4; ++i) states.push_back("STATE" + std::to_string(i));
  for (int i = 0; i < 42; ++i) ranks.push_back("RANK" + std::to_string(i));
  const std::string table = lm_string_table({{"G0"}, states, {"G2"}, ranks});
  const std::pair<uint16_t, const char*> names[] = {
      {LM_RO_STR_MANAGE_BASE, "RMANAGE"}, {LM_RO_STR_MANAGE_EXT, "STR"}, {LM_RO_STR_PICK_BASE, "RPICK"},
      {LM_RO_STR_PICK_EXT, "STR"},        {LM_RO_STR_VIEW_BASE, "RVIEW"}, {LM_RO_STR_VIEW_EXT, "STR"},
      {LM_PR_STRINGS_BASE, "PRSTR"},      {LM_PR_STRINGS_EXT, "STR"},     {LM_PR_MEDALS_BASE, "MEDALS"},
      {LM_PR_MEDALS_EXT, "BMP"},          {LM_PR_INSIGNIA_BASE, "INSIG"}, {LM_PR_INSIGNIA_EXT, "BMP"},
      {LM_PR_RIBBONS_BASE, "RIBBONS"},    {LM_PR_RIBBONS_EXT, "DAT"},     {LM_RO_ROW_SEP, " "},
      {LM_RO_SUBST_SEP, " "},             {LM_PR_PLATE_FORMAT, "%Fs %s"},
  };
  for (const auto& [at, s] : names) g.put(at, s + std::string(1, '\0'));
  for (const char* f : {"RMANAGE", "RPICK", "RVIEW"}) rig.dir().write(std::string("STR/") + f + ".STR", table);
  // Module 0's strings: the service names at 133-143 of group 0.
  std::vector<std::string> group0;
  for (int i = 0; i < PR_SERVICE_FIRST_STRING + PR_SERVICE_COUNT; ++i) group0.push_back("S" + std::to_string(i));
  for (int i = 0; i < PR_SERVICE_COUNT; ++i) {
    services.push_back("SERVICE" + std::to_string(i));
    group0[static_cast<size_t>(PR_SERVICE_FIRST_STRING + i)] = services.back();
  }
  rig.dir().write("STR/PRSTR0.STR", lm_string_table({group0}));
  // The rank names the name plate uses (far pointers at 57A2h).
  for (int i = 0; i < 42; ++i)
    ds_wr32(static_cast<uint16_t>(LM_RANK_NAMES + 4 * i), make_far(cur_dgroup, rig.str(ranks[static_cast<size_t>(i)])));
  plant_lm_epoch_at(1942, 1, 1);
  plant_lm_month_days();
  plant_lm_month_names(g);
  plant_lm_date_formats();
  // Today's date (2020h) that a title bar of side 1 compares: 1 January 1942.
  g.put(0x2020, lm_day_split(0, 1, 42));

  // Title and header tables, the managing mode's links (none).
  for (int i = 0; i < 2; ++i) {
    ds_wr16(static_cast<uint16_t>(LM_RO_TITLES_MANAGE + 2 * i), RSK_TITLES_MANAGE[i]);
    ds_wr16(static_cast<uint16_t>(LM_RO_TITLES_PICK + 2 * i), RSK_TITLES_PICK[i]);
  }
  for (int i = 0; i < 3; ++i) ds_wr16(static_cast<uint16_t>(LM_RO_HEADERS + 2 * i), RSK_HEADERS[i]);
  for (int i = 0; i < 20; ++i) ds_wr16(static_cast<uint16_t>(LM_RO_LINKS + 2 * i), 0);

  // The record screen's files: 20 ribbons of their own colours and widths,
  // 11 insignia, the placements (two rows).
  std::vector<std::array<int, 3>> medal_frames, insignia_frames;
  for (int i = 0; i < 20; ++i) {
    const int w = 8 + 4 * (i % 3);
    medal_frames.push_back({w, 5, ribbon_colour(i)});
    ribbons[static_cast<size_t>(i)] = {static_cast<int16_t>(MEDAL_BOX.y + 8 + 12 * (i / 10)), static_cast<int16_t>(w)};
  }
  for (int i = 0; i < PR_SERVICE_COUNT; ++i) insignia_frames.push_back({16, 12, 0x60 + i});
  rig.dir().write("BMP/MEDALS.BMP", rsk_text(rsk_bitmap(medal_frames)));
  rig.dir().write("BMP/INSIG.BMP", rsk_text(rsk_bitmap(insignia_frames)));
  Bytes placements;
  for (const auto& [y, w] : ribbons) {
    push16(placements, static_cast<uint16_t>(y));
    push16(placements, static_cast<uint16_t>(w));
  }
  rig.dir().write("DAT/RIBBONS.DAT", rsk_text(placements));

  // The roster's table: window, title, three headers, the list, the scroll
  // bar, the arrows, the four buttons.
  const auto cb = [](uint32_t fa) { return codeptr_far(fa); };
  std::vector<HotspotSpec> e(RO_ENTRIES);
  e[0] = rsk_hs(WINDOW.x, WINDOW.y, WINDOW.w, WINDOW.h, cb(FA_RO_DRAW_WINDOW), RSK_DRAW);
  e[1] = rsk_hs(0, 0, 300, 30, cb(FA_RO_DRAW_TITLE), RSK_DRAW);
  for (int i = 0; i < 3; ++i) {
    e[static_cast<size_t>(2 + i)] = rsk_hs(12 + 80 * i, 30, 70, 8, cb(FA_RO_DRAW_HEADER), RSK_DRAW);
    e[static_cast<size_t>(2 + i)].word16 = static_cast<uint16_t>(i);
  }
  e[RO_LIST] = rsk_hs(LIST.x, LIST.y - WINDOW.y, LIST.w, LIST.h, cb(FA_LB_DRAW), 0x5C);
  e[6] = rsk_hs(262, 35, 30, 130, cb(FA_RO_DRAW_SCROLL), RSK_DRAW);
  e[RO_UP] = rsk_hs(UP.x, UP.y - WINDOW.y, UP.w, UP.h, cb(FA_LB_ARROW_CB), RSK_CLICK);
  e[RO_DOWN] = rsk_hs(DOWN.x, DOWN.y - WINDOW.y, DOWN.w, DOWN.h, cb(FA_LB_ARROW_CB), RSK_CLICK);
  for (int i = RO_LEAVE; i <= RO_SELECT; ++i) {
    HotspotSpec& s = e[static_cast<size_t>(i)];
    s = rsk_hs(button(i, false).x, BTN_Y - WINDOW.y, BTN_W, BTN_H,
                cb(FA_RO_BTN_CB), RSK_CLICK, HSF_FOCUS);
    s.label_id = RSK_BUTTON_LABELS[i - RO_LEAVE];
  }
  rig.hotspot_table_at(LM_RO_TABLE, e);

  // The record's table: the panel, the name plate, values (even entries
  // 2-20) beside their labels, the insignia, the medal box, two plain
  // fields and the leave button.
  std::vector<HotspotSpec> r(PR_ENTRIES);
  r[0] = rsk_hs(0, 23, 320, 177);
  r[1] = rsk_hs(60, 2, 200, 14, cb(FA_PR_DRAW_NAMEPLATE), RSK_DRAW);
  for (int i = 2; i <= 21; ++i) {
    const int k = (i - 2) / 2, col = k / 5, line = k % 5;
    const auto x = static_cast<int16_t>(10 + 150 * col + (i % 2 ? 0 : 60));
    const auto y = static_cast<int16_t>(20 + 12 * line);
    r[static_cast<size_t>(i)] = rsk_hs(x, y, i % 2 ? 58 : 80, 11, cb(i % 2 ? FA_PR_DRAW_LABEL : FA_PR_DRAW_VALUE), RSK_DRAW);
    if (i % 2) r[static_cast<size_t>(i)].label_text = "L" + std::to_string(i);
  }
  r[22] = rsk_hs(130, 20, 40, 30, cb(FA_PR_DRAW_INSIGNIA), RSK_DRAW);
  r[23] = rsk_hs(MEDAL_BOX.x, MEDAL_BOX.y - 23, MEDAL_BOX.w, MEDAL_BOX.h, cb(FA_PR_DRAW_MEDALS),
                  RSK_DRAW);
  r[24] = rsk_hs(10, 135, 100, 11, cb(FA_PR_DRAW_FIELD), RSK_DRAW);
  r[25] = rsk_hs(120, 135, 100, 11);
  r[26] = rsk_hs(RECORD_LEAVE.x, RECORD_LEAVE.y - 23, RECORD_LEAVE.w, RECORD_LEAVE.h,
                  cb(FA_PR_BTN_CB), RSK_CLICK, HSF_FOCUS);
  r[26].label_text = "OK";
  rig.hotspot_table_at(LM_PR_TABLE, r);
  pr_init();
}

}  // namespace kit
