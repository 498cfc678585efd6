// Safe writes of the flight program's settings files.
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

bool dos_exists(uint16_t path) {
  uint16_t h = 0;
  if (!dos_open(path, 0, &h)) return false;
  uint16_t ignored = 0;
  dos_close(h, &ignored);
  return true;
}

void report(uint16_t name, const char* what) {
  const std::string n = dos_path_copy(name);
  host_tracef("[prefs] %s: %s; the old file is kept\n", n.c_str(), what);
  std::fprintf(stderr, "%s could not be saved (%s); the old file is kept\n", n.c_str(), what);
}

}  // namespace

void file_replace_temp_name(uint16_t name, uint16_t out) {
  rtl_strcpy(out, name);
  const uint16_t len = rtl_strlen(out);
  if (len == 0) return;
  const auto last = static_cast<uint16_t>(out + len - 1);
  ds_wr8(last, ds_rd8(last) == '$' ? '#' : '$');
}

file_replace_result file_replace_write(uint16_t name, uint16_t mode, std::initializer_list<file_part> parts) {
  StackMark mark;
  const uint16_t len = rtl_strlen(name);
  const uint16_t temp = stk_alloc(uint32_t{len} + 1);
  file_replace_temp_name(name, temp);

  const uint16_t h = my_fopen(temp, mode);
  if (h == 0) return file_replace_result::not_opened;
  // The stream under the layer's handle: a close whose last flush fails
  // leaves it open, and it is closed again below to let it go.
  uint16_t stream = 0;
  entry_of(h, &stream);

  bool written = true;
  for (const file_part& p : parts)
    if (my_fwrite(p.data, 1, p.bytes, h) != p.bytes) written = false;
  const bool closed = my_fclose(h) == 0;
  if (!closed) rtl_fclose(stream);

  // The layer may have put the temporary under the data prefix: the file
  // it replaces lies beside it.
  const uint16_t prefix = layout_var(G_data_prefix);
  uint16_t from = temp, to = name;
  if (rtl_strlen(prefix) != 0) {
    const uint16_t pt = stk_alloc(uint32_t{rtl_strlen(prefix)} + len + 1);
    rtl_strcpy(pt, prefix);
    rtl_strcat(pt, temp);
    if (dos_exists(pt)) {
      const uint16_t pn = stk_alloc(uint32_t{rtl_strlen(prefix)} + len + 1);
      rtl_strcpy(pn, prefix);
      rtl_strcat(pn, name);
      from = pt;
      to = pn;
    }
  }

  uint16_t r = 0;
  if (!written || !closed) {
    dos_unlink(from, &r);
    report(name, written ? "the close failed" : "a write failed");
    return file_replace_result::failed;
  }
  if (!dos_replace(from, to, &r)) {
    const char* what = r == DOSERR_WRITE_FAULT ? "the flush to the disk failed" : "the rename failed";
    dos_unlink(from, &r);
    report(name, what);
    return file_replace_result::failed;
  }
  return file_replace_result::done;
}
