// Ranks (module 4E8A:0000): the rank file read into a near block of 6-byte
// records and a near block of names, and the accessors by rank number.
#include "campaign/ranks.h"

#include <string>

#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

constexpr uint16_t LINE_MISSING = 47;

uint16_t rank_rec(int8_t rank) {
  return static_cast<uint16_t>(ds_rd16(LM_RANK_RECORDS) + RANK_REC_BYTES * static_cast<uint16_t>(int16_t{rank}));
}

uint8_t service_at(int16_t i) {
  return ds_rd8(static_cast<uint16_t>(ds_rd16(LM_RANK_RECORDS) + RANK_REC_BYTES * static_cast<uint16_t>(i) + RANK_SERVICE));
}

// A rank file that does not hold what it announces is refused: closed, and
// the shell stops with a report naming it.
[[noreturn]] void refuse(uint16_t file, const std::string& name, const std::string& fault) {
  my_fclose(file);
  host_fatal("ranks_load: %s: %s", name.c_str(), fault.c_str());
}

uint16_t read_word(uint16_t file, const std::string& name, const char* what) {
  const int16_t lo = my_fgetc(file);
  const int16_t hi = lo < 0 ? -1 : my_fgetc(file);
  if (hi < 0) refuse(file, name, std::string("the file ends before its ") + what);
  return static_cast<uint16_t>(static_cast<uint16_t>(lo) | static_cast<uint16_t>(hi) << 8);
}

}  // namespace

// Every call takes new blocks; blocks of an earlier load stay allocated.
void ranks_load() {
  const uint16_t path = make_name(LM_RANK_BASE, -1, LM_RANK_EXT);
  const uint16_t file = my_fopen(path, LM_RANK_MODE);
  if (file == 0) assert_fail(LM_MOD_RANKS, LINE_MISSING, path);
  const std::string name = dos_path_copy(path);
  const uint16_t count = read_word(file, name, "rank count");
  if (uint32_t{count} * RANK_REC_BYTES > 0xFFFF)
    refuse(file, name, "a count of " + std::to_string(static_cast<int16_t>(count)) + " ranks does not fit a block");
  ds_wr16(LM_RANK_COUNT, count);
  const uint16_t records = xmalloc(static_cast<uint16_t>(count * RANK_REC_BYTES));
  ds_wr16(LM_RANK_RECORDS, records);
  if (my_fread(records, RANK_REC_BYTES, count, file) != count) refuse(file, name, "the file ends inside its ranks");
  const uint16_t size = read_word(file, name, "text size");
  const uint16_t text = xmalloc(size);
  ds_wr16(LM_RANK_TEXT, text);
  if (my_fread(text, 1, size, file) != size) refuse(file, name, "the file ends inside its names");
  my_fclose(file);
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t at = static_cast<uint16_t>(records + RANK_REC_BYTES * i);
    const uint16_t off = ds_rd16(at);
    uint16_t end = off;
    while (end < size && ds_rd8(static_cast<uint16_t>(text + end)) != 0) ++end;
    if (end >= size)
      host_fatal("ranks_load: %s: the name of rank %u at %u has no end in its %u bytes of names", name.c_str(), i, off,
                 size);
    ds_wr16(at, static_cast<uint16_t>(text + off));
  }
}

void ranks_free() {
  xfree(ds_rd16(LM_RANK_RECORDS));
  xfree(ds_rd16(LM_RANK_TEXT));
}

uint16_t rank_name(int8_t rank) { return ds_rd16(static_cast<uint16_t>(rank_rec(rank) + RANK_NAME)); }
uint8_t rank_service(int8_t rank) { return ds_rd8(static_cast<uint16_t>(rank_rec(rank) + RANK_SERVICE)); }
uint16_t rank_points(int8_t rank) { return ds_rd16(static_cast<uint16_t>(rank_rec(rank) + RANK_POINTS)); }
uint8_t rank_extra(int8_t rank) { return ds_rd8(static_cast<uint16_t>(rank_rec(rank) + RANK_EXTRA)); }

int16_t rank_first(int16_t service) {
  const auto count = static_cast<int16_t>(ds_rd16(LM_RANK_COUNT));
  if (count <= 0) return 0;
  for (int16_t i = 0; i < count; ++i)
    if (service_at(i) == static_cast<uint8_t>(service)) return i;
  return count;
}

// The last rank of the service's first run of ranks.
int16_t rank_last(int16_t service) {
  const auto count = static_cast<int16_t>(ds_rd16(LM_RANK_COUNT));
  if (count <= 0) return -1;
  const auto s = static_cast<uint8_t>(service);
  int16_t i = 0;
  while (i < count && service_at(i) != s) ++i;
  if (i == count) return static_cast<int16_t>(count - 1);
  while (i + 1 < count && service_at(static_cast<int16_t>(i + 1)) == s) ++i;
  return i;
}
