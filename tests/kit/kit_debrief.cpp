// The debriefing's screen on the shell rig (see kit_debrief.h).
#include "kit/kit_debrief.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_best.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

// The table's far address, the name parts and the module's callbacks
// (file-relative): independent of the product's constants.
constexpr far_ptr DBK_TABLE = make_far(0x4BB8, 0x0011);
constexpr int DBK_ENTRIES = 24;
constexpr uint16_t DBK_STR_BASE = 0x0584, DBK_STR_EXT = 0x058C, DBK_EXTRA_BASE = 0x0590, DBK_EXTRA_EXT = 0x0599,
                   DBK_OFFICER_BASE = 0x059D, DBK_OFFICER_EXT = 0x05A6, DBK_LABEL_BASE = 0x05AA,
                   DBK_LABEL_EXT = 0x05B2;
constexpr uint32_t DBK_TEXT = 0x0637000E, DBK_OFFICER = 0x0637004D, DBK_LEFT_BOX = 0x063702CF,
                   DBK_VICTORIES_BOX = 0x0637032C, DBK_SCORE_BOX = 0x063704D8, DBK_VALUE_BOX = 0x06370567,
                   DBK_ROW_LABEL = 0x06370575, DBK_CONTINUE = 0x063705F6;

int16_t dbk_i(int v) { return static_cast<int16_t>(v); }

}  // namespace

DebriefKit::DebriefKit(ShellRig& rig) {
  LmGame& g = rig.lm();
  std::vector<std::string> strings;
  for (int i = 0; i < 6; ++i) strings.push_back("D" + std::to_string(i));
  rig.dir().write("SCD/S22.SCD", lm_scd_file(strings));
  std::vector<std::vector<std::string>> groups(GROUPS);
  for (int gi = 0; gi < GROUPS; ++gi)
    for (int k = 0; k < PER_GROUP; ++k) groups[static_cast<size_t>(gi)].push_back(outcome(gi, k));
  lm_plant_data_file(g, DBK_STR_BASE, DBK_STR_EXT, "DEBR", "STR", lm_string_table(groups));
  lm_plant_data_file(g, DBK_EXTRA_BASE, DBK_EXTRA_EXT, "DEBX", "STR", lm_string_table({{"X0", "X1"}}));
  g.put(DBK_OFFICER_BASE, std::string("OFFI", 5));
  g.put(DBK_OFFICER_EXT, std::string("BMP", 4));
  g.put(DBK_LABEL_BASE, std::string("RLAB", 5));
  g.put(DBK_LABEL_EXT, std::string("BMP", 4));

  // The frame, the officer, the text, the two halves of the victories'
  // area, the score box with its two values, five row labels, ten values
  // in two columns and the continue button.
  std::vector<HotspotSpec> e(DBK_ENTRIES);
  const uint32_t callbacks[DBK_ENTRIES] = {0,           DBK_OFFICER,   DBK_TEXT,      DBK_LEFT_BOX,  DBK_VICTORIES_BOX,
                                           DBK_SCORE_BOX, DBK_VALUE_BOX, DBK_VALUE_BOX, DBK_ROW_LABEL, DBK_ROW_LABEL,
                                           DBK_ROW_LABEL, DBK_ROW_LABEL, DBK_ROW_LABEL, DBK_VALUE_BOX, DBK_VALUE_BOX,
                                           DBK_VALUE_BOX, DBK_VALUE_BOX, DBK_VALUE_BOX, DBK_VALUE_BOX, DBK_VALUE_BOX,
                                           DBK_VALUE_BOX, DBK_VALUE_BOX, DBK_VALUE_BOX, DBK_CONTINUE};
  for (int i = 0; i < DBK_ENTRIES; ++i) {
    const ShellRect r = rect(i);
    const uint32_t cb = callbacks[i];
    e[static_cast<size_t>(i)] = hs_spec(dbk_i(r.x), dbk_i(r.y), dbk_i(r.w), dbk_i(r.h), cb != 0 ? codeptr_far(cb) : 0,
                                        cb == DBK_CONTINUE ? 0x7F : cb != 0 ? 0x40 : 0, cb == DBK_CONTINUE ? 0x02 : 0);
    if (cb == DBK_ROW_LABEL) e[static_cast<size_t>(i)].label_text = "L" + std::to_string(i);
  }
  e[23].label_text = "GO";
  plant_table_at(rig, DBK_TABLE, e, 0);
  // The module text of the type check's assertion.
  put_far_str(make_far(0x4BB8, 0), lm_module_text(0x4BB8));
}

ShellRect DebriefKit::rect(int i) {
  static constexpr ShellRect fixed[8] = {{0, 0, 320, 200},   {8, 28, 40, 44},   {56, 28, 250, 40},
                                         {8, 80, 100, 90},   {108, 80, 204, 90}, {8, 174, 200, 22},
                                         {60, 182, 40, 11},  {150, 182, 40, 11}};
  if (i < 8) return fixed[i];
  if (i < 13) return {12, 104 + 13 * (i - 8), 90, 12};
  if (i < 18) return {140, 104 + 13 * (i - 13), 50, 12};
  if (i < 23) return {240, 104 + 13 * (i - 18), 50, 12};
  return CONTINUE;
}

std::vector<ShellSample> DebriefKit::click_continue() {
  const int x = CONTINUE.x + CONTINUE.w / 2, y = CONTINUE.y + CONTINUE.h / 2;
  return {mouse_at(x, y), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

}  // namespace kit
