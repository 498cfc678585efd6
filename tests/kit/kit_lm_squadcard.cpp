// The squadron card's mini campaign: squadrons and aces.
#include "kit/kit_lm_squadcard.h"

#include <string>

#include "core/codeptr.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_screen_table.h"
#include "shell/alert.h"
#include "shell/screen.h"
#include "shell/squadinf.h"

namespace kit {

// The new squadron goes behind the existing ones because ids follow position: appended last in
// module 2 it becomes LMQ_CARRIER_SQUAD + 1, that is 24, and the ids before it do not move.
std::array<std::vector<SquadEntry>, 9> lmsc_squadrons() {
  auto s = lmq_squadrons();
  // Five days after the first carrier squadron's start is 27 January 1944, still before the
  // campaign begins on 1 February.
  const auto d0 = static_cast<uint16_t>(lmq_carrier_day0() + 5);
  SquadEntry second;
  second.name = "Second Group";
  second.name2 = "Two";
  second.service = LMC_SERVICE_B;
  second.role = 2;
  second.quality = 1;
  second.status = {{d0, 0}};
  second.aircraft = {{d0, 1}};
  second.station = {{d0, 1}};
  second.schedule = {{d0, 3, 2, -1}};
  s[2].push_back(second);
  return s;
}

std::array<std::vector<AceEntry>, 9> lmsc_aces() {
  auto a = lma_aces();
  const LmcDate from = lmq_date(lmq_carrier_day0());
  const auto carrier = static_cast<uint16_t>(LMQ_CARRIER_SQUAD), second = static_cast<uint16_t>(LMSC_SECOND_SQUAD);
  const auto ace = [&from](const std::string& name, uint16_t squad, int16_t link) {
    AceEntry e;
    e.name = name;
    // Dropping four characters removes the leading "ACE ", so "ACE ONE" becomes "ONE". A name
    // shorter than four characters would make substr throw.
    e.short_name = name.substr(4);
    e.link = link;
    e.kills = 5;
    e.service = LMC_SERVICE_B;
    e.postings = {{from, 0, squad}};
    e.bio = "Bio";
    e.duel_text = "Duel";
    return e;
  };
  // The id of ACE THREE follows from the order of the calls below: it is the third ace appended,
  // two after LMSC_ACE_ONE. Reordering the calls means changing this sum.
  const auto three = static_cast<int16_t>(LMSC_ACE_ONE + 2);
  a[2].push_back(ace("ACE ONE", carrier, -1));
  a[2].push_back(ace("ACE TWO", carrier, -1));
  a[2].push_back(ace("ACE THREE", carrier, -1));
  a[2].push_back(ace("ACE FOUR", second, -1));
  a[2].push_back(ace("ACE FIVE", carrier, -1));
  // The successor carries the link, pointing back at the ace it follows; the other new aces have
  // -1 for none.
  a[2].push_back(ace("ACE SIX", carrier, three));
  return a;
}

// The squadron and weight files bear the same names as those of add_squadrons, so calling both on
// one campaign would queue two entries for each shared name.
void add_squad_card(MiniCampaign& mc) {
  const auto sq = lmsc_squadrons();
  const auto as = lmsc_aces();
  for (size_t k = 0; k < 9; ++k) {
    if (!sq[k].empty()) mc.more_files.emplace_back(lmc_file_name(LMQ_SQUAD, static_cast<int>(k)), squad_module_file(sq[k]));
    // The skip comes after the squadron file, so a module with squadrons but no aces still gets
    // its squadrons. The ace file and its text file are added together or not at all.
    if (as[k].empty()) continue;
    mc.more_files.emplace_back(lmc_file_name(LMA_ACE, static_cast<int>(k)), ace_module_file(as[k]));
    mc.more_files.emplace_back(lmc_file_name(LMA_ACETXT, static_cast<int>(k)), acetxt_module_file(as[k]));
  }
  mc.more_files.emplace_back(lmq_weights_file_name(), squad_weights_file({{1, 2, 3, 4}}, lmq_weight_rows(), "tail"));
  mc.more_files.emplace_back(lma_ace_file_name(), ace_file(LMA_SPARE_COUNT, lma_posting_table()));
  // The plants are only queued here; they write to the image when the campaign's facts are run.
  mc.more_facts.emplace_back([] {
    plant_lm_squad_file_names();
    plant_lm_mission_types(LMQ_MISSION_TYPES);
    plant_lm_ace_file_names();
  });
  // The assignment replaces the list the campaign had, and needs campaigns[2] to hold at least one
  // entry. The ids are 0, 1, 22, 23 and 24.
  mc.campaigns[2][0].squads = {0, 1, static_cast<uint16_t>(LMSC_RESERVE_SQUAD), static_cast<uint16_t>(LMQ_CARRIER_SQUAD),
                               static_cast<uint16_t>(LMSC_SECOND_SQUAD)};
}

namespace {

constexpr int LMSC_CARD_X = 10, LMSC_CARD_Y = 20, LMSC_BUTTON_Y = 150;

std::string lmsc_text(const Bytes& b) { return {b.begin(), b.end()}; }

}  // namespace

// The table's button positions are relative to the card, so its corner is added here. Button 1 is
// centred at 10 + 0 + 25 = 35, button 5 at 10 + 240 + 25 = 275.
int LmscCard::button_x(int i) { return LMSC_CARD_X + 60 * (i - 1) + BUTTON_W / 2; }
int LmscCard::button_y(int) { return LMSC_CARD_Y + LMSC_BUTTON_Y + BUTTON_H / 2; }

void lmsc_card(TextBoxKit& tb, const std::vector<std::string>& strings, const std::string& message) {
  ShellRig& rig = tb.rig;
  LmGame& g = rig.lm();
  tb.screen56(strings);
  std::vector<ScreenNames> screens;
  // The loop runs until both bounds are passed, so the table has at least 62 entries and always
  // reaches screen 56, which the text boxes' kit needs.
  for (int i = 0; i < SI_SCREEN_OTHER + 1 || i < 62; ++i) {
    if (i == SI_SCREEN_SIDE || i == SI_SCREEN_OTHER || i == 56) {
      screens.push_back({"TBOX", i == 56 ? "TB" : "SQC"});
    } else {
      // The other screens get distinct filler names so that each entry keeps its index.
      screens.push_back({"P" + std::to_string(i), "S" + std::to_string(i)});
    }
  }
  rig.dir().write("TAB/SCRTAB0.TAB", lmsc_text(screen_table_file(screens)));
  rig.dir().write("SCD/SQC.SCD", lm_scd_file(strings));
  // The table and the strings' file are written before this call so that the screens are loaded
  // from the new data.
  screens_load();
  // The groups are found by index, so the single-string groups hold the places of those the card
  // does not need.
  const std::vector<std::vector<std::string>> groups = {
      {"G0"}, {"G1"}, {"G2"}, {"G3"},
      {"ROLE ZERO", "fighters", "bombers"},
      {"SVC0", "SVC1", "SVC2", "navy air"},
      {"G6"},
      {"green", "fair", "good", "veteran", "elite", "ace"},
  };
  lm_plant_data_file(g, LM_SI_STR_BASE, LM_SI_STR_EXT, "KSQS", "KDT", lm_string_table(groups));
  lm_plant_data_file(g, LM_SI_STR2_BASE, LM_SI_STR2_EXT, "KSQS", "KDT", lm_string_table(groups));
  lm_plant_data_file(g, LM_SI_MSG_BASE, LM_SI_MSG_EXT, "KSQM", "KDT", lm_string_table({{"M0"}, {"M1"}, {message}}));
  // The appended NUL ends the name in the image, where a longer name may have stood before.
  const auto put = [&g](uint16_t at, const std::string& t) { g.put(at, t + '\0'); };
  put(LM_SI_BMP_BASE, "NOBMP");
  put(LM_SI_BMP_EXT, "KDT");
  // The card's fonts: the look's small font for the lines, its button
  // font for the names.
  const Bytes lines = fnt_file(tb.look.font(LMSC_FONT_LINES_WORD));
  const Bytes names = fnt_file(tb.look.font(LMSC_FONT_NAMES_WORD));
  rig.dir().write("FNT/KFNL.FNT", std::string(lines.begin(), lines.end()));
  rig.dir().write("FNT/KFNN.FNT", std::string(names.begin(), names.end()));
  put(LM_SI_FONT_LINES_BASE, "KFNL");
  put(LM_SI_FONT_LINES_EXT, "FNT");
  put(LM_SI_FONT_NAMES_BASE, "KFNN");
  put(LM_SI_FONT_NAMES_EXT, "FNT");

  const auto cb = [](uint32_t fa) { return codeptr_far(fa); };
  std::vector<HotspotSpec> e(SI_ENTRIES);
  e[0] = hs_spec(LMSC_CARD_X, LMSC_CARD_Y, 300, 170, cb(FA_SI_DRAW_PROMPT));
  e[0].label_text = "CHOOSE A SQUADRON";
  // The buttons' labels are screen strings (the card sets their flag 80h).
  for (int i = SI_PREV; i <= SI_DONE; ++i) {
    // A width of 50 at a step of 60 leaves gaps of 10; the fifth button spans 240 to 290, inside
    // the card's 300.
    e[static_cast<size_t>(i)] = hs_spec(static_cast<int16_t>(60 * (i - 1)), LMSC_BUTTON_Y, LmscCard::BUTTON_W,
                                        LmscCard::BUTTON_H, cb(FA_SI_BTN_CB), 0, HSF_FOCUS);
    // Button 1 takes string 3 and button 5 string 7, so `strings` must reach at least index 7.
    e[static_cast<size_t>(i)].label_id = static_cast<uint16_t>(LmscCard::BUTTON_STRING + i - 1);
  }
  // Both layouts get the same five entries, each counted from its own base, so a test may expect
  // the same places in either.
  for (int base : {SI_LAYOUT_SIDE, SI_LAYOUT_OTHER}) {
    const auto at = [&e, base](int k) -> HotspotSpec& { return e[static_cast<size_t>(base + k)]; };
    at(0) = hs_spec(6, 5, 284, 60, cb(FA_SI_DRAW_HEADER));
    const char* labels[] = {"AIRCRAFT", "STATION", "QUALITY"};
    for (int k = 1; k <= 3; ++k) {
      // The fields lie at y 71, 87 and 103. The last ends at 117, clear of the aces' box at 120.
      at(k) = hs_spec(6, static_cast<int16_t>(55 + 16 * k), 284, 14, cb(FA_SI_DRAW_FIELD));
      at(k).label_text = labels[k - 1];
    }
    // The box of mode 2 gives the focus back to the entry it dispatched
    // last, the table's last: the aces' entries may take the focus.
    at(4) = hs_spec(6, 120, 284, 28, cb(FA_SI_DRAW_ACES), 0, HSF_FOCUS);
    at(4).label_text = "ACES";
  }
  const far_ptr planted = rig.hotspot_table(e);
  // The rig plants the table at a place of its own, and the bytes are then moved to the fixed
  // address. Reading all of them before writing any keeps the copy right even if the two ranges
  // overlap.
  std::vector<uint8_t> bytes(static_cast<size_t>(HS_BYTES) * SI_ENTRIES);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = far_rd8(far_add(planted, static_cast<uint32_t>(i)));
  for (size_t i = 0; i < bytes.size(); ++i) far_wr8(far_add(LM_SI_TABLE, static_cast<uint32_t>(i)), bytes[i]);
}

std::vector<ShellSample> lmsc_click(int i) {
  const int x = LmscCard::button_x(i), y = LmscCard::button_y(i);
  // The pointer first comes to rest on the button, then the press lasts two samples and the
  // release falls on the same point.
  return {mouse_at(x, y), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

}  // namespace kit
