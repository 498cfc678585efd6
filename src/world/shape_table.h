// Shape tables of the 3D library, shared by the mission shell and the
// flight program: the table slots, the loader of tagged chunks that other
// loaders share (into DOS memory or, in the flight program, an EMS-backed
// pool entry), the relocation of a table's offset table into far pointers,
// and the shape file format as named offsets. A shape id counts through
// all loaded tables in slot order. Where the two programs keep a variable
// at different data-segment offsets the code chooses by prog_current_id.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Data-segment variables (flight program KV, mission shell LM) ----------
inline constexpr uint16_t KV_TS_SLOTS = 0x647C;        // u16 near pointer to the slot array
inline constexpr uint16_t LM_TS_SLOTS = 0x76D2;
inline constexpr uint16_t KV_TS_SLOT_COUNT = 0x6480;   // i16
inline constexpr uint16_t LM_TS_SLOT_COUNT = 0x76D6;
inline constexpr uint16_t KV_TS_DIR_COUNT = 0x647E;    // i16 shapes covered by the flat directory
inline constexpr uint16_t LM_TS_DIR_COUNT = 0x76D4;
inline constexpr uint16_t KV_TS_DIR = 0x2294;          // far pointer to one far pointer per id; 0 = none
inline constexpr uint16_t LM_TS_DIR = 0x39E6;
inline constexpr uint16_t KV_TS_TABLE_INDEX = 0x2298;  // far pointer to one slot byte per id (KV only)
inline constexpr uint16_t KV_SPRITE_SLOTS = 0x6498;    // u16 near pointer to the sprite slot array
inline constexpr uint16_t LM_SPRITE_SLOTS = 0x76CE;
inline constexpr uint16_t KV_SPRITE_SLOT_COUNT = 0x649A;  // i16
inline constexpr uint16_t LM_SPRITE_SLOT_COUNT = 0x76D0;
inline constexpr uint16_t KV_TS_FILE_STATE = 0x2408;   // i16, see TS_FILE_*
inline constexpr uint16_t LM_TS_FILE_STATE = 0x3B58;
inline constexpr uint16_t KV_TS_LIGHT_FLAG = 0x24B4;   // u8, nonzero until the default light is set
inline constexpr uint16_t LM_TS_LIGHT_FLAG = 0x3BBC;
inline constexpr uint16_t KV_TS_TABLE_TAG = 0x24E2;    // tag path of ts_load_table(_far)
inline constexpr uint16_t LM_TS_TABLE_TAG = 0x3BEA;
inline constexpr uint16_t KV_TS_EMS_TABLE_TAG = 0x24E7; // tag path of ts_load_table_h (KV only)

// The chunk-file state.
inline constexpr int16_t TS_FILE_NONE = -1;    // no table file open
inline constexpr int16_t TS_FILE_CALLER = 0;   // the open file belongs to the caller
inline constexpr int16_t TS_FILE_OPENED = 1;   // opened by ts_open

// The running program's places of the variables above (0 where it has none).
struct ts_vars {
  uint16_t slots, slot_count, dir_count, dir, table_index;
  uint16_t sprite_slots, sprite_count, file_state, light_flag, table_tag, ems_table_tag;
};
const ts_vars& ts_vars_now();

// ---- Records ------------------------------------------------------------------
// `shape_table_slot`, one per loaded table.
inline constexpr uint16_t TSLOT_OFF = 0;      // u16: offset of the table, or its pool handle when +2 is 0
inline constexpr uint16_t TSLOT_SEG = 2;      // u16: segment; 0 = held in an EMS pool (KV only)
inline constexpr uint16_t TSLOT_COUNT = 4;    // i16: shapes in the table
inline constexpr uint16_t TSLOT_SCALE = 6;    // i16: apparent-size scale in 1/256, -1 = +8 is a fixed size
inline constexpr uint16_t TSLOT_CAP = 8;      // i16: cap on the scaled size, or the fixed size
inline constexpr uint16_t TSLOT_SPRITES = 10; // i16: sprite slot of its sprite numbers, -1 = global
inline constexpr uint16_t TSLOT_SIZE = 12;
static_assert(TSLOT_SPRITES + 2 == TSLOT_SIZE);
inline constexpr int16_t TSLOT_SCALE_DEFAULT = 256;
inline constexpr int16_t TSLOT_CAP_DEFAULT = 256;

// `shape_hdr`, the start of a shape record.
inline constexpr uint16_t SHAPE_FLAGS = 0;     // u8, see SHAPE_F_*
inline constexpr uint16_t SHAPE_CLASS = 1;     // u8: visibility class of the scene
inline constexpr uint16_t SHAPE_SUBCLASS = 2;  // u8: layer byte of the sort key
inline constexpr uint16_t SHAPE_SHIFT = 3;     // u8: world size = shape units << shift
inline constexpr uint16_t SHAPE_NSLOTS = 4;    // u16: state slots
inline constexpr uint16_t SHAPE_VARCOUNTS = 6; // u16: offset of the variant-count bytes, one per slot
inline constexpr uint16_t SHAPE_NLODS = 8;     // u16
inline constexpr uint16_t SHAPE_LODS = 10;     // u16: offset of the shape_lod table
inline constexpr uint16_t SHAPE_RADIUS = 12;   // i16: bounding radius in shape units
inline constexpr uint16_t SHAPE_BOX_MIN = 14;  // svec
inline constexpr uint16_t SHAPE_BOX_MAX = 20;  // svec
inline constexpr uint16_t SHAPE_HDR_SIZE = 26;
static_assert(SHAPE_BOX_MAX + 6 == SHAPE_HDR_SIZE);
inline constexpr uint8_t SHAPE_F_BITMAP = 0x10;
inline constexpr uint8_t SHAPE_F_DEPTH_RADIUS = 0x20;
inline constexpr uint8_t SHAPE_F_SORT_PARTS = 0x40;

// `shape_lod`, coarsest first.
inline constexpr uint16_t LOD_MAX_SIZE = 0;    // i16: largest apparent size (pixels) it serves
inline constexpr uint16_t LOD_NPARTS = 2;      // i16
inline constexpr uint16_t LOD_PARTS = 4;       // u16: offset of the first shape_part
inline constexpr uint16_t LOD_SIZE = 6;
static_assert(LOD_PARTS + 2 == LOD_SIZE);

// `shape_part`.
inline constexpr uint16_t PART_STATE_SLOT = 0; // u8: 255 none
inline constexpr uint16_t PART_SORT_NORMAL = 1;// u8: vertex entry, 255 none
inline constexpr uint16_t PART_SORT_REF = 2;   // u8: vertex entry, 255 the origin
inline constexpr uint16_t PART_NVERTS = 3;     // u8: vertex-table entries
inline constexpr uint16_t PART_VERTS = 4;      // u16: offset of the svec vertex table
inline constexpr uint16_t PART_NVARIANTS = 6;  // i16
inline constexpr uint16_t PART_DRAWS = 8;      // u16: offset of the shape_draw_entry array
inline constexpr uint16_t PART_NCHILDREN = 10; // i16
inline constexpr uint16_t PART_CHILDREN = 12;  // u16: offset of the first child part
inline constexpr uint16_t PART_SIZE = 14;
static_assert(PART_CHILDREN + 2 == PART_SIZE);
inline constexpr uint8_t PART_NONE = 255;

// `shape_draw_entry`.
inline constexpr uint16_t DRAW_KIND = 0;       // u8: DRAW_POLYS, DRAW_DISC, else sprite
inline constexpr uint16_t DRAW_NPOLYS = 2;     // u16 (polygon list)
inline constexpr uint16_t DRAW_POLYS = 4;      // u16: offset of the first shape_poly
inline constexpr uint16_t DRAW_DISC_RADIUS = 2;// i16
inline constexpr uint16_t DRAW_DISC_CENTRE = 4;// u8
inline constexpr uint16_t DRAW_DISC_DAC = 5;   // u8 colour with drv_dac_flag
inline constexpr uint16_t DRAW_DISC_COLOUR = 6;// u8 colour otherwise
inline constexpr uint16_t DRAW_SPRITE_NO = 2;  // i16
inline constexpr uint16_t DRAW_SPRITE_ARG4 = 4;// u8
inline constexpr uint16_t DRAW_SPRITE_ARG5 = 5;// u8
inline constexpr uint16_t DRAW_SPRITE_SCALE = 6;  // u8 in 1/256, 0 = the apparent size
inline constexpr uint16_t DRAW_SPRITE_CENTRE = 7; // u8
inline constexpr uint16_t DRAW_SIZE = 8;
static_assert(DRAW_SPRITE_CENTRE + 1 == DRAW_SIZE);
inline constexpr uint8_t DRAW_KIND_POLYS = 0;
inline constexpr uint8_t DRAW_KIND_DISC = 1;

// `shape_poly`.
inline constexpr uint16_t POLY_FLAGS = 0;      // u8, see POLY_F_*
inline constexpr uint16_t POLY_DAC_LINE = 1;   // u8
inline constexpr uint16_t POLY_DAC_FILL = 2;   // u8
inline constexpr uint16_t POLY_LINE = 3;       // u8
inline constexpr uint16_t POLY_FILL = 4;       // u8
inline constexpr uint16_t POLY_NORMAL = 5;     // u8: vertex entry of the face normal
inline constexpr uint16_t POLY_VERTS = 6;      // u16: offset of the vertex list, ended by 255
inline constexpr uint16_t POLY_SIZE = 8;
static_assert(POLY_VERTS + 2 == POLY_SIZE);
inline constexpr uint8_t POLY_F_FILLED = 0x80;
inline constexpr uint8_t POLY_F_SHADED = 0x20;
inline constexpr uint8_t POLY_F_BITMAP = 0x10;
inline constexpr uint8_t POLY_KIND_MASK = 0x03;
inline constexpr uint8_t POLY_LIST_END = 255;
inline constexpr int POLY_MAX_VERTS = 20;

// `shape_instance`, in the data segment.
inline constexpr uint16_t SINST_SHAPE = 0;     // i16
inline constexpr uint16_t SINST_POS = 2;       // lvec
inline constexpr uint16_t SINST_ANGLES = 14;   // angles3
inline constexpr uint16_t SINST_STATE = 20;    // u16 near pointer to the state bytes, 0 none
inline constexpr uint16_t SINST_SIZE = 22;
static_assert(SINST_STATE + 2 == SINST_SIZE);

// A tag's longest chunk in an EMS pool entry.
inline constexpr uint32_t TS_EMS_CHUNK_MAX = 0x10000;
// The read buffer: heap blocks from the first size down, then stk_alloc.
inline constexpr uint16_t TS_READ_STK_BYTES = 256;

// ---- Routines -------------------------------------------------------------
void ts_init(int16_t n, int16_t m);
void ts_done();
// The chunk handle positioned at the tag's body, or 0.
uint16_t ts_open(uint16_t file_or_handle, uint16_t tag);
void ts_close(uint16_t h);
void ts_read(far_ptr dst, uint32_t length, uint16_t h);
far_ptr ts_load_chunk(uint16_t file_or_handle, uint16_t tag);
int32_t ts_load_chunk_h(uint16_t file_or_handle, uint16_t tag, int16_t pool);
far_ptr ts_load_table_far(int16_t i, uint16_t file_or_handle);
far_ptr ts_load_table(int16_t i, uint16_t file_or_handle);
int16_t ts_load_table_h(int16_t i, uint16_t file_or_handle, int16_t pool);
void ts_free_table(int16_t i);
void table_relocate(int16_t s, far_ptr table);

// Near offset of slot i's record.
uint16_t ts_slot(int16_t i);
