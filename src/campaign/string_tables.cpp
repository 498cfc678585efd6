// The grouped string table of the mission shell (module 4E98:0000): one
// file loaded at a time into a near array of group blocks and a far text
// block, read by group and index, and copied into near or far blocks that
// outlive the table (the start-up's kept copies among them).
//
// A group block holds {u16 n, n x u16 offsets}: the count is kept so that
// strings_get can refuse an index outside the group instead of reading past
// the block.
#include "campaign/string_tables.h"

#include <string>

#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/lib_calls.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"

namespace {

constexpr uint16_t LINE_LOADED = 186, ST_LINE_MISSING = 190, LINE_NO_ARRAY = 195, LINE_NO_GROUP = 201;
constexpr uint16_t ST_LINE_FREE = 232, ST_LINE_GET = 255, LINE_DUP_NEAR = 276, LINE_DUP_FAR = 316;
constexpr int16_t RANK_GROUP = 3;

bool loaded() { return ds_rd8(LM_STRINGS_LOADED) != 0; }
uint16_t group_block(int16_t group) {
  return ds_rd16(static_cast<uint16_t>(ds_rd16(LM_STRINGS_INDEX) + 2 * static_cast<uint16_t>(group)));
}

// A string file that does not fit its blocks is refused: the file is
// closed and the shell stops with a report naming it.
[[noreturn]] void st_refuse(uint16_t file, uint16_t name, const std::string& fault) {
  const std::string text = dos_path_copy(name);
  my_fclose(file);
  host_fatal("lm_strings_load_24e3: %s: %s", text.c_str(), fault.c_str());
}

// A u16 of the string file; a file that ends before it is refused.
uint16_t st_read_word(uint16_t file, uint16_t name, const char* what) {
  const int16_t lo = my_fgetc(file);
  const int16_t hi = lo < 0 ? -1 : my_fgetc(file);
  if (hi < 0) st_refuse(file, name, std::string("the file ends before its ") + what);
  return static_cast<uint16_t>(static_cast<uint16_t>(lo) | static_cast<uint16_t>(hi) << 8);
}

}  // namespace

void lm_strings_load_24e3(uint16_t name) {
  if (loaded()) assert_fail0(LM_MOD_STRINGS, LINE_LOADED);
  const uint16_t file = my_fopen(name, LM_STRINGS_MODE);
  if (file == 0) assert_fail(LM_MOD_STRINGS, ST_LINE_MISSING, name);
  const uint16_t groups = st_read_word(file, name, "group count");
  ds_wr16(LM_STRINGS_GROUPS, groups);
  const uint32_t array_bytes = 2u * groups;
  const uint16_t array = array_bytes > 0xFFFF ? 0 : lib_realloc(static_cast<uint16_t>(array_bytes));
  if (array == 0) assert_fail0(LM_MOD_STRINGS, LINE_NO_ARRAY);
  ds_wr16(LM_STRINGS_INDEX, array);
  for (uint16_t g = 0; g < groups; ++g) {
    const uint16_t n = st_read_word(file, name, "string count");
    const uint32_t bytes = 2u + 2u * n;
    const uint16_t block = bytes > 0xFFFF ? 0 : lib_realloc(static_cast<uint16_t>(bytes));
    if (block == 0) assert_fail0(LM_MOD_STRINGS, LINE_NO_GROUP);
    ds_wr16(static_cast<uint16_t>(array + 2 * g), block);
    ds_wr16(block, n);
    if (n != 0 && my_fread(static_cast<uint16_t>(block + 2), 2, n, file) != n)
      st_refuse(file, name, "the file ends inside the offsets of group " + std::to_string(g));
  }
  const uint16_t size = st_read_word(file, name, "text size");
  // Every string must start inside the text block and end in it.
  int32_t last_start = -1;
  for (uint16_t g = 0; g < groups; ++g) {
    const uint16_t block = ds_rd16(static_cast<uint16_t>(array + 2 * g));
    for (uint16_t i = 0; i < ds_rd16(block); ++i) {
      const uint16_t off = ds_rd16(static_cast<uint16_t>(block + 2 + 2 * i));
      if (off > size)
        st_refuse(file, name,
               "string " + std::to_string(i) + " of group " + std::to_string(g) + " starts at " + std::to_string(off) +
                   ", past its text of " + std::to_string(size) + " bytes");
      if (off > last_start) last_start = off;
    }
  }
  // The rest of the file byte by byte, the end-of-file value stored last:
  // s text bytes and the end mark fill the s + 1 bytes of the block.
  const far_ptr text = xfarmalloc(uint32_t{size} + 1);
  ds_wr32(LM_STRINGS_TEXT, text);
  uint32_t pos = 0;
  int32_t last_nul = -1;
  for (;;) {
    const int16_t c = my_fgetc(file);
    if (pos > size) st_refuse(file, name, "the text runs past its declared size of " + std::to_string(size) + " bytes");
    far_wr8(make_far(far_seg(text), static_cast<uint16_t>(far_off(text) + pos)), static_cast<uint8_t>(c));
    if (c == 0) last_nul = static_cast<int32_t>(pos);
    ++pos;
    if (c == -1) break;
  }
  if (last_start > last_nul) st_refuse(file, name, "the string at " + std::to_string(last_start) + " has no end in the text");
  my_fclose(file);
  ds_wr8(LM_STRINGS_LOADED, 1);
}

void strings_free() {
  if (!loaded()) assert_fail0(LM_MOD_STRINGS, ST_LINE_FREE);
  const uint16_t groups = ds_rd16(LM_STRINGS_GROUPS);
  for (int16_t g = 0; static_cast<uint16_t>(g) < groups; ++g) lib_free(group_block(g));
  lib_free(ds_rd16(LM_STRINGS_INDEX));
  xfarfree(ds_rd32(LM_STRINGS_TEXT));
  ds_wr16(LM_STRINGS_INDEX, 0);
  ds_wr32(LM_STRINGS_TEXT, 0);
  ds_wr8(LM_STRINGS_LOADED, 0);
}

far_ptr strings_get(int16_t group, int16_t i) {
  if (!loaded()) assert_fail0(LM_MOD_STRINGS, ST_LINE_GET);
  const uint16_t groups = ds_rd16(LM_STRINGS_GROUPS);
  if (group < 0 || static_cast<uint16_t>(group) >= groups)
    host_fatal("strings_get: group %d is outside the loaded string table of %u groups", group, groups);
  const uint16_t block = group_block(group);
  const uint16_t n = ds_rd16(block);
  if (i < 0 || static_cast<uint16_t>(i) >= n)
    host_fatal("strings_get: string %d is outside group %d of %u strings", i, group, n);
  const far_ptr text = ds_rd32(LM_STRINGS_TEXT);
  const uint16_t off = ds_rd16(static_cast<uint16_t>(block + 2 + 2 * i));
  return make_far(far_seg(text), static_cast<uint16_t>(far_off(text) + off));
}

void strings_dup_near(uint16_t array, int16_t count, int16_t group) {
  if (!loaded()) assert_fail0(LM_MOD_STRINGS, LINE_DUP_NEAR);
  for (int16_t k = 0; k < count; ++k) {
    const far_ptr s = strings_get(group, k);
    const uint16_t len = rtl__fstrlen(s);
    const uint16_t copy = xmalloc(static_cast<uint16_t>(len + 1));
    rtl__fstrcpy(make_far(cur_dgroup, copy), s);
    ds_wr16(static_cast<uint16_t>(array + 2 * k), copy);
  }
}

void strings_free_near(uint16_t array, int16_t count) {
  for (int16_t k = 0; k < count; ++k) xfree(ds_rd16(static_cast<uint16_t>(array + 2 * k)));
}

// A far copy of s in a block of its own.
static far_ptr far_dup(far_ptr s) {
  const far_ptr copy = xfarmalloc(uint32_t{rtl__fstrlen(s)} + 1);
  rtl__fstrcpy(copy, s);
  return copy;
}

void strings_dup_far(uint16_t array, int16_t count, int16_t group) {
  if (!loaded()) assert_fail0(LM_MOD_STRINGS, LINE_DUP_FAR);
  for (int16_t k = 0; k < count; ++k) ds_wr32(static_cast<uint16_t>(array + 4 * k), far_dup(strings_get(group, k)));
}

void strings_free_far(uint16_t array, int16_t count) {
  for (int16_t k = 0; k < count; ++k) xfarfree(ds_rd32(static_cast<uint16_t>(array + 4 * k)));
}

void strings_dup_ranks() {
  for (int16_t k = 0; k < RANK_NAME_COUNT; ++k)
    ds_wr32(static_cast<uint16_t>(LM_RANK_NAMES + 4 * k), far_dup(strings_get(RANK_GROUP, k)));
}
