// Independent writers of an area's files for the world loaders: the world
// file (a header of counts that need not match the records, six optional
// object chunks, an optional group chunk of ordinary and field groups),
// the detail file of visibility classes and the ground grid (GID) chunk.
// Plain code (the benchmarks and the fuzz targets use it too), and a
// running flight program for the loaders (kit_area_files_game.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_mz.h"  // Bytes
#include "kit/kit_shape_table_file.h"
#include "kit/kit_synth.h"
#include "kit/kit_world_files.h"

namespace kit {

class ChunkVars;
using Lvec = std::array<int32_t, 3>;

// Tag paths the writer uses (plant them at the loader's tag variables).
inline constexpr const char* WORLD_HEADER_PATH = "WLD:HDR:";
inline constexpr const char* WORLD_OBJECT_PATH = "WLD:OB0:";  // the digit is character 6
inline constexpr const char* WORLD_GROUP_PATH = "WLD:GRP:";
inline constexpr const char* GID_PATH = "GID:";

// A 26-byte object record (a static when id >= 0).
struct WorldObject {
  int16_t word0 = 0;
  uint16_t id = 0;
  Lvec pos{};
  int16_t pitch = 0, roll = 0, heading = 0;  // a group's heading is `pitch` (+16)
};
// A group chunk record: 16 bytes, then heading and 4 bytes (id below
// C000h) or the lead-in and the extent (field group).
struct WorldGroup {
  uint16_t id = 0x8000;
  Lvec pos{};
  int16_t heading = 0;
  Lvec lead_in{}, extent{};
};
struct WorldFile {
  std::array<uint16_t, 256> counts{};
  std::vector<uint8_t> skipped;  // the header's n and 2n bytes: n = size / 2
  std::array<std::optional<std::vector<WorldObject>>, 6> objects;
  std::optional<std::vector<WorldGroup>> groups;
  int announced_groups = -1;     // the group chunk's count (default: groups.size())
  size_t group_chunk_cut = 0;    // bytes cut off the group chunk's end
  bool header = true;
  size_t header_cut = 0;        // bytes cut off the header chunk's end
};
// The counts a file of these statics and groups announces: the statics
// under count 0, ordinary groups at 254 and field groups at 255.
std::array<uint16_t, 256> world_counts(unsigned statics, unsigned groups, unsigned fields);
Bytes world_file(const WorldFile& w);
// One record's bytes as the loader's handler sees it.
Bytes world_object_record(const WorldObject& o);

// One 24-byte record of the detail file.
struct DetailRecord {
  int16_t cls = 0, threshold = 0;
  uint8_t mode = 0, unused = 0;
  int16_t key0 = 0, key255 = 0, dist0 = 0, dist255 = 0, high0 = 0, high255 = 0, third0 = 0, third255 = 0;
  int16_t density0 = 0;
};
Bytes detail_file(const std::vector<DetailRecord>& records);

// Ground grid: per shape id a descriptor with its regions.
struct GidEdge {
  int8_t a = 0, b = 0;
  int16_t px = 0, py = 0;
};
struct GidRegion {
  std::vector<GidEdge> edges = {};
  uint8_t scale = 0;
  int16_t height = 0;
  GidEdge slope{};        // written for sloped descriptors
  int announced = -1;     // the edge count written (default: edges.size())
  int edges_at = -1;      // the edge list's offset written (default: where it lies)
};
struct GidShape {
  int16_t half_x = 0, half_y = 0;
  uint8_t flags = 0;      // bit 0 whole box, bit 1 sloped
  std::vector<GidRegion> regions = {};
};
// The chunk body: the table (entry k = paragraph << 16 of shape k's
// descriptor, then a 0 entry), each shape from a paragraph of its own with
// its region records, edge lists and slope records at offsets from that
// paragraph.
Bytes gid_body(const std::vector<GidShape>& shapes);
// A chunk file of the body under GID_PATH.
Bytes gid_file(const Bytes& body);

// ---- A running flight program for the area loaders (kit_area_files_game.cpp) ----

// Names the game uses: area "ISLA" gives the world file ISLA.WLD, the
// detail file ISLA.DTL and the target file TARGET.LA (template
// "TARGET.??", characters 7 and 8 from the area name's 2 and 3).
inline constexpr const char* AREA_WORLD_KIND = "WLD";
inline constexpr const char* AREA_DETAIL_KIND = "DTL";
inline constexpr const char* AREA_TEMPLATE = "TARGET.??";
inline constexpr const char* AREA_MODULE_TEXT = "WORLD";
inline constexpr const char* CLASS_MODULE_TEXT = "CLASSES";

// Plants, in the running flight program, the area loaders' tags, kinds,
// template and detail mode, both module names and the record handler's
// stub leading to it.
void plant_area_texts();

// A SynthFlight with chunk files, the given shapes installed in one table
// with the flat directory and the attribute cache built, no table file
// open, every tag, kind, template and mode of the area loaders planted, the record handler's
// overlay stub leading to it, both module names planted, and area_init run.
class AreaGame {
 public:
  explicit AreaGame(const std::vector<ShapeDef>& shapes, const FlightSpec& program = {});
  ~AreaGame();
  SynthFlight& f() { return *f_; }
  void write(const std::string& name, const Bytes& bytes) const;
  void write(const std::string& name, const std::string& bytes) const;
  // Appends the groups through macros_load.
  void macros(const std::vector<MacroGroup>& groups);
  // The area's target file (one position per target).
  void targets(const std::string& area, const std::vector<TargetGroup>& groups);
  void world(const std::string& area, const WorldFile& w) const;
  // area_load of the area with the attack positions; counts() then holds
  // the per-position results.
  uint32_t load(const std::string& area, const std::vector<Lvec>& positions = {});
  std::vector<int16_t> counts() const;
  // The far pointer at object-list index i.
  far_ptr entry(uint16_t i) const;

  AreaGame(const AreaGame&) = delete;
  AreaGame& operator=(const AreaGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> f_;
  std::unique_ptr<ChunkVars> chunks_;
  uint16_t counts_ = 0;
  int16_t n_ = 0;
};

// The target file's name for an area name.
std::string area_target_name(const std::string& area);

}  // namespace kit
