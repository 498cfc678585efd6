// Kit for testing the chunk and packed-stream readers in a running
// synthetic program: the stdio program of kit_stdio.h (game folder, streams,
// near heap) with the chunk and packed-stream arrays given room of their own
// and the packed-stream method table planted. With no volume open, a handle
// of the file layer is a run-time stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/layout.h"
#include "kit/kit_chunk.h"
#include "kit/kit_layout.h"
#include "kit/kit_stdio.h"

namespace kit {

// Gives the chunk and packed-stream arrays room of their own (planted in
// the program's data) in a running synthetic program whose variables lie
// closer together than these arrays are long: a copy of its layout with the
// arrays moved is the running layout while this lives. Plants the method
// table.
class ChunkVars {
 public:
  explicit ChunkVars(SynthProgram& p, const PkMethodSizes& sizes = {});
  ~ChunkVars();
  const layout_table& layout() const { return *table_; }
  ChunkVars(const ChunkVars&) = delete;
  ChunkVars& operator=(const ChunkVars&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// The stdio program with the chunk variables.
class ChunkGame {
 public:
  explicit ChunkGame(const PkMethodSizes& sizes = {}, const StdioSpec& setup = {});
  ~ChunkGame();
  StdioGame& io() { return *io_; }
  SynthProgram& prog() { return io_->prog(); }
  const TempDir& dir() const { return io_->dir(); }
  // The running layout: the stdio one with the arrays moved.
  const layout_table& layout() const { return vars_->layout(); }
  uint16_t var(int index) const;

  uint16_t str(const std::string& s) { return io_->str(s); }
  // Writes a file into the game folder.
  void put_file(const std::string& name, const Bytes& bytes) const;
  // chunk_open of a planted name.
  uint16_t open(const std::string& name);
  int32_t find(uint16_t h, const std::string& path, int16_t n);
  // The 67 bytes of the slot holding h ("" when none).
  std::string slot_bytes(uint16_t h) const;
  // pk_open on h's current position, mode "r", length packed_length.
  int16_t pk(uint16_t h, int32_t packed_length);
  // A far buffer of n bytes in a DOS block (filled with `fill`).
  far_ptr far_buf(uint32_t n, uint8_t fill = 0);
  // Reads a stream to its end in calls of `piece` bytes.
  Bytes read_all(int16_t stream, uint16_t piece, uint32_t limit = 0x40000);
  // The bytes at a far address.
  static Bytes far_bytes(far_ptr p, uint32_t n);

  ChunkGame(const ChunkGame&) = delete;
  ChunkGame& operator=(const ChunkGame&) = delete;

 private:
  std::unique_ptr<StdioGame> io_;
  std::unique_ptr<ChunkVars> vars_;
  far_ptr read_buf_ = 0;
  uint16_t mode_r_ = 0;
};

}  // namespace kit
