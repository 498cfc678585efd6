// The DOS library's low-level file calls (open, read, write, lseek, close,
// eof, unlink, rename, chdir ...) over the DOS file services: the library's
// open flags per handle in `_openfd`, text mode, and DOS error codes turned
// into `errno` and `_doserrno` through the program's own `_dosErrorToSV`.
// Paths and buffers are near offsets in the running program's data
// segment; results are what the library returned (-1 with errno set on
// failure).
#pragma once

#include <cstdint>

// Flags kept in `_openfd`.
inline constexpr uint16_t RTL_O_RDONLY = 0x0001;
inline constexpr uint16_t RTL_O_WRONLY = 0x0002;
inline constexpr uint16_t RTL_O_RDWR = 0x0004;
inline constexpr uint16_t RTL_O_SHARE_MASK = 0x00F0;
inline constexpr uint16_t RTL_O_WRITABLE = 0x0100;
inline constexpr uint16_t RTL_O_EOF = 0x0200;  // text mode: end of file seen
inline constexpr uint16_t RTL_O_APPEND = 0x0800;
inline constexpr uint16_t RTL_O_CHANGED = 0x1000;
inline constexpr uint16_t RTL_O_DEVICE = 0x2000;
inline constexpr uint16_t RTL_O_TEXT = 0x4000;
inline constexpr uint16_t RTL_O_BINARY = 0x8000;
// Flags of an open request only.
inline constexpr uint16_t RTL_O_CREAT = 0x0100;
inline constexpr uint16_t RTL_O_TRUNC = 0x0200;
inline constexpr uint16_t RTL_O_EXCL = 0x0400;
// Permission bits of a create.
inline constexpr uint16_t RTL_S_IWRITE = 0x0080;
inline constexpr uint16_t RTL_S_IREAD = 0x0100;

inline constexpr uint16_t RTL_DOSERR_TABLE_LAST = 88;  // `_dosErrorToSV` holds codes 0-88

// The free-space record of rtl_getdfree.
inline constexpr uint16_t DFREE_AVAIL = 0;
inline constexpr uint16_t DFREE_TOTAL = 2;
inline constexpr uint16_t DFREE_BSEC = 4;
inline constexpr uint16_t DFREE_SCLUS = 6;
inline constexpr uint16_t DFREE_SIZE = 8;
static_assert(DFREE_SCLUS + 2 == DFREE_SIZE);

// The register record of rtl___int86: ax bx cx dx si di cflag flags.
inline constexpr uint16_t REGS_AX = 0;
inline constexpr uint16_t REGS_CFLAG = 12;
inline constexpr uint16_t REGS_SIZE = 16;
static_assert(REGS_CFLAG + 4 == REGS_SIZE);

inline constexpr char RTL_MSG_IOCTL[] = "ioctl function %d is not modelled";
inline constexpr char RTL_MSG_INT86[] = "int86(%02Xh) is not modelled";

// Error setters: a negative code -1..-48 is an errno value itself
// (`_doserrno` -1); other negative codes and codes of 89 or more count as
// 87; else `_doserrno` = code and errno = `_dosErrorToSV`[code].
int16_t rtl_IOerror(int16_t code);   // returns -1
int16_t rtl_DOSerror(int16_t code);  // returns the code

int16_t rtl_open(uint16_t path, uint16_t flags, uint16_t permission);
int16_t rtl__open(uint16_t path, uint16_t flags);
int16_t rtl_close(uint16_t handle);
int16_t rtl__close(uint16_t handle);
uint16_t rtl_read(uint16_t handle, uint16_t buf, uint16_t count);
uint16_t rtl__read(uint16_t handle, uint16_t buf, uint16_t count);
uint16_t rtl_write(uint16_t handle, uint16_t buf, uint16_t count);
uint16_t rtl__write(uint16_t handle, uint16_t buf, uint16_t count);
int32_t rtl_lseek(uint16_t handle, int32_t offset, uint16_t whence);
int32_t rtl_tell(uint16_t handle);
int16_t rtl_eof(uint16_t handle);
int16_t rtl_chdir(uint16_t path);
int16_t rtl_unlink(uint16_t path);
int16_t rtl_rename(uint16_t from, uint16_t to);
int16_t rtl__chmod(uint16_t path, uint16_t function, uint16_t attribute);
int16_t rtl_ioctl(uint16_t handle, uint16_t function);
int16_t rtl_isatty(uint16_t handle);
int16_t rtl_getdisk();
void rtl_getdfree(uint16_t drive, uint16_t rec);
uint16_t rtl___int86(uint16_t intno, uint16_t in, uint16_t out);
