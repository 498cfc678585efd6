// Kit for the standard library functions, time and the run-time start: a
// synthetic program with the library's calendar tables, time-zone names and
// an environment planted, a sortable element array with a registered
// comparison that records its calls, and an independent step-by-step model
// of the library's sort that records the comparisons it would make.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_dos.h"
#include "kit/kit_printf.h"
#include "kit/kit_prog.h"

namespace kit {

// Where the stdlib layout puts `_Days` (12 bytes) and `_YDays` (13 words).
inline constexpr uint16_t RTL_DAYS_AT = 0x0700;
inline constexpr uint16_t RTL_YDAYS_AT = 0x0710;
// The comparison's run-time far address (registered as an absolute pointer).
inline constexpr far_ptr QS_CMP_FAR = 0x1234'0010;

// printf_spec(rtl_spec()) for program id, with the calendar tables placed
// and the stdio arrays where kit_stdio.h puts them.
SynthSpec stdlib_spec(int id = PROG_INTRO);

// A whole run-time library for the start-up and the error exits: the DOS
// program of kit_dos.h on stdlib_spec, the standard stream records 0-4 on
// handles 0-4 (flags STDIO_STD_FLAGS), `_exitbuf` and `_exitfopen` holding
// the library's flush and close routines (so that the exit step flushes and
// closes), an empty near heap at STDIO_HEAP_AT, the printf tables, the
// calendar and the time-zone names. rtl_setupio is not run.
class RtlGame {
 public:
  explicit RtlGame(int id = PROG_INTRO);
  // The same on a setup of the caller's (its layout must give the library's
  // arrays the room that stdlib_spec gives them).
  explicit RtlGame(const SynthSpec& setup);
  // With setup.attach: the program the runner is running, its folder
  // `running` (kit_dos.h), the library's tables planted into it.
  RtlGame(const SynthSpec& setup, const TempDir* running);
  DosGame& dos() { return dos_; }
  SynthProgram& prog() { return dos_.prog(); }
  uint16_t str(const std::string& s) { return dos_.str(s); }
  // The far address of a string planted in the data segment.
  far_ptr far_str(const std::string& s);
  RtlGame(const RtlGame&) = delete;
  RtlGame& operator=(const RtlGame&) = delete;

 private:
  DosGame dos_;
};

// Writes a string with its NUL at a far address (each byte's offset
// wrapping inside the segment); returns the address.
far_ptr put_far_str(far_ptr at, const std::string& s);

// A row of the program table for the real runner: program id on the
// layout, a 2000h-byte image without overlays, its data segment at
// paragraph 100h of the image, BSS 0E00h-0F00h; and its file in a game
// folder (stack 800h, no heap word: a 64 KiB data segment, the near heap's
// break at STDIO_HEAP_AT).
program_desc rtl_runner_row(int id, const layout_table* layout, prog_main_fn main);
void rtl_runner_file(const TempDir& dir, const program_desc& row);

// A release of three such programs for the whole game program (the probe
// build of it, game_probe): program id on the layout of stdlib_spec(id),
// with the given main routines. The rows live to the end of the process;
// the files go into a game folder.
const program_desc* probe_release_rows(prog_main_fn intro, prog_main_fn lm, prog_main_fn kv);
void write_probe_release(const TempDir& dir);

// The calendar tables: days per month of a common year, and the days
// before each month (0, 31, 59, ... 365).
void plant_calendar(const SynthProgram& p);
// `_tz_TZ` "TZ", `_tz_EST` "EST", `_tz_EDT` "EDT", and `tzname` pointing to
// two fresh 4-byte buffers holding "std" and "dst".
void plant_tz(SynthProgram& p);
// Plants the strings and an array of near pointers to them (ended by 0)
// and points `environ` at it; returns the array's offset.
uint16_t plant_environ(SynthProgram& p, const std::vector<std::string>& strings);
// The environment block as the runner leaves it for the run-time start:
// the strings (each with its NUL) and a final NUL at segment seg, its size
// at DS:008Ah, its segment at DS:008Ch and the pointer array's size at
// DS:008Eh.
void plant_runner_env(const std::vector<std::string>& strings, uint16_t seg, uint16_t vec_size);
// The strings of `environ`, in order.
std::vector<std::string> environ_strings(const SynthProgram& p);

// The program's time-zone state.
struct TzState {
  int32_t timezone;
  int16_t daylight;
  std::string name0, name1;
};
TzState tz_state(const SynthProgram& p);

// ---- Sorting --------------------------------------------------------------

// One element: a signed key (compared) and an id (not compared).
struct SortElem {
  int16_t key;
  uint8_t id;
  bool operator==(const SortElem&) const = default;
};

// The registered comparison at QS_CMP_FAR: compares the signed words at the
// two near pointers and records each call as element indices of the array
// being sorted (planted with plant_sort_array).
void register_qs_cmp();
std::vector<std::pair<int, int>>& qs_cmp_calls();
// Plants elements of width 3 (key word, id byte) or 4 (key word, id word)
// and makes them the array whose indices the comparison records; returns
// the array's offset.
uint16_t plant_sort_array(SynthProgram& p, const std::vector<SortElem>& v, uint16_t width);
std::vector<SortElem> read_sort_array(uint16_t base, size_t n, uint16_t width);

// The library's sort carried out step by step on host elements by index:
// the final order and every comparison as (index, index).
struct QsModelResult {
  std::vector<SortElem> order;
  std::vector<std::pair<int, int>> calls;
};
QsModelResult qs_model(std::vector<SortElem> v);

}  // namespace kit
