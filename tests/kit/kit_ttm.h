// Kit for the TTM engine: an independent writer of TTM scripts (opcodes
// with word operands, padded strings, polygons, tags, contexts, frame ends)
// and of their chunk files (a frame-count chunk and a packed script chunk
// under the kit's synthetic tags); room for the engine's arrays in a
// synthetic layout; a running program with the loader's strings planted at
// the program's fixed offsets; synthetic program data (maximal-length tap
// masks, the random table, page pairs for flushing); and a recorder of
// graphics driver slot calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/packed.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"

namespace kit {

// ---- Scripts ---------------------------------------------------------------------

class TtmScript {
 public:
  // An opcode and the words after it (as many as given, whatever its nibble).
  TtmScript& op(uint16_t opcode, const std::vector<uint16_t>& words = {});
  // An opcode and a NUL-terminated string padded to an even length.
  TtmScript& str(uint16_t opcode, const std::string& s);
  // A polygon opcode: the count, then the x values, then the y values.
  TtmScript& poly(uint16_t opcode, const std::vector<std::pair<int16_t, int16_t>>& corners);
  TtmScript& tag(uint16_t t) { return op(0x1101, {t}); }
  TtmScript& context(uint16_t n) { return op(0x1111, {n}); }
  TtmScript& end_frame() { return op(0x0FF0); }
  // The frame's delay (1021h) and a call of the shell's hook n (2012h, two words).
  TtmScript& delay(uint16_t d) { return op(0x1021, {d}); }
  TtmScript& hook(uint16_t n) { return op(0x2012, {n, 0}); }
  TtmScript& raw(const Bytes& b);

  const Bytes& bytes() const { return bytes_; }
  // Byte offsets at which each frame starts (frame i + 1 starts after the
  // i-th frame end, as long as bytes follow it).
  std::vector<size_t> frame_starts() const;
  int frames() const { return frames_; }

 private:
  Bytes bytes_;
  int frames_ = 0;
  std::vector<size_t> ends_;
};

// The kit's chunk tags and open mode, planted where each program keeps the
// loader's strings.
inline constexpr const char* TTM_KIT_COUNT_TAG = "KFC:";
inline constexpr const char* TTM_KIT_SCRIPT_TAG = "KSC:";
inline constexpr const char* TTM_KIT_MODE = "r";

struct TtmFileSpec {
  bool count_chunk = true;
  uint16_t count = 0xFFFF;   // FFFFh: the script's frame-end count
  uint8_t method = PK_LZW;   // packing of the script chunk
  bool script_chunk = true;
};
// A chunk file: the frame-count chunk (u16), then the packed script.
Bytes ttm_file(const TtmScript& script, const TtmFileSpec& setup = {});
Bytes ttm_file(const Bytes& script, const TtmFileSpec& setup = {});

// ---- Places and program data --------------------------------------------------------

// The engine's arrays (update heads, random table, tap tables, argument
// buffer, text slots, map rows, flush pairs, fade speeds, cycling ranges)
// from `at` on.
std::vector<std::pair<int, uint16_t>> ttm_var_places(uint16_t at);
inline constexpr uint16_t TTM_VAR_PLACES_BYTES = 0x02DC;  // their sizes added up
inline constexpr int TTM_KIT_MAP_ROWS = 64;  // room of mtx_rows

// Tap masks of maximal-length Galois shift registers (shifting right) of
// 2 .. 32 bits; entry i is for i + 2 bits.
uint32_t lfsr_max_mask(int bits);
// Plants all 31 entries into lfsr_taps32 and lfsr_taps16 (entry i's low word).
void plant_lfsr_taps();
// Plants rnd_tab (56 words), rnd_j and rnd_k.
void plant_rnd(const std::vector<uint16_t>& tab, uint16_t j, uint16_t k);
// Plants upd_flush_pairs: near pointers to the driver block's page words
// (DRV_PAGE_* field offsets), ended by a pair with a 0 second pointer.
void plant_flush_pairs(const std::vector<std::pair<uint16_t, uint16_t>>& page_fields);

// ---- The running program ----------------------------------------------------------

struct TtmSpec {
  int id = PROG_INTRO;
  // With the graphics driver (GfxGame); without it only the chunk program,
  // which leaves the mission shell's fixed offsets free.
  bool gfx = true;
};

// Gives the engine's arrays room in a running synthetic program (a copy of
// its layout with them placed is the running layout while this lives) and
// plants the loader's three strings at the program's fixed offsets; an
// array planted there already (the graphics program's font table under
// the mission shell's strings) moves to a zeroed room of its own.
inline constexpr uint16_t TTM_KIT_MOVED_BYTES = 0x100;
class TtmVars {
 public:
  TtmVars(SynthProgram& p, int id);
  ~TtmVars();
  TtmVars(const TtmVars&) = delete;
  TtmVars& operator=(const TtmVars&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// The program of GfxGame (or ChunkGame) with the engine's arrays given room
// and the loader's three strings at the program's fixed offsets (TtmVars).
// A fresh machine: every engine variable starts at 0.
class TtmGame {
 public:
  explicit TtmGame(const TtmSpec& setup = {});
  ~TtmGame();
  ChunkGame& game();
  GfxGame& gfx() { return *gfx_; }
  uint16_t var(int index) const { return layout_var(index); }
  // Writes a file into the game folder and plants its name.
  uint16_t file(const std::string& name, const Bytes& bytes);

  TtmGame(const TtmGame&) = delete;
  TtmGame& operator=(const TtmGame&) = delete;

 private:
  std::unique_ptr<GfxGame> gfx_;
  std::unique_ptr<ChunkGame> chunk_;
  std::unique_ptr<TtmVars> vars_;
};

// ---- Driver slot calls -----------------------------------------------------------------

struct SlotCall {
  int slot;
  std::vector<uint16_t> args;
  uint16_t read_page, write_page;  // the driver's pages at the call
  // The pixel-offset word of the bitmap frame named by a near first argument
  // (BMF_OFF), as it was at the call.
  uint16_t frame_off;
};
// Points the listed jump-table slots at recorders while it lives (the
// previous entries come back at the end).
class SlotRecorder {
 public:
  explicit SlotRecorder(const std::vector<int>& slots);
  ~SlotRecorder();
  const std::vector<SlotCall>& calls() const;
  void clear();
  // What every recorded slot answers as DX:AX (0 unless set).
  void answer(uint32_t dx_ax);
  SlotRecorder(const SlotRecorder&) = delete;
  SlotRecorder& operator=(const SlotRecorder&) = delete;

 private:
  std::vector<std::pair<int, uint32_t>> saved_;
};

}  // namespace kit
