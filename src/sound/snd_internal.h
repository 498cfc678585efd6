// Shared within the sound API: its variables in the running program, the
// sound record, and allocation.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr const char* SND_MSG_NO_PROGRAM = "sound API called with no program running";

// The running program's variable: fatal ones stop when absent, the others
// are read and written at offset 0 in their place.
uint16_t snd_var(int index);
uint16_t snd_var0(int index);
// `snd_whole`: absent counts as zero.
bool snd_whole_set();

// `sound_rec` (20 bytes).
inline constexpr uint16_t REC_NEXT = 0;      // far_ptr
inline constexpr uint16_t REC_IMAGE = 4;     // far_ptr
inline constexpr uint16_t REC_SIZE = 8;      // u16
inline constexpr uint16_t REC_ID = 10;       // i16
inline constexpr uint16_t REC_PRIORITY = 12; // u16
inline constexpr uint16_t REC_NODE = 14;     // far_ptr music node
inline constexpr uint16_t REC_FLAGS = 18;    // u16
inline constexpr uint16_t REC_BYTES = 20;
static_assert(REC_FLAGS + 2 == REC_BYTES);
inline constexpr uint16_t REC_MUSIC = 1, REC_LOOPS = 2, REC_RESTART = 0x10;

inline constexpr int SND_POOL_NODES = 7;

// A chunk-file argument: an open chunk file's handle is used as it is,
// anything else is a file name opened for the call.
struct snd_file {
  uint16_t handle = 0;
  bool opened = false;
};
snd_file snd_file_open(uint16_t file);
void snd_file_close(const snd_file& f);
// chunk_find with a path built in the data segment.
int32_t snd_find(uint16_t h, const char* path, int16_t n);

// The error byte (`snd_error`).
void snd_set_error(int16_t e);
