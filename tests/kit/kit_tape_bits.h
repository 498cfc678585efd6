// Kit for the tape's bit stream and Huffman tables in a running flight
// program: the game of kit_types.h with the EMS board installed and the
// pools cleared, the stream's sizes and mode strings planted (cache and
// fill size as given), far buffers in the data segment, and the game
// folder's files read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/layout.h"
#include "kit/kit_layout.h"
#include "kit/kit_types.h"

namespace kit {

struct TapeBitsSpec {
  uint16_t cache_bytes = 64;  // the cache size word
  uint16_t fill_bytes = 64;   // the fill size word
};

// The bit stream's image words (cache and fill sizes, bit masks) and its
// open modes in the running flight program.
void plant_bit_stream_image(SynthProgram& p, const TapeBitsSpec& setup = {});

class TapeBitsGame : public TypesGame {
 public:
  explicit TapeBitsGame(const TapeBitsSpec& setup = {});
  ~TapeBitsGame();
  // A zeroed far buffer of n bytes (in the data segment).
  far_ptr far_buffer(uint16_t n);
  // A game-folder file's bytes ("" when missing).
  std::string file(const std::string& name);
  bool exists(const std::string& name);

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

}  // namespace kit
