// The flight program's whole-file loader.
#include "dos/file_load.h"

#include <string>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/volume.h"

namespace {

std::string ds_text(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 0x100; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

[[noreturn]] void load_failed(uint16_t line, uint16_t name) {
  host_fatal("file_load: assertion at line %u for %s (the module name is not ported)", line, ds_text(name).c_str());
}

}  // namespace

void file_load(uint16_t buf, uint16_t size, uint16_t count, uint16_t name) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) load_failed(FILE_LOAD_LINE_OPEN, name);
  const auto want = static_cast<uint16_t>(size * count);
  const uint16_t got = want == 0 ? 0 : my_fread(buf, 1, want, h);
  my_fclose(h);
  if (got < want) load_failed(FILE_LOAD_LINE_SHORT, name);
}
