// The simulation self-tests' output, checks and file reads.
#include "sim/selftest_io.h"

#include "core/mem.h"
#include "dos/volume.h"

uint16_t selftest_str(const std::string& s) {
  const uint16_t p = stk_alloc(static_cast<uint32_t>(s.size() + 1));
  // The loop runs one past the text to write the terminating zero.
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(p + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  return p;
}

void selftest_say(const std::string& fmt, const dos_args& args) {
  StackMark mark;
  rtl_printf(selftest_str(fmt), args);
}

void selftest_check(int32_t& failures, bool ok, const std::string& text, const dos_args& args) {
  selftest_say(std::string(ok ? "  ok: " : "  FAIL: ") + text + "\n", args);
  if (!ok) ++failures;
}

uint16_t selftest_load_file(uint16_t name, uint16_t size) {
  const uint16_t buf = stk_alloc(size);
  // Cleared first so that a short read leaves zeros after the file's bytes.
  for (uint16_t i = 0; i < size; ++i) ds_wr8(static_cast<uint16_t>(buf + i), 0);
  const uint16_t mode = selftest_str("rb");
  const uint16_t h = my_fopen(name, mode);
  // Neither result gives back the buffer or the mode text, so the caller has to restore the stack,
  // and only once it is done with the data.
  if (h == 0) return 0;
  const uint16_t n = my_fread(buf, 1, size, h);
  my_fclose(h);
  return n == 0 ? 0 : buf;
}
