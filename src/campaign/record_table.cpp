// Record tables of the mission shell (module 4E84:0000): the descriptors,
// the loaders the table_loaders slots name, the id space shared by the
// base file and the extension modules, and the swaps of a one-module table.
#include "campaign/record_table.h"

#include <cstdint>
#include <string>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/record_table_internal.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

// Assertion lines of the invalid-handle checks and the failed opens.
constexpr uint16_t LINE_FREE = 938, LINE_COUNT = 1001, LINE_TAIL = 1034, LINE_REC = 1282, LINE_TEXT = 1315,
                   LINE_FILE_DATA = 1338, LINE_SWAP_RECORDS = 1071, LINE_SWAP_TEXT = 1189, LINE_TEXT_POS = 1190;

// The largest block a table may take: a near block lies in the data
// segment; a far block is reached through 16-bit offsets from its start.
constexpr uint32_t NEAR_BLOCK_MAX = 0xFFFF, FAR_BLOCK_MAX = 0x10000;

uint16_t fld(uint16_t d, uint16_t off) { return static_cast<uint16_t>(d + off); }
// The index m is the module: 0 for the base file, 1 to 8 for the extension modules. The other
// per-module helpers below count the same way, except first_id, whose array starts at module 1.
uint16_t rt_count_at(uint16_t d, int m) { return ds_rd16(static_cast<uint16_t>(d + RT_COUNT + 2 * m)); }
void set_count(uint16_t d, int m, uint16_t v) { ds_wr16(static_cast<uint16_t>(d + RT_COUNT + 2 * m), v); }
// first_id[m], m = 1..8
uint16_t first_id(uint16_t d, int m) { return ds_rd16(static_cast<uint16_t>(d + RT_FIRST_ID + 2 * (m - 1))); }
uint16_t text_pos(uint16_t d, int m) { return ds_rd16(static_cast<uint16_t>(d + RT_TEXT_POS + 2 * m)); }
void set_text_pos(uint16_t d, int m, uint16_t v) { ds_wr16(static_cast<uint16_t>(d + RT_TEXT_POS + 2 * m), v); }
int32_t text_size(uint16_t d, int m) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(d + RT_TEXT_SIZE + 4 * m))); }
bool is_far(uint16_t d) { return ds_rd8(fld(d, RT_FAR)) != 0; }
uint16_t rec_size(uint16_t d) { return ds_rd16(fld(d, RT_REC_SIZE)); }
// The set holds one file handle per module, with 0 for a module whose file could not be opened.
uint16_t file_of(uint16_t set, int m) { return ds_rd16(static_cast<uint16_t>(set + 2 * m)); }

// Copies up to the terminating zero but at most 80 characters, so an unterminated name cannot run
// on through the segment.
std::string ds_string(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 80; ++i) {
    const char c = static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
    if (c == 0) break;
    s += c;
  }
  return s;
}

// "BASE.EXT" of a descriptor, for the traces.
std::string table_name(uint16_t d) { return ds_string(fld(d, RT_BASE)) + "." + ds_string(fld(d, RT_EXT)); }

// Handles start at 1, which leaves 0 free to mean failure. This checks only the range; whether a
// table is loaded is told by RT_DATA, which the callers test themselves.
void check_handle(uint16_t handle, uint16_t line) {
  if (handle < 1 || handle > static_cast<uint16_t>(RT_HANDLES)) assert_fail0(LM_MOD_EXTENS, line);
}

// A block of n bytes, far or near as the table is; 0 when n does not fit
// one block (the table's records are reached through 16-bit offsets).
far_ptr block_alloc(uint16_t d, uint32_t n, const char* what) {
  const bool far = is_far(d);
  if (n > (far ? FAR_BLOCK_MAX : NEAR_BLOCK_MAX)) {
    host_tracef("[tables] %s: %s of %lu bytes do not fit one %s block; the table is not loaded\n",
                table_name(d).c_str(), what, static_cast<unsigned long>(n), far ? "far" : "near");
    return 0;
  }
  if (n == 0) n = 1;  // an empty table keeps a block, so that its descriptor stays in use
  // A near block is also kept as a far pointer, with the data segment in its upper half, so that
  // readers treat both kinds alike. block_free takes the offset back out.
  if (!far) return make_far(cur_dgroup, xmalloc(static_cast<uint16_t>(n)));
  const far_ptr p = xfarmalloc(n);
  // The offset of the block counts against the segment too: 65532 bytes at offset 8 would end at
  // 65540, past 65536, and the last records would wrap to the start.
  if (uint32_t{far_off(p)} + n > FAR_BLOCK_MAX) {
    host_tracef("[tables] %s: a far block of %lu bytes at offset %04X wraps its segment\n", table_name(d).c_str(),
                static_cast<unsigned long>(n), far_off(p));
    xfarfree(p);
    return 0;
  }
  return p;
}

void block_free(uint16_t d, far_ptr p) {
  if (p == 0) return;
  // The table's far flag chooses the heap, so a loader must set the flag before its first
  // allocation and leave it unchanged while the blocks exist.
  if (is_far(d))
    xfarfree(p);
  else
    xfree(far_off(p));
}

// The name of a module file as make_name leaves it.
[[noreturn]] void damaged(const std::string& name, const char* what) {
  host_fatal(RT_MSG_DAMAGED, name.c_str(), what);
}

// Reads module m's text block from the file's current position into a new
// block; the caller has checked that the block fits.
far_ptr read_text(uint16_t d, int m, uint16_t file) {
  const uint32_t n = static_cast<uint32_t>(text_size(d, m));
  const far_ptr p = block_alloc(d, n, "texts");
  // An empty text still gets its one-byte block from block_alloc, but nothing is read into it.
  if (p != 0 && n != 0) my_hread(p, n, 1, file);
  return p;
}

// Frees what a table holds and marks its descriptor free.
void release(uint16_t d) {
  const far_ptr data = ds_rd32(fld(d, RT_DATA));
  const far_ptr text = ds_rd32(fld(d, RT_TEXT));
  // Raw tables own a plain block of records. For the others RT_DATA is a list, whose elements must
  // go through list_free with the table's own callback.
  if (ds_rd8(fld(d, RT_RAW)) != 0) {
    block_free(d, data);
    block_free(d, text);
  } else {
    block_free(d, text);
    if (data != 0) list_free(data, ds_rd32(fld(d, RT_FREE_CB)));
  }
  // A zero RT_DATA is what table_load looks for when it seeks a free descriptor, so this is the
  // step that gives the descriptor back.
  ds_wr32(fld(d, RT_DATA), 0);
  ds_wr32(fld(d, RT_TEXT), 0);
}

// One element of a list table from the counted stream.
void read_element(far_ptr elem, uint16_t size, far_ptr read_cb) {
  // Without a callback the element is taken as plain bytes. The dated marker is only compared, not
  // called: it selects a date in the first two bytes and plain bytes after it. Any other callback
  // reads the whole element.
  if (read_cb == 0) {
    emd_read_far(elem, size, 1);
  } else if (read_cb == list_dated_marker_far()) {
    emd_read_date(elem);
    if (size > 2) emd_read_far(far_add(elem, 2), static_cast<uint16_t>(size - 2), 1);
  } else {
    codeptr_call(read_cb, elem);
  }
}

// Loads the records of all modules one after another into one block or list, in module order.
// id_split and table_text rely on that order when they add up the counts and sizes of the modules
// before the one they want.
int16_t load_all(uint16_t handle, uint16_t set, uint16_t content, far_ptr list, far_ptr read_cb, bool far) {
  const uint16_t d = rt_desc(handle);
  // The value 255 says that all modules are resident, which makes table_rec skip the swap and
  // id_split count records across modules.
  ds_wr8(fld(d, RT_REC_MODULE), 255);
  ds_wr8(fld(d, RT_TEXT_MODULE), 255);
  ds_wr8(fld(d, RT_FAR), far ? 1 : 0);
  const uint16_t size = rec_size(d);
  uint32_t total = 0;
  for (int m = 0; m < RT_MODULES; ++m) total += rt_count_at(d, m);
  int16_t ok = 1;
  if (content & TC_RAW) {
    ds_wr8(fld(d, RT_RAW), 1);
    const far_ptr block = block_alloc(d, total * size, "records");
    if (block == 0) return 0;
    ds_wr32(fld(d, RT_DATA), block);
    uint32_t at = 0;
    for (int m = 0; m < RT_MODULES; ++m) {
      const uint16_t f = file_of(set, m);
      // A module without a file has count 0 in the descriptor, so skipping it leaves no gap in the
      // block.
      if (f == 0) continue;
      // A read that delivers no record (a present module of count 0
      // included) ends the loop and fails the table, as the shell does.
      if (my_hread(far_add(block, at), size, rt_count_at(d, m), f) == 0) {
        ok = 0;
        break;
      }
      at += uint32_t{rt_count_at(d, m)} * size;
      // After the records the file stands at the module's texts. The position is kept so that
      // table_text can fetch them later if they are not resident.
      set_text_pos(d, m, static_cast<uint16_t>(my_ftell(f)));
    }
    // A raw table with texts goes on to the text step below even when a record read has failed; ok
    // carries the failure to the final return.
    if (!(content & TC_TEXTS)) return ok;
  } else if (content & TC_LIST) {
    ds_wr8(fld(d, RT_RAW), 0);
    ds_wr32(fld(d, RT_DATA), list);
    // The header is cleared before use so that an empty table has a null element pointer and a
    // count of 0.
    for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) far_wr8(far_add(list, i), 0);
    far_wr16(far_add(list, DL_SIZE), size);
    far_wr16(far_add(list, DL_COUNT), static_cast<uint16_t>(total));
    if (total != 0) {
      // With 16-byte elements, 4096 fill the 64K block exactly and 4097 are refused. The count
      // must also stay within a signed 16-bit value.
      if (total * size > FAR_BLOCK_MAX || total > 0x7FFF) {
        host_tracef("[tables] %s: %lu elements of %u bytes do not fit one far block; the table is not loaded\n",
                    table_name(d).c_str(), static_cast<unsigned long>(total), size);
        // RT_DATA already points at this list and table_load releases a failed table, so the count
        // must go back to 0 before list_free sees a list without elements.
        far_wr16(far_add(list, DL_COUNT), 0);
        return 0;
      }
      far_wr32(far_add(list, DL_ELEMS), xfarmalloc(total * size));
    }
    const far_ptr elems = far_rd32(far_add(list, DL_ELEMS));
    uint32_t at = 0;
    for (int m = 0; m < RT_MODULES; ++m) {
      const uint16_t f = file_of(set, m);
      if (f == 0) continue;
      // The counted stream is one shared reader, so it has to be pointed at each module's file
      // before the elements are read. The offset at runs on across the modules.
      emd_set_stream(f);
      for (uint16_t i = 0; i < rt_count_at(d, m); ++i, at += size) read_element(far_add(elems, at), size, read_cb);
      set_text_pos(d, m, static_cast<uint16_t>(my_ftell(f)));
    }
  }
  if (content & TC_TEXTS) {
    // The signed sizes are summed in 64 bits so that nine large texts cannot overflow.
    int64_t sum = 0;
    for (int m = 0; m < RT_MODULES; ++m) sum += text_size(d, m);
    // The texts are loaded together only up to 64K for a far table and 32K for a near one. Near
    // texts of 40000 bytes in all therefore fall into this branch and are swapped by table_text,
    // even though all records are resident.
    if (sum > 0x10000 || (sum > 0x8000 && !far)) {
      // Only module 0's text is resident; the others are read on request.
      ds_wr8(fld(d, RT_TEXT_MODULE), 0);
      const uint16_t f = file_of(set, 0);
      if (f != 0 && text_size(d, 0) > 0) {
        const far_ptr t = read_text(d, 0, f);
        if (t == 0) return 0;
        ds_wr32(fld(d, RT_TEXT), t);
      }
    } else if (sum > 0) {
      const far_ptr t = block_alloc(d, static_cast<uint32_t>(sum), "texts");
      if (t == 0) return 0;
      ds_wr32(fld(d, RT_TEXT), t);
      uint32_t at = 0;
      for (int m = 0; m < RT_MODULES; ++m) {
        const uint16_t f = file_of(set, m);
        const uint32_t n = static_cast<uint32_t>(text_size(d, m));
        // A skipped module adds nothing to the offset. table_text adds the same size of 0 for it,
        // so the two stay in step.
        if (f == 0 || n == 0) continue;
        my_hread(far_add(t, at), n, 1, f);
        at += n;
      }
    }
  }
  return ok;
}

// Loads only the base file's part and leaves the other modules to swap_records and table_text. The
// two resident marks start at 0 for that reason.
int16_t load_one(uint16_t handle, uint16_t set, uint16_t content, far_ptr list, far_ptr read_cb, bool far) {
  const uint16_t d = rt_desc(handle);
  ds_wr8(fld(d, RT_REC_MODULE), 0);
  ds_wr8(fld(d, RT_TEXT_MODULE), 0);
  ds_wr8(fld(d, RT_FAR), far ? 1 : 0);
  const uint16_t size = rec_size(d);
  // Every module's records and text are swapped in later: each must fit a
  // block, so that a swap never fails.
  for (int m = 0; m < RT_MODULES; ++m) {
    const uint32_t recs = uint32_t{rt_count_at(d, m)} * size;
    const uint32_t max = far ? FAR_BLOCK_MAX : NEAR_BLOCK_MAX;
    // List elements lie in far memory even when the table is near, so they are measured against
    // the far limit; raw records and texts follow the table's own kind.
    if (((content & TC_RAW) && recs > max) || ((content & TC_LIST) && recs > FAR_BLOCK_MAX) ||
        ((content & TC_TEXTS) && static_cast<uint32_t>(text_size(d, m)) > max)) {
      host_tracef("[tables] %s: module %d does not fit one %s block; the table is not loaded\n",
                  table_name(d).c_str(), m, far ? "far" : "near");
      return 0;
    }
  }
  const uint16_t f = file_of(set, 0);
  if (content & TC_RAW) {
    ds_wr8(fld(d, RT_RAW), 1);
    // With no base file the count is 0 and block_alloc still returns a small block. RT_DATA is
    // then not zero, and the table counts as loaded with only extension modules behind it.
    const far_ptr block = block_alloc(d, uint32_t{rt_count_at(d, 0)} * size, "records");
    if (block == 0) return 0;
    ds_wr32(fld(d, RT_DATA), block);
    if (f != 0 && rt_count_at(d, 0) != 0) my_hread(block, size, rt_count_at(d, 0), f);
  } else if (content & TC_LIST) {
    ds_wr8(fld(d, RT_RAW), 0);
    ds_wr32(fld(d, RT_DATA), list);
    if (f != 0) {
      // table_load has already read the six-byte head. The file goes back to offset 4, the record
      // count, because list_read starts from there.
      my_fseek(f, 4, 0);
      emd_set_stream(f);
      list_read(list, size, read_cb);
    } else {
      // No base file: an empty list.
      for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) far_wr8(far_add(list, i), 0);
      far_wr16(far_add(list, DL_SIZE), size);
    }
  }
  if (content & TC_TEXTS) {
    if (f != 0) {
      // The file stands behind the records here. The position is needed when module 0's texts are
      // swapped back in after another module's.
      set_text_pos(d, 0, static_cast<uint16_t>(my_ftell(f)));
      if (text_size(d, 0) > 0) {
        const far_ptr t = read_text(d, 0, f);
        if (t == 0) return 0;
        ds_wr32(fld(d, RT_TEXT), t);
      }
    }
  }
  return 1;
}

}  // namespace

// ---- The loaders ----------------------------------------------------------------

int16_t load_fail(uint16_t, uint16_t, uint16_t, far_ptr, far_ptr) { return 0; }
// The near and far variants share one body and one parameter list, since table_load calls
// whichever address the loader slot holds with the same five arguments.
int16_t load_one_near(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb) {
  return load_one(handle, set, content_flags, list, read_cb, false);
}
int16_t load_one_far(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb) {
  return load_one(handle, set, content_flags, list, read_cb, true);
}
int16_t load_all_far(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb) {
  return load_all(handle, set, content_flags, list, read_cb, true);
}
int16_t load_all_near(uint16_t handle, uint16_t set, uint16_t content_flags, far_ptr list, far_ptr read_cb) {
  return load_all(handle, set, content_flags, list, read_cb, false);
}

// ---- Loading and freeing ------------------------------------------------------

uint16_t table_load(uint16_t base, uint16_t ext, uint16_t rec_size_, uint16_t id_block, uint16_t loader_flags,
                    uint16_t content_flags, far_ptr list, far_ptr read_cb, far_ptr free_cb) {
  const StackMark mark;
  // The set lives on the emulated stack for the length of this call. The files are open only
  // during the load; later swaps open them again by name.
  const uint16_t set = stk_alloc(MODULE_FILE_SET_BYTES);
  std::string names[RT_MODULES];
  bool any = false;
  for (int m = 0; m < RT_MODULES; ++m) {
    const uint16_t f = m == 0 ? module_file_open(base, ext, 0, RT_MODE_LOAD_0, RT_MODE_LOAD_BASE)
                              : my_fopen(make_name(base, static_cast<int16_t>(m), ext), RT_MODE_LOAD_K);
    ds_wr16(static_cast<uint16_t>(set + 2 * m), f);
    // The name is copied at once because the next module's open reuses the same buffer. It is
    // needed later to say which file is damaged.
    names[m] = ds_string(LM_NAME_BUF);
    any = any || f != 0;
  }
  // One file of any module is enough to go on. With none there is nothing to close and no
  // descriptor has been touched.
  if (!any) return 0;

  uint16_t handle = 0;
  for (uint16_t h = 1; h <= static_cast<uint16_t>(RT_HANDLES) && handle == 0; ++h)
    if (ds_rd32(rt_desc(h) + RT_DATA) == 0) handle = h;
  // Raw records and a list exclude each other, and texts may come with either. Any other mix of
  // flags falls through to closing the files and returning 0.
  const bool valid = content_flags == TC_RAW || content_flags == (TC_RAW | TC_TEXTS) || content_flags == TC_LIST ||
                     content_flags == (TC_LIST | TC_TEXTS) || content_flags == TC_TEXTS;
  uint16_t result = 0;
  if (handle != 0 && valid) {
    const uint16_t d = rt_desc(handle);
    // Nine and four bytes are cleared, but at most eight and three are copied below, so both names
    // keep a terminating zero even at full length.
    for (uint16_t i = 0; i < 9; ++i) ds_wr8(fld(d, static_cast<uint16_t>(RT_BASE + i)), 0);
    for (uint16_t i = 0; i < 4; ++i) ds_wr8(fld(d, static_cast<uint16_t>(RT_EXT + i)), 0);
    for (uint16_t i = 0; i < 8; ++i) {
      const uint8_t c = ds_rd8(static_cast<uint16_t>(base + i));
      if (c == 0) break;
      ds_wr8(fld(d, static_cast<uint16_t>(RT_BASE + i)), c);
    }
    for (uint16_t i = 0; i < 3; ++i) {
      const uint8_t c = ds_rd8(static_cast<uint16_t>(ext + i));
      if (c == 0) break;
      ds_wr8(fld(d, static_cast<uint16_t>(RT_EXT + i)), c);
    }
    ds_wr16(fld(d, RT_REC_SIZE), rec_size_);
    ds_wr16(fld(d, RT_ID_BLOCK), id_block);
    ds_wr32(fld(d, RT_READ_CB), read_cb);
    ds_wr32(fld(d, RT_FREE_CB), free_cb);
    for (int m = 0; m < RT_MODULES; ++m) {
      // FFFFh marks a position not yet known. Read as a signed number it is below 1, which
      // table_text's check refuses.
      set_text_pos(d, m, 0xFFFF);
      const uint16_t f = file_of(set, m);
      uint32_t tsize = 0;
      uint16_t count = 0;
      if (f != 0) {
        // The head of a module file is a 32-bit text size followed by a 16-bit record count.
        const uint16_t head = stk_alloc(6);
        if (my_fread(head, 1, 6, f) != 6) damaged(names[m], "its head is cut short");
        tsize = ds_rd32(head);
        count = ds_rd16(static_cast<uint16_t>(head + 4));
        // The module files are the user's data: the sizes they state must
        // lie within the file.
        const int64_t length = my_filelength(f);
        const int64_t text = static_cast<int32_t>(tsize);
        // The text must fit behind the six-byte head: in a file of 100 bytes a text of 94 passes
        // and one of 95 is refused. A size with the top bit set shows up as negative.
        if (text < 0 || 6 + text > length) damaged(names[m], "its text size lies beyond the file");
        if (count > 0x7FFF) damaged(names[m], "its record count is negative");
        // Only raw records can be measured this way. List elements are read through a callback, so
        // the bytes they take in the file need not match the record size.
        if ((content_flags & TC_RAW) && 6 + int64_t{count} * rec_size_ + text > length)
          damaged(names[m], "its records lie beyond the file");
      }
      set_count(d, m, count);
      ds_wr32(static_cast<uint16_t>(d + RT_TEXT_SIZE + 4 * m), tsize);
    }
    const uint16_t block = id_block;
    // Module 1 begins right after the base file's ids. With counts 100, 20 and 5 and no id block,
    // modules 1 to 3 start at 100, 120 and 125. With a block of 50 they start at 100, 150 and 200,
    // so a module's start no longer depends on the extension modules before it.
    uint16_t next = rt_count_at(d, 0);
    for (int k = 1; k <= 8; ++k) {
      ds_wr16(static_cast<uint16_t>(d + RT_FIRST_ID + 2 * (k - 1)), next);
      next = static_cast<uint16_t>(next + (block != 0 ? block : rt_count_at(d, k)));
    }
    int slot;
    // Slots 0 to 2 serve tables that keep one module, slots 3 to 5 those that keep all. Bit 1 is
    // tested before bit 4, so it wins when both are set.
    if (loader_flags & TL_ONE)
      slot = (loader_flags & 1) ? 0 : (loader_flags & 4) ? 2 : 1;
    else
      slot = (loader_flags & 1) ? 3 : (loader_flags & 4) ? 5 : 4;
    const far_ptr loader = ds_rd32(static_cast<uint16_t>(LM_TABLE_LOADERS + 4 * slot));
    if (static_cast<uint16_t>(codeptr_call(loader, handle, set, content_flags, list, read_cb)) != 0)
      result = handle;
    else
      release(d);  // a failed load leaves no block behind and the descriptor free
  }
  // Reached by failed loads too, so the files are closed whether or not a descriptor was found.
  files_close(set);
  return result;
}

// A second call on the same handle finds both pointers zero and frees nothing.
void table_free(uint16_t handle) {
  check_handle(handle, LINE_FREE);
  release(rt_desc(handle));
}

// ---- Ids ------------------------------------------------------------------------

void table_refuse_id(uint16_t handle, int16_t id, const std::string& what) {
  const uint16_t d = rt_desc(handle);
  int16_t index = 0, module = 0;
  id_split(d, id, index, module);
  std::string name;
  if (module == 0) {
    // The base file may be found under more than one name, so it is opened only to have its name
    // left in the buffer, and closed again. An extension module's name can be built directly.
    const uint16_t f = module_file_open(fld(d, RT_BASE), fld(d, RT_EXT), 0, RT_MODE_LOAD_0, RT_MODE_LOAD_BASE);
    if (f != 0) my_fclose(f);
    name = ds_string(LM_NAME_BUF);
  } else {
    name = ds_string(make_name(fld(d, RT_BASE), module, fld(d, RT_EXT)));
  }
  table_free(handle);
  damaged(name, what.c_str());
}

// With counts 100, 20 and 5 and an id block of 50, id 153 is module 2, record 3. If all modules
// are resident the index becomes 3 + 100 + 20 = 123; if only one is, it stays 3. Id 130 lies in
// module 1 but past its 20 records, so the index is -1 while the module is still reported.
void id_split(uint16_t desc, int16_t id, int16_t& index, int16_t& module) {
  const int32_t first1 = static_cast<int16_t>(first_id(desc, 1));
  if (id < first1) {
    module = 0;
    // A negative id names no record.
    index = id < 0 ? int16_t{-1} : id;
    return;
  }
  // Without an id block an empty module has the same first id as the next one. The loop goes on
  // while the first id is not above id, so it passes the empty module and stops at the one holding
  // the record.
  int m = 1;
  while (m < 8 && static_cast<int16_t>(first_id(desc, m + 1)) <= id) ++m;
  module = static_cast<int16_t>(m);
  const int32_t i = int32_t{id} - static_cast<int16_t>(first_id(desc, m));
  if (i >= rt_count_at(desc, m)) {
    index = -1;
    return;
  }
  uint32_t idx = static_cast<uint32_t>(i);
  if (ds_rd8(fld(desc, RT_REC_MODULE)) == 255)
    for (int k = 0; k < m; ++k) idx += rt_count_at(desc, k);
  index = static_cast<int16_t>(idx);
}

// Returns one past the last id, not the number of records. Counts of 100, 20 and 5 with an id
// block of 50 give 150 + 50 = 200, so a loop over the ids meets gaps for which table_rec returns
// 0.
int16_t table_count(uint16_t handle, uint16_t counts_out) {
  check_handle(handle, LINE_COUNT);
  const uint16_t d = rt_desc(handle);
  if (ds_rd32(fld(d, RT_DATA)) == 0) return 0;
  if (counts_out != 0)
    for (int m = 0; m < RT_MODULES; ++m) ds_wr16(static_cast<uint16_t>(counts_out + 2 * m), rt_count_at(d, m));
  const uint16_t block = ds_rd16(fld(d, RT_ID_BLOCK));
  if (rt_count_at(d, 8) != 0) return static_cast<int16_t>(first_id(d, 8) + (block != 0 ? block : rt_count_at(d, 8)));
  // Searches from the top, since the last module that has records sets the end of the id range.
  // Empty modules above it do not count.
  for (int k = 7; k >= 1; --k) {
    if (rt_count_at(d, k) == 0) continue;
    return static_cast<int16_t>(first_id(d, k) + (block != 0 ? block : rt_count_at(d, k)));
  }
  return static_cast<int16_t>(rt_count_at(d, 0));
}

uint16_t table_tail_size(uint16_t handle, uint16_t sizes_out) {
  check_handle(handle, LINE_TAIL);
  const uint16_t d = rt_desc(handle);
  uint32_t sum = 0;
  for (int m = 0; m < RT_MODULES; ++m) {
    sum += static_cast<uint32_t>(text_size(d, m));
    if (sizes_out != 0) ds_wr32(static_cast<uint16_t>(sizes_out + 4 * m), static_cast<uint32_t>(text_size(d, m)));
  }
  // Only the low 16 bits are returned, so texts of 70000 bytes give 4464. The sizes written to
  // sizes_out keep their full 32 bits.
  return static_cast<uint16_t>(sum);
}

// ---- Swaps of a one-module table ------------------------------------------------

uint16_t swap_open(uint16_t desc, int16_t module, uint16_t mode_a, uint16_t mode_b, uint16_t line) {
  const uint16_t f = module_file_open(fld(desc, RT_BASE), fld(desc, RT_EXT), module, mode_a, mode_b);
  if (f == 0) assert_fail(LM_MOD_EXTENS, line, LM_NAME_BUF);
  return f;
}

void swap_records(uint16_t desc, int16_t module) {
  // A module without records leaves the resident one and its mark as they are. table_rec still
  // answers correctly, because id_split gives -1 for any id of an empty module.
  if (module < 0 || module >= RT_MODULES || static_cast<int16_t>(rt_count_at(desc, module)) <= 0) return;
  const uint16_t f = swap_open(desc, module, RT_MODE_REC_A, RT_MODE_REC_B, LINE_SWAP_RECORDS);
  const uint16_t size = rec_size(desc);
  const far_ptr data = ds_rd32(fld(desc, RT_DATA));
  if (ds_rd8(fld(desc, RT_RAW)) != 0) {
    // Raw records start right after the six-byte head, whereas the list branch goes to offset 4 so
    // that list_read finds the count.
    my_fseek(f, 6, 0);
    // The old block is freed before the new one is made, so memory need not hold both. Pointers
    // that table_rec returned earlier for this table are invalid from here on.
    block_free(desc, data);
    ds_wr32(fld(desc, RT_DATA), 0);
    // Checked at load: every module's records fit a block.
    const far_ptr block = block_alloc(desc, uint32_t{rt_count_at(desc, module)} * size, "records");
    ds_wr32(fld(desc, RT_DATA), block);
    if (block != 0) my_hread(block, size, rt_count_at(desc, module), f);
  } else {
    // The same list header is emptied and filled again, so RT_DATA does not change.
    list_free(data, ds_rd32(fld(desc, RT_FREE_CB)));
    my_fseek(f, 4, 0);
    emd_set_stream(f);
    list_read(data, size, ds_rd32(fld(desc, RT_READ_CB)));
  }
  ds_wr8(fld(desc, RT_REC_MODULE), static_cast<uint8_t>(module));
  // This is the only place that records the text position of an extension module in a one-module
  // table. table_text therefore needs the module's records to have been swapped in once before it
  // asks for the module's texts.
  set_text_pos(desc, module, static_cast<uint16_t>(my_ftell(f)));
  file_close_nz(f);
}

// ---- Records and texts ------------------------------------------------------------

far_ptr table_rec(uint16_t handle, int16_t id) {
  check_handle(handle, LINE_REC);
  const uint16_t d = rt_desc(handle);
  if (ds_rd32(fld(d, RT_DATA)) == 0) return 0;
  int16_t index = 0, module = 0;
  id_split(d, id, index, module);
  const uint8_t resident = ds_rd8(fld(d, RT_REC_MODULE));
  // The swap comes before the index test, so an id in a gap of a module's range still brings that
  // module in, provided it has records.
  if (resident != 255 && resident != module) swap_records(d, module);
  if (index == -1) return 0;
  const far_ptr data = ds_rd32(fld(d, RT_DATA));
  if (ds_rd8(fld(d, RT_RAW)) != 0) return far_add(data, uint32_t{static_cast<uint16_t>(index)} * rec_size(d));
  return list_at(data, index);
}

far_ptr table_text(uint16_t handle, int16_t id, uint16_t text_off) {
  check_handle(handle, LINE_TEXT);
  const uint16_t d = rt_desc(handle);
  if (ds_rd32(fld(d, RT_DATA)) == 0) return 0;
  int16_t index = 0, module = 0;
  id_split(d, id, index, module);
  const uint8_t resident = ds_rd8(fld(d, RT_TEXT_MODULE));
  uint32_t off = text_off;
  // text_off counts from the start of the module's own texts. When all texts are resident the
  // sizes before it are added: with texts of 1000 and 400 bytes, offset 30 in module 2 becomes
  // 1430.
  if (resident == 255)
    for (int k = 0; k < module; ++k) off += static_cast<uint32_t>(text_size(d, k));
  // The texts have their own resident mark, because a table may hold all records but only one
  // module's texts. A module without texts is not swapped in; the range check below then returns 0
  // for it.
  if (resident != 255 && resident != module && text_size(d, module) > 0) {
    const uint16_t f = swap_open(d, module, RT_MODE_TEXT_A, RT_MODE_TEXT_B, LINE_SWAP_TEXT);
    const uint16_t pos = text_pos(d, module);
    // Checked before the resident text is freed, so an unknown position stops the program while
    // the descriptor is still whole.
    if (static_cast<int16_t>(pos) < 1) assert_fail0(LM_MOD_EXTENS, LINE_TEXT_POS);
    my_fseek(f, pos, 0);
    block_free(d, ds_rd32(fld(d, RT_TEXT)));
    // Cleared between the free and the read so that the descriptor does not hold the freed block
    // while the new one is allocated.
    ds_wr32(fld(d, RT_TEXT), 0);
    ds_wr32(fld(d, RT_TEXT), read_text(d, module, f));
    file_close_nz(f);
    ds_wr8(fld(d, RT_TEXT_MODULE), static_cast<uint8_t>(module));
  }
  if (index == -1) return 0;
  const far_ptr text = ds_rd32(fld(d, RT_TEXT));
  // An offset outside the module's text (a damaged record) names no string.
  if (text == 0 || text_off >= static_cast<uint32_t>(text_size(d, module))) return 0;
  // Uses the adjusted offset, whereas the range check above used text_off, which is relative to
  // the single module.
  return far_add(text, off);
}

// Gives the start of a module's records for tables loaded one module at a time. As with table_rec,
// the pointer holds until the next swap.
far_ptr table_file_data(uint16_t handle, int16_t module) {
  check_handle(handle, LINE_FILE_DATA);
  const uint16_t d = rt_desc(handle);
  if (ds_rd32(fld(d, RT_DATA)) == 0) return 0;
  if (ds_rd8(fld(d, RT_REC_MODULE)) != static_cast<uint8_t>(module)) swap_records(d, module);
  return ds_rd32(fld(d, RT_DATA));
}

namespace {

// The loader slots' routines under their addresses in the shell.
[[maybe_unused]] const bool extens_codeptrs = [] {
  // table_load reaches the loaders through far addresses in a table, so each address must be tied
  // to its routine before the first load. Initialising this constant at program start does that;
  // its value is not used.
  codeptr_register(PROG_LM, FA_FILE_CLOSE_NZ, codeptr_thunk<file_close_nz>);
  codeptr_register(PROG_LM, FA_LOAD_FAIL, codeptr_thunk<load_fail>);
  codeptr_register(PROG_LM, FA_LOAD_ONE_NEAR, codeptr_thunk<load_one_near>);
  codeptr_register(PROG_LM, FA_LOAD_ONE_FAR, codeptr_thunk<load_one_far>);
  codeptr_register(PROG_LM, FA_LOAD_ALL_FAR, codeptr_thunk<load_all_far>);
  codeptr_register(PROG_LM, FA_LOAD_ALL_NEAR, codeptr_thunk<load_all_near>);
  return true;
}();

}  // namespace
