// Fuzz target: control files of arbitrary bytes through both forms of
// control_load. The input's first byte selects the form (bit 0: the
// mission shell's, else the intro's) and, for the intro, which of its two
// names opens (bits 1-2: 0 the first, 1 only the second, 2 or 3 neither); the
// rest is the file.
//
// The intro's record must be the file's bytes, with only the bytes the file
// lacks completed (switches 6-12 to 1, calibration block 0 to its default),
// or all zero when no file opens; the shell's (files of at least 37 bytes,
// shorter ones end the game by design) the file's first 37 bytes with a
// degenerate block 0 replaced. Nothing else of the data segment is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_stdio.h"
#include "dos/shell_files.h"
#include "memfile.h"
#include "program.h"

namespace {

int g_prog = PROG_INTRO;
int g_opens_left = 0;  // rtl_fopen calls before the one that opens (-1: none opens)
constexpr uint16_t CHECK_END = 0xF000;  // the software stack's temporaries lie above

void put(uint16_t off, const char* s) {
  for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
}

}  // namespace

int prog_current_id() { return g_prog; }

uint16_t rtl_fopen(uint16_t, uint16_t) {
  if (g_opens_left < 0) return 0;
  if (g_opens_left-- > 0) return 0;
  return my_fopen(0, 0);
}
uint16_t rtl_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) { return my_fread(buf, size, count, fp); }
int16_t rtl_fclose(uint16_t fp) { return my_fclose(fp); }
uint16_t rtl_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "control_load wrote a file");
  return 0;
}
uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "control_load wrote a file");
  return 0;
}
uint16_t rtl_itoa(int16_t, uint16_t, int16_t) {
  fuzz_check(false, "control_load built a numbered name");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  std::string full;
  for (int i = 0; i < CTRL_REC_BYTES; ++i) full += static_cast<char>(i * 7);
  fuzz_write_seed(dir, "intro_full", "\x00", full);
  fuzz_write_seed(dir, "intro_short", "\x00", full.substr(0, 10));
  fuzz_write_seed(dir, "intro_alt", "\x02", full.substr(0, 20));
  fuzz_write_seed(dir, "intro_none", "\x04", "");
  fuzz_write_seed(dir, "shell", "\x01", full);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t sel = data[0];
  const uint8_t* file = data + 1;
  const size_t n = size - 1;
  g_prog = (sel & 1) ? PROG_LM : PROG_INTRO;
  if (g_prog == PROG_LM && n < CTRL_REC_BYTES) return 0;
  const int opens = (sel >> 1) & 3;
  g_opens_left = opens == 0 ? 0 : opens == 1 ? 1 : -1;

  fuzz_enter_program([](layout_table&) {});
  memfile::load(file, n, false);
  put(INTRO_CTRL_NAME, "CTL.DAT");
  put(INTRO_CTRL_MODE, "rb");
  put(INTRO_CTRL_NAME_ALT, "CTL2.DAT");
  put(INTRO_CTRL_MODE_ALT, "rb");
  put(LM_CTRL_NAME, "CTL.DAT");
  put(LM_READ_MODE, "rb");
  put(layout_var(G_data_prefix), "C:\\G\\");
  const uint16_t rec = layout_var(G_control_prf);
  for (uint16_t i = 0; i < CTRL_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(rec + i), static_cast<uint8_t>(0xE0 + i));
  std::vector<uint8_t> before(CHECK_END);
  for (uint32_t i = 0; i < CHECK_END; ++i) before[i] = ds_rd8(static_cast<uint16_t>(i));

  const int16_t r = control_load();

  // The expected record, from the rules.
  std::vector<uint8_t> want(CTRL_REC_BYTES, 0);
  auto cal_byte = [](size_t b) {
    const auto w = static_cast<uint16_t>(CTRL_CAL_DEFAULT[(b - CTRL_CAL0) / 2]);
    return static_cast<uint8_t>((b - CTRL_CAL0) % 2 ? w >> 8 : w);
  };
  if (g_prog == PROG_LM) {
    fuzz_check(r == 0, "the shell's control_load gives 0");
    for (size_t b = 0; b < CTRL_REC_BYTES; ++b) want[b] = file[b];
    auto word = [&](int i) { return uint16_t(want[CTRL_CAL0 + 2 * i] | want[CTRL_CAL0 + 2 * i + 1] << 8); };
    if (word(2) == word(0) || word(5) == word(3))
      for (size_t b = CTRL_CAL0; b < CTRL_CAL1; ++b) want[b] = cal_byte(b);
  } else if (opens >= 2) {
    fuzz_check(r == 0, "no control file gives 0");
  } else {
    fuzz_check(r == 1, "a control file gives 1");
    for (size_t b = 0; b < CTRL_REC_BYTES; ++b) {
      if (b < n)
        want[b] = file[b];
      else if (n < CTRL_REC_BYTES && b >= CTRL_JOYSTICK && b < CTRL_CAL0)
        want[b] = 1;
      else if (n < CTRL_REC_BYTES && b >= CTRL_CAL0 && b < CTRL_CAL1)
        want[b] = cal_byte(b);
    }
  }
  for (uint32_t i = 0; i < CHECK_END; ++i) {
    const uint8_t got = ds_rd8(static_cast<uint16_t>(i));
    if (i >= rec && i < rec + CTRL_REC_BYTES)
      fuzz_check(got == want[i - rec], "the record is the file's bytes plus defaults");
    else
      fuzz_check(got == before[i], "nothing else of the data segment is written");
  }
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}
