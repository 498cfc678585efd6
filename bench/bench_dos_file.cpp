// A 64 KiB file read through the DOS file services into `mem`, in the two
// 32 KiB pieces a far block read uses.
#include "bench_scope.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_file.h"

namespace bench_dos_file {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t FILE_BYTES = 0x10000;
// Two pieces make up the file: 2 * 0x8000 = 0x10000, a size that would not fit in a 16-bit count.
constexpr uint16_t PIECE = 0x8000;
constexpr uint16_t PATH_OFF = 0x0100;
constexpr uint16_t TARGET_SEG = 0x3000;

void BM_DosRead64K(benchmark::State& state) {
  // The random suffix keeps runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("vrnh-bench-dos-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  {
    // The inner scope closes the stream, so all the bytes are written out before the DOS services
    // open the file.
    std::ofstream f(dir / "BIG.DAT", std::ios::binary);
    const std::string bytes(FILE_BYTES, 'x');
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (!host_init_files(dir.string().c_str())) {
    state.SkipWithError("host_init_files failed");
    return;
  }
  mem_init_machine();
  cur_dgroup = 0x1000;
  const char name[] = "big.dat";
  // sizeof counts the terminating zero, so the name is planted as a complete string.
  for (uint16_t i = 0; i < sizeof name; ++i) ds_wr8(static_cast<uint16_t>(PATH_OFF + i), static_cast<uint8_t>(name[i]));
  dos_prog_start();
  uint16_t h = 0, r = 0;
  if (!dos_open(PATH_OFF, 0, &h)) {
    state.SkipWithError("open failed");
    return;
  }
  uint32_t pos = 0;
  for (auto _ : state) {
    // Back to the start each time; otherwise every iteration after the first would read at the end
    // of the file.
    dos_lseek(h, 0, 0, &pos, &r);
    dos_read(h, make_far(TARGET_SEG, 0), PIECE, &r);
    // PIECE / 16 is 0x800 paragraphs, so the second half lands at segment 0x3800, right behind the
    // first.
    dos_read(h, make_far(TARGET_SEG + PIECE / 16, 0), PIECE, &r);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_BYTES);
  dos_close_all();
  host_shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
VRNH_BENCHMARK(BM_DosRead64K);

}  // namespace

}  // namespace bench_dos_file
