// Kit for the shell's world-position database: the image facts it reads
// (synthetic chunk tags, the missing-header text, the name list's anchor
// node), an independent writer of world-position chunk files from the
// stored layout alone (on kit_chunk's chunk writer), the capture of a
// fatal error's text, and the mini campaign's world positions of its area.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// The synthetic tags planted at the shell's tag strings, and the text of
// the fatal error when the header chunk is missing.
inline constexpr char LMW_TAG_HEADER[] = "WPH:";
inline constexpr char LMW_TAG_OBJECTS[] = "WPO:";
inline constexpr char LMW_TAG_NAMES[] = "WPN:";
inline constexpr char LMW_NO_HEADER[] = "NO WORLD HDR";
// Plants the tags, the text and the anchor node (no next node, its id
// the seed of the numbering, an empty name).
void plant_lm_worldpos_facts(int16_t anchor_id = 0);

struct WpPoint {
  int32_t x = 0, y = 0, alt = 0;
};
struct WpPos {
  uint16_t day = 0;
  std::vector<WpPoint> points;  // P of them (the writer does not check)
};
struct WpPair {
  uint16_t day = 0, a = 0, b = 0;
};
struct WpValue {
  uint16_t day = 0;
  int16_t value = 0;
};
struct WpObject {
  uint16_t id = 0;
  std::vector<WpPos> positions;
  std::vector<WpPair> pairs;
  std::vector<WpValue> kinds, sides, services;
};
struct WpName {
  uint16_t id = 0;
  std::string name;  // written with its terminator
};
struct WpFile {
  uint16_t points = 1;  // P
  std::vector<WpObject> objects;
  std::vector<WpName> names;
  bool header = true, object_chunk = true, name_chunk = true;
};

// The chunk bodies as stored, and the file: header, objects, names (the
// chunks a file leaves out are not written).
Bytes wp_header_body(uint16_t points);
Bytes wp_object_body(const std::vector<WpObject>& objects);
Bytes wp_name_body(const std::vector<WpName>& names);
Bytes worldpos_file(const WpFile& f);
// A file of three chunks with the given bodies, for damaged ones.
Bytes worldpos_file_raw(const Bytes& header, const Bytes& objects, const Bytes& names);

// Writes bytes as a loose file of the game folder (a name with the
// extension LMC_EXT, where the mini campaign puts its files).
void write_lm_file(const LmGame& g, const std::string& name, const Bytes& bytes);

// Runs f; the text that the shell's fatal error printed (empty when f
// returned or stopped otherwise).
std::string lm_fatal_error_text(const std::function<void()>& f);

// ---- The mini campaign ----------------------------------------------------------
// Land bases and carriers of the area LMC_AREA, in files named base + area
// + "." + LMC_EXT. The land file holds the stations' place (LMS_PLACE) as
// object 40 on side 1 of service LMC_SERVICE_A, a field serving any
// service on either side, and a ground target with a kind and no service;
// the carrier file the carrier at the same place, moving.
inline constexpr char LMW_LAND[] = "KWPL";
inline constexpr char LMW_CARRIER[] = "KWPC";
std::string lmw_file_name(const std::string& base, int area);
// The DOS name that opens such a file without volumes ("KDT\\KWPL5.KDT").
std::string lmw_dos_name(const std::string& name);
WpFile lmw_land();
WpFile lmw_carriers();
// Adds both files to the mini campaign and the facts to its install.
void add_world_positions(MiniCampaign& mc);

}  // namespace kit
