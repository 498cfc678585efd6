// The flight program's file naming rule: a data file has a name and a kind;
// the kind is its extension and, unless the release keeps its data flat,
// also the folder that holds it. Both builders write fixed buffers of the
// flight program's data segment, which every call overwrites.
#pragma once

#include <cstdint>

// Fixed KV data-segment places.
inline constexpr uint16_t KV_FILENAME_BUF = 0x712C;   // make_filename's buffer
inline constexpr uint16_t KV_FILENAME_END = 0x714A;   // the next variable (itoa_static's buffer)
inline constexpr uint16_t KV_EXT_SEPARATOR = 0x3723;  // text between name and extension
inline constexpr uint16_t KV_DATA_FLAT = 0x06F8;      // i16: nonzero when all data lie in one folder
inline constexpr uint16_t KV_KIND_SEPARATOR = 0x0704; // text between kind folder and file name
inline constexpr uint16_t KV_RES_PATH_BUF = 0x44CA;   // res_name's path buffer
inline constexpr uint16_t KV_RES_PATH_END = 0x44E8;   // the next variable (modules_mask)

// The name up to its first '.', the separator text and ext, in the file
// name buffer; returns the buffer. What does not fit the buffer (30 bytes
// with the closing zero) is cut off rather than written over the next
// variable.
uint16_t make_filename(uint16_t name, uint16_t ext);
// make_filename(name, kind) when the data is flat, else kind + the folder
// separator + that file name in the path buffer (cut off as above).
uint16_t res_name(uint16_t name, uint16_t kind);
