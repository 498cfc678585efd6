// The historical-missions screen on the shell rig (see kit_flyhist.h).
#include "kit/kit_flyhist.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "shell/alert.h"
#include "shell/listbox.h"

namespace kit {

namespace {

// The screen's addresses and the module's routines as the DOS program
// holds them (file-relative).
constexpr far_ptr FHK_TABLE = make_far(0x4B92, 0x0010), FHK_MODULE = make_far(0x4B92, 0x0000);
// These seven share the high word 0583h. They pass through codeptr_far before they go into a table
// entry, while FHK_TABLE is used as it stands.
constexpr uint32_t FHK_BTN_CB = 0x05830009, FHK_SERVICE_BTN_CB = 0x0583005F, FHK_SCROLL_FRAME = 0x05830095,
                   FHK_LABEL = 0x0583009F, FHK_INSIGNIA = 0x058300DD, FHK_PICTURE = 0x0583014F,
                   FHK_SYNOPSIS = 0x058301A9;
// Image facts: the bitmaps' name parts, the names table, the mission files.
constexpr uint16_t FHK_PICTURE_BASE = 0x0554, FHK_PICTURE_EXT = 0x055C, FHK_INSIGNIA_BASE = 0x0560,
                   FHK_INSIGNIA_EXT = 0x0569, FHK_NAMES = 0x056D, FHK_MISSION_BASE = 0x0579,
                   FHK_MISSION_EXT = 0x057E, FHK_NO_CAMPAIGN = 0x053C;

std::string fhk_text(const Bytes& b) { return {b.begin(), b.end()}; }

// Square frames, each of one colour that goes up by one per frame: three frames from 20h are
// filled with 20h, 21h and 22h. The sum is cut to a byte, so it wraps past FFh.
Bytes fhk_bitmap(int frames, int size, uint8_t colour) {
  std::vector<Bytes> px;
  for (int f = 0; f < frames; ++f)
    px.push_back(Bytes(static_cast<size_t>(size * size), static_cast<uint8_t>(colour + f)));
  return bmp_plane_file(std::vector<Size>(static_cast<size_t>(frames), Size{size, size}), frames_pixels(px),
                        HiPlane::Vga);
}

}  // namespace

// Two records with four entries in all. install() writes both the table and the mission files from
// this list, so an entry added here gets its file too.
std::vector<HistRecord> FlyHistKit::records() {
  return {{0, {{0, 10, 1, 0}, {1, 11, 2, 1}, {2, 12, 3, 0}}}, {1, {{3, 59, 4, 1}}}};
}

// The files differ only in header byte 89, which holds `n` and so shows which one was loaded. Only
// the low 8 bits of `n` are kept.
Bytes FlyHistKit::mission_file(int n) {
  ReadyMission m = ready_sample();
  m.header[89] = static_cast<uint8_t>(n);
  return ready_bytes(m);
}

// Screen coordinates by table entry, unchecked, so `i` must be below ENTRIES. Entries 7 and 9 are
// one-pixel fillers that hold their places in the table.
ShellRect FlyHistKit::rect(int i) {
  static const ShellRect rects[ENTRIES] = {
      {0, 0, 320, 200},    {20, 26, 100, 8},    {240, 24, 60, 40},  {20, 50, 100, 8},   {20, 36, 150, 12},
      {18, 70, 164, 36},   {130, 50, 100, 12},  {0, 0, 1, 1},       {20, 72, 140, 32},  {0, 0, 1, 1},
      {164, 72, 16, 14},   {164, 90, 16, 14},   {200, 70, 100, 60}, {24, 116, 272, 40}, {20, 176, 80, 16},
      {120, 176, 80, 16},  {220, 176, 80, 16},
  };
  return rects[i];
}

// Rows are 6 pixels high and begin one pixel below the list's top, so row 2 starts 13 pixels down.
// Nothing stops `i` from running past the list's bottom.
ShellRect FlyHistKit::row(int i) {
  const ShellRect l = rect(E_LIST);
  return {l.x, l.y + 1 + 6 * i, l.w, 6};
}

// Takes a rectangle and not an entry number, so it serves both rect() and row().
std::vector<ShellSample> FlyHistKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

// Plants the strings, bitmaps, names and hotspot table. The history table and mission files wait
// for install(), which uses the rig and `cs` kept here.
FlyHistKit::FlyHistKit(ShellRig& rig, CampSelKit& cs) : rig_(rig), cs_(cs) {
  LmGame& g = rig.lm();
  for (int i = 0; i < 10; ++i) strings.push_back("H" + std::to_string(i));
  strings[6] = "HISTORY";
  rig.dir().write("SCD/S23.SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P23.PAL", fhk_text(pal_file(MainMenuKit::palette(), {})));

  g.put(FHK_PICTURE_BASE, std::string("FHPIC\0", 6));
  g.put(FHK_PICTURE_EXT, std::string("BMP\0", 4));
  g.put(FHK_INSIGNIA_BASE, std::string("FHINS\0", 6));
  g.put(FHK_INSIGNIA_EXT, std::string("BMP\0", 4));
  rig.dir().write("BMP/FHPIC.BMP", fhk_text(fhk_bitmap(PICTURE_FRAMES, PICTURE_SIZE, PICTURE_COL)));
  rig.dir().write("BMP/FHINS.BMP", fhk_text(fhk_bitmap(INSIGNIA_FRAMES, INSIGNIA_SIZE, INSIGNIA_COL)));
  g.put(FHK_NAMES, std::string("FHNAMES.STR\0", 12));
  std::vector<std::string> group0;
  // Names 133 to 143 are services 0 to 10, so 140 is service 7. The rest read "Z<i>", which makes
  // a wrong index show up in the text.
  for (int i = 0; i < 160; ++i) group0.push_back(i >= 133 && i <= 143 ? service_name(i - 133) : "Z" + std::to_string(i));
  rig.dir().write("FHNAMES.STR", lm_string_table({group0}));
  g.put(FHK_MISSION_BASE, std::string("KRM\0", 4));
  g.put(FHK_MISSION_EXT, std::string("KDT\0", 4));
  g.put(FHK_NO_CAMPAIGN, std::string("NO CAMPAIGN\0", 12));
  const std::string module = MODULE_TEXT;
  // Runs one step past the text to write its terminating zero.
  for (size_t i = 0; i <= module.size(); ++i)
    far_wr8(far_add(FHK_MODULE, static_cast<uint32_t>(i)), i < module.size() ? static_cast<uint8_t>(module[i]) : 0);

  const auto cb = [](uint32_t fa) { return codeptr_far(fa); };
  std::vector<HotspotSpec> e(ENTRIES);
  auto entry = [](int i, far_ptr callback, uint8_t mask, uint8_t flags) {
    const ShellRect r = rect(i), o = rect(0);
    return hs_spec(static_cast<int16_t>(i == 0 ? r.x : r.x - o.x), static_cast<int16_t>(i == 0 ? r.y : r.y - o.y),
                   static_cast<int16_t>(r.w), static_cast<int16_t>(r.h), callback, mask, flags);
  };
  // Entries 0, 7 and 9 have no callback but must still be filled, since the table and rect() share
  // their indices.
  e[0] = entry(0, 0, 0, 0);
  e[1] = entry(1, cb(FHK_LABEL), EV_REDRAW, 0);
  e[1].label_text = "CAMPAIGN";
  e[2] = entry(2, cb(FHK_INSIGNIA), EV_REDRAW, 0);
  e[3] = entry(3, cb(FHK_LABEL), EV_REDRAW, 0);
  e[3].label_text = "SERVICE";
  // Shares its callback with the three buttons at the bottom; of these four only this one has
  // word16 set.
  e[E_CAMPAIGN] = entry(E_CAMPAIGN, cb(FHK_BTN_CB), 0x7F, HSF_FOCUS);
  e[E_CAMPAIGN].word16 = 1;
  e[5] = entry(5, cb(FHK_SCROLL_FRAME), EV_REDRAW, 0);
  e[E_SERVICE] = entry(E_SERVICE, cb(FHK_SERVICE_BTN_CB), 0x7F, HSF_FOCUS);
  e[7] = entry(7, 0, 0, 0);
  // The list takes fewer events than the buttons: 5Ch is 7Fh without bits 0, 1 and 5. Neither it
  // nor its arrows take the focus.
  e[E_LIST] = entry(E_LIST, cb(FA_LB_DRAW), 0x5C, 0);
  e[9] = entry(9, 0, 0, 0);
  e[E_UP] = entry(E_UP, cb(FA_LB_ARROW_CB), 0x7F, 0);
  e[E_DOWN] = entry(E_DOWN, cb(FA_LB_ARROW_CB), 0x7F, 0);
  e[E_PICTURE] = entry(E_PICTURE, cb(FHK_PICTURE), EV_REDRAW, 0);
  e[E_SYNOPSIS] = entry(E_SYNOPSIS, cb(FHK_SYNOPSIS), EV_REDRAW, 0);
  const char* labels[3] = {"LEAVE", "REALISM", "FLY"};
  // The labels are picked by distance from E_LEAVE, so the three buttons must stay consecutive and
  // in this order.
  for (int i = E_LEAVE; i <= E_FLY; ++i) {
    e[static_cast<size_t>(i)] = entry(i, cb(FHK_BTN_CB), 0x7F, HSF_FOCUS);
    e[static_cast<size_t>(i)].label_text = labels[i - E_LEAVE];
  }
  rig.hotspot_table_at(FHK_TABLE, e);
  // Works on the table in far memory, so it must come after hotspot_table_at has put it there.
  hs_default_links(FHK_TABLE, ENTRIES);
}

// Installs the campaign kit first, then adds the history table as module 0. Each entry's file
// number gives both the mission file's path and its marker byte, so entries that share a number
// would share one file.
void FlyHistKit::install() {
  cs_.install();
  plant_lm_ready();
  rig_.dir().write(lmc_loose_path(lmc_file_name(LMH_HIST, 0)), hist_module_file(records()));
  for (const HistRecord& r : records())
    for (const HistEntry& m : r.entries) rig_.dir().write(lmr_loose_path(m.file), fhk_text(mission_file(m.file)));
}

}  // namespace kit
