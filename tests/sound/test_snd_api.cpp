// The sound API on a synthetic sound program: start-up, drivers and
// patches, resources and records, the pool, playback control and classes.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "kit/kit.h"
#include "kit/kit_dos.h"
#include "kit/kit_player.h"
#include "kit/kit_snd_prog.h"
#include "sound/adl_driver.h"
#include "sound/player_test.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"
#include "sound/snd_internal.h"
#include "sound/snd_player.h"

namespace test_sound_snd_api {

namespace {

using kit::Bytes;

// The last argument of track_header is the first byte of the track's body, so the body here is
// F7h, FCh. It holds no note bytes: these sounds occupy a node and a channel without keying a
// note.
Bytes idle_track(uint8_t ch) {
  Bytes b = kit::track_header(ch, 1, 0, 127, 64, 0xF7);
  b.push_back(0xFC);
  return b;
}

Bytes music_res() { return kit::sound_resource({{0, {{idle_track(0)}}}}); }

// Sound variables are 16-bit words in the program's data segment. The casts make them signed, so
// that FFFEh, the driver number when no driver runs, compares equal to -2.
int16_t err() { return static_cast<int16_t>(ds_rd16(layout_var(G_snd_error))); }
int16_t drv_no() { return static_cast<int16_t>(ds_rd16(layout_var(G_snd_drv_no))); }
uint8_t active() { return ds_rd8(layout_var(G_snd_active)); }

// Tests that use open_at_all leave the handle in h for TearDown, which runs before the members are
// destroyed, so g still exists when the chunk file is closed. A test that opens a file by itself
// closes it by itself.
struct SndApi : ::testing::Test {
  kit::SoundGame g;
  uint16_t h = 0;
  // Opens a file of records and positions at the first SNG:ALL: chunk.
  uint16_t open_at_all(const kit::SoundFile& f) {
    g.file("s.res", f);
    h = g.game().open("s.res");
    // The find leaves the file positioned at the record, and snd_rec_load then reads from that
    // position. Without this step the load would start at the wrong place.
    EXPECT_GE(g.game().find(h, kit::SND_ALL_PATH, 0), 0);
    return h;
  }
  void TearDown() override {
    if (h)
      chunk_close(h);
  }
  // The AdLib tracks of a resource read from a file of its own; the image's
  // size goes to size_var.
  far_ptr track_image(const Bytes& res, uint16_t size_var) {
    g.game().put_file("t.res", kit::chunk_file({kit::chunk_leaf("RES:", kit::packed_body(0, static_cast<uint32_t>(res.size()), res))}));
    const uint16_t fh = g.game().open("t.res");
    EXPECT_GE(g.game().find(fh, "RES:", 0), 0);
    // The number alone selects the tracks: 2 makes snd_res_read take those listed under device 0.
    // No driver has to be loaded, but the number must be set before the read.
    ds_wr16(layout_var(G_snd_drv_no), 2);
    const far_ptr img = snd_res_read(fh, chunk_size(fh), size_var, 4);
    chunk_close(fh);
    return img;
  }
};

// An image is 84h, two zero bytes, six bytes per track, FFFFh, then the track data. Six tracks end
// their list at 3 + 36 + 2 = 41 and the data starts at 42. Three end it at 23, yet the data starts
// at 38, as it also does for one track in the next test.
TEST_F(SndApi, TrackReadHeaderLengthAndOrder) {
  struct Case { std::vector<uint16_t> offsets; uint16_t header; };
  // The offsets are out of order on purpose, and the tracks are filled with offset / 100. For 500,
  // 100, 300 the resource lists fills 5, 1, 3 and the image must hold them as 1, 3, 5.
  for (const Case& c : {Case{{500, 100, 300}, 38}, Case{{600, 100, 200, 300, 400, 500}, 42}}) {
    std::vector<kit::ResTrack> tracks;
    for (uint16_t off : c.offsets)
      tracks.push_back({Bytes(20, static_cast<uint8_t>(off / 100)), off});
    const uint16_t size_var = g.game().prog().plant(Bytes(4, 0).data(), 4);
    // The entry for device 5 comes first and must be passed over. If its 3-byte track were taken
    // too, both the size and the track offsets below would be off.
    const far_ptr img = track_image(kit::sound_resource({{5, {{Bytes(3, 9)}}}, {0, tracks}}), size_var);
    ASSERT_NE(img, 0u);
    const size_t n = c.offsets.size();
    // Three tracks give 38 + 60 = 98 bytes and six give 42 + 120 = 162.
    EXPECT_EQ(ds_rd32(size_var), c.header + 20u * n);
    EXPECT_EQ(far_rd8(img), 0x84);
    EXPECT_EQ(far_rd8(img + 1), 0);
    EXPECT_EQ(far_rd8(img + 2), 0);
    std::vector<uint16_t> sorted = c.offsets;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < n; ++i) {
      // Track offsets in the list count from img + 2, the address res_skip_header returns, and not
      // from the start of the image. With three tracks they are 36, 56 and 76.
      EXPECT_EQ(far_rd16(img + 3 + 6 * i + 2), c.header - 2 + 20 * i);
      EXPECT_EQ(far_rd8(img + c.header + 20 * i), sorted[i] / 100) << "ascending file offsets";
    }
    EXPECT_EQ(far_rd16(img + 3 + 6 * static_cast<uint32_t>(n)), 0xFFFF);
    EXPECT_EQ(res_skip_header(img), img + 2);
  }
}

// The image is one byte longer than its size, and that byte is zero: with
// one 10-byte track the image is 38 + 10 = 48 bytes, its block 49 bytes
// (four paragraphs), so the zero cannot be the next block's header.
TEST_F(SndApi, TrackImageEndsWithAZeroInsideItsBlock) {
  const uint16_t size_var = g.game().prog().plant(Bytes(4, 0).data(), 4);
  const far_ptr img = track_image(kit::sound_resource({{0, {{Bytes(10, 7)}}}}), size_var);
  ASSERT_NE(img, 0u);
  EXPECT_EQ(ds_rd32(size_var), 48u);
  EXPECT_EQ(far_rd8(img + 47), 7);
  EXPECT_EQ(far_rd8(img + 48), 0);
  // The DOS memory control block lies one paragraph below the block it describes, so its linear
  // address is (segment - 1) * 16. Its size field counts paragraphs of 16 bytes: 49 bytes round up
  // to 4.
  EXPECT_EQ(lin_rd16((far_seg(img) - 1u) * 16u + MCB_SIZE), 4);
}

TEST_F(SndApi, NoTrackForDeviceSetsError2) {
  ds_wr16(layout_var(G_snd_drv_no), 2);
  // The record's one track is for device 19 while driver 2 looks for device 0. The load must fail
  // before the record is linked, which is why the list head is still null below.
  open_at_all({.all = {kit::sound_record(1, 1, 0, kit::sound_resource({{19, {{idle_track(0)}}}}))}});
  EXPECT_EQ(snd_rec_load(h), 0);
  EXPECT_EQ(err(), 2);
  EXPECT_EQ(ds_rd32(layout_var(G_snd_rec_head)), 0u);
}

TEST_F(SndApi, ImageAboveFFF0hFailsWithError1) {
  ds_wr16(layout_var(G_snd_drv_no), 2);
  // Either track fits a segment alone. Together they are 8000h + 7FE0h = FFE0h bytes, and the
  // 38-byte header brings the image to 10006h, above the FFF0h limit.
  open_at_all({.all = {kit::sound_record(1, 1, 0, kit::sound_resource({{0, {{Bytes(0x8000, 1)}, {Bytes(0x7FE0, 2)}}}}))}});
  EXPECT_EQ(snd_rec_load(h), 0);
  EXPECT_EQ(err(), 1);
}

// A driver number of -1 starts sound without a timer slot, so the timer handle stays 0;
// InitWithTimerSlotForAnyDriverNumber covers the other way. The test also goes through the life
// cycle: a second start while active answers 1, a second shutdown does no harm, and a start after
// it loads again.
TEST_F(SndApi, InitLoadsDriverPatchAndPool) {
  const uint16_t f = g.file("s.res", {});
  EXPECT_EQ(snd_init(-1, f), 1);
  EXPECT_EQ(drv_no(), 2);
  EXPECT_EQ(active(), 1);
  EXPECT_EQ(ds_rd16(layout_var(G_snd_patch_no)), 3);
  EXPECT_EQ(g.game().prog().str_at(layout_var(G_snd_patch_tag)), "PAT:003:");
  EXPECT_EQ(g.game().prog().str_at(layout_var(G_snd_drv_tag)), "SND:ADL:");
  EXPECT_EQ(ds_rd16(layout_var(G_snd_timer_handle)), 0);
  for (int i = 0; i < 7; ++i) {
    // The pool is a table of seven 4-byte far pointers. An unused node has state FFh, and its
    // track pointer refers to the track area inside the same node, so it depends on the address
    // where the node was allocated.
    const far_ptr n = ds_rd32(static_cast<uint16_t>(layout_var(G_snd_pool) + 4 * i));
    ASSERT_NE(n, 0u);
    EXPECT_EQ(nd_rd8(n, N_STATE), 0xFF);
    EXPECT_EQ(nd_rd32(n, N_TRACK_PTR), n + N_TRACKS);
  }
  EXPECT_EQ(pl_seg, 0x450A);
  EXPECT_EQ(pl_delta, 1);
  EXPECT_EQ(snd_init(-1, f), 1) << "already active";
  snd_shutdown();
  EXPECT_EQ(drv_no(), -2);
  EXPECT_EQ(active(), 0);
  EXPECT_EQ(ds_rd32(layout_var(G_snd_drv_block)), 0u);
  snd_shutdown();
  EXPECT_EQ(snd_init(-1, f), 1) << "loads again";
  snd_shutdown();
}

// Start-up loads the driver before the patch. When the patch is missing, the driver block is
// therefore already in memory; snd_shutdown leaves it there after such a failed start, and
// snd_driver_close is what releases it.
TEST_F(SndApi, MissingDriverOrPatch) {
  EXPECT_EQ(snd_init(-1, g.file("a.res", {.with_driver = false})), 0);
  EXPECT_EQ(drv_no(), -2);
  EXPECT_EQ(snd_init(-1, g.file("b.res", {.with_patch = false})), 0);
  EXPECT_EQ(drv_no(), -2);
  EXPECT_NE(ds_rd32(layout_var(G_snd_drv_block)), 0u) << "driver kept for snd_driver_close";
  snd_shutdown();
  EXPECT_NE(ds_rd32(layout_var(G_snd_drv_block)), 0u);
  snd_driver_close();
  EXPECT_EQ(ds_rd32(layout_var(G_snd_drv_block)), 0u);
}

TEST_F(SndApi, PatchNumber255ReadsNoChunk) {
  snd_init(-1, g.file("s.res", {}));
  const uint16_t v = g.game().prog().plant(Bytes{255, 0}.data(), 2);
  // Patch number 255 makes the load copy from a null far pointer, that is from linear address 0.
  // The byte planted at address 10 must turn up at offset 10 of the patch area, which starts 8F2h
  // into the driver block. The block exists because snd_init ran first.
  lin_wr8(8 + 2, 0x3C);  // what the null pointer hands over
  EXPECT_EQ(snd_load_patch(0, v, 0), 1);
  EXPECT_EQ(far_rd8(ds_rd32(layout_var(G_snd_drv_block)) + 0x8F2 + 10), 0x3C);
  snd_shutdown();
}

// The hook is a plain function with no context argument, so its count lives at namespace level and
// a test has to reset it before use.
uint32_t ticks_seen = 0;
void count_ticks(uint16_t code, const drv_args&) { ticks_seen += code == ADL_TICK; }

TEST_F(SndApi, DriverCloseWithoutSlotTicksTwice) {
  snd_init(-1, g.file("s.res", {}));
  // Reset after the start-up, so that driver calls made by snd_init don't enter the count.
  ticks_seen = 0;
  // Made before the hook is installed, so the hook is removed however the test is left and can't
  // count calls of a later test.
  const kit::OnLeave no_hook([] { player_test_set_drv_hook(nullptr); });
  player_test_set_drv_hook(count_ticks);
  snd_driver_close();
  EXPECT_EQ(ticks_seen, 2u);
}

// Records 40 and 41 are reached through the index by id, while 50 and 51 are the ones that id 0
// loads. Loading 41 and then 0 gives the list 51, 50, 41, newest first; 40 stays out because
// nobody asked for it.
TEST_F(SndApi, LoadResourceByIdAndAll) {
  const Bytes r = music_res();
  kit::SoundFile f;
  f.index = {40, 41};
  f.dat = {kit::sound_record(40, 3, 1, r), kit::sound_record(41, 4, 0, r)};
  f.all = {kit::sound_record(50, 1, 0, r), kit::sound_record(51, 1, 1, r)};
  const uint16_t name = g.file("s.res", f);
  snd_init(-1, name);
  EXPECT_EQ(snd_load_resource(name, 41), 1);
  ASSERT_NE(kit::SoundGame::rec(41), 0u);
  EXPECT_EQ(far_rd16(kit::SoundGame::rec(41) + 12), 4);
  EXPECT_EQ(snd_load_resource(name, 41), 1);
  EXPECT_EQ(snd_load_resource(name, 42), 0);
  EXPECT_EQ(snd_load_resource(name, -1), 0);
  EXPECT_EQ(snd_load_resource(name, 0), 1);
  EXPECT_NE(kit::SoundGame::rec(50), 0u);
  EXPECT_NE(kit::SoundGame::rec(51), 0u);
  EXPECT_EQ(kit::SoundGame::rec(40), 0u);
  // Newest first.
  EXPECT_EQ(ds_rd32(layout_var(G_snd_rec_head)), kit::SoundGame::rec(51));
  // The iterator keeps its place between calls. A selector of -1 starts at the first music record,
  // -2 at the first effect and 0 at the first of either; -3 goes on with the selector last given.
  // Music finds 51 and then nothing, effects find 50 and then 41.
  EXPECT_EQ(snd_rec_iter(-1), kit::SoundGame::rec(51));
  EXPECT_EQ(snd_rec_iter(-3), 0u);
  EXPECT_EQ(snd_rec_iter(-2), kit::SoundGame::rec(50));
  EXPECT_EQ(snd_rec_iter(-3), kit::SoundGame::rec(41));
  // Unloading by class takes out the music record 51 and leaves the effects 50 and 41 linked in
  // their old order.
  EXPECT_EQ(snd_unload(-1), 1);
  EXPECT_EQ(kit::SoundGame::rec(51), 0u);
  EXPECT_EQ(snd_rec_iter(0), kit::SoundGame::rec(50));
  EXPECT_EQ(snd_rec_iter(-3), kit::SoundGame::rec(41));
  snd_shutdown();
  EXPECT_EQ(ds_rd32(layout_var(G_snd_rec_head)), 0u);
  EXPECT_EQ(snd_unload(0), 0);
}

// Id 0 loads each chunk of the file once: an empty last chunk, read
// without moving through it, ends the load; a file that does not open
// loads nothing and answers 0. A load that found the same chunk again and
// again would never end: the file answers a bounded number of reads and
// seeks, far more than a load of two chunks needs, after which it fails
// them and the load must stop.
TEST_F(SndApi, LoadAllTakesEachChunkOnce) {
  constexpr int64_t READS = 1000;
  const Bytes r = music_res();
  struct Case {
    const char* name;
    std::vector<Bytes> all;  // none: no file of that name
    std::vector<int16_t> loaded;
    int16_t result;
  };
  const Case cases[] = {
      {"two.res", {kit::sound_record(60, 1, 0, r), kit::sound_record(61, 1, 0, r)}, {60, 61}, 1},
      {"empty.res", {kit::sound_record(60, 1, 0, r), Bytes{}}, {60}, 1},
      {"none.res", {}, {}, 0},
  };
  snd_init(-1, g.file("s.res", {}));
  for (const Case& c : cases) {
    // For a case without chunks only the name is planted in the program's memory, so the open
    // itself fails. The other cases write a file.
    const uint16_t name = c.all.empty() ? g.str(c.name) : g.file(c.name, {.all = c.all});
    {
      // The limit lives in a block of its own, so it covers the load and not the unloading or the
      // file of the next case.
      const kit::ServeReads bound(READS);
      EXPECT_EQ(snd_load_resource(name, 0), c.result) << c.name;
      EXPECT_FALSE(bound.spent()) << c.name << ": the load asked the file for " << READS
                                  << " reads and seeks and more: it found the same chunk again and again";
    }
    std::vector<int16_t> got;
    // The list runs newest first. Inserting at the front turns it back into load order, so it can
    // be compared with c.loaded.
    for (far_ptr rec = snd_rec_iter(0); rec != 0; rec = snd_rec_iter(-3))
      got.insert(got.begin(), static_cast<int16_t>(far_rd16(rec + 10)));
    EXPECT_EQ(got, c.loaded) << c.name;
    // Record 60 appears in two cases. Without this the next case would begin with it already in
    // the list.
    snd_unload(0);
  }
  snd_shutdown();
}

TEST_F(SndApi, FullPoolPlaysNothing) {
  const uint16_t name = g.file("s.res", {});
  snd_init(-1, name);
  const far_ptr img = snd_alloc(64, 7);
  // The same image may be played several times at once: every call takes a node of its own until
  // the seven are used up, and the eighth answers 0.
  for (int i = 0; i < 7; ++i)
    EXPECT_NE(snd_pool_play(img, 127, 0), 0u);
  EXPECT_EQ(snd_pool_play(img, 127, 0), 0u);
  snd_pool_stop_all();
  EXPECT_EQ(snd_pool_find(img), 0u);
  snd_shutdown();
}

// The third argument of sound_record decides the class: 1 makes music of 1002 and 1010, 0 a plain
// effect of 24, and 2 a looping effect of 25. Both songs share one priority, so which of them
// plays depends on the order of the calls.
TEST_F(SndApi, MusicClassesAndFade) {
  const Bytes r = music_res();
  kit::SoundFile f;
  f.all = {kit::sound_record(1002, 9, 1, r), kit::sound_record(1010, 9, 1, r),
           kit::sound_record(24, 1, 0, kit::sound_resource({{0, {{idle_track(1)}}}})),
           kit::sound_record(25, 1, 2, kit::sound_resource({{0, {{idle_track(2)}}}}))};
  const uint16_t name = g.file("s.res", f);
  snd_init(-1, name);
  snd_load_resource(name, 0);
  // A record holds the far pointer to its playing node at offset 14; zero means that it isn't
  // playing.
  auto node = [](int16_t id) { return far_rd32(kit::SoundGame::rec(id) + 14); };
  EXPECT_EQ(snd_play(1002), 1);
  const far_ptr n1002 = node(1002);
  ASSERT_NE(n1002, 0u);
  EXPECT_EQ(player_test_listed(n1002), 1);
  // One piece of music plays at a time: starting 1010 takes the node away from 1002. Starting 1010
  // once more keeps the node it already has.
  EXPECT_EQ(snd_play(1010), 1);
  EXPECT_EQ(node(1002), 0u);
  EXPECT_NE(node(1010), 0u);
  const far_ptr n1010 = node(1010);
  EXPECT_EQ(snd_play(1010), 1);
  EXPECT_EQ(node(1010), n1010);
  // Fade to 0 in 0 steps: rate 1.
  EXPECT_EQ(snd_fade(1010, 0, 0), 1);
  EXPECT_EQ(nd_rd8(n1010, N_FADE_STEP), 1);
  EXPECT_EQ(nd_rd8(n1010, N_FADE_INTERVAL), 1);
  // Music off: 1010 stops and waits; enable(-1) starts it again.
  EXPECT_EQ(snd_disable(-1), 1);
  EXPECT_EQ(node(1010), 0u);
  // With music off, a play request still answers 1 but gets no node. Both songs have now been
  // asked for, and the check after snd_enable accepts either one as the song that resumes.
  EXPECT_EQ(snd_play(1002), 1);
  EXPECT_EQ(node(1002), 0u);
  EXPECT_EQ(snd_enable(-1), 1);
  EXPECT_TRUE(node(1010) != 0 || node(1002) != 0);
  // Effects off: a plain effect is dropped, a looping one waits.
  snd_disable(-2);
  EXPECT_EQ(snd_play(24), 1);
  EXPECT_EQ(snd_play(25), 1);
  // Bit 10h of the word at offset 18 marks a record that waits for its class to be enabled. The
  // call answers 1 for both effects, so this bit is what tells a waiting sound from a dropped one.
  EXPECT_EQ(far_rd16(kit::SoundGame::rec(24) + 18) & 0x10, 0);
  EXPECT_EQ(far_rd16(kit::SoundGame::rec(25) + 18) & 0x10, 0x10);
  snd_enable(-2);
  // The waiting effect is found in the pool by its image, whose far pointer the record holds at
  // offset 4.
  EXPECT_NE(snd_pool_find(far_rd32(kit::SoundGame::rec(25) + 4)), 0u);
  snd_shutdown();
}

TEST_F(SndApi, ClassStateTable) {
  // Rows: disable(-1), disable(-2), disable(0), enable(-1), enable(-2),
  // enable(0); columns: states -4, -1, -2, 0.
  const int16_t states[4] = {-4, -1, -2, 0};
  // State -4 means nothing is disabled, -1 music, -2 effects and 0 both. So disable(-2) takes -1
  // to 0, and enable(-1) takes 0 to -2, because effects remain off. Repeating an operation changes
  // nothing.
  const int16_t want[6][4] = {{-1, -1, 0, 0}, {-2, 0, -2, 0}, {0, 0, 0, 0},
                              {-4, -4, -2, -2}, {-4, -1, -4, -1}, {-4, -4, -4, -4}};
  const int16_t sel[6] = {-1, -2, 0, -1, -2, 0};
  for (int op = 0; op < 6; ++op)
    for (int s = 0; s < 4; ++s) {
      // The state is written before each operation, so every cell of the table is checked on its
      // own, whatever the last one left behind.
      ds_wr16(layout_var(G_snd_disabled), static_cast<uint16_t>(states[s]));
      EXPECT_EQ(op < 3 ? snd_disable(sel[op]) : snd_enable(sel[op]), 1);
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(layout_var(G_snd_disabled))), want[op][s]) << op << "," << s;
    }
  EXPECT_EQ(snd_disable(5), 0);
  EXPECT_EQ(snd_enable(5), 0);
}

// The record has priority 0 against 50 for the sixteen nodes, so its node comes from the pool but
// gets no place in the player's table. snd_stop has to return and clear the record's node pointer
// even so.
TEST_F(SndApi, MusicStopDoesNotWaitForANodeOutsideTheTable) {
  const uint16_t name = g.file("s.res", {.all = {kit::sound_record(1002, 0, 1, music_res())}});
  snd_init(-1, name);
  snd_load_resource(name, 0);
  // Sixteen nodes of higher priority fill the table.
  for (int i = 0; i < 16; ++i) {
    const far_ptr n = kit::PlayerRig::node(i, kit::device_list({}), 50);
    snd_node_play(n, 0);
  }
  snd_play(1002);
  const far_ptr n = far_rd32(kit::SoundGame::rec(1002) + 14);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(player_test_listed(n), 0);
  EXPECT_EQ(snd_stop(1002), 1);
  EXPECT_EQ(far_rd32(kit::SoundGame::rec(1002) + 14), 0u);
  snd_shutdown();
}

TEST_F(SndApi, ReadAllOf64KiBAndShortStreams) {
  // 10010h bytes are 16 more than a segment holds, so the read has to carry its far pointer past
  // 64 KiB. Neighbouring bytes differ by 7, so data shifted by one byte would not compare equal.
  Bytes big(0x10010);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i * 7);
  Bytes shortened = kit::packed_body(0, 0x10010, big);
  // The body still declares 10010h bytes but its last 100 are gone. The read must answer null and
  // not hand out a partly filled block.
  shortened.resize(shortened.size() - 100);
  g.game().put_file("w.res", kit::chunk_file({kit::chunk_leaf("BIG:", kit::packed_body(0, 0x10010, big)),
                                              kit::chunk_leaf("CUT:", shortened)}));
  const uint16_t fh = g.game().open("w.res");
  ASSERT_GE(g.game().find(fh, "BIG:", 0), 0);
  const uint16_t size_var = g.game().prog().plant(Bytes(4, 0).data(), 4);
  const far_ptr p = snd_read_all(fh, chunk_size(fh), size_var, 1);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ds_rd32(size_var), 0x10010u);
  EXPECT_EQ(kit::ChunkGame::far_bytes(p, 0x10010), big);
  ASSERT_GE(g.game().find(fh, "CUT:", 0), 0);
  EXPECT_EQ(snd_read_all(fh, chunk_size(fh), 0, 1), 0u);
  chunk_close(fh);
}

TEST_F(SndApi, InitWithTimerSlotForAnyDriverNumber) {
  const uint16_t f = g.file("s.res", {});
  // With a number of 0 or more, snd_init takes a timer slot. Both 7 and 2 end up as driver 2. The
  // second round also shows that the shutdown gave the slot back and removed the timer routine.
  for (int16_t driver : {int16_t{7}, int16_t{2}}) {
    EXPECT_EQ(snd_init(driver, f), 1) << driver;
    EXPECT_EQ(drv_no(), 2);
    EXPECT_NE(ds_rd16(layout_var(G_snd_timer_handle)), 0);
    EXPECT_EQ(ds_rd16(layout_var(G_snd_timer_owned)), 1);
    snd_shutdown();
    EXPECT_EQ(ds_rd16(layout_var(G_snd_timer_handle)), 0);
    EXPECT_EQ(ds_rd16(layout_var(G_snd_timer_owned)), 0);
    EXPECT_EQ(ds_rd8(layout_var(G_timer_installed)), 0);
  }
}

// Returning at all is part of the check: the count is set to 5 and would stay there, so a loop
// waiting for zero would not end.
TEST_F(SndApi, WaitWithRefusedSlotDoesNotWait) {
  // No timer routine installed: the slot is refused and nothing counts down.
  snd_wait_5();
  EXPECT_EQ(ds_rd16(layout_var(G_snd_wait_count)), 5);
}

// Kinds 6 and 8 must yield memory in the program's own data segment, at an offset other than 0
// because that would read as a near null. Kind 7 must lie outside that segment. A block is freed
// with the kind it was allocated with.
TEST(SndApiMemory, NearKindsFromEachProgramsAllocator) {
  for (int id : {PROG_INTRO, PROG_LM, PROG_KV}) {
    kit::SoundGame g(id);
    for (uint16_t kind : {uint16_t{6}, uint16_t{8}}) {
      const far_ptr p = snd_alloc(100, kind);
      EXPECT_EQ(far_seg(p), cur_dgroup) << id;
      EXPECT_NE(far_off(p), 0) << id;
      snd_free(p, kind);
    }
    const far_ptr far = snd_alloc(100, 7);
    EXPECT_NE(far_seg(far), cur_dgroup);
    EXPECT_EQ(kit::ChunkGame::far_bytes(far, 100), Bytes(100, 0)) << "kind 7 is zeroed";
    snd_free(far, 7);
  }
  kit::SoundGame kv(PROG_KV);
  // A near block of FFFFh bytes can't fit beside the program's own data, so this shows the failure
  // path: a null pointer and error 1.
  EXPECT_EQ(snd_alloc(0xFFFF, 8), 0u);
  EXPECT_EQ(err(), 1);
}

TEST(SndApiVars, NoProgramAndAbsentVariables) {
  kit::catch_fatal_and_exit();
  // These calls come before any SoundGame is made, since they need a state with no program
  // running. The program built afterwards lacks one variable, which leads to the other message.
  EXPECT_EQ(kit::fatal_message([] { snd_init(-1, 0); }), "sound API called with no program running");
  EXPECT_EQ(kit::fatal_message([] { snd_shutdown(); }), "sound API called with no program running");
  EXPECT_EQ(kit::fatal_message([] { snd_play(1); }), "sound API called with no program running");
  kit::SoundGame g(PROG_LM, {G_snd_active});
  EXPECT_EQ(kit::fatal_message([] { snd_init(-1, 0); }),
            "shared global snd_active is not part of synth (symbols_layout)");
}

TEST(SndApiVars, OffsetZeroVariablesOfAFlightShapedProgram) {
  // The flight program lacks the path, tail, curve and whole variables:
  // they are read at offset 0; snd_whole counts as zero.
  kit::SoundGame g(PROG_LM, {G_snd_inf_path, G_snd_dat_path, G_snd_dat_tail, G_snd_vol_curve, G_snd_whole});
  EXPECT_FALSE(snd_whole_set());
  EXPECT_EQ(snd_var0(G_snd_inf_path), 0);
  // Any read through one of the absent variables now meets a nonzero byte at offset 0. The volume
  // call still has to answer 0.
  ds_wr8(0, 0x55);
  EXPECT_EQ(snd_volume(5, 10), 0) << "no node";
}

}  // namespace

}  // namespace test_sound_snd_api
