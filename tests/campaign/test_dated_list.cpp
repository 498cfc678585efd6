// Dated lists: reading them from the counted stream with each element
// reader, walking them, and finding the element in force on a day, by day
// alone and by key and day.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_lists.h"

namespace test_campaign_dated_list {

namespace {

// A list header in the data segment, read from a list file of its own.
struct ListFixture {
  kit::LmGame g;
  far_ptr list = 0;
  ListFixture() {
    // The header starts as 'h' bytes rather than zeros, so a field that later reads 0 was cleared
    // by list_read and not merely left alone.
    const uint16_t hd = g.str(std::string(DATED_LIST_BYTES, 'h'));
    list = make_far(cur_dgroup, hd);
  }
  // The file must match size and cb exactly: emd_close(0) stops when bytes are left in the stream,
  // so an element size that is too small fails here and not in a later check.
  void read(const kit::Bytes& file, uint16_t size, far_ptr cb = 0) {
    emd_open(kit::lm_list_file(g, "LIST.DAT", file));
    list_read(list, size, cb);
    emd_close(0);
  }
  far_ptr at(int i) const {
    const far_ptr e = far_rd32(list + DL_ELEMS);
    // The address is built from the pointer and element size stored in the header, so it holds
    // only after a read and before list_free clears them.
    return make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + i * far_rd16(list + DL_SIZE)));
  }
  // The index of an element, or nullopt for 0.
  std::optional<int> index(far_ptr e) const {
    if (e == 0) return std::nullopt;
    // Linear addresses are subtracted and divided by the element size: with 3-byte elements, a
    // pointer 6 bytes past the first gives index 2.
    return static_cast<int>((far_lin(e) - far_lin(at(0))) / far_rd16(list + DL_SIZE));
  }
  uint16_t cursor() const { return far_rd16(list + DL_CURSOR); }
};

// Two elements share day 20, so days 20 and 25 must give index 2, the later one, while day 5
// precedes the whole list and gives 0. Day 0xFFFF must compare unsigned: taken as signed it would
// be -1 and fall before day 10.
TEST(DatedList, FindDatedGivesTheLastElementNotAfterTheDay) {
  ListFixture f;
  f.read(kit::lm_day_words({10, 20, 20, 30}), 2);
  struct {
    uint16_t day;
    std::optional<int> want;
  } const cases[] = {{5, std::nullopt}, {10, 0}, {19, 0}, {20, 2}, {25, 2}, {30, 3}, {40, 3}, {0xFFFF, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(f.index(list_find_dated(f.list, c.day)), c.want);
    // The cursor is checked only on a hit, where it moves to the found element; a miss promises
    // nothing about it here.
    if (c.want) {
      EXPECT_EQ(f.cursor(), *c.want);
    }
  }
  EXPECT_EQ(list_first_date(f.list), 10);
}

// The marker passed as callback selects the dated reader. Each element takes 6 bytes in the file
// but 5 in memory, because the 3 date bytes become a 2-byte day: the first one ends up as its day
// at offset 0, 0x1234 at offset 2 and 'a' at offset 4.
TEST(DatedList, DatedElementsTakeTheirDayFromTheStoredDate) {
  ListFixture f;
  kit::plant_lm_calendar(f.g);
  // {day, u16 value, u8 tag}: 3 date bytes, then 3 raw bytes.
  f.read(kit::lm_dated_list(5, {{{8, 1, 39}, {0x34, 0x12, 'a'}},
                                {{1, 29, 44}, {0x78, 0x56, 'b'}},
                                {{7, 15, 45}, {0xBC, 0x9A, 'c'}}}),
         5, list_dated_marker_far());
  ASSERT_EQ(list_count(f.list), 3);
  const uint16_t days[] = {kit::lm_cal_day(8, 1, 39), kit::lm_cal_day(1, 29, 44), kit::lm_cal_day(7, 15, 45)};
  const uint16_t values[] = {0x1234, 0x5678, 0x9ABC};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(far_rd16(f.at(i)), days[i]);
    EXPECT_EQ(far_rd16(f.at(i) + 2), values[i]);
    EXPECT_EQ(far_rd8(f.at(i) + 4), 'a' + i);
  }
  EXPECT_EQ(f.index(list_find_dated(f.list, static_cast<uint16_t>(days[1] - 1))), 0);
  EXPECT_EQ(f.index(list_find_dated(f.list, days[1])), 1);
  EXPECT_EQ(list_first_date(f.list), days[0]);
}

TEST(DatedList, OneElementIsInForceFromItsDayOn) {
  ListFixture f;
  f.read(kit::lm_day_words({500}), 2);
  EXPECT_EQ(list_find_dated(f.list, 499), 0u);
  for (uint16_t d : {uint16_t{500}, uint16_t{501}, uint16_t{0xFFFF}}) EXPECT_EQ(f.index(list_find_dated(f.list, d)), 0) << d;
}

// For day 15 the walk ends at 30 and never sees the 20 behind it. For day 35 it passes 30, meets
// the smaller 20 and stops.
TEST(DatedList, OrderIsCheckedOnlyWhereTheWalkGoes) {
  ListFixture f;
  f.read(kit::lm_day_words({10, 30, 20, 40}), 2);
  EXPECT_EQ(f.index(list_find_dated(f.list, 15)), 0);
  EXPECT_EQ(kit::lm_stop_text([&] { list_find_dated(f.list, 35); }), kit::lm_module_text(0x4E9E) + ":105");
}

// Elements {u16 day, u8 key}: the key at offset 2.
kit::Bytes keyed(const std::vector<std::pair<uint16_t, uint8_t>>& elems) {
  std::vector<kit::Bytes> raw;
  for (auto [day, key] : elems) {
    kit::Bytes e;
    kit::push16(e, day);
    e.push_back(key);
    raw.push_back(e);
  }
  return kit::lm_raw_list(3, raw);
}

// An element stays in force through the day its successor carries: key 2 on day 150 still gives
// element 0, and day 151 gives element 2. This differs from list_find_dated, where the new element
// wins on its own day. The end day 300 is included and 301 is not.
TEST(DatedList, KeyedLookupTakesTheSequenceOfItsKeyUpToTheEndDay) {
  ListFixture f;
  f.read(keyed({{100, 2}, {120, 5}, {150, 2}}), 3);
  struct {
    uint8_t key;
    uint16_t day;
    int want;
    int16_t found;
  } const cases[] = {
      {2, 130, 0, 1}, {2, 150, 0, 1}, {2, 151, 2, 1}, {2, 300, 2, 1}, {2, 301, 2, 0}, {2, 90, 2, 0},
      {5, 120, 1, 1}, {5, 300, 1, 1}, {5, 119, 1, 0},
      {9, 130, 0, 0},  // no element carries the key: the first element
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int{c.key} << " day " << c.day);
    // Callers must test found and not the pointer, since a miss on a filled list still returns an
    // element: key 2 on day 90 gives element 2 with found 0. Starting at -1 shows that the call
    // writes it in both outcomes.
    int16_t found = -1;
    EXPECT_EQ(f.index(keyed_lookup(f.list, 2, c.key, c.day, 300, found)), c.want);
    EXPECT_EQ(found, c.found);
  }
}

TEST(DatedList, WalkingAndIndexing) {
  ListFixture f;
  f.read(kit::lm_day_words({1, 2, 3}), 2);
  EXPECT_EQ(list_count(f.list), 3);
  EXPECT_EQ(f.index(list_first(f.list)), 0);
  EXPECT_EQ(f.index(lm_list_next(f.list)), 1);
  EXPECT_EQ(f.index(lm_list_next(f.list)), 2);
  EXPECT_EQ(lm_list_next(f.list), 0u);
  // Running off the end leaves the cursor at the count. list_last and list_at below move the same
  // cursor, so calling them during a walk changes where it goes on.
  EXPECT_EQ(f.cursor(), 3);
  EXPECT_EQ(f.index(list_last(f.list)), 2);
  EXPECT_EQ(f.cursor(), 2);
  EXPECT_EQ(f.index(list_at(f.list, 1)), 1);
  EXPECT_EQ(f.cursor(), 1);
  const std::string at70 = kit::lm_module_text(0x4E9E) + ":70";
  EXPECT_EQ(kit::lm_stop_text([&] { list_at(f.list, -1); }), at70);
  EXPECT_EQ(kit::lm_stop_text([&] { list_at(f.list, 3); }), at70);
}

// An empty list is valid: walks and lookups return 0. Only list_at and list_first_date stop, as
// they have no element to answer with.
TEST(DatedList, CountZeroHasNoElements) {
  ListFixture f;
  f.read(kit::lm_count_only(0), 4);
  EXPECT_EQ(far_rd16(f.list + DL_SIZE), 4);
  EXPECT_EQ(far_rd32(f.list + DL_ELEMS), 0u);
  EXPECT_EQ(list_first(f.list), 0u);
  EXPECT_EQ(lm_list_next(f.list), 0u);
  EXPECT_EQ(list_last(f.list), 0u);
  EXPECT_EQ(list_find_dated(f.list, 100), 0u);
  int16_t found = -1;
  EXPECT_EQ(keyed_lookup(f.list, 2, 2, 100, 300, found), 0u);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(kit::lm_stop_text([&] { list_at(f.list, 0); }), kit::lm_module_text(0x4E9E) + ":70");
  EXPECT_EQ(kit::lm_stop_text([&] { list_first_date(f.list); }), kit::lm_module_text(0x4E9E) + ":129");
}

// A read callback: element = u8 n, then n bytes (at most 3); stores n at
// byte 0 and the bytes after it.
constexpr far_ptr READ_CB = make_far(0x7F00, 0x0010);
constexpr far_ptr FREE_CB = make_far(0x7F00, 0x0020);
// The callback is a plain function that cannot capture, so the addresses it receives are gathered
// at namespace scope and cleared before use.
std::vector<far_ptr> freed;

void read_cb(far_ptr e) {
  const uint8_t n = emd_read_u8();
  far_wr8(e, n);
  // A count of 3 fills the 4-byte element exactly; a count of 0 transfers nothing.
  emd_read_far(e + 1, 1, n);
}
void free_cb(far_ptr e) { freed.push_back(e); }

TEST(DatedList, CallbackElementsAndTheFreeCallback) {
  ListFixture f;
  codeptr_register_abs(READ_CB, codeptr_thunk<read_cb>);
  codeptr_register_abs(FREE_CB, codeptr_thunk<free_cb>);
  f.read(kit::lm_callback_list({{1, 'a'}, {3, 'b', 'c', 'd'}, {0}}), 4, READ_CB);
  ASSERT_EQ(list_count(f.list), 3);
  EXPECT_EQ(far_rd8(f.at(0)), 1);
  EXPECT_EQ(far_rd8(f.at(0) + 1), 'a');
  EXPECT_EQ(far_rd8(f.at(1)), 3);
  EXPECT_EQ(far_rd8(f.at(1) + 3), 'd');
  EXPECT_EQ(far_rd8(f.at(2)), 0);

  freed.clear();
  // The addresses are taken before list_free, because at() reads the header fields that the call
  // zeroes.
  const std::vector<far_ptr> want = {f.at(0), f.at(1), f.at(2)};
  list_free(f.list, FREE_CB);
  EXPECT_EQ(freed, want);
  for (uint16_t i = 0; i < DATED_LIST_BYTES; ++i) EXPECT_EQ(far_rd8(f.list + i), 0) << i;
  list_free(f.list, FREE_CB);  // nothing left: no call
  EXPECT_EQ(freed.size(), 3u);
  codeptr_clear_abs();
}

// The dated case has 8 bytes for 4 elements, which would suffice for the 2-byte days in memory but
// not for the 12 date bytes in the file, so the file's size has to be what is checked. The stops
// come from the counted stream's module, not the list's.
TEST(DatedList, CountsBeyondTheStreamStopBeforeAnyBlock) {
  struct {
    const char* what;
    kit::Bytes file;
    uint16_t size;
    bool dated;
  } const cases[] = {
      {"raw count beyond the file", kit::lm_trailing(kit::lm_count_only(0xFFFF), 10), 100, false},
      {"raw list cut short", kit::lm_cut(kit::lm_day_words({1, 2, 3}), 1), 2, false},
      {"dated count beyond the file", kit::lm_trailing(kit::lm_count_only(4), 8), 2, true},
      {"count word cut", kit::Bytes{7}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListFixture f;
    const kit::LmStop s = kit::lm_stop([&] { f.read(c.file, c.size, c.dated ? list_dated_marker_far() : 0); });
    EXPECT_EQ(s.module, kit::lm_module_text(0x4E9C));
    EXPECT_EQ(s.line, 32);
    // This holds even when the count word itself is cut, so the pointer is cleared before the
    // first read that can stop.
    EXPECT_EQ(far_rd32(f.list + DL_ELEMS), 0u);
  }
}

}  // namespace

}  // namespace test_campaign_dated_list
