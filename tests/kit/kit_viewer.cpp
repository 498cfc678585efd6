// The vehicle viewer's kit (see kit_viewer.h).
#include "kit/kit_viewer.h"

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_chunk.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_shell_start.h"
#include "kit/kit_main_menu.h"
#include "shell/alert.h"
#include "shell/view.h"

namespace kit {

namespace {

// Built from the iterator range, so zero bytes inside binary data are kept.
std::string vk_text(const Bytes& b) { return {b.begin(), b.end()}; }

// Appends the low n bytes of v, lowest first. n must not exceed 4, since a shift by 32 bits or
// more is undefined for a 32-bit value.
void vk_le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The names the kit plants: (offset, text), as the shell's data has them.
struct VkName {
  uint16_t off;
  const char* text;
};
// Each text needs its length plus a terminator before the next offset. "FLDO" at 1B59h takes 5
// bytes and ends right where "DECKA" starts at 1B5Eh, so a longer name here would be overwritten
// by its neighbour.
constexpr VkName VK_NAMES[] = {
    {0x1B46, "V3M"},    {0x1B4A, "SHADE"}, {0x1B51, "SHD"},   {0x1B55, "DKO"},   {0x1B59, "FLDO"},
    {0x1B5E, "DECKA"},  {0x1B65, "DECKB"}, {0x1B6C, "FLDS"}, {0x1B71, "V3S"},   {0x1B75, "V3O"},
    {0x1B79, "rb"},
};

constexpr uint16_t VK_TS_TAG = 0x3BEA, VK_TS_FILE_STATE = 0x3B58, VK_TS_LIGHT_FLAG = 0x3BBC;
// Used twice: planted in the shell's data by the constructor and written as the chunk tag by
// put_table. The two must agree, hence one constant.
constexpr const char* VK_TAG = "SHP:";

}  // namespace

// A record is 2 + 3 x 2 + 3 x 4 = 20 bytes. The tail bytes count up from A0h, so a partial record
// does not look like zero padding.
Bytes scene_file(const std::vector<SceneObject>& objects, size_t tail) {
  Bytes b;
  for (const SceneObject& o : objects) {
    vk_le(b, o.shape, 2);
    for (int16_t a : o.angles) vk_le(b, static_cast<uint16_t>(a), 2);
    for (int32_t p : o.pos) vk_le(b, static_cast<uint32_t>(p), 4);
  }
  for (size_t i = 0; i < tail; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));
  return b;
}

Bytes shade_table() {
  Bytes b(256);
  // Since 7 is odd, the 256 entries are all different: entry 36 is 255 and entry 37 wraps to 6.
  for (int c = 0; c < 256; ++c) b[static_cast<size_t>(c)] = static_cast<uint8_t>((c * 7 + 3) & 0xFF);
  return b;
}

// Keeps a reference to the rig, which must outlive this object. The names and the shade table are
// in place once it is built; model and scene files are added afterwards by the other methods.
ViewerScene::ViewerScene(ShellRig& rig) : rig_(rig) {
  for (const VkName& n : VK_NAMES) rig.lm().put(n.off, std::string(n.text) + '\0');
  rig.lm().put(VK_TS_TAG, std::string(VK_TAG) + '\0');
  ds_wr16(VK_TS_FILE_STATE, 0xFFFF);
  ds_wr8(VK_TS_LIGHT_FLAG, 1);
  put_file(ViewerFiles::SHADES, shade_table());
}

ViewerScene::~ViewerScene() = default;

void ViewerScene::put_file(const std::string& file, const Bytes& bytes) const { rig_.dir().write(file, vk_text(bytes)); }

// The shapes are the second chunk, behind a small "HDR:" leaf, so a reader has to find them by tag
// and not by position.
void ViewerScene::put_table(const std::string& file, const std::vector<ShapeDef>& shapes) const {
  put_file(file, chunk_file({chunk_leaf("HDR:", std::string("tbl")), chunk_leaf(VK_TAG, shape_table(shapes))}));
}

void ViewerScene::model_names(const std::vector<std::string>& names) const {
  Bytes list;
  // Each name is planted first because the list stores its far address, 4 bytes a name. With no
  // names the list is one zero byte and the count is 0.
  for (const std::string& n : names) vk_le(list, make_far(cur_dgroup, rig_.str(n)), 4);
  list.push_back(0);
  const uint16_t at = rig_.str(vk_text(list));
  ds_wr16(LM_VW_NAMES, at);
  ds_wr16(LM_VW_COUNT, static_cast<uint16_t>(names.size()));
}

ShapeDef ViewerScene::shape_with_priority(uint8_t priority, int16_t radius) {
  ShapeDef s = simple_shape(radius);
  s.subclass = priority;
  return s;
}

std::vector<SceneObject> ViewerScene::airfield() {
  return {{.shape = 0, .angles = {0, 0, 0}, .pos = {0, 3000, 0}}, {.shape = 1, .angles = {0, 0x4000, 0}, .pos = {0, -3000, 0}}};
}

void ViewerScene::aircraft_files(int types, int16_t radius) const {
  plant_lm_string_modes(rig_.lm());
  // The explicit length 5 takes in the literal's terminator, as the appended '\0' does in other
  // calls.
  rig_.lm().put(LM_PLTXT_BASE, std::string("PLTX", 5));
  rig_.lm().put(LM_PLTXT_EXT, std::string("DAT", 4));
  std::vector<std::string> texts, models;
  LmModuleFile view;
  // Must equal the number of 6-byte records that the loop below appends.
  view.count = static_cast<uint16_t>(types);
  for (int i = 0; i < types; ++i) {
    texts.push_back("T" + std::to_string(i) + ".");
    models.push_back("A" + std::to_string(i));
    // The length is needed: without it the string would end at the first zero byte and be empty.
    view.records += std::string("\0\0\0\0\1\0", 6);
  }
  write_lm_module(rig_.dir(), "PLTX", "DAT", 0, lm_aircraft_texts(texts).bytes());
  ds_wr16(LM_PLTXT_HANDLE, 0);
  rig_.lm().put(LM_VW_TABLE_BASE, std::string("VWT") + '\0');
  rig_.lm().put(LM_VW_TABLE_EXT, std::string("DAT") + '\0');
  write_lm_module(rig_.dir(), "VWT", "DAT", 0, view.bytes());
  plant_shell_start_names(rig_.lm());
  // With volumes off, names resolve to loose files in the game folder, such as LST/AN0.LST, which
  // is where this kit writes them.
  ds_wr16(layout_var(G_vol_active), 0);
  rig_.lm().put(LM_VW_AIR_NAMES, std::string("AN") + '\0');
  const Bytes list = namelist_file(models);
  rig_.dir().write("LST/AN0.LST", vk_text(list));
  // The lists of modules 1-8, read for every installed module, name none.
  for (int k = 1; k <= 8; ++k) rig_.dir().write("LST/AN" + std::to_string(k) + ".LST", vk_text(namelist_file({})));
  for (const std::string& m : models) put_table(ViewerFiles::model(m), {simple_shape(radius)});
  // Two shapes, because the airfield's objects refer to indices 0 and 1. The first has radius 5;
  // the second has priority 3 and the default radius 20.
  const std::vector<ShapeDef> shapes = {simple_shape(5), shape_with_priority(3)};
  for (const char* f : {ViewerFiles::FIELD_SHAPES, ViewerFiles::DECK_SHAPES, ViewerFiles::DECK1_SHAPES}) put_table(f, shapes);
  for (const char* f : {ViewerFiles::FIELD_OBJECTS, ViewerFiles::DECK_OBJECTS}) put_file(f, scene_file(airfield()));
}

// ---- The chooser ----
namespace {

// Places of the choices relative to the window's corner, the form the hotspot table takes. Other
// indices give an empty rectangle; callers handle entry 0, the window, themselves.
ShellRect vk_relative(int i) {
  switch (i) {
    case 1:
      return {20, 24, 100, 14};
    case 2:
      return {20, 42, 100, 14};
    case 3:
      return {40, 60, 60, 14};
    default:
      return {0, 0, 0, 0};
  }
}

}  // namespace

// Screen coordinates: entry 1 at (20, 24) in the window at (90, 60) becomes (110, 84), 100 x 14.
ShellRect VwhichKit::rect(int i) {
  if (i == 0) return WINDOW;
  const ShellRect r = vk_relative(i);
  return {WINDOW.x + r.x, WINDOW.y + r.y, r.w, r.h};
}

// Moves to the centre, presses for two samples, then releases, with idle samples after the move
// and the release. Entry 1 is clicked at (110 + 50, 84 + 7) = (160, 91).
std::vector<ShellSample> VwhichKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

// Puts 8 idle samples in front, so the opening uses those up and the first sample of input is
// still there when the loop starts reading.
std::vector<ShellSample> VwhichKit::after_opening(const std::vector<ShellSample>& input) {
  std::vector<ShellSample> s(OPENING_PUMPS, idle());
  s.insert(s.end(), input.begin(), input.end());
  return s;
}

VwhichKit::VwhichKit(ShellRig& rig) {
  const std::string n = std::to_string(SCREEN);
  rig.dir().write("SCD/S" + n + ".SCD", lm_scd_file({"AA", "BB", "CC"}));
  rig.dir().write("PAL/P" + n + ".PAL", vk_text(pal_file(MainMenuKit::palette(), {})));
  rig.dir().write("SCR/P" + n + ".SCR", vk_text(scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga)));
  std::vector<HotspotSpec> e(VWHICH_ENTRIES);
  auto entry = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    // The window entry is in screen coordinates, the others are relative to it; using rect() here
    // would add the window's corner twice.
    const ShellRect r = i == 0 ? WINDOW : vk_relative(i);
    return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), codeptr_far(cb), mask, flags);
  };
  e[0] = entry(0, FA_VWHICH_DRAW_WINDOW, EV_REDRAW, 0);
  e[0].label_text = "VW";
  for (int i = 1; i < VWHICH_ENTRIES; ++i) {
    e[static_cast<size_t>(i)] = entry(i, FA_VWHICH_BTN_CB, 0x7F, HSF_FOCUS);
    // One-letter labels by index: entry 1 is "B", 2 is "C", 3 is "D".
    e[static_cast<size_t>(i)].label_text = std::string(1, static_cast<char>('A' + i));
  }
  rig.hotspot_table_at(LM_VWHICH_HS, e);
}

// ---- The viewer's screen ----
namespace {

// Screen coordinates throughout, unlike the chooser's. View and panel together fill 320 x 200 (140
// + 60 rows), and the boxes 3 to 6 stand around the point (50, 166).
ShellRect vk_view_rect(int i) {
  switch (i) {
    case 0:
      return {0, 0, 320, ViewScreenKit::PANEL_Y};
    case 1:
      return {0, ViewScreenKit::PANEL_Y, 320, 60};
    case 2:
      return {4, 150, 10, 10};
    case 3:
      return {40, 144, 20, 20};
    case 4:
      return {20, 156, 20, 20};
    case 5:
      return {40, 168, 20, 20};
    case 6:
      return {60, 156, 20, 20};
    case 7:
      return {90, 146, 120, 40};
    case 8:
      return {223, 146, 40, 14};
    case 9:
      return {268, 146, 40, 14};
    case 10:
      return {223, 170, 40, 14};
    default:
      return {0, 0, 0, 0};
  }
}

}  // namespace

ShellRect ViewScreenKit::rect(int i) { return vk_view_rect(i); }

// The click falls on the centre of the box, which for the diamond entries is also inside the
// diamond and not in a cut-off corner. An unknown index clicks at (0, 0).
std::vector<ShellSample> ViewScreenKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

std::vector<ShellSample> ViewScreenKit::after_opening(const std::vector<ShellSample>& input) {
  std::vector<ShellSample> s(OPENING_PUMPS, idle());
  s.insert(s.end(), input.begin(), input.end());
  return s;
}

ViewScreenKit::ViewScreenKit(ShellRig& rig) {
  const std::string n = std::to_string(SCREEN);
  rig.dir().write("SCD/S" + n + ".SCD", lm_scd_file({"T0", "T1", "T2", "T3"}));
  rig.dir().write("PAL/P" + n + ".PAL", vk_text(pal_file(MainMenuKit::palette(), {})));
  rig.dir().write("SCR/P" + n + ".SCR", vk_text(scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga)));
  const int16_t xs[] = {0, 319, 319, 0}, ys[] = {80, 80, 84, 84};
  // The x and y values go to separate arrays of 16-bit words; corner k takes element k of both.
  for (uint16_t k = 0; k < 4; ++k) {
    ds_wr16(static_cast<uint16_t>(LM_VW_SKY_XS + 2 * k), static_cast<uint16_t>(xs[k]));
    ds_wr16(static_cast<uint16_t>(LM_VW_SKY_YS + 2 * k), static_cast<uint16_t>(ys[k]));
  }
  ds_wr16(LM_VW_TURN, 0x0800);
  std::vector<HotspotSpec> e(VW_ENTRIES);
  auto entry = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    const ShellRect r = vk_view_rect(i);
    // A zero callback stays zero and is not passed through codeptr_far; entry 2 relies on this.
    return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), cb == 0 ? 0 : codeptr_far(cb), mask, flags);
  };
  e[0] = entry(0, FA_VW_DRAW_VIEW, 3, 0);
  e[1] = entry(1, FA_VW_DRAW_PANEL, EV_REDRAW, 0);
  e[2] = entry(2, 0, 0, 0);
  for (int i = VW_E_ZOOM_IN; i <= VW_E_TURN_RIGHT; ++i)
    e[static_cast<size_t>(i)] = entry(i, FA_VW_DIAMOND_CB, 0x7F, HSF_FOCUS | HSF_DIAMOND);
  e[7] = entry(7, FA_VW_DRAW_TEXT, EV_REDRAW, 0);
  for (int i = VW_E_PREV; i <= VW_E_EXIT; ++i) {
    e[static_cast<size_t>(i)] = entry(i, FA_VW_BTN_CB, 0x7F, HSF_FOCUS);
    // Index 8 gives "X", 9 "Y" and 10 "Z".
    e[static_cast<size_t>(i)].label_text = std::string(1, static_cast<char>('P' + i));
  }
  rig.hotspot_table_at(LM_VW_HS, e);
  // The appended zero is part of mod, so the loop writes 8 bytes, 0 to 7, which end before the
  // table at offset 000Dh.
  const std::string mod = std::string(MODULE) + '\0';
  for (size_t i = 0; i < mod.size(); ++i)
    far_wr8(far_add(LM_MOD_VIEW, static_cast<uint32_t>(i)), static_cast<uint8_t>(mod[i]));
}

}  // namespace kit
