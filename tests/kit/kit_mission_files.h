// Kit: independent writers of the mission's small data files other than
// the script: the area's misc-type chunk and misc data file, weather
// records and the attack data file; and the image's names, kinds and tags
// that the mission scan reads, planted at their places with synthetic
// texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "kit/kit_shape_table.h"
#include "kit/kit_synth.h"

namespace kit {

// ---- Misc types -----------------------------------------------------------------
// The chunk's body: 4 header bytes, then (class word, shape number) per type.
std::string misc_type_chunk(const std::vector<std::pair<uint16_t, uint16_t>>& types);
struct MiscRec {
  int16_t id = 0;
  std::array<int32_t, 3> p1 = {0, 0, 0}, p2 = {0, 0, 0};
};
// The area's data file: the name and its NUL, the 26-byte records, then
// extra bytes of filler.
std::string misc_data_file(const std::string& name, const std::vector<MiscRec>& recs, size_t extra = 0);

// ---- Weather ---------------------------------------------------------------------
// A record of size bytes (74 a whole one), byte i = seed + i.
std::string weather_file(uint8_t seed, size_t size = 74);

// ---- Attack data -----------------------------------------------------------------
struct AttackEntry {
  uint8_t cls = 0, name = 0;
  uint16_t value = 0;
};
struct AttackTable {
  std::vector<AttackEntry> entries;
  int announced = -1;  // m written (default: entries.size())
};
// 20 area records of 26 bytes (missing ones zero), N (default the number
// of tables) and the tables; a table with fewer entries than announced
// ends the file short.
std::string attack_file(const std::vector<std::array<uint8_t, 26>>& areas, const std::vector<AttackTable>& tables,
                        int announced_tables = -1);

// ---- The image's texts -------------------------------------------------------------
inline constexpr const char* AREA_NAME_TEMPLATE = "AR";     // the area name; its number from the third character
inline constexpr const char* KIND_SHAPES = "SHP";
inline constexpr const char* KIND_MACROS = "MAC";
inline constexpr const char* KIND_WEATHER = "WK";
inline constexpr const char* WEATHER_EXT = "WTH";
inline constexpr const char* WEATHER_NAMES[4] = {"WXA", "WXB", "WXC", "WXD"};
inline constexpr const char* BASE_SHAPES = "BASE";
inline constexpr const char* AIRCRAFT_SET = "ACN";
inline constexpr const char* SHIP_SET = "SHN";
inline constexpr const char* ATTACK_NAME = "ATTACK";
inline constexpr const char* MISC_TAG = "MSC:";
// Plants every text above (and the weather names table) at the image's
// places of the running flight program; the area override -1.
void plant_mission_texts(SynthFlight& f);

// A running flight program for the mission scan: the shape-table game
// (chunk files, EMS pools), the type loaders' texts, the texts above and
// the section size table planted; files go into its game folder.
class MissionGame {
 public:
  // With a folder: the flight program the runner is running, adopted
  // (FlightSpec::running_dir), its files in that folder.
  explicit MissionGame(const TempDir* running_dir = nullptr);
  SynthFlight& f() { return shapes_.flight(); }
  ShapeGame& shapes() { return shapes_; }
  void write(const std::string& name, const std::string& bytes);
  void write(const std::string& name, const Bytes& bytes);
  // The bytes in a new DOS block; its far pointer.
  far_ptr put_far(const std::vector<uint8_t>& bytes);
  Stop run(const std::function<void()>& fn) { return shapes_.run(fn); }

 private:
  ShapeGame shapes_;
};

}  // namespace kit
