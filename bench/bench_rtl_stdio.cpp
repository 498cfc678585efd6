// Buffered stream output: rtl_fwrite of 100-byte records to a binary file
// stream with the library's 512-byte buffer, as the programs write their
// tapes and tables.
#include "bench_scope.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"

namespace bench_rtl_stdio {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t DGROUP = 0x1000;
constexpr uint16_t OPENFD_AT = 0x0100;
constexpr uint16_t DOSERR_AT = 0x0130;
constexpr uint16_t STREAMS_AT = 0x0200;
// At 16 bytes apart, 768 variables fit between here and DATA_AT (0x3000 / 0x10).
constexpr uint16_t VARS_AT = 0x1000;  // every other variable, 10h apart
constexpr uint16_t DATA_AT = 0x4000;
constexpr uint16_t HEAP_AT = 0x8000;
constexpr uint16_t RECORD = 100;
constexpr uint16_t RECORDS_PER_FILE = 600;  // rewound after this many

void put_str(uint16_t off, const char* s) {
  for (uint16_t i = 0;; ++i) {
    // The zero is stored before the loop ends, so the copy is terminated.
    ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
    if (!s[i]) break;
  }
}

// A layout in which every shared variable and routine is known.
std::unique_ptr<layout_table> bench_layout() {
  auto t = std::make_unique<layout_table>();
  t->name = "bench";
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(*t, i, VARS_AT + 0x10u * static_cast<unsigned>(i));
  // Routines get distinct non-zero values, 0x01000010 for the first and 0x01000020 for the second.
  for (int i = 0; i < LAYOUT_FN_COUNT; ++i) layout_set_fn(*t, i, 0x01000010u + 0x10u * static_cast<unsigned>(i));
  // These three come after the loop because they replace the spaced-out offsets it gave them; they
  // are tables that need more than 16 bytes.
  layout_set_var(*t, G_Uopenfd, OPENFD_AT);
  layout_set_var(*t, G_UdosErrorToSV, DOSERR_AT);
  layout_set_var(*t, G_Ustreams, STREAMS_AT);
  return t;
}

void BM_FwriteBuffered(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("vrnh-bench-stdio-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  if (!host_init_files(dir.string().c_str())) {
    state.SkipWithError("host_init_files failed");
    return;
  }
  mem_init_machine();
  const auto layout = bench_layout();
  // The table is owned by this function, so the pointer is valid only while it runs and is cleared
  // at the end. It must be set before the layout_var calls below.
  prog_layout = layout.get();
  cur_dgroup = DGROUP;
  dg_sp = 0;
  ds_wr16(layout_var(G_Unfile), STREAM_TABLE_ROOM);
  ds_wr16(layout_var(G_Ufmode), 0x8000);
  ds_wr16(layout_var(G_UnotUmask), 0xFFFF);
  for (uint16_t i = 0; i < STREAM_TABLE_ROOM; ++i) ds_wr16(static_cast<uint16_t>(OPENFD_AT + 2 * i), 0);
  // The near heap starts above the names and the record at DATA_AT, so what it hands out does not
  // overlap them.
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  dos_prog_start();
  rtl_setupio();
  put_str(DATA_AT, "BENCH.DAT");
  // "BENCH.DAT" with its zero takes 10 bytes, so the mode fits 16 bytes on and the record 32 on.
  put_str(DATA_AT + 0x10, "wb");
  const uint16_t fp = rtl_fopen(DATA_AT, DATA_AT + 0x10);
  if (fp == 0) {
    state.SkipWithError("fopen failed");
    return;
  }
  const uint16_t rec = DATA_AT + 0x20;
  for (uint16_t i = 0; i < RECORD; ++i) ds_wr8(static_cast<uint16_t>(rec + i), static_cast<uint8_t>(i));
  uint16_t n = 0;
  for (auto _ : state) {
    // 512 is no multiple of 100: five records fill 500 bytes and the sixth crosses the buffer's
    // end.
    benchmark::DoNotOptimize(rtl_fwrite(rec, RECORD, 1, fp));
    // 600 records of 100 bytes keep the file to 60,000 bytes; the rewind is timed too, spread over
    // those 600 writes.
    if (++n == RECORDS_PER_FILE) {  // keep the file small
      n = 0;
      rtl_rewind(fp);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECORD);
  // The stream is closed first, while its handle, the layout and the host are still there to write
  // out what the buffer holds.
  rtl_fclose(fp);
  dos_close_all();
  prog_layout = nullptr;
  host_shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
VRNH_BENCHMARK(BM_FwriteBuffered);

}  // namespace

}  // namespace bench_rtl_stdio
