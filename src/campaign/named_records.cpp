// The rank and medal files' common reader.
#include "campaign/named_records.h"

#include <string>

#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/volume.h"

namespace {

struct Reading {
  const char* routine;
  uint16_t file;
  std::string name;

  [[noreturn]] void refuse(const std::string& fault) const {
    my_fclose(file);
    host_fatal("%s: %s: %s", routine, name.c_str(), fault.c_str());
  }

  // Low byte first: 34h 12h gives 1234h. A negative low byte skips the second read, so one check
  // catches an end at either byte.
  uint16_t word(const std::string& what) const {
    const int16_t lo = my_fgetc(file);
    const int16_t hi = lo < 0 ? -1 : my_fgetc(file);
    if (hi < 0) refuse("the file ends before its " + what);
    return static_cast<uint16_t>(static_cast<uint16_t>(lo) | static_cast<uint16_t>(hi) << 8);
  }
};

}  // namespace

void named_records_read(const char* routine, const char* kind, const char* kinds, uint16_t path, uint16_t mode,
                        far_ptr module, uint16_t line_missing, uint16_t rec_bytes, const NamedRecordsAt& at) {
  const uint16_t file = my_fopen(path, mode);
  if (file == 0) assert_fail(module, line_missing, path);
  const Reading r{routine, file, dos_path_copy(path)};
  const uint16_t count = r.word(std::string(kind) + " count");
  // The block size is passed on as 16 bits. With 10-byte records a count of 6553 passes (65530),
  // while 6554 would wrap to 4 and is refused.
  if (uint32_t{count} * rec_bytes > 0xFFFF)
    r.refuse("a count of " + std::to_string(static_cast<int16_t>(count)) + " " + kinds + " does not fit a block");
  ds_wr16(at.count, count);
  const uint16_t records = xmalloc(static_cast<uint16_t>(count * rec_bytes));
  ds_wr16(at.records, records);
  if (my_fread(records, rec_bytes, count, file) != count) r.refuse(std::string("the file ends inside its ") + kinds);
  const uint16_t size = r.word("text size");
  const uint16_t text = xmalloc(size);
  ds_wr16(at.text, text);
  if (my_fread(text, 1, size, file) != size) r.refuse("the file ends inside its names");
  // Closed before the names are checked, which is why a bad name below stops through host_fatal
  // directly: refuse would close the file a second time.
  my_fclose(file);
  // Each name must end inside the text: the screens copy it as a string.
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t rec = static_cast<uint16_t>(records + rec_bytes * i);
    const uint16_t off = ds_rd16(rec);
    uint16_t end = off;
    while (end < size && ds_rd8(static_cast<uint16_t>(text + end)) != 0) ++end;
    // An offset at or past size skips the scan and is refused here as well, so with an empty text
    // any record fails.
    if (end >= size)
      host_fatal("%s: %s: the name of %s %u at %u has no end in its %u bytes of names", routine, r.name.c_str(), kind, i,
                 off, size);
    // The stored offset counts from the start of the text: with text at 4000h, offset 6 becomes
    // 4006h. Records before a refused one have already been changed.
    ds_wr16(rec, static_cast<uint16_t>(text + off));
  }
}
