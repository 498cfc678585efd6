// Kit for the program table and the runner: a replaceable program table, a
// synthetic program entered without an EXE (fully known layout, data
// segment with planted strings and tables) for testing library routines,
// and synthetic program files that the real runner loads from a temporary
// game folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_layout.h"
#include "kit/kit_mz.h"

namespace kit {

// ---- The program table ---------------------------------------------------

// `progs` points to the test's rows while the guard lives; at the end a
// program still entered is left and the previous table comes back.
class ProgTable {
 public:
  explicit ProgTable(const program_desc* rows);  // PROG_COUNT rows, ids 1-3 in order
  ~ProgTable();
  ProgTable(const ProgTable&) = delete;
  ProgTable& operator=(const ProgTable&) = delete;

 private:
  const program_desc* saved_;
};

// Runs f; returns the code it left with through prog_exit, or nullopt when
// it returned. For code that runs in a program entered without prog_run.
template <class F>
std::optional<int> exit_code_of(F&& f) {
  try {
    f();
  } catch (const prog_exit_unwind& e) {
    return e.code;
  }
  return std::nullopt;
}

// ---- A synthetic program entered without an EXE --------------------------

struct SynthSpec {
  int id = PROG_KV;                      // the row it replaces in the table
  uint16_t dgroup_para = 0x0800;         // data segment at 0A00h
  uint16_t paragraphs = 0x1000;          // data segment size; the program block ends there
  uint16_t stack_top = 0;                // dg_sp at entry (0 = 10000h)
  LayoutSpec layout{};                   // variable i at 1000h + 80h i by default
  prog_main_fn main = nullptr;
  // The program block reaches at least this segment (0: the data segment's
  // end), e.g. KVK_FAR_DATA_END + SEG_LOAD for the flight program's far data.
  uint16_t block_end = 0;
  // Adopts the program the runner is running (its row, layout and data
  // segment) instead of building a machine: fixtures then plant into a
  // program started from its file. Only id and the planting bounds are
  // used; the program is not left at the end.
  bool attach = false;
  // Enters the program on the machine as it stands, as the runner does,
  // instead of a fresh one: a test reads what the game's start-up set up
  // (the EMS driver, the interrupt vectors, the memory figure).
  bool keep_machine = false;
};

// A fresh machine (mem_init_machine; not with keep_machine), the
// three-block arena with the program block shrunk to the end of the data
// segment, the runner's resets of a program start (devices unhooked, no
// absolute code pointers, no error exit taken), and the program entered:
// its row in a table of its own (the other rows those of the release), its
// layout as prog_layout, its data segment as cur_dgroup. Planted data goes
// above the layout's variables, below the software stack. Left at the end.
class SynthProgram {
 public:
  explicit SynthProgram(const SynthSpec& setup = {});
  ~SynthProgram();
  const program_desc& row() const { return rows_[spec_.id - 1]; }
  const layout_table& layout() const { return *layout_; }
  uint16_t dgroup() const;
  // Data-segment offset of shared variable i in this program's layout.
  uint16_t var(int index) const;
  // Planting stops below end (a fixture's own arrays or heap lie there).
  void limit_planting(uint16_t end) { limit_ = std::min<uint32_t>(limit_, end); }
  // Where the next planting would go (the planted bytes' end, made even).
  uint16_t planted_end() const { return static_cast<uint16_t>((next_ + 1) & ~1u); }

  // Plants bytes (word-aligned) in the planting area; returns their offset.
  uint16_t plant(const void* data, size_t n);
  uint16_t plant_str(const std::string& s);  // with its NUL
  uint16_t plant_words(std::initializer_list<uint16_t> words);
  // Writes at a given offset (a variable, a field).
  void put_str(uint16_t off, const std::string& s) const;  // with its NUL
  void put_bytes(uint16_t off, const Bytes& b) const;
  // The NUL-terminated string at a data-segment offset.
  std::string str_at(uint16_t off) const;

  SynthProgram(const SynthProgram&) = delete;
  SynthProgram& operator=(const SynthProgram&) = delete;

 private:
  void attach_running();
  SynthSpec spec_;
  std::unique_ptr<layout_table> layout_;
  program_desc rows_[PROG_COUNT];
  std::unique_ptr<ProgTable> table_;
  uint32_t next_;   // next free planting offset
  uint32_t limit_;  // end of the planting area
};

// ---- Synthetic program files for the real runner -------------------------

// The MZ description of a file that satisfies row: a load image of exactly
// row.image_size bytes (for a flattening row: a resident image 400h bytes
// shorter with one overlay stub at paragraph 10h, flattening to
// image_size), zero but for the signature at its data-segment place.
MzProgram prog_file_spec(const program_desc& row);
// Plants bytes or a word at a data-segment offset of row into the image;
// the place must lie inside the (resident) image.
void prog_file_put(MzProgram& s, const program_desc& row, uint16_t ds_off, const Bytes& bytes);
void prog_file_put16(MzProgram& s, const program_desc& row, uint16_t ds_off, uint16_t v);
// Builds the file and writes it into the folder as name (default: the
// row's exe_name).
void prog_file_write(const TempDir& dir, const MzProgram& s, const program_desc& row, const std::string& name = "");

// A temporary game folder as the host's (host_init_files: no window), a
// fresh machine with no program running, throwing fatal and exit sinks, and
// the test's rows as the program table. Shuts the host down at the end.
class RunnerFolder {
 public:
  explicit RunnerFolder(const program_desc* rows);
  ~RunnerFolder();
  const TempDir& dir() const { return dir_; }
  RunnerFolder(const RunnerFolder&) = delete;
  RunnerFolder& operator=(const RunnerFolder&) = delete;

 private:
  TempDir dir_;
  ProgTable table_;
};

}  // namespace kit
