#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/packed.h"
#include "dos/volume.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_heap.h"
#include "kit/kit_volume.h"

namespace test_dos_packed {

namespace {

using kit::Bytes;

constexpr int32_t LEAD = 3;  // bytes in the file before the body

// A file "P.DAT" of 3 lead bytes, the body and a tail; opened through the
// file layer (no volume open: a run-time stream) and positioned at the body.
struct Body {
  kit::ChunkGame& g;
  uint16_t h = 0;
  Body(kit::ChunkGame& game, const Bytes& body, const std::string& name = "P.DAT") : g(game) {
    const std::string lead = "led", tail = "TAIL";
    Bytes file(lead.begin(), lead.end());
    file.resize(LEAD + body.size());
    std::copy(body.begin(), body.end(), file.begin() + LEAD);
    file.insert(file.end(), tail.begin(), tail.end());
    g.put_file(name, file);
    h = my_fopen(g.str(name), g.str("rb"));
    EXPECT_NE(h, 0);
    my_fseek(h, LEAD, 0);
  }
  int16_t open(int32_t packed_length) { return g.pk(h, packed_length); }
};

// A body in a file of its own, opened as a stream.
int16_t open_body(kit::ChunkGame& g, const Bytes& body) {
  static int files = 0;
  Body b(g, body, "B" + std::to_string(++files) + ".DAT");
  return b.open(static_cast<int32_t>(body.size()));
}

Bytes packed(uint8_t method, const Bytes& data, const kit::LzwOptions& opt = {}) {
  const Bytes p = method == PK_STORED ? data : method == PK_RLE ? kit::rle_encode(data) : kit::lzw_encode(data, opt);
  return kit::packed_body(method, static_cast<uint32_t>(data.size()), p);
}

Bytes text(const std::string& s) { return kit::bytes_of(s); }

TEST(PkRead, RunLengthPieceKeptInTheRingAcrossCalls) {
  kit::ChunkGame g;
  const int16_t s = open_body(g, kit::packed_body(PK_RLE, 5, {0x83, 0x41, 0x02, 0x42, 0x43}));
  ASSERT_GE(s, 0);
  EXPECT_EQ(pk_size(s), 5);
  const far_ptr buf = g.far_buf(16, '.');
  EXPECT_EQ(pk_read(s, buf, 2), 2);
  EXPECT_EQ(kit::ChunkGame::far_bytes(buf, 4), text("AA.."));
  EXPECT_EQ(pk_read(s, buf, 10), 3);
  EXPECT_EQ(kit::ChunkGame::far_bytes(buf, 4), text("ABC."));
  EXPECT_EQ(pk_read(s, buf, 10), 0);
  EXPECT_EQ(pk_close(s), 0);
}

TEST(PkRead, EveryMethodInAnyPieceSizeAndAfterSeeks) {
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), static_cast<size_t>(i * 7 % 300 + 1), static_cast<uint8_t>(i));
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  const struct {
    const char* what;
    Bytes data;
  } sets[] = {
      {"sample", kit::sample_bytes(20000, 1)}, {"runs", runs}, {"all values", all}, {"one byte", {0x7F}}, {"empty", {}},
  };
  for (uint8_t method : {PK_STORED, PK_RLE, PK_LZW}) {
    for (const auto& set : sets) {
      kit::ChunkGame g;
      const int16_t s = open_body(g, packed(method, set.data));
      ASSERT_GE(s, 0);
      const std::string what = std::string(set.what) + " method " + std::to_string(method);
      for (uint16_t piece : {uint16_t{1}, uint16_t{7}, uint16_t{4096}, uint16_t{32000}}) {
        EXPECT_EQ(pk_seek(s, 0, 0), 0);
        EXPECT_EQ(g.read_all(s, piece), set.data) << what << " piece " << piece;
      }
      if (set.data.size() < 10) continue;
      const auto n = static_cast<int32_t>(set.data.size());
      const auto tail = [&](int32_t from) { return Bytes(set.data.begin() + from, set.data.end()); };
      // Back to a middle point from the end, forward from there, from the end.
      EXPECT_EQ(pk_seek(s, n / 2, 0), 0);
      EXPECT_EQ(g.read_all(s, 100), tail(n / 2)) << what;
      EXPECT_EQ(pk_seek(s, n / 3, 0), 0);
      EXPECT_EQ(pk_seek(s, 5, 1), 0);
      EXPECT_EQ(g.read_all(s, 333), tail(n / 3 + 5)) << what;
      EXPECT_EQ(pk_seek(s, -4, 2), 0);
      EXPECT_EQ(g.read_all(s, 1), tail(n - 4)) << what;
      // A skip past the end stops at the end.
      EXPECT_EQ(pk_seek(s, 0, 0), 0);
      EXPECT_EQ(pk_seek(s, n + 100, 0), 0);
      EXPECT_EQ(g.read_all(s, 10), Bytes{}) << what;
      EXPECT_EQ(pk_close(s), 0);
    }
  }
}

TEST(PkRead, LzwAcrossWidthChangesAndClearCodes) {
  const Bytes data = kit::sample_bytes(400000, 7);
  const struct {
    const char* what;
    kit::LzwOptions opt;
    int bits;    // the widest code the encoder wrote
    int clears;  // at least this many clear codes
  } cases[] = {
      {"full table cleared", {true, 0}, 12, 1},
      {"full table kept", {false, 0}, 12, 0},
      {"cleared at 9 bits", {true, 200}, 9, 100},
      {"cleared at 10 bits", {true, 600}, 10, 100},
      {"cleared at 11 bits", {true, 1500}, 11, 20},
      {"cleared at 12 bits", {true, 3000}, 12, 20},
  };
  for (const auto& c : cases) {
    kit::LzwStats stats;
    const Bytes lzw = kit::lzw_encode(data, c.opt, &stats);
    EXPECT_EQ(stats.max_bits, c.bits) << c.what;
    EXPECT_GE(stats.clears, c.clears) << c.what;
    kit::ChunkGame g;
    const int16_t s = open_body(g, kit::packed_body(PK_LZW, static_cast<uint32_t>(data.size()), lzw));
    EXPECT_EQ(g.read_all(s, 32000, 0x100000), data) << c.what;
    // One byte at a time over a stretch that crosses the first width changes.
    EXPECT_EQ(pk_seek(s, 0, 0), 0);
    const Bytes head = g.read_all(s, 1, 6000);
    EXPECT_EQ(head, Bytes(data.begin(), data.begin() + 6000)) << c.what;
  }
}

// The scratch block of a stream, as its record has it.
far_ptr scratch_of(kit::ChunkGame& g, int16_t s) {
  const uint16_t rec = ds_rd16(static_cast<uint16_t>(g.var(G_pk_streams) + 2 * s));
  return ds_rd32(static_cast<uint16_t>(rec + PKR_SCRATCH));
}

// A DOS block just above the stream's scratch block, filled with A5h, and
// the arena control block between the two: what an overrunning decode
// stack would write over, the control block's type byte first.
struct Guard {
  static constexpr uint32_t BYTES = 4096;
  far_ptr scratch;
  Bytes above;
  explicit Guard(kit::ChunkGame& g, int16_t s) : scratch(scratch_of(g, s)) {
    const far_ptr p = g.far_buf(BYTES, 0xA5);
    const uint32_t mcb = seg_lin(static_cast<uint16_t>(far_seg(scratch) - 1), 0);
    EXPECT_EQ(p, make_far(static_cast<uint16_t>(far_seg(scratch) + lin_rd16(mcb + MCB_SIZE) + 1), 0))
        << "guard not adjacent";
    above = kit::bytes_past_block(scratch, MCB_BYTES + BYTES);
    EXPECT_EQ(above[MCB_TYPE], 'M');
  }
  bool intact() const { return kit::bytes_past_block(scratch, MCB_BYTES + BYTES) == above; }
};

TEST(PkRead, LzwDecodeStackStaysInsideTheScratchBlock) {
  // 600000 equal bytes: the encoder's strings grow to over 1000 bytes.
  const Bytes data(600000, 'z');
  kit::LzwStats stats;
  const Bytes body = kit::packed_body(PK_LZW, static_cast<uint32_t>(data.size()), kit::lzw_encode(data, {}, &stats));
  ASSERT_GT(stats.longest, 1000u);
  {
    // Room for the longest string: all of it decodes.
    kit::ChunkGame g;
    const int16_t s = open_body(g, body);
    Guard guard(g, s);
    EXPECT_EQ(g.read_all(s, 32000, 0x100000), data);
    EXPECT_TRUE(guard.intact());
  }
  {
    // The smallest block the tables fit in (15024 bytes: 912 bytes of
    // stack): the first longer string ends the data.
    kit::PkMethodSizes small;
    small.scratch[PK_LZW] = LZW_SCRATCH_MIN;
    kit::ChunkGame g(small);
    const int16_t s = open_body(g, body);
    Guard guard(g, s);
    const Bytes got = g.read_all(s, 1000, 0x100000);
    EXPECT_LT(got.size(), data.size());
    EXPECT_GE(got.size(), 912u * 913 / 2);
    EXPECT_EQ(got, Bytes(got.size(), 'z'));
    EXPECT_EQ(g.read_all(s, 10), Bytes{});
    EXPECT_TRUE(guard.intact());
  }
  {
    // A chain that loops on itself (code 258 made its own prefix): the
    // decoder stops when the stack is full.
    kit::ChunkGame g;
    const Bytes codes = kit::lzw_pack_codes({'A', 258, 'B', 258, 'C'});
    const int16_t s = open_body(g, kit::packed_body(PK_LZW, 100, codes));
    Guard guard(g, s);
    EXPECT_EQ(g.read_all(s, 50), text("AAAB"));
    EXPECT_EQ(g.read_all(s, 50), Bytes{});
    EXPECT_TRUE(guard.intact());
  }
}

TEST(PkRead, DataEndingEarlyGivesFewerBytesAndNothingPastTheBody) {
  kit::ChunkGame g;
  const Bytes data = kit::sample_bytes(5000, 3);
  const Bytes lzw = packed(PK_LZW, data);
  // The body's length cut to half: a shorter output, its bytes the right ones.
  Body b(g, lzw);
  const int16_t s = b.open(static_cast<int32_t>(lzw.size() / 2));
  const Bytes got = g.read_all(s, 512);
  EXPECT_LT(got.size(), data.size());
  EXPECT_GT(got.size(), 0u);
  EXPECT_EQ(got, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(got.size())));
  EXPECT_EQ(pk_read(s, g.far_buf(16), 16), 0);
  // Literal runs that claim more bytes than the body holds read only the
  // body: the file's tail stays unread.
  for (const Bytes& rle : {Bytes{0x05, 'A', 'B'}, Bytes{0x81}}) {
    Body r(g, kit::packed_body(PK_RLE, 5, rle), "R.DAT");
    const int16_t rs = r.open(static_cast<int32_t>(rle.size() + PK_HDR_BYTES));
    const Bytes out = g.read_all(rs, 10);
    EXPECT_EQ(out, rle.size() == 3 ? text("AB") : Bytes{});
    pk_close(rs);
  }
}

TEST(PkOpen, TwoLzwStreamsShareOneDecoderStateUntilASeekBack) {
  kit::ChunkGame g;
  const Bytes a = kit::sample_bytes(30000, 11), b = kit::sample_bytes(20000, 12);
  const int16_t sa = open_body(g, packed(PK_LZW, a));
  const Bytes half = g.read_all(sa, 1000, 15000);
  EXPECT_EQ(half, Bytes(a.begin(), a.begin() + 15000));
  // Opening another starts the decoder afresh for it.
  const int16_t sb = open_body(g, packed(PK_LZW, b));
  ASSERT_NE(sa, sb);
  EXPECT_EQ(g.read_all(sb, 4096), b);
  // A seek back to 0 starts it afresh for the first one again.
  EXPECT_EQ(pk_seek(sa, 0, 0), 0);
  EXPECT_EQ(g.read_all(sa, 4096), a);
}

TEST(PkOpen, FailuresPutTheFileBackAndBadNumbersAreRefused) {
  kit::ChunkGame g;
  {
    Body b(g, kit::packed_body(3, 4, text("abcd")));
    EXPECT_EQ(b.open(9), -1);
    EXPECT_EQ(my_ftell(b.h), LEAD);
  }
  {
    // No DOS memory left for the LZW tables.
    Body b(g, packed(PK_LZW, text("abcabcabc")));
    const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
    const far_ptr all = dos_alloc(largest, 0, 0);
    ASSERT_NE(all, 0u);
    EXPECT_EQ(b.open(20), -1);
    EXPECT_EQ(my_ftell(b.h), LEAD);
    dos_free(all);
    EXPECT_GE(b.open(20), 0);
  }
  // All 100 entries in use.
  Body b(g, packed(PK_STORED, text("xy")));
  std::vector<int16_t> open;
  int16_t s;
  while ((s = b.open(7)) >= 0 && open.size() <= PK_STREAMS) {
    open.push_back(s);
    my_fseek(b.h, LEAD, 0);
  }
  EXPECT_EQ(open.size(), PK_STREAMS - 1u);  // one taken above
  EXPECT_EQ(s, -1);
  ASSERT_EQ(pk_close(open.back()), 0);
  for (int16_t bad : {int16_t{-1}, int16_t{100}, int16_t{32767}, open.back()}) {
    EXPECT_EQ(pk_read(bad, g.far_buf(4), 4), -1) << bad;
    EXPECT_EQ(pk_size(bad), -1) << bad;
    EXPECT_EQ(pk_seek(bad, 0, 0), -1) << bad;
    EXPECT_EQ(pk_close(bad), -1) << bad;
  }
}

TEST(PkClose, FreesRecordRingAndOwnScratchButNotASharedOne) {
  kit::ChunkGame g;
  const Bytes body = packed(PK_LZW, kit::sample_bytes(1000, 5));
  const auto blocks = kit::heap_blocks();
  const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  for (int round = 0; round < 2; ++round) {
    const int16_t s = open_body(g, body);
    EXPECT_LT(dos_alloc(DOS_ALLOC_QUERY, 0, 0), largest);
    EXPECT_EQ(pk_close(s), 0);
  }
  EXPECT_EQ(kit::heap_check(), "");
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), largest);
  // A shared scratch: no block of its own, and it outlives the streams.
  const far_ptr shared = g.far_buf(18000);
  ds_wr32(g.var(G_pk_shared_scratch), shared);
  const uint32_t with_shared = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const int16_t s1 = open_body(g, body), s2 = open_body(g, body);
  EXPECT_EQ(scratch_of(g, s1), shared);
  EXPECT_EQ(scratch_of(g, s2), shared);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), with_shared);
  EXPECT_EQ(g.read_all(s2, 100), kit::sample_bytes(1000, 5));
  EXPECT_EQ(pk_close(s1), 0);
  EXPECT_EQ(pk_close(s2), 0);
  EXPECT_EQ(dos_free(shared), 1);
}

TEST(PkOpen, UnportedWriterAndMemorySourceStopTheGame) {
  kit::ChunkGame g;
  Body b(g, packed(PK_STORED, text("x")));
  EXPECT_EQ(kit::fatal_message([&] { pk_open(0, b.h, g.str("wb"), 6); }),
            "pk_open: the packed-stream writer is not ported");
  EXPECT_EQ(kit::fatal_message([&] { pk_write(0, 0, 1); }),
            "pk_write: the packed-stream writer is not ported (dead code)");
  EXPECT_EQ(kit::fatal_message([&] { pk_open_mem(0, 0, g.str("r"), 1); }),
            "pk_open_mem: memory-mode packed streams are not ported (dead code)");
}

}  // namespace

namespace {

// A chunk file whose TTM:BIN: chunk holds an LZW body, stored in a volume:
// opened by its DOS name, walked and unpacked through the file layer's
// volume entries.
TEST(PackedEndToEnd, LzwBodyOfAChunkInsideAVolume) {
  kit::VolGame v;  // the flight program
  const Bytes script = kit::sample_bytes(50000, 21);
  const std::vector<kit::Chunk> tree = {
      kit::chunk_box("TTM:", {kit::chunk_leaf("VER:", "4.09"), kit::chunk_leaf("BIN:", packed(PK_LZW, script))}),
      kit::chunk_leaf("TAG:", "tags"),
  };
  const Bytes file = kit::chunk_file(tree);
  // A damaged one beside it: its second chunk claims more than the entry.
  Bytes bad = kit::chunk_file({kit::chunk_leaf("VER:", "1")});
  const Bytes big = kit::chunk_header("BIN:", 0x100);
  bad.insert(bad.end(), big.begin(), big.end());
  bad.insert(bad.end(), 20, 'x');
  kit::VolumeSpec setup;
  setup.files = {{"OTHER.DAT", "other"},
                {"WORLD.TTM", std::string(file.begin(), file.end())},
                {"BAD.TTM", std::string(bad.begin(), bad.end())}};
  v.volume("SIM9.KSV", setup);
  vol_init(0, 0, 0);
  ASSERT_EQ(v.vol_count(), 1);
  kit::ChunkVars vars(v.prog());

  const uint16_t h = chunk_open(v.str("WORLD.TTM"));
  ASSERT_EQ(h, v.slot(0));  // a volume entry: the handle is its slot
  const int32_t at = chunk_find(h, v.str("TTM:BIN:"), 1);
  ASSERT_EQ(at, static_cast<int32_t>(kit::chunk_places(tree)[2].body));
  const int32_t size = chunk_size(h);
  EXPECT_EQ(size, static_cast<int32_t>(packed(PK_LZW, script).size()));
  const int16_t s = pk_open(0, h, v.str("r"), size);
  ASSERT_GE(s, 0);
  EXPECT_EQ(pk_size(s), static_cast<int32_t>(script.size()));
  const far_ptr buf = dos_alloc(0x8000, 0, 0);
  const auto read_all = [&](uint16_t piece) {
    Bytes out;
    for (int16_t got; (got = pk_read(s, buf, piece)) > 0;) {
      const Bytes b = kit::ChunkGame::far_bytes(buf, static_cast<uint16_t>(got));
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  };
  EXPECT_EQ(read_all(0x7000), script);
  EXPECT_EQ(pk_seek(s, 0, 0), 0);
  EXPECT_EQ(read_all(1), script);
  EXPECT_EQ(pk_close(s), 0);
  // The walk goes on behind the body.
  EXPECT_EQ(chunk_find(h, v.str("TAG:"), 0), static_cast<int32_t>(kit::chunk_places(tree)[3].body));

  const uint16_t hb = chunk_open(v.str("BAD.TTM"));
  ASSERT_NE(hb, 0);
  ASSERT_EQ(chunk_find(hb, v.str("VER:"), 1), 8);
  EXPECT_EQ(chunk_find(hb, v.str("BIN:"), 1), -1);
  EXPECT_EQ(chunk_find(hb, v.str("XXX:"), 0), -1);
  EXPECT_EQ(my_ftell(hb), 8);
  EXPECT_EQ(my_fgetc(hb), '1');
  EXPECT_EQ(chunk_close(hb), 1);
  EXPECT_EQ(chunk_close(h), 1);
  vol_shutdown();
}

}  // namespace

}  // namespace test_dos_packed
