// Kit for the career's station map: the image facts it reads (the label
// file's, the map picture's, the world-position files' and the area
// table's synthetic names, the open mode and the callout's two formats),
// an independent writer of map label files from their stored layout alone
// (whole, or with a count or text size other than what follows), and the
// map's hotspot table planted at its fixed far address with the module's
// own registered callbacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_textbox.h"

namespace kit {

// Base names (extension LMC_EXT for the label file, the picture and the
// area table; the world-position files take the area in decimal as their
// extension).
inline constexpr char LMB_LABELS[] = "KMAPL";
inline constexpr char LMB_MAP[] = "KMAPB";
inline constexpr char LMB_WP_CARRIER[] = "KWMC";
inline constexpr char LMB_WP_FIELD[] = "KWMF";
inline constexpr char LMB_AREAS[] = "KAREA";
// The callout's formats: kind line and name line.
inline constexpr char LMB_FMT_KIND[] = "%s%s";
inline constexpr char LMB_FMT_NAME[] = "%s";
void plant_lm_bigmap_facts(LmGame& g);
// Where the label file lies without volumes ("KDT/KMAPL.KDT").
std::string lmb_label_path();
// Where a world-position file of the map lies ("5/KWMC.5").
std::string lmb_wp_path(const std::string& base, int area);

struct PlaceLabelSpec {
  int16_t left = 0, top = 0, right = 0, bottom = 0;  // the pointer box
  uint16_t text = 0;                                  // offset in the text block
  int16_t x = 0, y = 0;                               // the text's place
};
// u16 count, the 18-byte labels (the background pointer 0), u16 text size,
// the text block.
std::string map_label_file(const std::vector<PlaceLabelSpec>& labels, const std::string& texts);
// The same with the count and the text size given apart from what is
// written.
std::string map_label_file_raw(uint16_t count, const std::vector<PlaceLabelSpec>& labels, uint16_t size,
                               const std::string& texts);

// ---- The map on the shell rig ----------------------------------------------------
// The map's picture: part 0 of 200 x 100 pixels in colour 5, part 1 of
// 152 x 100 in colour 6, frames 2 and 3 of 4 x 4, the arrows (frames 4
// and 5) of 8 x 8 in colour 7 (widths whole 4-pixel columns, as the
// driver blits them opaque).
inline constexpr int LMB_PART0_W = 200, LMB_PART1_W = 152, LMB_PART_H = 100, LMB_ARROW = 8;
inline constexpr uint8_t LMB_PART0_COL = 5, LMB_PART1_COL = 6, LMB_ARROW_COL = 7;
// The callout box: the station entry's size.
inline constexpr int LMB_CALLOUT_W = 100, LMB_CALLOUT_H = 24;
struct LmbMap {
  // Entries: 1 the title, 3 the map, 4 and 5 the scroll buttons, 6 done,
  // 7 the station; the centre of button i (4-6) on the screen.
  static int button_x(int i);
  static int button_y(int i);
};
// On the text boxes' kit (its screen 56 and look): screen 13 in the screen
// table with `strings`; the map's picture, its label file, the area table
// of module 0 (records 0 to LMC_AREA, the last holding the origin), the
// carrier and airfield world-position files of the area LMC_AREA, the
// facts, and the map's hotspot table at its fixed address with the
// module's callbacks.
void lmb_map(TextBoxKit& tb, const std::vector<std::string>& strings, const std::string& label_file, int16_t ox,
             int16_t oy, const WpFile& carriers, const WpFile& fields);
// The samples of a click on button i.
std::vector<ShellSample> lmb_click(int i);

}  // namespace kit
