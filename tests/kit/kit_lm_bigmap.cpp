// The station map's image facts and the label file writer.
#include "kit/kit_lm_bigmap.h"

#include "core/codeptr.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_screen_table.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/screen.h"

namespace kit {

namespace {

// Offsets of the facts in the shell's data (the DOS program's own texts).
constexpr uint16_t LMB_AT_LABEL_BASE = 0x0989, LMB_AT_LABEL_EXT = 0x0990, LMB_AT_LABEL_MODE = 0x095E;
constexpr uint16_t LMB_AT_MAP_BASE = 0x0994, LMB_AT_MAP_EXT = 0x099B;
constexpr uint16_t LMB_AT_WP_CARRIER = 0x096E, LMB_AT_WP_FIELD = 0x0976;
constexpr uint16_t LMB_AT_AREA_BASE = 0x097D, LMB_AT_AREA_EXT = 0x0985;
// Some slots are filled to the last byte: "rb" with its NUL takes the three bytes from 095Eh to
// 0960h, and "%s%s" with its NUL the five from 0961h to 0965h. A longer text at either place would
// run into the next one.
constexpr uint16_t LMB_AT_FMT_KIND = 0x0961, LMB_AT_FMT_NAME = 0x0966;

// Low byte first. The value is unsigned, so callers cast signed coordinates and their bit pattern
// is kept.
void lmb_le16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

void plant_lm_bigmap_facts(LmGame& g) {
  // The NUL is added here, so the texts below are given without one.
  const auto put = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  put(LMB_AT_LABEL_BASE, LMB_LABELS);
  put(LMB_AT_LABEL_EXT, LMC_EXT);
  put(LMB_AT_LABEL_MODE, "rb");
  put(LMB_AT_MAP_BASE, LMB_MAP);
  put(LMB_AT_MAP_EXT, LMC_EXT);
  put(LMB_AT_WP_CARRIER, LMB_WP_CARRIER);
  put(LMB_AT_WP_FIELD, LMB_WP_FIELD);
  put(LMB_AT_AREA_BASE, LMB_AREAS);
  put(LMB_AT_AREA_EXT, LMC_EXT);
  put(LMB_AT_FMT_KIND, LMB_FMT_KIND);
  put(LMB_AT_FMT_NAME, LMB_FMT_NAME);
}

std::string lmb_label_path() { return lmc_loose_path(std::string(LMB_LABELS) + "." + LMC_EXT); }

std::string lmb_wp_path(const std::string& base, int area) {
  const std::string ext = std::to_string(area);
  return ext + "/" + base + "." + ext;
}

// Count and size are written as given and never compared with the labels and texts, so a test can
// make a file that promises more or less than it holds. A label is 8 bytes of box, 2 of text
// offset, 4 of place and 4 of pointer, 18 in all.
std::string map_label_file_raw(uint16_t count, const std::vector<PlaceLabelSpec>& labels, uint16_t size,
                               const std::string& texts) {
  std::string out;
  lmb_le16(out, count);
  for (const PlaceLabelSpec& l : labels) {
    for (int16_t v : {l.left, l.top, l.right, l.bottom}) lmb_le16(out, static_cast<uint16_t>(v));
    lmb_le16(out, l.text);
    lmb_le16(out, static_cast<uint16_t>(l.x));
    lmb_le16(out, static_cast<uint16_t>(l.y));
    out.append(4, '\0');  // the background's far pointer, set at load
  }
  lmb_le16(out, size);
  return out + texts;
}

// Both numbers are cut to 16 bits, so a text block of 65536 bytes or more would be written whole
// behind a wrapped size.
std::string map_label_file(const std::vector<PlaceLabelSpec>& labels, const std::string& texts) {
  return map_label_file_raw(static_cast<uint16_t>(labels.size()), labels, static_cast<uint16_t>(texts.size()), texts);
}

// Mirrors the button boxes in lmb_map: left edge 20, a step of 60, half the width of 40. The
// centres are x = 40, 100 and 160; a change to the boxes has to be made here as well.
int LmbMap::button_x(int i) { return 20 + 60 * (i - BM_ENTRY_LEFT) + 20; }
int LmbMap::button_y(int) { return 190 + 4; }

// Writes the files and plants the facts first, then the hotspot table, and starts the map module
// last. The text box kit's screen 56 is set up before the screen table is replaced, and the new
// table names it again.
void lmb_map(TextBoxKit& tb, const std::vector<std::string>& strings, const std::string& label_file, int16_t ox,
             int16_t oy, const WpFile& carriers, const WpFile& fields) {
  ShellRig& rig = tb.rig;
  LmGame& g = rig.lm();
  tb.screen56(strings);
  std::vector<ScreenNames> screens;
  // A screen is known by its place in the table, so all rows from 0 to 56 are written; the ones
  // not used get filler names such as P3 and S3.
  for (int i = 0; i <= 56; ++i) {
    if (i == BM_SCREEN) {
      screens.push_back({"TBOX", "BMS"});
    } else if (i == 56) {
      screens.push_back({"TBOX", "TB"});
    } else {
      screens.push_back({"P" + std::to_string(i), "S" + std::to_string(i)});
    }
  }
  const Bytes table = screen_table_file(screens);
  rig.dir().write("TAB/SCRTAB0.TAB", std::string(table.begin(), table.end()));
  rig.dir().write("SCD/BMS.SCD", lm_scd_file(strings));
  // The new table and the strings of the map's screen are in the folder before this call.
  screens_load();
  plant_lm_bigmap_facts(g);
  plant_lm_worldpos_facts();

  // The picture, the labels, the areas, the positions.
  const std::vector<Size> sizes = {{LMB_PART0_W, LMB_PART_H}, {LMB_PART1_W, LMB_PART_H}, {4, 4}, {4, 4},
                                   {LMB_ARROW, LMB_ARROW}, {LMB_ARROW, LMB_ARROW}};
  const uint8_t cols[] = {LMB_PART0_COL, LMB_PART1_COL, 1, 1, LMB_ARROW_COL, LMB_ARROW_COL};
  std::vector<Bytes> frames;
  // Each frame is one flat colour of width x height bytes, so part 0 is 20000 bytes of colour 5.
  // Sizes and colours are matched by index and must stay in the same order.
  for (size_t k = 0; k < sizes.size(); ++k)
    frames.emplace_back(static_cast<size_t>(sizes[k].first * sizes[k].second), cols[k]);
  const Bytes pic = bmp_plane_file(sizes, frames_pixels(frames), HiPlane::Vga);
  rig.dir().write(lmc_loose_path(std::string(LMB_MAP) + "." + LMC_EXT), std::string(pic.begin(), pic.end()));
  rig.dir().write(lmb_label_path(), label_file);
  // A zero 32-bit value, a 16-bit record count, then two words per record. For area 5 that is six
  // records and 4 + 2 + 24 = 30 bytes.
  std::string areas;
  push32(areas, 0);
  push16(areas, LMC_AREA + 1u);
  // Only the record of LMC_AREA holds the origin; a lookup with a wrong area number would read 0,
  // 0, which shows if the test's origin is something else.
  for (int a = 0; a <= LMC_AREA; ++a) {
    push16(areas, a == LMC_AREA ? static_cast<uint16_t>(ox) : 0u);
    push16(areas, a == LMC_AREA ? static_cast<uint16_t>(oy) : 0u);
  }
  rig.dir().write(lmc_loose_path(lmc_file_name(LMB_AREAS, 0)), areas);
  const Bytes c = worldpos_file(carriers), f = worldpos_file(fields);
  rig.dir().write(lmb_wp_path(LMB_WP_CARRIER, LMC_AREA), std::string(c.begin(), c.end()));
  rig.dir().write(lmb_wp_path(LMB_WP_FIELD, LMC_AREA), std::string(f.begin(), f.end()));

  const auto cb = [](uint32_t fa) { return codeptr_far(fa); };
  std::vector<HotspotSpec> e(BM_ENTRIES);
  e[0] = hs_spec(0, 0, 320, 200);
  e[1] = hs_spec(100, 2, 120, 14, cb(FA_BM_DRAW_TITLE), BM_MASK_REDRAW);
  // The clip bounds are inclusive, hence the + 1 in width and height.
  e[3] = hs_spec(BM_CLIP_X1, BM_CLIP_Y1, BM_CLIP_X2 - BM_CLIP_X1 + 1, BM_CLIP_Y2 - BM_CLIP_Y1 + 1, cb(FA_BM_DRAW_MAP),
                 BM_MASK_REDRAW);
  // The three buttons differ only in place and label and share one callback.
  for (int i = BM_ENTRY_LEFT; i <= BM_ENTRY_DONE; ++i) {
    e[static_cast<size_t>(i)] = hs_spec(static_cast<int16_t>(20 + 60 * (i - BM_ENTRY_LEFT)), 190, 40, 9,
                                        cb(FA_BM_BTN_CB), 0x74, HSF_FOCUS);
    e[static_cast<size_t>(i)].label_text = i == BM_ENTRY_LEFT ? "LEFT" : i == BM_ENTRY_RIGHT ? "RIGHT" : "DONE";
  }
  e[7] = hs_spec(0, 0, LMB_CALLOUT_W, LMB_CALLOUT_H, cb(FA_BM_DRAW_STATION), BM_MASK_REDRAW);
  // The rig lays the table out at an address of its own; the bytes are then copied to the fixed
  // address LM_BM_TABLE. The copy goes through a buffer, so it would hold even if the two places
  // overlapped.
  const far_ptr planted = rig.hotspot_table(e);
  std::vector<uint8_t> bytes(static_cast<size_t>(HS_BYTES) * BM_ENTRIES);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = far_rd8(far_add(planted, static_cast<uint32_t>(i)));
  for (size_t i = 0; i < bytes.size(); ++i) far_wr8(far_add(LM_BM_TABLE, static_cast<uint32_t>(i)), bytes[i]);
  // Comes last, when files, facts and hotspot table are all in place.
  bm_init();
}

// The pointer first rests on the button with two idle samples after it, then the press lasts two
// samples and the release comes at the same spot.
std::vector<ShellSample> lmb_click(int i) {
  const int x = LmbMap::button_x(i), y = LmbMap::button_y(i);
  return {mouse_at(x, y), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

}  // namespace kit
