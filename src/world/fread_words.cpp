// Little-endian file words and strings.
#include "world/fread_words.h"

#include "core/mem.h"
#include "dos/volume.h"

namespace {

// Turns single bytes of a file handle into words, longs and strings and back, low byte first. The
// word and long readers report no error, so a caller must know how much the file holds; the
// writers try every byte and answer 1 or 0. fread_str uses one fixed buffer, so its result must be
// used or copied before the next call.
constexpr int16_t END = -1;

bool put(uint16_t h, uint8_t c) { return my_fputc(c, h) != END; }

}  // namespace

uint16_t fread_word(uint16_t h) {
  const int16_t lo = my_fgetc(h);
  const int16_t hi = my_fgetc(h);
  return static_cast<uint16_t>(lo | hi << 8);
}

int32_t fread_long(uint16_t h) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(int32_t{my_fgetc(h)}) << (8 * i);
  return static_cast<int32_t>(v);
}

uint16_t fread_str(uint16_t h) {
  ds_wr16(KV_FREAD_STR_CURSOR, KV_FREAD_STR_BUF);
  for (;;) {
    const int16_t c = my_fgetc(h);
    if (c == END) return 0;
    const uint16_t at = ds_rd16(KV_FREAD_STR_CURSOR);
    // Characters fill 4192h to 4290h, 255 of them; only the 0 may go to 4291h, because one place
    // further lies the cursor itself.
    if (c == 0 || at < KV_FREAD_STR_CURSOR - 1) {
      ds_wr8(at, static_cast<uint8_t>(c));
      ds_wr16(KV_FREAD_STR_CURSOR, static_cast<uint16_t>(at + 1));
    }
    if (c == 0) break;
  }
  // A full buffer still ends with its 0 (the last place was kept for it).
  return ds_rd8(KV_FREAD_STR_BUF) == 0 ? 0 : KV_FREAD_STR_BUF;
}

int16_t fwrite_word(uint16_t h, uint16_t v) {
  const bool a = put(h, static_cast<uint8_t>(v));
  const bool b = put(h, static_cast<uint8_t>(v >> 8));
  return a && b ? 1 : 0;
}

int16_t fwrite_long(uint16_t h, int32_t v) {
  bool ok = true;
  for (int i = 0; i < 4; ++i) ok = put(h, static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i))) && ok;
  return ok ? 1 : 0;
}

int16_t fwrite_str(uint16_t h, uint16_t s) {
  if (s != 0)
    for (uint16_t p = s; ds_rd8(p) != 0; ++p) put(h, ds_rd8(p));
  return put(h, 0) ? 1 : 0;
}
