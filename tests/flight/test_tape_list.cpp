// The tape list file over a temporary tape folder: entries of 32 bytes in
// the directory's order, the loaded tape left out, long host names never
// listed, and the marks of tapes the player cannot play (another version,
// unfinished, cut short) without stopping; the reserved DOS names; the
// name editor's keys and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/tape_format.h"
#include "flight/tape_list.h"
#include "kit/kit_tape_list.h"

namespace test_flight_tape_list {

namespace {

using Strings = std::vector<std::string>;

Strings sorted(Strings v) {
  std::sort(v.begin(), v.end());
  return v;
}

const std::vector<kit::TapeFile> MIXED = {
    {"GOOD1.TAP", kit::TapeKind::playable},    {"OLD.TAP", kit::TapeKind::other_version},
    {"HALF.TAP", kit::TapeKind::unfinished},   {"CUT.TAP", kit::TapeKind::truncated},
    {"GOOD2.TAP", kit::TapeKind::playable},    {"a_very_long_host_name.TAP", kit::TapeKind::playable},
    {"NOTATAPE.DAT", kit::TapeKind::playable},
};

}  // namespace

TEST(TapeList, ListsMarksAndCountsPlayableTapes) {
  kit::TapeListGame g;
  g.folder(MIXED);
  EXPECT_EQ(list_files_all(KV_TAPE_PATTERN), 5);
  EXPECT_EQ(sorted(g.list_entries()), (Strings{"CUT.TAP", "GOOD1.TAP", "GOOD2.TAP", "HALF.TAP", "OLD.TAP"}));
  EXPECT_EQ(validate_tape_list(), 2);
  EXPECT_EQ(sorted(g.list_entries()), (Strings{"*CUT.TAP", "*HALF.TAP", "*OLD.TAP", "GOOD1.TAP", "GOOD2.TAP"}));
  // A second pass keeps the marks as they are.
  EXPECT_EQ(validate_tape_list(), 2);
  EXPECT_EQ(g.list_entries().size(), 5u);
}

TEST(TapeList, LeavesOutTheLoadedTapeAndListsAnEmptyFolder) {
  kit::TapeListGame g;
  EXPECT_EQ(list_files_all(KV_TAPE_PATTERN), 0);
  EXPECT_EQ(g.file(kit::TL_LIST_FILE), "");
  EXPECT_TRUE(g.exists(kit::TL_LIST_FILE));
  EXPECT_EQ(validate_tape_list(), 0);
  g.folder({{"ONE.TAP"}, {"TWO.TAP"}});
  g.f().prog().put_str(0x4E04, "two.tap");  // the player's tape, in other case
  EXPECT_EQ(list_other_tapes(KV_TAPE_PATTERN), 1);
  EXPECT_EQ(g.list_entries(), Strings{"ONE.TAP"});
}

TEST(TapeList, ReadsStayInTheTapeAndTheVersionIsTheHeaders) {
  kit::TapeListGame g;
  g.folder(MIXED);
  StackMark mark;
  const uint16_t buf = stk_alloc(MODULE_BLOCK_SIZE);
  EXPECT_EQ(tape_version(buf, g.name("OLD")), 17);
  EXPECT_EQ(tape_version(buf, g.name("GOOD1")), 18);
  uint16_t flags = 7;
  EXPECT_EQ(tape_head_read(buf, g.name("HALF"), &flags), 18);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(tape_head_read(buf, g.name("CUT"), &flags), -1);
  EXPECT_EQ(tape_head_read(buf, g.name("MISSING"), &flags), -1);
  // The stopping form keeps its reports.
  const kit::Stop cut = g.f().run([&] { tape_version(buf, g.name("CUT")); });
  EXPECT_NE(cut.console.find("TVR:104"), std::string::npos) << cut.console;
  kit::TapeListGame h;
  const uint16_t hbuf = stk_alloc(MODULE_BLOCK_SIZE);
  const kit::Stop missing = h.f().run([&] { tape_version(hbuf, h.name("MISSING")); });
  EXPECT_NE(missing.console.find("TVR:101"), std::string::npos) << missing.console;
}

TEST(TapeList, ReservedDosNames) {
  kit::TapeListGame g;
  const std::vector<std::pair<std::string, int>> cases = {
      {"CON", 1}, {"con", 1},  {"CONFIG", 1}, {"AUX1", 1}, {"PRN", 1}, {"NUL", 1}, {"COM1", 1}, {"lpt9", 1},
      {"COMA", 0}, {"COM", 0}, {"LPT", 0},    {"CO", 0},   {"", 0},    {"FLIGHT", 0}, {"XCON", 0},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(reserved_dos_name(g.name(name)), want) << name;
}

TEST(TapeList, EditorKeysAndLimits) {
  kit::TapeListGame g;
  struct Key {
    int16_t scan, ch;
  };
  auto type = [&](const std::string& start, int cursor, const std::vector<Key>& keys) {
    g.set_edit(start);
    ds_wr16(KV_EDIT_CURSOR, static_cast<uint16_t>(cursor));
    for (const Key& k : keys) edit_key_body(k.scan, k.ch);
    return g.edit_text() + "|" + std::to_string(ds_rd16(KV_EDIT_CURSOR));
  };
  const Key bs{14, 8}, left{75, 0}, right{77, 0}, del{83, 0}, tab{15, 'A'};
  EXPECT_EQ(type("", 0, {{30, 'a'}, {2, '1'}, {12, '_'}}), "a1_|3");
  EXPECT_EQ(type("", 0, {{12, '-'}, {52, '.'}, {43, '\\'}, {57, ' '}, {53, '/'}, {39, ':'}}), "|0");
  EXPECT_EQ(type("ABCDEFGH", 8, {{30, 'I'}}), "ABCDEFGH|8");   // a ninth refused
  EXPECT_EQ(type("*ABCDEFG", 8, {{30, 'H'}}), "*ABCDEFGH|9");  // with a '*' it fits
  EXPECT_EQ(type("*ABCDEFGH", 9, {{30, 'I'}}), "*ABCDEFGH|9");
  EXPECT_EQ(type("ABC", 3, {bs, left, del}), "A|1");
  EXPECT_EQ(type("ABC", 1, {{30, 'X'}, right, right, right}), "AXBC|4");
  EXPECT_EQ(type("ABC", 0, {bs, left, del}), "BC|0");
  EXPECT_EQ(type("AB", 2, {tab}), "AB|2");  // a silent key is never typed
  EXPECT_EQ(type("AB", 2, {{28, 13}}), "AB|2");  // a control key without an action
  // The field's maximum bounds the text too.
  kit::TapeListGame small(4);
  small.set_edit("ABCD");
  edit_key_body(30, 'E');
  EXPECT_EQ(small.edit_text(), "ABCD");
}

TEST(TapeList, EditTextNeverPassesItsBytes) {
  kit::TapeListGame g(200);  // a maximum far past the field
  ds_wr8(KV_EDIT_CHANGED, 0x5A);
  ds_wr16(KV_EDIT_LENGTH, 500);  // and a wild length
  ds_wr16(KV_EDIT_CURSOR, 0xFFFF);
  for (int i = 0; i < 40; ++i) edit_key_body(30, 'A');
  EXPECT_LE(g.edit_text().size(), 8u);
  list_set_edit(g.name("*ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(g.edit_text(), "*ABCDEFGHI");  // 10 characters and the closing 0
  EXPECT_EQ(ds_rd8(KV_EDIT_CHANGED), 1);
}

}  // namespace test_flight_tape_list
