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

}  // namespace kit
