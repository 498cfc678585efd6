#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/chunk.h"
#include "dos/volume.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"

namespace test_dos_chunk {

namespace {

using kit::Bytes;
using kit::chunk_box;
using kit::chunk_leaf;

// Two BMP: containers with INF: leaves, a palette between them.
std::vector<kit::Chunk> sample_tree() {
  return {
      chunk_box("BMP:", {chunk_leaf("INF:", "a"), chunk_leaf("BIN:", "0123456789"), chunk_leaf("INF:", "bb")}),
      chunk_leaf("PAL:", "rgbrgb"),
      chunk_box("BMP:", {chunk_leaf("INF:", "ccc")}),
  };
}

// The n-th (1 = first) chunk with a full path.
kit::ChunkPlace place_of(const std::vector<kit::Chunk>& tree, const std::string& path, int n) {
  for (const kit::ChunkPlace& p : kit::chunk_places(tree))
    if (p.path == path && --n == 0) return p;
  ADD_FAILURE() << "no " << path;
  return {};
}

struct Opened {
  kit::ChunkGame g;
  uint16_t h = 0;
  explicit Opened(const Bytes& file) {
    g.put_file("RES.DAT", file);
    h = g.open("RES.DAT");
  }
};

int32_t pos(uint16_t h) { return my_ftell(h); }

TEST(ChunkFind, PathsByOccurrenceNextAndAgain) {
  const auto tree = sample_tree();
  Opened o(kit::chunk_file(tree));
  ASSERT_NE(o.h, 0);
  const auto inf1 = place_of(tree, "BMP:INF:", 1), inf2 = place_of(tree, "BMP:INF:", 2),
             inf3 = place_of(tree, "BMP:INF:", 3);
  auto& g = o.g;

  // The first, then "next" twice without reading: the same chunk.
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 1), inf1.body);
  EXPECT_EQ(chunk_size(o.h), 1);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), inf1.body);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), inf1.body);
  EXPECT_EQ(pos(o.h), inf1.body);

  // After reading from it, "next" moves on: inside the same container, then
  // into the next one, then nothing more.
  EXPECT_EQ(my_fgetc(o.h), 'a');
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), inf2.body);
  EXPECT_EQ(chunk_size(o.h), 2);
  EXPECT_EQ(my_fgetc(o.h), 'b');
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), inf3.body);
  EXPECT_EQ(my_fgetc(o.h), 'c');
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), -1);
  EXPECT_EQ(pos(o.h), inf3.body);  // put back at the current chunk's data
  EXPECT_EQ(chunk_size(o.h), 3);

  // n-th occurrences: forward from the first, a restart for a lower one,
  // the current one again without a walk.
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 1), inf1.body);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 3), inf3.body);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 2), inf2.body);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 2), inf2.body);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 4), -1);
  EXPECT_EQ(chunk_size(o.h), 2);
  my_fgetc(o.h);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", -1), inf2.body);
  EXPECT_EQ(pos(o.h), inf2.body);

  // Another path with n > 0 restarts from the top; a leaf at the top.
  const auto pal = place_of(tree, "PAL:", 1);
  EXPECT_EQ(g.find(o.h, "PAL:", 1), pal.body);
  EXPECT_EQ(chunk_size(o.h), 6);
  // Another path with n = 0 walks on from the current chunk: no INF: after
  // the palette but the one in the second BMP:.
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), inf3.body);
  EXPECT_EQ(g.find(o.h, "PAL:", 0), -1);
}

TEST(ChunkFind, ContainersMatchThemselvesAndPathsAreFull) {
  const auto tree = sample_tree();
  Opened o(kit::chunk_file(tree));
  auto& g = o.g;
  const auto bmp1 = place_of(tree, "BMP:", 1), bmp2 = place_of(tree, "BMP:", 2);
  EXPECT_EQ(g.find(o.h, "BMP:", 1), bmp1.body);
  EXPECT_EQ(chunk_size(o.h), static_cast<int32_t>(bmp1.size));
  // Its children are visited by the next walk.
  EXPECT_EQ(g.find(o.h, "BMP:BIN:", 0), place_of(tree, "BMP:BIN:", 1).body);
  EXPECT_EQ(g.find(o.h, "BMP:", 2), bmp2.body);
  // A tag matches only at its full path from the top of the file.
  EXPECT_EQ(g.find(o.h, "INF:", 1), -1);
  EXPECT_EQ(g.find(o.h, "PAL:BMP:", 1), -1);
}

TEST(ChunkFind, BadArgumentsChangeNothing) {
  const auto tree = sample_tree();
  Opened o(kit::chunk_file(tree));
  auto& g = o.g;
  ASSERT_GT(g.find(o.h, "BMP:BIN:", 1), 0);
  my_fgetc(o.h);
  const std::string slot = g.slot_bytes(o.h);
  const int32_t at = pos(o.h);
  const Bytes backup = kit::ChunkGame::far_bytes(make_far(cur_dgroup, g.var(G_chunk_backup)), CHUNK_SLOT_BYTES);
  for (const char* path : {"", "BMP", "BMP:I", "BMP:INF:X", "BMP:INF:  "}) {
    EXPECT_EQ(g.find(o.h, path, 1), -1) << path;
    EXPECT_EQ(g.slot_bytes(o.h), slot) << path;
    EXPECT_EQ(pos(o.h), at) << path;
    EXPECT_EQ(kit::ChunkGame::far_bytes(make_far(cur_dgroup, g.var(G_chunk_backup)), CHUNK_SLOT_BYTES), backup)
        << path;
  }
  // Handles that belong to no slot.
  for (uint16_t h : {uint16_t{0}, static_cast<uint16_t>(o.h + 1)}) {
    EXPECT_EQ(g.find(h, "BMP:", 1), -1);
    EXPECT_EQ(chunk_size(h), -1);
    EXPECT_EQ(chunk_is_open(h), 0);
    EXPECT_EQ(chunk_close(h), 0);
    EXPECT_EQ(chunk_save(g.var(G_chunk_backup), h), 0);
  }
  EXPECT_EQ(chunk_is_open(o.h), 1);
}

TEST(ChunkOpen, FourSlotsFromTheHighestAndCloseFreesOne) {
  kit::ChunkGame g;
  g.put_file("A.DAT", kit::chunk_file(sample_tree()));
  uint16_t h[4];
  for (uint16_t& x : h) x = g.open("A.DAT");
  const uint16_t slots = g.var(G_chunk_slots);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(h[i], 0);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(slots + (3 - i) * CHUNK_SLOT_BYTES)), h[i]) << i;
    EXPECT_EQ(chunk_is_open(h[i]), 1);
  }
  // A fifth: no free slot; a missing file: 0 and the slot stays free.
  EXPECT_EQ(g.open("A.DAT"), 0);
  EXPECT_EQ(chunk_close(h[2]), 1);
  EXPECT_EQ(chunk_is_open(h[2]), 0);
  EXPECT_EQ(g.open("MISSING.DAT"), 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(slots + 1 * CHUNK_SLOT_BYTES)), 0);
  const uint16_t again = g.open("A.DAT");
  ASSERT_NE(again, 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(slots + 1 * CHUNK_SLOT_BYTES)), again);
  // A fresh slot: the file's size with the container bit as level 0's end.
  const auto file_size = static_cast<uint32_t>(kit::chunk_file(sample_tree()).size());
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(slots + CHUNK_SLOT_BYTES + CHUNK_OFF_ENDS)), file_size | CHUNK_CONTAINER);
  EXPECT_EQ(pos(again), 0);
}

// Chunks nested `levels` deep, the innermost a leaf "X".
Bytes nested(int levels) {
  kit::Chunk c = chunk_leaf("L" + std::to_string(levels) + "x:", "X");
  for (int i = levels - 1; i >= 1; --i) c = chunk_box("L" + std::to_string(i) + "x:", {c});
  return kit::chunk_file({c, chunk_leaf("END:", "e")});
}

TEST(ChunkFind, FiveLevelsNestAndASixthFailsEveryWalkReachingIt) {
  {
    Opened o(nested(5));
    EXPECT_GT(o.g.find(o.h, "L1x:L2x:L3x:L4x:L5x:", 1), 0);
    EXPECT_EQ(my_fgetc(o.h), 'X');
    EXPECT_GT(o.g.find(o.h, "END:", 1), 0);
  }
  {
    Opened o(nested(6));
    // Above the sixth level the walk still finds what it meets first.
    EXPECT_GT(o.g.find(o.h, "L1x:L2x:L3x:L4x:L5x:", 1), 0);
    const std::string slot = o.g.slot_bytes(o.h);
    const int32_t at = pos(o.h);
    // A walk that passes the sixth level fails, and leaves all as it was.
    EXPECT_EQ(o.g.find(o.h, "END:", 0), -1);
    EXPECT_EQ(o.g.slot_bytes(o.h), slot);
    EXPECT_EQ(pos(o.h), at);
    EXPECT_EQ(o.g.find(o.h, "END:", 1), -1);
    EXPECT_EQ(o.g.slot_bytes(o.h), slot);
  }
}

TEST(ChunkFind, DamagedFilesFailAndRestoreTheSlot) {
  const Bytes good = kit::chunk_file({chunk_leaf("AAA:", "aaaa")});
  auto with = [&](const Bytes& tail) {
    Bytes b = good;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const Bytes header_cut = {'B', 'B', 'B', ':', 1, 0};
  const Bytes tag_cut = {'B', 'B'};
  Bytes too_big = kit::chunk_header("BBB:", 0x00001000);
  too_big.push_back('x');
  Bytes container_too_big = kit::chunk_header("BBB:", 0x80001000);
  // A child that claims more than its container holds: the walk goes past
  // the container's end and reads on until the file ends.
  Bytes child_overruns = kit::chunk_header("BBB:", 0x80000009);
  const Bytes child = kit::chunk_header("CCC:", 0x00000005);
  child_overruns.insert(child_overruns.end(), child.begin(), child.end());
  child_overruns.push_back('z');
  const struct {
    const char* what;
    Bytes tail;
    const char* path;  // a walk over the damage for this fails
  } cases[] = {
      {"header cut short", header_cut, "BBB:"},
      {"tag cut short", tag_cut, "BBB:"},
      {"leaf size past the file", too_big, "BBB:"},
      {"container size past the file", container_too_big, "BBB:"},
      {"child overruns", child_overruns, "ZZZ:"},
  };
  for (const auto& c : cases) {
    Opened o(with(c.tail));
    ASSERT_EQ(o.g.find(o.h, "AAA:", 1), 8) << c.what;
    const std::string slot = o.g.slot_bytes(o.h);
    for (const int16_t n : {int16_t{1}, int16_t{0}, int16_t{2}}) {
      EXPECT_EQ(o.g.find(o.h, c.path, n), -1) << c.what << " " << n;
      EXPECT_EQ(o.g.slot_bytes(o.h), slot) << c.what;
      EXPECT_EQ(pos(o.h), 8) << c.what;
    }
  }
}

TEST(ChunkSave, RestoreComesBackToTheSavedChunk) {
  const auto tree = sample_tree();
  Opened o(kit::chunk_file(tree));
  auto& g = o.g;
  const auto bin = place_of(tree, "BMP:BIN:", 1);
  ASSERT_EQ(g.find(o.h, "BMP:BIN:", 1), bin.body);
  const std::vector<uint8_t> zeros(CHUNK_SLOT_BYTES, 0);
  const uint16_t buf = g.prog().plant(zeros.data(), zeros.size());
  EXPECT_EQ(chunk_save(buf, o.h), buf);
  EXPECT_EQ(chunk_save(0, o.h), 0);
  const std::string saved = g.slot_bytes(o.h);
  // Look ahead, then come back.
  ASSERT_GT(g.find(o.h, "PAL:", 1), 0);
  my_fgetc(o.h);
  EXPECT_EQ(chunk_restore(buf), 1);
  EXPECT_EQ(g.slot_bytes(o.h), saved);
  EXPECT_EQ(pos(o.h), bin.body);
  EXPECT_EQ(g.find(o.h, "BMP:INF:", 0), place_of(tree, "BMP:INF:", 2).body);
  // No buffer, a saved handle of 0, a handle that no slot has any more.
  EXPECT_EQ(chunk_restore(0), 0);
  ds_wr16(buf, 0);
  EXPECT_EQ(chunk_restore(buf), 0);
  ds_wr16(buf, o.h);
  ASSERT_EQ(chunk_close(o.h), 1);
  EXPECT_EQ(chunk_restore(buf), 0);
}

}  // namespace

}  // namespace test_dos_chunk
