// The tape codec's plumbing: tape paths in turn and names that do not fit,
// the bit and decode buffers, the eight tables' loading and a missing one,
// sign extension, the check a tape passes before the player loads it, the
// script read straight from a tape, the header's effects and its refusal,
// the module block and an abandoned recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "flight/tape_files.h"
#include "flight/tape_reader.h"
#include "flight/tape_writer.h"
#include "kit/kit_huff.h"
#include "kit/kit_script.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"

namespace test_flight_tape_files {

namespace {

// Data segment offsets that the tests read and write directly. The bit buffers' pointers and byte
// counts take 32 bits each, the decode buffer's only 16.
constexpr uint16_t DIR_AT = 0x0C06, PATHS_AT = 0x4FA8, TURN_AT = 0x0BDA, BIT_BUF_AT = 0x0BD6;
constexpr uint16_t READ_BUF_AT = 0x5030, READ_BYTES_AT = 0x5034, WRITE_BUF_AT = 0x5038, WRITE_BYTES_AT = 0x503C;
constexpr uint16_t DECODE_AT = 0x5044, DECODE_BYTES_AT = 0x5046, PLAY_HEADER_AT = 0x508C, SCRIPT_LEN_AT = 0x5014;

// The length so far doubles as the read offset. Only a zero byte ends the loop, so off must point
// at a terminated string.
std::string ds_str(uint16_t off) {
  std::string s;
  while (const uint8_t c = ds_rd8(static_cast<uint16_t>(off + s.size()))) s += static_cast<char>(c);
  return s;
}

std::string valid_script() {
  kit::Script s;
  s.sections.push_back({0, {kit::header_record({})}});
  const kit::ScriptBytes b = kit::script_bytes(s);
  return std::string(b.begin(), b.end());
}

// Flags of 1 mark the tape finished, and passing 0 makes one that the check and the player refuse.
// The 77 frames are a value to recognise when the header is read back.
std::string finished_tape(const std::string& script, uint16_t flags = 1) {
  kit::Tape t;
  t.header.flags = flags;
  t.header.frames = 77;
  t.script = script;
  t.records = {kit::rec_end()};
  return kit::tape_file(t);
}

TEST(TapeFiles, PathsComeInTurnAndLongNamesAreRefused) {
  kit::TapeGame g;
  g.f().prog().put_str(DIR_AT, "TP\\");
  // The paths rotate through four slots of 22 bytes. Starting at turn 2 gives 2 * 22 = +44, then
  // +66, and the third call wraps to +0.
  ds_wr16(TURN_AT, 2);
  const uint16_t name = g.name("FLIGHT01.TAP");
  std::vector<uint16_t> got;
  for (int i = 0; i < 5; ++i) got.push_back(tape_path(name));
  EXPECT_EQ(got, (std::vector<uint16_t>{PATHS_AT + 44, PATHS_AT + 66, PATHS_AT, PATHS_AT + 22, PATHS_AT + 44}));
  EXPECT_EQ(ds_str(PATHS_AT), "TP\\FLIGHT01.TAP");
  EXPECT_EQ(ds_str(PATHS_AT + 66), "TP\\FLIGHT01.TAP");

  // Two bytes more than a path may take, filled with 0x55 so that a write past byte 21 would show.
  const uint16_t out = g.f().prog().plant(std::vector<uint8_t>(24, 0x55).data(), 24);
  EXPECT_EQ(tape_path_to(g.name("ABCDEFGHIJKLMNOPQR"), out), out);  // 3 + 18 + 1 = 22
  EXPECT_EQ(ds_str(out), "TP\\ABCDEFGHIJKLMNOPQR");
  // One character more needs 3 + 19 + 1 = 23 bytes, so the result is 0 instead of a shortened
  // name.
  EXPECT_EQ(tape_path_to(g.name("ABCDEFGHIJKLMNOPQRS"), out), 0);
  EXPECT_EQ(ds_rd8(out + 22), 0x55);
  EXPECT_EQ(tape_path(g.name("ABCDEFGHIJKLMNOPQRS")), 0);
  EXPECT_EQ(tape_wopen(g.name("ABCDEFGHIJKLMNOPQRS")), 0);
  EXPECT_EQ(ds_rd16(0x5016), 0);
  // The text is read only if the returned offset is 0x0B74, so the one comparison covers both the
  // place and the name.
  EXPECT_EQ(std::string(tape_tmp_name() == 0x0B74 ? ds_str(0x0B74) : ""), kit::TAPE_TMP_NAME);
}

TEST(TapeFiles, BitAndDecodeBuffers) {
  kit::TapeGame g({.cache = 256, .buffer = 48});
  // The game's start allocated both with the size word.
  EXPECT_NE(ds_rd32(READ_BUF_AT), 0u);
  EXPECT_EQ(ds_rd32(READ_BYTES_AT), 48u);
  EXPECT_EQ(ds_rd32(WRITE_BYTES_AT), 48u);
  EXPECT_EQ(alloc_bit_buffers(), 1);  // both exist
  const uint32_t read_buf = ds_rd32(READ_BUF_AT);
  // The block is freed before its pointer is cleared, which leaves the read buffer without its
  // partner.
  mem_far_delete(ds_rd32(WRITE_BUF_AT));
  ds_wr32(WRITE_BUF_AT, 0);
  // One buffer without the other is a failure: the call neither allocates the missing one nor
  // replaces the one that exists.
  EXPECT_EQ(alloc_bit_buffers(), 0);  // the read buffer alone
  EXPECT_EQ(ds_rd32(READ_BUF_AT), read_buf);
  // Runs here with the write pointer already zero, and must still clear both pointers and both
  // counts.
  free_bit_buffers();
  for (const uint16_t at : {READ_BUF_AT, READ_BYTES_AT, WRITE_BUF_AT, WRITE_BYTES_AT}) EXPECT_EQ(ds_rd32(at), 0u);
  ds_wr32(WRITE_BUF_AT, mem_far_new(16, 0));
  EXPECT_EQ(alloc_bit_buffers(), 0);  // the write buffer alone
  EXPECT_EQ(ds_rd32(READ_BUF_AT), 0u);
  ds_wr32(WRITE_BUF_AT, 0);
  // With both pointers zero the buffers are allocated afresh, and their size comes from this word,
  // now 100 instead of 48.
  ds_wr16(BIT_BUF_AT, 100);
  EXPECT_EQ(alloc_bit_buffers(), 1);
  EXPECT_EQ(ds_rd32(WRITE_BYTES_AT), 100u);

  // Requests under 20 bytes, negative ones included, are raised to 20, the payload size of a
  // controls record. Larger ones such as 33 are kept as asked.
  for (const auto& [asked, got] : std::vector<std::pair<int16_t, uint16_t>>{{16, 20}, {-5, 20}, {20, 20}, {33, 33}}) {
    alloc_decode_buffer(asked);
    EXPECT_EQ(ds_rd16(DECODE_BYTES_AT), got) << asked;
    EXPECT_NE(ds_rd16(DECODE_AT), 0) << asked;
  }
}

TEST(TapeFiles, TablesLoadIntoTheirSlotsAndAMissingOneStops) {
  kit::TapeGame g;
  // Every slot holds a table that codes its whole range.
  for (const kit::TapeTableSpec& s : kit::TAPE_TABLES) {
    // The slot holds the table's near offset, so 0 means that nothing was loaded.
    const uint16_t table = ds_rd16(s.slot);
    ASSERT_NE(table, 0) << s.name;
    // huff_put takes no destination, as its codes go to the current recording. Each table
    // therefore gets a recording of its own, abandoned before the next one begins.
    ASSERT_EQ(rec_begin(g.name("T.TAP")), 1);
    for (int v = s.lo; v <= s.hi; ++v) EXPECT_EQ(huff_put(table, static_cast<int16_t>(v)), 1) << s.name << " " << v;
    // The first value above the range has no code and must be refused, not written as something
    // else.
    EXPECT_EQ(huff_put(table, static_cast<int16_t>(s.hi + 1)), 0) << s.name;
    rec_abort();
  }
  g.remove(kit::tape_table_file_name(kit::TapeTable::frame_xor));
  // A missing table stops the program instead of returning an error, so the call runs inside
  // run(), which hands back the console text.
  const kit::Stop stop = g.f().run([] { load_huff_tables(); });
  EXPECT_NE(stop.console.find("VSC:664"), std::string::npos) << stop.console;
}

TEST(TapeFiles, SignExtension) {
  struct Case {
    int16_t value, width, result;
  };
  // Only the low width bits count, and the highest of them is the sign: 8 in 4 bits is 8 - 16 =
  // -8, and 0x40 in 7 bits is 64 - 128 = -64. 0x1F7 in 4 bits drops the upper bits and leaves 7.
  for (const Case& c : {Case{8, 4, -8}, Case{15, 4, -1}, Case{7, 4, 7}, Case{0x1F7, 4, 7}, Case{0x40, 7, -64},
                        Case{0x3F, 7, 63}, Case{-1, 16, -1}, Case{0x7FFF, 16, 0x7FFF}, Case{1, 1, -1}})
    EXPECT_EQ(sext(c.value, c.width), c.result) << c.value << " " << c.width;
}

TEST(TapeFiles, CheckSaysWhatIsWrong) {
  const std::string good = finished_tape(valid_script());
  kit::Script bad_script;
  bad_script.sections.push_back({0, {kit::header_record({})}});
  // This second section makes the script itself unacceptable, while the tape around it stays whole
  // and finished.
  bad_script.sections.push_back({10, {kit::ScriptBytes(4)}});
  const kit::ScriptBytes bad = kit::script_bytes(bad_script);
  struct Case {
    const char* what;
    std::string file;  // "" no file
    int16_t problem;
  };
  // The script starts at byte 432: 66 of header, 364 of module block and 2 of script length.
  // Cutting at 431 thus splits the length word, while the "script cut" case loses just the
  // script's last byte.
  const Case cases[] = {
      {"finished", good, TAPE_OK},
      {"no file", "", TAPE_UNREADABLE},
      {"shorter than the header", good.substr(0, 60), TAPE_UNREADABLE},
      {"cut before the script length", good.substr(0, 431), TAPE_UNREADABLE},
      {"unfinished", finished_tape(valid_script(), 0), TAPE_UNFINISHED},
      {"script cut", good.substr(0, 432 + valid_script().size() - 1), TAPE_SCRIPT_CUT},
      {"script refused", finished_tape(std::string(bad.begin(), bad.end())), TAPE_SCRIPT_BAD},
      {"empty script", finished_tape(""), TAPE_SCRIPT_BAD},
  };
  for (const Case& c : cases) {
    kit::TapeGame g;
    if (!c.file.empty()) g.write("T1.TAP", c.file);
    EXPECT_EQ(tape_check(g.name("T1.TAP")), c.problem) << c.what;
    // The problem text is empty for TAPE_OK and for no other result here.
    EXPECT_EQ(std::string(tape_problem_text(c.problem)).empty(), c.problem == TAPE_OK) << c.what;
  }
  kit::TapeGame g;
  // These 22 characters and the closing zero need 23 bytes, too many even without a folder in
  // front.
  EXPECT_EQ(tape_check(g.name("ABCDEFGHIJKLMNOPQRSTUV")), TAPE_NAME_TOO_LONG);
}

TEST(TapeFiles, ScriptReadStraightFromTheTape) {
  kit::TapeGame g;
  const std::string script = valid_script();
  g.write("T1.TAP", finished_tape(script));
  StackMark mark;
  const uint16_t ptr_at = stk_alloc(4), len_at = stk_alloc(2);
  ASSERT_EQ(tape_read_script(g.name("T1.TAP"), ptr_at, len_at), 1);
  ASSERT_EQ(ds_rd16(len_at), script.size());
  EXPECT_EQ(ds_rd16(SCRIPT_LEN_AT), script.size());
  std::string got;
  // The script is in far memory, so the stored far pointer is turned into a linear address before
  // the bytes are read.
  for (size_t i = 0; i < script.size(); ++i) got += static_cast<char>(lin_rd8(static_cast<uint32_t>(far_lin(ds_rd32(ptr_at)) + i)));
  EXPECT_EQ(got, script);
  // Reading the script also leaves the tape's header in the player's copy, where the frame count
  // is at +22.
  EXPECT_EQ(ds_rd32(PLAY_HEADER_AT + 22), 77u);

  struct Case {
    const char* what;
    std::string file;
    const char* report;
  };
  // 440 bytes hold the full script length but only 8 bytes of script, and 40 bytes end inside the
  // 66-byte header. The two cuts share the VSC:216 code, so their texts are compared as well.
  const Case cases[] = {
      {"no file", "", "VSC:216"},
      {"unfinished", finished_tape(script, 0), "VSC:220"},
      {"script cut", finished_tape(script).substr(0, 440), "VSC:216 T1.TAP: the tape's mission is cut short"},
      {"header cut", finished_tape(script).substr(0, 40), "VSC:216 T1.TAP: the tape is shorter than its header"},
  };
  for (const Case& c : cases) {
    kit::TapeGame h;
    if (!c.file.empty()) h.write("T1.TAP", c.file);
    const uint16_t name = h.name("T1.TAP");
    const kit::Stop stop = h.f().run([&] { tape_read_script(name, ptr_at, len_at); });
    EXPECT_NE(stop.console.find(c.report), std::string::npos) << c.what << ": " << stop.console;
  }
}

TEST(TapeFiles, UnfinishedTapeStopsThePlayer) {
  kit::TapeGame g;
  g.write("T1.TAP", finished_tape(valid_script(), 0));
  const uint16_t name = g.name("T1.TAP");
  const kit::Stop stop = g.f().run([&] { play_open(name); });
  EXPECT_NE(stop.console.find("VSC:543"), std::string::npos) << stop.console;
  kit::TapeGame h;
  // Unlike an unfinished tape, a missing one does not stop the program: play_open returns 0 and
  // the caller goes on.
  EXPECT_EQ(play_open(h.name("NONE.TAP")), 0);
  EXPECT_EQ(ds_rd16(0x502E), 0);
}

TEST(TapeFiles, ModuleBlockAndAbandonedRecording) {
  kit::TapeGame g;
  g.write(kit::tape_module_file(1), "second module");
  g.write(kit::tape_module_file(8), std::string(50, 'n'));
  StackMark mark;
  const uint16_t block = stk_alloc(364);
  // Filled with 0xCC so that the zeros expected below can only come from module_block clearing the
  // whole block.
  for (uint16_t i = 0; i < 364; ++i) ds_wr8(static_cast<uint16_t>(block + i), 0xCC);
  // Bit n selects the file numbered n and the 40 bytes at n * 40, so bit 1 fills +40 and bit 8
  // fills +320.
  module_block(block, 0x0103);  // modules 1 (no file), 2 and 9
  std::string got;
  for (uint16_t i = 0; i < 364; ++i) got += static_cast<char>(ds_rd8(static_cast<uint16_t>(block + i)));
  std::string expected(364, '\0');
  expected.replace(40, 13, "second module");
  // The file has 50 bytes, but only 40 fit its place. The rest must not run into the byte at 360,
  // which holds the low byte of the module bits.
  expected.replace(320, 40, std::string(40, 'n'));
  expected[360] = 0x03;
  EXPECT_EQ(got, expected);

  g.script(valid_script());
  ASSERT_EQ(rec_begin(g.name("GONE.TAP")), 1);
  // The tape file exists from the start of the recording, so abandoning it has to delete the file
  // as well as close it.
  EXPECT_TRUE(g.exists("GONE.TAP"));
  EXPECT_EQ(rec_abort(), 1);
  EXPECT_FALSE(g.exists("GONE.TAP"));
  EXPECT_EQ(ds_rd16(0x5016), 0);
}

}  // namespace

}  // namespace test_flight_tape_files
