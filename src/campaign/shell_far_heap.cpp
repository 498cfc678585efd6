// The mission shell's far heap: small blocks from pools of 16-byte cells,
// each pool one arena block, larger ones straight from the DOS arena.
#include "campaign/shell_far_heap.h"

#include "campaign/lm_stop.h"
#include "dos/far_heap.h"

namespace {

constexpr uint16_t LINE_POOL_BLOCK = 21;  // the arena has no room for a pool block
constexpr uint16_t LINE_NO_POOL = 52;     // all ten pools are in use
constexpr uint16_t LINE_LARGE = 63;       // the arena has no room for a large block

uint16_t free_at(int k) { return static_cast<uint16_t>(LM_POOL_FREE + 2 * k); }
uint16_t block_at(int k) { return static_cast<uint16_t>(LM_POOL_BLOCK + 4 * k); }
uint16_t head_at(int k) { return static_cast<uint16_t>(LM_POOL_HEAD + 4 * k); }

}  // namespace

far_ptr lm_pool_create(uint16_t cell_size, uint16_t count) {
  const uint32_t bytes = uint32_t{cell_size} * count;
  const far_ptr block = dos_alloc(bytes, 0, 0);
  if (block == 0) lm_stop_unported("lm_pool_create", LINE_POOL_BLOCK);
  // Cell i points to cell i + 1, the last to nothing.
  far_ptr cell = block;
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr next = i + 1 < count ? huge_add(cell, cell_size) : 0;
    far_wr32(cell, next);
    cell = next;
  }
  return block;
}

far_ptr far_alloc(uint32_t length) {
  if (length > LM_POOL_CELL_BYTES) {
    const far_ptr p = dos_alloc(length, 0, 0);
    if (p == 0) lm_stop_unported("far_alloc", LINE_LARGE);
    return p;
  }
  int k = 0;
  while (k < LM_POOL_COUNT && ds_rd32(head_at(k)) == 0) ++k;
  if (k == LM_POOL_COUNT) {
    k = 0;
    while (k < LM_POOL_COUNT && ds_rd32(block_at(k)) != 0) ++k;
    if (k == LM_POOL_COUNT) lm_stop_unported("far_alloc", LINE_NO_POOL);
    const far_ptr block = lm_pool_create(LM_POOL_CELL_BYTES, LM_POOL_CELLS);
    ds_wr32(block_at(k), block);
    ds_wr32(head_at(k), block);
    ds_wr16(free_at(k), LM_POOL_CELLS);
  }
  const far_ptr cell = ds_rd32(head_at(k));
  ds_wr32(head_at(k), far_rd32(cell));
  ds_wr16(free_at(k), static_cast<uint16_t>(ds_rd16(free_at(k)) - 1));
  return cell;
}

void far_free(far_ptr p) {
  const uint32_t at = far_lin(p);
  int k = 0;
  for (; k < LM_POOL_COUNT; ++k) {
    const far_ptr block = ds_rd32(block_at(k));
    if (block != 0 && at >= far_lin(block) && at < far_lin(block) + LM_POOL_BLOCK_BYTES) break;
  }
  if (k == LM_POOL_COUNT) {
    dos_free(p);
    return;
  }
  far_wr32(p, ds_rd32(head_at(k)));
  ds_wr32(head_at(k), p);
  const auto free_cells = static_cast<uint16_t>(ds_rd16(free_at(k)) + 1);
  ds_wr16(free_at(k), free_cells);
  if (free_cells == LM_POOL_CELLS) {
    // Wholly free: the block goes back to the arena.
    dos_free(ds_rd32(block_at(k)));
    ds_wr32(block_at(k), 0);
    ds_wr32(head_at(k), 0);
    ds_wr16(free_at(k), 0);
  }
}
