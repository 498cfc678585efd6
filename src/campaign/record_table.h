// Record tables of the mission shell: a base file and up to eight
// extension-module files whose records share one id space, kept either all
// resident (merged) or one module at a time; texts at the end of each
// module file. Also the module file sets and the installed-module helpers.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_EXTENS = make_far(0x4E84, 0x0000);  // module text of the reports

// The stop for a module file whose head states sizes the file does not hold
// (the file's name, then what is wrong).
inline constexpr char RT_MSG_DAMAGED[] = "record table: the module file %s is damaged: %s";

// `record_table`: 125 bytes at LM_TABLES + 125 x handle (handle 1-20).
inline constexpr uint16_t LM_TABLES = 0x10A8;
inline constexpr uint16_t RT_BYTES = 125;
inline constexpr int16_t RT_HANDLES = 20;
inline constexpr int RT_MODULES = 9;  // module 0 and the extension modules 1-8
inline constexpr uint16_t RT_DATA = 0;          // far: records, or the caller's dated_list header
inline constexpr uint16_t RT_TEXT = 4;          // far: the resident text block
inline constexpr uint16_t RT_BASE = 8;          // char[9]
inline constexpr uint16_t RT_EXT = 17;          // char[4]
inline constexpr uint16_t RT_REC_MODULE = 21;   // u8: 255 merged, else the resident module
inline constexpr uint16_t RT_TEXT_MODULE = 22;  // u8: 255 merged, else the resident module
inline constexpr uint16_t RT_RAW = 23;          // u8
inline constexpr uint16_t RT_FAR = 24;          // u8
inline constexpr uint16_t RT_REC_SIZE = 25;     // u16
inline constexpr uint16_t RT_ID_BLOCK = 27;     // u16
inline constexpr uint16_t RT_READ_CB = 29;      // far code pointer
inline constexpr uint16_t RT_FREE_CB = 33;      // far code pointer
inline constexpr uint16_t RT_COUNT = 37;        // 9 x u16
inline constexpr uint16_t RT_FIRST_ID = 55;     // 8 x u16: first_id[1..8]
inline constexpr uint16_t RT_TEXT_POS = 71;     // 9 x u16, -1 until known
inline constexpr uint16_t RT_TEXT_SIZE = 89;    // 9 x s32
static_assert(RT_TEXT_SIZE + 4 * RT_MODULES == RT_BYTES, "the record-table descriptor");

inline constexpr uint16_t rt_desc(uint16_t handle) { return static_cast<uint16_t>(LM_TABLES + RT_BYTES * handle); }

// `table_loaders`: six far code pointers (slots 0-5).
inline constexpr uint16_t LM_TABLE_LOADERS = 0x1AE9;
// Mode strings of the opens (three bytes apart).
inline constexpr uint16_t LM_TABLE_MODES = 0x1B02;
inline constexpr uint16_t LM_TABLE_MODES_END = 0x1B1E;

// Data-module bytes.
inline constexpr uint16_t LM_INSTALLED_MODULES = 0x43B4;  // u8: bit k-1 = module k installed
inline constexpr uint16_t LM_LATEST_MODULE = 0x43B5;      // u8
inline constexpr uint16_t LM_ACTIVE_MODULE = 0x5288;      // u8
inline constexpr uint16_t LM_MODULE_ITER_POS = 0x5289;    // u8
inline constexpr uint16_t LM_HIGHEST_MODULE = 0x1B01;     // u8, 255 until computed

// Loader flags and content flags of table_load.
inline constexpr uint16_t TL_NEAR = 1, TL_FAR = 2, TL_ONE = 8, TL_ALL = 16;
inline constexpr uint16_t TC_RAW = 1, TC_LIST = 2, TC_TEXTS = 4;

// The routines the loader slots hold (file-relative far addresses).
inline constexpr uint32_t FA_FILE_CLOSE_NZ = 0x200801C0;
inline constexpr uint32_t FA_LOAD_FAIL = 0x200801EA;
inline constexpr uint32_t FA_LOAD_ONE_NEAR = 0x20080334;
inline constexpr uint32_t FA_LOAD_ONE_FAR = 0x2008035B;
inline constexpr uint32_t FA_LOAD_ALL_FAR = 0x20080862;
inline constexpr uint32_t FA_LOAD_ALL_NEAR = 0x20080889;

// A `module_file_set`: nine u16 file handles (0 = absent), near.
inline constexpr uint16_t MODULE_FILE_SET_BYTES = 2 * RT_MODULES;

uint16_t table_load(uint16_t base, uint16_t ext, uint16_t rec_size, uint16_t id_block, uint16_t loader_flags,
                    uint16_t content_flags, far_ptr list, far_ptr read_cb, far_ptr free_cb);
void table_free(uint16_t handle);
// counts_out: near pointer to 9 u16, or 0.
int16_t table_count(uint16_t handle, uint16_t counts_out = 0);
far_ptr table_rec(uint16_t handle, int16_t id);
far_ptr table_text(uint16_t handle, int16_t id, uint16_t text_off);
far_ptr table_file_data(uint16_t handle, int16_t module);
// sizes_out: near pointer to 9 s32, or 0.
uint16_t table_tail_size(uint16_t handle, uint16_t sizes_out = 0);
// index -1 for a gap.
void id_split(uint16_t desc, int16_t id, int16_t& index, int16_t& module);
void swap_records(uint16_t desc, int16_t module);
uint16_t swap_open(uint16_t desc, int16_t module, uint16_t mode_a, uint16_t mode_b, uint16_t line);

// The loaders: (handle, module file set, content flags, list header, read
// callback) -> non-zero on success.
int16_t file_close_nz(uint16_t file);
int16_t load_fail(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb);
int16_t load_one_near(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb);
int16_t load_one_far(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb);
int16_t load_all_far(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb);
int16_t load_all_near(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb);

// Module file sets (set: near pointer to nine handles).
uint8_t open_module_files(uint16_t set, uint16_t base, uint16_t ext);
// cb: far code pointer called with (file handle, module number) for all nine.
void files_foreach(uint16_t set, far_ptr cb);
// Sum over present files of cb(handle, module), or of the file lengths
// when cb is 0.
int32_t files_total(uint16_t set, far_ptr cb);
void files_close(uint16_t set);

void module_set_active(uint8_t module);
uint8_t module_active();
uint8_t module_latest();
void module_iter_reset();
uint8_t module_iter_next();  // 1-8, 9 when none is left
uint8_t module_highest();
