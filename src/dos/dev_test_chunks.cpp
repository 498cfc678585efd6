// The chunks self-test: every packed chunk of every chunk file in the
// volumes is found through the chunk layer and decompressed through the
// packed-stream reader; its byte count and CRC-32 are reported.
#include <cstdio>
#include <cstring>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/dev_test.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/packed.h"
#include "dos/volume.h"

namespace {

// Checks the packed chunks of the listed volume entries by decompressing them through the emulated
// layers. Each entry that looks like a chunk file is walked for its packed leaves, compared with
// what the file layer opens under its name, and then either skipped or passed to test_entry, which
// adds to these totals. They count chunks, not entries.
struct chunk_totals {
  int done = 0, failed = 0, skipped = 0;
};

// Decompresses every collected leaf of an entry the file layer delivers.
void test_entry(const dev_vol_entry& e, const std::vector<dev_leaf>& leaves, far_ptr block, chunk_totals* t) {
  const uint16_t saved = dg_sp;
  const uint16_t h = chunk_open(lit(e.name.c_str()));
  for (size_t i = 0; i < leaves.size(); ++i) {
    const dev_leaf& leaf = leaves[i];
    int occurrence = 1;
    // Repeated paths are numbered in file order: for leaves A, B, A the occurrences are 1, 1 and
    // 2.
    for (size_t k = 0; k < i; ++k) occurrence += leaves[k].path == leaf.path;
    uint32_t bytes = 0, crc = 0;
    // Stays true when the file did not open, the chunk was not found or the stream was refused, so
    // these cases print FAIL with 0 bytes.
    bool failed = true;
    if (h != 0 && chunk_find(h, lit(leaf.path.c_str()), static_cast<int16_t>(occurrence)) >= 0) {
      const int32_t size = chunk_size(h);
      const int16_t s = pk_open(0, h, lit("r"), size);
      // A set bit 15 marks a refused open; such a handle is neither read nor closed.
      if ((static_cast<uint16_t>(s) & 0x8000) == 0) {
        failed = false;
        for (;;) {
          // A piece of 7FFFh is the largest count that stays positive in an int16_t, and it fits
          // the 8000h block. Zero or a negative result ends the loop.
          const int16_t n = pk_read(s, block, DEV_READ_PIECE);
          if (n <= 0) break;
          crc = dev_crc32(crc, mem_range(far_lin(block), static_cast<uint32_t>(n)), static_cast<size_t>(n));
          bytes += static_cast<uint32_t>(n);
        }
        pk_close(s);
      }
    }
    // Too many bytes are reported as SHORT too, since the test is for inequality.
    const bool short_read = !failed && bytes != leaf.unpacked;
    std::printf("CHUNK %s %s %s %d %u %08x%s\n", e.volume.c_str(), e.name.c_str(), leaf.path.c_str(), occurrence,
                bytes, crc, failed ? " FAIL" : short_read ? " SHORT" : "");
    if (failed || short_read)
      ++t->failed;
    else
      ++t->done;
  }
  if (h != 0) chunk_close(h);
  dg_sp = saved;
}

}  // namespace

int dev_test_chunks() {
  const far_ptr block = dos_alloc(DEV_READ_BLOCK, 0, 0);
  if (!block) host_fatal("devtest: no memory for %s", "the chunk reads");
  chunk_totals t;
  std::vector<dev_leaf> leaves;
  for (const dev_vol_entry& e : dev_volume_listing()) {
    // The order matters: the walk fills leaves before the emptiness test reads it.
    if (!dev_is_chunk_file(e.bytes) || !dev_chunk_leaves(e.bytes, &leaves) || leaves.empty()) continue;
    uint16_t h = 0;
    const bool same = open_same(e, &h);
    // Closed before test_entry opens the entry again by name; h keeps its value to choose the
    // reason printed below.
    if (h != 0) my_fclose(h);
    if (!same) {
      std::printf("SKIP %s %s (%d packed chunks: %s)\n", e.volume.c_str(), e.name.c_str(),
                  static_cast<int>(leaves.size()), h != 0 ? "another copy" : "not in this program's volumes");
      t.skipped += static_cast<int>(leaves.size());
      continue;
    }
    test_entry(e, leaves, block, &t);
  }
  dos_free(block);
  std::printf("chunks: %d packed chunks decompressed, %d failed or short, %d skipped\n", t.done, t.failed,
              t.skipped);
  // Skipped chunks leave the status at 0.
  return t.failed ? 1 : 0;
}
