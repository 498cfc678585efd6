// Ranks (module 4E8A:0000): the rank file read into a near block of 6-byte
// records and a near block of names, and the accessors by rank number.
#include "campaign/ranks.h"

#include "campaign/named_records.h"
#include "campaign/shell_util.h"
#include "dos/shell_files.h"

namespace {

constexpr uint16_t RANKS_LINE_MISSING = 47;

uint16_t rank_rec(int8_t rank) {
  return static_cast<uint16_t>(ds_rd16(LM_RANK_RECORDS) + RANK_REC_BYTES * static_cast<uint16_t>(int16_t{rank}));
}

uint8_t service_at(int16_t i) {
  return ds_rd8(static_cast<uint16_t>(ds_rd16(LM_RANK_RECORDS) + RANK_REC_BYTES * static_cast<uint16_t>(i) + RANK_SERVICE));
}

}  // namespace

// Every call takes new blocks; blocks of an earlier load stay allocated.
void ranks_load() {
  named_records_read("ranks_load", "rank", "ranks", make_name(LM_RANK_BASE, -1, LM_RANK_EXT), LM_RANK_MODE, LM_MOD_RANKS,
                     RANKS_LINE_MISSING, RANK_REC_BYTES, {LM_RANK_COUNT, LM_RANK_RECORDS, LM_RANK_TEXT});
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
