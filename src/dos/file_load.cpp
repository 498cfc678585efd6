// The flight program's whole-file loader.
#include "dos/file_load.h"

#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/volume.h"

namespace {

[[noreturn]] void load_failed(uint16_t line, uint16_t name) {
  host_fatal("file_load: assertion at line %u for %s (the module name is not ported)", line, dos_path_copy(name).c_str());
}

}  // namespace

void file_load(uint16_t buf, uint16_t size, uint16_t count, uint16_t name) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) load_failed(FILE_LOAD_LINE_OPEN, name);
  const auto want = static_cast<uint16_t>(size * count);
  // A zero product skips the read, and the length check below then passes with buf untouched.
  const uint16_t got = want == 0 ? 0 : my_fread(buf, 1, want, h);
  // The close comes before the length check because load_failed does not return.
  my_fclose(h);
  if (got < want) load_failed(FILE_LOAD_LINE_SHORT, name);
}
