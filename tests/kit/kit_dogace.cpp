// The ace-pilot screen on the shell rig (see kit_dogace.h).
#include "kit/kit_dogace.h"

#include <filesystem>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_best.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_bytes.h"
#include "kit/kit_chooser.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_stdlib.h"
#include "shell/alert.h"

namespace kit {

namespace {

// Independent of the product's constants: the table's far address, the
// name cells, the module's and the list box's routines (file-relative).
constexpr far_ptr DAK_TABLE = make_far(0x4D01, 0x000F);
constexpr uint16_t DAK_MODULE_SEG = 0x4D01;
constexpr int DAK_ENTRIES = 11;
// The gaps between the cells limit the names. The portrait base has 4 bytes (0935h to 0939h), just
// enough for "FAC" and its zero; the face base has 8, so a base of over 7 characters would run
// into its extension.
constexpr uint16_t DAK_FACE_BASE = 0x0929, DAK_FACE_EXT = 0x0931, DAK_PORTRAIT_BASE = 0x0935,
                   DAK_PORTRAIT_EXT = 0x0939, DAK_STR_BASE = 0x0949, DAK_STR_EXT = 0x0951, DAK_TODAY = 0x2020;
constexpr uint32_t DAK_BTN_CB = 0x0C8A0248, DAK_SERVICE_CB = 0x0C8A0266,
                   DAK_DRAW_SCROLL = 0x0C8A0295, DAK_DRAW_PROMPT = 0x0C8A02C2, DAK_DRAW_FACE = 0x0C8A0321,
                   DAK_DRAW_BIO = 0x0C8A042A;
constexpr uint32_t DAK_LB_ARROW_CB = 0x2FA5006B, DAK_LB_DRAW = 0x2FA50153;
// Names: the face table "TAB\FACES0.TAB", the portraits "BMP\FACn.BMP".
constexpr char DAK_FACES[] = "FACES", DAK_FACES_EXT[] = "TAB", DAK_PORTRAIT[] = "FAC", DAK_PORTRAIT_EXT_TEXT[] = "BMP";

// The entries relative to the window (the window absolute).
ShellRect dak_relative(int i) {
  // The window itself falls to the default, so callers must take WINDOW for it. The service
  // button's origin is only a placeholder, which rect() replaces with a place worked out from the
  // prompt.
  switch (i) {
    case DogAceKit::E_PROMPT: return {10, 6, 200, 12};
    case DogAceKit::E_SERVICE: return {0, 0, 10, 9};
    case DogAceKit::E_LIST: return {10, 24, 150, 60};
    case DogAceKit::E_SCROLL: return {164, 24, 26, 60};
    case DogAceKit::E_FACE: return {200, 24, 90, 70};
    case DogAceKit::E_BIO: return {14, 100, 276, 40};
    case DogAceKit::E_UP: return {168, 26, 18, 10};
    case DogAceKit::E_DOWN: return {168, 70, 18, 10};
    case DogAceKit::E_LEAVE: return {30, 150, 80, 14};
    case DogAceKit::E_ACCEPT: return {190, 150, 80, 14};
    default: return {0, 0, 0, 0};
  }
}

std::string dak_text(const Bytes& b) { return {b.begin(), b.end()}; }

// The folder has the same name as the extension, so portrait 3 is "BMP/FAC3.BMP".
std::string dak_portrait_path(int n) {
  return std::string(DAK_PORTRAIT_EXT_TEXT) + "/" + DAK_PORTRAIT + std::to_string(n) + "." + DAK_PORTRAIT_EXT_TEXT;
}

}  // namespace

// Writes the screen's files and the strings file, then fills the name cells and plants the table.
// Faces and portraits are left to write_faces and write_portrait. The rig is kept by reference and
// must outlive this object.
DogAceKit::DogAceKit(ShellRig& rig) : rig_(rig) {
  LmGame& g = rig.lm();
  // Screen 14's strings fit its 68-byte block.
  strings = {"TA", "S1", "S2", "%a SEL"};
  const std::string n = std::to_string(SCREEN);
  rig.dir().write("SCD/S" + n + ".SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P" + n + ".PAL", dak_text(pal_file(MainMenuKit::palette(), {})));
  rig.dir().write("SCR/P" + n + ".SCR", dak_text(scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga)));

  // Kept in a member as well as written to the strings file, so a test can compare drawn names
  // with the same list.
  services = {"VA", "VB", "VC", "VD", "VE", "VF", "VG", "VH", "VI", "VJ", "VK"};
  g.put(DAK_STR_BASE, std::string("ACESTR") + '\0');
  g.put(DAK_STR_EXT, std::string("STR") + '\0');
  rig.dir().write(STRINGS_FILE, lm_string_table({ChooserKit::names_group(services, {})}));
  // The title bar compares today's date for side 1's insignia.
  g.put(DAK_TODAY, lm_day_split(0, 1, 42));
  g.put(DAK_FACE_BASE, std::string(DAK_FACES) + '\0');
  g.put(DAK_FACE_EXT, std::string(DAK_FACES_EXT) + '\0');
  g.put(DAK_PORTRAIT_BASE, std::string(DAK_PORTRAIT) + '\0');
  g.put(DAK_PORTRAIT_EXT, std::string(DAK_PORTRAIT_EXT_TEXT) + '\0');

  std::vector<HotspotSpec> e(DAK_ENTRIES);
  // Only the window's rectangle is absolute; the others go in relative to it. A callback of 0
  // stays a null pointer instead of being translated as a code address.
  const auto entry = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    const ShellRect r = i == E_WINDOW ? WINDOW : dak_relative(i);
    return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), cb == 0 ? 0 : codeptr_far(cb), mask, flags);
  };
  e[E_WINDOW] = entry(E_WINDOW, 0, 0, 0);
  e[E_PROMPT] = entry(E_PROMPT, DAK_DRAW_PROMPT, EV_REDRAW, 0);
  e[E_SERVICE] = entry(E_SERVICE, DAK_SERVICE_CB, 0x74, HSF_FOCUS);
  e[E_SERVICE].word16 = 'a';
  e[E_LIST] = entry(E_LIST, DAK_LB_DRAW, 0x5C, HSF_FOCUS);
  e[E_SCROLL] = entry(E_SCROLL, DAK_DRAW_SCROLL, EV_REDRAW, 0);
  e[E_FACE] = entry(E_FACE, DAK_DRAW_FACE, EV_REDRAW, 0);
  e[E_BIO] = entry(E_BIO, DAK_DRAW_BIO, EV_REDRAW, 0);
  // Both arrows share a callback, mask and flags, so only their place in the table and their
  // rectangle tell them apart.
  e[E_UP] = entry(E_UP, DAK_LB_ARROW_CB, 0x7F, 0);
  e[E_DOWN] = entry(E_DOWN, DAK_LB_ARROW_CB, 0x7F, 0);
  e[E_LEAVE] = entry(E_LEAVE, DAK_BTN_CB, 0x7F, HSF_FOCUS);
  e[E_LEAVE].label_text = "LEAVE";
  e[E_ACCEPT] = entry(E_ACCEPT, DAK_BTN_CB, 0x7F, HSF_FOCUS);
  e[E_ACCEPT].label_text = "OK";
  // The last argument is the first byte past the 11 entries.
  plant_table_at(rig, DAK_TABLE, e, far_lin(DAK_TABLE) + DAK_ENTRIES * HS_ENTRY_BYTES);
  // The module text starts at offset 0 of the table's segment and the table at 000Fh. Text and
  // zero must fit in 15 bytes, or this later write would damage the first entry.
  put_far_str(make_far(DAK_MODULE_SEG, 0), lm_module_text(DAK_MODULE_SEG));
}

// Each face becomes four words, 8 bytes, in the order service, bitmap, first, last. An empty list
// writes a file with count 0 and no records.
void DogAceKit::write_faces(const std::vector<DogAceFace>& faces) const {
  LmModuleFile f;
  f.count = static_cast<uint16_t>(faces.size());
  for (const DogAceFace& r : faces)
    for (const int16_t v : {r.service, r.bitmap, r.first, r.last}) {
      // Low byte first, so 258 is stored as 02 01; a negative value keeps its two's complement
      // form, -1 becoming FF FF.
      f.records += static_cast<char>(v & 0xFF);
      f.records += static_cast<char>((v >> 8) & 0xFF);
    }
  write_lm_module(rig_.dir(), DAK_FACES, DAK_FACES_EXT, 0, f.bytes());
}

void DogAceKit::remove_faces() const { remove_lm_module(rig_.dir(), DAK_FACES, DAK_FACES_EXT, 0); }

// Each frame is filled with a single colour, FRAME_COLOUR + k, so one pixel on the screen shows
// which frame was drawn. The count must not be negative, as it is converted to an unsigned size.
void DogAceKit::write_portrait(int n, int frames) const {
  std::vector<Size> sizes(static_cast<size_t>(frames), Size{FRAME_W, FRAME_H});
  std::vector<Bytes> pixels;
  for (int k = 0; k < frames; ++k)
    pixels.emplace_back(static_cast<size_t>(FRAME_W * FRAME_H), static_cast<uint8_t>(FRAME_COLOUR + k));
  rig_.dir().write(dak_portrait_path(n), dak_text(bmp_plane_file(sizes, frames_pixels(pixels), HiPlane::Vga)));
}

// A portrait that does not exist is no error here, so a test may call this without writing one
// first.
void DogAceKit::remove_portrait(int n) const { std::filesystem::remove(rig_.dir().path() / dak_portrait_path(n)); }

// Gives absolute screen coordinates, unlike the planted table, so the click helpers can use the
// result directly as mouse positions.
ShellRect DogAceKit::rect(int i) {
  if (i == E_WINDOW) return WINDOW;
  ShellRect r = dak_relative(i);
  if (i == E_SERVICE) {
    // The prompt's text starts with the button: one pixel left of the text
    // and three above it, as high as a line less two.
    const ShellRect p = dak_relative(E_PROMPT);
    // With the prompt at (10, 6) this gives (9, 3), 10 x 9, still relative to the window; the
    // return below adds the window's origin.
    r = {p.x - 1, p.y - 3, 10, 9};
  }
  return {WINDOW.x + r.x, WINDOW.y + r.y, r.w, r.h};
}

std::vector<ShellSample> DogAceKit::opening() { return std::vector<ShellSample>(OPENING_PUMPS, idle()); }

// The pointer rests on the centre before the button goes down, and the press lasts two samples
// before the release. For E_LEAVE the centre is (30 + 40, 150 + 7) = (70, 157) from the window's
// corner.
std::vector<ShellSample> DogAceKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

// Rows count from the top of the visible list, whatever it is scrolled to. Row 0 is hit 3 pixels
// below the list's top edge and each further row lies ROW_H lower; r is not checked against the
// list's height. The press lasts one sample, not two as in click().
std::vector<ShellSample> DogAceKit::click_row(int r) {
  const ShellRect l = rect(E_LIST);
  const int x = l.x + 10, y = l.y + 1 + ROW_H * r + 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

// Aims at a fixed point 3 right and 4 down inside the button, which is (12, 7) from the window's
// corner.
std::vector<ShellSample> DogAceKit::click_service() {
  const ShellRect r = rect(E_SERVICE);
  const int x = r.x + 3, y = r.y + 4;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

}  // namespace kit
