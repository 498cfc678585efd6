// The whole-game career legs' shared shell data and scripted samples.
#include "kit/kit_release_career.h"

#include <cstdint>

#include "campaign/shell_data.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_campsel.h"
#include "kit/kit_chooser.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_release_data.h"
#include "kit/kit_newpilot.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/campset.h"
#include "shell/choose.h"
#include "shell/newpilot.h"
#include "shell/preflight.h"
#include "shell/screen.h"
#include "shell/squadinf.h"
#include "shell/textbox.h"

namespace kit {

std::vector<ShellSample> samples_cat(std::initializer_list<std::vector<ShellSample>> parts) {
  std::vector<ShellSample> out;
  for (const std::vector<ShellSample>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// `idles` must not be negative, since the cast would turn it into a huge count.
std::vector<ShellSample> samples_after(int idles, const std::vector<ShellSample>& s) {
  std::vector<ShellSample> out(static_cast<size_t>(idles), idle());
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

std::vector<ShellSample> alt_q_then_yes() {
  // Alt goes down before Q and comes up after it, so Q is pressed and released while Alt is held.
  std::vector<ShellSample> s = {key_down(kit::SC_ALT), idle(), key_down(kit::SC_Q), idle(), key_up(kit::SC_Q), idle(), key_up(kit::SC_ALT)};
  // These idle samples give the shell time to put up its question before Y is pressed.
  s.insert(s.end(), 20, idle());
  for (const ShellSample& k : {key_down(kit::SC_Y), idle(), key_up(kit::SC_Y)}) s.push_back(k);
  return s;
}

void plant_release_shell_data(LmGame& g, const std::string& rank_prefix) {
  plant_release_strings(g, rank_prefix);
  write_release_services(g.dir(), {static_cast<uint16_t>(LMC_SERVICE_A), static_cast<uint16_t>(LMC_SERVICE_B)});
}

void release_screens_unload() {
  const uint16_t table = ds_rd16(LM_SCR_TABLE);
  if (table == 0) return;
  // The table's first word is the near pointer to a second block. It has to be read before the
  // table is freed, or the block could no longer be found.
  const uint16_t block = ds_rd16(table);
  xfree(table);
  xfree(block);
  // Clearing the pointer makes a second call return at the zero test instead of freeing both
  // blocks again.
  ds_wr16(LM_SCR_TABLE, 0);
}

std::vector<ScreenNames> release_career_screens() {
  // Starts from the main menu's screens and replaces only the entries set below, so the menu still
  // finds its own files. The numbers index the vector directly and must lie within the size asked
  // for here.
  std::vector<ScreenNames> out = MainMenuKit::screens(MAIN_MENU_KIT_SCREENS);
  out[BM_SCREEN] = {"TBOX", "BMS"};
  out[SI_SCREEN_SIDE] = out[SI_SCREEN_OTHER] = {"TBOX", "SQC"};
  out[TB_SCREEN] = {"TBOX", "TB"};
  return out;
}

// Only registers the steps; their conditions and samples run later, as the game reaches each one.
// That is why the answers are captured by value and `choose` is a function, called when a step
// needs the kit. The order of the `step` calls is the order of the dialog.
void release_new_pilot_steps(ReleaseGame& g, std::function<const ChooseKit&()> choose, const NewPilotAnswers& a,
                             std::function<void()> at_last) {
  using K = NewPilotKit;
  // Makes a condition that reads the shell's current hotspot table each time it is asked, so a
  // step waits for its own dialog to be up.
  const auto table_is = [](far_ptr table) { return [table] { return ds_rd32(LM_HS_TABLE) == table; }; };
  // Reads the plate's rectangle from the live table when called, so the click follows wherever the
  // shell has placed it.
  const auto entry_rect = [](int16_t i) {
    const far_ptr e = hs_entry(LM_NW_TABLE, i);
    const auto rd = [e](uint16_t f) { return static_cast<int16_t>(far_rd16(far_add(e, f))); };
    return ShellRect{rd(HS_X), rd(HS_Y), rd(HS_W), rd(HS_H)};
  };
  const std::vector<ShellSample> wait(4, idle());
  g.step({"service", PROG_LM, table_is(LM_FF_TABLE),
          [a] { return ChooserKit::after_opening(ChooserKit::pick_row(a.service_row)); }});
  g.step({"set", PROG_LM, table_is(LM_CSET_TABLE), [a, wait] {
            return samples_cat({wait, CampSelKit::click(CampSelKit::row(a.set_row)), CampSelKit::click(CampSelKit::OK_BTN)});
          }});
  g.step({"name", PROG_LM, table_is(LM_TE_TABLE), [choose, a, wait] {
            return samples_cat({wait, ChooseKit::type(a.name), ChooseKit::click(choose().entry_ok(choose().prompts[0]))});
          }});
  // The table being current is not enough here: the rank plate must also have a width, or the
  // click would be aimed at an empty rectangle.
  g.step({"rank plate", PROG_LM, [entry_rect] { return ds_rd32(LM_HS_TABLE) == LM_NW_TABLE && entry_rect(NW_E_RANK).w > 0; },
          [entry_rect, wait] { return samples_cat({wait, ChooseKit::click(entry_rect(NW_E_RANK))}); }});
  g.step({"rank", PROG_LM, table_is(LM_CH_TABLE), [choose, a, wait] {
            // The width is worked out from the labels listed here, so they have to match the
            // choices the shell shows, or the click is computed for a box of another size.
            const int rank_w = choose().choice_width({"ENS", "LTJG", "LT"});
            return samples_cat({wait, ChooseKit::click(ChooseKit::choice_row(3, rank_w, a.rank_row))});
          }});
  g.step({"start plate", PROG_LM, table_is(LM_NW_TABLE),
          [entry_rect, wait] { return samples_cat({wait, ChooseKit::click(entry_rect(NW_E_START))}); }});
  // Rank and start choices use the same table, so this condition cannot tell them apart; the steps
  // before it do.
  g.step({"start", PROG_LM, table_is(LM_CH_TABLE), [choose, a, wait] {
            const int start_w = choose().choice_width({"D230", "D231", "D232"});
            return samples_cat({wait, ChooseKit::click(ChooseKit::choice_row(3, start_w, a.start_row))});
          }});
  g.step({a.cancel ? "cancel" : "accept", PROG_LM, table_is(LM_NW_TABLE), [a, at_last] {
            // `at_last` may be empty. It runs when this step is reached, before the click on
            // cancel or accept is handed over, so it sees the state the answers have left.
            if (at_last) at_last();
            return K::click(a.cancel ? K::CANCEL : K::ACCEPT);
          }});
}

shell_services release_career_services(const shell_services& fakes, const shell_services& real) {
  // Works on a copy of the fakes and swaps in six real services, for shell data, menu, pilots,
  // best careers and screens. Any service not named below stays fake, and neither argument is
  // changed.
  shell_services t = fakes;
  t.shell_data_load = real.shell_data_load;
  t.shell_data_save = real.shell_data_save;
  t.main_menu = real.main_menu;
  t.pilot_store = real.pilot_store;
  t.best_career_insert = real.best_career_insert;
  t.screen_show = real.screen_show;
  return t;
}

}  // namespace kit
