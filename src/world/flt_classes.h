// Visibility classes of the flight program: the class table (one record per
// shape class, read from the area's detail file) and its evaluation at a
// detail level through linear-interpolation tables. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// flt_file_rec: one record of the detail file.
inline constexpr uint16_t FLT_CLASS = 0, FLT_THRESHOLD = 2, FLT_MODE = 4, FLT_KEY0 = 6, FLT_KEY255 = 8,
                          FLT_DIST0 = 10, FLT_DIST255 = 12, FLT_HIGH0 = 14, FLT_HIGH255 = 16, FLT_THIRD0 = 18,
                          FLT_THIRD255 = 20, FLT_DENSITY0 = 22, FLT_REC_SIZE = 24;
static_assert(FLT_DENSITY0 + 2 == FLT_REC_SIZE);
// vis_class_rec.
inline constexpr uint16_t VIS_VALID = 0, VIS_THRESHOLD = 1, VIS_MODE = 3, VIS_HIDDEN = 4, VIS_KEY = 5,
                          VIS_DIST = 7, VIS_HIGH = 9, VIS_THIRD = 11, VIS_DENSITY = 13;
inline constexpr uint16_t VIS_LERP_KEY = 15, VIS_LERP_DIST = 29, VIS_LERP_HIGH = 43, VIS_LERP_THIRD = 57,
                          VIS_LERP_DENSITY = 71, VIS_SIZE = 85;
static_assert(VIS_LERP_DENSITY + 14 == VIS_SIZE && VIS_DENSITY + 2 == VIS_LERP_KEY);
inline constexpr uint16_t VIS_DIST_BYTES = 4;  // i32 distance limit per class
inline constexpr int16_t DENSITY_FULL = 1023;
inline constexpr int16_t DETAIL_MAX = 255;

// Reads the detail file (records up to a short read); a missing file
// leaves the classes as they are. Every record's class index is checked
// first: one at or above the class count stops the game.
void flt_load(uint16_t path);
// That check on the file's bytes: "" or the fault (record and field).
std::string flt_records_fault(const std::vector<uint8_t>& file, int16_t classes);
// Applies one 24-byte record at near offset r.
void flt_record(uint16_t r);
void flt_set_detail(int16_t detail);
// The class's valid byte; 0 for a class outside the table.
uint8_t flt_valid(int16_t cls);
