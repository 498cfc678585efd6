// Kit for the flight map and the briefing: ready-made messages and the
// map block's reader.
#include "kit/kit_fltmap.h"

#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "core/codeptr.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_modules.h"
#include "shell/fltmap.h"
#include "kit/kit_lm_strings.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/preflight.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

// Packs the lines one after another, each with its NUL, and records where each begins: "AB" and
// "C" give offsets 0 and 3 over the bytes A B NUL C NUL. Offsets are 16 bits wide, so every line
// must start below 65536. Each call allocates two new far blocks and points the data segment at
// them.
void plant_ready_messages(const std::vector<std::string>& lines, const std::vector<int16_t>& numbers) {
  std::string texts;
  std::vector<uint16_t> offsets;
  for (const std::string& l : lines) {
    offsets.push_back(static_cast<uint16_t>(texts.size()));
    texts += l;
    texts.push_back('\0');
  }
  // The two spare bytes here, and the one in the text block, keep the sizes above zero when
  // `lines` is empty.
  const far_ptr offs = xfarmalloc(static_cast<uint32_t>(2 * offsets.size() + 2));
  for (size_t i = 0; i < offsets.size(); ++i) far_wr16(far_add(offs, static_cast<uint32_t>(2 * i)), offsets[i]);
  const far_ptr txt = xfarmalloc(static_cast<uint32_t>(texts.size() + 1));
  for (size_t i = 0; i < texts.size(); ++i) far_wr8(far_add(txt, static_cast<uint32_t>(i)), static_cast<uint8_t>(texts[i]));
  ds_wr32(LM_RM_TEXT_OFFSETS, offs);
  ds_wr32(LM_RM_TEXTS, txt);
  // Every slot is written, so numbers from an earlier call don't linger: slots past the end of
  // `numbers` get -1 (FFFFh), and numbers beyond RM_MESSAGES_IN_DS are ignored.
  for (int i = 0; i < RM_MESSAGES_IN_DS; ++i) {
    const int16_t n = i < static_cast<int>(numbers.size()) ? numbers[static_cast<size_t>(i)] : int16_t{-1};
    ds_wr16(static_cast<uint16_t>(LM_RM_MESSAGES + 2 * i), static_cast<uint16_t>(n));
  }
}

// The block opens with a near pointer to the list and the element count. Elements are 16 bytes
// apart: kind at 0, heading at 1, x at 2, y at 6, height at 10 and what at 14, so symbol 2 starts
// 32 bytes into the list.
std::vector<FmapSymbol> fmap_symbols(uint16_t block) {
  std::vector<FmapSymbol> out;
  const uint16_t list = ds_rd16(block), n = ds_rd16(static_cast<uint16_t>(block + 2));
  for (uint16_t i = 0; i < n; ++i) {
    const auto s = static_cast<uint16_t>(list + 16 * i);
    // The 32-bit reads are turned into signed values, so a stored FFFFFFFFh comes back as -1.
    out.push_back({ds_rd8(s), ds_rd8(static_cast<uint16_t>(s + 1)), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + 2))),
                   static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + 6))),
                   static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + 10))), ds_rd16(static_cast<uint16_t>(s + 14))});
  }
  return out;
}

// kind and heading are bytes, but std::to_string promotes them to int, so they print as numbers
// and not as characters.
std::string to_string(const FmapSymbol& s) {
  return "{kind " + std::to_string(s.kind) + " heading " + std::to_string(s.heading) + " at " + std::to_string(s.x) + "," +
         std::to_string(s.y) + "," + std::to_string(s.height) + " what " + std::to_string(s.what) + "}";
}

// Reads the block's second list, whose pointer and count follow those of the symbols. Its elements
// are also 16 bytes long, with the text's far pointer in the last four.
std::vector<std::string> fmap_texts(uint16_t block) {
  std::vector<std::string> out;
  const uint16_t list = ds_rd16(static_cast<uint16_t>(block + 4)), n = ds_rd16(static_cast<uint16_t>(block + 6));
  for (uint16_t i = 0; i < n; ++i) {
    const far_ptr t = ds_rd32(static_cast<uint16_t>(list + 16 * i + 12));
    // A zero pointer is caught before far_cstr reads through it. It still adds a string, so result
    // i stays with list element i.
    out.push_back(t == 0 ? "<null>" : far_cstr(t));
  }
  return out;
}

}  // namespace kit

namespace kit {

namespace {

// Copies the whole range, so zero bytes inside a palette or bitmap don't cut the file short.
std::string kfm_text(const Bytes& b) { return {b.begin(), b.end()}; }

}  // namespace

// Screen coordinates, indexed by table entry; `i` must be 0 to 10, as nothing checks it. Entries 9
// and 10 lie one above the other in the column that entry 3 also covers.
ShellRect BriefScreenKit::rect(int i) {
  static const ShellRect rects[11] = {{20, 26, 280, 30},  {20, 58, 120, 14}, {100, 64, 204, 90}, {20, 76, 70, 80},
                                      {10, 170, 50, 20},  {70, 170, 50, 20}, {130, 170, 50, 20}, {190, 170, 50, 20},
                                      {250, 170, 50, 20}, {20, 76, 70, 40},  {20, 120, 70, 40}};
  return rects[i];
}

// Brings the pointer to the middle of the entry with the button up, then holds it down for two
// samples and lets go. Entry 4, at (10, 170) and 50 x 20, is clicked at (35, 180).
std::vector<ShellSample> BriefScreenKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

BriefScreenKit::BriefScreenKit(ShellRig& rig) {
  LmGame& g = rig.lm();
  plant_lm_string_modes(g);
  std::vector<std::string> strings;
  // Two-letter strings that all differ in their first letter: number 7 is "HB", number 19 "TB".
  for (int i = 0; i < 20; ++i) strings.push_back({static_cast<char>('A' + i), static_cast<char>('A' + i % 6)});
  rig.dir().write("SCD/S" + std::to_string(SCREEN) + ".SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P" + std::to_string(SCREEN) + ".PAL", kfm_text(pal_file(MainMenuKit::palette(), {})));
  std::vector<std::string> weather;
  // Names 0 to 8 are a plain "w"; 9 to 12 have 26 characters. Their digit comes eighth, so the
  // first 15 characters, such as "WEATHER0-IS-LON", still tell them apart.
  for (int i = 0; i < 13; ++i) weather.push_back(i >= 9 ? "WEATHER" + std::to_string(i - 9) + "-IS-LONGER-THAN-15" : "w");
  // The length is given because a string built from the literal alone would stop at the NUL and
  // leave the terminator out. Each count here must include it.
  g.put(LM_BR_WEATHER_BASE, std::string("WX\0", 3));
  g.put(LM_BR_WEATHER_EXT, std::string("DAT\0", 4));
  g.dir().write("DAT/WX0.DAT", lm_string_table({weather}));
  // Twelve groups, so that the side names land at index 11; group 10 stays empty. Groups 0 to 9
  // hold eight variants each, such as "T3V5 %e %a".
  std::vector<std::vector<std::string>> texts(12);
  for (int t = 0; t < 10; ++t)
    for (int v = 0; v < 8; ++v) texts[static_cast<size_t>(t)].push_back("T" + std::to_string(t) + "V" + std::to_string(v) + " %e %a");
  texts[11] = {"side0", "side1", "side2", "sides0", "sides1", "sides2"};
  // Both pairs of name parts get the same name and the same table, so the texts don't depend on
  // which pair is used.
  lm_plant_data_file(g, LM_BR_TEXTS_BASE, LM_BR_TEXTS_EXT, "BRT", "DAT", lm_string_table(texts));
  lm_plant_data_file(g, LM_BR_TEXTS2_BASE, LM_BR_TEXTS2_EXT, "BRT", "DAT", lm_string_table(texts));
  ds_wr8(LM_FLIGHTS + FS_SERVICE, 6);

  std::vector<HotspotSpec> e(BR_ENTRIES);
  // rect() gives screen positions, but the table holds entries 1 and up relative to entry 0.
  // Button 4 at (10, 170) under a title at (20, 26) becomes (-10, 144); negative offsets are
  // normal here.
  auto entry = [](int i, far_ptr cb, uint8_t mask, uint8_t flags) {
    const ShellRect r = rect(i), o = rect(0);
    const int x = i == 0 ? r.x : r.x - o.x, y = i == 0 ? r.y : r.y - o.y;
    return hs_spec(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), cb, mask, flags);
  };
  e[0] = entry(0, codeptr_far(FA_BR_DRAW_TITLE), EV_REDRAW, 0);
  e[1] = entry(1, codeptr_far(FA_BR_DRAW_WEATHER), EV_REDRAW, 0);
  e[2] = entry(2, codeptr_far(FA_BR_DRAW_TEXT), EV_REDRAW, 0);
  g.put(LM_BR_OFFICER_BASE, std::string("OFF\0", 4));
  g.put(LM_BR_OFFICER_EXT, std::string("BMP\0", 4));
  std::vector<Bytes> faces;
  for (int f = 0; f < 8; ++f) faces.push_back(Bytes(16, static_cast<uint8_t>(0x40 + f)));
  // Sizes and pixels must agree: eight frames of 4 x 4 need the 16 bytes that each face holds.
  rig.dir().write("BMP/OFF.BMP", kfm_text(bmp_plane_file(std::vector<Size>(8, Size{4, 4}), frames_pixels(faces), HiPlane::Vga)));
  e[3] = entry(3, codeptr_far(FA_BR_DRAW_OFFICER), EV_REDRAW, 0);
  for (int i : {9, 10}) e[static_cast<size_t>(i)] = entry(i, rig.callback(i), EV_REDRAW, 0);
  // Buttons take the wider event mask and the focus flag, where the drawing entries above take the
  // redraw event alone. The labels "B4" to "B8" carry the entry number.
  for (int i = 4; i <= 8; ++i) {
    e[static_cast<size_t>(i)] = entry(i, codeptr_far(FA_BR_BTN_CB), 0x7F, HSF_FOCUS);
    e[static_cast<size_t>(i)].label_text = "B" + std::to_string(i);
  }
  rig.hotspot_table_at(LM_BR_TABLE, e);
}

}  // namespace kit

namespace kit {

// Indexed by table entry without a check, so `i` must be 0 to 4.
ShellRect FltMapScreenKit::rect(int i) {
  static const ShellRect rects[5] = {
      {0, 0, 319, 199}, {236, 20, 80, 14}, {236, 40, 80, 14}, {236, 150, 80, 16}, {236, 175, 80, 16}};
  return rects[i];
}

// The same sequence as the briefing's click: entry 3, at (236, 150) and 80 x 16, is clicked at
// (276, 158).
std::vector<ShellSample> FltMapScreenKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

FltMapScreenKit::FltMapScreenKit(ShellRig& rig, int areas) {
  LmGame& g = rig.lm();
  std::vector<std::string> strings;
  for (int i = 0; i < 8; ++i) strings.push_back({static_cast<char>('A' + i)});
  rig.dir().write("SCD/S27.SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P27.PAL", kfm_text(pal_file(MainMenuKit::palette(), {})));
  g.put(LM_FM_AREA_FMT, std::string("A%d\0", 4));
  g.put(LM_FM_AREA_EXT, std::string("BMP\0", 4));
  g.put(LM_FM_SYM_BASE, std::string("SYM\0", 4));
  g.put(LM_FM_SYM_EXT, std::string("BMP\0", 4));
  g.put(LM_FM_AREAS_BASE, std::string("AREAS\0", 6));
  g.put(LM_FM_AREAS_EXT, std::string("DAT\0", 4));
  g.put(LM_FM_FMT_THOUSANDS, std::string("%d,\0", 4));
  g.put(LM_FM_FMT_HEIGHT, std::string("%s %s%d\0", 8));
  g.put(LM_FM_FMT_BEARING, std::string("%s %d\0", 6));
  g.put(LM_FM_FMT_DIST, std::string("%s %d%s\0", 8));
  // An empty string followed by "S". The first byte is the NUL, so without the length of 3 nothing
  // at all would be planted.
  g.put(LM_FM_ONE, std::string("\0S\0", 3));
  const std::vector<Size> pic_size = {{152, 150}};
  rig.dir().write("BMP/A" + std::to_string(AREA) + ".BMP",
                  kfm_text(bmp_plane_file(pic_size, Bytes(152 * 150, PIC_COL), HiPlane::Vga)));
  // Frame f is filled with 40h + f, so the 28 frames run from 40h to 5Bh and a pixel's colour
  // names its frame: 45h is frame 5. PIC_COL lies outside that range.
  std::vector<Size> sym_sizes(28, Size{4, 4});
  std::vector<Bytes> frames;
  for (int f = 0; f < 28; ++f) frames.push_back(Bytes(16, static_cast<uint8_t>(0x40 + f)));
  rig.dir().write("BMP/SYM.BMP", kfm_text(bmp_plane_file(sym_sizes, frames_pixels(frames), HiPlane::Vga)));
  // Zero differs from a negative count: it writes a table file with no records, while a negative
  // one writes no file.
  if (areas >= 0) {
    std::vector<std::string> names;
    for (int i = 0; i < areas; ++i) names.push_back("AREA" + std::to_string(i));
    const LmTextBlock t = lm_text_block(names);
    LmModuleFile m;
    m.count = static_cast<uint16_t>(areas);
    for (uint16_t off : t.offsets) push16(m.records, off);
    m.texts = t.bytes;
    write_lm_module(g.dir(), "AREAS", "DAT", 0, m.bytes());
  }
  std::vector<HotspotSpec> e(FM_ENTRIES);
  // No subtraction as in the briefing: entry 0 starts at (0, 0), so relative and screen positions
  // are the same. Moving entry 0 would call for it.
  auto entry = [](int i, far_ptr cb, uint8_t mask, uint8_t flags) {
    const ShellRect r = rect(i);
    return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), cb, mask, flags);
  };
  e[0] = entry(0, rig.callback(0), EV_REDRAW, 0);
  e[1] = entry(1, codeptr_far(FA_FM_DRAW_AREA_NAME), EV_REDRAW, 0);
  e[2] = entry(2, rig.callback(2), EV_REDRAW, 0);
  e[3] = entry(3, codeptr_far(FA_FM_BTN_CB), 0x7F, HSF_FOCUS);
  e[4] = entry(4, codeptr_far(FA_FM_BTN_CB), 0x7F, HSF_FOCUS);
  e[3].label_text = "ROUTE";
  e[4].label_text = "DONE";
  rig.hotspot_table_at(LM_FM_TABLE, e);
}

}  // namespace kit

namespace kit {

// The bottom row steps 60 pixels for 50-pixel buttons, giving x 10, 70, 130, 190 and 250. Entries
// not laid out get an empty rectangle at the origin.
ShellRect PreflightScreenKit::rect(int i) {
  if (i == 0) return {0, 0, 320, 200};
  if (i >= PF_BACK && i <= PF_FLY) return {static_cast<int16_t>(10 + 60 * (i - PF_BACK)), 176, 50, 16};
  if (i == PF_E_LOADOUT) return {10, 150, 80, 14};
  if (i == PF_E_FORMATION) return {100, 150, 80, 14};
  if (i == PF_E_RANGE) return {190, 150, 100, 14};
  return {0, 0, 0, 0};
}

// Only meaningful for entries that rect() lays out; for the others it would click at (0, 0).
std::vector<ShellSample> PreflightScreenKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

PreflightScreenKit::PreflightScreenKit(ShellRig& rig) {
  LmGame& g = rig.lm();
  plant_lm_string_modes(g);
  std::vector<std::string> strings;
  for (int i = 0; i < 40; ++i) strings.push_back("P" + std::to_string(i));
  rig.dir().write("SCD/S" + std::to_string(PF_SCREEN) + ".SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P" + std::to_string(PF_SCREEN) + ".PAL", kfm_text(pal_file(MainMenuKit::palette(), {})));
  // The groups before PF_GROUP stay empty; they are there so that the strings get the right group
  // index.
  std::vector<std::vector<std::string>> groups(PF_GROUP + 1);
  for (int i = 0; i < 40; ++i) groups[PF_GROUP].push_back("S4_" + std::to_string(i));
  lm_plant_data_file(g, LM_PF_STR_BASE, LM_PF_STR_EXT, "PFS", "DAT", lm_string_table(groups));
  lm_plant_data_file(g, LM_PF_STR2_BASE, LM_PF_STR2_EXT, "PFS", "DAT", lm_string_table(groups));
  std::vector<HotspotSpec> e(PF_ENTRIES);
  // Gives every entry its rectangle first, without a callback. The steps below replace whole
  // entries, so this loop has to run before them or it would wipe their callbacks.
  for (int i = 0; i < PF_ENTRIES; ++i) {
    const ShellRect r = rect(i);
    e[static_cast<size_t>(i)] = hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                                        static_cast<int16_t>(r.h));
  }
  for (int i = PF_BACK; i <= PF_FLY; ++i) {
    const ShellRect r = rect(i);
    e[static_cast<size_t>(i)] = hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                                        static_cast<int16_t>(r.h), codeptr_far(FA_PF_BTN_CB), 0x7F, HSF_FOCUS);
  }
  // Both pairs must have the same type, or the braced list won't compile.
  for (const auto& [i, cb] : {std::pair{PF_E_LOADOUT, FA_PF_LOADOUT_CB}, std::pair{PF_E_FORMATION, FA_PF_FORMATION_CB}}) {
    const ShellRect r = rect(i);
    e[static_cast<size_t>(i)] = hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                                        static_cast<int16_t>(r.h), codeptr_far(cb), 0x7F, HSF_FOCUS);
  }
  // The range box only draws: it gets the redraw event and no focus flag, unlike the buttons.
  const ShellRect range = rect(PF_E_RANGE);
  e[PF_E_RANGE] = hs_spec(static_cast<int16_t>(range.x), static_cast<int16_t>(range.y), static_cast<int16_t>(range.w),
                          static_cast<int16_t>(range.h), codeptr_far(FA_PF_DRAW_RANGE), EV_REDRAW, 0);
  rig.hotspot_table_at(LM_PF_TABLE, e);
}

}  // namespace kit
