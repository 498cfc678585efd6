// SNG banks and the TTM sound operations on synthetic sound programs.
#include <gtest/gtest.h>

#include <cstring>

#include "core/codeptr.h"
#include "core/layout.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_player.h"
#include "kit/kit_snd_prog.h"
#include "kit/kit_sng.h"
#include "kit/kit_ttm.h"
#include "sound/player_test.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"
#include "sound/snd_player.h"
#include "sound/sng.h"

namespace test_sound_sng {

namespace {

using kit::Bytes;

Bytes idle_track(uint8_t ch) {
  Bytes b = kit::track_header(ch, 1, 0, 127, 64, 0xF7);
  b.push_back(0xFC);
  return b;
}
// A sound with a track for device 0 (the AdLib driver's code); `tag`
// tells the sounds apart.
Bytes effect(uint8_t tag) { return kit::sound_resource({{0, {{idle_track(static_cast<uint8_t>(tag % 9))}}}}); }

uint16_t sng_inf() { return ds_rd16(layout_var(G_snd_sng_inf)); }
int16_t snd_err() { return static_cast<int16_t>(ds_rd16(layout_var(G_snd_error))); }
// A bank is a table of 4-byte far pointers. The offset is computed in 16 bits and stays within the
// table's segment.
far_ptr entry(far_ptr table, int i) { return fp_rd32(far_seg(table), static_cast<uint16_t>(far_off(table) + 4 * i)); }
// The largest block DOS could still give. Equal values before and after a load show that its far
// memory was returned.
uint32_t largest() { return dos_alloc(DOS_ALLOC_QUERY, 0, 0); }

// Setting the driver number is enough for these tests: it selects which tracks of a sound are
// read, and no driver has to be loaded or started.
struct SngBank : ::testing::Test {
  kit::SoundGame g{PROG_KV};
  SngBank() {
    kit::plant_sng_paths();
    ds_wr16(layout_var(G_snd_drv_no), 2);  // the AdLib driver: device 0
  }
  uint16_t bank(const kit::SngBank& b) {
    // The file name is fixed, so a later call replaces the bank written by an earlier one.
    g.game().put_file("fx.sng", kit::sng_bank_file(b));
    return g.str("fx.sng");
  }
  static kit::SngBank sounds(int n) {
    kit::SngBank b;
    // effect takes its tag modulo 9, so the tracks stay on channels 0 to 8 however many sounds a
    // bank has.
    for (int i = 0; i < n; ++i) b.sounds.push_back(effect(static_cast<uint8_t>(i)));
    return b;
  }
  // Every chunk slot free: the files sng_load opened are closed.
  bool no_open_files() {
    for (uint16_t i = 0; i < CHUNK_SLOTS; ++i)
      if (ds_rd16(static_cast<uint16_t>(layout_var(G_chunk_slots) + CHUNK_SLOT_BYTES * i)) != 0) return false;
    return true;
  }
};

TEST_F(SngBank, ThirtyEightSoundsGiveThirtyEightPointersAndANull) {
  // A marker and not an address. The bank has no info chunk, so the load must leave the variable
  // alone.
  ds_wr16(layout_var(G_snd_sng_inf), 0x1234);
  const far_ptr t = sng_load(bank(sounds(38)));
  ASSERT_NE(t, 0u);
  EXPECT_EQ(far_seg(t), cur_dgroup);
  for (int i = 0; i < 38; ++i) {
    ASSERT_NE(entry(t, i), 0u) << i;
    EXPECT_NE(far_seg(entry(t, i)), cur_dgroup) << "a far block";
    EXPECT_EQ(far_rd8(entry(t, i)), 0x84) << i;
  }
  EXPECT_EQ(entry(t, 38), 0u);
  EXPECT_EQ(sng_inf(), 0x1234) << "no info chunk: left as it was";
  EXPECT_TRUE(no_open_files());
  // sng_free also releases the info table this variable points to. The marker was never allocated,
  // so it is cleared first.
  ds_wr16(layout_var(G_snd_sng_inf), 0);
  sng_free(t);
}

TEST_F(SngBank, TheInfoTableTakesTwoBytesPerSound) {
  kit::SngBank b = sounds(5);
  Bytes info;
  for (uint8_t i = 0; i < 10; ++i) info.push_back(static_cast<uint8_t>(0x30 + i));
  b.info = info;
  // Taken before the load, so that the comparison at the end covers the table, the sounds and the
  // info table together.
  const uint32_t before = largest();
  const far_ptr t = sng_load(bank(b));
  ASSERT_NE(t, 0u);
  ASSERT_NE(sng_inf(), 0);
  for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(sng_inf() + i)), 0x30 + i);
  sng_free(t);
  EXPECT_EQ(sng_inf(), 0);
  EXPECT_EQ(largest(), before);
}

// The limit counts sounds without the closing null, so a full bank has 205 entries, or 820 bytes.
// One sound more ends the program with a message; the bank isn't cut short silently.
TEST_F(SngBank, ExactlyTwoHundredAndFourLoadAndOneMoreStops) {
  const far_ptr t = sng_load(bank(sounds(SNG_MAX_SOUNDS)));
  ASSERT_NE(t, 0u);
  EXPECT_NE(entry(t, SNG_MAX_SOUNDS - 1), 0u);
  EXPECT_EQ(entry(t, SNG_MAX_SOUNDS), 0u);
  sng_free(t);
  kit::catch_fatal_and_exit();
  const uint16_t name = bank(sounds(SNG_MAX_SOUNDS + 1));
  EXPECT_EQ(kit::fatal_message([&] { sng_load(name); }), "sng_load: more than 204 SNG chunks");
}

// Without the bank chunk the answer is null, the file is closed again and no memory stays in use.
// A file that doesn't exist gives the same null.
TEST_F(SngBank, WithoutTheBankChunkNothingLoads) {
  kit::SngBank b = sounds(3);
  b.with_bank = false;
  const uint32_t before = largest();
  EXPECT_EQ(sng_load(bank(b)), 0u);
  EXPECT_TRUE(no_open_files());
  EXPECT_EQ(largest(), before);
  EXPECT_EQ(sng_load(g.str("none.sng")), 0u);
}

TEST_F(SngBank, AnOpenFileStaysOpen) {
  bank(sounds(2));
  const uint16_t h = g.game().open("fx.sng");
  ASSERT_NE(h, 0);
  // sng_load accepts an open handle as well as a name. A file it opened by name it also closes,
  // but a handle belongs to the caller and must still be open afterwards.
  const far_ptr t = sng_load(h);
  ASSERT_NE(t, 0u);
  EXPECT_NE(entry(t, 1), 0u);
  EXPECT_EQ(chunk_is_open(h), 1);
  sng_free(t);
  chunk_close(h);
}

TEST_F(SngBank, ASoundWithoutATrackForTheDriverIsANullEntry) {
  kit::SngBank b = sounds(3);
  // The middle sound has tracks for device 19 alone, so its entry becomes null with error 2 and
  // the load carries on. The error stays set although the third sound loads well.
  b.sounds[1] = kit::sound_resource({{19, {{idle_track(0)}}}});
  const far_ptr t = sng_load(bank(b));
  ASSERT_NE(t, 0u);
  EXPECT_NE(entry(t, 0), 0u);
  EXPECT_EQ(entry(t, 1), 0u);
  EXPECT_NE(entry(t, 2), 0u);
  EXPECT_EQ(entry(t, 3), 0u);
  EXPECT_EQ(snd_err(), 2);
  // sng_free takes the first null as the end of the table. Here that is entry 1, so it would
  // release entry 0 and the table but leave this sound allocated.
  snd_free(entry(t, 2), 7);  // past the null: not sng_free's
  sng_free(t);
}

TEST_F(SngBank, NoDriverReadsEveryEntryAsNullAndEnds) {
  // Nothing of a sound is read without a driver: each is still found once.
  ds_wr16(layout_var(G_snd_drv_no), 0xFFFE);
  const far_ptr t = sng_load(bank(sounds(3)));
  ASSERT_NE(t, 0u);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(entry(t, i), 0u) << i;
  sng_free(t);
}

TEST_F(SngBank, ShortMemoryReleasesWhatWasRead) {
  // The files are opened first: opening takes near memory of its own.
  bank(sounds(4));
  const uint16_t h = g.game().open("fx.sng");
  kit::SngBank b = sounds(4);
  b.info = Bytes(8, 1);
  g.game().put_file("info.sng", kit::sng_bank_file(b));
  const uint16_t hi = g.game().open("info.sng");
  ASSERT_TRUE(h != 0 && hi != 0);
  const uint32_t before = largest();
  // No near heap at all: the table cannot be made.
  std::vector<far_ptr> held;
  // Uses up the near heap with ever smaller requests until not even one byte is left, so the load
  // fails at its very first allocation.
  for (uint32_t size : {4000u, 400u, 20u, 1u})
    for (far_ptr p; (p = snd_alloc(size, 6)) != 0;) held.push_back(p);
  EXPECT_EQ(sng_load(h), 0u);
  EXPECT_EQ(largest(), before);
  EXPECT_EQ(snd_err(), 1);
  for (far_ptr p : held) snd_free(p, 6);
  held.clear();
  // Room for the table (20 bytes) and not for the info table.
  for (uint32_t size : {4000u, 400u, 20u, 1u})
    for (far_ptr p; (p = snd_alloc(size, 6)) != 0;) held.push_back(p);
  // Gives blocks back from the end, smallest first, until 20 bytes fit: four sounds and the
  // closing null at 4 bytes each. Stopping at that point leaves room for the table and none for
  // the 8 bytes of the info table. The trial block is freed because the load needs that room.
  while (!held.empty()) {
    snd_free(held.back(), 6);
    held.pop_back();
    const far_ptr room = snd_alloc(20, 6);
    if (room != 0) {
      snd_free(room, 6);
      break;
    }
  }
  // Both are cleared, so that the error and the null found below come from this load and not from
  // the one before.
  ds_wr16(layout_var(G_snd_sng_inf), 0);
  ds_wr16(layout_var(G_snd_error), 0);
  EXPECT_EQ(sng_load(hi), 0u);
  EXPECT_EQ(snd_err(), 1);
  EXPECT_EQ(sng_inf(), 0);
  EXPECT_EQ(largest(), before);
  const far_ptr again = snd_alloc(20, 6);
  EXPECT_NE(again, 0u) << "the table's block is free again";
  snd_free(again, 6);
  for (far_ptr p : held) snd_free(p, 6);
  chunk_close(h);
  chunk_close(hi);
}

// ---- TTM sound operations ------------------------------------------------------

Bytes music_res() { return kit::sound_resource({{0, {{idle_track(0)}}}}); }

// Starts sound with a file whose three records are reached by id: 24 and 25 are effects and 1002
// is music. The destructor shuts sound down while the program g still exists.
struct TtmSound : ::testing::Test {
  kit::SoundGame g{PROG_LM};
  uint16_t name = 0;
  TtmSound() {
    kit::SoundFile f;
    f.index = {24, 25, 1002};
    f.dat = {kit::sound_record(24, 1, 0, kit::sound_resource({{0, {{idle_track(1)}}}})),
             kit::sound_record(25, 2, 0, kit::sound_resource({{0, {{idle_track(2)}}}})),
             kit::sound_record(1002, 9, 1, music_res())};
    name = g.file("s.res", f);
    snd_init(-1, name);
  }
  ~TtmSound() override {
    snd_shutdown();
    player_test_set_drv_hook(nullptr);
  }
  int32_t op(uint16_t code, int16_t a1 = 0, int16_t a2 = 0, int16_t a3 = 0, int16_t a4 = 0, uint16_t text = 0) {
    // The opcode isn't an argument: ttm_sound_op reads it from the program's variable, so it has
    // to be stored before the call.
    ds_wr16(layout_var(G_ttm_op), code);
    return ttm_sound_op(a1, a2, a3, a4, text);
  }
  void load_all() {
    // The load opcode takes its file from the stored bank name, which is why the bank has to be
    // named first.
    op(TTM_SND_BANK, 0, 0, 0, 0, g.str("s.res"));
    for (int id : {24, 25, 1002}) ASSERT_EQ(op(TTM_SND_LOAD, static_cast<int16_t>(id)), 1) << id;
  }
};

// The two text opcodes copy their text into the program's variable and answer with the address of
// that variable. A load brings in the record asked for and not its neighbours, and answers 0 for
// an id the file lacks.
TEST_F(TtmSound, TextsAndLoading) {
  const uint16_t chime = g.str("CHIME");
  EXPECT_EQ(op(TTM_SND_NAME, 0, 0, 0, 0, chime), layout_var(G_ttm_snd_name));
  EXPECT_EQ(g.game().prog().str_at(layout_var(G_ttm_snd_name)), "CHIME");
  EXPECT_EQ(op(TTM_SND_BANK, 0, 0, 0, 0, g.str("s.res")), layout_var(G_ttm_snd_bank));
  EXPECT_EQ(g.game().prog().str_at(layout_var(G_ttm_snd_bank)), "s.res");
  EXPECT_EQ(op(TTM_SND_LOAD, 25), 1);
  EXPECT_NE(kit::SoundGame::rec(25), 0u);
  EXPECT_EQ(kit::SoundGame::rec(24), 0u);
  EXPECT_EQ(op(TTM_SND_LOAD, 77), 0) << "not in the file";
  EXPECT_EQ(op(TTM_SND_UNLOAD, 25), 1);
  EXPECT_EQ(kit::SoundGame::rec(25), 0u);
}

TEST_F(TtmSound, PlaybackThroughTheOpcodes) {
  load_all();
  EXPECT_EQ(op(TTM_SND_PLAY, 24), 1);
  const far_ptr n = snd_id_node(24);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(op(TTM_SND_PAUSE, 24), 1);
  EXPECT_NE(nd_rd8(n, N_PAUSE), 0);
  EXPECT_EQ(op(TTM_SND_RESUME, 24), 1);
  EXPECT_EQ(nd_rd8(n, N_PAUSE), 0);
  EXPECT_EQ(op(TTM_SND_HOLD, 24, 1), 1);
  EXPECT_EQ(nd_rd8(n, N_HOLD), 1);
  // Pitch bend and controller on channel 1; channel 15 is past the
  // player's channels and changes nothing.
  EXPECT_EQ(op(TTM_SND_PITCH_BEND, 24, 0x1234, 1), 1);
  // Bends are stored as one 16-bit word per channel, so channel 1 lies at offset 2. The mask
  // leaves the top bit out of the comparison.
  EXPECT_EQ(nd_rd16(n, N_BEND + 2) & 0x7FFF, 0x1234);
  // Controller 7 is channel volume in MIDI. The volumes are single bytes, so channel 1 lies at
  // offset 1.
  EXPECT_EQ(op(TTM_SND_CONTROLLER, 24, 7, 100, 1), 1);
  EXPECT_EQ(nd_rd8(n, N_CH_VOLUME + 1), 100);
  Bytes node_before(N_SIZE);
  // The whole node is compared, because a write for channel 15 would land in some field behind the
  // channel arrays and not in a place a single check could name.
  for (uint16_t i = 0; i < N_SIZE; ++i) node_before[i] = nd_rd8(n, i);
  op(TTM_SND_PITCH_BEND, 24, 0x0777, 15);
  op(TTM_SND_CONTROLLER, 24, 7, 33, 15);
  for (uint16_t i = 0; i < N_SIZE; ++i) EXPECT_EQ(nd_rd8(n, i), node_before[i]) << i;
  EXPECT_EQ(op(TTM_SND_FADE, 24, 0, 0), 1);
  EXPECT_EQ(nd_rd8(n, N_FADE_STEP), 1);
  EXPECT_EQ(op(TTM_SND_REVERB, 5), 1);
  EXPECT_EQ(pb_rd8(PB_DEFAULT_REVERB), 5);
  EXPECT_EQ(op(TTM_SND_MASTER_VOLUME, 100), 1);
  EXPECT_EQ(op(TTM_SND_VOLUME, 24, 10), 1);
  EXPECT_EQ(op(TTM_SND_STOP, 24), 1);
  EXPECT_EQ(snd_id_node(24), 0u);
  // Effects off: a plain effect is not started.
  EXPECT_EQ(op(TTM_SND_DISABLE, -2), 1);
  op(TTM_SND_PLAY, 24);
  EXPECT_EQ(snd_id_node(24), 0u);
  EXPECT_EQ(op(TTM_SND_ENABLE, -2), 1);
  // Played again because a plain effect refused while its class was off doesn't wait; enabling the
  // class would not start it.
  op(TTM_SND_PLAY, 24);
  EXPECT_NE(snd_id_node(24), 0u);
}

TEST_F(TtmSound, PriorityOfAClassSetsItsFirstPlayingNodeOnly) {
  load_all();
  op(TTM_SND_PLAY, 24);
  op(TTM_SND_PLAY, 25);
  // The class's first record with a playing node, in the record list's order.
  far_ptr first = 0, other = 0;
  // Follows the record list through the link at offset 0 and reads the id at offset 10. Record
  // 1002 is left out because it is music, and the class -2 means effects.
  for (far_ptr r = ds_rd32(layout_var(G_snd_rec_head)); r != 0; r = far_rd32(r)) {
    const auto id = static_cast<int16_t>(far_rd16(r + 10));
    if (id == 1002) continue;
    (first == 0 ? first : other) = snd_id_node(id);
  }
  ASSERT_NE(first, 0u);
  ASSERT_NE(other, 0u);
  const uint8_t other_priority = nd_rd8(other, N_PRIORITY);
  // Given a class and not an id, the opcode stops at the first record that has a node. The second
  // effect keeps the priority saved above.
  EXPECT_EQ(op(TTM_SND_PRIORITY, -2, 77), 1);
  EXPECT_EQ(nd_rd8(first, N_PRIORITY), 77);
  EXPECT_EQ(nd_rd8(other, N_PRIORITY), other_priority);
}

// An unknown id and a loaded sound that isn't playing both answer 0. The second list leaves out
// the opcodes that don't need a playing node, such as play and unload.
TEST_F(TtmSound, IdsNotLoadedDoNothing) {
  load_all();
  for (uint16_t code : {TTM_SND_PLAY, TTM_SND_STOP, TTM_SND_PRIORITY, TTM_SND_HOLD, TTM_SND_PITCH_BEND, TTM_SND_FADE,
                        TTM_SND_CONTROLLER, TTM_SND_UNLOAD})
    EXPECT_EQ(op(code, 77, 1, 1, 1), 0) << std::hex << code;
  // Loaded but not playing: no node to act on.
  for (uint16_t code : {TTM_SND_PRIORITY, TTM_SND_HOLD, TTM_SND_PITCH_BEND, TTM_SND_CONTROLLER})
    EXPECT_EQ(op(code, 24, 1, 1, 1), 0) << std::hex << code;
}

TEST_F(TtmSound, OtherOpcodesTouchNothing) {
  load_all();
  op(TTM_SND_PLAY, 24);
  // A copy of the full 64 KiB data segment, so that a change to any variable shows up and not just
  // one to the sound variables.
  std::vector<uint8_t> before(0x10000);
  const uint32_t ds = uint32_t{cur_dgroup} * 16;
  for (uint32_t i = 0; i < 0x10000; ++i) before[i] = lin_rd8(ds + i);
  for (int code : {0xC0FF, 0xC000, 0xC112, 0xCF21, 0xCF00, 0x1101}) {
    ds_wr16(layout_var(G_ttm_op), static_cast<uint16_t>(code));
    EXPECT_EQ(ttm_sound_op(24, 1, 1, 1, 0), -1) << std::hex << code;
    // The opcode variable is the one place the test itself changes. Its two bytes are updated in
    // the copy, low byte first, or the comparison would stop there.
    before[layout_var(G_ttm_op)] = static_cast<uint8_t>(code);
    before[layout_var(G_ttm_op) + 1u] = static_cast<uint8_t>(code >> 8);
    for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(lin_rd8(ds + i), before[i]) << std::hex << code << " at " << i;
  }
}

TEST_F(TtmSound, AScriptLoadsAndPlaysASoundThroughItsOpcodes) {
  // The engine's arrays and loader strings in this program; the sound
  // operations at the program's address of the routine.
  kit::TtmVars vars(g.game().prog(), PROG_LM);
  // Makes the program's address of the routine lead to ttm_sound_op. The script reaches the sound
  // operations through that address, so this must be done before ttm_run.
  kit::register_shared_for(*prog_layout, PROG_LM, F_ttm_sound_op, codeptr_thunk<ttm_sound_op>);
  kit::TtmScript s;
  // Frame 0 names the bank, loads 25 and plays it; frame 1 stops and unloads it. Both are checked
  // between the runs, and record 24 must stay out because the script doesn't ask for it.
  s.str(TTM_SND_BANK, "s.res").op(TTM_SND_LOAD, {25}).op(0x1301, {25}).end_frame();  // 1301h plays as 0C051h
  s.op(TTM_SND_STOP, {25}).op(TTM_SND_UNLOAD, {25}).end_frame();
  g.game().put_file("SND.TTM", kit::ttm_file(s));
  ASSERT_EQ(ttm_load(g.str("SND.TTM")), 1);
  ASSERT_EQ(ttm_index(0), 1);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(g.game().prog().str_at(layout_var(G_ttm_snd_bank)), "s.res");
  EXPECT_NE(kit::SoundGame::rec(25), 0u);
  EXPECT_EQ(kit::SoundGame::rec(24), 0u);
  EXPECT_NE(snd_id_node(25), 0u) << "playing";
  ASSERT_EQ(ttm_run(1), 1);
  EXPECT_EQ(snd_id_node(25), 0u);
  EXPECT_EQ(kit::SoundGame::rec(25), 0u);
  ttm_free_all();
}

// The program is built without the two text variables. Play doesn't touch them and just answers 0,
// since 24 isn't loaded. Load needs the bank name, so it ends with the same message as the bank
// opcode.
TEST(TtmSoundFlight, TheTextOpcodesNeedTheirVariables) {
  kit::SoundGame g(PROG_KV, {G_ttm_snd_bank, G_ttm_snd_name});
  kit::catch_fatal_and_exit();
  auto op = [](uint16_t code) {
    ds_wr16(layout_var(G_ttm_op), code);
    return ttm_sound_op(24, 0, 0, 0, 0);
  };
  EXPECT_EQ(op(TTM_SND_PLAY), 0);  // needs neither
  for (uint16_t code : {TTM_SND_NAME, TTM_SND_BANK, TTM_SND_LOAD}) {
    const std::string m = kit::fatal_message([&] { op(code); });
    EXPECT_NE(m.find(code == TTM_SND_NAME ? "ttm_snd_name" : "ttm_snd_bank"), std::string::npos) << m;
    EXPECT_NE(m.find("is not part of"), std::string::npos) << m;
  }
}

}  // namespace

}  // namespace test_sound_sng
