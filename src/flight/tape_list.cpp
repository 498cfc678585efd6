// The tape list file and the tapes behind it (module 3A56 with the version
// reader's module 3A7F): the directory search written as 32-byte entries,
// the marking of tapes the player cannot play, the explanation of a marked
// tape, the reserved DOS device names, and renames and deletes under the
// install path. Tapes are the pilot's files, maybe foreign or damaged:
// every read stays inside its file, and a tape that does not open or is cut
// short is marked rather than stopping the list.
#include "flight/tape_list.h"

#include <string>

#include "core/codeptr.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "dos/error_exits.h"
#include "dos/file_replace.h"
#include "dos/res_name.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "flight/tape_format.h"

namespace {

// The near string at off, at most max bytes.
std::string tl_str(uint16_t off, size_t max = 128) {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

uint16_t tl_at(uint16_t base, size_t i) { return static_cast<uint16_t>(base + i); }

// The install path with the near name after it, as a stack string (the
// caller holds a StackMark).
uint16_t tl_install_path(uint16_t name) { return lit((tl_str(KV_INSTALL_DIR) + tl_str(name)).c_str()); }

// install path + tape directory + name + the tape extension.
uint16_t tl_tape_path(uint16_t name) {
  const std::string file = tl_str(make_filename(name, KV_TAPE_EXT));
  return lit((tl_str(KV_INSTALL_DIR) + tl_str(KV_TAPE_DIR) + file).c_str());
}

enum class TlHead { ok, no_open, short_read };

// Header into hdr (66 bytes), module block into buf (364 bytes).
TlHead tl_read_head(uint16_t hdr, uint16_t buf, uint16_t name) {
  uint16_t h = 0;
  {
    StackMark mark;
    h = my_fopen(tl_tape_path(name), KV_TAPE_OPEN_MODE);
  }
  if (h == 0) return TlHead::no_open;
  const bool whole = my_fread(hdr, TAPE_HEADER_SIZE, 1, h) == 1 && my_fread(buf, MODULE_BLOCK_SIZE, 1, h) == 1;
  my_fclose(h);
  return whole ? TlHead::ok : TlHead::short_read;
}

// The entry name at entry as a near string on the stack (NUL forced within
// its 28 bytes).
uint16_t tl_entry_name(uint16_t entry) {
  const uint16_t name = stk_alloc(TLE_NAME_BYTES + 1);
  for (uint16_t i = 0; i < TLE_NAME_BYTES; ++i) ds_wr8(tl_at(name, i), ds_rd8(tl_at(entry, TLE_NAME + i)));
  ds_wr8(tl_at(name, TLE_NAME_BYTES), 0);
  return name;
}

// Whether the tape is one the player plays: it opens, holds its header and
// module block, is of version 18 and was finished.
bool tl_playable(uint16_t name) {
  StackMark mark;
  const uint16_t hdr = stk_alloc(TAPE_HEADER_SIZE);
  const uint16_t buf = stk_alloc(MODULE_BLOCK_SIZE);
  if (tl_read_head(hdr, buf, name) != TlHead::ok) return false;
  return ds_rd16(tl_at(hdr, TH_VERSION)) == TAPE_VERSION && (ds_rd16(tl_at(hdr, TH_FLAGS)) & TH_FINISHED) != 0;
}

far_ptr tl_far(uint32_t file_addr) { return codeptr_far(file_addr); }

}  // namespace

uint16_t list_file_open(uint16_t name, uint16_t mode) {
  uint16_t h = 0;
  {
    StackMark mark;
    h = my_fopen(tl_install_path(name), mode);
  }
  if (h == 0) h = my_fopen(name, mode);
  return h;
}

int16_t list_read_entry(int16_t index, uint16_t dest) {
  if (index < 0) return 0;
  const uint16_t h = list_file_open(KV_TAPE_LIST_NAME, KV_READ_MODE);
  if (h == 0) return 0;
  int16_t whole = 0;
  if (my_fseek(h, int32_t{index} * TLE_SIZE, 0) == 0) whole = my_fread(dest, TLE_SIZE, 1, h) == 1 ? 1 : 0;
  my_fclose(h);
  return whole;
}

void write_name_rec(uint16_t file, uint16_t name) {
  StackMark mark;
  const uint16_t e = stk_alloc(TLE_SIZE);
  rtl_memset(e, 0, TLE_SIZE);
  uint16_t i = 0;
  for (; ds_rd8(tl_at(name, i)) != 0 && ds_rd8(tl_at(name, i)) != '.' && i < TLE_NAME_BYTES - 1; ++i)
    ds_wr8(tl_at(e, TLE_NAME + i), ds_rd8(tl_at(name, i)));
  while (ds_rd8(tl_at(name, i)) != 0 && ds_rd8(tl_at(name, i)) != '.') ++i;
  if (ds_rd8(tl_at(name, i)) == '.') {
    ++i;
    for (uint16_t k = 0; k < TLE_EXT_BYTES - 1 && ds_rd8(tl_at(name, i + k)) != 0; ++k)
      ds_wr8(tl_at(e, TLE_EXT + k), ds_rd8(tl_at(name, i + k)));
  }
  my_fwrite(e, TLE_SIZE, 1, file);
}

int16_t list_files(uint16_t pattern, uint16_t leave_out) {
  const uint16_t h = list_file_open(KV_TAPE_LIST_NAME, KV_TAPE_LIST_WMODE);
  if (h == 0) assert_fail0(tl_far(TAPE_LIST_MODULE), TAPE_LIST_LINE_OPEN);
  int16_t count = 0;
  {
    StackMark mark;
    const uint16_t ff = stk_alloc(FIND_REC_SIZE);
    const uint16_t path = tl_install_path(pattern);
    for (int16_t r = rtl_findfirst(path, ff, 0); r == 0; r = rtl_findnext(ff)) {
      const uint16_t found = tl_at(ff, FIND_NAME);
      if (leave_out != 0 && rtl_stricmp(found, leave_out) == 0) continue;
      write_name_rec(h, found);
      ++count;
    }
  }
  my_fclose(h);
  return count;
}

int16_t list_files_all(uint16_t pattern) { return list_files(pattern, 0); }

int16_t list_other_tapes(uint16_t pattern) { return list_files(pattern, KV_VCR_TAPE_NAME); }

int16_t tape_version(uint16_t buf, uint16_t name) {
  StackMark mark;
  const uint16_t hdr = stk_alloc(TAPE_HEADER_SIZE);
  switch (tl_read_head(hdr, buf, name)) {
    case TlHead::no_open: assert_fail0(tl_far(TAPE_VERSION_MODULE), TAPE_VERSION_LINE_OPEN);
    case TlHead::short_read: assert_fail0(tl_far(TAPE_VERSION_MODULE), TAPE_VERSION_LINE_SHORT);
    case TlHead::ok: break;
  }
  return static_cast<int16_t>(ds_rd16(tl_at(hdr, TH_VERSION)));
}

int16_t tape_head_read(uint16_t buf, uint16_t name, uint16_t* flags) {
  StackMark mark;
  const uint16_t hdr = stk_alloc(TAPE_HEADER_SIZE);
  if (tl_read_head(hdr, buf, name) != TlHead::ok) return -1;
  if (flags != nullptr) *flags = ds_rd16(tl_at(hdr, TH_FLAGS));
  return static_cast<int16_t>(ds_rd16(tl_at(hdr, TH_VERSION)));
}

int16_t validate_tape_list() {
  const uint16_t h = list_file_open(KV_TAPE_LIST_NAME, KV_TAPE_LIST_RWMODE);
  if (h == 0) assert_fail0(tl_far(TAPE_VERSION_MODULE), TAPE_VALIDATE_LINE_OPEN);
  int16_t count = 0;
  StackMark mark;
  const uint16_t e = stk_alloc(TLE_SIZE);
  // A read that failed, of the list or of a tape, stops: a tape is never
  // marked unplayable in the list, nor the list taken as ended, for it.
  const dos_read_watch watch;
  for (int32_t at = 0; my_fseek(h, at, 0) == 0 && my_fread(e, TLE_SIZE, 1, h) == 1; at += TLE_SIZE) {
    if (is_marked(e) != 0) continue;
    bool playable = false;
    {
      StackMark inner;
      const uint16_t name = tl_entry_name(e);
      playable = tl_playable(name);
      if (watch.failed()) {
        my_fclose(h);
        file_read_stop("validate_tape_list", tl_tape_path(name));
      }
    }
    if (playable) {
      ++count;
      continue;
    }
    // The name moves right by one behind the mark; its last byte stays 0.
    for (uint16_t i = TLE_NAME_BYTES - 2; i > 0; --i) ds_wr8(tl_at(e, i), ds_rd8(tl_at(e, i - 1)));
    ds_wr8(tl_at(e, TLE_NAME), TLE_MARK);
    ds_wr8(tl_at(e, TLE_NAME_BYTES - 1), 0);
    if (my_fseek(h, at, 0) == 0) my_fwrite(e, TLE_SIZE, 1, h);
  }
  my_fclose(h);
  if (watch.failed()) file_read_stop("validate_tape_list", KV_TAPE_LIST_NAME);
  return count;
}

int16_t is_marked(uint16_t entry) { return ds_rd8(entry) == TLE_MARK ? 1 : 0; }

void unmarked_name(uint16_t dest, uint16_t entry) {
  const uint16_t from = is_marked(entry) != 0 ? static_cast<uint16_t>(entry + 1) : entry;
  uint16_t i = 0;
  for (; i < TLE_NAME_BYTES - 1 && ds_rd8(tl_at(from, i)) != 0; ++i) ds_wr8(tl_at(dest, i), ds_rd8(tl_at(from, i)));
  ds_wr8(tl_at(dest, i), 0);
}

int16_t reserved_dos_name(uint16_t name) {
  if (rtl_strlen(name) < 3) return 0;
  for (uint16_t r : KV_RESERVED_NAMES)
    if (rtl_strnicmp(name, r, 3) == 0) return 1;
  const uint8_t after = ds_rd8(tl_at(name, 3));
  const bool digit = (ds_rd8(tl_at(KV_CHAR_CLASS, after)) & CHAR_CLASS_DIGIT) != 0;
  for (uint16_t r : KV_RESERVED_NUMBERED)
    if (rtl_strnicmp(name, r, 3) == 0 && digit) return 1;
  return 0;
}

int16_t demo_list_copy() {
  const uint16_t in = list_file_open(KV_TAPE_LIST_NAME, KV_READ_MODE);
  const uint16_t out = in == 0 ? 0 : list_file_open(KV_DEMO_LIST_NAME, KV_TAPE_LIST_WMODE);
  if (in == 0 || out == 0) {
    if (in != 0) my_fclose(in);
    return -1;
  }
  int16_t copied = 0;
  StackMark mark;
  const uint16_t e = stk_alloc(TLE_SIZE);
  while (my_fread(e, TLE_SIZE, 1, in) == 1) {
    if (is_marked(e) != 0) continue;
    my_fwrite(e, TLE_SIZE, 1, out);
    ++copied;
  }
  my_fclose(in);
  my_fclose(out);
  return copied;
}

int16_t demo_list_read(int16_t index, uint16_t dest) {
  if (index < 0) return 0;
  const uint16_t h = list_file_open(KV_DEMO_LIST_NAME, KV_READ_MODE);
  if (h == 0) return -1;
  const bool whole = my_fseek(h, int32_t{index} * TLE_SIZE, 0) == 0 && my_fread(dest, TLE_SIZE, 1, h) == 1;
  my_fclose(h);
  return whole ? 1 : 0;
}

int16_t tape_rename(uint16_t from, uint16_t to) {
  StackMark mark;
  uint16_t r = 0;
  return dos_rename(tl_install_path(from), tl_install_path(to), &r) ? 1 : 0;
}

int16_t tape_unlink(uint16_t name) {
  StackMark mark;
  uint16_t r = 0;
  return dos_unlink(tl_install_path(name), &r) ? 1 : 0;
}
