#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ems.h"
#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_ems.h"

namespace test_core_ems {

namespace {

class Ems : public ::testing::Test {
 protected:
  void SetUp() override { kit::ems_fresh_machine(); }
};

int map(uint16_t p, uint16_t l, uint16_t h) { return ems_map(p, l, h); }

}  // namespace

TEST_F(Ems, DriverHeaderVectorAndQueries) {
  EXPECT_EQ(lin_rd8(0xF8000), 0xCF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem_range(0xF800A, 8)), 8), "EMMXXXX0");
  EXPECT_EQ(lin_rd16(0x19C), 0x0000);
  EXPECT_EQ(lin_rd16(0x19E), 0xF800);
  // Every other vector keeps the machine's default.
  EXPECT_EQ(lin_rd16(0x198), 0xFF53);
  EXPECT_EQ(lin_rd16(0x1A2), 0xF000);

  uint16_t seg = 0, free_pages = 0, total = 0, count = 0, pages = 99;
  uint8_t version = 0;
  EXPECT_EQ(ems_status(), 0);
  EXPECT_EQ(ems_get_frame(&seg), 0);
  EXPECT_EQ(seg, 0xE000);
  EXPECT_EQ(ems_version(&version), 0);
  EXPECT_EQ(version, 0x40);
  EXPECT_EQ(ems_get_page_counts(&free_pages, &total), 0);
  EXPECT_EQ(free_pages, 256);
  EXPECT_EQ(total, 256);
  EXPECT_EQ(ems_get_page_counts(nullptr, nullptr), 0);
  EXPECT_EQ(ems_handle_count(&count), 0);
  EXPECT_EQ(count, 1);  // the system's handle 0
  EXPECT_EQ(ems_handle_pages(0, &pages), 0);
  EXPECT_EQ(pages, 0);
}

TEST_F(Ems, InitFreesEverything) {
  const uint16_t h = kit::ems_alloc_pages(10);
  ASSERT_EQ(map(0, 3, h), 0);
  ASSERT_EQ(ems_save_map(h), 0);
  lin_wr8(0x19E, 0x12);  // a program replaced the vector
  ems_init();
  EXPECT_EQ(kit::ems_free_pages(), 256);
  uint16_t count = 0;
  ems_handle_count(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ems_dealloc(h), EMS_ERR_BAD_HANDLE);
  EXPECT_EQ(lin_rd16(0x19E), 0xF800);
  // The window is no longer mapped: a write to it reaches no page.
  lin_wr8(kit::ems_window(0), 0x77);
  const uint16_t again = kit::ems_alloc_pages(4);
  EXPECT_EQ(again, h);  // the lowest unused handle
  EXPECT_EQ(kit::ems_byte(again, 0), 0);
}

TEST_F(Ems, AllocationStatusCodes) {
  uint16_t h = 0xBEEF;
  EXPECT_EQ(ems_alloc(0, &h), EMS_ERR_ZERO_PAGES);
  EXPECT_EQ(ems_alloc(257, &h), EMS_ERR_TOO_MANY);
  EXPECT_EQ(h, 0xBEEF);  // untouched on failure
  EXPECT_EQ(EMS_ERR_ZERO_PAGES, -119);
  EXPECT_EQ(EMS_ERR_TOO_MANY, -121);

  const uint16_t big = kit::ems_alloc_pages(250);
  EXPECT_EQ(big, 1);
  EXPECT_EQ(kit::ems_free_pages(), 6);
  EXPECT_EQ(ems_alloc(7, &h), EMS_ERR_NOT_FREE);
  EXPECT_EQ(EMS_ERR_NOT_FREE, -120);
  EXPECT_EQ(ems_alloc(6, &h), 0);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(kit::ems_free_pages(), 0);
  EXPECT_EQ(ems_alloc(257, &h), EMS_ERR_TOO_MANY);  // the board's size is checked first
  EXPECT_EQ(ems_alloc(1, &h), EMS_ERR_NOT_FREE);
}

TEST_F(Ems, HandlesRunOutAndAreReused) {
  for (uint16_t i = 1; i <= 63; ++i) ASSERT_EQ(kit::ems_alloc_pages(1), i);
  uint16_t h = 0;
  EXPECT_EQ(ems_alloc(1, &h), EMS_ERR_NO_HANDLE);
  EXPECT_EQ(EMS_ERR_NO_HANDLE, -123);
  EXPECT_EQ(kit::ems_free_pages(), 256 - 63);
  uint16_t count = 0;
  ems_handle_count(&count);
  EXPECT_EQ(count, 64);

  EXPECT_EQ(ems_dealloc(40), 0);
  EXPECT_EQ(ems_dealloc(12), 0);
  EXPECT_EQ(ems_dealloc(12), EMS_ERR_BAD_HANDLE);
  EXPECT_EQ(kit::ems_alloc_pages(2), 12);
  EXPECT_EQ(kit::ems_alloc_pages(2), 40);
  EXPECT_EQ(kit::ems_free_pages(), 256 - 63 - 2);
}

TEST_F(Ems, BadHandlesAndPages) {
  const uint16_t h = kit::ems_alloc_pages(2);
  const ems_map_pair pair{0, 0};
  uint16_t pages = 0;
  for (uint16_t bad : {uint16_t{5}, uint16_t{64}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(map(0, 0, bad), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(map(0, EMS_LOGICAL_UNMAP, bad), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(ems_dealloc(bad), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(ems_save_map(bad), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(ems_restore_map(bad), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(ems_handle_pages(bad, &pages), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(ems_map_multiple(bad, &pair, 1), EMS_ERR_BAD_HANDLE);
    EXPECT_EQ(ems_realloc(bad, 1), EMS_ERR_BAD_HANDLE);
  }
  EXPECT_EQ(EMS_ERR_BAD_HANDLE, -125);
  EXPECT_EQ(ems_dealloc(0), EMS_ERR_BAD_HANDLE);  // the system's handle stays
  EXPECT_EQ(map(4, 0, h), EMS_ERR_PHYSICAL);
  EXPECT_EQ(map(4, EMS_LOGICAL_UNMAP, h), EMS_ERR_PHYSICAL);
  EXPECT_EQ(map(0, 2, h), EMS_ERR_LOGICAL);
  EXPECT_EQ(map(0, 0, 0), EMS_ERR_LOGICAL);  // handle 0 has no pages
  EXPECT_EQ(EMS_ERR_PHYSICAL, -117);
  EXPECT_EQ(EMS_ERR_LOGICAL, -118);
  EXPECT_EQ(ems_handle_pages(h, &pages), 0);
  EXPECT_EQ(pages, 2);
}

// Mapping a page copies it in; changing the mapping copies the window back.
TEST_F(Ems, WindowsAreCopies) {
  const uint16_t h = kit::ems_alloc_pages(2);
  ASSERT_EQ(map(0, 0, h), 0);
  lin_wr8(kit::ems_window(0), 0x5A);
  lin_wr8(kit::ems_window(0, EMS_PAGE_BYTES - 1), 0xA5);
  ASSERT_EQ(map(0, 1, h), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0);  // page 1 is fresh
  EXPECT_EQ(kit::ems_byte(h, 0), 0x5A);       // page 0's storage got the bytes
  EXPECT_EQ(kit::ems_byte(h, EMS_PAGE_BYTES - 1), 0xA5);
  ASSERT_EQ(map(0, 0, h), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0x5A);

  // A failed mapping changes nothing, the window keeps its bytes.
  lin_wr8(kit::ems_window(0, 1), 0x33);
  EXPECT_EQ(map(0, 2, h), EMS_ERR_LOGICAL);
  EXPECT_EQ(lin_rd8(kit::ems_window(0, 1)), 0x33);
  EXPECT_EQ(kit::ems_byte(h, 1), 0x33);  // peek reads the window that shows the page

  // Any mapping change writes back every window, the other windows included.
  ASSERT_EQ(map(3, 1, h), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(0, 1)), 0x33);
  ems_sync();
  ASSERT_EQ(map(0, EMS_LOGICAL_UNMAP, h), 0);
  EXPECT_EQ(kit::ems_byte(h, 1), 0x33);
  // The frame windows lie where the machine map puts them.
  EXPECT_EQ(kit::ems_window(3), 0xEC000u);
}

TEST_F(Ems, UnmapKeepsWindowBytesAndDetachesThem) {
  const uint16_t h = kit::ems_alloc_pages(2);
  ASSERT_EQ(map(1, 0, h), 0);
  lin_wr8(kit::ems_window(1, 10), 0x11);
  ASSERT_EQ(map(1, EMS_LOGICAL_UNMAP, h), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(1, 10)), 0x11);  // not refreshed
  EXPECT_EQ(kit::ems_byte(h, 10), 0x11);             // written back before the unmap
  lin_wr8(kit::ems_window(1, 10), 0x22);
  ASSERT_EQ(map(0, 1, h), 0);  // a later write back
  ems_sync();
  EXPECT_EQ(kit::ems_byte(h, 10), 0x11);
  EXPECT_EQ(kit::ems_byte(h, EMS_PAGE_BYTES + 10), 0);
}

TEST_F(Ems, MapMultipleChecksEverythingFirst) {
  const uint16_t h = kit::ems_alloc_pages(3);
  for (uint16_t l = 0; l < 3; ++l) {
    ASSERT_EQ(map(0, l, h), 0);
    kit::ems_fill_window(0, static_cast<uint8_t>(0x10 + l));
  }
  ASSERT_EQ(map(0, EMS_LOGICAL_UNMAP, h), 0);
  kit::ems_fill_window(0, 0xEE);

  struct Case {
    std::vector<ems_map_pair> pairs;
    int result;
  };
  const Case refused[] = {
      {{{0, 0}, {1, 4}}, EMS_ERR_PHYSICAL},
      {{{0, 0}, {3, 1}}, EMS_ERR_LOGICAL},
      {{{EMS_LOGICAL_UNMAP, 7}}, EMS_ERR_PHYSICAL},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(ems_map_multiple(h, c.pairs.data(), static_cast<int>(c.pairs.size())), c.result);
    EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0xEE);  // the first pair was not applied
  }

  // Applied in order: the later pair for a window wins; FFFFh unmaps.
  const ems_map_pair pairs[] = {{2, 0}, {1, 2}, {0, 0}, {EMS_LOGICAL_UNMAP, 2}};
  ASSERT_EQ(ems_map_multiple(h, pairs, 4), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0x10);
  EXPECT_EQ(lin_rd8(kit::ems_window(2)), 0x00);  // unmapped again before the refresh: nothing copied in
}

TEST_F(Ems, MapMultipleWithNoPairsWritesBackAndRefreshes) {
  // One page shown in windows 1 and 2: the write back of window 2 comes
  // last, and the refresh brings its byte into window 1.
  const uint16_t h = kit::ems_alloc_pages(1);
  ASSERT_EQ(map(1, 0, h), 0);
  ASSERT_EQ(map(2, 0, h), 0);
  for (int count : {0, -3}) {
    lin_wr8(kit::ems_window(2, 5), static_cast<uint8_t>(0x40 - count));
    EXPECT_EQ(ems_map_multiple(h, nullptr, count), 0);
    EXPECT_EQ(lin_rd8(kit::ems_window(1, 5)), 0x40 - count);
  }
}

TEST_F(Ems, SavedMaps) {
  const uint16_t a = kit::ems_alloc_pages(2);
  const uint16_t b = kit::ems_alloc_pages(1);
  ASSERT_EQ(map(0, 1, a), 0);
  kit::ems_fill_window(0, 0xA1);
  ASSERT_EQ(map(1, 0, b), 0);
  kit::ems_fill_window(1, 0xB0);

  EXPECT_EQ(ems_restore_map(a), EMS_ERR_NOT_SAVED);
  ASSERT_EQ(ems_save_map(a), 0);
  EXPECT_EQ(ems_save_map(a), EMS_ERR_ALREADY_SAVED);
  EXPECT_EQ(EMS_ERR_NOT_SAVED, -114);
  EXPECT_EQ(EMS_ERR_ALREADY_SAVED, -115);

  // A handle holding a saved map cannot be released.
  EXPECT_EQ(ems_dealloc(a), EMS_ERR_MAP_SAVED);
  EXPECT_EQ(EMS_ERR_MAP_SAVED, -122);
  EXPECT_EQ(kit::ems_free_pages(), 253);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0xA1);

  ASSERT_EQ(map(0, 0, a), 0);
  ASSERT_EQ(map(1, EMS_LOGICAL_UNMAP, b), 0);
  ASSERT_EQ(map(2, 0, b), 0);
  lin_wr8(kit::ems_window(2, 3), 0xB3);
  ASSERT_EQ(ems_restore_map(a), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0xA1);
  EXPECT_EQ(lin_rd8(kit::ems_window(1, 3)), 0xB3);  // b's page, with the write made in window 2
  EXPECT_EQ(ems_restore_map(a), EMS_ERR_NOT_SAVED);
  EXPECT_EQ(ems_dealloc(a), 0);
}

TEST_F(Ems, RestoreDropsMappingsThatNoLongerExist) {
  const uint16_t keep = kit::ems_alloc_pages(1);
  const uint16_t gone = kit::ems_alloc_pages(1);
  const uint16_t shrunk = kit::ems_alloc_pages(2);
  ASSERT_EQ(map(0, 0, keep), 0);
  kit::ems_fill_window(0, 0x01);
  ASSERT_EQ(map(1, 0, gone), 0);
  ASSERT_EQ(map(2, 1, shrunk), 0);
  ASSERT_EQ(ems_save_map(keep), 0);
  ASSERT_EQ(map(0, EMS_LOGICAL_UNMAP, keep), 0);
  ASSERT_EQ(ems_dealloc(gone), 0);
  ASSERT_EQ(ems_realloc(shrunk, 1), 0);
  // Windows 1 and 2 now show pages that are gone; later pages land there.
  kit::ems_fill_window(0, 0xFF);
  kit::ems_fill_window(1, 0xEE);
  ASSERT_EQ(ems_restore_map(keep), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0x01);
  EXPECT_EQ(lin_rd8(kit::ems_window(1)), 0xEE);  // unmapped, left alone
  // Nothing writes window 1 back into the released handle's successor.
  const uint16_t next = kit::ems_alloc_pages(1);
  ems_sync();
  EXPECT_EQ(kit::ems_byte(next, 0), 0);
}

TEST_F(Ems, Reallocation) {
  const uint16_t h = kit::ems_alloc_pages(4);
  for (uint16_t l = 0; l < 4; ++l) ASSERT_EQ(map(l, l, h), 0);
  for (int p = 0; p < 4; ++p) kit::ems_fill_window(p, static_cast<uint8_t>(0xC0 + p));

  // Shrinking unmaps the windows that showed removed pages.
  ASSERT_EQ(ems_realloc(h, 2), 0);
  EXPECT_EQ(kit::ems_free_pages(), 254);
  uint16_t pages = 0;
  ems_handle_pages(h, &pages);
  EXPECT_EQ(pages, 2);
  kit::ems_fill_window(2, 0x00);
  ASSERT_EQ(map(0, 1, h), 0);  // a write back: window 2 goes nowhere
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0xC1);
  EXPECT_EQ(lin_rd8(kit::ems_window(1)), 0xC1);

  // Growing gives zeroed pages, also where storage of removed pages was kept.
  ASSERT_EQ(ems_realloc(h, 0), 0);
  EXPECT_EQ(kit::ems_free_pages(), 256);
  EXPECT_EQ(map(0, 0, h), EMS_ERR_LOGICAL);
  ASSERT_EQ(ems_realloc(h, 3), 0);
  EXPECT_EQ(kit::ems_byte(h, 0), 0);
  EXPECT_EQ(kit::ems_byte(h, 2 * EMS_PAGE_BYTES), 0);
  EXPECT_EQ(kit::ems_free_pages(), 253);

  // Growing past the free pages is refused and changes nothing.
  const uint16_t rest = kit::ems_alloc_pages(250);
  EXPECT_EQ(ems_realloc(h, 10), EMS_ERR_NOT_FREE);
  ASSERT_EQ(ems_realloc(h, 6), 0);
  EXPECT_EQ(kit::ems_free_pages(), 0);
  ASSERT_EQ(ems_dealloc(rest), 0);

  // Handle 0 can be given pages.
  ASSERT_EQ(ems_realloc(0, 1), 0);
  ASSERT_EQ(map(3, 0, 0), 0);
  EXPECT_EQ(kit::ems_free_pages(), 256 - 7);
}

TEST_F(Ems, PeekReadsNewestBytesWithinItsRange) {
  const uint16_t h = kit::ems_alloc_pages(5);
  ASSERT_EQ(map(0, 1, h), 0);
  kit::ems_fill_window(0, 0x61);
  ASSERT_EQ(map(0, 0, h), 0);
  kit::ems_fill_window(0, 0x60);  // not yet written back
  std::vector<uint8_t> buf(EMS_PAGE_BYTES + 4, 0xFF);
  ASSERT_TRUE(ems_peek(h, EMS_PAGE_BYTES - 2, buf.data(), 4));
  EXPECT_EQ(buf[0], 0x60);
  EXPECT_EQ(buf[1], 0x60);
  EXPECT_EQ(buf[2], 0x61);
  EXPECT_EQ(buf[3], 0x61);
  ASSERT_TRUE(ems_peek(h, 0x10000 - 4, buf.data(), 4));  // up to 10000h is fine
  EXPECT_TRUE(ems_peek(h, 0, buf.data(), 0));

  const uint16_t small = kit::ems_alloc_pages(1);
  struct Case {
    uint16_t handle;
    uint32_t offset, length;
  };
  const Case refused[] = {
      {h, 0x10000 - 4, 5},                 // past 10000h
      {h, 0xFFFFFFFF, 2},                  // no wrap of the range
      {small, EMS_PAGE_BYTES - 1, 2},      // past the handle's pages
      {0, 0, 1},                           // handle 0 has no pages
      {9, 0, 1},                           // unused handle
      {64, 0, 1},
  };
  for (const Case& c : refused) {
    buf.assign(buf.size(), 0xFF);
    EXPECT_FALSE(ems_peek(c.handle, c.offset, buf.data(), c.length)) << c.handle << " " << c.offset;
    EXPECT_EQ(buf[0], 0xFF);
  }
}

// The enhanced view's second pass: page writes during the journal are undone.
TEST_F(Ems, JournalRollsBackMappedPageWrites) {
  const uint16_t a = kit::ems_alloc_pages(12);
  const uint16_t b = kit::ems_alloc_pages(1);
  for (uint16_t l = 0; l < 12; ++l) {
    ASSERT_EQ(map(0, l, a), 0);
    kit::ems_fill_window(0, static_cast<uint8_t>(l));
  }
  ASSERT_EQ(map(0, 0, a), 0);
  ASSERT_EQ(map(1, 0, b), 0);
  kit::ems_fill_window(1, 0xB0);
  ems_sync();

  EXPECT_EQ(ems_journal_begin(), 13);
  // The pass writes into every page of a (more pages than the journal's
  // first capacity), saves a map and leaves b's window mapped elsewhere.
  for (uint16_t l = 0; l < 12; ++l) {
    ASSERT_EQ(map(0, l, a), 0);
    kit::ems_fill_window(0, 0x99);
    lin_wr8(kit::ems_window(1, 7), static_cast<uint8_t>(0x50 + l));
  }
  ASSERT_EQ(ems_save_map(b), 0);
  ASSERT_EQ(map(1, EMS_LOGICAL_UNMAP, b), 0);
  ASSERT_TRUE(ems_journal_end());

  // Windows are the caller's to restore; the pages, handles and mappings are back.
  kit::ems_fill_window(0, 0);
  kit::ems_fill_window(1, 0xB0);
  for (uint16_t l = 0; l < 4; ++l) EXPECT_EQ(kit::ems_byte(a, l * EMS_PAGE_BYTES + 100), l);
  EXPECT_EQ(kit::ems_byte(b, 7), 0xB0);
  EXPECT_EQ(ems_restore_map(b), EMS_ERR_NOT_SAVED);
  ASSERT_EQ(map(2, 11, a), 0);  // refreshes window 0 (a:0) and 1 (b:0) as restored
  EXPECT_EQ(lin_rd8(kit::ems_window(2)), 11);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0);
  EXPECT_EQ(lin_rd8(kit::ems_window(1, 7)), 0xB0);

  // A later journal starts afresh with the kept buffers.
  ASSERT_EQ(map(1, EMS_LOGICAL_UNMAP, b), 0);
  ems_journal_begin();
  ASSERT_EQ(map(1, 0, b), 0);
  kit::ems_fill_window(1, 0x77);
  ASSERT_EQ(map(1, EMS_LOGICAL_UNMAP, b), 0);
  EXPECT_EQ(kit::ems_byte(b, 7), 0x77);
  ASSERT_TRUE(ems_journal_end());
  EXPECT_EQ(kit::ems_byte(b, 7), 0xB0);  // window 1 is unmapped again: the page's storage
}

// When allocations change, the handles the run left alone still get their
// pages and mappings back (the caller rolls the frame windows back), the
// changed ones keep their new state, and a window whose page belonged to a
// changed handle is unmapped.
TEST_F(Ems, JournalKeepsOnlyChangedHandlesWhenPagesChangeHands) {
  struct Case {
    const char* what;
    void (*change)(uint16_t h, uint16_t other);
    bool same = false;       // no allocation changed: the result is true
    bool h_changed = false;  // the written handle itself was resized
  };
  const Case cases[] = {
      {"nothing but page writes", [](uint16_t, uint16_t) {}, true},
      {"allocation", [](uint16_t, uint16_t) { kit::ems_alloc_pages(1); }},
      {"release", [](uint16_t, uint16_t other) { ASSERT_EQ(ems_dealloc(other), 0); }},
      {"resize", [](uint16_t h, uint16_t) { ASSERT_EQ(ems_realloc(h, 3), 0); }, false, true},
      {"resize to the same size", [](uint16_t h, uint16_t) { ASSERT_EQ(ems_realloc(h, 2), 0); }, false, true},
      {"release and an allocation of the same size",
       [](uint16_t, uint16_t other) {
         ASSERT_EQ(ems_dealloc(other), 0);
         ASSERT_EQ(kit::ems_alloc_pages(1), other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::ems_fresh_machine();
    const uint16_t h = kit::ems_alloc_pages(2);
    const uint16_t other = kit::ems_alloc_pages(1);
    ASSERT_EQ(map(0, 0, h), 0);
    ems_journal_begin();
    kit::ems_fill_window(0, 0x44);
    ASSERT_EQ(map(0, 1, h), 0);  // page 0 is written back and leaves the frame
    kit::ems_fill_window(0, 0x55);
    c.change(h, other);
    EXPECT_EQ(ems_journal_end(), c.same);
    // The caller rolls window 0 back to page 0's old bytes.
    kit::ems_fill_window(0, 0x00);
    ems_sync();
    // Kept, page 0 is zero again and window 0 maps it once more, so the
    // write back lands there; changed, page 0 keeps the write and window 0
    // is unmapped: page 1 keeps what the run wrote into it.
    EXPECT_EQ(kit::ems_byte(h, 0), c.h_changed ? 0x44 : 0x00);
    EXPECT_EQ(kit::ems_byte(h, EMS_PAGE_BYTES), c.h_changed ? 0x55 : 0x00);
  }
  // A handle allocated during the run stays allocated.
  kit::ems_fresh_machine();
  ems_journal_begin();
  const uint16_t added = kit::ems_alloc_pages(1);
  EXPECT_FALSE(ems_journal_end());
  uint16_t pages = 0;
  EXPECT_EQ(ems_handle_pages(added, &pages), 0);
  EXPECT_EQ(pages, 1);
}

TEST_F(Ems, JournalEndWithoutBeginChangesNothing) {
  const uint16_t h = kit::ems_alloc_pages(1);
  ASSERT_EQ(map(0, 0, h), 0);
  ems_journal_begin();
  ASSERT_TRUE(ems_journal_end());
  kit::ems_fill_window(0, 0x31);
  ems_sync();
  EXPECT_FALSE(ems_journal_end());
  EXPECT_EQ(kit::ems_byte(h, 0), 0x31);
}

TEST_F(Ems, HostMemoryExhaustionStops) {
  ems_test_fail_host_alloc_after(0);
  EXPECT_EQ(kit::fatal_message([] {
              uint16_t h = 0;
              ems_alloc(1, &h);
            }),
            "out of memory (EMS)");

  kit::ems_fresh_machine();
  const uint16_t h = kit::ems_alloc_pages(1);
  ems_test_fail_host_alloc_after(0);
  EXPECT_EQ(kit::fatal_message([h] { ems_realloc(h, 2); }), "out of memory (EMS)");

  kit::ems_fresh_machine();
  const uint16_t j = kit::ems_alloc_pages(1);
  ASSERT_EQ(map(0, 0, j), 0);
  ems_journal_begin();
  ems_test_fail_host_alloc_after(0);
  EXPECT_EQ(kit::fatal_message([] { ems_sync(); }), "out of memory (EMS journal)");
}

}  // namespace test_core_ems
