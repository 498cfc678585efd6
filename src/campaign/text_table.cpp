// Merged text tables: a base text file (module 0) and its extension-module
// files become one far block {u16 count, u16 offsets[count], characters}
// whose string ids follow the record tables' id rule; also the whole-file
// read, the string lookups and the far read through the transfer buffer.
// Registers the shell's low-level routines that its data names by address.
#include "campaign/text_table.h"

#include <cstdint>
#include <cstring>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

// The names of the table being loaded, to name a file in a report (one load
// at a time).
uint16_t tl_base = 0, tl_ext = 0;

uint16_t mod_word(uint16_t table, uint16_t module) { return ds_rd16(static_cast<uint16_t>(table + 2 * module)); }
void set_mod_word(uint16_t table, uint16_t module, uint16_t v) { ds_wr16(static_cast<uint16_t>(table + 2 * module), v); }
far_ptr far_step(far_ptr p, uint32_t n) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + n)); }

// The name of a module's file: module 0 as it opens (with the digit 0,
// else the base name alone).
uint16_t module_name(uint16_t module) {
  if (module != 0) return make_name(tl_base, static_cast<int16_t>(module), tl_ext);
  const uint16_t h = my_fopen(make_name(tl_base, 0, tl_ext), RT_MODE_SET_0);
  if (h != 0) {
    my_fclose(h);
    return LM_NAME_BUF;
  }
  return make_name(tl_base, -1, tl_ext);
}

// The text file's contents do not fit the table: a report naming the file.
[[noreturn]] void tt_refuse(uint16_t module) { assert_fail(LM_MOD_STREAM, TEXT_LINE_BAD_FILE, module_name(module)); }

// The ids a module takes in the merged table.
uint16_t id_span(uint16_t module, uint16_t count) {
  const uint16_t c = ds_rd16(LM_TL_ID_BLOCK);
  return module == 0 || c == 0 ? count : c;
}

}  // namespace

// Counts every module; with an id block, module 0 must be present and no
// module may have more strings than the block (the table's size is
// computed from the block).
void text_read_count(uint16_t file, uint16_t module) {
  uint16_t count = 0;
  if (file != 0) {
    StackMark mark;
    const uint16_t buf = stk_alloc(2);
    if (my_fread(buf, 2, 1, file) != 1) tt_refuse(module);
    count = ds_rd16(buf);
  }
  const uint16_t c = ds_rd16(LM_TL_ID_BLOCK);
  if (c != 0 && ((module == 0 && file == 0) || (module != 0 && count > c))) tt_refuse(module);
  set_mod_word(LM_TL_MOD_COUNT, module, count);
}

// The characters are the rest of the file after the count and the offsets.
void text_measure(uint16_t file, uint16_t module) {
  uint16_t chars = 0;
  if (file != 0) {
    const int64_t n =
        int64_t{my_filelength(file)} - (2 * int64_t{mod_word(LM_TL_MOD_COUNT, module)} + 2);
    if (n < 0 || n > 0xFFFF) tt_refuse(module);
    chars = static_cast<uint16_t>(n);
  }
  set_mod_word(LM_TL_MOD_CHARS, module, chars);
}

// Offsets are moved by the characters already placed; every offset must
// name a character of its own file, and the file's characters must end
// with a NUL, so that each string ends inside the block.
void text_read_file(uint16_t file, uint16_t module) {
  const uint16_t count = mod_word(LM_TL_MOD_COUNT, module);
  const uint16_t chars = mod_word(LM_TL_MOD_CHARS, module);
  const far_ptr offsets = ds_rd32(LM_TL_OFFSETS_AT);
  if (file != 0) {
    if (lm_fread_far_1193(offsets, 2, count, file) != count) tt_refuse(module);
    const far_ptr at = ds_rd32(LM_TL_CHARS_AT);
    if (lm_fread_far_1193(at, 1, chars, file) != chars) tt_refuse(module);
    if (count != 0 && (chars == 0 || far_rd8(far_step(at, chars - 1u)) != 0)) tt_refuse(module);
    const uint16_t base = ds_rd16(LM_TL_BASE);
    for (uint16_t i = 0; i < count; ++i) {
      const far_ptr o = far_step(offsets, 2u * i);
      const uint16_t v = far_rd16(o);
      if (v >= chars) tt_refuse(module);
      far_wr16(o, static_cast<uint16_t>(v + base));
    }
    ds_wr32(LM_TL_CHARS_AT, far_step(at, chars));
    ds_wr16(LM_TL_BASE, static_cast<uint16_t>(base + chars));
    ds_wr32(LM_TL_OFFSETS_AT, far_step(offsets, 2u * id_span(module, count)));
  } else {
    ds_wr32(LM_TL_OFFSETS_AT, far_step(offsets, 2u * ds_rd16(LM_TL_ID_BLOCK)));
  }
}

// A table of more than 64 KiB is refused: its offsets are 16-bit.
far_ptr text_load(uint16_t base, uint16_t ext, uint16_t id_block) {
  StackMark mark;
  tl_base = base;
  tl_ext = ext;
  ds_wr16(LM_TL_ID_BLOCK, id_block);
  const uint16_t set = stk_alloc(MODULE_FILE_SET_BYTES);
  open_module_files(set, base, ext);
  files_foreach(set, codeptr_far(FA_TEXT_READ_COUNT));
  files_foreach(set, codeptr_far(FA_TEXT_MEASURE));

  uint16_t last = 0;
  uint32_t sum_counts = 0, chars = 0;
  for (uint16_t k = 0; k < RT_MODULES; ++k) {
    const uint16_t n = mod_word(LM_TL_MOD_COUNT, k);
    if (k != 0 && n != 0) last = k;
    sum_counts += n;
    chars += mod_word(LM_TL_MOD_CHARS, k);
  }
  const uint32_t strings =
      id_block != 0 ? uint32_t{mod_word(LM_TL_MOD_COUNT, 0)} + uint32_t{id_block} * last : sum_counts;
  const uint32_t bytes = chars + 2 * strings + 2;
  if (bytes > 0xFFFF) tt_refuse(last);
  ds_wr16(LM_TL_CHARS, static_cast<uint16_t>(chars));
  ds_wr16(LM_TL_STRINGS, static_cast<uint16_t>(strings));

  const far_ptr block = xfarmalloc(bytes);
  std::memset(mem_range(far_lin(block), bytes), 0, bytes);
  far_wr16(block, static_cast<uint16_t>(strings));
  ds_wr32(LM_TL_OFFSETS_AT, far_step(block, 2));
  ds_wr32(LM_TL_CHARS_AT, far_step(block, 2 + 2 * strings));
  ds_wr16(LM_TL_BASE, 0);
  files_foreach(set, codeptr_far(FA_TEXT_READ_FILE));
  files_close(set);
  return block;
}

far_ptr text_read_whole(uint16_t name) {
  emd_open(name);
  return emd_close_rest_far();
}

void text_free(far_ptr block) { xfarfree(block); }

int16_t text_count(far_ptr block) { return static_cast<int16_t>(far_rd16(block)); }

far_ptr text_get(far_ptr block, int16_t i) {
  const uint16_t count = far_rd16(block);
  if (i < 0 || static_cast<uint16_t>(i) >= count) assert_fail0(LM_MOD_STREAM, TEXT_LINE_INDEX);
  const uint16_t off = far_rd16(far_step(block, 2 + 2u * static_cast<uint16_t>(i)));
  return far_step(block, 2 + 2u * count + off);
}

// A record that is not there (a gap, id -1) has no text.
far_ptr extdb_text(uint16_t table, int16_t id) {
  const far_ptr rec = table_rec(table, id);
  if (rec == 0) return 0;
  return table_text(table, id, far_rd16(rec));
}

// An item size above the buffer's 128 bytes reads nothing (no item fits),
// and so does a size of 0.
uint16_t lm_fread_far_1193(far_ptr dst, uint16_t size, uint16_t n, uint16_t file) {
  if (size == 0) return 0;
  const uint16_t per = static_cast<uint16_t>(LM_IO_BUFFER_BYTES / size);
  uint16_t done = 0;
  while (done < n) {
    const uint16_t want = static_cast<uint16_t>(n - done < per ? n - done : per);
    const uint16_t got = want == 0 ? 0 : my_fread(LM_IO_BUFFER, size, want, file);
    if (got == 0) break;
    const uint32_t bytes = uint32_t{got} * size;
    for (uint32_t b = 0; b < bytes; ++b)
      far_wr8(far_step(dst, b), ds_rd8(static_cast<uint16_t>(LM_IO_BUFFER + b)));
    dst = far_step(dst, bytes);
    done = static_cast<uint16_t>(done + got);
  }
  return done;
}

namespace {

[[maybe_unused]] const bool lowlevel_codeptrs = [] {
  codeptr_register(PROG_LM, FA_LIST_DATED_MARKER, codeptr_thunk<list_dated_marker>);
  codeptr_register(PROG_LM, FA_TEXT_READ_COUNT, codeptr_thunk<text_read_count>);
  codeptr_register(PROG_LM, FA_TEXT_MEASURE, codeptr_thunk<text_measure>);
  codeptr_register(PROG_LM, FA_TEXT_READ_FILE, codeptr_thunk<text_read_file>);
  return true;
}();

}  // namespace
