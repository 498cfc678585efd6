// The DOS programs' own small call sites of their C library: the intro's,
// the mission shell's (lm_) and the flight program's (kv_) copies, told
// apart by the suffix of the copy's address where a program had two. Each
// forwards its arguments unchanged to the run-time function and returns its
// result; lib_realloc and lm_lib_calloc add a check of the segment's room,
// and lib_hread / hread_far read huge blocks from a DOS handle.
#pragma once

#include <cstdint>

#include "core/mem.h"

// rtl_open with permission 0.
int16_t lib_open_intro_kv_0000_02c8(uint16_t path, uint16_t flags);
int16_t kv_lib_open_0000_16f9(uint16_t path, uint16_t flags);
int16_t lm_lib_open_0000_0352(uint16_t path, uint16_t flags);
// rtl_open.
int16_t lib_open_intro_kv_0000_02db(uint16_t path, uint16_t flags, uint16_t permission);
int16_t kv_lib_open_0000_170c(uint16_t path, uint16_t flags, uint16_t permission);
int16_t lm_lib_open_0000_0366(uint16_t path, uint16_t flags, uint16_t permission);

int16_t lib_close(uint16_t handle);
int16_t kv_lib_close(uint16_t handle);
int16_t lm_lib_close(uint16_t handle);

// These forward to rtl_read (handle, buffer, count).
uint16_t intro_lib_remove(uint16_t handle, uint16_t buf, uint16_t count);
uint16_t lm_lib_remove(uint16_t handle, uint16_t buf, uint16_t count);
uint16_t kv_lib_remove_0000_032f(uint16_t handle, uint16_t buf, uint16_t count);
uint16_t kv_lib_remove_0000_1731(uint16_t handle, uint16_t buf, uint16_t count);

int32_t lm_lib_lseek(uint16_t handle, int32_t offset, uint16_t whence);
int32_t kv_lib_lseek(uint16_t handle, int32_t offset, uint16_t whence);

uint16_t intro_lib_fopen(uint16_t name, uint16_t mode);
uint16_t kv_lib_fopen(uint16_t name, uint16_t mode);
int16_t lib_fseek(uint16_t fp, int32_t offset, int16_t whence);
int32_t intro_lib_ftell(uint16_t fp);
int32_t kv_lib_ftell(uint16_t fp);
uint16_t intro_lib_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp);
uint16_t kv_lib_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp);
uint16_t intro_lib_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp);
uint16_t kv_lib_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp);
int16_t intro_lib_fputc(int16_t c, uint16_t fp);
int16_t kv_lib_fputc(int16_t c, uint16_t fp);
void intro_lib_rewind(uint16_t fp);
void kv_lib_rewind(uint16_t fp);
int16_t intro_lib_fclose(uint16_t fp);
int16_t kv_lib_fclose(uint16_t fp);
int16_t intro_lib_fgetc(uint16_t fp);
int16_t kv_lib_fgetc(uint16_t fp);

uint16_t intro_lib_malloc(uint16_t n);
uint16_t kv_lib_malloc(uint16_t n);
void intro_lib_free(uint16_t p);
void kv_lib_free(uint16_t p);
void lib_free(uint16_t p);
uint16_t intro_lib_calloc(uint16_t count, uint16_t size);
uint16_t kv_lib_calloc(uint16_t count, uint16_t size);

uint16_t intro_lib_strcat(uint16_t dst, uint16_t src);
uint16_t lm_lib_strcat(uint16_t dst, uint16_t src);
uint16_t kv_lib_strcat_0000_03bc(uint16_t dst, uint16_t src);
uint16_t kv_lib_strcat_0000_1803(uint16_t dst, uint16_t src);
uint16_t intro_lib_strcpy(uint16_t dst, uint16_t src);
uint16_t lm_lib_strcpy(uint16_t dst, uint16_t src);
uint16_t kv_lib_strcpy_0000_03f2(uint16_t dst, uint16_t src);
uint16_t kv_lib_strcpy_0000_1816(uint16_t dst, uint16_t src);
uint16_t intro_lib_strchr(uint16_t s, int16_t c);
uint16_t lm_lib_strchr(uint16_t s, int16_t c);
uint16_t kv_lib_strchr_0000_0420(uint16_t s, int16_t c);
uint16_t kv_lib_strchr_0000_1829(uint16_t s, int16_t c);

// Allocates n bytes (it does not resize); 0, with the block freed again,
// when the block's end plus the program's `_stklen` carries past FFFFh.
uint16_t lib_realloc(uint16_t n);
// The flight program's allocator: 0 for FFFFh, else as lib_realloc.
uint16_t safe_malloc(uint16_t n);
// rtl_calloc with the same refusal for the end block + count x size.
uint16_t lm_lib_calloc(uint16_t count, uint16_t size);

// Reads count bytes from a DOS handle into far memory in pieces of at most
// 7FFFh bytes, the far pointer normalised before each piece; count when
// every DOS read succeeded (short reads included), 0 as soon as one fails.
inline constexpr uint16_t HREAD_PIECE = 0x7FFF;
uint32_t lib_hread(far_ptr buf, uint32_t count, uint16_t handle);
uint32_t hread_far(far_ptr buf, uint32_t count, uint16_t handle);

// BIOS diskette motor bits and time-out byte.
inline constexpr uint32_t MM_FLOPPY_MOTOR = 0x43F;
inline constexpr uint32_t MM_FLOPPY_TIMEOUT = 0x440;
// 0 after setting the motor time-out to 1 when a motor runs, else EFFFh.
uint16_t floppy_motor_off();
