// The station map's image facts and the label file writer.
#include "kit/kit_lm_bigmap.h"

#include "kit/kit_lm_campaign.h"

namespace kit {

namespace {

// Offsets of the facts in the shell's data (the DOS program's own texts).
constexpr uint16_t LMB_AT_LABEL_BASE = 0x0989, LMB_AT_LABEL_EXT = 0x0990, LMB_AT_LABEL_MODE = 0x095E;
constexpr uint16_t LMB_AT_MAP_BASE = 0x0994, LMB_AT_MAP_EXT = 0x099B;
constexpr uint16_t LMB_AT_WP_CARRIER = 0x096E, LMB_AT_WP_FIELD = 0x0976;
constexpr uint16_t LMB_AT_AREA_BASE = 0x097D, LMB_AT_AREA_EXT = 0x0985;
constexpr uint16_t LMB_AT_FMT_KIND = 0x0961, LMB_AT_FMT_NAME = 0x0966;

void lmb_le16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

void plant_lm_bigmap_facts(LmGame& g) {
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

std::string map_label_file(const std::vector<PlaceLabelSpec>& labels, const std::string& texts) {
  return map_label_file_raw(static_cast<uint16_t>(labels.size()), labels, static_cast<uint16_t>(texts.size()), texts);
}

}  // namespace kit
