// Kit: an independent writer of BMD files (bitmap shapes): the version
// chunk, the optional tilt chunk and the data chunk with its 8-byte name
// and the shape data (pivot table, elevation, azimuth and variant lists,
// 9-byte sprite items), with the places of what it wrote. The flight
// program's tag strings are planted by plant_bmd_tags. Plain code: the
// fuzz target and the benchmarks use it too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_mz.h"  // Bytes

namespace kit {

// The tags the writer uses and plant_bmd_tags puts at the flight
// program's three tag offsets.
inline constexpr const char* BMD_TAG_VERSION = "BMV:";
inline constexpr const char* BMD_TAG_TILT = "BMT:";
inline constexpr const char* BMD_TAG_DATA = "BMD:";
void plant_bmd_tags();

struct BmdItem {
  int8_t frame = 0, dx = 0, dy = 0;
  uint16_t wfactor = 0, hfactor = 0;  // 1/1024, 0 = 1
  int16_t angle = 0;
};
using BmdVariant = std::vector<BmdItem>;
struct BmdAzimuth {
  int16_t bearing = 0;
  std::vector<BmdVariant> variants;
};
struct BmdElevation {
  int16_t elevation = 0;
  std::vector<BmdAzimuth> azimuths;
};
struct BmdDef {
  int16_t radius = 50;
  uint8_t varcount = 1;
  std::vector<std::array<int8_t, 2>> pivots = {{0, 0}};
  std::vector<BmdElevation> elevations;
  uint8_t version = '4';
  std::optional<std::array<uint16_t, 2>> tilt;  // tilt switch, top-view percentage
  std::string name = "BMDNAME";
};

// Offsets in D of what the writer put there.
struct BmdPlaces {
  uint32_t elevation_list = 0;
  std::vector<uint32_t> azimuth_lists;  // one per elevation entry
  std::vector<uint32_t> variant_lists;  // one per azimuth entry, in writing order
  std::vector<uint32_t> items;          // every item, in writing order
};

// The shape data D.
Bytes bmd_data(const BmdDef& d, BmdPlaces* places = nullptr);
// The whole file: version chunk (version byte, 0), tilt chunk when set,
// data chunk (the name padded to 8 bytes, then data).
Bytes bmd_file(const BmdDef& d, const Bytes& data);
inline Bytes bmd_file(const BmdDef& d) { return bmd_file(d, bmd_data(d)); }
// The bitmap shape record as the loader leaves it: the 30-byte header
// (flags 30h, the class, one state slot, the variant-count offset 32, the
// sprite base, the radius, the tilt pair) and D.
Bytes bmd_record(const BmdDef& d, const Bytes& data, uint8_t cls, int16_t base);
// The record copied into a DOS block and installed as shape id's pointer
// (for the mission shell, which draws bitmap shapes but loads none); the
// block's far address.
uint32_t install_bmd_record(int16_t id, const Bytes& record);
// Sprite slot i of the running program: the set (kit_bitmap's
// plant_raw_set) and its frame count.
void set_sprite_slot(int i, uint16_t set, int16_t frames);
// A set of frames of the given sizes, pixel (x, y) = colour + x + y.
uint16_t plant_frames(const std::vector<std::array<int, 2>>& sizes, uint8_t colour = 16);

// A shape with one elevation, one azimuth and one variant of the items.
BmdDef bmd_simple(const std::vector<BmdItem>& items, int pivots = 4);

}  // namespace kit
