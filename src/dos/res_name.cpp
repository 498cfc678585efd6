// make_filename and res_name of the flight program.
#include "dos/res_name.h"

#include "core/mem.h"

namespace {

// Appends the text at src (up to its zero, or up to `stop` when not 0)
// at *at, keeping one byte before `end` for the closing zero.
void append(uint16_t& at, uint16_t end, uint16_t src, char stop = 0) {
  for (uint16_t i = 0;; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(src + i));
    if (c == 0 || (stop != 0 && c == static_cast<uint8_t>(stop))) break;
    if (static_cast<uint16_t>(at + 1) >= end) break;
    ds_wr8(at++, c);
  }
  ds_wr8(at, 0);
}

}  // namespace

uint16_t make_filename(uint16_t name, uint16_t ext) {
  uint16_t at = KV_FILENAME_BUF;
  append(at, KV_FILENAME_END, name, '.');
  append(at, KV_FILENAME_END, KV_EXT_SEPARATOR);
  append(at, KV_FILENAME_END, ext);
  return KV_FILENAME_BUF;
}

uint16_t res_name(uint16_t name, uint16_t kind) {
  const uint16_t file = make_filename(name, kind);
  if (ds_rd16(KV_DATA_FLAT) != 0) return file;
  uint16_t at = KV_RES_PATH_BUF;
  append(at, KV_RES_PATH_END, kind);
  append(at, KV_RES_PATH_END, KV_KIND_SEPARATOR);
  append(at, KV_RES_PATH_END, file);
  return KV_RES_PATH_BUF;
}
