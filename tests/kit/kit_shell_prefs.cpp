// The preferences screen on the shell rig (see kit_shell_prefs.h).
#include "kit/kit_shell_prefs.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "shell/alert.h"
#include "shell/listbox.h"
#include "shell/prefs.h"
#include "shell/simshell.h"

namespace kit {

namespace {

// Sets up a preferences screen that the shell's own code can run, and gives tests the geometry to
// click on and compare against. The constructor writes the picture, palette and string files into
// the rig's folder, then fills the data cells, then plants the two hotspot tables. The strings
// come first because the window and group entries take their label text from them. Both tables and
// the public rectangle functions read the same window-relative geometry, so a changed number moves
// the planted entry and the expected one together.
std::string pk_text(const Bytes& b) { return {b.begin(), b.end()}; }

// Entry geometry relative to the window.
struct PkRel {
  int16_t x, y, w, h;
};
// Toggles and device buttons stand in rows 20 pixels apart, and each value field is 2 lower and 4
// shorter than its button, which centres it on the row: button 5 is at y 34 + 40 = 74 with height
// 16, its value 9 at y 76 with height 12. An index that no test matches gets the accept button's
// rectangle.
PkRel pk_rel(int i) {
  if (i == 0) return {0, 0, PrefsKit::WINDOW.w, PrefsKit::WINDOW.h};
  if (i == 1) return {6, 22, 140, 100};
  if (i == 2) return {152, 22, 142, 100};
  if (i >= 3 && i <= 6) return {12, static_cast<int16_t>(34 + 20 * (i - 3)), 70, 16};
  if (i >= 7 && i <= 10) return {86, static_cast<int16_t>(36 + 20 * (i - 7)), 54, 12};
  if (i >= 11 && i <= 13) return {158, static_cast<int16_t>(34 + 20 * (i - 11)), 70, 16};
  if (i >= 14 && i <= 16) return {232, static_cast<int16_t>(36 + 20 * (i - 14)), 56, 12};
  if (i == 17) return {158, 98, 70, 16};
  // Centred in the window: (300 - 76) / 2 = 112.
  return {112, 150, 76, 18};
}

// The two arrows lie inside entry 3's strip, which spans x 110-129 and y 16-49 beside the list. An
// index outside 0-6 gets entry 7's rectangle.
PkRel pk_cal_rel(int i) {
  switch (i) {
    case 0:
      return {0, 0, PrefsKit::CAL_WINDOW.w, PrefsKit::CAL_WINDOW.h};
    case 1:
      return {8, 4, 100, 10};
    case 2:
      return {8, 16, 100, 34};
    case 3:
      return {110, 16, 20, 34};
    case 4:
      return {112, 18, 16, 12};
    case 5:
      return {112, 36, 16, 12};
    case 6:
      return {10, 58, 50, 14};
    default:
      return {80, 58, 50, 14};
  }
}

}  // namespace

// Turns the window-relative rectangle into a screen one: entry 3 at (12, 34) comes out at (22,
// 42), still 70 x 16.
ShellRect PrefsKit::entry(int i) {
  const PkRel r = pk_rel(i);
  if (i == 0) return WINDOW;
  return {WINDOW.x + r.x, WINDOW.y + r.y, r.w, r.h};
}

// The same shift by the calibration window's corner: the up arrow, entry 4, at (112, 18) comes out
// at (202, 78).
ShellRect PrefsKit::cal_entry(int i) {
  const PkRel r = pk_cal_rel(i);
  if (i == 0) return CAL_WINDOW;
  return {CAL_WINDOW.x + r.x, CAL_WINDOW.y + r.y, r.w, r.h};
}

// The accept button, entry 18, has the screen rectangle (122, 158, 76, 18), so its click lands at
// (160, 167).
std::vector<ShellSample> PrefsKit::click(int i) {
  const ShellRect r = entry(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

// Each setting's labels are consecutive strings, and first holds the index of its value 0: rudder
// is setting 5, so value 2 is string 23 + 2, "RUD 2". s must be 0-6, as first is indexed
// unchecked. A v past its setting's last value runs into the next setting's labels, and at()
// throws only beyond the whole list.
std::string PrefsKit::label(int s, int v) const {
  static constexpr int first[7] = {10, 12, 14, 16, 18, 23, 26};
  return strings.at(static_cast<size_t>(first[s] + v));
}

PrefsKit::PrefsKit(ShellRig& rig) {
  LmGame& g = rig.lm();
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };

  // Screen 46: picture, palette and strings.
  strings = {"PREFERENCES", "CONTROLS", "DEVICES",   "S3",       "S4",     "S5",        "S6",
             "FLIGHT",      "RUDDER",   "THROTTLE",  "JOY OFF",  "JOY ON", "MOUSE OFF", "MOUSE ON",
             "SFX OFF",     "SFX ON",   "MUSIC OFF", "MUSIC ON", "FLY 0",  "FLY 1",     "FLY 2",
             "FLY 3",       "FLY 4",    "RUD 0",     "RUD 1",    "RUD 2",  "THR 0",     "THR 1",
             "THR 2",       "THR 3",    "VAL 1",     "VAL 2",    "NO VAL"};
  std::vector<uint8_t> bg(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) bg[static_cast<size_t>(y * 320 + x)] = row_marker(x, y, 1);
  rig.dir().write("SCR/P46.SCR", pk_text(scr_plane_file(320, 200, bg, HiPlane::Vga)));
  rig.dir().write("PAL/P46.PAL", pk_text(pal_file(MainMenuKit::palette(), {})));
  rig.dir().write("SCD/S46.SCD", lm_scd_file(strings));

  // The device options: group 0 up to the last first id's options.
  text(LM_PREF_STR_BASE, "PRFOPT");
  text(LM_PREF_STR_EXT, "STR");
  std::vector<std::string> options;
  // Each text carries its own index, so a drawn option shows which id was looked up: flight's
  // first id 99h is 153, and its third option reads "O155".
  for (int i = 0; i <= PREF_THROTTLE3_FIRST_ID + 1; ++i) options.push_back("O" + std::to_string(i));
  rig.dir().write("STR/PRFOPT0.STR", lm_string_table({options}));

  // The calibration: choice names, then each choice's prompts.
  text(LM_CAL_STR_BASE, "CALTXT");
  text(LM_CAL_STR_EXT, "STR");
  // Group 0 plus one group for each of the seven choices. Every choice gets four prompts, more
  // than the three points that CAL asks for at most; "P3.1" is the second prompt of choice 2.
  std::vector<std::vector<std::string>> cal_groups(8);
  for (int c = 0; c < 7; ++c) cal_names.push_back("CAL " + std::to_string(c));
  cal_groups[0] = cal_names;
  for (int gi = 1; gi < 8; ++gi)
    for (int p = 0; p < 4; ++p)
      cal_groups[static_cast<size_t>(gi)].push_back("P" + std::to_string(gi) + "." + std::to_string(p));
  rig.dir().write("STR/CALTXT.STR", lm_string_table(cal_groups));
  rig.dir().write("SCD/S61.SCD", lm_scd_file({"CALIBRATE", "CANCEL", "OK"}));

  // The screen's cells.
  static constexpr uint16_t label_tables[7] = {LM_PREF_LBL_JOYSTICK, LM_PREF_LBL_MOUSE,  LM_PREF_LBL_SFX,
                                               LM_PREF_LBL_MUSIC,    LM_PREF_LBL_FLIGHT, LM_PREF_LBL_RUDDER,
                                               LM_PREF_LBL_THROTTLE};
  // The order is the setting number, 0-3 for the toggles and 4-6 for the devices. label() and the
  // word16 of the value entries count the same way, so all three must change together.
  for (int s = 0; s < 7; ++s) ds_wr16(static_cast<uint16_t>(LM_PREF_LABELS + 2 * s), label_tables[s]);
  for (int d = 0; d < 3; ++d) {
    ds_wr16(static_cast<uint16_t>(LM_PREF_COUNTS + 2 * d), static_cast<uint16_t>(COUNTS[static_cast<size_t>(d)]));
    ds_wr16(static_cast<uint16_t>(LM_PREF_FIRST_IDS + 2 * d), static_cast<uint16_t>(FIRST_IDS[static_cast<size_t>(d)]));
  }
  static constexpr uint32_t toggles[4] = {LM_JOY_TOGGLE_FN, LM_MOUSE_TOGGLE_FN, FA_SND_FX_TOGGLE, FA_SND_MUSIC_TOGGLE};
  for (int t = 0; t < 4; ++t) {
    ds_wr32(static_cast<uint16_t>(LM_PREF_TOGGLE_FNS + 4 * t), codeptr_far(toggles[t]));
    // One byte per toggle, holding the index of the table entry that shows its value: 7 to 10.
    ds_wr8(static_cast<uint16_t>(LM_PREF_VALUE_ENTRY + t), static_cast<uint8_t>(TOGGLE_VALUE + t));
  }
  static constexpr uint32_t chosen[3] = {FA_PREF_FLIGHT_CHOSEN, FA_PREF_RUDDER_CHOSEN, FA_PREF_THROTTLE_CHOSEN};
  for (int d = 0; d < 3; ++d) ds_wr32(static_cast<uint16_t>(LM_PREF_CHOSEN_FNS + 4 * d), codeptr_far(chosen[d]));
  // Both maps have two options. Option 1 stands for throttle value 3 but rudder value 2.
  for (int k = 0; k < 2; ++k) {
    ds_wr16(static_cast<uint16_t>(LM_PREF_MAP_THROTTLE + 2 * k),
            static_cast<uint16_t>(THROTTLE_MAP[static_cast<size_t>(k)]));
    ds_wr16(static_cast<uint16_t>(LM_PREF_MAP_RUDDER + 2 * k),
            static_cast<uint16_t>(RUDDER_MAP[static_cast<size_t>(k)]));
  }
  // The tables are parallel arrays indexed by choice, the first three of words and the last two of
  // bytes. Choice 4 has its group, 5, at offset 8 and its raw flag, 1, at offset 4.
  for (int c = 0; c < 7; ++c) {
    const CalKind& k = CAL[static_cast<size_t>(c)];
    ds_wr16(static_cast<uint16_t>(LM_CAL_GROUPS + 2 * c), static_cast<uint16_t>(k.group));
    ds_wr16(static_cast<uint16_t>(LM_CAL_POINTS + 2 * c), static_cast<uint16_t>(k.points));
    ds_wr16(static_cast<uint16_t>(LM_CAL_AXES + 2 * c), static_cast<uint16_t>(k.axes));
    ds_wr8(static_cast<uint16_t>(LM_CAL_RAW + c), static_cast<uint8_t>(k.raw));
    ds_wr8(static_cast<uint16_t>(LM_CAL_FIRST_BLOCK + c), static_cast<uint8_t>(k.first_block));
  }

  // The preferences table.
  std::vector<HotspotSpec> e(PREF_ENTRIES);
  // Inside the constructor this name hides PrefsKit::entry, and the two differ: here only the
  // window gets screen coordinates, while the other entries keep their offsets from it, as the
  // table stores them.
  const auto entry = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    const PkRel r = pk_rel(i);
    return hs_spec(static_cast<int16_t>(i == 0 ? WINDOW.x : r.x), static_cast<int16_t>(i == 0 ? WINDOW.y : r.y), r.w,
                   r.h, codeptr_far(cb), mask, flags);
  };
  e[0] = entry(0, FA_PREF_DRAW_WINDOW, EV_REDRAW, 0);
  e[0].label_text = strings[0];
  for (int i = 1; i <= 2; ++i) {
    e[static_cast<size_t>(i)] = entry(i, FA_PREF_DRAW_GROUP, EV_REDRAW, 0);
    e[static_cast<size_t>(i)].label_text = strings[static_cast<size_t>(i)];
  }
  static const char* const toggle_names[4] = {"JOYSTICK", "MOUSE", "SOUND", "MUSIC"};
  for (int t = 0; t < 4; ++t) {
    // b refers into e, and the assignment below replaces the whole entry, so the label text has to
    // be set after it.
    HotspotSpec& b = e[static_cast<size_t>(TOGGLE + t)];
    b = entry(TOGGLE + t, FA_PREF_TOGGLE_CB, 0x7F, HSF_FOCUS);
    b.label_text = toggle_names[t];
    HotspotSpec& v = e[static_cast<size_t>(TOGGLE_VALUE + t)];
    v = entry(TOGGLE_VALUE + t, FA_PREF_DRAW_LABEL, EV_REDRAW, 0);
    v.word16 = static_cast<uint16_t>(t);
  }
  static const char* const device_names[3] = {"FLIGHT", "RUDDER", "THROTTLE"};
  for (int d = 0; d < 3; ++d) {
    HotspotSpec& b = e[static_cast<size_t>(DEVICE + d)];
    b = entry(DEVICE + d, FA_PREF_DEVICE_CB, 0x7F, HSF_FOCUS);
    b.label_text = device_names[d];
    // The button holds the device number 0-2, while its value entry holds the setting number 4-6.
    // Throttle has 2 here and 6 there.
    b.word16 = static_cast<uint16_t>(d);
    HotspotSpec& v = e[static_cast<size_t>(DEVICE_VALUE + d)];
    v = entry(DEVICE_VALUE + d, FA_PREF_DRAW_LABEL, EV_REDRAW, 0);
    v.word16 = static_cast<uint16_t>(4 + d);
  }
  e[CALIBRATE] = entry(CALIBRATE, FA_PREF_CALIBRATE_CB, 0x7F, HSF_FOCUS);
  e[CALIBRATE].label_text = "CALIBRATE";
  e[ACCEPT] = entry(ACCEPT, FA_PREF_ACCEPT_CB, 0x7F, HSF_FOCUS);
  e[ACCEPT].label_text = "ACCEPT";
  rig.hotspot_table_at(LM_PREF_TABLE, e);
  // Must follow the planting, as it works on the table at that address.
  hs_default_links(LM_PREF_TABLE, PREF_ENTRIES);

  // The calibration list's table: title, list, arrows, cancel, accept.
  std::vector<HotspotSpec> c(CAL_ENTRIES);
  // A zero callback stays a null far pointer instead of going through codeptr_far. Entry 3 relies
  // on this: it has no callback and an empty mask, and only marks out the strip behind the arrows.
  const auto cspec = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    const PkRel r = pk_cal_rel(i);
    return hs_spec(static_cast<int16_t>(i == 0 ? CAL_WINDOW.x : r.x), static_cast<int16_t>(i == 0 ? CAL_WINDOW.y : r.y),
                   r.w, r.h, cb == 0 ? 0 : codeptr_far(cb), mask, flags);
  };
  c[0] = cspec(0, FA_PREF_DRAW_GROUP, EV_REDRAW, 0);
  c[1] = cspec(1, FA_CAL_DRAW_TITLE, EV_REDRAW, 0);
  // These entries name their text by index into screen 61's strings, 0 "CALIBRATE", 1 "CANCEL" and
  // 2 "OK", so the order in S61.SCD must stay as it is.
  c[1].label_id = 0;
  c[2] = cspec(2, FA_LB_DRAW, 0x5C, 0);
  c[3] = cspec(3, 0, 0, 0);
  c[4] = cspec(4, FA_LB_ARROW_CB, 0x7F, 0);
  c[5] = cspec(5, FA_LB_ARROW_CB, 0x7F, 0);
  c[6] = cspec(6, FA_CAL_BTN_CB, 0x7F, HSF_FOCUS);
  c[6].label_id = 1;
  c[7] = cspec(7, FA_CAL_BTN_CB, 0x7F, HSF_FOCUS);
  c[7].label_id = 2;
  rig.hotspot_table_at(LM_CAL_TABLE, c);
}

}  // namespace kit
