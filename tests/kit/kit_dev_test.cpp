// The self-test program fixture.
#include "kit/kit_dev_test.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/volume.h"
#include "kit/kit_chunk.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_heap.h"
#include "kit/kit_stdio.h"

namespace kit {

namespace {

// Above the library's arrays: the volume layer's buffers, then the
// variables, then the chunk and graphics arrays.
constexpr uint16_t VOL_FILES_PLACE = 0x3000;   // 10 slots of 18 bytes
// The buffers are packed with room to spare: 3100h plus 80 bytes ends at 3150h, below the next
// place at 3180h. A longer buffer needs its neighbours moved by hand, since the asserts below do
// not cover these.
constexpr uint16_t PREFIX_PLACE = 0x3100;      // data_prefix, 80 bytes
constexpr uint16_t SUBDIR_PLACE = 0x3180;      // 60 bytes
constexpr uint16_t HDR_PLACE = 0x31C0;         // 22 bytes
constexpr uint16_t VAR_BASE = 0x3600;          // variables 10h apart
constexpr uint16_t CHUNK_PLACE = 0x4C00;
constexpr uint16_t GFX_PLACE = 0x5400;
// From 3600h to 4C00h there is room for 352 variables at 10h each; one more stops the build
// instead of letting variables run into the chunk arrays.
static_assert(VAR_BASE + LAYOUT_VAR_COUNT * 0x10 <= CHUNK_PLACE);
static_assert(CHUNK_PLACE + CHUNK_VAR_PLACES_BYTES <= GFX_PLACE);
static_assert(GFX_PLACE + GFX_VAR_PLACES_BYTES <= RTL_HEAP_START);

std::function<void()> g_start;
bool g_registered = false;

void run_start() {
  if (g_start) g_start();
}

int main_runs(int, uint16_t) { return DEV_TEST_MAIN_RAN; }

}  // namespace

AtProgramStart::AtProgramStart(std::function<void()> f) {
  // The hook is registered by the first guard and stays, so later guards just swap the function it
  // calls.
  if (!g_registered) {
    prog_hook_register(PROG_AT_START, DEV_TEST_START_HOOK_ORDER, run_start);
    g_registered = true;
  }
  g_start = std::move(f);
}

// An empty function turns the hook into a no-op. An earlier guard's function is not brought back,
// so guards do not nest.
AtProgramStart::~AtProgramStart() { g_start = nullptr; }

LayoutSpec dev_test_layout() {
  LayoutSpec l;
  l.var_base = VAR_BASE;
  l.var_stride = 0x10;
  // Variables named here leave the 10h grid, because they are arrays or have a fixed place.
  l.var_at = {{G_Uopenfd, STDIO_OPENFD_AT}, {G_UdosErrorToSV, STDIO_DOSERR_AT}, {G_Ustreams, STDIO_STREAMS_AT},
              {G_vol_files, VOL_FILES_PLACE}, {G_data_prefix, PREFIX_PLACE},      {G_vol_subdir_buf, SUBDIR_PLACE},
              {G_vol_hdr_buf, HDR_PLACE}};
  for (const auto& p : chunk_var_places(CHUNK_PLACE)) l.var_at.push_back(p);
  for (const auto& p : gfx_var_places(GFX_PLACE)) l.var_at.push_back(p);
  return l;
}

void dev_test_program_start() {
  library_start();
  const std::string prefix = "C:\\KESTROM\\VRNH\\";
  // The loop runs one past the text to write the closing zero: 16 characters, 17 bytes.
  for (size_t i = 0; i <= prefix.size(); ++i)
    ds_wr8(static_cast<uint16_t>(layout_var(G_data_prefix) + i), i < prefix.size() ? static_cast<uint8_t>(prefix[i]) : 0);
  volume_register();
}

DevTestRun dev_test_run(const TempDir& folder, int id, const char* test) {
  setenv_for_test("VRNH_TEST", test);
  DevProgramFile file(folder, id, main_runs, dev_test_layout());
  DevTestRun r;
  StdoutCapture out;
  StderrCapture err;
  // Exit alone is caught; another exception passes on to the test, and the captures end as the
  // stack unwinds.
  try {
    r.status = file.run();
  } catch (const Exit& e) {
    r.status = e.status;
    r.exited = true;
    // host_exit shut the host down: the folder again, for the next run.
    host_init_files(folder.str().c_str());
  }
  r.out = out.text();
  r.err = err.text();
  return r;
}

}  // namespace kit
