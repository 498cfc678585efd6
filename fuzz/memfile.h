// The file layer of the fuzz targets: one file held in memory behind a
// single handle, read as a volume entry is (whole items up to its end,
// positions clamped to [0, size]) or as a loose file (positions past the
// end allowed, reads there get nothing). Any other handle reaching it is a
// finding. Included by one source file of a target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common.h"
#include "core/mem.h"
#include "dos/volume.h"

namespace memfile {

inline std::vector<uint8_t> bytes;
inline int64_t pos = 0;
inline bool clamp = false;
inline bool is_open = false;
// Opens counted since load; bit i of refused makes open i fail as a
// missing file does.
inline unsigned opens = 0;
inline uint32_t refused = 0;
constexpr uint16_t HANDLE = 0x0777;

inline void load(const uint8_t* data, size_t n, bool as_entry, uint32_t refuse = 0) {
  bytes.assign(data, data + n);
  pos = 0;
  clamp = as_entry;
  is_open = false;
  opens = 0;
  refused = refuse;
}

inline void want(uint16_t h) {
  if (h != HANDLE || !is_open) {
    std::fprintf(stderr, "file layer called with handle %04X (open %d)\n", h, is_open);
    std::abort();
  }
}

inline int64_t size() { return static_cast<int64_t>(bytes.size()); }

}  // namespace memfile

uint16_t my_fopen(uint16_t, uint16_t) {
  if (memfile::opens < 32 && (memfile::refused >> memfile::opens++ & 1) != 0) return 0;
  if (memfile::is_open) return 0;
  memfile::is_open = true;
  memfile::pos = 0;
  return memfile::HANDLE;
}

int16_t my_fclose(uint16_t h) {
  memfile::want(h);
  memfile::is_open = false;
  return 0;
}

uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  memfile::want(h);
  if (size == 0) return 0;
  const int64_t left = std::max<int64_t>(0, memfile::size() - memfile::pos);
  const auto n = static_cast<uint16_t>(std::min<int64_t>(count, left / size));
  const uint32_t bytes = uint32_t{n} * size;
  fuzz_ds_write(buf, memfile::bytes.data() + memfile::pos, bytes);
  memfile::pos += bytes;
  return n;
}

int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  memfile::want(h);
  int64_t to = offset;
  if (whence == 1) to += memfile::pos;
  if (whence == 2) to += memfile::size();
  if (memfile::clamp) {
    memfile::pos = std::clamp<int64_t>(to, 0, memfile::size());
    return 0;
  }
  if (to < 0) return -1;
  memfile::pos = to;
  return 0;
}

int32_t my_ftell(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::pos);
}

int16_t my_rewind(uint16_t h) {
  memfile::want(h);
  memfile::pos = 0;
  return 0;
}

int16_t my_fgetc(uint16_t h) {
  memfile::want(h);
  if (memfile::pos >= memfile::size()) return -1;
  return memfile::bytes[static_cast<size_t>(memfile::pos++)];
}
