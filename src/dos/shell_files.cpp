// The mission shell's file helpers: make_name, res_add_ext, file_read,
// file_write and the realism files.
#include "dos/shell_files.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/control_file.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/shell_services.h"
#include "dos/volume.h"

uint16_t make_name(uint16_t base, int16_t n, uint16_t ext) {
  rtl_strcpy(LM_NAME_BUF, base);
  if (n >= 0) rtl_itoa(n, static_cast<uint16_t>(LM_NAME_BUF + rtl_strlen(LM_NAME_BUF)), 10);
  const uint16_t r = res_add_ext(LM_NAME_BUF, ext);
  if (r != LM_NAME_BUF) rtl_strcpy(LM_NAME_BUF, r);
  return LM_NAME_BUF;
}

uint16_t res_add_ext(uint16_t name, uint16_t ext) {
  rtl_strcat(name, LM_EXT_SEP);
  rtl_strcat(name, ext);
  if (ds_rd16(layout_var(G_vol_active)) != 0) return name;
  rtl_strcpy(LM_KIND_BUF, ext);
  rtl_strcat(LM_KIND_BUF, LM_DIR_SEP);
  rtl_strcat(LM_KIND_BUF, name);
  return LM_KIND_BUF;
}

uint16_t file_read(uint16_t name, uint16_t dst, uint16_t length) {
  const uint16_t h = my_fopen(name, LM_READ_MODE);
  if (!h) return 0;
  const uint16_t got = my_fread(dst, 1, length, h);
  my_fclose(h);
  return got;
}

uint16_t file_read_kept(const char* routine, uint16_t name, uint16_t dst, uint16_t length) {
  const dos_read_watch watch;
  const uint16_t got = file_read(name, dst, length);
  if (watch.failed()) file_read_stop(routine, name);
  return got;
}

void file_write(uint16_t name, uint16_t src, uint16_t length) {
  const uint16_t prefix = layout_var(G_data_prefix);
  // The DOS program built the path in an 80-byte temporary; a longer one
  // (a long install folder) is refused like a file that does not open.
  if (uint32_t{rtl_strlen(prefix)} + rtl_strlen(name) + 1 > LM_PATH_BYTES)
    assert_unported("file_write", LM_FILE_WRITE_LINE, name);
  // Through a temporary beside the file that takes its place only once it
  // is whole: the DOS shell wrote the file in place and checked neither
  // the write nor the close, so a full disk left a cut control, realism
  // or hand-off file that a later start stopped on or half read.
  StackMark mark;
  const uint16_t path = stk_alloc(LM_PATH_BYTES);
  rtl_strcpy(path, prefix);
  rtl_strcat(path, name);
  file_replace_out out;
  if (!file_replace_open_at(path, LM_WRITE_MODE, &out)) assert_unported("file_write", LM_FILE_WRITE_LINE, name);
  file_replace_put(&out, src, length);
  const char* what = nullptr;
  if (file_replace_commit(&out, &what) != file_replace_result::done) file_replace_stop("file_write", name, what);
}

void realism_load(uint16_t name, uint16_t dst) {
  if (file_read_kept("realism_load", name, dst, REALISM_BYTES) == 0) shell_real_apply_preset(dst, 0);
}

void realism_save(uint16_t name, uint16_t src) { file_write(name, src, REALISM_BYTES); }

void realism_save_current() {
  if (ds_rd8(LM_LAUNCH_BYTE) == 1)
    realism_save(LM_REAL_CAREER_NAME, LM_REAL_CAREER);
  else
    realism_save(LM_REAL_SINGLE_NAME, LM_REAL_SINGLE);
}
