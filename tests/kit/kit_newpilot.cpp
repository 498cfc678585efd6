// The new-pilot screen and the award ceremony on the shell rig (see
// kit_newpilot.h).
#include "kit/kit_newpilot.h"

#include "campaign/handoff_files.h"
#include "campaign/ranks.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "shell/alert.h"
#include "shell/newpilot.h"

namespace kit {

namespace {

// Copies by iterator range, so zero bytes inside the file data are kept.
std::string npk_text(const Bytes& b) { return {b.begin(), b.end()}; }

// A cb of 0 means no callback and is stored as 0, without going through codeptr_far.
HotspotSpec npk_hs(ShellRect r, uint32_t cb, uint8_t mask, uint8_t flags = 0) {
  return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                 static_cast<int16_t>(r.h), cb == 0 ? 0 : codeptr_far(cb), mask, flags);
}

}  // namespace

// Writes no header or count, only the numbers of each date in turn, one byte each. Values must fit
// a byte: 1942 would be stored as 96h.
Bytes NewPilotKit::dates_file(const std::vector<Date>& dates) {
  Bytes b;
  for (const Date& d : dates)
    for (int v : d) b.push_back(static_cast<uint8_t>(v));
  return b;
}

Bytes NewPilotKit::ceremony_file(const std::vector<CeremonySide>& sides) {
  Bytes b;
  for (const CeremonySide& s : sides) {
    b.push_back(s.side);
    for (const Ceremony& c : s.modes) {
      // The name field is always nine bytes: shorter names are padded with zeros, longer ones are
      // cut, and a name of exactly nine has no terminating zero.
      for (size_t i = 0; i < 9; ++i) b.push_back(i < c.name.size() ? static_cast<uint8_t>(c.name[i]) : 0);
      for (int16_t a : c.args) {
        // Low byte first, by way of uint16_t so that negative values keep their two's-complement
        // bits: -2 becomes FEh, FFh.
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(a) & 0xFF));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(a) >> 8));
      }
    }
  }
  return b;
}

// Fills all 144 places with numbered placeholders first, then overwrites the ones with a meaning,
// so a wrong index shows up as a recognisable "N" text. The ranks come from the ranks member as it
// is at the time of the call.
std::vector<std::string> NewPilotKit::set_group(int set) const {
  std::vector<std::string> g;
  for (int i = 0; i < 144; ++i) g.push_back("N" + std::to_string(i));
  for (int s = 0; s < 11; ++s) {
    // Three strings per service: service 10 ends at 132, just below the "SV" strings at 133 to
    // 143. Set 2, service 1, k 0 reads "D210".
    for (int k = 0; k < 3; ++k) g[static_cast<size_t>(100 + 3 * s + k)] = "D" + std::to_string(set) + std::to_string(s) + std::to_string(k);
    g[static_cast<size_t>(133 + s)] = "SV" + std::to_string(s);
  }
  // Ranks start at 51, so up to 49 fit before they would overwrite the "D" strings at 100.
  for (size_t r = 0; r < ranks.size(); ++r) g[51 + r] = ranks[r].name;
  return g;
}

// The constructor does not call this; a test that needs a set's strings writes them itself, and
// again after changing ranks.
void NewPilotKit::write_set_strings(int set) const {
  rig_.dir().write(set_strings_path(set), lm_string_table({set_group(set)}));
}

// Moves to the centre of r, presses for two samples and releases at the same point, with an idle
// sample after the move and after the release.
std::vector<ShellSample> NewPilotKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

NewPilotKit::NewPilotKit(ShellRig& rig, const ShellLook& look) : rig_(rig) {
  (void)look;
  LmGame& g = rig.lm();
  // Appends the terminating zero, which put would otherwise not receive as part of the string.
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  text(LM_NW_DATES_BASE, "NWDT");
  text(LM_NW_DATES_EXT, "DAT");
  text(LM_NW_INTRO_NAME, "STR\\NWI.STR");
  text(LM_NW_REALISM_NAME, "NWRL.DAT");
  text(LM_NW_SET_STRINGS_BASE, "NWSET");
  text(LM_NW_SET_STRINGS_EXT, "STR");
  text(LM_AW_FILE_BASE, "AWD");
  text(LM_AW_FILE_EXT, "DAT");
  text(LM_AW_TTM_EXT, "TTM");
  text(LM_AW_MEDAL_TTM, "TTM\\MDL.TTM");
  text(LM_FILE_READ_N_MODE, "rb");
  plant_lm_string_modes(g);
  plant_lm_epoch_at(1942, 1, 1);
  plant_lm_month_days();

  // Screens 28 and 53: the menu's picture and palette, their strings.
  for (int i = 0; i < 8; ++i) nw_strings.push_back("W" + std::to_string(i));
  aw_strings = {"CAPTURED", "WOUNDED", "MEDAL", "PROMOTED"};
  for (const int s : {NW_SCREEN_NO, AW_SCREEN_NO}) {
    const std::string n = std::to_string(s);
    rig.dir().write("SCD/S" + n + ".SCD", lm_scd_file(s == NW_SCREEN_NO ? nw_strings : aw_strings));
    rig.dir().write("PAL/P" + n + ".PAL", npk_text(pal_file(MainMenuKit::palette(), {})));
    rig.dir().write("SCR/P" + n + ".SCR", npk_text(scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga)));
  }

  // Ranks: service 3 has four, service 1 three; three and two may be chosen.
  ranks = {{"ENS", 3, 0}, {"LTJG", 3, 100}, {"LT", 3, 250}, {"LCDR", 3, 600},
           {"PVT", 1, 5},  {"CPL", 1, 70},   {"SGT", 1, 400}};
  std::vector<LmRankRow> rows;
  for (const Rank& r : ranks) rows.push_back({r.name, r.service, r.points, 0});
  lm_plant_data_file(g, LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT", lm_rank_file(rows));
  // The nine services other than 1 and 3 get a count of 1, although the rank file has no row for
  // them.
  for (uint16_t s = 0; s < 11; ++s) ds_wr8(static_cast<uint16_t>(LM_NW_RANK_COUNTS + s), s == 3 ? 3 : s == 1 ? 2 : 1);

  // The introduction (group 0, string 11) and the realism record.
  intro = "START %a NAME %b RANK %c FOR %d";
  std::vector<std::string> group0;
  for (int i = 0; i < NW_STRING_COUNT; ++i) group0.push_back("I" + std::to_string(i));
  // Replaces placeholder "I11", so the text a test compares with is the one kept in intro.
  group0[11] = intro;
  rig.dir().write("STR/NWI.STR", lm_string_table({group0}));
  rig.dir().write("NWRL.DAT", std::string(16, '\x02'));

  // The new-pilot table.
  std::vector<HotspotSpec> e(NW_ENTRIES);
  e[0] = npk_hs({0, 0, 320, 200}, FA_NW_DRAW_PANEL, EV_REDRAW);
  e[1] = npk_hs({0, 0, 320, 22}, FA_NW_DRAW_TITLE, EV_REDRAW);
  e[2] = npk_hs(TEXT, FA_NW_DRAW_TEXT, EV_REDRAW);
  // These entries share one small rectangle, callback and mask; at this point only their index
  // tells them apart.
  for (int i = NW_E_START; i <= NW_E_SERVICE; ++i) e[static_cast<size_t>(i)] = npk_hs({0, 0, 10, 10}, FA_NW_SLOT_CB, 0x74, HSF_FOCUS);
  e[E_CANCEL] = npk_hs(CANCEL, FA_NW_BTN_CB, 0x7F, HSF_FOCUS);
  e[E_CANCEL].label_text = "BACK";
  e[NW_E_ACCEPT] = npk_hs(ACCEPT, FA_NW_BTN_CB, 0x7F, HSF_FOCUS);
  e[NW_E_ACCEPT].label_text = "OK";
  rig.hotspot_table_at(LM_NW_TABLE, e);

  // The ceremony's table: window, text box, two plain entries.
  std::vector<HotspotSpec> a(AW_ENTRIES);
  a[0] = npk_hs(AW_WINDOW, FA_AW_DRAW_WINDOW, EV_REDRAW);
  // The text box is stored relative to the window's corner: with a window at x 60 and text at x
  // 75, the entry holds 15. Entry 0, the window itself, keeps its own coordinates.
  a[1] = npk_hs({AW_TEXT.x - AW_WINDOW.x, AW_TEXT.y - AW_WINDOW.y, AW_TEXT.w, AW_TEXT.h}, FA_AW_DRAW_TEXT, EV_REDRAW);
  a[2] = npk_hs({10, 30, 20, 20}, 0, 0);
  a[3] = npk_hs({170, 30, 20, 20}, 0, 0);
  rig.hotspot_table_at(LM_AW_HS_TABLE, a);
  // Comes last, once the names, files and both hotspot tables are in place.
  nw_init();
}

}  // namespace kit
