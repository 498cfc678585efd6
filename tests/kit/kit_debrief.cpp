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
  // The module text of the type check's assertion.
  put_far_str(make_far(0x4BB8, 0), lm_module_text(0x4BB8));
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
  e[0] = hs_spec(0, 0, 320, 200);
  e[1] = hs_spec(8, 28, 40, 44, codeptr_far(DBK_OFFICER), 0x40);
  e[2] = hs_spec(56, 28, 250, 40, codeptr_far(DBK_TEXT), 0x40);
  e[3] = hs_spec(8, 80, 100, 90, codeptr_far(DBK_LEFT_BOX), 0x40);
  e[4] = hs_spec(108, 80, 204, 90, codeptr_far(DBK_VICTORIES_BOX), 0x40);
  e[5] = hs_spec(8, 174, 200, 22, codeptr_far(DBK_SCORE_BOX), 0x40);
  e[6] = hs_spec(60, 182, 40, 11, codeptr_far(DBK_VALUE_BOX), 0x40);
  e[7] = hs_spec(150, 182, 40, 11, codeptr_far(DBK_VALUE_BOX), 0x40);
  for (int i = 0; i < 5; ++i) {
    HotspotSpec& l = e[static_cast<size_t>(8 + i)];
    l = hs_spec(12, dbk_i(104 + 13 * i), 90, 12, codeptr_far(DBK_ROW_LABEL), 0x40);
    l.label_text = "L" + std::to_string(8 + i);
    e[static_cast<size_t>(13 + i)] = hs_spec(140, dbk_i(104 + 13 * i), 50, 12, codeptr_far(DBK_VALUE_BOX), 0x40);
    e[static_cast<size_t>(18 + i)] = hs_spec(240, dbk_i(104 + 13 * i), 50, 12, codeptr_far(DBK_VALUE_BOX), 0x40);
  }
  e[23] = hs_spec(dbk_i(CONTINUE.x), dbk_i(CONTINUE.y), dbk_i(CONTINUE.w), dbk_i(CONTINUE.h),
                  codeptr_far(DBK_CONTINUE), 0x7F, 0x02);
  e[23].label_text = "GO";
  plant_table_at(rig, DBK_TABLE, e, 0);
}

std::vector<ShellSample> DebriefKit::click_continue() {
  const int x = CONTINUE.x + CONTINUE.w / 2, y = CONTINUE.y + CONTINUE.h / 2;
  return {mouse_at(x, y), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

}  // namespace kit
