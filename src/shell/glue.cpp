// Folder changes and numbered name lists of the mission shell. Loose game
// files lie in a folder named after their extension, so the screens change
// into such a folder and back; with volumes nothing changes. A name list
// is list 0 and up to eight module lists (one per installed module), each
// a file of NUL-terminated names ending with an entry that starts with a
// newline; all are read into one far block and pointed at from one near
// table, list 0 first and each module's list at its own share.
#include <string>

#include "campaign/shell_far_heap.h"
#include "core/layout.h"
#include "dos/error_exits.h"
#include "dos/near_heap.h"
#include "dos/rtl_file.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "shell/lm_start.h"

namespace {

bool glue_loose() { return ds_rd16(layout_var(G_vol_active)) == 0; }

}  // namespace

void dev_chdir(uint16_t dir) {
  if (!glue_loose()) return;
  if (rtl_chdir(dir) != 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_CHDIR);
}

// The emulated DOS keeps no current folder: a change into a folder only
// checks that it exists, and the way back to the game folder cannot fail.
// Asking it to check ".." would refuse (the game folder has no parent
// inside the game) and stop every loose-file run at the first animation,
// so the way back asks nothing.
void dev_chdir_up() {}

namespace {

constexpr uint16_t GLUE_NAME_BYTES = 32;  // base (8 at most), digit, suffix, extension

struct glue_list {
  int index = 0;          // 0 .. 8
  uint32_t size = 0;      // bytes of the file
  uint32_t at = 0;        // offset of its bytes in the block
  int first_entry = 0;    // first table entry of its share
  int share = 0;          // entries of its share
};

// list i's file name into buf (base, the digit, for list 1 the suffix),
// then the name to open with the list extension.
uint16_t glue_list_name(uint16_t buf, uint16_t base, int i) {
  rtl_strcpy(buf, base);
  const uint16_t n = rtl_strlen(buf);
  ds_wr8(static_cast<uint16_t>(buf + n), static_cast<uint8_t>('0' + i));
  ds_wr8(static_cast<uint16_t>(buf + n + 1), 0);
  if (i == 1) rtl_strcat(buf, LM_LIST1_SUFFIX);
  return res_add_ext(buf, LM_LIST_EXT);
}

}  // namespace

uint16_t lm_namelist_load(uint16_t base, uint16_t modules, int16_t total, int16_t per_module) {
  const uint16_t table = rtl_calloc(static_cast<uint16_t>(total), 4);
  if (table == 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_NO_TABLE);
  if (rtl_strlen(base) + 1 > NAMELIST_BASE_MAX) assert_fail0(LM_MOD_GLUE, GLUE_LINE_LONG_NAME);

  StackMark mark;
  // The base is checked above; the suffix and the extension are the
  // program's own short texts.
  const uint16_t buf = stk_alloc(GLUE_NAME_BYTES + rtl_strlen(LM_LIST1_SUFFIX) + rtl_strlen(LM_LIST_EXT));
  glue_list lists[1 + NAMELIST_MODULES];
  int n_lists = 0;
  const int list0_share = total - NAMELIST_MODULES * per_module;
  for (int i = 0; i <= NAMELIST_MODULES; ++i) {
    if (i > 0 && (modules & (1u << (i - 1))) == 0) continue;
    const uint16_t h = my_fopen(glue_list_name(buf, base, i), LM_LIST_MODE);
    if (h == 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_NO_LIST);
    const int32_t size = my_filelength(h);
    my_fclose(h);
    if (size <= 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_NO_LIST);
    glue_list& l = lists[n_lists++];
    l.index = i;
    l.size = static_cast<uint32_t>(size);
    l.first_entry = i == 0 ? 0 : list0_share + (i - 1) * per_module;
    l.share = i == 0 ? list0_share : per_module;
  }

  // Each file's bytes are followed by a NUL of their own, so that a last
  // name without one, or a list without its end entry, ends at the file's
  // end instead of running on into the next file or past the block.
  uint32_t bytes = 0;
  for (int k = 0; k < n_lists; ++k) {
    lists[k].at = bytes;
    bytes += lists[k].size + 1;
  }
  const far_ptr block = far_alloc(bytes);
  if (block == 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_NO_NAMES);
  for (int k = 0; k < n_lists; ++k) {
    const glue_list& l = lists[k];
    const uint16_t h = my_fopen(glue_list_name(buf, base, l.index), LM_LIST_MODE);
    if (h == 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_REOPEN);
    uint32_t j = 0;
    for (; j < l.size; ++j) {
      const int16_t c = my_fgetc(h);
      if (c < 0) break;  // shorter than its length said: the rest stays NUL
      far_wr8(far_add(block, l.at + j), static_cast<uint8_t>(c));
    }
    for (; j <= l.size; ++j) far_wr8(far_add(block, l.at + j), 0);
    my_fclose(h);
  }

  for (int k = 0; k < n_lists; ++k) {
    const glue_list& l = lists[k];
    uint32_t pos = 0;
    for (int count = 0; pos < l.size; ++count) {
      const uint8_t c = far_rd8(far_add(block, l.at + pos));
      if (c == '\n') break;
      if (c == 0) assert_fail0(LM_MOD_GLUE, GLUE_LINE_EMPTY_NAME);
      const int entry = l.first_entry + count;
      if (count >= l.share || entry < 0 || entry >= total) assert_fail0(LM_MOD_GLUE, GLUE_LINE_TOO_MANY);
      ds_wr32(static_cast<uint16_t>(table + 4 * entry), far_add(block, l.at + pos));
      while (pos < l.size && far_rd8(far_add(block, l.at + pos)) != 0) ++pos;
      ++pos;
    }
  }
  return table;
}

void namelist_free(uint16_t table) {
  if (table == 0) return;
  const far_ptr block = ds_rd32(table);
  if (block != 0) far_free(block);
  rtl_free(table);
}
