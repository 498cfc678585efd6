// Kit for the run-time library's stdio streams: a synthetic program with a
// temporary game folder, the library's file variables (kit_dos.h), the
// stream table with synthetic standard records 0-4, a near heap for the
// buffers, and readers of a stream record and of the files on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_dos.h"

namespace kit {

// Where the stdio layout puts the library's arrays (the other variables
// every 10h from 1000h, _ctype_1 at 0400h as in rtl_spec).
inline constexpr uint16_t STDIO_OPENFD_AT = 0x0100;   // 20 words
inline constexpr uint16_t STDIO_DOSERR_AT = 0x0130;   // 89 bytes
inline constexpr uint16_t STDIO_STREAMS_AT = 0x0200;  // 20 records of 16 bytes
// The near heap's starting break: buffers come from here.
inline constexpr uint16_t STDIO_HEAP_AT = 0x8000;

// The synthetic flags of the standard records as planted (the image's own
// values are the DOS program's business): stdin, stdout, stderr on the
// console, auxiliary and printer.
inline constexpr uint16_t STDIO_STD_FLAGS[5] = {0x0201, 0x0202, 0x0202, 0x0043, 0x0042};

struct StdioSpec {
  uint16_t nfile = 20;
  uint16_t fmode = 0x4000;  // text
  int id = PROG_KV;
  bool setupio = true;      // run rtl_setupio at the end
  bool headless = false;    // the full host (window on the dummy driver, event pump)
  std::vector<int> absent_vars = {}, unknown_vars = {}, unknown_fns = {};
};

// Records 0-4 of `_streams` (where the layout puts it) on handles 0-4 with
// STDIO_STD_FLAGS, unbuffered, tokens valid; the other records zero.
void plant_std_streams();
// The records from the first free one as the library's start-up leaves
// them (zero but for the handle byte FFh and a valid token), so that fopen
// can take them, without buffering the standard streams.
void plant_free_streams();
// Inside a synthetic program's main (layout with the stdio places above):
// the run-time library's start-up state, the three standard streams, the
// near heap from RTL_HEAP_START and the packing methods' table.
void library_start();

// The program of kit_dos.h laid out for stdio: `_streams` with records 0-4
// on handles 0-4 (STDIO_STD_FLAGS, unbuffered, tokens valid), records 5 and
// up zero, `_fputc_cr` holding CR, `_exitbuf`/`_exitfopen` 0, an empty near
// heap at STDIO_HEAP_AT, `_stklen` 0; then rtl_setupio unless told not to.
class StdioGame {
 public:
  explicit StdioGame(const StdioSpec& setup = {});
  ~StdioGame();
  DosGame& dos() { return *dos_; }
  SynthProgram& prog() { return dos_->prog(); }
  const TempDir& dir() const { return dos_->dir(); }

  uint16_t str(const std::string& s) { return dos_->str(s); }
  // A planted buffer holding bytes.
  uint16_t data(const std::string& bytes);
  std::string bytes_at(uint16_t off, size_t n) const { return dos_->bytes_at(off, n); }
  // rtl_fopen with planted name and mode.
  uint16_t open(const std::string& name, const std::string& mode);
  // A file of the game folder as it is on disk ("" when missing).
  std::string file(const std::string& name) const;
  bool exists(const std::string& name) const;

  // The values that the library keeps in `_exitbuf` / `_exitfopen` in this
  // layout (segment 0200h, the routine's file-relative offset).
  far_ptr exit_flush_value() const;
  far_ptr exit_close_value() const;

  StdioGame(const StdioGame&) = delete;
  StdioGame& operator=(const StdioGame&) = delete;

 private:
  std::unique_ptr<DosGame> dos_;
};

// A stream record read field by field.
struct StreamRec {
  int16_t level;
  uint16_t flags;
  int8_t fd;
  int16_t bsize;
  uint16_t buffer, curp, istemp;
  uint16_t token;
};
StreamRec stream_rec(uint16_t fp);
void set_stream_level(uint16_t fp, int16_t level);
void set_stream_istemp(uint16_t fp, uint16_t v);

}  // namespace kit
