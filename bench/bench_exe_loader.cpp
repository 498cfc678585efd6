// Reading and flattening a synthetic program of the flight program's shape
// (a file of about 500 KB, 60 overlays), and placing the result.
#include "bench_scope.h"

#include "core/exe_loader.h"
#include "core/mem.h"
#include "kit/kit_mz.h"

namespace bench_exe_loader {

namespace {

// The file is built once, on the first call, and both benchmarks share it by reference; each calls
// this before its loop, so the building is never timed.
const kit::Bytes& flight_shaped_file() {
  static const kit::Bytes file = [] {
    kit::MzShape sh = kit::mz_flight_shape();
    sh.resident_refs = 4000;
    sh.overlay_refs = 40;
    return kit::mz_build(kit::mz_overlaid_program(sh)).bytes;
  }();
  return file;
}

void BM_ReadAndFlatten(benchmark::State& state) {
  const kit::Bytes& file = flight_shaped_file();
  char msg[256];
  for (auto _ : state) {
    // A new image for each pass, so none starts with the last one's contents; its construction and
    // destruction count in the time.
    exe_image img;
    if (!mem_read_exe_bytes(file.data(), file.size(), "KV.EXE", state.range(0) != 0, &img, msg, sizeof msg)) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(msg);
      break;
    }
    benchmark::DoNotOptimize(img.image.data());
  }
  // Counts the input file's bytes for both arguments, so their rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
VRNH_BENCHMARK(BM_ReadAndFlatten)->ArgName("flatten")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlaceFlattened(benchmark::State& state) {
  const kit::Bytes& file = flight_shaped_file();
  exe_image img;
  char msg[256];
  // Read and flattened once, outside the loop, so only the placing is timed.
  if (!mem_read_exe_bytes(file.data(), file.size(), "KV.EXE", true, &img, msg, sizeof msg)) {
    state.SkipWithError(msg);
    return;
  }
  for (auto _ : state) {
    mem_place_image(img);
    benchmark::DoNotOptimize(code_rd8(0x4900, 0));
  }
}
VRNH_BENCHMARK(BM_PlaceFlattened)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_exe_loader
