// Kit for the 3D library's shape tables (the writer is kit_shape_table_file.h):
// a running flight program or mission shell with chunk files in a temporary game folder,
// EMS pools, the tables' variables and the DOS strings of the failure
// table planted with synthetic texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_layout.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_synth.h"

namespace kit {

// ---- The running program ------------------------------------------------------

// Tags planted in the program's data for the table loaders.
inline constexpr const char* SHAPE_TAG = "SHP:";
inline constexpr const char* SHAPE_EMS_TAG = "SHE:";

struct ShapeGameSpec {
  int id = PROG_KV;
  // The board installed afresh and detected, the pools cleared (flight
  // program only; not for a running program, whose board is the chain's).
  bool ems = true;
  uint16_t arena_bytes = 0x2000;  // the mission arena on the near heap (flight program)
  const TempDir* running_dir = nullptr;  // FlightSpec's: the running program adopted
};

// A SynthFlight with chunk files, the near heap, EMS pools (flight
// program), the default-light flag set, no table file open, both tags and
// every failure row's module name ("M" and its offset in hexadecimal) and
// message ("" or "T" and its offset) planted.
class ShapeGame {
 public:
  explicit ShapeGame(const ShapeGameSpec& setup = {});
  ~ShapeGame();
  SynthFlight& flight() { return *flight_; }
  uint16_t str(const std::string& s) { return flight_->str(s); }
  // A chunk file in the game folder.
  void put_file(const std::string& name, const Bytes& bytes) const;
  // A chunk file holding one table chunk under the tag.
  void put_table(const std::string& name, const Bytes& table, const std::string& tag = SHAPE_TAG) const;
  Stop run(const std::function<void()>& f) { return flight_->run(f); }
  // What the planted assertion report prints for a module, line and text.
  std::string report(uint16_t module, uint16_t line, uint16_t text) const;

  ShapeGame(const ShapeGame&) = delete;
  ShapeGame& operator=(const ShapeGame&) = delete;

 private:
  int id_;
  std::unique_ptr<SynthFlight> flight_;
  std::unique_ptr<ChunkVars> chunks_;
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// What ShapeGame plants in the running program (flight program or mission
// shell): every failure row's texts, both tags, the no-table-open words and
// the default-light flag.
void plant_shape_texts(int id);

// The text planted at a failure row's offset.
std::string planted_text(uint16_t off);

// Puts tables straight into DOS memory (no files): ts_init (n, 1) then each
// table copied into a block of its own, its slot set and relocated. For
// tests of other parts that need shapes.
void install_tables(const std::vector<Bytes>& tables);

}  // namespace kit
