// TTM scripts: loading, the frame index, contexts, selecting and freeing.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_update.h"
#include "kit/kit_heap.h"
#include "kit/kit_ttm.h"

namespace test_gfx_ttm_load {

namespace {

using namespace kit;

uint32_t dos_free_bytes() { return dos_alloc(DOS_ALLOC_QUERY, 0, 0); }
// Counts the near heap blocks in use; a leaked block shows as a difference between two counts.
int used_near_blocks() {
  int n = 0;
  for (const HeapBlock& b : heap_blocks()) n += b.used;
  return n;
}
// Adds to the offset only and keeps the segment, so the result is right only while the data lies
// within one 64 KiB segment.
far_ptr at(far_ptr p, uint32_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }
// Frame table entry i, a 4-byte far pointer. No record is passed: the current one is read, so a
// test has to load or select its record first.
far_ptr entry(int i) { return far_rd32(at(RF(TTM_REC_TABLE), 4u * i)); }
// A frame's distance from the script's start. Null entries have no such distance and are checked
// through entry instead.
uint32_t entry_off(int i) { return far_off(entry(i)) - far_off(RF(TTM_REC_START)); }
far_ptr rec_list(const TtmGame& g) { return ds_rd32(g.var(G_ttm_rec_list)); }
far_ptr cur_rec(const TtmGame& g) { return ds_rd32(g.var(G_ttm_rec)); }
// Counts the chunk slots whose first word is not 0; the four slots lie 67 bytes apart.
int open_chunk_slots(const TtmGame& g) {
  int n = 0;
  for (int i = 0; i < 4; ++i) n += ds_rd16(static_cast<uint16_t>(g.var(G_chunk_slots) + 67 * i)) != 0;
  return n;
}

struct TtmLoad : ::testing::Test {
  TtmGame g;
  // Loads a script file by name; returns ttm_load's result.
  int16_t load(const Bytes& file, const std::string& name = "A.TTM") { return ttm_load(g.file(name, file)); }
};

TEST_F(TtmLoad, ARecordHoldsTheScriptAndItsFrames) {
  TtmScript s;
  s.op(0x2002, {1, 2}).end_frame().str(0xF01F, "PIC").end_frame().op(0x0110).end_frame();
  // The same script packed in three ways must unpack to the same bytes. The records are kept, so
  // three of id 0 are linked for the checks below.
  for (uint8_t method : {PK_STORED, PK_RLE, PK_LZW}) {
    TtmFileSpec setup;
    setup.method = method;
    ASSERT_EQ(load(ttm_file(s, setup)), 1) << int{method};
    EXPECT_EQ(open_chunk_slots(g), 0);  // opened and closed here
    EXPECT_EQ(RW(TTM_REC_ID), 0);
    EXPECT_EQ(RW(TTM_REC_FRAMES), 3);
    const far_ptr start = RF(TTM_REC_START), end = RF(TTM_REC_END);
    EXPECT_EQ(far_seg(end), far_seg(start));
    // The end pointer names the script's last byte, not the one after it.
    EXPECT_EQ(far_off(end) - far_off(start), s.bytes().size() - 1);
    EXPECT_EQ(ChunkGame::far_bytes(start, static_cast<uint32_t>(s.bytes().size())), s.bytes());
    // The table has one entry more than there are frames; the extra one stays null even after
    // indexing.
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(entry(i), 0u);  // not indexed yet
  }
  // Appended in load order, the last one current.
  const far_ptr first = rec_list(g);
  const far_ptr second = far_rd32(at(first, TTM_REC_NEXT));
  const far_ptr third = far_rd32(at(second, TTM_REC_NEXT));
  EXPECT_EQ(cur_rec(g), third);
  EXPECT_EQ(far_rd32(at(third, TTM_REC_NEXT)), 0u);

  ASSERT_EQ(ttm_index(0), 1);  // the first record of id 0
  EXPECT_EQ(cur_rec(g), first);
  // Frame 0 takes 6 bytes for an opcode with two operands and 2 for the frame end, frame 1 takes 2
  // + 4 for its string and 2 for the end, so the starts are 0, 8 and 16.
  const std::vector<size_t> starts = s.frame_starts();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entry_off(i), starts[static_cast<size_t>(i)]);
  EXPECT_EQ(entry(3), 0u);
}

TEST_F(TtmLoad, ACallersHandleStaysOpen) {
  TtmScript s;
  s.op(0x0110).end_frame();
  g.file("H.TTM", ttm_file(s));
  const uint16_t h = g.game().open("H.TTM");
  ASSERT_NE(h, 0);
  EXPECT_EQ(ttm_load(h), 1);
  EXPECT_EQ(chunk_is_open(h), 1);
  // A handle passed in belongs to the caller, who has to close it.
  chunk_close(h);
}

// The size of each kind of instruction: a frame holding only it, then the
// frame end; the second frame starts after both.
TEST_F(TtmLoad, InstructionSizesFollowTheLowNibble) {
  struct Case {
    const char* what;
    TtmScript instr;
    size_t bytes;
  };
  std::vector<Case> cases;
  // A string counts with its NUL and is padded to an even size: "AB" takes 3 bytes and a pad,
  // "ABC" exactly 4, and "" 1 and a pad.
  cases.push_back({"\"AB\"", TtmScript().str(0xF01F, "AB"), 2 + 4});
  cases.push_back({"\"ABC\"", TtmScript().str(0xF01F, "ABC"), 2 + 4});
  cases.push_back({"\"\"", TtmScript().str(0xF01F, ""), 2 + 2});
  // A polygon has its opcode, a point count and 4 bytes a point: 2 + 2 + 3 x 4 = 16.
  cases.push_back({"polygon of 3", TtmScript().poly(0xAF1F, {{1, 2}, {3, 4}, {5, 6}}), 16});
  cases.push_back({"polygon of 0", TtmScript().poly(0xAF2F, {}), 4});
  cases.push_back({"no operand", TtmScript().op(0x0110), 2});
  // Low nibbles 0 to 7 give the number of operand words, here 2 + 7 x 2 bytes.
  cases.push_back({"7 operands", TtmScript().op(0xA007, {1, 2, 3, 4, 5, 6, 7}), 16});
  cases.push_back({"tag", TtmScript().tag(5), 4});
  for (const Case& c : cases) {
    TtmScript s;
    s.raw(c.instr.bytes()).end_frame().op(0x0110).end_frame();
    ASSERT_EQ(load(ttm_file(s)), 1) << c.what;
    ASSERT_EQ(ttm_index(0), 1) << c.what;
    EXPECT_EQ(entry_off(1), c.bytes + 2) << c.what;
    // ttm_index(0) takes the first record of id 0, so a record left here would be indexed again in
    // place of the next case's.
    ttm_free(0);
  }
}

TEST_F(TtmLoad, WithoutACountChunkTheScriptHas330Frames) {
  TtmScript s;
  s.op(0x0110).end_frame().op(0x0110).end_frame();
  TtmFileSpec setup;
  setup.count_chunk = false;
  ASSERT_EQ(load(ttm_file(s, setup)), 1);
  // Without the count chunk the loader falls back to 330, and the table is sized for that.
  EXPECT_EQ(RW(TTM_REC_FRAMES), 330);
  // The frames that exist are indexed; the script ends before the count.
  EXPECT_EQ(ttm_index(0), 0);
  EXPECT_EQ(entry_off(0), 0u);
  EXPECT_EQ(entry_off(1), 4u);
  EXPECT_EQ(entry(2), 0u);  // no frame starts at the script's end
  EXPECT_EQ(entry(330), 0u);
}

// ttm_index gives 1 once the counted frames are found, 0 when the script or the record is missing
// its end or does not exist, and -1 at an opcode whose low nibble is 8 to Eh.
TEST_F(TtmLoad, IndexResultsOfScriptsThatEndEarlyOrHoldBadOpcodes) {
  struct Case {
    const char* what;
    Bytes script;
    uint16_t count;
    int16_t result;
  };
  std::vector<Case> cases;
  for (uint16_t nibble = 8; nibble <= 0xE; ++nibble)
    cases.push_back({"invalid nibble", TtmScript().op(0x0110).op(static_cast<uint16_t>(0x2000 | nibble)).end_frame().bytes(), 1, -1});
  // The bad opcode 0018h lies behind the only counted frame, so the walk stops before reading it.
  cases.push_back({"count reached", TtmScript().op(0x0110).end_frame().op(0x0018).bytes(), 1, 1});
  // With a count of 0 not even the first opcode is looked at.
  cases.push_back({"no frame at count 0", TtmScript().op(0x0018).bytes(), 0, 1});
  cases.push_back({"empty script", {}, 1, 0});
  cases.push_back({"string without its NUL", TtmScript().op(0xF01F).raw(bytes_of("ABCD")).bytes(), 1, 0});
  cases.push_back({"operands cut off", TtmScript().op(0x0110).op(0x2004, {1}).bytes(), 1, 0});
  // 4000h points of 4 bytes are 10000h bytes, which is 0 in 16 bits. A wrapped size would let the
  // walk read 1 as an opcode with operand 2, then meet the frame end and give 1 instead of 0.
  cases.push_back({"polygon past the end", TtmScript().op(0xAF1F, {0x4000, 1, 2}).op(0x0FF0).bytes(), 1, 0});
  for (const Case& c : cases) {
    TtmFileSpec setup;
    setup.count = c.count;
    ASSERT_EQ(load(ttm_file(c.script, setup)), 1) << c.what;
    EXPECT_EQ(ttm_index(0), c.result) << c.what;
    ttm_free(0);
  }
  // No record of that id.
  EXPECT_EQ(ttm_index(9), 0);
  // A failed search leaves no record current.
  EXPECT_EQ(cur_rec(g), 0u);
}

TEST_F(TtmLoad, EveryIndexingAppendsTheScriptsContexts) {
  TtmScript s;
  // Context 7 stands in frame 1 and context 9 in frame 2; frame 0 has none.
  s.op(0x0110).end_frame().context(7).op(0x0110).end_frame().context(9).end_frame();
  ASSERT_EQ(load(ttm_file(s)), 1);
  // Loading leaves the id at 0, so the test writes its own to see it copied into the contexts.
  far_wr16(at(cur_rec(g), TTM_REC_ID), 4);
  ASSERT_EQ(ttm_index(4), 1);
  // The second run does not replace the contexts of the first: the list becomes 7, 9, 7, 9, with
  // the newest one current.
  ASSERT_EQ(ttm_index(4), 1);
  std::vector<uint16_t> ctxs;
  for (uint16_t c = ds_rd16(g.var(G_ttm_ctx_list)); c != 0; c = ds_rd16(static_cast<uint16_t>(c + TTM_CTX_NEXT)))
    ctxs.push_back(c);
  ASSERT_EQ(ctxs.size(), 4u);
  EXPECT_EQ(ds_rd16(g.var(G_ttm_ctx)), ctxs.back());
  const uint16_t numbers[] = {7, 9, 7, 9}, frames[] = {1, 2, 1, 2};
  for (size_t i = 0; i < ctxs.size(); ++i) {
    const uint16_t c = ctxs[i];
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(c + TTM_CTX_ID)), 4);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(c + TTM_CTX_NUMBER)), numbers[i]);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(c + TTM_CTX_FRAME)), frames[i]);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(c + TTM_CTX_FRAME2)), frames[i]);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(c + TTM_CTX_MINUS1)), 0xFFFF);
    // The fields between the checked ones and the link must start as zero bytes.
    for (uint16_t b = TTM_CTX_SKIP; b < TTM_CTX_NEXT; ++b) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(c + b)), 0) << b;
  }
  // Only freeing everything frees the contexts.
  ttm_free(4);
  EXPECT_EQ(ds_rd16(g.var(G_ttm_ctx_list)), ctxs.front());
  // Counted after the record is gone, so the drop of 4 below comes from the contexts alone.
  const int before = used_near_blocks();
  ttm_free_all();
  EXPECT_EQ(used_near_blocks(), before - 4);
  EXPECT_EQ(ds_rd16(g.var(G_ttm_ctx_list)), 0);
  EXPECT_EQ(ds_rd16(g.var(G_ttm_ctx)), 0);
}

TEST_F(TtmLoad, FailuresFreeWhatTheyTook) {
  TtmScript s;
  s.op(0x0110).end_frame();
  // Taken once for all the failures: a block kept by any of them would still be missing at the
  // end.
  const uint32_t before = dos_free_bytes();
  // No such file.
  EXPECT_EQ(ttm_load(g.game().str("NONE.TTM")), -1);
  // No script chunk.
  TtmFileSpec no_script;
  no_script.script_chunk = false;
  EXPECT_EQ(load(ttm_file(s, no_script)), -1);
  // A stream shorter than its header says: the block is given back.
  Bytes count{1, 0};
  // The header promises 10 bytes more than follow, so the failure comes after the script's block
  // has been taken.
  const Bytes short_body = packed_body(PK_STORED, static_cast<uint32_t>(s.bytes().size() + 10), s.bytes());
  EXPECT_EQ(load(chunk_file({chunk_leaf(TTM_KIT_COUNT_TAG, count), chunk_leaf(TTM_KIT_SCRIPT_TAG, short_body)})), -1);
  // A script of 64 KiB cannot be addressed in one segment.
  const Bytes big(0x10000, 0x10);
  TtmFileSpec stored;
  stored.method = PK_STORED;
  EXPECT_EQ(load(ttm_file(big, stored)), -1);
  EXPECT_EQ(dos_free_bytes(), before);
  EXPECT_EQ(rec_list(g), 0u);
  EXPECT_EQ(open_chunk_slots(g), 0);
}

TEST_F(TtmLoad, WithACallersHandleTheStreamLayersResultsComeBack) {
  // A script block that cannot be had: the stream-close result (0).
  const Bytes huge_body = packed_body(PK_STORED, 0x7FFFF000, Bytes(8, 0));
  g.file("B.TTM", chunk_file({chunk_leaf(TTM_KIT_SCRIPT_TAG, huge_body)}));
  const uint16_t h = g.game().open("B.TTM");
  ASSERT_NE(h, 0);
  EXPECT_EQ(ttm_load(h), 0);
  EXPECT_EQ(chunk_is_open(h), 1);
  chunk_close(h);
  // By name the same file gives -1.
  EXPECT_EQ(ttm_load(g.game().str("B.TTM")), -1);
  EXPECT_EQ(open_chunk_slots(g), 0);
}

TEST_F(TtmLoad, FindSelectsByIdAndFreeUnlinks) {
  TtmScript s;
  s.op(0x0110).end_frame();
  std::vector<far_ptr> recs;
  // Two records share id 3, to show that searching and freeing take the first match only.
  for (const uint16_t id : std::initializer_list<uint16_t>{3, 5, 3}) {
    ASSERT_EQ(load(ttm_file(s)), 1);
    far_wr16(at(cur_rec(g), TTM_REC_ID), id);
    recs.push_back(cur_rec(g));
  }
  EXPECT_EQ(ttm_find(5), 1);
  EXPECT_EQ(cur_rec(g), recs[1]);
  EXPECT_EQ(ttm_find(3), 1);
  EXPECT_EQ(cur_rec(g), recs[0]);
  // A search that finds nothing clears the current record rather than keeping the last one.
  EXPECT_EQ(ttm_find(8), 0);
  EXPECT_EQ(cur_rec(g), 0u);
  EXPECT_EQ(ttm_free(8), 0);
  // The middle record, then the head.
  EXPECT_EQ(ttm_free(5), 1);
  EXPECT_EQ(far_rd32(at(recs[0], TTM_REC_NEXT)), recs[2]);
  EXPECT_EQ(ttm_free(3), 1);
  EXPECT_EQ(rec_list(g), recs[2]);
  // The second call reaches the other record of id 3, which has become the head.
  EXPECT_EQ(ttm_free(3), 1);
  EXPECT_EQ(rec_list(g), 0u);
}

TEST_F(TtmLoad, FreeingARecordFreesItsResources) {
  g.gfx().plant_palette_tables();
  TtmScript s;
  s.op(0x0110).end_frame();
  // Both heaps are measured before the load, so the record, its script and everything hung on it
  // have to be returned.
  const uint32_t dos_before = dos_free_bytes();
  const int near_before = used_near_blocks();
  ASSERT_EQ(load(ttm_file(s)), 1);
  const far_ptr rec = cur_rec(g);
  // A bitmap set, a font, two palettes (one pending), a saved region.
  far_wr16(at(rec, TTM_REC_BMP + 2 * 5), make_set({{2, 2, Bytes(4, 1)}}));
  FontSpec f;
  f.w = 8;
  f.h = 2;
  f.count = 1;
  f.glyphs = {Bytes(2, 0xFF)};
  const int16_t font = font_load(g.file("F.FNT", fnt_file(f)));
  ASSERT_GE(font, 2);
  far_wr16(at(rec, TTM_REC_FONT + 2 * 1), static_cast<uint16_t>(font));
  const far_ptr pal_a = pal_load(g.file("A.PAL", pal_file(Bytes(768, 1), {})));
  const far_ptr pal_b = pal_load(g.file("B.PAL", pal_file(Bytes(768, 2), {})));
  ASSERT_NE(pal_a, 0u);
  ASSERT_NE(pal_b, 0u);
  far_wr32(at(rec, TTM_REC_PAL + 4 * 0), pal_a);
  far_wr32(at(rec, TTM_REC_PAL + 4 * 3), pal_b);
  // pal_b is pending while its record is freed, so that pointer must be cleared too or it would
  // refer to released memory.
  ds_wr32(g.var(G_ttm_pending_pal), pal_b);
  far_wr32(at(rec, TTM_REC_REGION + 4 * 11), dos_alloc(100, 0, 0));
  ASSERT_EQ(ttm_index(0), 1);

  EXPECT_EQ(ttm_free(0), 1);
  EXPECT_EQ(ds_rd32(g.var(G_ttm_pending_pal)), 0u);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * font)), 0u);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(g.var(G_pal_slot) + 4 * i)), 0u);
  EXPECT_EQ(dos_free_bytes(), dos_before);
  EXPECT_EQ(used_near_blocks(), near_before);
  EXPECT_EQ(rec_list(g), 0u);
  EXPECT_EQ(heap_check(), "");
}

TEST_F(TtmLoad, FreeingClosesAnOpenTileMatrix) {
  TtmScript s;
  s.op(0x0110).end_frame();
  ASSERT_EQ(load(ttm_file(s)), 1);
  // Only the flag is set, no matrix is opened; the recorder on driver slot 32 shows what closing
  // does.
  ds_wr8(g.var(G_ttm_mtx_open), 1);
  SlotRecorder rec({32});
  EXPECT_EQ(ttm_free(0), 1);
  EXPECT_EQ(ds_rd8(g.var(G_ttm_mtx_open)), 0);
  ASSERT_EQ(rec.calls().size(), 1u);  // the off-screen cache is reset
  EXPECT_EQ(rec.calls()[0].args.at(0), 0);
}

TEST_F(TtmLoad, InitAndShutdown) {
  ds_wr8(g.var(G_drv_adapter), TTM_ADAPTER_TWO_PAGES);
  // Taken before ttm_init, so shutdown has to return the 100 update nodes as well as the script's
  // context.
  const int near_before = used_near_blocks();
  ttm_init();
  EXPECT_EQ(ds_rd16(g.var(G_ttm_level)), 2);
  EXPECT_EQ(upd_count(), 100);
  TtmScript s;
  s.context(1).end_frame();
  ASSERT_EQ(load(ttm_file(s)), 1);
  ASSERT_EQ(ttm_index(0), 1);
  ttm_shutdown();
  EXPECT_EQ(used_near_blocks(), near_before);
  EXPECT_EQ(ds_rd16(g.var(G_upd_free)), 0);
  EXPECT_EQ(rec_list(g), 0u);
}

TEST(TtmInit, TheFlightProgramAddsNoUpdateNodes) {
  TtmGame g({PROG_KV, true});
  ds_wr16(g.var(G_ttm_level), 3);
  // In this program the call changes neither the level nor the number of update nodes.
  ttm_init();
  EXPECT_EQ(ds_rd16(g.var(G_ttm_level)), 3);  // adapter 8 keeps the level
  EXPECT_EQ(upd_count(), 0);
}

TEST(TtmPeek, WordsAndPaddedStrings) {
  TtmGame g;
  const far_ptr p = dos_alloc(16, 0, DOS_ALLOC_ZERO);
  // The length 10 is given because the text holds NULs. "AB" starts at 0, a stray C at 3 begins
  // "CDE", an empty string lies at 7 and the word's low byte at 8.
  const Bytes b = bytes_of(std::string("AB\0CDE\0\0\x34\x12", 10));
  for (size_t i = 0; i < b.size(); ++i) far_wr8(at(p, static_cast<uint32_t>(i)), b[i]);
  EXPECT_EQ(ttm_skip_str(p), at(p, 4));
  // The padding depends on the string's size, not its address: "CDE" and its NUL take 4 bytes from
  // offset 3, so the next item is at the odd offset 7.
  EXPECT_EQ(ttm_skip_str(at(p, 3)), at(p, 7));
  EXPECT_EQ(ttm_skip_str(at(p, 7)), at(p, 9));  // "" takes 2 bytes
  EXPECT_EQ(ttm_peek(at(p, 8)), 0x1234);
}

// The loader reads its chunk tags and open mode where each program keeps them.
class TtmLoadPrograms : public ::testing::TestWithParam<int> {};

TEST_P(TtmLoadPrograms, TheProgramsStringsNameTheChunks) {
  TtmGame g({GetParam(), false});
  TtmScript s;
  s.op(0x0110).end_frame().op(0x0110).end_frame();
  TtmFileSpec setup;
  setup.count = 2;
  ASSERT_EQ(ttm_load(g.file("P.TTM", ttm_file(s, setup))), 1);
  // The script chunk alone would give the default of 330; a count of 2 proves that the count chunk
  // was found by its tag as well.
  EXPECT_EQ(RW(TTM_REC_FRAMES), 2);
  EXPECT_EQ(ttm_index(0), 1);
}

INSTANTIATE_TEST_SUITE_P(IntroShellFlight, TtmLoadPrograms, ::testing::Values(PROG_INTRO, PROG_LM, PROG_KV));

}  // namespace

}  // namespace test_gfx_ttm_load
