// Medals (module 4EA0:0000): the medals file read into a near block of
// 11-byte records and a near block of names, and the accessors by medal.
#include "campaign/medals.h"

#include <string>

#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

constexpr uint16_t LINE_MISSING = 73;

uint16_t medal_rec(int16_t medal) {
  return static_cast<uint16_t>(ds_rd16(LM_MEDAL_RECORDS) + MEDAL_REC_BYTES * static_cast<uint16_t>(medal));
}

// A medals file that does not hold what it announces is refused: closed,
// and the shell stops with a report naming it.
[[noreturn]] void refuse(uint16_t file, const std::string& name, const std::string& fault) {
  my_fclose(file);
  host_fatal("medals_open: %s: %s", name.c_str(), fault.c_str());
}

uint16_t read_word(uint16_t file, const std::string& name, const char* what) {
  const int16_t lo = my_fgetc(file);
  const int16_t hi = lo < 0 ? -1 : my_fgetc(file);
  if (hi < 0) refuse(file, name, std::string("the file ends before its ") + what);
  return static_cast<uint16_t>(static_cast<uint16_t>(lo) | static_cast<uint16_t>(hi) << 8);
}

}  // namespace

void medals_open() {
  const uint16_t path = make_name(LM_MEDAL_BASE, -1, LM_MEDAL_EXT);
  const uint16_t file = my_fopen(path, LM_MEDAL_MODE);
  if (file == 0) assert_fail(LM_MOD_MEDALS, LINE_MISSING, path);
  const std::string name = dos_path_copy(path);
  const uint16_t count = read_word(file, name, "medal count");
  if (uint32_t{count} * MEDAL_REC_BYTES > 0xFFFF)
    refuse(file, name, "a count of " + std::to_string(static_cast<int16_t>(count)) + " medals does not fit a block");
  ds_wr16(LM_MEDAL_COUNT, count);
  const uint16_t records = xmalloc(static_cast<uint16_t>(count * MEDAL_REC_BYTES));
  ds_wr16(LM_MEDAL_RECORDS, records);
  if (my_fread(records, MEDAL_REC_BYTES, count, file) != count) refuse(file, name, "the file ends inside its medals");
  const uint16_t size = read_word(file, name, "text size");
  const uint16_t text = xmalloc(size);
  ds_wr16(LM_MEDAL_TEXT, text);
  if (my_fread(text, 1, size, file) != size) refuse(file, name, "the file ends inside its names");
  my_fclose(file);
  // Each name must end inside the text: the screens copy it as a string.
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t at = static_cast<uint16_t>(records + MEDAL_REC_BYTES * i);
    const uint16_t off = ds_rd16(at);
    uint16_t end = off;
    while (end < size && ds_rd8(static_cast<uint16_t>(text + end)) != 0) ++end;
    if (end >= size)
      host_fatal("medals_open: %s: the name of medal %u at %u has no end in its %u bytes of names", name.c_str(), i,
                 off, size);
    ds_wr16(at, static_cast<uint16_t>(text + off));
  }
}

void medals_close() {
  xfree(ds_rd16(LM_MEDAL_RECORDS));
  xfree(ds_rd16(LM_MEDAL_TEXT));
}

uint16_t medal_name(int16_t medal) { return ds_rd16(static_cast<uint16_t>(medal_rec(medal) + MEDAL_NAME)); }

uint8_t medal_for_service(int16_t medal, int16_t service) {
  const uint8_t bits = ds_rd8(static_cast<uint16_t>(LM_MEDAL_SERVICE_BITS + static_cast<uint16_t>(service)));
  return (ds_rd8(static_cast<uint16_t>(medal_rec(medal) + MEDAL_SERVICES)) & bits) != 0 ? 1 : 0;
}

int16_t medal_is_wound(int16_t medal) { return medal == MEDAL_WOUND_A || medal == MEDAL_WOUND_B ? 1 : 0; }

void medal_req(int16_t medal, uint16_t out) {
  const uint16_t r = medal_rec(medal);
  for (uint16_t i = 0; i < MEDAL_REQ_WORDS; ++i)
    ds_wr16(static_cast<uint16_t>(out + 2 * i), ds_rd16(static_cast<uint16_t>(r + MEDAL_REQ + 2 * i)));
}
