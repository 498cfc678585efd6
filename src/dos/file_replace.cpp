// Safe writes of the game's small files.
#include "dos/file_replace.h"

#include <cstdio>
#include <string>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"

namespace {

void report(uint16_t name, const char* what) {
  const std::string n = dos_path_copy(name);
  host_tracef("[small files] %s: %s; the old file is kept\n", n.c_str(), what);
  std::fprintf(stderr, "%s could not be saved (%s); the old file is kept\n", n.c_str(), what);
}

// The temporary's name of the near-named file, on the data-segment stack
// (under the caller's mark).
uint16_t stacked_temp_name(uint16_t name) {
  const uint16_t temp = stk_alloc(uint32_t{rtl_strlen(name)} + 1);
  file_replace_temp_name(name, temp);
  return temp;
}

// The temporary's path and the file's, on the data-segment stack (under
// the caller's mark): where the temporary was opened, under the data
// prefix or by its bare name, and the file it replaces beside it.
void temp_paths(const file_replace_out& out, uint16_t* from, uint16_t* to) {
  const uint16_t name = out.name;
  const uint16_t len = rtl_strlen(name);
  const uint16_t temp = stacked_temp_name(name);
  *from = temp;
  *to = name;
  if (!out.prefixed) return;
  const uint16_t prefix = layout_var(G_data_prefix);
  const uint16_t pt = stk_alloc(uint32_t{rtl_strlen(prefix)} + len + 1);
  rtl_strcpy(pt, prefix);
  rtl_strcat(pt, temp);
  const uint16_t pn = stk_alloc(uint32_t{rtl_strlen(prefix)} + len + 1);
  rtl_strcpy(pn, prefix);
  rtl_strcat(pn, name);
  *from = pt;
  *to = pn;
}

// Closes the temporary; false when its close failed. The stream under the
// layer's handle is let go all the same: a close whose last flush fails
// leaves it open, and it is closed again.
bool close_temp(file_replace_out* out) {
  const bool closed = my_fclose(out->h) == 0;
  if (!closed) rtl_fclose(out->stream);
  out->h = 0;
  out->stream = 0;
  return closed;
}

}  // namespace

void file_side_name(uint16_t name, uint16_t out, char mark, char alt) {
  rtl_strcpy(out, name);
  const uint16_t len = rtl_strlen(out);
  if (len == 0) return;
  const auto last = static_cast<uint16_t>(out + len - 1);
  const auto m = static_cast<uint8_t>(mark);
  ds_wr8(last, ds_rd8(last) == m ? static_cast<uint8_t>(alt) : m);
}

void file_replace_temp_name(uint16_t name, uint16_t out) { file_side_name(name, out, '$', '#'); }

bool file_replace_open(uint16_t name, uint16_t mode, file_replace_out* out) {
  *out = file_replace_out{};
  out->name = name;
  StackMark mark;
  const uint16_t temp = stacked_temp_name(name);
  // Only by the loose file's roads, the two that file_replace_temp_is
  // looks at: never the extension folder, where another file (a copy's
  // source among them) would be emptied and written.
  out->h = my_fopen_loose(temp, mode, &out->prefixed);
  if (out->h == 0) return false;
  entry_of(out->h, &out->stream);
  return true;
}

bool file_replace_open_at(uint16_t path, uint16_t mode, file_replace_out* out) {
  *out = file_replace_out{};
  out->name = path;
  out->at_path = true;
  StackMark mark;
  const uint16_t temp = stacked_temp_name(path);
  out->h = rtl_fopen(temp, mode);
  out->stream = out->h;
  return out->h != 0;
}

bool file_replace_temp_is(uint16_t name, uint16_t h) {
  StackMark mark;
  const uint16_t temp = stacked_temp_name(name);
  return vol_real_file_is(temp, h);
}

bool file_replace_put(file_replace_out* out, uint16_t data, uint16_t bytes) {
  if (out->h != 0 && my_fwrite(data, 1, bytes, out->h) == bytes) return true;
  out->written = false;
  return false;
}

file_replace_result file_replace_commit(file_replace_out* out, const char** what) {
  // Nothing open (never opened, or already committed or given up): there
  // is no temporary of this write to put in place or to remove.
  if (out->h == 0) {
    *what = "no temporary was open";
    return file_replace_result::failed;
  }
  const bool closed = close_temp(out);
  StackMark mark;
  uint16_t from = 0, to = 0, r = 0;
  temp_paths(*out, &from, &to);
  if (!out->written || !closed) {
    dos_unlink(from, &r);
    *what = out->written ? "the close failed" : "a write failed";
    return file_replace_result::failed;
  }
  if (!dos_replace(from, to, &r)) {
    *what = r == DOSERR_WRITE_FAULT ? "the flush to the disk failed" : "the rename failed";
    dos_unlink(from, &r);
    return file_replace_result::failed;
  }
  return file_replace_result::done;
}

void file_replace_drop(file_replace_out* out) {
  if (out->h == 0) return;
  close_temp(out);
  StackMark mark;
  uint16_t from = 0, to = 0, r = 0;
  temp_paths(*out, &from, &to);
  dos_unlink(from, &r);
}

void file_replace_stop(const char* routine, uint16_t name, const char* what) {
  host_fatal(FILE_MSG_NOT_SAVED, routine, dos_path_copy(name).c_str(), what);
}

void file_read_stop(const char* routine, uint16_t name) {
  host_fatal(FILE_MSG_NOT_READ, routine, dos_path_copy(name).c_str());
}

file_replace_result file_replace_write(uint16_t name, uint16_t mode, std::initializer_list<file_part> parts) {
  file_replace_out out;
  if (!file_replace_open(name, mode, &out)) return file_replace_result::not_opened;
  for (const file_part& p : parts) file_replace_put(&out, p.data, p.bytes);
  const char* what = nullptr;
  const file_replace_result r = file_replace_commit(&out, &what);
  if (r == file_replace_result::failed) report(name, what);
  return r;
}
