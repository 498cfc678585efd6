// The mission shell's file naming: a name with its extension, and, when the
// data are not kept in volumes, inside a folder named after the extension.
#pragma once

#include <cstdint>

// Fixed places of the mission shell's data segment.
inline constexpr uint16_t LM_EXT_SEPARATOR = 0x0E01;     // text between name and extension
inline constexpr uint16_t LM_FOLDER_SEPARATOR = 0x0E03;  // text between folder and file name
inline constexpr uint16_t LM_VOLUMES_USED = 0x0DFF;      // u16: 0 when the files lie loose
inline constexpr uint16_t LM_KIND_PATH_BUF = 0x4B94;     // the kind-folder form's buffer

// Appends the separator and ext to the name in place; with the files loose
// the result is ext + folder separator + that name in LM_KIND_PATH_BUF.
// Returns the result's offset.
uint16_t res_add_ext(uint16_t name, uint16_t ext);
