// The mission shell's small file helpers: names built from a base, a number
// and an extension (in a volume or in the folder of their kind), raw records
// read and written whole, and the 16-byte realism files.
#pragma once

#include <cstdint>

// Fixed places of the mission shell's data segment.
inline constexpr uint16_t LM_NAME_BUF = 0x4B72;        // make_name's result
inline constexpr uint16_t LM_KIND_BUF = 0x4B94;        // res_add_ext's kind-folder result
inline constexpr uint16_t LM_EXT_SEP = 0x0E01;         // text between name and extension
inline constexpr uint16_t LM_DIR_SEP = 0x0E03;         // folder separator of the kind-folder form
inline constexpr uint16_t LM_READ_MODE = 0x0BFB;
inline constexpr uint16_t LM_WRITE_MODE = 0x0BFE;
inline constexpr uint16_t LM_LAUNCH_BYTE = 0x4B87;     // the hand-off record's byte 1
inline constexpr uint16_t LM_REAL_CAREER = 0x47A9;     // realism block written for launch mode 1
inline constexpr uint16_t LM_REAL_CAREER_NAME = 0x0C7F;
inline constexpr uint16_t LM_REAL_SINGLE = 0x4357;     // realism block otherwise
inline constexpr uint16_t LM_REAL_SINGLE_NAME = 0x0C89;
inline constexpr uint16_t LM_PATH_BYTES = 80;          // file_write's path temporary
inline constexpr uint16_t LM_FILE_WRITE_LINE = 245;
inline constexpr uint16_t REALISM_BYTES = 16;

// base, then n in decimal when n >= 0, with the extension added by
// res_add_ext; copied back into LM_NAME_BUF, which is returned.
uint16_t make_name(uint16_t base, int16_t n, uint16_t ext);
// name + separator + extension; without volumes (vol_active 0) built at
// LM_KIND_BUF as extension, folder separator, name with extension. Returns
// the result's offset.
uint16_t res_add_ext(uint16_t name, uint16_t ext);
// Bytes read from the file layer's file (0 when it does not open).
uint16_t file_read(uint16_t name, uint16_t dst, uint16_t length);
// file_read of a file the shell writes back: a read that failed (not the
// end of a short file, nor a missing one) ends the game with
// FILE_MSG_NOT_READ for the routine, the file as it was.
uint16_t file_read_kept(const char* routine, uint16_t name, uint16_t dst, uint16_t length);
// One record of length bytes written to data_prefix + name, through a
// temporary beside it that takes its place once whole. A temporary that
// does not open, or a path longer than the 80-byte temporary, ends the
// game (assertion line 245); a failed write, close, flush or rename ends
// it with FILE_MSG_NOT_SAVED, the old file kept and no temporary left.
void file_write(uint16_t name, uint16_t src, uint16_t length);
// 16 bytes from the file; preset 0 when nothing is read (a missing or
// empty file); a read that failed ends the game, the file as it was.
void realism_load(uint16_t name, uint16_t dst);
void realism_save(uint16_t name, uint16_t src);
// The realism block of the launch mode, saved to its file.
void realism_save_current();
