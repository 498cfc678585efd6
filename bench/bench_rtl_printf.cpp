// The DOS library's printf of a typical status line (a name, a padded
// number, a hexadecimal word and a long): through standard output as a
// buffered binary stream on a file, and the printer alone into a string.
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
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"

namespace bench_rtl_printf {

namespace {

namespace fs = std::filesystem;

// Offsets in the data segment, spaced so that no item runs into the next: the 512-byte stream
// buffer, for one, fills 0x0800 to 0x09FF and the format string starts at 0x0C00.
constexpr uint16_t CLASS_AT = 0x0100;
constexpr uint16_t NULL_AT = 0x0180;
constexpr uint16_t STREAMS_AT = 0x0200;
constexpr uint16_t OPENFD_AT = 0x0400;
constexpr uint16_t NFILE_AT = 0x0440;
constexpr uint16_t EXITBUF_AT = 0x0450;
constexpr uint16_t DOSERRNO_AT = 0x0460;
constexpr uint16_t DOSERR_TABLE_AT = 0x0480;  // 89 bytes
constexpr uint16_t BUF_AT = 0x0800;
constexpr uint16_t FMT_AT = 0x0C00;
constexpr uint16_t NAME_AT = 0x0D00;
constexpr uint16_t OUT_AT = 0x0E00;

uint16_t at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

// Writes each byte before testing it, so the terminating zero is copied too and an empty string
// still writes one byte.
void put_str(uint16_t off, const char* s) {
  do ds_wr8(off++, static_cast<uint8_t>(*s)); while (*s++ != 0);
}

// A running program with the printer's tables and the stream variables.
void enter_printf_program() {
  // Built on the first call and shared by both benchmarks. It is static because prog_layout keeps
  // a bare pointer to it after this function returns.
  static const auto table = [] {
    auto t = std::make_unique<layout_table>();
    t->name = "bench";
    // Every entry starts out absent, so only the variables given an offset below exist for the
    // library code; a routine that needs another one must have it added here.
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(*t, i, LAYOUT_ENTRY_ABSENT);
    for (int i = 0; i < LAYOUT_FN_COUNT; ++i) layout_set_fn(*t, i, LAYOUT_ENTRY_ABSENT);
    layout_set_var(*t, G_Uvpr_class, CLASS_AT);
    layout_set_var(*t, G_Uvpr_null, NULL_AT);
    layout_set_var(*t, G_Ustreams, STREAMS_AT);
    layout_set_var(*t, G_Uopenfd, OPENFD_AT);
    layout_set_var(*t, G_Unfile, NFILE_AT);
    layout_set_var(*t, G_Uexitbuf, EXITBUF_AT);
    layout_set_var(*t, G_Udoserrno, DOSERRNO_AT);
    layout_set_var(*t, G_UdosErrorToSV, DOSERR_TABLE_AT);
    return t;
  }();
  // Memory, layout and segment have to be set up before the first ds_wr8, since the tables and
  // strings below are written into that segment.
  mem_init_machine();
  prog_layout = table.get();
  cur_dgroup = 0x1000;
  dg_sp = 0;
  // The standard printf characters in their classes, the rest without a role.
  for (uint16_t i = 0; i < VPR_CLASS_SIZE; ++i) ds_wr8(at(CLASS_AT, i), 21);
  const struct {
    const char* chars;
    uint8_t cls;
  } roles[] = {{" +", VPR_SIGN}, {"#", VPR_ALT},  {"*", VPR_STAR}, {"-", VPR_LEFT}, {".", VPR_DOT},
               {"123456789", VPR_DIGIT}, {"l", VPR_LONG}, {"h", VPR_SHORT1}, {"0", VPR_ZERO},
               {"di", VPR_DEC}, {"o", VPR_OCT}, {"u", VPR_UNS}, {"xX", VPR_HEX}, {"p", VPR_PTR},
               {"c", VPR_CHAR}, {"s", VPR_STR}, {"n", VPR_COUNT}, {"N", VPR_NEAR}, {"F", VPR_FAR}};
  // The class table starts at the space character, hence the 0x20 taken off: 'd' is 0x64, so its
  // class goes to entry 0x44, at offset 0x0144.
  for (const auto& r : roles)
    for (const char* c = r.chars; *c != 0; ++c) ds_wr8(at(CLASS_AT, static_cast<uint32_t>(*c - 0x20)), r.cls);
  put_str(NULL_AT, "(null)");
  // With line_args this gives "engine" padded to 8, " 1234", "BEEF" and "-123456", which with
  // three spaces and the newline makes 28 characters.
  put_str(FMT_AT, "%-8s %5d %04X %ld\n");
  put_str(NAME_AT, "engine");
}

// The order and widths must match the format string. The name is passed as its offset, so
// enter_printf_program must have placed the text first; -123456 does not fit a 16-bit word and
// goes through dos_long.
const dos_args& line_args() {
  static const dos_args args{NAME_AT, 1234, 0xBEEF, dos_long(int32_t{-123456})};
  return args;
}

void BM_RtlPrintfToBufferedStream(benchmark::State& state) {
  // The random suffix keeps runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("vrnh-bench-printf-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  if (!host_init_files(dir.string().c_str())) {
    state.SkipWithError("host_init_files failed");
    return;
  }
  enter_printf_program();
  dos_prog_start();
  put_str(OUT_AT, "OUT.TXT");
  uint16_t h = 0;
  if (!dos_creat(OUT_AT, 0, &h)) {
    state.SkipWithError("create failed");
    return;
  }
  // Standard output: a binary stream with a 512-byte buffer on that file.
  ds_wr16(NFILE_AT, 5);
  const uint16_t out = rtl_stdout_fp();
  // The stream is filled in by hand: level 0 and the current pointer at the buffer's start mean an
  // empty buffer. At 28 bytes a line, 18 lines (504 bytes) fit in 512 and the 19th crosses the
  // end.
  ds_wr16(at(out, STREAM_LEVEL), 0);
  ds_wr16(at(out, STREAM_FLAGS), STREAM_F_WRITE | STREAM_F_BINARY);
  ds_wr8(at(out, STREAM_FD), static_cast<uint8_t>(h));
  ds_wr16(at(out, STREAM_BSIZE), STREAM_BUFSIZ);
  ds_wr16(at(out, STREAM_BUFFER), BUF_AT);
  ds_wr16(at(out, STREAM_CURP), BUF_AT);
  ds_wr16(at(out, STREAM_TOKEN), out);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int16_t n = rtl_printf(FMT_AT, line_args());
    bytes += n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(bytes);
  // Handles are closed before the host goes down, and the folder is removed last. The error_code
  // form keeps a failed removal from throwing.
  dos_close_all();
  host_shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
VRNH_BENCHMARK(BM_RtlPrintfToBufferedStream);

void BM_RtlSprintf(benchmark::State& state) {
  // No host files or stream are needed here, as each pass overwrites the same text at OUT_AT.
  enter_printf_program();
  int64_t bytes = 0;
  for (auto _ : state) {
    const int16_t n = rtl_sprintf(OUT_AT, FMT_AT, line_args());
    bytes += n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(bytes);
}
VRNH_BENCHMARK(BM_RtlSprintf);

}  // namespace

}  // namespace bench_rtl_printf
