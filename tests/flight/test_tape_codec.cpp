// The tape codec: tapes written by the recorder and read by the kit's
// independent reader, tapes written by the kit and read by the player's
// reader, the exact bits of chosen records, the frame length's XOR
// restarting at 15, the "R" trace line, and damaged tapes (a data count
// above the decode buffer, a tape without its end record, one cut inside
// a record).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/sliders.h"
#include "flight/tape_files.h"
#include "flight/tape_reader.h"
#include "flight/tape_writer.h"
#include "flight/time_base.h"
#include "kit/kit_script.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_session.h"

namespace test_flight_tape_codec {

namespace {

using kit::TapeControls;
using kit::TapeRecord;
using kit::TapeTable;
using kit::TapeView;

constexpr uint16_t REC_HEADER_AT = 0x504A, SESSION_MODE_AT = 0x4E20, REC_FRAMES_AT = 0x0887;
constexpr uint16_t REALISM_AT = 0x42C8, MODULE_WORD_AT = 0x0BDC, PLAY_HEADER_AT = 0x508C, ADDON1_AT = 0x51EC;

std::string valid_script() {
  kit::Script s;
  s.sections.push_back({0, {kit::header_record({})}});
  const kit::ScriptBytes b = kit::script_bytes(s);
  return std::string(b.begin(), b.end());
}

void slider0(int16_t v) {
  ds_wr16(static_cast<uint16_t>(slider_rec(0) + SLIDER_RANGE), 255);
  slider_range(0, 0, 255);
  slider_set(0, v);
}

// A recorder's world: the tape game with a script image, the seam recorder
// (the trace line is logged) and a near record to put.
struct World {
  kit::TapeGame g;
  kit::SeamRecorder rec;
  uint16_t rec_at = 0, name_at = 0;

  World() {
    g.script(valid_script());
    rec_at = g.f().prog().plant(std::vector<uint8_t>(32).data(), 32);
    name_at = g.name("T1.TAP");
  }
  void put(const TapeRecord& r) {
    std::string b;
    if (r.type == 0) b = kit::controls_bytes(r.controls);
    if (r.type == 1) b = kit::view_bytes(r.view);
    if (r.type == 2) b = r.data;
    for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(rec_at + i), static_cast<uint8_t>(b[i]));
    if (r.type == 2)
      ASSERT_EQ(vcr_put_data(static_cast<int16_t>(r.subtype), static_cast<int16_t>(b.size()), rec_at), 1);
    else
      ASSERT_EQ(vcr_put(static_cast<int16_t>(r.type), rec_at), 1);
  }
  // Records the records and an end record on T1.TAP; the file.
  std::string record(const std::vector<TapeRecord>& records) {
    EXPECT_EQ(rec_begin(name_at), 1);
    for (const TapeRecord& r : records) put(r);
    put(kit::rec_end());
    EXPECT_EQ(rec_finish(), 1);
    return g.file("T1.TAP");
  }
  // Reads T1.TAP with the player's reader up to its end: the records.
  std::vector<TapeRecord> play() {
    EXPECT_EQ(play_open(name_at), 1);
    std::vector<TapeRecord> out = take_all();
    play_close();
    return out;
  }
  std::vector<TapeRecord> take_all(size_t most = 1000) {
    std::vector<TapeRecord> out;
    StackMark mark;
    const uint16_t words = stk_alloc(4), dest = stk_alloc(64);
    for (size_t i = 0; i < most; ++i) {
      TapeRecord r;
      r.type = vcr_get(words, static_cast<uint16_t>(words + 2));
      const int16_t n = r.type == 0 ? 20 : r.type == 1 ? 8 : r.type == 2 ? static_cast<int16_t>(ds_rd16(words + 2)) : 0;
      if (r.type <= 2) {
        EXPECT_EQ(vcr_take(dest, n), 1) << "record " << i;
      }
      std::string b;
      for (int16_t k = 0; k < n; ++k) b += static_cast<char>(ds_rd8(static_cast<uint16_t>(dest + k)));
      if (r.type == 0) r.controls = controls_of(b);
      if (r.type == 1) r.view = view_of(b);
      if (r.type == 2) r.subtype = ds_rd16(words), r.data = b;
      out.push_back(r);
      if (r.type == 4) break;
    }
    return out;
  }
  static TapeControls controls_of(const std::string& b) {
    auto w = [&](size_t i) { return static_cast<uint16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8); };
    return {static_cast<int16_t>(w(0)), static_cast<int16_t>(w(2)), static_cast<int16_t>(w(4)), static_cast<uint8_t>(b[8]),
            static_cast<int8_t>(b[9]), w(14), w(16), w(18)};
  }
  static TapeView view_of(const std::string& b) {
    auto w = [&](size_t i) { return static_cast<uint16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8); };
    return {w(0), w(2), static_cast<int16_t>(w(4)), static_cast<int16_t>(w(6))};
  }
};

// Records covering every field and the edges of each range.
std::vector<TapeRecord> sample_records() {
  return {
      kit::rec_data(0, std::string("realism block 16", 16)),
      kit::rec_controls({.stick_x = -31, .stick_y = 31, .rudder = -15, .buttons = 3, .command = 127, .frame_len = 15}),
      kit::rec_view({.command = 42, .look_mode = 3, .axis_x = -8, .axis_y = 7}),
      kit::rec_controls({.throttle_abs = 64, .frame_len = 100}),
      kit::rec_controls({.throttle_abs = 0, .frame_len = 27}),
      kit::rec_controls({.throttle_step = 8, .frame_len = 1}),
      kit::rec_controls({.throttle_step = -8, .frame_len = 1}),
      kit::rec_controls({.throttle_step = 1, .frame_len = 0}),
      kit::rec_controls({.throttle_step = -1, .frame_len = 127}),
      kit::rec_view({.axis_x = 0, .axis_y = -1}),
      kit::rec_data(1, std::string("\x34\x12", 2)),
      kit::rec_data(2, "map target12"),
      kit::rec_data(3, ""),
      kit::rec_controls({.stick_x = 1, .rudder = 15, .buttons = 1, .command = 1, .frame_len = 15}),
      [] {
        TapeRecord r;
        r.type = 3;  // no payload
        return r;
      }(),
  };
}

TEST(TapeCodec, RecordedTapeReadsBackInTheKitAndThePlayer) {
  World w;
  std::vector<TapeRecord> records = sample_records();
  const std::string file = w.record(records);
  records.push_back(kit::rec_end());

  const kit::TapeRead k = kit::read_tape(file);
  EXPECT_FALSE(k.ended_by_data);
  EXPECT_EQ(k.tape.script, valid_script());
  ASSERT_EQ(k.tape.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(k.tape.records[i], records[i]) << "record " << i;
  EXPECT_EQ(w.play(), records);
}

TEST(TapeCodec, KitTapeReadsInThePlayer) {
  World w;
  kit::Tape t;
  t.header.time_scale = 40;
  t.header.realism = "0123456789ABCDEF";
  t.header.launch = kit::simin_record(0x20, 0x01);
  t.script = valid_script();
  t.records = sample_records();
  t.records.push_back(kit::rec_end());
  slider0(0);
  w.g.write("T1.TAP", kit::tape_file(t));
  EXPECT_EQ(w.play(), t.records);
  std::string head, realism;
  for (uint16_t i = 0; i < 66; ++i) head += static_cast<char>(ds_rd8(static_cast<uint16_t>(PLAY_HEADER_AT + i)));
  for (uint16_t i = 0; i < 16; ++i) realism += static_cast<char>(ds_rd8(static_cast<uint16_t>(REALISM_AT + i)));
  EXPECT_EQ(head, kit::header_bytes(t.header));
  EXPECT_EQ(realism, t.header.realism);
  EXPECT_EQ(ds_rd16(ADDON1_AT), 1);
  EXPECT_EQ(slider_value(0), 40);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_TIME_SCALE)), 40);
}

TEST(TapeCodec, FinishedRightAfterBeginHoldsHeaderModulesScriptAndEnd) {
  World w;
  w.g.write(kit::tape_module_file(0), std::string("module one description, forty bytes long", 40) + "more");
  w.g.write(kit::tape_module_file(2), std::string("module three", 12));
  slider0(53);
  for (uint16_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(REALISM_AT + i), static_cast<uint8_t>(0xA0 + i));
  // What rec_header holds before: frames, clock and +36.. keep it; the
  // reserved bytes +30..+35 are cleared.
  for (uint16_t i = 0; i < 66; ++i) ds_wr8(static_cast<uint16_t>(REC_HEADER_AT + i), 0xEE);
  ASSERT_EQ(rec_begin(w.name_at), 1);
  ASSERT_EQ(vcr_put(4, 0), 1);
  // The flight loop and the top level fill these at the end.
  ds_wr32(REC_HEADER_AT + 22, 1234);
  ds_wr32(REC_HEADER_AT + 26, 98765);
  for (uint16_t i = 0; i < 13; ++i) ds_wr8(static_cast<uint16_t>(REC_HEADER_AT + 36 + i), static_cast<uint8_t>(0x10 + i));
  ds_wr8(REC_HEADER_AT + 43, 0x01);  // module 1 in the hand-off record
  ds_wr16(MODULE_WORD_AT, 0x04);     // module 3 used in flight
  ASSERT_EQ(rec_finish(), 1);
  EXPECT_EQ(ds_rd16(MODULE_WORD_AT), 0);

  const std::string file = w.g.file("T1.TAP");
  const kit::TapeRead k = kit::read_tape(file);
  const kit::TapeHeader& h = k.tape.header;
  EXPECT_EQ(h.flags, 1);
  EXPECT_EQ(h.version, 18);
  EXPECT_EQ(h.time_scale, 53);
  EXPECT_EQ(h.realism, "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF");
  EXPECT_EQ(h.frames, 1234u);
  EXPECT_EQ(h.clock, 98765u);
  EXPECT_EQ(file.substr(30, 6), std::string(6, '\0'));
  std::string launch;
  for (int i = 0; i < 13; ++i) launch += static_cast<char>(i == 7 ? 0x01 : 0x10 + i);
  EXPECT_EQ(h.launch, launch);
  EXPECT_EQ(h.tail, std::string(17, '\xEE'));
  std::string modules(364, '\0');
  modules.replace(0, 40, "module one description, forty bytes long");
  modules.replace(80, 12, "module three");
  modules[360] = 0x05;
  EXPECT_EQ(k.tape.modules, modules);
  EXPECT_EQ(k.tape.script, valid_script());
  ASSERT_EQ(k.tape.records, std::vector<TapeRecord>{kit::rec_end()});
  EXPECT_FALSE(k.ended_by_data);
  // The records' bits are the end record's code alone, padded.
  kit::TapeBitWriter bw;
  kit::tape_book(TapeTable::type).put(bw, 4);
  EXPECT_EQ(file.substr(432 + valid_script().size()), bw.bytes());
}

// The records' bits as the tape format's tables give them, written by the kit's
// code books, against the recorder's file.
TEST(TapeCodec, RecordsCostExactlyTheirCodes) {
  const auto& type = kit::tape_book(TapeTable::type);
  const auto& flags = kit::tape_book(TapeTable::controls_flags);
  const auto& xr = kit::tape_book(TapeTable::frame_xor);
  struct Case {
    const char* what;
    TapeControls c;
    std::vector<std::pair<uint32_t, int>> raw;  // raw fields after the XOR
    int flag_set;
    uint16_t xor_value;
  };
  const Case cases[] = {
      {"all zero, length 15", {.frame_len = 15}, {}, 0, 0},
      {"all zero, length 9", {.frame_len = 9}, {}, 0, 9 ^ 15},
      {"step +8 is 7", {.throttle_step = 8, .frame_len = 15}, {{0, 1}, {7, 4}}, 16, 0},
      {"step -8 is 8", {.throttle_step = -8, .frame_len = 15}, {{0, 1}, {8, 4}}, 16, 0},
      {"step -1 is 15", {.throttle_step = -1, .frame_len = 15}, {{0, 1}, {15, 4}}, 16, 0},
      {"absolute 64", {.throttle_abs = 64, .frame_len = 15}, {{1, 1}, {64, 7}}, 16, 0},
  };
  for (const Case& c : cases) {
    World w;
    const std::string file = w.record({kit::rec_controls(c.c)});
    kit::TapeBitWriter bw;
    type.put(bw, 0);
    flags.put(bw, static_cast<int16_t>(c.flag_set));
    xr.put(bw, static_cast<int16_t>(c.xor_value));
    for (const auto& [v, n] : c.raw) bw.put(v, n);
    type.put(bw, 4);
    EXPECT_EQ(file.substr(432 + valid_script().size()), bw.bytes()) << c.what;
    EXPECT_EQ(w.play(), (std::vector<TapeRecord>{kit::rec_controls(c.c), kit::rec_end()})) << c.what;
  }
}

TEST(TapeCodec, FrameLengthXorRestartsAtEveryRecordingReadingAndRewind) {
  World w;
  const TapeControls a{.frame_len = 40}, b{.frame_len = 41};
  const std::vector<TapeRecord> recs = {kit::rec_controls(a), kit::rec_controls(b), kit::rec_end()};
  const std::string first = w.record({recs[0], recs[1]});
  // A second recording codes its first length against 15 again.
  EXPECT_EQ(w.record({recs[0], recs[1]}), first);
  ASSERT_EQ(play_open(w.name_at), 1);
  EXPECT_EQ(w.take_all(1), std::vector<TapeRecord>{recs[0]});
  ASSERT_EQ(play_rewind(), 1);
  EXPECT_EQ(w.take_all(), recs);
  ASSERT_EQ(play_rewind(), 1);
  EXPECT_EQ(w.take_all(), recs);
  play_close();
  // A fresh reading after one left in the middle.
  ASSERT_EQ(play_open(w.name_at), 1);
  w.take_all(1);
  play_close();
  EXPECT_EQ(w.play(), recs);
}

TEST(TapeCodec, ControlsRecordsTraceTheRecordedFrameUnlessPlaying) {
  World w;
  ASSERT_EQ(rec_begin(w.name_at), 1);
  ds_wr32(REC_FRAMES_AT, 70000);
  ds_wr8(SESSION_MODE_AT, 1);
  w.put(kit::rec_controls({.frame_len = 15}));
  w.put(kit::rec_view({.command = 1}));
  ds_wr8(SESSION_MODE_AT, 2);
  w.put(kit::rec_controls({.frame_len = 15}));
  EXPECT_EQ(w.rec.of("vcr_debug_log"), std::vector<std::string>{"vcr_debug_log R 70000"});
  rec_abort();
}

TEST(TapeCodec, ValuesWithoutACodeAreRefused) {
  World w;
  ASSERT_EQ(rec_begin(w.name_at), 1);
  TapeControls c{.stick_x = 32, .frame_len = 15};
  const std::string b = kit::controls_bytes(c);
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(w.rec_at + i), static_cast<uint8_t>(b[i]));
  EXPECT_EQ(vcr_put(0, w.rec_at), 0);
  EXPECT_EQ(vcr_put(9, w.rec_at), 0);  // the type table has no 9
  EXPECT_EQ(vcr_put_data(0, -1, w.rec_at), 0);
  rec_abort();
}

// Damaged tapes: what the player gets instead of a read past the buffer or
// a run into the padding.
TEST(TapeCodec, DamagedTapesEndOrSkipCleanly) {
  const TapeRecord after = kit::rec_controls({.stick_x = 5, .frame_len = 20});
  struct Case {
    const char* what;
    std::vector<TapeRecord> records;
    size_t cut_bytes;  // bytes cut off the records' end
  };
  const Case cases[] = {
      {"no end record", {after, after}, 0},
      {"cut inside a data record", {after, kit::rec_data(2, "map target12")}, 6},
      {"no records at all", {}, 0},
  };
  for (const Case& c : cases) {
    World w;
    kit::Tape t;
    t.script = valid_script();
    t.records = c.records;
    std::string file = kit::tape_file(t);
    file.resize(file.size() - c.cut_bytes);
    w.g.write("T1.TAP", file);
    // What the kit's reader finds before the data runs out (the padding
    // may hold a whole record type), then the end, again and again.
    const kit::TapeRead k = kit::read_tape(file);
    ASSERT_TRUE(k.ended_by_data) << c.what;
    std::vector<int> expected;
    for (const TapeRecord& r : k.tape.records) expected.push_back(r.type);
    expected.insert(expected.end(), {4, 4});
    ASSERT_EQ(play_open(w.name_at), 1) << c.what;
    StackMark mark;
    const uint16_t words = stk_alloc(4), dest = stk_alloc(32);
    std::vector<int> types;
    for (size_t i = 0; i < expected.size(); ++i) types.push_back(vcr_get(words, static_cast<uint16_t>(words + 2)));
    EXPECT_EQ(types, expected) << c.what;
    EXPECT_EQ(vcr_take(dest, 0), 1) << c.what;  // the end's payload is empty
    play_close();
  }

  // A data count above the decode buffer: the excess is read and dropped,
  // nothing is taken, and the next record decodes whole.
  World w;
  kit::Tape t;
  t.script = valid_script();
  t.records = {kit::rec_data(0, std::string(30, 'x')), after, kit::rec_end()};
  w.g.write("T1.TAP", kit::tape_file(t));
  ASSERT_EQ(play_open(w.name_at), 1);
  StackMark mark;
  const uint16_t words = stk_alloc(4), dest = stk_alloc(40);
  ds_wr8(dest, 0);
  const uint16_t buf = ds_rd16(KV_DECODE_BUF), room = ds_rd16(KV_DECODE_BUF_BYTES);
  const uint8_t beyond = ds_rd8(static_cast<uint16_t>(buf + room));
  EXPECT_EQ(vcr_get(words, static_cast<uint16_t>(words + 2)), 2);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(words + 2)), 30);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(buf + room)), beyond);
  for (const int n : {30, 20, 16}) EXPECT_EQ(vcr_take(dest, static_cast<int16_t>(n)), 0) << n;
  EXPECT_EQ(ds_rd8(dest), 0);
  EXPECT_EQ(w.take_all(), (std::vector<TapeRecord>{after, kit::rec_end()}));
  play_close();
}

}  // namespace

}  // namespace test_flight_tape_codec
