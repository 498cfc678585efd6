#include <gtest/gtest.h>

#include <cstring>

#include "core/ems.h"
#include "core/mem.h"
#include "dos/ems_lib.h"
#include "kit/kit.h"
#include "kit/kit_ems.h"

namespace test_dos_ems_lib {

namespace {

uint16_t board_pages(uint16_t handle) {
  uint16_t pages = 0;
  EXPECT_EQ(ems_handle_pages(handle, &pages), 0);
  return pages;
}

// Fills each of a handle's first pages with its own number (through window 0).
void number_pages(uint16_t handle, uint16_t pages) {
  for (uint16_t l = 0; l < pages; ++l) {
    ASSERT_EQ(ems_map(0, l, handle), 0);
    kit::ems_fill_window(0, static_cast<uint8_t>(0x10 + l));
  }
  ASSERT_EQ(ems_map(0, EMS_LOGICAL_UNMAP, handle), 0);
}

}  // namespace

TEST(EmsLib, DetectFindsTheDriverByName) {
  for (int id : {PROG_KV, PROG_INTRO}) {
    SCOPED_TRACE(id);
    kit::EmsProgram p({.id = id});
    EXPECT_EQ(lib_ems_detect(), 1);
    EXPECT_EQ(p.present(), 1);
    // Only the flight program keeps the frame segment.
    EXPECT_EQ(ds_rd16(KV_EMS_FRAME_SEG), id == PROG_KV ? 0xE000 : 0);

    // Another name at the driver's place: not present, the flag cleared.
    lin_wr8(0xF8011, '1');
    EXPECT_EQ(lib_ems_detect(), 0);
    EXPECT_EQ(p.present(), 0);
    lin_wr8(0xF8011, '0');
    EXPECT_EQ(lib_ems_detect(), 1);
    // A vector that points elsewhere: the name is looked for there.
    lin_wr16(0x19E, 0x3000);
    EXPECT_EQ(lib_ems_detect(), 0);
    std::memcpy(mem_range(0x3000A, 8), "EMMXXXX0", 8);
    EXPECT_EQ(lib_ems_detect(), 1);
  }
}

TEST(EmsLib, AllocationRoundsBytesToPages) {
  kit::EmsProgram p;
  struct Case {
    uint32_t bytes;
    uint16_t pages;
  };
  const Case cases[] = {{1, 1}, {16384, 1}, {16385, 2}, {65536, 4}, {4 * 16384 + 1, 5}};
  int entry = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const uint16_t h = lib_ems_alloc(c.bytes);
    ASSERT_NE(h, 0);
    EXPECT_EQ(board_pages(h), c.pages);
    EXPECT_EQ(p.entry(entry), h);
    EXPECT_EQ(p.kv_count(entry), c.pages);
    ++entry;
  }
  EXPECT_EQ(lib_ems_free_pages(), 256 - (1 + 1 + 2 + 4 + 5));
}

TEST(EmsLib, IntroKeepsNoPageCounts) {
  kit::EmsProgram p({.id = PROG_INTRO});
  const uint16_t h = lib_ems_alloc(40000);
  EXPECT_EQ(board_pages(h), 3);
  EXPECT_EQ(p.entry(0), h);
  EXPECT_EQ(ds_rd16(KV_EMS_PAGE_COUNTS), 0);
}

TEST(EmsLib, HandleTableHasThirtyOneEntries) {
  kit::EmsProgram p;
  for (int i = 0; i < 31; ++i) ASSERT_NE(lib_ems_alloc(1), 0) << i;
  p.set_error(0x5A);
  EXPECT_EQ(lib_ems_alloc(1), 0);
  EXPECT_EQ(p.error(), 0x5A);  // no EMS call was made
  EXPECT_EQ(lib_ems_free_pages(), 256 - 31);
  EXPECT_EQ(p.entry(31), 0);  // entry 31 is never handed out

  // Entry 0 is taken first when free, else the first free one.
  const uint16_t h5 = p.entry(5), h0 = p.entry(0);
  lib_ems_free(h5);
  lib_ems_free(h0);
  EXPECT_EQ(p.entry(5), 0);
  EXPECT_EQ(p.entry(0), 0);
  const uint16_t a = lib_ems_alloc(1);
  EXPECT_EQ(p.entry(0), a);
  const uint16_t b = lib_ems_alloc(1);
  EXPECT_EQ(p.entry(5), b);
}

TEST(EmsLib, RefusedAllocationsReportTheStatus) {
  kit::EmsProgram p;
  struct Case {
    uint32_t bytes;
    uint8_t status;
  };
  // A byte count beyond the board does not wrap to a small request.
  const Case cases[] = {{0, 0x89}, {257 * 16384, 0x87}, {0xFFFFFFFF, 0x87}, {0xFFFFC001, 0x87}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(lib_ems_alloc(c.bytes), 0);
    EXPECT_EQ(p.error(), c.status);
    EXPECT_EQ(p.entry(0), 0);
  }
  ASSERT_NE(lib_ems_alloc(250 * 16384), 0);
  EXPECT_EQ(lib_ems_alloc(7 * 16384), 0);
  EXPECT_EQ(p.error(), 0x88);
  EXPECT_EQ(p.entry(1), 0);
}

TEST(EmsLib, Reallocation) {
  kit::EmsProgram p;
  const uint16_t a = lib_ems_alloc(1);
  const uint16_t b = lib_ems_alloc(1);
  EXPECT_EQ(lib_ems_realloc(b, 3 * 16384 + 1), b);
  EXPECT_EQ(board_pages(b), 4);
  EXPECT_EQ(p.kv_count(1), 4);
  EXPECT_EQ(p.kv_count(0), 1);

  // Refused: the status is kept and so is the page count, which still
  // matches the board.
  EXPECT_EQ(lib_ems_realloc(b, 300 * 16384), 0);
  EXPECT_EQ(p.error(), 0x88);
  EXPECT_EQ(board_pages(b), 4);
  EXPECT_EQ(p.kv_count(1), 4);
  EXPECT_EQ(lib_ems_realloc(40, 1), 0);
  EXPECT_EQ(p.error(), 0x83);

  // A handle that is not in the table keeps its count in entry 31.
  uint16_t stray = 0;
  ASSERT_EQ(ems_alloc(1, &stray), 0);
  EXPECT_EQ(lib_ems_realloc(stray, 2 * 16384), stray);
  EXPECT_EQ(p.kv_count(31), 2);
  EXPECT_EQ(lib_ems_realloc(a, 0), a);
  EXPECT_EQ(board_pages(a), 0);
  EXPECT_EQ(p.kv_count(0), 0);
}

TEST(EmsLib, FreeClearsTheEntryAndReleases) {
  kit::EmsProgram p;
  const uint16_t a = lib_ems_alloc(16384);
  const uint16_t b = lib_ems_alloc(16384);
  lib_ems_free(0);
  EXPECT_EQ(lib_ems_free_pages(), 254);
  lib_ems_free(a);
  EXPECT_EQ(p.entry(0), 0);
  EXPECT_EQ(p.entry(1), b);
  EXPECT_EQ(lib_ems_free_pages(), 255);

  // Not in the table: the last entry is cleared; a refused release reports.
  p.set_entry(31, 0x1234);
  p.set_error(0);
  lib_ems_free(a);
  EXPECT_EQ(p.entry(31), 0);
  EXPECT_EQ(p.error(), 0x83);

  uint16_t stray = 0;
  ASSERT_EQ(ems_alloc(2, &stray), 0);
  p.set_entry(7, stray);
  p.set_entry(9, b);
  lib_ems_free_all();
  for (int i = 0; i < EMS_LIB_HANDLE_ENTRIES; ++i) EXPECT_EQ(p.entry(i), 0) << i;
  EXPECT_EQ(lib_ems_free_pages(), 256);
  EXPECT_EQ(p.error(), 0x83);  // b was listed twice
}

TEST(EmsLib, FlightProgramMapsByItsPageCount) {
  kit::EmsProgram p;
  ASSERT_EQ(lib_ems_detect(), 1);
  const uint16_t one = lib_ems_alloc(100);
  const uint16_t six = lib_ems_alloc(6 * 16384);
  number_pages(six, 6);
  ASSERT_EQ(ems_map(3, 5, six), 0);  // the mapping before

  // A one-page handle maps only window 0.
  for (int i = 0; i < 8; ++i) ds_wr16(static_cast<uint16_t>(KV_EMS_LAST_MAP + 2 * i), 0xFFFF);
  ASSERT_EQ(lib_ems_map(one, 0), make_far(0xE000, 0));
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0x00);
  EXPECT_EQ(lin_rd8(kit::ems_window(3)), 0x15);
  EXPECT_EQ(ds_rd16(KV_EMS_LAST_MAP), 0);
  EXPECT_EQ(ds_rd16(KV_EMS_LAST_MAP + 2), 0);
  EXPECT_EQ(ds_rd16(KV_EMS_LAST_MAP + 4), 0xFFFF);  // one pair only
  lin_wr8(kit::ems_window(0), 0xAB);
  lib_ems_restore_map(one);
  EXPECT_EQ(lin_rd8(kit::ems_window(3)), 0x15);
  EXPECT_EQ(kit::ems_byte(one, 0), 0xAB);

  // Four pairs from the first page on, kept at their place; the frame
  // segment comes from the program's own word.
  ds_wr16(KV_EMS_FRAME_SEG, 0xE000);
  ASSERT_EQ(lib_ems_map(six, 2), make_far(0xE000, 0));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lin_rd8(kit::ems_window(i)), 0x12 + i);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(KV_EMS_LAST_MAP + 4 * i)), 2 + i);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(KV_EMS_LAST_MAP + 4 * i + 2)), i);
  }
  // Mapped again before the restore: the saved map refuses, nothing changes.
  p.set_error(0);
  EXPECT_EQ(lib_ems_map(six, 0), 0u);
  EXPECT_EQ(p.error(), 0x8D);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0x12);
  lib_ems_restore_map(six);
  EXPECT_EQ(lin_rd8(kit::ems_window(3)), 0x15);
  lib_ems_restore_map(six);
  EXPECT_EQ(p.error(), 0x8E);

  // Past the handle's end: the board refuses the pairs, the status is kept.
  EXPECT_EQ(lib_ems_map(six, 4), 0u);
  EXPECT_EQ(p.error(), 0x8A);
  lib_ems_restore_map(six);
}

TEST(EmsLib, IntroMapsWindowByWindow) {
  kit::EmsProgram p({.id = PROG_INTRO});
  const uint16_t three = lib_ems_alloc(3 * 16384);
  number_pages(three, 3);
  kit::ems_fill_window(3, 0x77);
  ASSERT_EQ(lib_ems_map(three, 0), make_far(0xE000, 0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lin_rd8(kit::ems_window(i)), 0x10 + i);
  EXPECT_EQ(lin_rd8(kit::ems_window(3)), 0x77);  // window 3 untouched
  EXPECT_EQ(ds_rd16(KV_EMS_LAST_MAP), 0);
  lib_ems_restore_map(three);

  // The highest window is mapped first: with the first page past the end
  // the very first mapping is refused and no window changes.
  const uint16_t six = lib_ems_alloc(6 * 16384);
  number_pages(six, 6);  // leaves its last page's bytes in window 0
  EXPECT_EQ(lib_ems_map(six, 3), 0u);
  EXPECT_EQ(p.error(), 0x8A);
  EXPECT_EQ(lin_rd8(kit::ems_window(0)), 0x15);
  EXPECT_EQ(lin_rd8(kit::ems_window(1)), 0x11);
  EXPECT_EQ(lin_rd8(kit::ems_window(2)), 0x12);
  lib_ems_restore_map(six);
  ASSERT_EQ(lib_ems_map(six, 2), make_far(0xE000, 0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lin_rd8(kit::ems_window(i)), 0x12 + i);
}

TEST(EmsLib, MapWithoutSaving) {
  for (int id : {PROG_KV, PROG_INTRO}) {
    SCOPED_TRACE(id);
    kit::EmsProgram p({.id = id});
    ASSERT_EQ(lib_ems_detect(), 1);
    const uint16_t two = lib_ems_alloc(2 * 16384);
    number_pages(two, 2);
    const uint16_t five = lib_ems_alloc(5 * 16384);
    number_pages(five, 5);
    ASSERT_EQ(lib_ems_map_nosave(five), make_far(0xE000, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lin_rd8(kit::ems_window(i)), 0x10 + i);
    ASSERT_EQ(lib_ems_map_nosave(two), make_far(0xE000, 0));
    EXPECT_EQ(lin_rd8(kit::ems_window(1)), 0x11);
    EXPECT_EQ(lin_rd8(kit::ems_window(2)), 0x12);  // still page 2 of the other handle
    p.set_error(0);
    lib_ems_restore_map(two);
    EXPECT_EQ(p.error(), 0x8E);  // nothing was saved
    EXPECT_EQ(lib_ems_map_nosave(40), 0u);
    EXPECT_EQ(p.error(), 0x83);
  }
}

// The mission shell has none of the library's variables.
TEST(EmsLib, MissionShellStopsAtTheVariables) {
  {
    kit::EmsProgram p({.id = PROG_LM, .with_vars = false});
    EXPECT_EQ(kit::fatal_message([] { lib_ems_detect(); }),
              "shared global ems_present is not part of synth (symbols_layout)");
    EXPECT_EQ(kit::fatal_message([] { lib_ems_alloc(1); }),
              "shared global ems_handles is not part of synth (symbols_layout)");
    EXPECT_EQ(kit::fatal_message([] { lib_ems_map(9, 0); }),
              "shared global ems_error is not part of synth (symbols_layout)");
  }
  // And neither has the release's own table.
  prog_test_set_current(PROG_LM);
  EXPECT_EQ(kit::fatal_message([] { lib_ems_free_all(); }),
            "shared global ems_handles is not part of lm (symbols_layout)");
  prog_test_set_current(0);
}

}  // namespace test_dos_ems_lib
