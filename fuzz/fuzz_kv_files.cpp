// Fuzz target: the flight program's sim preferences file as its start-up
// reads it. The input starts with 1 byte of settings, the rest is the file:
//   byte 0   bit 0: the file does not open
//
// A file that opens and holds at least 70 bytes fills the 10-byte block
// and the 60 view-preset bytes with its first 70; anything else gives the
// block its 10 default bytes and leaves the presets as they were. Nothing
// else of the data segment is written outside the software stack's
// temporaries, the stack pointer comes back and the file is closed.
#include <cstdarg>
#include <string>
#include <vector>

#include "common.h"
#include "ds_guard.h"
#include "kit/kit_bytes.h"
#include "memfile.h"
#include "program.h"
#include "core/mem.h"
#include "flight/sim_runtime.h"

// The short file's note goes to the trace, which is off here.
void host_tracef(const char*, ...) {}

namespace {

constexpr size_t SETTINGS = 1;

uint8_t default_byte(uint16_t i) { return static_cast<uint8_t>(0xD0 + i); }
uint8_t preset_byte(uint16_t i) { return static_cast<uint8_t>(0x40 + i); }

void enter() {
  fuzz_enter_program([](layout_table&) {});
  for (uint16_t i = 0; i < SIMPREFS_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_SIMPREFS_DEFAULTS + i), default_byte(i));
  for (uint16_t i = 0; i < VIEW_PRESETS_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_VIEW_PRESETS + i), preset_byte(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  enter();
  const bool refused = (data[0] & 1) != 0;
  const std::vector<uint8_t> file(data + SETTINGS, data + size);
  memfile::load(file.data(), file.size(), false, refused ? 1u : 0u);
  const uint16_t sp = dg_sp;
  const DsGuard g;
  const int16_t used = simprefs_read();
  const bool whole = !refused && file.size() >= SIMPREFS_FILE_BYTES;
  fuzz_check(used == (whole ? 1 : 0), "the file is used only when it holds 70 bytes");
  for (uint16_t i = 0; i < SIMPREFS_BYTES; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(KV_SIM_PREFS + i)) == (whole ? file[i] : default_byte(i)), "the block");
  for (uint16_t i = 0; i < VIEW_PRESETS_BYTES; ++i)
    fuzz_check(ds_rd8(static_cast<uint16_t>(KV_VIEW_PRESETS + i)) == (whole ? file[SIMPREFS_BYTES + i] : preset_byte(i)),
               "the presets");
  g.check({{KV_SIM_PREFS, SIMPREFS_BYTES}, {KV_VIEW_PRESETS, VIEW_PRESETS_BYTES}, ds_stack_room()},
          "only the block and the presets are written");
  fuzz_check(dg_sp == sp, "the stack pointer comes back");
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  std::vector<uint8_t> prefs;
  for (const uint16_t w : {44, 60, 70, 3, 0x77}) kit::push16(prefs, w);
  for (uint16_t i = 0; i < VIEW_PRESETS_BYTES; ++i) prefs.push_back(static_cast<uint8_t>(i));
  const char opens[1] = {0}, refused[1] = {1};
  fuzz_write_seed(dir, "prefs", std::string_view(opens, 1), fuzz_view(prefs));
  prefs.pop_back();
  fuzz_write_seed(dir, "prefs_short", std::string_view(opens, 1), fuzz_view(prefs));
  fuzz_write_seed(dir, "prefs_missing", std::string_view(refused, 1), "");
}
