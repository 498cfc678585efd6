/*
 * Sets up a running program in which a test can call the chunk and packed-stream readers on files
 * it has written itself. The stdio program starts first; ChunkVars then copies its layout, moves
 * the arrays to planted room and makes the copy the running layout. A test usually goes from
 * put_file to open, moves the handle with find, opens a packed stream there with pk and collects
 * its bytes with read_all.
 */
#include "kit/kit_chunk_prog.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/packed.h"

namespace kit {

ChunkVars::ChunkVars(SynthProgram& p, const PkMethodSizes& sizes)
    : table_(std::make_unique<layout_table>(*prog_layout)) {
  const std::vector<uint8_t> room(chunk_var_places_used(), 0);
  const uint16_t at = p.plant(room.data(), room.size());
  for (const auto& [index, off] : chunk_var_places(at)) layout_set_var(*table_, index, off);
  use_ = std::make_unique<UseLayout>(table_.get());
  // The array is looked up only once the new layout is running, so the table lands in the moved
  // place and not the old one.
  plant_pk_methods(layout_var(G_pk_methods), sizes);
}

// use_ is declared after table_ and so goes first, which ends the use of the copied layout before
// its memory is freed.
ChunkVars::~ChunkVars() = default;

ChunkGame::ChunkGame(const PkMethodSizes& sizes, const StdioSpec& setup)
    : io_(std::make_unique<StdioGame>(setup)), vars_(std::make_unique<ChunkVars>(io_->prog(), sizes)) {
  mode_r_ = str("r");
}

ChunkGame::~ChunkGame() = default;

uint16_t ChunkGame::var(int index) const { return layout_var(index); }

void ChunkGame::put_file(const std::string& name, const Bytes& bytes) const {
  std::ofstream f(dir().path() / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint16_t ChunkGame::open(const std::string& name) { return chunk_open(str(name)); }

int32_t ChunkGame::find(uint16_t h, const std::string& path, int16_t n) {
  // The path is copied with its terminator to the program's stack, since chunk_find takes a
  // data-segment offset. Putting the stack pointer back afterwards frees it, so repeated calls use
  // up no room.
  const uint16_t saved = dg_sp;
  const uint16_t p = stk_alloc(static_cast<uint32_t>(path.size() + 1));
  for (size_t i = 0; i <= path.size(); ++i)
    ds_wr8(static_cast<uint16_t>(p + i), i < path.size() ? static_cast<uint8_t>(path[i]) : 0);
  const int32_t r = chunk_find(h, p, n);
  dg_sp = saved;
  return r;
}

std::string ChunkGame::slot_bytes(uint16_t h) const {
  const uint16_t slots = layout_var(G_chunk_slots);
  for (int i = 0; i < CHUNK_SLOTS; ++i) {
    const auto s = static_cast<uint16_t>(slots + i * CHUNK_SLOT_BYTES);
    if (ds_rd16(s) != h) continue;
    std::string out;
    for (uint16_t b = 0; b < CHUNK_SLOT_BYTES; ++b) out.push_back(static_cast<char>(ds_rd8(static_cast<uint16_t>(s + b))));
    return out;
  }
  return "";
}

int16_t ChunkGame::pk(uint16_t h, int32_t packed_length) { return pk_open(0, h, mode_r_, packed_length); }

far_ptr ChunkGame::far_buf(uint32_t n, uint8_t fill) {
  const far_ptr p = dos_alloc(n, 0, 0);
  if (!p) throw std::runtime_error("far_buf: no DOS memory");
  huge_memset_fp(p, fill, n);
  return p;
}

Bytes ChunkGame::read_all(int16_t stream, uint16_t piece, uint32_t limit) {
  // One 64 KiB buffer is allocated on first use and kept for later calls.
  if (!read_buf_) read_buf_ = far_buf(0x10000);
  Bytes out;
  // The limit is checked between calls, so the result can pass it by up to piece - 1 bytes. It
  // also ends the loop for a stream that keeps delivering.
  while (out.size() < limit) {
    const int16_t got = pk_read(stream, read_buf_, piece);
    // End and error both stop the loop and return what was read so far. The count is signed, so
    // piece should not exceed 32767.
    if (got <= 0) break;
    const Bytes b = far_bytes(read_buf_, static_cast<uint16_t>(got));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes ChunkGame::far_bytes(far_ptr p, uint32_t n) {
  const uint8_t* m = mem_range(far_lin(p), n);
  return Bytes(m, m + n);
}

}  // namespace kit
