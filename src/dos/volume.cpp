// The data volumes and the file layer over them.
#include "dos/volume.h"

#include <algorithm>
#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_stdlib.h"
#include "dos/rtl_string.h"

namespace {

// ---- The running program's variables ------------------------------------------

uint16_t var(int index) { return layout_var(index); }
uint16_t volu_rd16(int index) { return ds_rd16(var(index)); }
void wr16(int index, uint16_t v) { ds_wr16(var(index), v); }
uint8_t rd8(int index) { return ds_rd8(var(index)); }
void wr8(int index, uint8_t v) { ds_wr8(var(index), v); }

bool volu_is_kv() { return prog_current_id() == PROG_KV; }
bool is_intro() { return prog_current_id() == PROG_INTRO; }
int slot_count() { return volu_is_kv() ? VOL_SLOTS_KV : VOL_SLOTS; }

int16_t vol_count() { return static_cast<int16_t>(volu_rd16(G_vol_count)); }
int16_t vol_cur() { return static_cast<int16_t>(volu_rd16(G_vol_cur)); }

// A data address in the DOS program's image (file-relative segment).
far_ptr image_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}

// Linear address of a field of volume record v (the table's block holds
// VOL_MAX records; v is always below that).
uint32_t vrec(int v, uint16_t field) {
  const far_ptr table = ds_rd32(var(G_vol_table));
  return far_lin(table) + static_cast<uint32_t>(v) * VREC_SIZE + field;
}
uint16_t vrec_stream(int v) { return lin_rd16(vrec(v, VREC_STREAM)); }
void vrec_set_pos(int v, int32_t pos) { lin_wr32(vrec(v, VREC_POS), static_cast<uint32_t>(pos)); }
int32_t vrec_pos(int v) { return static_cast<int32_t>(lin_rd32(vrec(v, VREC_POS))); }
bool vol_valid(int v) { return v >= 0 && v < std::min<int>(vol_count(), VOL_MAX); }

// Slot fields (a slot is named by its near offset).
int32_t slot32(uint16_t s, uint16_t field) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(s + field))); }
void slot_wr32(uint16_t s, uint16_t field, int32_t v) {
  ds_wr32(static_cast<uint16_t>(s + field), static_cast<uint32_t>(v));
}
uint16_t slot16(uint16_t s, uint16_t field) { return ds_rd16(static_cast<uint16_t>(s + field)); }
void slot_wr16(uint16_t s, uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(s + field), v); }

void cache_clear() {
  wr16(G_vol_cache_handle, 0);
  wr16(G_vol_cache_rec, 0);
}

// A zeroed n-byte temporary on the data-segment stack.
uint16_t near_temp(uint16_t n) {
  const uint16_t t = stk_alloc(n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(t + i), 0);
  return t;
}

// Bytes left in an entry from its position; 0 when none (a damaged size
// below the position included) and never past the largest file offset.
int64_t entry_left(uint16_t s) {
  const int64_t pos = slot32(s, SLOT_POS);
  const int64_t left = std::min<int64_t>(slot32(s, SLOT_SIZE) - pos, INT32_MAX - (slot32(s, SLOT_DATA) + pos));
  return std::max<int64_t>(0, left);
}

// The stop of the running program for a volume it cannot use: INTRO and LM
// with their assertion lines; the flight program with its report of a bad
// volume (line 705, the volume's name).
[[noreturn]] void vol_assert(uint16_t intro_line, uint16_t lm_line, uint16_t name) {
  if (is_intro()) assert_fail0(image_far(INTRO_VOL_MODULE), intro_line);
  if (volu_is_kv()) assert_fail(image_far(KV_VOL_MODULE), KV_LINE_BAD_VOLUME, name);
  assert_fail0(image_far(LM_VOL_MODULE), lm_line);
}

// ---- Loose files ------------------------------------------------------------------

// The roads to a loose file: data_prefix + name (when it fits the 80-byte
// temporary), then the bare name; the first whose path take (a near path)
// answers nonzero ends them, with that answer; *prefixed (when given) tells
// whether it was the data prefix's road.
template <class Take>
uint16_t real_file_roads(uint16_t name, Take take, bool* prefixed = nullptr) {
  const uint16_t saved = dg_sp;
  const uint16_t prefix = var(G_data_prefix);
  const uint32_t need = uint32_t{rtl_strlen(prefix)} + rtl_strlen(name) + 1;
  uint16_t got = 0;
  if (need <= VOL_PREFIX_BUF_LEN) {
    const uint16_t path = stk_alloc(VOL_PREFIX_BUF_LEN);
    rtl_strcpy(path, prefix);
    rtl_strcat(path, name);
    got = take(path);
  }
  dg_sp = saved;
  if (prefixed != nullptr) *prefixed = got != 0;
  if (!got) got = take(name);
  return got;
}

// The loose file with the run-time open.
uint16_t vol_real_file(uint16_t name, uint16_t mode, bool* prefixed = nullptr) {
  return real_file_roads(name, [mode](uint16_t path) { return rtl_fopen(path, mode); }, prefixed);
}

// The DOS handle under a run-time stream (FFFFh for none).
uint16_t stream_handle(uint16_t stream) {
  return static_cast<uint16_t>(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(stream + STREAM_FD))));
}

// The first free slot of the layer, or 0.
uint16_t free_layer_slot() {
  const uint16_t slots = var(G_vol_files);
  for (int i = 0; i < slot_count(); ++i) {
    const auto at = static_cast<uint16_t>(slots + i * SLOT_SIZE_BYTES);
    if (slot16(at, SLOT_IN_USE) == 0) return at;
  }
  return 0;
}

// Takes slot s for an open stream.
uint16_t slot_take_loose(uint16_t s, uint16_t fp) {
  slot_wr16(s, SLOT_IN_USE, 1);
  slot_wr16(s, SLOT_STREAM, fp);
  wr8(G_vol_open_files, static_cast<uint8_t>(rd8(G_vol_open_files) + 1));
  return s;
}

// The extension folder: the text after the first '.', a backslash and the
// whole name, in vol_subdir_buf. A path that would not fit the buffer is
// not tried.
uint16_t vol_ext_subdir_path(uint16_t name, uint16_t mode) {
  const std::string n = dos_path_copy(name);
  const size_t dot = n.find('.');
  if (dot == std::string::npos) {
    wr16(G_vol_last_subdir, 0);
    return 0;
  }
  const std::string path = n.substr(dot + 1) + "\\" + n;
  const uint16_t buf = var(G_vol_subdir_buf);
  wr16(G_vol_last_subdir, buf);
  if (path.size() + 1 > VOL_SUBDIR_BUF_LEN) return 0;
  for (size_t i = 0; i <= path.size(); ++i)
    ds_wr8(static_cast<uint16_t>(buf + i), i < path.size() ? static_cast<uint8_t>(path[i]) : 0);
  wr8(G_vol_in_open, 1);
  uint16_t fp = 0;
  do {
    wr8(G_vol_crit_error, 0);
    fp = rtl_fopen(buf, mode);
  } while (!fp && rd8(G_vol_crit_error));
  wr8(G_vol_in_open, 0);
  return fp;
}

// ---- Entries ------------------------------------------------------------------

// Looks for the base-name field (near, NUL-terminated) in volume v; takes
// slot s for it on a match. False when v holds no entry of that name (the
// first entry with the name's hash decides).
bool vol_find_in(int v, uint16_t s, const uint8_t field[VOL_ENTRY_NAME_LEN], uint16_t field_near) {
  uint16_t keys[4];
  for (int k = 0; k < 4; ++k) keys[k] = lin_rd16(vrec(v, static_cast<uint16_t>(VREC_KEYS + 2 * k)));
  const uint16_t hash = vol_name_hash(field, keys);
  const far_ptr index = lin_rd32(vrec(v, VREC_INDEX));
  const uint16_t count = lin_rd16(vrec(v, VREC_COUNT));
  uint32_t hdr = 0;
  if (vol_index_find(index, count, hash, &hdr) < 0) return false;
  // An entry header the file cannot hold ends this volume's search.
  if (hdr > static_cast<uint32_t>(INT32_MAX) - VOL_ENTRY_HDR) return false;
  slot_wr16(s, SLOT_VOLUME, static_cast<uint16_t>(v));
  slot_wr32(s, SLOT_DATA, static_cast<int32_t>(hdr));
  slot_wr32(s, SLOT_SIZE, 0);
  slot_wr32(s, SLOT_POS, 0);
  const uint16_t stream = vol_select(static_cast<int16_t>(v));
  vol_seek(static_cast<int32_t>(hdr));
  const uint16_t saved = dg_sp;
  const uint16_t head = near_temp(VOL_ENTRY_HDR + 1);
  const uint16_t got = rtl_fread(head, 1, VOL_ENTRY_HDR, stream);
  const int32_t data = rtl_ftell(stream);
  vrec_set_pos(v, data);
  bool match = false;
  if (got == VOL_ENTRY_HDR) {
    slot_wr32(s, SLOT_SIZE, static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(head + VOL_ENTRY_NAME_LEN))));
    slot_wr32(s, SLOT_DATA, data);
    ds_wr8(static_cast<uint16_t>(head + VOL_ENTRY_NAME_LEN), 0);  // the stored name, NUL-terminated
    match = rtl_stricmp(head, field_near) == 0;
  }
  dg_sp = saved;
  if (!match) return false;
  slot_wr32(s, SLOT_POS, 0);
  slot_wr16(s, SLOT_STREAM, 0);
  slot_wr16(s, SLOT_IN_USE, 1);
  wr8(G_vol_open_files, static_cast<uint8_t>(rd8(G_vol_open_files) + 1));
  return true;
}

// The slot of a handle while volumes are open (0: not a slot in use), with
// the cache cleared for handle 0.
uint16_t volu_slot_of(uint16_t h) {
  if (h == 0) {
    cache_clear();
    return 0;
  }
  return vol_rec_of(h);
}

// Selects an entry's volume and puts its stream at the entry's position.
uint16_t entry_stream(uint16_t s) {
  const int16_t v = static_cast<int16_t>(slot16(s, SLOT_VOLUME));
  const uint16_t stream = vol_select(v);
  vol_seek(static_cast<int32_t>(static_cast<uint32_t>(slot32(s, SLOT_DATA)) + static_cast<uint32_t>(slot32(s, SLOT_POS))));
  return stream;
}

// Both positions forward by n bytes; the volume's cached position follows
// the stream itself when a read came back short.
void entry_advance(uint16_t s, uint32_t n, bool short_read, uint16_t stream) {
  slot_wr32(s, SLOT_POS, static_cast<int32_t>(static_cast<uint32_t>(slot32(s, SLOT_POS)) + n));
  const int v = static_cast<int16_t>(slot16(s, SLOT_VOLUME));
  if (short_read)
    vrec_set_pos(v, rtl_ftell(stream));
  else
    vrec_set_pos(v, static_cast<int32_t>(static_cast<uint32_t>(vrec_pos(v)) + n));
}

}  // namespace

// ---- Start and end ---------------------------------------------------------------

void vol_open_index(uint16_t name, uint16_t mask) {
  if (vol_count() >= VOL_MAX) return;
  const uint16_t saved = dg_sp;
  const uint16_t fp = rtl_fopen(name, lit("rb"));
  if (!fp) {
    dg_sp = saved;
    return;
  }
  const bool kv = volu_is_kv();
  const uint16_t magic = kv ? stk_alloc(VOL_HDR_MAGIC_LEN) : var(G_vol_hdr_buf);
  const uint16_t fields = stk_alloc(VOL_HDR_READ - VOL_HDR_MAGIC_LEN);
  // The header as read; what the file lacks stays 0.
  uint8_t bytes[VOL_HDR_READ] = {};
  const uint16_t got_magic = rtl_fread(magic, 1, VOL_HDR_MAGIC_LEN, fp);
  for (uint16_t i = 0; i < got_magic; ++i) bytes[i] = ds_rd8(static_cast<uint16_t>(magic + i));
  const uint16_t got_fields = got_magic == VOL_HDR_MAGIC_LEN ? rtl_fread(fields, 1, VOL_HDR_READ - VOL_HDR_MAGIC_LEN, fp) : 0;
  for (uint16_t i = 0; i < got_fields; ++i) bytes[VOL_HDR_MAGIC_LEN + i] = ds_rd8(static_cast<uint16_t>(fields + i));
  vol_header hdr{};
  const vol_header_kind kind = vol_header_check(bytes, sizeof bytes, mask, &hdr);
  if (kind == vol_header_kind::bad_magic && kv) assert_fail(image_far(KV_VOL_MODULE), KV_LINE_BAD_VOLUME, name);
  if (kind != vol_header_kind::ok) {
    rtl_fclose(fp);
    dg_sp = saved;
    return;
  }
  const uint16_t count = hdr.count;
  // To the index's 4-byte boundary; a file that ends first stops there.
  while (rtl_ftell(fp) & 3)
    if (rtl_fgetc(fp) == RTL_EOF) break;
  // An index without room or not read in full ends the program; the flight
  // program, which never tested either, with its report of a bad volume
  // (an index read to 0000:0000 would overwrite the interrupt vectors).
  const far_ptr index = dos_alloc(uint32_t{count} * VOL_INDEX_ENTRY, 0, 0);
  if (!index) {
    rtl_fclose(fp);
    vol_assert(INTRO_LINE_INDEX_ALLOC, LM_LINE_INDEX_ALLOC, name);
  }
  if (file_hread(index, VOL_INDEX_ENTRY, count, fp) != count) {
    dos_free(index);
    rtl_fclose(fp);
    vol_assert(INTRO_LINE_INDEX_READ, LM_LINE_INDEX_READ, name);
  }
  const int v = vol_count();
  const far_ptr table = ds_rd32(var(G_vol_table));
  rtl__fstrncpy(make_far(far_seg(table), static_cast<uint16_t>(far_off(table) + v * VREC_SIZE + VREC_NAME)),
                make_far(cur_dgroup, name), VREC_NAME_LEN);
  lin_wr16(vrec(v, VREC_NUMBER), static_cast<uint16_t>(v));
  lin_wr32(vrec(v, VREC_INDEX), index);
  lin_wr16(vrec(v, VREC_COUNT), count);
  for (uint16_t k = 0; k < 4; ++k) lin_wr16(vrec(v, static_cast<uint16_t>(VREC_KEYS + 2 * k)), hdr.keys[k]);
  wr16(G_vol_count, static_cast<uint16_t>(v + 1));
  rtl_fclose(fp);
  dg_sp = saved;
}

void vol_init(uint16_t log, uint16_t hi, uint16_t lo) {
  if (rd8(G_vol_inited)) return;
  if (log) host_fatal("%s", VOL_MSG_SET_LOG);
  ds_wr32(var(G_vol_old_int24), lin_rd32(IVT_INT24));
  lin_wr32(IVT_INT24, codeptr_far_shared(F_vol_int24));
  uint16_t mask = static_cast<uint16_t>(hi | lo);
  if (mask == 0) mask = is_intro() ? VOL_MASK_INTRO : VOL_MASK_OTHERS;

  const uint16_t saved = dg_sp;
  const uint16_t rec = near_temp(FIND_REC_SIZE);
  const uint16_t found = static_cast<uint16_t>(rec + FIND_NAME);
  if (rtl_findfirst(lit("*.KSV"), rec, 0) == 0) {
    if (ds_rd32(var(G_vol_table)) == 0) {
      // A new table is all zero (no stream, position 0). Without room the
      // program ends (the flight program, which never tested it, with its
      // report of a bad volume naming the first one found).
      const far_ptr table = dos_alloc(VOL_TABLE_BYTES, 0, DOS_ALLOC_ZERO);
      if (!table) vol_assert(INTRO_LINE_TABLE, LM_LINE_TABLE, found);
      ds_wr32(var(G_vol_table), table);
    }
    if (!volu_is_kv()) {
      while (vol_count() < VOL_MAX) {
        vol_open_index(found, mask);
        if (rtl_findnext(rec) != 0) break;
      }
    } else {
      const uint16_t names = near_temp(VOL_MAX * VOL_ENTRY_NAME_LEN);
      const uint16_t exclude_text = ds_rd16(KV_VOL_EXCLUDE);
      uint16_t exclude = 0;
      if (exclude_text) {
        exclude = stk_alloc(static_cast<uint32_t>(rtl_strlen(exclude_text)) + 1);
        rtl_strupr(rtl_strcpy(exclude, exclude_text));
      }
      uint16_t kept = 0;
      do {
        const uint16_t name = static_cast<uint16_t>(names + kept * VOL_ENTRY_NAME_LEN);
        rtl_strncpy(name, found, VOL_ENTRY_NAME_LEN);
        ds_wr8(static_cast<uint16_t>(name + VOL_ENTRY_NAME_LEN - 1), 0);
        rtl_strupr(name);
        if (!exclude || rtl_strstr(name, exclude) == 0) ++kept;
      } while (kept < VOL_MAX && rtl_findnext(rec) == 0);
      rtl_qsort(names, kept, VOL_ENTRY_NAME_LEN, codeptr_far(KV_VOL_NAME_CMP));
      for (uint16_t i = 0; i < kept; ++i) vol_open_index(static_cast<uint16_t>(names + i * VOL_ENTRY_NAME_LEN), mask);
    }
  }
  dg_sp = saved;
  if (vol_count() != 0) wr16(G_vol_active, 1);
  wr8(G_vol_inited, 1);
}

void vol_shutdown() {
  const uint16_t log = volu_rd16(G_vol_log);
  if (log) {
    rtl_fclose(log);
    if (!volu_is_kv()) wr16(G_vol_log, 0);
  }
  if (!rd8(G_vol_inited)) return;
  const far_ptr table = ds_rd32(var(G_vol_table));
  if (table) {
    const int n = std::min<int>(vol_count(), VOL_MAX);
    for (int v = 0; v < n; ++v) {
      const far_ptr index = lin_rd32(vrec(v, VREC_INDEX));
      if (index) dos_free(index);
    }
    dos_free(table);
  }
  ds_wr32(var(G_vol_table), 0);
  wr16(G_vol_count, 0);
  const far_ptr old = ds_rd32(var(G_vol_old_int24));
  if (old) {
    lin_wr32(IVT_INT24, old);
    ds_wr32(var(G_vol_old_int24), 0);
  }
  wr8(G_vol_inited, 0);
}

// ---- Volume streams -----------------------------------------------------------------

uint16_t vol_select(int16_t v) {
  const int16_t cur = vol_cur();
  // The current volume's open stream serves again. (A volume is current
  // from the program's start without a stream: that one is opened below,
  // even while loose files are open.)
  if (v == cur && rd8(G_vol_open_files) != 0 && !rd8(G_vol_reopen_flag) && vol_valid(cur) && vrec_stream(cur))
    return vrec_stream(cur);
  if (vol_valid(cur) && vrec_stream(cur)) {
    rtl_fclose(vrec_stream(cur));
    lin_wr16(vrec(cur, VREC_STREAM), 0);
  }
  uint16_t stream = 0;
  if (v != -1) {
    wr8(G_vol_in_open, 1);
    const uint16_t saved = dg_sp;
    const uint16_t name = near_temp(VREC_NAME_LEN + 1);
    for (uint16_t i = 0; i < VREC_NAME_LEN; ++i)
      ds_wr8(static_cast<uint16_t>(name + i), lin_rd8(vrec(v, static_cast<uint16_t>(VREC_NAME + i))));
    stream = rtl_fopen(name, lit("rb"));
    if (!stream) {
      if (is_intro()) fatal_error(INTRO_FMT_REOPEN, {name});
      if (volu_is_kv()) assert_fail(image_far(KV_VOL_MODULE), KV_LINE_REOPEN, name);
      fatal_error(LM_FMT_REOPEN, {name});
    }
    dg_sp = saved;
    lin_wr16(vrec(v, VREC_STREAM), stream);
    wr8(G_vol_in_open, 0);
    vrec_set_pos(v, 0);
  }
  wr16(G_vol_cur, static_cast<uint16_t>(v));
  cache_clear();
  wr8(G_vol_reopen_flag, 0);
  return stream;
}

void vol_seek(int32_t pos) {
  const int16_t cur = vol_cur();
  if (!vol_valid(cur)) return;
  if (vrec_pos(cur) != pos) rtl_fseek(vrec_stream(cur), pos, 0);
  vrec_set_pos(cur, pos);
}

uint16_t vol_rec_of(uint16_t h) {
  if (vol_count() == 0) return 0;
  if (h == volu_rd16(G_vol_cache_handle)) return volu_rd16(G_vol_cache_rec);
  const uint16_t base = var(G_vol_files);
  const uint16_t rel = static_cast<uint16_t>(h - base);
  if (rel % SLOT_SIZE_BYTES == 0 && rel / SLOT_SIZE_BYTES < slot_count() && slot16(h, SLOT_IN_USE)) {
    wr16(G_vol_cache_handle, h);
    wr16(G_vol_cache_rec, h);
    return h;
  }
  cache_clear();
  return 0;
}

uint16_t entry_of(uint16_t h, uint16_t* out) {
  *out = h;
  if (vol_count() == 0) return 0;
  const uint16_t s = volu_slot_of(h);
  if (!s) return 0;
  const uint16_t stream = slot16(s, SLOT_STREAM);
  if (stream) {
    *out = stream;
    return 0;
  }
  return s;
}

uint16_t file_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t stream) {
  const int32_t pos = rtl_ftell(stream);
  if (pos == -1) return 0;
  const uint16_t fd = stream_handle(stream);
  rtl_lseek(fd, pos, 0);
  const uint32_t bytes = size * count;
  const uint32_t got = lib_hread(buf, bytes, fd);
  const int32_t end = rtl_tell(fd);
  // Everything arrived only when the handle moved by the whole count: the
  // DOS reads themselves succeed at the end of the file.
  if (got == bytes && int64_t{end} == int64_t{pos} + bytes) {
    rtl_fseek(stream, end, 0);
    return count;
  }
  rtl_fseek(stream, pos, 0);
  return 0;
}

bool vol_real_file_is(uint16_t name, uint16_t h) {
  uint16_t stream = 0;
  if (entry_of(h, &stream) != 0) return false;
  const uint16_t fd = stream_handle(stream);
  return real_file_roads(name, [fd](uint16_t path) -> uint16_t { return dos_same_file(fd, path) ? 1 : 0; }) != 0;
}

// ---- The file layer -----------------------------------------------------------------

uint16_t my_fopen_loose(uint16_t name, uint16_t mode, bool* prefixed) {
  if (volu_rd16(G_vol_log)) host_fatal("%s", VOL_MSG_FOPEN_LOG);
  if (vol_count() == 0) return vol_real_file(name, mode, prefixed);
  if (rd8(G_vol_reopen_flag)) vol_select(-1);
  const uint16_t s = free_layer_slot();
  if (!s) return 0;
  wr8(G_vol_in_open, 1);
  const uint16_t fp = vol_real_file(name, mode, prefixed);
  wr8(G_vol_crit_error, 0);
  wr8(G_vol_in_open, 0);
  return fp ? slot_take_loose(s, fp) : 0;
}

uint16_t my_fopen(uint16_t name, uint16_t mode) {
  const uint16_t loose = my_fopen_loose(name, mode, nullptr);
  const int16_t n = vol_count();
  if (loose || n == 0) return loose;
  // No loose file: the same free slot for an entry or the extension folder.
  const uint16_t s = free_layer_slot();
  if (!s) return 0;

  uint8_t field[VOL_ENTRY_NAME_LEN];
  vol_basename(dos_path_copy(name).c_str(), field);
  if (field[0] == 0) host_fatal("%s", VOL_MSG_EMPTY_NAME);
  const uint16_t saved = dg_sp;
  const uint16_t field_near = near_temp(VOL_NAME_BUF_LEN);
  for (uint16_t i = 0; i < VOL_ENTRY_NAME_LEN; ++i) ds_wr8(static_cast<uint16_t>(field_near + i), field[i]);
  // The current volume first, then those above it, then those below.
  const int count = std::min<int>(n, VOL_MAX);
  int first = vol_cur();
  if (first < 0 || first >= count) first = 0;
  bool found = vol_find_in(first, s, field, field_near);
  for (int v = first + 1; v < count && !found; ++v) found = vol_find_in(v, s, field, field_near);
  for (int v = first - 1; v >= 0 && !found; --v) found = vol_find_in(v, s, field, field_near);
  dg_sp = saved;
  if (found) return s;

  const uint16_t sub = vol_ext_subdir_path(name, mode);
  return sub ? slot_take_loose(s, sub) : 0;
}

int16_t my_fclose(uint16_t h) {
  if (vol_count() == 0) return rtl_fclose(h);
  const uint16_t s = volu_slot_of(h);
  if (!s) return rtl_fclose(h);
  const uint16_t stream = slot16(s, SLOT_STREAM);
  const int16_t r = stream ? rtl_fclose(stream) : 0;
  cache_clear();
  slot_wr16(s, SLOT_IN_USE, 0);
  wr8(G_vol_open_files, static_cast<uint8_t>(rd8(G_vol_open_files) - 1));
  return r;
}

uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (!s) return rtl_fread(buf, size, count, stream);
  stream = entry_stream(s);
  const int64_t left = entry_left(s);
  while (count > 0 && static_cast<uint16_t>(uint32_t{size} * count) > left) --count;
  const uint16_t got = rtl_fread(buf, size, count, stream);
  entry_advance(s, uint32_t{size} * got, got != count, stream);
  return got;
}

uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (!s) return file_hread(buf, size, count, stream);
  stream = entry_stream(s);
  const int64_t left = entry_left(s);
  while (count > 0 && static_cast<uint32_t>(size * count) > left) --count;
  const uint16_t got = file_hread(buf, size, count, stream);
  entry_advance(s, size * count, got != count, stream);
  return got;
}

int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (!s) return rtl_fseek(stream, offset, static_cast<int16_t>(whence));
  const auto off = static_cast<uint32_t>(offset);
  const auto size = static_cast<uint32_t>(slot32(s, SLOT_SIZE));
  uint32_t pos = off;
  if (whence == 1) pos = static_cast<uint32_t>(slot32(s, SLOT_POS)) + off;
  if (whence == 2) pos = off < size ? size - off : 0;
  slot_wr32(s, SLOT_POS, static_cast<int32_t>(std::min(pos, size)));
  return 0;
}

int32_t my_ftell(uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  return s ? slot32(s, SLOT_POS) : rtl_ftell(stream);
}

int32_t my_filelength(uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (s) return slot32(s, SLOT_SIZE);
  const int32_t here = rtl_ftell(stream);
  rtl_fseek(stream, 0, 2);
  const int32_t end = rtl_ftell(stream);
  rtl_fseek(stream, here, 0);
  return end;
}

int16_t my_rewind(uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (!s) return rtl_fseek(stream, 0, 0);
  slot_wr32(s, SLOT_POS, 0);
  return 0;
}

int16_t my_fgetc(uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (!s) return rtl_fgetc(stream);
  if (entry_left(s) == 0) return RTL_EOF;
  stream = entry_stream(s);
  const int16_t c = rtl_fgetc(stream);
  // A read that failed moves the entry on by nothing: the entry has not
  // ended there, and my_feof must not say it has.
  const bool failed = c == RTL_EOF;
  entry_advance(s, failed ? 0 : 1, failed, stream);
  return c;
}

int16_t my_feof(uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  if (!s) return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(stream + STREAM_FLAGS)) & STREAM_F_EOF);
  return entry_left(s) == 0 ? 1 : 0;
}

uint16_t my_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  return s ? 0 : rtl_fwrite(buf, size, count, stream);
}

int16_t my_fputc(int16_t c, uint16_t h) {
  uint16_t stream = 0;
  const uint16_t s = entry_of(h, &stream);
  return s ? RTL_EOF : rtl_fputc(c, stream);
}

// ---- Registered handlers -------------------------------------------------------------

int16_t vol_int24() {
  wr8(G_vol_crit_error, 1);
  wr8(G_vol_reopen_flag, 1);
  return rd8(G_vol_in_open) ? 3 : 1;
}

int16_t vol_name_cmp(uint16_t a, uint16_t b) {
  const bool am = ds_rd8(a) == 'M';
  const bool bm = ds_rd8(b) == 'M';
  if (am != bm) return am ? -1 : 1;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t ca = ds_rd8(static_cast<uint16_t>(a + i));
    const uint8_t cb = ds_rd8(static_cast<uint16_t>(b + i));
    if (ca != cb || cb == 0) {
      const int16_t d = static_cast<int16_t>(ca - cb);
      return am ? static_cast<int16_t>(-d) : d;
    }
  }
  return 0;
}

void int24_install() {}
void int24_restore() {}

void volume_register() {
  codeptr_register(PROG_KV, KV_VOL_NAME_CMP, codeptr_thunk<vol_name_cmp>);
  codeptr_register_shared(F_vol_int24, codeptr_thunk<vol_int24>);
}
