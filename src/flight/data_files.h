// Small loaders of the flight program's data files, built on its naming
// rule (res_name): kind folders, byte reads into far memory, file lengths,
// the shade table, the installed add-on modules and their mask, the module
// suffix of a name, the tape drive's free space. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Image texts and values of the flight program (they come with its image).
inline constexpr uint16_t KV_MODULE_PATTERN = 0x06FA;     // name of the module files
inline constexpr uint16_t KV_MODULE_DIGIT = 0x06FB;       // its character replaced by '1' + k
inline constexpr uint16_t KV_PARENT_FOLDER = 0x0706;      // the folder res_chdir_up changes to
inline constexpr uint16_t KV_MODULE_OPEN_MODE = 0x070B;   // open mode of the module detection
inline constexpr uint16_t KV_SHADE_NAME = 0x0624;         // the shade table file's name
inline constexpr uint16_t KV_SHADE_KIND = 0x05BC;         // and its kind
inline constexpr uint16_t KV_SHADE_TABLE = 0x4092;        // 256 bytes the 3D view points to
inline constexpr uint16_t SHADE_TABLE_BYTES = 256;
inline constexpr int MODULES = 8;                         // add-on modules 1-8

// 1 when the data is flat or the change into the folder succeeded, else 0.
int16_t res_chdir(uint16_t folder);
// Back to the parent folder after res_chdir, unless the data is flat.
void res_chdir_up();
// Up to count bytes of the file, one by one, to consecutive linear
// addresses from dest; stops at the end of the file (and at the end of the
// emulated memory). The number of bytes stored.
uint32_t kv_fread_far_55a4(far_ptr dest, uint32_t count, uint16_t h);
// 0 when the file does not open, else its length (the file closed again).
uint32_t res_exists(uint16_t path);
// Loads the 256-byte shade table; a file that does not open or is short
// ends the game as file_load does (lines 41 and 43).
void ovl_init_nop();
// Bit k of the mask set exactly when module file k + 1 opens.
void kv_modules_detect();
uint8_t modules_mask();
// Appends the module suffix to the near name for an installed module 1-8;
// any other module number leaves the name as it is.
void res_patch_module(uint16_t name, int16_t module);
// Free bytes on drive (0: the tape folder's drive, 1 = A, 2 = B, ...), or
// -1 when the drive cannot be queried.
int32_t disk_free(uint16_t drive);
// The drive number disk_free queries for its argument.
uint16_t disk_free_drive(uint16_t drive);
// The free bytes of a free-space record (four words: available clusters,
// total clusters, bytes per sector, sectors per cluster), or -1 when its
// sectors per cluster is FFFFh.
int32_t dfree_bytes(uint16_t rec);
