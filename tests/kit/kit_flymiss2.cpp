// The single-mission set-up screen on the shell rig (see kit_flymiss2.h).
#include "kit/kit_flymiss2.h"

#include <memory>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_strings.h"
#include "shell/alert.h"
#include "shell/flymiss2.h"

namespace kit {

namespace {

// Plants the set-up screen's names, texts, table and data words, and drives it with input made on
// demand. A step is a function returning samples; run_steps calls the next one only when the rig's
// script is empty, so the click steps find their target in the table as the screen has laid it out
// by then. The constructor fills texts, strings and screen in memory before write turns them into
// files, while ready_table and module_flags write straight to the data segment.
HotspotSpec fm2k_hs(ShellRect r, uint32_t cb, uint8_t mask, uint8_t flags = 0) {
  return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                 static_cast<int16_t>(r.h), cb == 0 ? 0 : codeptr_far(cb), mask, flags);
}

std::vector<ShellSample> fm2k_click(int x, int y) {
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle(), idle()};
}

}  // namespace

// ---- Lazy steps -----------------------------------------------------------------------

void run_steps(ShellRig& rig, std::vector<ShellStep> steps) {
  // The hook outlives this call, so the steps and the position are held by shared pointers; copies
  // of the hook then share one position too.
  auto left = std::make_shared<std::vector<ShellStep>>(std::move(steps));
  auto next = std::make_shared<size_t>(0);
  // An empty script makes the hook start with the first step at once instead of waiting for older
  // samples.
  rig.script({});
  rig.before_sample = [&rig, left, next](size_t) {
    // A step may return no samples; the loop then goes on to the next one until something is
    // queued or the steps run out.
    while (rig.script_left() == 0 && *next < left->size()) {
      for (const ShellSample& s : (*left)[(*next)++]()) rig.script_add(s);
    }
  };
}

ShellStep step_samples(std::vector<ShellSample> samples) {
  return [samples] { return samples; };
}

ShellStep step_idle(int n) {
  return [n] { return std::vector<ShellSample>(static_cast<size_t>(n), idle()); };
}

ShellStep step_click_entry(far_ptr table, int i) {
  return [table, i] {
    // Fields are read as signed words, so a negative offset stays negative.
    const auto rd = [](far_ptr e, uint16_t f) { return static_cast<int16_t>(far_rd16(far_add(e, f))); };
    const far_ptr e0 = table, e = hs_entry(table, static_cast<int16_t>(i));
    int x = rd(e, HS_X), y = rd(e, HS_Y);
    // Entry 0 is absolute already, and adding its origin would count it twice. Cancel as planted
    // is at 12, 148 from the area's 8, 26 and measures 70 x 18, so the click falls on 55, 183.
    if (i > 0) {
      x += rd(e0, HS_X);
      y += rd(e0, HS_Y);
    }
    return fm2k_click(x + rd(e, HS_W) / 2, y + rd(e, HS_H) / 2);
  };
}

ShellStep step_click_slot(int slot) {
  return [slot] {
    // The count is a signed byte: zero or a negative value skips the loop and ends in the throw.
    const int n = static_cast<int8_t>(ds_rd8(LM_FM2_WORDS));
    // Order byte i belongs to table entry i, both counted from 1.
    for (int i = 1; i <= n && i <= FM2_SLOTS; ++i)
      if (ds_rd8(static_cast<uint16_t>(LM_FM2_ORDER + i)) == slot) return step_click_entry(LM_FM2_TABLE, i)();
    throw std::runtime_error("set-up: slot " + std::to_string(slot) + " has no word in the text");
  };
}

// ---- The set-up ------------------------------------------------------------------------

FlyMiss2Kit::FlyMiss2Kit(ShellRig& rig) : rig_(rig) {
  LmGame& g = rig.lm();
  // The added zero byte ends the name in memory.
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  // These name parts must agree with TEXTS_FILE, STRINGS_FILE and ready_path, which spell out the
  // same files for the test side.
  text(LM_FM2_TEXTS_BASE, "FMTX");
  text(LM_FM2_TEXTS_EXT, "STR");
  text(LM_FM2_STRINGS_BASE, "FMST");
  text(LM_FM2_STRINGS_EXT, "STR");
  text(LM_FM2_READY_BASE, "FMR");
  text(LM_FM2_READY_EXT, "RDY");
  plant_lm_ready();

  // The set-up texts: kind k's body is text k.
  for (int i = 0; i < TEXTS; ++i) texts.push_back("X" + std::to_string(i));
  texts[0] = "YOU IN %b AT %d IN %e FROM %g.";
  texts[1] = "YOUR %a %b AGAINST %i %j OF SKILL %c AT %d IN %e FROM %g.";
  for (const int k : {2, 3, 4, 6, 7})
    texts[static_cast<size_t>(k)] = "YOUR %a %b AGAINST %i %j OF SKILL %c AT %d IN %e.";
  // The additions must follow the loop above, which assigns these two texts whole.
  texts[6] += " ESCORT %h.";
  texts[7] += " WITH %h.";
  for (const int k : {8, 9}) texts[static_cast<size_t>(k)] = "YOUR %a %b AT %s %r, %i %j OF SKILL %c, %e.";
  texts[5] = "READY MISSION %f.";
  for (int v = 0; v < 6; ++v) texts[static_cast<size_t>(12 + v)] = "NOTE" + std::to_string(v);
  for (int i = 20; i < 30; ++i) texts[static_cast<size_t>(i)] = "ABOUT" + std::to_string(i);

  // The choice strings of group 0.
  for (int i = 0; i < STRINGS; ++i) strings.push_back("G" + std::to_string(i));
  // Overwrites n strings from first on, so the list must have its full length already: run(9,
  // "WX", 4) turns strings 9-12 into WX0-WX3, and the last run ends at 176, the last string.
  const auto run = [this](int first, const std::string& stem, int n) {
    for (int k = 0; k < n; ++k) strings[static_cast<size_t>(first + k)] = stem + std::to_string(k);
  };
  run(0, "PILOT", 4);
  run(4, "ALT", 5);
  run(9, "WX", 4);
  run(28, "DSTART", 3);
  run(31, "START", 3);
  run(34, "VAR", 5);
  run(39, "SVAR", 2);
  run(93, "PLANES", 4);
  run(173, "SKILL", 4);

  // Screens 0-9: string kind + 2 the title, 13-15 the titles and label.
  for (int i = 0; i < 16; ++i) screen.push_back("C" + std::to_string(i));
  for (int k = 0; k < 10; ++k) screen[static_cast<size_t>(k + 2)] = "TITLE" + std::to_string(k);
  screen[13] = "ACES";
  screen[14] = "AIRCRAFT";
  screen[15] = "PILOTS";
  write();

  // The set-up table: the text area, ten slot words (laid out by the text),
  // cancel, OK, and room for the spare copies (entries 13-23).
  std::vector<HotspotSpec> e(FM2_ENTRIES);
  e[0] = fm2k_hs(AREA, FA_FM2_DRAW_TEXT, EV_REDRAW);
  for (int i = 1; i <= FM2_SLOTS; ++i) e[static_cast<size_t>(i)] = fm2k_hs({0, 0, 10, 10}, FA_FM2_SLOT_CB, 0x74, HSF_FOCUS);
  // Buttons are stored relative to the text area, so the OK button's 230, 174 becomes 222, 148.
  e[FM2_E_CANCEL] = fm2k_hs({CANCEL.x - AREA.x, CANCEL.y - AREA.y, CANCEL.w, CANCEL.h}, FA_FM2_BTN_CB, 0x7F, HSF_FOCUS);
  e[FM2_E_CANCEL].label_text = "BACK";
  e[FM2_E_OK] = fm2k_hs({OK.x - AREA.x, OK.y - AREA.y, OK.w, OK.h}, FA_FM2_BTN_CB, 0x7F, HSF_FOCUS);
  e[FM2_E_OK].label_text = "OK";
  rig.hotspot_table_at(LM_FM2_TABLE, e, FM2_E_SPARE + FM2_SLOTS + 1);
  fm2_links_init();

  // Image data: 't' names string 20 on side 0, 21 on side 1; the player's
  // loadout byte 0; service 0 has variants 0, 2 and 3 (texts 20, 22, 23),
  // service 3 variants 1 and 5 (texts 21, 25); module k's flag byte 1 << k.
  ds_wr16(LM_FM2_T_SIDE0, 20);
  ds_wr16(LM_FM2_T_SIDE1, 21);
  ds_wr8(LM_FM2_LOADOUT_BYTE, 0);
  std::vector<std::array<int16_t, 11>> rows(6);
  // Every pair starts as having no variant, so only the five set below exist. Their values point
  // into the ABOUT texts: service 0's variant 2 shows ABOUT22.
  for (auto& r : rows) r.fill(-1);
  rows[0][0] = 20;
  rows[2][0] = 22;
  rows[3][0] = 23;
  rows[1][3] = 21;
  rows[5][3] = 25;
  ready_table(rows);
  module_flags({0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
}

void FlyMiss2Kit::write() const {
  rig_.dir().write(TEXTS_FILE, lm_string_table({texts}));
  rig_.dir().write(STRINGS_FILE, lm_string_table({strings}));
  for (int s = 0; s < 10; ++s) rig_.dir().write("SCD/S" + std::to_string(s) + ".SCD", lm_scd_file(screen));
}

// Rows lie one after another, 11 words each: variant 5, service 3 is at byte 2 x (55 + 3) = 116.
// Rows past the maximum are ignored, and variants without a row keep the words they had.
void FlyMiss2Kit::ready_table(const std::vector<std::array<int16_t, 11>>& rows) {
  for (size_t v = 0; v < rows.size() && v < FM2_READY_VARIANTS_MAX; ++v)
    for (size_t s = 0; s < 11; ++s)
      ds_wr16(static_cast<uint16_t>(LM_FM2_READY_TABLE + 2 * (11 * v + s)), static_cast<uint16_t>(rows[v][s]));
}

// Variant 2 of service 3 is number 13, written as RDY/FMR13.RDY. The returned bytes are those
// written, for a test to compare with.
Bytes FlyMiss2Kit::write_ready(int variant, int service) const {
  const int n = 5 * variant + service;
  ReadyMission m = ready_sample();
  m.header[20] = static_cast<uint8_t>(n);
  const Bytes b = ready_bytes(m);
  rig_.dir().write(ready_path(n), std::string(b.begin(), b.end()));
  return b;
}

void FlyMiss2Kit::module_flags(const std::array<uint8_t, 8>& bytes) {
  for (size_t k = 0; k < bytes.size(); ++k) ds_wr8(static_cast<uint16_t>(LM_FM2_MODULE_FLAGS + k), bytes[k]);
}

}  // namespace kit
