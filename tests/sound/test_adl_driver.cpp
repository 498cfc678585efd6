// The AdLib driver on a synthetic image: function codes, voices, reservation,
// pitch, levels and the exact register write sequences.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "kit/kit_snd.h"
#include "sound/adl_driver.h"

namespace test_sound_adl_driver {

namespace {

using Pairs = std::vector<std::pair<int, int>>;
// The image and the patch bank lie 300h paragraphs apart, so the bank begins 3000h bytes after the
// start of the image.
constexpr uint16_t IMG_SEG = 0x3100;
// The offsets in kit::adl count from here.
constexpr far_ptr IMG = make_far(IMG_SEG, 0);
constexpr uint16_t BANK_SEG = 0x3400;

kit::Patch fm_patch() {
  kit::Patch p;
  p.mod = {1, 3, 5, 12, 7, 1, 6, 9, 20, 1, 0, 1, 1};
  // The values differ enough to be recognised in the registers. Key scaling 1 and level 20 make
  // 54h for register 40h, 12 and 6 make C6h for 60h, and feedback 5 makes 0Ah for C0h, whose low
  // bit stays clear because the connection value 1 is written inverted.
  p.car = {2, 1, 0, 15, 2, 0, 4, 5, 10, 0, 1, 0, 0};
  p.mod_wave = 1;
  p.car_wave = 6;  // stored AND 3
  return p;
}

kit::Patch additive_patch() {
  kit::Patch p = fm_patch();
  // With 0 both operators are heard, so the driver has to scale and write the modulator's level as
  // well as the carrier's.
  p.mod.connection = 0;
  return p;
}

// Drives the driver through its single entry point, as a caller would, and watches two things: the
// bytes of its image, which hold its state for channels and voices, and the register writes
// collected in cap. Most tests load a bank, reserve voices for a channel, clear cap and then
// compare what one more call writes.
struct AdlDriver : ::testing::Test {
  // Collects writes until clear() is called, so a test that wants the writes of one call has to
  // clear it just before.
  kit::OplCapture cap;

  void SetUp() override {
    // Memory has to be set up before the image is planted into it. Tests with a table call SetUp
    // again for each row, since the framework runs it only once for the whole test.
    mem_init_machine();
    kit::plant(IMG, kit::adl_image());
  }
  void TearDown() override { adl_test_reset(); }

  // The driver replies in the same three words that carry the arguments, so the changed block is
  // returned and a test reads its reply from w[0] or w[1].
  drv_args call(uint16_t code, int w0 = 0, int w1 = 0, int w2 = 0) {
    drv_args a{{static_cast<uint16_t>(w0), static_cast<uint16_t>(w1), static_cast<uint16_t>(w2)}};
    adl_driver(IMG, code, &a);
    return a;
  }
  uint8_t img8(int off) { return fp_rd8(IMG_SEG, static_cast<uint16_t>(off)); }
  uint16_t img16(uint16_t off) { return fp_rd16(IMG_SEG, off); }
  void set8(uint16_t off, uint8_t v) { fp_wr8(IMG_SEG, off, v); }
  void set16(uint16_t off, uint16_t v) { fp_wr16(IMG_SEG, off, v); }

  // Patch bank in place, driver init, nothing captured.
  void init_bank(const std::vector<kit::Patch>& patches) {
    kit::plant(make_far(BANK_SEG, 0), kit::patch_bank(patches));
    // The bank's address goes in as offset in the second word and segment in the third. Clearing
    // afterwards drops whatever the initialisation wrote.
    call(ADL_INIT, 0, 0, BANK_SEG);
    cap.clear();
  }
  // Controller 75 sets how many voices a channel owns: number in the high byte, value in the low
  // one, so two voices are 4B02h. A channel without voices plays nothing, hence this call comes
  // before the notes.
  void reserve(uint8_t ch, uint8_t n) { call(ADL_CONTROLLER, ch, static_cast<uint16_t>(75 << 8 | n)); }
  // The note is in the high byte and the velocity in the low one.
  void note_on(uint8_t ch, uint8_t n, uint8_t vel = 127) {
    call(ADL_NOTE_ON, ch, static_cast<uint16_t>(n << 8 | vel));
  }
  // The two writes that set a voice's pitch. The first has the low eight bits of the frequency
  // number; the second joins its upper bits, the block from bit 2 up, and the key bit, as 8
  // shifted left by 2 gives 20h.
  static Pairs key_writes(int voice, int step, bool on) {
    const auto [block, f] = kit::opl_step_block_fnum(step);
    return {{0xA0 + voice, f & 0xFF}, {0xB0 + voice, (((on ? 8 : 0) | block) << 2 | f >> 8) & 0xFF}};
  }
};

TEST_F(AdlDriver, InfoAndInitReplies) {
  const drv_args info = call(ADL_INFO);
  EXPECT_EQ(info.w[0], 0x0103);
  EXPECT_EQ(info.w[1], 0x0009);
  kit::plant(make_far(BANK_SEG, 0), kit::patch_bank({fm_patch()}));
  const drv_args init = call(ADL_INIT, 0, 0, BANK_SEG);
  EXPECT_EQ(init.w[0], 0);
  EXPECT_EQ(init.w[1], 0x0F00);
  EXPECT_EQ(img8(kit::adl::MASTER), 15);
  // Byte 8 of a patch is the modulator's total level, 20 in fm_patch.
  EXPECT_EQ(img8(kit::adl::PATCHES + 8), 20);
  // The driver finds its image through drv_base during a call and must put it back on return. A
  // test that calls an inner function directly has to set it itself.
  EXPECT_EQ(drv_base, 0u) << "drv_base restored";
}

TEST_F(AdlDriver, InitCopiesSecondHalfOnlyAfterMark) {
  std::vector<kit::Patch> second(1, additive_patch());
  second[0].car.total_level = 33;
  // An operator takes 13 bytes, so 13 + 8 = 21 is the carrier's total level. The marker shows
  // whether the second half is written: it survives the first bank and becomes 33 with the second.
  set8(kit::adl::PATCHES_2ND + 21, 0x77);
  kit::plant(make_far(BANK_SEG, 0), kit::patch_bank({fm_patch()}));
  call(ADL_INIT, 0, 0, BANK_SEG);
  EXPECT_EQ(img8(kit::adl::PATCHES_2ND + 21), 0x77);
  kit::plant(make_far(BANK_SEG, 0), kit::patch_bank({fm_patch()}, &second));
  call(ADL_INIT, 0, 0, BANK_SEG);
  EXPECT_EQ(img8(kit::adl::PATCHES_2ND + 21), 33);
  // Byte 12 is the modulator's connection, 0 in the additive patch.
  EXPECT_EQ(img8(kit::adl::PATCHES_2ND + 12), 0);
}

TEST_F(AdlDriver, InitWithNullPointerReadsLinearZero) {
  lin_wr8(8, 0x5A);
  // A null bank address is not refused: the patches are read from address 0, so byte 8 of memory
  // becomes byte 8 of the first patch.
  call(ADL_INIT, 0, 0, 0);
  EXPECT_EQ(img8(kit::adl::PATCHES + 8), 0x5A);
}

TEST_F(AdlDriver, PatchLoadAndKeyOnWritesInOrder) {
  init_bank({fm_patch()});
  reserve(0, 1);
  call(ADL_PROGRAM, 0, 0);
  // The patch is loaded by the note that needs it, modulator first and carrier second; then come
  // pitch and key, and the level last.
  note_on(0, 60);
  // Voice 0: modulator operator 0 (R 0), carrier operator 3 (R 3), channel 0.
  Pairs want = {{0xBD, 0}, {0x08, 0}, {0x40, 0x54}, {0xC0, 0x0A}, {0x60, 0xC6}, {0x80, 0x79},
                {0x20, 0xB3}, {0xE0, 1},
                {0xBD, 0}, {0x08, 0}, {0x43, 0x8A}, {0x63, 0xF4}, {0x83, 0x25}, {0x23, 0x41},
                {0xE3, 2}};
  // There are four steps to a semitone, so note 60 without bend is step 240.
  const Pairs keys = key_writes(0, 240, true);
  want.insert(want.end(), keys.begin(), keys.end());
  // X = 64, D = 1024, A = 63: level 63 x loudness 53 / 63 = 53, 63 - 53 = 10.
  want.push_back({0x43, 0x80 | 10});
  // Compares the whole list, so the order of the writes counts and not only their values.
  EXPECT_EQ(cap.pairs(), want);
}

TEST_F(AdlDriver, PatchLoadWithoutWaveformsWritesThirteen) {
  init_bank({fm_patch()});
  // Takes away the two waveform writes: 15 for a full load become 13. The remaining three are the
  // two key writes and the carrier's level.
  set8(kit::adl::WAVE_ENABLE1, 0);
  reserve(0, 1);
  call(ADL_PROGRAM, 0, 0);
  note_on(0, 60);
  EXPECT_EQ(cap.pairs().size(), 13u + 3u);
  // Same program again: no patch load, the key-on only.
  call(ADL_NOTE_OFF, 0, 60 << 8);
  cap.clear();
  // The note was ended first, because striking a sounding note again would add the three writes of
  // its release.
  note_on(0, 60);
  EXPECT_EQ(cap.pairs().size(), 3u);
}

TEST_F(AdlDriver, AdditiveKeyOnWritesBothLevels) {
  init_bank({fm_patch(), additive_patch()});
  reserve(0, 1);
  // Program 1 selects the additive patch.
  call(ADL_PROGRAM, 0, 1);
  note_on(0, 60);
  cap.clear();
  // The comparison is made on the note's end: it clears the key bit but keeps the pitch, and
  // writes both levels again.
  call(ADL_NOTE_OFF, 0, 60 << 8);
  Pairs want = key_writes(0, 240, false);
  want.push_back({0x43, 0x80 | 10});
  want.push_back({0x40, 0x40 | 20});  // modulator: level 63 x 43 / 63 = 43, 63 - 43
  EXPECT_EQ(cap.pairs(), want);
}

TEST_F(AdlDriver, PitchBendSteps) {
  // The distance from the centre 2000h is divided by 170 and cut towards zero: 169 below gives 0
  // and stays at 240, 170 below gives 239. The ends give 48 steps either way, which is twelve
  // semitones.
  struct Case { uint16_t bend; int step; };
  for (const Case c : {Case{0x2000, 240}, {0, 192}, {0x3FFF, 288}, {0x2000 - 169, 240},
                       {0x2000 - 170, 239}, {0x2000 + 170, 241}}) {
    SetUp();
    init_bank({fm_patch()});
    reserve(0, 1);
    note_on(0, 60);
    cap.clear();
    // The 14-bit value travels as two 7-bit halves with the low half in the high byte: 2000h is
    // sent as 0040h and 3FFFh as 7F7Fh. The driver joins them again, as the next check shows.
    call(ADL_PITCH_BEND, 0, static_cast<uint16_t>((c.bend & 0x7F) << 8 | c.bend >> 7));
    EXPECT_EQ(img16(kit::adl::CH_BEND), c.bend);
    const Pairs got = cap.pairs();
    // Two pitch writes and a level. The key bit stays set because the note is still sounding.
    ASSERT_EQ(got.size(), 3u) << c.bend;
    EXPECT_EQ(Pairs(got.begin(), got.begin() + 2), key_writes(0, c.step, true)) << c.bend;
  }
}

TEST_F(AdlDriver, LevelFromCurveVolumeAndMaster) {
  // Third row: 15 x 53 = 795, divided by 63 and cut to 12, leaves 63 - 12 = 51. Registers hold
  // attenuation, so 63 is the quietest.
  struct Case { uint8_t vel, ch_volume_ctl, master; int level_bits; };
  // 63 - (A x 53) / 63 with A from the rule.
  for (const Case c : {Case{127, 127, 15, 10},   // X 64, D 1024, A 63
                       {1, 0, 0, 63},            // D 0, A 0
                       {62, 127, 7, 51}}) {      // X 32, D 256, A 15: 63 - 795 / 63
    SetUp();
    init_bank({fm_patch()});
    reserve(0, 1);
    call(ADL_CONTROLLER, 0, static_cast<uint16_t>(7 << 8 | c.ch_volume_ctl));
    call(ADL_MASTER_VOLUME, 0, c.master);
    cap.clear();
    note_on(0, 60, c.vel);
    ASSERT_FALSE(cap.pairs().empty());
    // The level is the last write of a note; 80h is the carrier's key scaling of 2.
    EXPECT_EQ(cap.pairs().back(), std::make_pair(0x43, 0x80 | c.level_bits)) << int(c.vel);
  }
}

TEST_F(AdlDriver, SoundOffLevelIndexZeroAndNoPatchLoad) {
  init_bank({fm_patch()});
  reserve(0, 1);
  call(ADL_SET_SOUND_ON, 0, 0);
  cap.clear();
  // With the sound off the key writes still happen; it is the patch load that is left out.
  note_on(0, 60);
  Pairs want = key_writes(0, 240, true);
  // A = 0, level 0; the carrier loudness still that of the image (0), KSL 0.
  want.push_back({0x43, 63});
  EXPECT_EQ(cap.pairs(), want);
  EXPECT_EQ(img8(kit::adl::V_PROGRAM), 0xFF) << "loaded program left";
}

TEST_F(AdlDriver, StepAbove507WritesNothingButRecordsNote) {
  init_bank({fm_patch()});
  reserve(0, 1);
  // set_note is called without the entry function, which would otherwise set this base and restore
  // it.
  drv_base = IMG;
  // Note 127 is 4 x 127 = 508, one step above the last one that has a pitch.
  set_note(0, 127, 1);  // 508
  drv_base = 0;
  EXPECT_TRUE(cap.pairs().empty());
  EXPECT_EQ(img8(kit::adl::V_NOTE), 127);
}

TEST_F(AdlDriver, NotesOutsideRangeIgnored) {
  init_bank({fm_patch()});
  reserve(0, 1);
  // Notes 11 and 108 are dropped without a write, while 12 is recorded below.
  note_on(0, 11);
  note_on(0, 108);
  EXPECT_TRUE(cap.pairs().empty());
  note_on(0, 12);
  note_on(0, 107);  // the only voice: age 0, dropped
  EXPECT_EQ(img8(kit::adl::V_NOTE), 12);
}

TEST_F(AdlDriver, ResetWriteSequence) {
  set8(kit::adl::WAVE_ENABLE1, 0);
  set8(kit::adl::WAVE_ENABLE2, 0);
  call(ADL_RESET);
  const Pairs got = cap.pairs();
  // 01h; 18 operators x 6 plus 9 C0h; BDh; BDh, 08h; 18 A0h/B0h; 18 E0h; 01h.
  ASSERT_EQ(got.size(), 1u + 117 + 1 + 2 + 18 + 18 + 1);
  EXPECT_EQ(got.front(), std::make_pair(0x01, 0x00));
  EXPECT_EQ(got.back(), std::make_pair(0x01, 0x20));
  size_t e0 = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if ((got[i].first & 0xE0) == 0xE0) {
      // Of 158 writes the last is register 01h, so the 18 waveform writes fill places 139 to 156,
      // and 139 is 158 - 19.
      EXPECT_GE(i, got.size() - 19) << "E0h only in the last step";
      ++e0;
    }
  EXPECT_EQ(e0, 18u);
  // Places count from 0: one write, then 117, then a BDh at 118, so the second BDh is at 119 and
  // the pitch registers start at 121.
  EXPECT_EQ(got[119], std::make_pair(0xBD, 0));
  EXPECT_EQ(got[121], std::make_pair(0xA0, 0));
  EXPECT_EQ(got[122], std::make_pair(0xB0, 0));
  // The reset switches the waveforms on itself, so a second reset writes 18 more.
  EXPECT_EQ(img8(kit::adl::WAVE_ENABLE1), 0x20);
  // With enables set, step 3 writes the waveforms too.
  cap.clear();
  call(ADL_RESET);
  EXPECT_EQ(cap.pairs().size(), 158u + 18u);
}

TEST_F(AdlDriver, RetriggerReleasesAndRestartsSameVoice) {
  init_bank({fm_patch()});
  reserve(0, 2);
  note_on(0, 60);
  cap.clear();
  // Voice 0 is free, but a channel that already sounds this note reuses the same voice: it is
  // released and then struck again.
  note_on(0, 60);
  Pairs want = key_writes(1, 240, false);
  // Voice 1 has its carrier at operator 4, hence register 44h.
  want.push_back({0x44, 0x8A});
  const Pairs on = key_writes(1, 240, true);
  want.insert(want.end(), on.begin(), on.end());
  want.push_back({0x44, 0x8A});
  EXPECT_EQ(cap.pairs(), want) << "voice 1: the first after last voice 0";
}

TEST_F(AdlDriver, StealsOldestLaterOnEqualAges) {
  init_bank({fm_patch()});
  reserve(0, 3);
  // The search starts after the voice used last and wraps, so 8 makes it begin at voice 0.
  set8(kit::adl::CH_LAST, 8);  // visiting order 0, 1, 2
  note_on(0, 60);
  note_on(0, 62);
  note_on(0, 64);
  EXPECT_EQ(img8(kit::adl::V_NOTE + 0), 60);
  // Ages are words, two bytes apart, while notes and owners are bytes. Voices 1 and 2 tie at 9,
  // and the one visited later, voice 2, gives way.
  set16(kit::adl::V_AGE + 0, 5);
  set16(kit::adl::V_AGE + 2, 9);
  set16(kit::adl::V_AGE + 4, 9);
  cap.clear();
  note_on(0, 67);
  EXPECT_EQ(img8(kit::adl::V_NOTE + 2), 67);
  EXPECT_EQ(img8(kit::adl::V_NOTE + 1), 62);
  // The first write already belongs to voice 2.
  EXPECT_EQ(cap.pairs().front().first, 0xA2);
  EXPECT_EQ(img8(kit::adl::CH_LAST), 2);
}

TEST_F(AdlDriver, AllVoicesAgeZeroDropsNoteSilently) {
  init_bank({fm_patch()});
  reserve(0, 2);
  note_on(0, 60);
  note_on(0, 62);
  cap.clear();
  // Both voices are busy and neither has aged since it started, so none may be taken and the note
  // is lost. One tick makes them 1 old, and the same note then finds a place.
  note_on(0, 64);
  EXPECT_TRUE(cap.pairs().empty());
  call(ADL_TICK);
  EXPECT_EQ(img16(kit::adl::V_AGE + 0), 1);
  EXPECT_EQ(img16(kit::adl::V_AGE + 4), 0) << "a free voice does not age";
  note_on(0, 64);
  EXPECT_FALSE(cap.pairs().empty());
}

TEST_F(AdlDriver, ChannelWithoutVoicesPlaysNothing) {
  init_bank({fm_patch()});
  note_on(3, 60);
  EXPECT_TRUE(cap.pairs().empty());
}

TEST_F(AdlDriver, ReservationGivesBackIdleVoicesFirst) {
  init_bank({fm_patch()});
  // Two of three voices are to be given back. With notes on voices 1 and 2, the idle voice 0 goes
  // first, then voice 1 is silenced, which causes the writes, and voice 2 stays. With one note the
  // two idle voices are enough and nothing is written.
  struct Case { std::vector<uint8_t> busy_notes; std::vector<uint8_t> owner_after; bool writes; };
  // Channel 0 owns voices 0..2; notes start on voices in search order 1, 2, 0.
  for (const Case& c : {Case{{}, {0xFF, 0xFF, 0}, false},
                        Case{{60}, {0xFF, 0, 0xFF}, false},
                        Case{{60, 62}, {0xFF, 0xFF, 0}, true}}) {
    SetUp();
    init_bank({fm_patch()});
    reserve(0, 3);
    for (uint8_t n : c.busy_notes)
      note_on(0, n);
    cap.clear();
    reserve(0, 1);
    for (int v = 0; v < 3; ++v)
      EXPECT_EQ(img8(kit::adl::V_OWNER + v), c.owner_after[v]) << c.busy_notes.size() << " " << v;
    EXPECT_EQ(!cap.pairs().empty(), c.writes);
    // The low digit of the first word is the channel. Asking controller 75 with FFh returns the
    // number of voices owned.
    EXPECT_EQ(call(ADL_QUERY, 0xB000, 75 << 8 | 0xFF).w[0], 1);
  }
}

TEST_F(AdlDriver, OwedVoicesServedInChannelOrder) {
  init_bank({fm_patch()});
  reserve(0, 9);
  // Channel 2 asks before channel 1, yet channel 1 is served first when voices return. All nine
  // belong to channel 0, so both requests are only noted as owed.
  reserve(2, 2);
  reserve(1, 2);
  EXPECT_EQ(img8(kit::adl::CH_OWED + 1), 2);
  EXPECT_EQ(img8(kit::adl::CH_OWED + 2), 2);
  reserve(0, 6);  // three voices back: channel 1 takes two, channel 2 one
  EXPECT_EQ(call(ADL_QUERY, 0xB001, 75 << 8 | 0xFF).w[0], 2);
  // A value of 0 in place of FFh asks for the voices still owed.
  EXPECT_EQ(call(ADL_QUERY, 0xB001, 75 << 8).w[0], 0);
  EXPECT_EQ(call(ADL_QUERY, 0xB002, 75 << 8 | 0xFF).w[0], 1);
  EXPECT_EQ(call(ADL_QUERY, 0xB002, 75 << 8).w[0], 1);
  EXPECT_EQ(img8(kit::adl::V_OWNER + 0), 1);
  EXPECT_EQ(img8(kit::adl::V_OWNER + 2), 2);
  // Lowering what is still owed only lowers the debt.
  reserve(2, 1);
  // Channel 2 owned one voice and was owed one; asking for one in all cancels the debt and keeps
  // the voice.
  EXPECT_EQ(img8(kit::adl::CH_OWED + 2), 0);
  EXPECT_EQ(call(ADL_QUERY, 0xB002, 75 << 8 | 0xFF).w[0], 1);
}

TEST_F(AdlDriver, TheLastVoiceFreedGoesToTheChannelOwedOne) {
  // Channel 1 owns the last voices (8, or 7 and 8), channel 0 the others;
  // channel 2 asks for one and is owed it. Channel 1 gives one voice back:
  // an idle one first (the first pass), else a sounding one (the second,
  // which releases it). Voice 8 is then the one voice without an owner and
  // goes to channel 2, which owes nothing more and plays its next note
  // there; a sounding voice 7 keeps its owner and its note.
  struct Row {
    const char* what;
    uint8_t voices;  // channel 1's
    bool sounding;   // channel 1 plays a note first: on voice 7 when it has two
  };
  for (const Row& r : {Row{"voice 8 idle", 1, false}, Row{"voice 8 sounding", 1, true},
                       Row{"voice 8 idle, voice 7 sounding", 2, true}}) {
    SCOPED_TRACE(r.what);
    SetUp();
    init_bank({fm_patch()});
    // The nine voices are all shared out, so channel 2's request below cannot be met at once.
    reserve(0, static_cast<uint8_t>(9 - r.voices));
    reserve(1, r.voices);
    reserve(2, 1);
    ASSERT_EQ(img8(kit::adl::V_OWNER + 8), 1);
    ASSERT_EQ(img8(kit::adl::CH_OWED + 2), 1);
    set8(kit::adl::CH_LAST + 1, 8);  // channel 1's search visits 0, 1, ... 8
    // With two voices the search reaches voice 7 before 8, so 7 sounds and 8 stays idle.
    if (r.sounding) note_on(1, 60);
    cap.clear();
    reserve(1, static_cast<uint8_t>(r.voices - 1));
    // Only a voice released in the second pass is written to.
    EXPECT_EQ(!cap.pairs().empty(), r.sounding && r.voices == 1);
    EXPECT_EQ(img8(kit::adl::V_OWNER + 8), 2);
    EXPECT_EQ(img8(kit::adl::CH_OWED + 2), 0);
    EXPECT_EQ(call(ADL_QUERY, 0xB001, 75 << 8 | 0xFF).w[0], r.voices - 1);
    EXPECT_EQ(call(ADL_QUERY, 0xB002, 75 << 8 | 0xFF).w[0], 1);
    if (r.voices == 2) {
      EXPECT_EQ(img8(kit::adl::V_OWNER + 7), 1);
      EXPECT_EQ(img8(kit::adl::V_NOTE + 7), 60);
    }
    // Channel 0 must not lose or gain a voice through the exchange.
    for (int v = 0; v < 9 - r.voices; ++v) EXPECT_EQ(img8(kit::adl::V_OWNER + v), 0) << v;
    // Voice 8 is channel 2's only one, so the note can sound nowhere else.
    note_on(2, 64);
    EXPECT_EQ(img8(kit::adl::V_NOTE + 8), 64);
  }
}

TEST_F(AdlDriver, QueriesAndFFhAsksChangeNothing) {
  init_bank({fm_patch()});
  reserve(0, 1);
  note_on(0, 60);
  call(ADL_PROGRAM, 5, 9);
  cap.clear();
  // The reply replaces the low byte and keeps the high one: 1200h comes back as 120Fh, 15 being
  // the master volume.
  EXPECT_EQ(call(ADL_MASTER_VOLUME, 0x1200, 0xFF).w[0], 0x120F);
  EXPECT_EQ(call(ADL_SET_SOUND_ON, 0, 0xFF).w[0], 1);
  EXPECT_EQ(call(ADL_SET_REVERB, 0, 0xFF).w[0], 0);
  // Setting the value replies 0; the next call, asking with FFh, returns the 4.
  EXPECT_EQ(call(ADL_SET_REVERB, 0, 4).w[0], 0);
  EXPECT_EQ(call(ADL_SET_REVERB, 0, 0xFF).w[0], 4);
  EXPECT_TRUE(cap.pairs().empty());
  EXPECT_EQ(call(ADL_QUERY, 0xC015).w[0], 9) << "low nibble of the channel";
  EXPECT_EQ(call(ADL_QUERY, 0xE000).w[0], 0x2000);
  EXPECT_EQ(call(ADL_QUERY, 0xB000, 7 << 8).w[0], 63);
  EXPECT_EQ(call(ADL_QUERY, 0xB000, 1 << 8).w[0], 0xFFFF);
  EXPECT_EQ(call(ADL_QUERY, 0x9000).w[0], 0xFFFF);
  EXPECT_TRUE(cap.pairs().empty());
  // Master volume re-sounds busy voices.
  call(ADL_MASTER_VOLUME, 0, 7);
  // One voice is busy, and it gets its two pitch writes and its level again.
  EXPECT_EQ(cap.pairs().size(), 3u);
}

TEST_F(AdlDriver, SustainHoldsUntilPedalUp) {
  init_bank({fm_patch()});
  reserve(0, 1);
  // Controller 64 is the sustain pedal, and 127 holds it down.
  call(ADL_CONTROLLER, 0, 64 << 8 | 127);
  note_on(0, 60);
  cap.clear();
  call(ADL_NOTE_OFF, 0, 60 << 8);
  EXPECT_TRUE(cap.pairs().empty());
  // The voice is marked as waiting for the pedal and nothing is written, so it sounds on. Raising
  // the pedal with value 0 then performs the normal release.
  EXPECT_EQ(img8(kit::adl::V_SUSTAINED), 1);
  call(ADL_CONTROLLER, 0, 64 << 8);
  Pairs want = key_writes(0, 240, false);
  want.push_back({0x43, 0x8A});
  EXPECT_EQ(cap.pairs(), want);
  EXPECT_EQ(img8(kit::adl::V_NOTE), 0xFF);
}

TEST_F(AdlDriver, AllNotesOffReleasesBusyVoices) {
  init_bank({fm_patch()});
  reserve(0, 2);
  note_on(0, 60);
  note_on(0, 62);
  cap.clear();
  call(ADL_CONTROLLER, 0, 123 << 8);
  // Controller 123 ends both notes, with two pitch writes and a level for each.
  EXPECT_EQ(cap.pairs().size(), 6u);
  EXPECT_EQ(img8(kit::adl::V_NOTE + 0), 0xFF);
  EXPECT_EQ(img8(kit::adl::V_NOTE + 1), 0xFF);
}

}  // namespace

}  // namespace test_sound_adl_driver
