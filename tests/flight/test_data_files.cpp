// The flight program's small data-file loaders: kind folders, byte reads
// into far memory, lengths, the shade table, the add-on modules with their
// mask and suffix, the tape drive's free space; keyed name lists and their
// chunk reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/kv_memory.h"
#include "dos/rtl_file.h"
#include "dos/volume.h"
#include "flight/data_files.h"
#include "flight/name_list.h"
#include "kit/kit_chunk.h"
#include "kit/kit_data_files.h"

namespace test_flight_data_files {

namespace {

constexpr uint16_t DATA_FLAT_AT = 0x06F8;
constexpr uint16_t MODULES_MASK_AT = 0x44E8;
constexpr uint16_t SHADE_AT = 0x4092;
constexpr uint16_t FREE_NODES_AT = 0x4DE4;

std::string ds_bytes(uint16_t off, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
  return s;
}

std::string bytes_of(const kit::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string shade_bytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 5 + 1) & 0xFF);
  return s;
}

struct DataFiles : ::testing::Test {
  kit::DataFilesGame g;
  kit::SynthFlight& f = g.f();
};

TEST_F(DataFiles, ResChdirSucceedsAtOnceWhenFlat) {
  g.make_folder("COCK");
  const uint16_t there = f.str("COCK"), missing = f.str("NONE");
  EXPECT_EQ(res_chdir(there), 1);
  EXPECT_EQ(res_chdir(missing), 1);  // flat: nothing is changed, nothing can fail
  ds_wr16(DATA_FLAT_AT, 0);
  EXPECT_EQ(res_chdir(there), 1);
  EXPECT_EQ(res_chdir(missing), 0);
  res_chdir_up();
}

TEST_F(DataFiles, FarReadStopsAtCountOrFileEndAndCrossesSegments) {
  g.write("BYTES.BIN", "abcdef");
  const uint16_t mode = f.str("rb");
  // The destination, at offset FFFEh of a far block, runs on linearly past
  // its offset's 64 KiB end.
  const far_ptr block = mem_far_new(0x10020, 0);
  ASSERT_NE(block, 0u);
  const uint32_t lin = ((far_lin(block) + 15) & ~15u) + 0x10000 - 2;
  const far_ptr dest = make_far(static_cast<uint16_t>((lin + 2 - 0x10000) >> 4), 0xFFFE);
  ASSERT_EQ(far_lin(dest), lin);
  for (uint32_t i = 0; i < 8; ++i) lin_wr8(lin + i, 0xEE);
  uint16_t h = my_fopen(f.str("BYTES.BIN"), mode);
  ASSERT_NE(h, 0);
  EXPECT_EQ(kv_fread_far_55a4(dest, 4, h), 4u);
  EXPECT_EQ(lin_rd32(lin), 0x64636261u);
  EXPECT_EQ(lin_rd8(lin + 4), 0xEE);
  EXPECT_EQ(kv_fread_far_55a4(dest, 100, h), 2u);  // the rest of the file
  EXPECT_EQ(lin_rd16(lin), 0x6665u);
  EXPECT_EQ(kv_fread_far_55a4(dest, 100, h), 0u);
  my_fclose(h);
  mem_far_delete(block);
}

TEST_F(DataFiles, ResExistsGivesTheLengthOrZero) {
  g.write("FIVE.BIN", "12345");
  EXPECT_EQ(res_exists(f.str("FIVE.BIN")), 5u);
  EXPECT_EQ(res_exists(f.str("NONE.BIN")), 0u);
  // Closed again: as many lookups as there are handles and more.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(res_exists(f.str("FIVE.BIN")), 5u) << i;
}

TEST_F(DataFiles, ShadeTableLoadsExactly256BytesOrStops) {
  const std::string table = shade_bytes(256);
  g.write("SHADE.DAT", table + "extra");
  ds_wr8(SHADE_AT + 256, 0x77);
  EXPECT_EQ(f.run([] { ovl_init_nop(); }).fatal, "");
  EXPECT_EQ(ds_bytes(SHADE_AT, 256), table);
  EXPECT_EQ(ds_rd8(SHADE_AT + 256), 0x77);

  g.write("SHADE.DAT", shade_bytes(255));
  EXPECT_EQ(f.run([] { ovl_init_nop(); }).fatal,
            "file_load: assertion at line 43 for SHADE.DAT (the module name is not ported)");
  g.remove("SHADE.DAT");
  EXPECT_EQ(f.run([] { ovl_init_nop(); }).fatal,
            "file_load: assertion at line 41 for SHADE.DAT (the module name is not ported)");

  // Data in kind folders: the file is looked up in the kind's folder.
  ds_wr16(DATA_FLAT_AT, 0);
  g.write_path("DAT\\SHADE.DAT", std::string(256, '\x42'));
  EXPECT_EQ(f.run([] { ovl_init_nop(); }).fatal, "");
  EXPECT_EQ(ds_rd8(SHADE_AT + 255), 0x42);
}

TEST_F(DataFiles, ModulesDetectedExactlyByTheirFiles) {
  ds_wr8(MODULES_MASK_AT, 0x7E);
  g.write("M1.DSC", "x");
  g.write("M3.DSC", "");
  g.write("M8.DSC", "x");
  g.write("M9.DSC", "x");  // no module 9
  g.write("MX.DSC", "x");
  kv_modules_detect();
  EXPECT_EQ(modules_mask(), 0x85);
  EXPECT_EQ(ds_rd8(MODULES_MASK_AT), 0x85);
  g.remove("M1.DSC");
  g.remove("M3.DSC");
  g.remove("M8.DSC");
  kv_modules_detect();
  EXPECT_EQ(modules_mask(), 0);
}

TEST_F(DataFiles, ModuleSuffixOnlyForAnInstalledModule) {
  ds_wr8(MODULES_MASK_AT, 0x85);  // modules 1, 3 and 8
  struct Case {
    int16_t module;
    const char* name;
  };
  const Case cases[] = {{0, "NAMES"}, {1, "NAMESM"}, {2, "NAMES"}, {3, "NAMESM"},
                        {8, "NAMESM"}, {9, "NAMES"}, {-1, "NAMES"}};
  for (const Case& c : cases) {
    const uint16_t name = f.plant(std::vector<uint8_t>{'N', 'A', 'M', 'E', 'S', 0, 0xEE, 0xEE});
    res_patch_module(name, c.module);
    EXPECT_EQ(f.prog().str_at(name), c.name) << c.module;
  }
}

TEST_F(DataFiles, DiskFreeDriveFromTheTapeFolder) {
  const uint16_t prefix = layout_var(G_data_prefix);
  struct Case {
    const char* prefix;
    uint16_t drive, queried;
  };
  const uint16_t current = static_cast<uint16_t>(rtl_getdisk() + 1);
  const Case cases[] = {{"C:\\TAPES\\", 0, 3}, {"d:\\", 0, 4}, {"z:\\", 0, 26}, {"A:", 0, 1},
                        {"\\TAPES\\", 0, current}, {"", 0, current}, {"1:\\", 0, current},
                        {"C:\\", 5, 5}, {"", 1, 1}};
  for (const Case& c : cases) {
    f.prog().put_str(prefix, c.prefix);
    EXPECT_EQ(disk_free_drive(c.drive), c.queried) << c.prefix << " " << c.drive;
  }
}

TEST_F(DataFiles, DiskFreeBytesFromTheFreeSpaceRecord) {
  struct Case {
    uint16_t avail, bsec, sclus;
    int32_t bytes;
  };
  const Case cases[] = {{10, 512, 4, 20480}, {0, 512, 64, 0}, {0xFFFF, 512, 64, 0x7FFF8000}, {5, 512, 0xFFFF, -1}};
  for (const Case& c : cases) {
    const uint16_t rec = f.plant({static_cast<uint8_t>(c.avail), static_cast<uint8_t>(c.avail >> 8), 0x34, 0x12,
                                  static_cast<uint8_t>(c.bsec), static_cast<uint8_t>(c.bsec >> 8),
                                  static_cast<uint8_t>(c.sclus), static_cast<uint8_t>(c.sclus >> 8)});
    EXPECT_EQ(dfree_bytes(rec), c.bytes) << c.avail << " " << c.sclus;
  }
  // With and without a drive letter the platform's record is queried.
  const uint16_t rec = f.plant(std::vector<uint8_t>(DFREE_SIZE, 0));
  rtl_getdfree(3, rec);
  const int32_t platform = dfree_bytes(rec);
  f.prog().put_str(layout_var(G_data_prefix), "C:\\TAPES\\");
  EXPECT_EQ(disk_free(0), platform);
  f.prog().put_str(layout_var(G_data_prefix), "TAPES\\");
  EXPECT_EQ(disk_free(0), platform);
  EXPECT_EQ(disk_free(2), platform);
}

// ---- Name lists ------------------------------------------------------------

struct Node {
  int16_t id;
  std::string name;
};

struct NameList : DataFiles {
  NameList() { ds_wr16(FREE_NODES_AT, 0); }
  // Nodes planted and linked in order; the first node's offset.
  uint16_t list(const std::vector<Node>& nodes) {
    uint16_t first = 0, prev = 0;
    for (const Node& n : nodes) {
      std::vector<uint8_t> b(NL_SIZE, 0);
      b[2] = static_cast<uint8_t>(n.id);
      b[3] = static_cast<uint8_t>(static_cast<uint16_t>(n.id) >> 8);
      for (size_t i = 0; i < n.name.size(); ++i) b[4 + i] = static_cast<uint8_t>(n.name[i]);
      const uint16_t at = f.plant(b);
      if (prev != 0) ds_wr16(prev, at);
      if (first == 0) first = at;
      prev = at;
    }
    return first;
  }
  std::vector<Node> read(uint16_t first) {
    std::vector<Node> out;
    for (uint16_t n = first; n != 0 && out.size() < 50; n = ds_rd16(n))
      out.push_back({static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + 2))), f.prog().str_at(static_cast<uint16_t>(n + 4))});
    return out;
  }
  static std::string text(const std::vector<Node>& nodes) {
    std::string s;
    for (const Node& n : nodes) s += std::to_string(n.id) + ":" + n.name + " ";
    return s;
  }
};

TEST_F(NameList, FindByIdentifierOrNameInListOrder) {
  const uint16_t first = list({{1, "Alpha"}, {2, "Bravo"}, {3, "Charlie"}});
  const uint16_t b = ds_rd16(first), c = ds_rd16(b);
  struct Case {
    int16_t id;
    const char* name;
    uint16_t node;
  };
  const Case cases[] = {
      {2, nullptr, b},       {3, nullptr, c},       {9, nullptr, 0},  {0, nullptr, 0},
      {0, "CHARLIE", c},     {0, "alpha", first},   {0, "Delta", 0},  {3, "bravo", b},  // the earlier node wins
      {2, "Zulu", b},        {0, "Alph", 0},
  };
  for (const Case& k : cases) {
    const uint16_t name = k.name ? f.str(k.name) : 0;
    EXPECT_EQ(namelist_find(k.id, name, first), k.node) << k.id << " " << (k.name ? k.name : "-");
  }
}

TEST_F(NameList, AddKeepsExistingNamesAndAssignsTheNextIdentifier) {
  const uint16_t first = list({{3, "Alpha"}, {7, "Bravo"}, {2, "Charlie"}});
  EXPECT_EQ(namelist_add(0, f.str("ALPHA"), first), 3);  // present: its identifier, nothing added
  EXPECT_EQ(namelist_add(5, f.str("charlie"), first), 5);  // present: takes the new identifier
  EXPECT_EQ(namelist_add(0, f.str("Delta"), first), 8);    // greatest 7
  EXPECT_EQ(namelist_add(20, f.str("Echo"), first), 20);
  EXPECT_EQ(namelist_add(0, f.str("Fox"), first), 21);
  EXPECT_EQ(text(read(first)), "3:Alpha 7:Bravo 5:Charlie 8:Delta 20:Echo 21:Fox ");

  // Identifiers all below 1: the first assigned is 1.
  const uint16_t neg = list({{-4, "Minus"}});
  EXPECT_EQ(namelist_add(0, f.str("One"), neg), 1);
  EXPECT_EQ(text(read(neg)), "-4:Minus 1:One ");
}

TEST_F(NameList, NodesComeFromTheFreeListFirstAndNamesAreCut) {
  const uint16_t first = list({{1, "Alpha"}});
  // Two free nodes, full of garbage, linked from the free list's head.
  const uint16_t spare2 = f.plant(std::vector<uint8_t>(NL_SIZE + 1, 0xAA));
  ds_wr16(spare2, 0);
  const uint16_t spare1 = f.plant(std::vector<uint8_t>(NL_SIZE + 1, 0xAA));
  ds_wr16(spare1, spare2);
  ds_wr16(FREE_NODES_AT, spare1);
  EXPECT_EQ(namelist_add(0, f.str("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), first), 2);
  EXPECT_EQ(ds_rd16(first), spare1);
  EXPECT_EQ(ds_rd16(FREE_NODES_AT), spare2);
  EXPECT_EQ(ds_rd16(spare1), 0);
  EXPECT_EQ(ds_bytes(static_cast<uint16_t>(spare1 + 4), 22), std::string("ABCDEFGHIJKLMNOPQRST\0\xAA", 22));
  // A short name is zero-padded through +24.
  EXPECT_EQ(namelist_add(0, f.str("Bo"), first), 3);
  EXPECT_EQ(ds_rd16(FREE_NODES_AT), 0);
  EXPECT_EQ(ds_bytes(static_cast<uint16_t>(spare2 + 4), 22), std::string("Bo", 2) + std::string(19, '\0') + "\xAA");
  // The free list empty: a node of the arena.
  const uint16_t mark = arena_alloc(0);
  EXPECT_EQ(namelist_add(0, f.str("Carl"), first), 4);
  EXPECT_EQ(ds_rd16(spare2), mark);
  EXPECT_EQ(arena_alloc(0), mark + 26);  // 25 bytes rounded up to even
  EXPECT_EQ(text(read(first)), "1:Alpha 2:ABCDEFGHIJKLMNOPQRST 3:Bo 4:Carl ");
}

struct NameListLoad : NameList {
  uint16_t tag = f.str("NAM:");
  void chunks(const std::vector<kit::Chunk>& top) { g.write("NAMES.CHK", bytes_of(kit::chunk_file(top))); }
};

TEST_F(NameListLoad, ChunkEntriesAddedByName) {
  chunks({kit::chunk_leaf("OTH:", std::string("xx")),
          kit::chunk_leaf("NAM:", kit::namelist_body({{4, "Delta"}, {0, "Echo"}, {6, ""}, {9, "alpha"}}))});
  const uint16_t first = list({{1, "Alpha"}});
  EXPECT_EQ(kv_namelist_load(f.str("NAMES.CHK"), tag, first), 4);
  EXPECT_EQ(text(read(first)), "9:Alpha 4:Delta 5:Echo ");
  // Every chunk slot was given back: four files open at once.
  std::vector<uint16_t> hs;
  for (int i = 0; i < CHUNK_SLOTS; ++i) hs.push_back(chunk_open(f.str("NAMES.CHK")));
  for (uint16_t h : hs) EXPECT_NE(h, 0);
  for (uint16_t h : hs) chunk_close(h);
}

TEST_F(NameListLoad, AnOpenHandleStaysOpenAndItsChunkIsFoundAgain) {
  chunks({kit::chunk_leaf("NAM:", kit::namelist_body({{2, "Bravo"}}))});
  const uint16_t first = list({{1, "Alpha"}});
  const uint16_t h = chunk_open(f.str("NAMES.CHK"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(kv_namelist_load(h, tag, first), 1);
  EXPECT_EQ(chunk_is_open(h), 1);
  // No further chunk of the tag: the current one is read again.
  EXPECT_EQ(kv_namelist_load(h, tag, first), 1);
  chunk_close(h);
  EXPECT_EQ(text(read(first)), "1:Alpha 2:Bravo ");
}

TEST_F(NameListLoad, FailuresGiveZero) {
  chunks({kit::chunk_leaf("NAM:", kit::namelist_body({{2, "Bravo"}})), kit::chunk_leaf("ONE:", std::string("\x01"))});
  const uint16_t first = list({{1, "Alpha"}});
  const uint16_t file = f.str("NAMES.CHK");
  EXPECT_EQ(kv_namelist_load(0, tag, first), 0);
  EXPECT_EQ(kv_namelist_load(file, 0, first), 0);
  EXPECT_EQ(kv_namelist_load(file, tag, 0), 0);
  EXPECT_EQ(kv_namelist_load(f.str("NONE.CHK"), tag, first), 0);
  EXPECT_EQ(kv_namelist_load(file, f.str("XYZ:"), first), 0);
  EXPECT_EQ(kv_namelist_load(file, f.str("ONE:"), first), 0);  // not even the count
  EXPECT_EQ(text(read(first)), "1:Alpha ");
}

// A list longer than the arena holds: nodes are taken while a whole one
// fits below the arena's top, later new names are left out (0), names
// already present still take their identifiers, and nothing past the top
// is written.
TEST_F(NameListLoad, AFullArenaTakesNoMoreNodes) {
  const uint16_t first = list({{1, "Alpha"}});
  const uint16_t block = f.plant(std::vector<uint8_t>(100, 0x5A));
  ds_wr16(KV_ARENA_BASE, block);
  ds_wr16(KV_ARENA_SIZE, 77);  // two nodes of 26 bytes and 25 bytes more
  ds_wr16(KV_ARENA_BOTTOM, 0);
  ds_wr16(KV_ARENA_TOP, 77);
  chunks({kit::chunk_leaf(
      "NAM:", kit::namelist_body({{0, "Bravo"}, {0, "Charlie"}, {0, "Delta"}, {7, "alpha"}, {0, "Echo"}}))});
  EXPECT_EQ(kv_namelist_load(f.str("NAMES.CHK"), tag, first), 5);
  EXPECT_EQ(text(read(first)), "7:Alpha 2:Bravo 3:Charlie ");
  EXPECT_EQ(ds_rd16(KV_ARENA_BOTTOM), 52);
  EXPECT_EQ(ds_bytes(static_cast<uint16_t>(block + 52), 48), std::string(48, '\x5A'));
  EXPECT_EQ(namelist_add(0, f.str("Fox"), first), 0);
  // A free node still serves.
  const uint16_t spare = f.plant(std::vector<uint8_t>(NL_SIZE + 1, 0xAA));
  ds_wr16(spare, 0);
  ds_wr16(FREE_NODES_AT, spare);
  EXPECT_EQ(namelist_add(0, f.str("Fox"), first), 8);
  EXPECT_EQ(text(read(first)), "7:Alpha 2:Bravo 3:Charlie 8:Fox ");
  // No arena at all (its block freed): no node either.
  ds_wr16(KV_ARENA_BASE, 0);
  ds_wr16(KV_ARENA_BOTTOM, 0);
  ds_wr16(KV_ARENA_TOP, 0xFFFF);
  EXPECT_EQ(namelist_add(0, f.str("Golf"), first), 0);
}

// A chunk that announces more entries than it holds: the walk ends at the
// first entry cut off by the chunk's end and never reads the next chunk.
TEST_F(NameListLoad, AShortChunkEndsTheWalk) {
  std::string body = kit::namelist_body({{2, "Bravo"}, {3, "Charlie"}}, 5);
  body.pop_back();  // Charlie's zero
  const std::string next = kit::namelist_body({{7, "Golf"}, {8, "Hotel"}});
  chunks({kit::chunk_leaf("NAM:", body), kit::chunk_leaf("NXT:", next)});
  const uint16_t first = list({{1, "Alpha"}});
  EXPECT_EQ(kv_namelist_load(f.str("NAMES.CHK"), tag, first), 5);
  EXPECT_EQ(text(read(first)), "1:Alpha 2:Bravo ");
  // Cut inside an identifier.
  chunks({kit::chunk_leaf("NAM:", kit::namelist_body({{2, "Bravo"}}, 2) + "\x03"), kit::chunk_leaf("NXT:", next)});
  const uint16_t other = list({{1, "Alpha"}});
  EXPECT_EQ(kv_namelist_load(f.str("NAMES.CHK"), tag, other), 2);
  EXPECT_EQ(text(read(other)), "1:Alpha 2:Bravo ");
}

}  // namespace

}  // namespace test_flight_data_files
