// The area's misc object types of the flight program: the misc-type chunk
// of the area's shape file (class word and shape number per type) and the
// misc records of the area's data file (an airfield's reference points),
// with their queries. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t KV_MISC_CHUNK = 0x18D6;    // far: the misc-type chunk
inline constexpr uint16_t KV_MISC_RECS = 0x18DA;     // far: misc records, ended by an i16 -1
inline constexpr uint16_t KV_MISC_COUNT = 0x18DE;    // i16
inline constexpr uint16_t KV_MISC_TAG = 0x18E0;      // the chunk's tag path (image data)
inline constexpr uint16_t KV_AREA_DATA_NAME = 0x5B44; // the name at the head of the area's data file
inline constexpr uint16_t KV_KIND_SHAPES = 0x05B8;   // the shape files' kind (image data)
// (KV_KIND_DATA 05BCh: type_data.h)

// The misc-type chunk: 4 header bytes, then a class word and a shape
// number per type.
inline constexpr uint16_t MISC_CHUNK_TYPES = 4;
inline constexpr uint16_t MISC_CHUNK_CLASS = 0;      // u16
inline constexpr uint16_t MISC_CHUNK_SHAPE = 2;      // u16
inline constexpr uint16_t MISC_CHUNK_ENTRY = 4;

// ---- misc_type_rec (26 bytes) ----------------------------------------------
inline constexpr uint16_t MISC_ID = 0;               // i16: 13-bit shape id
inline constexpr uint16_t MISC_POINT1 = 2;           // lvec
inline constexpr uint16_t MISC_POINT2 = 14;          // lvec
inline constexpr uint16_t MISC_REC_SIZE = 26;
static_assert(MISC_POINT2 + 12 == MISC_REC_SIZE);
inline constexpr uint32_t MISC_SEARCH_RECORDS = 65537;  // objtype_names' walk, wrapping in the segment
inline constexpr uint32_t MISC_BYTES_MAX = 0xFFFC;     // the records and the end word in one segment
inline constexpr uint16_t MISC_LINE_OPEN = 64;       // misctbl_load's assertion (module name not known)
inline constexpr int16_t MISC_AA_CLASS1 = 3;
inline constexpr int16_t MISC_AA_CLASS2 = 8;

// Loads both parts for the area named at near offset area.
void misctbl_load(uint16_t area);
void misctbl_free();
uint16_t objtype_shape(int16_t t);
uint16_t objtype_class(int16_t t);
// The anti-aircraft weight of a type: 3 for class word 1, 8 for 2, else 0.
int16_t objtype_aa(int16_t t);
// Copies the two points of the misc record whose id is id to the near
// points out1 and out2; nothing when none matches.
void objtype_names(int16_t id, uint16_t out1, uint16_t out2);
